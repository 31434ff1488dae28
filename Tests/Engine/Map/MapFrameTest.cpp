// The map object's frame on the headless device: the layer order of the
// camera update and the two passes, the listener, the camera-moved flag, the
// view transform modes, the display options, the cinematic mode and the
// debug switches.
#include "Engine/Map/Map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Zones/ZnInternal.h"

#include "Engine/Env/EnvApi.h"
#include "Engine/Env/MapShore.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapOverlay.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrProgram.h"
#include "Engine/Map/MapEnv.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Props/Props.h"
#include "Engine/Props/SoundLayer.h"
#include "Engine/Terrain/Trn.h"
#include "Tests/Engine/Map/MapSoundRecorder.h"
#include "Engine/Model/Model.h"
#include "Engine/Model/PlaceholderModels.h"
#include "MapTestUtil.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

namespace {

class MapFrameTest : public ::testing::Test {
protected:
    MapFrameTest() {
        GrLightResetAll();
        MsProgress p;
        MsProgressInit(&p, nullptr, 0);
        MapInstall(MapCreate(0, 6144, 6144, &p));
    }
    ~MapFrameTest() override {
        MapInstall(nullptr);
        MapResetOptionsForTest();
        GrLightResetAll();
    }
    MapObject* Map() { return MapGetInstalled(); }
    grtest::TestDevice device;
};

const Vec3 kUp{0, 0, -1};

// Whether the visibility pyramid has every bit set, as after a load: the
// bits past a row's 400 cells are set then and never by an update.
bool EverythingVisible() { return MapGetIndexTable(0, 0, nullptr)[12] == ~0u; }

}  // namespace

TEST_F(MapFrameTest, AFrameDrivesTheLayersInTheirOrder) {
    Vec3 direction{};
    MapUpdate({0, -1000, -500}, {0, 0, 0}, 0.25f, kUp, &direction);
    // The environment's light went to the device as the terrain's light
    // constants, which the programs of its materials read.
    {
        uint32_t count = 0;
        const float* constants = DdiDeviceGetShaderConstants(device.id, &count);
        const uint32_t ambientAt = GrMatConstLookup("lightAmbient"), sumAt = GrMatConstLookup("lightDiffusePlusAmbient");
        ASSERT_GT(count, std::max(ambientAt, sumAt));
        std::vector<float> got(constants, constants + 4 * count);
        MapEnvLight light;
        Vec3 sun;
        EnvGetLight(Map(), &light, &sun);
        const float sunXyz[3] = {sun.x, sun.y, sun.z};
        float ambient[4], sum[4];
        TrnTexSetLightConstants(light.diffuseColour, light.diffuseIntensity, light.ambientColour,
                                light.ambientIntensity, sunXyz, ambient, sum);
        EXPECT_GT(sum[0] + sum[1] + sum[2], 0.0f);  // a light that shows
        for (int ch = 0; ch < 4; ++ch) {
            EXPECT_FLOAT_EQ(got[4 * ambientAt + ch], ambient[ch]) << ch;
            EXPECT_FLOAT_EQ(got[4 * sumAt + ch], sum[ch]) << ch;
        }
    }
    // The shore moved its window onto the map around the eye and ran its clock.
    ASSERT_TRUE(Map()->shore);
    EXPECT_LT(Map()->shore->wx0, Map()->shore->wx1);
    EXPECT_LT(Map()->shore->wy0, Map()->shore->wy1);
    EXPECT_FLOAT_EQ(Map()->shore->clock, 0.25f);
    // The ground cover's windows moved onto the map around the eye.
    ASSERT_TRUE(Map()->zones);
    EXPECT_LT(Map()->zones->grid.levels[4].winX0, Map()->zones->grid.levels[4].winX1);
    EXPECT_FALSE(Map()->zones->grid.dirty);
    EXPECT_EQ(Map()->frame, 1u);
    EXPECT_EQ(Map()->sound->blended.stamp, 1u);  // the sound layer ran its frame
    EXPECT_EQ(Map()->updateFlags, 3u);
    // The first update after the load counts everything as visible.
    EXPECT_TRUE(EverythingVisible());
    EXPECT_NEAR(direction.y, 1000 / std::sqrt(1250000.0f), 1e-3);
    // The empty environment sees no water: the reflection pass does nothing.
    MapDrawReflection(0, nullptr, 0.25f);
    EXPECT_EQ(Map()->reflection.count, 0u);
    Array<Handle> list;
    uint32_t water = 7, fog = 0;
    MapDraw(&list, nullptr, 0.25f, &water, &fog);
    EXPECT_EQ(water, 0u);
    // The environment drew its sky dome and left the global light zone selected.
    const Handle dome = Map()->environment->sky.dome;
    ASSERT_NE(dome, nullptr);
    EXPECT_NE(std::find(list.data, list.data + list.count, dome), list.data + list.count);
    EXPECT_EQ(GrLightZoneGetCurrent(), GrLightZoneGetDefault());

    // The next frame with the same camera: everything counts as visible only
    // after a load or a render view, and the overlays keep their flag.
    HGrTexture texture = GrTexCreateSolid(0xFFFFFFFFu);
    HMapOverlay overlay = MapOverlayCreate(50, 1, &texture, nullptr);
    ASSERT_TRUE(Map()->overlays);
    MapUpdate({0, -1000, -500}, {0, 0, 0}, 0.25f, kUp, &direction);
    EXPECT_FALSE(EverythingVisible());
    EXPECT_FALSE(Map()->overlays->cameraMoved);
    MapUpdate({0, -1000, -400}, {0, 0, 0}, 0.25f, kUp, &direction);
    EXPECT_TRUE(Map()->overlays->cameraMoved);
    EXPECT_EQ(Map()->lastEye[2], -400.0f);
    HandleClose(overlay);
    HandleClose(texture);
}

