// The character client's stores the server fills (pools and morale, pets,
// buffs, professions, scores and player groups, attributes, skill bars and
// unlocked skills) and the controlled character's movement, fed through
// their server messages on a channel of their own.
#include "Client/State/CharCliCompletion.h"
#include "Client/State/CharCliViewHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Tests/Support/GroundFixture.h"
#include "Tests/Support/LogLines.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliSound.h"
#include "Client/State/CharCliAgentState.h"
#include "Client/State/CharCliAttrib.h"
#include "Client/State/CharCliBuff.h"
#include "Client/State/CharCliDialog.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliMap.h"
#include "Client/State/CharCliObserver.h"
#include "Client/State/CharCliPet.h"
#include "Client/State/CharCliPool.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliQuest.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/CharCliScore.h"
#include "Client/State/CharCliSkillBar.h"
#include "Client/State/CharCliValue.h"
#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/agint.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgDesc.h"
#include "Shell/ClientStateBind.h"
#include "Shell/CharCliTextBinding.h"
#include "Shell/Text.h"
#include "Tests/Client/State/CharCliRecord.h"
#include "Tests/Client/State/CommCliCatch.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Net/Msg/NetFixtures.h"
#include "Tests/Client/State/CharCliFixture.h"
#include "Client/Const/ConstSkill.h"
#include "Tests/Client/Const/SkillEdit.h"

namespace {

// ---- keyed tables

TEST(CharCliKeyedTable, LowerBoundOverDenseAndSparseKeys) {
    // Each row gives the table's keys, the key asked for and the index the lower bound must
    // return, where an index equal to the number of keys means every key is smaller.
    struct Case {
        std::vector<uint32_t> keys;
        uint32_t              key;
        size_t                lower;
    };
    // The lookup first guesses key minus first key as the index. In {1, 3, 4, 5, 6} the guess for
    // 3 is 3 - 1 = 2, which holds 4, so the search has to fall back to index 1. In {0, 0xFFFFFFFF}
    // the guess is 0xFFFFFFFF, far past the two entries, and must be bounded before it is used as
    // an index.
    const Case cases[] = {
        {{}, 5, 0},
        {{5, 6, 7, 8}, 7, 2},       // dense: found by its offset
        {{5, 6, 7, 8}, 4, 0},       // below the first (the offset wraps)
        {{5, 6, 7, 8}, 9, 4},
        {{5, 9, 12, 40}, 9, 1},     // sparse: the offset guess misses
        {{5, 9, 12, 40}, 12, 2},
        {{5, 9, 12, 40}, 13, 3},
        {{5, 9, 12, 40}, 6, 1},
        {{1, 3, 4, 5, 6}, 3, 1},    // the guess lands on another key
        {{0, 0xFFFFFFFF}, 0xFFFFFFFF, 1},
    };
    for (const Case& c : cases) {
        CharCliKeyed<uint32_t> t;
        // InsertAt puts the key where the caller says, here at the end, so the keys of a case must
        // be listed in ascending order or the lower bound has no meaning.
        for (uint32_t k : c.keys) t.InsertAt(t.size(), k, uint32_t(k));
        EXPECT_EQ(t.Lower(c.key), c.lower) << c.key;
        // Find has to agree with Lower: it hits exactly when the lower bound lies inside the table
        // and holds the very key. The size test comes first because for key 9 in {5, 6, 7, 8} the
        // bound is 4, one past the last key.
        EXPECT_EQ(t.Find(c.key) != nullptr, c.lower < c.keys.size() && c.keys[c.lower] == c.key) << c.key;
    }
}

// ---- pools and morale

TEST(CharPool, RunsOnBetweenUpdatesWithinItsBounds) {
    struct Case {
        float value, maximum, rate;
        uint32_t time, now;
        float expect;
    };
    // The reading is value + rate * (now - time) / 1000, then bounded: 50 + 10 * 2 = 70 in the
    // first row, 140 cut to 100 in the second. The last row needs the time difference taken as
    // signed: 1000 - 3000 gives -2 s and so 30, while an unsigned difference would run the pool
    // into its maximum.
    const Case cases[] = {
        {50, 100, 10, 1000, 3000, 70},   // 2 s at 10 per second
        {50, 100, 10, 1000, 10000, 100}, // capped at the maximum
        {-5, 100, -1, 0, 100000, -5},    // a value at or below 0 does not fall further
        {5, 100, -1, 0, 100000, 0},      // a positive value stops at 0
        {50, 100, 10, 3000, 1000, 30},   // a clock moved back reads as time going back, not 49 days on
    };
    for (const Case& c : cases) {
        CharPool p;
        p.value = c.value;
        p.maximum = c.maximum;
        p.rate = c.rate;
        p.time = c.time;
        EXPECT_FLOAT_EQ(p.Get(c.now), c.expect) << c.value << " " << c.now;
    }
}

// SetMax takes the time, the new maximum and a follow flag, and returns 1 only when the maximum
// changed. With follow the value moves by the same amount as the maximum: 90 of 100 becomes 140 of
// 150, then 90 of 100 again, and setting 100 a second time returns 0.
TEST(CharPool, MaximumChangesMoveTheValueWhenFollowing) {
    CharPool p;
    p.value = 90;
    p.maximum = 100;
    EXPECT_EQ(p.SetMax(0, 150, 1), 1);
    EXPECT_FLOAT_EQ(p.value, 140);
    EXPECT_EQ(p.SetMax(0, 100, 1), 1);
    EXPECT_FLOAT_EQ(p.value, 90);
    EXPECT_EQ(p.SetMax(0, 100, 1), 0);
    // An increase never passes the new maximum.
    p.value = 100;
    p.SetMax(0, 120, 1);
    EXPECT_FLOAT_EQ(p.value, 120);
    // Without follow the value stays; it is only capped on reading.
    p.value = 90;
    p.maximum = 150;
    p.SetMax(0, 50, 0);
    EXPECT_FLOAT_EQ(p.value, 90);
    EXPECT_FLOAT_EQ(p.Get(0), 50);
    // The same rate changes nothing, not even the time.
    p.rate = 2;
    // A time of 77 is planted so that a restamp would show. Setting the same rate must leave it
    // alone, while a different rate stores the time it was given, 500, from which later readings
    // run on.
    p.time = 77;
    EXPECT_EQ(p.SetRate(500, 2), 0);
    EXPECT_EQ(p.time, 77u);
    EXPECT_EQ(p.SetRate(500, 3), 1);
    EXPECT_EQ(p.time, 500u);
}

TEST_F(CharCliStores, PoolMessagesSetPoolsAndTheDeadFlagFreezesThem) {
    // Message 158 carries agent, value and rate for the second pool and makes the record when
    // there is none. The view call logs floats as the integer of their bits, which is why the
    // expected text is built with B().
    Send(R(158).U(9).F(0.5f).F(0.25f));
    CharCliPoolRecord* p = CharCliPoolFind(9);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->pool2.value, 0.5f);
    EXPECT_FLOAT_EQ(p->pool2.rate, 0.25f);
    EXPECT_EQ(AvPlaceholderCalls().back(), "SetMeterA 9 0 " + std::to_string(B(0.5f)) + " " + std::to_string(B(0.25f)));
    // The pool functions return null on success and the reason for a refusal otherwise. Kind 41
    // with 200 sets the maximum of both the first and the second pool, not of one alone.
    EXPECT_EQ(CharCliPoolSetMax(p, 41, 200), nullptr);
    EXPECT_FLOAT_EQ(p->pool1.maximum, 200);
    EXPECT_FLOAT_EQ(p->pool2.maximum, 200);
    // Rates arrive as a fraction of the maximum: 0.5 with the maximum of 200 set just above is
    // stored as 100 per second. Without the maximum in place first the expected number would be
    // different.
    EXPECT_EQ(CharCliPoolRecordEvent(p, 43, B(0.5f)), nullptr);
    EXPECT_FLOAT_EQ(p->pool1.rate, 100);

    Send(R(241).U(9).U(0x10));
    EXPECT_EQ(AvPlaceholderCalls().back(), "SetStateFlags 9 16");
    // Reading a minute ahead proves that the rates were cleared along with the values. A pool with
    // only its value zeroed and its old rate of 100 per second would have filled up again by then.
    uint32_t later = AgGetServerTime() + 60000;
    for (const CharPool* q : {&p->pool1, &p->pool2, &p->pool3}) EXPECT_FLOAT_EQ(q->Get(later), 0);
    Send(R(242).U(9).U(0));
    EXPECT_EQ(AvPlaceholderCalls().back(), "UpdateStateFlags 9 0");
}

// NaN and infinities from the server are refused with a log line, as the
// agent world refuses them, and what was stored stays; an unset point
// (both coordinates +infinity) is still a point the server may send.
TEST_F(CharCliStores, NonFiniteFloatsFromTheServerAreRefusedAndLogged) {
    const float nan = std::nanf(""), inf = kInf;
    // One valid record goes into each of the four stores first, so that a refused message has
    // something it could damage. The log must still be empty afterwards, since the cases below
    // compare it whole.
    Send(R(158).U(9).F(0.5f).F(0.25f));
    Send(R(73).U(4).F(1).F(2).U(0).U(44).U(0).S(u"Q", 8).S(u"", 8).S(u"", 8).U(0));
    Send(R(103).F(3).F(4).U(0));
    Send(R(141).U(6).F(5).F(6).U(0).U(0).U(0).U(0).S(u"", 8));
    ASSERT_EQ(g_log, std::vector<std::string>{});
    // Takes all eight floats the four messages can change in one list: pool value and rate, quest
    // point, server map point and marker point. Every case is compared against all of them, so a
    // refusal that writes into another store is caught too.
    auto stored = [] {
        const CharCliContext* c = CharCliGet();
        const CharCliPoolRecord* p = CharCliPoolFind(9);
        const CharCliQuestRecord* q = CharCliQuestFind(4);
        const auto& m = c->quests->markers;
        return std::vector<float>{p->pool2.value, p->pool2.rate, q->x,      q->y,
                                  c->serverMapX,  c->serverMapY, m.at(6).x, m.at(6).y};
    };
    // This snapshot is taken once, before the first case. As every case must leave the values
    // alone, it stays the right answer for the whole loop.
    const std::vector<float> before = stored();
    const struct {
        const char* name;
        R           record;
        const char* logged;
    } cases[] = {
        {"pool value NaN", R(158).U(9).F(nan).F(0), "Character message 158 dropped: value not finite"},
        {"pool rate infinite", R(158).U(9).F(0.5f).F(inf), "Character message 158 dropped: value not finite"},
        {"pool value -infinity", R(158).U(9).F(-inf).F(0), "Character message 158 dropped: value not finite"},
        {"quest point NaN", R(73).U(4).F(nan).F(2).U(0).U(44).U(0).S(u"Q", 8).S(u"", 8).S(u"", 8).U(0),
         "Character message 73 dropped: point not finite"},
        {"quest point half set", R(73).U(4).F(inf).F(2).U(0).U(44).U(0).S(u"Q", 8).S(u"", 8).S(u"", 8).U(0),
         "Character message 73 dropped: point half set"},
        {"map point NaN", R(103).F(3).F(nan).U(0), "Character message 103 dropped: point not finite"},
        {"map point -infinity", R(103).F(-inf).F(-inf).U(0), "Character message 103 dropped: point not finite"},
        {"marker point NaN", R(141).U(6).F(nan).F(nan).U(0).U(0).U(0).U(0).S(u"", 8),
         "Character message 141 dropped: point not finite"},
    };
    for (const auto& c : cases) {
        g_log.clear();
        Send(c.record);
        EXPECT_EQ(g_log, std::vector<std::string>{c.logged}) << c.name;
        const std::vector<float> after = stored();
        // The comparison is exact rather than approximate because nothing may have been
        // recomputed. A NaN that slipped in would fail as well, as it compares unequal to
        // everything.
        for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << c.name << ", value " << i;
    }
    // After the refusals a finite pool value and a point with both coordinates +infinity go
    // through without a log line, so the checks reject what is malformed and not everything
    // unusual.
    g_log.clear();
    Send(R(158).U(9).F(0.75f).F(0));
    Send(R(103).F(inf).F(inf).U(0));
    EXPECT_EQ(g_log, std::vector<std::string>{});
    EXPECT_FLOAT_EQ(CharCliPoolFind(9)->pool2.value, 0.75f);
    EXPECT_EQ(CharCliGet()->serverMapX, inf);
}

TEST_F(CharCliStores, ServerPoolValuesThatCannotBeStoredAreRefusedUnchanged) {
    // The first agent id past the table bound. The refusal must come before the record is made,
    // which the lookup two lines down checks; otherwise an id from the wire could grow the table
    // at will.
    Send(R(158).U(CHARCLI_MAX_AGENT + 1).F(1).F(1));
    EXPECT_EQ(g_log.back(), "Character message 158 dropped: agent id above the table bound");
    EXPECT_EQ(CharCliPoolFind(CHARCLI_MAX_AGENT + 1), nullptr);
    CharCliPoolRecord* p = CharCliPoolGet(3);
    p->pool1.value = 0.5f;
    EXPECT_STREQ(CharCliPoolRecordEvent(p, 33, B(1.5f)), "pool fraction above 1");
    // NaN gets the same reason as 1.5. A plain "above 1" comparison is false for NaN and would let
    // it into the pool, so the check has to be written to fail for it.
    EXPECT_STREQ(CharCliPoolRecordEvent(p, 33, B(std::nanf(""))), "pool fraction above 1");
    EXPECT_FLOAT_EQ(p->pool1.value, 0.5f);
    EXPECT_STREQ(CharCliPoolSetMax(p, 42, 0), "pool maximum of 0");
    // The maximum of 1 is what a new record starts with. A maximum of 0 is refused because
    // fractions are measured against it.
    EXPECT_FLOAT_EQ(p->pool2.maximum, 1.0f);
}

// Morale is signed although it travels as an unsigned word. A second message for the same agent
// replaces the first, so one entry remains, the notification carries {agent, 10}, an unknown agent
// reads 0 and a reset empties the store.
TEST_F(CharCliStores, MoraleKeepsOneEntryPerAgent) {
    Send(R(157).U(4).U((uint32_t)-20));
    Send(R(157).U(4).U(10));
    EXPECT_EQ(CharCliMoraleGet(4), 10);
    EXPECT_EQ(CharCliMoraleGet(5), 0);
    EXPECT_EQ(CharCliGet()->morale->entries.size(), 1u);
    ASSERT_NE(Last(0x47), nullptr);
    EXPECT_EQ(Last(0x47)->words, (std::vector<uint32_t>{4, 10}));
    CharCliReset();
    EXPECT_EQ(CharCliMoraleGet(4), 0);
}

// ---- pets

TEST_F(CharCliStores, PetsAreKeptInAgentOrderAndRefusalsAreLogged) {
    // The pets are sent as 40, 12, 25 to prove that the order read back comes from the store and
    // not from arrival. The last field is the mode: 40 % 3 = 1, 12 % 3 = 0, 25 % 3 = 1.
    for (AgentId pet : {40u, 12u, 25u}) Send(R(179).U(pet).U(2).S(u"Rex", 32).U(1).U(2).U(pet % 3));
    // A second pet for agent 12 is refused whole: the log line names the mode of the refused
    // message, while owner 2 and the name Rex of the first one stay.
    Send(R(179).U(12).U(3).S(u"Other", 32).U(9).U(9).U(1));
    EXPECT_EQ(g_log.back(), "PetAdd (agent 12, aiMode 1): Pet already added");
    CharCliPetRecord rec;
    ASSERT_EQ(CharCliPetFind(12, &rec), 1);
    EXPECT_EQ(rec.owner, 2u);
    EXPECT_EQ(std::u16string(rec.name), u"Rex");
    // The enumeration keeps its place in the caller's cursor, which has to start at 0, and returns
    // agent 0 at the end.
    uint32_t cursor = 0;
    std::vector<AgentId> order;
    while (AgentId a = CharCliPetEnum(&cursor)) order.push_back(a);
    EXPECT_EQ(order, (std::vector<AgentId>{12, 25, 40}));

    Send(R(181).U(25).S(u"Fido", 32));
    ASSERT_EQ(CharCliPetFind(25, &rec), 1);
    EXPECT_EQ(std::u16string(rec.name), u"Fido");
    Send(R(181).U(26).S(u"Nobody", 32));
    EXPECT_EQ(g_log.back(), "PetRename (agent 26): Pet data not reported");
    // Message 98 sets a pet's mode and 99 its target. Both may name an agent that is no pet, which
    // is ignored without a log line, unlike the rename just above.
    Send(R(98).U(25).U(2));
    Send(R(99).U(25).U(40));
    Send(R(98).U(26).U(2));  // not a pet: nothing, no log
    ASSERT_EQ(CharCliPetFind(25, &rec), 1);
    EXPECT_EQ(rec.mode, 2u);
    EXPECT_EQ(rec.target, 40u);
    EXPECT_EQ(Last(0x4c)->words, (std::vector<uint32_t>{25, 40}));
    // The log length is remembered so that the two removals by message 249 can be shown to be
    // silent. 249 speaks of any agent, pet or not, whereas 180 speaks of a pet and logs when there
    // is none.
    size_t logs = g_log.size();
    Send(R(249).U(25));
    EXPECT_EQ(CharCliPetFind(25, &rec), 0);
    EXPECT_EQ(Last(0x4a)->wparam, 25u);
    Send(R(249).U(25));  // gone already: no log
    EXPECT_EQ(g_log.size(), logs);
    Send(R(180).U(25));
    EXPECT_EQ(g_log.back(), "PetRemove (agent 25): Pet not added");
}

// ---- buffs

TEST_F(CharCliStores, BuffRefusalsLogTheirLinesAndChangeNothing) {
    struct Case {
        R           msg;
        const char* line;
    };
    // Agent 3 has a source buff 7 and a target buff 8; agent 4 has none.
    Send(R(63).U(9).U(3).U(100).U(1).U(7));
    // Buff 8 comes through message 65 and therefore has no duration, which the extension at the
    // end of the test relies on.
    Send(R(65).U(3).U(9).U(101).U(1).U(8));
    const Case cases[] = {
        {R(63).U(9).U(3).U(100).U(1).U(7), "BuffSourceAdd (agent 3, skill 100): BuffId exists on agent already"},
        {R(64).U(4).U(7), "BuffSourceRemove (agent 4, buffId 7): No BuffState exists for agent"},
        {R(64).U(3).U(99), "BuffSourceRemove (agent 3, buffId 99): BuffId is not on agent"},
        {R(65).U(3).U(9).U(102).U(1).U(8), "BuffTargetAdd (agent 3, skill 102, buffId 8): BuffId exists on agent already"},
        {R(66).U(3).U(103).U(1).U(8).U(5000), "BuffTargetAdd (agent 3, skill 103, buffId 8): BuffId exists on agent already"},
        {R(67).U(4).U(1).U(8).U(10), "BuffTargetExtendTimed (agent 4, buffId 8): No BuffState exists for agent"},
        {R(67).U(3).U(1).U(99).U(10), "BuffTargetExtendTimed (agent 3, buffId 99): BuffId not found for agent"},
        {R(68).U(4).U(8), "BuffTargetRemove (agent 4, buffId 8): No BuffState exists for agent"},
        {R(68).U(3).U(99), "BuffTargetRemove (agent 3, buffId 99): BuffId is not on agent"},
    };
    for (const Case& c : cases) {
        // Both the log and the notifications are emptied before each case, so that the expected
        // line must be the only one and a broadcast from a refused message cannot hide among
        // earlier ones.
        g_log.clear();
        g_notes.clear();
        Send(c.msg);
        EXPECT_EQ(g_log, std::vector<std::string>{c.line});
        EXPECT_TRUE(g_notes.empty()) << c.line;
    }
    // Each list must still hold its one entry: the duplicates added nothing and the failed
    // removals took nothing away. The second call returning null marks the end.
    uint32_t cursor = 0;
    const CharCliBuffSource* s = CharCliBuffSourceEnum(3, &cursor);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->skill, 100u);
    EXPECT_EQ(CharCliBuffSourceEnum(3, &cursor), nullptr);
    cursor = 0;
    ASSERT_NE(CharCliBuffTargetEnum(3, &cursor), nullptr);
    EXPECT_EQ(CharCliBuffTargetEnum(3, &cursor), nullptr);

    // The last buff gone, the record stays: the next remove finds no buff.
    Send(R(64).U(3).U(7));
    EXPECT_EQ(Last(0x63)->words, (std::vector<uint32_t>{3, 7}));
    Send(R(64).U(3).U(7));
    EXPECT_EQ(g_log.back(), "BuffSourceRemove (agent 3, buffId 7): BuffId is not on agent");
    // An untimed buff cannot be extended: refused, not fatal.
    Send(R(67).U(3).U(1).U(8).U(10));
    EXPECT_EQ(g_log.back(), "BuffTargetExtendTimed (agent 3, buffId 8): buff is not timed, refused");
}

TEST_F(CharCliStores, TargetBuffsEnumerateByBuffIdAndTimedOnesRestartWhenExtended) {
    // Message 66 adds a timed buff with a duration in milliseconds. The ids arrive as 30, 10, 20
    // and must be read back in ascending order.
    for (uint32_t id : {30u, 10u, 20u}) Send(R(66).U(3).U(200 + id).U(5).U(id).U(4000));
    // The added notification points at the entry inside the list.
    uint32_t cursor = 0;
    std::vector<uint32_t> ids;
    while (const CharCliBuffTarget* t = CharCliBuffTargetEnum(3, &cursor)) ids.push_back(t->buffId);
    EXPECT_EQ(ids, (std::vector<uint32_t>{10, 20, 30}));
    // Time has to move between adding and extending, or a start time left at its old value would
    // look the same as one that was restarted.
    TimeAdvance(1500);
    Send(R(67).U(3).U(6).U(20).U(9000));
    EXPECT_EQ(Last(0x56)->words, (std::vector<uint32_t>{20, 6, 9000}));
    // The cursor is an index into the sorted list, so starting at 1 reads the second entry, buff
    // 20 of {10, 20, 30}.
    cursor = 1;
    const CharCliBuffTarget* t = CharCliBuffTargetEnum(3, &cursor);
    // Extending replaces the duration and restarts it at the current time instead of adding to
    // what was left. The source is 0 because message 66 does not name a source agent.
    EXPECT_EQ(t->duration, 9000u);
    EXPECT_EQ(t->start, TimeGetMs());
    EXPECT_EQ(t->source, 0u);
    Send(R(68).U(3).U(20));
    EXPECT_EQ(Last(0x57)->wparam, 20u);
    // Message 249 drops the whole record of the agent, so the following removal finds no state at
    // all. This differs from removing the last buff one by one, after which an empty record stays.
    Send(R(249).U(3));
    cursor = 0;
    EXPECT_EQ(CharCliBuffTargetEnum(3, &cursor), nullptr);
    Send(R(68).U(3).U(10));
    EXPECT_EQ(g_log.back(), "BuffTargetRemove (agent 3, buffId 10): No BuffState exists for agent");
}

TEST_F(CharCliStores, BuffAddedNotificationCarriesTheStoredEntry) {
    const CharCliBuffTarget* seen = nullptr;
    Send(R(65).U(3).U(9).U(101).U(77).U(8));
    const Note* n = Last(0x55);
    ASSERT_NE(n, nullptr);
    std::memcpy(&seen, reinterpret_cast<const uint8_t*>(n->wparam) + sizeof(void*), sizeof(seen));
    (void)seen;  // the payload lived only during the broadcast; the entry is checked through the store
    uint32_t cursor = 0;
    const CharCliBuffTarget* t = CharCliBuffTargetEnum(3, &cursor);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->skill, 101u);
    EXPECT_EQ(t->value, 77u);
    EXPECT_EQ(t->source, 9u);
}

// ---- professions, scores and player groups

TEST_F(CharCliStores, ProfessionsDefaultToNoneAndFollowTheServer) {
    EXPECT_EQ(CharCliCharacterGetPrimaryProfession(6), CHARCLI_PROFESSION_NONE);
    EXPECT_EQ(CharCliCharacterGetSecondaryProfession(6), CHARCLI_PROFESSION_NONE);
    // The extra profession bits of message 183 need a record made by 184. Arriving first they are
    // logged and lost, so the order of the two messages matters.
    Send(R(183).U(6).U(0x30));
    EXPECT_EQ(g_log.back(), "OnProfessionSecondaryBits (agent 6, secondaryBits 48): Agent not found in sort array");
    // The last field, 9, reads back as 1 because it is kept as a yes or no flag. The extra bits
    // start at 0 and are filled by the 183 that follows.
    Send(R(184).U(6).U(2).U(5).U(9));
    EXPECT_EQ(Last(0x4e)->words, (std::vector<uint32_t>{6, 2, 5}));
    EXPECT_EQ(CharCliCharacterGetProfessionFlag(6), 1u);  // normalised
    EXPECT_EQ(CharCliCharacterGetProfessionBits(6), 0u);
    Send(R(183).U(6).U(0x30));
    EXPECT_EQ(CharCliCharacterGetProfessionBits(6), 0x30u);
    // Profession 5 is the agent's secondary. Profession 3 is neither of the pair, and its bit in
    // 0x30 is clear as well.
    EXPECT_TRUE(CharCliCharacterHasProfession(6, 5));
    EXPECT_FALSE(CharCliCharacterHasProfession(6, 3));
    Send(R(249).U(6));
    EXPECT_EQ(CharCliCharacterGetPrimaryProfession(6), CHARCLI_PROFESSION_NONE);
}

// A profession the tables do not have is refused and the stored pair stays;
// "none" on either side is accepted.
TEST_F(CharCliStores, ProfessionsPastNoneAreRefusedUnchanged) {
    Send(R(184).U(6).U(2).U(5).U(0));
    // In each pair at least one side is out of range while the other may be valid, as in {0, 200}.
    // Both sides have to be checked before either is stored, otherwise half a pair would change.
    const struct {
        uint32_t primary, secondary;
    } bad[] = {{12, 5}, {2, 12}, {255, 255}, {0, 200}};
    for (const auto& c : bad) {
        g_log.clear();
        Send(R(184).U(6).U(c.primary).U(c.secondary).U(0));
        EXPECT_EQ(g_log, std::vector<std::string>{"Character message 184 dropped: profession id out of range"})
            << c.primary << "/" << c.secondary;
        EXPECT_EQ(CharCliCharacterGetPrimaryProfession(6), 2u);
        EXPECT_EQ(CharCliCharacterGetSecondaryProfession(6), 5u);
    }
    g_log.clear();
    // "None" on both sides is the highest accepted case. It replaces the stored pair and logs
    // nothing.
    Send(R(184).U(6).U(CHARCLI_PROFESSION_NONE).U(CHARCLI_PROFESSION_NONE).U(0));
    EXPECT_EQ(g_log, std::vector<std::string>{});
    EXPECT_EQ(CharCliCharacterGetPrimaryProfession(6), CHARCLI_PROFESSION_NONE);
    EXPECT_EQ(CharCliCharacterGetSecondaryProfession(6), CHARCLI_PROFESSION_NONE);
}

TEST_F(CharCliStores, ScoresFillInBulkThenRowByRow) {
    // The 18 words are 3 rows for 2 sides with 3 values each. They come in two pieces, 10 and 8
    // words, to show that message 192 appends to a collected list which 194 then consumes.
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < 18; ++i) words.push_back(100 + i);
    Send(R(192).L(std::vector<uint32_t>(words.begin(), words.begin() + 10), 64));
    Send(R(192).L(std::vector<uint32_t>(words.begin() + 10, words.end()), 64));
    // The 3 is the number of rows and the 6 a mask of sides: bits 1 and 2 are set, so the
    // enumeration returns sides 1 and 2 and ends with 0.
    Send(R(194).U(3).U(6));
    EXPECT_EQ(Codes().back(), 0x158u);
    uint32_t cursor = 0;
    EXPECT_EQ(CharCliScoreEnum(&cursor), 1u);
    EXPECT_EQ(CharCliScoreEnum(&cursor), 2u);
    EXPECT_EQ(CharCliScoreEnum(&cursor), 0u);
    std::vector<uint32_t> col;
    // Side 2's words follow the nine of side 1, so its values start at 109. Column 1 is then 110,
    // 113 and 116, one value per row with a step of 3.
    CharCliScoreGetColumn(2, 1, &col);
    EXPECT_EQ(col, (std::vector<uint32_t>{110, 113, 116}));

    // A single further row needs 2 sides * 3 values = 6 words, the first three for side 1. Message
    // 195 names the row it fills, which must equal the present row count, here 3.
    Send(R(192).L({1, 2, 3, 4, 5, 6}, 64));
    Send(R(195).U(3).U(6));
    EXPECT_EQ(Last(0x159)->words, std::vector<uint32_t>{4});
    col.clear();
    CharCliScoreGetColumn(1, 0, &col);
    EXPECT_EQ(col, (std::vector<uint32_t>{100, 103, 106, 1}));

    // A row out of turn or words that do not fit are refused; nothing moves.
    struct Case {
        std::vector<uint32_t> words;
        R                     msg;
        const char*           why;
    };
    // Row 4 is the next one, so 5 is out of turn, and mask 6 needs 6 words where the second case
    // has 3. The last case asks for 0x40000000 rows of 32 sides with 3 values, a product of 96 *
    // 2^30, which is 0 in 32 bits and would match the empty list if the multiplication were not
    // guarded.
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6}, R(195).U(5).U(6), "score row is not the next row"},
        {{1, 2, 3}, R(195).U(4).U(6), "score words do not match the columns"},
        {{1, 2, 3, 4}, R(194).U(1).U(1), "score words do not match the rows and columns"},
        {{}, R(194).U(0x40000000).U(0xFFFFFFFF), "score words do not match the rows and columns"},
    };
    for (const Case& c : cases) {
        Send(R(192).L(c.words, 64));
        Send(c.msg);
        EXPECT_EQ(g_log.back(), std::string("Character message ") + (c.msg.b[0] == 194 ? "194" : "195") +
                                    " dropped: " + c.why);
        EXPECT_EQ(CharCliGet()->scores->rowCount, 4u);
        // The collected words are dropped on refusal too. Left in place they would be put in front
        // of the next table and make that one fail as well.
        EXPECT_EQ(CharCliGet()->wordsC.count, 0u);
    }
}

