#include <gtest/gtest.h>

#include <cmath>

#include "Tests/Ui/Game/Camera/GmCamTestWorld.h"
#include "Ui/Game/Camera/GmCamRig.h"

namespace {

constexpr float kDt = 1.0f / 60;

float Dist(const Vec3& a, const Vec3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// A rig after a reset, looking along +x at the target.
struct Rig {
    GmCamRig r;
    Rig() { GmCamRigReset(&r); }
    void Step(const Vec3& p, float rate = 6, uint32_t frames = 1, float dt = kDt) {
        for (uint32_t i = 0; i < frames; ++i) GmCamRigUpdate(&r, dt, rate, p, {1, 0}, 1.0f);
    }
    // Where eye A would be without terrain, blockers or smoothing.
    Vec3 FreeEye(const Vec3& t) const {
        return {t.x - r.distance * std::cos(r.pitch) * std::cos(r.yaw),
                t.y - r.distance * std::cos(r.pitch) * std::sin(r.yaw), t.z - r.distance * std::sin(r.pitch)};
    }
};

// The distance curve: the near pitch up to the near distance, the far
// pitch from the far distance on, and a 0.35 power law between.
TEST(GmCamRigCurve, RunsFromTheNearToTheFarPitch) {
    GmCamRig rig;
    struct Case {
        float distance, pitch;
    };
    const float span = std::pow(876.0f, 0.35f) - 1;
    for (const Case c : {Case{0, -0.3926991f}, Case{25, -0.3926991f}, Case{900, 0.5235988f}, Case{2000, 0.5235988f},
                         Case{400, -0.3926991f + (std::pow(376.0f, 0.35f) - 1) / span * (0.5235988f + 0.3926991f)}})
        EXPECT_NEAR(GmCamRigCurvePitch(&rig, c.distance), c.pitch, 1e-6) << c.distance;
}

// Rate 6 after 0.7 comes back with a time constant of about one second;
// any other rate applies at once.
TEST(GmCamRigUpdate, TheDefaultRateReturnsSlowlyOthersApplyAtOnce) {
    camworld::Use world;
    Rig rig;
    rig.Step({0, 0, -200}, 0.7f);
    EXPECT_FLOAT_EQ(rig.r.followRate, 0.7f);
    rig.Step({0, 0, -200}, 6, 60);
    EXPECT_NEAR(rig.r.followRate, 6 - 5.3f * std::exp(-1.0f), 0.1f);
    rig.Step({0, 0, -200}, 8);
    EXPECT_FLOAT_EQ(rig.r.followRate, 8);
}

// A target jumping 500 or more (a teleport) moves the camera at once;
// a smaller jump glides.
TEST(GmCamRigUpdate, ATeleportMovesTheCameraAtOnce) {
    camworld::Use world;
    struct Case {
        float jump;
        bool  snaps;
    };
    for (const Case c : {Case{600, true}, Case{500, true}, Case{400, false}}) {
        Rig rig;
        rig.Step({0, 0, -200}, 6, 30);
        rig.Step({c.jump, 0, -200});
        EXPECT_EQ(rig.r.target.current.x == c.jump, c.snaps) << c.jump;
        EXPECT_GT(rig.r.target.current.x, 0) << c.jump;
    }
}

TEST(GmCamRigOps, PitchAndDistanceStayInTheirRanges) {
    Rig rig;
    GmCamRigAddWantedPitch(&rig.r, 2, false);
    EXPECT_FLOAT_EQ(rig.r.wantedPitch, 0.9424779f);
    EXPECT_EQ(rig.r.kind, uint32_t(GM_CAM_RIG_KIND_FREE));
    GmCamRigAddWantedPitch(&rig.r, -5, true);
    EXPECT_FLOAT_EQ(rig.r.wantedPitch, -0.9424779f);
    EXPECT_FLOAT_EQ(rig.r.pitch, -0.9424779f);
    GmCamRigAddWantedDistance(&rig.r, 5000, false);
    EXPECT_FLOAT_EQ(rig.r.wantedDistance, 900);
    EXPECT_FLOAT_EQ(rig.r.distance, 400);  // not snapped
    GmCamRigAddWantedDistance(&rig.r, -5000, true);
    EXPECT_FLOAT_EQ(rig.r.distance, 25);
    // Yaw wraps into -pi..pi; without a snap the current yaw is only moved
    // by whole turns to lie within pi of the wanted one.
    rig.r.yaw = 3.0f;
    GmCamRigSetWantedYaw(&rig.r, 3.0f + 0.5f, false);
    EXPECT_NEAR(rig.r.wantedYaw, 3.5f - 6.2831853f, 1e-5);
    EXPECT_NEAR(rig.r.yaw, 3.0f - 6.2831853f, 1e-5);
}

// A hill between the target and the camera raises the camera's pitch;
// with flag bit 4 it does not.
TEST(GmCamRigUpdate, AHillBehindTheTargetRaisesTheCamera) {
    const Vec3 p{0, 0, -180};
    Rig flat;
    {
        camworld::Use world;
        flat.Step(p, 6, 120);
    }
    camworld::World hill;
    hill.hillX = -250;
    hill.hillHeight = 300;
    hill.hillRadius = 120;
    camworld::Use world(hill);
    Rig raised;
    raised.Step(p, 6, 120);
    EXPECT_LT(raised.r.eye.current.z, flat.r.eye.current.z - 50);
    EXPECT_NEAR(Dist(raised.r.eye.current, raised.r.target.current), raised.r.distance, 1);
    Rig unlimited;
    unlimited.r.flags |= GM_CAM_RIG_NO_TERRAIN | GM_CAM_RIG_NO_SIGHT_TEST;
    unlimited.Step(p, 6, 120);
    EXPECT_NEAR(unlimited.r.eye.current.z, flat.r.eye.current.z, 1e-3);
}

// With the sight line blocked half way, eye A ends half way (the first
// update places the eye without smoothing).
TEST(GmCamRigUpdate, ABlockedSightLineBringsTheEyeIn) {
    const Vec3 p{0, 0, -180};
    camworld::Use probe;
    Rig free;
    free.Step(p);
    const Vec3 t = free.r.target.current, full = free.r.eye.current;
    camworld::World blocked;
    blocked.wall = (t.x + full.x) / 2;
    camworld::Use world(blocked);
    Rig rig;
    rig.Step(p);
    EXPECT_NEAR(rig.r.eye.current.x, (t.x + full.x) / 2, 1e-3);
    EXPECT_NEAR(rig.r.eye.current.z, (t.z + full.z) / 2, 1e-3);
    // Close to the target (55 or less) the line is not tested.
    Rig nearRig;
    GmCamRigAddWantedDistance(&nearRig.r, -400, true);
    nearRig.Step(p);
    EXPECT_NEAR(nearRig.r.eye.current.x, nearRig.FreeEye(nearRig.r.target.current).x, 1e-3);
}

// An eye inside a hill is lifted until a sphere of 50 around it clears the
// ground; flag bit 2 leaves it where it is.
TEST(GmCamRigUpdate, TheEyeIsLiftedAboveTheTerrain) {
    camworld::World hill;
    hill.hillX = -380;
    hill.hillHeight = 400;
    hill.hillRadius = 500;
    camworld::Use world(hill);
    const Vec3 p{0, 0, -180};
    Rig inside;
    inside.r.flags |= GM_CAM_RIG_NO_TERRAIN | GM_CAM_RIG_NO_SIGHT_TEST;
    inside.Step(p);
    const Vec3 e0 = inside.r.eye.current;
    ASSERT_GT(e0.z, camworld::Ground(e0.x, e0.y));  // under the ground
    Rig lifted;
    lifted.r.flags |= GM_CAM_RIG_NO_TERRAIN;
    lifted.Step(p);
    const Vec3 e = lifted.r.eye.current;
    EXPECT_EQ(e.x, e0.x);
    EXPECT_EQ(e.y, e0.y);
    // The ground's triangles lie a little under the curved hill.
    EXPECT_LE(e.z, camworld::Ground(e.x, e.y) - 45);
    EXPECT_GE(e.z, camworld::Ground(e.x, e.y) - 80);
}

// The eyes stay 20 above the zero plane: everything moves up together.
TEST(GmCamRigUpdate, TheEyesStayAboveTheZeroPlane) {
    camworld::Use world;
    Rig rig;
    rig.r.flags |= GM_CAM_RIG_ABOVE_GROUND | GM_CAM_RIG_NO_TERRAIN | GM_CAM_RIG_NO_SIGHT_TEST;
    GmCamRigAddWantedPitch(&rig.r, -0.224f - 0.5f, true);
    rig.Step({0, 0, 500});
    // Below the target, the eye stays within 60 under it.
    EXPECT_NEAR(rig.r.distance, 60 / std::sin(0.5f), 1e-2);
    EXPECT_NEAR(rig.r.eye.current.z, -20, 1e-3);
    EXPECT_NEAR(rig.r.mirroredEye.current.z, -20, 1e-3);
    EXPECT_NEAR(rig.r.target.current.z, -20 - 60, 1e-2);
}

TEST(GmCamRigOps, DirectPlacementSnapsOrBlends) {
    Rig rig;
    GmCamRigSetDirect(&rig.r, kDt, {-300, 0, -400}, {0, 0, -100}, 0.9f, false);
    EXPECT_EQ(rig.r.eye.current.x, -300);
    EXPECT_EQ(rig.r.mirroredEye.current.x, 300);
    EXPECT_EQ(rig.r.mirroredEye.current.z, -400);
    EXPECT_EQ(rig.r.fov.current, 0.9f);
    // A blend turns about the target: the radius is kept while the eye
    // swings a sixth of the way (10 x dt) round.
    GmCamRigSetDirect(&rig.r, kDt, {0, -300, -400}, {0, 0, -100}, 1.5f, true);
    const Vec3 e = rig.r.eye.current;
    EXPECT_NEAR(std::hypot(e.x, e.y), 300, 1e-2);
    EXPECT_NEAR(std::atan2(e.y, e.x), GmCamWrapAngle(3.14159265f + 10 * kDt * 3.14159265f / 2), 1e-4);
    EXPECT_NEAR(rig.r.fov.current, 0.9f + 10 * kDt * 0.6f, 1e-5);
    // A new point 500 or more from the last one snaps.
    GmCamRigSetDirect(&rig.r, kDt, {0, 600, -400}, {0, 0, -100}, 1.5f, true);
    EXPECT_EQ(rig.r.eye.current.y, 600);
}

TEST(GmCamRigOps, DefaultDragAndWheel) {
    struct Case {
        uint32_t flags;
        float    dx, dy;
        int32_t  notches;
        float    yaw, pitch, distance;
        bool     zoomed;
    };
    const float k = -0.0013962634f;
    const Case cases[] = {
        {GM_CAM_DRAG_TURN, 100, 0, 0, 100 * k, 0.224f, 400, false},
        {GM_CAM_DRAG_TURN, 0, 50, 0, 0, 0.224f + 50 * k, 400, false},
        {GM_CAM_DRAG_TURN | GM_CAM_DRAG_ZOOM, 0, 50, 0, 0, 0.224f + 50 * k, 400, false},
        {GM_CAM_DRAG_ZOOM, 100, -0.1f, 0, 0, 0.224f, 475, true},
        {GM_CAM_DRAG_ZOOM, 0, 0.1f, 0, 0, 0.224f, 400 - 0.1f * 750 * (375 * 0.0026666666f), true},
        {GM_CAM_DRAG_ZOOM, 0, 0, 0, 0, 0.224f, 400, false},
        {0, 0, 0, 2, 0, 0.224f, 400 - 187.5f, true},
        {0, 0, 0, -1, 0, 0.224f, 493.75f, true},
        {0, 0, 0, 0, 0, 0.224f, 400, false},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.r.wantedYaw = rig.r.yaw = 0;
        if (c.notches || (!c.dx && !c.dy)) GmCamRigDefaultWheel(&rig.r, c.notches);
        else GmCamRigDefaultDrag(&rig.r, c.flags, c.dx, c.dy);
        EXPECT_NEAR(rig.r.wantedYaw, c.yaw, 1e-6) << c.flags << " " << c.notches;
        EXPECT_NEAR(rig.r.wantedPitch, c.pitch, 1e-6) << c.flags << " " << c.notches;
        EXPECT_NEAR(rig.r.wantedDistance, c.distance, 1e-3) << c.flags << " " << c.notches;
        EXPECT_EQ(rig.r.distance, rig.r.wantedDistance);  // every change snaps
        EXPECT_EQ(rig.r.timers[GM_CAM_TIMER_ZOOM] == 0, c.zoomed) << c.flags << " " << c.notches;
    }
}

// The remembered view follows the wanted values while bit 5 is set and
// comes back with a restore.
TEST(GmCamRigOps, TheRememberedViewComesBack) {
    Rig rig;
    rig.r.yaw = rig.r.wantedYaw = 0;
    GmCamRigRestoreView(&rig.r);
    GmCamRigSetWantedYaw(&rig.r, 1.0f, true);
    GmCamRigAddWantedDistance(&rig.r, 200, true);
    GmCamRigSetViewAndForget(&rig.r, -2.0f, 700);
    GmCamRigAddWantedDistance(&rig.r, -50, true);  // forgotten: not remembered
    EXPECT_FLOAT_EQ(rig.r.wantedDistance, 650);
    EXPECT_FLOAT_EQ(rig.r.wantedYaw, -2.0f);
    GmCamRigRestoreView(&rig.r);
    EXPECT_FLOAT_EQ(rig.r.wantedYaw, 1.0f);
    EXPECT_FLOAT_EQ(rig.r.wantedDistance, 600);
}

}  // namespace
