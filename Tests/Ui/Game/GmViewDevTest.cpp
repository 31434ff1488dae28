// The game view's developer keys in a developer instance (instance flag 8):
// bound only while the flag is set (clearing it and the instance-flags
// notification unbind them), taken only with modifier flags 6, each key's
// switch, dialog or chat command, the held concise-description toggle, the
// screen-effect presets, the skill event log and the examine mode.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Client/State/CommCli.h"
#include "Client/State/CtChat.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Gr/GrCloth.h"
#include "Engine/Model/Model.h"
#include "Shell/Pr.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Ui/Game/GmWindowHarness.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/GmViewDev.h"

namespace {

using namespace gmwindowtest;

constexpr uint32_t kChan = 0x3E;
constexpr uint32_t kKey = 20;  // the physical key the tests press
constexpr uint32_t kDev = GM_VIEW_DEV_MODIFIERS;

std::vector<std::pair<uint32_t, std::u16string>> g_posted;
void CatchPosted(uint32_t msg, const void* data, uint32_t) {
    if (msg != COMMCLI_UI_TEXT) return;
    const auto* r = static_cast<const ChatLineRecord*>(data);
    g_posted.push_back({r->channel, Shown(r->text)});
}

std::vector<uint32_t> g_pressed;  // the codes of the presses the view got
uint32_t RecordPresses(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_KEY_DOWN) g_pressed.push_back(reinterpret_cast<const FrameKeyRecord*>(w)->code);
    return FrameCallNext(rec, w, l);
}

class GmViewDevTest : public WindowTest {
protected:
    charclitest::ModuleChannel<kChan>    module{CommCliMsgRegister};
    std::optional<charclitest::Loopback> server;

    void SetUp() override {
        server.emplace(kChan, module.channel);
        CommCliReset();
        CommCliSetConnection(server->conn);
        CommCliSetNotify(&CatchPosted);
        g_posted.clear();
        MsCliPlaceholderSetInstanceFlag8(1);
        WindowTest::SetUp();
        ResetKeys();
    }
    void TearDown() override {
        WindowTest::TearDown();
        MsCliPlaceholderSetInstanceFlag8(0);
        GmCamReset();
        CommCliSetNotify(nullptr);
        CommCliSetConnection(nullptr);
        CommCliReset();
        server.reset();
    }
    static void Press(uint32_t code, uint32_t mods = kDev) {
        Bind(kKey, code);
        frtest::KeyDown(kKey, mods);
        frtest::Tick();
    }
    static void Release(uint32_t code, uint32_t mods = kDev) {
        Bind(kKey, code);
        frtest::KeyUp(kKey, mods);
        frtest::Tick();
    }
    static void Tap(uint32_t code, uint32_t mods = kDev) {
        Press(code, mods);
        Release(code, mods);
    }
    // The chat lines sent, oldest first.
    static std::vector<std::u16string> Sent() {
        std::vector<std::u16string> lines;
        for (uint32_t back = COMMCLI_SENT_KEPT; back-- > 0;)
            if (const char16_t* l = CommCliGetSentLine(back)) lines.push_back(l);
        return lines;
    }
    using Lines = std::vector<std::u16string>;
};

// The two chat commands go out only while the flag is set: clearing it and
// the instance-flags notification unbind every developer key, setting it
// again binds them; other modifier flags leave the keys to the actions.
TEST_F(GmViewDevTest, TheKeysAreBoundOnlyWhileTheInstanceIsADeveloperOne) {
    Tap(41);
    Tap(90);
    Tap(41, 0);  // other modifiers: not a developer key
    EXPECT_EQ(Sent(), (Lines{u"/.write", u"/.hotkey 1 4"}));
    MsCliPlaceholderSetInstanceFlag8(0);
    FrameBroadcast(GM_VIEW_NOTE_INSTANCE_FLAGS, 0, 0);
    frtest::Tick();
    FrameAddHandler(view, RecordPresses, 0);
    g_pressed.clear();
    uint32_t count = 0;
    const uint32_t* codes = GmViewDevKeyCodes(&count);
    for (uint32_t i = 0; i < count; ++i) Tap(codes[i]);
    EXPECT_EQ(g_pressed, std::vector<uint32_t>{}) << "no developer key reaches the view without the flag";
    EXPECT_EQ(Sent().size(), 2u);
    MsCliPlaceholderSetInstanceFlag8(1);
    FrameBroadcast(GM_VIEW_NOTE_INSTANCE_FLAGS, 0, 0);
    Tap(90);
    EXPECT_EQ(Sent(), (Lines{u"/.write", u"/.hotkey 1 4", u"/.hotkey 1 4"}));
    EXPECT_EQ(g_pressed, std::vector<uint32_t>{90});
    // A view made without the flag binds none of them.
    FrameDestroy(view);
    MsCliPlaceholderSetInstanceFlag8(0);
    view = NewView();
    frtest::Tick();
    FrameAddHandler(view, RecordPresses, 0);
    g_pressed.clear();
    Tap(41);
    EXPECT_EQ(Sent().size(), 3u);
    EXPECT_EQ(g_pressed, std::vector<uint32_t>{});
}

