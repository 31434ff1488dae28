// The map world's services for the game view, its camera, its developer keys
// and the loading screen, on a created map over the headless device: the
// terrain's view range per level, the camera points that a render from
// another camera leaves alone, the light zone of the agent views' models,
// each developer operation on its own switch, and the point lists.
#include "Engine/Map/MapViewApi.h"

#include <gtest/gtest.h>

#include <vector>

#include "Engine/Dx/Ddi.h"
#include "Engine/Env/EnvApi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Path/Path.h"
#include "Engine/Terrain/Trn.h"
#include "MapTestUtil.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

namespace {

const Vec3 kUp{0, 0, -1};

class MapViewApiTest : public ::testing::Test {
protected:
    // The path walk fixture: terrain, path maps with walls, environment.
    void SetUp() override {
        GrLightResetAll();
        MapInstall(maptest::LoadWalkMap());
        ASSERT_TRUE(Map() && Map()->terrain && Map()->path);
    }
    void TearDown() override {
        MapSetLightZoneGathering(false);
        MapInstall(nullptr);
        MapResetOptionsForTest();
        GrLightResetAll();
    }
    MapObject* Map() { return MapGetInstalled(); }
    grtest::TestDevice device;
};

}  // namespace

// Level 0 is the game camera's range, 1 the free-fly camera's, 2 the whole
// map at once; the levels are the terrain's work per frame.
TEST_F(MapViewApiTest, TheTerrainViewRangeFollowsTheLevel) {
    ASSERT_NE(Map()->terrain, nullptr);
    const struct {
        uint32_t level, amount;
    } cases[] = {{kMapTerrainViewFar, 5000}, {kMapTerrainViewNear, 3000}, {kMapTerrainViewWhole, 5000000},
                 {kMapTerrainViewNear, 3000}};
    for (const auto& c : cases) {
        MapSetTerrainViewRange(c.level);
        EXPECT_EQ(Map()->terrain->update.modeAmount, c.amount) << c.level;
    }
    EXPECT_DEATH(MapSetTerrainViewRange(3), "MapView");
    MapInstall(nullptr);
    MapSetTerrainViewRange(kMapTerrainViewFar);  // nothing without a map
}

// The view points are the game camera's: a scene rendered from another
// camera (the loading screen's snapshot) leaves them as they were.
TEST_F(MapViewApiTest, TheViewPointsAreTheLastUpdatesCamera) {
    Vec3 direction{0, 1, 0};
    MapUpdate({100, -900, -400}, {100, 0, -50}, 0.25f, kUp, &direction);
    Vec3 eye{}, target{};
    ASSERT_TRUE(MapGetViewPoints(&eye, &target));
    EXPECT_EQ(eye.x, 100.0f);
    EXPECT_EQ(eye.y, -900.0f);
    EXPECT_EQ(eye.z, -400.0f);
    EXPECT_EQ(target.y, 0.0f);
    EXPECT_EQ(target.z, -50.0f);
    MapRenderScene({3000, 3000, -200}, {3000, 3100, -200}, kUp);
    ASSERT_TRUE(MapGetViewPoints(&eye, &target));
    EXPECT_EQ(eye.y, -900.0f);
    EXPECT_EQ(target.x, 100.0f);
    EXPECT_EQ(Map()->reflection.count, 0u);
    MapInstall(nullptr);
    eye = Vec3{1, 2, 3};
    EXPECT_FALSE(MapGetViewPoints(&eye, &target));
    EXPECT_EQ(eye.x, 1.0f);
    MapRenderScene({0, 0, -100}, {0, 1, -100}, kUp);  // nothing without a map
    MapDrawShadows(0, nullptr, 0.1f);
}

// Gathering on makes the environment's fill-light zone current for the
// agent views' models; off, the global zone again.
TEST_F(MapViewApiTest, LightZoneGatheringSelectsTheFillLightZone) {
    const Handle zoneA = Map()->environment->light.zoneA;
    ASSERT_NE(zoneA, nullptr);
    EXPECT_FALSE(MapIsLightZoneGathering());
    MapSetLightZoneGathering(true);
    EXPECT_TRUE(MapIsLightZoneGathering());
    EXPECT_EQ(GrLightZoneGetCurrent(), GrLightZoneFromHandle(zoneA));
    MapSetLightZoneGathering(false);
    EXPECT_FALSE(MapIsLightZoneGathering());
    EXPECT_EQ(GrLightZoneGetCurrent(), GrLightZoneGetDefault());
}

