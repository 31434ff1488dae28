// The character doll: its camera springs and glow against the Python model
// (Tools/Refs/Ui/Game/doll-model: scipy's integration of the damped
// oscillator, and the glow's own rule), presets aimed before the model is
// ready, the wide preset under a focus preset, dragging and the wheel,
// the hidden-part mask, the equipment and emblem steps, the eye geometry,
// and the glow's assertion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Ui/Game/GmDoll.h"

namespace {

// A body 72 units tall with its head link 60 units up and its chest 40.
constexpr char kBody[] = "bounds 1 12 72 0\nlink 39456 0 0 -60\nlink 36543 0 0 -40\nbox -12 -8 -72 12 8 0 0xFF8899AA\n";

std::vector<std::string> RunModel(const std::string& queries) {
    char path[] = "/tmp/gmdoll-queriesXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (fd < 0) return {};
    EXPECT_EQ(write(fd, queries.data(), queries.size()), ssize_t(queries.size()));
    close(fd);
    const std::string cmd = "/usr/bin/python3 " VY_SOURCE_DIR "/Tools/Refs/Ui/Game/doll-model " + std::string(path);
    FILE* p = popen(cmd.c_str(), "r");
    std::vector<std::string> lines;
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) lines.emplace_back(buf);
    EXPECT_EQ(p ? pclose(p) : -1, 0);
    unlink(path);
    return lines;
}

class GmDollTest : public frtest::CycleTest {
protected:
    void SetUp() override {
        CycleTest::SetUp();
        frtest::WindowSized(800, 600);
        CpsPlaceholderSetPlayerModel(kBody);
    }
    void TearDown() override {
        if (doll && FrameIsValid(doll)) FrameDestroy(doll);
        CpsPlaceholderSetPlayerModel("");
        CycleTest::TearDown();
        EXPECT_EQ(CpsPlaceholderLiveCount(), 0u);
    }
    FrameId Make(uint32_t style) {
        doll = FrameCreate(root, style, 3, GmDollProc, 0, u"Doll");
        FrameSetRect(doll, {0, 0}, {200, 300});
        return doll;
    }
    // One frame of the frame system, whose 3D pass updates the doll.
    static void Step(float dt) { frtest::Tick(uint32_t(std::lround(dt * 1000))); }
    // The first frame builds and poses the model, the second fits it.
    static void Settle() {
        Step(0.016f);
        Step(0.016f);
    }
    GmDollView View() const {
        GmDollView v{};
        EXPECT_TRUE(GmDollGetView(doll, &v));
        return v;
    }
    void Aim(uint32_t preset, bool snap) {
        const GmDollPresetRecord r{preset, snap ? 1u : 0u};
        FrameSendMessage(doll, GM_DOLL_MSG_PRESET, reinterpret_cast<uintptr_t>(&r), 0);
    }
    void Focus(uint32_t preset, bool rotation = true) {
        const GmDollInteractRecord r{rotation ? 1u : 0u, 0, preset};
        FrameSendMessage(doll, GM_DOLL_MSG_INTERACT, reinterpret_cast<uintptr_t>(&r), 0);
    }
    void Mouse(uint32_t msg, float x, float y, uint32_t button = 0, uint32_t modifiers = 0) {
        FrameMouseRecord m{button, 0, x, y, 1, 0, modifiers};
        FrameDispatch(doll, msg, reinterpret_cast<uintptr_t>(&m), 0);
    }
    HCompositePlayer Composite() const {
        return reinterpret_cast<HCompositePlayer>(const_cast<void*>(View().composite));
    }
    FrameId doll = 0;
};

