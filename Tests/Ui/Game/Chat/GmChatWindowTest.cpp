// The chat window in the game view: its mode and page from the preferences,
// the mode messages and button, pages by Shift+key, the guild tabs, the
// lines it sends (prefixes, whispers, slash commands), the insertion limit,
// the character check and the filters.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Client/Net/GcApi.h"
#include "Client/State/CommCli.h"
#include "Client/State/CtChat.h"
#include "Client/State/MsCli.h"
#include "Client/Const/Const.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlPage.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Game/ContentShown.h"
#include "Tests/Ui/Game/GmWindowHarness.h"
#include "Ui/Game/Chat/GmChat.h"

namespace {

using namespace gmwindowtest;

constexpr uint32_t kChan = 0x3D;
constexpr uint32_t kShift = CTL_EDIT_MOD_SHIFT;

std::vector<std::pair<uint32_t, std::u16string>> g_posted;
void CatchPosted(uint32_t msg, const void* data, uint32_t) {
    if (msg != COMMCLI_UI_TEXT) return;
    const auto* r = static_cast<const ChatLineRecord*>(data);
    g_posted.push_back({r->channel, Shown(r->text)});
}

std::vector<uint32_t> g_broadcasts;

class ChatTest : public WindowTest {
protected:
    MsgChannel*                        channel = nullptr;
    std::optional<charclitest::Loopback> server;
    FrameId                            spy = 0;

    void SetUp() override {
        static bool once = [] {
            CommCliMsgRegister(kChan);
            return true;
        }();
        (void)once;
        uint32_t largest = 0;
        channel = MsgChannelAcquire(kChan, 0, &largest);
        server.emplace(kChan, channel);
        CommCliReset();
        CommCliSetConnection(server->conn);
        g_posted.clear();
        CommCliSetNotify(&CatchPosted);
        CtChatLogSetFlagQuery(&PrGetFlag);
        MsCliTestSetInstanceType(1);
        WindowTest::SetUp();
        g_broadcasts.clear();
        spy = FrameCreate(root, 0, 77, Spy, 0, nullptr);
        for (uint32_t m : std::initializer_list<uint32_t>{GM_CHAT_BROADCAST_HELP, GM_CHAT_BROADCAST_REPORT, GM_CHAT_BROADCAST_EXAMINE,
                           GM_CHAT_BROADCAST_TOGGLE_EXAMINE, 0x1000017Au})
            FrameRegisterBroadcast(spy, m);
    }
    void TearDown() override {
        if (FrameIsValid(spy)) FrameDestroy(spy);
        WindowTest::TearDown();
        CommCliSetNotify(nullptr);
        CtChatLogSetFlagQuery(nullptr);
        CommCliSetConnection(nullptr);
        CommCliReset();
        server.reset();
        MsgChannelRelease(channel);
        MsCliTestSetInstanceType(0);
        MsCliPlaceholderSetObserving(0);
        MsCliPlaceholderSetInstanceFlag8(0);
        GcSetDistrictRegion(0);
        CtChatEditSaveMessage(u"", 0);
        CtChatEditSaveName(u"", 0);
        CtChatEditSetRecentName(nullptr);
    }
    static inline std::string s_url;
    static uint32_t Spy(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
        if (rec->msg >= 0x10000000u) {
            g_broadcasts.push_back(rec->msg);
            if (rec->msg == 0x1000017Au) s_url = reinterpret_cast<const char*>(w);
            return 0;
        }
        return FrameCallNext(rec, w, l);
    }

