// Draw batches on a recording device: the Direct3D calls each record makes,
// the drawing order of formats and passes, the shader path with its
// constants, the results, and the shader state that comes and goes with the
// Direct3D device.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Engine/Dx/DdiFvf.h"
#include "Engine/Dx/DxBuffer.h"
#include "Engine/Dx/DxDrawState.h"
#include "Engine/Dx/DxFfShader.h"
#include "Engine/Dx/DxFvf.h"
#include "Engine/Dx/DxShadDevice.h"
#include "Platform/Gfx/GfxD3D8.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Tests/Engine/Dx/DxTestEngine.h"

using namespace dxtest;

namespace {

// The engine side of a scripted scene: geosets by id (vertex data and
// geoset share the id), stage programs as passes of stage records, one
// view, part matrices that translate by the model id.
struct Scene {
    struct Geo {
        Fvf                   fvf = FvfPosition | FvfNormal | FvfTexSet;
        uint32_t              count = 3;
        std::vector<uint8_t>  bytes;
        std::vector<uint16_t> indices = {0, 1, 2};
    };
    struct Program {
        std::vector<std::vector<GrStageRecord>> passes;
        uint32_t flags = 0;
    };
    std::map<uint32_t, Geo>     geos;
    std::map<uint32_t, Program> programs;
    uint32_t                    textures[2] = {11, 12};
    float                       part44[16] = {};
};
Scene* g_scene = nullptr;

void GetIndices(uint32_t id, uint32_t* n, const uint16_t** idx, uint32_t* vertexCount) {
    const Scene::Geo& g = g_scene->geos.at(id);
    *n = uint32_t(g.indices.size());
    *idx = g.indices.data();
    *vertexCount = g.count;
}
void GetVertices(uint32_t id, uint32_t* n, const uint8_t** bytes, uint32_t* fvf) {
    Scene::Geo& g = g_scene->geos.at(id);
    if (g.bytes.empty()) g.bytes.assign(size_t(g.count) * DdiFvfSize(g.fvf), 0);
    *n = g.count;
    *bytes = g.bytes.data();
    *fvf = g.fvf;
}
void Convert(void* dst, uint32_t dstFvf, const void* src, uint32_t srcFvf, uint32_t count, const GrTransMatrix*) {
    if (srcFvf == dstFvf)
        memcpy(dst, src, size_t(count) * DdiFvfSize(dstFvf));
    else
        memset(dst, 0, size_t(count) * DdiFvfSize(dstFvf));
}
uint32_t GetPass(uint32_t id, uint32_t pass, uint32_t* caps, GrStageRecord* out, uint32_t* flags, uint32_t* isLast) {
    const Scene::Program& p = g_scene->programs.at(id);
    const auto&           recs = p.passes.at(pass);
    *flags = p.flags;
    for (size_t i = 0; i < recs.size(); ++i) out[i] = recs[i];
    out[recs.size()] = {0, 0, 24, 0, -1, -1, -1, -1, -1};
    caps[pass] = uint32_t(recs.size() + 1);
    *isLast = pass + 1 == p.passes.size();
    return 1;
}
const uint32_t* Textures(uint32_t, uint32_t* count) {
    *count = 2;
    return g_scene->textures;
}
void View(uint32_t view, float v[16], float p[16], Vec3* eye) {
    const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    memcpy(v, id, sizeof id);
    memcpy(p, id, sizeof id);
    v[14] = float(view);  // the view id as a z translation
    p[0] = 2;
    *eye = {1, 2, float(view)};
}
const float* Part44(uint32_t model, uint32_t, uint32_t* count) {
    const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    memcpy(g_scene->part44, id, sizeof id);
    g_scene->part44[12] = float(model);
    *count = 1;
    return g_scene->part44;
}
const GrTransMatrix* Part34(uint32_t, uint32_t) { return nullptr; }
// Texture transforms: a translation by the slot number + 1 in u.
void StageMatrices(uint32_t, uint32_t n, const int32_t* slots, const uint32_t*, float* out) {
    for (uint32_t s = 0; s < n; ++s) {
        if (slots[s] == -1) continue;
        float* m = out + 16 * s;
        memset(m, 0, 64);
        m[0] = m[5] = m[10] = m[15] = 1;
        m[8] = float(slots[s] + 1);
    }
}

GrStageRecord Modulate(int32_t texture = 0) { return {0x1 | 0x400, 13, 16, 0, texture, 0, -1, -1, -1}; }

// A batch: its records as words, the batch length filled in at the end.
class Batch {
public:
    explicit Batch(uint32_t ambient = 0xFF202020) { m_words = {16, DDI_DRAW_BATCH, ambient, 0}; }
    Batch& Program(uint32_t id, uint32_t flags) {
        m_words.insert(m_words.end(), {16, DDI_DRAW_PROGRAM, id, flags});
        return *this;
    }
    Batch& Textures(uint32_t set) {
        float    priority = 1;
        uint32_t bits;
        memcpy(&bits, &priority, 4);
        m_words.insert(m_words.end(), {16, DDI_DRAW_TEXTURES, set, bits});
        return *this;
    }
    Batch& Draw(uint32_t geo, uint32_t model = 3, uint32_t flags = 0, uint32_t lights = 0, uint32_t group = 0,
                uint32_t view = 1) {
        DdiCmdDraw r{};
        r.hdr = {sizeof r, DDI_DRAW_GEOSET};
        r.modelId = model;
        r.geometryId = geo;
        r.vertexDataId = geo;
        r.viewId = view;
        r.materialFlags = flags;
        r.color = 0xFF8040C0;
        r.groupKey = group;
        r.lightMask = lights;
        const size_t at = m_words.size();
        m_words.resize(at + sizeof r / 4);
        memcpy(&m_words[at], &r, sizeof r);
        return *this;
    }
    uint32_t Exec(uint32_t device) {
        m_words[3] = uint32_t(4 * m_words.size());
        return DxDdiExecute(device, uint32_t(4 * m_words.size()), m_words.data());
    }
    // The handler's own result (the entry folds lost and needs-reset into 0).
    uint32_t Run(DxDevice* device) {
        m_words[3] = uint32_t(4 * m_words.size());
        return DxCmdDrawBatch(device, reinterpret_cast<const DdiCommand*>(m_words.data()));
    }

private:
    std::vector<uint32_t> m_words;
};

class DxDraw8 : public DxDeviceFixture {
protected:
    void SetUp() override {
        DxDeviceFixture::SetUp();
        g_scene = &scene;
        callbacks.GeosetGetIndices = GetIndices;
        callbacks.GeosetGetVertices = GetVertices;
        callbacks.ConvertFvf = Convert;
        callbacks.StageProgramGetPass = GetPass;
        callbacks.MaterialGetTextures = Textures;
        callbacks.TransGetView = View;
        callbacks.TransGetPartMatrices44 = Part44;
        callbacks.TransGetPartMatrices = Part34;
        callbacks.TransGetStageMatrices = StageMatrices;
        engine.textures[11] = Texture{};
        engine.textures[12] = Texture{};
        scene.programs[1].passes = {{Modulate()}};
        scene.programs[1].flags = 0x80000;
        for (uint32_t id = 1; id <= 8; ++id) scene.geos[id] = Scene::Geo{};
    }
    void TearDown() override {
        DxDeviceFixture::TearDown();
        g_scene = nullptr;
    }
    // The calls since the last clear, as text with `args` arguments, of the
    // methods asked for.
    static std::vector<std::string> Calls(std::initializer_list<GfxMethod> methods, uint32_t args = 2) {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < GfxLog().Size(); ++i) {
            const GfxCall& c = GfxLog().At(i);
            for (GfxMethod m : methods)
                if (c.method == m) out.push_back(GfxCallLog::Format(c, args));
        }
        return out;
    }
    Scene scene;
};

