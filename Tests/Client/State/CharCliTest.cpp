// The character client's server messages, decoded on the game channel into a
// context of its own: coded strings with the real text system's checks, the
// current character, players, NPC definitions and agent records, the tables'
// bounds and the reset between sessions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PlaceholderItemSvc.h"
#include "Engine/Agent/agint.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Tests/Client/State/CharCliViewRecorder.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgDesc.h"
#include "Shell/CharCliTextBinding.h"
#include "Shell/Text.h"
#include "Shell/TextInt.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Client/State/CharCliRecord.h"
#include "Tests/Net/Msg/NetFixtures.h"

namespace {

constexpr uint32_t kChan = 0x30;
using Words = std::vector<TextWord>;

Words Copy(const TextWord* t) {
    Words w;
    if (t)
        for (; *t; ++t) w.push_back(*t);
    return w;
}

struct Note {
    uint32_t  code;
    uintptr_t wparam;
    Words     text;  // the payload's text, where the test reads one
};
std::vector<Note> g_notes;
// Offset of the text pointer in the payload of each code read here.
int TextAt(uint32_t code) {
    switch (code - 0x10000000) {
    case 0x7e: case 0x7f: case 0x80: case 0x81: return 8;
    case 0xa3: return 8;
    }
    return -1;
}
uint32_t Listen(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->msg < 0x10000000) return FrameCallNext(r, w, l);
    Note n{r->msg, w, {}};
    if (int at = TextAt(r->msg); at >= 0) {
        const TextWord* t;
        std::memcpy(&t, reinterpret_cast<const uint8_t*>(w) + at, sizeof(t));
        n.text = Copy(t);
    }
    g_notes.push_back(n);
    return 0;
}

std::vector<std::string> g_log;
void Sink(int32_t level, const char16_t* text) {
    std::string s;
    for (; *text; ++text) s.push_back((char)*text);
    if (level == 2) g_log.push_back(s);
}

using charclitest::Append;
using charclitest::R;

class CharCli : public ::testing::Test {
protected:
    void SetUp() override {
        static bool once = [] {
            AgMsgRegister(kChan);
            CharCliMsgRegister(kChan);
            return true;
        }();
        (void)once;
        CharCliBindTextSystem();
        block_ = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block_);
        CharCliGet();  // the context, registered with the agent world as kind 1
        float map[4] = {-5000, -5000, 5000, 5000};
        AgSetMapBounds(map);
        root_ = FrameRootCreate();
        FrameId f = FrameCreate(root_, 0, 1, Listen, 0, nullptr);
        for (uint32_t n : {0x07u, 0x1eu, 0x28u, 0x29u, 0x2au, 0x2bu, 0x2cu, 0x36u, 0x37u, 0x48u, 0x64u, 0x7eu,
                           0x7fu, 0x80u, 0x81u, 0xa3u})
            FrameRegisterBroadcast(f, 0x10000000 + n);
        channel_ = MsgChannelAcquire(kChan, 0, &largest_);
        buffer_.assign(largest_, 0);
        MsgDecoderInit(&d_, channel_, buffer_.data(), largest_);
        g_notes.clear();
        g_log.clear();
        AvPlaceholderRecord(true);
        views_.emplace(&AvPlaceholderCalls());
        FriendPlaceholderSetIgnored({});
        LogAddSink(Sink);
    }
    void TearDown() override {
        LogRemoveSink(Sink);
        views_.reset();
        AvPlaceholderRecord(false);
        MsgChannelRelease(channel_);
        AgRemoveAllAgents(1);
        FrameRootDestroy();
        FrameReleaseDeadIds();
        ExeSetContext(nullptr);
        PropDestroy(block_);
    }
    void Send(const R& r) { charclitest::DecodeRecord(channel_, &d_, r); }
    // A character agent through the agent world's message 33.
    void AddAgent(AgentId id, uint32_t characterId, float x = 0, float y = 0) {
        R r(33);
        r.U(id).U(characterId).U(AG_CLIENT_CHARACTER).U(AGF_SOLID).F(x).F(y).U(0).F(1).F(0).U(0).F(100).F(1)
            .F(20).U(0).F(10).U(0).U(0).U(0).U(0).F(0).F(0);
        r.F(__builtin_inff()).F(__builtin_inff()).U(0).U(0).F(__builtin_inff()).F(__builtin_inff()).U(0);
        Send(r);
    }
    static std::vector<Words> Pieces(const Words& w, size_t n) {
        std::vector<Words> out;
        for (size_t i = 0; i < w.size(); i += n) out.emplace_back(w.begin() + i, w.begin() + std::min(w.size(), i + n));
        return out;
    }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> c;
        for (const Note& n : g_notes) c.push_back(n.code - 0x10000000);
        return c;
    }

    PropBlock*           block_ = nullptr;
    FrameId              root_ = 0;
    MsgChannel*          channel_ = nullptr;
    uint32_t             largest_ = 0;
    // The client's view calls, as lines of the placeholders' call list.
    std::optional<charclitest::ViewRecorder> views_;
    std::vector<uint8_t> buffer_;
    MsgDecoder           d_{};
};