    FrameId Chat() const { return FrameGetChild(view, GM_VIEW_CHILD_CHAT); }
    FrameId Child(uint32_t id) const { return FrameGetChild(Chat(), id); }
    const GmChat& Rec() const {
        EXPECT_NE(GmChatGet(), nullptr);
        return *GmChatGet();
    }
    std::u16string Text(uint32_t id) const {
        char16_t buf[256] = {};
        FrameSendMessage(Child(id), CTL_EDIT_GET_TEXT, 256, reinterpret_cast<uintptr_t>(buf));
        return buf;
    }
    // Types the text at the end of the line as key presses would.
    void Type(uint32_t id, const std::u16string& text) {
        FrameSetFocus(Child(id));
        const uint32_t end = uint32_t(Text(id).size());
        const CtlEditSelection atEnd{end, end};
        FrameSendMessage(Child(id), CTL_EDIT_SET_SELECTION, reinterpret_cast<uintptr_t>(&atEnd), 0);
        for (char16_t c : text) frtest::Char(c);
    }
    void Press(uint32_t key, uint32_t mods = 0) {
        frtest::KeyDown(key, mods);
        frtest::KeyUp(key, mods);
    }
    void Fill(uint32_t id, const std::u16string& text) {
        FrameSendMessage(Child(id), CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(text.c_str()), 0);
    }
    std::u16string Sent() const {
        const char16_t* s = CommCliGetSentLine(0);
        return s ? s : u"";
    }
    bool TabShown(uint32_t page) const {
        uintptr_t visible = 0;
        FrameSendMessage(Child(GM_CHAT_CHILD_TABS), CTL_PAGE_MSG_TAB_VISIBLE, page, reinterpret_cast<uintptr_t>(&visible));
        return visible != 0;
    }
    // A new view (and chat window); `between` runs once the old one is gone.
    void Remake(const std::function<void()>& between = {}) {
        FrameDestroy(view);
        if (between) between();
        view = NewView();
    }
};

// ---------------------------------------------------------------- creation and modes
TEST_F(ChatTest, TheWindowOpensInTheStoredModeAndPage) {
    struct Case {
        uint32_t    state, tab;
        const char16_t* savedName;
        uint32_t    town, hintFlag;
        int32_t     mode, page;
    };
    const Case kCases[] = {
        {1, 3, u"", 0, 0, 1, 3},
        {2, 4, u"", 0, 0, 2, 4},
        {0, 5, u"", 0, 0, 0, 0},     // the whisper page without a name opens on page 0
        {1, 5, u"Mia", 0, 0, 1, 5},
        {0, 1, u"", 1, 1, 2, 1},     // the town hint opens the line
        {0, 1, u"", 0, 1, 0, 1},     // no hint outside a town
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.state << "/" << c.tab << " town " << c.town);
        PrSetValue(GM_CHAT_PREF_STATE, c.state);
        PrSetValue(GM_CHAT_PREF_TAB, c.tab);
        PrSetFlag(GM_CHAT_PREF_HINT, c.hintFlag);
        MsCliTestSetInstanceType(c.town ? 0 : 1);
        Remake([&] { CtChatEditSaveName(c.savedName, 0); });
        EXPECT_EQ(Rec().mode, c.mode);
        EXPECT_EQ(Rec().page, c.page);
        // The creation stores nothing back.
        EXPECT_EQ(PrGetValue(GM_CHAT_PREF_TAB), c.tab);
    }
}