// The listener stands on the line from the target to the eye, at most 360
// units from the target; in cinematic mode at the eye.
TEST_F(MapFrameTest, TheListenerStandsAtMost360UnitsFromTheTarget) {
    struct Case {
        Vec3 eye, target;
        bool cinematic;
        Vec3 listener;
    } cases[] = {
        {{0, -1000, 0}, {0, 0, 0}, false, {0, -360, 0}},
        {{100, 50, 0}, {100, 350, 0}, false, {100, 50, 0}},
        {{0, 0, -1000}, {0, 0, 0}, true, {0, 0, -1000}},
    };
    for (const auto& c : cases) {
        if (c.cinematic) MapBeginCinematic();
        const MapSoundRecorder sound;
        Vec3 direction{};
        MapUpdate(c.eye, c.target, 0.1f, kUp, &direction);
        const auto& calls = MapSoundRecorder::Calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].what, 'L');
        EXPECT_NEAR(calls[0].position.x, c.listener.x, 0.05f);
        EXPECT_NEAR(calls[0].position.y, c.listener.y, 0.05f);
        EXPECT_NEAR(calls[0].position.z, c.listener.z, 0.05f);
        EXPECT_EQ(calls[1].what, 'U');
        if (c.cinematic) MapEndCinematic();
    }
    EXPECT_FALSE(MapIsCinematic());
}

TEST_F(MapFrameTest, ViewTransformModesRecentreAndMirror) {
    struct Case {
        uint32_t mode;
        Vec3 eye, target;  // what the look-at must see
    } cases[] = {
        {1, {0, 0, -300}, {50, 60, 0}},
        {2, {100, 200, 0}, {150, 260, 300}},
        {4, {100, 200, 350}, {150, 260, 50}},
        {5, {0, 0, 350}, {50, 60, 50}},
    };
    const Vec3 eye{100, 200, -300}, target{150, 260, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        MapSetViewTransform(c.mode, eye, target, kUp, 25);
        const GrTransMatrix got = *GrTransGetTop(1);
        GrTransIdentity(1);
        GrTransLookAt(1, c.eye, c.target, kUp);
        const GrTransMatrix want = *GrTransGetTop(1);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(got.m[r][k], want.m[r][k], 1e-3) << r << k;
    }
    EXPECT_DEATH(MapSetViewTransform(0, eye, target, kUp, 0), "Map");
}

TEST_F(MapFrameTest, RenderViewUpdatesTwiceAndRestoresTheCamera) {
    Vec3 direction{};
    MapUpdate({0, -1000, -500}, {0, 0, 0}, 0.25f, kUp, &direction);
    MapUpdate({0, -1000, -500}, {0, 0, 0}, 0.25f, kUp, &direction);
    EXPECT_FALSE(EverythingVisible());
    const uint32_t impostors = ModelGetSuppressImpostorCount();
    MapRenderView({5, 5, -50}, {5, 6, -50}, kUp, false);
    // Both updates of the render view start as after a load.
    EXPECT_TRUE(EverythingVisible());
    EXPECT_EQ(Map()->terrain->update.camera[1], -1000.0f);  // the terrain is back at the game camera
    EXPECT_EQ(Map()->lastEye[1], -1000.0f);
    EXPECT_EQ(Map()->reflection.count, 0u);
    EXPECT_EQ(ModelGetSuppressImpostorCount(), impostors);
    EXPECT_EQ(ModelGetOffscreenCount(), 0u);
    EXPECT_EQ(Map()->drawFlags & 1u, 1u);
}

TEST_F(MapFrameTest, DisplayOptions) {
    EXPECT_EQ(MapGetOption(0), 0u);
    EXPECT_EQ(MapGetOption(1), 2u);
    MapSetOption(1, 3);
    EXPECT_EQ(MapGetOption(1), 3u);
    MapSetOption(2, 4);
    EXPECT_EQ(MapGetOption(2), 4u);
    MapSetOption(9, 1);  // nothing
    // High detail raises the two model counters once, and lowers them once.
    const uint32_t full = ModelGetForceFullDetailCount(), impostors = ModelGetSuppressImpostorCount();
    MapSetOption(3, 5);
    MapSetOption(3, 1);
    EXPECT_EQ(ModelGetForceFullDetailCount(), full + 1);
    EXPECT_EQ(ModelGetSuppressImpostorCount(), impostors + 1);
    MapSetOption(3, 0);
    EXPECT_EQ(ModelGetForceFullDetailCount(), full);
    EXPECT_EQ(ModelGetSuppressImpostorCount(), impostors);
    EXPECT_DEATH(MapGetOption(3), "Map");
    // The options come from the preferences file: values out of range are
    // clamped and logged.
    {
        maptest::LogLines log;
        MapSetOption(1, 4);
        MapSetOption(2, 5);
        EXPECT_EQ(MapGetOption(1), 3u);
        EXPECT_EQ(MapGetOption(2), 4u);
        EXPECT_EQ(log.Count("out of range"), 2);
    }
    // With option 0 at 1 the visibility debug view follows the frame.
    MapSetOption(0, 1);
    Vec3 direction{};
    MapUpdate({1, 2, 3}, {1, 3, 3}, 0, kUp, &direction);
    EXPECT_TRUE(MapVisDebugExists());
    MapVisDebugRelease();
}