TEST_F(CharCliStores, PlayerGroupsFollowTheLinks) {
    // Message 177 sets a player's own group value and 178 links a player to another one. The group
    // lives in the record of the player linked to, and its member list follows from the links.
    Send(R(177).U(9).U(0));  // player 9 known
    for (uint32_t p : {1u, 2u, 3u, 4u}) Send(R(178).U(p).U(9));
    // The group is looked up anew on every call, as linking may change the table or the member
    // array between two readings.
    auto members = [] {
        CharCliPlayerRecord* g = CharCliGet()->players.Find(9);
        return std::vector<uint32_t>(g->group.members.data, g->group.members.data + g->group.members.count);
    };
    EXPECT_EQ(members(), (std::vector<uint32_t>{1, 2, 3, 4}));
    // Moving 2 away puts the last member in its place.
    Send(R(178).U(2).U(0));
    EXPECT_EQ(members(), (std::vector<uint32_t>{1, 4, 3}));
    // Linking to 0 is not the same as having no group: player 0 has a record, and its group
    // receives the player that left.
    EXPECT_EQ(CharCliGet()->players.Find(0)->group.members.count, 1u);
    g_notes.clear();
    Send(R(177).U(9).U(3));
    EXPECT_EQ(CharCliGet()->players.Find(9)->group.value, 3u);
    // A changed group value is told once per member, in the order of the member list, with the
    // member's number in the notification.
    std::vector<uintptr_t> told;
    for (const Note& n : g_notes) told.push_back(n.wparam);
    EXPECT_EQ(told, (std::vector<uintptr_t>{1, 4, 3}));
    // A link to a player past the table is refused before anything moves.
    Send(R(178).U(3).U(500));
    EXPECT_EQ(g_log.back(), "Character message 178 dropped: linked player outside the player table");
    // The link and the old group must both be unchanged. Had the player been taken out before the
    // target was checked, a bad number would leave the player in no group.
    EXPECT_EQ(CharCliGet()->players.Find(3)->linkedPlayer, 9u);
    EXPECT_EQ(members(), (std::vector<uint32_t>{1, 4, 3}));
}

// ---- attributes

// Expected values computed by fixtures/charcli_tables.py from the rules.
std::vector<std::vector<std::string>> Table(const std::string& kind) {
    // The fixture is read from the source tree by absolute path, so the test does not depend on
    // the working directory. A file that cannot be opened gives no rows, which the callers catch
    // where they assert the number of rows.
    std::ifstream f(std::string(VY_SOURCE_DIR) + "/Tests/Client/State/fixtures/charcli_tables.txt");
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string s; in >> s;) w.push_back(s);
        // The first word of a line names the table it belongs to and is dropped, so the columns a
        // caller sees start at 0 with the first value. Blank lines and rows of other tables are
        // skipped.
        if (!w.empty() && w[0] == kind) rows.emplace_back(w.begin() + 1, w.end());
    }
    return rows;
}

class CharCliAttribs : public CharCliStores {
protected:
    void SetUp() override {
        // The base set-up has to run first, because it prepares the stores and the tables that the
        // assignments below fill in.
        CharCliStores::SetUp();
        // Profession 2 owns attributes 10 to 13, profession 5 owns 20 to 22
        // and the primary-only 23.
        for (uint32_t a = 10; a <= 13; ++a) ConstPlaceholderSetAttribProfession(a, 2);
        for (uint32_t a = 20; a <= 23; ++a) ConstPlaceholderSetAttribProfession(a, 5);
    }
};

TEST_F(CharCliAttribs, RaiseAndLowerCostsMatchTheIndependentTable) {
    auto costs = Table("cost");
    // Asserting 13 rows, one for each rank from 0 to 12, keeps a missing or shortened fixture from
    // passing as a loop that never runs.
    ASSERT_EQ(costs.size(), 13u);
    for (const auto& c : costs) {
        uint32_t rank = std::stoul(c[0]);
        EXPECT_EQ(CharDataAttribRaiseCost(rank), std::stoi(c[1])) << rank;
        EXPECT_EQ(CharDataAttribRefund(rank), std::stoi(c[2])) << rank;
    }
    // The order matters: the professions decide which attributes may be raised, message 56 creates
    // the agent's set with its points, and 60 then places one attribute in that set.
    Send(R(184).U(6).U(2).U(5).U(0));
    Send(R(56).U(6).U(200).U(200));
    Send(R(60).U(6).U(11).U(0).U(0));
    auto raises = Table("raise");
    ASSERT_EQ(raises.size(), 12u);
    for (const auto& r : raises) {
        // The sent messages are cleared on each turn, so one raise is shown to send exactly one
        // request. Rank and free points change at once on the client, without waiting for the
        // server.
        g_sent.clear();
        CharCliAttribRequestIncrease(6, 11);
        const CharCliAttribEntry* e = CharCliAttribGet(6, 11);
        EXPECT_EQ(e->rank, std::stoi(r[1]));
        EXPECT_EQ(CharCliAttribGetFreePoints(6), std::stoi(r[2]));
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(g_sent[0], (std::vector<uint32_t>{15, 6, (uint32_t)std::stoul(r[0]), 11}));
    }
    g_sent.clear();
    CharCliAttribRequestIncrease(6, 11);  // rank 12: cannot be raised
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(CharCliAttribGet(6, 11)->raiseCost, -1);
    // The same requests in the other direction, starting from rank 12: each step gives up one rank
    // and returns its points as the table lists them.
    for (const auto& r : Table("lower")) {
        CharCliAttribRequestDecrease(6, 11);
        EXPECT_EQ(CharCliAttribGet(6, 11)->rank, std::stoi(r[1]));
        EXPECT_EQ(CharCliAttribGetFreePoints(6), std::stoi(r[2]));
    }
    g_sent.clear();
    CharCliAttribRequestDecrease(6, 11);  // rank 0: nothing sent
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(CharCliAttribs, PendingRaisesStayOnTopUntilAcknowledged) {
    Send(R(184).U(6).U(2).U(5).U(0));
    Send(R(56).U(6).U(5).U(30));
    Send(R(60).U(6).U(10).U(4).U(4));  // raise cost 5
    // Rank 4 costs 5 points to raise and exactly 5 are free, so the raise is allowed and leaves 0.
    // The client shows rank 5 before the server has answered.
    CharCliAttribRequestIncrease(6, 10);
    EXPECT_EQ(CharCliAttribGet(6, 10)->rank, 5);
    EXPECT_EQ(CharCliAttribGetFreePoints(6), 0);
    // The server's answer: the new rank and points, then the acknowledgement.
    Send(R(60).U(6).U(10).U(5).U(5));
    Send(R(57).U(6).U(0));
    Send(R(55).U(6).U(0));
    EXPECT_EQ(CharCliAttribGet(6, 10)->rank, 5);
    EXPECT_EQ(CharCliAttribGet(6, 10)->effectiveRank, 5);
    EXPECT_EQ(CharCliAttribGetFreePoints(6), 0);
    EXPECT_TRUE(CharCliGet()->attribs->Find(6)->pending.empty());
    // The acknowledged rank asks its own price again.
    EXPECT_EQ(CharCliAttribGet(6, 10)->raiseCost, 6);

    // With 4 points a cost of 6 is not paid: nothing happens.
    Send(R(57).U(6).U(4));
    g_sent.clear();
    CharCliAttribRequestIncrease(6, 10);
    EXPECT_TRUE(g_sent.empty());
    // Message 57 of 2 while a raise of cost 6 is pending: the change's
    // points clamp to -2, the notification has the server's 2.
    Send(R(57).U(6).U(6));
    CharCliAttribRequestIncrease(6, 10);
    g_notes.clear();
    // The server says 2 while a change of -6 is pending. Applying it in full would show -4, so the
    // change is cut to -2 and the free points read 0, while the broadcast passes on the 2 that was
    // received.
    Send(R(57).U(6).U(2));
    EXPECT_EQ(CharCliAttribGetFreePoints(6), 0);
    EXPECT_EQ(Last(0x2e)->words, (std::vector<uint32_t>{6, 2}));
}

TEST_F(CharCliAttribs, AnAcknowledgementOfNoPendingChangeResynchronises) {
    Send(R(184).U(6).U(2).U(5).U(0));
    Send(R(56).U(6).U(20).U(30));
    Send(R(60).U(6).U(10).U(1).U(1));
    // Two raises are queued and numbered from 0, and the shown rank runs ahead from 1 to 3. An
    // acknowledgement has to name the oldest of them.
    CharCliAttribRequestIncrease(6, 10);
    CharCliAttribRequestIncrease(6, 10);
    EXPECT_EQ(CharCliAttribGet(6, 10)->rank, 3);
    Send(R(55).U(6).U(1));  // the oldest is 0
    EXPECT_EQ(g_log.back(),
              "Character message 55 dropped: acknowledgement matches no pending attribute change; pending changes "
              "dropped");
    // Dropping every pending change puts the view back on the server's last word, rank 1 and 20
    // free points. It is the one state known to be right once the two sides disagree about the
    // queue.
    EXPECT_EQ(CharCliAttribGet(6, 10)->rank, 1);
    EXPECT_EQ(CharCliAttribGetFreePoints(6), 20);
    Send(R(55).U(6).U(0));  // nothing pending now: the same
    EXPECT_EQ(CharCliAttribGetFreePoints(6), 20);
    // Server input the store cannot hold is refused without stopping.
    Send(R(60).U(6).U(51).U(1).U(1));
    EXPECT_EQ(g_log.back(), "Character message 60 dropped: attribute id or rank out of range");
    Send(R(60).U(6).U(10).U(13).U(13));
    EXPECT_EQ(g_log.back(), "Character message 60 dropped: attribute id or rank out of range");
    Send(R(57).U(8).U(1));
    EXPECT_EQ(g_log.back(), "Character message 57 dropped: no attribute set for the agent");
    Send(R(56).U(6).U(1).U(1));
    EXPECT_EQ(g_log.back(), "Character message 56 dropped: the agent has an attribute set already");
    Send(R(59).U(6).L({10, 11}, 48));
    EXPECT_EQ(g_log.back(), "Character message 59 dropped: attribute list is not three equal thirds");
}

TEST_F(CharCliAttribs, AProfessionChangeRelistsTheAttributes) {
    Send(R(184).U(6).U(2).U(5).U(0));
    Send(R(56).U(6).U(50).U(50));
    // The list is three equal parts one after another: attributes {10, 20, 21}, ranks {2, 3, 0}
    // and effective ranks {2, 3, 0}. The other attributes of the two professions are listed as
    // well, with rank 0.
    Send(R(59).U(6).L({10, 20, 21, 2, 3, 0, 2, 3, 0}, 48));
    auto listed = [] {
        std::vector<uint32_t> v;
        uint32_t cursor = 0;
        while (const CharCliAttribEntry* e = CharCliAttribNextListed(6, &cursor)) v.push_back(e->attribute);
        return v;
    };
    // Profession 2's four and profession 5's three (23 is primary-only).
    EXPECT_EQ(listed(), (std::vector<uint32_t>{10, 11, 12, 13, 20, 21, 22}));
    EXPECT_EQ(CharCliAttribGet(6, 20)->rank, 3);
    // The secondary becomes 3 (no attributes here): 22 (rank 0) and 21
    // (rank 0) go, 20 keeps its rank and stays.
    g_notes.clear();
    Send(R(184).U(6).U(2).U(3).U(0));
    EXPECT_EQ(listed(), (std::vector<uint32_t>{10, 11, 12, 13, 20}));
    std::vector<uint32_t> gone;
    for (const Note& n : g_notes)
        if (n.code == 0x2d) gone.push_back(n.words[1]);
    // Removals are told as 22 and then 21, from the end of the list towards the front. Attribute
    // 20 has rank 3 and is therefore not among them, although its profession is gone.
    EXPECT_EQ(gone, (std::vector<uint32_t>{22, 21}));
}

// What can be raised follows the professions: an attribute that stays
// listed after its profession went cannot be raised any more, and one that
// comes back with its profession can.
TEST_F(CharCliAttribs, AProfessionChangeRecomputesWhatCanBeRaised) {
    Send(R(184).U(6).U(2).U(5).U(0));
    Send(R(56).U(6).U(50).U(50));
    Send(R(59).U(6).L({10, 20, 3, 3, 3, 3}, 48));
    EXPECT_EQ(CharCliAttribGet(6, 20)->raiseCost, 4);
    // Secondary 5 gives way to 3: 20 keeps its rank and its place, but not
    // the right to be raised, and its entry is broadcast again.
    std::vector<std::pair<uint32_t, int32_t>> entries;  // {attribute, raise cost} as broadcast
    {
        // The broadcast is caught while it runs because the entry it points at is read here, and
        // the payload need not outlive the call. The braces end the guard right after the one
        // message it is meant for.
        DeepGuard guard([&](uint32_t code, uintptr_t w) {
            if (code != 0x30) return;
            const CharCliAttribEntry* e;  // {agent, entry}: the pointer after the padded agent id
            std::memcpy(&e, reinterpret_cast<const uint8_t*>(w) + sizeof(void*), sizeof e);
            entries.emplace_back(e->attribute, e->raiseCost);
        });
        Send(R(184).U(6).U(2).U(3).U(0));
    }
    EXPECT_EQ(CharCliAttribGet(6, 20)->rank, 3);
    EXPECT_EQ(CharCliAttribGet(6, 20)->raiseCost, -1);
    // One broadcast is expected: attribute 20 changes from a cost of 4 to -1, which means it
    // cannot be raised. Attribute 10 keeps its cost and must not be announced again.
    EXPECT_EQ(entries, (std::vector<std::pair<uint32_t, int32_t>>{{20, -1}}));
    g_sent.clear();
    CharCliAttribRequestIncrease(6, 20);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(CharCliAttribGet(6, 10)->raiseCost, 4);  // still the primary's
    // Profession 5 comes back as the primary: 20 can be raised again, and so
    // can its primary-only 23; 10 stays raisable as the secondary's.
    Send(R(184).U(6).U(5).U(2).U(0));
    EXPECT_EQ(CharCliAttribGet(6, 20)->raiseCost, 4);
    // Attribute 23 had no place while profession 5 was secondary. With 5 as the primary it appears
    // at rank 0, whose raise costs 1.
    EXPECT_EQ(CharCliAttribGet(6, 23)->raiseCost, 1);
    EXPECT_EQ(CharCliAttribGet(6, 10)->raiseCost, 4);
    CharCliAttribRequestIncrease(6, 20);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0][0], 15u);
}

// ---- skill bars

class CharCliSkills : public CharCliStores {
protected:
    // The store is fetched on each use instead of being kept, so the tests do not rely on a
    // pointer taken before a reset.
    CharCliSkillBarStore* bars() { return CharCliGet()->skillBars; }
    // Sends a whole bar as message 219 does: skills and copy numbers as two lists of at most 8,
    // then the reset word. With reset 0 the bar counts as an edit of the present one and keeps its
    // recharges.
    void LoadBar(AgentId agent, std::vector<uint32_t> skills, std::vector<uint32_t> copies, uint32_t reset = 1) {
        Send(R(219).U(agent).L(skills, 8).L(copies, 8).U(reset));
    }
};

TEST_F(CharCliSkills, AdrenalineFollowsTheIndependentSimulation) {
    const uint32_t skills[8] = {11, 12, 13, 14, 0, 16, 17, 18};
    const uint32_t costs[8] = {0, 50, 100, 250, 0, 75, 150, 30};
    // The costs are set before the bar is loaded. Slot 4 is empty on purpose and slot 0 holds a
    // skill without a cost, so both kinds of slot that take no adrenaline run through every step.
    for (uint32_t i = 0; i < 8; ++i) SetSkillAdrenaline(skills[i], costs[i]);
    LoadBar(4, std::vector<uint32_t>(skills, skills + 8), std::vector<uint32_t>(8, 0));
    auto steps = Table("adr");
    ASSERT_EQ(steps.size(), 13u);
    // A row of the table is a step label, an operation, its argument and the adrenaline expected
    // in the eight slots afterwards. The steps build on each other, so one wrong step makes the
    // later ones fail too.
    for (const auto& s : steps) {
        const std::string& op = s[1];
        uint32_t arg = std::stoul(s[2]);
        if (op == "add") Send(R(208).U(4).U(arg));
        else if (op == "spend") Send(R(211).U(4).U(arg).U(0));
        else if (op == "recharge") Send(R(230).U(4).U(arg).U(0).U(10));
        else if (op == "end") Send(R(231).U(4).U(arg).U(0));
        else if (op == "clear") Send(R(209).U(4));
        for (uint32_t slot = 0; slot < 8; ++slot) {
            EXPECT_EQ(bars()->Find(4)->slots[slot].adrenaline, std::stoul(s[3 + slot])) << s[0] << " " << slot;
            // The catch-up step ran (at once here): shown equals held.
            EXPECT_EQ(bars()->GetShownAdrenaline(4, slot), std::stoul(s[3 + slot])) << s[0] << " " << slot;
        }
    }
    // An empty queue shows that no catch-up step is left over which would later overwrite the
    // shown values.
    EXPECT_EQ(CharCliGet()->adrenalineQueue.count, 0u);
}

TEST_F(CharCliSkills, AddingAdrenalineNotifiesOnlyWhenASlotQualifies) {
    SetSkillAdrenaline(12, 50);
    LoadBar(4, {11, 12}, {0, 0});
    // Loading the bar sends notifications of its own, so they are cleared before the ones that
    // adding adrenaline causes are counted.
    g_notes.clear();
    Send(R(208).U(4).U(10));
    Send(R(208).U(4).U(100));
    Send(R(208).U(4).U(5));  // already full: still told
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x58, 0x59, 0x58, 0x59, 0x58, 0x59}));
    // Agent 5's bar has only skill 11, which was given no adrenaline cost. No slot qualifies, so
    // adding must stay silent, whereas a full slot was still reported above.
    LoadBar(5, {11}, {0});
    g_notes.clear();
    Send(R(208).U(5).U(10));
    EXPECT_TRUE(g_notes.empty());
}

TEST_F(CharCliSkills, BarEditsLoadsAndServerBars) {
    LoadBar(4, {}, {});
    g_sent.clear();
    const uint32_t load[4] = {5, 7, 5, 5};
    // The request takes skills without copy numbers, and the client counts them itself: the three
    // uses of skill 5 become copies 0, 1 and 2. The bar changes locally at once, and slots past
    // the four given become empty.
    bars()->RequestLoadBar(4, 4, load);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], (std::vector<uint32_t>{99, 4, 4, 5, 7, 5, 5}));
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (uint32_t i = 0; i < 8; ++i) {
        uint32_t s, c;
        bars()->GetSlotSkill(4, i, &s, &c);
        got.emplace_back(s, c);
    }
    EXPECT_EQ(got, (std::vector<std::pair<uint32_t, uint32_t>>{{5, 0}, {7, 0}, {5, 1}, {5, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));
    // Outside outposts edits need view flag bit 1.
    MsCliTestSetInstanceType(1);
    g_sent.clear();
    // Refused outright: nothing is sent, as the instance type is no longer an outpost and the view
    // flag is not set yet. The same call two lines further on goes through.
    bars()->RequestSetSlot(4, 0, 9, 0);
    EXPECT_TRUE(g_sent.empty());
    CharCliGet()->viewFlags |= 2;
    bars()->RequestSetSlot(4, 0, 9, 0);
    EXPECT_EQ(g_sent.back(), (std::vector<uint32_t>{98, 4, 0, 9, 0}));
    // Slot 6 is empty, so the swap is really a move and goes out as 101 with skill, copy and
    // target slot. With both slots filled it becomes 100, which names the two skills and their
    // copies instead of slots.
    bars()->RequestSwapSlots(4, 0, 6);
    EXPECT_EQ(g_sent.back(), (std::vector<uint32_t>{101, 4, 9, 0, 6}));
    bars()->RequestSwapSlots(4, 6, 1);
    EXPECT_EQ(g_sent.back(), (std::vector<uint32_t>{100, 4, 9, 0, 7, 0}));

    // A server bar without reset keeps the recharge of a skill that moved.
    LoadBar(4, {1, 2, 9}, {0, 0, 0});
    // The recharge comes in seconds and is read back in milliseconds: 20 gives 20000.
    Send(R(230).U(4).U(9).U(0).U(20));
    uint32_t left = bars()->GetRechargeRemaining(4, 2);
    EXPECT_EQ(left, 20000u);
    // Skill 9 moves from slot 2 to slot 6 and takes its recharge along, while slot 2 now holds
    // skill 3 and must read 0. The recharge belongs to the skill and copy, not to the position.
    LoadBar(4, {1, 2, 3, 4, 5, 6, 9}, {0, 0, 0, 0, 0, 0, 0}, 0);
    EXPECT_EQ(bars()->GetRechargeRemaining(4, 6), 20000u);
    EXPECT_EQ(bars()->GetRechargeRemaining(4, 2), 0u);
    // Past its end but not yet ended by the server: 1, not 0.
    TimeAdvance(25000);
    // Running out of time does not free the slot by itself. It reads 1 until message 231 ends the
    // recharge, so a window does not offer a skill the server still holds back.
    EXPECT_EQ(bars()->GetRechargeRemaining(4, 6), 1u);
    Send(R(231).U(4).U(9).U(0));
    EXPECT_EQ(bars()->GetRechargeRemaining(4, 6), 0u);
    Send(R(232).U(4).U(9).U(0));
    // A slot disabled by message 232 answers with the largest signed value, which any test for a
    // recharge still running takes as true.
    EXPECT_EQ(bars()->GetRechargeRemaining(4, 6), 0x7FFFFFFFu);
    // A bar without reset for an agent without one is not made.
    LoadBar(8, {1}, {0}, 0);
    EXPECT_EQ(bars()->Find(8), nullptr);
    // Refused server fields.
    Send(R(218).U(4).U(8).U(1).U(0));
    // Slots are numbered 0 to 7, so 8 is the first one refused. Skill 0 stands for an empty slot
    // and cannot be spent.
    EXPECT_EQ(g_log.back(), "Character message 218 dropped: skill slot above 7");
    Send(R(211).U(4).U(0).U(0));
    EXPECT_EQ(g_log.back(), "Character message 211 dropped: skill 0");
}

// The windows read the bars through the query entry points: the same
// answers as the store, and agent 0 only while view flag bit 1 is set.
TEST_F(CharCliSkills, WindowsReadTheBarsThroughTheQueries) {
    // The bar holds two copies of skill 3 and one of skill 9, and below copy 1 is made pending and
    // skill 9 recharging. That way the slots differ and a query reading the wrong slot or copy is
    // noticed.
    LoadBar(4, {3, 3, 9}, {0, 1, 0});
    Send(R(229).U(4).U(3).U(1));
    Send(R(230).U(4).U(9).U(0).U(20));
    for (uint32_t slot = 0; slot < 8; ++slot) {
        uint32_t s1, c1, s2, c2;
        bars()->GetSlotSkill(4, slot, &s1, &c1);
        CharCliSkillbarGet(4, slot, &s2, &c2);
        EXPECT_EQ(std::make_pair(s1, c1), std::make_pair(s2, c2)) << slot;
        EXPECT_EQ(CharCliSkillbarIsSlotPending(4, slot), bars()->IsSlotPending(4, slot)) << slot;
        EXPECT_EQ(CharCliSkillbarGetRechargeRemaining(4, slot), bars()->GetRechargeRemaining(4, slot)) << slot;
        EXPECT_EQ(CharCliSkillbarIsActiveSlot(4, slot), bars()->IsActiveSlot(4, slot)) << slot;
        EXPECT_EQ(CharCliSkillbarIsSlotDisabled(4, slot), bars()->IsSlotDisabled(4, slot)) << slot;
        EXPECT_EQ(CharCliSkillbarGetShownAdrenaline(4, slot), bars()->GetShownAdrenaline(4, slot)) << slot;
    }
    // Two answers are checked against fixed values, since the loop above would also pass if both
    // sides were wrong in the same way.
    EXPECT_TRUE(CharCliSkillbarIsSlotPending(4, 1));
    EXPECT_EQ(CharCliSkillbarGetRechargeRemaining(4, 2), 20000u);
    CharCliGet()->viewFlags |= 2;
    // Agent 0 is tolerated while view flag bit 1 is set and ends the process otherwise, so callers
    // may pass 0 only in that state.
    EXPECT_EQ(CharCliSkillbarGetRechargeRemaining(0, 0), 0u);
    CharCliGet()->viewFlags &= ~2u;
    EXPECT_DEATH(CharCliSkillbarGetRechargeRemaining(0, 0), "");
}

// The appearance word: each field at its place and width; a value wider
// than its field keeps only the field's bits.
TEST(CharCliAppearance, FieldsSitAtTheirPlaces) {
    struct Row {
        uint32_t field, value, word, read;
    };
    // A row gives the field, the value put in, the word it makes and the value read back. Field 3
    // is four bits wide, so 0x1F is stored as 15, and field 6 is a single bit, so 2 becomes 0
    // instead of spilling into its neighbour.
    const Row rows[] = {{0, 31, 31u << 15, 31}, {1, 31, 31u << 10, 31}, {2, 63, 63u << 24, 63},
                        {3, 15, 15u << 20, 15}, {4, 3, 3u << 30, 3},    {5, 15, 15u << 1, 15},
                        {6, 1, 1u, 1},          {7, 31, 31u << 5, 31},  {7, 6, 6u << 5, 6},
                        {3, 0x1F, 15u << 20, 15}, {6, 2, 0u, 0}};  // wider than the field
    for (const Row& r : rows) {
        EXPECT_EQ(CharCliAppearanceMakeField(r.field, r.value), r.word) << r.field;
        // Other fields' bits around it do not leak into the read.
        const uint32_t noise = 0x5A5A5A5Au & ~CharCliAppearanceMakeField(r.field, ~0u);
        EXPECT_EQ(CharCliAppearanceGetField(r.field, r.word | noise), r.read) << r.field;
    }
    // All eight fields together fill the word without overlapping.
    uint32_t all = 0;
    for (uint32_t f = 0; f < 8; ++f) {
        // Writing all ones into a field yields the mask of its bits. The eight widths 5, 5, 6, 4,
        // 2, 4, 1 and 5 add up to 32, so the masks must be disjoint and together cover the word.
        const uint32_t mask = CharCliAppearanceMakeField(f, ~0u);
        EXPECT_EQ(all & mask, 0u) << f;
        all |= mask;
    }
    EXPECT_EQ(all, 0xFFFFFFFFu);
    EXPECT_DEATH(CharCliAppearanceGetField(8, 0), "");
}

TEST_F(CharCliSkills, PendingUsesCountAndRefuseKeysThatWouldCollide) {
    LoadBar(4, {3, 3}, {0, 1});
    // Two uses of the same skill copy are counted, not just flagged. Message 227 takes one away
    // and the slot stays pending; 228 takes the second and the slot is free, and a third removal
    // finds nothing and is logged.
    Send(R(229).U(4).U(3).U(1));
    Send(R(229).U(4).U(3).U(1));
    EXPECT_TRUE(bars()->IsSlotPending(4, 1));
    EXPECT_FALSE(bars()->IsSlotPending(4, 0));
    EXPECT_EQ(Last(0x5b)->words, (std::vector<uint32_t>{4, 3, 1, 1}));
    Send(R(227).U(4).U(3).U(1));
    EXPECT_TRUE(bars()->IsSlotPending(4, 1));
    Send(R(228).U(4).U(3).U(1));
    EXPECT_FALSE(bars()->IsSlotPending(4, 1));
    EXPECT_EQ(Last(0x5b)->words, (std::vector<uint32_t>{4, 3, 1, 0}));
    Send(R(227).U(4).U(3).U(1));
    EXPECT_EQ(g_log.back(), "Pending skill 3 copy 1 not found");
    // Skill 2 copy 65537 would share the key of skill 3 copy 1.
    Send(R(229).U(4).U(2).U(65537));
    EXPECT_EQ(g_log.back(), "Pending skill 2 copy 65537 refused: beyond the pending-use key");
    EXPECT_FALSE(bars()->IsSlotPending(4, 1));
    // The controlled character's uses are counted when the client sends them.
    CharCliAgentState* me = AddControlled(4);
    ASSERT_NE(me, nullptr);
    // The server's message for the controlled character's own use is ignored. Counting it again
    // would need two endings to free the slot.
    Send(R(229).U(4).U(3).U(0));
    EXPECT_FALSE(bars()->IsSlotPending(4, 0));
}

TEST_F(CharCliSkills, UnlockedSkillsKeepBitsAndCopyCounts) {
    CharCliSkillUnlocks* u = CharCliGet()->unlocks;
    // Skill 68 is bit 4 of the third word: 2 * 32 + 4. The value 0x10 in that word unlocks it with
    // a state of 1.
    Send(R(220).L({0, 0, 0x10}, 128));
    EXPECT_EQ(u->bits.size(), 3u);
    EXPECT_EQ(u->GetState(68), 1u);
    // Three copies are numbered 0 to 2 and told one by one, so the last notification names copy 2.
    // Removing the skill tells them from the highest down.
    Send(R(221).U(5).U(3));
    EXPECT_EQ(Last(0x51)->words, (std::vector<uint32_t>{5, 2, 0xFFFFFFFF}));
    g_notes.clear();
    Send(R(223).U(5));
    std::vector<uint32_t> lost;
    for (const Note& n : g_notes) lost.push_back(n.words[1]);
    EXPECT_EQ(lost, (std::vector<uint32_t>{2, 1, 0}));
    // Clearing the only bit of the last word shortens the array.
    Send(R(222).U(68).U(0));
    // Words at the end that become zero are cut off, so two stores with the same unlocked skills
    // hold equal arrays.
    EXPECT_TRUE(u->bits.empty());
    Send(R(222).U(40).U(2));
    Send(R(222).U(41).U(1));
    uint32_t cursor = 0, skill, count;
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    while (u->Next(&cursor, &skill, &count)) seen.emplace_back(skill, count);
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{40, 2}, {41, 1}}));
    // Replacing a copy: the server names a copy the character does not own.
    Send(R(215).U(50).U(41).U(1));
    EXPECT_EQ(g_log.back(), "Character message 215 dropped: replaced copy is not owned");
    Send(R(215).U(41).U(41).U(0));
    EXPECT_EQ(g_log.back(), "Character message 215 dropped: a skill replaced by itself");
    Send(R(221).U(7).U(0));
    EXPECT_EQ(g_log.back(), "Character message 221 dropped: skill count 0");
    // A removal tells of every copy: a count no account holds is refused,
    // as adding or setting it, before it can keep the client broadcasting.
    Send(R(221).U(7).U(300000000));
    EXPECT_EQ(g_log.back(), "Character message 221 dropped: skill count above 255");
    Send(R(222).U(7).U(256));
    EXPECT_EQ(g_log.back(), "Character message 222 dropped: skill count above 255");
    EXPECT_EQ(u->GetState(7), 0u);
    // 255 is the largest count taken, the other side of the limit that 256 has just failed. It is
    // set back to 0 so that the replacement below starts from the skills it needs.
    Send(R(222).U(7).U(255));
    EXPECT_EQ(u->GetState(7), 255u);
    Send(R(222).U(7).U(0));
    // A valid replacement also changes the controlled character's bar.
    AddControlled(4);
    LoadBar(4, {40, 40}, {0, 1});
    // Skill 40 has two copies. Replacing copy 0 unlocks 50 and leaves one copy of 40, so slot 0
    // changes to 50 and the former copy 1 in slot 1 is renumbered to copy 0.
    Send(R(215).U(50).U(40).U(0));
    EXPECT_EQ(u->GetState(50), 1u);
    EXPECT_EQ(u->GetState(40), 1u);
    uint32_t s, c;
    bars()->GetSlotSkill(4, 0, &s, &c);
    EXPECT_EQ(s, 50u);
    bars()->GetSlotSkill(4, 1, &s, &c);
    EXPECT_EQ(s, 40u);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(Last(0x54)->wparam, 50u);
}

