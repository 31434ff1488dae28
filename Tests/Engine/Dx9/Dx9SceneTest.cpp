// 600 frames of a lit, skinned, hazed scene through the back end and the
// OpenGL execution (headless), with the performance display on (drawn over
// every frame but the last at its present) and the device lost in the
// middle; the last frame presented is compared with the picture tools/sceneref.py computes from the
// lighting, skinning and haze formulas (data/scene_ref.ppm, and
// data/scene_mask.pgm for the pixels away from polygon edges).
//
// Fog and haze are both on, so the generated shaders take distance and
// height haze: fog factor max(min(a, b), c) with a the distance term of the
// fog range, b the height term of the haze range (world z) and c the depth
// slope of the haze range. The view is moved along z, so that world height
// and view depth differ, and the numbers are chosen so that each square
// shows another term: a on the first, b on the skinned one, c on the
// precompiled one; the fourth square is drawn with draw flag 0x100 (no haze).
#include "Tests/Engine/Dx9/Dx9TestEngine.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "Engine/Dx9/Dx9Draw.h"
#include "Tests/Engine/Dx9/Dx9ShaderTestUtil.h"

namespace {

// The scene; tools/sceneref.py holds the same numbers.
constexpr uint32_t kSize = 256, kFrames = 600, kLossFrame = 300;
constexpr uint32_t kBackground = 0xFF203040, kFogColour = 0xFF8090A0, kTexColour = 0xFFC0A080;
constexpr float kFogStart = 1, kFogEnd = 21, kHazeStart = 2.7f, kHazeEnd = 10.7f;
constexpr float kViewShift = 4;                             // view depth = world z + 4
constexpr float kLightDir[3] = {0.3f, -0.4f, 0.8660254f};  // unit
constexpr float kLightColour[3] = {0.8f, 0.6f, 0.4f};       // red, green, blue
constexpr float kLightAmbient[3] = {0.1f, 0.15f, 0.2f};
constexpr float kHalf = 0.35f;                              // half the side of each square
inline float BoneAngle(uint32_t frame) { return 0.2f + 0.5f * float(frame) / float(kFrames - 1); }

constexpr uint32_t kLitArgs = 0x1 | 0x2 | 0x400 | 0x800 | 0x10;  // texture times lit diffuse
constexpr uint32_t kPlainFvf = 0x1 | 0x4 | 0x100, kSkinFvf = 0x1 | 0x2 | 0x4 | 0x100;

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}
const std::string kData = std::string(VY_SOURCE_DIR) + "/Tests/Engine/Dx9/data/";

// One graph for the performance display: frame time, one series.
const char16_t* const kSeries[] = {u"frame"};
const uint32_t kSeriesColour[] = {0xFFFFFF00};
void GraphData(uint32_t id, const char16_t** name, uint32_t* seriesCount, const char16_t* const** labels,
               const uint32_t** colours, float* range, uint32_t* toggleCount, const char16_t* const** toggles,
               int32_t* selected) {
    *seriesCount = 0;
    *toggleCount = 0;
    if (id != 1) return;
    *name = u"Frame time";
    *seriesCount = 1;
    *labels = kSeries;
    *colours = kSeriesColour;
    range[0] = 0;
    range[1] = 50;
    *selected = -1;
    *toggles = nullptr;
}
void GraphValue(uint32_t, int32_t) {}

