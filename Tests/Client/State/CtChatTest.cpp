// The chat client: sending lines (client message 106 on the game link, the
// sent-history ring), the chat edit's input history, saved lines, whisper
// partner and name candidates, the log ring and its channel rules, and the
// chat filter's word list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/Exe/ExeFile.h"
#include "Base/Exe/ExeTime.h"
#include "Client/State/CommCli.h"
#include "Client/State/CtChat.h"
#include "Client/State/CtChatFilter.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Tests/Client/State/CommCliCatch.h"
#include "Shell/CharCliTextBinding.h"
#include "Shell/Text.h"
#include "Tests/Client/State/LoopbackConn.h"

namespace {

// The number is used three times: for registering the chat client's messages, acquiring the
// channel and building each loopback. All three have to agree for a line to reach the handlers
// under test.
constexpr uint32_t kChan = 0x3C;

std::vector<std::string> g_errors;
// Only error lines are kept, since the tests count them to prove that a refused input was logged.
// Each unit is cut to a char, which is enough for the plain ASCII piece that one test searches
// for.
void Sink(int32_t level, const char16_t* text) {
    std::string s;
    for (; *text; ++text) s.push_back(char(*text));
    if (level == LOG_LEVEL_ERROR) g_errors.push_back(s);
}

// An array with count 0 is answered without touching its data pointer. Otherwise the text is read
// up to its final zero, so the array has to hold one.
std::u16string Text(const Array<char16_t>& a) { return a.count ? std::u16string(a.data) : std::u16string(); }

// ---------------------------------------------------------------- sending
class CommCliSend : public ::testing::Test {
protected:
    void SetUp() override {
        // The static's initializer runs once per process, so the messages are registered a single
        // time although SetUp runs before every test. The channel itself is acquired and released
        // per test.
        static bool once = [] {
            CommCliMsgRegister(kChan);
            return true;
        }();
        (void)once;
        uint32_t largest = 0;
        channel_ = MsgChannelAcquire(kChan, 0, &largest);
        // The chat client's state is global, so it is reset on both sides of a test; a sent line
        // left by another test would otherwise show up in the ring checks.
        CommCliReset();
        g_errors.clear();
        LogAddSink(Sink);
    }
    void TearDown() override {
        LogRemoveSink(Sink);
        CommCliSetConnection(nullptr);
        CommCliReset();
        MsgChannelRelease(channel_);
    }
    MsgChannel* channel_ = nullptr;
};

// Builds the expected bytes of one sent line: the message number, the text, then the target as a
// 32-bit word.
charclitest::Wire ChatWire(const std::u16string& text, uint32_t target) {
    return std::move(charclitest::Wire(COMMCLI_MSG_SEND_CHAT).Str(text).W32(target));
}

TEST_F(CommCliSend, ALineGoesOutCutToItsFieldAndJoinsTheSentRing) {
    charclitest::Loopback lb(kChan, channel_);
    CommCliSetConnection(lb.conn);
    const std::u16string longLine(200, u'x');
    struct Case {
        std::u16string line;
        uint32_t       target;
        std::u16string sent;
    };
    // The second case shows that markup and a whisper prefix travel unchanged. The third is 200
    // units long and must go out as its first COMMCLI_CHAT_MAX units.
    const Case cases[] = {
        {u"hello there", 0, u"hello there"},
        {u"/w Mira, <c=#f00>hi</c>", 77, u"/w Mira, <c=#f00>hi</c>"},
        {longLine, 5, longLine.substr(0, COMMCLI_CHAT_MAX)},
    };
    for (const Case& c : cases) {
        // A line that had to be cut still counts as sent and returns 1.
        EXPECT_EQ(CommCliSendChat(c.line.c_str(), c.target), 1);
        EXPECT_EQ(lb.Sent(), ChatWire(c.sent, c.target).b);
        ASSERT_NE(CommCliGetSentLine(0), nullptr);
        // The ring holds the line as it was sent, not as it was typed, so the long case is found
        // here in its cut form.
        EXPECT_EQ(std::u16string(CommCliGetSentLine(0)), c.sent);
    }
    // The ring keeps the newest 16 lines.
    for (uint32_t i = 0; i < 20; ++i) CommCliSendChat((u"line " + std::u16string(1, char16_t(u'a' + i))).c_str(), 0);
    // Index 0 is the newest. Of the twenty lines "line a" to "line t", i = 19 gives 't' at index 0
    // and i = 4 gives 'e' at index 15; index 16 is past the ring and gives null.
    EXPECT_EQ(std::u16string(CommCliGetSentLine(0)), u"line t");
    EXPECT_EQ(std::u16string(CommCliGetSentLine(15)), u"line e");
    EXPECT_EQ(CommCliGetSentLine(16), nullptr);
}

TEST_F(CommCliSend, NothingGoesOutWithoutALineOrAConnection) {
    charclitest::Loopback lb(kChan, channel_);
    // This call comes before the connection is set, so it fails for want of a link; the two after
    // it fail for want of a text.
    EXPECT_EQ(CommCliSendChat(u"nobody hears", 0), 0);
    CommCliSetConnection(lb.conn);
    EXPECT_EQ(CommCliSendChat(u"", 0), 0);
    EXPECT_EQ(CommCliSendChat(nullptr, 0), 0);
    EXPECT_TRUE(lb.Sent().empty());
    // A refused line must not enter the sent ring either, and each of the three refusals leaves
    // exactly one error.
    EXPECT_EQ(CommCliGetSentLine(0), nullptr);
    EXPECT_EQ(g_errors.size(), 3u);
}

// The server's chat lines reach the screens with their channel and sender
// as encoded literals; a whisper's sender becomes the whisper partner; a
// line on a channel past 14, or without words, is dropped with a log.
struct Heard {
    // One notification flattened into a common shape. Fields that a message kind does not carry
    // stay 0 or empty.
    uint32_t              msg, channel;
    std::u16string        sender;
    uint32_t              player;
    std::vector<uint16_t> text;
};
std::vector<Heard> g_heard;
// The message number decides which record type the data pointer has. The words are copied during
// the call, so the checks made later do not depend on the record's lifetime. An unexpected message
// is stored too, with no text, and so upsets the count of four.
void Hear(uint32_t msg, const void* data, uint32_t) {
    Heard h{msg, 0, {}, 0, {}};
    const uint16_t* text = nullptr;
    if (msg == CT_UI_CHAT_TEXT) {
        const auto* r = static_cast<const ChatLineRecord*>(data);
        h.channel = r->channel, text = r->text;
    } else if (msg == CT_UI_CHAT_SENDER) {
        const auto* r = static_cast<const ChatSenderRecord*>(data);
        h.channel = r->channel, text = r->text, h.sender = r->sender;
    } else if (msg == CT_UI_CHAT_PLAYER) {
        const auto* r = static_cast<const ChatPlayerRecord*>(data);
        h.channel = r->channel, text = r->text, h.player = r->player;
    }
    for (; text && *text; ++text) h.text.push_back(*text);
    g_heard.push_back(h);
}
// Gives the encoded form in which a server line is expected to arrive: text id 8 with the string
// as its first parameter. The final zero is left out, as Hear leaves it out.
std::vector<uint16_t> Literal(const std::u16string& s) {
    std::vector<uint16_t> w;
    for (const TextWord* t = TextEncodeIdArgs(8, TEXT_PARAM_STR1, s.c_str(), TEXT_PARAM_END); *t; ++t) w.push_back(*t);
    return w;
}

TEST_F(CommCliSend, TheServersChatLinesReachTheScreens) {
    CharCliBindTextSystem();
    charclitest::Loopback lb(kChan, channel_);
    CommCliSetNotify(Hear);
    // The partner is cleared first, so that the name found after the sends can only come from the
    // whisper line.
    CtChatEditSetRecentName(nullptr);
    g_heard.clear();
    using charclitest::R;
    lb.Send(R(COMMCLI_MSG_CHAT_LINE).U(3).S(u"Ada", 20).S(u"hello <c=1>all</c>", 140));
    lb.Send(R(COMMCLI_MSG_CHAT_LINE).U(10).S(u"", 20).S(u"a notice", 140));
    lb.Send(R(COMMCLI_MSG_CHAT_LINE).U(COMMCLI_WHISPER_CHANNEL).S(u"Mira Vale", 20).S(u"psst", 140));
    lb.Send(R(COMMCLI_MSG_PLAYER_LINE).U(11).U(42).S(u"gg", 140));
    // Channel 15 is one past the last valid channel, and the next line has no words. These two
    // account for the two errors, and the other four sends for the four notifications.
    lb.Send(R(COMMCLI_MSG_CHAT_LINE).U(15).S(u"Ada", 20).S(u"no such channel", 140));
    lb.Send(R(COMMCLI_MSG_PLAYER_LINE).U(3).U(42).S(u"", 140));
    // The listener is removed before the first ASSERT, because a failing ASSERT leaves the test at
    // once and would keep Hear installed for later tests.
    CommCliSetNotify(nullptr);
    ASSERT_EQ(g_heard.size(), 4u);
    EXPECT_EQ(g_heard[0].msg, CT_UI_CHAT_SENDER);
    EXPECT_EQ(g_heard[0].channel, 3u);
    EXPECT_EQ(g_heard[0].sender, u"Ada");
    EXPECT_EQ(g_heard[0].text, Literal(u"hello <c=1>all</c>"));
    EXPECT_EQ(g_heard[1].msg, CT_UI_CHAT_TEXT);
    // An empty sender turns the line into a plain text notification without a sender record.
    EXPECT_EQ(g_heard[1].text, Literal(u"a notice"));
    EXPECT_EQ(g_heard[2].sender, u"Mira Vale");
    ASSERT_NE(CtChatEditRecentName(), nullptr);
    EXPECT_EQ(std::u16string(CtChatEditRecentName()), u"Mira Vale");
    EXPECT_EQ(g_heard[3].msg, CT_UI_CHAT_PLAYER);
    EXPECT_EQ(g_heard[3].player, 42u);
    EXPECT_EQ(g_heard[3].text, Literal(u"gg"));
    EXPECT_EQ(g_errors.size(), 2u);
    // The whisper partner is global and is not part of what TearDown visibly clears, so the test
    // drops it itself.
    CtChatEditSetRecentName(nullptr);
}

TEST(CommCliPost, APostedLineReachesTheListenersWithItsChannel) {
    // The second post has a null text and must produce no notification, hence one caught line for
    // two posts.
    CommCliCatch chat;
    const uint16_t hello[] = {'h', 'i', 0};
    CommCliPostText(10, hello);
    CommCliPostText(3, nullptr);
    ASSERT_EQ(CommCliCatch::Lines().size(), 1u);
    EXPECT_EQ(CommCliCatch::Lines()[0].channel, 10u);
    EXPECT_EQ(CommCliCatch::Lines()[0].text, (std::vector<uint16_t>{'h', 'i'}));
}

// ---------------------------------------------------------------- chat edit
TEST(CtChatEdit, TheInputHistoryBrowsesBackAndForthAndKeepsFiftyLines) {
    CtChatEditHistoryReset();
    // A fresh list: drop whatever another test left by filling past it.
    for (uint32_t i = 0; i < 60; ++i) CtChatEditHistoryAdd((u"old" + std::u16string(1, char16_t(u'0' + i % 10))).c_str());
    // Each line ends in its own character, 0x100 + i, so a position in the history can be told
    // from the text alone.
    for (uint32_t i = 0; i < CT_CHAT_HISTORY_KEPT; ++i) {
        const std::u16string line = u"line " + std::u16string(1, char16_t(0x100 + i));
        CtChatEditHistoryAdd(line.c_str());
        CtChatEditHistoryAdd(line.c_str());  // equal to the newest: not added again
    }
    // Up from the newest to the oldest kept, then nothing.
    uint32_t steps = 0;
    const char16_t* last = nullptr;
    // Each call moves one line back in time and gives null at the oldest. The newest line has i =
    // 49, which ties the literal below to a history of fifty lines.
    while (const char16_t* l = CtChatEditHistoryPrevious()) {
        if (steps == 0) {
            EXPECT_EQ(std::u16string(l), u"line " + std::u16string(1, char16_t(0x100 + 49)));
        }
        last = l;
        ++steps;
    }
    // Exactly fifty steps prove two things together: the repeated adds stored nothing, and the
    // "old" lines were pushed out.
    EXPECT_EQ(steps, CT_CHAT_HISTORY_KEPT);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(std::u16string(last), u"line " + std::u16string(1, char16_t(0x100)));
    // Down again: the second oldest; past the newest, nothing.
    EXPECT_EQ(std::u16string(CtChatEditHistoryNext()), u"line " + std::u16string(1, char16_t(0x101)));
    // The call above already stands on the second oldest line, i = 1. Forty-eight more steps, i =
    // 2 to 49, end on the newest, and the one after that gives null.
    for (uint32_t i = 2; i < CT_CHAT_HISTORY_KEPT; ++i) ASSERT_NE(CtChatEditHistoryNext(), nullptr);
    EXPECT_EQ(CtChatEditHistoryNext(), nullptr);
    // A new line resets the browse position: Up gives that line first.
    CtChatEditHistoryPrevious();
    CtChatEditHistoryAdd(u"fresh");
    EXPECT_EQ(std::u16string(CtChatEditHistoryPrevious()), u"fresh");
    // Reset forgets the browse position but keeps the lines: Up gives "fresh" again instead of the
    // line before it.
    CtChatEditHistoryReset();
    EXPECT_EQ(std::u16string(CtChatEditHistoryPrevious()), u"fresh");
}

TEST(CtChatEdit, SavedLinesAndTheWhisperPartnerOutliveTheWindow) {
    CtChatEditSaveMessage(u"half typed", 1);
    CtChatEditSaveName(u"Mira Vale", 0);
    Array<char16_t> text;
    // Starts at 7, a value that is never saved, so both the 1 and the 0 read below must have been
    // written by the getters.
    uint32_t        focus = 7;
    CtChatEditGetSavedMessage(&text, &focus);
    EXPECT_EQ(Text(text), u"half typed");
    EXPECT_EQ(focus, 1u);
    // The same array is passed again and must end up with the name alone, so a getter replaces the
    // content and does not append.
    CtChatEditGetSavedName(&text, &focus);
    EXPECT_EQ(Text(text), u"Mira Vale");
    EXPECT_EQ(focus, 0u);
    // Saving null is the way to clear a saved line; reading it back gives an empty text.
    CtChatEditSaveMessage(nullptr, 0);
    CtChatEditGetSavedMessage(&text, &focus);
    EXPECT_EQ(Text(text), u"");
    ArrayDestroy(&text);

    CtChatEditSetRecentName(u"Ada Longname Who Talks Far Too Much");
    EXPECT_EQ(std::u16string(CtChatEditRecentName()), u"Ada Longname Who Tal");  // 20 characters
    // An empty name clears the partner, and the getter then answers null, not an empty text.
    CtChatEditSetRecentName(u"");
    EXPECT_EQ(CtChatEditRecentName(), nullptr);
}

TEST(CtChatEdit, NextTokenStopsBeforeAWordOpeningWithABracket) {
    struct Case {
        const char16_t* text;
        uint32_t        capacity;
        const char16_t* token;
        char16_t        end;
    };
    // The result is the bracket that stopped the token, or 0. The blank before the bracket is not
    // part of the token. The capacity counts the final zero: with 10, "Mira Vale" fills nine units
    // plus the zero and the rest is cut.
    const Case cases[] = {
        {u"Mira Vale", 21, u"Mira Vale", 0},
        {u"Mira Vale (Guild)", 21, u"Mira Vale", u'('},
        {u"Mira Vale [VEL] more", 21, u"Mira Vale", u'['},
        {u"Mira(x) Vale", 21, u"Mira(x) Vale", 0},  // only a word's first character counts
        {u"Mira Vale the Very Long", 10, u"Mira Vale", 0},
        {u"[VEL] Mira", 21, u"", u'['},
        {u"", 21, u"", 0},
    };
    for (const Case& c : cases) {
        // Larger than the biggest capacity in the table, 21.
        char16_t out[32];
        EXPECT_EQ(CtApiNextToken(out, c.text, c.capacity), c.end) << std::string(c.text, c.text + 0);
        EXPECT_EQ(std::u16string(out), c.token);
    }
}

class CtChatNames : public ::testing::Test {
protected:
    void SetUp() override {
        // The property block is made the current context before any frame is created, and TearDown
        // undoes the steps in the reverse order.
        block_ = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block_);
        root_ = FrameRootCreate();
        listener_ = FrameCreate(root_, 0, 1, Listen, 0, nullptr);
        FrameRegisterBroadcast(listener_, CT_UI_CHAT_NAMES);
        s_lists.clear();
    }
    void TearDown() override {
        // Empties the social lists and rebuilds, so the next test starts without candidates. This
        // is done while the frames still exist, because a rebuild that finds a change broadcasts
        // it.
        CtChatEditSetSocialNames(nullptr, 0);
        CtChatEditRebuildNames();
        FrameRootDestroy();
        FrameReleaseDeadIds();
        ExeSetContext(nullptr);
        PropDestroy(block_);
    }
    // The broadcast's first parameter points to zero-terminated names laid end to end, closed by
    // an empty name. They are joined with bars to make a readable value: "Ada\0Bea\0\0" becomes
    // "Ada|Bea|".
    static uint32_t Listen(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
        if (r->msg != CT_UI_CHAT_NAMES) return FrameCallNext(r, w, l);
        std::u16string list;
        for (const char16_t* p = reinterpret_cast<const char16_t*>(w); *p;) {
            const std::u16string name(p);
            list += name + u"|";
            // Steps over the name and its zero; if that lands on another zero, the list is at its
            // end.
            p += name.size() + 1;
        }
        s_lists.push_back(list);
        return 0;
    }
    // Static because the frame callback has no object to store into; SetUp clears it for each
    // test.
    static inline std::vector<std::u16string> s_lists;
    PropBlock* block_ = nullptr;
    FrameId root_ = 0, listener_ = 0;
};