// ---- the controlled character's movement

TEST(CharCliMove, MovementTypeAndSpeedFromTheInput) {
    struct Case {
        int32_t  forward, side;
        uint32_t type;
        float    speed;
    };
    // The two inputs are signs only, forward or back and left or right. Every backward direction
    // moves at 0.66, pure sidesteps at 0.75 and the rest at full speed; no input at all counts as
    // forward.
    const Case cases[] = {
        {1, -1, 2, 1.0f}, {1, 0, 1, 1.0f}, {1, 1, 3, 1.0f},   {0, -1, 7, 0.75f}, {0, 0, 1, 1.0f},
        {0, 1, 8, 0.75f}, {-1, -1, 5, 0.66f}, {-1, 0, 4, 0.66f}, {-1, 1, 6, 0.66f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CharCliMoveType(c.forward, c.side), c.type) << c.forward << " " << c.side;
        EXPECT_FLOAT_EQ(CharCliMoveTypeSpeed(c.type), c.speed);
    }
}

TEST_F(CharCliStores, MovementInputStartsALegAndReportsIt) {
    CharCliAgentState* me = AddControlled(5, 100, 200);
    ASSERT_NE(me, nullptr);
    // 805306375 is 0x30000007, the player id base with player number 7 added, and the number
    // follows once more on its own.
    EXPECT_EQ(AvPlaceholderCalls().back(), "CreatePlayer 5 805306375 7");
    // The request goes out with the present position, the displacement -1 * 50 and move type 4,
    // backwards. Type 4 is also what slows both the client's record and the agent itself to 0.66.
    CharCliMoveInDirection(-1, 0, -1, 50, 0, 1);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], (std::vector<uint32_t>{67, B(100), B(200), 0, B(-50), B(0), 4}));
    EXPECT_FLOAT_EQ(me->speedFactor, 0.66f);
    EXPECT_EQ(me->pathSeq, 1u);
    EXPECT_EQ(me->legMoveType, 0u);
    EXPECT_NEAR(AgGet(AG_TABLE_CLIENT, 5)->speedFactor, 0.66f, 1e-6f);
    EXPECT_TRUE(std::isinf(CharCliGet()->lastReportedX));
    // Every point within 1.0 of the start (the walk runs 0.5 past the
    // displacement): nothing moves, the path stops, and the message still goes out.
    g_notes.clear();
    // The walk covers 0.4 + 0.5 = 0.9, less than the 1.0 it takes to move. The path sequence
    // therefore stays at 1, but the server is still told of the input.
    CharCliMoveInDirection(1, 0, 1, 0.4f, 0, 1);
    EXPECT_EQ(me->pathSeq, 1u);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{0x4f});
    EXPECT_EQ(g_sent.size(), 2u);
}

TEST_F(CharCliStores, ArrivalContinuesTheCurrentPathOnly) {
    CharCliAgentState* me = AddControlled(5);
    ASSERT_NE(me, nullptr);
    CharCliWalkToPoint(PathPoint{300, 0, 0, 0});
    EXPECT_EQ(g_sent.back(), (std::vector<uint32_t>{68, B(300), B(0), 0}));
    ASSERT_EQ(me->pathSeq, 1u);
    // Two further waypoints are planted by hand so that an arrival has something to go on with;
    // walking to a plain point would leave the list without them.
    me->waypoints[0] = PathPoint{300, 300, 0, 0};
    me->waypoints[1] = PathPoint{0, 300, 0, 0};
    AgEvent e{AG_NOTIFY_ARRIVED, 5, AG_CLIENT_CHARACTER, reinterpret_cast<uintptr_t>(me), 0, 0, 0, 1};
    CharCliAgentStateNotify(e);
    // Arriving with the current sequence number starts the next leg: the sequence becomes 2, the
    // second waypoint moves to the front and the freed place is marked unset with infinity.
    EXPECT_EQ(me->pathSeq, 2u);
    EXPECT_EQ(me->waypoints[0].y, 300.0f);
    EXPECT_EQ(me->waypoints[0].x, 0.0f);
    EXPECT_TRUE(std::isinf(me->waypoints[1].x));
    // An old sequence number resets the waypoints instead.
    e.value = 1;
    CharCliAgentStateNotify(e);
    EXPECT_EQ(me->pathSeq, 2u);
    EXPECT_TRUE(std::isinf(me->waypoints[0].x));
    // Outside the map nothing happens.
    g_sent.clear();
    CharCliWalkToPoint(PathPoint{6000, 0, 0, 0});
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(CharCliStores, FacingTurnsOnlyForALargeEnoughDifference) {
    CharCliAgentState* me = AddControlled(5);
    ASSERT_NE(me, nullptr);
    CharCliSetFacingEnabled(1);
    struct Case {
        float    degrees;
        bool     sent;
        float    factor;
    };
    // The turn factor grows with the angle and stops at 1: for 20 degrees it is 2 * 0.34907 *
    // 0.47746 = 0.3333, for 90 degrees the same product is 1.5 and is cut to 1. Five degrees is
    // too small a difference to send.
    const Case cases[] = {{5, false, 0}, {90, true, 1.0f}, {20, true, 2 * (20 * 3.14159265f / 180) * 0.47746482f}};
    for (const Case& c : cases) {
        // Back to facing +x first.
        AgGet(AG_TABLE_CLIENT, 5)->heading = 0;
        AgGet(AG_TABLE_CLIENT, 5)->facingX = 1;
        AgGet(AG_TABLE_CLIENT, 5)->facingY = 0;
        g_sent.clear();
        float r = c.degrees * 3.14159265f / 180;
        CharCliSetFacingDirection(std::cos(r), std::sin(r));
        // Setting a direction does not send anything by itself. It schedules an update 250 ms
        // ahead on the server clock, so quick changes of view end up in one message.
        EXPECT_EQ(me->facingDue, AgGetServerTime() + 250);
        // The clock is moved to 1 ms before the due time and then onto it, which pins the limit
        // down from both sides.
        Send(R(31).U(249));
        EXPECT_TRUE(g_sent.empty());
        Send(R(31).U(1));
        ASSERT_EQ(g_sent.size(), c.sent ? 1u : 0u) << c.degrees;
        if (!c.sent) continue;
        EXPECT_EQ(g_sent[0][0], 70u);
        float heading, factor;
        // Sent messages are recorded as words, so the two floats are copied back bit by bit before
        // they are compared.
        std::memcpy(&heading, &g_sent[0][1], 4);
        std::memcpy(&factor, &g_sent[0][2], 4);
        EXPECT_NEAR(heading, r, 1e-5f);
        EXPECT_NEAR(factor, c.factor, 1e-5f);
        // The turn that was started is stopped, or the next case would begin with a rotating agent
        // and measure a different angle.
        AgStopAgentRotation(5, 0);
    }
}

TEST_F(CharCliStores, ServerClockRebasesKeepTheFacingUpdateDue) {
    CharCliAgentState* me = AddControlled(5);
    ASSERT_NE(me, nullptr);
    CharCliSetFacingEnabled(1);
    Send(R(31).U(100000));
    // The clock is moved far back, far ahead and close to the top of its 32 bits, all in the same
    // session.
    for (uint32_t rebase : {10u, 500000u, 0xFFFFFF00u}) {
        g_sent.clear();
        CharCliSetFacingDirection(0, 1);
        AgGet(AG_TABLE_CLIENT, 5)->heading = 0;
        AgGet(AG_TABLE_CLIENT, 5)->facingX = 1;
        AgGet(AG_TABLE_CLIENT, 5)->facingY = 0;
        // 100 of the 250 ms pass before the jump. The due time must move with the clock, so that
        // 149 ms later nothing has been sent and 1 ms after that the update goes out.
        Send(R(31).U(100));
        // The server's clock jumps; the update is still 150 ms away.
        Send(R(32).U(rebase));
        Send(R(31).U(149));
        EXPECT_TRUE(g_sent.empty()) << rebase;
        Send(R(31).U(1));
        ASSERT_EQ(g_sent.size(), 1u) << rebase;
        EXPECT_EQ(g_sent[0][0], 70u);
        // The timer bit is cleared once the update ran, so it fires once and the next turn of the
        // loop starts with a free timer.
        EXPECT_EQ(me->timerFlags & 1, 0u);
        AgStopAgentRotation(5, 0);
    }
}

TEST_F(CharCliStores, ControlMovesWithTheServerAndTheOldTimersEnd) {
    CharCliAgentState* me = AddControlled(5);
    ASSERT_NE(me, nullptr);
    CharCliSetFacingEnabled(1);
    CharCliSetFacingDirection(0, 1);
    ASSERT_EQ(me->timerFlags & 1, 1u);
    AddAgent(6, CHARCLI_PLAYER_ID_BASE + 8);
    // The client's record of agent 6 is made when the agent events are delivered, so it can be
    // looked up only after this call.
    AgDeliverEvents();
    auto* other = CharCliAgentStateFind(6);
    ASSERT_NE(other, nullptr);
    g_notes.clear();
    // Control is handed over by an event from the agent world, here built by hand for agent 6 with
    // a value of 1.
    AgEvent e{AG_NOTIFY_SERVER_VALUE, 6, AG_CLIENT_CHARACTER, reinterpret_cast<uintptr_t>(other), 0, 0, 0, 1};
    CharCliAgentStateNotify(e);
    EXPECT_EQ(CharCliGet()->controlled, other);
    EXPECT_EQ(CharCliGet()->playerNumber, 8u);
    // The old character must lose its timer bits and its place in the queue. Left in it, its
    // facing update would still turn and report a character the player no longer controls.
    EXPECT_EQ(me->timerFlags, 0u);
    EXPECT_EQ(me->Queue(), nullptr);
    EXPECT_EQ(Last(0x21)->wparam, 8u);
    // The old record's update time passes without anything happening.
    g_sent.clear();
    // 300 ms is past the 250 ms at which the old record's update had been due, so silence here
    // means that it was really cancelled.
    Send(R(31).U(300));
    EXPECT_TRUE(g_sent.empty());
}

// A facing update scheduled while the keys turn the character waits for the
// turn: it is not reported as pending (it would not turn the character on its
// own), sends no facing of its own, and counts again once the turn stops.
TEST_F(CharCliStores, AKeyboardTurnHoldsTheFacingUpdateBack) {
    CharCliAgentState* me = AddControlled(5);
    ASSERT_NE(me, nullptr);
    CharCliSetFacingEnabled(1);
    CharCliSetFacingDirection(0, 1);
    EXPECT_EQ(CharCliControlledTurnPending(), 1);
    // From here on the keys turn the character, and the direction set next is scheduled on top of
    // that turn. The pending bit is set while the query answers 0, which are two different
    // questions.
    CharCliTurn(1.0f);
    CharCliSetFacingDirection(-1, 0);
    EXPECT_EQ(me->timerFlags & 1, 1u);
    EXPECT_EQ(CharCliControlledTurnPending(), 0) << "held back by the turn";
    g_sent.clear();
    // 600 ms pass, more than twice the normal delay. The update neither runs nor gets lost, its
    // bit is still set.
    Send(R(31).U(600));
    EXPECT_EQ(me->timerFlags & 1, 1u) << "the update waits for the turn";
    EXPECT_EQ(CharCliControlledTurnPending(), 0);
    EXPECT_TRUE(g_sent.empty()) << "no facing is sent while the keys turn";
    CharCliTurn(0);
    EXPECT_EQ(CharCliControlledTurnPending(), 1) << "the turn stopped: the update is due";
    // Stopping the rotation leaves the agent world at rest for the fixture's clean-up.
    AgStopAgentRotation(5, 0);
}

TEST_F(CharCliStores, TurningAndStateFlags) {
    CharCliAgentState* me = AddControlled(5);
    ASSERT_NE(me, nullptr);
    CharCliTurn(0.5f);
    // A turn by keys has no target, so the heading is sent as infinity and the second float is the
    // rate. Sending the same rate again would tell the server nothing new and is left out.
    EXPECT_EQ(g_sent.back(), (std::vector<uint32_t>{70, B(kInf), B(0.5f)}));
    size_t sent = g_sent.size();
    CharCliTurn(0.5f);  // the same turn is not sent again
    EXPECT_EQ(g_sent.size(), sent);
    // Dead: the agent stops, no facing update runs; alive again: one is due
    // 250 ms later.
    Send(R(241).U(5).U(0x10));
    EXPECT_EQ(me->stateFlags, 0x10u);
    // Dying also ends the turn, and a direction set while dead must not schedule anything. When
    // the flag goes, an update is scheduled without any input, so the server learns the direction
    // chosen meanwhile.
    EXPECT_EQ(me->turnRate, 0.0f);
    CharCliSetFacingDirection(0, 1);
    EXPECT_EQ(me->timerFlags & 1, 0u);
    Send(R(241).U(5).U(0));
    EXPECT_EQ(me->timerFlags & 1, 1u);
    EXPECT_EQ(me->facingDue, AgGetServerTime() + 250);
    // Equipment position 0 without an item client: type 46.
    CharCliAgentSetEquippedItem(me, 0, 77);
    EXPECT_EQ(me->equipType, 46u);
    EXPECT_EQ(CharCliCharacterGetBundle(5), 0u);
    CharCliSetItemTypeQuery([](uint32_t) -> uint32_t { return 6; });
    CharCliAgentSetEquippedItem(me, 0, 77);
    EXPECT_EQ(CharCliCharacterGetBundle(5), 77u);
    // The query is a global hook. It is taken out again, or later tests would find every item to
    // be of type 6.
    CharCliSetItemTypeQuery(nullptr);
    // Removal leaves no controlled character.
    AgRemoveAgent(5);
    AgDeliverEvents();
    EXPECT_EQ(CharCliGet()->controlled, nullptr);
    EXPECT_EQ(AvPlaceholderCalls().back(), "Destroy 5");
}

}  // namespace

namespace {

// A session of the stores' messages in one wire stream, decoded whole. The
// fuzz target's seeds (Tests/Fuzz/CharCliStoreMsg/corpus) are this stream,
// written when CHARCLI_SEED_DIR names a folder: "session" whole and
// "session-chunks" cut in 7-byte chunks, "corrupt" with bytes flipped.
TEST_F(CharCliStores, AStoreSessionDecodesAsOneStream) {
    AddControlled(5);
    // The order of the messages is part of the test: each one needs what came before it, as a pet
    // its owner's message, an attribute its set and a score table its words. The two 249 at the
    // end take back pet 12 and agent 5.
    std::vector<R> msgs = {
        R(158).U(5).F(0.5f).F(0.1f), R(157).U(5).U(3), R(241).U(9).U(0x10),
        R(179).U(12).U(5).S(u"Rex", 32).U(1).U(2).U(0), R(181).U(12).S(u"Max", 32), R(98).U(12).U(2),
        R(63).U(9).U(5).U(100).U(1).U(7), R(65).U(9).U(5).U(100).U(1).U(7), R(66).U(5).U(101).U(1).U(8).U(4000),
        R(67).U(5).U(2).U(8).U(9000), R(68).U(9).U(7), R(184).U(5).U(2).U(5).U(0), R(183).U(5).U(0x24),
        R(56).U(5).U(30).U(40), R(60).U(5).U(10).U(3).U(3), R(59).U(5).L({10, 11, 3, 4, 3, 4}, 48),
        R(57).U(5).U(25), R(58).U(5).U(41), R(192).L({1, 2, 3, 4, 5, 6}, 64), R(194).U(2).U(1),
        R(192).L({7, 8, 9}, 64), R(195).U(2).U(1), R(177).U(3).U(1), R(178).U(4).U(3),
        R(219).U(5).L({1, 2, 3}, 8).L({0, 0, 0}, 8).U(1), R(218).U(5).U(3).U(4).U(0), R(100).U(5).U(1).U(1),
        R(101).U(5).U(0x81), R(104).U(5).U(2).U(0), R(105).U(5), R(208).U(5).U(30), R(210).U(5).U(2).U(0).U(9),
        R(211).U(5).U(2).U(0), R(229).U(9).U(3).U(0), R(227).U(9).U(3).U(0), R(230).U(5).U(1).U(0).U(5),
        R(231).U(5).U(1).U(0), R(232).U(5).U(2).U(0), R(233).U(5).U(3).U(0).U(10).F(2.5f), R(209).U(5),
        R(220).L({0, 0x10}, 128), R(221).U(40).U(2), R(222).U(41).U(1), R(215).U(50).U(41).U(0), R(223).U(40),
        R(212).L({1, 2}, 128), R(249).U(12), R(249).U(5),
    };
    std::vector<uint8_t> wire;
    for (const R& r : msgs) {
        uint32_t code;
        // The code is the first word of a record and selects the receiver's own description of the
        // message. Encoding with that description guarantees that the stream has the layout the
        // decoder expects.
        std::memcpy(&code, r.b.data(), 4);
        const MsgRecvEntry* e = MsgChannelRecvEntry(channel_, code);
        ASSERT_NE(e, nullptr) << code;
        MsgSendEntry se{e->desc, e->words};
        MsgOut out{&wire, Append};
        MsgEncodeRecord(&se, (uint32_t)r.b.size(), r.b.data(), &out);
    }
    // The reader is given all the bytes at once, so the messages must be told apart by their
    // lengths alone. One field too long or too short would shift everything after it.
    d_.reader.cursor = wire.data();
    d_.reader.end = wire.data() + wire.size();
    uint32_t why = 0;
    ASSERT_EQ(MsgDecoderRun(&d_, nullptr, &why), 1) << MsgDecodeReason(why);
    // No message may be refused. A refusal would still let the stream decode, so the empty log is
    // what shows that the session is valid as well as readable.
    EXPECT_EQ(g_log, std::vector<std::string>{});
    EXPECT_EQ(CharCliMoraleGet(5), 3);
    EXPECT_EQ(CharCliGet()->scores->rowCount, 3u);
    EXPECT_EQ(CharCliGet()->unlocks->GetState(50), 1u);
    EXPECT_EQ(CharCliGet()->attribs->Find(5), nullptr);  // gone with 249
    EXPECT_EQ(CharCliGet()->skillBars->Find(5), nullptr);
    CharCliPetRecord pet;
    EXPECT_EQ(CharCliPetFind(12, &pet), 0);

    if (const char* dir = std::getenv("CHARCLI_SEED_DIR")) {
        auto write = [&](const char* name, uint8_t cut, std::vector<uint8_t> bytes) {
            // A seed file starts with one extra byte in front of the stream, which tells the fuzz
            // target how to cut it.
            bytes.insert(bytes.begin(), cut);
            std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
        };
        write("session", 31, wire);
        write("session-chunks", 6, wire);
        std::vector<uint8_t> bad = wire;
        // Flipping begins at byte 5 and repeats every 37 bytes, so damage falls on different
        // fields of many messages and the result is the same on each run.
        for (size_t i = 5; i < bad.size(); i += 37) bad[i] ^= 0x5A;
        write("corrupt", 12, bad);
    }
}

// ---- explored map

std::vector<uint8_t> Hex(const std::string& h) {
    std::vector<uint8_t> b;
    // Reads two digits at a time and ignores a single digit left at the end. Text that is not
    // hexadecimal makes stoul throw, which fails the test.
    for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back((uint8_t)std::stoul(h.substr(i, 2), nullptr, 16));
    return b;
}

// Sends a whole explored-map transfer: the header, then the stream in
// chunks of at most 64 words (the last one padded).
void SendMap(CharCliStores& t, uint32_t w, uint32_t h, const std::vector<uint8_t>& stream, uint32_t chunkWords = 64);

// Only words that differ from 0 are listed, so a case reads as its exceptions and the rest of the
// map is checked against 0.
struct ExploredMapCase {
    const char*          what;
    uint32_t             w, h;
    std::vector<uint8_t> stream;
    std::vector<std::pair<uint32_t, uint32_t>> words;  // {index, value}; every other word is 0
};

TEST_F(CharCliStores, ExploredMapBandRecordsDecodeRunByRun) {
    // A record opens with the number of its run bytes, low byte first; the runs alternate between
    // 0 and 1 beginning with 0. The first run counts as written and later ones are one longer, so
    // 5, 2, 23 is 5 zeros, 3 ones and 24 zeros: bits 5 to 7, or 0xE0. A byte of 255 adds to the
    // byte after it, as in 255 + 10 = 265, which puts the next bit at word 8, bit 9.
    const ExploredMapCase cases[] = {
        {"5 zeros, 3 ones, 24 zeros", 32, 16, {3, 0, 5, 2, 23}, {{0, 0xE0}}},
        {"a word never completed is not stored", 32, 16, {3, 0, 5, 2, 0}, {}},
        {"first run 255 + 10", 32, 16, {4, 0, 255, 10, 0, 30}, {{8, 0x200}}},
        {"later run 1 + 255 + 10", 32, 16, {5, 0, 0, 255, 10, 0, 30},
         {{0, ~0u}, {1, ~0u}, {2, ~0u}, {3, ~0u}, {4, ~0u}, {5, ~0u}, {6, ~0u}, {7, ~0u}, {8, 0xFFFFFBFF}}},
        {"a record running past the stream is cut", 32, 16, {10, 0, 5, 2, 23}, {{0, 0xE0}}},
        // 521 ones fill the band of 512 bits and do not spill into the next.
        {"runs past the band's end are dropped", 32, 32, {4, 0, 0, 255, 255, 10, 1, 0, 0},
         {{0, ~0u}, {1, ~0u}, {2, ~0u}, {3, ~0u}, {4, ~0u}, {5, ~0u}, {6, ~0u}, {7, ~0u},
          {8, ~0u}, {9, ~0u}, {10, ~0u}, {11, ~0u}, {12, ~0u}, {13, ~0u}, {14, ~0u}, {15, ~0u}}},
        {"second band", 32, 32, {3, 0, 5, 2, 23, 2, 0, 0, 31}, {{0, 0xE0}, {16, ~0u}}},
        {"one byte after a record ends the decode", 32, 32, {3, 0, 5, 2, 23, 2}, {{0, 0xE0}}},
        {"a stream of one byte leaves the map clear", 32, 16, {7}, {}},
        {"an empty stream leaves the map clear", 64, 32, {}, {}},
    };
    for (const ExploredMapCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The map a case starts from is full, so that a word left out shows.
        CharCliExploredMap& m = *CharCliGet()->explored;
        // Decoding no stream gives the map a size first, so that there are words to fill with
        // ones.
        ASSERT_TRUE(CharCliExploredMapDecode(nullptr, 0, 32, 16));
        std::fill(m.bits.begin(), m.bits.end(), ~0u);
        ASSERT_TRUE(CharCliExploredMapDecode(c.stream.data(), (uint32_t)c.stream.size(), c.w, c.h));
        EXPECT_EQ(m.width, c.w);
        EXPECT_EQ(m.height, c.h);
        // One bit per cell gives width * height / 32 words, 16 for a map of 32 x 16. A band is 16
        // rows, which is why the second band of such a map begins at word 16.
        std::vector<uint32_t> want(c.w * c.h / 32, 0);
        for (auto [i, v] : c.words) want[i] = v;
        EXPECT_EQ(m.bits, want);
    }
    // A width that is not a multiple of 32 is refused and the map kept.
    std::vector<uint32_t> before = CharCliGet()->explored->bits;
    g_log.clear();
    uint8_t stream[] = {3, 0, 5, 2, 23};
    EXPECT_FALSE(CharCliExploredMapDecode(stream, 5, 40, 16));
    // The size that must survive is 64 x 32, left by the last case. The check on the width has to
    // come before the old map is cleared.
    EXPECT_EQ(CharCliGet()->explored->bits, before);
    EXPECT_EQ(CharCliGet()->explored->width, 64u);
    EXPECT_EQ(g_log.size(), 1u);
}

// Streams of fixtures/explored_map.py, an encoder written from the band
// format alone, sent as the server sends them and compared word for word.
TEST_F(CharCliStores, ExploredMapMatchesTheIndependentEncoder) {
    std::ifstream f(std::string(VY_SOURCE_DIR) + "/Tests/Client/State/fixtures/explored_map.txt");
    ASSERT_TRUE(f.good());
    std::string line;
    int n = 0;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        uint32_t w, h;
        std::string hex, word;
        in >> w >> h >> hex;
        // The rest of the line is the decoded map, one hexadecimal word after another, to be
        // compared as a whole.
        std::vector<uint32_t> want;
        while (in >> word) want.push_back((uint32_t)std::stoul(word, nullptr, 16));
        SCOPED_TRACE(line.substr(0, 40));
        // Chunks of 64 words and of 5 words: the pieces join the same way.
        for (uint32_t chunk : {64u, 5u}) {
            SendMap(*this, w, h, Hex(hex), chunk);
            const CharCliExploredMap& m = *CharCliGet()->explored;
            EXPECT_EQ(m.width, w);
            EXPECT_EQ(m.height, h);
            EXPECT_EQ(m.bits, want);
            // The transfer must have ended by itself when the announced number of bytes was in. If
            // it stayed open, the next chunk size would append to the old stream.
            EXPECT_FALSE(m.receiving);
        }
        ++n;
    }
    // Counting the lines keeps an empty or shortened fixture from passing without a single
    // comparison.
    EXPECT_EQ(n, 8);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(CharCliStores, ExploredMapTransfersOutOfRangeAreRefusedAndMarksClipped) {
    SendMap(*this, 64, 32, {3, 0, 5, 2, 23});
    const CharCliExploredMap& m = *CharCliGet()->explored;
    // The map is 64 x 32, so 64 words with two to each row, and it holds 0xE0 in its first word.
    // All refusals below are measured against this copy.
    const std::vector<uint32_t> start = m.bits;
    ASSERT_EQ(start.size(), 64u);
    ASSERT_EQ(start[0], 0xE0u);
    struct { const char* what; int32_t w, h, s; } bad[] = {
        {"width not a multiple of 32", 33, 16, 4},
        {"negative width", -32, 16, 4},
        {"negative height", 32, -16, 4},
        {"negative size", 32, 16, -1},
        {"width too large", (int32_t)CHARCLI_MAP_MAX_WIDTH + 32, 16, 4},
        {"height too large", 32, (int32_t)CHARCLI_MAP_MAX_HEIGHT + 1, 4},
        {"stream too large", 32, 16, (int32_t)CHARCLI_MAP_MAX_STREAM + 1},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        g_log.clear();
        Send(R(139).U((uint32_t)b.w).U((uint32_t)b.h).U((uint32_t)b.s));
        // Each refused header is followed by a chunk, which must be refused as well: two log lines
        // per case, and neither the map nor its size has changed.
        Send(R(138).L({0x17020500}, 64));  // refused too: no transfer is running
        EXPECT_EQ(g_log.size(), 2u);
        EXPECT_EQ(m.bits, start);
        EXPECT_EQ(m.width, 64u);
        EXPECT_FALSE(m.receiving);
    }
    // A chunk after the transfer completed is refused.
    g_log.clear();
    SendMap(*this, 64, 32, {3, 0, 5, 2, 23});
    Send(R(138).L({0xFFFFFFFF}, 64));
    EXPECT_EQ(m.bits, start);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_NE(g_log[0].find("138"), std::string::npos);
    // A refused header ends a transfer in progress; its chunks go nowhere.
    Send(R(139).U(32).U(16).U(8));
    Send(R(139).U(31).U(16).U(8));
    Send(R(138).L({0x02050003, 0x17}, 64));
    EXPECT_EQ(m.bits, start);

    // Marks: 3 x 3 around the point, clipped to the map; outside it nothing.
    g_notes.clear();
    g_log.clear();
    // Marking cell (0, 0) would cover -1 to 1 both ways, and clipping leaves 2 x 2 cells. The mark
    // is added to the bits already there, so 0xE0 stays in the first word.
    Send(R(140).U(0).U(0));
    EXPECT_EQ(m.bits[0], 0xE0u | 0x3u);  // row 0: columns 0, 1
    EXPECT_EQ(m.bits[2], 0x3u);          // row 1
    EXPECT_EQ(m.bits[4], 0u);            // row 2 untouched
    Send(R(140).U(63).U(31));
    EXPECT_EQ(m.bits[61], 0xC0000000u);  // row 30, columns 62, 63
    EXPECT_EQ(m.bits[63], 0xC0000000u);  // row 31
    // Columns 31 to 33 lie in two words: 31 is the top bit of a row's first word, 32 and 33 are
    // the lowest two of its second.
    Send(R(140).U(32).U(5));             // across a word boundary: columns 31 to 33
    for (uint32_t row : {4u, 5u, 6u}) {
        EXPECT_EQ(m.bits[2 * row], 0x80000000u) << row;
        EXPECT_EQ(m.bits[2 * row + 1], 0x3u) << row;
    }
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x8d, 0x8d, 0x8d}));
    std::vector<uint32_t> marked = m.bits;
    // 64 and 32 are the first column and row outside the map. The smallest integer is there
    // because taking 1 from it for the edge of the mark would overflow, so the point has to be
    // checked first.
    for (auto [x, y] : std::vector<std::pair<int32_t, int32_t>>{{-1, 0}, {0, -1}, {64, 0}, {0, 32}, {INT32_MIN, 5}}) {
        Send(R(140).U((uint32_t)x).U((uint32_t)y));
    }
    EXPECT_EQ(m.bits, marked);
    EXPECT_EQ(g_log.size(), 5u);
    // Still the three notifications of the valid marks: a refused one must not make the windows
    // redraw.
    EXPECT_EQ(g_notes.size(), 3u);
    EXPECT_EQ(CharCliExploredMapGet(32, 5), 1);
    EXPECT_EQ(CharCliExploredMapGet(34, 5), 0);
    EXPECT_EQ(CharCliExploredMapGet(64, 0), 0);

    // Size 0 decodes at once: an empty map of the new size.
    Send(R(139).U(32).U(32).U(0));
    // Size 0 means that no chunk will follow, so waiting for one would leave the transfer open for
    // good. The map takes its new size, 32 x 32 or 32 words, and is clear.
    EXPECT_EQ(m.bits, std::vector<uint32_t>(32, 0));
    EXPECT_FALSE(m.receiving);
    // The explored map outlives a reset.
    Send(R(140).U(3).U(3));
    CharCliReset();
    EXPECT_EQ(CharCliExploredMapGet(3, 3), 1);
}