TEST_F(GmDollTest, CameraSpringsFollowTheIntegratedOscillator) {
    // The field of view and look-at point ease to the face preset (0.25 s);
    // the zoom eases to 1 (0.5 s) when the preset aimed at is the focus.
    Make(0);
    Settle();
    ASSERT_TRUE(View().fitted);
    const GmDollView start = View();
    Aim(GM_DOLL_PRESET_FACE, false);
    const GmDollView aimed = View();
    EXPECT_FLOAT_EQ(aimed.fov.target, 0.09f);
    EXPECT_FLOAT_EQ(aimed.lookAtTarget.z, -60.0f);
    // The frame system's smoothed frame times drive the springs: the model
    // is asked for the positions at the summed times.
    const std::vector<int> checks = {1, 5, 15, 30, 60};
    std::ostringstream q;
    q.precision(9);
    std::vector<float> fov, look, zoom;
    double t = 0;
    for (int n = 1; n <= checks.back(); ++n) {
        Step(0.016f);
        t += View().lastStep;
        for (int c : checks)
            if (c == n) {
                fov.push_back(View().fov.current), look.push_back(View().lookAt.z);
                q << "spring 0.25 " << start.fov.current << " 0 0.09 " << t << "\n";
                q << "spring 0.25 " << start.lookAt.z << " 0 -60 " << t << "\n";
            }
    }
    ASSERT_GT(t, 0.5);
    // A second doll for the zoom spring.
    FrameDestroy(doll);
    Make(0);
    Focus(GM_DOLL_PRESET_FACE);
    Settle();
    Aim(GM_DOLL_PRESET_FACE, false);
    EXPECT_FLOAT_EQ(View().zoom.target, 1.0f);
    t = 0;
    for (int n = 1; n <= checks.back(); ++n) {
        Step(0.016f);
        t += View().lastStep;
        for (int c : checks)
            if (c == n) {
                zoom.push_back(View().zoom.current);
                q << "spring 0.5 0 0 1 " << t << "\n";
            }
    }
    const std::vector<std::string> want = RunModel(q.str());
    ASSERT_EQ(want.size(), checks.size() * 3);
    for (size_t i = 0; i < checks.size(); ++i) {
        SCOPED_TRACE(checks[i]);
        // The step's cubic decay stays within a few thousandths of the range.
        EXPECT_NEAR(fov[i], std::stod(want[2 * i]), 2e-3 * std::fabs(start.fov.current - 0.09f));
        EXPECT_NEAR(look[i], std::stod(want[2 * i + 1]), 2e-3 * std::fabs(start.lookAt.z + 60));
        EXPECT_NEAR(zoom[i], std::stod(want[2 * checks.size() + i]), 2e-3);
    }
    // Critically damped: the field of view never passes its target.
    EXPECT_GE(fov.back(), 0.09f);
}

TEST_F(GmDollTest, GlowColourAndPhaseFollowTheModel) {
    const struct {
        uint32_t from, to;
        float    dt, opacity;
        int      steps;
    } cases[] = {
        {0x00000000, 0xFF0A141E, 0.016f, 1.0f, 30},
        {0xFFFFFFFF, 0x80102030, 0.033f, 0.5f, 12},
        {0x40C08020, 0x40C08020, 0.1f, 0.25f, 5},
        {0xFF000000, 0xFFFFFFFF, 0.5f, 1.0f, 3},
    };
    std::ostringstream q;
    q.precision(9);
    std::vector<GmDollView> got;
    for (const auto& c : cases) {
        Make(GM_DOLL_STYLE_GLOW);
        const GmDollGlowRecord snap{c.from, 1}, target{c.to, 0};
        FrameSendMessage(doll, GM_DOLL_MSG_GLOW, reinterpret_cast<uintptr_t>(&snap), 0);
        FrameSendMessage(doll, GM_DOLL_MSG_GLOW, reinterpret_cast<uintptr_t>(&target), 0);
        FrameSendMessage(doll, GM_DOLL_MSG_OPACITY, GmDollFloat(c.opacity), 0);
        q << "glow";
        for (int s = 24; s >= 0; s -= 8) q << " " << ((c.from >> s) & 0xFF);
        for (int s = 24; s >= 0; s -= 8) q << " " << ((c.to >> s) & 0xFF);
        q << " " << c.opacity;
        // The frame system smooths the frame times: the model gets those the doll got.
        for (int i = 0; i < c.steps; ++i) {
            Step(c.dt);
            q << " " << View().lastStep;
        }
        q << "\n";
        got.push_back(View());
        FrameDestroy(doll);
        doll = 0;
    }
    const std::vector<std::string> want = RunModel(q.str());
    ASSERT_EQ(want.size(), std::size(cases));
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        std::istringstream in(want[i]);
        double   ch[4], phase;
        uint32_t word;
        in >> ch[0] >> ch[1] >> ch[2] >> ch[3] >> phase >> word;
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[i].glow.colour[k].current, ch[k], 1e-3) << k;
        EXPECT_NEAR(got[i].glow.phase, phase, 1e-6);
        EXPECT_EQ(got[i].glow.ModelColour(), word);
    }
}

