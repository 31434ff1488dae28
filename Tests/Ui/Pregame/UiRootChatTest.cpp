// The root frame while a character plays: the chat log opens and closes with
// the world state and takes every kind of chat line in its own text, the
// play-time notice comes at most once an hour, the chat entry's name lists
// are rebuilt on the list notices, the options keys toggle the options
// window by screen, and Shift+F10 switches the device's debug display on
// and off while the network graphs take a sample every second.
#include <string>
#include <vector>

#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Net/DnApi.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/CtChat.h"
#include "Tests/Client/State/CommCliCatch.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Gr/GrDevice.h"
#include "Shell/Evt.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Shell/Text.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Shell/PrTestStore.h"
#include "Tests/Support/FreshChild.h"
#include "Ui/Controls/DlgOptions.h"
#include "Ui/Pregame/DlgCustomize.h"
#include "Ui/Pregame/DlgKey.h"
#include "Ui/Pregame/PlaceholderOptions.h"
#include "Ui/Pregame/UiApi.h"
#include "Ui/Pregame/UiRoot.h"

using namespace frtest;

namespace {

// The root runs in the main event context (its handlers live there): the
// event system runs once per process, so in a fresh one.
class UiRootPlay : public CycleTest {
protected:
    prtest::ScratchArchive archive;
    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        TextStub::Bind();
        DnSetEnabled(0);
        InTestEnsureInit();
        PrResetForTest();
        PrLoad();
    }
    void TearDown() override {
        PrResetForTest();
        DnSetEnabled(1);
        TextStub::Unbind();
        FrameFontsReset();
        CycleTest::TearDown();
    }
};

std::string g_fault;
void Fail(const std::string& what) {
    if (g_fault.empty()) g_fault = what;
}

std::vector<uint16_t> Words(const TextWord* t) {
    std::vector<uint16_t> w;
    for (; t && *t; ++t) w.push_back(*t);
    w.push_back(0);
    return w;
}

const TextWord* Literal(const char16_t* s) { return TextEncodeIdArgs(8, TEXT_PARAM_STR1, s, TEXT_PARAM_END); }

// The chat client's log ring, oldest first (texts with their final zero).
struct LoggedLine {
    uint32_t              channel;
    std::vector<uint16_t> text;
};
std::vector<LoggedLine> LoggedLines() {
    std::vector<LoggedLine> out;
    uint32_t it = 0, channel = 0;
    uint64_t time = 0;
    while (const uint16_t* t = CtChatLogEnumLines(&it, &channel, &time)) {
        LoggedLine l{channel, {}};
        for (; *t; ++t) l.text.push_back(*t);
        l.text.push_back(0);
        out.push_back(std::move(l));
    }
    return out;
}

