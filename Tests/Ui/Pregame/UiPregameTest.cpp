// The pre-game frame: its camera springs against a numpy integration of the
// critically damped spring (Tools/Refs/Ui/Pregame/pregame-spring-model), the camera modes,
// the mouse's rights per mode, the framing of tall and short characters,
// and the character slots character select fills, renames, drops and
// selects.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Const/PlaceholderConstItem.h"
#include "Client/Net/DnApi.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/PlaceholderPregameParts.h"
#include "Tests/Ui/Pregame/ActLoginHarness.h"
#include "Ui/Pregame/UiCardSelect.h"
#include "Ui/Pregame/UiCharSelect.h"
#include "Ui/Pregame/UiChSummary.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameCamera.h"

using namespace frtest;

namespace {

constexpr float kPi = 3.14159265358979f;

#ifdef VY_UI_PYTHON
// The numpy trajectory of a spring: the value at the end of every frame.
std::vector<double> SpringModel(float smooth, float current, float target, float velocity, int fps, int seconds) {
    char args[160];
    std::snprintf(args, sizeof args, " %.9g %.9g %.9g %.9g %d %d", double(smooth), double(current), double(target),
                  double(velocity), fps, seconds);
    const std::string cmd = std::string(VY_UI_PYTHON) + " " VY_SOURCE_DIR "/Tools/Refs/Ui/Pregame/pregame-spring-model" + args;
    std::vector<double> values;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return values;
    int    frame;
    double v;
    while (std::fscanf(p, "%d %lf", &frame, &v) == 2) values.push_back(v);
    if (pclose(p) != 0) values.clear();
    return values;
}

TEST(UiPregameSpring, FollowsTheIntegratedCriticallyDampedSpring) {
    struct Case {
        float smooth, current, target, velocity;
    };
    const Case cases[] = {
        {1.0f, -50, 0, 0}, {1.0f, 100, 120.00001f, 0}, {1.0f, 0.0190058f, 0.94247788f, 3}, {0.5f, 1.3089969f, 0.87266463f, -1},
    };
    for (const Case& c : cases)
        for (int fps : {30, 144}) {
            const std::vector<double> model = SpringModel(c.smooth, c.current, c.target, c.velocity, fps, 10);
            ASSERT_EQ(model.size(), size_t(10 * fps)) << "the model did not run";
            const double range = std::fabs(double(c.current) - double(c.target)) + std::fabs(double(c.velocity));
            UiSpring s{c.smooth, c.current, c.target, c.velocity};
            double worst = 0;
            for (double want : model) {
                UiPregameSpringStep(&s, 1.0f / float(fps));
                worst = std::fmax(worst, std::fabs(double(s.current) - want));
            }
            EXPECT_LE(worst, 1e-3 * range) << c.current << " to " << c.target << " at " << fps;
            EXPECT_NEAR(s.current, c.target, 1e-3 * range);
        }
}
#endif

TEST(UiPregameCamera, ModesSetTheirTargets) {
    struct Case {
        uint32_t from, to;
        float    pitch, distance, fov, heading;  // heading target expected
    };
    const float kNear120 = std::nextafter(120.0f, 200.0f);
    const Case cases[] = {
        {0, 1, 0.0190058f, kNear120, UI_PREGAME_FOV, 0.5f},
        {0, 2, 0.0190058f, 85, UI_PREGAME_FOV_CREATION, 0},
        {0, 3, 0.0190058f, 100, UI_PREGAME_FOV, 0},
        // From another mode the select mode keeps pitch, distance and heading.
        {2, 3, 0.3f, 200, UI_PREGAME_FOV, 0.5f},
        {2, 0, 0, 100, UI_PREGAME_FOV, 0.5f},
    };
    for (const Case& c : cases) {
        UiPregameCamera cam;
        cam.mode = c.from;
        cam.pitch.target = 0.3f;
        cam.distance.target = 200;
        cam.heading.target = 0.5f;
        UiPregameCameraSetModeTargets(&cam, c.to);
        EXPECT_EQ(cam.mode, c.to);
        EXPECT_FLOAT_EQ(cam.pitch.target, c.pitch) << c.from << "->" << c.to;
        EXPECT_EQ(cam.distance.target, c.distance) << c.from << "->" << c.to;
        EXPECT_FLOAT_EQ(cam.fov.target, c.fov) << c.from << "->" << c.to;
        EXPECT_FLOAT_EQ(cam.heading.target, c.heading) << c.from << "->" << c.to;
    }
}

TEST(UiPregameCamera, TheLoginScreenTurnsSlowlyAndTheMouseActsByMode) {
    UiPregameCamera cam;
    for (int i = 0; i < 100; ++i) UiPregameCameraStep(&cam, 0.1f);
    EXPECT_NEAR(cam.heading.current, 0.1f, 1e-5);
    EXPECT_EQ(cam.heading.current, cam.heading.target);
    cam.heading.current = kPi - 0.0005f;
    UiPregameCameraStep(&cam, 0.1f);
    EXPECT_NEAR(cam.heading.current, -kPi + 0.0005f, 1e-5);

    struct Case {
        uint32_t mode;
        bool     turns, tilts, zooms;
    };
    for (const Case& c : {Case{0, false, false, false}, Case{1, true, false, false}, Case{2, true, true, true},
                          Case{3, true, true, true}}) {
        UiPregameCamera m;
        m.mode = c.mode;
        UiPregameCameraDrag(&m, 100, 50, true);
        EXPECT_EQ(m.heading.current != 0, c.turns) << c.mode;
        if (c.turns) {
            EXPECT_FLOAT_EQ(m.heading.target, 100 * UI_PREGAME_TURN_PER_UNIT);
        }
        EXPECT_EQ(m.pitch.current != 0, c.tilts) << c.mode;
        UiPregameCameraDrag(&m, 0, 0.01f, false);
        UiPregameCameraWheel(&m, 120);
        EXPECT_EQ(m.distance.current != 100, c.zooms) << c.mode;
    }
    // Limits: pitch -0.245..0.942, distance 85..250, heading back into -pi..pi.
    UiPregameCamera m;
    m.mode = UI_PREGAME_CAMERA_SELECT;
    UiPregameCameraDrag(&m, 0, -100000, true);
    EXPECT_FLOAT_EQ(m.pitch.current, UI_PREGAME_PITCH_MAX);
    UiPregameCameraDrag(&m, 0, 100000, true);
    EXPECT_FLOAT_EQ(m.pitch.current, UI_PREGAME_PITCH_MIN);
    UiPregameCameraWheel(&m, -1e6f);
    EXPECT_EQ(m.distance.current, UI_PREGAME_DISTANCE_MAX);
    UiPregameCameraWheel(&m, 1e6f);
    EXPECT_EQ(m.distance.current, UI_PREGAME_DISTANCE_MIN);
    m.heading.current = 3.0f;
    UiPregameCameraDrag(&m, 1000, 0, true);
    EXPECT_NEAR(m.heading.current, 3.0f + 1000 * UI_PREGAME_TURN_PER_UNIT - 2 * kPi, 1e-5);
}

TEST(UiPregameCamera, PlacementLooksAtTheOffsetAnchorFromTheDistance) {
    UiPregameCamera cam;
    cam.pitch = {1, 0.3f, 0.3f, 0};
    cam.heading = {1, 0.7f, 0.7f, 0};
    const Vec3 anchor{10, 20, 30};
    const UiPregamePose pose = UiPregameCameraPlace(cam, anchor, false);
    // The target is the anchor moved by the look offset, the eye 100 units
    // from it at the pitch above the ground plane (z grows downwards).
    EXPECT_NEAR(pose.target.x, 10 - 50 * std::sin(0.7f), 1e-4);
    EXPECT_NEAR(pose.target.y, 20 - 50 * std::cos(0.7f), 1e-4);
    EXPECT_NEAR(pose.target.z, 30 - 75, 1e-4);
    const float dx = pose.eye.x - pose.target.x, dy = pose.eye.y - pose.target.y, dz = pose.eye.z - pose.target.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 100, 1e-3);
    EXPECT_NEAR(-dz / 100, std::sin(0.3f), 1e-5);
    EXPECT_NEAR(std::atan2(dx, dy), 0.7f, 1e-5);
    EXPECT_EQ(pose.up.z, -1);
}