TEST_F(MapFrameTest, CinematicModeAndDebugSwitches) {
    MapBeginCinematic();
    EXPECT_TRUE(MapIsCinematic());
    // The cinematic keeps the blended ambient sounds alone.
    EXPECT_EQ(Map()->sound->exclusive.enabled, 0);
    EXPECT_EQ(Map()->sound->blended.enabled, 1);
    // The props stop fading for the cinematic and fade again after it.
    EXPECT_EQ(Map()->props->fadeOff, 1u);
    EXPECT_TRUE(Map()->zones->grid.occlusionFadeOff);
    MapEndCinematic();
    EXPECT_EQ(Map()->props->fadeOff, 0u);
    EXPECT_FALSE(Map()->zones->grid.occlusionFadeOff);
    EXPECT_EQ(Map()->sound->exclusive.enabled, 1);
    for (uint32_t i = 1; i <= 7; ++i) {
        MapCyclePropDebug();
        EXPECT_EQ(MapGetPropDebug(), i % 7);
    }
    maptest::LogLines log;
    MapShowOcclusionPlanes();
    EXPECT_EQ(log.Count("Occlusion plane rendering is only enabled for Dev. build versions."), 1);
    MapInstall(nullptr);
    MapEndCinematic();  // nothing without a map
    EXPECT_DEATH(MapBeginCinematic(), "Map");
}

TEST_F(MapFrameTest, EnvironmentLightByMode) {
    // Fireworks put night values into the default set; the current set
    // keeps the applied ones until the next update.
    const char16_t* particles[4] = {u"p0", u"p1", u"p2", u"p3"};
    MapEnvBeginFireworks(particles, nullptr, u"bang", 0);
    MapEnvLight light;
    MapGetEnvLight(0, &light);
    EXPECT_EQ(light.ambientColour[1], 200);
    EXPECT_FLOAT_EQ(light.diffuseIntensity, 0.8f);
    MapGetEnvLight(1, &light);
    EXPECT_EQ(light.ambientColour[1], 116);
    EXPECT_FLOAT_EQ(light.ambientIntensity, 0.2f);
    MapEnvEndFireworks();
    EXPECT_DEATH(MapGetEnvLight(2, &light), "Map");
    MapInstall(nullptr);
    EXPECT_DEATH(MapGetEnvLight(0, &light), "Map");
}

// The fixture map's zone grows its ground cover around the eye: the frame
// lists it for both passes and the passes draw it.
TEST(MapFrameZones, TheFixtureMapsGroundCoverIsListedForBothPasses) {
    grtest::TestDevice device;
    GrLightResetAll();
    const std::vector<uint8_t> image = maptest::Fixture("bloated.map");
    MsProgress p;
    MsProgressInit(&p, nullptr, 0);
    MapObject* map = MapLoadData(0, u"maps/test.map", image.data(), uint32_t(image.size()), &p);
    ASSERT_TRUE(map);
    MapInstall(map);
    Vec3 direction{};
    MapUpdate({0, -1000, -500}, {0, 0, 0}, 0.25f, kUp, &direction);
    const ZnGrid& g = map->zones->grid;
    EXPECT_GT(g.viewList.count, 10u);
    EXPECT_GT(g.reflList.count, 10u);
    for (const ZnInstance* i : g.viewList) EXPECT_EQ(i->level, 2);
    Array<Handle> list;
    uint32_t water = 0, fog = 0;
    MapDrawReflection(0, nullptr, 0.25f);
    MapDraw(&list, nullptr, 0.25f, &water, &fog);
    uint32_t stamped = 0;
    for (const ZnInstance* i : g.viewList) stamped += i->frame == map->frame;
    EXPECT_GT(stamped, 10u);
    // Walking the eye across the map streams the windows and keeps drawing.
    for (int i = 1; i <= 20; ++i) {
        MapUpdate({float(i) * 150.0f, -1000.0f + float(i) * 60.0f, -500}, {0, 0, 0}, 0.25f, kUp, &direction);
        MapDraw(&list, nullptr, 0.25f, &water, &fog);
    }
    EXPECT_EQ(g.levels[0].winX0, 28 - 24);  // the eye at cell 31: its block starts at 28
    MapInstall(nullptr);
    MapResetOptionsForTest();
    GrLightResetAll();
}
