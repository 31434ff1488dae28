// The clusters' materials drawn on headless OpenGL: a quad of cluster
// geometry under the camera, the atlas one colour and the light texture's
// alpha 0 (full light) or 1 (ambient only). The device's programs on the
// Direct3D 8 back end and the material files' technique on the Direct3D 9
// one both show the atlas colour times the light level the alpha picks,
// doubled in the files for maps with flag 0x20; the animated variants sway
// nothing where the vertices weigh no sway.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Dx/Ddi.h"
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

    void Shoot(const Path& p) {
        SCOPED_TRACE(p.name);
        HGrDevice device = grtest::TargetDevice(p.backend, kW, kH);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(GrDeviceValidate(device), 1u);
        ZnZones* zn = ZnZonesNew(kRect, p.mapFlags, false);
        zn->grid.atlas = Solid(kAtlas);
        HGrTexture light = Solid(p.lightAlpha << 24 | 0x00FFFFFF);
        // the light levels the terrain hands the device each frame
        const float ambient[4] = {0.25f, 0.25f, 0.25f, 1.0f}, sum[4] = {0.75f, 0.75f, 0.75f, 1.0f};
        GrDeviceSetConstant(nullptr, GrMatConstLookup("lightAmbient"), ambient);
        GrDeviceSetConstant(nullptr, GrMatConstLookup("lightDiffusePlusAmbient"), sum);

        ZnCluster cluster;
        HGrMaterial material = ZnClusterMaterial(zn, light, &cluster, p.animated);
        ASSERT_TRUE(material);
        EXPECT_EQ(GrMaterialFromHandle(material)->program->variant, p.variant);
        EXPECT_EQ(cluster.flags & 1, p.animated ? 1u : 0u);
        // A quad at z = 0 wider than the view: coordinates 0 the atlas, 1
        // the sway weight (none), 2 the sway phase.
        struct V {
            float x, y, z, u0, v0, u1, v1, u2, v2;
        };
        const V v[4] = {{-2000, -2000, 0, 0, 0, 0, 0, 0.3f, 0.7f}, {2000, -2000, 0, 1, 0, 0, 0, 0.3f, 0.7f},
                        {-2000, 2000, 0, 0, 1, 0, 0, 0.3f, 0.7f}, {2000, 2000, 0, 1, 1, 0, 0, 0.3f, 0.7f}};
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
        ZnWindAdvance(&zn->grid, 0.25f, 1.0f);
        Handle model = cluster.model;
        GrModelSetViewMulti(1, reinterpret_cast<const HGrModel*>(&model));
        std::vector<uint32_t> pixels;
        ASSERT_EQ(grtest::RenderThreeFrames(device, 1, &model, kClear, kW, kH, pixels), 1u);
        grtest::ExpectRegion(pixels, kW, 4, kW - 4, 4, kH - 4, 0xC0 * p.level, 0x80 * p.level, 0x40 * p.level,
                             "the quad");
        HandleClose(cluster.model);
        HandleClose(geo);
        HandleClose(light);
        ZnDestroy(zn);
        HandleClose(device);
        GrSelectBackendForget();
    }
};

TEST_F(ZnClusterShot, DISABLED_EachPathDrawsTheAtlasLit) {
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