TEST(UiPregameCamera, FramingByTheCharactersHeight) {
    const Vec3 anchor{0, 0, 0};
    // The visible extent of a mode's camera, looking at the framing offset.
    auto extent = [&](uint32_t mode) {
        UiPregameCamera probe;
        UiPregameCameraSetModeTargets(&probe, mode);
        probe.lookX.target = 0;
        probe.lookY.target = 35;
        return UiPregameCameraVisibleExtent(probe, anchor);
    };
    const float v3 = extent(3), v2 = extent(2), v1 = extent(1);
    ASSERT_GT(v2, 0);
    ASSERT_GT(v1, v3);  // the wide mode stands further back
    struct Case {
        uint32_t mode;
        float    height, high;
        float    want;
    };
    const Case cases[] = {
        {3, v3, v3, v3 / 2},                    // no taller than the extent: half its height
        {3, v3 + 40, v3 + 40, v3 + 40 - v3 / 2},  // taller: height less half the extent
        {2, v2 * 2, 70, v2 * 2 - v2 / 2},
        {1, 70, 0.8f * v1, 0.4f * v1},           // the wide mode frames by the high end of the range
        {1, 70, 0.8f * v1 + 10, 0.8f * v1 + 10 - 0.4f * v1},
    };
    for (const Case& c : cases) {
        UiPregameCamera cam;
        UiPregameCameraSetModeTargets(&cam, UI_PREGAME_CAMERA_LOGIN);
        UiPregameCameraSetModeTargets(&cam, c.mode);
        cam.height = c.height;
        cam.high = c.high;
        UiPregameCameraFrame(&cam, anchor);
        EXPECT_EQ(cam.lookX.target, 0);
        EXPECT_NEAR(cam.lookY.target, c.want, 1e-3) << c.mode << " " << c.height;
    }
    UiPregameCamera login;
    UiPregameCameraFrame(&login, anchor);
    EXPECT_EQ(login.lookX.target, -50);
    EXPECT_EQ(login.lookY.target, 75);
}