// The candidates follow the social lists: a change is broadcast once, a
// rebuild that finds nothing new says nothing, a name on two lists comes
// once.
TEST_F(CtChatNames, ARebuildBroadcastsTheCandidatesOnlyWhenTheyChange) {
    // Holds a name twice and an empty one. Both the repeat and the empty entry must vanish from
    // the candidates.
    const char16_t* first[] = {u"Ada", u"Bea", u"Ada", u""};
    CtChatEditSetSocialNames(first, 4);
    CtChatEditRebuildNames();
    CtChatEditRebuildNames();
    ASSERT_EQ(s_lists.size(), 1u);
    EXPECT_EQ(s_lists[0], u"Ada|Bea|");
    Array<char16_t> list;
    CtChatEditGetNameList(&list);
    ASSERT_EQ(list.count, 9u);  // "Ada\0Bea\0" and the list's own end
    // The length is given explicitly, since a string built from the pointer alone would stop at
    // the zero after "Ada".
    EXPECT_EQ(std::u16string(list.data, 8), std::u16string(u"Ada\0Bea\0", 8));
    const char16_t* second[] = {u"Cleo"};
    CtChatEditSetSocialNames(second, 1);
    CtChatEditRebuildNames();
    ASSERT_EQ(s_lists.size(), 2u);
    EXPECT_EQ(s_lists[1], u"Cleo|");
    // Opening the log starts with empty lists.
    CtChatLogOpen();
    CtChatEditGetNameList(&list);
    // An empty list is still one unit long: just its closing zero.
    EXPECT_EQ(list.count, 1u);
    EXPECT_EQ(list.data[0], 0);
    CtChatLogClose();
    ArrayDestroy(&list);
}

