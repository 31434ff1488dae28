// The guild client over a loopback game connection: each guild request goes
// out byte for byte under the window's request id, or is answered at once
// with rank (25) or not-held (17) refusals; the server's guild state, rank,
// invitations and results become the notifications the guild window hears,
// and malformed ones are refused with a log line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/GuCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Net/Msg/MsgChannel.h"
#include "Tests/Client/State/GuCliFeed.h"
#include "Tests/Client/State/LoopbackConn.h"

namespace {

using charclitest::R;
using charclitest::Wire;

// The handler registration, the channel and the loopback connection must use this same channel
// number, or records sent by a test would not reach the guild client's handlers.
constexpr uint32_t kChan = 0x35;

// One notification as the client raised it: its code and its payload cut into 32-bit words, so
// that a test can compare the payload with a plain list such as {id, 25}.
struct Note {
    uint32_t              code;
    std::vector<uint32_t> words;
};
std::vector<Note>        g_notes;
std::vector<std::string> g_errors;

// Stands in for the guild window. It copies the payload into g_notes, so nothing depends on how
// long the data pointer stays valid. An 8-byte result becomes two words; an invitation is recorded
// by code alone, and tests read its contents through GuCliGetInvitation instead.
void Catch(uint32_t msg, const void* data, uint32_t size) {
    const auto* w = static_cast<const uint32_t*>(data);
    const uint32_t n = msg == GUCLI_NOTE_INVITATION ? 0 : size / 4;
    g_notes.push_back({msg, std::vector<uint32_t>(w, w + n)});
}
// Keeps lines of error level and above, one entry per line, so the size of g_errors is the number
// of refusals logged. Each UTF-16 unit is narrowed to one char, which is enough for printing ASCII
// text when an expectation fails.
void Sink(int32_t level, const char16_t* text) {
    if (level < LOG_LEVEL_ERROR) return;
    std::string s;
    for (const char16_t* c = text; *c; ++c) s.push_back(char(*c));
    g_errors.push_back(s);
}

// Builds a recognisable key of consecutive bytes: Key(0x40) starts 0x40, 0x41, 0x42. Different
// seeds give different first bytes, so a mixed-up or stale key shows in a comparison. The cast
// wraps past 255.
std::vector<uint8_t> Key(uint8_t seed) {
    std::vector<uint8_t> k(GUCLI_KEY_BYTES);
    for (uint32_t i = 0; i < GUCLI_KEY_BYTES; ++i) k[i] = uint8_t(seed + i);
    return k;
}

class GuCli : public ::testing::Test {
protected:
    void SetUp() override {
        // A function-local static is initialised once per process, so the first test registers the
        // handlers and later ones skip it, while the channel and connection below are made anew
        // for every test.
        static bool once = [] {
            GuCliMsgRegister(kChan);
            return true;
        }();
        (void)once;
        block_ = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block_);
        uint32_t largest = 0;
        channel_ = MsgChannelAcquire(kChan, 0, &largest);
        lb_ = std::make_unique<charclitest::Loopback>(kChan, channel_);
        GuCliSetNotify(Catch);
        GuCliSetConnection(lb_->conn);
        // Cleared after the callback and connection are set, so whatever the setup itself raises
        // is not counted. The log sink is added last for the same reason.
        g_notes.clear();
        g_errors.clear();
        LogAddSink(Sink);
    }
    // Undoes SetUp with the users of an object going before the object: the client lets go of the
    // connection before the loopback that owns it is destroyed, the loopback goes before its
    // channel, and the context is cleared before its block is destroyed. GuCliReset runs while
    // Catch is still set, so it may leave a note in g_notes, which the next SetUp clears.
    void TearDown() override {
        LogRemoveSink(Sink);
        GuCliSetConnection(nullptr);
        GuCliReset();
        GuCliSetNotify(nullptr);
        lb_.reset();
        MsgChannelRelease(channel_);
        ExeSetContext(nullptr);
        PropDestroy(block_);
    }
    // Sends the server's guild state; guild 0 means no guild. The tests read the outcome on the
    // next line, so they rely on the handler having run by the time Send returns. It can raise
    // notes of its own, which is why many tests clear g_notes after it.
    void State(uint32_t guild, uint32_t rank) { lb_->Send(R(GUCLI_MSG_STATE).U(guild).U(rank)); }
    // Fields go in the order the handler reads them, with the key as raw bytes between the kind
    // and the guild name. The tag field is one unit wider than GUCLI_TAG_UNITS. The index is the
    // handle later used to look up, accept or decline the invitation.
    void Invitation(uint32_t index, uint32_t kind, const std::u16string& guild, uint8_t keySeed = 1) {
        R r(GUCLI_MSG_INVITATION);
        r.U(index).U(kind);
        for (uint8_t b : Key(keySeed)) r.b.push_back(b);
        r.S(guild, GUCLI_GUILD_NAME_UNITS).S(u"TAG", GUCLI_TAG_UNITS + 1).S(u"Inviter", GUCLI_NAME_UNITS).U(7).U(99);
        lb_->Send(r);
    }
    // The codes in order of arrival, without payloads, so one comparison checks which notes came,
    // how many and in what sequence.
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> c;
        for (const Note& n : g_notes) c.push_back(n.code);
        return c;
    }

    PropBlock*                             block_ = nullptr;
    MsgChannel*                            channel_ = nullptr;
    // TearDown resets this explicitly; left to the fixture's destructor, it would outlive the
    // channel it was built with.
    std::unique_ptr<charclitest::Loopback> lb_;
};

