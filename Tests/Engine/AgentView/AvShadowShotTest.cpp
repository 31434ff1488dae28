// Shadows and footprints on headless OpenGL, where the device has render
// targets: the projected slots go to the characters nearest the followed
// one and change hands only after the leaving shadow's fade, large
// characters keep blobs, and the pictures of a projected shadow and a blob,
// and of footprints, match the ones Tools/Refs/Engine/AgentView/av-shadow-shots and
// Tools/Refs/Engine/AgentView/av-footprint-shots paint with numpy (the test runs the painters
// into the folder VY_AV_SHADOW_SHOTS names).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/AgentView/AvFootprint.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvShadow.h"
#include "Engine/AgentView/AvStreak.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapOverlay.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Map/MapProps.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "Tests/Engine/AgentView/AvShotKit.h"
#include "Tests/Engine/AgentView/AvTestContext.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Engine/Gr/GrPictureTestUtil.h"

namespace {

constexpr uint32_t kW = 160, kH = 120;
constexpr uint32_t kClear = 0xFFA0A0A0;
// The middle of the test map's one block of terrain, where the scene stands.
constexpr float kCx = 1536, kCy = 1536;

class AvShadowShot : public agtest::AgWorldFixture {
protected:
    AvTestContext context_;
    AvShadowShot() : AgWorldFixture(-10000, -10000, 10000, 10000) {}
    void SetUp() override {
        AgWorldFixture::SetUp();
        device = avshot::OpenDevice(kW, kH, Backend());
        ASSERT_NE(device, nullptr);
        AvShadowSetQuality(3);
        AvInit();
        eye = {kCx, kCy, -600};
        centre = {kCx, kCy, 0};
        AvSetCamera(eye, centre);
        GrTransResetAll();
        GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.0f, 8000.0f, float(kW) / float(kH));
        GrTransLookAt(GR_STACK_VIEW, eye, centre, {0, 1, 0});
        bool rebuilt = false, water = false;
        MapVisUpdate(MapGetInstalled(), eye, 0, &rebuilt, &water);
        // The terrain's window follows the camera: the overlays are cut from it.
        Vec3 direction{};
        MapUpdate(eye, centre, 0.0f, Vec3{0, 1, 0}, &direction);
        const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
        light = GrLightCreate(0, white, 1.0f);
        GrLightSetAmbient(light, black, 0.0f);
        GrLightSetDirection(light, {0, 0, 1}, 0);
    }
    void TearDown() override {
        ArrayDestroy(&scene);
        AvShutdown();
        AvShadowSetQuality(3);
        if (light) HandleClose(light);
        GrLightResetAll();
        avshot::CloseDevice(device);
        AgWorldFixture::TearDown();
    }
    static CharView* Character(AgentId id, float x, float y) {
        agtest::AddCharacterAgent(id, x, y);
        CharView* v = CharViewCreate({id, AV_TYPE_CHAR, 0, 3, 0});
        EXPECT_NE(v, nullptr);
        return v;
    }
    static HModel Describe(const char* text) { return ModelCreateFromDescription(text, uint32_t(std::strlen(text))); }
    void Frame(float seconds) { avshot::Frame(&scene, seconds); }
    // Renders the scene and compares it with the painter's step.
    void Shot(const char* dir, const char* step, int tolerance = 3) {
        GrTransResetAll();
        GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.0f, 8000.0f, float(kW) / float(kH));
        GrTransLookAt(GR_STACK_VIEW, eye, centre, {0, 1, 0});
        avshot::CompareScene(device, scene, kClear, kW, kH, dir, step, tolerance);
    }
    virtual int32_t Backend() const { return DDI_BACKEND_DX8; }
    // Four prints of scale 8 about the middle, painted by Tools/Refs/Engine/AgentView/av-footprint-shots
    // with soles of the sheet's row the surface picks, against the tile drawn.
    void FootprintShot(const char* step, int sole) {
        const char* shots = std::getenv("VY_AV_SHADOW_SHOTS");
        ASSERT_NE(shots, nullptr) << "VY_AV_SHADOW_SHOTS names the painter's folder";
        struct Step {
            float x, y, dx, dy;
        } steps[] = {{-150, 60, 1, 0}, {-60, -80, 0, 1}, {60, 70, 0.6f, 0.8f}, {160, -40, -0.8f, 0.6f}};
        const float scale = 8.0f;
        std::string args;
        char        one[240];
        for (const Step& s : steps) {
            const Vec3 foot{kCx + s.x, kCy + s.y, 0};
            AvFootprintStamp(Vec3{foot.x, foot.y, 0}, foot, Vec2{s.dx, s.dy}, scale, 0);
            std::snprintf(one, sizeof one, " %g %g %g %g", double(s.x), double(s.y), double(s.dx), double(s.dy));
            args += one;
        }
        const float ground = MapGetAltitude(PathPoint{kCx, kCy, 0, 0}, 0);
        std::snprintf(one, sizeof one, " --sole %d --step %s %s %.6f %g", sole, step, shots, double(ground),
                      double(scale));
        const std::string paint =
            std::string("/usr/bin/python3 " VY_SOURCE_DIR "/Tools/Refs/Engine/AgentView/av-footprint-shots") + one + args;
        ASSERT_EQ(std::system(paint.c_str()), 0) << paint;
        ArrayTruncate(&scene, 0);
        AvFootprintDraw(&scene);
        ASSERT_EQ(scene.count, 1u);  // one tile
        // The doubling blend of the back end lands the soles a few steps above
        // the exact product (132 for 125).
        Shot(shots, step, 8);
    }
    static AvShadowInfo Info(const CharView* v) {
        AvShadowInfo i{};
        if (v->shadow) AvShadowGetInfo(static_cast<HShadow>(v->shadow), &i);
        return i;
    }
    HGrDevice            device = nullptr;
    Handle               light = nullptr;
    Array<HandleRecord*> scene;
    Vec3                 eye{}, centre{};
};