std::string Rs(uint32_t state, uint32_t value) {
    return "SetRenderState(" + std::to_string(state) + ", " + std::to_string(value) + ") = 0x0";
}

TEST_F(DxDraw8, ShaderStateComesWithTheDeviceAndAnswersLightsAndPrograms) {
    Create();
    // Before the Direct3D device: no shader state, lights and programs answer 4.
    DdiCmdLight l{};
    l.hdr = {sizeof l, DDI_LIGHT};
    l.slot = 2;
    l.kind = 0;
    l.position[2] = 2;
    EXPECT_EQ(Cmds().Add(l).Exec(kId), DDI_NO_DEVICE);
    DdiCmdPrepareProgram prep = {{sizeof prep, DDI_PREPARE_PROGRAM}, 1};
    EXPECT_EQ(Cmds().Add(prep).Exec(kId), DDI_NO_DEVICE);

    ASSERT_EQ(Cmds().Add(Word(DDI_APPLY_PROPS, 0x80)).Exec(kId), DDI_OK);
    DxDevice* d = Dev();
    ASSERT_NE(d->shad, nullptr);
    EXPECT_EQ(d->shad->d3d, d->d3dDevice);
    EXPECT_EQ(DxShadShadow(d->shad, 73)[0], 1.0f);  // the reset constants are in place
    EXPECT_EQ(Cmds().Add(l).Exec(kId), DDI_OK);
    EXPECT_EQ(Cmds().Add(prep).Exec(kId), DDI_OK);
    EXPECT_EQ(d->shad->caps, d->adapter.capFlags);
    EXPECT_EQ(d->shad->compat, d->adapter.compatFlags);
    EXPECT_EQ(d->shad->lights[2].Type, D3DLIGHT_DIRECTIONAL);

    // The mirrored fields follow the device.
    DdiCmdFog f = {{sizeof f, DDI_FOG}, 0xFF112233, 10, 100, 1};
    ASSERT_EQ(Cmds().Add(f).Exec(kId), DDI_OK);
    EXPECT_TRUE(d->shad->fogOn);
    EXPECT_EQ(d->shad->fogColour, 0xFF112233u);

    // A shader made, then a loss and reset: shaders go, the light is placed
    // again on the new device, the constants are reset.
    ASSERT_EQ(Batch().Program(1, 0x20000000).Textures(1).Draw(1).Exec(kId), DDI_OK);
    EXPECT_EQ(DxShadCacheCount(d->shad), 1u);
    GfxFaultLoseAt(GfxMethod::Present);
    EXPECT_EQ(Present(), DDI_OK);
    EXPECT_EQ(d->lost, 1u);
    GfxFaultsClear();
    GfxLog().Clear();
    EXPECT_EQ(Clear(1, 0), DDI_OK);  // the device comes back on the next command that needs it
    EXPECT_EQ(d->lost, 0u);
    EXPECT_EQ(DxShadCacheCount(d->shad), 0u);
    EXPECT_TRUE(d->shad->lost == false);
    EXPECT_EQ(GfxLog().Count(GfxMethod::SetLight), 1u);
    EXPECT_EQ(GfxLog().Count(GfxMethod::DeleteVertexShader) + GfxLog().Count(GfxMethod::Reset), 2u);
}