// ---------------------------------------------------------------- chat log
std::vector<uint16_t> Encoded(uint32_t n) { return {uint16_t(0x100 + (n & 0xFF)), uint16_t(n >> 8 | 0x8000), 0}; }

// What the tests compare of a stored line; the first word is enough to match it with the text that
// Encoded made.
struct Stored {
    uint32_t channel;
    uint64_t time;
    uint16_t first;
};
// Reads the whole log, oldest line first. The iterator starts at 0 and is advanced by the log
// until it gives null.
std::vector<Stored> Enum() {
    std::vector<Stored> out;
    uint32_t it = 0, channel = 0;
    uint64_t time = 0;
    while (const uint16_t* t = CtChatLogEnumLines(&it, &channel, &time)) out.push_back({channel, time, t[0]});
    return out;
}

TEST(CtChatLog, TheRingKeepsTheNewest512LinesInOrderOfAge) {
    // The log is closed first so that the append below meets a closed log whatever ran before.
    CtChatLogClose();
    CtChatLogAppendAt(Encoded(1).data(), 3, 1);
    EXPECT_TRUE(Enum().empty()) << "a closed log keeps nothing";
    CtChatLogOpen();
    const uint32_t total = 2 * CT_CHAT_LOG_RING;
    for (uint32_t i = 0; i < total; ++i) {
        // Channel 7 is forced for i = 3, 10, 17 and so on, and also comes up through i % 15, as
        // for i = 22. The time 1000 + i identifies each line.
        CtChatLogAppendAt(Encoded(i).data(), i % 7 == 3 ? 7 : i % 15, 1000 + i);
        // A null text between the real lines must take no slot in the ring.
        CtChatLogAppendAt(nullptr, 3, 0);
    }
    const std::vector<Stored> lines = Enum();
    ASSERT_EQ(lines.size(), CT_CHAT_LOG_RING);
    // The lines kept are the newest, oldest first, without channel 7.
    uint32_t expect = total;
    // Works out the expected survivors independently: walk back from the last index, skip what
    // went to channel 7, and stop when the ring is full. Lines on channel 7 therefore do not push
    // out others.
    std::vector<uint32_t> kept;
    while (kept.size() < CT_CHAT_LOG_RING) {
        --expect;
        if ((expect % 7 == 3 ? 7 : expect % 15) != 7) kept.insert(kept.begin(), expect);
    }
    for (size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].time, 1000u + kept[k]) << k;
        // The first word carries only the low byte of the index and repeats every 256 lines, so
        // the time check above is what makes the match unique.
        EXPECT_EQ(lines[k].first, Encoded(kept[k])[0]) << k;
        EXPECT_NE(lines[k].channel, 7u);
    }
    CtChatLogAppend(Encoded(1).data(), 2);
    EXPECT_GT(Enum().back().time, 1000u + total) << "a line gets the current time";
    CtChatLogClose();
    EXPECT_TRUE(Enum().empty());
}