TEST_F(AvShadowShot, TheNineNearestTheFollowedCharacterGetProjectedShadows) {
    ASSERT_TRUE(AvShadowHasRenderTargets());
    EXPECT_EQ(AvShadowSlotTexturesLive(), 9u);
    // Twelve characters on a line from the map's origin, where the shadows
    // count from without a followed character; agent 13 is too large for a
    // slot.
    std::vector<CharView*> views;
    for (uint32_t i = 0; i < 12; ++i) views.push_back(Character(i + 1, kCx + 60.0f * float(i), kCy));
    CharView* giant = Character(13, kCx, kCy + 250);
    HModel    big = Describe("bounds 1 160 100 0\nbox -150 -150 -100 150 150 0 0xFF806040\n");
    AgentViewSetModel(giant, big);
    ModelClose(big);
    for (int i = 0; i < 40; ++i) Frame(0.02f);
    for (uint32_t i = 0; i < 12; ++i) {
        ASSERT_NE(views[i]->shadow, nullptr) << i;
        EXPECT_EQ(Info(views[i]).slotClass, i < 9 ? 0 : -1) << i;
        EXPECT_TRUE(Info(views[i]).inSortableSet);
    }
    ASSERT_NE(giant->shadow, nullptr);
    EXPECT_EQ(Info(giant).slotClass, -1);
    EXPECT_FALSE(Info(giant).inSortableSet);

    // The tenth steps off the line and walks up to sixth: when it passes
    // the ninth, the ninth gives its slot up, but only once its fade-out
    // has run.
    CharView*  tenth = views[9];
    const Vec3 from = tenth->position;
    AgMoveAgent(10, PathPoint{from.x, kCy + 100, 0, 0}, 1.0f, 0, 0);
    for (int i = 0; i < 3000 && !(tenth->position.y == kCy + 100); ++i) Frame(0.01f);
    ASSERT_FLOAT_EQ(tenth->position.y, kCy + 100);
    ASSERT_EQ(AvShadowChangeCount(), 0u);
    EXPECT_EQ(Info(tenth).slotClass, -1);
    AgMoveAgent(10, PathPoint{kCx + 210, kCy + 100, 0, 0}, 1.0f, 0, 0);
    for (int i = 0; i < 3000 && AvShadowChangeCount() == 0; ++i) Frame(0.005f);
    ASSERT_EQ(AvShadowChangeCount(), 2u);
    EXPECT_TRUE(Info(views[8]).fadingForChange);
    EXPECT_EQ(Info(views[8]).pendingClass, -1);
    EXPECT_EQ(Info(tenth).pendingClass, 0);
    EXPECT_EQ(Info(tenth).slotClass, -1);
    for (int i = 0; i < 20; ++i) Frame(0.01f);
    EXPECT_EQ(Info(tenth).slotClass, -1);  // still waiting at 0.2 s
    EXPECT_EQ(Info(views[8]).slotClass, 0);
    for (int i = 0; i < 10; ++i) Frame(0.01f);
    EXPECT_EQ(Info(tenth).slotClass, 0);
    EXPECT_EQ(Info(views[8]).slotClass, -1);
    // Passing the slot holders ahead changes no class.
    for (int i = 0; i < 40; ++i) Frame(0.02f);
    EXPECT_EQ(AvShadowChangeCount(), 0u);
    EXPECT_EQ(Info(tenth).slotClass, 0);
    EXPECT_EQ(Info(tenth).fade, 1.0f);  // faded in again
    uint32_t held = 0;
    for (CharView* v : views) held += Info(v).slotClass >= 0 ? 1u : 0u;
    EXPECT_EQ(held, 9u);
    EXPECT_EQ(Info(views[8]).slotClass, -1);  // now tenth

    // The followed character's shadow, far off, takes a slot at once and
    // the last slot holder gives its own up without a fade; when it goes it
    // gets its slot back after the usual fade.
    HModel  small = Describe("bounds 1 30 100 0\n");
    HShadow followed = AvShadowCreate(small, Vec3{kCx + 1400, kCy + 900, 0}, 1);
    AvShadowInfo f{};
    AvShadowGetInfo(followed, &f);
    EXPECT_EQ(f.slotClass, 0);
    EXPECT_TRUE(f.priority);
    EXPECT_EQ(Info(views[9]).slotClass, -1);
    EXPECT_EQ(AvShadowChangeCount(), 0u);
    HandleClose(followed);
    ModelClose(small);
    Frame(0.02f);
    EXPECT_EQ(AvShadowChangeCount(), 1u);
    EXPECT_EQ(Info(views[9]).pendingClass, 0);
    for (int i = 0; i < 40; ++i) Frame(0.02f);
    EXPECT_EQ(Info(views[9]).slotClass, 0);

    // Detail 2 leaves one slot, for the nearest.
    AvShadowSetQuality(2);
    EXPECT_EQ(AvShadowSlotTexturesLive(), 1u);
    for (int i = 0; i < 40; ++i) Frame(0.02f);
    uint32_t slots = 0;
    for (CharView* v : views) slots += Info(v).slotClass >= 0 ? 1u : 0u;
    EXPECT_EQ(slots, 1u);
    EXPECT_EQ(Info(views[0]).slotClass, 0);
    // Detail 1 has none.
    AvShadowSetQuality(1);
    EXPECT_EQ(AvShadowSlotTexturesLive(), 0u);
}

