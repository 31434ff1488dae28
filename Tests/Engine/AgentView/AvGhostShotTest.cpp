// Ghosts and a hit flash drawn on headless OpenGL: a walk marker standing
// in the world for its short life, a rider following a character that
// moved, and a character flashing white when hit, each picture compared
// with the one Tools/Refs/Engine/AgentView/av-ghost-shots paints with numpy from the ground's
// altitude (the test runs the painter into the folder VY_AV_GHOST_SHOTS
// names); then the map flags and the walk marker the same way. The scene
// here and the painter's must agree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/AgentView/AvGhost.h"
#include "Base/rtl/File.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvMapCtx.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/AgentView/CharViewState.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "Tests/Engine/AgentView/AvShotKit.h"
#include "Tests/Engine/AgentView/AvTestContext.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Engine/Gr/GrPictureTestUtil.h"
#include "Tests/Support/TestScratch.h"

namespace {

constexpr uint32_t kW = 160, kH = 120;
constexpr uint32_t kClear = 0xFF102030;

class AvGhostShot : public agtest::AgWorldFixture {
protected:
    AvTestContext context_;
    AvGhostShot() : AgWorldFixture(-10000, -10000, 10000, 10000) {}
    void SetUp() override {
        AgWorldFixture::SetUp();
        device = avshot::OpenDevice(kW, kH);
        ASSERT_NE(device, nullptr);
        AvInit();
    }
    void TearDown() override {
        ArrayDestroy(&scene);
        AvShutdown();
        if (light) HandleClose(light);
        GrLightResetAll();
        avshot::CloseDevice(device);
        AgWorldFixture::TearDown();
    }
    static void Add(AgentId id, float x, float y) {
        agtest::AddCharacterAgent(id, x, y);
    }
    static HModel Describe(const char* text) { return ModelCreateFromDescription(text, uint32_t(std::strlen(text))); }
    void Frame(float seconds) { avshot::Frame(&scene, seconds); }
    // Renders the scene list and compares it with the painter's step.
    void Shot(const char* step) { avshot::CompareScene(device, scene, kClear, kW, kH, dir, step); }
    HGrDevice device = nullptr;
    Handle light = nullptr;
    Array<HandleRecord*> scene;
    std::string dir;
};

TEST_F(AvGhostShot, CTEST_AMarkerARiderAndAHitFlashShowWhereAndWhenTheyShould) {
    const char* shots = std::getenv("VY_AV_GHOST_SHOTS");
    ASSERT_NE(shots, nullptr) << "VY_AV_GHOST_SHOTS names the painter's folder";
    dir = shots;
    // The camera stands 600 above the origin of the map's plane; the
    // painter counts from the ground the characters stand on.
    const Vec3 eye{0, 0, -600}, target{0, 0, 0};
    AvSetCamera(eye, target);
    GrTransResetAll();
    GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.0f, 8000.0f, float(kW) / float(kH));
    GrTransLookAt(GR_STACK_VIEW, eye, target, {0, 1, 0});
    bool rebuilt = false, water = false;
    MapVisUpdate(MapGetInstalled(), eye, 0, &rebuilt, &water);
    const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    light = GrLightCreate(0, white, 1.0f);
    GrLightSetAmbient(light, black, 0.0f);
    GrLightSetDirection(light, {0, 0, 1}, 0);

    // The character with the stand-in body, and a second one without a body
    // of its own whom the rider follows.
    Add(1, 0, 0);
    CharView* hit = CharViewCreate({1, AV_TYPE_CHAR, 0, 3, 0});
    ASSERT_NE(hit, nullptr);
    ASSERT_NE(hit->model, nullptr);
    Add(2, -150, 80);
    CharView* carrier = CharViewCreate({2, AV_TYPE_CHAR, 0, 1, 0});
    HModel body = Describe("bounds 1 30 100 0\n");
    AgentViewSetModel(carrier, body);
    ModelClose(body);
    HModel riderModel = Describe("box -20 -20 -6 20 20 0 0xFF30C050\n");
    AvGhost* rider = AvGhostCreateFromModel(riderModel, 0, AV_GHOST_FOREVER, Vec3{}, AV_GHOST_CHEST);
    ModelClose(riderModel);
    AvGhostAttach(rider, 2);
    Frame(0.01f);
    AgMoveAgent(2, PathPoint{-100, 100, 0, 0}, 1.0f, 0, 0);
    for (int i = 0; i < 400 && !(carrier->position.x == -100.0f && carrier->position.y == 100.0f); ++i) Frame(0.01f);
    ASSERT_FLOAT_EQ(carrier->position.x, -100.0f);
    ASSERT_FLOAT_EQ(carrier->position.y, 100.0f);
    const float ground = hit->position.z;
    ASSERT_EQ(carrier->position.z, ground);
    const std::string paint = std::string("/usr/bin/python3 " VY_SOURCE_DIR "/Tools/Refs/Engine/AgentView/av-ghost-shots ") + dir + " " +
                              std::to_string(ground);
    ASSERT_EQ(std::system(paint.c_str()), 0) << paint;