TEST_F(DxDraw8, GeosetDrawsMakeThePrescribedCallsAndRepeatNoneThatDidNotChange) {
    DxDevice* d = Ready();
    Cmds().Add(DdiCmdLight{{sizeof(DdiCmdLight), DDI_LIGHT}, 1, 0, {}, {}, {0, 0, 1}, 0, 0}).Exec(kId);
    GfxLog().Clear();
    // Two lit draws of one format and view; the second changes only its
    // model (world matrix).
    ASSERT_EQ(Batch().Program(1, 0x80000).Textures(1).Draw(1, 3, 0, 0x2).Draw(2, 4, 0, 0x2).Exec(kId), DDI_OK);
    const uint32_t fvf = DxFvfFromFvf(FvfPosition | FvfNormal | FvfTexSet);
    // Render states, light switches, transforms, bindings and draws in order.
    const auto calls = Calls({GfxMethod::SetRenderState, GfxMethod::LightEnable, GfxMethod::SetTransform,
                              GfxMethod::SetVertexShader, GfxMethod::DrawIndexedPrimitive, GfxMethod::SetStreamSource,
                              GfxMethod::SetIndices},
                             1);
    std::vector<std::string> got;
    for (const std::string& c : calls) got.push_back(c.substr(0, c.find('(')));
    const std::vector<std::string> order = {
        "SetRenderState",  // ambient
        "SetRenderState",  // the pass's own two render states (stage program)
        "SetRenderState",
        "SetRenderState",  // colour writes
        "LightEnable",     // light 1 for the mask
        "SetTransform",    // world
        "SetTransform",    // view
        "SetTransform",    // projection
        "SetStreamSource", "SetVertexShader", "SetIndices", "DrawIndexedPrimitive",
        // Second draw: the world matrix and the draw only (the indices of
        // each draw are bound with it).
        "SetTransform", "SetIndices", "DrawIndexedPrimitive",
        // End of the batch: stream and indices unbound.
        "SetStreamSource", "SetIndices"};
    EXPECT_EQ(got, order);
    const auto states = Calls({GfxMethod::SetRenderState}, 2);
    ASSERT_EQ(states.size(), 4u);
    EXPECT_EQ(states[0], Rs(D3DRS_AMBIENT, 0xFF202020));
    EXPECT_EQ(states[3], Rs(D3DRS_COLORWRITEENABLE, 15));
    EXPECT_EQ(Calls({GfxMethod::LightEnable}, 2), std::vector<std::string>{"LightEnable(1, 1) = 0x0"});
    EXPECT_EQ(Calls({GfxMethod::SetVertexShader}, 1), std::vector<std::string>{"SetVertexShader(" + std::to_string(fvf) + ") = 0x0"});
    EXPECT_EQ(engine.counters[2], 2u);
    EXPECT_EQ(engine.counters[6], 1u);
    EXPECT_EQ(engine.counters[7], 1u);
    EXPECT_EQ(d->batchActive, 0u);
    EXPECT_EQ(d->stateCache.viewId, -1);

    // The same batch again: the ambient colour, colour writes, the light and
    // the format are in place; the view is set again (forgotten per batch).
    GfxLog().Clear();
    ASSERT_EQ(Batch().Program(1, 0x80000).Textures(1).Draw(1, 3, 0, 0x2).Draw(2, 4, 0, 0x2).Exec(kId), DDI_OK);
    EXPECT_EQ(GfxLog().Count(GfxMethod::SetRenderState), 0u);
    EXPECT_EQ(GfxLog().Count(GfxMethod::LightEnable), 0u);
    EXPECT_EQ(GfxLog().Count(GfxMethod::SetVertexShader), 0u);
    EXPECT_EQ(GfxLog().Count(GfxMethod::DrawIndexedPrimitive), 2u);

    // Drawn unlit when the format carries a colour; the lit light goes off
    // only through LIGHTING, the enable mask stays.
    scene.geos[5].fvf = FvfPosition | FvfColor;
    GfxLog().Clear();
    ASSERT_EQ(Batch().Program(1, 0x80000).Textures(1).Draw(5, 3, 0, 0x2).Exec(kId), DDI_OK);
    EXPECT_EQ(Calls({GfxMethod::SetRenderState}, 2), std::vector<std::string>{Rs(D3DRS_LIGHTING, 0)});
}