TEST_F(CharCli, CodedStringsArriveInPiecesAndReachTheirConsumer) {
    Words text = Copy(TextEncodeIdArgs(5, TEXT_PARAM_STR1, u"abcdefgh", TEXT_PARAM_END));
    for (const Words& p : Pieces(text, 4)) Send(R(93).W(p, 122));
    Send(R(94).U(0).U(3));
    ASSERT_EQ(Codes(), (std::vector<uint32_t>{0x7e}));
    EXPECT_EQ(g_notes[0].text, text);
    // The buffer was emptied: the next consumer has no text.
    Send(R(94).U(0).U(3));
    ASSERT_EQ(g_notes.size(), 2u);
    EXPECT_TRUE(g_notes[1].text.empty());

    // A known speaker gets the gender text appended (field 6 of the
    // appearance word: bit 0).
    Send(R(89).U(7).U(0).U(1).U(2).U(0).U(0).S(u"Ana", 32));
    Send(R(93).W(text, 122));
    Send(R(94).U(7).U(1));
    Words z = text;
    z.push_back(0);
    Words spoken = Copy(TextConcatId(z.data(), 10));
    EXPECT_EQ(g_notes.back().text, spoken);

    // B goes to 129 the same way.
    Send(R(128).W(text, 122));
    Send(R(129).U(5));
    EXPECT_EQ(g_notes.back().code, 0x100000a3u);
    EXPECT_EQ(g_notes.back().text, text);
}

