#include <gtest/gtest.h>

#include <cmath>

#include "Tests/Client/State/CommCliCatch.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapTerrainGrid.h"
#include "Engine/Terrain/Trn.h"
#include "Tests/Ui/Game/Camera/GmCamFixture.h"
#include "Ui/Game/Camera/GmCamController.h"

using camtest::CamFixture;

namespace {

class GmCamControllerTest : public CamFixture {
protected:
    void SetUp() override {
        CamFixture::SetUp();
        Agent(1, 100, 50);
        Focus(1);
        GmCamSetAgent(1);
    }
    static GmCamRig& R() { return *GmCamGetRig(); }
};

// The follow camera looks at the agent's chest (0.92 of its height up) and
// places the eye on the first frame.
TEST_F(GmCamControllerTest, TheFollowCameraFramesTheAgent) {
    const View v = Run(1);
    ASSERT_TRUE(v.produced);
    EXPECT_FLOAT_EQ(v.target.x, 100);
    EXPECT_FLOAT_EQ(v.target.y, 50);
    EXPECT_FLOAT_EQ(v.target.z, -100 - 0.92f * 80);
    EXPECT_NEAR(Dist(v.eye, v.target), 400, 1);
    EXPECT_LT(v.eye.x, 100);  // behind the agent, which faces +x
    EXPECT_FLOAT_EQ(v.fov, kGmCamDefaultFov);
}

// The installed map answers the rig: its terrain grid, and the eye kept
// clear of the flat ground even when the player pitches the camera down
// under the target.
TEST_F(GmCamControllerTest, TheEyeStaysAboveTheInstalledMapsGround) {
    MapTerrainGrid grid{};
    ASSERT_TRUE(MapGetTerrainGrid(&grid));
    EXPECT_EQ(grid.across, 33u);
    EXPECT_EQ(grid.down, 33u);
    EXPECT_FLOAT_EQ(MapGetTerrainSample(5, 7), -100);
    Run(1);
    GmCamDrag(GM_CAM_DRAG_TURN, 0, 2000);  // pitch down to the limit
    ASSERT_LT(R().wantedPitch, -0.9f);
    const View v = Run(240);
    EXPECT_LE(v.eye.z, -100 - 45);
    EXPECT_LT(v.eye.z, v.target.z + 60.5f);
}

// Wheeling in to exactly 25 enters first person (distances 1..2); three
// notches outwards in quick succession leave it, back at 25. The counter
// loses 0.5 a second, so slow notches do not.
TEST_F(GmCamControllerTest, FirstPersonComesAndGoesByTheWheel) {
    Run(1);
    for (int i = 0; i < 3; ++i) GmCamWheel(1);
    EXPECT_FALSE(GmCamIsFirstPerson());
    GmCamWheel(1);
    EXPECT_FLOAT_EQ(R().wantedDistance, 25);
    EXPECT_TRUE(GmCamIsFirstPerson());
    Run(120);
    EXPECT_GE(R().wantedDistance, 1);
    EXPECT_LE(R().wantedDistance, 2);
    EXPECT_LT(R().distance, 2.01f);
    GmCamWheel(1);  // inwards: nothing in first person
    EXPECT_EQ(GmCamGetFirstPersonCounter(), 0);
    GmCamWheel(-1);
    GmCamWheel(-1);
    Run(150);  // two and a half seconds: the counter falls from 2 to 0.75
    EXPECT_NEAR(GmCamGetFirstPersonCounter(), 0.75f, 1e-3);
    GmCamWheel(-1);
    Run(1);
    EXPECT_TRUE(GmCamIsFirstPerson());
    GmCamWheel(-1);
    GmCamWheel(-1);
    Run(1);
    EXPECT_FALSE(GmCamIsFirstPerson());
    Run(60);
    EXPECT_FLOAT_EQ(R().wantedDistance, 25);
    EXPECT_NEAR(R().distance, 25, 0.5f);
}

// Mode 6 ignores drags and the wheel, mode 4 the wheel; the follow camera
// takes both.
TEST_F(GmCamControllerTest, SomeModesIgnoreDragsAndTheWheel) {
    struct Case {
        uint32_t request;
        bool     drags, wheels;
    };
    for (const Case c : {Case{GM_CAM_REQUEST_MOUSE_TURN, true, true}, Case{GM_CAM_REQUEST_MOUSE_WALK, false, false},
                         Case{GM_CAM_REQUEST_STEER, true, false}, Case{GM_CAM_REQUEST_WALK, true, true}}) {
        GmCamReset();
        GmCamSetAgent(1);
        GmCamSetRequest(c.request, 1);
        Run(2);
        const float yaw = R().wantedYaw, distance = R().wantedDistance;
        GmCamDrag(GM_CAM_DRAG_TURN, 200, 0);
        EXPECT_EQ(R().wantedYaw != yaw, c.drags) << c.request;
        GmCamWheel(1);
        EXPECT_EQ(R().wantedDistance != distance, c.wheels) << c.request;
    }
}

// A character carrying buff 2504 is framed from 400..550, 180 higher and
// 150 ahead; the near fade is off while it lasts.
TEST_F(GmCamControllerTest, TheRaisedBuffFramesFromAheadAndAbove) {
    AvViewGet(1)->facingDir = {0, 1};
    GmCamBuffAdded({kGmCamSkillRaised, 0, 12});
    Run(1);
    GmCamWheel(5);  // try to come close
    const View v = Run(240);
    EXPECT_NEAR(v.target.x, 100, 1e-2);
    EXPECT_NEAR(v.target.y, 50 + 150, 1e-2);
    EXPECT_NEAR(v.target.z, -100 - 180, 1e-2);
    EXPECT_GE(Dist(v.eye, v.target), 399);
    EXPECT_LE(Dist(v.eye, v.target), 551);
    // A new controller learns of the buff from the stored hints.
    GmCamSetRequest(GM_CAM_REQUEST_WALK, 1);
    EXPECT_NEAR(Run(240).target.z, -100 - 180, 1e-2);
    GmCamBuffRemoved(12);
    EXPECT_NEAR(Run(240).target.z, -100 - 0.92f * 80, 1e-2);
}

// The observer group camera with nobody near aims 100 above the agent and
// does not lead; an opponent far off leads the view towards it, a far
// agent of the followed agent's own side does not.
TEST_F(GmCamControllerTest, TheGroupCameraLeadsOnlyTowardsDistantOpponents) {
    auto yawAfter = [&](bool far, uint32_t allegiance) {
        GmCamReset();
        AgRemoveAllAgents(1);
        AvShutdown();
        AvInit();
        Agent(1, 100, 50);
        if (far) {
            AgAddInfo i{};
            i.id = 2;
            i.key = 1;
            i.kind = AG_CLIENT_CHARACTER;
            i.radius = 30;
            i.baseSpeed = 200;
            i.allegiance = allegiance;
            i.position = PathPoint{100, 50 + 1500, 0, 0};
            AgAddAgent(i);
            Agent(2, 100, 50 + 1500);
        }
        GmCamSetAgent(1);
        GmCamSetRequest(GM_CAM_REQUEST_OBSERVE_GROUP, 1);
        auto* group = dynamic_cast<CGmCamObserveGroup*>(GmCamGetController());
        EXPECT_NE(group, nullptr);
        Run(600);
        if (group) {
            EXPECT_FLOAT_EQ(group->smoother.lastWanted.x, 100);
            EXPECT_FLOAT_EQ(group->smoother.lastWanted.y, 50);
            EXPECT_FLOAT_EQ(group->smoother.lastWanted.z, -200);
        }
        Vec3 dir;
        GmCamGetViewDirection(&dir, 0);
        return std::atan2(dir.y, dir.x);
    };
    const float alone = yawAfter(false, 0), led = yawAfter(true, 3), friendly = yawAfter(true, 0);
    EXPECT_GT(GmCamWrapAngle(led - alone), 0.05f);
    EXPECT_NEAR(friendly, alone, 1e-4);
}

// The orbit camera circles slowly and stops when the player takes over.
TEST_F(GmCamControllerTest, TheOrbitCameraCirclesUntilTheUserTurns) {
    Run(60);
    GmCamSetRequest(GM_CAM_REQUEST_ORBIT, 1);
    Run(1);
    const float start = R().wantedYaw;
    Run(600);  // ten seconds at 0.04 a second
    EXPECT_NEAR(std::fabs(GmCamWrapAngle(R().wantedYaw - start)), 0.4f, 1e-3);
    EXPECT_FLOAT_EQ(R().minDistance, 150);
    GmCamWheel(1);
    const float stopped = R().wantedYaw;
    Run(60);
    EXPECT_FLOAT_EQ(R().wantedYaw, stopped);
    GmCamSetRequest(GM_CAM_REQUEST_ORBIT, 0);
    EXPECT_FLOAT_EQ(R().minDistance, 25);
}

// The free camera flies by its keys and keeps the rig's own terrain rules
// off while it runs; the terrain builds the farther range (5000 units of
// work a frame, 3000 for the game camera) while it flies.
TEST_F(GmCamControllerTest, TheFreeCameraFliesByItsKeys) {
    ASSERT_TRUE(MapIsLoaded() && MapGetInstalled()->terrain);
    const uint32_t& range = MapGetInstalled()->terrain->update.modeAmount;
    Run(60);
    GmCamSetRequest(GM_CAM_REQUEST_FREE_FLY, 1);
    EXPECT_EQ(R().flags & (GM_CAM_RIG_NO_SIGHT_TEST | GM_CAM_RIG_NO_TERRAIN),
              GM_CAM_RIG_NO_SIGHT_TEST | GM_CAM_RIG_NO_TERRAIN);
    EXPECT_EQ(range, 5000u);
    const View before = Run(1);
    bool handled;
    GmCamFreeFlyKeyDown(87, &handled);  // forwards
    const View after = Run(60);
    GmCamFreeFlyKeyUp(87, &handled);
    Vec3 dir{before.target.x - before.eye.x, before.target.y - before.eye.y, before.target.z - before.eye.z};
    const Vec3 moved{after.target.x - before.target.x, after.target.y - before.target.y,
                     after.target.z - before.target.z};
    EXPECT_GT(moved.x * dir.x + moved.y * dir.y + moved.z * dir.z, 0);
    EXPECT_GT(Dist(after.target, before.target), 30);
    GmCamSetRequest(GM_CAM_REQUEST_FREE_FLY, 0);
    EXPECT_EQ(R().flags & (GM_CAM_RIG_NO_SIGHT_TEST | GM_CAM_RIG_NO_TERRAIN), 0u);
    EXPECT_EQ(range, 3000u);
}

// Key 0 prints the view once per press on chat channel 10, as text 8 with
// the numbers.
TEST_F(GmCamControllerTest, TheFreeCameraPrintsItsViewOncePerPress) {
    CommCliCatch chat;
    GmCamSetRequest(GM_CAM_REQUEST_FREE_FLY, 1);
    Run(10);
    bool handled = true;
    GmCamFreeFlyKeyDown(0, &handled);
    EXPECT_FALSE(handled);
    Run(30);
    GmCamFreeFlyKeyUp(0, &handled);
    Run(1);
    GmCamFreeFlyKeyDown(0, &handled);
    Run(2);
    GmCamFreeFlyKeyUp(0, &handled);
    const auto lines = CommCliCatch::Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].channel, 10u);
    std::u16string text(lines[0].text.begin(), lines[0].text.end());
    EXPECT_NE(text.find(u"TargetPos: ("), std::u16string::npos);
    EXPECT_NE(text.find(u")    Fov: (75)"), std::u16string::npos);
}

// Inverted vertical input turns drags and the turn rate upside down; a
// held turn rate turns the camera every frame.
TEST_F(GmCamControllerTest, TheTurnRateAndInvertedInput) {
    Run(2);
    const float pitch = R().wantedPitch;
    GmCamDrag(GM_CAM_DRAG_TURN, 0, 100);
    EXPECT_NEAR(R().wantedPitch, pitch + 100 * -0.0013962634f, 1e-5);
    GmCamSetInvertY(true);
    GmCamDrag(GM_CAM_DRAG_TURN, 0, 100);
    EXPECT_NEAR(R().wantedPitch, pitch, 1e-5);
    GmCamSetInvertY(false);
    const float yaw = R().wantedYaw;
    GmCamSetTurnRate(0.5f, 0);
    Run(1, 0.01f);
    EXPECT_NEAR(R().wantedYaw, yaw + 0.5f * 0.01f * 1600 * -0.0013962634f, 1e-4);
    EXPECT_LT(R().timers[GM_CAM_TIMER_TURN], 0.02f);
    GmCamSetTurnRate(0, 0);
}

}  // namespace