struct SceneEngine {
    std::map<uint32_t, std::vector<uint8_t>> vertices;   // by vertex data id
    std::map<uint32_t, uint32_t> fvf;
    std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
    std::map<uint32_t, std::vector<float>> palettes;      // by model: 13 words a matrix
    std::vector<uint32_t> set40 = {7}, set41 = {7, 7};
    static SceneEngine*& Current() {
        static SceneEngine* e = nullptr;
        return e;
    }
    static void Indices(uint32_t, uint32_t* count, const uint16_t** idx, uint32_t* referenced) {
        *count = 6;
        *idx = Current()->indices.data();
        *referenced = 4;
    }
    static void Vertices(uint32_t id, uint32_t* count, const uint8_t** v, uint32_t* f) {
        *count = 4;
        *v = Current()->vertices[id].data();
        *f = Current()->fvf[id];
    }
    static void Convert(void* dst, uint32_t dstFvf, const void* src, uint32_t srcFvf, uint32_t count,
                        const GrTransMatrix*) {
        ASSERT_EQ(dstFvf, srcFvf);
        memcpy(dst, src, size_t(count) * (srcFvf & 0x2 ? 36 : 32));
    }
    static const uint32_t* Textures(uint32_t set, uint32_t* count) {
        const auto& l = set == 41 ? Current()->set41 : Current()->set40;
        *count = uint32_t(l.size());
        return l.data();
    }
    static void View(uint32_t, float v[16], float p[16], Vec3* eye) {
        for (int i = 0; i < 16; ++i) v[i] = p[i] = (i % 5 == 0) ? 1.f : 0.f;
        v[14] = kViewShift;  // row vectors: the translation is the last row
        p[10] = 0.01f;       // depth 0-100 into 0-1, no perspective
        *eye = {0, 0, -kViewShift};
    }
    static const GrTransMatrix* Matrices(uint32_t model, uint32_t) {
        return reinterpret_cast<const GrTransMatrix*>(Current()->palettes[model].data());
    }
    // A square of side 2 * kHalf about the origin, facing -z, clockwise on
    // the screen; with a matrix index word when skinned.
    void Square(uint32_t id, bool skinned, uint32_t bone) {
        const float corners[4][2] = {{-kHalf, -kHalf}, {-kHalf, kHalf}, {kHalf, kHalf}, {kHalf, -kHalf}};
        std::vector<uint8_t>& out = vertices[id];
        out.clear();
        for (const auto& c : corners) {
            auto put = [&](const void* p, size_t n) {
                out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
            };
            const float pos[3] = {c[0], c[1], 0}, normal[3] = {0, 0, -1}, uv[2] = {0.5f, 0.5f};
            put(pos, 12);
            if (skinned) put(&bone, 4);
            put(normal, 12);
            put(uv, 8);
        }
        fvf[id] = skinned ? kSkinFvf : kPlainFvf;
    }
    static std::vector<float> Translation(float x, float y, float z) {
        return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0};
    }
    // Bone 0: the identity; bone 1: a turn about x by `angle`, then moved.
    void Skeleton(uint32_t model, float angle) {
        const float c = std::cos(angle), s = std::sin(angle);
        std::vector<float> p = Translation(0, 0, 0);
        const std::vector<float> bone = {1, 0, 0, 0.5f, 0, c, -s, 0.5f, 0, s, c, 8, 0};
        p.insert(p.end(), bone.begin(), bone.end());
        palettes[model] = p;
    }
};