uint32_t g_flags[128];
// Stands in for the preference lookup; an index outside the table reads as 0, not set.
uint32_t FlagOf(uint32_t index) { return index < 128 ? g_flags[index] : 0; }

TEST(CtChatLog, ChannelsAreHiddenByTheirPreferenceFlags) {
    // The expected flag index for each channel. Channels listed with 93 are never hidden: the loop
    // sets every flag, number 93 included, and they must still show.
    const uint32_t flagOf[CT_CHAT_CHANNEL_COUNT] = {4, 9, 93, 8, 93, 93, 6, 93, 93, 7, 93, 9, 10, 93, 93};
    CtChatLogSetFlagQuery(FlagOf);
    for (uint32_t c = 0; c < CT_CHAT_CHANNEL_COUNT; ++c) {
        EXPECT_EQ(CtChatLogChannelHideFlag(c), flagOf[c]) << c;
        std::fill(std::begin(g_flags), std::end(g_flags), 0);
        EXPECT_EQ(CtChatLogIsChannelHidden(c), 0u) << c;
        std::fill(std::begin(g_flags), std::end(g_flags), 1);
        EXPECT_EQ(CtChatLogIsChannelHidden(c), flagOf[c] == 93 ? 0u : 1u) << c;
        // Keeping and hiding are separate rules. Channel 7 cannot be hidden by a flag, yet it is
        // the only one the log does not store.
        EXPECT_EQ(CtChatLogKeepsChannel(c), c == 7 ? 0u : 1u) << c;
    }
    // All flags are still 1 here, so the 0 comes from the channel being out of range. Without a
    // query function, nothing counts as hidden.
    EXPECT_EQ(CtChatLogIsChannelHidden(15), 0u);
    CtChatLogSetFlagQuery(nullptr);
    EXPECT_EQ(CtChatLogIsChannelHidden(0), 0u);
}