TEST_F(DxDraw8, FormatsAreGroupedWithinAGroupKeyAndPassesRewindTheRun) {
    Ready();
    // Formats A, B, A, C, D in one group: drawn A, A, B, C, D (models give the order).
    scene.geos[1].fvf = scene.geos[3].fvf = FvfPosition;
    scene.geos[2].fvf = FvfPosition | FvfColor;
    scene.geos[4].fvf = FvfPosition | FvfTexSet;
    scene.geos[5].fvf = FvfPosition | FvfNormal;
    struct Case {
        uint32_t              groups[5];
        std::vector<uint32_t> order;  // models in drawing order
    } cases[] = {
        {{0, 0, 0, 0, 0}, {1, 3, 2, 4, 5}},
        {{0, 0, 1, 1, 1}, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        Batch b;
        b.Program(1, 0).Textures(1);
        for (uint32_t i = 0; i < 5; ++i) b.Draw(i + 1, i + 1, 0, 0, c.groups[i]);
        GfxLog().Clear();
        ASSERT_EQ(b.Exec(kId), DDI_OK);
        EXPECT_EQ(GfxLog().Count(GfxMethod::DrawIndexedPrimitive), 5u);
        EXPECT_EQ(Dev()->stateCache.worldSet, 1u);
        std::vector<uint32_t> models;
        for (uint32_t i = 0; i < GfxLog().Size(); ++i) {
            const GfxCall& call = GfxLog().At(i);
            // A format is given once per change: the formats set tell the order.
            if (call.method == GfxMethod::SetVertexShader) models.push_back(uint32_t(call.arg[0]));
        }
        std::vector<uint32_t> formats;
        for (uint32_t m : c.order) {
            const uint32_t f = DxFvfFromFvf(scene.geos[m].fvf);
            if (formats.empty() || formats.back() != f) formats.push_back(f);
        }
        EXPECT_EQ(models, formats);
    }

    // A two-pass material over three items: 1, 2, 3 in pass 0, then 1, 2, 3
    // in pass 1 with the depth test EQUAL (writes stay on for program flags
    // 0: the same depths are written again).
    scene.programs[2].passes = {{Modulate()}, {Modulate(1)}};
    for (uint32_t id = 1; id <= 3; ++id) scene.geos[id].fvf = FvfPosition | FvfTexSet;
    GfxLog().Clear();
    ASSERT_EQ(Batch().Program(2, 0).Textures(1).Draw(1).Draw(2).Draw(3).Exec(kId), DDI_OK);
    std::vector<std::string> seq;
    for (uint32_t i = 0; i < GfxLog().Size(); ++i) {
        const GfxCall& c = GfxLog().At(i);
        if (c.method == GfxMethod::DrawIndexedPrimitive) seq.push_back("draw");
        if (c.method == GfxMethod::SetRenderState && (c.arg[0] == D3DRS_ZFUNC || c.arg[0] == D3DRS_ZWRITEENABLE))
            seq.push_back(GfxCallLog::Format(c, 2));
        if (c.method == GfxMethod::SetTexture && c.arg[1] != 0) seq.push_back("texture " + std::to_string(c.arg[0]));
    }
    EXPECT_EQ(seq, (std::vector<std::string>{"texture 0", "draw", "draw", "draw", "texture 0",
                                             Rs(D3DRS_ZFUNC, D3DCMP_EQUAL), "draw", "draw", "draw"}));
    // The texture of pass 1 is the list's second.
    const int32_t second = GfxLog().Find(GfxMethod::SetTexture, uint32_t(GfxLog().Find(GfxMethod::SetTexture) + 1));
    ASSERT_GE(second, 0);
    EXPECT_NE(GfxLog().At(uint32_t(second)).arg[1], GfxLog().At(uint32_t(GfxLog().Find(GfxMethod::SetTexture))).arg[1]);
    EXPECT_EQ(engine.counters[6], 1u + 2u);  // first-pass bindings: one per batch above
}

TEST_F(DxDraw8, ShaderPathPlacesTransformsLightsAndColourInItsConstants) {
    DxDevice* d = Ready();
    DdiCmdLight l{};
    l.hdr = {sizeof l, DDI_LIGHT};
    l.slot = 4;
    l.kind = 0;
    l.position[0] = 3;  // not normalised: the constant is
    l.diffuse[0] = 0.25f;
    l.ambient[2] = 0.5f;
    ASSERT_EQ(Cmds().Add(l).Exec(kId), DDI_OK);
    GfxLog().Clear();
    ASSERT_EQ(Batch(0).Program(1, 0x20000000 | 0x80000 | 0x20000).Textures(1).Draw(1, 5, 0, 1u << 4).Exec(kId), DDI_OK);
    EXPECT_EQ(GfxLog().Count(GfxMethod::CreateVertexShader), 1u);
    EXPECT_EQ(GfxLog().Count(GfxMethod::DrawIndexedPrimitive), 1u);
    DxShadDevice* s = d->shad;
    // World x view x projection, transposed: the model translates x by 5,
    // the view z by 1, the projection doubles x.
    const float* wvp = DxShadShadow(s, 0);
    EXPECT_FLOAT_EQ(wvp[0], 2);
    EXPECT_FLOAT_EQ(wvp[3], 10);   // row 0 = x: 2 x + 2 * 5
    EXPECT_FLOAT_EQ(DxShadShadow(s, 2)[3], 1);  // row 2 = z: z + 1
    // The light: normalised direction, diffuse; the ambient sum on (0, 0, 0, 1).
    EXPECT_FLOAT_EQ(DxShadShadow(s, 18)[0], 1);
    EXPECT_FLOAT_EQ(DxShadShadow(s, 26)[2], 0.25f);  // diffuse is kept as blue, green, red of the record
    EXPECT_FLOAT_EQ(DxShadShadow(s, 17)[0], 0.5f);
    EXPECT_FLOAT_EQ(DxShadShadow(s, 17)[3], 1);
    EXPECT_EQ(d->stateCache.directionalLights, 1u);
    // The constant colour 0xFF8040C0 as floats.
    EXPECT_FLOAT_EQ(DxShadShadow(s, 70)[0], 0x80 / 255.0f);
    EXPECT_FLOAT_EQ(DxShadShadow(s, 70)[3], 1);
    EXPECT_GT(GfxLog().Count(GfxMethod::SetVertexShaderConstant), 0u);
    // No fixed-function lighting or world matrix on the shader path.
    EXPECT_EQ(GfxLog().Count(GfxMethod::LightEnable), 0u);
    EXPECT_EQ(GfxLog().Find(GfxMethod::SetTransform) >= 0 ? GfxLog().At(uint32_t(GfxLog().Find(GfxMethod::SetTransform))).arg[0] : 0u,
              uint64_t(D3DTS_VIEW));

    // Back to fixed function with the same format: the format is given again.
    GfxLog().Clear();
    ASSERT_EQ(Batch(0).Program(1, 0).Textures(1).Draw(1).Exec(kId), DDI_OK);
    EXPECT_EQ(GfxLog().Count(GfxMethod::SetVertexShader), 1u);
    GfxLog().Clear();
    ASSERT_EQ(Batch(0).Program(1, 0x20000000).Textures(1).Draw(1).Exec(kId), DDI_OK);
    EXPECT_EQ(GfxLog().Count(GfxMethod::SetVertexShader), 1u);  // the shader made current again
}

TEST_F(DxDraw8, ResultsAndEarlyEnds) {
    // Without a Direct3D device: 4.
    Create();
    EXPECT_EQ(Batch().Program(1, 0).Textures(1).Draw(1).Run(Dev()), DDI_NO_DEVICE);
    ASSERT_EQ(Cmds().Add(Word(DDI_APPLY_PROPS, 0x80)).Exec(kId), DDI_OK);
    DxDevice* d = Dev();
    // No draw records: nothing drawn, 0.
    GfxLog().Clear();
    EXPECT_EQ(Batch().Exec(kId), DDI_OK);
    EXPECT_EQ(GfxLog().Count(GfxMethod::DrawIndexedPrimitive) + GfxLog().Count(GfxMethod::DrawPrimitive), 0u);
    // A driver-internal error in a draw: needs reset (3), the rest not drawn.
    GfxFaultFail(GfxMethod::DrawIndexedPrimitive, D3DERR_DRIVERINTERNALERROR);
    GfxLog().Clear();
    EXPECT_EQ(Batch().Program(1, 0).Textures(1).Draw(1).Draw(2).Draw(3).Run(d), DDI_NEEDS_RESET);
    EXPECT_EQ(GfxLog().Count(GfxMethod::DrawIndexedPrimitive), 1u);
    EXPECT_EQ(d->needsReset, 1u);
    // While a reset is pending the entry skips batches.
    GfxLog().Clear();
    Batch().Program(1, 0).Textures(1).Draw(1).Exec(kId);
    EXPECT_EQ(GfxLog().Count(GfxMethod::DrawIndexedPrimitive), 0u);
    GfxFaultsClear();
    d->needsReset = 0;
    // A lost device: 2, nothing drawn; after the reset the batch draws again.
    GfxFaultLoseAt(GfxMethod::Present);
    EXPECT_EQ(Present(), DDI_OK);
    ASSERT_EQ(d->lost, 1u);
    GfxFaultsClear();
    GfxFaultFail(GfxMethod::Reset, D3DERR_DEVICELOST, 1, 2);  // both depth formats
    EXPECT_EQ(Batch().Program(1, 0).Textures(1).Draw(1).Run(d), DDI_LOST);
    GfxFaultsClear();
    GfxLog().Clear();
    EXPECT_EQ(Batch().Program(1, 0).Textures(1).Draw(1).Run(d), DDI_OK);
    EXPECT_EQ(GfxLog().Count(GfxMethod::DrawIndexedPrimitive), 1u);
    EXPECT_EQ(d->lost, 0u);
}

TEST_F(DxDraw8, BumpMatrixOutsideTheUnitRangeIsAnInternalError) {
    static float value = 1.5f;
    callbacks.TransGetBumpMatrices = [](uint32_t, uint32_t n, const int32_t*, float* out) {
        for (uint32_t i = 0; i < 4 * n; ++i) out[i] = value;
    };
    GrStageRecord bump = Modulate();
    bump.stageFlags = 0x800000;
    bump.transform = 0;
    scene.programs[3].passes = {{bump, Modulate(1)}};
    Ready();
    value = 0.5f;
    EXPECT_EQ(Batch().Program(3, 0x4000).Textures(1).Draw(1).Exec(kId), DDI_OK);
    uint32_t half;
    memcpy(&half, &value, 4);
    std::vector<std::string> bumps;
    for (uint32_t i = 0; i < GfxLog().Size(); ++i) {
        const GfxCall& c = GfxLog().At(i);
        if (c.method == GfxMethod::SetTextureStageState && c.arg[1] >= D3DTSS_BUMPENVMAT00 && c.arg[1] < D3DTSS_BUMPENVMAT00 + 4)
            bumps.push_back(GfxCallLog::Format(c, 3));
    }
    ASSERT_EQ(bumps.size(), 4u);  // stage 0 only: stage 1 has no bump flag
    EXPECT_EQ(bumps[0], "SetTextureStageState(0, " + std::to_string(D3DTSS_BUMPENVMAT00) + ", " + std::to_string(half) + ") = 0x0");
    value = 1.5f;
    EXPECT_DEATH(Batch().Program(3, 0x4000).Textures(1).Draw(1).Exec(kId), "DxDraw");
}

// Headless OpenGL execution: a textured quad over the whole target, drawn
// frame after frame while the device is lost at one call of a kind; after
// the reset the picture is the texture's colour again (the stage modulates
// the texture by the unlit white diffuse).
class DxDrawGl : public DxDraw8 {
protected:
    GfxExecution Execution() override { return GfxExecution::Headless; }
};

TEST_F(DxDrawGl, LossAtAnyCallEndsInAResetAndTheSamePicture) {
    engine.Set(2, 10, 16);
    engine.Set(2, 11, 8);
    Scene::Geo& quad = scene.geos[1];
    quad.fvf = FvfPosition | FvfTexSet;
    quad.count = 4;
    quad.indices = {0, 1, 2, 2, 1, 3};
    const float v[4][5] = {{-0.6f, -1.2f, 0, 0, 0}, {-0.6f, 1.2f, 0, 0, 1}, {0.6f, -1.2f, 0, 1, 0}, {0.6f, 1.2f, 0, 1, 1}};
    quad.bytes.resize(sizeof v);
    memcpy(quad.bytes.data(), v, sizeof v);
    DxDevice* d = Ready();
    ASSERT_TRUE(GfxGlAttached(d->d3dDevice->Core())) << "no headless OpenGL";

    static std::vector<uint32_t> got;
    static bool                  failed;
    auto callback = [](void*, uint32_t, const uint32_t*, const void* src, uint32_t format, const uint32_t* size,
                       uint32_t pitch) {
        got.clear();
        failed = !src;
        if (!src || format != IMG_FMT_ARGB8888) return;
        for (uint32_t y = 0; y < size[1]; ++y)
            for (uint32_t x = 0; x < size[0]; ++x) got.push_back(static_cast<const uint32_t*>(src)[y * pitch / 4 + x]);
    };
    uint32_t sink[1];
    auto frame = [&](bool readBack) {
        Clear(3, 0xFF000000);
        Batch().Program(1, 0).Textures(1).Draw(1, 0, 0, 0, 0, 0).Exec(kId);
        if (readBack) {
            Cmds           run;
            DdiCmdReadBack c = {{sizeof c, DDI_READ_BACK}, run.Addr(reinterpret_cast<void*>(+callback)),
                                IMG_FMT_ARGB8888, 1, 1, run.Addr(sink)};
            run.Add(c).Exec(kId);
        }
        Present();
    };
    // The loss falls on every call of one steady frame in turn (the
    // frame's states are cached, so its calls are its batch's binds and
    // draws, the clear, the scene and the present).
    frame(false);
    const uint64_t start = GfxCallSeq();
    frame(false);
    const uint64_t perFrame = GfxCallSeq() - start;
    ASSERT_GT(perFrame, 5u);
    for (uint64_t k = 1; k <= perFrame; ++k) {
        SCOPED_TRACE(k);
        frame(false);
        const uint32_t resets = engine.resets;
        GfxFaultLoseAtSeq(GfxCallSeq() + k);
        for (int i = 0; i < 3; ++i) frame(false);
        GfxFaultsClear();
        frame(true);
        EXPECT_EQ(d->lost, 0u);
        EXPECT_EQ(engine.resets, resets + 1);
        ASSERT_FALSE(failed);
        ASSERT_EQ(got.size(), 16u * 8);
        for (uint32_t p : got) {
            ASSERT_NEAR(int(p >> 16 & 255), 0x33, 2);
            ASSERT_NEAR(int(p >> 8 & 255), 0x66, 2);
            ASSERT_NEAR(int(p & 255), 0x99, 2);
        }
    }
}

}  // namespace
