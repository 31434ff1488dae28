// The water on the headless OpenGL devices of both back ends: the richest
// technique each device accepts (its programs and passes prepared by the
// device and translated for OpenGL), its reflection pass, and a surface
// that shows in the picture for every technique.
// Run by CTest as Env.WaterGl.UnderLeakCheck (see CMakeLists.txt): the leak
// checker cannot walk the thread-local storage the OpenGL driver leaves.
#include <gtest/gtest.h>

#include "Engine/Dx/DxHandlers.h"
#include "Engine/Dx9/Dx9Device.h"
#include "Engine/Dx9/Dx9Handlers.h"
#include "Platform/Gfx/GfxD3D8.h"
#include "Platform/Gfx/GfxGl.h"

#include <new>
#include <vector>

#include "Base/rtl/Mem.h"
#include "Engine/Env/EnvApi.h"
#include "Engine/Env/MapWater.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrView.h"
#include "Tests/Engine/Gr/GrPictureTestUtil.h"

namespace {

// Whether the device of either back end draws on OpenGL.
bool OnGl(int32_t backend, HGrDevice device) {
    const uint32_t id = GrDeviceGetId(device);
    if (backend == DDI_BACKEND_DX9) {
        Dx9Device* d = Dx9DdiDevice(id);
        return d && d->d3dDevice && GfxGlAttached(d->d3dDevice);
    }
    DxDevice* d = DxDdiDevice(id);
    return d && d->d3dDevice && GfxGlAttached(d->d3dDevice->Core());
}

// The Direct3D 9 device's vertex constants c20-c23, where the material
// file's program reads grTexTrans3 (its matrices take four registers each,
// after grWorldViewProj, grWorldView, grWorld, grTexTrans0 and grTexTrans1):
// the environment stage's texture transform.
std::vector<float> EnvironmentStageRows(HGrDevice device) {
    const GfxState& s = Dx9DdiDevice(GrDeviceGetId(device))->d3dDevice->State();
    return std::vector<float>(&s.vsConst[20][0], &s.vsConst[20][0] + 16);
}

// The same rows from the water model's slot 0 (the environment's drifting
// world texture matrix) in its whole 4 x 4 form, since the program
// transforms the view-space position, as the device uploads a stage matrix:
// transposed.
std::vector<float> ModelSlotRows(Handle model) {
    const int32_t slot = 0;
    const uint32_t whole = 1;
    float m[16];
    DdiTransGetStageMatrices(GrModelFromHandle(model)->id, 1, &slot, &whole, m);
    std::vector<float> rows(16);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) rows[4 * r + c] = m[4 * c + r];
    return rows;
}

EnvWaterParams Wish(float fresnel, float specular, float bump) {
    EnvWaterParams r{};
    r.radius = 33941;
    const float p[9] = {0, 1, bump, 1, 1, 1, fresnel, specular, 0.5f};
    for (int i = 0; i < 9; ++i) r.params[i] = p[i];
    r.windX = 1;
    r.absorptionColour = 0xC0204060u;
    r.patternColour = 0x60A08040u;
    return r;
}

}  // namespace

