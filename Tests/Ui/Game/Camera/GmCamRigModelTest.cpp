// The rig against the numpy model of its rules
// (Tools/Refs/Ui/Game/Camera/cam-rig-model) over recorded agent paths on
// the tests' map world: walking over a hill, circling it behind a sight
// blocker with the camera pitched under the target, a teleport with the
// eyes kept above the ground, and a target near the zero plane. The model
// runs in double precision; eye, mirrored eye, target and field of view
// agree to 1e-4 of their size (at least 1e-4).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Game/Camera/GmCamTestWorld.h"
#include "Ui/Game/Camera/GmCamInternal.h"
#include "Ui/Game/Camera/GmCamRig.h"

namespace {

struct Frame {
    float dt, rate;
    Vec3  p;
    Vec2  f;
    float fov;
    // Before the frame: wheel notches, or a drag.
    int32_t  wheel = 0;
    uint32_t dragFlags = 0;
    float    dx = 0, dy = 0;
};

struct Path {
    uint32_t           flags;
    camworld::World    world;
    std::vector<Frame> frames;
};

constexpr float kFov = 1.3089969f;
constexpr float kChest = 0.92f * 80;

// Walking over the hill with changes of rate and field of view, a turn, a
// wheel and a zoom drag on the way.
Path OverTheHill() {
    Path path{0, {}, {}};
    path.world.hillHeight = 250;
    path.world.hillRadius = 400;
    const float dirX = 3000, dirY = 600, len = std::hypot(dirX, dirY);
    for (int i = 0; i < 480; ++i) {
        const float s = 250.0f * float(i) / 60;
        const float x = -1500 + dirX / len * s, y = -300 + dirY / len * s;
        camworld::W() = path.world;
        Frame fr{1.0f / 60, 6, {x, y, camworld::Ground(x, y) - kChest}, {dirX / len, dirY / len}, kFov};
        if (i >= 100 && i < 160) fr.rate = 0.7f;
        if (i >= 300 && i < 320) fr.rate = 8;
        if (i >= 200 && i < 260) fr.fov = 1.0f;
        if (i == 50) fr = {fr.dt, fr.rate, fr.p, fr.f, fr.fov, 0, GM_CAM_DRAG_TURN, 150, 0};
        if (i == 250) fr.wheel = 2;
        if (i == 350) fr = {fr.dt, fr.rate, fr.p, fr.f, fr.fov, 0, GM_CAM_DRAG_ZOOM, 0, -0.2f};
        path.frames.push_back(fr);
    }
    return path;
}

// Circling the hill at 30 frames a second with a blocker at x = -150, the
// camera pitched down under the target for a while.
Path AroundTheHill() {
    Path path{0, {}, {}};
    path.world.hillHeight = 300;
    path.world.hillRadius = 300;
    path.world.wall = -150;
    for (int i = 0; i < 400; ++i) {
        const float a = 0.5f * float(i) / 30;
        const float x = 700 * std::cos(a), y = 700 * std::sin(a);
        camworld::W() = path.world;
        Frame fr{1.0f / 30, 6, {x, y, camworld::Ground(x, y) - kChest}, {-std::sin(a), std::cos(a)}, kFov};
        if (i == 120) fr = {fr.dt, fr.rate, fr.p, fr.f, fr.fov, 0, GM_CAM_DRAG_TURN, 0, 450};
        if (i == 260) fr = {fr.dt, fr.rate, fr.p, fr.f, fr.fov, 0, GM_CAM_DRAG_TURN, -300, -600};
        path.frames.push_back(fr);
    }
    return path;
}

// A teleport half way, with the eyes kept 100 above the ground and frames
// of uneven length.
Path Teleport() {
    Path path{GM_CAM_RIG_ABOVE_GROUND, {}, {}};
    path.world.hillX = 600;
    path.world.hillHeight = 200;
    path.world.hillRadius = 350;
    for (int i = 0; i < 240; ++i) {
        const float dt = i % 7 == 3 ? 0.1f : 1.0f / 60;
        float x = -800 + 3.0f * float(i), y = 100;
        if (i >= 120) x += 900;
        camworld::W() = path.world;
        Frame fr{dt, i < 60 ? 0.7f : 6.0f, {x, y, camworld::Ground(x, y) - kChest}, {1, 0}, kFov};
        if (i == 30) fr = {fr.dt, fr.rate, fr.p, fr.f, fr.fov, 0, GM_CAM_DRAG_TURN, 0, -350};
        path.frames.push_back(fr);
    }
    return path;
}

// A target near the zero plane, the terrain pitch off and the camera
// pitched under the target: the eyes are held 20 over the plane.
Path ZeroPlane() {
    Path path{GM_CAM_RIG_NO_TERRAIN, {}, {}};
    for (int i = 0; i < 180; ++i) {
        const float z = -60 + 70.0f * float(i) / 180;
        Frame fr{1.0f / 60, 6, {float(i) * 2, 0, z}, {0, 1}, kFov};
        if (i == 10) fr = {fr.dt, fr.rate, fr.p, fr.f, fr.fov, 0, GM_CAM_DRAG_TURN, 0, 500};
        path.frames.push_back(fr);
    }
    return path;
}

std::vector<std::vector<double>> RunRig(const Path& path) {
    camworld::Use world(path.world);
    GmCamResetGlobalsForTest();  // the default field of view and rotation speed
    GmCamRig rig;
    GmCamRigReset(&rig);
    rig.flags = path.flags;
    std::vector<std::vector<double>> out;
    for (const Frame& fr : path.frames) {
        if (fr.wheel) GmCamRigDefaultWheel(&rig, fr.wheel);
        if (fr.dragFlags) GmCamRigDefaultDrag(&rig, fr.dragFlags, fr.dx, fr.dy);
        GmCamRigUpdate(&rig, fr.dt, fr.rate, fr.p, fr.f, fr.fov);
        const GmCamRig& r = rig;
        out.push_back({r.eye.current.x, r.eye.current.y, r.eye.current.z, r.mirroredEye.current.x,
                       r.mirroredEye.current.y, r.mirroredEye.current.z, r.target.current.x, r.target.current.y,
                       r.target.current.z, r.fov.current});
    }
    return out;
}

void WriteInput(std::ostream& o, const Path& path) {
    char line[256];
    const camworld::World& w = path.world;
    std::snprintf(line, sizeof line, "world %.9g %.9g %.9g %.9g %s\n", double(w.hillX), double(w.hillY),
                  double(w.hillHeight), double(w.hillRadius),
                  std::isnan(w.wall) ? "nan" : std::to_string(double(w.wall)).c_str());
    o << line << "run " << path.flags << "\n";
    for (const Frame& fr : path.frames) {
        if (fr.wheel) o << "wheel " << fr.wheel << "\n";
        if (fr.dragFlags) {
            std::snprintf(line, sizeof line, "drag %u %.9g %.9g\n", fr.dragFlags, double(fr.dx), double(fr.dy));
            o << line;
        }
        std::snprintf(line, sizeof line, "f %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", double(fr.dt),
                      double(fr.rate), double(fr.p.x), double(fr.p.y), double(fr.p.z), double(fr.f.x), double(fr.f.y),
                      double(fr.fov));
        o << line;
    }
}

TEST(GmCamRigModel, CTEST_TheRigMatchesTheNumpyModelOverRecordedPaths) {
    TestScratch scratch{"cam-rig-model"};
    const char* names[] = {"over the hill", "around the hill", "teleport", "zero plane"};
    const Path paths[] = {OverTheHill(), AroundTheHill(), Teleport(), ZeroPlane()};
    for (size_t k = 0; k < std::size(paths); ++k) {
        const std::string in = scratch.Path("in-" + std::to_string(k)), out = scratch.Path("out-" + std::to_string(k));
        {
            std::ofstream o(in);
            WriteInput(o, paths[k]);
        }
        const std::string cmd = std::string(VY_CAM_PYTHON) + " " + VY_SOURCE_DIR +
                                "/Tools/Refs/Ui/Game/Camera/cam-rig-model '" + in + "' '" + out + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const auto rig = RunRig(paths[k]);
        std::ifstream model(out);
        std::string line;
        size_t frame = 0, compared = 0;
        double worst = 0;
        for (; std::getline(model, line) && frame < rig.size(); ++frame) {
            std::istringstream s(line);
            for (size_t i = 0; i < rig[frame].size(); ++i) {
                double m = 0;
                ASSERT_TRUE(s >> m) << names[k] << " frame " << frame;
                const double tolerance = 1e-4 * std::max(1.0, std::fabs(m));
                worst = std::max(worst, std::fabs(rig[frame][i] - m) / tolerance);
                EXPECT_NEAR(rig[frame][i], m, tolerance) << names[k] << " frame " << frame << " value " << i;
                ++compared;
            }
            if (::testing::Test::HasFailure()) break;
        }
        EXPECT_EQ(frame, paths[k].frames.size()) << names[k];
        EXPECT_EQ(compared, paths[k].frames.size() * 10) << names[k];
        std::printf("%s: %zu frames, worst difference %.3g of the tolerance\n", names[k], frame, worst);
    }
}

}  // namespace