// ---------------------------------------------------------------- filter
std::u16string Profile(const char16_t* body) { return u"\uFEFF" + std::u16string(body); }

// The filter changes the array in place and may make the text longer or shorter, so the result is
// read back from the array.
std::u16string Filtered(const std::u16string& in, uint32_t mode) {
    Array<char16_t> a;
    CtTextAssign(&a, in.data(), uint32_t(in.size()));
    CtFilterText(&a, mode);
    std::u16string out = Text(a);
    ArrayDestroy(&a);
    return out;
}

class CtChatFilterWords : public ::testing::Test {
protected:
    void SetUp() override {
        // "darn" has no replacement and must come out as asterisks, one for each of its letters.
        // "bad" and "badder" share a beginning, to show that the whole word decides.
        const std::u16string p = Profile(
            u"[Words]\r\nheck=h***\r\ndarn=\r\nbad=terrible\r\nbadder=worse\r\n[Strict]\r\nsilly=s\r\n");
        CtChatFilterSetText(p.data(), uint32_t(p.size()));
        g_errors.clear();
        LogAddSink(Sink);
    }
    void TearDown() override {
        LogRemoveSink(Sink);
        // The word list is global; a null text removes it for the tests that follow.
        CtChatFilterSetText(nullptr, 0);
    }
};