// ---------------------------------------------------------------- the frame
// Over an empty data archive of its own: the music waits for its stream.
class UiPregameFrame : public pregametest::DialogTest {
protected:
    UiPregameFrame() : DialogTest("uipregame") {}
    FrameId pregame = 0;
    std::optional<logintest::PregameFrameEnv> env;  // context, clock, quiet login layer, preferences
    void    SetUp() override {
        DialogTest::SetUp();
        env.emplace();
        pregame = FrameCreate(root, 128, 5, UiPregameProc, reinterpret_cast<uintptr_t>(u""), u"Pregame");
        ASSERT_NE(pregame, 0u);
        // The account lists a character: character select stays up (an
        // empty account would go straight to creation).
        GcAccountAddCharacter(u"Ada");
    }
    // The account data: character select adds its own cards; the tests
    // drive the frame with their own notifications from an empty slot list
    // (character select's notification 9 drops every slot).
    void AccountData() {
        FrameSendMessage(pregame, UI_PREGAME_MSG_ACCOUNT_DATA, 0, 0);
        FrameNotifyParent(Select(), 9, 0, 0);
    }
    void TearDown() override {
        if (pregame) FrameDestroy(pregame);
        for (CUiChModel* m : models) HandleObjectRelease(m);
        env.reset();
        DialogTest::TearDown();
    }
    std::vector<CUiChModel*> models;
    FrameId Select() const { return FrameGetChild(pregame, UI_PREGAME_CHILD_SELECT); }
    // Character select's notification 7 for a character.
    void AddCharacter(const char16_t* name, float height, const std::vector<uint8_t>& summary) {
        // A figure of that height: a box from the ground up, drawn once.
        CpsPlaceholderSetPlayerModel("box -12 -8 -" + std::to_string(height) + " 12 8 0 0x8899AA\n");
        CUiChModel* m = UiChModelCreate();
        UiChModelSetAppearance(m, 0);
        UiChModelUpdate(m, 0.0f, nullptr);
        CpsPlaceholderSetPlayerModel("");
        models.push_back(m);
        const UiPregameSlotRecord r{name, uint32_t(summary.size()), summary.data(), m};
        FrameNotifyParent(Select(), 7, reinterpret_cast<uintptr_t>(&r), 0);
    }
    // Ticks until the screen has settled (some seconds of springs at most).
    static bool Settled() { return TickUntilSettled(3000); }
    static std::vector<uint8_t> Summary() {
        CUiChSummary s;
        UiChSummaryReset(&s, 12);
        Array<uint8_t> bytes;
        UiChSummaryEncode(&s, &bytes);
        return std::vector<uint8_t>(bytes.data, bytes.data + bytes.count);
    }
};