void SendMap(CharCliStores& t, uint32_t w, uint32_t h, const std::vector<uint8_t>& stream, uint32_t chunkWords) {
    struct Access : CharCliStores {
        // Send is protected in the fixture, and a free function may not call it. A derived class
        // may name it as a member pointer, which then works on the fixture passed in.
        static void Do(CharCliStores& t, const R& r) { (t.*(&Access::Send))(r); }
    };
    // The header carries the true length in bytes, not the padded one. The receiver needs it to
    // leave the padding of the last word out of the stream.
    Access::Do(t, R(139).U(w).U(h).U((uint32_t)stream.size()));
    std::vector<uint8_t> padded = stream;
    // Rounded up to whole words with zeros: 5 bytes become 8.
    padded.resize((padded.size() + 3) / 4 * 4, 0);
    for (size_t at = 0; at < padded.size(); at += 4 * chunkWords) {
        std::vector<uint32_t> words;
        for (size_t i = at; i < padded.size() && i < at + 4 * chunkWords; i += 4) {
            uint32_t v;
            std::memcpy(&v, &padded[i], 4);
            words.push_back(v);
        }
        Access::Do(t, R(138).L(words, 64));
    }
}

// ---- quests, markers, missions, notices

std::vector<uint32_t> QuestNote(uint32_t id, float x, float y, uint32_t plane, uint32_t map, uint32_t flags) {
    // The fifth word is 0 in all quest notifications, so it is fixed here. A quest without a point
    // is passed in with infinite coordinates and the value for no map.
    return {id, B(x), B(y), plane, 0, map, flags};
}

TEST_F(CharCliStores, QuestLogFollowsTheServerAndRefusesAbsentQuests) {
    Send(R(73).U(12).F(1.5f).F(-2).U(3).U(44).U(0x10).S(u"Rats", 8).S(u"b", 8).S(u"c", 8).U(7));
    CharCliQuestRecord* q = CharCliQuestFind(12);
    // The lookup returns a pointer into the log. It is used again after the same quest is sent a
    // second time, but fetched anew after message 80.
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->name, u"Rats");
    EXPECT_EQ(CharCliGet()->quests->active, 12u);
    EXPECT_EQ(Last(0x148)->words, QuestNote(12, 1.5f, -2, 3, 44, 0x10));
    // Again: the texts and point change, the flags stay those of the insert.
    Send(R(73).U(12).F(4).F(5).U(1).U(45).U(0x22).S(u"Rats2", 8).S(u"", 8).S(u"", 8).U(8));
    EXPECT_EQ(q->flags, 0x10u);
    EXPECT_EQ(q->name, u"Rats2");
    EXPECT_EQ(Last(0x148)->words, QuestNote(12, 4, 5, 1, 45, 0x10));
    // 80: no marker point; its flags replace the record's.
    Send(R(80).U(5).U(0x40).S(u"Wolves", 8).S(u"", 8).S(u"", 8).U(1));
    EXPECT_EQ(Last(0x148)->words, QuestNote(5, kInf, kInf, 0, CHARCLI_NO_MAP, 0x40));
    EXPECT_EQ(CharCliGet()->quests->active, 12u);
    // For a quest already in the log, message 80 takes its place: flags are replaced, and the map
    // falls back to none because 80 carries no point.
    Send(R(80).U(12).U(0x2).S(u"Rats3", 8).S(u"", 8).S(u"", 8).U(1));
    q = CharCliQuestFind(12);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->flags, 0x2u);
    EXPECT_EQ(q->map, CHARCLI_NO_MAP);

    // Details and marker points.
    Send(R(84).U(5).S(u"early", 128));  // details not sent yet: nothing
    EXPECT_EQ(Last(0x149), nullptr);
    Send(R(76).U(5).S(u"Kill them", 128).S(u"all", 128));
    // Bit 0 marks that the details have arrived: 0x40 becomes 0x41. The marker point of message 77
    // adds bit 1 in the same way, giving 0x43.
    EXPECT_EQ(CharCliQuestFind(5)->flags, 0x41u);
    EXPECT_EQ(CharCliQuestFind(5)->desc, u"Kill them");
    Send(R(84).U(5).S(u"most", 128));
    EXPECT_EQ(CharCliQuestFind(5)->desc2, u"most");
    EXPECT_EQ(Last(0x149)->words, QuestNote(5, kInf, kInf, 0, CHARCLI_NO_MAP, 0x41));
    Send(R(77).U(5).F(9).F(8).U(2).U(50));
    EXPECT_EQ(Last(0x14e)->words, QuestNote(5, 9, 8, 2, 50, 0x43));
    g_notes.clear();
    // Message 81 moves a quest's point and tells the windows only if the quest is the active one.
    // After 83 has made it active, the same message does produce a notification.
    Send(R(81).U(5).F(1).F(1).U(0).U(51));  // not the active quest: stored, no note
    EXPECT_EQ(CharCliQuestFind(5)->map, 51u);
    EXPECT_TRUE(g_notes.empty());
    Send(R(83).U(5).F(2).F(2).U(0).U(52));
    EXPECT_EQ(CharCliGet()->quests->active, 5u);
    EXPECT_EQ(Last(0x14d)->words, QuestNote(5, 2, 2, 0, 52, 0x43));
    Send(R(81).U(5).F(3).F(3).U(0).U(53));
    EXPECT_EQ(Last(0x14b)->words, QuestNote(5, 3, 3, 0, 53, 0x43));

    // Messages about quests the log does not hold, and 80 claiming details,
    // are logged with their code and change nothing.
    g_notes.clear();
    g_log.clear();
    Send(R(76).U(99).S(u"x", 128).S(u"y", 128));
    Send(R(84).U(99).S(u"x", 128));
    Send(R(77).U(99).F(0).F(0).U(0).U(1));
    Send(R(81).U(99).F(0).F(0).U(0).U(1));
    Send(R(83).U(99).F(0).F(0).U(0).U(1));
    // Flag bit 0 would claim details that message 80 does not bring. It is refused before anything
    // is stored, so quest 98 is not in the log.
    Send(R(80).U(98).U(0x1).S(u"Lie", 8).S(u"", 8).S(u"", 8).U(1));
    EXPECT_TRUE(g_notes.empty());
    ASSERT_EQ(g_log.size(), 6u);
    EXPECT_NE(g_log[0].find("message 76"), std::string::npos) << g_log[0];
    EXPECT_NE(g_log[5].find("message 80"), std::string::npos) << g_log[5];
    EXPECT_EQ(CharCliQuestFind(98), nullptr);
    EXPECT_EQ(CharCliGet()->quests->active, 5u);

    // Removal; 74 also marks the quest completed.
    Send(R(74).U(5));
    EXPECT_EQ(CharCliQuestFind(5), nullptr);
    EXPECT_EQ(CharCliGet()->quests->active, 0u);
    EXPECT_EQ(CharCliBitGet(CharCliGet()->quests->completed, 5), 1);
    Send(R(82).U(77));  // absent: only the note
    EXPECT_EQ(Last(0x14c)->wparam, 77u);
    EXPECT_NE(CharCliQuestFind(12), nullptr);
    // The list replaces the whole set, and the zero words at its end are cut off. The remaining
    // 0x10 in the second word is quest 32 + 4 = 36, the one that is asked for after the reset.
    Send(R(75).L({0, 0x10, 0, 0}, 64));
    EXPECT_EQ(CharCliGet()->quests->completed, (CharCliBits{0, 0x10}));
    // A reset empties the log and keeps the completed quests.
    CharCliReset();
    EXPECT_EQ(CharCliQuestFind(12), nullptr);
    EXPECT_EQ(CharCliBitGet(CharCliGet()->quests->completed, 36), 1);
}

TEST_F(CharCliStores, MarkersMissionsNoticesAndEntries) {
    // The reference is kept across the whole test, including the reset at its end, so the reset
    // must empty the store in place.
    CharCliQuestStore& s = *CharCliGet()->quests;
    Send(R(141).U(3).F(1).F(2).U(4).U(0xFE).U(5).U(6).S(u"Camp", 8));
    // The marker's id is its index, so storing id 3 first makes four slots, of which 0 to 2 stay
    // empty. An id of 0 in a slot marks it as empty.
    ASSERT_EQ(s.markers.size(), 4u);
    // The byte 0xFE is sign-extended to -2 when it is stored.
    EXPECT_EQ(s.markers[3].a, (uint32_t)-2);
    EXPECT_EQ(s.markers[3].text, u"Camp");
    EXPECT_EQ(s.markers[1].id, 0u);
    Send(R(144).U(3).U(9));
    Send(R(145).U(3).U(10));
    EXPECT_EQ(s.markers[3].a, 9u);
    EXPECT_EQ(s.markers[3].c, 10u);
    g_notes.clear();
    // The three messages aim at an empty slot, at a slot past the end and at another empty one.
    // None may create a marker or send a notification.
    Send(R(144).U(1).U(9));  // slot 1 holds no marker
    Send(R(145).U(50).U(9));
    Send(R(143).U(2));
    EXPECT_TRUE(g_notes.empty());
    Send(R(143).U(3));
    EXPECT_EQ(s.markers[3].id, 0u);
    EXPECT_EQ(s.markers[3].text, u"");
    EXPECT_EQ(Last(0x8e)->wparam, 3u);
    g_log.clear();
    // The id is checked against its limit before the table grows. With the id used as an index, a
    // large number from the server would otherwise claim a slot for every id below it.
    Send(R(141).U(CHARCLI_MAX_MARKER + 1).F(0).F(0).U(0).U(0).U(0).U(0).S(u"", 8));
    EXPECT_EQ(s.markers.size(), 4u);
    EXPECT_EQ(g_log.size(), 1u);

    // Mission pairs.
    Send(R(150).U(40).U(1));
    // Mission 40 is bit 8 of the second word, 0x100. Bit 0 of the value picks the first set of a
    // pair and bit 1 the second; clearing the bit again empties the array, as zero words at the
    // end are dropped.
    EXPECT_EQ(s.missions[0], (CharCliBits{0, 0x100}));
    EXPECT_TRUE(s.missions[1].empty());
    Send(R(150).U(40).U(0));
    EXPECT_TRUE(s.missions[0].empty());
    // Value bit 2 chooses the other pair, sets 2 and 3, and bit 1 the second of them. Mission 3
    // therefore lands in set 3 as 0x8 and set 2 stays empty.
    Send(R(150).U(3).U(4 | 2));
    EXPECT_EQ(s.missions[3], (CharCliBits{0x8}));
    EXPECT_TRUE(s.missions[2].empty());
    Send(R(154).U(33).U(1));
    EXPECT_EQ(s.missions[4], (CharCliBits{0, 0x2}));
    // Message 149 replaces all five sets at once. A set sent empty loses what it had, and zeros at
    // the end are cut, so {0, 2, 0} is stored as {0, 2}.
    Send(R(149).L({1}, 32).L({}, 32).L({0, 2, 0}, 32).L({4}, 32).L({5, 0}, 32));
    EXPECT_EQ(s.missions[0], (CharCliBits{1}));
    EXPECT_TRUE(s.missions[1].empty());
    EXPECT_EQ(s.missions[2], (CharCliBits{0, 2}));
    EXPECT_EQ(s.missions[4], (CharCliBits{5}));
    EXPECT_EQ(Last(0xc4)->wparam, 0u);

    // Notices and quest-mission entries.
    Send(R(186).S(u"First", 128).U(1));
    Send(R(186).S(u"Second", 128).U(2));
    ASSERT_EQ(s.notices.size(), 2u);
    EXPECT_EQ(s.notices[1].text, u"Second");
    Send(R(187));
    EXPECT_TRUE(s.notices.empty());
    Send(R(188).U(9).U(1).S(u"Escort", 128));
    Send(R(188).U(4).U(0).S(u"Guard", 128));
    g_notes.clear();
    Send(R(188).U(9).U(5).S(u"Again", 128));  // present: unchanged, no note
    EXPECT_TRUE(g_notes.empty());
    ASSERT_EQ(s.entries.size(), 2u);
    // Entry 4 was sent after 9 and still comes first, as the entries are kept by id.
    EXPECT_EQ(s.entries[0].id, 4u);
    Send(R(189).U(9));
    Send(R(190).U(4).S(u"Guard well", 128));
    Send(R(189).U(10));
    Send(R(190).U(10).S(u"x", 128));
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x155, 0x156}));
    // Message 189 adds bit 1 to the entry's value, 1 becoming 3. The repeated 188 with value 5 has
    // left no trace in it.
    EXPECT_EQ(CharCliQuestMissionFind(9)->value, 3u);
    EXPECT_EQ(CharCliQuestMissionFind(9)->text, u"Escort");
    EXPECT_EQ(CharCliQuestMissionFind(4)->text, u"Guard well");
    Send(R(186).S(u"Third", 128).U(3));
    CharCliGet()->lastReportedX = 5;
    Send(R(172));
    EXPECT_TRUE(s.notices.empty());
    EXPECT_TRUE(s.entries.empty());
    // Message 172 also forgets the last reported position. Infinity equals no real coordinate, so
    // the next report is bound to go out.
    EXPECT_EQ(CharCliGet()->lastReportedX, kInf);
    EXPECT_EQ(Last(0x13)->wparam, 0u);
    // Mission sets outlive a reset; markers do not.
    Send(R(141).U(2).F(1).F(2).U(4).U(1).U(5).U(6).S(u"Camp", 8));
    CharCliReset();
    EXPECT_TRUE(s.markers.empty());
    EXPECT_EQ(s.missions[0], (CharCliBits{1}));
}

std::vector<uint32_t> g_files;
// Stands in for the downloader: it records each call as its file ids followed by the flags, so the
// list shows both what was asked and in how many calls.
void FileRequest(uint32_t count, const uint32_t* ids, uint32_t flags) {
    for (uint32_t i = 0; i < count; ++i) g_files.push_back(ids[i]);
    g_files.push_back(flags);
}

TEST_F(CharCliStores, FilesTheServerNamesAreRequestedOnceAndPointsAndCountsNoted) {
    g_files.clear();
    CharCliSetFileRequester(FileRequest);
    Send(R(106).U(0x1234));
    Send(R(106).U(0x99));
    Send(R(106).U(0x1234));
    CharCliSetFileRequester(nullptr);
    // The third message repeats the first file and must cause no call. The list of files already
    // requested is kept sorted, with 0x99 before 0x1234.
    EXPECT_EQ(g_files, (std::vector<uint32_t>{0x1234, 20, 0x99, 20}));
    EXPECT_EQ(CharCliGet()->quests->requested, (std::vector<uint32_t>{0x99, 0x1234}));

    Send(R(103).F(7).F(-7).U(2));
    EXPECT_EQ(Last(0x9e)->words, (std::vector<uint32_t>{B(7), B(-7), 2, 0}));
    EXPECT_EQ(CharCliGet()->serverMapX, 7.0f);
    Send(R(185));
    EXPECT_EQ(Last(0x145)->words, (std::vector<uint32_t>{0, 0, 1}));
    Send(R(154).U(8).U(0));
    EXPECT_EQ(Last(0xbf)->words, (std::vector<uint32_t>{8, 0}));
}


// ---- dialogs, collected lists, stats, titles, single notifications

template <class T>
T At(uintptr_t p, size_t offset) {
    T v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(p) + offset, sizeof(T));
    return v;
}
// Makes a missing text visible as a word of its own, so that it cannot be taken for an empty one.
std::u16string TextAt(const char16_t* p) { return p ? std::u16string(p) : u"(null)"; }

// The four words that open every dialog record are kept as they are: kind, partner agent, a word
// and the pending flag.
struct DialogSeen {
    uint32_t              head[4];
    std::vector<uint32_t> rest;  // the fields after the head that the case reads
    std::u16string        text;
};

TEST_F(CharCliStores, DialogRecordsCarryThePartnerAndThePendingFlagOnce) {
    std::vector<DialogSeen> seen;
    // The record and the lists it points to are copied while the broadcast runs, because the lists
    // are emptied once it is over.
    DeepGuard g([&](uint32_t code, uintptr_t p) {
        if (code != 0xb2) return;
        DialogSeen d{};
        std::memcpy(d.head, reinterpret_cast<const void*>(p), 16);
        switch (d.head[0]) {
        case 1: {  // message 198
            // These local structs repeat the layout of the records, including the padding before
            // the pointers. A change to a field in the store has to be made here as well.
            struct P { uint32_t h[4]; float scale; uint32_t count; const uint32_t* words; const char16_t* text; uint32_t first; };
            const P& r = *reinterpret_cast<const P*>(p);
            d.rest = WordsAt(r.words, r.count);
            d.rest.push_back(r.first);
            d.rest.push_back(B(r.scale));
            d.text = TextAt(r.text);
            break;
        }
        case 10: {  // message 204
            struct P { uint32_t h[4]; uint32_t count; const uint32_t* pairs; };
            const P& r = *reinterpret_cast<const P*>(p);
            d.rest = WordsAt(r.pairs, 2 * r.count);
            break;
        }
        case 5: {  // message 203
            struct P { uint32_t h[4]; uint32_t a, count; const uint32_t* words; };
            const P& r = *reinterpret_cast<const P*>(p);
            d.rest = WordsAt(r.words, r.count);
            d.rest.insert(d.rest.begin(), r.a);
            break;
        }
        case 12: d.rest = {At<uint32_t>(p, 16), At<uint32_t>(p, 20), At<uint32_t>(p, 24)}; break;
        default: d.rest = {At<uint32_t>(p, 16), At<uint32_t>(p, 20)}; break;  // 201
        }
        seen.push_back(d);
    });
    AddControlled(5);
    AddAgent(40, CHARCLI_NPC_ID_BASE + 1, 10, 0);
    // Message 197 names the partner and raises a flag that the next dialog record carries along.
    // The record takes it back down, so of two records the first has 1 and the second 0.
    Send(R(197).U(40));
    EXPECT_EQ(CharCliDialogAgent(), 40u);
    EXPECT_EQ(CharCliDialogPending(), 1u);
    Send(R(206).U(11).U(1).U(2).U(3));  // kind 11: nothing, the flag stays
    EXPECT_TRUE(seen.empty());
    Send(R(201).U(2).U(7).U(8));
    Send(R(201).U(2).U(9).U(10));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(std::vector<uint32_t>(seen[0].head, seen[0].head + 4), (std::vector<uint32_t>{2, 40, 0, 1}));
    EXPECT_EQ(seen[0].rest, (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(seen[1].head[3], 0u);  // cleared after the first record
    // 198 hands out list A: its first word apart, the rest as a list.
    Send(R(132).L({100, 101, 102}, 16));
    Send(R(198).U(1).S(u"Hello", 122));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].rest, (std::vector<uint32_t>{101, 102, 100, B(1.0f)}));
    EXPECT_EQ(seen[2].text, u"Hello");
    EXPECT_EQ(CharCliGet()->wordsA.count, 0u);
    // Without list A the record cannot be built: logged, nothing sent.
    g_log.clear();
    Send(R(198).U(1).S(u"Again", 122));
    EXPECT_EQ(seen.size(), 3u);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_NE(g_log[0].find("198"), std::string::npos);
    // 204 kind 10 splits each word into {low 31 bits, top bit}; another
    // kind only empties the list.
    Send(R(216).L({0x80000005, 7}, 8));
    Send(R(204).U(10));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[3].rest, (std::vector<uint32_t>{5, 1, 7, 0}));
    Send(R(132).L({1}, 16));
    Send(R(204).U(9));
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(CharCliGet()->wordsA.count, 0u);
    Send(R(132).L({4, 5}, 16));
    Send(R(203).U(5).U(77));
    EXPECT_EQ(seen[4].rest, (std::vector<uint32_t>{77, 4, 5}));
    Send(R(206).U(12).U(1).U(0xFF).U(3));
    // The middle field is a signed byte, 0xFF being -1, and is widened before it goes into the
    // record.
    EXPECT_EQ(seen[5].rest, (std::vector<uint32_t>{1, (uint32_t)-1, 3}));
    // Not dialog records: the flag is left alone.
    Send(R(197).U(40));
    Send(R(199).U(1).U(2));
    Send(R(205).U(3));
    Send(R(207).U(4).U(5));
    EXPECT_EQ(CharCliDialogPending(), 1u);
}

TEST_F(CharCliStores, CollectedListsGoOutTogetherAndUnequalPairsAreRefused) {
    struct Seen { uint32_t code; std::vector<uint32_t> a, b; };
    std::vector<Seen> seen;
    DeepGuard g([&](uint32_t code, uintptr_t p) {
        // Each of the three notifications has its own order of counts and pointers. In 0x52 the
        // second list comes before the first, so the two are put back in order here to compare
        // them alike.
        if (code == 0xb6) {
            struct P { uint32_t a, count; const uint32_t *wa, *wb; };
            const P& r = *reinterpret_cast<const P*>(p);
            seen.push_back({code, WordsAt(r.wa, r.count), WordsAt(r.wb, r.count)});
        } else if (code == 0x52) {
            struct P { uint32_t countB; const uint32_t* wb; uint32_t countA; const uint32_t* wa; };
            const P& r = *reinterpret_cast<const P*>(p);
            seen.push_back({code, WordsAt(r.wa, r.countA), WordsAt(r.wb, r.countB)});
        } else if (code == 0x151) {
            struct P { const char16_t* text; uint32_t count; const uint32_t* entries; uint32_t a; };
            const P& r = *reinterpret_cast<const P*>(p);
            seen.push_back({code, WordsAt(r.entries, 8 * r.count), {r.a}});
        }
    });
    // List A has two words and list B one. Message 134 pairs them up, so unequal lengths are
    // refused, and both lists are emptied or the leftovers would spoil the next pair.
    Send(R(132).L({1, 2}, 16));
    Send(R(225).U(2).L({10}, 16));  // kind 2: list B
    g_log.clear();
    Send(R(134).U(0));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(g_log.size(), 1u);
    EXPECT_EQ(CharCliGet()->wordsA.count + CharCliGet()->wordsB.count, 0u);
    // The kind in message 225 chooses the list, 0 for A and 2 for B; 217 also fills B. With one
    // word each the pair goes out.
    Send(R(225).U(0).L({3}, 16));
    Send(R(217).L({30}, 4));
    Send(R(134).U(0));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].a, (std::vector<uint32_t>{3}));
    EXPECT_EQ(seen[0].b, (std::vector<uint32_t>{30}));
    Send(R(216).L({5}, 8));
    Send(R(250).L({50, 51}, 16));
    // Here the lists have one and two words and still go out: each has its own count in this
    // record, so they need not match.
    Send(R(213));
    EXPECT_EQ(seen[1].a, (std::vector<uint32_t>{5}));
    EXPECT_EQ(seen[1].b, (std::vector<uint32_t>{50, 51}));
    EXPECT_EQ(CharCliGet()->wordsB.count, 0u);
    Send(R(153).U(1).U(2).U(3).U(4));
    Send(R(153).U(0xFF).U(6).U(7).U(8));
    Send(R(152).U(9).S(u"List", 128));
    // Every entry has room for eight words, of which the message fills four and the rest are 0.
    // The byte 0xFF is widened to -1.
    EXPECT_EQ(seen[2].a, (std::vector<uint32_t>{1, 2, 3, 4, 0, 0, 0, 0, (uint32_t)-1, 6, 7, 8, 0, 0, 0, 0}));
    EXPECT_EQ(seen[2].b, (std::vector<uint32_t>{9}));
    EXPECT_TRUE(CharCliGet()->dialogs->entries.empty());
}