TEST_F(GmDollTest, APresetAimedBeforeTheModelIsReadyWaitsThenJumpsOrEases) {
    for (bool snap : {true, false}) {
        SCOPED_TRACE(snap);
        Make(0);
        Aim(GM_DOLL_PRESET_BODY, snap);
        GmDollView v = View();
        EXPECT_EQ(v.pendingPreset, uint32_t(GM_DOLL_PRESET_BODY));
        EXPECT_EQ(v.currentPreset, uint32_t(GM_DOLL_PRESET_NONE));
        EXPECT_FLOAT_EQ(v.fov.current, GM_DOLL_FOV_DEFAULT);
        EXPECT_FLOAT_EQ(v.fov.target, GM_DOLL_FOV_DEFAULT);
        Step(0.016f);
        EXPECT_EQ(View().currentPreset, uint32_t(GM_DOLL_PRESET_NONE));  // built, not fitted yet
        Step(0.016f);
        v = View();
        EXPECT_TRUE(v.fitted);
        EXPECT_EQ(v.currentPreset, uint32_t(GM_DOLL_PRESET_BODY));
        // Automatic field of view: 0.7 x |-72 - (-60)|, seen from 110 units.
        const float fov = std::fmax(2 * std::atan2(0.7f * 12.0f, 110.0f), GM_DOLL_FOV_MIN);
        EXPECT_NEAR(v.fov.target, fov, 1e-6);
        if (snap) EXPECT_FLOAT_EQ(v.fov.current, v.fov.target);
        else EXPECT_GT(v.fov.current, v.fov.target + 0.1f);
        // The body preset's look-at point follows the model at once.
        EXPECT_NEAR(v.lookAt.z, -60 + 0.1f, 1e-4);
        FrameDestroy(doll);
        doll = 0;
    }
}

TEST_F(GmDollTest, TheWidePresetUnderAFocusPresetResetsOnlyAZoomAboveNineTenths) {
    Make(0);
    Focus(GM_DOLL_PRESET_FACE);
    Settle();
    Aim(GM_DOLL_PRESET_FACE, true);
    ASSERT_FLOAT_EQ(View().zoom.current, 1.0f);
    Aim(GM_DOLL_PRESET_WIDE, false);
    EXPECT_FLOAT_EQ(View().zoom.target, 0.0f);
    EXPECT_EQ(View().currentPreset, uint32_t(GM_DOLL_PRESET_WIDE));
    // Zoomed half way by the wheel, the wide preset leaves it alone.
    Mouse(FRAME_MSG_MOUSE_WHEEL, 0, 0, uint32_t(int32_t(-250)));
    ASSERT_FLOAT_EQ(View().zoom.target, 0.5f);
    const GmDollView before = View();
    Aim(GM_DOLL_PRESET_WIDE, true);
    const GmDollView after = View();
    EXPECT_FLOAT_EQ(after.zoom.target, 0.5f);
    EXPECT_FLOAT_EQ(after.fov.target, before.fov.target);
    EXPECT_FLOAT_EQ(after.lookAtTarget.z, before.lookAtTarget.z);
    // The focus camera blends the field of view and the look-at point by the zoom.
    EXPECT_NEAR(after.fov.current, GmDollFocusFov(0.09f, 0.5f), 1e-6);
    EXPECT_NEAR(after.lookAt.z, -34 * 1.18f + (-60 + 34 * 1.18f) * 0.5f, 1e-4);
}

