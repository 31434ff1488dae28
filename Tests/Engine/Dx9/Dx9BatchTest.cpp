// Draw batches (opcode 21) on a device of the back end: the device calls of a
// scripted batch record by record, passes, fog per draw, light lists beyond
// what a shader takes, a driver's internal error, and fogged passes across a
// device loss, texture transforms and bump matrices of the items' models,
// pixel constants of precompiled programs item by item, the lights of an item
// after one whose vertex shader could not be made.
#include "Tests/Engine/Dx9/Dx9TestEngine.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "Engine/Dx/DdiFvf.h"
#include "Engine/Dx9/Dx9Buffer.h"
#include "Engine/Dx9/Dx9Draw.h"
#include "Engine/Dx9/Dx9Shader.h"
#include "Tests/Engine/Dx9/Dx9ShaderTestUtil.h"

namespace {

constexpr uint32_t kTexDiffuse = 0x1 | 0x2 | 0x400 | 0x800;  // texture, other argument diffuse
constexpr uint32_t kLitArgs = kTexDiffuse | 0x10;            // with lit diffuse
constexpr uint32_t kFvf = 0x1 | 0x4 | 0x100;                 // position, normal, one texture set
constexpr uint32_t kStride = 32;

// The engine's side of what a batch asks: geosets, texture sets, views and
// model matrices, on top of the device and program stand-ins.
struct Scene {
    std::vector<float> vertices;   // one triangle, kStride bytes a vertex
    std::vector<uint16_t> indices = {0, 1, 2};
    std::vector<uint32_t> textureSet = {7};
    float world[13] = {1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0};
    static Scene*& Current() {
        static Scene* s = nullptr;
        return s;
    }
    // Index data ids listed here have indices of their own.
    std::map<uint32_t, std::vector<uint16_t>> ownIndices;
    static void Indices(uint32_t id, uint32_t* count, const uint16_t** idx, uint32_t* referenced) {
        const auto own = Current()->ownIndices.find(id);
        const std::vector<uint16_t>& v = own == Current()->ownIndices.end() ? Current()->indices : own->second;
        *count = uint32_t(v.size());
        *idx = v.data();
        *referenced = 3;
    }
    // Vertex data ids listed here have their own count and format.
    struct Form {
        uint32_t count, fvf;
    };
    std::map<uint32_t, Form> forms;
    // Vertex data ids listed here have vertices of their own.
    std::map<uint32_t, std::vector<float>> ownVertices;
    static void Vertices(uint32_t id, uint32_t* count, const uint8_t** v, uint32_t* fvf) {
        const auto it = Current()->forms.find(id);
        *count = it == Current()->forms.end() ? 3 : it->second.count;
        const auto own = Current()->ownVertices.find(id);
        *v = reinterpret_cast<const uint8_t*>(own == Current()->ownVertices.end() ? Current()->vertices.data()
                                                                                  : own->second.data());
        *fvf = it == Current()->forms.end() ? kFvf : it->second.fvf;
    }
    static void Convert(void* dst, uint32_t dstFvf, const void* src, uint32_t srcFvf, uint32_t count,
                        const GrTransMatrix*) {
        const uint32_t to = DdiFvfSize(dstFvf), from = DdiFvfSize(srcFvf);
        for (uint32_t i = 0; i < count; ++i)
            memcpy(static_cast<uint8_t*>(dst) + size_t(i) * to, static_cast<const uint8_t*>(src) + size_t(i) * from,
                   std::min(to, from));
    }
    static const uint32_t* Textures(uint32_t, uint32_t* count) {
        *count = uint32_t(Current()->textureSet.size());
        return Current()->textureSet.data();
    }
    // Views listed here have a view matrix of their own.
    std::map<uint32_t, std::array<float, 16>> ownViews;
    static void View(uint32_t view, float v[16], float p[16], Vec3* eye) {
        for (int i = 0; i < 16; ++i) v[i] = p[i] = (i % 5 == 0) ? 1.f : 0.f;
        v[14] = float(view);   // each view its own depth offset
        *eye = {0, 0, -float(view)};
        const auto own = Current()->ownViews.find(view);
        if (own != Current()->ownViews.end()) memcpy(v, own->second.data(), 16 * sizeof(float));
    }
    // Models listed here have world matrices of their own.
    std::map<uint32_t, std::array<float, 13>> modelWorlds;
    static const GrTransMatrix* Matrices(uint32_t model, uint32_t) {
        const auto own = Current()->modelWorlds.find(model);
        return reinterpret_cast<const GrTransMatrix*>(own == Current()->modelWorlds.end() ? Current()->world
                                                                                          : own->second.data());
    }
    // Sorted draws: vertex i lies at depth i.
    static const float* DepthRows(uint32_t, uint32_t, uint32_t) {
        static const float rows[4] = {0, 0, 1, 0};
        return rows;
    }
    static void Depths(float* out, const void*, uint32_t, uint32_t count, const Plane*) {
        for (uint32_t i = 0; i < count; ++i) out[i] = float(i);
    }
    // Texture and bump matrices of model m: every entry names the model, the
    // slot and the form asked for, so a mixed-up stage or model shows.
    struct StageAsk {
        uint32_t model, n;
        std::vector<int32_t> slots;
        std::vector<uint32_t> flags;
    };
    std::vector<StageAsk> stageAsks, bumpAsks;
    static float StageValue(uint32_t model, int32_t slot, uint32_t flag, int i) {
        return float(model) * 100 + float(slot & 0xFF) * 10 + float(flag) * 5 + float(i) * 0.25f;
    }
    static float BumpValue(uint32_t model, int i) { return float(model) * 0.125f - float(i) * 0.0625f; }
    static void StageMatrices(uint32_t model, uint32_t n, const int32_t* slots, const uint32_t* flags, float* out) {
        Current()->stageAsks.push_back({model, n, {slots, slots + n}, {flags, flags + n}});
        for (uint32_t k = 0; k < n; ++k)
            if (slots[k] != -1)
                for (int i = 0; i < 16; ++i) out[16 * k + i] = StageValue(model, slots[k], flags[k], i);
    }
    static void BumpMatrices(uint32_t model, uint32_t n, const int32_t* slots, float* out) {
        Current()->bumpAsks.push_back({model, n, {slots, slots + n}, {}});
        for (uint32_t k = 0; k < n; ++k)
            if (slots[k] != -1)
                for (int i = 0; i < 4; ++i) out[4 * k + i] = BumpValue(model, i);
    }
};

class Dx9BatchTest : public Dx9DeviceTest {
protected:
    void SetUp() override {
        Dx9DeviceTest::SetUp();
        FakeEngine::Current() = &programs;
        Scene::Current() = &scene;
        scene.vertices.assign(3 * kStride / 4, 0.f);
        const FakeEngine::Pass lit{{Stage(kLitArgs, 13, 13), Blend(0)}, nullptr, true};
        const FakeEngine::Pass first{{Stage(kTexDiffuse, 13, 13), Blend(0)}, nullptr, false};
        const FakeEngine::Pass second{{Stage(kTexDiffuse, 13, 13), Blend(1)}, nullptr, true};
        const FakeEngine::Pass fogWhite{{Stage(kTexDiffuse, 13, 13), Blend(13)}, nullptr, true};
        programs.stagePasses[2] = {lit};
        programs.stagePasses[3] = {first, second};
        programs.stagePasses[4] = {fogWhite};
        programs.programFlags[2] = 0x80000;
        // Texture transforms: program 5 reads stage 0 through transform 2,
        // program 6 through transform 1 in three components with the
        // transform flag (bump matrix).
        const FakeEngine::Pass moved{{Stage(kTexDiffuse, 13, 13, 0, 0, 0, 2), Blend(0)}, nullptr, true};
        const FakeEngine::Pass bumped{{Stage(kTexDiffuse, 13, 13, 0x1800000, 0, 0, 1), Blend(0)}, nullptr, true};
        programs.stagePasses[5] = {moved};
        programs.stagePasses[6] = {bumped};
        FakeEngine::InstallPrograms(&table);
        table.GeosetGetIndices = Scene::Indices;
        table.GeosetGetVertices = Scene::Vertices;
        table.ConvertFvf = Scene::Convert;
        table.MaterialGetTextures = Scene::Textures;
        table.TransGetView = Scene::View;
        table.TransGetPartMatrices = Scene::Matrices;
        table.TransGetDepthRows = Scene::DepthRows;
        table.FvfProjectPositions = Scene::Depths;
        table.TransGetStageMatrices = Scene::StageMatrices;
        table.TransGetBumpMatrices = Scene::BumpMatrices;
        engine.textures[7] = Dx9FakeTexture{};
        ASSERT_EQ(Create(), 0u);
        ASSERT_NE(dev->shader, nullptr);
    }
    void TearDown() override {
        Dx9DeviceTest::TearDown();
        FakeEngine::Current() = nullptr;
        Scene::Current() = nullptr;
    }