TEST_F(AvShadowShot, CTEST_AProjectedShadowAndABlobFallWhereTheSunCastsThem) {
    const char* shots = std::getenv("VY_AV_SHADOW_SHOTS");
    ASSERT_NE(shots, nullptr) << "VY_AV_SHADOW_SHOTS names the painter's folder";
    ASSERT_TRUE(AvShadowHasRenderTargets());
    // A character with the stand-in body at the origin, and one too large
    // for a slot, without boxes of its own, casting a blob.
    CharView* body = Character(1, kCx, kCy);
    CharView* giant = Character(2, kCx - 150, kCy + 60);
    HModel    big = Describe("bounds 1 160 100 0\n");
    AgentViewSetModel(giant, big);
    ModelClose(big);
    for (int i = 0; i < 20; ++i) Frame(0.02f);
    ASSERT_EQ(Info(body).slotClass, 0);
    ASSERT_EQ(Info(giant).slotClass, -1);
    const float ground = body->position.z;
    char        args[300];
    std::snprintf(args, sizeof args, " %s %.6f %.8f 0x%08X 0x%08X %.4f %.4f %.4f", shots, double(ground),
                  double(AvShadowSunElevation()), Info(body).colour, Info(giant).colour,
                  double(MapOverlayFromHandle(Info(giant).overlay)->radius), double(Info(body).radius),
                  double(Info(body).height));
    const std::string paint = std::string("/usr/bin/python3 " VY_SOURCE_DIR "/Tools/Refs/Engine/AgentView/av-shadow-shots") + args;
    ASSERT_EQ(std::system(paint.c_str()), 0) << paint;

    // The map's overlays reach the picture as its scene pass hands them on.
    const uint32_t before = scene.count;
    MapOverlaysDraw(MapGetInstalled(), 0.0f, reinterpret_cast<Array<Handle>*>(&scene));
    ASSERT_EQ(scene.count, before + 2);
    Shot(shots, "shadows");
}