class Dx9SceneTest : public Dx9DeviceTest {
protected:
    void SetUp() override {
        Dx9DeviceTest::SetUp();
        // Pixel shaders 1.4 and shader quality 1: the precompiled program
        // takes its "high" technique (the last one the device can run),
        // whose vertex shader is generated (lit, fogged).
        GfxMachine machine = GfxMachineUsual();
        machine.adapters[0].caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
        UseMachine(machine);
        GfxSetExecution(GfxExecution::Headless);
        engine.Set(2, 10, kSize);
        engine.Set(2, 11, kSize);
        FakeEngine::Current() = &programs;
        SceneEngine::Current() = &scene;
        programs.stagePasses[2] = {FakeEngine::Pass{{Stage(kLitArgs, 13, 13), Blend(0)}, nullptr, true}};
        programs.programFlags[2] = 0x80000;
        programs.chunks[5] = ReadAll(kData + "dx9s-valid.bin");
        programs.programFlags[5] = 0x80000;
        programs.ids = {1, 2, 3, 4, 5, 6};
        FakeEngine::InstallPrograms(&table);
        table.GeosetGetIndices = SceneEngine::Indices;
        table.GeosetGetVertices = SceneEngine::Vertices;
        table.ConvertFvf = SceneEngine::Convert;
        table.MaterialGetTextures = SceneEngine::Textures;
        table.TransGetView = SceneEngine::View;
        table.TransGetPartMatrices = SceneEngine::Matrices;
        table.PerfGraphGetData = GraphData;
        table.PerfGraphSetValue = GraphValue;
        engine.textures[7] = Dx9FakeTexture{};
        engine.textures[7].color = kTexColour;
        scene.Square(10, false, 0);
        scene.Square(11, true, 1);
        scene.Square(12, false, 0);
        scene.Square(13, false, 0);
        scene.palettes[1] = SceneEngine::Translation(-0.5f, 0.5f, 6);
        scene.palettes[3] = SceneEngine::Translation(0.45f, -0.5f, 10);
        scene.palettes[4] = SceneEngine::Translation(-0.45f, -0.5f, 9);
        engine.Set(2, 9, 1);
        ASSERT_EQ(Create(0x2B8D | 0x1000), 0u);
        ASSERT_TRUE(GfxGlAttached(dev->d3dDevice)) << "no headless GL context";
        // The light: direction, diffuse and ambient (blue, green, red).
        Exec(Dx9Rec(DDI_LIGHT, {0, 0, Dx9F(kLightColour[2]), Dx9F(kLightColour[1]), Dx9F(kLightColour[0]),
                                Dx9F(kLightAmbient[2]), Dx9F(kLightAmbient[1]), Dx9F(kLightAmbient[0]),
                                Dx9F(kLightDir[0]), Dx9F(kLightDir[1]), Dx9F(kLightDir[2]), Dx9F(0), Dx9F(1e30f)}));
        Exec(Dx9Rec(DDI_FOG, {kFogColour, Dx9F(kFogStart), Dx9F(kFogEnd), 1}));
        Exec(Dx9Rec(DDI_HAZE, {Dx9F(kHazeStart), Dx9F(kHazeEnd), 1}));
        ASSERT_EQ(Exec(Dx9Rec(DDI_PERF_HUD, {1})), 0u);
    }
    void TearDown() override {
        Dx9DeviceTest::TearDown();
        FakeEngine::Current() = nullptr;
        SceneEngine::Current() = nullptr;
    }
    Dx9Words Batch() const {
        Dx9Words w = {16, DDI_DRAW_BATCH, 0xFF000000, 0};
        auto put = [&](const Dx9Words& r) { w.insert(w.end(), r.begin(), r.end()); };
        auto geoset = [&](uint32_t model, uint32_t geo, uint32_t drawFlags = 0) {
            put(Dx9Rec(DDI_DRAW_GEOSET, {model, 0, geo, geo, 1, drawFlags, 0xFFFFFFFF, 1, 1, 0, 0}));
        };
        put(Dx9Rec(DDI_DRAW_PROGRAM, {2, 0x80000}));
        put(Dx9Rec(DDI_DRAW_TEXTURES, {40, Dx9F(1)}));
        geoset(1, 10);
        geoset(2, 11);
        geoset(4, 13, 0x100);  // no haze for this draw
        put(Dx9Rec(DDI_DRAW_PROGRAM, {5, 0x80000}));
        put(Dx9Rec(DDI_DRAW_TEXTURES, {41, Dx9F(1)}));
        geoset(3, 12);
        w[3] = uint32_t(4 * w.size());
        return w;
    }

    FakeEngine programs;
    SceneEngine scene;
};

struct Frame {
    std::vector<uint32_t> argb;
    uint32_t width = 0, height = 0;
};
Frame g_frame;
void OnReadBack(void*, uint32_t, const uint32_t*, const void* src, uint32_t format, const uint32_t* size,
                uint32_t pitch) {
    g_frame = Frame{};
    if (!src || format != 0) return;
    g_frame.width = size[0], g_frame.height = size[1];
    for (uint32_t y = 0; y < size[1]; ++y)
        for (uint32_t x = 0; x < size[0]; ++x) {
            uint32_t v;
            memcpy(&v, static_cast<const uint8_t*>(src) + size_t(y) * pitch + 4 * x, 4);
            g_frame.argb.push_back(v);
        }
}

