// The whole stack on headless OpenGL: the engine renders a lit, textured
// scene with a skinned model through the Direct3D 8 back end for 600
// frames, the device is lost in the middle, and the last frame is read back
// and compared with the picture the scene's definition gives (Lambert
// lighting of a texture colour, evaluated here from the light direction and
// the normals, not by the code under test).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Engine/Dx/DdiFvf.h"
#include "Engine/Dx/DxHandlers.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgMem.h"
#include "Platform/Gfx/GfxD3D8.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Tests/Engine/Gr/GrPictureTestUtil.h"

namespace {

constexpr uint32_t kW = 64, kH = 48;
constexpr uint32_t kClear = 0xFF102030;
constexpr uint32_t kTexA = 0xFF4080C0, kTexB = 0xFFC08040;

HGrTexture Solid(uint32_t colour) {
    const ImgSize size{4, 4};
    ImgLevels*    img = ImgMemAlloc(IMG_FMT_ARGB8888, size, 1, nullptr);
    for (uint32_t i = 0; i < 16; ++i) reinterpret_cast<uint32_t*>(img[0])[i] = colour;
    return GrTextureCreate(img, IMG_FMT_ARGB8888, size, 1, GR_TEXTURE_ADOPT);
}

// Texture x diffuse (stage flags: modulate, colour source diffuse).
HGrMaterial Lit(HGrTexture t) {
    const int32_t  ops[1] = {0};
    const uint32_t sf[1] = {0x2 | 0x20};
    return GrMaterialCreate(1, &t, ops, sf, nullptr, nullptr, 0, 2);
}

// A quad facing the camera (normal -z) over x0..x1, y -20..20 at depth z.
using V = grtest::LitVertex;
using VS = grtest::SkinnedLitVertex;

class DxScene : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        GfxSetMachine(GfxMachineUsual());
        // VY_SCENE_IN_WINDOW: draw into the game window on an X display
        // (the Xvfb run of this test) instead of a headless surface.
        GfxSetExecution(getenv("VY_SCENE_IN_WINDOW") ? GfxExecution::Window : GfxExecution::Headless);
        GfxLog().SetEnabled(false);
    }
    void TearDown() override {
        for (auto it = handles.rbegin(); it != handles.rend(); ++it) HandleClose(*it);
        GrLightResetAll();
        EXPECT_EQ(GrDeviceLiveCount(), 0u);
        EXPECT_EQ(DxDdiDevice(1), nullptr);
        GrSelectBackendForget();
        GfxClearExecutionSetting();
        GfxSetMachine(GfxMachineUsual());
    }
    Handle Keep(Handle h) {
        EXPECT_NE(h, nullptr);
        handles.push_back(h);
        return h;
    }
    std::vector<Handle> handles;
};

// Channel c (16 red, 8 green, 0 blue) of a texture colour lit by n.l.
int Lambert(uint32_t tex, int shift, float ndotl) {
    return int(std::lround(float(tex >> shift & 255) * ndotl));
}