TEST_F(UiPregameFrame, CharacterSelectFillsRenamesDropsAndSelectsSlots) {
    uint32_t answer = 0;
    FrameSendMessage(pregame, UI_PREGAME_MSG_QUERY_SCREEN, reinterpret_cast<uintptr_t>(&answer), 0);
    EXPECT_EQ(answer, UI_PREGAME_SCREEN_LOGIN);
    EXPECT_EQ(UiPregameGetCamera()->mode, UI_PREGAME_CAMERA_LOGIN);
    // The account data: character select, its slots dropped.
    AccountData();
    ASSERT_NE(Select(), 0u);
    FrameSendMessage(pregame, UI_PREGAME_MSG_QUERY_SCREEN, reinterpret_cast<uintptr_t>(&answer), 0);
    EXPECT_EQ(answer, UI_PREGAME_SCREEN_SELECT);
    EXPECT_EQ(UiPregameSlotCount(), 0u);
    EXPECT_EQ(UiPregameGetCamera()->mode, UI_PREGAME_CAMERA_SELECT);

    LogCapture log;
    AddCharacter(u"Ada", 90, Summary());
    AddCharacter(u"Bea", 40, {1, 2, 3});
    EXPECT_TRUE(LogCapture::Has(
        "Character summary invalid for 'Bea'.  Please log in with this character to correct the problem."));
    EXPECT_FALSE(LogCapture::Has("'Ada'"));
    ASSERT_EQ(UiPregameSlotCount(), 2u);

    UiPregameRename rename{};
    std::u16string(u"Bea").copy(rename.oldName, 20);
    std::u16string(u"Cleo").copy(rename.newName, 20);
    FrameNotifyParent(Select(), 13, reinterpret_cast<uintptr_t>(&rename), 0);
    EXPECT_EQ(std::u16string(UiPregameSlotName(1)), u"Cleo");

    // Showing a character frames the camera for its height at the next
    // size check; framing with none keeps the stored sizes.
    FrameNotifyParent(Select(), 15, reinterpret_cast<uintptr_t>(u"Cleo"), 0);
    EXPECT_EQ(UiPregameGetSelectedSlot(), 1);
    Tick();
    float range[2], height = 0;
    UiChModelGetHeightRange(models[1], range, &height);
    EXPECT_GT(height, 0.0f);
    EXPECT_EQ(UiPregameGetCamera()->height, height);
    // Disabled for a screen above it, character select shows no character;
    // enabled again, the same one.
    FrameSendMessage(pregame, UI_PREGAME_MSG_ENABLE_SCREEN, 0, 0);
    EXPECT_EQ(UiPregameGetSelectedSlot(), -1);
    FrameSendMessage(pregame, UI_PREGAME_MSG_ENABLE_SCREEN, 1, 0);
    EXPECT_EQ(UiPregameGetSelectedSlot(), 1);
    FrameNotifyParent(Select(), 10, reinterpret_cast<uintptr_t>(u"Cleo"), 0);
    EXPECT_EQ(UiPregameSlotCount(), 1u);
    EXPECT_EQ(UiPregameGetSelectedSlot(), -1);
    FrameNotifyParent(Select(), 9, 0, 0);
    EXPECT_EQ(UiPregameSlotCount(), 0u);
}

TEST_F(UiPregameFrame, CreationOnASlotWithACharacterUsesTheFirstEmptySlot) {
    AccountData();
    AddCharacter(u"Ada", 90, Summary());
    const UiPregameSlotRecord empty{u"", 0, nullptr, nullptr};
    FrameNotifyParent(Select(), 7, reinterpret_cast<uintptr_t>(&empty), 0);
    ASSERT_EQ(UiPregameSlotCount(), 2u);
    FrameNotifyParent(Select(), 8, 0, 0);  // slot 0 chosen: it holds Ada
    EXPECT_NE(FrameGetChild(pregame, UI_PREGAME_CHILD_PVP_CHOICE), 0u);
    FrameSendMessage(pregame, UI_PREGAME_MSG_START_CREATION, 0, 0);
    EXPECT_EQ(UiPregameGetCreationSlot(), 1);
    int32_t slot = -2;
    FrameSendMessage(pregame, UI_PREGAME_MSG_GET_CREATION_SLOT, reinterpret_cast<uintptr_t>(&slot), 0);
    EXPECT_EQ(slot, 1);
    FrameSendMessage(pregame, UI_PREGAME_MSG_BACK_FROM_CREATION, 0, 0);
    EXPECT_EQ(UiPregameGetCreationSlot(), -1);
    EXPECT_EQ(UiPregameGetSelectedSlot(), -1);
}