TEST(WaterGl, CTEST_EachTechniqueTheDeviceAcceptsDraws) {
    constexpr uint32_t kW = 64, kH = 48, kClear = 0xFFFF00FFu;
    for (const int32_t backend : {DDI_BACKEND_DX9, DDI_BACKEND_DX8}) {
        SCOPED_TRACE(backend);
        HGrDevice device = grtest::TargetDevice(backend, kW, kH);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(GrDeviceValidate(device), 1u);
        ASSERT_TRUE(OnGl(backend, device)) << "no headless OpenGL";
        GrTransResetAll();
        const uint32_t caps = GrDeviceGetActiveProp(nullptr, 19);
        // The Direct3D 9 device takes the shader techniques from the embedded
        // material file, the Direct3D 8 device from the water's own programs.
        const uint32_t all = WATER_CAP_PIXEL | WATER_CAP_REFLECTION | WATER_CAP_VERTEX;
        ASSERT_EQ(caps & all, all) << std::hex << caps;
        EXPECT_EQ((caps & WATER_CAP_PROGRAMS) != 0, backend == DDI_BACKEND_DX8) << std::hex << caps;
        // Wishes for each technique, richest first.
        const struct {
            float fresnel, specular, bump;
            uint32_t wished;
        } wishes[] = {{0.5f, 64, 1, 4}, {0.5f, 0, 1, 3}, {0, 0, 1, 2}, {0, 0, 0, 1}};
        for (const auto& w : wishes) {
            SCOPED_TRACE(w.wished);
            WaterResetClocks();
            MapWater* water = WaterCreateDefault();
            GrTransPush(GR_STACK_PROJECTION);
            GrTransPush(GR_STACK_VIEW);
            GrTransIdentity(GR_STACK_PROJECTION);
            GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.2f, 20000, float(kW) / kH);
            GrTransIdentity(GR_STACK_VIEW);
            GrTransLookAt(GR_STACK_VIEW, Vec3{0, -400, -200}, Vec3{0, 0, 0}, Vec3{0, 0, -1});
            const uint8_t light[3] = {255, 255, 255};
            const int32_t reflect = WaterUpdate(water, Vec3{0, 0, 0}, 0.1f, Vec3{0, 0.6f, 0.8f}, light,
                                                Wish(w.fresnel, w.specular, w.bump));
            const uint32_t t = water->technique;
            RecordProperty("technique", int(t));
            // Both devices can do everything: each wish is met, no material refused.
            EXPECT_EQ(t, w.wished);
            for (uint32_t k = 1; k <= 4; ++k) EXPECT_EQ(water->available[k], 1) << k;
            EXPECT_EQ(reflect, t >= 1 ? 1 : 0);
            if (reflect) {
                Array<Handle> none(1);
                WaterRenderReflection(water, 0, &none);
                ArrayDestroy(&none);
            }
            GrModelSetView(water->model);
            // The surface covers the lower half of the picture.
            std::vector<uint32_t> pixels;
            ASSERT_EQ(grtest::RenderThreeFrames(device, 1, &water->model, kClear, kW, kH, pixels), 1u);
            uint32_t drawn = 0;
            for (uint32_t y = kH / 2 + 4; y < kH; ++y)
                for (uint32_t x = 0; x < kW; ++x) drawn += pixels[y * kW + x] != kClear;
            EXPECT_GT(drawn, kW * (kH / 2 - 4) / 2);
            if (backend == DDI_BACKEND_DX9 && t >= 3) {
                // The environment stage of the material file's pass drifts
                // with the base scroll: its transform is the model's slot 0,
                // not the identity, and a later frame moves it on.
                const std::vector<float> first = EnvironmentStageRows(device);
                EXPECT_EQ(first, ModelSlotRows(water->model));
                const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
                EXPECT_NE(first, std::vector<float>(identity, identity + 16));
                WaterUpdate(water, Vec3{0, 0, 0}, 0.5f, Vec3{0, 0.6f, 0.8f}, light, Wish(w.fresnel, w.specular, w.bump));
                ASSERT_EQ(grtest::RenderThreeFrames(device, 1, &water->model, kClear, kW, kH, pixels), 1u);
                const std::vector<float> later = EnvironmentStageRows(device);
                EXPECT_EQ(later, ModelSlotRows(water->model));
                EXPECT_NE(later, first);
            }
            GrTransPop(GR_STACK_VIEW, 1);
            GrTransPop(GR_STACK_PROJECTION, 1);
            WaterDestroy(water);
        }
        HandleClose(device);
    }
}

// The sky's shader path on both OpenGL devices: the dome and the cloud dome
// take program materials (the programs on one, the material files on the
// other) for one and for two environments, without falling back.
TEST(SkyGl, CTEST_TheDomesTakeTheirProgramMaterials) {
    for (const int32_t backend : {DDI_BACKEND_DX9, DDI_BACKEND_DX8}) {
        SCOPED_TRACE(backend);
        HGrDevice device = grtest::TargetDevice(backend, 64, 48);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(GrDeviceValidate(device), 1u);
        ASSERT_TRUE(OnGl(backend, device)) << "no headless OpenGL";
        GrTransResetAll();
        Environment* env = EnvAllocate();
        EnvSetBuiltInDefault(&env->defaultArea.set);
        env->defaultArea.set.skyTexture3 = EnvNameIntern(u"clouds.dds");
        auto* a = new (MemAlloc(sizeof(EnvArea), 0, "SkyGl", __LINE__)) EnvArea{};
        a->set = env->defaultArea.set;
        EnvSetInternNames(&a->set);
        a->set.present = ENV_GROUP_SKY;
        a->set.outerRadiusSq = 1;
        ArrayAdd(&env->areas, a);
        const float extents[4] = {-3072, -3072, 3072, 3072};
        EnvBind(env, extents, nullptr, nullptr);
        for (uint32_t n = 1; n <= 2; ++n) {
            SCOPED_TRACE(n);
            ArrayTruncate(&env->sky.blend, 0);
            ArrayAdd(&env->sky.blend, EnvBlendEntry{-1, n == 1 ? 1.0f : 0.6f});
            if (n == 2) ArrayAdd(&env->sky.blend, EnvBlendEntry{0, 0.4f});
            EnvSkyUpdate(&env->sky, 0.1f, env, env->currentSet);
            ASSERT_TRUE(env->sky.shaderPath);
            EXPECT_NE(GrModelFromHandle(env->sky.dome)->parts[0]->material->program->variant, GrStageProgram::OPS);
            EXPECT_TRUE(env->sky.hasCloudTexture) << "the cloud dome's material was refused";
        }
        EnvDestroy(env);
        HandleClose(device);
    }
}