// ---------------------------------------------------------------- chat log
void ChatInit(const EvtDispatchInfo*, const void*) {
    const FrameId root = UiRootCreate();
    const TextWord* hello = Literal(u"hello");
    const ChatLineRecord early{3, hello};
    FrameBroadcast(UI_MSG_CHAT_TEXT, reinterpret_cast<uintptr_t>(&early), 0);
    if (CtChatLogIsOpen() || !LoggedLines().empty()) Fail("a line was logged before a character played");

    // In the world (either flag): the log opens and every kind of line
    // goes in with its channel; channel 7 never does.
    FrameBroadcast(UI_MSG_WORLD_STATE, 0, 1);
    if (!CtChatLogIsOpen()) Fail("the second flag does not open the log");
    FrameBroadcast(UI_MSG_WORLD_STATE, 1, 0);
    if (!CtChatLogIsOpen()) Fail("the world flag does not open the log");
    const ChatLineRecord plain{3, hello}, never{7, hello}, none{3, nullptr};
    const ChatSenderRecord said{4, hello, u"Ada", nullptr}, guildNoTag{5, hello, u"Bea", u""},
        guildTag{5, hello, u"Cleo", u"VEL"};
    const ChatPlayerRecord unknownPlayer{6, hello, 99};
    struct Case {
        const char*           what;
        uint32_t              msg;
        const void*           record;
        uint32_t              channel;
        std::vector<uint16_t> text;  // empty: nothing logged
    };
    const Case cases[] = {
        {"a text line", UI_MSG_CHAT_TEXT, &plain, 3, Words(hello)},
        {"channel 7", UI_MSG_CHAT_TEXT, &never, 0, {}},
        {"no text", UI_MSG_CHAT_TEXT, &none, 0, {}},
        {"a sender's line", UI_MSG_CHAT_SENDER, &said, 4,
         Words(TextEncodeIdArgs(1643, TEXT_PARAM_SEG1, Literal(u"<quote=3>Ada"), TEXT_PARAM_SEG2, hello, TEXT_PARAM_END))},
        {"a guild line without a tag", UI_MSG_CHAT_GUILD, &guildNoTag, 5,
         Words(TextEncodeIdArgs(1643, TEXT_PARAM_STR1, u"<quote=3>Bea", TEXT_PARAM_SEG2, hello, TEXT_PARAM_END))},
        {"a guild line with a tag", UI_MSG_CHAT_GUILD, &guildTag, 5,
         Words(TextEncodeIdArgs(1643, TEXT_PARAM_SEG1,
                                TextEncodeIdArgs(2067, TEXT_PARAM_STR1, u"<quote=4>Cleo", TEXT_PARAM_STR2, u"<quote=3>VEL",
                                                 TEXT_PARAM_END),
                                TEXT_PARAM_SEG2, hello, TEXT_PARAM_END))},
        {"a player the client does not know", UI_MSG_CHAT_PLAYER, &unknownPlayer, 6,
         Words(TextEncodeIdArgs(1643, TEXT_PARAM_SEG1, Literal(u""), TEXT_PARAM_SEG2, hello, TEXT_PARAM_END))},
    };
    for (const Case& c : cases) {
        const size_t before = LoggedLines().size();
        FrameBroadcast(c.msg, reinterpret_cast<uintptr_t>(c.record), 0);
        const std::vector<LoggedLine> lines = LoggedLines();
        if (c.text.empty()) {
            if (lines.size() != before) Fail(std::string(c.what) + ": logged");
            continue;
        }
        if (lines.size() != before + 1) {
            Fail(std::string(c.what) + ": not logged");
            continue;
        }
        if (lines.back().channel != c.channel) Fail(std::string(c.what) + ": channel");
        if (lines.back().text != c.text) Fail(std::string(c.what) + ": text");
    }
    // The game view starts: the log goes live; an exit request ends that.
    FrameBroadcast(UI_MSG_GAME_VIEW_STARTED, 0, 0);
    if (!CtChatLogIsLive()) Fail("the log is not live with the game view");
    FrameBroadcast(UI_MSG_EXIT_REQUEST, 1, 0);
    if (CtChatLogIsLive()) Fail("the log stays live after the exit request");
    // Back out of the world: the log closes and takes nothing more.
    FrameBroadcast(UI_MSG_WORLD_STATE, 0, 0);
    if (CtChatLogIsOpen()) Fail("the log stays open out of the world");
    FrameBroadcast(UI_MSG_CHAT_TEXT, reinterpret_cast<uintptr_t>(&plain), 0);
    if (!LoggedLines().empty()) Fail("a line was logged out of the world");
    // The root's end closes a log that is open.
    FrameBroadcast(UI_MSG_WORLD_STATE, 1, 0);
    FrameDestroy(root);
    if (CtChatLogIsOpen()) Fail("the log stays open after the root");
    EvtQuitContext();
}

// ---------------------------------------------------------------- play time
void PlayTimeInit(const EvtDispatchInfo*, const void*) {
    UiContext ctx{};
    UiTestSetContext(&ctx);
    const FrameId root = UiRootCreate();
    CommCliCatch chat;
    FrameBroadcast(UI_MSG_WORLD_STATE, 1, 0);
    // Minutes before now of the play start and the last notice; margins
    // keep each case on its side should the minute turn during it.
    struct Case {
        const char* what;
        uint32_t    played, sinceNotice;
        uint32_t    text;  // 0: none
    };
    const Case cases[] = {
        {"an hour since the last notice", 100, 60, 31476},
        {"less than an hour", 100, 58, 0},
        {"just under two hours", 119, 90, 31476},
        {"past two hours", 200, 61, 31477},
    };
    for (const Case& c : cases) {
        CommCliCatch::Lines().clear();
        const uint32_t now = TimeGetMinutes2001();
        ctx.playStartMinute = now - c.played;
        ctx.lastNoticeMinute = now - c.sinceNotice;
        UiRootCheckPlayTime(root);  // the root's check every 300 s
        const auto& lines = CommCliCatch::Lines();
        if (!c.text) {
            if (!lines.empty()) Fail(std::string(c.what) + ": a notice");
            if (ctx.lastNoticeMinute != now - c.sinceNotice) Fail(std::string(c.what) + ": the minute moved");
            continue;
        }
        if (lines.size() != 1) {
            Fail(std::string(c.what) + ": " + std::to_string(lines.size()) + " notices");
            continue;
        }
        const uint32_t at = ctx.lastNoticeMinute;
        if (at < now || at > now + 1) Fail(std::string(c.what) + ": the last notice is not now");
        const std::vector<uint16_t> want =
            Words(TextEncodeIdArgs(c.text, TEXT_PARAM_SEG1, ConstTimeFormatSpan((at - ctx.playStartMinute) * 60, 0),
                                   TEXT_PARAM_END));
        std::vector<uint16_t> got = lines[0].text;
        got.push_back(0);
        if (lines[0].channel != 2) Fail(std::string(c.what) + ": channel");
        if (got != want) Fail(std::string(c.what) + ": text");
        // The next check within the hour says nothing.
        CommCliCatch::Lines().clear();
        UiRootCheckPlayTime(root);
        if (!CommCliCatch::Lines().empty()) Fail(std::string(c.what) + ": a second notice in the hour");
    }
    FrameDestroy(root);
    UiTestSetContext(nullptr);
    EvtQuitContext();
}