TEST_F(ChatTest, EachModeEnablesItsChildrenAndTheMessagesAndButtonMoveBetweenThem) {
    PrSetValue(GM_CHAT_PREF_STATE, 0);
    PrSetValue(GM_CHAT_PREF_TAB, 0);
    Remake();
    auto enabled = [&](uint32_t id) { return FrameIsEnabled(Child(id)); };
    auto collapsed = [&] {
        uint32_t reply = 7;
        FrameSendMessage(Chat(), GM_CHAT_MSG_IS_COLLAPSED, 0, reinterpret_cast<uintptr_t>(&reply));
        return reply;
    };
    EXPECT_EQ(collapsed(), 1u);
    EXPECT_FALSE(enabled(GM_CHAT_CHILD_MESSAGE));
    EXPECT_FALSE(enabled(GM_CHAT_CHILD_TABS));
    EXPECT_TRUE(enabled(GM_CHAT_CHILD_LOG));

    FrameSendMessage(Chat(), GM_CHAT_MSG_OPEN_LINE, 0, 0);
    EXPECT_EQ(Rec().mode, GM_CHAT_ONE_LINE);
    EXPECT_TRUE(enabled(GM_CHAT_CHILD_MESSAGE));
    EXPECT_FALSE(enabled(GM_CHAT_CHILD_FILTERS));
    EXPECT_EQ(PrGetValue(GM_CHAT_PREF_STATE), 2u);
    // Opening an open window does nothing; leaving the one-line mode's line collapses.
    FrameSendMessage(Chat(), GM_CHAT_MSG_OPEN, 0, 0);
    EXPECT_EQ(Rec().mode, GM_CHAT_ONE_LINE);
    FrameSendMessage(Chat(), GM_CHAT_MSG_FOCUS, 0, 0);
    EXPECT_TRUE(FrameHasFocus(Child(GM_CHAT_CHILD_MESSAGE)));
    Press(9);  // Escape
    EXPECT_EQ(Rec().mode, GM_CHAT_COLLAPSED);
    EXPECT_FALSE(FrameHasFocus(Child(GM_CHAT_CHILD_MESSAGE)));

    FrameSendMessage(Chat(), GM_CHAT_MSG_OPEN, 0, 0);
    EXPECT_EQ(Rec().mode, GM_CHAT_OPEN);
    EXPECT_TRUE(enabled(GM_CHAT_CHILD_FILTERS));
    EXPECT_FALSE(enabled(GM_CHAT_CHILD_NAME));  // only on the whisper page
    EXPECT_EQ(collapsed(), 0u);
    // The mode button closes an open window and opens a closed one fully.
    FrameSendMessage(Child(GM_CHAT_CHILD_MODE_BUTTON), CTL_BTN_ACTIVATE, 0, 0);
    EXPECT_EQ(Rec().mode, GM_CHAT_COLLAPSED);
    FrameSendMessage(Child(GM_CHAT_CHILD_MODE_BUTTON), CTL_BTN_ACTIVATE, 0, 0);
    EXPECT_EQ(Rec().mode, GM_CHAT_OPEN);
    FrameSendMessage(Chat(), GM_CHAT_MSG_COLLAPSE, 0, 0);
    EXPECT_EQ(Rec().mode, GM_CHAT_COLLAPSED);
    EXPECT_EQ(PrGetValue(GM_CHAT_PREF_STATE), 0u);
}

TEST_F(ChatTest, ShiftWithAPageKeyInTheEmptyLineSwitchesPagesAndEatsItsCharacter) {
    PrSetValue(GM_CHAT_PREF_STATE, 1);
    PrSetValue(GM_CHAT_PREF_TAB, 0);
    Remake();
    FrameSetFocus(Child(GM_CHAT_CHILD_MESSAGE));
    frtest::KeyDown(50, kShift);  // Shift+2 types "@"
    frtest::Char(u'@');
    frtest::KeyUp(50, kShift);
    EXPECT_EQ(Rec().page, 2);
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), u"");
    EXPECT_TRUE(FrameHasFocus(Child(GM_CHAT_CHILD_MESSAGE)));
    EXPECT_EQ(PrGetValue(GM_CHAT_PREF_TAB), 2u);
    // The capture ended with that character: the next one is typed.
    Type(GM_CHAT_CHILD_MESSAGE, u"@x");
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), u"@x");
    // In a line with text the same keys only type.
    frtest::KeyDown(51, kShift);
    frtest::Char(u'#');
    frtest::KeyUp(51, kShift);
    EXPECT_EQ(Rec().page, 2);
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), u"@x#");
    // With the focus elsewhere the window's own binding takes the key.
    FrameSetFocus(0);
    Press(52, kShift);
    EXPECT_EQ(Rec().page, 4);
}

