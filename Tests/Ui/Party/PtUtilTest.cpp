// The party helpers: selection pairs that keep every player number and
// agent id whole, the map tests over map types, flags and instance types,
// member counts of the own and other parties, the own player's name read
// past a shrunken party, the row label style, the search tables, the eight
// membership notifications, list walks, and the party client's invitation
// lists, extra counts and observe flag with the notifications they send.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PlaceholderGameInput.h"
#include "Client/State/PyCli.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Tests/Base/Exe/ExeTestSupport.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Ui/Party/PtUtil.h"

namespace {

// What a listening frame heard: message and payload words.
struct Heard {
    uint32_t              msg;
    std::vector<uint32_t> words;
};
// One log for all listening frames. The fixture clears it before each test, and tests clear it
// again where creating frames may have left entries.
std::vector<Heard>& Log() {
    static std::vector<Heard> log;
    return log;
}
uint32_t ListenProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // From 0x10000000 up a message is a broadcast: wparam is the address of 32-bit words and
    // lparam their size in bytes, so 8 means two words. They are copied, as the sender's array may
    // be gone afterwards.
    if (rec->msg >= 0x10000000u) {
        const auto* w = reinterpret_cast<const uint32_t*>(wparam);
        Log().push_back({rec->msg, std::vector<uint32_t>(w, w + lparam / 4)});
        return 0;
    }
    // Lower messages from 70 up are sent to single frames. The child id is logged with wparam, so
    // that a test can tell which item was reached and in what order.
    if (rec->msg >= 70 && rec->msg < 0x10000000u && rec->frame) {
        Log().push_back({rec->msg, {FrameGetChildId(rec->frame), uint32_t(wparam)}});
        return 0;
    }
    return FrameCallNext(rec, wparam, lparam);
}

class PtUtilTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        Log().clear();
        Reset();
    }
    void TearDown() override {
        Reset();
        HudTest::TearDown();
    }
    // Client and map state is shared by the whole process, so it is reset before and after each
    // test.
    static void Reset() {
        PyCliReset();
        GameInputPlaceholderReset();
        PyCliTestSetLead(0, 0, 0);
        MsCliReset();
        ConstMissionPlaceholderReset();
    }
    // Makes a map with the given properties the current one. The definition is stored before the
    // map id is set, so the id never points at a map without one.
    static void Map(uint32_t id, uint32_t type, uint32_t flags, uint32_t instance, uint32_t partySize = 0) {
        MissionDef d{};
        d.mapType = type;
        d.flags = flags;
        d.partySize = partySize;
        ConstMissionPlaceholderSet(id, d);
        MsCliTestSetMap(id);
        MsCliTestSetInstanceType(instance);
    }
};

TEST(PtPair, EveryPlayerNumberAndAgentIdPacksAndUnpacksWhole) {
    // The top values the clients accept (0xFFFF) and agent ids past 16 bits
    // from a party feed must come back as they went in and stay distinct.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 0}, {1, 0xFFFF}, {0xFFFF, 0xFFFF}, {0xFFFF, 0x10001}, {0x10001, 0xFFFF}, {0xFFFFFFFF, 0xFFFFFFFF}, {7, 0}};
    std::vector<PtPair> seen;
    for (const auto& [a, b] : cases) {
        const PtPair v = PtPackPair(a, b);
        // The outputs start as 1, so for the pair {0, 0} an unpack that writes nothing is noticed.
        uint32_t     oa = 1, ob = 1;
        PtUnpackPair(v, &oa, &ob);
        EXPECT_EQ(oa, a) << a << "," << b;
        EXPECT_EQ(ob, b) << a << "," << b;
        for (PtPair s : seen) EXPECT_NE(s, v) << a << "," << b;
        seen.push_back(v);
    }
    // Either output may be null when only one half is wanted; the other is still written.
    uint32_t only = 0;
    PtUnpackPair(PtPackPair(3, 4), nullptr, &only);
    EXPECT_EQ(only, 4u);
    PtUnpackPair(PtPackPair(3, 4), &only, nullptr);
    EXPECT_EQ(only, 3u);
}