// The shape shared by many requests: message code, request id, then a string. It is returned by
// value so that a case can append a trailing word.
Wire Named(uint16_t code, uint32_t id, const std::u16string& name) {
    Wire w(code);
    w.W32(id).Str(name);
    return w;
}

TEST_F(GuCli, EveryRequestTypeGoesOutByteForByteUnderItsRequestId) {
    // The leader's rank meets every type's need, so no case below is stopped by the rank check.
    State(4, GUCLI_RANK_LEADER);
    Invitation(3, 2, u"Far Guild", 0x40);
    // Sent hands over the bytes gathered since the last call, so calling it here empties the
    // buffer and the first case sees its own bytes alone.
    lb_->Sent();
    g_notes.clear();
    const std::u16string long20 = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";  // cut to 19 units
    // The caller names the invitation by index 3, but the wire carries what was stored under that
    // index: its key, then its kind, 2. Decline has the same layout under its own code.
    Wire accept(GUCLI_MSG_ACCEPT);
    accept.W32(15);
    for (uint8_t b : Key(0x40)) accept.W8(b);
    accept.W32(2);
    Wire decline(GUCLI_MSG_DECLINE);
    decline.W32(16);
    for (uint8_t b : Key(0x40)) decline.W8(b);
    decline.W32(2);
    struct Case {
        uint32_t  type;
        // Either a pointer to a UTF-16 string or a plain number, depending on the type. The
        // strings are locals of the test, so the pointers stay valid through the loop.
        uintptr_t argument;
        uint32_t  id;
        Wire      wire;
    };
    // The guild name has 35 units and is expected cut to 31, ending in "Thirty-F".
    const std::u16string ada = u"Ada Prime", guild = u"The Long Guild Name Of Thirty-Five!";
    // Several types share a message code and differ by one word: 6, 9 and 10 go out as 188 with 0,
    // 1 or 2 after the name, 17 and 18 as 198 with 0 or 2 before it. Types 3 and 15 both go out as
    // a bare 194.
    const Case cases[] = {
        {1, uintptr_t(ada.c_str()), 11, Named(186, 11, ada)},
        {2, uintptr_t(long20.c_str()), 12, Named(187, 12, long20.substr(0, 19))},
        {3, 0, 13, std::move(Wire(194).W32(13))},
        {6, uintptr_t(guild.c_str()), 14, std::move(Named(188, 14, guild.substr(0, 31)).W32(0))},
        {5, 3, 15, accept},
        {8, 3, 16, decline},
        {9, uintptr_t(ada.c_str()), 17, std::move(Named(188, 17, ada).W32(1))},
        {10, uintptr_t(ada.c_str()), 18, std::move(Named(188, 18, ada).W32(2))},
        {11, uintptr_t(ada.c_str()), 19, Named(191, 19, ada)},
        {12, 77, 20, std::move(Wire(192).W32(20).W32(77))},
        {13, uintptr_t(ada.c_str()), 21, Named(193, 21, ada)},
        {14, 0, 22, std::move(Wire(195).W32(22))},
        {15, 0, 23, std::move(Wire(194).W32(23))},
        {16, uintptr_t(ada.c_str()), 24, Named(196, 24, ada)},
        {17, uintptr_t(guild.c_str()), 25, std::move(Wire(198).W32(25).W32(0).Str(guild.substr(0, 31)))},
        {18, uintptr_t(ada.c_str()), 26, std::move(Wire(198).W32(26).W32(2).Str(ada))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(GuCliSendGuildRequest(c.type, c.argument, c.id), 1);
        EXPECT_EQ(lb_->Sent(), c.wire.b);
    }
    EXPECT_EQ(GuCliSendMotd(u"Raid at eight", 27), 1);
    EXPECT_EQ(lb_->Sent(), Named(197, 27, u"Raid at eight").b);
    // None of them was answered by the client itself.
    EXPECT_TRUE(g_notes.empty());
    // The message after << is evaluated only when the expectation fails, so g_errors[0] is not
    // touched while the list is empty.
    EXPECT_TRUE(g_errors.empty()) << g_errors[0];
}

// Each rank below what a type needs is refused at once with result 25 and
// sends nothing; the rank just high enough sends.
TEST_F(GuCli, ARankBelowTheTypesNeedIsAnsweredAtOnceWith25) {
    struct Case {
        uint32_t type, lowest;  // the lowest rank that may send
    };
    // Thirteen types against five ranks make 65 requests. A type needing 5 is refused at ranks 1
    // to 4, one needing 4 at ranks 1 to 3, and types 3 and 15 go out at any of the five.
    const Case cases[] = {{1, 5}, {2, 5}, {6, 5}, {12, 5}, {9, 4}, {10, 4}, {11, 4},
                          {13, 4}, {16, 4}, {17, 4}, {18, 4}, {3, 1}, {15, 1}};
    const std::u16string name = u"Bo";
    uint32_t id = 100;
    for (const Case& c : cases) {
        for (uint32_t rank = 1; rank <= 5; ++rank) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " rank " << rank);
            State(9, rank);
            lb_->Sent();
            // Must follow State, whose first call raises notes that would otherwise be taken for
            // an answer to the request.
            g_notes.clear();
            // Types 3 and 15 take no argument, 12 takes a number and the rest a name. The id grows
            // before each send, so a refusal can be matched to its own request.
            const uintptr_t arg = c.type == 3 || c.type == 15 ? 0 : c.type == 12 ? 5 : uintptr_t(name.c_str());
            const int sent = GuCliSendGuildRequest(c.type, arg, ++id);
            if (rank >= c.lowest) {
                EXPECT_EQ(sent, 1);
                EXPECT_FALSE(lb_->Sent().empty());
                EXPECT_TRUE(g_notes.empty());
            } else {
                EXPECT_EQ(sent, 0);
                EXPECT_TRUE(lb_->Sent().empty());
                // ASSERT rather than EXPECT, because the next lines index g_notes[0]; on a wrong
                // count the test ends here instead of reading past the end.
                ASSERT_EQ(g_notes.size(), 1u);
                EXPECT_EQ(g_notes[0].code, GUCLI_NOTE_RESULT);
                EXPECT_EQ(g_notes[0].words, (std::vector<uint32_t>{id, 25}));
            }
        }
    }
    // The message of the day needs an officer too.
    State(9, 3);
    g_notes.clear();
    EXPECT_EQ(GuCliSendMotd(u"x", 5), 0);
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].words, (std::vector<uint32_t>{5, 25}));
}