// Run by CTest as DxScene.SixHundredFramesUnderLeakCheck (see CMakeLists.txt):
// the leak checker cannot walk the thread-local storage the OpenGL driver
// leaves after drawing through the whole stack, so that run leaves TLS out
// of its roots.
TEST_F(DxScene, CTEST_SixHundredFramesOfALitSkinnedSceneSurviveALoss) {
    HGrDevice device = Keep(grtest::TargetDevice(DDI_BACKEND_DX8, kW, kH));
    ASSERT_EQ(GrDeviceValidate(device), 1u);
    DxDevice* dx = DxDdiDevice(GrDeviceGetId(device));
    ASSERT_NE(dx, nullptr);
    ASSERT_NE(dx->d3dDevice, nullptr);
    ASSERT_TRUE(GfxGlAttached(dx->d3dDevice->Core())) << "no headless OpenGL";

    GrTransResetAll();
    GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_DIAGONAL, 1.2f, 1000.0f, float(kW) / float(kH));

    // One directional light; n.l = 0.8 for the quads' normal.
    const uint8_t white[3] = {255, 255, 255};
    Handle        light = Keep(GrLightCreate(0, white, 1.0f));
    GrLightSetDirection(light, {0, 0.6f, 0.8f}, 0);
    const float ndotl = 0.8f;

    // Left: a static geoset quad, drawn by the fixed-function pipeline.
    const V a[4] = {{-20, -20, 10, 0, 0, -1, 0, 0}, {-20, 20, 10, 0, 0, -1, 0, 1}, {-0.5f, -20, 10, 0, 0, -1, 1, 0},
                    {-0.5f, 20, 10, 0, 0, -1, 1, 1}};
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    Handle         geoA = Keep(GrGeosetCreate(4, FvfPosition | FvfNormal | FvfTexSet, a, 6, idx, 0));
    Handle         matA = Keep(Lit(Keep(Solid(kTexA))));
    Handle         modelA = Keep(GrModelCreate(1, &geoA, &matA, nullptr, nullptr));
    GrModelSetView(modelA);
    const GrTransMatrix identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0};
    GrTransLoad(GR_STACK_MODEL, identity);
    GrModelSetTransform(modelA, 0);

    // Right: the same quad one unit nearer, skinned by one bone that moves
    // it 20.5 to the right (drawn where it stands only when the bone is
    // applied; without it, it would hide the left quad).
    VS b[4];
    for (int i = 0; i < 4; ++i) b[i] = {a[i].x, a[i].y, 9, 0, 0, 0, -1, a[i].u, a[i].v};
    const uint32_t slotBones[1] = {1}, boneList[1] = {0};
    Handle geoB = Keep(GrGeosetCreateEx(4, FvfPosition | FvfMatrixIndex | FvfNormal | FvfTexSet, b, 6, idx, 0, 1,
                                        slotBones, 1, boneList));
    Handle matB = Keep(Lit(Keep(Solid(kTexB))));
    Handle modelB = Keep(GrModelCreate(1, &geoB, &matB, nullptr, nullptr));
    GrModelSetView(modelB);
    const GrTransMatrix bone = {{{1, 0, 0, 20.5f}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0};
    GrTransLoad(GR_STACK_MODEL, bone);
    GrModelSetTransform(modelB, 0);

    std::vector<Handle> models = {modelA, modelB};
    std::vector<uint32_t> pixels(kW * kH);
    const uint32_t size[2] = {kW, kH};
    const uint32_t resets = GrDeviceGetResetCount(device);
    for (int frame = 0; frame < 600; ++frame) {
        // The device is lost part-way through frame 300.
        if (frame == 300) GfxFaultLoseAtSeq(GfxCallSeq() + 9);
        GrDeviceClear(device, 3, kClear);
        GrDeviceRender(device, uint32_t(models.size()), models.data(), 0);
        if (frame == 599) {
            ASSERT_EQ(GrDeviceReadPixels(device, IMG_FMT_ARGB8888, size, pixels.data()), 1u);
        }
        GrDeviceEndFrame(device);
    }
    EXPECT_EQ(GrDeviceGetResetCount(device), resets + 1);
    EXPECT_EQ(dx->lost, 0u);

    // Interior regions of each half (away from edges and the centre line).
    auto check = [&](uint32_t x0, uint32_t x1, uint32_t want, const char* what) {
        int worst = 0;
        for (uint32_t y = 8; y < kH - 8; ++y)
            for (uint32_t x = x0; x < x1; ++x) {
                const uint32_t p = pixels[y * kW + x];
                for (int s : {16, 8, 0}) worst = std::max(worst, std::abs(int(p >> s & 255) - int(want >> s & 255)));
            }
        EXPECT_LE(worst, 3) << what << std::hex << ": want 0x" << want << ", centre 0x"
                            << pixels[(kH / 2) * kW + (x0 + x1) / 2];
    };
    auto lit = [&](uint32_t tex) {
        return 0xFF000000u | uint32_t(Lambert(tex, 16, ndotl)) << 16 | uint32_t(Lambert(tex, 8, ndotl)) << 8 |
               uint32_t(Lambert(tex, 0, ndotl));
    };
    check(4, kW / 2 - 4, lit(kTexA), "static quad, fixed function");
    check(kW / 2 + 4, kW - 4, lit(kTexB), "skinned quad, emulation shader");
}

}  // namespace
