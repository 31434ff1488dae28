#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Client/State/CharCliCamera.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Tests/Ui/Game/Camera/GmCamFixture.h"
#include "Ui/Game/Camera/GmCamController.h"

using camtest::CamFixture;

namespace {

class GmCamTest : public CamFixture {};

// The mode is the mode of the first set request in priority order; requests
// 5 and 9 choose none.
TEST_F(GmCamTest, TheHighestPriorityRequestChoosesTheMode) {
    struct Case {
        std::vector<uint32_t> set;
        int32_t mode;
    };
    const Case cases[] = {
        {{}, GM_CAM_MODE_FOLLOW},
        {{GM_CAM_REQUEST_CINEMATIC, GM_CAM_REQUEST_FREE_FLY}, GM_CAM_MODE_FREE_FLY},
        {{GM_CAM_REQUEST_OBSERVE, GM_CAM_REQUEST_OBSERVE_GROUP}, GM_CAM_MODE_OBSERVE_GROUP},
        {{GM_CAM_REQUEST_CINEMATIC, GM_CAM_REQUEST_OBSERVE}, GM_CAM_MODE_OBSERVE},
        {{GM_CAM_REQUEST_ORBIT, GM_CAM_REQUEST_CINEMATIC}, GM_CAM_MODE_CINEMATIC},
        {{GM_CAM_REQUEST_PAIR, GM_CAM_REQUEST_ORBIT}, GM_CAM_MODE_ORBIT},
        {{GM_CAM_REQUEST_MOUSE_WALK, GM_CAM_REQUEST_PAIR}, GM_CAM_MODE_PAIR},
        {{GM_CAM_REQUEST_STEER, GM_CAM_REQUEST_MOUSE_WALK}, GM_CAM_MODE_MOUSE_WALK},
        {{GM_CAM_REQUEST_WALK, GM_CAM_REQUEST_STEER}, GM_CAM_MODE_STEER},
        {{GM_CAM_REQUEST_WALK}, GM_CAM_MODE_WALK},
        {{GM_CAM_REQUEST_MOUSE_TURN}, GM_CAM_MODE_FOLLOW},
        {{GM_CAM_REQUEST_OUTPOST}, GM_CAM_MODE_FOLLOW},
    };
    for (const Case& c : cases) {
        GmCamReset();
        for (uint32_t r : c.set) GmCamSetRequest(r, 1);
        EXPECT_EQ(GmCamGetMode(), c.mode) << c.set.size();
        for (uint32_t r : c.set) EXPECT_EQ(GmCamGetRequest(r), 1);
    }
    // Clearing the winner hands the mode to the next request.
    GmCamReset();
    GmCamSetRequest(GM_CAM_REQUEST_FREE_FLY, 1);
    GmCamSetRequest(GM_CAM_REQUEST_CINEMATIC, 1);
    GmCamSetRequest(GM_CAM_REQUEST_FREE_FLY, 0);
    EXPECT_EQ(GmCamGetMode(), GM_CAM_MODE_CINEMATIC);
}

TEST_F(GmCamTest, OnlyAModeChangeOrANewAgentMakesANewController) {
    Agent(5, 0, 0);
    GmCamSetAgent(5);
    const uint32_t made = GmCamGetControllerCount();
    ASSERT_NE(GmCamGetController(), nullptr);
    GmCamSetRequest(GM_CAM_REQUEST_WALK, 1);
    EXPECT_EQ(GmCamGetControllerCount(), made + 1);
    GmCamSetRequest(GM_CAM_REQUEST_WALK, 1);       // the request that already decides
    GmCamSetRequest(GM_CAM_REQUEST_MOUSE_TURN, 1);  // a request that chooses no mode
    EXPECT_EQ(GmCamGetControllerCount(), made + 1);
    GmCamSetAgent(5);
    EXPECT_EQ(GmCamGetControllerCount(), made + 2);
}

// After a reset no controller exists, and observer modes without an agent
// or a marker make none: the update writes nothing.
TEST_F(GmCamTest, WithoutAControllerTheUpdateWritesNothing) {
    const Vec3 sentinel{7, 8, 9};
    for (uint32_t request : {GM_CAM_REQUEST_OUTPOST, GM_CAM_REQUEST_OBSERVE, GM_CAM_REQUEST_OBSERVE_GROUP}) {
        GmCamReset();
        GmCamSetRequest(request, 1);
        EXPECT_EQ(GmCamGetController(), nullptr) << request;
        Vec3 eye = sentinel, target = sentinel;
        float fov = 3;
        EXPECT_FALSE(GmCamUpdate(0.1f, &eye, &target, &fov));
        EXPECT_EQ(eye.x, 7);
        EXPECT_EQ(target.z, 9);
        EXPECT_EQ(fov, 3);
    }
}

// A free-fly camera without a valid camera agent produces no view.
TEST_F(GmCamTest, TheFreeFlyCameraNeedsAValidAgent) {
    GmCamSetRequest(GM_CAM_REQUEST_FREE_FLY, 1);
    ASSERT_NE(GmCamGetController(), nullptr);
    EXPECT_FALSE(Run(3).produced);
    Agent(9, 100, 100);
    GmCamSetAgent(9);
    EXPECT_EQ(GmCamGetMode(), GM_CAM_MODE_FREE_FLY);
    EXPECT_TRUE(Run(3).produced);
}

// The observer cameras watch a marker when there is no agent; a marker the
// character client does not hold (its id comes from the server) is logged
// and the camera keeps looking where it looked.
TEST_F(GmCamTest, AnUnknownObserverMarkerKeepsTheView) {
    Agent(1, 300, 200);
    GmCamSetAgent(1);
    const View before = Run(30);
    for (uint32_t request : {GM_CAM_REQUEST_OBSERVE, GM_CAM_REQUEST_OBSERVE_GROUP}) {
        avscene::g_errors.clear();
        GmCamSetRequest(request, 1);
        GmCamSetMarker(99);
        EXPECT_EQ(GmCamGetAgent(), 0u);
        EXPECT_EQ(GmCamGetMarker(), 99u);
        ASSERT_NE(GmCamGetController(), nullptr);
        EXPECT_EQ(avscene::ErrorsWith("marker 99 is unknown"), 1u);
        const View v = Run(60);
        EXPECT_TRUE(v.produced);
        EXPECT_LT(std::hypot(v.target.x - before.target.x, v.target.y - before.target.y), 1);
        GmCamSetRequest(request, 0);
        GmCamSetAgent(1);
    }
}

class GmCamCinematicTest : public CamFixture {
protected:
    void SetUp() override {
        CamFixture::SetUp();
        Agent(3, 0, 0);
        Focus(3);
        GmCamSetAgent(3);
        GmCamSetRequest(GM_CAM_REQUEST_CINEMATIC, 1);
        ASSERT_EQ(GmCamGetMode(), GM_CAM_MODE_CINEMATIC);
    }
    void TearDown() override {
        CiCliPlaceholderSetCamera({-400, 0, -160}, {0, 0, -80}, kGmCamDefaultFov, 0);
        CharCliSetCameraInside(false);
        CamFixture::TearDown();
    }
    // The cinematic camera placed at once (no blend): the output is the
    // placement.
    static View Place(const Vec3& eye, const Vec3& target, float fov = 1.0f, uint32_t flags = 0) {
        CiCliPlaceholderSetCamera(eye, target, fov, flags);
        return Run(1);
    }
};

// The followed character fades out while the eye is nearer than 65 to the
// target, completely within 55, where the character client gets the mark.
TEST_F(GmCamCinematicTest, TheFocusAgentFadesWhenTheCameraComesClose) {
    struct Case {
        float    distance;
        uint32_t agent;
        uint8_t  alpha;
        bool     inside;
    };
    for (const Case c : {Case{80, 0, 255, false}, Case{64, 3, 230, false}, Case{60, 3, 128, false},
                         Case{55, 3, 0, true}, Case{30, 3, 0, true}, Case{65, 0, 255, false}}) {
        const View v = Place({-c.distance, 0, -150}, {0, 0, -150});
        ASSERT_TRUE(v.produced);
        EXPECT_EQ(GmCamGetFadedAgent(), c.agent) << c.distance;
        EXPECT_EQ(GmCamGetFadedAlpha(), c.alpha) << c.distance;
        EXPECT_EQ(AvViewGet(3)->maxAlpha, c.alpha) << c.distance;
        EXPECT_EQ(CharCliIsCameraInside(), c.inside) << c.distance;
    }
}

// A raised character (buff 2504) is never faded; removing the buff fades
// it again.
TEST_F(GmCamCinematicTest, TheRaisedBuffStopsTheNearFade) {
    GmCamBuffAdded({kGmCamSkillRaised, 0, 77});
    Place({-30, 0, -150}, {0, 0, -150});
    EXPECT_EQ(GmCamGetFadedAgent(), 0u);
    EXPECT_EQ(AvViewGet(3)->maxAlpha, 255);
    GmCamBuffRemoved(77);
    Place({-30, 0, -150}, {0, 0, -150});
    EXPECT_EQ(GmCamGetFadedAgent(), 3u);
    EXPECT_EQ(AvViewGet(3)->maxAlpha, 0);
}

// A reset gives the faded character its full opacity back.
TEST_F(GmCamCinematicTest, AResetShowsTheFadedAgentAgain) {
    Place({-30, 0, -150}, {0, 0, -150});
    ASSERT_EQ(AvViewGet(3)->maxAlpha, 0);
    GmCamReset();
    EXPECT_EQ(AvViewGet(3)->maxAlpha, 255);
    EXPECT_FALSE(CharCliIsCameraInside());
    EXPECT_EQ(GmCamGetFadedAgent(), 0u);
}

// An eye straight above (or below) the target has no direction: the last
// good view is given instead.
TEST_F(GmCamCinematicTest, AViewStraightDownGivesTheLastGoodView) {
    const View good = Place({-300, 20, -400}, {0, 0, -150});
    const View down = Place({0, 0, -600}, {0, 0, -150});
    EXPECT_EQ(down.eye.x, good.eye.x);
    EXPECT_EQ(down.eye.z, good.eye.z);
    EXPECT_EQ(down.target.y, good.target.y);
}

// The cinematic's field of view is data: one that is not a positive number
// is replaced by the default and logged, once per cinematic camera.
TEST_F(GmCamCinematicTest, ABadCinematicFieldOfViewBecomesTheDefault) {
    const float inf = std::numeric_limits<float>::infinity();
    for (float fov : {0.0f, -1.0f, std::nanf(""), inf, -inf}) {
        avscene::g_errors.clear();
        GmCamSetRequest(GM_CAM_REQUEST_CINEMATIC, 0);
        GmCamSetRequest(GM_CAM_REQUEST_CINEMATIC, 1);
        View v = Place({-300, 0, -300}, {0, 0, -150}, fov);
        ASSERT_TRUE(v.produced);
        EXPECT_FLOAT_EQ(v.fov, kGmCamDefaultFov) << fov;
        v = Place({-300, 0, -300}, {0, 0, -150}, fov);
        EXPECT_FLOAT_EQ(v.fov, kGmCamDefaultFov) << fov;
        EXPECT_EQ(avscene::ErrorsWith("field of view"), 1u) << fov;
    }
    EXPECT_FLOAT_EQ(Place({-300, 0, -300}, {0, 0, -150}, 0.5f).fov, 0.5f);
}

// The cinematic's end clears request 0 after the frame it was reported in,
// and the follow camera takes over.
TEST_F(GmCamCinematicTest, AFinishedCinematicCameraClearsItsRequest) {
    const View v = Place({-300, 0, -300}, {0, 0, -150}, 1.0f, 1);
    EXPECT_TRUE(v.produced);
    EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_CINEMATIC), 0);
    EXPECT_EQ(GmCamGetMode(), GM_CAM_MODE_FOLLOW);
    EXPECT_TRUE(Run(2).produced);
}

