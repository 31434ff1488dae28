// The clusters' materials drawn on headless OpenGL: a quad of cluster
// geometry under the camera, the atlas one colour and the light texture's
// alpha 0 (full light) or 1 (ambient only). The device's programs on the
// Direct3D 8 back end and the material files' technique on the Direct3D 9
// one both show the atlas colour times the light level the alpha picks,
// doubled in the files for maps with flag 0x20; the animated variants sway
// nothing where the vertices weigh no sway, and move a quad that weighs sway
// by the wind's sine.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Engine/Dx/Ddi.h"
#include "Engine/Dx9/Dx9Device.h"
#include "Engine/Dx9/Dx9Handlers.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProgram.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Img/ImgMem.h"
#include "Engine/Zones/ZnInternal.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Tests/Engine/Gr/GrPictureTestUtil.h"

namespace {

constexpr uint32_t kW = 64, kH = 64;
constexpr uint32_t kClear = 0xFF102030;
constexpr uint32_t kAtlas = 0xFFC08040;
const float kRect[4] = {-3072.0f, -3072.0f, 3072.0f, 3072.0f};
// The wind's step before the shot: its phase is the sway's offset.
constexpr float kWindStep = 0.25f;

HGrTexture Solid(uint32_t argb) {
    const ImgSize size{4, 4};
    ImgLevels*    img = ImgMemAlloc(IMG_FMT_ARGB8888, size, 1, nullptr);
    for (uint32_t i = 0; i < 16; ++i) reinterpret_cast<uint32_t*>(img[0])[i] = argb;
    return GrTextureCreate(img, IMG_FMT_ARGB8888, size, 1, GR_TEXTURE_ADOPT);
}

struct Path {
    const char* name;
    int32_t     backend;
    bool        animated;
    uint32_t    mapFlags;
    uint32_t    lightAlpha;  // 0: full light, 255: ambient only
    GrStageProgram::Variant variant;
    double      level;       // of the atlas colour
};

class ZnClusterShot : public testing::Test {
protected:
    void SetUp() override {
        GfxSetMachine(GfxMachineUsual());
        GfxSetExecution(GfxExecution::Headless);
        GfxLog().SetEnabled(false);
    }
    void TearDown() override { GfxClearExecutionSetting(); }

    // A square of cluster geometry of half-side `half` centred at (cx, cy)
    // at z = 0 under the camera: coordinates 0 the atlas, 1 the sway weight
    // (its y), 2 the sway phases of x and y. The picture of the third frame.
    struct Quad {
        float cx, cy, half, weight, phaseX, phaseY;
    };
    std::vector<uint32_t> Picture(const Path& p, const Quad& q) {
        std::vector<uint32_t> pixels;
        HGrDevice device = grtest::TargetDevice(p.backend, kW, kH);
        EXPECT_NE(device, nullptr);
        if (!device) return pixels;
        EXPECT_EQ(GrDeviceValidate(device), 1u);
        ZnZones* zn = ZnZonesNew(kRect, p.mapFlags, false);
        zn->grid.atlas = Solid(kAtlas);
        HGrTexture light = Solid(p.lightAlpha << 24 | 0x00FFFFFF);
        // the light levels the terrain hands the device each frame
        const float ambient[4] = {0.25f, 0.25f, 0.25f, 1.0f}, sum[4] = {0.75f, 0.75f, 0.75f, 1.0f};
        GrDeviceSetConstant(nullptr, GrMatConstLookup("lightAmbient"), ambient);
        GrDeviceSetConstant(nullptr, GrMatConstLookup("lightDiffusePlusAmbient"), sum);

        ZnCluster cluster;
        HGrMaterial material = ZnClusterMaterial(zn, light, &cluster, p.animated);
        EXPECT_TRUE(material);
        EXPECT_EQ(GrMaterialFromHandle(material)->program->variant, p.variant);
        EXPECT_EQ(cluster.flags & 1, p.animated ? 1u : 0u);
        struct V {
            float x, y, z, u0, v0, u1, v1, u2, v2;
        };
        const float x0 = q.cx - q.half, x1 = q.cx + q.half, y0 = q.cy - q.half, y1 = q.cy + q.half;
        const V v[4] = {{x0, y0, 0, 0, 0, 0, q.weight, q.phaseX, q.phaseY},
                        {x1, y0, 0, 1, 0, 0, q.weight, q.phaseX, q.phaseY},
                        {x0, y1, 0, 0, 1, 0, q.weight, q.phaseX, q.phaseY},
                        {x1, y1, 0, 1, 1, 0, q.weight, q.phaseX, q.phaseY}};
        const uint16_t idx[6] = {0, 2, 1, 1, 2, 3};
        HGrGeoset geo = GrGeosetCreate(4, FvfPosition | FvfTexSet | FvfTexSet << 1 | FvfTexSet << 2, v, 6, idx, 0);
        cluster.model = GrModelCreate(1, &geo, &material, nullptr, nullptr);
        HandleClose(material);
        const uint32_t white = 0xFFFFFFFFu;
        GrModelSetPartColor(cluster.model, 0, &white);
        GrTransIdentity(2);
        GrModelSetTransform(cluster.model, 0);

        GrTransResetAll();
        GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.2f, 100000.0f, 1.0f);
        GrTransLookAt(GR_STACK_VIEW, {0, 0, -600}, {0, 0, 0}, {0, 1, 0});
        if (cluster.flags & 2) ZnClusterLightTransform(&cluster);
        ZnWindAdvance(&zn->grid, kWindStep, 1.0f);
        Handle model = cluster.model;
        GrModelSetViewMulti(1, reinterpret_cast<const HGrModel*>(&model));
        EXPECT_EQ(grtest::RenderThreeFrames(device, 1, &model, kClear, kW, kH, pixels), 1u);
        if (p.variant == GrStageProgram::FILE) {
            // The material file's program reads the light texture's
            // coordinates through grTexTrans0 (c8-c11, after the whole
            // grWorldViewProj and grWorldView): the model's light transform
            // in its whole form, transposed as the device uploads it.
            const int32_t slot = 0;
            const uint32_t whole = 1;
            float m[16];
            DdiTransGetStageMatrices(GrModelFromHandle(cluster.model)->id, 1, &slot, &whole, m);
            std::vector<float> want(16), got(16);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) want[4 * r + c] = m[4 * c + r];
            const GfxState& st = Dx9DdiDevice(GrDeviceGetId(device))->d3dDevice->State();
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) got[4 * r + c] = st.vsConst[8 + r][c];
            EXPECT_EQ(got, want) << "the light texture's transform";
        }
        HandleClose(cluster.model);
        HandleClose(geo);
        HandleClose(light);
        ZnDestroy(zn);
        HandleClose(device);
        GrSelectBackendForget();
        return pixels;
    }

    void Shoot(const Path& p) {
        SCOPED_TRACE(p.name);
        // A quad wider than the view that weighs no sway.
        const std::vector<uint32_t> pixels = Picture(p, Quad{0, 0, 2000, 0, 0.3f, 0.7f});
        ASSERT_EQ(pixels.size(), size_t(kW) * kH);
        grtest::ExpectRegion(pixels, kW, 4, kW - 4, 4, kH - 4, 0xC0 * p.level, 0x80 * p.level, 0x40 * p.level,
                             "the quad");
    }
};