TEST_F(PtUtilTest, MapTestsFollowTheMapTypeFlagsAndInstance) {
    // The three answers are independent: type 15 with 0x80000 allows no party and still has a
    // start button and a queue. Types 32 and 0xFFFFFFFF need a range check before the mask is
    // used, since shifting a 32-bit value by 32 or more is undefined in C++.
    const struct {
        uint32_t type, flags, instance;
        bool     party, start, queue;
    } cases[] = {
        {0, 0, 0, true, true, false},
        {2, 0, 0, true, false, false},            // type 2 is not in the start mask
        {3, 0, 1, true, false, false},
        {4, 0, 0, true, true, true},              // a battle outpost queues
        {4, 0, 1, true, true, false},             // not in the explorable instance
        {15, 0x80000, 0, false, true, true},      // no party on the map
        {12, 0x1000000, 0, true, false, false},   // start button taken away
        {10, 0, 0, true, false, false},
        {31, 0, 0, true, false, false},
        {32, 0, 0, true, false, false},           // a type past the mask's width from the data
        {0xFFFFFFFF, 0, 0, true, false, false},
    };
    for (const auto& c : cases) {
        Map(5, c.type, c.flags, c.instance);
        EXPECT_EQ(PtMapAllowsParty(), c.party) << c.type << " " << c.flags;
        EXPECT_EQ(PtMapHasStartButton(), c.start) << c.type << " " << c.flags;
        EXPECT_EQ(PtMapIsQueueMap(), c.queue) << c.type << " " << c.instance;
    }
    Map(6, 0, 0, 0, 8);
    EXPECT_EQ(PtMapMaxPartySize(), 8u);
}

TEST_F(PtUtilTest, MemberCountsAddExtraPlayersHeroesAndHenchmenOfTheRightParty) {
    // Players 3 and 9 count, while the agent member 50 does not add to the total.
    PyCliTestSetParty(40, {{0, PY_CLI_MEMBER_PLAYER, 3}, {0, PY_CLI_MEMBER_AGENT, 50}, {0, PY_CLI_MEMBER_PLAYER, 9}},
                             0);
    // The second value is the henchmen and the third the heroes: two players, one hero and two
    // henchmen make 5, and 3 without the henchmen.
    PyCliTestSetLead(1, 2, 1);
    EXPECT_EQ(PtPartyMemberCount(0), 2u + 1 + 2);
    EXPECT_EQ(PtPartyMemberCount(40), 5u);
    EXPECT_EQ(PtPartyMemberCountNoHenchmen(0), 3u);
    // The extra 4 is in both counts, 9 and 7. Party 0 and party 40 are the same party here, so
    // what is set under one id is read, and later cleared, under the other.
    PyCliSetExtraMemberCount(0, 4);
    EXPECT_EQ(PtPartyMemberCount(0), 9u);
    EXPECT_EQ(PtPartyMemberCountNoHenchmen(40), 7u);
    // Another party's count is its own.
    PyCliSetExtraMemberCount(77, 2);
    EXPECT_EQ(PtPartyMemberCount(77), 2u);
    EXPECT_EQ(PtPartyMemberCount(0), 9u);
    PyCliSetExtraMemberCount(40, 0);
    EXPECT_EQ(PtPartyMemberCount(0), 5u);
}

TEST_F(PtUtilTest, TheOwnPlayersNameIsNoneOnceThePartyHasShrunkPastTheIndex) {
    LogCapture log;
    PyCliTestSetParty(40, {{0, PY_CLI_MEMBER_PLAYER, 3}, {0, PY_CLI_MEMBER_PLAYER, 9}}, 0);
    // The count is taken while the party has two players and used after one has left, so index 1
    // lies past the end. The answer must be null with a log line, not a read beyond the list.
    const uint32_t count = PyCliGetPlayerCount(0);
    ASSERT_EQ(count, 2u);
    PyCliTestSetParty(40, {{0, PY_CLI_MEMBER_PLAYER, 3}}, 0);
    EXPECT_EQ(PtOwnPlayerNameText(count - 1), nullptr);
    EXPECT_EQ(log.Count("Own party has no player 1"), 1);
    PyCliTestSetParty(0, {}, 0);
    EXPECT_EQ(PtOwnPlayerNameText(0), nullptr);
}