TEST_F(GuCli, InvitationsAreHeldByIndexAndOneNoLongerHeldIsAnswered17) {
    // The first state makes the client ready even without a guild; before it, invitations are
    // refused.
    State(0, 0);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{GUCLI_NOTE_DATA_READY}));
    g_notes.clear();
    Invitation(1, 0, u"Allies");
    Invitation(2, 2, u"Members", 9);
    Invitation(4, 2, u"Others");
    // Parentheses pick the count-and-value constructor: three copies of the code, one for each
    // invitation.
    EXPECT_EQ(Codes(), (std::vector<uint32_t>(3, GUCLI_NOTE_INVITATION)));
    // Counts go by kind, not index: indices 2 and 4 hold kind 2, index 1 holds kind 0.
    EXPECT_EQ(GuCliGetPendingCount(2), 2u);
    EXPECT_EQ(GuCliGetPendingCount(0), 1u);
    const GuCliInvitation* inv = GuCliGetInvitation(2);
    ASSERT_NE(inv, nullptr);
    EXPECT_EQ(std::u16string(inv->guildName), u"Members");
    EXPECT_EQ(std::u16string(inv->tag), u"TAG");
    EXPECT_EQ(std::vector<uint8_t>(inv->key, inv->key + 16), Key(9));
    lb_->Send(R(GUCLI_MSG_INVITATION_GONE).U(2));
    EXPECT_EQ(GuCliGetInvitation(2), nullptr);
    // The cursor starts at 0 and the iterator moves it on, passing over the gap left by index 2.
    uint32_t              it = 0;
    std::vector<uint32_t> order;
    while (const GuCliInvitation* i = GuCliInvitationIterNext(&it)) order.push_back(i->index);
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 4}));
    lb_->Sent();
    g_notes.clear();
    // Accepting and declining the removed one: answered 17, nothing sent.
    for (uint32_t type : {4u, 5u, 7u, 8u}) {
        EXPECT_EQ(GuCliSendGuildRequest(type, 2, 40 + type), 0);
        EXPECT_TRUE(lb_->Sent().empty());
    }
    ASSERT_EQ(g_notes.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(g_notes[i].words[1], 17u);
    EXPECT_TRUE(g_errors.empty()) << g_errors[0];
}