TEST_F(GmCamTest, TheCameraAgentLeavingMakesAFollowCameraOutsideCinematics) {
    Agent(4, 0, 0);
    GmCamSetAgent(4);
    GmCamSetRequest(GM_CAM_REQUEST_ORBIT, 1);
    uint32_t made = GmCamGetControllerCount();
    GmCamAgentRemoved(8);  // not the camera's agent
    EXPECT_EQ(GmCamGetAgent(), 4u);
    EXPECT_EQ(GmCamGetControllerCount(), made);
    GmCamAgentRemoved(4);
    EXPECT_EQ(GmCamGetAgent(), 0u);
    EXPECT_EQ(GmCamGetControllerCount(), made + 1);
    EXPECT_NE(dynamic_cast<CGmCamFollow*>(GmCamGetController()), nullptr);
    // In a cinematic the cinematic camera stays.
    GmCamSetAgent(4);
    GmCamSetRequest(GM_CAM_REQUEST_CINEMATIC, 1);
    made = GmCamGetControllerCount();
    GmCamAgentRemoved(4);
    EXPECT_EQ(GmCamGetControllerCount(), made);
    EXPECT_NE(dynamic_cast<CGmCamCinematic*>(GmCamGetController()), nullptr);
}

TEST_F(GmCamTest, TheLookAtTargetTogglesAndNeverIsTheCameraAgent) {
    Agent(4, 0, 0);
    GmCamSetAgent(4);
    struct Case {
        uint32_t agent, lookAt;
        bool     remade;
    };
    for (const Case c : {Case{0, 0, false}, Case{4, 0, false}, Case{6, 6, true}, Case{6, 0, true}, Case{6, 6, true},
                         Case{7, 7, true}, Case{4, 0, true}, Case{0, 0, false}}) {
        const uint32_t made = GmCamGetControllerCount();
        GmCamToggleLookAt(c.agent);
        EXPECT_EQ(GmCamGetLookAt(), c.lookAt) << c.agent;
        EXPECT_EQ(GmCamGetControllerCount(), made + (c.remade ? 1 : 0)) << c.agent;
    }
}