    // A batch under construction.
    struct Batch {
        Dx9Words w = {16, DDI_DRAW_BATCH, 0xFF000000, 16};
        Batch& Put(const Dx9Words& r) {
            w.insert(w.end(), r.begin(), r.end());
            w[3] = uint32_t(4 * w.size());
            return *this;
        }
        Batch& Program(uint32_t id, uint32_t flags) { return Put(Dx9Rec(DDI_DRAW_PROGRAM, {id, flags})); }
        Batch& Textures(uint32_t set) { return Put(Dx9Rec(DDI_DRAW_TEXTURES, {set, Dx9F(0.5f)})); }
        Batch& Geoset(uint32_t model, uint32_t geo, uint32_t view, uint32_t flags = 0, uint32_t group = 1,
                      uint32_t lights = 0) {
            return Put(Dx9Rec(DDI_DRAW_GEOSET, {model, 0, geo, geo, view, flags, 0xFF808080, group, lights, 0, 0}));
        }
    };
    uint32_t Run(const Batch& b) { return Dx9CmdDrawBatch(dev, reinterpret_cast<const DdiCommand*>(b.w.data())); }
    // Program 8: the precompiled program whose pixel shader reads the
    // material constant "tint" at register 0, with engine globals to fall
    // back on.
    void UseTintProgram() {
        std::ifstream f(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Dx9/data/dx9s-valid.bin", std::ios::binary);
        programs.chunks[8].assign(std::istreambuf_iterator<char>(f), {});
        ASSERT_FALSE(programs.chunks[8].empty());
        programs.ids = {40, 41, 42, 43, 44, 45};
        programs.stagePasses[8] = {FakeEngine::Pass{{Stage(kTexDiffuse, 13, 13), Blend(0)}, nullptr, true}};
        programs.globals = {0.25f, 0.5f, 0.75f, 1};
        dev->shader->env.shaderQuality = 3;
    }
    // A frame that draws geoset `geo` alone (unsorted), leaving it cached
    // for the frames after.
    void CacheGeosetInAnEarlierFrame(uint32_t geo) {
        ASSERT_EQ(Clear(1, 0), 0u);
        Batch prime;
        prime.Program(2, 0).Textures(40).Geoset(1, geo, 5);
        ASSERT_EQ(Run(prime), 0u);
        ASSERT_EQ(Present(), 0u);
    }
    void Light(uint32_t slot, uint32_t kind) {
        Exec(Dx9Rec(DDI_LIGHT, {slot, kind, Dx9F(0.5f), Dx9F(0.5f), Dx9F(0.5f), Dx9F(0.1f), Dx9F(0.1f), Dx9F(0.1f),
                                Dx9F(0), Dx9F(0), Dx9F(1), Dx9F(0), Dx9F(10)}));
    }
    void Fog(uint32_t colour) { Exec(Dx9Rec(DDI_FOG, {colour, Dx9F(1), Dx9F(50), 1})); }

    // The calls of the log from `from` on that a batch is made of, in a
    // readable form; constants only as a count.
    std::vector<std::string> Calls(uint32_t from) const {
        static const std::set<uint32_t> states = {D3DRS_ZFUNC, D3DRS_ZWRITEENABLE, D3DRS_ZENABLE, D3DRS_FOGENABLE,
                                                  D3DRS_DEPTHBIAS, D3DRS_COLORWRITEENABLE, D3DRS_AMBIENT};
        std::vector<std::string> out;
        for (uint32_t i = from; i < GfxLog().Size(); ++i) {
            const GfxCall& c = GfxLog().At(i);
            const uint64_t* a = c.arg;
            char buf[96];
            switch (c.method) {
            case GfxMethod::SetRenderState:
                if (!states.count(uint32_t(a[0]))) continue;
                snprintf(buf, sizeof buf, "state %u = %u", unsigned(a[0]), unsigned(a[1]));
                break;
            case GfxMethod::SetTexture: snprintf(buf, sizeof buf, "texture %u %s", unsigned(a[0]), a[1] ? "set" : "none"); break;
            case GfxMethod::SetVertexShader: snprintf(buf, sizeof buf, "vs %s", a[0] ? "set" : "none"); break;
            case GfxMethod::SetPixelShader: snprintf(buf, sizeof buf, "ps %s", a[0] ? "set" : "none"); break;
            case GfxMethod::SetStreamSource: snprintf(buf, sizeof buf, "stream %s", a[1] ? "set" : "none"); break;
            case GfxMethod::SetIndices: snprintf(buf, sizeof buf, "indices %s", a[0] ? "set" : "none"); break;
            case GfxMethod::DrawIndexedPrimitive:
                snprintf(buf, sizeof buf, "draw %u vertices, %u triangles", unsigned(a[2] >> 32), unsigned(a[3]));
                break;
            case GfxMethod::DrawPrimitive: snprintf(buf, sizeof buf, "draw"); break;
            default: continue;
            }
            out.push_back(buf);
        }
        return out;
    }
    uint32_t Count(GfxMethod m, uint32_t from) const {
        uint32_t n = 0;
        for (uint32_t i = from; i < GfxLog().Size(); ++i) n += GfxLog().At(i).method == m;
        return n;
    }
    bool FogColourSent(uint32_t colour, uint32_t from) const {
        for (uint32_t i = from; i < GfxLog().Size(); ++i) {
            const GfxCall& c = GfxLog().At(i);
            if (c.method == GfxMethod::SetRenderState && c.arg[0] == D3DRS_FOGCOLOR && c.arg[1] == colour) return true;
        }
        return false;
    }

    FakeEngine programs;
    Scene scene;
};

TEST_F(Dx9BatchTest, AScriptedBatchMakesTheDeviceCallsOfEachRecord) {
    Fog(0xFF203040);
    Batch b;
    b.Program(2, 0x80000).Textures(40);
    b.Geoset(1, 10, 5);                    // lit program, first item: everything is set
    b.Geoset(1, 10, 5);                    // same geometry, view, material: only the draw
    b.Geoset(1, 10, 5, 0x100);             // no fog for this draw only
    b.Program(3, 0);
    b.Geoset(1, 10, 6);                    // two passes, a new view
    const uint32_t from = GfxLog().Size();
    ASSERT_EQ(Run(b), 0u);
    const std::vector<std::string> expected = {
        "state 139 = 4278190080",          // ambient of the batch
        "texture 0 set",                   // the material's texture through the pass's map
        "vs set",
        "state 28 = 1",                    // fog on the device
        "stream set", "indices set", "draw 3 vertices, 1 triangles",
        "draw 3 vertices, 1 triangles",    // the same again: nothing else
        "vs set",                          // without fog the shader's haze mode differs
        "state 28 = 0",                    // draw flag 0x100: no fog for this draw only
        "draw 3 vertices, 1 triangles",
        "vs set",                          // program 3 (unlit); its textures are looked up again, already bound
        "state 28 = 1",
        "draw 3 vertices, 1 triangles",    // pass 0 with LESSEQUAL
        "state 23 = 3",                    // pass 1: D3DCMP_EQUAL, no depth bias
        "draw 3 vertices, 1 triangles",
        "stream none", "indices none", "texture 0 none", "ps none", "vs none",
    };
    EXPECT_EQ(Calls(from), expected);
    EXPECT_EQ(Dx9DrawLastBatch().draws, 5u);
    EXPECT_EQ(Dx9DrawLastBatch().textureSwitchesPass0, 2u);   // program 2, then program 3's pass 0
    EXPECT_EQ(Dx9DrawLastBatch().textureSwitches, 3u);
    EXPECT_EQ(engine.counters[2], 5u);
    EXPECT_EQ(dev->inDrawBatch, 0u);
    // The next batch starts from nothing bound: stream and indices again.
    const uint32_t again = GfxLog().Size();
    Batch c;
    c.Program(3, 0).Textures(40).Geoset(1, 10, 6);
    ASSERT_EQ(Run(c), 0u);
    EXPECT_EQ(Count(GfxMethod::SetStreamSource, again), 2u);   // set, then none
    EXPECT_EQ(Count(GfxMethod::DrawIndexedPrimitive, again), 2u);
}

// An item that repeats the record before it draws with only its transforms
// sent, but after a new material or program record it takes every step: the
// new material's textures are looked up, the new program's flags reach the
// states.
TEST_F(Dx9BatchTest, ARepeatedItemAfterANewMaterialOrProgramRecordTakesEveryStep) {
    Batch b;
    b.Program(2, 0x80000).Textures(40).Geoset(1, 10, 5).Geoset(1, 10, 5);
    b.Textures(41).Geoset(1, 10, 5);
    b.Program(2, 0x80000 | 0x20000).Geoset(1, 10, 5);   // the draw colour as texture factor
    const uint32_t from = GfxLog().Size();
    ASSERT_EQ(Run(b), 0u);
    EXPECT_EQ(Dx9DrawLastBatch().draws, 4u);
    EXPECT_EQ(Dx9DrawLastBatch().textureSwitches, 2u) << "the first item's and the new material's";
    uint32_t factors = 0;
    for (uint32_t i = from; i < GfxLog().Size(); ++i) {
        const GfxCall& c = GfxLog().At(i);
        factors += c.method == GfxMethod::SetRenderState && c.arg[0] == D3DRS_TEXTUREFACTOR && c.arg[1] == 0xFF808080u;
    }
    EXPECT_EQ(factors, 1u) << "the new program's texture factor";
    EXPECT_EQ(Count(GfxMethod::DrawIndexedPrimitive, from), 4u);
}

// The next program's run sends the depth and colour states its inputs
// change from the run before, and none when they change nothing: the
// states of a run are not taken as they were left by the run before.
TEST_F(Dx9BatchTest, TheNextProgramsRunSendsTheStatesItsInputsChange) {
    struct Case {
        const char* what;
        uint32_t firstProgramFlags, firstDrawFlags, nextProgramFlags, nextDrawFlags;
        std::vector<std::string> states;   // of the next run
    };
    const Case cases[] = {
        {"the same inputs", 0x80000, 0, 0x80000, 0, {}},
        {"no depth writes", 0x80000, 0, 0x80000 | 0x100, 0, {"state 14 = 0"}},
        {"no depth test", 0x80000, 0, 0x80000 | 0x80, 0, {"state 7 = 0"}},
        {"equal depths", 0x80000, 0, 0x80000, 0x4, {"state 23 = 3"}},
        {"back to less or equal", 0x80000, 0x4, 0x80000, 0, {"state 23 = 4"}},
        {"depth writes again", 0x80000 | 0x100, 0, 0x80000, 0, {"state 14 = 1"}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        // Each case from the default depth states: a batch of plain inputs
        // first.
        Batch plain;
        plain.Program(2, 0x80000).Textures(40).Geoset(1, 10, 5);
        ASSERT_EQ(Run(plain), 0u);
        Batch b;
        b.Program(2, t.firstProgramFlags).Textures(40).Geoset(1, 10, 5, t.firstDrawFlags);
        b.Program(4, t.nextProgramFlags).Geoset(1, 10, 5, t.nextDrawFlags);
        const uint32_t from = GfxLog().Size();
        ASSERT_EQ(Run(b), 0u);
        const std::vector<std::string> calls = Calls(from);
        const auto firstDraw = std::find_if(calls.begin(), calls.end(),
                                            [](const std::string& c) { return c.rfind("draw", 0) == 0; });
        ASSERT_NE(firstDraw, calls.end());
        std::vector<std::string> next;
        for (auto c = firstDraw + 1; c != calls.end(); ++c)
            if (c->rfind("state", 0) == 0) next.push_back(*c);
        EXPECT_EQ(next, t.states);
    }
}

// A geoset draws the whole triangles of its indices, whether its geometry
// comes from the full look-up (the first batch), the cached one (the second)
// or is kept from the batch before (the third).
TEST_F(Dx9BatchTest, GeosetDrawsCountTheWholeTrianglesOfTheirIndicesOnEveryLookUp) {
    const uint16_t all[] = {0, 1, 2, 2, 1, 0, 0, 2};
    const uint32_t counts[] = {3, 5, 6, 7, 8};
    Batch b;
    b.Program(2, 0x80000).Textures(40);
    std::vector<std::string> expected;
    for (uint32_t n : counts) {
        scene.ownIndices[20 + n].assign(all, all + n);
        b.Geoset(1, 20 + n, 5);
        expected.push_back("draw 3 vertices, " + std::to_string(n / 3) + " triangles");
    }
    for (const char* lookUp : {"full", "cached", "kept"}) {
        SCOPED_TRACE(lookUp);
        const uint32_t from = GfxLog().Size();
        ASSERT_EQ(Run(b), 0u);
        std::vector<std::string> draws;
        for (const std::string& c : Calls(from))
            if (c.rfind("draw", 0) == 0) draws.push_back(c);
        EXPECT_EQ(draws, expected);
    }
}

// Items whose records have the geoset ids of the item at their place in the
// batch before draw the geometry kept from it; any other record there (other
// ids, a sorted draw, a new program or material, more items than before)
// still draws its own. Each geoset has its own vertex count, so a draw shows
// whose geometry it took.
TEST_F(Dx9BatchTest, ItemsTakeTheGeometryOfTheBatchBeforeOnlyWhereTheirRecordsAllowIt) {
    for (uint32_t g = 30; g < 40; ++g) {
        scene.forms[g] = {g - 26, kFvf};
        scene.ownVertices[g].assign(size_t(g - 26) * kStride / 4, 0.f);
    }
    struct Draw {
        uint32_t geo, flags = 0;
        bool newProgram = false, newMaterial = false;
    };
    struct Case {
        const char* what;
        std::vector<Draw> next;
    };
    const std::vector<Draw> before = {{30}, {31}, {32}, {33}};
    const Case cases[] = {
        {"the same ids", {{30}, {31}, {32}, {33}}},
        {"other ids in the middle", {{30}, {34}, {35}, {33}}},
        {"a sorted draw", {{30}, {31, 0x20000}, {32}, {33}}},
        {"a new program", {{30}, {31, 0, true}, {32}, {33}}},
        {"a new material", {{30}, {31}, {32, 0, false, true}, {33}}},
        {"more items than before", {{30}, {31}, {32}, {33}, {36}, {37}}},
        {"fewer items, then the ids shifted", {{31}, {32}}},
    };
    auto batchOf = [](const std::vector<Draw>& draws) {
        Batch b;
        b.Program(2, 0x80000).Textures(40);
        for (const Draw& d : draws) {
            if (d.newProgram) b.Program(4, 0);
            if (d.newMaterial) b.Textures(41);
            b.Geoset(1, d.geo, 5, d.flags);
        }
        return b;
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        // Twice: the second batch keeps the geometry of the first.
        ASSERT_EQ(Run(batchOf(before)), 0u);
        ASSERT_EQ(Run(batchOf(before)), 0u);
        const uint32_t from = GfxLog().Size();
        ASSERT_EQ(Run(batchOf(t.next)), 0u);
        std::vector<std::string> draws, expected;
        for (const std::string& c : Calls(from))
            if (c.rfind("draw", 0) == 0) draws.push_back(c);
        for (const Draw& d : t.next) expected.push_back("draw " + std::to_string(d.geo - 26) + " vertices, 1 triangles");
        EXPECT_EQ(draws, expected);
        // A sorted draw's indices are sorted for this frame in a block of
        // their own: bound for it, and the kept ones again after it.
        const bool sorted = std::any_of(t.next.begin(), t.next.end(), [](const Draw& d) { return d.flags != 0; });
        const std::vector<std::string> calls = Calls(from);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "indices set"), sorted ? 3 : 1);
    }
}

TEST_F(Dx9BatchTest, EmptyBatchesDrawNothingAndABatchEndingInAStateRecordIsFatal) {
    const uint32_t from = GfxLog().Size();
    Batch empty;
    EXPECT_EQ(Run(empty), 0u);
    EXPECT_EQ(Count(GfxMethod::DrawIndexedPrimitive, from), 0u);
    EXPECT_EQ(Count(GfxMethod::SetStreamSource, from), 0u);
    Batch onlyProgram;
    onlyProgram.Program(2, 0);
    EXPECT_DEATH(Run(onlyProgram), "");
    Batch endsInTextures;
    endsInTextures.Program(2, 0).Geoset(1, 10, 5).Textures(40);
    EXPECT_DEATH(Run(endsInTextures), "");
}

TEST_F(Dx9BatchTest, ADrawRecordBeforeAnyProgramOrShorterThanADrawIsFatal) {
    const Dx9Words shortDraw = Dx9Rec(DDI_DRAW_GEOSET, {1, 0, 10, 10, 5});
    struct Case {
        const char* what;
        Batch       batch;
    };
    Case cases[] = {
        {"a draw first", Batch{}},
        {"a draw after textures only", Batch{}},
        {"a short draw first after a program", Batch{}},
        {"a short draw after a draw of the same program", Batch{}},
    };
    cases[0].batch.Geoset(1, 10, 5).Program(2, 0).Geoset(1, 10, 5);
    cases[1].batch.Textures(40).Geoset(1, 10, 5);
    cases[2].batch.Program(2, 0).Textures(40).Put(shortDraw);
    cases[3].batch.Program(2, 0).Textures(40).Geoset(1, 10, 5).Put(shortDraw).Geoset(1, 10, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record check's own report, not a crash further on.
        EXPECT_DEATH(Run(c.batch), "Dx9Draw\\.cpp\\(540\\)");
    }
}

TEST_F(Dx9BatchTest, ADriverInternalErrorEndsTheBatchWithResultThreeAndANotice) {
    Batch b;
    b.Program(3, 0).Textures(40).Geoset(1, 10, 5).Geoset(1, 10, 5).Geoset(1, 10, 5);
    GfxFaultFail(GfxMethod::DrawIndexedPrimitive, D3DERR_DRIVERINTERNALERROR, 2);
    const uint32_t from = GfxLog().Size();
    EXPECT_EQ(Run(b), uint32_t(DDI_NEEDS_RESET));
    EXPECT_EQ(dev->needsReset, 1u);
    EXPECT_EQ(Count(GfxMethod::DrawIndexedPrimitive, from), 2u);   // stopped at the refused draw
    EXPECT_EQ(dev->inDrawBatch, 0u);
    // With the notice pending the next batch draws nothing and says so.
    const uint32_t next = GfxLog().Size();
    EXPECT_EQ(Run(b), uint32_t(DDI_NEEDS_RESET));
    EXPECT_EQ(Count(GfxMethod::DrawIndexedPrimitive, next), 0u);
    // Through the entry the result is folded to 0.
    EXPECT_EQ(Exec(b.w), 0u);
}

TEST_F(Dx9BatchTest, ItemsWithMoreLightsOfAKindThanAShaderTakesAreDrawnWithSeven) {
    for (uint32_t slot = 0; slot < 9; ++slot) Light(slot, 1);
    for (uint32_t slot = 9; slot < 18; ++slot) Light(slot, 0);
    struct Case {
        uint32_t mask;
        bool capped;
    };
    const Case cases[] = {{0x7Fu, false}, {0xFFu, true}, {0x1FFu, true}, {0x7Fu << 9, false}, {0x1FFu << 9, true}};
    for (const Case& c : cases) {
        LogCapture log;
        dev->shader->lightCapLogged = false;
        Batch b;
        b.Program(2, 0x80000).Textures(40).Geoset(1, 10, 5, 0, 1, c.mask);
        const uint32_t from = GfxLog().Size();
        ASSERT_EQ(Run(b), 0u) << std::hex << c.mask;
        EXPECT_EQ(Count(GfxMethod::DrawIndexedPrimitive, from), 1u) << std::hex << c.mask;
        EXPECT_EQ(log.Count("7 of each are drawn"), c.capped ? 1u : 0u) << std::hex << c.mask;
    }
}

// An item whose vertex shader cannot be made is skipped; the lights of the
// next item are its own, not those collected for the skipped one (a coloured
// item gets none).
TEST_F(Dx9BatchTest, AnItemAfterOneWithoutAVertexShaderIsDrawnWithItsOwnLights) {
    constexpr uint32_t kColoured = FvfPosition | FvfColor | FvfTexSet;
    scene.forms[20] = {3, kColoured};
    Light(0, 0);
    Batch warm;
    warm.Program(2, 0x80000).Textures(40).Geoset(1, 10, 5, 0, 1, 0x1);
    ASSERT_EQ(Run(warm), 0u);
    // Groups of one item each keep the order: plain, coloured, plain. Only
    // the coloured item needs a new shader, and every one is refused.
    Batch b;
    b.Program(2, 0x80000).Textures(40);
    b.Geoset(1, 10, 5, 0, 1, 0x1).Geoset(1, 20, 5, 0, 2, 0x1).Geoset(1, 10, 5, 0, 3, 0x1);
    GfxFaultFail(GfxMethod::CreateVertexShader, E_FAIL, 1, 1000);
    LogCapture log;
    const uint32_t from = GfxLog().Size();
    ASSERT_EQ(Run(b), 0u);
    EXPECT_EQ(Dx9DrawLastBatch().items, 3u);
    EXPECT_EQ(Dx9DrawLastBatch().draws, 2u);
    EXPECT_EQ(Count(GfxMethod::DrawIndexedPrimitive, from), 2u);
    // The last item finds the first one's shader bound: it is set once, and
    // unset at the end of the batch.
    EXPECT_EQ(Count(GfxMethod::SetVertexShader, from), 2u);
}

TEST_F(Dx9BatchTest, AFoggedPassAfterADeviceLossSendsItsFogColourAgain) {
    Fog(0xFF102030);
    Batch b;
    b.Program(4, 0).Textures(40).Geoset(1, 10, 5);
    auto frame = [&] {
        EXPECT_EQ(Clear(1, 0), 0u);
        const uint32_t from = GfxLog().Size();
        Exec(b.w);
        Present();
        return from;
    };
    uint32_t from = frame();
    EXPECT_TRUE(FogColourSent(0xFFFFFFFF, from));   // blend mode 13 draws its fog white
    from = frame();
    EXPECT_FALSE(FogColourSent(0xFFFFFFFF, from));  // already on the device
    // The device is lost at the next present and recovered at the next scene.
    GfxFaultLoseAt(GfxMethod::Present);
    frame();
    ASSERT_EQ(dev->lost, 1u);
    from = frame();   // its clear resets the device
    ASSERT_EQ(dev->lost, 0u);
    EXPECT_TRUE(FogColourSent(0xFFFFFFFF, from));
    EXPECT_EQ(Count(GfxMethod::DrawIndexedPrimitive, from), 1u);
}

}  // namespace