TEST_F(PtUtilTest, RowLabelStyleFollowsTheRowsStyleBits) {
    // The label has a fixed base of 0x468000. Row bit 0x1000 is passed on unchanged, 0x2000 adds
    // 0x100000 and 0x4000 adds 0x200000, so 0x7000 gives 0x769000.
    const struct {
        uint32_t row, label;
    } cases[] = {{0, 0x468000}, {0x1000, 0x469000}, {0x2000, 0x568000}, {0x4000, 0x668000}, {0x7000, 0x769000}};
    for (const auto& c : cases) {
        const FrameId row = FrameCreate(root, c.row, 1, nullptr, 0, nullptr);
        EXPECT_EQ(PtRowLabelStyle(row), c.label) << std::hex << c.row;
        FrameDestroy(row);
    }
}

TEST(PtSearch, SortIndexAndCategoryTextTables) {
    const uint32_t sort[] = {1, 2, 0, 4, 3, 5, 5};
    const uint32_t text[] = {57782, 57784, 57785, 57786, 57833, 100298, 100298};
    // Index 6 repeats the answers of index 5, and even 0xFFFFFFFF gives 5: a category past the
    // table gets a fallback instead of a read outside it.
    for (uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(PtSearchSortIndex(i), sort[i]) << i;
        EXPECT_EQ(PtSearchCategoryText(i), text[i]) << i;
    }
    EXPECT_EQ(PtSearchSortIndex(0xFFFFFFFF), 5u);
}

TEST_F(PtUtilTest, AFrameHearsTheEightMembershipNotificationsUntilItDropsThem) {
    const FrameId f = FrameCreate(root, 0, 1, ListenProc, 0, nullptr);
    PtRegisterPartyMembershipMsgs(f);
    const uint32_t all[] = {0x10000118, 0x10000119, 0x1000011A, 0x1000011B, 0x1000011C, 0x1000011D,
                            0x1000011E, 0x1000011F, 0x10000120, 0x10000121, 0x10000125, 0x1000012F};
    std::vector<uint32_t> expected;
    // All twelve ids are broadcast, but only those PtIsPartyMembershipMsg accepts are expected.
    // Registration and that test therefore have to agree on the same messages, and the count of
    // eight below keeps both from shrinking together.
    for (uint32_t m : all) {
        const uint32_t payload[1] = {0};
        FrameBroadcast(m, reinterpret_cast<uintptr_t>(payload), 4);
        if (PtIsPartyMembershipMsg(m)) expected.push_back(m);
    }
    ASSERT_EQ(expected.size(), 8u);
    std::vector<uint32_t> heard;
    for (const Heard& h : Log()) heard.push_back(h.msg);
    EXPECT_EQ(heard, expected);
    Log().clear();
    PtUnregisterPartyMembershipMsgs(f);
    const uint32_t payload[2] = {0, 1};
    FrameBroadcast(0x10000120, reinterpret_cast<uintptr_t>(payload), 8);
    EXPECT_TRUE(Log().empty());
    FrameDestroy(f);
}