TEST_F(GuCli, TheAllianceLeadersGuildCannotLeaveItsAllianceAndHearsNothing) {
    State(6, GUCLI_RANK_LEADER);
    lb_->Send(R(GUCLI_MSG_ALLIANCE_LEADER).U(6));
    lb_->Sent();
    g_notes.clear();
    // Unlike a rank refusal, this one raises no note; the return value 0 is the caller's only
    // sign.
    EXPECT_EQ(GuCliSendGuildRequest(GUCLI_REQ_ALLY_LEAVE, 0, 3), 0);
    EXPECT_TRUE(lb_->Sent().empty());
    EXPECT_TRUE(g_notes.empty());
    // With guild 8 leading instead, the same request goes out, so the block depends on the
    // leader's id and not on the player's rank.
    lb_->Send(R(GUCLI_MSG_ALLIANCE_LEADER).U(8));
    EXPECT_EQ(GuCliSendGuildRequest(GUCLI_REQ_ALLY_LEAVE, 0, 4), 1);
    EXPECT_EQ(lb_->Sent(), std::move(Wire(195).W32(4)).b);
}

// The guild state: the first arrival, joining, leaving; results pass on
// with their ids in the server's order.
TEST_F(GuCli, StateChangesAndResultsBecomeTheWindowsNotifications) {
    State(0, 0);
    State(5, 3);
    State(5, 4);  // the same guild: nothing to rebuild
    lb_->Send(R(GUCLI_MSG_RANK).U(2));
    State(0, 0);
    // Five messages give four notes: the second state for guild 5 raises none although it carries
    // a new rank, while the separate rank message does raise one.
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{GUCLI_NOTE_DATA_READY, GUCLI_NOTE_JOINED, GUCLI_NOTE_RANK,
                                              GUCLI_NOTE_LEFT}));
    EXPECT_EQ(GuCliGetMyGuildId(), 0u);
    g_notes.clear();
    lb_->Send(R(GUCLI_MSG_RESULT).U(9).U(0));
    lb_->Send(R(GUCLI_MSG_RESULT).U(3).U(26));
    ASSERT_EQ(g_notes.size(), 2u);
    EXPECT_EQ(g_notes[0].words, (std::vector<uint32_t>{9, 0}));
    EXPECT_EQ(g_notes[1].words, (std::vector<uint32_t>{3, 26}));
    // A reset clears everything and says so.
    g_notes.clear();
    GuCliReset();
    // The player was already without a guild, and the reset still tells LEFT. It also takes back
    // readiness, so a new state message is needed before other guild data is accepted.
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{GUCLI_NOTE_LEFT}));
    EXPECT_EQ(GuCliIsDataReady(), 0);
}