// The tabs' labels have room on both sides inside their tabs (a label is
// laid out in its tab's client area), so that the labels of neighbouring
// tabs never run into each other.
TEST_F(ChatTest, EveryTabsLabelHasRoomOnBothSides) {
    constexpr float kRoom = 4;  // units on each side of a label, at least
    PrSetValue(GM_CHAT_PREF_STATE, 1);
    Remake();
    FrameRunLayout();
    const FrameId tabs = Child(GM_CHAT_CHILD_TABS);
    std::vector<FrameRect> placed;
    for (uint32_t page = 0; page < GM_CHAT_PAGE_COUNT; ++page) {
        SCOPED_TRACE(page);
        const FrameId tab = FrameGetChild(tabs, CtlPageTabChildId(int32_t(page)));
        ASSERT_NE(tab, 0u);
        if (!TabShown(page)) continue;
        const FrameRect outer = FrameGetOuterRect(tab), label = FrameGetClientRect(tab);
        EXPECT_GE(label.left - outer.left, kRoom);
        EXPECT_GE(outer.right - label.right, kRoom);
        EXPECT_GT(label.right, label.left);
        placed.push_back(outer);
    }
    EXPECT_GE(placed.size(), 4u);
}

// A tab's border is shown whether or not the tab has the keyboard focus:
// drawn on the caret layer, which the frame system shows only for the
// focused frame, the strip lay bare.
TEST_F(ChatTest, EveryShownTabDrawsItsBorderWithoutTheFocus) {
    PrSetValue(GM_CHAT_PREF_STATE, 1);
    Remake();
    FrameRunLayout();
    frtest::Tick();
    const FrameId tabs = Child(GM_CHAT_CHILD_TABS);
    uint32_t checked = 0;
    for (uint32_t page = 0; page < GM_CHAT_PAGE_COUNT; ++page) {
        SCOPED_TRACE(page);
        const FrameId tab = FrameGetChild(tabs, CtlPageTabChildId(int32_t(page)));
        if (!tab || !TabShown(page)) continue;
        ASSERT_FALSE(FrameHasFocus(tab));
        const gmcontent::Shown shown = gmcontent::ContentShown(tab);
        EXPECT_TRUE(shown.hidden.empty()) << "hidden models on content layer " << shown.hidden[0];
        EXPECT_GE(shown.models, 1u) << "the tab shows no border";
        ++checked;
    }
    EXPECT_GE(checked, 4u);
}

TEST_F(ChatTest, GuildTabsFollowTheGuildAndAVanishedPageFallsBackToTheFirstAvailable) {
    PrSetValue(GM_CHAT_PREF_STATE, 1);
    PrSetValue(GM_CHAT_PREF_TAB, 2);
    Remake();
    EXPECT_TRUE(TabShown(1) && TabShown(2));
    FrameBroadcast(GM_CHAT_NOTIFY_NO_GUILD, 0, 0);
    EXPECT_FALSE(TabShown(1));
    EXPECT_FALSE(TabShown(2));
    EXPECT_TRUE(TabShown(0) && TabShown(3) && TabShown(5));
    EXPECT_EQ(Rec().page, 0);
    uintptr_t current = 9;
    FrameSendMessage(Child(GM_CHAT_CHILD_TABS), CTL_PAGE_MSG_GET_CURRENT, 0, reinterpret_cast<uintptr_t>(&current));
    EXPECT_EQ(current, 0u);
    GmChatSelectPage(1);  // not available: nothing
    EXPECT_EQ(Rec().page, 0);
    FrameBroadcast(GM_CHAT_NOTIFY_GUILD, 0, 0);
    EXPECT_TRUE(TabShown(1) && TabShown(2));
    GmChatSelectPage(1);
    EXPECT_EQ(Rec().page, 1);
}

TEST_F(ChatTest, AnObserverSeesNeitherTheAllNorTheTradeTab) {
    MsCliPlaceholderSetObserving(1);
    PrSetValue(GM_CHAT_PREF_STATE, 1);
    PrSetValue(GM_CHAT_PREF_TAB, 0);
    Remake();
    EXPECT_FALSE(TabShown(0));
    EXPECT_FALSE(TabShown(4));
    EXPECT_EQ(Rec().page, 1);
}