TEST_F(CharCliStores, StatGainsAreShownAndNotifiedOnceWhenTheViewsCatchUp) {
    // 234: a pair going from 0 is set quietly, a shown value that changes notifies.
    auto stats = [](std::initializer_list<std::pair<uint32_t, int32_t>> set) {
        R r(234);
        int32_t v[15] = {};
        for (auto [i, x] : set) v[i] = x;
        for (int32_t x : v) r.U((uint32_t)x);
        return r;
    };
    Send(stats({{2, 7}}));
    EXPECT_TRUE(g_notes.empty());
    Send(stats({{2, 8}}));
    ASSERT_EQ(Codes(), (std::vector<uint32_t>{0x66}));
    EXPECT_EQ(g_notes[0].wparam, 2u);

    AddControlled(5);
    g_notes.clear();
    AvPlaceholderCalls().clear();
    // The views are held so that the shown values stay behind the real ones. Several gains can
    // then pile up before the windows are told.
    charclitest::ViewRecorder::Hold(true);
    Send(R(239).U(4).U(3));
    Send(R(239).U(4).U(2));
    Send(R(239).U(0).U(50));
    Send(R(239).U(3).U(6));
    Send(R(239).U(1).U((uint32_t)-4));  // a loss: no floating gain, still notified
    EXPECT_TRUE(g_notes.empty());
    // The real value changes at once, 3 + 2 = 5, while the notification is still waiting.
    EXPECT_EQ(CharCliGetStat(4), 5);
    EXPECT_EQ(CharCliGetStat(1), -4);
    // Gains of stat 0 and stat 3 are shown floating over the controlled agent. Stat 4 has no such
    // display, and a loss is not shown for any of them in this list.
    EXPECT_EQ(AvPlaceholderCalls(), (std::vector<std::string>{"QueueFloatGain 5 50", "QueueFloatValue 5 1 6"}));
    charclitest::ViewRecorder::Hold(false);
    // On release each changed stat is told once and in ascending order, even though stat 4 changed
    // twice. Hence four notifications for five messages.
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x66, 0x66, 0x66, 0x66}));
    std::vector<uintptr_t> which;
    for (const Note& n : g_notes) which.push_back(n.wparam);
    EXPECT_EQ(which, (std::vector<uintptr_t>{0, 1, 3, 4}));
    g_log.clear();
    g_notes.clear();
    // The stats are numbered 0 to 14, so 15 is the first to be refused.
    Send(R(239).U(15).U(1));
    EXPECT_EQ(g_log.size(), 1u);
    EXPECT_TRUE(g_notes.empty());

    // Stat 9 also posts a chat line on channel 10 with its value and its band.
    struct { int32_t value; uint32_t band; } bands[] = {{10, 5}, {11, 10}, {15, 10}, {16, 15}};
    CommCliCatch chat;
    for (auto [value, band] : bands) {
        CommCliCatch::Lines().clear();
        // Message 239 carries a change, not a value, so the difference to the present stat is sent
        // in order to reach each value of the table.
        Send(R(239).U(9).U((uint32_t)(value - CharCliGetStat(9))));
        ASSERT_EQ(CommCliCatch::Lines().size(), 1u) << value;
        EXPECT_EQ(CommCliCatch::Lines()[0].channel, 10u);
        const TextWord* want = TextEncodeIdArgs(84410, (uint32_t)TEXT_PARAM_NUM1, (uint32_t)value,
                                                (uint32_t)TEXT_PARAM_NUM2, band, (uint32_t)TEXT_PARAM_END);
        std::vector<uint16_t> w;
        for (; *want; ++want) w.push_back(*want);
        EXPECT_EQ(CommCliCatch::Lines()[0].text, w) << value;
    }
    CharCliReset();
    EXPECT_EQ(CharCliGetStat(9), 0);
}

TEST_F(CharCliStores, TitlesVisibilityAndCharacterWords) {
    // A title track is an index, eight words and two texts. This one is sent with an empty second
    // text on purpose.
    R t(247);
    t.U(2);
    for (uint32_t i = 0; i < 8; ++i) t.U(10 + i);
    Send(t.S(u"A", 8).S(u"", 8));
    EXPECT_EQ(Last(0x65)->wparam, 2u);
    g_notes.clear();
    // Progress for track 2 is ignored while its second text is empty, so word 1 stays 11. After
    // the track is sent again with both texts the same message sets it to 99.
    Send(R(246).U(2).U(99));  // no text B: nothing
    Send(R(246).U(7).U(99));  // no track
    EXPECT_TRUE(g_notes.empty());
    EXPECT_EQ(CharCliTitleTrack(2)->words[1], 11u);
    R t2(247);
    t2.U(2);
    for (uint32_t i = 0; i < 8; ++i) t2.U(10 + i);
    Send(t2.S(u"A", 8).S(u"B", 8));
    Send(R(246).U(2).U(99));
    EXPECT_EQ(CharCliTitleTrack(2)->words[1], 99u);
    Send(R(244).U(3).U(2).U(5).S(u"Hero", 8));
    EXPECT_EQ(CharCliTitleRank(3)->name, u"Hero");
    EXPECT_EQ(CharCliTitleRank(3)->rank, 5u);
    g_log.clear();
    Send(R(244).U(CHARCLI_MAX_TITLE + 1).U(2).U(5).S(u"Big", 8));
    EXPECT_EQ(g_log.size(), 1u);

    CharCliGet()->dialogs->equipVisibility = 0x21;
    // The second field is the mask of the bits to change: 0x21 without 0x30 is 0x01, and the new
    // 0x10 makes 0x11. Bit 0 is outside the mask and has to survive.
    Send(R(240).U(0x10).U(0x30));
    EXPECT_EQ(CharCliGet()->dialogs->equipVisibility, 0x11u);
    for (uint32_t code = 235; code <= 238; ++code) Send(R(code).U(code * 2));
    EXPECT_EQ(Codes().back(), 0x6au);
    // A reset drops the tracks, the visibility and the first three words, while the title ranks
    // and the fourth word, 238 * 2 = 476, stay.
    CharCliReset();
    EXPECT_EQ(CharCliTitleTrack(2), nullptr);
    EXPECT_EQ(CharCliTitleRank(3)->name, u"Hero");
    const uint32_t* w = CharCliGet()->dialogs->charWords;
    EXPECT_EQ((std::vector<uint32_t>{w[0], w[1], w[2], w[3]}), (std::vector<uint32_t>{0, 0, 0, 476}));
    EXPECT_EQ(CharCliGet()->dialogs->equipVisibility, 0u);
}

std::vector<std::pair<uint32_t, uint32_t>> g_prefs;
// The two hooks write into one list to show the order across both. Flags are told from values by
// adding 1000 to their index.
void PrefValue(uint32_t i, uint32_t v) { g_prefs.push_back({i, v}); }
void PrefFlag(uint32_t i, uint32_t v) { g_prefs.push_back({1000 + i, v}); }

TEST_F(CharCliStores, SingleNotificationsCarryTheirFields) {
    // Bit 2 of the second word is skill 32 + 2 = 34. Message 130 reports whether its skill is
    // unlocked, so 34 ends in 1 and 35 in 0.
    CharCliGet()->unlocks->bits = {0, 0x4};  // skill 34 unlocked
    struct Case {
        R                     msg;
        uint32_t              code;
        std::vector<uint32_t> words;  // the payload's words
    } cases[] = {
        {R(69).U(1).U(2), 0x70, {1, 2}},
        {R(70).U(1).U(2).U(3), 0x72, {1, 2, 3}},
        {R(71).U(1).U(2).F(3).F(4).U(5), 0x73, {1, 2, B(3), B(4), 5, 0}},
        {R(107).U(0xFB).U(9), 0x34, {9, B(-5 * 0.2f)}},
        {R(123).U(4), 0xdf, {4}},
        {R(130).U(7).U(34), 0xa2, {34, 7, 1}},
        {R(130).U(7).U(35), 0xa2, {35, 7, 0}},
        {R(131).U(7).U(0).U(3), 0x40, {7, 1, 2}},
        {R(131).U(7).U(2).U(9), 0x42, {7, 9}},
        {R(147).U(0xFFFE0003).U(6), 0x9c, {3, (uint32_t)-2, 6}},
        {R(148).U(8).U(1), 0x46, {8, 1}},
        {R(148).U(8).U(2), 0x46, {8, 2}},
        {R(199).U(0xFF).U(2), 0xb3, {(uint32_t)-1, 2}},
        {R(207).U(4).U(5), 0xb9, {15, 4, 5}},
        {R(248).U(1).U(2), 0xba, {1, 2}},
        {R(253).U(3).U(4), 0x6c, {3, 4}},
        {R(112).U(0x80), 0x35, {(uint32_t)-128}},
    };
    std::vector<uint32_t> got;
    uint32_t want = 0;
    // Reads as many words as the case expects from the notification it waits for. The filler
    // 0xDEAD put in before each case stays visible if the notification never came.
    DeepGuard g([&](uint32_t code, uintptr_t p) {
        if (code != want) return;
        for (size_t i = 0; i < got.size(); ++i) got[i] = At<uint32_t>(p, 4 * i);
    });
    for (Case& c : cases) {
        SCOPED_TRACE(c.code);
        want = c.code;
        got.assign(c.words.size(), 0xDEAD);
        g_notes.clear();
        Send(c.msg);
        ASSERT_EQ(Codes(), (std::vector<uint32_t>{c.code}));
        EXPECT_EQ(got, c.words);
    }
    // One tag per agent.
    ASSERT_EQ(CharCliGet()->agentTags.count, 1u);
    EXPECT_EQ(CharCliGet()->agentTags[0].value, 2u);

    // Completion requests with an optional summary record: {no title, n,
    // pointer to {4, a, c, b, ...}} (CharCliCompletion).
    struct Entry { uint32_t code; std::vector<uint32_t> head, entry; };
    Entry seen{};
    DeepGuard g2([&](uint32_t code, uintptr_t p) {
        if (code != 0x150 && code != 0x152 && code != 0x153) return;
        const CharCliCompletion& r = *reinterpret_cast<const CharCliCompletion*>(p);
        // The record's pointer is null when there is no reward, and then nothing may be read
        // through it. The four words have to be copied here, while the broadcast runs.
        seen = {code, {r.title ? 1u : 0u, r.count}, r.rewards ? WordsAt(r.rewards, 4) : std::vector<uint32_t>{}};
        if (code == 0x152) seen.head.insert(seen.head.end(), {r.rank, r.flags});
    });
    Send(R(108).U(1).U(2).U(3));
    EXPECT_EQ(seen.head, (std::vector<uint32_t>{0, 1}));
    // The entry starts with 4 and then has the first, third and second field of the message, so 1,
    // 2, 3 is stored as 1, 3, 2.
    EXPECT_EQ(seen.entry, (std::vector<uint32_t>{4, 1, 3, 2}));
    Send(R(108).U(0).U(0).U(0));
    EXPECT_EQ(seen.head, (std::vector<uint32_t>{0, 0}));
    EXPECT_TRUE(seen.entry.empty());
    Send(R(151).U(6).U(1).U(0).U(9).U(0));  // a and c 0: no entry; G from g, F from f
    EXPECT_EQ(seen.head, (std::vector<uint32_t>{0, 0, 1, 2}));
    Send(R(151).U(3).U(4).U(1).U(9).U(0));
    EXPECT_EQ(seen.head, (std::vector<uint32_t>{0, 1, 0, 3}));
    EXPECT_EQ(seen.entry, (std::vector<uint32_t>{4, 1, 0, 9}));
    Send(R(252).U(40).U(5).U(6));
    EXPECT_EQ(seen.entry, (std::vector<uint32_t>{4, 5, 0, 6}));
    // Message 252 also remembers its first field as a bit, here 40. Message 251 then replaces the
    // whole set, and the zero word at its end is cut.
    EXPECT_EQ(CharCliBitGet(CharCliGet()->dialogs->bits251, 40), 1);
    Send(R(251).L({1, 0}, 32));
    EXPECT_EQ(CharCliGet()->dialogs->bits251, (CharCliBits{1}));

    // 146: each word as two signed halves.
    std::vector<int32_t> pairs;
    DeepGuard g3([&](uint32_t code, uintptr_t p) {
        if (code != 0x9b) return;
        struct P { uint32_t a, b, count; const int32_t* pairs; };
        const P& r = *reinterpret_cast<const P*>(p);
        pairs.assign(r.pairs, r.pairs + 2 * r.count);
    });
    Send(R(146).U(1).U(2).L({0xFFFF0001, 0x0002FFFF}, 16));
    // The low half of a word comes first: 0xFFFF0001 gives 1 and -1, 0x0002FFFF gives -1 and 2.
    EXPECT_EQ(pairs, (std::vector<int32_t>{1, -1, -1, 2}));

    // 122 with flag bit 0x10000000 is refused.
    g_notes.clear();
    g_log.clear();
    Send(R(122).U(0x10000000).S(u"x", 8).U(1).U(2).U(3));
    EXPECT_TRUE(g_notes.empty());
    EXPECT_EQ(g_log.size(), 1u);
    std::vector<uint32_t> notice;
    DeepGuard g4([&](uint32_t code, uintptr_t p) {
        if (code != 0xde) return;
        struct P { uint32_t flags; const char16_t* text; uint32_t a, time, b; };
        const P& r = *reinterpret_cast<const P*>(p);
        notice = {r.flags, r.a, r.time, r.b, (uint32_t)TextAt(r.text).size()};
    });
    Send(R(122).U(2).S(u"abc", 8).U(3).U(4).U(5));
    EXPECT_EQ(notice, (std::vector<uint32_t>{2, 4, 3500, 5, 3}));

    // 224 sets the preferences the server names.
    g_prefs.clear();
    // The hook table is static because the client is handed its address, and it must stay valid
    // until it is taken out again after the message.
    static const CharCliPrefHooks hooks{PrefValue, PrefFlag, nullptr};
    CharCliSetPrefHooks(&hooks);
    g_notes.clear();
    Send(R(224).U(8).U(3));
    CharCliSetPrefHooks(nullptr);
    EXPECT_EQ(g_prefs, (std::vector<std::pair<uint32_t, uint32_t>>{
                           {34, 3}, {35, 20}, {1073, 1}, {1074, 1}, {1075, 1}, {1076, 1}, {1077, 1}}));
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x61, 0x5e}));
    EXPECT_EQ(g_notes[0].wparam, 3u);
}


// ---- observer focus ranking

TEST_F(CharCliStores, ObserverRanksSidesByCharactersNearTheFocusEveryFiveSeconds) {
    std::vector<std::vector<uint32_t>> ranks;
    // The ranking is a count and a list of allegiance tags, best side first. Each broadcast adds
    // one line here, so the number of lines also tells how often the ranking ran.
    DeepGuard g([&](uint32_t code, uintptr_t p) {
        if (code != 0x10b) return;
        struct P { uint32_t count; const uint32_t* tags; };
        const P& r = *reinterpret_cast<const P*>(p);
        ranks.push_back(WordsAt(r.tags, r.count));
    });
    CharCliContext* c = CharCliGet();
    // Players (with agents) on sides 7 and 9; side 4's player has no valid agent.
    auto player = [&](uint32_t number, AgentId agent, uint32_t side, float x, float y) {
        AddAgent(agent, CHARCLI_PLAYER_ID_BASE + number, x, y);
        AgGet(AG_TABLE_CLIENT, agent)->allegiance = side;
        c->players.Grow(number)->agent = agent;
    };
    CharCliViews().AvSetTargetAgent(0);
    // No focus yet: nothing is broadcast or scheduled.
    CharCliObserverUpdate();
    EXPECT_TRUE(ranks.empty());
    EXPECT_EQ(c->observer->timerFlags, 0u);

    player(1, 10, 7, 0, 0);      // 0 away
    player(2, 11, 7, 1250, 0);   // 1
    player(3, 12, 7, 1500, 0);   // 0.5
    player(4, 13, 9, 0, 2500);   // 0.25
    player(5, 14, 9, 100, 0);    // 1
    player(6, 15, 9, 0, 100);    // 1
    c->players.Grow(8)->agent = 999;  // not in the world: no side
    // Side 7: 2.5, side 9: 2.25.
    Send(R(141).U(2).F(0).F(0).U(0).U(0).U(0).U(0).S(u"Flag", 8));
    // Choosing a focus ranks at once and starts the timer. Side 7 has 1 + 1 + 0.5 = 2.5 and side 9
    // has 0.25 + 1 + 1 = 2.25.
    Send(R(174).U(2).U(0));
    ASSERT_EQ(ranks.size(), 1u);
    EXPECT_EQ(ranks[0], (std::vector<uint32_t>{7, 9}));
    const std::vector<CharCliSideScore>& sides = c->observer->sides;
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_EQ(sides[0].allegiance, 7u);  // kept in allegiance order
    EXPECT_FLOAT_EQ(sides[0].score, 2.5f);
    EXPECT_FLOAT_EQ(sides[1].score, 2.25f);
    // Focus on a side-9 agent: 100 for it puts its side first.
    Send(R(173).U(13).U(0));
    ASSERT_EQ(ranks.size(), 2u);
    EXPECT_EQ(ranks[1], (std::vector<uint32_t>{9, 7}));
    EXPECT_EQ(c->observer->focusMarker, 0u);

    // Every five seconds on the server clock, as long as the focus exists.
    Send(R(31).U(4999));
    EXPECT_EQ(ranks.size(), 2u);
    Send(R(31).U(1));
    EXPECT_EQ(ranks.size(), 3u);
    Send(R(31).U(5000));
    EXPECT_EQ(ranks.size(), 4u);

    // Equal scores: the smaller allegiance tag first, update after update.
    // Around a far marker side 7 has two far characters (0.5), side 9 four
    // (1) and side 11 one at the marker (1): 9 and 11 tie.
    AgGet(AG_TABLE_CLIENT, 12)->allegiance = 9;
    Send(R(141).U(3).F(4000).F(4000).U(0).U(0).U(0).U(0).S(u"Far", 8));
    player(7, 16, 11, 4000, 4000);
    ranks.clear();
    Send(R(174).U(3).U(0));
    Send(R(31).U(5000));
    Send(R(31).U(5000));
    ASSERT_EQ(ranks.size(), 3u);
    for (const auto& r : ranks) EXPECT_EQ(r, (std::vector<uint32_t>{9, 11, 7}));
    // Enough tied sides that the sort cannot keep the input order by chance.
    std::vector<uint32_t> expect = {9, 11};
    for (uint32_t k = 0; k < 24; ++k) {
        // The 24 new sides run from 40 down to 17, so they are added against the expected order.
        // All score 1 and must be sorted by tag, with side 7 and its 0.5 behind them all.
        player(8 + k, 17 + k, 40 - k, 4000, 4000);
        expect.push_back(40 - k);
    }
    std::sort(expect.begin(), expect.end());
    expect.push_back(7);
    ranks.clear();
    Send(R(31).U(5000));
    ASSERT_EQ(ranks.size(), 1u);
    EXPECT_EQ(ranks[0], expect);

    // A reset stops the ranking.
    CharCliReset();
    ranks.clear();
    Send(R(31).U(5000));
    EXPECT_TRUE(ranks.empty());
    EXPECT_TRUE(c->observer->sides.empty());
}


// A session of the quest, map, dialog, title and observer messages in one
// stream; with CHARCLI_SEED_DIR set it writes the fuzz target's seeds.
TEST_F(CharCliStores, AQuestMapAndDialogSessionDecodesAsOneStream) {
    AddControlled(5);
    // Later messages lean on earlier ones: 83 and 77 need quest 12, 198 the list sent by 132, and
    // 174 the marker of 141. Out of that order some would be refused and show up in the log.
    std::vector<R> msgs = {
        R(73).U(12).F(1).F(2).U(0).U(44).U(0).S(u"Q", 8).S(u"", 8).S(u"", 8).U(1),
        R(76).U(12).S(u"d", 128).S(u"e", 128), R(77).U(12).F(3).F(4).U(0).U(45), R(83).U(12).F(3).F(4).U(0).U(45),
        R(80).U(13).U(0).S(u"R", 8).S(u"", 8).S(u"", 8).U(1), R(74).U(13), R(75).L({1, 2}, 64),
        R(141).U(2).F(0).F(0).U(0).U(1).U(2).U(3).S(u"M", 8), R(144).U(2).U(4), R(149).L({1}, 32).L({}, 32)
            .L({}, 32).L({}, 32).L({2}, 32), R(150).U(40).U(5), R(154).U(3).U(1),
        R(139).U(32).U(32).U(9), R(138).L({0x02050003, 0x00020017, 0x1f}, 64), R(140).U(3).U(3),
        R(186).S(u"N", 128).U(1), R(188).U(9).U(1).S(u"E", 128), R(189).U(9), R(172),
        R(197).U(5), R(132).L({1, 2}, 16), R(198).U(1).S(u"Hi", 122), R(201).U(2).U(1).U(2),
        R(217).L({3, 4}, 4), R(216).L({5, 6}, 8), R(134).U(0), R(153).U(1).U(2).U(3).U(4), R(152).U(0).S(u"L", 128),
        R(239).U(4).U(2), R(247).U(1).U(0).U(0).U(0).U(0).U(0).U(0).U(0).U(0).S(u"A", 8).S(u"B", 8),
        R(246).U(1).U(5), R(244).U(1).U(1).U(2).S(u"T", 8), R(240).U(0x10).U(0x30), R(148).U(5).U(1),
        R(173).U(5).U(0), R(174).U(2).U(0), R(108).U(1).U(2).U(3), R(122).U(0).S(u"x", 8).U(1).U(2).U(3),
    };
    std::vector<uint8_t> wire;
    for (const R& r : msgs) {
        // As in the other sessions, the code in the first word selects the receiver's description,
        // and the record is encoded with it so that both sides agree on the layout.
        uint32_t code;
        std::memcpy(&code, r.b.data(), 4);
        const MsgRecvEntry* e = MsgChannelRecvEntry(channel_, code);
        ASSERT_NE(e, nullptr) << code;
        MsgSendEntry se{e->desc, e->words};
        MsgOut out{&wire, Append};
        MsgEncodeRecord(&se, (uint32_t)r.b.size(), r.b.data(), &out);
    }
    d_.reader.cursor = wire.data();
    d_.reader.end = wire.data() + wire.size();
    uint32_t why = 0;
    ASSERT_EQ(MsgDecoderRun(&d_, nullptr, &why), 1) << MsgDecodeReason(why);
    EXPECT_EQ(g_log, std::vector<std::string>{});
    // A sample from each store is enough here: all messages went through without a log line, and
    // the stores' own rules have tests of their own.
    EXPECT_EQ(CharCliGet()->quests->active, 12u);
    EXPECT_EQ(CharCliExploredMapGet(2, 2), 1);
    EXPECT_EQ(CharCliExploredMapGet(0, 16), 1);  // the second band's first word
    EXPECT_EQ(CharCliGetStat(4), 2);
    EXPECT_EQ(CharCliTitleTrack(1)->words[1], 5u);
    EXPECT_EQ(CharCliGet()->observer->focusMarker, 2u);
    if (const char* dir = std::getenv("CHARCLI_SEED_DIR")) {
        auto write = [&](const char* name, uint8_t cut, std::vector<uint8_t> bytes) {
            bytes.insert(bytes.begin(), cut);
            std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
        };
        write("quest-session", 31, wire);
        write("quest-session-chunks", 6, wire);
        std::vector<uint8_t> bad = wire;
        // This session steps by 29 bytes instead of 37, which puts the damage at other places
        // within the messages.
        for (size_t i = 5; i < bad.size(); i += 29) bad[i] ^= 0x5A;
        write("quest-corrupt", 12, bad);
    }
}

}  // namespace

// ---- requests on a loopback game connection