// Guild records: what the guild window's status line and travel button
// read, the own guild's by guild 0 too; each new value is told once, the
// own guild's standing and scores with their own notifications.
TEST_F(GuCli, GuildRecordsFactionAndHallAreKeptAndNewValuesTold) {
    State(5, 4);
    g_notes.clear();
    // With no record received yet, the getters answer with their "none" values or null.
    EXPECT_EQ(GuCliGetGuildTerritory(0), uint32_t(GUCLI_TERRITORY_NONE));
    EXPECT_EQ(GuCliGetHallInfo(), nullptr);
    EXPECT_EQ(GuCliGetAllianceFaction().faction, uint32_t(GUCLI_FACTION_NONE));
    auto guild = [&](uint32_t id, uint32_t level, uint32_t standing, uint32_t s1, uint32_t s2, uint32_t territory,
                     uint32_t flags) {
        lb_->Send(GuCliGuildRecord(id, id == 5 ? u"Own Guild" : u"Other", level, standing, s1, s2, territory, flags));
    };
    // Guild 9's level is told together with its id, but its standing 3 and scores 10 and 11 are
    // stored without a note, because the player is in guild 5.
    guild(9, 20, 3, 10, 11, 2, 0);  // another guild: no own values told
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{GUCLI_NOTE_GUILD_ADDED, GUCLI_NOTE_LEVEL}));
    EXPECT_EQ(g_notes[1].words, (std::vector<uint32_t>{9, 20}));
    g_notes.clear();
    guild(5, 40, 0, 100, 7, 3, 0x4);
    // The first record of the own guild tells every value, even a standing of 0.
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{GUCLI_NOTE_GUILD_ADDED, GUCLI_NOTE_LEVEL, GUCLI_NOTE_STANDING,
                                              GUCLI_NOTE_SCORE1, GUCLI_NOTE_SCORE2}));
    g_notes.clear();
    guild(5, 40, 2, 100, 7, 3, 0x4);  // only the standing is new
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{GUCLI_NOTE_GUILD_CHANGED, GUCLI_NOTE_STANDING}));
    EXPECT_EQ(g_notes[1].words, (std::vector<uint32_t>{2}));
    // Id 0 stands for the player's own guild, so both ids must read the same record. The hall map
    // id is the record's level field, 40.
    for (uint32_t id : {0u, 5u}) {
        EXPECT_EQ(GuCliGetGuildHallMapId(id), 40u);
        EXPECT_EQ(GuCliGetGuildStanding(id), 2u);
        EXPECT_EQ(GuCliGetGuildScore1(id), 100u);
        EXPECT_EQ(GuCliGetGuildScore2(id), 7u);
        EXPECT_EQ(GuCliGetGuildTerritory(id), 3u);
        EXPECT_TRUE(GuCliTestGuildFlag4(id));
    }
    EXPECT_FALSE(GuCliTestGuildFlag4(9));
    EXPECT_EQ(std::u16string(GuCliGetGuildName(0)), u"Own Guild");
    EXPECT_EQ(std::u16string(GuCliGetGuildName(9)), u"Other");
    // An unknown guild has a null name but scores of 0, so callers must check the name before
    // using it.
    EXPECT_EQ(GuCliGetGuildName(77), nullptr);
    EXPECT_EQ(GuCliGetGuildScore1(77), 0u);
    g_notes.clear();
    lb_->Send(R(GUCLI_MSG_FACTION).U(1).U(4500));
    R hall(GUCLI_MSG_HALL);
    for (uint8_t b : Key(0x20)) hall.b.push_back(b);
    lb_->Send(hall);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{GUCLI_NOTE_FACTION, GUCLI_NOTE_REFRESHED}));
    EXPECT_EQ(g_notes[0].words, (std::vector<uint32_t>{1, 4500}));
    EXPECT_EQ(GuCliGetAllianceFaction().points, 4500u);
    ASSERT_NE(GuCliGetHallInfo(), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(GuCliGetHallInfo(), GuCliGetHallInfo() + 16), Key(0x20));
    // Refused: guild 0, no name, territory 8, faction 5; nothing changes.
    const size_t before = g_errors.size();
    // Each message breaks a single rule and is otherwise well formed, so four new errors mean four
    // separate checks. The third targets the held guild 5, whose territory must still be 3
    // afterwards.
    guild(0, 1, 1, 1, 1, 1, 0);
    lb_->Send(GuCliGuildRecord(6, u""));
    guild(5, 1, 1, 1, 1, 8, 0);
    lb_->Send(R(GUCLI_MSG_FACTION).U(5).U(1));
    EXPECT_EQ(g_errors.size() - before, 4u);
    EXPECT_EQ(GuCliGetGuildTerritory(0), 3u);
    EXPECT_EQ(GuCliGetAllianceFaction().faction, 1u);
    // A new game link forgets them.
    GuCliSetConnection(nullptr);
    EXPECT_EQ(GuCliGetGuildScore1(5), 0u);
    EXPECT_EQ(GuCliGetHallInfo(), nullptr);
}