// The start-up block's character is played once when the automatic login's
// character list arrives, and only when the account lists it.
TEST_F(UiPregameFrame, TheAutomaticLoginPlaysItsCharacterOnceWhenTheAccountListsIt) {
    struct Case {
        const char16_t* character;
        const char*     line;
    };
    const Case cases[] = {
        {u"Ada", "Vy: character select plays the start-up character \"Ada\""},
        {u"Nobody", "Vy: the start-up character \"Nobody\" is not on this account; character select waits for a choice"},
    };
    for (const Case& c : cases) {
        const UiPregameAutoLogin login{u"ada@example.com", u"", c.character};
        FrameSendMessage(pregame, UI_PREGAME_MSG_AUTO_LOGIN, reinterpret_cast<uintptr_t>(&login), 0);
        testing::internal::CaptureStderr();
        FrameSendMessage(pregame, UI_PREGAME_MSG_ACCOUNT_DATA, 0, 0);
        // A later character list (after a logout, or refreshed) plays nothing.
        FrameSendMessage(pregame, UI_PREGAME_MSG_ACCOUNT_DATA, 0, 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        EXPECT_EQ(err.find("start-up character"), err.rfind("start-up character")) << err;
    }
}

// Character select with its figures and card carousel: while the camera
// closes in, every frame is drawn; once it rests (and the carousel with it)
// the frames are left undrawn; a selected card's running light is drawn
// over the carousel alone, and a camera set moving again by the program
// (no input event says so) draws the next frame.
TEST_F(UiPregameFrame, CharacterSelectStandsStillOnceItsCameraRestsAndDrawsAgainWhenItMoves) {
    FrameSetStillFrames(true);
    // The network status widget stands in its corner, as the game data's
    // form puts it: under the pointer its tooltip, which shows the live
    // frame rate, would be drawn again every second.
    FrameSetRect(FrameGetChild(pregame, UI_PREGAME_CHILD_DOWNLOAD_STATUS), {1000, 8}, {16, 16});
    AccountData();
    AddCharacter(u"Ada", 90, Summary());
    AddCharacter(u"Bea", 60, Summary());
    FrameNotifyParent(Select(), 15, reinterpret_cast<uintptr_t>(u"Ada"), 0);
    // Every frame is drawn until the camera rests: a frame left undrawn ends
    // the wait (the springs take some seconds).
    const FrameDrawCounts start = FrameGetDrawCounts();
    ASSERT_TRUE(Settled()) << "character select is drawn every frame";
    EXPECT_GT(FrameGetDrawCounts().drawn - start.drawn, 10u) << "the camera's approach was not drawn";
    const uint32_t drawn = FrameGetDrawCounts().drawn;
    for (int i = 0; i < 30; ++i) Tick();
    EXPECT_EQ(FrameGetDrawCounts().drawn, drawn);
    // A selected card's border light runs on: once the camera has framed
    // the card's character, every frame is drawn, but only over the
    // carousel (a whole one every five seconds at most).
    const FrameId cards = FrameGetChild(FrameGetChild(Select(), UI_CHAR_SELECT_SELECTOR), 0);
    ASSERT_NE(cards, 0u);
    // The test's forms give the carousel and its parents no place.
    for (FrameId f : {Select(), FrameGetParent(cards), cards}) FrameSetRect(f, {100, 100}, {400, 200});
    FrameSendMessage(cards, UI_CARD_MSG_SELECT, 0, 0);
    const uint32_t partial = FrameGetDrawCounts().partial;
    for (int ticks = 0; FrameGetDrawCounts().partial == partial && ticks < 3000; ++ticks) Tick();
    ASSERT_NE(FrameGetDrawCounts().partial, partial) << "the running light draws the whole screen";
    for (int i = 0; i < 600; ++i) Tick();  // the camera's last steps
    const FrameDrawCounts running = FrameGetDrawCounts();
    for (int i = 0; i < 30; ++i) Tick();
    EXPECT_EQ(FrameGetDrawCounts().drawn, running.drawn + 30);
    EXPECT_GE(FrameGetDrawCounts().partial, running.partial + 29);
    FrameSendMessage(cards, UI_CARD_MSG_SELECT, uintptr_t(-1), 0);
    ASSERT_TRUE(Settled());
    const uint32_t rested = FrameGetDrawCounts().drawn;
    UiPregameSetCameraMode(UI_PREGAME_CAMERA_WIDE);
    Tick();
    EXPECT_EQ(FrameGetDrawCounts().drawn, rested + 1);
    FrameSetStillFrames(false);
}

TEST_F(UiPregameFrame, TheWindFollowsTheDrawingClock) {
    float last = UiPregameGetWindClock();
    for (int i = 0; i < 5; ++i) {
        Tick(100);
        const float clock = UiPregameGetWindClock();
        EXPECT_GT(clock, last);
        last = clock;
        const Vec3 w = ModelGetWind();
        const float a = std::sin(2.223f * clock), b = std::sin(3.223f * clock + 0.1243123f);
        const float l = std::sqrt(a * a + b * b);
        EXPECT_NEAR(w.x, 5.6f * a / l, 1e-4);
        EXPECT_NEAR(w.y, 5.6f * b / l, 1e-4);
        EXPECT_EQ(w.z, 0);
    }
}

TEST_F(UiPregameFrame, ACharacterWaitsInItsChaptersOutfitUntilItsFilesArrive) {
    constexpr uint32_t kOutfitItem = 321;
    ConstItemPlaceholderSetStartingItem(3, 0, 0, kOutfitItem, 0);  // chapter 3's first slot
    CpsPlaceholderSetManifest(4711, {70001, 70002});
    FrameSendMessage(pregame, UI_PREGAME_MSG_ACCOUNT_DATA, 0, 0);
    CUiChSummary s;
    UiChSummaryReset(&s, 12);
    const uint32_t block[4] = {}, first[1] = {4711}, zero[1] = {0};
    UiChSummaryUpdate(&s, 0, 1, 12, UI_CH_SUMMARY_NEW_LOCATION, block, 0, 3, 1, first, zero, zero, 0, 5, 0);
    Array<uint8_t> bytes;
    UiChSummaryEncode(&s, &bytes);
    AddCharacter(u"Ada", 90, std::vector<uint8_t>(bytes.data, bytes.data + bytes.count));
    CUiChModel* model = models.back();
    // What the figure wears: the composite's items.
    auto worn = [model] {
        std::vector<uint32_t> items;
        if (model->composite)
            for (const CpsPlaceholderItem& it : CpsPlaceholderGetItems(model->composite)) items.push_back(it.item);
        return items;
    };
    EXPECT_EQ(worn(), std::vector<uint32_t>{kOutfitItem});  // the summary's chapter's outfit
    for (int i = 0; i < 3; ++i) Tick(600);
    EXPECT_EQ(worn(), std::vector<uint32_t>{kOutfitItem});  // still waiting
    for (uint32_t id : {70001u, 70002u}) {
        uint32_t error = 0;
        HFile f = FileOpenStream(archive, id, 0, FILE_FLAG_WRITE, &error);
        ASSERT_NE(f, nullptr) << error;
        FileWrite(f, "x", 1);
        HandleClose(f);
    }
    for (int i = 0; i < 3 && worn() == std::vector<uint32_t>{kOutfitItem}; ++i) Tick(600);
    EXPECT_EQ(worn(), std::vector<uint32_t>{4711});  // its own item, the outfit gone
    CpsPlaceholderClear();
    ConstItemPlaceholderClear();
}

TEST_F(UiPregameFrame, ThePanelBackgroundGivesItsMargins) {
    const FrameId panel = FrameCreate(root, 0, 9, UiPregamePanelProc, 0, u"Panel");
    ASSERT_NE(panel, 0u);
    const FrameRect in = FrameGetInsets(panel);
    EXPECT_EQ(in.left, 8);
    EXPECT_EQ(in.bottom, 10);
    EXPECT_EQ(in.right, 16);
    EXPECT_EQ(in.top, 14);
    FrameDestroy(panel);
}

}  // namespace
