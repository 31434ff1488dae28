// The cloud layers: the alpha maps made from the terrain heights, the choice
// of layers from the blend list, their drift, and how they draw by the eye's
// altitude.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Env/EnvCloud.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnMap.h"
#include "EnvTestUtil.h"
#include "Tests/Support/LogLines.h"

using envtest::EnvTest;

namespace {

const Vec3 kDown{0, 1, 0};

// A terrain of 96 x 160 cells whose ground rises 10 units a column, from 0
// at the left edge.
Terrain* Ramp() {
    Terrain* t = TrnCreateEmpty(TrnRect{0, 0, 96 * 96, 160 * 96}, 0, 96, 160);
    for (uint32_t j = 0; j <= t->height; ++j)
        for (uint32_t i = 0; i <= t->width; ++i) *SampleBlockGridAt(&t->map.heights, i, j) = -10.0f * float(i);
    return t;
}

class EnvCloudTest : public EnvTest {
protected:
    EnvCloudTest() {
        EnvSet& d = env->defaultArea.set;
        d.cloudTexture = EnvNameIntern(u"cloud.dds");
        d.cloudAltitude = 600;
        d.cloudFadeBand = 0.25f;  // B = 300: thinning from 300 to 600
        d.cloudOpacity = 1;
    }
    ~EnvCloudTest() override {
        EnvDestroy(env);
        if (terrain) TrnDestroy(terrain);
    }
    EnvArea* Area(float cx, float altitude, const char16_t* texture = u"mist.dds") {
        auto* a = new (MemAlloc(sizeof(EnvArea), 0, "EnvCloudTest", __LINE__)) EnvArea{};
        a->set = env->defaultArea.set;
        a->set.cloudTexture = EnvNameIntern(texture);
        a->set.centreX = cx, a->set.centreY = 0;
        a->set.innerRadiusSq = 100 * 100, a->set.outerRadiusSq = 400 * 400;
        a->set.present = ENV_GROUP_CLOUD;
        a->set.cloudAltitude = altitude;
        ArrayAdd(&env->areas, a);
        return a;
    }
    void Bind() { EnvBind(env, envtest::kExtents, terrain, nullptr); }
    Environment* env = [] {
        Environment* e = EnvAllocate();
        EnvSetBuiltInDefault(&e->defaultArea.set);
        return e;
    }();
    Terrain* terrain = Ramp();
};

}  // namespace