TEST_F(GuCli, MalformedServerMessagesAreLoggedAndChangeNothing) {
    // Before the guild state nothing is taken.
    Invitation(1, 0, u"Early");
    EXPECT_EQ(GuCliGetInvitation(1), nullptr);
    // The bad rank rejects the whole state, so the client is still not ready and the next, valid
    // one counts as the first.
    State(5, 9);  // rank 9
    EXPECT_EQ(GuCliIsDataReady(), 0);
    State(5, 4);
    const size_t before = g_errors.size();
    g_notes.clear();
    // Six refusals follow: rank 0 while in a guild, a result for request id 0, an unknown kind, an
    // empty guild name, an index already held, and the removal of an index not held. The one valid
    // invitation gives the single note.
    lb_->Send(R(GUCLI_MSG_RANK).U(0));
    lb_->Send(R(GUCLI_MSG_RESULT).U(0).U(25));
    Invitation(1, 3, u"Kind three");
    Invitation(2, 0, u"");
    Invitation(3, 1, u"Fine");
    Invitation(3, 1, u"Twice");
    lb_->Send(R(GUCLI_MSG_INVITATION_GONE).U(8));
    EXPECT_EQ(g_errors.size() - before, 6u);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{GUCLI_NOTE_INVITATION}));
    EXPECT_EQ(GuCliGetMyRank(), 4u);
    // A duplicate index does not overwrite: the first invitation stays until it is removed.
    EXPECT_EQ(std::u16string(GuCliGetInvitation(3)->guildName), u"Fine");
}

}  // namespace