// A binary PPM or PGM: width, height and the samples.
bool ReadNetpbm(const std::vector<uint8_t>& f, const char* magic, uint32_t* w, uint32_t* h, const uint8_t** data) {
    unsigned ww = 0, hh = 0, maxv = 0;
    int used = 0;
    if (f.size() < 16 || memcmp(f.data(), magic, 2)) return false;
    const std::string head(f.begin(), f.begin() + 16);
    if (sscanf(head.c_str() + 2, "%u %u %u%n", &ww, &hh, &maxv, &used) != 3 || maxv != 255) return false;
    *w = ww, *h = hh;
    *data = f.data() + 2 + used + 1;
    return true;
}

TEST_F(Dx9SceneTest, SixHundredFramesWithALossEndOnTheReferencePicture) {
    const Dx9Words batch = Batch();
    uint32_t lost = 0, drawn = 0;
    float sample = 0;
    const uint32_t hudBefore = GfxLog().Count(GfxMethod::DrawPrimitiveUP);
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        sample = float(frame % 40);
        Exec(Dx9Rec(DDI_PERF_GRAPH, {1, Addr(&sample)}));
        scene.Skeleton(2, BoneAngle(frame));
        if (frame == kLossFrame) GfxFaultLoseAt(GfxMethod::Present);
        // The last frame goes out without the display, to be compared.
        if (frame + 1 == kFrames) {
            ASSERT_EQ(Exec(Dx9Rec(DDI_PERF_HUD, {0})), 0u);
        }
        Exec(Dx9Rec(DDI_CLEAR, {3, kBackground}));
        Exec(batch);
        drawn += Dx9DrawLastBatch().draws;
        Present();
        lost += dev->lost;
    }
    // What was presented last.
    ASSERT_EQ(Exec(Dx9Rec(DDI_READ_BACK, {Addr(reinterpret_cast<void*>(&OnReadBack)), 0, 0, 0, 0})), 0u);
    // The display drew over the frames (lines and texts each frame).
    EXPECT_GE(GfxLog().Count(GfxMethod::DrawPrimitiveUP) - hudBefore, kFrames - 2);
    EXPECT_GE(lost, 1u);   // the loss happened and was recovered from
    EXPECT_EQ(dev->lost, 0u);
    EXPECT_GE(drawn, 4 * (kFrames - 2));
    ASSERT_EQ(g_frame.width, kSize);
    ASSERT_EQ(g_frame.height, kSize);
    if (getenv("VELMORA_WRITE_SCENE")) {
        std::ofstream o(getenv("VELMORA_WRITE_SCENE"), std::ios::binary);
        o << "P6\n" << kSize << " " << kSize << "\n255\n";
        for (uint32_t v : g_frame.argb) o << char(v >> 16) << char(v >> 8) << char(v);
    }

    const std::vector<uint8_t> ref = ReadAll(kData + "scene_ref.ppm"), mask = ReadAll(kData + "scene_mask.pgm");
    uint32_t w = 0, h = 0, mw = 0, mh = 0;
    const uint8_t *rgb = nullptr, *m = nullptr;
    ASSERT_TRUE(ReadNetpbm(ref, "P6", &w, &h, &rgb));
    ASSERT_TRUE(ReadNetpbm(mask, "P5", &mw, &mh, &m));
    ASSERT_TRUE(w == kSize && h == kSize && mw == kSize && mh == kSize);
    uint32_t compared = 0, bad = 0;
    for (uint32_t i = 0; i < kSize * kSize; ++i) {
        if (!m[i]) continue;
        ++compared;
        const uint32_t v = g_frame.argb[i];
        const int got[3] = {int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)};
        for (int k = 0; k < 3; ++k)
            if (std::abs(got[k] - int(rgb[3 * i + k])) > 3) {
                if (bad++ < 8)
                    ADD_FAILURE() << "pixel " << i % kSize << "," << i / kSize << " channel " << k << ": " << got[k]
                                  << " against " << int(rgb[3 * i + k]);
                break;
            }
    }
    EXPECT_GT(compared, kSize * kSize / 2);
    EXPECT_EQ(bad, 0u) << "of " << compared << " pixels";
}

}  // namespace