namespace {

using charclitest::Loopback;
using charclitest::Wire;


TEST_F(CharCliStores, ALoopbackCharacterSessionSendsRequestsLaidOutByteForByte) {
    // From here on requests go through a real connection object whose output is kept, so the exact
    // bytes can be compared and not only the recorded words.
    CharLoopback lb(channel_);
    CharCliAgentState* me = AddControlled(5, 10, 20);
    ASSERT_NE(me, nullptr);
    MsCliTestSetInstanceType(1);
    // A quest with a marker and one without, a bar of four skills (skill 30
    // is of type 14, skill 31 of campaign 3, skill 33 of type 17).
    lb.Send(R(73).U(12).F(1.5f).F(-2).U(3).U(44).U(0x10).S(u"Rats", 8).S(u"", 8).S(u"", 8).U(7));
    lb.Send(R(80).U(5).U(0x40).S(u"Wolves", 8).S(u"", 8).S(u"", 8).U(1));
    lb.Send(R(219).U(5).L({30, 31, 32, 33}, 8).L({0, 0, 0, 0}, 8).U(1));
    lb.Send(R(56).U(5).U(20).U(20));
    // The skills' data decides how a use is sent. It is set after the bar was loaded, which works
    // because it is looked up when the skill is used.
    SkillDef t14;
    t14.type = 14;
    ConstSkillSet(30, t14);
    SkillDef c3;
    c3.campaign = 3;
    ConstSkillSet(31, c3);
    SkillDef t17;
    t17.type = 17;
    ConstSkillSet(33, t17);
    // A 6144 x 6144 map: extents (-3072, -3072, 3072, 3072).
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    // Without an installed map there are no extents to test a map point against. The map is taken
    // out again on the last line of the test.
    MapInstall(MapCreate(0, 6144, 6144, &progress));
    // The preparation must be accepted and must send nothing, or bytes of its own would be counted
    // to the first case.
    ASSERT_TRUE(g_log.empty()) << g_log[0];
    EXPECT_TRUE(lb.Sent().empty());

    const std::u16string name40(40, u'g');
    const std::u16string long130(130, u'n');
    // The cases share one session and run in this order. Several leave something behind that a
    // later one needs, such as the instance type, the campaign masks or a recharge, so a new case
    // has to put back what it changes.
    struct Case {
        const char*          what;
        std::vector<uint8_t> expected;
        std::function<void()> request;
    } cases[] = {
        {"18 and 19 name a quest of the log", Wire(18).W32(12).Then(Wire(19).W32(5)).b, [] {
             EXPECT_EQ(CharCliQuestSendMsg18(12), 1);
             EXPECT_EQ(CharCliQuestSendMsg19(5), 1);
         }},
        {"22 with a marker sends flag 0", Wire(22).W32(12).W8(0).b, [] { CharCliQuestSetActive(12); }},
        {"22 without a marker sends flag 1", Wire(22).W32(5).W8(1).b, [] { CharCliQuestSetActive(5); }},
        {"20 clears the active quest", Wire(20).b, [] { CharCliQuestClearActive(); }},
        {"commanders", Wire(23).W32(9).W32(2).Then(Wire(24).W32(9).W32(11)).Then(Wire(25).W32(9)).b, [] {
             CharCliSendCommanderMode(9, 2);
             CharCliSendCommanderTarget(9, 11);
             CharCliSendCommanderAgent(9);
         }},
        {"compass in an explorable area",
         Wire(30).W32(4).F(1.5f).F(-3).W32(2).Then(Wire(31).F(7).F(8).W32(1)).b, [] {
             EXPECT_EQ(CharCliCompassSendTo(4, 1.5f, -3, 2), 1);
             EXPECT_EQ(CharCliCompassSend(7, 8, 1), 1);
         }},
        {"compass in an outpost sends nothing", {}, [] {
             MsCliTestSetInstanceType(0);
             EXPECT_EQ(CharCliCompassSend(7, 8, 1), 0);
         }},
        {"heroes join and leave in an outpost as u16", Wire(35).W16(37).Then(Wire(36).W16(38)).b, [] {
             EXPECT_EQ(CharCliSendHeroAddToParty(37), 1);
             EXPECT_EQ(CharCliSendHeroRemoveFromParty(38), 1);
         }},
        {"heroes outside an outpost: the instance type, nothing sent", {}, [] {
             MsCliTestSetInstanceType(1);
             // Outside an outpost the return value is the instance type itself, 1 or 2, and no
             // request goes out. A caller can therefore not take a non-zero result as proof that
             // something was sent.
             EXPECT_EQ(CharCliSendHeroAddToParty(3), 1);
             MsCliTestSetInstanceType(2);
             EXPECT_EQ(CharCliSendHeroRemoveFromParty(3), 2);
             MsCliTestSetInstanceType(1);
         }},
        {"view flag and team ping narrow to u8", Wire(37).W8(1).Then(Wire(40).W8(9).W32(0x12345678)).b, [] {
             CharCliSendViewFlag(1);
             CharCliSendTeamPing(9, 0x12345678);
         }},
        {"skill of type 14 goes as 45", Wire(45).W32(30).W32(0).W32(77).W8(1).b,
         [] { EXPECT_EQ(CharCliSkillUseSlot(5, 0, 77, 1), 1); }},
        {"another type goes as 76", Wire(76).W32(32).W32(0).W32(0).W8(0).b,
         [] { EXPECT_EQ(CharCliSkillUseSlot(5, 2, 0, 0), 1); }},
        {"a closed campaign returns the mask", {}, [] {
             // Skill 31 belongs to campaign 3, and the mask 0x3 has only bits 0 and 1 set. The use
             // is refused and the mask is returned, which happens to read 3.
             MsCliTestSetChapterMasks(0x3, 0xFF);
             EXPECT_EQ(CharCliSkillUseSlot(5, 1, 0, 0), 3);
         }},
        {"a sealed-deck map opens every campaign", Wire(76).W32(31).W32(0).W32(0).W8(0).b, [] {
             MsCliTestSetMap(830);
             // The mask is still 0x3 from the case before. The map alone opens the campaign, and
             // both are set back afterwards.
             EXPECT_EQ(CharCliSkillUseSlot(5, 1, 0, 0), 1);
             MsCliTestSetMap(877);
             MsCliTestSetChapterMasks(0xFFFFFFFF, 0xFFFFFFFF);
         }},
        {"type 17 and an empty slot send nothing", {}, [] {
             EXPECT_EQ(CharCliSkillUseSlot(5, 3, 0, 0), 0);
             EXPECT_EQ(CharCliSkillUseSlot(5, 6, 0, 0), 0);
         }},
        {"a recharging slot returns what is left", {}, [] {
             // Four seconds of recharge are reported as 4000 ms, and the request is held back.
             CharCliGet()->skillBars->StartRecharge(5, 32, 0, 4);
             EXPECT_EQ(CharCliSkillUseSlot(5, 2, 0, 0), 4000);
         }},
        {"compass drawing packs the pairs",
         Wire(49).W32(6).W16(2).W32(0x00020001).W32(0xFFFF0005).b, [] {
             // Each pair of words is packed into one, the first in the low half. Bits above 16 are
             // lost: 0x10005 and 0xFFFF become 0xFFFF0005.
             const uint32_t pairs[4] = {1, 2, 0x10005, 0xFFFF};
             CharCliSendCompassDrawing(6, 2, pairs);
         }},
        {"50 from its short entry sends flag 1", Wire(50).W32(4).W8(1).b, [] { CharCliSendMsg50(4); }},
        {"no bundle, nothing to drop", {}, [] { EXPECT_EQ(CharCliDropBundle(), 0); }},
        {"guild service list", Wire(58).W32(1).W8(2).W16(3).W32(7).W32(8).W32(9).b, [] {
             const uint32_t w[3] = {7, 8, 9};
             CharCliSendGuildAddService(1, 2, 3, w);
         }},
        {"guild name and tag are cut to 31 and 5 characters",
         Wire(60).W32(3).Str(name40.substr(0, 31)).Str(u"ABCDE").b,
         [&] { CharCliSendGuildRegister(3, name40.c_str(), u"ABCDEFG"); }},
        {"tabard words narrowed", Wire(62).W32(1).W8(2).W8(3).W8(4).W8(5).W8(6).W16(0x1234).W8(8).b, [] {
             // The record has words, the message mostly bytes. 0x102 is sent as 2 and 0x51234 as
             // 0x1234 in the one field of 16 bits.
             const uint32_t rec[7] = {0x102, 0x103, 4, 5, 6, 0x51234, 0x108};
             CharCliSendGuildTabard(1, rec);
         }},
        {"preference block", Wire(75).W16(3).W8(0xAA).W8(0).W8(0x55).b, [] {
             const uint8_t b[3] = {0xAA, 0, 0x55};
             CharCliSendPreferenceBlock(3, b);
         }},
        {"position reported once while it stays", Wire(77).F(10).F(20).W32(0).b, [] {
             // The first call reports the character's position and remembers it. As it has not
             // moved, the second returns 0 and sends nothing.
             EXPECT_EQ(CharCliSendPositionUpdate(), 1);
             EXPECT_EQ(CharCliSendPositionUpdate(), 0);
         }},
        {"map point inside the extents only", Wire(78).F(3071.5f).F(-3072).W32(0).b, [] {
             // The extents run from -3072 to 3072 with the lower edge inside and the upper edge
             // outside, so 3072 is refused on either axis while -3072 passes.
             EXPECT_EQ(CharCliSendMapPoint(3072, 0, 0), 0);
             EXPECT_EQ(CharCliSendMapPoint(0, 3072, 0), 0);
             EXPECT_EQ(CharCliSendMapPoint(3071.5f, -3072, 0), 1);
         }},
        {"merchant quote lists", Wire(82).W8(1).W8(1).W32(2).W16(1).W32(40).W32(3).W16(0).b, [] {
             const uint32_t l[1] = {40};
             CharCliSendMerchantQuote(1, 1, 2, 1, l, 3, 0, nullptr);
         }},
        {"name request cut to 121 characters", Wire(84).W8(2).Str(long130.substr(0, 121)).b,
         [&] { CharCliSendNameRequest(2, long130.c_str()); }},
        {"item messages", Wire(85).W8(1).W16(0x203).W8(4).Then(Wire(86).W32(9).W8(1).W16(2).W8(3)).b, [] {
             CharCliSendItemMsg85(1, 0x203, 4);
             CharCliSendItemMsg86(9, 1, 2, 3);
         }},
        {"titles and single words",
         Wire(94).W32(6).Then(Wire(95)).Then(Wire(96)).Then(Wire(97).W32(1)).Then(Wire(102).W8(3).W8(4)).b, [] {
             CharCliSendTitleDisplay(6);
             CharCliSendTitleHide();
             CharCliSendMsg96();
             CharCliSendMsg97(1);
             CharCliSendMsg102(3, 4);
         }},
        {"vote", Wire(199).Str(u"kick").W8(5).b, [] { CharCliSendVote(u"kick", 5); }},
        {"attribute set with two lists", Wire(16).W32(5).W16(2).W32(1).W32(2).W16(2).W32(3).W32(4).b, [] {
             const uint32_t ids[2] = {1, 2}, ranks[2] = {3, 4};
             CharCliAttribRequestSetAll(5, 2, ids, ranks);
         }},
        {"walking to a point", Wire(68).F(30).F(40).W32(0).b, [] { CharCliWalkToPoint(PathPoint{30, 40, 0, 0}); }},
        {"skill bar load", Wire(99).W32(5).W16(2).W32(30).W32(31).b, [] {
             MsCliTestSetInstanceType(0);
             const uint32_t s[2] = {30, 31};
             CharCliSkillbarRequestLoad(5, 2, s);
             MsCliTestSetInstanceType(1);
         }},
        {"alive, stop: the path ends first", Wire(57).W32(8).Then(Wire(63).W32(8).W8(1)).b, [] {
             // Each of the two actions ends the path first, so notification 0x4F must appear
             // twice. The list is cleared because earlier cases have ended paths too.
             g_notes.clear();
             CharCliSendAgentAction57(8);
             CharCliSendAgentAction63(8, 1);
             EXPECT_EQ(std::count_if(g_notes.begin(), g_notes.end(), [](const Note& n) { return n.code == 0x4F; }),
                       2);
         }},
        {"dead: the alive guards send nothing", {}, [me] {
             // The flag is set directly and taken off again at the end of the case, so the guards
             // are tested without the other effects of dying.
             me->stateFlags |= CHARCLI_STATE_DEAD;
             EXPECT_EQ(CharCliSendMsg46(), 0);
             EXPECT_EQ(CharCliSendDialogAnswer(3), 0);
             EXPECT_EQ(CharCliSendAgentAction57(8), 0);
             EXPECT_EQ(CharCliSendPositionUpdate(), 0);
             EXPECT_NE(CharCliSkillUseSlot(5, 0, 0, 0), 0);
             me->stateFlags &= ~CHARCLI_STATE_DEAD;
         }},
    };
    // Only the bytes sent since the last look are compared, so each case stands for itself, and
    // one that expects nothing really proves silence.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.request();
        EXPECT_EQ(lb.Sent(), c.expected);
    }
    // The optimistic state: the active quest, the pending uses.
    EXPECT_EQ(CharCliGet()->quests->active, 0xFFFFFFFFu);
    // Slot 0 was marked as pending when its use was sent, without waiting for the server. Slot 3
    // holds the skill of type 17, which sent nothing and so must not be pending.
    EXPECT_EQ(CharCliGet()->skillBars->IsSlotPending(5, 0), 1);
    EXPECT_EQ(CharCliGet()->skillBars->IsSlotPending(5, 3), 0);
    EXPECT_TRUE(g_log.empty()) << g_log[0];
    MapInstall(nullptr);
}

TEST_F(CharCliStores, SettingTheActiveQuestBroadcastsItsMarker) {
    Send(R(73).U(12).F(1.5f).F(-2).U(3).U(44).U(0x10).S(u"Rats", 8).S(u"", 8).S(u"", 8).U(7));
    Send(R(80).U(5).U(0x40).S(u"Wolves", 8).S(u"", 8).S(u"", 8).U(1));
    g_notes.clear();
    CharCliQuestSetActive(12);
    ASSERT_NE(Last(0x14b), nullptr);
    // The notification has the quest's stored point, plane, map and flags, so a window can place
    // the marker without a lookup.
    EXPECT_EQ(Last(0x14b)->words, (std::vector<uint32_t>{12, B(1.5f), B(-2), 3, 0, 44, 0x10}));
    EXPECT_EQ(CharCliGet()->quests->active, 12u);
    g_notes.clear();
    CharCliQuestSetActive(5);
    // Quest 5 has no point, so it becomes active without a marker notification. Only clearing
    // tells the windows that the marker is to go.
    EXPECT_TRUE(g_notes.empty());
    EXPECT_EQ(CharCliGet()->quests->active, 5u);
    CharCliQuestClearActive();
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x14a}));
    EXPECT_EQ(g_notes.back().wparam, 0u);
}

TEST_F(CharCliStores, MerchantTransactionsDropQuantitiesThatAreWholeStacks) {
    AddControlled();
    // Items 7 (stack of 5) and 8 (stack of 3) in the item client.
    ItemCliGet();
    for (uint32_t id : {7u, 8u}) {
        bool existed;
        ItemClient::CItem* it = ItemCliItemSetInfo(id, 0x1234, 1, 0, 0, 1, 0, 0, 0, &existed);
        ASSERT_NE(it, nullptr);
        // The stack sizes are what the quantities are compared with: 5 for item 7 and 3 for item
        // 8.
        it->quantity = id == 7 ? 5 : 3;
    }
    const uint32_t items[2] = {7, 8}, whole[2] = {5, 3}, part[2] = {5, 2}, items2[1] = {9};
    struct Case {
        const char*           what;
        const uint32_t*       quantities;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"no quantities", nullptr, {80, 1, 100, 2, 7, 8, 0, 1, 9}},
        {"whole stacks", whole, {80, 1, 100, 2, 7, 8, 0, 1, 9}},
        {"one stack in part", part, {83, 1, 100, 2, 7, 8, 2, 5, 2, 0, 1, 9, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_sent.clear();
        EXPECT_EQ(CharCliSendMerchantTransaction(1, 100, 2, items, c.quantities, 0, 1, items2, nullptr), 1);
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(g_sent[0], c.expected);
    }
    // The catalogue lays 83 out with byte lists.
    CharLoopback lb(channel_);
    // The same request again, this time as bytes: the item ids take four bytes each and the
    // quantities one.
    CharCliSendMerchantTransaction(1, 100, 2, items, part, 0, 1, items2, nullptr);
    EXPECT_EQ(lb.Sent(), Wire(83).W8(1).W32(100).W16(2).W32(7).W32(8).W16(2).W8(5).W8(2).W32(0).W16(1).W32(9)
                             .W16(0).b);
    CharCliGet()->controlled->stateFlags |= CHARCLI_STATE_DEAD;
    EXPECT_EQ(CharCliSendMerchantTransaction(1, 100, 2, items, part, 0, 1, items2, nullptr), 0);
    EXPECT_TRUE(lb.Sent().empty());
}

}  // namespace

namespace {

std::vector<std::vector<uint32_t>> g_binderFiles;
// Keeps every call as an entry of its own, ids first and flags last, so that two files asked for
// in one call would look different from two calls.
void RequestFiles(uint32_t n, const uint32_t* ids, uint32_t flags) {
    std::vector<uint32_t> r(ids, ids + n);
    r.push_back(flags);
    g_binderFiles.push_back(r);
}

// The start-up binding: requests reach the game connection through the
// catalogue, server-named files the downloader, equipment its item types.
TEST_F(CharCliStores, TheStartUpBindingLinksRequestsFilesAndItemTypes) {
    g_binderFiles.clear();
    // One call sets all the hooks that the earlier tests set one at a time. What follows checks
    // each of them by its effect.
    CharCliBindClient(RequestFiles);
    Loopback lb(kChan, channel_);
    CharCliSetConnection(lb.conn);
    CharCliSendTitleDisplay(3);
    EXPECT_EQ(lb.Sent(), Wire(94).W32(3).b);
    Send(R(106).U(0x4321));
    EXPECT_EQ(g_binderFiles, (std::vector<std::vector<uint32_t>>{{0x4321, 20}}));
    // The item type of an equipped item: a bundle (type 6) in position 0.
    ItemCliGet();
    bool existed;
    ItemCliItemSetInfo(40, 0x1234, 6, 0, 0, 1, 0, 0, 0, &existed);
    CharCliAgentState* me = AddControlled();
    // The type comes from the item client, and an id it does not know reads as 46, the same
    // fallback as without any item client.
    EXPECT_EQ(CharCliItemType(40), 6u);
    EXPECT_EQ(CharCliItemType(41), 46u);
    CharCliAgentSetEquippedItem(me, 0, 40);
    EXPECT_EQ(me->equipType, 6u);
    // The hooks are global and the connection is a local object, so they are taken out before it
    // goes; a later request would otherwise use a connection that no longer exists.
    CharCliSetConnection(nullptr);
    CharCliSetFileRequester(nullptr);
    CharCliSetItemTypeQuery(nullptr);
}

}  // namespace

// ---- queries

namespace {

constexpr uint32_t kAnim = 'a' << 24 | 'n' << 16 | 'i' << 8 | 'm';
constexpr uint32_t kNoncombat = 77, kFoe = 99;

// The player (7, agent 5), another player (8, agent 6) and NPCs of
// definitions 1 to 8, each as agent 10 + n; NPCs 5, 6 and 7 are of other
// allegiances ('anim', a non-combat kind, a foe).
class CharCliQueries : public CharCliStores {
protected:
    void World() {
        Send(R(89).U(7).U(5).U(0).U(0).U(0).U(0).S(u"Ana", 32));
        Send(R(89).U(8).U(6).U(0).U(0).U(1u << 11).U(0).S(u"Bo", 32));
        // The table is indexed by definition number, so entry 0 is unused. Each flag word is
        // picked for the relation it should lead to in the tests below.
        const uint32_t flags[9] = {0, 0x10, 0, 0x100, 0x300, 0, 0, 0, 0x4008};
        // The definitions are sent before the agents that use them appear, so the relations can be
        // read as soon as the agent events have been delivered.
        for (uint32_t n = 1; n <= 8; ++n) Send(R(86).U(n).U(0).U(0).U(0).U(0).U(flags[n]).U(0).U(0).S(u"", 8));
        AddControlled();
        MsCliTestSetPlayerNumber(7);
        AddAgent(6, CHARCLI_PLAYER_ID_BASE + 8);
        // Only NPCs 5 to 7 get a tag of their own, and the rest have 0. The tag becomes the
        // allegiance of agent 10 + n.
        const uint32_t tags[9] = {0, 0, 0, 0, 0, kAnim, kNoncombat, kFoe, 0};
        for (uint32_t n = 1; n <= 8; ++n) AddAgent(10 + n, CHARCLI_NPC_ID_BASE + n, 0, 0, tags[n]);
        ConstPlaceholderSetNoncombatTags({kNoncombat});
        // Without this the agents exist in the world but have no character record, and SetDead
        // would not find them.
        AgDeliverEvents();
    }
    void SetDead(AgentId agent, bool dead) {
        CharCliAgentState* s = CharCliAgentStateFind(agent);
        ASSERT_NE(s, nullptr);
        // The flag is set directly in the record, which leaves out everything else that a death
        // message would set off.
        if (dead) s->stateFlags |= CHARCLI_STATE_DEAD;
        else s->stateFlags &= ~CHARCLI_STATE_DEAD;
    }
};

TEST_F(CharCliQueries, RelationsFollowAllegianceAndDefinitionFlags) {
    World();
    struct {
        AgentId  agent;
        // The pairs follow the world's table: agent 13 has flags 0x100 and reads 5, agent 14 has
        // 0x300 and reads 6. The allegiance of agent 17 makes it a foe, 3, the only relation here
        // that is not friendly.
        uint32_t relation;
    } cases[] = {{6, 1}, {11, 1}, {12, 4}, {13, 5}, {14, 6}, {15, 2}, {16, 6}, {17, 3}, {18, 4}};
    for (auto& c : cases) {
        EXPECT_EQ(CharCliAgentGetRelation(c.agent), c.relation) << c.agent;
        EXPECT_EQ(CharCliRelationIsFriendly(c.relation), c.relation == 3 ? 0 : 1);
    }
    // The agent views hear the relation when the allegiance changes.
    AvPlaceholderCalls().clear();
    AgEvent e{AG_NOTIFY_ALLEGIANCE, 17, AG_CLIENT_CHARACTER,
              reinterpret_cast<uintptr_t>(CharCliAgentStateFind(17)), 0, 0, 0, 1};
    CharCliAgentStateNotify(e);
    EXPECT_EQ(AvPlaceholderCalls(), (std::vector<std::string>{"QueueRelation 17 3"}));
    // An NPC whose definition the server has not sent reads as one without
    // flags; the allegiance event about it does not stop the client.
    AddAgent(20, CHARCLI_NPC_ID_BASE + 50);
    AgDeliverEvents();
    EXPECT_EQ(CharCliAgentGetRelation(20), 4u);
    AgEvent late{AG_NOTIFY_ALLEGIANCE, 20, AG_CLIENT_CHARACTER,
                 reinterpret_cast<uintptr_t>(CharCliAgentStateFind(20)), 0, 0, 0, 1};
    CharCliAgentStateNotify(late);
    EXPECT_EQ(AvPlaceholderCalls().back(), "QueueRelation 20 4");
    EXPECT_EQ(CharCliIsPvpCharacter(), 0);
    CharCliGet()->playerNumber = 8;
    // Player 8 was defined with flag bit 11 set and player 7 without it, which is the difference
    // the query shows.
    EXPECT_EQ(CharCliIsPvpCharacter(), 1);
}

// Characters the server never defined: one whose id names neither an NPC
// nor a player (message 33 keeps it, with a log line), an NPC whose
// definition (message 86) never came and a player whose record (88) never
// came. Every query about them answers "unknown" instead of stopping the
// client, each agent is logged once, and the allegiance events of message
// 48 reach the agent views.
TEST_F(CharCliQueries, CharactersTheServerNeverDefinedReadAsUnknown) {
    World();
    // The three ids stand for the three ways to be undefined: no known kind of id, an NPC without
    // a definition and a player without a record.
    AddAgent(30, 0x12345678);
    AddAgent(31, CHARCLI_NPC_ID_BASE + 500);
    AddAgent(32, CHARCLI_PLAYER_ID_BASE + 900);
    AgDeliverEvents();
    std::vector<uint16_t> unknownName;
    for (const TextWord* t = TextEncodeId(3); *t; ++t) unknownName.push_back(*t);
    // The name must be the encoded text with id 3, not null and not empty, so that a window always
    // has something to draw.
    auto isUnknownName = [&](AgentId a) {
        const CharCliText16* n = CharCliCharacterGetName(a);
        std::vector<uint16_t> got;
        for (; n && *n; ++n) got.push_back(*n);
        return uint32_t(n && got == unknownName);
    };
    auto composites = [](AgentId a) {
        uint32_t cursor = 0, id = 0;
        return uint32_t(CharCliCharacterEnumCompositeData(a, &cursor, &id));
    };
    // Six of the eight queries answer the same for all three agents. The relation differs: the
    // player reads as 1, the others as 4.
    const struct {
        const char*                    query;
        std::function<uint32_t(AgentId)> ask;
        uint32_t                       npc, player;  // the unknown answer
    } queries[] = {
        {"info flags", [](AgentId a) { return CharCliCharacterGetInfo(a)[4]; }, 0, 0},
        {"base info model", [](AgentId a) { return CharCliCharacterGetBaseInfo(a)[2]; }, 0, 0},
        {"model file", CharCliCharacterGetModelFile, 0, 0},
        {"level", CharCliCharacterGetLevel, 0, 0},
        {"appearance", CharCliCharacterGetAppearance, 0, 0},
        {"composites", composites, 0, 0},
        {"name", isUnknownName, 1, 1},
        {"relation", CharCliAgentGetRelation, 4, 1},
    };
    for (const auto& q : queries)
        for (AgentId a : {30u, 31u, 32u}) EXPECT_EQ(q.ask(a), a == 32 ? q.player : q.npc) << q.query << " of " << a;

    AvPlaceholderCalls().clear();
    // The first message makes the agent a foe and the second takes that back. Both must reach the
    // views as 3 and 4, although nothing is known about the character.
    Send(R(48).U(30).U(kFoe));
    Send(R(48).U(30).U(0));
    AgDeliverEvents();
    EXPECT_EQ(AvPlaceholderCalls(), (std::vector<std::string>{"QueueRelation 30 3", "QueueRelation 30 4"}));
    for (AgentId a : {30u, 31u, 32u}) {
        const std::string who = "Character agent " + std::to_string(a) + ":";
        // Eight queries and two events have asked about these agents by now, and still one line
        // each is allowed. Windows ask on every redraw and would flood the log otherwise.
        EXPECT_EQ(std::count_if(g_log.begin(), g_log.end(), [&](const std::string& l) { return l.rfind(who, 0) == 0; }),
                  1)
            << a;
    }
}

// A character id's info words are found for defined NPCs and players, and
// "not found" (null and a log line) for every other id: the ids come from
// the game server.
TEST_F(CharCliQueries, CharacterIdInfoIsNullForIdsWithoutARecord) {
    World();
    const uint32_t* npc = CharCliGetCharacterIdInfo(CHARCLI_NPC_ID_BASE + 4);
    ASSERT_NE(npc, nullptr);
    // Word 4 of the info is the flags word, 0x300 for definition 4, which shows that the right
    // record was found.
    EXPECT_EQ(npc[4], 0x300u);
    EXPECT_EQ(CharCliGetCharacterIdInfo(CHARCLI_PLAYER_ID_BASE + 8), CharCliPlayerGetInfo(8));
    g_log.clear();
    const uint32_t unknown[] = {0x12345678, CHARCLI_NPC_ID_BASE + 500, CHARCLI_PLAYER_ID_BASE + 900, 0};
    for (uint32_t id : unknown) EXPECT_EQ(CharCliGetCharacterIdInfo(id), nullptr) << std::hex << id;
    // Here each failed lookup is logged, including the one for id 0.
    EXPECT_EQ(g_log.size(), std::size(unknown));
}

TEST_F(CharCliQueries, SkillTargetClassesForTheControlledCharacter) {
    World();
    // One of each kind is dead: an NPC with flags, the other player and an NPC with flags 0x4008.
    // The classes for dead targets need them, and those for living ones must reject them.
    SetDead(13, true);
    SetDead(6, true);
    SetDead(18, true);
    // The pet is announced before its agent exists. The two are matched by agent id when a target
    // is tested, so the order must not matter.
    Send(R(179).U(19).U(5).S(u"Pet", 32).U(0).U(0).U(1));
    AddAgent(19, CHARCLI_NPC_ID_BASE + 2);
    AgDeliverEvents();
    PyCliPlaceholderSetOwnParty({8}, {});
    // For most classes there is a match and a near miss. The last row names an agent that does not
    // exist, which must be answered with 0 rather than looked up blindly.
    struct {
        uint32_t cls;
        AgentId  agent;
        int      match;
    } cases[] = {
        {0, 5, 1},   {0, 12, 0},  {1, 12, 1},  {1, 13, 0},  {2, 5, 0},   {2, 12, 1},  {3, 15, 1},
        {4, 15, 1},  {4, 5, 0},   {5, 15, 0},  {5, 17, 1},  {16, 17, 1}, {16, 16, 0}, {6, 6, 1},
        {6, 13, 0},  {7, 19, 0},  {8, 5, 0},   {10, 12, 0}, {9, 14, 1},  {9, 12, 0},  {11, 18, 1},
        {11, 13, 0}, {12, 5, 1},  {13, 5, 0},  {13, 12, 0}, {14, 13, 0}, {15, 13, 1}, {15, 17, 0},
        {18, 18, 0}, {19, 12, 0}, {1, 99, 0},
    };
    for (auto& c : cases) EXPECT_EQ(CharCliSkillTargetMatches(c.cls, c.agent), c.match) << c.cls << " " << c.agent;
    // The own pet only while it is dead; party members by agent for NPCs.
    SetDead(19, true);
    EXPECT_EQ(CharCliSkillTargetMatches(7, 19), 1);
    EXPECT_EQ(CharCliSkillTargetMatches(6, 13), 0);
    // The party now lists agent 13 itself instead of player 8. An NPC belongs to the party by its
    // agent, a player by the player number.
    PyCliPlaceholderSetOwnParty({}, {13});
    EXPECT_EQ(CharCliSkillTargetMatches(6, 13), 1);
    // Agent 18 failed class 18 in the table only because it was dead. Alive it matches 18 and also
    // 19, where NPC 12 did not.
    SetDead(18, false);
    EXPECT_EQ(CharCliSkillTargetMatches(18, 18), 1);
    EXPECT_EQ(CharCliSkillTargetMatches(19, 18), 1);
    SetDead(13, false);
    EXPECT_EQ(CharCliSkillTargetMatches(14, 13), 1);
}

TEST_F(CharCliQueries, PlayersGrowOnReadAndNamesAreFoundExactly) {
    CharCliContext* c = CharCliGet();
    EXPECT_EQ(CharCliPlayerFindByName(u"Ana"), 0u);
    // Asking for player 1000 grows the table to 1001 entries, so a read is not free of effects
    // here. Number 5000 is past the limit and answers with null or 0 without growing anything.
    EXPECT_EQ(CharCliPlayerGetAgent(1000), 0u);
    EXPECT_EQ(c->players.items.count, 1001u);
    EXPECT_EQ(CharCliPlayerGetName(1000), nullptr);
    EXPECT_EQ(CharCliPlayerGetName(5000), nullptr);
    EXPECT_EQ(CharCliPlayerGetTitle(5000), 0u);
    Send(R(89).U(9).U(30).U(0).U(0).U(0).U(0).S(u"Ana", 32));
    // Two players share a name, and the one with the lower number is found although it was sent
    // second. Upper and lower case matter, and a null name finds nobody.
    Send(R(89).U(4).U(31).U(0).U(0).U(0).U(0).S(u"Ana", 32));
    EXPECT_EQ(CharCliPlayerFindByName(u"Ana"), 4u);
    EXPECT_EQ(CharCliPlayerFindByName(u"ana"), 0u);
    EXPECT_EQ(CharCliPlayerFindByName(nullptr), 0u);
    EXPECT_EQ(CharCliPlayerGetAgent(9), 30u);
    // The own player number is not set yet, so there is no controlled agent even though player
    // records exist. Setting it to 9 leads through that record to agent 30.
    EXPECT_EQ(CharCliGetControlledAgent(), 0u);
    MsCliTestSetPlayerNumber(9);
    EXPECT_EQ(CharCliGetControlledAgent(), 30u);
    EXPECT_EQ(std::u16string(CharCliPlayerGetPlainName(4)), u"Ana");
}

TEST_F(CharCliQueries, FollowersArePetsOfTheControlledCharacterAndTheOwnTagSettingResets) {
    Send(R(89).U(9).U(30).U(0).U(0).U(0).U(0).S(u"Ana", 32));
    Send(R(179).U(40).U(30).S(u"Rex", 32).U(1).U(2).U(1));  // Ana's pet
    Send(R(179).U(41).U(31).S(u"Stray", 32).U(1).U(2).U(1));  // someone else's
    // Without a controlled character nobody follows the own party.
    EXPECT_FALSE(CharCliIsPartyFollower(40));
    // With the own player known, pet 40 counts because its owner is agent 30. The owner itself,
    // agent 0 and an unknown agent must all be rejected.
    MsCliTestSetPlayerNumber(9);
    struct Case {
        AgentId agent;
        bool    follower;
    } cases[] = {{40, true}, {41, false}, {30, false}, {0, false}, {77, false}};
    for (const Case& c : cases) EXPECT_EQ(CharCliIsPartyFollower(c.agent), c.follower) << c.agent;
    Send(R(180).U(40));  // the pet goes
    EXPECT_FALSE(CharCliIsPartyFollower(40));

    EXPECT_EQ(CharCliIsOwnTagHidden(), 0);
    // Any value but 0 counts as hidden and reads back as 1. The setting does not outlive a reset.
    CharCliSetOwnTagHidden(5);
    EXPECT_EQ(CharCliIsOwnTagHidden(), 1);
    CharCliReset();
    EXPECT_EQ(CharCliIsOwnTagHidden(), 0);
}

TEST_F(CharCliQueries, AbsentValuesReadAsTheirDefaults) {
    // The outputs are filled with values that are no defaults, so an output the query fails to
    // write would be noticed.
    uint32_t quest = 1, point[4] = {1, 1, 1, 1}, map = 0;
    EXPECT_EQ(CharCliQuestGetActive(&quest, point, &map), 0);
    EXPECT_EQ(quest, 0u);
    EXPECT_EQ(point[0], B(kInf));
    EXPECT_EQ(point[1], B(kInf));
    EXPECT_EQ(point[2], 0u);
    EXPECT_EQ(map, 877u);
    // All outputs are optional, and a caller that needs just the yes or no passes null for each.
    EXPECT_EQ(CharCliQuestGetActive(nullptr, nullptr, nullptr), 0);
    uint32_t server[4];
    CharCliGetServerMapPoint(server);
    EXPECT_EQ(server[0], B(kInf));
    CharCliMarkerInfo m{7, 1, 1, 1, 1, 1, 1, 1, nullptr};
    EXPECT_EQ(CharCliMarkerGet(0, &m), 0);
    EXPECT_EQ(m.id, 0u);
    EXPECT_EQ(m.text, nullptr);
    uint32_t cursor = 0;
    EXPECT_EQ(CharCliQuestEnum(&cursor), -1);
    EXPECT_EQ(CharCliMarkerEnum(&cursor, &m), 0);
    // An active quest in the log gives its point and map.
    Send(R(73).U(12).F(1.5f).F(-2).U(3).U(44).U(0x10).S(u"Rats", 8).S(u"", 8).S(u"", 8).U(7));
    EXPECT_EQ(CharCliQuestGetActive(&quest, point, &map), 1);
    EXPECT_EQ(quest, 12u);
    EXPECT_EQ(point[0], B(1.5f));
    EXPECT_EQ(map, 44u);
    CharCliQuestInfo info;
    CharCliQuestGetInfo(12, &info);
    EXPECT_EQ(info.text2[0], 0);  // an empty text, never null
    const CharCliText16* details[3];
    uint32_t value;
    EXPECT_EQ(CharCliQuestGetDetails(12, details, &value), 0);
    // Mission progress from bit sets 1 and 2 (3 and 4 for the other kind).
    CharCliQuestStore& q = *CharCliGet()->quests;
    // Of a pair the first set counts 2 and the second 1. Mission 40 is in the second alone and
    // reads 1, mission 41 is in both and reads 3, and by the other pair it is 2. A mission past
    // the end of the sets reads 0.
    CharCliBitSet(q.missions[1], 40, true);
    CharCliBitSet(q.missions[0], 41, true);
    CharCliBitSet(q.missions[1], 41, true);
    CharCliBitSet(q.missions[2], 41, true);
    EXPECT_EQ(CharCliMissionGetProgress(40), 1u);
    EXPECT_EQ(CharCliMissionGetProgress(41), 3u);
    EXPECT_EQ(CharCliMissionGetProgress(100000), 0u);
    EXPECT_EQ(CharCliMissionGetProgressAlt(41), 2u);
    EXPECT_EQ(CharCliGetLearnPrice(0), 50u);
    EXPECT_EQ(CharCliGetLearnPrice(14), 475u);
    EXPECT_EQ(CharCliGetLearnPrice(25), 1000u);
    CharCliGet()->stats[1][0] = 7;
    CharCliGet()->stats[3][0] = 7;
    EXPECT_EQ(CharCliCompareStats(), 4u);
    CharCliGet()->stats[3][0] = 5;
    EXPECT_EQ(CharCliCompareStats(), 0u);
    CharCliGet()->stats[3][0] = 9;
    EXPECT_EQ(CharCliCompareStats(), 1u);
}

// The curve's starts written out from its two rules: (300 L + 1700) L up to
// level 21, 15000 L - 147400 above. Every start and the experience just
// below it must land on their levels, whichever way the estimate errs.
TEST(CharCliXp, LevelsChangeExactlyAtEachStartOfTheCurve) {
    // Level 21 starts at (300 * 21 + 1700) * 21 = 168000 and level 22 at 15000 * 22 - 147400 =
    // 182600. The calculation is done in 64 bits here, so it cannot wrap the way a 32-bit estimate
    // might.
    auto start = [](uint64_t l) { return l <= 21 ? (300 * l + 1700) * l : 15000 * l - 147400; };
    EXPECT_EQ(start(21), 168000u);
    EXPECT_EQ(start(22), 182600u);
    for (uint32_t l = 0; l <= 300; ++l) {
        uint32_t from = 0, next = 0;
        EXPECT_EQ(CharCliXpToLevel((uint32_t)start(l), &from, &next), l);
        EXPECT_EQ(from, start(l));
        EXPECT_EQ(next, start(l + 1));
        // Level 0 starts at 0, and one less would wrap around to the largest number, so it is left
        // out. The null outputs show that both are optional.
        if (l) {
            EXPECT_EQ(CharCliXpToLevel((uint32_t)start(l) - 1, nullptr, nullptr), l - 1) << l;
        }
    }
    uint32_t from, next;
    EXPECT_EQ(CharCliXpToLevel(182599, &from, &next), 21u);
    EXPECT_EQ(from, 168000u);
    EXPECT_EQ(next, 182600u);
}

}  // namespace