TEST_F(GmDollTest, DraggingTurnsWithoutEasingAndTheWheelZoomsOnlyWithAFocusPreset) {
    Make(0);
    Settle();
    const float yaw = View().yaw.current;
    Mouse(FRAME_MSG_MOUSE_DELTA, 100, 40);
    EXPECT_FLOAT_EQ(View().yaw.current, yaw - 0.2f);
    EXPECT_FLOAT_EQ(View().yaw.target, yaw - 0.2f);
    Mouse(FRAME_MSG_MOUSE_DELTA, 100, 0, 0, 2);  // flag bit 1: no turn
    EXPECT_FLOAT_EQ(View().yaw.current, yaw - 0.2f);
    // Without a focus preset neither the wheel nor a vertical drag zooms.
    Mouse(FRAME_MSG_MOUSE_WHEEL, 0, 0, 400);
    EXPECT_EQ(View().zoom.current, 0.0f);
    Focus(GM_DOLL_PRESET_HEAD);
    const struct {
        int32_t wheel;
        float   zoom;
    } steps[] = {{200, 0.4f}, {2000, 1.0f}, {-300, 0.4f}, {-5000, 0.0f}};
    for (const auto& s : steps) {
        Mouse(FRAME_MSG_MOUSE_WHEEL, 0, 0, uint32_t(s.wheel));
        EXPECT_NEAR(View().zoom.current, s.zoom, 1e-6) << s.wheel;
        EXPECT_EQ(View().zoom.target, View().zoom.current);
    }
    Mouse(FRAME_MSG_MOUSE_DELTA, 0, 250);
    EXPECT_NEAR(View().zoom.current, 0.5f, 1e-6);
}

TEST_F(GmDollTest, MaskMinusOneDrawsNoCharacterButKeepsTheGlow) {
    Make(GM_DOLL_STYLE_GLOW);
    const GmDollGlowRecord g{0xFF204060, 1};
    FrameSendMessage(doll, GM_DOLL_MSG_GLOW, reinterpret_cast<uintptr_t>(&g), 0);
    Step(0.016f);
    EXPECT_GT(View().drawn, 0u);
    EXPECT_EQ(View().glowDrawn, 1u);
    FrameSendMessage(doll, GM_DOLL_MSG_HIDE_PARTS, 0xFFFFFFFFu, 0);
    Step(0.016f);
    EXPECT_EQ(View().drawn, 0u);
    EXPECT_EQ(View().glowDrawn, 2u);
    uint16_t masks[4];
    CpsPlaceholderGetPartMasks(Composite(), masks);
    EXPECT_EQ(masks[0], 0u);
    EXPECT_EQ(masks[1], 0xFFFFu);
    // Another mask hides those parts only: (~mask, -1, ~mask, -1).
    FrameSendMessage(doll, GM_DOLL_MSG_HIDE_PARTS, 0xFFFFFF70u, 0);
    CpsPlaceholderGetPartMasks(Composite(), masks);
    EXPECT_EQ(masks[0], 0x8Fu);
    EXPECT_EQ(masks[2], 0x8Fu);
    EXPECT_EQ(masks[3], 0xFFFFu);
}

