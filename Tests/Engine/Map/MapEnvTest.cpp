// The map's environment: loaded from the fixture map's Environment chunk,
// driven by the frame, and reached through the facade.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Env/EnvApi.h"
#include "Engine/Gr/GrDeviceInternal.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapEnv.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Services/MsProgress.h"
#include "MapTestUtil.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

using maptest::Fixture;
using maptest::LogLines;

namespace {

// Maps are loaded from fixture data, installed, and driven frame by frame so that what the
// environment does can be read back. Load only builds the map and returns null when loading
// refuses it; MapInstall makes it the one that MapUpdate and the facade work on. Walk runs one
// frame, after which DeviceFog reads the fog that reached the device, so the tests walk before
// they look at it.
MapObject* Load(const char* name) {
    const std::vector<uint8_t> data = Fixture(name);
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    return MapLoadData(0, u"env.map", data.data(), uint32_t(data.size()), &progress);
}

// Takes the last entry of the device's fog list, so the list must not be empty.
GrFogState DeviceFog() {
    GrDevice* d = GrDeviceGet(nullptr);
    return d->fog.data[d->fog.count - 1];
}

// Up is negative z: the eye at z -600 in Walk stands above its target at z 0.
const Vec3 kUp{0, 0, -1};

class MapEnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        GrLightResetAll();
        MapObject* map = Load("bloated.map");
        ASSERT_TRUE(map);
        MapInstall(map);
    }
    // The name pool is counted after the map is uninstalled, because a living environment may
    // still hold names. A count above zero here means that the release of the map left some
    // behind.
    void TearDown() override {
        MapInstall(nullptr);
        EXPECT_EQ(EnvNamePoolCount(), 0u);
        GrLightResetAll();
    }
    // Runs one frame of a sixtieth of a second with the camera's target at (x, y) on the ground
    // and the eye 800 units back along y.
    void Walk(float x, float y) {
        Vec3 direction;
        MapUpdate(Vec3{x, y - 800, -600}, Vec3{x, y, 0}, 1 / 60.0f, kUp, &direction);
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the map is released
    // while the device still exists.
    grtest::TestDevice device;
};

}  // namespace

TEST_F(MapEnvTest, WalkingBetweenAreasFadesFogLightAndWater) {
    Environment* env = MapGetInstalled()->environment;
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(env->areas.count, 7u);
    // The -1 marks that no frame has been seen yet, which keeps the first fog end from counting as
    // a step.
    float lastEnd = -1, largestStep = 0, lowest = 1e9f, highest = 0;
    std::vector<uint32_t> kinds;
    for (int i = 0; i <= 1000; ++i) {
        // The target goes from (-3000, 300) at i = 0 to (3000, -500) at i = 1000, about 6 units a
        // frame.
        Walk(-3000 + 6.0f * i, 300 - 0.8f * i);
        const GrFogState fog = DeviceFog();
        ASSERT_TRUE(std::isfinite(fog.fogStart) && std::isfinite(fog.fogEnd) && std::isfinite(fog.hazeStart) &&
                    std::isfinite(fog.hazeEnd));
        MapEnvLight light;
        MapGetEnvLight(0, &light);
        ASSERT_TRUE(std::isfinite(light.ambientIntensity) && std::isfinite(light.diffuseIntensity));
        if (lastEnd >= 0) largestStep = std::max(largestStep, std::fabs(fog.fogEnd - lastEnd));
        lastEnd = fog.fogEnd;
        lowest = std::min(lowest, fog.fogEnd), highest = std::max(highest, fog.fogEnd);
        // A kind is stored only when it differs from the last one stored, so three entries mean at
        // least two changes of water on the way.
        if (kinds.empty() || kinds.back() != MapGetWaterKind()) kinds.push_back(MapGetWaterKind());
    }
    // The two bounds work together: the wide range shows that the walk met different fogs, and the
    // small step shows that it faded between them. A hard switch from 4000 to 30000 would be a
    // step of 26000.
    EXPECT_GT(highest - lowest, 5000.0f);
    EXPECT_LT(largestStep, 1500.0f);  // fog ends of 4000 to 30000 across bands of hundreds of units
    // Out of the areas the default's water, then the circles' kinds 2 and 3.
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds.front(), 1u);
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), 2u), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), 3u), kinds.end());
}