// ---------------------------------------------------------------- names, options, graphs
uint32_t g_screen = 10;
uint32_t ScreenAnswer(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == 0x1000016F) *reinterpret_cast<uint32_t*>(w) = g_screen;
    return FrameCallNext(rec, w, l);
}

// Physical keys the test's key table gives the two options actions.
constexpr uint32_t kKeyOptions = 50, kKeyOptionsAlt = 51;
void Press(uint32_t key, uint32_t modifiers) {
    frtest::KeyDown(key, modifiers);
    frtest::KeyUp(key, modifiers);
}

FrameId Options(FrameId root) {
    FrameReleaseDeadIds();
    const FrameId o = FrameGetChild(root, UI_ROOT_CHILD_OPTIONS);
    return o && !FrameIsDestroying(o) ? o : 0;
}

FrameId g_root = 0;
void    WaitForGraphSamples(const EvtTimerInfo*);

void KeysInit(const EvtDispatchInfo*, const void*) {
    uint32_t table[117];
    for (uint32_t i = 0; i < 117; ++i) table[i] = i;
    table[kKeyOptions] = UI_ACTION_OPTIONS;
    table[kKeyOptionsAlt] = UI_ACTION_OPTIONS_ALT;
    FrameSetKeyTable(117, table);
    const FrameId root = UiRootCreate();
    // The list notices of guild, friends and party rebuild the names: each
    // one finds the social lists changed since the notice before.
    const uint32_t lists[] = {0x100000C8, 0x100000C9, 0x100000D5, 0x100000D6,
                              0x100000D7, 0x10000111, 0x10000120, 0x10000125};
    for (uint32_t n : lists) {
        const std::u16string name = u"Name" + std::u16string(1, char16_t(u'A' + (n & 0xF)));
        const char16_t* names[] = {name.c_str()};
        CtChatEditSetSocialNames(names, 1);
        FrameBroadcast(n, 0, 0);
        Array<char16_t> list;
        CtChatEditGetNameList(&list);
        if (name != list.data) Fail("the name lists were not rebuilt on every list notice");
        ArrayDestroy(&list);
    }
    CtChatEditSetSocialNames(nullptr, 0);
    CtChatEditRebuildNames();

    // The screen query is answered by a frame of the test alone.
    FrameDestroy(FrameGetChild(root, UI_ROOT_CHILD_GAME));
    const FrameId answer = FrameCreate(root, 0, 40, ScreenAnswer, 0, u"Answer");
    FrameRegisterBroadcast(answer, 0x1000016F);
    struct Case {
        uint32_t screen, key;
        uint32_t style;  // 0: nothing opens
    };
    const Case cases[] = {
        {10, kKeyOptions, 0},         {7, kKeyOptions, 0},         {1, kKeyOptions, 0x1020},
        {1, kKeyOptionsAlt, 0},       {2, kKeyOptions, 0x1020},    {8, kKeyOptions, 0x20},
        {8, kKeyOptionsAlt, 0x2020},  {9, kKeyOptions, 0x1020},
    };
    for (const Case& c : cases) {
        g_screen = c.screen;
        const std::string what = "screen " + std::to_string(c.screen) + " key " + std::to_string(c.key);
        Press(c.key, 0);
        const FrameId o = Options(root);
        if (!c.style) {
            if (o) Fail(what + ": the options window opened");
            continue;
        }
        if (!o) {
            Fail(what + ": no options window");
            continue;
        }
        if (!FrameTestStyle(o, c.style) || FrameTestStyle(o, (0x1020 | 0x2020) & ~c.style))
            Fail(what + ": style");
        // The key again closes it.
        Press(c.key, 2);  // with any modifiers
        if (Options(root)) Fail(what + ": the key did not close the window");
    }
    // In the world the window holds the key bindings page, of which only
    // one may exist: opening and closing by key and by button in turn never
    // makes a second. (The world's two pages alone: the other pages read
    // the device, which this fixture made on another thread than the
    // main context's.)
    DlgOptionsSetPage(DLG_OPTIONS_PAGE_KEYS, DlgKeyProc);
    DlgOptionsSetPage(DLG_OPTIONS_PAGE_CUSTOMIZE, DlgCustomizeProc);
    g_screen = 8;
    for (int i = 0; i < 3; ++i) {
        Press(kKeyOptions, 0);
        FrameBroadcast(UI_MSG_OPTIONS_ACTION, 0, 0);
        FrameBroadcast(UI_MSG_OPTIONS_ACTION, 0, 0);
        Press(kKeyOptions, 0);
    }
    if (Options(root) || DlgKeyIsOpen()) Fail("the options window or its key page stayed after an even count");
    FrameBroadcast(UI_MSG_OPTIONS_ACTION, 0, 0);
    if (!Options(root) || !DlgKeyIsOpen()) Fail("no key bindings page in the world's options window");
    Press(kKeyOptions, 0);
    if (DlgKeyIsOpen()) Fail("the key bindings page outlived its window");
    for (uint32_t i = 0; i < DLG_OPTIONS_PAGES; ++i) DlgOptionsSetPage(i, nullptr);

    // The options broadcast opens it as action 141; the close broadcast
    // takes it away.
    g_screen = 1;
    FrameBroadcast(UI_MSG_OPTIONS_ACTION, 0, 0);
    if (!Options(root)) Fail("the options broadcast opened nothing");
    FrameBroadcast(UI_MSG_CLOSE_DIALOGS, 0, 0);
    if (Options(root)) Fail("the close broadcast left the options window");

    // Shift+F10 switches the debug display; F10 alone does nothing.
    if (!GrDeviceIsCreated()) {
        Fail("no device to test F10 on");
        FrameDestroy(root);
        EvtQuitContext();
        return;
    }
    Press(UI_KEY_F10, 0);
    if (GrDeviceGetDebugMode(nullptr) != 0) Fail("F10 without Shift switched the graphs on");
    Press(UI_KEY_F10, 4);
    if (GrDeviceGetDebugMode(nullptr) != 1) Fail("Shift+F10 did not switch the graphs on");
    g_root = root;
    EvtAddTimer(WaitForGraphSamples, 0, 0);
}