TEST_F(GmDollTest, TheOwnCompositeIsBuiltFromTheAppearanceAndSlotsAndAnOutsideOneKeepsItsArmour) {
    // An item client of its own for the items that exist.
    PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);
    ExeSetContext(block);
    TimeUseContextClock();
    TimeSet(0x10000, 1);
    bool existed = false;
    for (uint32_t item : {901u, 904u, 907u}) ASSERT_NE(ItemCliItemSetInfo(item, 1, 2, 0, 0, 1, 0, 0, 0, &existed), nullptr);
    Make(GM_DOLL_STYLE_KIND7 | GM_DOLL_STYLE_CPS_FLAG);
    const struct {
        uint32_t item, slot, dye;
    } slots[] = {{901, 0, 3}, {904, 4, 0}, {907, 7, 5}, {999, 2, 0}};  // 999 does not exist
    for (const auto& s : slots) {
        const GmDollSlotRecord r{s.item, s.slot, s.dye};
        FrameSendMessage(doll, GM_DOLL_MSG_SLOT, reinterpret_cast<uintptr_t>(&r), 0);
    }
    Step(0.016f);
    HCompositePlayer own = Composite();
    ASSERT_NE(own, nullptr);
    uint32_t kind = 0, flags = 0;
    CpsPlaceholderGetBuild(own, &kind, &flags);
    EXPECT_EQ(kind, 7u);
    EXPECT_EQ(flags, 1u);
    EXPECT_EQ(CpsPlaceholderGetAppearance(own), CharCliAppearanceMakeField(3, 1));  // the default look
    uint32_t item = 0, dye = 0;
    CpsPlaceholderGetComponent(own, 0, &item, &dye);
    EXPECT_EQ(item, 901u);
    EXPECT_EQ(dye, 3u);
    CpsPlaceholderGetComponent(own, 2, &item, &dye);
    EXPECT_EQ(item, 0u);
    EXPECT_EQ(View().slotItem[2], 0u);  // a gone item is forgotten
    // Hiding the helm and the first costume empties their slots.
    const GmDollOptionsRecord hide{0, GM_DOLL_OPT_HIDE_HELM | GM_DOLL_OPT_HIDE_COSTUME1};
    FrameSendMessage(doll, GM_DOLL_MSG_OPTIONS, reinterpret_cast<uintptr_t>(&hide), 0);
    CpsPlaceholderGetComponent(own, 4, &item, &dye);
    EXPECT_EQ(item, 0u);
    CpsPlaceholderGetComponent(own, 7, &item, &dye);
    EXPECT_EQ(item, 0u);
    EXPECT_EQ(View().slotItem[4], 904u);
    // An outside composite: only the weapon slots are put on it.
    HModelRec* model = nullptr;
    HCompositePlayer outside = CpsCreatePlayer(6, 0, 0x55, Vec3{0, 0, 0}, &model, nullptr);
    ModelClose(model);
    FrameSendMessage(doll, GM_DOLL_MSG_SHOW_FIXED, reinterpret_cast<uintptr_t>(&outside), 0);
    EXPECT_TRUE(View().fixedView);
    EXPECT_FALSE(View().ownComposite);
    CpsPlaceholderGetComponent(outside, 0, &item, &dye);
    EXPECT_EQ(item, 901u);
    CpsPlaceholderSetItemSlot(0, 0, 0);
    CpsSetComponent(outside, 7, 5555, 0);
    const GmDollSlotRecord costume{907, 7, 0};
    FrameSendMessage(doll, GM_DOLL_MSG_SLOT, reinterpret_cast<uintptr_t>(&costume), 0);
    CpsPlaceholderGetComponent(outside, 7, &item, &dye);
    EXPECT_EQ(item, 5555u);
    HandleClose(outside);
    // Null returns to a rebuilt own composite.
    FrameSendMessage(doll, GM_DOLL_MSG_SHOW, 0, 0);
    EXPECT_TRUE(View().ownComposite);
    FrameDestroy(doll);
    doll = 0;
    TimeUseRealClock();
    ExeSetContext(nullptr);
    PropDestroy(block);
}