// The centre of the pixels that are not the clear colour, in pixels.
bool Centre(const std::vector<uint32_t>& pixels, double* x, double* y) {
    double sx = 0, sy = 0, n = 0;
    for (uint32_t r = 0; r < kH; ++r)
        for (uint32_t c = 0; c < kW; ++c)
            if (pixels[r * kW + c] != kClear) sx += c + 0.5, sy += r + 0.5, n += 1;
    if (n == 0) return false;
    *x = sx / n, *y = sy / n;
    return true;
}

TEST_F(ZnClusterShot, CTEST_EachPathDrawsTheAtlasLit) {
    using V = GrStageProgram;
    const Path paths[] = {
        {"programs, still, full light", DDI_BACKEND_DX8, false, 0, 0, V::SHADERS, 0.75},
        {"programs, animated, ambient only", DDI_BACKEND_DX8, true, 0, 255, V::SHADERS, 0.25},
        {"file, still, full light", DDI_BACKEND_DX9, false, 0, 0, V::FILE, 0.75},
        {"file, animated, ambient only", DDI_BACKEND_DX9, true, 0, 255, V::FILE, 0.25},
        {"file, animated, doubled light", DDI_BACKEND_DX9, true, 0x20, 255, V::FILE, 0.5},
    };
    for (const Path& p : paths) Shoot(p);
}

}  // namespace

// The animated variants move a swaying quad by amplitude x weight x sin(a)
// in x and in y, a = frequency x phase + the wind's phase, with the wind's
// amplitude 16 and frequency 0.2: the programs' polynomial and range
// reduction against sin in double precision, over angles on both sides and
// beyond one turn. The picture's scale and direction come from a still
// quad moved by a known offset, so the check depends on no projection
// arithmetic of its own.
TEST_F(ZnClusterShot, CTEST_TheSwayMovesTheQuadBySinOfItsPhase) {
    using V = GrStageProgram;
    const Path paths[] = {
        {"programs, animated", DDI_BACKEND_DX8, true, 0, 0, V::SHADERS, 0.75},
        {"file, animated", DDI_BACKEND_DX9, true, 0, 0, V::FILE, 0.75},
    };
    constexpr float kHalf = 120, kWeight = 16, kOffset = 200;
    struct Phase {
        float x, y;
    } phases[] = {{0, 10}, {20, -30}, {-12, 35}, {45, -47}};
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        double ox, oy, mx, my;
        ASSERT_TRUE(Centre(Picture(p, Quad{0, 0, kHalf, 0, 0, 0}), &ox, &oy)) << "the still quad";
        ASSERT_TRUE(Centre(Picture(p, Quad{kOffset, kOffset, kHalf, 0, 0, 0}), &mx, &my)) << "the moved quad";
        const double kx = (mx - ox) / kOffset, ky = (my - oy) / kOffset;  // pixels per unit, signed
        ASSERT_GT(std::fabs(kx), 0.05);
        ASSERT_GT(std::fabs(ky), 0.05);
        for (const Phase& ph : phases) {
            SCOPED_TRACE(testing::Message() << "phases " << ph.x << " " << ph.y);
            double gx, gy;
            ASSERT_TRUE(Centre(Picture(p, Quad{0, 0, kHalf, kWeight, ph.x, ph.y}), &gx, &gy));
            const double dx = 16.0 * kWeight * std::sin(0.2 * ph.x + kWindStep);
            const double dy = 16.0 * kWeight * std::sin(0.2 * ph.y + kWindStep);
            // Within a pixel: the centre of a quad some 19 pixels wide.
            EXPECT_NEAR(gx, ox + kx * dx, 1.0) << "x moved by " << (gx - ox) / kx << ", sin gives " << dx;
            EXPECT_NEAR(gy, oy + ky * dy, 1.0) << "y moved by " << (gy - oy) / ky << ", sin gives " << dy;
        }
    }
}