// The graphs take a sample at once and then every second: the test goes
// on once two were taken (at most 30 s of game time).
void WaitForGraphSamples(const EvtTimerInfo*) {
    static uint32_t polls = 0;
    if (UiRootGraphTicks() < 2 && ++polls < 600) {
        EvtAddTimer(WaitForGraphSamples, 0, 0.05f);
        return;
    }
    if (UiRootGraphTicks() < 2) Fail("the graphs took " + std::to_string(UiRootGraphTicks()) + " samples");
    const FrameId root = g_root;
    Press(UI_KEY_F10, 4);
    if (GrDeviceGetDebugMode(nullptr) != 0) Fail("Shift+F10 did not switch the graphs off");
    Press(UI_KEY_F10, 4);
    // The graphs and their timer go with the root.
    FrameDestroy(root);
    EvtQuitContext();
}

std::string RunRoot(EvtHandler init) {
    // The fixture made the device on the test's thread; the UI runs on the
    // event context's.
    DxDdiTestReleaseOwner();
    if (!EvtCreateMainContext(init, 0, nullptr, nullptr)) return "no main context";
    ExeWaitForExit();
    return g_fault;
}

TEST_F(UiRootPlay, TheChatLogRunsWhileACharacterPlaysAndTakesEveryKindOfLine) {
    EXPECT_CLEAN_IN_FRESH_CHILD(RunRoot(ChatInit));
}

TEST_F(UiRootPlay, ThePlayTimeNoticeComesAtMostOnceAnHour) { EXPECT_CLEAN_IN_FRESH_CHILD(RunRoot(PlayTimeInit)); }

TEST_F(UiRootPlay, NameListsOptionsWindowAndNetworkGraphs) { EXPECT_CLEAN_IN_FRESH_CHILD(RunRoot(KeysInit)); }

}  // namespace