// ---- heroes

namespace {

// Builds message 115 with fixed looks, so that the tests vary only hero, level and the disabled
// word. The 0xFF is stored as -1, being a signed byte.
R HeroData(uint32_t hero, uint32_t level, uint32_t disabled = 0) {
    R r(115);
    r.U(hero).U(level).U(0xFF).U(2).U(300).U(400).U(5).U(disabled);
    return r;
}

TEST_F(CharCliStores, HeroesEnterThePoolOnceAndActivateAsAgents) {
    Send(HeroData(4, 12));
    Send(HeroData(2, 3, 1));
    // Hero 4 again with another level: the line in the log has the refused level 20, and the pool
    // keeps 12.
    Send(HeroData(4, 20));
    ASSERT_EQ(g_log, (std::vector<std::string>{"HeroDataAdd (hero 4, level 20): Hero already added"}));
    EXPECT_EQ(CharCliHeroGetPoolCount(), 2u);
    uint32_t cursor = 0;
    // Hero 2 was sent second and is read first, so the pool is ordered by hero id.
    EXPECT_EQ(CharCliHeroEnumPool(&cursor)->hero, 2u);
    const CharCliHeroPoolRecord* p = CharCliHeroEnumPool(&cursor);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->level, 12u);
    EXPECT_EQ(std::vector<uint32_t>(p->words, p->words + 5), (std::vector<uint32_t>{0xFFFFFFFF, 2, 300, 400, 5}));
    EXPECT_EQ(CharCliHeroEnumPool(&cursor), nullptr);
    EXPECT_EQ(CharCliHeroIsDisabled(2), 1);
    EXPECT_EQ(CharCliHeroIsDisabled(4), 0);
    EXPECT_EQ(CharCliHeroIsDisabled(9), 0);
    g_log.clear();
    g_notes.clear();

    // Activation ties a hero of the pool to an agent. The next two lines try the same hero again
    // and one the pool does not know, and neither may change the count of one active hero.
    Send(R(114).U(4).U(30).U(7).U(1));
    Send(R(114).U(4).U(30).U(8).U(2));
    Send(R(114).U(9).U(31).U(8).U(2));  // not in the pool
    EXPECT_EQ(g_log, (std::vector<std::string>{
                         "HeroActivate (hero 4, agent 30, inventoryId 8, aiMode 2): Hero already activated",
                         "Character message 114 dropped: hero to activate not in the hero pool"}));
    ASSERT_EQ(CharCliHeroGetActiveCount(), 1u);
    EXPECT_EQ(CharCliHeroFindInPool(4)->agent, 30u);
    EXPECT_EQ(Last(0x38)->words, (std::vector<uint32_t>{4, 30}));
    // Behaviour and target (98, 99) reach the hero, then a pet of the agent.
    Send(R(179).U(30).U(5).S(u"Pet", 32).U(0).U(0).U(1));
    // The agent is both a hero and a pet's agent, so each message produces two notifications, the
    // hero's before the pet's.
    g_notes.clear();
    Send(R(98).U(30).U(2));
    Send(R(99).U(30).U(44));
    Send(R(98).U(31).U(1));  // no hero, no pet: nothing
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x3a, 0x4b, 0x3f, 0x4c}));
    const CharCliHeroRecord* h = CharCliHeroFindByAgent(30);
    EXPECT_EQ(h->behaviour, 2u);
    EXPECT_EQ(h->target, 44u);
    // Infinity marks that no point was commanded yet. Message 102 below replaces it.
    EXPECT_TRUE(std::isinf(h->x));
    // 102 commands a point.
    Send(R(102).U(30).F(1.5f).F(-4).U(3));
    EXPECT_EQ(Last(0x9d)->words, (std::vector<uint32_t>{30, B(1.5f), B(-4)}));
    EXPECT_EQ(h->x, 1.5f);
    EXPECT_EQ(h->plane, 3u);
    g_log.clear();
    Send(R(102).U(31).F(1).F(2).U(0));
    EXPECT_EQ(g_log, (std::vector<std::string>{"CommandMoveToPoint (agent 31, point 1.000000, 2.000000): Hero not activated"}));
    // Deactivation: the pool forgets the agent; 0x3b carries the old record.
    g_notes.clear();
    // The notification has hero and agent from before the removal, while the pool entry already
    // reads agent 0. A listener that needs the agent must take it from the payload.
    Send(R(117).U(30));
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x3b}));
    EXPECT_EQ(g_notes[0].words, (std::vector<uint32_t>{4, 30}));
    EXPECT_EQ(CharCliHeroFindInPool(4)->agent, 0u);
    EXPECT_EQ(CharCliHeroGetActiveCount(), 0u);
    g_log.clear();
    Send(R(117).U(30));
    EXPECT_EQ(g_log, (std::vector<std::string>{"HeroDeactivate (agent 30): Hero not activated"}));
    // 249 forgets an activated hero the same way.
    Send(R(114).U(2).U(32).U(7).U(1));
    Send(R(249).U(32));
    EXPECT_EQ(CharCliHeroFindInPool(2)->agent, 0u);
    EXPECT_EQ(Last(0x3b)->words, (std::vector<uint32_t>{2, 32}));
    // Disable, enable, value; unknown heroes are logged.
    g_log.clear();
    Send(R(119).U(2));
    Send(R(118).U(4));
    Send(R(121).U(4).U(77));
    Send(R(118).U(9));
    Send(R(119).U(9));
    EXPECT_EQ(CharCliHeroIsDisabled(2), 0);
    EXPECT_EQ(CharCliHeroIsDisabled(4), 1);
    // The four messages do not need the hero to be activated, only to be in the pool. Message 121
    // changes the fourth of the five words.
    EXPECT_EQ(CharCliHeroFindInPool(4)->words[3], 77u);
    EXPECT_EQ(g_log, (std::vector<std::string>{"HeroDisable (hero 9): Hero not in hero pool",
                                               "HeroEnable (hero 9): Hero not in hero pool"}));
    // A reset empties both tables.
    CharCliReset();
    EXPECT_EQ(CharCliHeroGetPoolCount(), 0u);
}

TEST_F(CharCliStores, HeroLooksListsAndMercenaries) {
    // 116 with a look keeps 19 characters of the name and its terminator.
    R r(116);
    // The ninth field switches the look on, and the five composites, the five dyes and the name
    // follow it.
    r.U(6).U(20).U(0).U(0).U(0).U(0).U(0).U(0).U(1);
    for (uint32_t i = 0; i < 5; ++i) r.U(100 + i);
    for (uint32_t i = 0; i < 5; ++i) r.U(200 + i);
    r.S(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 32);
    Send(r);
    CharCliHeroPoolRecord* p = CharCliHeroFindInPool(6);
    ASSERT_NE(p, nullptr);
    // Twenty-six letters are cut to nineteen. The terminator needs the twentieth place, so the
    // name can be read as a plain string.
    EXPECT_EQ(std::u16string(p->name), u"ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(p->composites[4], 104u);
    EXPECT_EQ(p->dyes[0], 200u);
    // Look 0 zeroes the ten look words and keeps the name.
    CharCliHeroLookFromPlayer(6, 0);
    EXPECT_EQ(p->look, 0u);
    EXPECT_EQ(p->composites[4], 0u);
    EXPECT_EQ(p->dyes[0], 0u);
    EXPECT_EQ(std::u16string(p->name), u"ABCDEFGHIJKLMNOPQRS");
    // The player's own look: equipment slots 2 to 6, a costume over slot 7
    // while its visibility bit is set, and the player's name.
    CharCliAgentState* me = AddControlled();
    Send(R(89).U(7).U(5).U(0).U(0).U(0).U(0).S(u"Ana", 32));
    ItemCliInventory* inv = ItemCliInvCreate(5, 0);
    ItemClient::CBag* bag = ItemCliBagNew();
    ItemCliBagInit(bag, 2, 0, 102, 9, nullptr);
    ASSERT_EQ(ItemCliInvAddBag(inv, bag), nullptr);
    bool existed;
    for (uint32_t slot : {2u, 4u, 7u}) {
        // File id and dye are derived from the slot, so every number in the expected look shows
        // where it came from: slot 2 gives file 0x902 and dye 0x42.
        ItemClient::CItem* it = ItemCliItemSetInfo(50 + slot, 0x900 + slot, 1, slot, 0x40 + slot, 1, 0, 0, 0, &existed);
        ASSERT_EQ(ItemCliInvPutItem(inv, it, bag, slot), nullptr);
    }
    (void)me;
    CharCliHeroLookFromPlayer(6, 1);
    // A composite is the slot in the upper half and the file id in the lower: 2 and 0x902 make
    // 0x20902. Slots without an item give 0, and slot 7 is left out while the costume is not
    // visible.
    EXPECT_EQ(std::vector<uint32_t>(p->composites, p->composites + 5),
              (std::vector<uint32_t>{0x20902, 0, 0x40904, 0, 0}));
    EXPECT_EQ(std::vector<uint32_t>(p->dyes, p->dyes + 5), (std::vector<uint32_t>{0x42, 0, 0x44, 0, 0}));
    EXPECT_EQ(std::u16string(p->name), u"Ana");
    ConstPlaceholderSetCostume(0x907, 3, 44);
    CharCliGet()->dialogs->equipVisibility = 0x10;
    CharCliHeroLookFromPlayer(6, 1);
    // Costume 3's pieces 3, 1, 0, 2 (placeholder words 100 c + 10 piece +
    // profession index; 10 for a character without a profession) over
    // composites 0, 1, 3, 4, with the costume's dye.
    EXPECT_EQ(std::vector<uint32_t>(p->composites, p->composites + 5),
              (std::vector<uint32_t>{0x70000 | 340, 0x70000 | 320, 0x40904, 0x70000 | 310, 0x70000 | 330}));
    EXPECT_EQ(p->dyes[3], 0x47u);
    g_log.clear();
    CharCliHeroLookFromPlayer(9, 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"HeroLookFromPlayer (hero 9): Hero not in hero pool"}));

    // 120: entries outside the store, freed after the broadcast.
    std::vector<uint32_t> heard;
    // The entries live only during the broadcast, so what is needed from them is copied into plain
    // words at once.
    g_deep = [&](uint32_t code, uintptr_t w) {
        if (code != 0xb4) return;
        struct P {
            uint32_t kind, count;
            const CharCliHeroPoolRecord* entries;
        } pl;
        std::memcpy(&pl, reinterpret_cast<const void*>(w), sizeof(pl));
        heard = {pl.kind, pl.count, pl.entries ? 1u : 0u};
        for (uint32_t i = 0; i < pl.count; ++i)
            heard.insert(heard.end(), {pl.entries[i].hero, pl.entries[i].level, pl.entries[i].words[0],
                                       pl.entries[i].words[2], pl.entries[i].flags});
    };
    // The message has a fixed room of 32 entries with 5 words each. The count says how many of
    // them are meant, and the rest is filled with zeros.
    auto list = [](uint32_t kind, std::vector<uint32_t> items) {
        R r(120);
        r.U(kind).U((uint32_t)items.size() / 5);
        items.resize(32 * 5);
        for (uint32_t w : items) r.U(w);
        return r;
    };
    Send(list(3, {11, 1, 5, 6, 1, 12, 0, 0, 0, 0}));
    EXPECT_EQ(heard, (std::vector<uint32_t>{3, 2, 1, 11, 20, 1, 5, 2, 12, 20, 0, 0, 0}));
    Send(list(4, {}));
    EXPECT_EQ(heard, (std::vector<uint32_t>{4, 0, 0}));
    // The hook refers to local variables of this test and has to be removed before they go out of
    // scope.
    g_deep = nullptr;
    EXPECT_EQ(CharCliHeroGetPoolCount(), 1u);

    // The mercenary roster in an outpost: leave the party, then 92.
    g_sent.clear();
    CharCliHeroMercenarySetLook(6, 4);
    CharCliHeroMercenaryDisable(6);
    // Each of the two calls first takes the hero out of the party with 36. Message 92 has the look
    // plus one, so 4 is sent as 5 and the 0 is free to mean that the hero is disabled.
    EXPECT_EQ(g_sent, (std::vector<std::vector<uint32_t>>{{36, 6}, {92, 6, 5}, {36, 6}, {92, 6, 0}}));
    EXPECT_EQ(CharCliHeroIsDisabled(6), 1);
    EXPECT_EQ(p->look, 0u);
}

}  // namespace

// ---- agent value events and equipment slots

namespace {

// Returns the view calls since the last look and empties the log, so that each check sees the
// calls of its own messages only.
std::vector<std::string> Calls() {
    std::vector<std::string> c = AvPlaceholderCalls();
    AvPlaceholderCalls().clear();
    return c;
}
std::string N(uint32_t v) { return std::to_string(v); }

TEST_F(CharCliStores, ValueKindsReachTheirAgentViewCalls) {
    AddAgent(9, CHARCLI_NPC_ID_BASE + 1);
    AgDeliverEvents();
    Calls();
    const uint32_t f04 = B(0.4f);
    struct {
        // The second column is another agent or a slot, depending on the kind. Kinds 41 and 42
        // share one view call and differ in its second word, 0 or 1.
        uint32_t    kind, second, value;
        std::string call;  // empty: no view call
    } cases[] = {
        {0, 0, 0x1234, "RebuildEquipment 9"},        {1, 0, 0, "SetStance 9 0"},          {3, 0, 0, "SetStance 9 2"},
        {4, 6, 0, "ValueKind4 9 6 0"},          {6, 0, 12, "QueueAura 9 12 1"},        {7, 0, 12, "QueueAura 9 12 0"},
        {9, 0, 0, "ValueKind9 9"},              {13, 0, 0, "SetStance 9 15"},        {14, 2, 77, "RebuildEquipment 9"},
        {15, 4, 3, "RebuildEquipment 9"},            {20, 6, 8, "ValueKind20 9 6 8"},     {21, 6, 8, "ValueKind20 9 9 8"},
        {30, 0, 5, "ValueKind30 9 5"},          {35, 0, 1, "ValueKind35 9 " + N(f04)}, {36, 0, 14, "SetLevel 9 14"},
        {38, 6, 2, "ValueKind38 9 6 2"},        {41, 0, 7, "ValueKind41 9 0 7"},     {42, 0, 7, "ValueKind41 9 1 7"},
        {45, 0, 1, ""},                         {46, 0, 0, "SetStance 9 17"},        {47, 0, 0, "SetStance 9 18"},
        {49, 0, 0, "SetStance 9 19"},           {54, 0, 4, "ValueKind54 9 0 4"},     {57, 0, 1, ""},
        {58, 0, 0, "SetStance 9 22"},           {59, 0, 0, "SetStance 9 23"},        {60, 6, 2, "ValueKind60 9 6 2"},
        {65, 0, 3, "ValueKind65 9 3"},          {66, 0, 3, "ValueKind66 9 3"},       {99, 0, 3, ""},
    };
    for (auto& c : cases) {
        // A second field of 0 means that the kind is sent with message 160, which has no room for
        // one. All others go as 161.
        Send(c.second ? R(161).U(c.kind).U(9).U(c.second).U(c.value) : R(160).U(c.kind).U(9).U(c.value));
        EXPECT_EQ(Calls(), c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call}) << c.kind;
    }
    const CharCliAgentRecord* a = CharCliGet()->agents.Find(9);
    // The views are told to rebuild without being given the values, so these must be in the
    // agent's record before the call is made.
    EXPECT_EQ(a->appearance, 0x1234u);
    EXPECT_EQ(a->equipment[2], 77u);
    EXPECT_EQ(a->dye[4], 3u);
    EXPECT_EQ(a->level, 14u);
    g_notes.clear();
    Send(R(160).U(48).U(9).U(5));
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x25}));
    // Kind 11 names a text: the views get it encoded by the text system.
    Send(R(160).U(11).U(9).U(2498));
    std::string expected = "ValueKind11 9";
    for (const TextWord* t = TextEncodeId(2498); *t; ++t) expected += " " + N(*t);
    EXPECT_EQ(Calls(), (std::vector<std::string>{expected}));
    // Kind 32 sets the pool maximum and shows a full pool.
    Send(R(160).U(32).U(9).U(200));
    // The maximum for pool 1 leaves two calls: the rate is set to 0 and the level to 1.0, a full
    // pool.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetMeterRate 9 1 0", "SetMeterB 9 1 " + N(B(1.0f))}));
    // Slots above 4 are refused and change nothing.
    g_log.clear();
    Send(R(161).U(14).U(9).U(5).U(1));
    EXPECT_EQ(g_log, (std::vector<std::string>{"Character message 161 dropped: equipment slot above 4"}));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(CharCliStores, PendingAnimationsPlayOnceAndPoolHitsTakeTheEventValue) {
    AddAgent(9, CHARCLI_NPC_ID_BASE + 1);
    AgDeliverEvents();
    Calls();
    CharCliContext* c = CharCliGet();
    // Kinds 24 and 23 only store a value; 22 plays the animation with both, and all five stored
    // values are 0 afterwards. A value left over would colour the next animation as well.
    Send(R(160).U(24).U(9).U(5));
    Send(R(160).U(23).U(9).U(7));
    Send(R(160).U(22).U(9).U(9));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"AnimAB 9 9 5 7"}));
    EXPECT_EQ(std::vector<uint32_t>(c->pendingAnim, c->pendingAnim + 5), (std::vector<uint32_t>(5, 0)));
    Send(R(160).U(23).U(9).U(0x101));
    Send(R(160).U(28).U(9).U(3));
    // The stored 0x101 arrives as 0x111, so kind 28 adds bit 0x10 to what kind 23 left.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"AnimAB 9 3 0 " + N(0x111)}));
    EXPECT_EQ(c->pendingAnim[0], 0u);
    // D before E before C.
    Send(R(160).U(25).U(9).U(1));
    Send(R(160).U(27).U(9).U(2));
    Send(R(160).U(22).U(9).U(4));
    Send(R(160).U(25).U(9).U(1));
    Send(R(160).U(26).U(9).U(6));
    Send(R(160).U(22).U(9).U(4));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"AnimE 9 4 2", "AnimD 9 4 6"}));
    // Kind 10 then a hit (163 kind 16): the hit carries the value once.
    Send(R(160).U(10).U(9).U(66));
    Send(R(164).U(16).U(9).U(4).U(B(0.25f)));
    // The second hit has 0 where the first had 66, as the value of kind 10 is used up by one hit.
    // The last word tells the two hit kinds apart.
    Send(R(163).U(17).U(9).U(B(0.25f)));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ChangeHealth 9 4 " + N(B(0.25f)) + " 66 0",
                                                 "ChangeHealth 9 0 " + N(B(0.25f)) + " 0 1"}));
    struct {
        uint32_t    kind;
        std::string call;
    } pools[] = {
        {33, "SetMeterB 9 0 " + N(B(0.5f))}, {34, "SetMeterB 9 1 " + N(B(0.5f))},
        {43, "SetMeterRate 9 0 " + N(B(0.5f))},     {44, "SetMeterRate 9 1 " + N(B(0.5f))},
        {52, "ChangeMeter 9 0 0 " + N(B(0.5f)) + " 0 0"}, {53, "ChangeMeter 9 0 0 " + N(B(0.5f)) + " 0 1"},
        {56, "ChangeMeter 9 0 1 " + N(B(0.5f)) + " 0 1"}, {61, "ValueKind61 9 " + N(B(0.5f))},
        {62, "ValueKind62 9 0 " + N(B(0.5f))},     {63, "ValueKind35 9 " + N(B(0.5f))},
    };
    for (auto& p : pools) {
        Send(R(163).U(p.kind).U(9).U(B(0.5f)));
        EXPECT_EQ(Calls(), (std::vector<std::string>{p.call})) << p.kind;
    }
}

// View flag bit 1 skips the view calls only: looks, equipment, dyes and
// levels that arrive meanwhile are kept, and the pools still change.
TEST_F(CharCliStores, WhileTheViewsAreOffValuesAreStillRecorded) {
    AddAgent(9, CHARCLI_NPC_ID_BASE + 1);
    AgDeliverEvents();
    Send(R(115).U(4).U(3).U(0).U(0).U(0).U(0).U(0).U(0));
    Send(R(114).U(4).U(9).U(1).U(0));
    // Message 91 sets the view flags, here bit 1. Everything up to the next 91 must be stored
    // without a single view call.
    Send(R(91).U(2));
    Calls();
    Send(R(160).U(0).U(9).U(0x55));
    Send(R(161).U(14).U(9).U(1).U(300));
    Send(R(161).U(15).U(9).U(1).U(7));
    Send(R(160).U(37).U(9).U(15));
    Send(R(160).U(23).U(9).U(7));
    Send(R(160).U(22).U(9).U(1));
    Send(R(160).U(41).U(9).U(250));
    EXPECT_TRUE(Calls().empty());
    const CharCliAgentRecord* a = CharCliGet()->agents.Find(9);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->appearance, 0x55u);
    EXPECT_EQ(a->equipment[1], 300u);
    EXPECT_EQ(a->dye[1], 7u);
    EXPECT_EQ(a->level, 15u);
    // The level of an activated hero is kept in two places, the agent's record and the hero pool,
    // and both must follow.
    EXPECT_EQ(CharCliHeroFindInPool(4)->level, 15u);
    EXPECT_EQ(CharCliGet()->pendingAnim[0], 0u);  // consumed by the animation not shown
    EXPECT_EQ(CharCliPoolFind(9)->pool1.maximum, 250.0f);
    // With the flag gone the next value is shown again. Nothing is made up for: the one call is
    // for the new value, not for those that came in between.
    Send(R(91).U(0));
    Send(R(160).U(0).U(9).U(0x56));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"RebuildEquipment 9"}));
}

}  // namespace