// The first back end has programs of its own: the prints take the fixed
// path, whose surface rule picks the sheet's lower row (soles of 100).
TEST_F(AvShadowShot, CTEST_FootprintsLieOnTheGroundWhereTheStepsWere) {
    EXPECT_FALSE(AvFootprintUsesShaders());
    EXPECT_EQ(AvFootprintVertexFloats(), 5u);
    FootprintShot("footprints", 100);
}

TEST_F(AvShadowShot, CTEST_AStreakShowsWhereItsModelWent) {
    // A blade 40 units across (along y) swept along x from -150 to 150 about
    // the middle of the screen; a streak of style 10 follows it.
    HModel blade = Describe("link 0x5D820664 0 -20 -1\nlink 0x5D820664 0 20 -1\n");
    const float ground = MapGetAltitude(PathPoint{kCx, kCy, 0, 0}, 0);
    auto        place = [&](float x) { ModelSetPosition(blade, Vec3{kCx + x, kCy, ground - 20}, Vec3{1, 0, 0}); };
    place(-150);
    HStreak h = AvStreakCreate(10, blade, 0.5f, 0);
    ASSERT_NE(h, nullptr);
    for (int i = 0; i <= 30; ++i) {
        place(-150.0f + 10.0f * float(i));
        ArrayTruncate(&scene, 0);
        AvStreakDraw(&scene, 0.01f);
    }
    ASSERT_EQ(scene.count, 1u);
    GrTransResetAll();
    GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.0f, 8000.0f, float(kW) / float(kH));
    GrTransLookAt(GR_STACK_VIEW, eye, centre, {0, 1, 0});
    GrModelSetViewMulti(scene.count, reinterpret_cast<const HGrModel*>(scene.data));
    std::vector<uint32_t> pixels;
    ASSERT_EQ(grtest::RenderThreeFrames(device, scene.count, reinterpret_cast<Handle*>(scene.data), kClear, kW, kH,
                                        pixels),
              1u);
    // Screen x of a map x at the blade's depth (the camera looks straight
    // down; 1.0 radian across 160 pixels).
    const float depth = ground - 20 - eye.z, perPixel = 2.0f * depth * std::tan(0.5f) / float(kW);
    auto        pixel = [&](float x, float y) {
        const int px = int(float(kW) / 2 + x / perPixel), py = int(float(kH) / 2 - y / perPixel);
        return pixels[uint32_t(py) * kW + uint32_t(px)] & 0xFFFFFFu;
    };
    // Along the swept band the ground shows through the ribbon's colour;
    // beyond the sweep and beside the blade nothing is drawn.
    for (float x : {-100.0f, -20.0f, 60.0f, 130.0f}) {
        EXPECT_NE(pixel(x, 0), kClear & 0xFFFFFFu) << x;
        EXPECT_NE(pixel(x, 12), kClear & 0xFFFFFFu) << x;
    }
    for (float x : {-200.0f, 200.0f}) EXPECT_EQ(pixel(x, 0), kClear & 0xFFFFFFu) << x;
    for (float y : {-40.0f, 40.0f}) EXPECT_EQ(pixel(0, y), kClear & 0xFFFFFFu) << y;
    // The newest part is the strongest.
    const uint32_t old = pixel(-100, 0), young = pixel(130, 0);
    EXPECT_GT(std::abs(int(young & 255) - int(kClear & 255)), std::abs(int(old & 255) - int(kClear & 255)));
    HandleClose(h);
    ModelClose(blade);
}

// The second back end draws techniques: the prints take the built-in
// material and the vertices with the ground frame, and the surface rule of
// that path picks the sheet's upper row (soles of 80).
class AvShadowShotTechniques : public AvShadowShot {
protected:
    int32_t Backend() const override { return DDI_BACKEND_DX9; }
};

TEST_F(AvShadowShotTechniques, CTEST_FootprintsOfTheBuiltInMaterialLieWhereTheStepsWere) {
    ASSERT_TRUE(AvFootprintUsesShaders());
    EXPECT_EQ(AvFootprintVertexFloats(), 14u);
    FootprintShot("footprints-techniques", 80);
}

}  // namespace