TEST_F(PtUtilTest, ListItemsGetTheMessageFirstToLast) {
    const FrameId owner = FrameCreate(root, 0, 1, nullptr, 0, nullptr);
    const FrameId list = CtlFrameList(owner, 0, 0);
    for (uint32_t id : {5u, 2u, 9u}) CtlFrameListAddItem(list, 0, id, ListenProc, 0);
    // Added as 5, 2, 9 and then 9 moved to the front, the display order is 9, 5, 2. It differs
    // from the order of addition and from the order of the ids, so only a walk of the list itself
    // gives it.
    CtlFrameListMoveItem(list, 9, CTL_FRAMELIST_MOVE_START, 0);
    // Drops whatever the items logged while they were created and moved.
    Log().clear();
    PtSendToListItems(owner, 75, 33, 0);
    std::vector<uint32_t> order;
    for (const Heard& h : Log())
        if (h.msg == 75) {
            order.push_back(h.words[0]);
            EXPECT_EQ(h.words[1], 33u);
        }
    EXPECT_EQ(order, (std::vector<uint32_t>{9, 5, 2}));
    FrameDestroy(owner);
}

TEST_F(PtUtilTest, InvitationListsKeepTheirPartiesAndPlayersAndAnnounceChanges) {
    LogCapture log;
    const FrameId f = FrameCreate(root, 0, 1, ListenProc, 0, nullptr);
    for (uint32_t m : {0x1000011Du, 0x1000011Eu, 0x1000012Eu, 0x1000012Fu, 0x10000128u}) FrameRegisterBroadcast(f, m);
    PyCliTestSetParty(40, {{0, PY_CLI_MEMBER_PLAYER, 3}}, 0);
    PyCliInvitationAdd(PY_CLI_LIST_INVITED, 51, {0xFFFF, 12});
    PyCliInvitationAdd(PY_CLI_LIST_INVITING, 52, {13});
    // An update replaces the whole player list of party 51: 12 is no longer found and 14 is.
    PyCliInvitationAdd(PY_CLI_LIST_INVITED, 51, {0xFFFF, 14});  // an update, no new announcement
    EXPECT_TRUE(PyCliIsPlayerInInvitedParty(0xFFFF));
    EXPECT_TRUE(PyCliIsPlayerInInvitedParty(14));
    EXPECT_FALSE(PyCliIsPlayerInInvitedParty(12));
    EXPECT_FALSE(PyCliIsPlayerInInvitedParty(13));  // it invited us; we did not invite it
    Array<uint32_t> invited, inviting;
    PyCliEnumInvitedParties(&invited);
    PyCliEnumInvitingParties(&inviting);
    ASSERT_EQ(invited.count, 1u);
    ASSERT_EQ(inviting.count, 1u);
    EXPECT_EQ(invited.data[0], 51u);
    EXPECT_EQ(inviting.data[0], 52u);

    PyCliInvitationRemove(PY_CLI_LIST_INVITED, 51);
    PyCliInvitationRemove(PY_CLI_LIST_INVITED, 51);  // again: logged, nothing sent
    EXPECT_FALSE(PyCliIsPlayerInInvitedParty(0xFFFF));
    EXPECT_EQ(log.Count("Party 51 is not on invitation list 1"), 1);

    PyCliSetExtraMemberCount(40, 2);  // the own party goes out as party 0
    PyCliSetExtraMemberCount(77, 1);
    PyCliSetObserveEnabled(true);
    // Setting the value it already has sends nothing, so a single observe note is expected.
    PyCliSetObserveEnabled(true);
    EXPECT_TRUE(PyCliIsObserveEnabled());
    // In order: 51 and 52 added, 51 removed with list number 1, the extra counts of the own party
    // and of 77, and observe switched on. The update of 51, its second removal and the second
    // observe call leave no entry.
    const std::vector<std::pair<uint32_t, std::vector<uint32_t>>> expected = {
        {0x1000011D, {51}},   {0x1000011E, {52}},   {0x1000012E, {51, 1}},
        {0x1000012F, {0, 2}}, {0x1000012F, {77, 1}}, {0x10000128, {1}}};
    // Has to stop the test on a mismatch, because the loop indexes the log by the expected length.
    ASSERT_EQ(Log().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Log()[i].msg, expected[i].first) << i;
        EXPECT_EQ(Log()[i].words, expected[i].second) << i;
    }
    FrameDestroy(f);
}

}  // namespace