// Shakes from a source fade by 0.0032 per unit of distance from the focus
// agent: 3-D to a source agent, 2-D to a point.
TEST_F(GmCamTest, ADistantShakeSourceShakesLess) {
    Agent(1, 0, 0);
    Make(2, 1000, 0, -100);
    Make(3, 300, 0, -500);  // 500 away in 3-D, 300 across the ground
    Focus(1);
    struct Case {
        uint32_t agent;
        float    x, y;
        bool     shakes;
    };
    for (const Case c : {Case{2, 0, 0, false}, Case{3, 0, 0, true}, Case{0, 1000, 0, false}, Case{0, 600, 800, false},
                         Case{0, 300, 400, true}}) {
        GmCamReset();
        if (c.agent) GmCamShakeFromAgent(3, 2, c.agent);
        else GmCamShakeFromPoint(3, 2, c.x, c.y);
        EXPECT_EQ(GmCamGetShakeTime() > 0, c.shakes) << c.agent << " " << c.x;
    }
    // A shake runs out with the frames, and shakes the view while it runs.
    GmCamReset();
    GmCamSetAgent(1);
    const View still = Run(120);
    GmCamShake(20, 0.5f);
    const View shaken = Run(1);
    EXPECT_TRUE(shaken.eye.x != still.eye.x || shaken.eye.y != still.eye.y || shaken.eye.z != still.eye.z);
    Run(40);
    EXPECT_EQ(GmCamGetShakeTime(), 0.0f);
}