// ---------------------------------------------------------------- sending
TEST_F(ChatTest, EnterSendsTheComposedLineAndKeepsTheTypedTextInTheHistory) {
    struct Case {
        uint32_t        page;
        const char16_t *name, *typed, *sent;
    };
    const Case kCases[] = {
        {4, u"", u"!hello", u"!hello"},        // a hand-typed prefix wins
        {4, u"", u"hello", u"$hello"},
        {3, u"", u"gg", u"#gg"},
        {5, u"Mia Sol", u"hi", u"\"Mia Sol,hi"},
        {0, u"", u"/report", u"/report"},      // not on the whisper page: sent as typed
        {0, u"", u"/.chatDump", u"/.chatDump"}, // developer commands need the developer flag
        {0, u"", u"/dance", u"/dance"},
    };
    PrSetValue(GM_CHAT_PREF_STATE, 1);
    Remake();
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.page << " " << std::string(c.typed, c.typed + 3));
        if (c.page == GM_CHAT_PAGE_WHISPER) GmChatOpenWhisper(c.name);
        else GmChatSelectPage(c.page);
        Type(GM_CHAT_CHILD_MESSAGE, c.typed);
        Press(20);
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), u"");
        const char16_t* remembered = CtChatEditHistoryPrevious();
        EXPECT_EQ(std::u16string(remembered ? remembered : u"-"), c.typed);
        CtChatEditHistoryReset();
    }
}

// The default key map as the client installs it: a key in the world starts
// a line, and every letter typed then goes into the line (W walks, R opens
// the chat, E strafes in the world), each as the window layer sends it: the
// key's press, its character, its release.
TEST_F(ChatTest, AKeyOfTheDefaultMapStartsALineThatTakesEveryLetterTyped) {
    struct Case {
        const char*     name;
        uint32_t        key;        // the physical key that starts the line
        const char16_t* started;    // the line then
        const char16_t* typed;
        const char16_t* sent;
    };
    constexpr uint32_t kEnter = 20, kSlash = 15;
    const Case kCases[] = {
        {"Enter", kEnter, u"", u"hello world", u"!hello world"},
        {"slash", kSlash, u"/", u"wiki rewards", nullptr},  // the local command runs, nothing goes out
        {"Enter again", kEnter, u"", u"we are ready", u"!we are ready"},
    };
    FrameSetKeyTable(FRAME_KEY_COUNT, ConstKeyGetDefaultMap());
    PrSetValue(GM_CHAT_PREF_STATE, 0);
    PrSetValue(GM_CHAT_PREF_TAB, 0);
    Remake();
    const FrameId line = Child(GM_CHAT_CHILD_MESSAGE);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::u16string sentBefore = Sent();
        ASSERT_EQ(FrameGetFocus(), 0u);
        Press(c.key);
        ASSERT_EQ(FrameGetFocus(), line);
        EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), c.started);
        for (char16_t ch : std::u16string(c.typed)) {
            const uint32_t key = ch == u' ' ? 21u : uint32_t(ch - u'a' + u'A');
            frtest::KeyDown(key);
            frtest::Char(ch);
            frtest::KeyUp(key);
        }
        EXPECT_EQ(FrameGetFocus(), line);
        EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), std::u16string(c.started) + c.typed);
        Press(kEnter);
        EXPECT_EQ(FrameGetFocus(), 0u);
        EXPECT_EQ(Rec().mode, GM_CHAT_COLLAPSED);  // the one-line mode ends with the line
        EXPECT_EQ(Sent(), c.sent ? std::u16string(c.sent) : sentBefore);
    }
}

TEST_F(ChatTest, ALineOfSpacesIsNeitherSentNorRemembered) {
    PrSetValue(GM_CHAT_PREF_STATE, 1);
    PrSetValue(GM_CHAT_PREF_TAB, 0);
    Remake();
    Type(GM_CHAT_CHILD_MESSAGE, u"said before");
    Press(20);
    ASSERT_EQ(Sent(), u"!said before");
    for (const char16_t* typed : {u"   ", u"!  \t", u""}) {
        Type(GM_CHAT_CHILD_MESSAGE, typed);
        Press(20);
    }
    EXPECT_EQ(Sent(), u"!said before");
    EXPECT_EQ(CommCliGetSentLine(1), nullptr);
    const char16_t* newest = CtChatEditHistoryPrevious();
    EXPECT_EQ(std::u16string(newest ? newest : u"-"), u"said before");
}