// Each switch key toggles its switch and a second press puts it back; the
// dialogs open and close; key 70 turns the free-fly camera on and off.
TEST_F(GmViewDevTest, SwitchKeysToggleAndTheSecondPressUndoes) {
    struct Case {
        uint32_t    code;
        const char* what;
        uint32_t (*state)(FrameId view);
    };
    const Case cases[] = {
        {34, "full detail", [](FrameId) { return ModelGetForceFullDetailCount() * 10 + ModelGetSuppressImpostorCount(); }},
        {36, "sound dialog", [](FrameId v) { return FrameGetChild(v, GM_VIEW_DEV_CHILD_SOUND) ? 11u : 0u; }},
        {37, "text dialog", [](FrameId v) { return FrameGetChild(v, GM_VIEW_DEV_CHILD_TEXT) ? 11u : 0u; }},
        {40, "cloth debug", [](FrameId) { return uint32_t(GrClothGetDebug()) * 11; }},
        {70, "free fly", [](FrameId) { return uint32_t(GmCamGetRequest(GM_CAM_REQUEST_FREE_FLY)) * 11; }},
        {76, "skill log", [](FrameId) { return (GmViewGetFlags() & GM_VIEW_FLAG_SKILL_LOG) ? 11u : 0u; }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.state(view), 0u) << c.what;
        Tap(c.code);
        EXPECT_EQ(c.state(view), 11u) << c.what;
        Tap(c.code, 0);
        EXPECT_EQ(c.state(view), 11u) << c.what << ": other modifiers";
        Tap(c.code);
        EXPECT_EQ(c.state(view), 0u) << c.what;
    }
    // Full detail left on is given back with the view.
    Tap(34);
    FrameDestroy(view);
    EXPECT_EQ(ModelGetForceFullDetailCount(), 0u);
    EXPECT_EQ(ModelGetSuppressImpostorCount(), 0u);
    view = NewView();
}

// Key 68 held shows the other description style: the press inverts
// preference flag 50 once (a second press without release does nothing),
// the release inverts it back.
TEST_F(GmViewDevTest, TheConciseDescriptionToggleLastsWhileTheKeyIsHeld) {
    const uint32_t before = PrGetFlag(GM_VIEW_DEV_PREF_CONCISE);
    Press(68);
    EXPECT_NE(PrGetFlag(GM_VIEW_DEV_PREF_CONCISE), before);
    Press(68);
    EXPECT_NE(PrGetFlag(GM_VIEW_DEV_PREF_CONCISE), before) << "already engaged";
    EXPECT_TRUE(GmViewGetFlags() & GM_VIEW_FLAG_CONCISE_TOGGLE);
    Release(68);
    EXPECT_EQ(PrGetFlag(GM_VIEW_DEV_PREF_CONCISE), before);
    EXPECT_FALSE(GmViewGetFlags() & GM_VIEW_FLAG_CONCISE_TOGGLE);
    Tap(68);
    EXPECT_EQ(PrGetFlag(GM_VIEW_DEV_PREF_CONCISE), before);
}

// Key 38 from the start walks presets 0..8 and then back to none.
TEST_F(GmViewDevTest, ThePresetKeyWalksTheNinePresetsThenFadesOut) {
    std::vector<int32_t> seen;
    for (int i = 0; i < 10; ++i) {
        Tap(38);
        seen.push_back(GmViewDevPreset());
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, -1}));
}

// The skill event log posts one line per skill event while it is on; the
// examine toggle says so on the chat and, while on, a chosen target is
// examined with its agent as the target word.
TEST_F(GmViewDevTest, SkillEventsAndExamineModeReachTheChat) {
    const uint32_t event[4] = {77, 1, 0, 0};  // {agent, skill, activation time, ...}
    FrameBroadcast(0x10000025, reinterpret_cast<uintptr_t>(event), 0);
    EXPECT_TRUE(g_posted.empty()) << "the log is off";
    Tap(76);
    for (uint32_t code = 0x10000023; code <= 0x10000027; ++code)
        FrameBroadcast(code, reinterpret_cast<uintptr_t>(event), 0);
    ASSERT_EQ(g_posted.size(), 5u);
    const char16_t* verbs[] = {u" canceled ", u" executed ", u" used ", u" was interrupted while using ",
                               u" is warming up "};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(g_posted[i].first, 5u);
        EXPECT_NE(g_posted[i].second.find(verbs[i]), std::u16string::npos) << i;
    }
    g_posted.clear();
    FrameBroadcast(GM_VIEW_NOTE_EXAMINE_TOGGLE, 0, 0);
    ASSERT_EQ(g_posted.size(), 1u);
    EXPECT_EQ(g_posted[0].first, 10u);
    EXPECT_NE(g_posted[0].second.find(u"Examine mode enabled."), std::u16string::npos);
    EXPECT_TRUE(GmViewGetFlags() & GM_VIEW_FLAG_EXAMINE);
    // Clearing the flag ends the examine mode.
    MsCliPlaceholderSetInstanceFlag8(0);
    FrameBroadcast(GM_VIEW_NOTE_INSTANCE_FLAGS, 0, 0);
    EXPECT_FALSE(GmViewGetFlags() & GM_VIEW_FLAG_EXAMINE);
    FrameBroadcast(GM_VIEW_NOTE_EXAMINE_TOGGLE, 0, 0);
    EXPECT_EQ(g_posted.size(), 1u) << "no toggle without the flag";
}

}  // namespace