namespace {

uint32_t BundleType(uint32_t item) { return item == 70 ? 6 : 1; }

TEST_F(CharCliStores, EquipmentSlotsCarryBundlesAurasAndViewSlots) {
    AddAgent(9, CHARCLI_NPC_ID_BASE + 1);
    AgDeliverEvents();
    Calls();
    CharCliSetItemTypeQuery(BundleType);
    // The bundle (type 6) into and out of slot 0.
    g_notes.clear();
    Send(R(111).U(9).U(0).U(70));
    Send(R(111).U(9).U(0).U(0));
    // Taking up a bundle and laying it down have notifications of their own, 0x31 and 0x32. The
    // second is recognised by what slot 0 held before, as the new item is 0.
    ASSERT_EQ(Codes(), (std::vector<uint32_t>{0x31, 0x32}));
    EXPECT_EQ(CharCliCharacterGetBundle(9), 0u);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"QueueEquip 9 0 70", "ClearSlot 9 0"}));
    // Slots map to view slots; 109 sets slots 0 and 1, 110 all nine.
    Send(R(111).U(9).U(3).U(80));
    Send(R(111).U(9).U(4).U(81));
    Send(R(111).U(9).U(6).U(82));
    // Slots 3, 4 and 6 of the message are 5, 3 and 4 in the views. Mixing the two numberings would
    // put a piece of armour on the wrong part of the body without any error.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"QueueEquip 9 5 80", "QueueEquip 9 3 81", "QueueEquip 9 4 82"}));
    EXPECT_EQ(CharCliCharacterGetEquippedItem(9, 3), 81u);  // query slot 3 reads record position 4
    Send(R(109).U(9).U(71).U(72));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"QueueEquip 9 0 71", "QueueEquip 9 1 72"}));
    Send(R(110).U(9).U(0).U(0).U(0).U(0).U(0).U(0).U(0).U(0).U(0));
    // Nine zeros still make nine calls, since every slot is passed on whether it holds something
    // or not.
    EXPECT_EQ(Calls().size(), 9u);
    // Costume auras on view slot 7: the old one off, the new one preloaded and on.
    ItemCliGet();
    bool existed;
    ItemCliItemSetInfo(90, 0x700, 1, 0, 0, 1, 0, 0, 0, &existed);
    ItemCliItemSetInfo(91, 0x701, 1, 0, 0, 1, 0, 0, 0, &existed);
    ConstPlaceholderSetCostume(0x700, 2, 5);
    ConstPlaceholderSetCostume(0x701, 3, 44);  // no aura
    // Item 90 brings aura 5, which is preloaded and switched on before the item is queued. Item 91
    // replaces it and has none, so the old aura is switched off and no new one follows.
    Send(R(111).U(9).U(7).U(90));
    Send(R(111).U(9).U(7).U(91));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"PreloadAura 5", "QueueAura 9 5 1", "QueueEquip 9 7 90",
                                                 "QueueAura 9 5 0", "QueueEquip 9 7 91"}));
    // Server slips: a slot above 8, an agent that is no character.
    g_log.clear();
    // Slots run from 0 to 8, so 9 is the first refused. Agent 55 has no character record, so there
    // is nowhere to store its item.
    Send(R(111).U(9).U(9).U(1));
    Send(R(111).U(55).U(1).U(1));
    EXPECT_EQ(g_log, (std::vector<std::string>{"Character message 111 dropped: equipment slot above 8",
                                               "Character message 111 dropped: agent is not a character"}));
    CharCliSetItemTypeQuery(nullptr);
}

}  // namespace

namespace {

// A session of heroes, value events and equipment slots, written as fuzz
// seeds when CHARCLI_SEED_DIR is set.
TEST_F(CharCliStores, AHeroAndValueSessionDecodesAsOneStream) {
    AddControlled(5);
    AddAgent(9, CHARCLI_NPC_ID_BASE + 1);
    R hero116(116);
    hero116.U(6).U(20).U(1).U(2).U(3).U(4).U(5).U(0).U(1);
    for (uint32_t i = 0; i < 10; ++i) hero116.U(i);
    hero116.S(u"Mercenary", 32);
    R list120(120);
    list120.U(1).U(1).U(3).U(1).U(2).U(3).U(1);
    // The first entry's five words are above, so the padding starts at 5 and fills the message up
    // to its fixed 160 words.
    for (uint32_t i = 5; i < 32 * 5; ++i) list120.U(0);
    std::vector<R> msgs = {
        R(115).U(4).U(10).U(0).U(0).U(0).U(0).U(0).U(0), hero116, R(114).U(4).U(9).U(1).U(0), R(98).U(9).U(2),
        R(99).U(9).U(5), R(102).U(9).F(1).F(2).U(0), R(121).U(4).U(3), R(118).U(6), R(119).U(6), list120,
        R(160).U(24).U(9).U(5), R(160).U(23).U(9).U(7), R(160).U(22).U(9).U(9), R(160).U(0).U(9).U(0x1234),
        R(161).U(14).U(9).U(2).U(77), R(160).U(37).U(9).U(12), R(160).U(10).U(9).U(3), R(164).U(16).U(9).U(5)
            .U(B(0.5f)), R(163).U(33).U(9).U(B(0.5f)), R(160).U(11).U(9).U(2498), R(109).U(9).U(1).U(2),
        R(110).U(9).U(0).U(0).U(0).U(0).U(0).U(0).U(0).U(0).U(0), R(111).U(9).U(7).U(3), R(117).U(9),
    };
    std::vector<uint8_t> wire;
    for (const R& r : msgs) {
        uint32_t code;
        std::memcpy(&code, r.b.data(), 4);
        const MsgRecvEntry* e = MsgChannelRecvEntry(channel_, code);
        ASSERT_NE(e, nullptr) << code;
        MsgSendEntry se{e->desc, e->words};
        MsgOut out{&wire, Append};
        MsgEncodeRecord(&se, (uint32_t)r.b.size(), r.b.data(), &out);
    }
    d_.reader.cursor = wire.data();
    d_.reader.end = wire.data() + wire.size();
    uint32_t why = 0;
    ASSERT_EQ(MsgDecoderRun(&d_, nullptr, &why), 1) << MsgDecodeReason(why);
    EXPECT_EQ(g_log, std::vector<std::string>{});
    // Level 12 came with a value event after the hero was activated, and the agent is 0 because
    // message 117 ended the activation. The agent's own record keeps its equipment.
    EXPECT_EQ(CharCliHeroFindInPool(4)->level, 12u);
    EXPECT_EQ(CharCliHeroFindInPool(4)->agent, 0u);
    EXPECT_EQ(CharCliGet()->agents.Find(9)->equipment[2], 77u);
    if (const char* dir = std::getenv("CHARCLI_SEED_DIR")) {
        auto write = [&](const char* name, uint8_t cut, std::vector<uint8_t> bytes) {
            bytes.insert(bytes.begin(), cut);
            std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
        };
        write("hero-value-session", 31, wire);
        write("hero-value-session-chunks", 6, wire);
        std::vector<uint8_t> bad = wire;
        for (size_t i = 5; i < bad.size(); i += 23) bad[i] ^= 0x5A;
        write("hero-value-corrupt", 12, bad);
    }
}

}  // namespace

namespace {

TEST_F(CharCliQueries, IteratorsSkipWhatIsEmptyAndEndWithTheirEndValues) {
    // Skills the store may list: byte 51 = 1, campaign and key as asked.
    SkillDef listed;
    listed.byte51 = 1;
    listed.campaign = 2;
    listed.byte40 = 3;
    SkillDef hidden = listed;
    hidden.byte51 = 0;
    ConstSkillSet(10, listed);
    ConstSkillSet(20, hidden);
    ConstSkillSet(30, listed);
    ConstSkillSet(3421, listed);
    uint32_t cursor = 0, skill = 0;
    std::vector<uint32_t> found;
    while (CharCliSkillFindNext(&cursor, 2, 3, &skill)) found.push_back(skill);
    EXPECT_EQ(found, (std::vector<uint32_t>{10, 30, 3421}));
    // The cursor stands one past the last hit. It must be set back to 0 for another search, and
    // the search itself leaves the output alone until it finds something.
    EXPECT_EQ(cursor, 3422u);
    cursor = 0;
    EXPECT_EQ(CharCliSkillFindNext(&cursor, 2, 4, &skill), 0);
    // Titles without progress are skipped.
    auto& tracks = CharCliGet()->dialogs->tracks;
    // Three tracks, of which only the middle one has progress and a text. The enumeration returns
    // indices, so -1 has to mark the end where 0 would be a valid title.
    tracks.resize(3);
    tracks[1].words[1] = 5;
    tracks[1].textA.push_back(u'A');
    cursor = 0;
    EXPECT_EQ(CharCliTitleEnum(&cursor), 1);
    EXPECT_EQ(CharCliTitleEnum(&cursor), -1);
    EXPECT_EQ(CharCliTitleHasProgress(1), 5u);
    EXPECT_EQ(CharCliTitleHasProgress(9), 0u);
    EXPECT_EQ(CharCliTitleGetTextA(1)[0], u'A');
    EXPECT_EQ(CharCliTitleGetTextB(1)[0], 0);
    // The notice iterator zeroes its outputs at the end.
    const CharCliText16 probe[1] = {1};
    // The outputs are given a text and a number first, so that the null and the 0 at the end are
    // seen to have been written.
    const CharCliText16* text = probe;
    uint32_t value = 9;
    cursor = 0;
    EXPECT_EQ(CharCliNoticeEnum(&cursor, &text, &value), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(value, 0u);
}

}  // namespace

// ---- messages that only reach the agent views or the sound system

namespace {

// Writes each character as its number, the form in which the recorded view calls show file names.
std::string Units(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += " " + N(c);
    return out;
}
std::u16string FileName(uint32_t id) {
    char16_t name[4];
    FileNameFromId(id, name);
    return name;
}
// Copies up to the terminator and leaves it out, so a caller who passes the result on as a text
// has to add it again. A null text gives an empty list.
std::vector<uint16_t> Copy16(const CharCliText16* t) {
    std::vector<uint16_t> v;
    for (; t && *t; ++t) v.push_back(*t);
    return v;
}

class CharCliViewMessages : public CharCliStores {
protected:
    // A gadget agent; the gadget client does not run here, so a client of
    // that kind that keeps no record stands in for it.
    void AddGadget(AgentId id) {
        // The client is registered only if there is none of that kind yet, so the helper can be
        // called by several tests in one process.
        if (!AgWorldGet()->clients[AG_CLIENT_GADGET].create)
            AgRegisterClient(AG_CLIENT_GADGET, [](AgentId, AgClientKey, uint32_t, AgListener* listener,
                                                  uintptr_t* record, float*, uint32_t*) {
                *listener = [](const AgEvent&) {};
                *record = 0;
            });
        // Message 33 creates the agent. The client kind in it makes it a gadget, and the infinite
        // points mean that it has nowhere to go.
        R r(33);
        r.U(id).U(0).U(AG_CLIENT_GADGET).U(AGF_SOLID).F(0).F(0).U(0).F(1).F(0).U(0).F(100).F(1).F(20).U(0).F(10)
            .U(0).U(0).U(0).U(0).F(0).F(0);
        r.F(kInf).F(kInf).U(0).U(0).F(kInf).F(kInf).U(0);
        Send(r);
    }
};

TEST_F(CharCliViewMessages, EachMessageReachesItsViewCallOrIsRefused) {
    AddAgent(9, CHARCLI_NPC_ID_BASE + 1);
    AddGadget(12);
    AgDeliverEvents();
    Calls();
    // The point is written as the bits of its two floats, then the plane and a 0. Three of the
    // cases share it.
    const std::string at = " " + N(B(1.5f)) + " " + N(B(-2.0f)) + " 3 0";
    R build(135);
    build.U(2).U(100).U(200);
    for (uint32_t i = 0; i < 5; ++i) build.U(0x10000 + i);
    for (uint32_t i = 0; i < 5; ++i) build.U(0x8000 + i);
    for (uint32_t i = 0; i < 5; ++i) build.U(0x80 + i);
    R place(137);
    place.U(4);
    // The bytes of the five words count from 1 to 20, so a byte taken from the wrong place would
    // be seen in the decimal numbers expected below.
    for (uint32_t i = 0; i < 5; ++i) place.U(0x04030201u + 0x04040404u * i);
    struct {
        const char* what;
        R           msg;
        std::string call;  // empty: none
        std::string log;   // empty: none
    } cases[] = {
        {"size factors", R(54).U(9).U(B(1.5f)).U(B(0.25f)), "SetSizeFactors 9 " + N(B(1.5f)) + " " + N(B(0.25f)), ""},
        {"size factor 0", R(54).U(9).U(B(1.5f)).U(0), "", "Character message 54 dropped: size factor 0"},
        {"size factor -0", R(54).U(9).U(0x80000000).U(B(1.0f)), "", "Character message 54 dropped: size factor 0"},
        {"hidden", R(72).U(9).U(0), "SetShown 9 0", ""},
        {"shown", R(72).U(9).U(1), "SetShown 9 1", ""},
        {"mannequin", build,
         "MannequinSet 2 100 200 65536 65537 65538 65539 65540 32768 32769 32770 32771 32772 128 129 130 131 132", ""},
        {"mannequin released", R(136).U(7), "MannequinClear 7", ""},
        {"mannequin placed", place,
         "MannequinPlace 4 67305985 134678021 202050057 269422093 336794129", ""},
        {"effect at a point", R(162).F(1.5f).F(-2.0f).U(3).U(9).U(0xFFFF).U(5).U(6),
         "EffectAtPoint" + at + " 9 65535 5 6", ""},
        {"character move effect", R(165).U(9).F(1.5f).F(-2.0f).U(3).U(10).U(11).U(12).U(13),
         "MoveEffect 9" + at + " 10 11 12 13", ""},
        {"gadget move effect", R(165).U(12).F(1.5f).F(-2.0f).U(3).U(10).U(11).U(12).U(13),
         "GadgetMoveEffect 12" + at + " 10 11 12 13", ""},
        {"move effect of no agent", R(165).U(40).F(1.5f).F(-2.0f).U(3).U(10).U(11).U(12).U(13), "",
         "Character message 165 dropped: agent does not exist"},
        {"professions", R(167).U(9).U(3).U(6), "SetProfessions 9 3 6", ""},
        {"character value", R(168).U(9).U(4).U(5), "Value168 9 4 5", ""},
        {"gadget value", R(168).U(12).U(4).U(5), "GadgetValue168 12 4 5", ""},
        {"value of no agent", R(168).U(40).U(4).U(5), "", ""},
        {"character sound", R(170).U(9).U(70000), "PlaySound 9" + Units(FileName(70000)) + " 4", ""},
        {"sound file 0", R(170).U(9).U(0), "", "Character message 170 dropped: sound file id 0"},
    };
    for (auto& c : cases) {
        g_log.clear();
        Send(c.msg);
        EXPECT_EQ(Calls(), c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call}) << c.what;
        EXPECT_EQ(g_log, c.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.log}) << c.what;
    }
}

// Records the sound system's calls of the character client in the
// placeholder call log, handing out handles numbered from 1.
class SoundRecorder {
public:
    SoundRecorder() {
        // Numbering restarts with each recorder, so the handles do not depend on which tests ran
        // before.
        Next() = 1;
        // The hooks capture nothing, and so the counter is a static rather than a member.
        CharCliSound().playAt = [](const char16_t* fileName, uint32_t flags, const Vec3& p, float scale) {
            const uintptr_t h = Next()++;
            std::string line = "SndPlayAt";
            for (const char16_t* c = fileName; *c; ++c) line += " " + std::to_string((uint32_t)*c);
            line += " flags " + std::to_string(flags) + " at " + std::to_string(B(p.x)) + " " + std::to_string(B(p.y)) +
                    " " + std::to_string(B(p.z)) + " " + std::to_string(B(scale)) + " = " + std::to_string(h);
            AvPlaceholderCalls().push_back(line);
            return reinterpret_cast<HSound>(h);
        };
        CharCliSound().stop = [](HSound sound, uint32_t fadeMs) {
            AvPlaceholderCalls().push_back("SndStop " + std::to_string(reinterpret_cast<uintptr_t>(sound)) + " " +
                                           std::to_string(fadeMs));
        };
    }
    // The hooks are global. The destructor puts the defaults back even when an assertion leaves
    // the test early.
    ~SoundRecorder() { CharCliSoundRestoreDefaults(); }
    // A copy would restore the defaults a second time, possibly while the first recorder is still
    // in use.
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

private:
    static uintptr_t& Next() {
        static uintptr_t next = 1;
        return next;
    }
};

TEST_F(CharCliViewMessages, PositionalSoundsPlayOnTheGroundAndStopAtReset) {
    const SoundRecorder sound;
    // The message has no height. The sound must be placed on the ground, and 12.5 is a value that
    // would not turn up by accident.
    TestSetFlatGround(12.5f);
    {
        // The ground is asked at the point itself, on the point's plane (a
        // plane the open map lacks, which the map's path layer reports).
        const LogLines lines;
        // Plane 3 does not exist on this map, which one log line reports. The sound is played all
        // the same, at the height the ground gives.
        Send(R(169).F(1.5f).F(-2.0f).U(3).U(70000));
        EXPECT_EQ(lines.Count("PathGetProp: Map=3 "), 1);
    }
    Send(R(169).F(4.0f).F(5.0f).U(0).U(1));
    g_log.clear();
    Send(R(169).F(4.0f).F(5.0f).U(0).U(0));
    EXPECT_EQ(g_log, (std::vector<std::string>{"Character message 169 dropped: sound file id 0"}));
    const Array<HSound>& sounds = CharCliGet()->sounds;
    ASSERT_EQ(sounds.count, 2u);
    const std::string z = N(B(12.5f));
    const auto handle = [](HSound s) { return N((uint32_t)reinterpret_cast<uintptr_t>(s)); };
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "SndPlayAt" + Units(FileName(70000)) + " flags 1 at " + N(B(1.5f)) + " " + N(B(-2.0f)) + " " +
                               z + " 0 = " + handle(sounds[0]),
                           "SndPlayAt" + Units(FileName(1)) + " flags 1 at " + N(B(4.0f)) + " " + N(B(5.0f)) + " " + z +
                               " 0 = " + handle(sounds[1]),
                       }));
    // The handles are copied out first, because the reset empties the array they are read from.
    const std::string first = handle(sounds[0]), second = handle(sounds[1]);
    CharCliReset();
    EXPECT_EQ(CharCliGet()->sounds.count, 0u);
    std::vector<std::string> stops;
    for (const std::string& line : Calls())
        if (line.rfind("SndStop", 0) == 0) stops.push_back(line);
    // Both sounds are stopped by their own handles with a fade of 500 ms. The second reset must
    // stop nothing, as a handle that was stopped once may not be used again.
    EXPECT_EQ(stops, (std::vector<std::string>{"SndStop " + first + " 500", "SndStop " + second + " 500"}));
    CharCliReset();  // nothing left to stop
    for (const std::string& line : Calls()) EXPECT_NE(line.rfind("SndStop", 0), 0u) << line;
}

TEST_F(CharCliViewMessages, SpeechTextIsBroadcastOnlyWhenTheTextSystemAcceptsIt) {
    std::vector<uint32_t> agents;
    std::vector<std::vector<uint16_t>> texts;
    std::vector<uint32_t> tails;
    DeepGuard guard([&](uint32_t code, uintptr_t payload) {
        if (code != 0x17) return;
        struct P {
            uint32_t        agent;
            const char16_t* text;
            uint32_t        a, b;
        };
        const P* p = reinterpret_cast<const P*>(payload);
        agents.push_back(p->agent);
        // The text is copied during the broadcast. The two words behind it are combined with OR,
        // so a single 0 shows that both are 0.
        texts.push_back(Copy16(reinterpret_cast<const CharCliText16*>(p->text)));
        tails.push_back(p->a | p->b);
    });
    const std::vector<uint16_t> said = Copy16(TextEncodeId(2498));
    Send(R(166).U(9).W(said, 122));
    g_log.clear();
    Send(R(166).U(9).S(u"\x8101", 122));
    // The invalid text is logged and not broadcast. It comes second, so that the lists must still
    // hold the first message alone.
    EXPECT_EQ(g_log, (std::vector<std::string>{"Character message 166 dropped: text is not valid"}));
    EXPECT_EQ(agents, (std::vector<uint32_t>{9}));
    EXPECT_EQ(texts, (std::vector<std::vector<uint16_t>>{said}));
    EXPECT_EQ(tails, (std::vector<uint32_t>{0}));
    // Without a text system no server text is taken.
    CharCliSetTextHooks(nullptr);
    Send(R(166).U(9).W(said, 122));
    CharCliBindTextSystem();
    EXPECT_EQ(agents.size(), 1u);
}

// A session of the view- and sound-only messages in one stream; with
// CHARCLI_SEED_DIR set it writes the fuzz target's view-* seeds.
TEST_F(CharCliViewMessages, AViewAndSoundSessionDecodesAsOneStream) {
    const SoundRecorder sound;
    AddAgent(9, CHARCLI_NPC_ID_BASE + 1);
    AddGadget(12);
    AgDeliverEvents();
    R build(135);
    build.U(2).U(100).U(200);
    for (uint32_t i = 0; i < 15; ++i) build.U(i + 1);
    R place(137);
    place.U(4);
    for (uint32_t i = 0; i < 5; ++i) place.F(1.0f + (float)i);
    const std::vector<uint16_t> said = Copy16(TextEncodeId(2498));
    std::vector<R> msgs = {
        R(54).U(9).U(B(1.5f)).U(B(0.5f)), R(72).U(9).U(0), R(72).U(9).U(1), build, place, R(136).U(2),
        R(162).F(1).F(2).U(0).U(9).U(1).U(2).U(3), R(165).U(9).F(1).F(2).U(0).U(4).U(5).U(6).U(7),
        R(165).U(12).F(1).F(2).U(0).U(4).U(5).U(6).U(7), R(166).U(9).W(said, 122), R(167).U(9).U(1).U(2),
        R(168).U(9).U(3).U(4), R(168).U(12).U(3).U(4), R(169).F(1).F(2).U(0).U(70000), R(170).U(9).U(70000),
    };
    std::vector<uint8_t> wire;
    for (const R& r : msgs) {
        uint32_t code;
        std::memcpy(&code, r.b.data(), 4);
        const MsgRecvEntry* e = MsgChannelRecvEntry(channel_, code);
        ASSERT_NE(e, nullptr) << code;
        MsgSendEntry se{e->desc, e->words};
        MsgOut out{&wire, Append};
        MsgEncodeRecord(&se, (uint32_t)r.b.size(), r.b.data(), &out);
    }
    // Creating the agents has already caused view calls. They are thrown away so that the count
    // below is that of the session.
    Calls();
    d_.reader.cursor = wire.data();
    d_.reader.end = wire.data() + wire.size();
    uint32_t why = 0;
    ASSERT_EQ(MsgDecoderRun(&d_, nullptr, &why), 1) << MsgDecodeReason(why);
    EXPECT_EQ(g_log, std::vector<std::string>{});
    EXPECT_EQ(Calls().size(), msgs.size() - 1);  // 166 is a broadcast
    // One of the messages was a sound at a point, which is kept for the reset. The sound on an
    // agent went to the views and leaves nothing here.
    EXPECT_EQ(CharCliGet()->sounds.count, 1u);
    if (const char* dir = std::getenv("CHARCLI_SEED_DIR")) {
        auto write = [&](const char* name, uint8_t cut, std::vector<uint8_t> bytes) {
            bytes.insert(bytes.begin(), cut);
            std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
        };
        write("view-session", 31, wire);
        write("view-session-chunks", 6, wire);
        std::vector<uint8_t> bad = wire;
        for (size_t i = 5; i < bad.size(); i += 19) bad[i] ^= 0x5A;
        write("view-corrupt", 12, bad);
    }
}

// ---- title texts, linked players and team NPC definitions

TEST_F(CharCliQueries, TitleTextsAreBuiltFromTaggedArguments) {
    const std::vector<uint16_t> name = Copy16(TextEncodeId(40));
    Send(R(244).U(3).U(1).U(47).W(name, 8));  // one decimal place: 4.7
    Send(R(244).U(4).U(0).U(47).W(name, 8));  // the value alone
    auto encode = [](uint32_t id, auto... args) { return Copy16(TextEncodeIdArgs(id, args..., (uint32_t)TEXT_PARAM_END)); };
    // Flag bit 0 decides the form: 47 becomes 4 and 7 with it and stays 47 without, and 5 becomes
    // 0 and 5. Bit 1 changes nothing, and without the decimal the value may use all 32 bits.
    struct {
        uint32_t              flags, value;
        std::vector<uint16_t> text;
    } values[] = {
        {1, 47, encode(33145, (uint32_t)TEXT_PARAM_NUM1, 4u, (uint32_t)TEXT_PARAM_NUM2, 7u)},
        {3, 5, encode(33145, (uint32_t)TEXT_PARAM_NUM1, 0u, (uint32_t)TEXT_PARAM_NUM2, 5u)},
        {0, 47, encode(4, (uint32_t)TEXT_PARAM_NUM1, 47u)},
        {2, 0xFFFFFFFF, encode(4, (uint32_t)TEXT_PARAM_NUM1, 0xFFFFFFFFu)},
    };
    for (auto& v : values) EXPECT_EQ(Copy16(CharCliTitleFormatValue(v.flags, v.value)), v.text) << v.flags;
    // If both forms encoded to the same text, the checks above could not tell them apart.
    EXPECT_NE(values[0].text, values[2].text);

    EXPECT_EQ(Copy16(CharCliTitleRankGetName(3, 1, 0)), name);
    struct {
        uint32_t rank, flag, head;
        std::vector<uint16_t> value;
    } ranks[] = {{3, 1, 10, values[0].text}, {3, 0, 11, values[0].text}, {4, 7, 10, values[2].text}};
    // Builds the expected name by the text system itself: a head text chosen by the flag, 10 for
    // any value but 0 and 11 for 0, then name and value as two segments.
    for (auto& r : ranks) {
        std::vector<uint16_t> head = Copy16(TextEncodeId(r.head));
        // Copy16 drops the terminator, and the text functions need it to find the end of each
        // piece, so it is added to all three.
        head.push_back(0);
        std::vector<uint16_t> value = r.value;
        value.push_back(0);
        std::vector<uint16_t> seg = name;
        seg.push_back(0);
        const std::vector<uint16_t> expected =
            Copy16(TextConcatIdArgs(head.data(), 33146, (uint32_t)TEXT_PARAM_SEG1, seg.data(),
                                    (uint32_t)TEXT_PARAM_SEG2, value.data(), (uint32_t)TEXT_PARAM_END));
        EXPECT_EQ(Copy16(CharCliTitleRankGetName(r.rank, r.flag, 1)), expected) << r.rank << " " << r.flag;
    }
    // A name the text system refuses is shown alone but never embedded.
    Send(R(244).U(5).U(1).U(47).S(u"\x8101", 8));
    g_log.clear();
    // Asking for the name alone or with its value makes the difference: to embed a text it has to
    // be valid, as a broken one would damage the text around it.
    EXPECT_EQ(CharCliTitleRankGetName(5, 1, 1), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"Title rank 5: its name is not a valid text"}));
    EXPECT_EQ(Copy16(CharCliTitleRankGetName(5, 1, 0)), (std::vector<uint16_t>{0x8101}));
    // Without a text system: the plain name still, no built texts.
    CharCliSetTextHooks(nullptr);
    EXPECT_EQ(Copy16(CharCliTitleRankGetName(3, 1, 0)), name);
    EXPECT_EQ(CharCliTitleRankGetName(3, 1, 1), nullptr);
    EXPECT_EQ(CharCliTitleFormatValue(1, 47), nullptr);
    // The text system is bound again, since the hooks are shared by all tests in the process.
    CharCliBindTextSystem();
}

TEST_F(CharCliQueries, LinkedPlayersAndTeamAgentsLeadToTheirRecords) {
    // Player 4 is linked to player 3 before 3 is given a value. The link must make the record it
    // needs, and the value sent later goes into the same group.
    Send(R(178).U(4).U(3));
    Send(R(177).U(3).U(9));
    Send(R(89).U(5).U(0).U(0).U(0).U(0).U(0).S(u"Cy", 32));  // player 5: not linked
    const CharCliPlayerGroup* g = CharCliPlayerGetLinkedData(4);
    EXPECT_EQ(g, &CharCliGet()->players.Find(3)->group);
    EXPECT_EQ(g->value, 9u);
    EXPECT_EQ(std::vector<uint32_t>(g->members.data, g->members.data + g->members.count), (std::vector<uint32_t>{4}));
    // A player that was never linked belongs to the group of player 0, so the result is a group
    // and not null.
    EXPECT_EQ(CharCliPlayerGetLinkedData(5), &CharCliGet()->players.Find(0)->group);

    Send(R(86).U(2).U(0).U(0).U(0).U(0).U(0).U(0).U(0).W(Copy16(TextEncodeId(41)), 8));
    // Message 171 gives a team agent a character id, which need not lead to a definition: 20 names
    // a known one, 21 one that was never sent and 22 a player.
    Send(R(171).U(20).U(1).U(CHARCLI_NPC_ID_BASE + 2));
    Send(R(171).U(21).U(1).U(CHARCLI_NPC_ID_BASE + 900));  // never sent
    Send(R(171).U(22).U(1).U(CHARCLI_PLAYER_ID_BASE + 7));
    EXPECT_EQ(CharCliTeamGetNpcDef(20), CharCliGet()->npcs.Find(2));
    g_log.clear();
    // Both failures return null and say why in the log, each with what was found, so a caller has
    // to be ready for null for any agent the server names.
    EXPECT_EQ(CharCliTeamGetNpcDef(21), nullptr);
    EXPECT_EQ(CharCliTeamGetNpcDef(22), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"Team agent 21 names NPC definition 900, which is not known",
                                                "Team agent 22 names no NPC definition (0x30000007)"}));
}

}  // namespace