// A noise shake's period comes from cinematic data: a period that is not a
// positive number is refused (logged) and a plain shake runs instead.
TEST_F(GmCamTest, ANoiseShakeWithoutAPeriodBecomesAPlainShake) {
    Agent(1, 0, 0);
    GmCamSetAgent(1);
    for (float period : {0.0f, -0.5f, std::nanf("")}) {
        avscene::g_errors.clear();
        GmCamShakeNoise(10, period, 1);
        EXPECT_EQ(avscene::ErrorsWith("noise shake"), 1u);
        EXPECT_EQ(GmCamGetShakeTime(), 1.0f);
        EXPECT_TRUE(Run(5).produced);
    }
    GmCamShakeNoise(10, 1e-6f, 1);  // tiny period: many steps in one frame
    EXPECT_TRUE(Run(5).produced);
}

TEST_F(GmCamTest, FreeFlyKeysSetAndClearTheirBits) {
    struct Case {
        uint32_t code, afterDown;
        bool     downHandled;
        uint32_t afterUp;
        bool     upHandled;
    };
    // Each from an empty state; a second press of the opposite key shows
    // the clear.
    const Case cases[] = {
        {87, 0x1, true, 0, true},      {83, 0x2, true, 0, true},      {65, 0x4, true, 0, true},
        {68, 0x8, true, 0, true},      {81, 0x80, true, 0, true},     {69, 0x100, true, 0, true},
        {50, 0x200, true, 0, true},    {90, 0x400, true, 0, true},    {27, 0x10, true, 0, true},
        {26, 0x20, true, 0, true},     {0, 0x40, false, 0, false},    {7, 0, true, 0, false},
        {8, 0, true, 0, false},        {91, 0, false, 0, false},      {40, 0, false, 0, false},
    };
    for (const Case& c : cases) {
        GmCamResetGlobalsForTest();
        bool handled = false;
        GmCamFreeFlyKeyDown(c.code, &handled);
        EXPECT_EQ(GmCamGetFreeFlyKeys(), c.afterDown) << c.code;
        EXPECT_EQ(handled, c.downHandled) << c.code;
        GmCamFreeFlyKeyUp(c.code, &handled);
        EXPECT_EQ(GmCamGetFreeFlyKeys(), c.afterUp) << c.code;
        EXPECT_EQ(handled, c.upHandled) << c.code;
    }
    GmCamResetGlobalsForTest();
    bool handled;
    for (uint32_t code : {87u, 83u, 65u, 68u, 81u, 69u, 50u, 90u, 27u, 26u}) GmCamFreeFlyKeyDown(code, &handled);
    EXPECT_EQ(GmCamGetFreeFlyKeys(), 0x2u | 0x8u | 0x100u | 0x400u | 0x20u);
    GmCamFreeFlyKeyDown(7, &handled);
    EXPECT_FLOAT_EQ(GmCamGetFreeFlySpeedScale(), 0.75f);
    GmCamFreeFlyKeyDown(8, &handled);
    GmCamFreeFlyKeyDown(8, &handled);
    EXPECT_FLOAT_EQ(GmCamGetFreeFlySpeedScale(), 0.75f * 1.3333334f * 1.3333334f);
}