    HModel markerModel = Describe("box -25 -25 -4 25 25 0 0xFFC03030\n");
    AvGhostCreateFromModel(markerModel, 0, 0.1f, Vec3{150, -100, ground}, 0);
    ModelClose(markerModel);
    Frame(0.01f);
    AvGhostInfo info;
    AvGhostGetInfo(rider, &info);
    ASSERT_FLOAT_EQ(info.position.z, ground - 50.0f);
    Shot("ghosts");

    CharViewSetHitFlash(hit, 1);
    Frame(0.01f);
    Shot("flash");

    for (int i = 0; i < 20; ++i) Frame(0.01f);
    EXPECT_FALSE(hit->viewFlags & CVF_HIT_FLASH);
    EXPECT_EQ(AvGhostActiveCount(), 1u);
    Shot("after");
}

// The flag and walk-marker models come from an archive opened once the
// views run (the selection's rings stay plain white textures).
class AvFlagShot : public AvGhostShot {
protected:
    TestScratch scratch_{"avflagshot"};
    HArchive    archive_ = nullptr;
    void SetUp() override {
        AvGhostShot::SetUp();
        // The archive opens outside any event context.
        ExeSetContext(nullptr);
        archive_ = FileOpenArchive(scratch_.WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr,
                                   nullptr);
        if (archive_) FileSetDefaultArchive(archive_);
        ExeSetContext(context_.block);
        ASSERT_NE(archive_, nullptr);
    }
    void TearDown() override {
        AvGhostShot::TearDown();
        ExeSetContext(nullptr);
        FileSetDefaultArchive(nullptr);
        if (archive_) HandleClose(archive_);
        ExeSetContext(context_.block);
    }
    static void Put(uint32_t id, const std::string& text) { PutArchiveFile(id, text); }
};

TEST_F(AvFlagShot, CTEST_MapFlagsStandAtTheirPointsUntilClearedAndTheWalkMarkerGoesWithItsSequence) {
    const char* shots = std::getenv("VY_AV_GHOST_SHOTS");
    ASSERT_NE(shots, nullptr) << "VY_AV_GHOST_SHOTS names the painter's folder";
    dir = shots;
    const Vec3 eye{0, 0, -600}, target{0, 0, 0};
    AvSetCamera(eye, target);
    GrTransResetAll();
    GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.0f, 8000.0f, float(kW) / float(kH));
    GrTransLookAt(GR_STACK_VIEW, eye, target, {0, 1, 0});
    bool rebuilt = false, water = false;
    MapVisUpdate(MapGetInstalled(), eye, 0, &rebuilt, &water);
    const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    light = GrLightCreate(0, white, 1.0f);
    GrLightSetAmbient(light, black, 0.0f);
    GrLightSetDirection(light, {0, 0, 1}, 0);

    Put(254690, "box -10 -10 -8 10 10 0 0xFFE04040\n");
    Put(254695, "box -10 -10 -6 10 10 0 0xFF40E040\n");
    Put(254697, "box -12 -12 -5 12 12 0 0xFFE0E040\n");
    Put(9097, "seq 0 0 0.3\nbox -25 -25 -4 25 25 0 0xFF4040E0\n");
    Vec3 ground;
    AvGroundPoint(&ground, 0, 0, 0);
    const std::string paint = std::string("/usr/bin/python3 " VY_SOURCE_DIR "/Tools/Refs/Engine/AgentView/av-ghost-shots ") + dir + " " +
                              std::to_string(ground.z);
    ASSERT_EQ(std::system(paint.c_str()), 0) << paint;

    AvFlagSet(0, PathPoint{-200, -150, 0, 0});
    AvFlagSet(1, PathPoint{-100, -150, 0, 0});
    AvFlagSet(4, PathPoint{0, -150, 0, 0});
    AvFlagSet(3, PathPoint{100, -150, 0, 0});
    AvShowWalkMarker(PathPoint{200, 120, 0, 0});
    EXPECT_EQ(AvFlagSlotCount(), 5u);
    Frame(0.01f);
    Shot("flags");

    AvFlagClear(1);
    AvFlagSet(3, PathPoint{150, 60, 0, 0});
    AvFlagSet(8, PathPoint{0, 0, 0, 0});  // no ninth slot
    AvHideViewsPush();
    AvFlagSet(5, PathPoint{-150, 100, 0, 0});  // nothing while the views are hidden
    AvHideViewsPop();
    EXPECT_EQ(AvFlagGet(5), nullptr);
    for (int i = 0; i < 40 && AvWalkMarkerGet(); ++i) Frame(0.01f);
    EXPECT_EQ(AvWalkMarkerGet(), nullptr);
    Frame(0.01f);
    Shot("flags-moved");
}

}  // namespace