namespace {
// Indices of the log from `from` on of vertex constant uploads starting at
// register `reg`.
std::vector<uint32_t> UploadsAt(uint32_t reg, uint32_t from) {
    std::vector<uint32_t> out;
    for (uint32_t i = from; i < GfxLog().Size(); ++i) {
        const GfxCall& c = GfxLog().At(i);
        if (c.method == GfxMethod::SetVertexShaderConstantF && c.arg[0] == reg) out.push_back(i);
    }
    return out;
}
}  // namespace

TEST_F(Dx9BatchTest, TextureTransformsOfAPassComeFromTheItemsModel) {
    // Model 1 twice, then model 2: one upload each time the matrix changes.
    Batch b;
    b.Program(5, 0).Textures(40).Geoset(1, 10, 5).Geoset(1, 10, 5).Geoset(2, 10, 5);
    const uint32_t from = GfxLog().Size();
    ASSERT_EQ(Run(b), 0u);
    const uint32_t batchEnd = GfxLog().Size();
    // The register the program's shader keeps its first texture transform in.
    uint32_t regs[Dx9ConstantCount];
    Dx9PassOutputs po;
    ASSERT_NE(Dx9ShaderApplyProgramPass(dev->shader, 5, 0, &po), nullptr);
    ASSERT_TRUE(Dx9ShaderBindVertexShader(dev->shader, 5, 0, 0, dev->shader->currentFvf, 0, 0, nullptr, 0, regs));
    ASSERT_NE(regs[grTexTrans0], 0xFFFFFFFFu);
    ASSERT_EQ(regs[grTexTrans0] >> 16, 3u);   // three rows
    const uint32_t reg = regs[grTexTrans0] & 0xFFFF;
    const auto expectMatrixOf = [&](uint32_t model, int32_t slot, uint32_t flag) {
        // The device matrix transposed: register row i is column i.
        const float* v = dev->d3dDevice->State().vsConst[reg];
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                EXPECT_EQ(v[row * 4 + col], Scene::StageValue(model, slot, flag, col * 4 + row))
                    << "model " << model << " row " << row << " col " << col;
    };

    EXPECT_EQ(Dx9DrawLastBatch().draws, 3u);
    ASSERT_EQ(scene.stageAsks.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(scene.stageAsks[i].model, i < 2 ? 1u : 2u);
        EXPECT_EQ(scene.stageAsks[i].slots, std::vector<int32_t>{2});
        EXPECT_EQ(scene.stageAsks[i].flags, std::vector<uint32_t>{0});   // two-component coordinates
    }
    EXPECT_TRUE(scene.bumpAsks.empty());   // no transform flag: no bump matrices
    std::vector<uint32_t> uploads = UploadsAt(reg, from);
    while (!uploads.empty() && uploads.back() >= batchEnd) uploads.pop_back();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(GfxLog().At(uploads[0]).arg[1], 3u);
    expectMatrixOf(2, 2, 0);
    // A draw sits between the two uploads: each item drew with its own.
    EXPECT_NE(GfxLog().Find(GfxMethod::DrawIndexedPrimitive, uploads[0]), -1);
    EXPECT_LT(uint32_t(GfxLog().Find(GfxMethod::DrawIndexedPrimitive, uploads[0])), uploads[1]);

    Batch one;
    one.Program(5, 0).Textures(40).Geoset(1, 10, 5);
    ASSERT_EQ(Run(one), 0u);
    expectMatrixOf(1, 2, 0);

    // An item without a model keeps the identity, and asks the engine nothing.
    scene.stageAsks.clear();
    Batch none;
    none.Program(5, 0).Textures(40).Geoset(0, 10, 5);
    ASSERT_EQ(Run(none), 0u);
    EXPECT_TRUE(scene.stageAsks.empty());
    const float* v = dev->d3dDevice->State().vsConst[reg];
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(v[i], identity[i]) << i;
}