namespace {

// The message of the day (an empty one has no author) and the history's
// events in arrival order, both only for a player in a guild; an event
// without a text and one past 512 kept are refused; the reset clears them.
TEST_F(GuCli, TheMessageOfTheDayAndTheHistoryAreKeptWhileInAGuild) {
    // The client is ready but the player has no guild, so both messages are logged as errors and
    // dropped. The message getter then gives an empty string, the event getter null.
    State(0, 0);
    lb_->Send(R(GUCLI_MSG_MOTD_TEXT).S(u"Hello", GUCLI_MOTD_UNITS).S(u"Ada", GUCLI_NAME_UNITS));
    lb_->Send(R(GUCLI_MSG_EVENT).U(1).S(u"Joined", GUCLI_EVENT_UNITS));
    EXPECT_EQ(std::u16string(GuCliGetMotd()), u"");
    EXPECT_EQ(GuCliGetEvent(0), nullptr);
    EXPECT_EQ(g_errors.size(), 2u);
    State(5, 4);
    g_notes.clear();
    g_errors.clear();
    lb_->Send(R(GUCLI_MSG_MOTD_TEXT).S(u"Hello", GUCLI_MOTD_UNITS).S(u"Ada", GUCLI_NAME_UNITS));
    EXPECT_EQ(Codes(), std::vector<uint32_t>{GUCLI_NOTE_MOTD});
    EXPECT_EQ(std::u16string(GuCliGetMotd()), u"Hello");
    EXPECT_EQ(std::u16string(GuCliGetMotdAuthor()), u"Ada");
    lb_->Send(R(GUCLI_MSG_MOTD_TEXT).S(u"", GUCLI_MOTD_UNITS).S(u"Bea", GUCLI_NAME_UNITS));
    EXPECT_EQ(std::u16string(GuCliGetMotdAuthor()), u"") << "no message, no author";
    g_notes.clear();
    // Sends 513 events, one over the limit, but number 3 is empty and refused, so exactly 512 are
    // kept. Refused events leave no gap: slot 3 holds the event sent with i = 4, dated 104.
    for (uint32_t i = 0; i < GUCLI_EVENTS_MAX + 1; ++i)
        lb_->Send(R(GUCLI_MSG_EVENT).U(100 + i).S(i == 3 ? u"" : u"Event", GUCLI_EVENT_UNITS));
    EXPECT_EQ(g_notes.size(), size_t(GUCLI_EVENTS_MAX));
    ASSERT_NE(GuCliGetEvent(3), nullptr);
    EXPECT_EQ(GuCliGetEvent(3)->date, 104u) << "the empty one was refused";
    EXPECT_EQ(GuCliGetEvent(GUCLI_EVENTS_MAX), nullptr);
    EXPECT_EQ(g_errors.size(), 1u) << "the empty event";
    // The history is full now, so a valid event is refused with an error and the oldest ones are
    // not pushed out.
    lb_->Send(R(GUCLI_MSG_EVENT).U(999).S(u"More", GUCLI_EVENT_UNITS));
    EXPECT_EQ(g_errors.size(), 2u);
    GuCliReset();
    EXPECT_EQ(std::u16string(GuCliGetMotd()), u"");
    EXPECT_EQ(GuCliGetEvent(0), nullptr);
}

// Members are kept by key: a new key is told as added, a held one as
// changed, a removal as gone; malformed records are refused, and a change of
// the own guild drops the old guild's members.
TEST_F(GuCli, MembersAreKeptByKeyAndAGuildChangeDropsThem) {
    State(5, 4);
    g_notes.clear();
    lb_->Send(GuCliMemberRecord(7, u"Ada", 4, 1));
    lb_->Send(GuCliMemberRecord(8, u"Bea", 3, 0, 90, u"Bee"));
    lb_->Send(GuCliMemberRecord(9, u"Cyd", 1, 0));
    // Same key with the rank raised from 3 to 4: the held member is replaced and told as changed,
    // not added a second time.
    lb_->Send(GuCliMemberRecord(8, u"Bea", 4, 0, 90, u"Bee"));
    lb_->Send(R(GUCLI_MSG_MEMBER_GONE).U(7));
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{GUCLI_NOTE_MEMBER_ADDED, GUCLI_NOTE_MEMBER_ADDED,
                                              GUCLI_NOTE_MEMBER_ADDED, GUCLI_NOTE_MEMBER_CHANGED,
                                              GUCLI_NOTE_MEMBER_GONE}));
    EXPECT_EQ(GuCliGetMember(7), nullptr);
    ASSERT_NE(GuCliGetMember(8), nullptr);
    EXPECT_EQ(std::u16string(GuCliGetMember(8)->shownName), u"Bee");
    EXPECT_EQ(GuCliGetMember(8)->rank, 4u);
    EXPECT_EQ(std::u16string(GuCliGetMember(9)->shownName), u"Cyd") << "no shown name: the member name";
    // Two members are left, key 8 at rank 4 and key 9 at rank 1; rank 1 marks an invitee and is
    // not counted.
    EXPECT_EQ(GuCliCountFullMembers(), 1u) << "the invitee is not a full member";
    g_notes.clear();
    // In turn: key 0, no name, rank 6, online value 4, and the removal of a key not held. Each
    // logs one error and raises no note.
    for (const R& bad : {GuCliMemberRecord(0, u"Dan", 3, 0), GuCliMemberRecord(10, u"", 3, 0),
                         GuCliMemberRecord(10, u"Dan", 6, 0), GuCliMemberRecord(10, u"Dan", 3, 4),
                         R(GUCLI_MSG_MEMBER_GONE).U(77)})
        lb_->Send(bad);
    EXPECT_TRUE(g_notes.empty());
    EXPECT_EQ(g_errors.size(), 5u);
    // Moving straight from guild 5 to guild 6, with no guildless state between, is enough to empty
    // the member list.
    State(6, 3);
    uint32_t it = 0;
    EXPECT_EQ(GuCliMemberIterNext(&it), nullptr);
}

