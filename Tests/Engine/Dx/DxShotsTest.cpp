// Pictures of analytic scenes drawn by the whole stack on headless OpenGL:
// the engine's models, lights, fog and materials through the Direct3D 8
// back end, read back and compared with the colours the scene's definition
// gives (Lambert and point-light terms, linear fog, height and distance
// haze, frame-buffer blending), evaluated here from the scene's numbers and
// never by the code under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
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

// A colour as three channels in 0..255 (floats: the references are exact
// until the final rounding).
struct Rgb {
    float r, g, b;
};
Rgb Of(uint32_t argb) { return {float(argb >> 16 & 255), float(argb >> 8 & 255), float(argb & 255)}; }
Rgb operator*(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb Mix(Rgb a, Rgb b, float f) { return a * f + b * (1 - f); }  // f of a
Rgb Sat(Rgb c) { return {std::min(c.r, 255.f), std::min(c.g, 255.f), std::min(c.b, 255.f)}; }

// A region of the read-back picture (columns x0..x1, rows y0..y1) and the
// colour every pixel of it must have.
struct Region {
    uint32_t    x0, x1;
    Rgb         want;
    const char* what;
    uint32_t    y0 = 8, y1 = 40;
};
constexpr uint32_t kLeft0 = 4, kLeft1 = kW / 2 - 4, kRight0 = kW / 2 + 4, kRight1 = kW - 4;

using V = grtest::LitVertex;
using VS = grtest::SkinnedLitVertex;

class DxShots : public ::testing::Test {
public:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        GfxSetMachine(GfxMachineUsual());
        GfxSetExecution(GfxExecution::Headless);
        GfxLog().SetEnabled(false);
    }
    void TearDown() override {
        Close();
        GrSelectBackendForget();
        GfxClearExecutionSetting();
        GfxSetMachine(GfxMachineUsual());
    }
    void Close() {
        for (auto it = handles.rbegin(); it != handles.rend(); ++it) HandleClose(*it);
        handles.clear();
        models.clear();
        GrLightResetAll();
        EXPECT_EQ(GrDeviceLiveCount(), 0u);
        EXPECT_EQ(DxDdiDevice(1), nullptr);
    }
    Handle Keep(Handle h) {
        EXPECT_NE(h, nullptr);
        handles.push_back(h);
        return h;
    }

    HGrTexture Solid(uint32_t colour) {
        const ImgSize size{4, 4};
        ImgLevels*    img = ImgMemAlloc(IMG_FMT_ARGB8888, size, 1, nullptr);
        for (uint32_t i = 0; i < 16; ++i) reinterpret_cast<uint32_t*>(img[0])[i] = colour;
        return Keep(GrTextureCreate(img, IMG_FMT_ARGB8888, size, 1, GR_TEXTURE_ADOPT));
    }
    // Texture x diffuse, opaque.
    HGrMaterial Lit(uint32_t colour) {
        HGrTexture     t = Solid(colour);
        const int32_t  ops[1] = {0};
        const uint32_t sf[1] = {0x2 | 0x20};
        return Keep(GrMaterialCreate(1, &t, ops, sf, nullptr, nullptr, 0, 2));
    }
    // One stage per pass, texture x diffuse, each pass blended onto the
    // frame buffer by its blend op; in render queue `sortOrder` (2 groups
    // parts by program and texture, 4 sorts them back to front).
    HGrMaterial Passes(std::vector<uint32_t> colours, std::vector<int32_t> blendOps, int32_t alphaOp = 16,
                       uint32_t sortOrder = 2) {
        const uint32_t n = uint32_t(colours.size());
        std::vector<HGrTexture> tex;
        for (uint32_t c : colours) tex.push_back(Solid(c));
        const std::vector<uint32_t> counts(n, 1), sf(n, 0);
        const std::vector<int32_t> argBits(n, alphaOp == 16 ? 0x1 | 0x400 : 0x1 | 0x2 | 0x400), colorOps(n, 13),
            alphaOps(n, alphaOp);
        return Keep(GrMaterialCreateFromProgramData(n, blendOps.data(), counts.data(), n, argBits.data(), tex.data(),
                                                    colorOps.data(), alphaOps.data(), sf.data(), nullptr, nullptr, 0,
                                                    sortOrder));
    }
    // A quad facing the camera (normal -z) over x0..x1, y0..y1 at depth z,
    // drawn by the fixed-function pipeline.
    void Quad(HGrMaterial m, float x0, float x1, float z, float y0 = -20, float y1 = 20) {
        const V a[4] = {{x0, y0, z, 0, 0, -1, 0, 0}, {x0, y1, z, 0, 0, -1, 0, 1}, {x1, y0, z, 0, 0, -1, 1, 0},
                        {x1, y1, z, 0, 0, -1, 1, 1}};
        Handle g = Keep(GrGeosetCreate(4, FvfPosition | FvfNormal | FvfTexSet, a, 6, kIdx, 0));
        Place(Keep(GrModelCreate(1, &g, &m, nullptr, nullptr)), 0);
    }
    // The same quad skinned by one bone: it is modelled `shift` to the left
    // and the bone moves it into place, so it shows only when the bone is
    // applied (through the emulation vertex shader).
    void SkinnedQuad(HGrMaterial m, float x0, float x1, float z, float shift = 20.5f) {
        VS b[4] = {{x0 - shift, -20, z, 0, 0, 0, -1, 0, 0}, {x0 - shift, 20, z, 0, 0, 0, -1, 0, 1},
                   {x1 - shift, -20, z, 0, 0, 0, -1, 1, 0}, {x1 - shift, 20, z, 0, 0, 0, -1, 1, 1}};
        const uint32_t slotBones[1] = {1}, boneList[1] = {0};
        Handle g = Keep(GrGeosetCreateEx(4, FvfPosition | FvfMatrixIndex | FvfNormal | FvfTexSet, b, 6, kIdx, 0, 1,
                                         slotBones, 1, boneList));
        Place(Keep(GrModelCreate(1, &g, &m, nullptr, nullptr)), shift);
    }
    void Place(Handle model, float shift) {
        GrModelSetView(model);
        const GrTransMatrix t = {{{1, 0, 0, shift}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0};
        GrTransLoad(GR_STACK_MODEL, t);
        GrModelSetTransform(model, 0);
        models.push_back(model);
    }
    void Directional(Vec3 dir) {
        const uint8_t white[3] = {255, 255, 255};
        Handle        light = Keep(GrLightCreate(0, white, 1.0f));
        GrLightSetDirection(light, dir, 0);
    }
    void Point(Vec3 pos, float range) {
        const uint8_t white[3] = {255, 255, 255};
        Handle        light = Keep(GrLightCreate(1, white, 1.0f));
        GrLightSetPosition(light, pos, 0);
        GrLightSetRange(light, 0, range);
    }

    static constexpr uint16_t kIdx[6] = {0, 1, 2, 2, 1, 3};
    std::vector<Handle> handles;
    std::vector<Handle> models;
};

struct Scene {
    const char* name;
    // Builds the scene on the device; returns the regions to check.
    std::function<std::vector<Region>(DxShots&, HGrDevice)> build;
};

// Colours of the scenes.
constexpr uint32_t kTexA = 0xFF4080C0, kTexB = 0xFFC08040, kTexC = 0xFF402010, kFog = 0xFF80FF00;

// n.l of the quads' normal (0, 0, -1) with a light shining along (0, 0.6, 0.8).
constexpr float kNdotL = 0.8f;

const Scene kScenes[] = {
    {"directional light on both vertex paths",
     [](DxShots& t, HGrDevice) {
         t.Directional({0, 1.2f, 1.6f});  // a direction of length 2: the same light
         t.Quad(t.Lit(kTexA), -20, -0.5f, 10);
         t.SkinnedQuad(t.Lit(kTexB), 0.5f, 20, 10);
         return std::vector<Region>{{kLeft0, kLeft1, Of(kTexA) * kNdotL, "fixed function"},
                                    {kRight0, kRight1, Of(kTexB) * kNdotL, "emulation shader"}};
     }},
    {"point light, attenuated by distance",
     [](DxShots& t, HGrDevice) {
         // Every corner of the quad is at the same distance from the light:
         // d = sqrt(20^2 + 20^2 + 20^2); n.l = 20 / d; attenuation
         // 1 / (32 / range x d).
         t.Point({0, 0, -10}, 1000);
         t.Quad(t.Lit(kTexA), -20, 20, 10);
         const float d = std::sqrt(1200.f), k = (20 / d) * (1000 / (32 * d));
         return std::vector<Region>{{kLeft0, kRight1, Of(kTexA) * k, "fixed function"}};
     }},
    {"point light through the emulation shader",
     [](DxShots& t, HGrDevice) {
         t.Point({0, 0, -10}, 1000);
         t.SkinnedQuad(t.Lit(kTexB), -20, 20, 10);
         const float d = std::sqrt(1200.f), k = (20 / d) * (1000 / (32 * d));
         return std::vector<Region>{{kLeft0, kRight1, Of(kTexB) * k, "emulation shader"}};
     }},
    {"linear fog on both vertex paths",
     [](DxShots& t, HGrDevice device) {
         // Depth 10 of a fog from 4 to 36: 13/16 of the lit colour.
         t.Directional({0, 0.6f, 0.8f});
         GrDeviceSetFog(device, kFog, 4, 36);
         t.Quad(t.Lit(kTexA), -20, -0.5f, 10);
         t.SkinnedQuad(t.Lit(kTexB), 0.5f, 20, 10);
         const float f = (36 - 10) / 32.f;
         return std::vector<Region>{{kLeft0, kLeft1, Mix(Of(kTexA) * kNdotL, Of(kFog), f), "fixed function"},
                                    {kRight0, kRight1, Mix(Of(kTexB) * kNdotL, Of(kFog), f), "emulation shader"}};
     }},
    {"height haze over fog",
     [](DxShots& t, HGrDevice device) {
         // Fog 4..100, haze 6..16, at depth and height z = 10:
         // max(min(linear, height haze), distance term).
         t.Directional({0, 0.6f, 0.8f});
         GrDeviceSetFog(device, kFog, 4, 100);
         GrDeviceSetHaze(device, 6, 16);
         t.Quad(t.Lit(kTexA), -20, -0.5f, 10);
         t.SkinnedQuad(t.Lit(kTexB), 0.5f, 20, 10);
         const float z = 10, linear = (100 - z) / 96, height = (16 - z) / 10, distance = 1 - z / (2 * 10);
         const float f = std::max(std::min(linear, height), distance);  // 0.6
         return std::vector<Region>{{kLeft0, kLeft1, Mix(Of(kTexA) * kNdotL, Of(kFog), f), "static"},
                                    {kRight0, kRight1, Mix(Of(kTexB) * kNdotL, Of(kFog), f), "skinned"}};
     }},
    {"two-pass stage program, the second pass added",
     [](DxShots& t, HGrDevice) {
         t.Directional({0, 0.6f, 0.8f});
         HGrMaterial m = t.Passes({kTexA, kTexC}, {0, 3});
         t.Quad(m, -20, -0.5f, 10);
         t.SkinnedQuad(m, 0.5f, 20, 10);
         const Rgb want = Sat(Of(kTexA) * kNdotL + Of(kTexC) * kNdotL);
         return std::vector<Region>{{kLeft0, kLeft1, want, "fixed function"},
                                    {kRight0, kRight1, want, "emulation shader"}};
     }},
    {"translucent parts blended back to front",
     [](DxShots& t, HGrDevice) {
         // Given nearest first, and overlapping: a near quad (x 0..5, y -3..3
         // at depth 20: columns 32..46, rows 20..28) must still be blended
         // over the far one (x -10..10, y -6..6 at depth 40: columns 18..46,
         // rows 16..32), which is blended over the clear colour (source
         // alpha, one minus source alpha). Both are small against their
         // distances, so their bounds order them.
         t.Directional({0, 0, 1});
         const uint32_t nearTex = 0x80FF0000, farTex = 0x400000FF;
         t.Quad(t.Passes({nearTex}, {7}, 0, 4), 0, 5, 20, -3, 3);
         t.Quad(t.Passes({farTex}, {7}, 0, 4), -10, 10, 40, -6, 6);
         const float an = float(nearTex >> 24) / 255, af = float(farTex >> 24) / 255;
         const Rgb   far = Mix(Of(farTex), Of(kClear), af);
         return std::vector<Region>{{35, 44, Mix(Of(nearTex), far, an), "near over far", 22, 27},
                                    {21, 29, far, "far alone", 19, 30},
                                    {2, 12, Of(kClear), "neither", 8, 40}};
     }},
};

// Run by CTest as DxShots.AnalyticScenesUnderLeakCheck (see CMakeLists.txt),
// for the same reason as the whole-stack scene: the leak checker cannot walk
// the thread-local storage the OpenGL driver leaves.
TEST_F(DxShots, CTEST_AnalyticScenesMatchTheirReferences) {
    for (const Scene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        HGrDevice device = Keep(grtest::TargetDevice(DDI_BACKEND_DX8, kW, kH));
        ASSERT_EQ(GrDeviceValidate(device), 1u);
        DxDevice* dx = DxDdiDevice(GrDeviceGetId(device));
        ASSERT_NE(dx, nullptr);
        ASSERT_TRUE(dx->d3dDevice && GfxGlAttached(dx->d3dDevice->Core())) << "no headless OpenGL";
        GrTransResetAll();
        GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_DIAGONAL, 1.2f, 1000.0f, float(kW) / float(kH));
        const std::vector<Region> regions = scene.build(*this, device);

        std::vector<uint32_t> pixels;
        ASSERT_EQ(grtest::RenderThreeFrames(device, uint32_t(models.size()), models.data(), kClear, kW, kH, pixels),
                  1u);
        for (const Region& r : regions)
            grtest::ExpectRegion(pixels, kW, r.x0, r.x1, r.y0, r.y1, r.want.r, r.want.g, r.want.b, r.what);
        Close();
    }
}

}  // namespace