TEST_F(Dx9BatchTest, AStageWithTheTransformFlagTakesItsModelsBumpMatrix) {
    const auto bumpCalls = [](uint32_t from) {
        std::vector<std::pair<uint32_t, uint32_t>> out;   // (state, value) of stage 0
        for (uint32_t i = from; i < GfxLog().Size(); ++i) {
            const GfxCall& c = GfxLog().At(i);
            if (c.method == GfxMethod::SetTextureStageState && c.arg[0] == 0 && c.arg[1] >= D3DTSS_BUMPENVMAT00 &&
                c.arg[1] <= D3DTSS_BUMPENVMAT11)
                out.push_back({uint32_t(c.arg[1]), uint32_t(c.arg[2])});
        }
        return out;
    };
    const auto bits = [](float f) { return Dx9F(f); };
    Batch b;
    b.Program(6, 0).Textures(40).Geoset(3, 10, 5).Geoset(3, 10, 5).Geoset(1, 10, 5);
    uint32_t from = GfxLog().Size();
    ASSERT_EQ(Run(b), 0u);
    EXPECT_EQ(Dx9DrawLastBatch().draws, 3u);
    // The three-component form of transform 1; its reference carries 0x100.
    ASSERT_EQ(scene.stageAsks.size(), 3u);
    EXPECT_EQ(scene.stageAsks[0].flags, std::vector<uint32_t>{1});
    EXPECT_EQ(scene.stageAsks[0].slots, std::vector<int32_t>{0x101});
    ASSERT_EQ(scene.bumpAsks.size(), 3u);
    EXPECT_EQ(scene.bumpAsks[2].model, 1u);
    std::vector<std::pair<uint32_t, uint32_t>> expected;
    for (uint32_t model : {3u, 1u})   // the repeated model sends nothing new
        for (int i = 0; i < 4; ++i) {
            const float f = Scene::BumpValue(model, i);
            if (model == 3 || f != Scene::BumpValue(3, i)) expected.push_back({D3DTSS_BUMPENVMAT00 + i, bits(f)});
        }
    EXPECT_EQ(bumpCalls(from), expected);

    // A later pass without bump mapping puts the stage's matrix back to 0.
    from = GfxLog().Size();
    Batch plain;
    plain.Program(5, 0).Textures(40).Geoset(1, 10, 5);
    ASSERT_EQ(Run(plain), 0u);
    expected.clear();
    for (int i = 0; i < 4; ++i)
        if (Scene::BumpValue(1, i) != 0) expected.push_back({D3DTSS_BUMPENVMAT00 + i, 0});
    EXPECT_EQ(bumpCalls(from), expected);
}