TEST_F(CharCli, ServerTextsTheTextSystemRefusesAreDroppedAndLogged) {
    Array<TextWord> far(128);
    TextEncodeToArray(&far, TEXT_ID_LIMIT);  // an id past the string tables
    Words bad = Copy(far.data), good = Copy(TextEncodeId(12));
    Words broken = good;
    broken.push_back(0x8101);  // a value word left open
    struct Case {
        const char* what;
        Words       a;
        R           use;
    } cases[] = {
        {"id past the tables in 94", bad, R(94).U(0).U(0)},
        {"open value word in 95", broken, R(95).U(1).U(0).S(u"", 8)},
        {"id past the tables in 96", bad, R(96).U(0).S(u"x", 32).S(u"", 6)},
        {"id past the tables in 97", bad, R(97).U(0).U(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_log.clear();
        g_notes.clear();
        Send(R(93).W(c.a, 122));
        Send(c.use);
        EXPECT_TRUE(g_notes.empty());
        ASSERT_EQ(g_log.size(), 1u);
        EXPECT_EQ(g_log[0], "Invalid coded string received from server");
        Send(R(94).U(0).U(0));  // emptied
        ASSERT_EQ(g_notes.size(), 1u);
        EXPECT_TRUE(g_notes[0].text.empty());
    }
    // B is checked too.
    g_notes.clear();
    Send(R(128).W(bad, 122));
    Send(R(129).U(5));
    EXPECT_TRUE(g_notes.empty());
    // 96 shows the text itself and has none.
    g_log.clear();
    Send(R(96).U(0).S(u"x", 32).S(u"", 6));
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_NE(g_log[0].find("Character message 96 dropped"), std::string::npos);
    // Pieces past the pending limit drop what was pending.
    g_log.clear();
    Words piece(121, 'a');  // the longest piece the record holds with its terminator
    for (uint32_t i = 0; i <= CHARCLI_CODED_PIECES; ++i) Send(R(93).W(piece, 122));
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_NE(g_log[0].find("Character message 93 dropped: coded string longer"), std::string::npos);
    EXPECT_EQ(CharCliGet()->codedA.count, 0u);
}

TEST_F(CharCli, IgnoredSpeakersAreSilentButTheirTextIsStillTaken) {
    Send(R(88).U(4).S(u"Mallory", 32));
    FriendPlaceholderSetIgnored({u"Mallory"});
    Words text = Copy(TextEncodeId(12));
    Send(R(93).W(text, 122));
    Send(R(97).U(4).U(2));
    EXPECT_TRUE(g_notes.empty());
    Send(R(97).U(0).U(2));
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_TRUE(g_notes[0].text.empty());
}

TEST_F(CharCli, TheCurrentCharacterIsMadeOnceAndMessagesWithoutItAreDropped) {
    struct Case {
        R           rec;
        const char* log;   // null: accepted
        uint32_t    note;  // 0: none
    } cases[] = {
        {R(50).S(u"Bo", 32), "Character message 50 dropped: no current character", 0},
        {R(51).U(1).U(2).U(3).U(4).U(5).U(6), "Character message 51 dropped: no current character", 0},
        {R(49).S(u"Ana", 32).U(1).U(2).U(3).U(4).U(5).U(6), nullptr, 0x2a},
        {R(49).S(u"Eve", 32).U(0).U(0).U(0).U(0).U(0).U(0), "Character message 49 dropped: a current character exists", 0},
        {R(50).S(u"Bo", 32), nullptr, 0x2b},
        {R(51).U(9).U(8).U(7).U(6).U(5).U(4), nullptr, 0x2c},
    };
    for (const Case& c : cases) {
        g_log.clear();
        g_notes.clear();
        Send(c.rec);
        if (c.log) {
            ASSERT_EQ(g_log.size(), 1u);
            EXPECT_EQ(g_log[0], c.log);
            EXPECT_TRUE(g_notes.empty());
        } else {
            EXPECT_TRUE(g_log.empty());
            ASSERT_EQ(g_notes.size(), 1u);
            EXPECT_EQ(g_notes[0].code - 0x10000000, c.note);
            EXPECT_EQ(g_notes[0].wparam, reinterpret_cast<uintptr_t>(CharCliGet()->current));
        }
    }
    CharCliCurrentCharacter* cur = CharCliGet()->current;
    ASSERT_NE(cur, nullptr);
    EXPECT_EQ(cur->name.text, u"Bo");
    EXPECT_EQ(cur->words[0], 9);

    CharCliGet()->stats[3][1] = 5;
    CharCliReset();
    EXPECT_EQ(CharCliGet()->current, nullptr);
    EXPECT_EQ(CharCliGet()->serverMapX, __builtin_inff());
    EXPECT_EQ(CharCliGet()->serverMapWords[1], 0u);
    EXPECT_EQ(CharCliGet()->stats[3][1], 0);
}

TEST_F(CharCli, PlayersNpcDefinitionsAndAgentRecords) {
    // Players: the display text is text 2729 with the plain name.
    Send(R(89).U(3).U(12).U(0x00300000).U(4).U(0x800).U(0).S(u"Ana", 32));
    CharCliPlayerRecord* p = CharCliGet()->players.Find(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->agent, 12u);
    EXPECT_EQ(p->info[4], 0x808u);  // bit 3 set by the message
    EXPECT_EQ(p->info[5], 3u);      // primary profession: field 3 of the appearance
    Words display = Copy(TextEncodeIdArgs(2729, TEXT_PARAM_STR1, u"Ana", TEXT_PARAM_END));
    EXPECT_EQ(Copy(CharCliPlayerGetNameText(3)), display);
    EXPECT_EQ(AvPlaceholderCalls().back(), "SetProfessions 12 3 4");

    // Departure forgets the agent but keeps the names.
    // The player's agent 12 and agent 9 become available henchmen (12 once
    // however often it is told), listed in ascending order.
    Send(R(113).U(12));
    Send(R(113).U(9));
    Send(R(113).U(12));
    auto henchmen = [] {
        std::vector<uint32_t> out;
        uint32_t              cursor = 0;
        while (AgentId a = CharCliHenchmanEnum(&cursor)) out.push_back(a);
        return out;
    };
    EXPECT_EQ(henchmen(), (std::vector<uint32_t>{9, 12}));
    Send(R(155).U(12).U(0x01000005));
    Send(R(90).U(3));
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x36, 0x36, 0x37}));
    EXPECT_EQ(henchmen(), (std::vector<uint32_t>{9}));
    EXPECT_EQ(CharCliGet()->agents.Find(12)->modelOverride, 0u);
    EXPECT_EQ(p->agent, 0u);
    EXPECT_EQ(p->plainName.text, u"Ana");
    EXPECT_EQ(Copy(CharCliPlayerGetNameText(3)), display);

    // NPC definitions and a character agent showing one.
    Words npcName = Copy(TextEncodeId(40));
    Send(R(86).U(6).U(1).U(2).U(3).U(4).U(5).U(6).U(7).W(npcName, 8));
    Send(R(87).U(6).L({31, 32, 33}, 8));
    AddAgent(20, CHARCLI_NPC_ID_BASE + 6);
    const uint32_t* info = CharCliCharacterGetInfo(20);
    EXPECT_EQ((std::vector<uint32_t>(info, info + 8)), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 0, 7}));
    EXPECT_EQ(CharCliCharacterGetModelFile(20), 3u);
    EXPECT_EQ(Copy(CharCliCharacterGetName(20)), npcName);
    uint32_t cursor = 0, id = 0;
    std::vector<uint32_t> ids;
    while (CharCliCharacterEnumCompositeData(20, &cursor, &id)) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{31, 32, 33}));
    Send(R(155).U(20).U(0x02000009));  // a model override with its high byte set wins
    EXPECT_EQ(CharCliCharacterGetModelFile(20), 0x02000009u);
    Send(R(175).U(20).U(0));
    EXPECT_EQ(AvPlaceholderCalls().back(), "Untransform 20");

    // Names of agent records: a change is told only for team agents.
    g_notes.clear();
    Send(R(171).U(20).U(1).U(0));
    const Words guard = Copy(TextEncodeIdArgs(8, TEXT_PARAM_STR1, u"Guard", TEXT_PARAM_END));
    Send(R(156).U(20).W(guard, 32));
    Send(R(156).U(20).W(guard, 32));
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x1e}));
    EXPECT_EQ(Copy(CharCliCharacterGetName(20)), guard);
    // Forgetting the agent only tells the views when it is in no table.
    AvPlaceholderCalls().clear();
    Send(R(62).U(99));
    EXPECT_EQ(AvPlaceholderCalls(), (std::vector<std::string>{"ResetData 99"}));
}