// The alliance table by guild id: a role-3 guild leads the alliance (and so
// a leader of it can manage), the alliance role stand-in follows the
// table, removals and the clear are told, malformed entries are refused.
TEST_F(GuCli, AllianceGuildsAreKeptByIdAndTheLeaderManages) {
    State(5, 5);
    g_notes.clear();
    const auto ally = [&](uint32_t guild, uint32_t role, uint8_t hall) {
        R r(GUCLI_MSG_ALLY);
        r.U(guild).U(1000).U(role);
        for (uint8_t b : Key(hall)) r.b.push_back(b);
        lb_->Send(r);
    };
    // The player's own guild must be in the table with the leading role, and the player at rank 5,
    // for managing to be allowed.
    ally(5, GUCLI_ROLE_LEADER, 1);
    ally(8, GUCLI_ROLE_INVITED, 40);
    // A second entry for guild 8 replaces the first, hall key included, so the first byte reads 50
    // and not 40. New and replaced entries raise the same note, unlike members.
    ally(8, GUCLI_ROLE_ALLY, 50);
    EXPECT_TRUE(GuCliCanManageAlliance());
    EXPECT_EQ(GuCliGetAllianceRole(8), uint32_t(GUCLI_ROLE_ALLY));
    ASSERT_NE(GuCliGetAllyHallTravel(8), nullptr);
    EXPECT_EQ(GuCliGetAllyHallTravel(8)[0], 50u);
    // Guild 0, role 4 and the removal of a guild not held are each refused with one error and
    // leave no trace in the notes compared below.
    ally(0, 2, 0);
    ally(9, 4, 0);
    lb_->Send(R(GUCLI_MSG_ALLY_GONE).U(77));
    EXPECT_EQ(g_errors.size(), 3u);
    lb_->Send(R(GUCLI_MSG_ALLY_GONE).U(8));
    EXPECT_EQ(GuCliGetAllianceEntry(8), nullptr);
    EXPECT_EQ(GuCliGetAllianceRole(8), 0u);
    lb_->Send(R(GUCLI_MSG_ALLY_CLEAR));
    uint32_t it = 0;
    EXPECT_EQ(GuCliNextAllianceGuild(&it), nullptr);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{GUCLI_NOTE_ALLY, GUCLI_NOTE_ALLY, GUCLI_NOTE_ALLY, GUCLI_NOTE_ALLY_GONE,
                                              GUCLI_NOTE_ALLY_CLEAR}));
    lb_->Send(R(GUCLI_MSG_RANK).U(4));
    EXPECT_FALSE(GuCliCanManageAlliance()) << "rank 4";
}

}  // namespace