TEST_F(EnvCloudTest, TheAlphaMapThinsTheLayerWhereTheGroundRisesIntoIt) {
    // Sample rectangles of 96 x 160 and 128 x 256 give 64 x 128 pictures.
    uint32_t w, h;
    EnvCloudAlphaSize(96, 160, &w, &h);
    EXPECT_EQ(w * 1000 + h, 64u * 1000 + 128);
    EnvCloudAlphaSize(128, 256, &w, &h);
    EXPECT_EQ(w * 1000 + h, 64u * 1000 + 128);
    const struct {
        float ground, altitude, band;
        uint8_t alpha;
    } cases[] = {
        {0, 600, 0.25f, 255},     {300, 600, 0.25f, 255},  // below A - B
        {450, 600, 0.25f, 127},   {600, 600, 0.25f, 0},    // halfway, at the layer
        {5000, 600, 0.25f, 0},    {-40, -100, 0.25f, 0},   // a layer below 0 has no band: a hard edge
        {-150, -100, 0.25f, 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnvCloudAlphaOf(c.ground, c.altitude, c.band), c.alpha) << c.ground << " " << c.altitude;
    // The whole picture: 97 x 161 samples, 64 x 128 pixels, columns sampled at (c * 97) div 64.
    Array<uint32_t> pixels(64);
    EnvCloudAlphaImage(terrain, 600, 0.25f, &pixels, &w, &h);
    ASSERT_EQ(w, 64u);
    ASSERT_EQ(h, 128u);
    for (uint32_t r : {0u, 77u, 127u})
        for (uint32_t c = 0; c < w; ++c) {
            const float ground = 10.0f * float(c * 97 / 64);
            ASSERT_EQ(pixels[r * w + c], 0x00FFFFFFu | uint32_t(EnvCloudAlphaOf(ground, 600, 0.25f)) << 24) << c;
        }
    ArrayDestroy(&pixels);
}

TEST_F(EnvCloudTest, SetsOfOneAltitudeShareAnAlphaMapAndASixthIsRefused) {
    Area(-2000, 600);                        // the default's altitude: shared
    Area(-1000, 900);
    Area(0, 1200)->set.cloudFadeBand = 0;   // no band: no alpha map
    Area(1000, 1500, nullptr);              // no texture: none
    for (float a : {1800.0f, 2100.0f, 2400.0f, 2700.0f}) Area(2000, a);
    LogLines log;
    Bind();
    EXPECT_EQ(log.Count("Maps can have a maximum of 5 cloud alpha textures."), 1);
    const float want[5] = {600, 900, 1800, 2100, 2400};
    for (uint32_t i = 0; i < kEnvCloudAlphaSlots; ++i) {
        EXPECT_NE(env->cloud.alphaTextures[i], nullptr) << i;
        EXPECT_EQ(env->cloud.alphaAltitudes[i], want[i]) << i;
    }
}

TEST_F(EnvCloudTest, TheDefaultLayerFadesNearTheEyesAltitude) {
    Bind();
    EnvUpdate(env, nullptr, 0.1f, Vec3{-2900, 0, 0}, kDown);
    ASSERT_NE(env->cloud.models[0], nullptr);
    EXPECT_EQ(env->cloud.models[1], nullptr);
    EXPECT_EQ(env->cloud.hasAlpha[0], 1);
    struct {
        float eyeZ;
        uint32_t alpha;
    } cases[] = {{-600, 0}, {-1100, 255}, {-100, 255}, {-850, 63}};  // g = min(1, |-z - 600| x 0.002)
    for (const auto& c : cases) {
        Array<Handle> list(4);
        EnvCloudDraw(&env->cloud, Vec3{-2900, 0, c.eyeZ}, &list);
        if (!c.alpha) {
            EXPECT_EQ(list.count, 0u) << c.eyeZ;
        } else {
            ASSERT_EQ(list.count, 1u) << c.eyeZ;
            GrModel* m = GrModelFromHandle(list[0]);
            EXPECT_EQ(m->parts.data[0]->colour >> 24, c.alpha) << c.eyeZ;
            // The disc hangs at the layer's altitude.
            const GrTransMatrix* bone = GrModelGetBoneMatrix(m, 0);
            EXPECT_EQ(bone->m[2][3], -600.0f);
        }
        ArrayDestroy(&list);
    }
}

TEST_F(EnvCloudTest, TwoLayersBlendAndTheDriftFollowsTheWind) {
    EnvArea* a = Area(0, 900);
    a->set.cloudScroll = 0.5f;
    env->defaultArea.set.cloudScroll = 0.25f;
    Bind();
    // Half-way into the area's band: both layers, weights summing to 1.
    const float x = 250;  // weight (400² - 250²) / (400² - 100²)
    EnvUpdate(env, nullptr, 0, Vec3{x, 0, 0}, kDown);
    ASSERT_EQ(env->cloud.blend.count, 2u);
    EXPECT_NEAR(env->cloud.blend[0].weight + env->cloud.blend[1].weight, 1, 1e-6f);
    EXPECT_GE(env->cloud.blend[0].weight, env->cloud.blend[1].weight);
    EXPECT_NE(env->cloud.models[0], nullptr);
    EXPECT_NE(env->cloud.models[1], nullptr);
    const Handle first = env->cloud.models[0];
    // The same pair keeps its models; scrolling goes by the weighted scroll speeds.
    const float u0 = env->cloud.scrollU;
    EnvUpdate(env, nullptr, 2, Vec3{x, 0, 0}, kDown);
    EXPECT_EQ(env->cloud.models[0], first);
    float s = 0;
    for (uint32_t k = 0; k < 2; ++k)
        s += env->cloud.blend[k].weight * EnvSetOfIndex(env, env->cloud.blend[k].area)->cloudScroll;
    EXPECT_NEAR(env->cloud.scrollU - u0, 2 * env->windBase.x * 0.01f * s, 1e-6f);
    // Out of the area: the default alone, a new combination.
    EnvUpdate(env, nullptr, 0, Vec3{-2900, 0, 0}, kDown);
    EXPECT_EQ(env->cloud.blend.count, 1u);
    EXPECT_EQ(env->cloud.models[1], nullptr);
}

TEST_F(EnvCloudTest, ARefusedTwoStageMaterialDrawsTheCloudAlone) {
    grtest::answer[DDI_PREPARE_PROGRAM] = DDI_OK + 1;
    Bind();
    EnvUpdate(env, nullptr, 0.1f, Vec3{-2900, 0, 0}, kDown);
    grtest::answer[DDI_PREPARE_PROGRAM] = DDI_OK;
    ASSERT_NE(env->cloud.models[0], nullptr);
    EXPECT_EQ(env->cloud.hasAlpha[0], 0);
    Array<Handle> list(4);
    EnvCloudDraw(&env->cloud, Vec3{-2900, 0, -2000}, &list);
    EXPECT_EQ(list.count, 1u);
    ArrayDestroy(&list);
}

TEST_F(EnvCloudTest, CTEST_DiscDump) {
    const char* path = std::getenv("VY_CLOUD_DUMP");
    ASSERT_NE(path, nullptr);
    std::ofstream out(path);
    out.precision(9);
    std::vector<EnvSkyVertex> v(kEnvCloudVertices);
    std::vector<uint16_t> idx(kEnvCloudIndices);
    EnvCloudBuildDisc(v.data(), idx.data());
    for (const EnvSkyVertex& p : v)
        out << "v " << p.x << ' ' << p.y << ' ' << p.z << ' ' << (p.colour >> 24) << ' ' << (p.colour & 0xFFFFFF)
            << ' ' << p.u << ' ' << p.v << '\n';
    for (uint16_t i : idx) out << "i " << i << '\n';
}