TEST_F(MapEnvTest, TheFacadeFadesSelectsZonesAndRunsFireworks) {
    Environment* env = MapGetInstalled()->environment;
    // Tag 7 binds area 0, tag 5 area 1.
    MapEnvFade(7, 5, 2);
    // The fade writes into area 0's own set, so the result is there without running a frame.
    EXPECT_EQ(env->areas[0]->set.fogEnd, env->areas[1]->set.fogEnd);
    {
        LogLines log;
        MapEnvFade(7, 4242, 2);
        EXPECT_EQ(log.Count("EnvFade() could not find tagged environment 4242"), 1);
    }
    MapEnvSelectLightZone(2);
    EXPECT_EQ(GrLightZoneGetCurrent(), GrLightZoneFromHandle(env->light.zoneB));
    MapEnvSelectLightZone(0);
    EXPECT_EQ(GrLightZoneGetCurrent(), GrLightZoneGetDefault());

    const char16_t* particles[4] = {u"p0", u"p1", u"p2", u"p3"};
    MapEnvBeginFireworks(particles, u"night", u"bang", 1);
    // The fog on the device changes only with a frame, hence a walk after the fireworks begin and
    // another after they end.
    Walk(5000, 2500);  // outside every area: the night default applies
    EXPECT_EQ(DeviceFog().color, 0xFF000000u);
    MapEnvEndFireworks();
    Walk(5000, 2500);
    // 96 is 0x60 and 128 is 0x80, so the three values are packed from the lowest byte up.
    EXPECT_EQ(DeviceFog().color, 0xFF608080u);  // the default fog (128, 128, 96) again
}

// Stands outside the fixture class, whose SetUp would install a good map first; it therefore makes
// its own device and resets the lights itself.
TEST(MapEnvLoad, AMapWhoseEnvironmentIsRefusedDoesNotLoad) {
    grtest::TestDevice device;
    GrLightResetAll();
    LogLines log;
    EXPECT_EQ(Load("env-water-kind-4.map"), nullptr);
    EXPECT_EQ(log.Count("Environment chunk refused: water kind above 3"), 1);
    EXPECT_EQ(EnvNamePoolCount(), 0u);
    GrLightResetAll();
}

TEST_F(MapEnvTest, TheWaterAnswersItsHeightAndDrawsWithItsReflection) {
    MapObject* map = MapGetInstalled();
    ASSERT_NE(map->water, nullptr);
    // A device that can draw every technique.
    GrDeviceSetProp(nullptr, 0, 10, 800);
    GrDeviceSetProp(nullptr, 0, 11, 600);
    GrDeviceSetProp(nullptr, 0, 19, 0x200 | 0x8000 | 0x80000 | 0x800000);
    GrDeviceSetProp(nullptr, 0, 25, 0x8000000u);
    GrDeviceSetActivePropSet(nullptr, 0);
    // A sea above every hill, outside the areas: water in sight everywhere.
    map->environment->defaultArea.set.waterLevel = 5000;
    Walk(-3000, 300);
    Walk(-3000, 300);
    EXPECT_EQ(MapGetWaterHeight(), map->water->height);
    EXPECT_TRUE(std::isfinite(MapGetWaterHeight()));
    ASSERT_NE(map->water->model, nullptr);
    ASSERT_TRUE(map->drawFlags & 2) << "the fixture's water is in sight";
    ASSERT_EQ(EnvNeedsWaterReflection(map->environment), 1);
    // The reflection pass renders into the water's target, clipped at its surface.
    const size_t from = grtest::executed.size();
    MapDrawReflection(0, nullptr, 1 / 60.0f);
    GrDeviceEndFrame(nullptr);
    bool target = false, clip = false;
    for (size_t i = from; i < grtest::executed.size(); ++i) {
        target = target || grtest::executed[i].opcode == DDI_RENDER_TARGET;
        // Clip planes count only once a render target has been seen: target then clip passes, clip
        // then target does not.
        clip = clip || (target && grtest::executed[i].opcode == DDI_CLIP_PLANES);
    }
    EXPECT_TRUE(target && clip);
    Array<Handle> list(64);
    MapDraw(&list, nullptr, 1 / 60.0f, nullptr, nullptr);
    EXPECT_NE(std::find(list.data, list.data + list.count, map->water->model), list.data + list.count);
    ArrayDestroy(&list);
}