TEST_F(ChatTest, LocalCommandsRunHereWhateverTheirCase) {
    GcSetDistrictRegion(-2);  // any script
    PrSetValue(GM_CHAT_PREF_STATE, 1);
    PrSetValue(GM_CHAT_PREF_TAB, 0);
    Remake();
    struct Case {
        const char16_t* typed;
        uint32_t        broadcast;
        const char*     urlPart;
    };
    const Case kCases[] = {
        {u"/wiki", 0x1000017A, "wiki"},
        {u"/WIKI  two words", 0x1000017A, "search=two+words"},
        {u"/help", GM_CHAT_BROADCAST_HELP, nullptr},
        {u"/Hilfe", GM_CHAT_BROADCAST_HELP, nullptr},
        {u"/ヘルプ", GM_CHAT_BROADCAST_HELP, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::string(c.typed, c.typed + 4));
        g_broadcasts.clear();
        s_url.clear();
        Type(GM_CHAT_CHILD_MESSAGE, c.typed);
        Press(20);
        EXPECT_EQ(g_broadcasts, std::vector<uint32_t>{c.broadcast});
        if (c.urlPart) {
            EXPECT_NE(s_url.find(c.urlPart), std::string::npos) << s_url;
        }
    }
    EXPECT_EQ(CommCliGetSentLine(0), nullptr);
    // "report" on the whisper page with a name opens the vote window.
    GmChatOpenWhisper(u"Mia Sol (Leader)");
    EXPECT_EQ(Text(GM_CHAT_CHILD_NAME), u"Mia Sol");
    g_broadcasts.clear();
    Type(GM_CHAT_CHILD_MESSAGE, u"/report");
    Press(20);
    EXPECT_EQ(g_broadcasts, std::vector<uint32_t>{GM_CHAT_BROADCAST_REPORT});
    // With the developer flag the dump runs here.
    MsCliPlaceholderSetInstanceFlag8(1);
    GmChatSelectPage(0);
    Type(GM_CHAT_CHILD_MESSAGE, u"/.toggleExamine");
    g_broadcasts.clear();
    Press(20);
    EXPECT_EQ(g_broadcasts, std::vector<uint32_t>{GM_CHAT_BROADCAST_TOGGLE_EXAMINE});
    EXPECT_EQ(CommCliGetSentLine(0), nullptr);
}

TEST_F(ChatTest, TheFirstLineSentStoresThePageAndATownHintGoesAway) {
    MsCliTestSetInstanceType(0);
    PrSetFlag(GM_CHAT_PREF_HINT, 1);
    PrSetValue(GM_CHAT_PREF_STATE, 0);
    PrSetValue(GM_CHAT_PREF_TAB, 3);
    Remake();
    EXPECT_EQ(Rec().mode, GM_CHAT_ONE_LINE);
    PrSetValue(GM_CHAT_PREF_TAB, 1);  // as if another window stored it meanwhile
    Type(GM_CHAT_CHILD_MESSAGE, u"hello");
    Press(20);
    EXPECT_EQ(Sent(), u"#hello");
    EXPECT_EQ(PrGetValue(GM_CHAT_PREF_TAB), 3u);
    EXPECT_EQ(PrGetFlag(GM_CHAT_PREF_HINT), 0u);
    EXPECT_EQ(Rec().mode, GM_CHAT_COLLAPSED);  // the one-line mode closes after Enter
}

TEST_F(ChatTest, UpAndDownWalkTheInputHistory) {
    PrSetValue(GM_CHAT_PREF_STATE, 1);
    PrSetValue(GM_CHAT_PREF_TAB, 0);
    Remake();
    for (const char16_t* typed : {u"one", u"two"}) {
        Type(GM_CHAT_CHILD_MESSAGE, typed);
        Press(20);
    }
    FrameSetFocus(Child(GM_CHAT_CHILD_MESSAGE));
    Press(31);
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), u"two");
    Press(31);
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), u"one");
    Press(28);
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), u"two");
}

