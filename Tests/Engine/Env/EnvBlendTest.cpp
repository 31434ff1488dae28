// The per-frame blend: area weights, the default fill, the blend lists, and
// what the blended set changes on the device, the lights, the wind and the
// water; fading tagged sets, the fog scale and the fireworks' night values.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Base/rtl/Mem.h"
#include "Engine/Env/MapWater.h"
#include "Engine/Gr/GrProgram.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Model/PlaceholderModelWind.h"
#include "Tests/Engine/Env/EnvTestUtil.h"
#include "Tests/Support/LogLines.h"

using namespace envtest;

namespace {

constexpr float kPi = 3.14159265358979f;
const Vec3 kDown{0, 0.6f, 0.8f};

EnvArea* NewArea(Environment* env, float cx, float cy, float inner, float outer, uint32_t present) {
    auto* a = new (MemAlloc(sizeof(EnvArea), 0, "EnvBlendTest", __LINE__)) EnvArea{};
    a->set = env->defaultArea.set;
    a->set.centreX = cx, a->set.centreY = cy;
    a->set.innerRadiusSq = inner * inner, a->set.outerRadiusSq = outer * outer;
    a->set.present = present;
    ArrayAdd(&env->areas, a);
    return a;
}

void AddPolygon(EnvArea* a, std::initializer_list<Vec2> corners, float band) {
    for (const Vec2& c : corners) ArrayAdd(&a->polygon, c);
    Vec2 centre;
    PartitionBoundingCircle(a->polygon.data, a->polygon.count, &centre, &a->set.outerRadiusSq);
    a->set.centreX = centre.x, a->set.centreY = centre.y;
    a->set.innerRadiusSq = band * band;
}

Environment* NewEnv() {
    Environment* env = EnvAllocate();
    EnvSetBuiltInDefault(&env->defaultArea.set);
    return env;
}

class EnvBlendTest : public EnvTest {
protected:
    ~EnvBlendTest() override {
        if (env) EnvDestroy(env);
    }
    void Bind() { EnvBind(env, kExtents, nullptr, nullptr); }
    void Update(float x, float y, float dt = 0.1f) { EnvUpdate(env, nullptr, dt, Vec3{x, y, 0}, kDown); }
    float Weight(uint32_t area, float x, float y) {
        float w = -1;
        return EnvAreaWeight(env->areas[area], x, y, &w) ? w : -1;
    }
    Environment* env = NewEnv();
};

}  // namespace

// ------------------------------------------------------------ weights

TEST_F(EnvBlendTest, AreaWeightsOfCirclesAndPolygons) {
    NewArea(env, 0, 0, 100, 200, ~0u);                 // 0: a fade band from 100 to 200
    NewArea(env, 1000, 0, 300, 300, ~0u);              // 1: equal radii
    EnvArea* band = NewArea(env, 0, 0, 0, 0, ~0u);     // 2: a square with a band of 50
    AddPolygon(band, {{-2000, -100}, {-1800, -100}, {-1800, 100}, {-2000, 100}}, 50);
    EnvArea* solid = NewArea(env, 0, 0, 0, 0, ~0u);    // 3: the same square without a band
    AddPolygon(solid, {{-2000, -100}, {-1800, -100}, {-1800, 100}, {-2000, 100}}, 0);
    struct Case {
        uint32_t area;
        float    x, y, weight;  // -1: outside
    } cases[] = {
        {0, 0, 0, 1},        {0, 99, 0, 1},     {0, 150, 0, (40000.0f - 22500) / 30000},
        {0, 0, 200, 0},      {0, 200.5f, 0, -1},
        // With equal radii there is no band: weight 1 inside, 0 exactly on the circle, never a NaN.
        {1, 1000, 0, 1},     {1, 1299, 0, 1},   {1, 1300, 0, 0},   {1, 1000, 300, 0}, {1, 1301, 0, -1},
        {2, -1900, 0, 1},    {2, -1990, 0, 100.0f / 2500}, {2, -1900, 75, 625.0f / 2500}, {2, -2100, 0, -1},
        {3, -1990, 0, 1},    {3, -1801, 99, 1}, {3, -1700, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "area " << c.area << " at " << c.x << ", " << c.y);
        const float w = Weight(c.area, c.x, c.y);
        EXPECT_FALSE(std::isnan(w));
        EXPECT_NEAR(w, c.weight, 1e-5f);
    }
}

// ------------------------------------------------------------ blending