TEST_F(GmDollTest, TheEmblemStepFollowsTheHideOption) {
    Make(0);
    Settle();
    HCompositePlayer own = Composite();
    const uint32_t rebuilds = CpsPlaceholderGetEmblem(own).rebuilds;
    GmDollEmblem e{};
    e.words[0] = 0xC0FFEE;
    FrameSendMessage(doll, GM_DOLL_MSG_TEAM_EMBLEM, 4, 0);
    EXPECT_EQ(CpsPlaceholderGetEmblem(own).team, 4u);
    FrameSendMessage(doll, GM_DOLL_MSG_EMBLEM, reinterpret_cast<uintptr_t>(&e), 0);
    EXPECT_TRUE(CpsPlaceholderGetEmblem(own).tabard);
    EXPECT_EQ(CpsPlaceholderGetEmblem(own).tabardWord, 0xC0FFEEu);
    const GmDollOptionsRecord hide{0, GM_DOLL_OPT_HIDE_EMBLEM};
    FrameSendMessage(doll, GM_DOLL_MSG_OPTIONS, reinterpret_cast<uintptr_t>(&hide), 0);
    EXPECT_EQ(CpsPlaceholderGetEmblem(own).rebuilds, rebuilds + 1);
    // The record is the doll's own copy.
    e.words[0] = 0;
    const GmDollOptionsRecord show{GM_DOLL_OPT_HIDE_EMBLEM, 0};
    FrameSendMessage(doll, GM_DOLL_MSG_OPTIONS, reinterpret_cast<uintptr_t>(&show), 0);
    EXPECT_EQ(View().emblem.words[0], 0xC0FFEEu);
}

TEST(GmDollGeometry, TheEyeSitsOneHundredTenUnitsAwayLookingSevenDegreesDownAtZoomZero) {
    const Vec3 p{3, -4, -50};
    for (float yaw : {0.0f, 1.2f, -2.5f}) {
        const Vec3 low = GmDollEye(p, yaw, 0, -27.7f);
        const Vec3 d{low.x - p.x, low.y - p.y, low.z - p.z};
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 110.0f, 1e-3);
        // Up is -z: the eye is 13.4 units up and looks 7 degrees down at the point.
        EXPECT_NEAR(std::asin(-d.z / 110.0f) * 180 / 3.14159265f, 7.0f, 1e-3);
        EXPECT_NEAR(std::atan2(d.y, d.x), yaw, 1e-5);
        const Vec3 level = GmDollEye(p, yaw, 1, -27.7f);
        EXPECT_NEAR(level.z, p.z - 27.7f, 1e-4);
        EXPECT_NEAR(std::hypot(level.x - p.x, level.y - p.y), 110.0f, 1e-3);
        // Lights: unturned, the light looks along the view; turned, it stays unit length.
        const Vec3 l = GmDollLightDirection(yaw, 0, 0);
        EXPECT_NEAR(l.x, -std::cos(yaw), 1e-6);
        EXPECT_NEAR(l.y, -std::sin(yaw), 1e-6);
        const Vec3 t = GmDollLightDirection(yaw, 0.2538660f, 0.5077320f);
        EXPECT_NEAR(t.x * t.x + t.y * t.y + t.z * t.z, 1.0f, 1e-5);
        EXPECT_NEAR(std::fabs(t.z), std::sin(0.5077320f), 1e-5);
    }
    // The preset table's rows the framing uses.
    EXPECT_EQ(GmDollPresetRow(3).linkKey, 39456u);
    EXPECT_TRUE(std::isinf(GmDollPresetRow(3).fieldOfView));
    EXPECT_FLOAT_EQ(GmDollPresetRow(5).eyeHeight, -27.7f);
    EXPECT_TRUE(GmDollPresetRow(1).turn);
    EXPECT_EQ(GmDollPresetRow(7).linkKey, 0x5F19EA9Bu);
}

using GmDollDeathTest = GmDollTest;
TEST_F(GmDollDeathTest, AGlowColourForADollWithoutTheGlowStyleIsACallerError) {
    Make(0);
    const GmDollGlowRecord g{0xFF000000, 0};
    EXPECT_DEATH(FrameSendMessage(doll, GM_DOLL_MSG_GLOW, reinterpret_cast<uintptr_t>(&g), 0), "Assertion");
}

}  // namespace