TEST_F(ChatTest, TheLinesAndTheirFocusOutliveTheWindow) {
    PrSetValue(GM_CHAT_PREF_STATE, 1);
    PrSetValue(GM_CHAT_PREF_TAB, 0);
    Remake();
    GmChatOpenWhisper(u"Mia");
    Type(GM_CHAT_CHILD_MESSAGE, u"half a thought");
    Remake();
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), u"half a thought");
    EXPECT_EQ(Text(GM_CHAT_CHILD_NAME), u"Mia");
    EXPECT_TRUE(FrameHasFocus(Child(GM_CHAT_CHILD_MESSAGE)));
    EXPECT_EQ(Rec().page, 5);
}

// ---------------------------------------------------------------- insertion limit
TEST_F(ChatTest, AnInsertionBeyondTheLimitIsRefusedWholeAndNeverSplitsAPair) {
    PrSetValue(GM_CHAT_PREF_STATE, 0);
    PrSetValue(GM_CHAT_PREF_TAB, 0);
    Remake();
    const std::u16string pair = u"\U0001F600";  // two units
    const std::u16string refused = Shown(TextEncodeId(GM_CHAT_TEXT_TOO_LONG));
    struct Case {
        uint32_t    page;
        const char16_t* name;
        size_t      before;
        bool        taken;
    };
    const Case kCases[] = {
        {0, u"", 118, true},    // 120 exactly
        {0, u"", 119, false},   // the pair would end at 121
        {0, u"", 120, false},
        {5, u"Mia", 115, true}, // 122 - (3 + 2) = 117 on the whisper page
        {5, u"Mia", 116, false},
        {5, u"Abcdefghijklmnopqrst", 98, true},  // a 20-character name leaves 100
        {5, u"Abcdefghijklmnopqrst", 99, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.page << " " << c.before);
        if (c.page == GM_CHAT_PAGE_WHISPER) GmChatOpenWhisper(c.name);
        else GmChatSelectPage(c.page);
        const std::u16string line(c.before, u'x');
        Fill(GM_CHAT_CHILD_MESSAGE, line);
        g_posted.clear();
        const std::u16string link = pair;
        FrameBroadcast(GM_CHAT_NOTIFY_INSERT, reinterpret_cast<uintptr_t>(link.c_str()), 0);
        const std::u16string after = Text(GM_CHAT_CHILD_MESSAGE);
        if (c.taken) {
            EXPECT_EQ(after, line + pair);
            EXPECT_TRUE(g_posted.empty());
        } else {
            EXPECT_EQ(after, line);
            ASSERT_EQ(g_posted.size(), 1u);
            EXPECT_EQ(g_posted[0].first, CHAT_CHANNEL_WARNING);
            EXPECT_EQ(g_posted[0].second, refused);
        }
    }
    // A collapsed window opens for the inserted text.
    GmChatSetMode(GM_CHAT_COLLAPSED, 0);
    Fill(GM_CHAT_CHILD_MESSAGE, u"");
    EXPECT_TRUE(GmChatInsertText(u"[Build;OQ]"));
    EXPECT_EQ(Rec().mode, GM_CHAT_OPEN);
}

TEST_F(ChatTest, ALongerWhisperNameCutsTheLineBeforeAPairNotInsideIt) {
    PrSetValue(GM_CHAT_PREF_STATE, 1);
    PrSetValue(GM_CHAT_PREF_TAB, 0);
    Remake();
    GmChatOpenWhisper(u"Mi");  // limit 122 - 4 = 118
    std::u16string line(116, u'x');
    line += u"\U0001F600";     // units 116 and 117
    Fill(GM_CHAT_CHILD_MESSAGE, line);
    ASSERT_EQ(Text(GM_CHAT_CHILD_MESSAGE), line);
    Type(GM_CHAT_CHILD_NAME, u"a");  // "Mia": limit 117, the pair's low half would go
    EXPECT_EQ(Text(GM_CHAT_CHILD_NAME), u"Mia");
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), std::u16string(116, u'x'));
}