TEST_F(EnvBlendTest, OutsideEveryAreaTheDefaultSetApplies) {
    NewArea(env, 0, 0, 100, 200, ~0u)->set.fogStart = 1;
    Bind();
    Update(3000, 2000);
    EXPECT_EQ(env->currentSet.fogStart, env->defaultArea.set.fogStart);
    ASSERT_EQ(env->cloud.blend.count, 1u);
    EXPECT_EQ(env->cloud.blend[0].area, -1);
    EXPECT_EQ(env->cloud.blend[0].weight, 1.0f);
    ASSERT_EQ(env->sky.blend.count, 1u);
    EXPECT_EQ(env->sky.blend[0].area, -1);
}

TEST_F(EnvBlendTest, WeightsDivideByTheirTotalOrTheDefaultFillsUpToOne) {
    // Two areas that weigh 0.75 each at the origin: each contributes half.
    EnvSet& d = env->defaultArea.set;
    d.fogStart = 1000;
    d.ambientIntensity = 0.5f;
    const uint32_t fogOnly = ENV_GROUP_FOG;
    EnvArea* a = NewArea(env, -50, 0, 0, 100, fogOnly | ENV_GROUP_SKY);
    EnvArea* b = NewArea(env, 50, 0, 0, 100, fogOnly);
    a->set.fogStart = 3000, b->set.fogStart = 5000;
    a->set.ambientIntensity = b->set.ambientIntensity = 1;  // their light group is not theirs
    Bind();
    Update(0, 0);
    // d² = 2500 of 10000: each weighs 0.75.
    EXPECT_FLOAT_EQ(env->currentSet.fogStart, 4000);
    EXPECT_FLOAT_EQ(env->currentSet.ambientIntensity, 0.5f);
    ASSERT_EQ(env->sky.blend.count, 2u);
    EXPECT_FLOAT_EQ(env->sky.blend[0].weight + env->sky.blend[1].weight, 1.0f);
    for (uint32_t i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(env->sky.blend[i].weight, 0.5f);

    // At (-50, 86.6) only area a reaches: weight 1 - 0.75 = 0.25 (d² = 7500).
    Update(-50, std::sqrt(7500.0f));
    EXPECT_NEAR(env->currentSet.fogStart, 0.25f * 3000 + 0.75f * 1000, 0.5f);
    ASSERT_EQ(env->cloud.blend.count, 1u);  // a keeps the default's cloud group
    EXPECT_EQ(env->cloud.blend[0].area, -1);
    EXPECT_NEAR(env->cloud.blend[0].weight, 1.0f, 1e-6f);
    // The sky keeps its list strongest first: the default's fill, then area a.
    ASSERT_EQ(env->sky.blend.count, 2u);
    EXPECT_EQ(env->sky.blend[0].area, -1);
    EXPECT_EQ(env->sky.blend[1].area, 0);
    EXPECT_NEAR(env->sky.blend[1].weight, 0.25f, 1e-5f);
}

TEST_F(EnvBlendTest, AnAreaThatDoesNotOverrideAGroupPullsItTowardsTheDefault) {
    EnvSet& d = env->defaultArea.set;
    d.fogColour[0] = 100;
    EnvArea* light = NewArea(env, 0, 0, 1000, 1001, ENV_GROUP_LIGHT);
    light->set.fogColour[0] = 250;  // not its group: ignored
    EnvArea* fog = NewArea(env, 0, 0, 1000, 1001, ENV_GROUP_FOG);
    fog->set.fogColour[0] = 200;
    Bind();
    Update(0, 0);
    EXPECT_EQ(env->currentSet.fogColour[0], 150);  // (100 + 200) / 2
}

TEST_F(EnvBlendTest, AnAreaWithADisabledTagIsSkipped) {
    EnvArea* a = NewArea(env, 0, 0, 500, 600, ENV_GROUP_FOG);
    a->set.fogEnd = 1;
    auto* tag = new (MemAlloc(sizeof(EnvTag), 0, "EnvBlendTest", __LINE__)) EnvTag{};
    tag->tag = 3, tag->area = 0, tag->disabled = 1;
    HashAdd(&env->tags, tag, HashU32(3));
    a->tag = tag;
    Bind();
    Update(0, 0);
    EXPECT_EQ(env->currentSet.fogEnd, env->defaultArea.set.fogEnd);
    tag->disabled = 0;
    Update(0, 0);
    EXPECT_EQ(env->currentSet.fogEnd, 1.0f);
}

TEST_F(EnvBlendTest, StrongestSkyAndWaterAreasGiveTheirUnblendedFields) {
    EnvArea* weak = NewArea(env, 0, 0, 0, 1000, ENV_GROUP_WATER);
    EnvArea* strong = NewArea(env, 0, 0, 900, 1000, ENV_GROUP_WATER);
    weak->set.waterKind = 2, weak->set.waterLevel = -10;
    strong->set.waterKind = 3, strong->set.waterLevel = -20, strong->set.waveHeight = 3;
    Bind();
    Update(0, 500);
    EXPECT_EQ(env->currentSet.waterKind, 3u);
    EXPECT_EQ(env->currentSet.waterLevel, -20.0f);
    EXPECT_EQ(EnvGetWaterKind(env), 3u);
    // The weak area weighs 0.75 and the strong one 1: the wave height is blended.
    EXPECT_NEAR(env->currentSet.waveHeight, (0.75f * 1 + 3) / 1.75f, 1e-5f);
}

// ------------------------------------------------------------ outputs

TEST_F(EnvBlendTest, FogAndHazeReachTheDeviceOnlyWhenTheyChange) {
    EnvSet& d = env->defaultArea.set;
    d.fogColour[0] = 1, d.fogColour[1] = 2, d.fogColour[2] = 3;
    NewArea(env, 0, 0, 100, 200, ENV_GROUP_FOG)->set.fogEnd = 2000;
    Bind();
    GrFogState f = DeviceFog();
    EXPECT_EQ(f.color, 0xFF030201u);
    EXPECT_EQ(f.fogEnd, 15000.0f);
    EXPECT_EQ(f.hazeStart, 1000.0f);  // sent negated

    Update(5000, 0);  // nothing changed: the device keeps what a test puts there
    GrDeviceSetFog(nullptr, 0x12345678, 1, 2);
    Update(5000, 0);
    EXPECT_EQ(DeviceFog().color, 0x12345678u);
    Update(0, 0);
    EXPECT_EQ(DeviceFog().fogEnd, 2000.0f);

    // The fog scale: at least 0.1; a scale of 2 doubles the fog end, and the
    // fog distance is 2.5 times it.
    EnvSetFogScale(0.05f);
    EXPECT_FLOAT_EQ(EnvGetFogScale(), 0.1f);
    EnvSetFogScale(2);
    Update(0, 0);
    EXPECT_EQ(DeviceFog().fogEnd, 4000.0f);
    EXPECT_FLOAT_EQ(EnvGetFogDistance(env), 2.5f * 2000);
    EnvSetFogScale(0.5f);
    Update(0, 0);
    EXPECT_FLOAT_EQ(EnvGetFogDistance(env), 0.5f * 2000);

    // Destroying the environment clears the fog, the haze and the post-processing base.
    PostProcManagerSetBase(0, 0.7f);
    EnvDestroy(env);
    env = nullptr;
    f = DeviceFog();
    EXPECT_EQ(f.color, 0u);
    EXPECT_EQ(f.fogEnd, 0.0f);
    EXPECT_EQ(f.hazeEnd, 0.0f);
    EXPECT_EQ(PostProcManagerGetState().baseLevel, 0.0f);
}

TEST_F(EnvBlendTest, TheWindFollowsTheBlendedWindGroup) {
    EnvArea* a = NewArea(env, 0, 0, 500, 600, ENV_GROUP_WIND);
    a->set.windAzimuth = kPi / 2, a->set.windElevation = 0, a->set.windStrength = 50;
    Bind();
    ModelSetWind(Vec3{7, 7, 7});
    Update(5000, 0);  // the default's wind, unchanged and without gusts: not recomputed
    EXPECT_EQ(ModelGetWind().x, 7.0f);
    Update(0, 0);
    const Vec3 w = ModelGetWind();
    EXPECT_NEAR(w.x, 0, 1e-3f);
    EXPECT_NEAR(w.y, 50, 0.1f);
    EXPECT_NEAR(EnvGetWindSway(env), 50 * 0.00125f, 1e-6f);
    // Gusts turn the wind every frame, at the strength of the set.
    a->set.gustiness = 0.5f;
    Update(0, 0);
    const Vec3 g1 = ModelGetWind();
    Update(0, 0, 0.7f);
    const Vec3 g2 = ModelGetWind();
    EXPECT_NE(g1.x, g2.x);
    EXPECT_NEAR(std::sqrt(g2.x * g2.x + g2.y * g2.y + g2.z * g2.z), 50, 0.2f);
}

TEST_F(EnvBlendTest, TheWaterGetsItsRecordTheLightColourAndChangedNames) {
    EnvSet& d = env->defaultArea.set;
    d.diffuseColour[0] = 255, d.diffuseColour[1] = 100, d.diffuseColour[2] = 1;
    d.diffuseIntensity = 0.5f;
    EnvArea* a = NewArea(env, 0, 0, 500, 600, ENV_GROUP_WATER);
    a->set.waterTexture = EnvNameIntern(u"sea.dds");
    a->set.waterLevel = -33;
    // Still water with a glowing sun on every device capability, so that the
    // light colour shows in the specular constant.
    a->set.waveHeight = 0, a->set.specular = 255, a->set.baseSpeed = 100;
    Bind();
    GrDeviceSetProp(nullptr, 0, 10, 800);
    GrDeviceSetProp(nullptr, 0, 11, 600);
    GrDeviceSetProp(nullptr, 0, 19, 0x200 | 0x8000 | 0x80000 | 0x800000);
    GrDeviceSetActivePropSet(nullptr, 0);
    WaterResetClocks();
    MapWater* water = WaterCreateDefault();
    auto name = [&] { return std::u16string(water->textureName.data); };
    EnvUpdate(env, water, 0.1f, Vec3{0, 0, 0}, kDown);
    EXPECT_EQ(name(), u"sea.dds");
    EXPECT_EQ(WaterGetHeight(water), 33.0f);  // the rest level, up positive
    EXPECT_EQ(water->meshRadius, 33941.0f);
    ASSERT_EQ(water->technique, 4u);
    const float* s = GrDeviceGet(nullptr)->constants.data[GrMatConstLookup("waterSpecularColor")].v;
    // Light bytes (255, 100, 1) x 0.5: 127.5 and 0.5 round up; red first.
    EXPECT_FLOAT_EQ(s[0], 1 / 255.0f);
    EXPECT_FLOAT_EQ(s[1], 50 / 255.0f);
    EXPECT_FLOAT_EQ(s[2], 128 / 255.0f);
    float base[2], detail[2];
    WaterGetScrolls(base, detail);
    EXPECT_NEAR(base[0], 0.1f, 3e-4f);  // the base wind (1, 0, 0), fast-normalised, x 0.1 s x 100 x 0.01
    EXPECT_EQ(base[1], 0.0f);
    const Handle model = water->model;
    EnvUpdate(env, water, 0.1f, Vec3{0, 0, 0}, kDown);
    EXPECT_EQ(water->model, model);  // same name: not handed again, nothing rebuilt
    EnvUpdate(env, water, 0.1f, Vec3{5000, 0, 0}, kDown);
    EXPECT_EQ(name(), u"");  // the default has none
    WaterDestroy(water);
    grtest::answer[DDI_PREPARE_PROGRAM] = DDI_OK;
}

TEST_F(EnvBlendTest, TheLightsFollowTheBlendedLightGroup) {
    EnvArea* a = NewArea(env, 0, 0, 500, 600, ENV_GROUP_LIGHT);
    a->set.ambientColour[0] = 0, a->set.ambientColour[1] = 0, a->set.ambientColour[2] = 255;
    a->set.ambientIntensity = 1;
    Bind();
    Update(0, 0);
    const GrLight* sun = GrLightFromHandle(env->light.sunLight);
    EXPECT_NEAR(sun->ambient[2], 1.0f, 1e-6f);  // red, the third byte
    EXPECT_NEAR(sun->ambient[0], 0.0f, 1e-6f);
    EnvLightBlock block;
    EnvGetLight(env, &block);
    EXPECT_EQ(block.ambientColour[2], 255);
    EnvGetDefaultLight(env, &block);
    EXPECT_EQ(block.ambientColour[2], 200);
}

TEST_F(EnvBlendTest, WalkingAcrossOverlappingAreasChangesSmoothlyAndStaysFinite) {
    const Payload p = Fixture("areas");
    EnvDestroy(env);
    env = Load(p);
    ASSERT_NE(env, nullptr);
    float lastFog = -1;
    float largestStep = 0, lowest = 1e9f, highest = 0;
    for (int i = 0; i <= 2000; ++i) {
        const float x = -3000 + 3.0f * i, y = 300 - 0.4f * i;
        EnvUpdate(env, nullptr, 1 / 60.0f, Vec3{x, y, 0}, kDown);
        const EnvSet& s = env->currentSet;
        const float values[] = {s.fogStart, s.fogEnd, s.hazeStart, s.hazeEnd, s.bloomBase, s.tintAmount,
                                s.ambientIntensity, s.diffuseIntensity, s.cloudDomeSize, s.hazeHeight,
                                s.waveHeight, s.glowSize, s.windStrength, s.windAzimuth};
        for (float v : values) ASSERT_TRUE(std::isfinite(v)) << "at " << x << ", " << y;
        if (lastFog >= 0) largestStep = std::max(largestStep, std::fabs(s.fogStart - lastFog));
        lastFog = s.fogStart;
        lowest = std::min(lowest, s.fogStart), highest = std::max(highest, s.fogStart);
    }
    // The walk passes through areas with fog starting at 1000 and 9000 units.
    EXPECT_GT(highest - lowest, 3000.0f);
    // Steps of 3 units cross the fade bands without a jump.
    EXPECT_LT(largestStep, 200.0f);
}

// ------------------------------------------------------------ fading

TEST_F(EnvBlendTest, FadesReplaceTheSetBoundToTheFromTag) {
    const Payload p = Fixture("areas");
    EnvDestroy(env);
    env = Load(p);
    ASSERT_NE(env, nullptr);
    // Tags: 5 area 1, 7 area 0, 9 the default set, 11 area 4 (disabled), 13 area 6.
    const EnvSet before1 = env->areas[1]->set;
    const EnvSet before0 = env->areas[0]->set;
    const uint32_t sourceRefs = EnvNameRefCount(before1.skyTexture1);
    const uint32_t poolBefore = EnvNamePoolCount();

    // A missing to tag is logged and changes nothing, not even the staleness.
    env->sky.comboKey = 5;
    {
        LogLines log;
        EnvFade(env, 7, 99, 2);
        EXPECT_EQ(log.Count("EnvFade() could not find tagged environment 99"), 1);
    }
    EXPECT_EQ(env->sky.comboKey, 5);
    EXPECT_EQ(std::memcmp(&env->areas[0]->set, &before0, sizeof(EnvSet)), 0);

    // From and to bound to the same entry: nothing changes, the textures go stale.
    EnvFade(env, 5, 5, 1);
    EXPECT_EQ(env->sky.comboKey, -2);
    EXPECT_EQ(env->cloud.comboKey, -2);
    EXPECT_EQ(std::memcmp(&env->areas[1]->set, &before1, sizeof(EnvSet)), 0);

    // Area 0 takes area 1's groups; its place and present word stay.
    EnvFade(env, 7, 5, 3);
    const EnvSet& now0 = env->areas[0]->set;
    EXPECT_EQ(now0.centreX, before0.centreX);
    EXPECT_EQ(now0.outerRadiusSq, before0.outerRadiusSq);
    EXPECT_EQ(now0.present, before0.present);
    EXPECT_EQ(now0.fogStart, before1.fogStart);
    EXPECT_EQ(now0.skyTexture1, before1.skyTexture1);
    EXPECT_EQ(Narrow(now0.extraName), "tex1");
    EXPECT_EQ(EnvNameRefCount(now0.skyTexture1), sourceRefs + 1);
    EXPECT_LE(EnvNamePoolCount(), poolBefore);

    // A from tag no entry has rewrites the default set.
    EnvFade(env, 1234, 13, 0);
    EXPECT_EQ(env->defaultArea.set.fogStart, env->areas[6]->set.fogStart);
    EXPECT_EQ(env->defaultArea.set.present, 0xFFFFFFFFu);

    // A to tag bound to the default set names no area: logged, nothing copied.
    const EnvSet area1 = env->areas[1]->set;
    {
        LogLines log;
        EnvFade(env, 5, 9, 0);
        EXPECT_EQ(log.Count("EnvFade() tagged environment 9 is not an area"), 1);
    }
    EXPECT_EQ(std::memcmp(&env->areas[1]->set, &area1, sizeof(EnvSet)), 0);
}

// ------------------------------------------------------------ fireworks

TEST_F(EnvBlendTest, FireworksPutNightValuesIntoTheDefaultSetAndRestoreIt) {
    EnvSet& d = env->defaultArea.set;
    d.skyTexture2 = EnvNameIntern(u"clouds.dds");
    d.skyTexture3 = EnvNameIntern(u"high.dds");
    d.sunTexture = EnvNameIntern(u"sun.dds");
    Bind();
    Update(0, 0);
    const EnvSet saved = d;
    const char16_t* particles[4] = {u"a", u"b", u"c", u"d"};
    EnvBeginFireworks(env, particles, u"night.dds", u"boom", 1);
    ASSERT_NE(env->fireworks, nullptr);
    EXPECT_EQ(env->fireworks->scheme, 1u);
    EXPECT_EQ(d.ambientColour[0], 118);
    EXPECT_EQ(d.diffuseColour[2], 118);
    uint32_t bits;
    std::memcpy(&bits, &d.diffuseIntensity, 4);
    EXPECT_EQ(bits, 0x3F65666Bu);
    EXPECT_EQ(d.bloomBase, 0.6f);
    EXPECT_EQ(d.sunSize, 0.0f);
    EXPECT_EQ(d.skyTexture2, nullptr);
    EXPECT_EQ(d.skyTexture3, nullptr);
    EXPECT_EQ(d.sunTexture, saved.sunTexture);
    EXPECT_EQ(EnvNameRefCount(saved.skyTexture2), 1u);  // savedDefault's
    EXPECT_EQ(EnvNameRefCount(saved.sunTexture), 2u);
    EXPECT_EQ(env->sky.comboKey, -2);
    // A second start does nothing.
    EnvFireworks* first = env->fireworks;
    EnvBeginFireworks(env, particles, u"other.dds", u"boom", 0);
    EXPECT_EQ(env->fireworks, first);
    Update(0, 0);
    EXPECT_EQ(env->currentSet.fogColour[0], 0);

    EnvEndFireworks(env);
    EXPECT_EQ(env->fireworks, nullptr);
    EXPECT_EQ(std::memcmp(&d, &saved, sizeof(EnvSet)), 0);
    EXPECT_EQ(EnvNameRefCount(saved.sunTexture), 1u);
    EXPECT_EQ(env->sky.comboKey, -2);
    EnvEndFireworks(env);  // nothing when none run
}

// ------------------------------------------------------------ model check

// The blended set at random points over the areas fixture, for the numpy
// model of the blend (Tools/Data/MkMapFixtures/env_blend_model.py).
TEST_F(EnvBlendTest, CTEST_BlendDump) {
    const char* path = std::getenv("VY_ENV_BLEND");
    ASSERT_NE(path, nullptr);
    EnvDestroy(env);
    env = Load(Fixture("areas"));
    ASSERT_NE(env, nullptr);
    FILE* out = std::fopen(path, "w");
    ASSERT_NE(out, nullptr);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) & 0xFFFF) / 65536.0f;
    };
    for (int i = 0; i < 4000; ++i) {
        const float x = std::floor(-3000 + 6000 * next()) + 0.25f, y = std::floor(-3000 + 5000 * next()) + 0.25f;
        EnvUpdate(env, nullptr, 0.01f, Vec3{x, y, 0}, kDown);
        const EnvSet& s = env->currentSet;
        std::fprintf(out, "%.9g %.9g", x, y);
        const float floats[] = {s.bloomBase, s.tintSaturation, s.tintAmount, s.fogStart, s.fogEnd, s.hazeStart,
                                s.hazeEnd, s.ambientIntensity, s.diffuseIntensity, s.cloudDomeSize, s.hazeOffset,
                                s.hazeHeight, s.cloudScroll1, s.cloudScroll2, s.sunSize, s.waveHeight,
                                s.detailScale, s.bumpScale, s.detailSpeed, s.baseScale, s.baseSpeed, s.fresnel,
                                s.specular, s.glowSize, s.windAzimuth, s.windElevation, s.gustiness,
                                s.windStrength, s.waterLevel};
        for (float f : floats) std::fprintf(out, " %.9g", f);
        const uint8_t* colours[] = {s.tintColour, s.fogColour, s.ambientColour, s.diffuseColour};
        for (const uint8_t* c : colours) std::fprintf(out, " %u %u %u", c[0], c[1], c[2]);
        for (uint32_t word : {s.absorptionColour, s.patternColour})
            for (int b = 0; b < 4; ++b) std::fprintf(out, " %u", (word >> (8 * b)) & 0xFF);
        std::fprintf(out, " %u %u\n", s.waterKind, s.reflectFlags);
    }
    std::fclose(out);
}