TEST_F(CharCli, IndicesPastTheirIdSpaceAreRefusedAndTablesGrowZeroed) {
    struct Case {
        const char* what;
        R           rec;
        const char* reason;
    } cases[] = {
        {"player number 0x10000", R(88).U(0x10000).S(u"x", 32), "player number above the table bound"},
        {"player number 0x0FFFFFFF", R(90).U(0x0FFFFFFF), "player number above the table bound"},
        {"NPC 0x10000", R(87).U(0x10000).L({1}, 8), "NPC definition number above the table bound"},
        {"agent 70000", R(155).U(70000).U(1), "agent id above the table bound"},
        {"agent of a player", R(89).U(1).U(0x12345678).U(0).U(0).U(0).U(0).S(u"x", 32), "agent id above"},
        {"override of an unknown agent", R(175).U(9).U(3), "unknown agent"},
        {"NPC name the text system refuses", R(86).U(1).U(0).U(0).U(0).U(0).U(0).U(0).U(0).S(u"\x8101", 8),
         "not a valid coded string"},
        {"agent name the text system refuses", R(156).U(20).S(u"\x8101", 32), "agent name is not a valid coded string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_log.clear();
        Send(c.rec);
        ASSERT_EQ(g_log.size(), 1u);
        EXPECT_NE(g_log[0].find(c.reason), std::string::npos) << g_log[0];
    }
    EXPECT_EQ(CharCliGet()->players.items.count, 0u);
    EXPECT_EQ(CharCliGet()->npcs.items.count, 0u);
    EXPECT_EQ(CharCliGet()->agents.items.count, 0u);
    // The last index within a bound, and record 1000 of an empty table.
    Send(R(90).U(CHARCLI_MAX_PLAYER));
    EXPECT_EQ(CharCliGet()->players.items.count, CHARCLI_MAX_PLAYER + 1);
    Send(R(155).U(1000).U(7));
    ASSERT_EQ(CharCliGet()->agents.items.count, 1001u);
    EXPECT_EQ(CharCliGet()->agents.Find(999)->modelOverride, 0u);
    EXPECT_FALSE(CharCliGet()->agents.Find(999)->name.set);
    EXPECT_EQ(CharCliGet()->agents.Find(1000)->modelOverride, 7u);
}

TEST_F(CharCli, SortedTablesKeepKeyOrderAndRefuseDuplicates) {
    CharCliSorted<uint32_t> s(4);
    for (uint32_t k : {5u, 1u, 9u, 5u, 3u}) s.Insert(k);
    EXPECT_EQ((std::vector<uint32_t>(s.items.begin(), s.items.end())), (std::vector<uint32_t>{1, 3, 5, 9}));
    EXPECT_TRUE(s.Remove(9));
    EXPECT_FALSE(s.Remove(9));
    for (uint32_t k : {1u, 3u, 5u}) s.Remove(k);
    EXPECT_EQ(s.items.count, 0u);
    EXPECT_EQ(s.Find(1), nullptr);
}

// A whole session on a loopback game connection: the server side is this
// test, which enciphers what it sends and reads what the client sends back.
TEST_F(CharCli, ALoopbackSessionOfFiveHundredAgents) {
    charclitest::Loopback lb(kChan, channel_);
    ASSERT_NE(lb.conn, nullptr);
    AgSetConnection(lb.conn);
    auto send = [&](const R& r) { lb.Send(r); };
    auto sent = [&] {
        const std::vector<uint8_t> plain = lb.Sent();
        std::vector<uint32_t> codes;
        for (size_t i = 0; i + 1 < plain.size(); i += 2) codes.push_back(plain[i] | plain[i + 1] << 8);
        return codes;
    };
    const float inf = __builtin_inff();
    auto add = [&](AgentId id, uint32_t characterId, float x, float y) {
        R r(33);
        r.U(id).U(characterId).U(AG_CLIENT_CHARACTER).U(AGF_SOLID).F(x).F(y).U(0).F(1).F(0).U(0).F(100).F(1)
            .F(20).U(0).F(10).U(0).U(0).U(0).U(0).F(0).F(0).F(inf).F(inf).U(0).U(0).F(inf).F(inf).U(0);
        send(r);
    };

    send(R(32).U(10000));
    send(R(49).S(u"Ana", 32).U(1).U(2).U(3).U(4).U(5).U(6));
    send(R(89).U(1).U(1).U(0x100000).U(2).U(0).U(0).S(u"Ana", 32));
    send(R(86).U(7).U(1).U(2).U(3).U(4).U(5).U(6).U(7).W(Copy(TextEncodeId(40)), 8));
    // 500 agents on a 25 x 20 grid 200 units apart; agent 1 is the player's.
    for (AgentId id = 1; id <= 500; ++id)
        add(id, id == 1 ? CHARCLI_PLAYER_ID_BASE + 1 : CHARCLI_NPC_ID_BASE + 7, -2400.0f + (id - 1) % 25 * 200,
            -2000.0f + (id - 1) / 25 * 200);
    uint32_t kind;
    uintptr_t record;
    ASSERT_TRUE(AgGetAgentData(1, &kind, &record));
    CharCliGet()->controlled = reinterpret_cast<CharCliAgentState*>(record);
    // The server moves half of them one step along their row and turns the rest.
    for (AgentId id = 2; id <= 500; ++id) {
        if (id % 2) send(R(47).U(id).F(1.5f).F(3.0f));
        else send(R(42).U(id).F(-2400.0f + (id - 1) % 25 * 200 + 100).F(-2000.0f + (id - 1) / 25 * 200).U(0).U(0));
    }
    for (int i = 0; i < 40; ++i) {
        send(R(31).U(50));
        AgWorldAdvance(50);
    }
    EXPECT_EQ(sent(), std::vector<uint32_t>{});
    int arrived = 0, turned = 0;
    for (AgentId id = 2; id <= 500; ++id) {
        AgAgent* c = AgGet(AG_TABLE_CLIENT, id);
        if (id % 2) turned += c->rotationEndTime == 0 && std::fabs(AgSampleHeading(c, AgWorldGet()->tables[1].timer.clock) - 1.5f) < 1e-4f;
        else arrived += c->moveEndTime == 0 && c->start.x == -2400.0f + (id - 1) % 25 * 200 + 100;
    }
    EXPECT_EQ(arrived, 250);
    EXPECT_EQ(turned, 249);

    // The player moves; the server says the character is elsewhere: the
    // local move is corrected and tracking ends.
    AgMoveAgent(1, PathPoint{-2400, -1900, 0, 0}, 1.0f, 1, 0);
    AgWorldAdvance(16);
    ASSERT_TRUE(AgWorldGet()->track.records[1].tracked);
    send(R(45).U(1).F(-2300).F(-1500).U(0));  // a place ends tracking outright
    EXPECT_FALSE(AgWorldGet()->track.records[1].tracked);
    // The server walks it east while the player steps north; four seconds
    // on the server stops it 400 units from the local path: rejected.
    send(R(42).U(1).F(2000).F(-1500).U(0).U(0));
    AgMoveAgent(1, PathPoint{-2300, -1400, 0, 0}, 1.0f, 1, 0);
    for (int i = 0; i < 4; ++i) send(R(31).U(1000));
    ASSERT_TRUE(AgWorldGet()->track.records[1].tracked);
    send(R(41).U(1));
    AgAgent* c1 = AgGet(AG_TABLE_CLIENT, 1);
    AgAgent* s1 = AgGet(AG_TABLE_SERVER, 1);
    EXPECT_FALSE(AgWorldGet()->track.records[1].tracked);
    EXPECT_NEAR(s1->start.x, -1900.0f, 1.0f);
    EXPECT_EQ(c1->start.x, s1->start.x);  // snapped to the server's agent
    EXPECT_EQ(c1->start.y, -1500.0f);

    // The ticks stall: 12 once the client has gone 1250 ms without one, 13
    // after the next tick.
    for (int i = 0; i < 100; ++i) AgWorldAdvance(16);
    EXPECT_EQ(sent(), std::vector<uint32_t>{12});
    send(R(31).U(1600));
    AgWorldAdvance(16);
    EXPECT_EQ(sent(), std::vector<uint32_t>{13});

    // Character messages with coded strings.
    g_notes.clear();
    Words text = Copy(TextEncodeIdArgs(5, TEXT_PARAM_STR1, u"hello there", TEXT_PARAM_END));
    for (const Words& p : Pieces(text, 5)) send(R(93).W(p, 122));
    send(R(97).U(1).U(4));
    send(R(128).W(text, 122));
    send(R(129).U(300));  // the player's character turns towards agent 300
    const Words smith = Copy(TextEncodeIdArgs(8, TEXT_PARAM_STR1, u"Smith", TEXT_PARAM_END));
    send(R(156).U(300).W(smith, 32));
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x81, 0xa3}));
    EXPECT_EQ(g_notes[0].text, text);
    EXPECT_NE(c1->rotationEndTime, 0u);
    EXPECT_EQ(Copy(CharCliCharacterGetName(300)), smith);

    // Everything goes: every agent's record is released with its removal.
    send(R(35).U(0).U(0));
    EXPECT_EQ(CharCliGet()->controlled, nullptr);
    for (uint32_t t = 0; t < 2; ++t)
        for (AgAgent* a : AgWorldGet()->tables[t].agents) EXPECT_EQ(a, nullptr);
    EXPECT_EQ(AgWorldGet()->track.count, 0u);
    CharCliReset();
    EXPECT_EQ(CharCliGet()->current, nullptr);
    EXPECT_EQ(CharCliGet()->npcs.items.count, 0u);
    AgSetConnection(nullptr);
}

// The placeholders (party calls) stand in for the whole client run: nothing
// may pile up in them unless a test records, and a recording keeps only the
// newest calls.
TEST(CharCliPlaceholders, KeepNothingUnlessRecordingAndThenOnlyTheNewest) {
    AvPlaceholderRecord(false);
    for (uint32_t i = 0; i < 10000; ++i) PyCliSetPlayerAgent(i, 1);
    EXPECT_TRUE(AvPlaceholderCalls().empty());

    AvPlaceholderRecord(true);
    for (uint32_t i = 0; i < 10000; ++i) PyCliSetPlayerAgent(i, 2);
    ASSERT_EQ(AvPlaceholderCalls().size(), 4096u);
    EXPECT_EQ(AvPlaceholderCalls().front(), "PySetPlayerAgent 5904 2");
    EXPECT_EQ(AvPlaceholderCalls().back(), "PySetPlayerAgent 9999 2");
    // Switching off empties them.
    AvPlaceholderRecord(false);
    EXPECT_TRUE(AvPlaceholderCalls().empty());
}

}  // namespace