TEST_F(GmCamTest, SettingsAndTheirLimits) {
    GmCamSetFieldOfView(90);
    EXPECT_EQ(GmCamGetFieldOfView(), 90.0f);
    GmCamReset();
    EXPECT_FLOAT_EQ(GmCamGetRig()->fov.current, 90 * 0.017453292f);
    struct Case {
        float given, kept;
    };
    for (const Case c : {Case{1.5f, 1.5f}, Case{0.001f, 0.001f}, Case{0, 0.001f}, Case{-2, 0.001f}}) {
        GmCamSetRotationSpeed(c.given);
        EXPECT_FLOAT_EQ(GmCamGetRotationSpeed(), c.kept) << c.given;
    }
    GmCamSetFreeLook(true);
    EXPECT_TRUE(GmCamIsFreeLook());
    GmCamSetFreeLook(false);
    EXPECT_FALSE(GmCamIsFreeLook());
}

// The look-back view mirrors the eye across the target; it is refused
// while the free camera runs.
TEST_F(GmCamTest, LookingBackMirrorsTheEye) {
    Agent(1, 0, 0);
    GmCamSetAgent(1);
    const View ahead = Run(60);
    GmCamSetLookBack(true);
    Vec3 eye, target;
    float fov;
    GmCamGetView(&eye, &target, &fov);
    EXPECT_NEAR(eye.x - target.x, -(ahead.eye.x - ahead.target.x), 1e-3);
    EXPECT_NEAR(eye.y - target.y, -(ahead.eye.y - ahead.target.y), 1e-3);
    GmCamSetLookBack(false);
    GmCamSetRequest(GM_CAM_REQUEST_FREE_FLY, 1);
    GmCamSetLookBack(true);
    Vec3 dir;
    GmCamGetViewDirection(&dir, 0);
    GmCamGetView(&eye, &target, &fov);
    EXPECT_NEAR(eye.x - target.x, ahead.eye.x - ahead.target.x, 1e-3);  // not mirrored
    EXPECT_FLOAT_EQ(dir.x, target.x - eye.x);
}

TEST_F(GmCamTest, TheDefaultEyeStandsBehindAndAbove) {
    Vec3 eye, target;
    GmCamDefaultEye(100, 200, 0, &eye, &target);
    EXPECT_FLOAT_EQ(target.z, -180);
    EXPECT_NEAR(eye.x, 100 - 400 * std::cos(0.224f), 1e-3);
    EXPECT_FLOAT_EQ(eye.y, 200);
    EXPECT_NEAR(eye.z, -180 - 400 * std::sin(0.224f), 1e-3);
}

// Special buffs (on the three maps that have them) ask for the pair
// camera; the hint is dropped with the buff.
TEST_F(GmCamTest, SpecialBuffsRaiseThePairRequestOnTheirMaps) {
    struct Case {
        uint32_t map, skill;
        bool     special;
    };
    for (const Case c : {Case{686, 2310, true}, Case{687, 2327, true}, Case{688, 2401, true}, Case{688, 2408, true},
                         Case{686, 2410, true}, Case{686, 2409, false}, Case{686, 2328, false}, Case{685, 2310, false},
                         Case{689, 2410, false}}) {
        MsCliTestSetMap(c.map);
        GmCamReset();
        GmCamBuffAdded({c.skill, 0, 40});
        EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_PAIR), c.special ? 1 : 0) << c.map << " " << c.skill;
        GmCamBuffRemoved(41);  // unknown: nothing happens
        EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_PAIR), c.special ? 1 : 0);
        GmCamBuffRemoved(40);
        EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_PAIR), 0);
    }
    MsCliTestSetMap(MSCLI_NO_MAP);
}

}  // namespace
