// The chat log frame on a started frame system with the tests' text
// service: the lines of the four notifications and of the chat client's
// ring, the 512 recycled line frames, fading, expanding, the channels' hide
// flags, clicks on template links and speaker names, and lines whose text
// the text system cannot read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/Net/GcAuth.h"
#include "Client/State/CtChat.h"
#include "Client/State/CtChatFilter.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Shell/Text.h"
#include "Tests/Ui/Game/GmWindowHarness.h"
#include "Ui/Game/Chat/GmChatLog.h"

static_assert(uint32_t(CT_CHAT_FILTER_FILE_ID) == uint32_t(GC_AUTH_CHAT_FILTER_ID), "the chat filter reads the login layer's file");

namespace {

constexpr uint32_t kLogChild = 40;
constexpr char16_t kSkillCode[] = u"OwcDjWgoTAgAwAQXNAQTA9BAE";

std::vector<std::u16string> g_toWindow;
std::vector<GmChatTemplateClick> g_clicks;
std::vector<std::u16string> g_clickTexts;

// The log's parent, as the chat window is: it hears the speaker names.
uint32_t Host(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_NOTIFY) {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n->childId == kLogChild && n->code == 6 && n->wparam)
            g_toWindow.emplace_back(reinterpret_cast<const char16_t*>(n->wparam));
        return 0;
    }
    if (rec->msg == GM_CHAT_UI_TEMPLATE_CLICK) {
        const auto* c = reinterpret_cast<const GmChatTemplateClick*>(w);
        g_clicks.push_back(*c);
        g_clickTexts.push_back(std::u16string(c->code) + u"|" + c->name);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

class GmChatLogTest : public gmwindowtest::WindowTest {
protected:
    FrameId host = 0, log = 0;
    void SetUp() override {
        gmwindowtest::WindowTest::SetUp();
        g_toWindow.clear();
        g_clicks.clear();
        g_clickTexts.clear();
        CtChatLogSetFlagQuery(PrGetFlag);
        CtChatLogOpen();
        host = FrameCreate(root, 0, 41, Host, 0, nullptr);
        FrameSetRect(host, {0, 0}, {480, 300});
        FrameRegisterBroadcast(host, GM_CHAT_UI_TEMPLATE_CLICK);
    }
    void TearDown() override {
        if (FrameIsValid(host)) FrameDestroy(host);
        CtChatLogClose();
        CtChatLogSetFlagQuery(nullptr);
        CtChatFilterSetText(nullptr, 0);
        gmwindowtest::WindowTest::TearDown();
    }
    void MakeLog() {
        log = FrameCreate(host, 0, kLogChild, GmChatLogProc, 0, u"Log");
        FrameSetRect(log, {0, 0}, {480, 300});
        Settle();
    }
    static void Settle() {
        for (int i = 0; i < 4; ++i) {
            frtest::TextStub::CompleteAll();
            frtest::Tick();
        }
    }
    FrameId List() const { return CtlViewGetContent(FrameGetChild(log, 0)); }
    FrameId Item(uint32_t id) const { return CtlFrameListGetItem(List(), id); }
    // What a line shows: its markup's text after the rebuild.
    std::u16string Shown(uint32_t id) const {
        Array<char16_t> t;
        CtlTextMlGetText(FrameGetChild(Item(id), 0), &t);
        std::u16string s = t.count ? std::u16string(t.data) : std::u16string();
        ArrayDestroy(&t);
        return s;
    }
    uint32_t Items() const {
        uint32_t n = 0;
        FrameId  item = 0;
        uint32_t id = 0;
        CtlFrameListEnumItem(List(), CTL_FRAMELIST_ENUM_FIRST, 0, &item, &id);
        while (item) {
            ++n;
            const uint32_t at = id;
            item = 0;
            CtlFrameListEnumItem(List(), CTL_FRAMELIST_ENUM_NEXT, at, &item, &id);
        }
        return n;
    }
    static const TextWord* Said(const std::u16string& text) {
        return TextEncodeIdArgs(8, TEXT_PARAM_STR1, text.c_str(), TEXT_PARAM_END);
    }
    void Post(uint32_t channel, const std::u16string& text) {
        const ChatLineRecord r{channel, Said(text)};
        FrameBroadcast(CT_UI_CHAT_TEXT, reinterpret_cast<uintptr_t>(&r), 0);
        Settle();
    }
};

TEST_F(GmChatLogTest, LinesFromTheRingAndTheNotificationsAreShownAndChannel7IsNot) {
    CtChatLogAppendAt(Said(u"<quote>from before"), 3, 1);
    MakeLog();
    ASSERT_EQ(Items(), 1u);
    EXPECT_NE(Shown(0).find(u"from before"), std::u16string::npos);
    EXPECT_FALSE(FrameIsShown(Item(0))) << "a restored line starts faded";
    Post(3, u"<quote>hello");
    Post(7, u"<quote>never");
    ASSERT_EQ(Items(), 2u);
    EXPECT_NE(Shown(1).find(u"hello"), std::u16string::npos);
    EXPECT_TRUE(FrameIsShown(Item(1)));
    // A new line is there for 18.5 s, then fades; expanded, it shows again.
    for (int i = 0; i < 20 * 60; ++i) frtest::Tick();
    EXPECT_EQ(FrameSendMessage(Item(1), GM_CHAT_LINE_MSG_GET_FADED, 0, 0), 1u);
    GmChatLogSetExpanded(log, 1);
    EXPECT_TRUE(FrameIsShown(Item(0)));
    EXPECT_TRUE(FrameIsShown(Item(1)));
    GmChatLogSetExpanded(log, 0);
    EXPECT_FALSE(FrameIsShown(Item(0)));
    EXPECT_FALSE(FrameIsShown(Item(1)));
}

TEST_F(GmChatLogTest, The513thLineReusesTheFrameOfTheFirst) {
    MakeLog();
    for (uint32_t i = 0; i < GM_CHAT_LOG_LINES + 1; ++i) {
        const std::string    number = std::to_string(i);
        const std::u16string n = u"line " + std::u16string(number.begin(), number.end()) + u"x";
        const ChatLineRecord r{3, Said(u"<quote>" + n)};
        FrameBroadcast(CT_UI_CHAT_TEXT, reinterpret_cast<uintptr_t>(&r), 0);
    }
    Settle();
    EXPECT_EQ(Items(), GM_CHAT_LOG_LINES);
    // The tests' text service shows an argument's last character as its
    // end mark: the numbers are followed by a character that is no digit.
    auto holds = [](const std::u16string& shown, const std::u16string& line) {
        const size_t at = shown.find(u">" + line);
        return at != std::u16string::npos && at + 1 + line.size() < shown.size() &&
               !(shown[at + 1 + line.size()] >= u'0' && shown[at + 1 + line.size()] <= u'9');
    };
    EXPECT_TRUE(holds(Shown(0), u"line 512"));
    EXPECT_TRUE(holds(Shown(1), u"line 1"));
    // The reused frame is now the newest of the list.
    FrameId  last = 0;
    uint32_t id = 99;
    CtlFrameListEnumItem(List(), CTL_FRAMELIST_ENUM_LAST, 0, &last, &id);
    EXPECT_EQ(id, 0u);
}

TEST_F(GmChatLogTest, AHiddenChannelsLinesGoAndComeBackWithItsFlag) {
    MakeLog();
    Post(0, u"<quote>local talk");
    Post(3, u"<quote>all talk");
    ASSERT_TRUE(FrameIsShown(Item(0)));
    PrSetFlag(CtChatLogChannelHideFlag(0), 1);
    Settle();
    EXPECT_FALSE(FrameIsShown(Item(0)));
    EXPECT_TRUE(FrameIsShown(Item(1)));
    Post(0, u"<quote>more local talk");
    EXPECT_FALSE(FrameIsShown(Item(2))) << "a new line of a hidden channel";
    PrSetFlag(CtChatLogChannelHideFlag(0), 0);
    Settle();
    EXPECT_TRUE(FrameIsShown(Item(0)));
    EXPECT_TRUE(FrameIsShown(Item(2)));
}

// The markup hands the line its decoded text (notification 8) before it
// shows it; the line keeps the links it wrote and answers their clicks.
TEST_F(GmChatLogTest, ATemplateLinkClickBroadcastsItsKindCodeAndName) {
    const std::u16string filter = u"\uFEFF[Words]\r\nbad=terrible\r\n";
    CtChatFilterSetText(filter.data(), uint32_t(filter.size()));
    PrSetChatFilterMode(1);
    MakeLog();
    Post(0, u"<quote>a line");
    const FrameId markup = FrameGetChild(Item(0), 0);
    const std::u16string decoded = u"<a=1>Ada</a>: <quote>try [bad build;" + std::u16string(kSkillCode) + u"] now";
    Array<char16_t> text;
    CtTextAssign(&text, decoded.data(), uint32_t(decoded.size()));
    FrameNotifyParent(markup, 8, 0, reinterpret_cast<uintptr_t>(&text));
    EXPECT_NE(std::u16string(text.data).find(u"<quote=14>terrible build</a>"), std::u16string::npos);
    ArrayDestroy(&text);
    FrameNotifyParent(markup, 7, 2, 0);  // the markup's click on link 2
    ASSERT_EQ(g_clicks.size(), 1u);
    EXPECT_EQ(g_clicks[0].kind, 0u);
    EXPECT_EQ(g_clickTexts[0], std::u16string(kSkillCode) + u"|terrible build");
    FrameNotifyParent(markup, 7, 3, 0);  // no such link
    EXPECT_EQ(g_clicks.size(), 1u);
}

// A server's text the text system cannot read: the line stays empty and
// hidden, and the log goes on.
TEST_F(GmChatLogTest, ALineWhoseTextCannotBeReadIsShownEmpty) {
    MakeLog();
    const uint16_t bad[] = {0x0003, 0x0001, 0};
    ASSERT_FALSE(TextIsValid(bad));
    const ChatLineRecord r{3, bad};
    FrameBroadcast(CT_UI_CHAT_TEXT, reinterpret_cast<uintptr_t>(&r), 0);
    Settle();
    ASSERT_EQ(Items(), 1u);
    EXPECT_FALSE(FrameIsShown(Item(0)));
    EXPECT_EQ(FrameSendMessage(Item(0), GM_CHAT_LINE_MSG_HAS_TEXT, 0, 0), 0u);
    Post(3, u"<quote>still here");
    EXPECT_TRUE(FrameIsShown(Item(1)));
}

// A speaker's name clicked without the extra word goes to the chat window
// (the log's parent) to be whispered to.
TEST_F(GmChatLogTest, ASpeakerNameClickedGoesToTheChatWindow) {
    MakeLog();
    Post(0, u"<quote>a line");
    const FrameId markup = FrameGetChild(Item(0), 0);
    // The words of the tests' text service are the characters they show.
    const std::u16string shown = u"<a=1>Ada Vale</a>: <quote>hi";
    std::vector<uint16_t> words(shown.begin(), shown.end());
    words.push_back(0);
    CtlTextMlSetText(markup, words.data());
    Settle();
    FrameNotifyParent(markup, 7, 1, 0);
    ASSERT_EQ(g_toWindow.size(), 1u);
    EXPECT_EQ(g_toWindow[0], u"Ada Vale");
}

// Turning the time stamps on gives every kept line its stamp at once (text
// 100270 with the stamp's colour as a decimal number), and off again.
TEST_F(GmChatLogTest, TimeStampsComeAndGoOnEveryKeptLine) {
    CtChatLogAppendAt(Said(u"<quote>one"), 3, 1);
    CtChatLogAppendAt(Said(u"<quote>two"), 3, 2);
    MakeLog();
    const std::u16string colour = u"337222041";  // 0xC8FFFFFF, its last digit the service's end mark
    ASSERT_EQ(Shown(0).find(colour), std::u16string::npos);
    PrSetFlag(86, 1);
    Settle();
    EXPECT_NE(Shown(0).find(colour), std::u16string::npos);
    EXPECT_NE(Shown(1).find(colour), std::u16string::npos);
    EXPECT_NE(Shown(1).find(u"two"), std::u16string::npos);
    PrSetFlag(86, 0);
    Settle();
    EXPECT_EQ(Shown(0).find(colour), std::u16string::npos);
}

}  // namespace