// Each developer operation works its own switch, and a second call undoes
// it (the props' view steps on and comes round after seven); none of them
// needs a map to be harmless.
TEST_F(MapViewApiTest, EachDeveloperOperationWorksItsOwnSwitch) {
    ASSERT_NE(Map()->terrain, nullptr);
    ASSERT_NE(Map()->path, nullptr);
    static const uint8_t kColour[4] = {0, 0, 255, 96};
    struct State {
        uint32_t border, useData, props, pathTexture;
        bool     pathModel;
        bool operator==(const State&) const = default;
    };
    auto now = [this] {
        return State{Map()->terrain->debugBorder, MapVisGetInfo().useData ? 1u : 0u, MapGetPropDebug(),
                     Map()->pathTexture, Map()->path->debugModel != nullptr};
    };
    const struct {
        const char* what;
        void (*op)();
        State (*flip)(State);
    } cases[] = {
        {"debug view", MapToggleDebugView, [](State s) { s.border = !s.border; return s; }},
        {"dev flag", MapToggleDevFlag, [](State s) { s.useData = !s.useData; return s; }},
        {"dev step", MapDevStep, [](State s) { s.props = (s.props + 1) % 7; return s; }},
        {"dev action", MapDevAction, [](State s) { s.pathTexture = !s.pathTexture; return s; }},
        {"dev colour", [] { MapDevColor(kColour); }, [](State s) { s.pathModel = !s.pathModel; return s; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const State before = now();
        c.op();
        EXPECT_TRUE(now() == c.flip(before));
        c.op();
        EXPECT_TRUE(now() == c.flip(c.flip(before)));
    }
    maptest::LogLines log;
    MapReportOcclusion();
    EXPECT_EQ(log.Count("Occlusion plane rendering is only enabled for Dev. build versions."), 1);
    MapInstall(nullptr);
    for (const auto& c : cases) c.op(), c.op();  // the process-wide switches end as they were
}

// The point lists are the mission data's marker lists, in order; an index
// past the end answers none.
TEST_F(MapViewApiTest, ThePointListsAreTheMissionsMarkers) {
    const uint32_t base = Map()->mission.lists[1].count;
    ArrayAdd(&Map()->mission.lists[1], MapMissionEntry{10, 20, 0, 1});
    ArrayAdd(&Map()->mission.lists[1], MapMissionEntry{-30, 40, 0, 2});
    EXPECT_EQ(MapGetPointListCount(0), Map()->mission.lists[0].count);
    EXPECT_EQ(MapGetPointListCount(2), Map()->mission.lists[2].count);
    ASSERT_EQ(MapGetPointListCount(1), base + 2);
    Vec2 p{};
    ASSERT_TRUE(MapGetListPoint(1, base + 1, &p));
    EXPECT_EQ(p.x, -30.0f);
    EXPECT_EQ(p.y, 40.0f);
    ASSERT_TRUE(MapGetListPoint(1, base, &p));
    EXPECT_EQ(p.x, 10.0f);
    p = Vec2{7, 7};
    EXPECT_FALSE(MapGetListPoint(1, base + 2, &p));
    EXPECT_EQ(p.x, 7.0f);
    EXPECT_DEATH(MapGetPointListCount(3), "MapMission");
    MapInstall(nullptr);
    EXPECT_EQ(MapGetPointListCount(1), 0u);
    EXPECT_FALSE(MapGetListPoint(1, 0, &p));
}

// Over water the shadow pass renders the mirrored world into the water's
// reflection target, clipped at the surface; without water it renders
// nothing; without a map it does nothing.
TEST(MapViewApiWater, TheShadowPassMirrorsTheWorldIntoTheWater) {
    grtest::TestDevice device;
    GrLightResetAll();
    // A device that can draw every technique, the water's reflection too.
    GrDeviceSetProp(nullptr, 0, 10, 800);
    GrDeviceSetProp(nullptr, 0, 11, 600);
    GrDeviceSetProp(nullptr, 0, 19, 0x200 | 0x8000 | 0x80000 | 0x800000);
    GrDeviceSetProp(nullptr, 0, 25, 0x8000000u);
    GrDeviceSetActivePropSet(nullptr, 0);
    const std::vector<uint8_t> data = maptest::Fixture("bloated.map");
    ASSERT_FALSE(data.empty());
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    MapObject* map = MapLoadData(0, u"env.map", data.data(), uint32_t(data.size()), &progress);
    ASSERT_TRUE(map && map->water && map->environment);
    MapInstall(map);
    // Renders into another target, clipped there?
    auto mirrored = [] {
        const size_t from = grtest::executed.size();
        MapDrawShadows(0, nullptr, 1 / 60.0f);
        GrDeviceEndFrame(nullptr);
        bool target = false, clip = false;
        for (size_t i = from; i < grtest::executed.size(); ++i) {
            target = target || grtest::executed[i].opcode == DDI_RENDER_TARGET;
            clip = clip || (target && grtest::executed[i].opcode == DDI_CLIP_PLANES);
        }
        return target && clip;
    };
    Vec3 direction{0, 1, 0};
    map->environment->defaultArea.set.waterLevel = 5000;  // a sea above every hill
    MapUpdate({-3000, -500, -600}, {-3000, 300, 0}, 1 / 60.0f, kUp, &direction);
    ASSERT_TRUE(map->drawFlags & 2) << "water in sight";
    EXPECT_TRUE(mirrored());
    EXPECT_EQ(map->reflection.count, 0u);
    map->drawFlags &= ~2u;  // no water in sight
    EXPECT_FALSE(mirrored());
    MapInstall(nullptr);
    EXPECT_FALSE(mirrored());
    GrLightResetAll();
}