// A precompiled program whose pixel shader reads the material constant
// "tint" at register 0: each item gets its own record's value, or the
// engine's global one without a record; an item like the one before sends
// nothing, whatever else of it differs.
TEST_F(Dx9BatchTest, PixelConstantsFollowEachItemsMaterialConstants) {
    ASSERT_NO_FATAL_FAILURE(UseTintProgram());
    Dx9MaterialConstant a[1] = {{0, {1, 2, 3, 4}}}, b[1] = {{0, {5, 6, 7, 8}}};
    Dx9MaterialConstant other[1] = {{3, {9, 9, 9, 9}}};   // a constant the shader does not read
    const DdiAddr pa = Addr(a), pb = Addr(b), po = Addr(other);
    struct Item {
        uint32_t model;
        DdiAddr consts;
        uint32_t count;
    };
    const Item items[] = {
        {1, 0, 0},    // the global value
        {1, pa, 1},   // a's
        {2, pa, 1},   // a's again, another model: nothing
        {2, pb, 1},   // b's
        {2, pb, 1},   // nothing
        {3, po, 1},   // a record without "tint": the global value
        {4, 0, 0},    // nothing
    };
    Batch batch;
    batch.Program(8, 0).Textures(40);
    for (const Item& it : items)
        batch.Put(Dx9Rec(DDI_DRAW_GEOSET, {it.model, 0, 10, 10, 5, 0, 0xFF808080, 1, 0, it.consts, it.count}));
    const uint32_t from = GfxLog().Size();
    ASSERT_EQ(Run(batch), 0u);
    // Register 0 of the pixel shader as each call left it, and the draws.
    std::vector<std::string> seen;
    GfxDevice* d = dev->d3dDevice;
    for (uint32_t i = from; i < GfxLog().Size(); ++i) {
        const GfxCall& c = GfxLog().At(i);
        if (c.method == GfxMethod::SetPixelShaderConstantF && c.arg[0] == 0) seen.push_back("tint");
        if (c.method == GfxMethod::DrawIndexedPrimitive) seen.push_back("draw");
    }
    const std::vector<std::string> expected = {"tint", "draw", "tint", "draw", "draw", "tint", "draw",
                                               "draw", "tint", "draw", "draw"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(std::vector<float>(d->State().psConst[0], d->State().psConst[0] + 4),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    // The values themselves, item by item: a batch of one item each.
    const std::pair<DdiAddr, std::vector<float>> alone[] = {
        {pb, {5, 6, 7, 8}}, {pa, {1, 2, 3, 4}}, {0, {0.25f, 0.5f, 0.75f, 1}}};
    for (const auto& [consts, want] : alone) {
        Batch one;
        one.Program(8, 0).Textures(40);
        one.Put(Dx9Rec(DDI_DRAW_GEOSET, {1, 0, 10, 10, 5, 0, 0xFF808080, 1, 0, consts, consts ? 1u : 0u}));
        ASSERT_EQ(Run(one), 0u);
        EXPECT_EQ(std::vector<float>(d->State().psConst[0], d->State().psConst[0] + 4), want);
    }
}

// The last state word of a draw record, its constant count, decides the
// item's material constants as much as the others: an item that differs
// from the one before in that word alone (the same record address) is not
// drawn in place, and its pixel constant follows its own count.
TEST_F(Dx9BatchTest, AnItemDifferingOnlyInItsConstantCountTakesItsOwnConstants) {
    ASSERT_NO_FATAL_FAILURE(UseTintProgram());
    Dx9MaterialConstant a[1] = {{0, {1, 2, 3, 4}}};
    const DdiAddr pa = Addr(a);
    const std::vector<float> mine = {1, 2, 3, 4}, global = {0.25f, 0.5f, 0.75f, 1};
    struct Case {
        uint32_t firstCount, secondCount;
        std::vector<float> want;   // register 0 after the second item
    };
    const Case cases[] = {{1, 0, global}, {0, 1, mine}};
    GfxDevice* d = dev->d3dDevice;
    for (const Case& c : cases) {
        Batch batch;
        batch.Program(8, 0).Textures(40);
        for (const uint32_t count : {c.firstCount, c.secondCount})
            batch.Put(Dx9Rec(DDI_DRAW_GEOSET, {1, 0, 10, 10, 5, 0, 0xFF808080, 1, 0, pa, count}));
        const uint32_t from = GfxLog().Size();
        ASSERT_EQ(Run(batch), 0u);
        // Register 0 of the pixel shader and the draws, in order: the second
        // item sends its own value before its draw.
        std::vector<std::string> seen;
        for (uint32_t i = from; i < GfxLog().Size(); ++i) {
            const GfxCall& call = GfxLog().At(i);
            if (call.method == GfxMethod::SetPixelShaderConstantF && call.arg[0] == 0) seen.push_back("tint");
            if (call.method == GfxMethod::DrawIndexedPrimitive) seen.push_back("draw");
        }
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(seen.end() - 3, seen.end()),
                  (std::vector<std::string>{"draw", "tint", "draw"}))
            << "counts " << c.firstCount << ", " << c.secondCount;
        EXPECT_EQ(std::vector<float>(d->State().psConst[0], d->State().psConst[0] + 4), c.want)
            << "counts " << c.firstCount << ", " << c.secondCount;
        EXPECT_EQ(Dx9DrawLastBatch().draws, 2u);
    }
}

// One geoset drawn twice or more in a batch, sorted (draw flag 0x80000:
// largest depth first) and unsorted. A sorted draw takes the place of the
// geoset's cached index block, while an earlier item of the batch may still
// draw with that block: each draw must read its own indices, and the cache
// is rebuilt for the next unsorted draw.
TEST_F(Dx9BatchTest, SortedAndUnsortedDrawsOfOneGeosetInABatchEachReadTheirOwnIndices) {
    // Two triangles; vertex i at depth i: sorting puts the second first.
    scene.indices = {0, 1, 1, 1, 2, 2};
    const std::vector<uint16_t> plain = scene.indices, sorted = {1, 2, 2, 0, 1, 1};
    // The indices every draw of the log from `from` on reads.
    const auto drawn = [](uint32_t from) {
        std::vector<std::vector<uint16_t>> out;
        const GfxIndexBuffer* ib = nullptr;
        for (uint32_t i = from; i < GfxLog().Size(); ++i) {
            const GfxCall& c = GfxLog().At(i);
            if (c.method == GfxMethod::SetIndices) ib = reinterpret_cast<const GfxIndexBuffer*>(c.arg[0]);
            if (c.method != GfxMethod::DrawIndexedPrimitive) continue;
            const uint32_t first = uint32_t(c.arg[2]), count = 3 * uint32_t(c.arg[3]);
            EXPECT_NE(ib, nullptr);
            if (!ib || 2 * (uint64_t(first) + count) > ib->Length()) {
                out.push_back({});
                continue;
            }
            std::vector<uint16_t> v(count);
            memcpy(v.data(), ib->Bits() + 2 * size_t(first), 2 * size_t(count));
            out.push_back(v);
        }
        return out;
    };
    struct Case {
        const char* name;
        std::vector<uint32_t> flags;   // draw flags of the items, in batch order
    };
    const Case cases[] = {
        {"unsorted, then sorted", {0, 0x80000}},
        {"sorted, then unsorted", {0x80000, 0}},
        {"unsorted, sorted, unsorted", {0, 0x80000, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The geoset is cached unsorted by an earlier frame.
        ASSERT_NO_FATAL_FAILURE(CacheGeosetInAnEarlierFrame(10));

        ASSERT_EQ(Clear(1, 0), 0u);
        Batch b;
        b.Program(2, 0).Textures(40);
        std::vector<std::vector<uint16_t>> expected;
        for (uint32_t f : c.flags) {
            b.Geoset(1, 10, 5, f);
            expected.push_back(f ? sorted : plain);
        }
        uint32_t from = GfxLog().Size();
        ASSERT_EQ(Run(b), 0u);
        EXPECT_EQ(drawn(from), expected);
        ASSERT_EQ(Present(), 0u);

        // The next frame draws the geoset unsorted again from its cache.
        ASSERT_EQ(Clear(1, 0), 0u);
        Batch after;
        after.Program(2, 0).Textures(40).Geoset(1, 10, 5).Geoset(1, 10, 5);
        from = GfxLog().Size();
        ASSERT_EQ(Run(after), 0u);
        EXPECT_EQ(drawn(from), (std::vector<std::vector<uint16_t>>{plain, plain}));
        ASSERT_EQ(Present(), 0u);
    }
}

// A sorted draw in the middle of a batch clears the geoset's cached index
// block, so an unsorted draw of it later in that batch uploads the indices
// again, even where the batch before drew the same geoset at the same place:
// the frame after then draws from the cache, uploading nothing.
TEST_F(Dx9BatchTest, AnUnsortedDrawAfterASortedOneCachesItsIndicesAgainInTheSameBatch) {
    scene.indices = {0, 1, 1, 1, 2, 2};
    struct Frame {
        std::vector<uint32_t> flags;   // draw flags of the items of geoset 10
        bool uploads;                  // whether the batch locks a buffer
    };
    const Frame frames[] = {
        {{0, 0}, true},          // uploaded
        {{0, 0}, false},         // from the cache
        {{0, 0}, false},         // as the batch before
        {{0x80000, 0}, true},    // sorted indices, then the cache built again
        {{0, 0}, false},
    };
    for (size_t f = 0; f < std::size(frames); ++f) {
        SCOPED_TRACE(f);
        ASSERT_EQ(Clear(1, 0), 0u);
        Batch b;
        b.Program(2, 0).Textures(40);
        for (uint32_t flag : frames[f].flags) b.Geoset(1, 10, 5, flag);
        const uint32_t from = GfxLog().Size();
        ASSERT_EQ(Run(b), 0u);
        uint32_t locks = 0, draws = 0;
        for (uint32_t i = from; i < GfxLog().Size(); ++i) {
            locks += GfxLog().At(i).method == GfxMethod::Lock;
            draws += GfxLog().At(i).method == GfxMethod::DrawIndexedPrimitive;
        }
        EXPECT_EQ(locks != 0, frames[f].uploads);
        EXPECT_EQ(draws, frames[f].flags.size());
        ASSERT_EQ(Present(), 0u);
    }
}

TEST_F(Dx9BatchTest, FilterSettingsReachProgramsCompiledBeforeThem) {
    // Program 4's stage asks for no mip filter of its own: the device's
    // trilinear flag and high-quality filtering property decide.
    ASSERT_TRUE(dev->adapter.caps & GR_CAPS_MIP_LINEAR);
    struct Step {
        uint32_t prop, value, mask, mipFilter;
    } steps[] = {
        {14, 0, 0x20000, D3DTEXF_POINT},
        {14, 1, 0x20000, D3DTEXF_LINEAR},
        {14, 0, 0x20000, D3DTEXF_POINT},
        {12, 1, 0x4000, D3DTEXF_LINEAR},
        {12, 0, 0x4000, D3DTEXF_POINT},
    };
    for (const Step& s : steps) {
        engine.Set(2, s.prop, s.value);
        ASSERT_EQ(Exec(Dx9Rec(DDI_APPLY_PROPS, {s.mask})), 0u);
        Dx9PassOutputs po;
        ASSERT_NE(Dx9ShaderApplyProgramPass(dev->shader, 4, 0, &po), nullptr);
        EXPECT_EQ(dev->d3dDevice->State().sampler[0][D3DSAMP_MIPFILTER], s.mipFilter)
            << "property " << s.prop << " = " << s.value;
    }
}

// Items of two vertex formats in one state group are drawn format by format,
// each in its order, and the runs of one program are found again in that
// order (a run of the two-pass program draws twice); an item whose geometry
// cannot be drawn is passed over wherever it lands.
TEST_F(Dx9BatchTest, ItemsOfTwoFormatsDrawFormatByFormatInRunsOfOneProgram) {
    constexpr uint32_t kColoured = FvfPosition | FvfColor | FvfTexSet;   // with a colour in place of the normal
    scene.forms[20] = {3, kColoured};
    scene.forms[30] = {DX9_MAX_INDEXED_VERTICES + 1, kFvf};   // more than 16-bit indices reach
    Batch b;
    b.Program(2, 0x80000).Textures(40);
    b.Geoset(1, 10, 5).Geoset(1, 20, 5).Geoset(1, 30, 5).Geoset(1, 10, 5);
    b.Program(3, 0);
    b.Geoset(1, 20, 5).Geoset(1, 10, 5);
    const uint32_t from = GfxLog().Size();
    ASSERT_EQ(Run(b), 0u);
    // Draw order: the plain items 1, 4, 6, then the coloured 2, 5: runs of
    // program 2 {1, 4}, 3 {6}, 2 {2}, 3 {5}; program 3 has two passes.
    std::vector<std::string> seen;
    for (uint32_t i = from; i < GfxLog().Size(); ++i) {
        const GfxCall& c = GfxLog().At(i);
        if (c.method == GfxMethod::SetStreamSource && c.arg[1]) seen.push_back("stream " + std::to_string(c.arg[3]));
        if (c.method == GfxMethod::DrawIndexedPrimitive) seen.push_back("draw");
        if (c.method == GfxMethod::SetVertexShader && c.arg[0]) seen.push_back("vs");
    }
    const uint32_t plain = DdiFvfSize(kFvf), coloured = DdiFvfSize(kColoured);
    ASSERT_NE(plain, coloured);
    const std::vector<std::string> expected = {
        "vs", "stream " + std::to_string(plain), "draw", "draw",   // program 2: items 1 and 4
        "vs", "draw", "draw",                                      // program 3, passes 0 and 1: item 6
        "vs", "stream " + std::to_string(coloured), "draw",        // program 2: item 2
        "vs", "draw", "draw",                                      // program 3: item 5
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Dx9DrawLastBatch().items, 6u);
    EXPECT_EQ(Dx9DrawLastBatch().draws, 7u);
}

// Items with the program, material, format and state words of the item drawn
// before them send only their transforms and draws; an item without geometry
// between them is passed over, and the first item with other state words (a
// new view here) takes every step again, as does the first item of each pass.
TEST_F(Dx9BatchTest, ItemsFindingTheirStatesInPlaceSendOnlyTransformsUntilOneDiffers) {
    scene.forms[30] = {DX9_MAX_INDEXED_VERTICES + 1, kFvf};   // more than 16-bit indices reach: not drawn
    Batch b;
    b.Program(2, 0x80000).Textures(40);
    b.Geoset(1, 10, 5).Geoset(2, 10, 5).Geoset(1, 30, 5).Geoset(1, 10, 5, 0, 1, 0);
    b.Geoset(1, 10, 6).Geoset(2, 10, 6);
    b.Program(3, 0);
    b.Geoset(1, 10, 6).Geoset(2, 10, 6).Geoset(1, 10, 7);
    const uint32_t from = GfxLog().Size();
    ASSERT_EQ(Run(b), 0u);
    std::vector<std::string> seen;
    for (uint32_t i = from; i < GfxLog().Size(); ++i) {
        const GfxCall& c = GfxLog().At(i);
        switch (c.method) {
        case GfxMethod::SetVertexShaderConstantF:
            seen.push_back("c" + std::to_string(c.arg[0]) + "x" + std::to_string(c.arg[1]));
            break;
        case GfxMethod::SetRenderState:
            seen.push_back("rs" + std::to_string(c.arg[0]) + "=" + std::to_string(c.arg[1]));
            break;
        case GfxMethod::SetVertexShader: seen.push_back(c.arg[0] ? "vs" : "vs none"); break;
        case GfxMethod::SetTexture: seen.push_back(c.arg[1] ? "tex" : "tex none"); break;
        case GfxMethod::DrawIndexedPrimitive: seen.push_back("draw"); break;
        default: break;
        }
    }
    // The transforms (c0, four rows) are sent only when their values
    // change: with each view, as both models' world matrices are the same.
    const std::vector<std::string> expected = {
        "rs139=4278190080", "rs22=1", "rs55=3", "tex", "vs", "c0x4",
        "draw", "draw", "draw",                 // items 1, 2 and 4; item 3 has no geometry
        "c0x4", "draw", "draw",                 // view 6: every step, then item 6 in place
        "vs", "draw", "draw", "c0x4", "draw",   // program 3, pass 0: view 7 for the last item
        "rs15=1", "rs24=128", "rs25=7", "rs27=1", "rs23=3",   // pass 1
        "c0x4", "draw", "draw", "c0x4", "draw",
        "rs15=0", "rs24=0", "rs25=8", "rs27=0", "tex none", "vs none",
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Dx9DrawLastBatch().items, 9u);
    EXPECT_EQ(Dx9DrawLastBatch().draws, 11u);
}

// Whether a batch holds more than one vertex format does not depend on how
// the formats' bits relate: a format whose bits lie within the first one's
// (or hold all of them) is another format all the same, and the items are
// drawn format by format.
TEST_F(Dx9BatchTest, FormatsWhoseBitsHoldOneAnothersAreStillDrawnFormatByFormat) {
    constexpr uint32_t kFuller = kFvf | FvfColor;
    static_assert(kFuller != kFvf);
    struct Case {
        uint32_t first, second;   // formats of the items 1 and 3, and of item 2
    };
    for (const Case& k : {Case{kFuller, kFvf}, Case{kFvf, kFuller}}) {
        SCOPED_TRACE(k.first);
        scene.forms[20] = {3, k.first};
        scene.forms[30] = {3, k.second};
        // Vertices of each geoset's own size: the shared ones are of kFvf.
        scene.ownVertices[20].assign(3 * DdiFvfSize(k.first) / 4, 0.f);
        scene.ownVertices[30].assign(3 * DdiFvfSize(k.second) / 4, 0.f);
        Batch b;
        b.Program(2, 0x80000).Textures(40);
        b.Geoset(1, 20, 5).Geoset(1, 30, 5).Geoset(1, 20, 5);
        const uint32_t from = GfxLog().Size();
        ASSERT_EQ(Run(b), 0u);
        std::vector<uint32_t> strides;   // the stride of every draw, in draw order
        uint32_t stride = 0;
        for (uint32_t i = from; i < GfxLog().Size(); ++i) {
            const GfxCall& c = GfxLog().At(i);
            if (c.method == GfxMethod::SetStreamSource && c.arg[1]) stride = uint32_t(c.arg[3]);
            if (c.method == GfxMethod::DrawIndexedPrimitive) strides.push_back(stride);
        }
        // Items 1 and 3 together, then item 2 (in batch order the strides
        // would alternate).
        ASSERT_EQ(strides.size(), 3u);
        EXPECT_EQ(strides[0], strides[1]);
        EXPECT_NE(strides[2], strides[0]);
    }
}

// Items drawn in place whose geometry the collection uploaded, one of them
// into a page of its own, each draw from their own buffers: every draw's
// stream holds the item's vertices from its first vertex on and its index
// buffer the item's indices from its first index on, however the pages of
// the items before and after it lie.
TEST_F(Dx9BatchTest, ItemsDrawnInPlaceReadTheirOwnGeometryAcrossPagesTheCollectionAdds) {
    // Geoset g's vertices all have x = g; geoset 11 is too large to share a page.
    const uint32_t large = DX9_DEDICATED_BYTES / kStride + 1;
    for (uint32_t g : {10u, 11u, 12u}) {
        const uint32_t n = g == 11 ? large : 3;
        scene.forms[g] = {n, kFvf};
        std::vector<float>& v = scene.ownVertices[g];
        v.assign(size_t(n) * kStride / 4, 0.f);
        for (uint32_t i = 0; i < n; ++i) v[size_t(i) * kStride / 4] = float(g);
    }
    // Geoset 10 is cached by an earlier frame.
    ASSERT_NO_FATAL_FAILURE(CacheGeosetInAnEarlierFrame(10));

    ASSERT_EQ(Clear(1, 0), 0u);
    const std::vector<uint32_t> geosets = {10, 11, 10, 12, 11, 12, 10};
    Batch b;
    b.Program(2, 0).Textures(40);
    for (uint32_t g : geosets) b.Geoset(1, g, 5);
    const uint32_t from = GfxLog().Size();
    ASSERT_EQ(Run(b), 0u);
    std::vector<uint32_t> seen;   // the x of the first vertex every draw reads
    const GfxVertexBuffer* vb = nullptr;
    const GfxIndexBuffer* ib = nullptr;
    uint32_t stride = 0;
    std::set<const GfxVertexBuffer*> streams;
    for (uint32_t i = from; i < GfxLog().Size(); ++i) {
        const GfxCall& c = GfxLog().At(i);
        if (c.method == GfxMethod::SetStreamSource) {
            vb = reinterpret_cast<const GfxVertexBuffer*>(c.arg[1]);
            stride = uint32_t(c.arg[3]);
            if (vb) streams.insert(vb);
        }
        if (c.method == GfxMethod::SetIndices) ib = reinterpret_cast<const GfxIndexBuffer*>(c.arg[0]);
        if (c.method != GfxMethod::DrawIndexedPrimitive) continue;
        const uint32_t base = uint32_t(c.arg[1] >> 32), first = uint32_t(c.arg[2]);
        ASSERT_TRUE(vb && ib);
        ASSERT_EQ(stride, kStride);
        ASSERT_LE(2 * (uint64_t(first) + 3), ib->Length());
        uint16_t idx[3];
        memcpy(idx, ib->Bits() + 2 * size_t(first), sizeof idx);
        EXPECT_EQ(std::vector<uint16_t>(idx, idx + 3), scene.indices);
        ASSERT_LE((uint64_t(base) + 3) * kStride, vb->Length());
        float x;
        memcpy(&x, vb->Bits() + size_t(base) * kStride, 4);
        seen.push_back(uint32_t(x));
    }
    EXPECT_EQ(seen, geosets);
    EXPECT_EQ(streams.size(), 2u);   // the shared page and geoset 11's own
    EXPECT_EQ(Dx9DrawLastBatch().draws, uint32_t(geosets.size()));
    ASSERT_EQ(Present(), 0u);
}

// A batch keeps the geometry its items found for the next batch, and an item
// of the next batch at the same place takes it only for the same geoset ids
// with the buffers unchanged: items that swap their geosets, and a geoset
// whose vertex data was released and given new vertices between two frames,
// each draw from their own vertices.
TEST_F(Dx9BatchTest, EachFramesItemsDrawTheGeometryOfTheirOwnGeosetsAsTheyAreNow) {
    auto give = [&](uint32_t g, float x) {
        scene.forms[g] = {3, kFvf};
        std::vector<float>& v = scene.ownVertices[g];
        v.assign(3 * kStride / 4, 0.f);
        for (uint32_t i = 0; i < 3; ++i) v[size_t(i) * kStride / 4] = x;
    };
    for (uint32_t g : {10u, 11u, 12u}) give(g, float(g));
    struct Frame {
        uint32_t released;   // vertex data released before the frame and given x = 20 (0: none)
        std::vector<uint32_t> geosets;
        std::vector<uint32_t> xs;   // the x of the first vertex every draw reads
    };
    const Frame frames[] = {
        {0, {10, 11, 12}, {10, 11, 12}},   // uploaded
        {0, {10, 11, 12}, {10, 11, 12}},   // cached
        {0, {10, 11, 12}, {10, 11, 12}},   // as the frame before
        {0, {11, 12, 10}, {11, 12, 10}},   // other geosets in the same places
        {0, {11, 12, 10}, {11, 12, 10}},
        {10, {11, 12, 10}, {11, 12, 20}},  // geoset 10 has new vertices
        {0, {11, 12, 10}, {11, 12, 20}},
        {11, {11, 12, 10}, {20, 12, 20}},
    };
    for (size_t f = 0; f < std::size(frames); ++f) {
        SCOPED_TRACE(f);
        const Frame& k = frames[f];
        if (k.released) {
            Dx9BufferReleaseVertexData(dev, k.released);
            give(k.released, 20);
        }
        ASSERT_EQ(Clear(1, 0), 0u);
        Batch b;
        b.Program(2, 0).Textures(40);
        for (uint32_t g : k.geosets) b.Geoset(1, g, 5);
        const uint32_t from = GfxLog().Size();
        ASSERT_EQ(Run(b), 0u);
        std::vector<uint32_t> xs;
        const GfxVertexBuffer* vb = nullptr;
        for (uint32_t i = from; i < GfxLog().Size(); ++i) {
            const GfxCall& c = GfxLog().At(i);
            if (c.method == GfxMethod::SetStreamSource) vb = reinterpret_cast<const GfxVertexBuffer*>(c.arg[1]);
            if (c.method != GfxMethod::DrawIndexedPrimitive) continue;
            const uint32_t base = uint32_t(c.arg[1] >> 32);
            ASSERT_TRUE(vb);
            ASSERT_LE((uint64_t(base) + 3) * kStride, vb->Length());
            float x;
            memcpy(&x, vb->Bits() + size_t(base) * kStride, 4);
            xs.push_back(uint32_t(x));
        }
        EXPECT_EQ(xs, k.xs);
        ASSERT_EQ(Present(), 0u);
    }
}

// The vertex shader registers as each draw found them: wrapped around the
// device's own executor, which still draws.
struct RegistersAtDraws : GfxExecutor {
    GfxExecutor* next = nullptr;
    std::vector<std::array<float, 4 * 20>> seen;   // registers 0-19
    void Draw(GfxDevice& device, const GfxDrawCall& call) override {
        std::array<float, 4 * 20> r;
        memcpy(r.data(), device.State().vsConst[0], sizeof r);
        seen.push_back(r);
        if (next) next->Draw(device, call);
    }
    bool Clear(GfxDevice& d, uint32_t n, const GfxRect* r, uint32_t f, D3DCOLOR c, float z, uint32_t st) override {
        return next && next->Clear(d, n, r, f, c, z, st);
    }
    void Present(GfxDevice& d) override {
        if (next) next->Present(d);
    }
    void ResourceGone(GfxDevice& d, GfxUnknown& u) override {
        if (next) next->ResourceGone(d, u);
    }
    void Sync(GfxDevice& d, GfxSurface& s) override {
        if (next) next->Sync(d, s);
    }
    // Records the registers at the draws `run` makes on the device.
    template <class Run>
    uint32_t During(GfxDevice* device, Run run) {
        next = device->Executor();
        device->AttachExecutor(this);
        const uint32_t result = run();
        device->AttachExecutor(next);
        return result;
    }
};

// Items of distinct models drawn one after another with the same states, so
// that all but the first of each view are drawn in place, unlit (their
// shader reads the world-view-projection matrix alone, four rows from
// register 0) and lit (world and world-view matrices in three rows each
// besides): every draw finds each matrix its shader reads, in its
// registers, made from its own model and view.
TEST_F(Dx9BatchTest, ItemsDrawnInPlaceFindTheMatricesTheirShaderReadsInItsRegisters) {
    Light(0, 0);
    Light(1, 1);
    // Program 9: a second stage with texture coordinates made from the
    // position in view space.
    programs.stagePasses[9] = {
        FakeEngine::Pass{{Stage(kLitArgs, 13, 13), Stage(0x1 | 0x2, 3, 16, 0x80, 0, -3), Blend(0)}, nullptr, true}};
    programs.programFlags[9] = 0x80000;
    for (uint32_t m = 1; m <= 3; ++m)
        scene.modelWorlds[m] = {1, 0.5f * float(m), 0, float(m), 0, 1, 0.25f, 2, 0.125f * float(m), 0, 1, -float(m), 0};
    // The registers of the matrices the generated shader reads for these
    // inputs: first register and rows (0: none).
    struct Regs {
        uint32_t world, worldRows, wv, wvRows, wvp, wvpRows;
    };
    struct Case {
        const char* name;
        uint32_t program, flags, lights;
        Regs regs;
    };
    const Case cases[] = {
        {"unlit", 4, 0, 0, {0, 0, 0, 0, 0, 4}},
        {"lit", 2, 0x80000, 0x3, {5, 3, 0, 0, 0, 4}},
        {"lit, texture coordinates in view space", 9, 0x80000, 0x3, {5, 3, 12, 3, 0, 4}},
    };
    struct Draw {
        uint32_t model, view;
    };
    const Draw draws[] = {{1, 5}, {2, 5}, {3, 5}, {1, 5}, {2, 6}, {3, 6}, {1, 6}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Batch b;
        b.Program(k.program, k.flags).Textures(40);
        for (const Draw& d : draws) b.Geoset(d.model, 10, d.view, 0, 1, k.lights);
        RegistersAtDraws at;
        const uint32_t result = at.During(dev->d3dDevice, [&] { return Run(b); });
        ASSERT_EQ(result, 0u);
        ASSERT_EQ(at.seen.size(), std::size(draws));
        for (size_t i = 0; i < std::size(draws); ++i) {
            SCOPED_TRACE(i);
            // The model's matrix in row-vector form, and its products with
            // the view (the scene's projection is the identity).
            const std::array<float, 13>& m = scene.modelWorlds[draws[i].model];
            float world[16], view[16], unusedProjection[16], product[16];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) world[r * 4 + c] = c < 3 ? m[size_t(c) * 4 + size_t(r)] : (r == 3 ? 1.f : 0.f);
            Vec3 eye;
            Scene::View(draws[i].view, view, unusedProjection, &eye);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    float v = 0;
                    for (int j = 0; j < 4; ++j) v += world[r * 4 + j] * view[j * 4 + c];
                    product[r * 4 + c] = v;
                }
            // Uploaded transposed: register row r holds column r.
            auto expect = [&](const float* x, uint32_t first, uint32_t rows, const char* what) {
                for (uint32_t r = 0; r < rows; ++r)
                    for (uint32_t c = 0; c < 4; ++c)
                        EXPECT_EQ(at.seen[i][(first + r) * 4 + c], x[c * 4 + r]) << what << " row " << r << " column " << c;
            };
            expect(world, k.regs.world, k.regs.worldRows, "world");
            expect(product, k.regs.wv, k.regs.wvRows, "world-view");
            expect(product, k.regs.wvp, k.regs.wvpRows, "world-view-projection");
        }
    }
}

// The world matrix and its products reach the registers bit for bit as the
// row-vector product gives them, summed term by term in row order: signed
// zeros stay signed, and sums that round keep their order. Model 1's first
// column sums to -0 in the products, model 2's entries round, in view 7
// whose entries round as well; model 0 has no matrices (the identity).
TEST_F(Dx9BatchTest, WorldMatricesAndTheirProductsReachTheRegistersBitForBit) {
    Light(0, 0);
    Light(1, 1);
    programs.stagePasses[9] = {
        FakeEngine::Pass{{Stage(kLitArgs, 13, 13), Stage(0x1 | 0x2, 3, 16, 0x80, 0, -3), Blend(0)}, nullptr, true}};
    programs.programFlags[9] = 0x80000;
    scene.modelWorlds[1] = {-0.0f, 0, 0, 0, -1, -0.0f, 1, 0, -1, 1, -0.0f, -0.0f, 0};
    scene.modelWorlds[2] = {0.1f, 0.7f, 1e8f, 3.3f, 1.1f, -0.3f, 1e-3f, -7.7f, 1e8f, 0.9f, -1e8f, 0.01f, 0};
    // Registers of program 9's lit shader: world 5 (3 rows), world-view 12
    // (3 rows), world-view-projection 0 (4 rows).
    struct Upload {
        const char* what;
        uint32_t first, rows;
    };
    const Upload uploads[] = {{"world", 5, 3}, {"world-view", 12, 3}, {"world-view-projection", 0, 4}};
    scene.ownViews[7] = {0.3f, 1e-4f, 0.7f, 0, 1.3f, 0.6f, -0.2f, 0, 1e4f, -1e-4f, 0.9f, 0, 0.1f, 2.9f, 7.1f, 1};
    struct Draw {
        uint32_t model, view;
    };
    const Draw draws[] = {{1, 5}, {2, 5}, {0, 5}, {1, 5}, {2, 7}, {1, 7}, {0, 7}, {2, 7}};
    Batch b;
    b.Program(9, 0x80000).Textures(40);
    for (const Draw& d : draws) b.Geoset(d.model, 10, d.view, 0, 1, 0x3);
    RegistersAtDraws at;
    const uint32_t result = at.During(dev->d3dDevice, [&] { return Run(b); });
    ASSERT_EQ(result, 0u);
    ASSERT_EQ(at.seen.size(), std::size(draws));
    // An affine row-vector world times b, term by term.
    auto times = [](const float w[16], const float m[16], float out[16]) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                float v = w[r * 4] * m[c] + w[r * 4 + 1] * m[4 + c] + w[r * 4 + 2] * m[8 + c];
                if (r == 3) v += m[12 + c];
                out[r * 4 + c] = v;
            }
    };
    for (size_t i = 0; i < std::size(draws); ++i) {
        SCOPED_TRACE(i);
        float view[16], projection[16], viewProj[16];
        Vec3 eye;
        Scene::View(draws[i].view, view, projection, &eye);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                float v = 0;
                for (int k = 0; k < 4; ++k) v += view[r * 4 + k] * projection[k * 4 + c];
                viewProj[r * 4 + c] = v;
            }
        float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (draws[i].model) {
            const std::array<float, 13>& m = scene.modelWorlds[draws[i].model];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c) world[r * 4 + c] = m[size_t(c) * 4 + size_t(r)];
        }
        float wv[16], wvp[16];
        times(world, view, wv);
        times(world, viewProj, wvp);
        const float* expected[] = {world, wv, wvp};
        for (size_t u = 0; u < std::size(uploads); ++u)
            for (uint32_t r = 0; r < uploads[u].rows; ++r)
                for (uint32_t c = 0; c < 4; ++c) {
                    // Uploaded transposed: register row r holds column r.
                    uint32_t got, want;
                    memcpy(&got, &at.seen[i][(uploads[u].first + r) * 4 + c], 4);
                    memcpy(&want, &expected[u][c * 4 + r], 4);
                    EXPECT_EQ(got, want) << uploads[u].what << " row " << r << " column " << c;
                }
    }
}