TEST_F(CtChatFilterWords, ListedWordsAreReplacedWholeInTheirModes) {
    struct Case {
        std::u16string in;
        uint32_t       mode;
        std::u16string out;
    };
    const Case cases[] = {
        {u"oh heck, darn it", 0, u"oh heck, darn it"},  // mode 0 filters nothing
        {u"oh heck, darn it", 1, u"oh h***, **** it"},
        {u"HECK Darn", 1, u"h*** ****"},               // A-Z without regard to case
        {u"checked darned heck2", 1, u"checked darned heck2"},  // not inside a longer word
        {u"bad badder", 1, u"terrible worse"},         // longer and shorter replacements
        {u"silly bad", 1, u"silly terrible"},          // the strict words wait for mode 2
        {u"silly bad", 2, u"s terrible"},
        {u"silly bad", 3, u"s terrible"},
        {u"<c=#f00>bad</c>", 1, u"<c=#f00>terrible</c>"},
        {u"", 1, u""},
    };
    for (const Case& c : cases) EXPECT_EQ(Filtered(c.in, c.mode), c.out) << c.mode;
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(CtChatFilterWords, AMalformedListIsRefusedAndFiltersNothing) {
    // The byte order mark is missing, so the list is refused. The list from SetUp is gone as well:
    // "heck" stays as it is instead of becoming "h***".
    const std::u16string noMark = u"[Words]\r\nheck=x\r\n";
    CtChatFilterSetText(noMark.data(), uint32_t(noMark.size()));
    EXPECT_EQ(Filtered(u"heck", 1), u"heck");
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_NE(g_errors[0].find("not a UTF-16 profile"), std::string::npos);
    // Words and replacements past the limit are skipped, the others kept.
    const std::u16string longWord(CT_CHAT_FILTER_MAX_WORD + 1, u'w');
    // The overlong text is used once as a word and once as a replacement. Each entry is skipped
    // with its own error, which makes three with the earlier refusal, while "heck=h" after them
    // still works.
    const std::u16string p = Profile((u"[Words]\r\n" + longWord + u"=x\r\nok=" + longWord + u"\r\nheck=h\r\n").c_str());
    CtChatFilterSetText(p.data(), uint32_t(p.size()));
    EXPECT_EQ(Filtered(longWord + u" ok heck", 1), longWord + u" ok h");
    EXPECT_EQ(g_errors.size(), 3u);
}

// ---------------------------------------------------------------- dump
std::string g_dumpDir;
// Keeps the pointers it was given, not copies, so the words must stay valid until the test calls
// the decoder's callback.
std::vector<std::pair<const uint16_t*, uintptr_t>> g_pendingDecodes;
void (*g_decodeDone)(uintptr_t, const char16_t*) = nullptr;
// Decoding is later, as the text system's is: the test hands the words back.
void DumpDecode(const uint16_t* text, void (*done)(uintptr_t, const char16_t*), uintptr_t user) {
    g_decodeDone = done;
    g_pendingDecodes.push_back({text, user});
}
// The size n counts the final zero and must be at least 1; a longer folder name is cut to n - 1
// units.
void DumpDir(char16_t* out, uint32_t n) {
    std::u16string d(g_dumpDir.begin(), g_dumpDir.end());
    d.resize(std::min<size_t>(d.size(), n - 1));
    std::copy(d.begin(), d.end(), out);
    out[d.size()] = 0;
}
std::vector<uint16_t> g_report;
const uint16_t* DumpEncode(uint32_t id, const char16_t* literal) {
    g_report.assign(1, uint16_t(id));
    for (; *literal; ++literal) g_report.push_back(*literal);
    g_report.push_back(0);
    return g_report.data();
}
const CtChatLogDumpHooks kDumpHooks = {DumpDecode, DumpDir, DumpEncode};

// Once the disk thread has finished with the file.
std::u16string ReadUtf16(const std::string& path) {
    // Widens the path character by character, which fits the ASCII paths used here. Each failure
    // returns its own text, so a failed comparison shows whether the file stayed open or was
    // missing.
    const std::u16string wide(path.begin(), path.end());
    if (!ExeFileWaitClosed(wide.c_str(), 30000)) return u"(still open)";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return u"(missing)";
    std::u16string out;
    char16_t c;
    while (std::fread(&c, 2, 1, f) == 1) out.push_back(c);
    std::fclose(f);
    return out;
}

// The shown channels' lines go to the next free numbered file once every
// line is decoded, even when the ring moves on meanwhile; the report names
// the file on channel 10.
TEST(CtChatLog, ADumpWritesTheShownLinesToTheNextNumberedFile) {
    // A writable array, because mkdtemp fills in the X characters in place.
    char tmpl[] = "/tmp/ctchatdumpXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    g_dumpDir = tmpl;
    EXPECT_EQ(CtChatLogDump(), 0) << "unbound";
    CtChatLogSetDumpHooks(&kDumpHooks);
    CtChatLogSetFlagQuery(FlagOf);
    std::fill(std::begin(g_flags), std::end(g_flags), 0);
    // Flag 4 is the one that belongs to channel 0, so of the three lines below only those on
    // channels 3 and 5 are shown.
    g_flags[4] = 1;  // channel 0 hidden
    CtChatLogOpen();
    const uint16_t one[] = {'o', 'n', 'e', 0}, two[] = {'t', 'w', 'o', 0}, hidden[] = {'h', 0};
    CtChatLogAppendAt(one, 3, 1);
    CtChatLogAppendAt(hidden, 0, 2);
    CtChatLogAppendAt(two, 5, 3);
    CommCliCatch chat;
    for (uint32_t round = 0; round < 2; ++round) {
        g_pendingDecodes.clear();
        ASSERT_EQ(CtChatLogDump(), 1);
        EXPECT_EQ(CtChatLogDump(), 0) << "a dump is running";
        // The hidden line is never handed to the decoder: three lines are stored and two are
        // decoded.
        ASSERT_EQ(g_pendingDecodes.size(), 2u);
        // Fills the ring completely, so the dumped lines are gone from it before they are read
        // below. The dump has to work from words it keeps itself.
        for (uint32_t i = 0; i < CT_CHAT_LOG_RING; ++i) CtChatLogAppendAt(hidden, 0, 9);  // the ring moves on
        for (auto [text, user] : g_pendingDecodes) {
            std::u16string d;
            for (const uint16_t* t = text; *t; ++t) d.push_back(char16_t(*t));
            // Hands back each line with its own user value, which is how the dump knows the line.
            // The file is complete only after the last of them.
            g_decodeDone(user, d.c_str());
        }
        const std::string name = round == 0 ? "Chat0000.txt" : "Chat0001.txt";
        EXPECT_EQ(ReadUtf16(g_dumpDir + "/ChatDumps/" + name), u"\uFEFFone\r\n\r\ntwo\r\n\r\n");
        ASSERT_EQ(CommCliCatch::Lines().size(), round + 1);
        EXPECT_EQ(CommCliCatch::Lines()[round].channel, CT_CHAT_DUMP_CHANNEL);
        // The report is the text id followed by the bare file name, without its folder, in the
        // form DumpEncode gives it.
        std::vector<uint16_t> want{uint16_t(CT_CHAT_TEXT_DUMPED)};
        want.insert(want.end(), name.begin(), name.end());
        EXPECT_EQ(CommCliCatch::Lines()[round].text, want);
        // The second round dumps the lines of the first again.
        CtChatLogClose();
        // Closing and opening empties the ring of the filler lines. After the second round the two
        // fresh lines also serve the failing dump below.
        CtChatLogOpen();
        CtChatLogAppendAt(one, 3, 1);
        CtChatLogAppendAt(two, 5, 3);
    }
    // No folder can be made: the failure is reported.
    g_dumpDir = "/proc/no-such-place";
    g_pendingDecodes.clear();
    // The dump still starts and returns 1; the bad folder shows only after the lines are decoded,
    // through the report.
    ASSERT_EQ(CtChatLogDump(), 1);
    for (auto [text, user] : g_pendingDecodes) g_decodeDone(user, u"x");
    ASSERT_EQ(CommCliCatch::Lines().size(), 3u);
    // The failure report is the id alone, so no file name is passed with it.
    EXPECT_EQ(CommCliCatch::Lines()[2].text, std::vector<uint16_t>{uint16_t(CT_CHAT_TEXT_DUMP_FAILED)});
    CtChatLogClose();
    // The hooks and the flag query are global and are taken out again before the temporary folder
    // is deleted.
    CtChatLogSetDumpHooks(nullptr);
    CtChatLogSetFlagQuery(nullptr);
    std::filesystem::remove_all(tmpl);
}

}  // namespace