// ---------------------------------------------------------------- check and filters
TEST_F(ChatTest, ACharacterTheDistrictRefusesStopsEnterAndShowsItsWarning) {
    GcSetDistrictRegion(0);
    PrSetValue(GM_CHAT_PREF_STATE, 1);
    PrSetValue(GM_CHAT_PREF_TAB, 0);
    Remake();
    FrameId line = Child(GM_CHAT_CHILD_MESSAGE);
    Type(GM_CHAT_CHILD_MESSAGE, u"hi \uD55C");  // Hangul, refused in region 0
    EXPECT_EQ(Rec().lineProblems, GM_CHAT_PROBLEM_SCRIPT);
    EXPECT_NE(FrameGetChild(line, GM_CHAT_CHILD_TIP), 0u);
    Press(20);
    EXPECT_EQ(CommCliGetSentLine(0), nullptr);
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), u"hi \uD55C");
    // The same text is fine on the team page of an international district.
    GcSetDistrictRegion(-2);
    GmChatSelectPage(3);
    Type(GM_CHAT_CHILD_MESSAGE, u"\uD55C");
    EXPECT_EQ(Rec().lineProblems, 0u);
    EXPECT_EQ(FrameGetChild(line, GM_CHAT_CHILD_TIP), 0u);
    Press(20);
    EXPECT_EQ(Sent(), u"#\uD55C");
}

TEST_F(ChatTest, AFilterButtonHidesItsChannelAndRebuildsTheTabs) {
    PrSetValue(GM_CHAT_PREF_STATE, 1);
    PrSetValue(GM_CHAT_PREF_TAB, 0);
    PrSetFlag(7, 0);
    Remake();
    const FrameId tabsBefore = Child(GM_CHAT_CHILD_TABS);
    const FrameId guild = FrameGetChild(Child(GM_CHAT_CHILD_FILTERS), 1);  // channel 9
    uintptr_t checked = 0;
    FrameSendMessage(guild, CTL_BTN_GET_CHECKED, 0, reinterpret_cast<uintptr_t>(&checked));
    EXPECT_EQ(checked, 1u);
    FrameSendMessage(guild, CTL_BTN_ACTIVATE, 0, 0);
    EXPECT_EQ(PrGetFlag(7), 1u);
    EXPECT_EQ(CtChatLogIsChannelHidden(9), 1u);
    EXPECT_NE(Child(GM_CHAT_CHILD_TABS), tabsBefore);
    FrameSendMessage(guild, CTL_BTN_ACTIVATE, 0, 0);
    EXPECT_EQ(PrGetFlag(7), 0u);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- game data
// Every text the window asks the text service for, in every state that
// shows other texts, is a text id of the game data's English list.
TEST_F(ChatTest, EveryTextTheWindowShowsIsInTheGameData) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tools/Data/MkData/client/texts-en.txt");
    ASSERT_TRUE(in) << "the game data's text list";
    std::set<std::u16string> known;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        known.insert(Shown(TextEncodeId(uint32_t(std::stoul(line.substr(0, line.find('\t')))))));
    }
    std::set<std::u16string> asked;
    auto collect = [&] {
        frtest::Tick();
        for (const auto& p : frtest::TextStub::Get().pending) asked.insert(p.text);
        frtest::TextStub::CompleteAll(true);
    };
    for (int observing : {0, 1}) {
        MsCliPlaceholderSetObserving(observing);
        MsCliTestSetInstanceType(0);
        PrSetFlag(GM_CHAT_PREF_HINT, 1);
        PrSetValue(GM_CHAT_PREF_STATE, 1);
        PrSetValue(GM_CHAT_PREF_TAB, 3);
        Remake();
        collect();
        GmChatOpenWhisper(nullptr);
        collect();
        GmChatSelectPage(3);
        Type(GM_CHAT_CHILD_MESSAGE, u"\uD55C");  // the script warning
        collect();
        Fill(GM_CHAT_CHILD_MESSAGE, std::u16string(120, u'x'));
        GmChatInsertText(u"y");                  // the refusal
        collect();
    }
    for (const auto& [channel, text] : g_posted) asked.insert(text);
    EXPECT_GT(asked.size(), 10u);
    for (const std::u16string& text : asked) {
        std::string shown;
        for (char16_t c : text) shown += std::to_string(unsigned(c)) + " ";
        EXPECT_TRUE(known.count(text)) << "a text the game data lacks: words " << shown;
    }
}

}  // namespace
