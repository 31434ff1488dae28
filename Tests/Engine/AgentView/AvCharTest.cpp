// The character view facade against a live character client: agents without
// views answer the defaults and keep their pending data, the views made
// later start from it, the queue operations keep the pending cause, swings
// the views could not time are refused, and the client's own calls (the
// checked forms and the calls without a facade operation) take the adapter.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <map>

#include "Tests/Client/State/CharCliFixture.h"

#include "Client/State/CharCliViewHooks.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvCharClientAdapter.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharViewState.h"
#include "Engine/AgentView/AvPools.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/AgentView/CharViewQueue.h"
#include "Engine/Path/PathPoint.h"
#include "Client/Const/ConstSkill.h"

namespace {

// The views start after the client stores and stop before them. Both recorders run for the whole
// test: one notes calls passed on to the view functions, the other the client calls that the
// adapter merely writes down.
class AvCharFacade : public CharCliStores {
protected:
    void SetUp() override {
        CharCliStores::SetUp();
        AvInit();
        AvCharForwardRecord(true);
        AvCharAdapterRecord(true);
    }
    void TearDown() override {
        AvCharAdapterRecord(false);
        AvCharForwardRecord(false);
        AvShutdown();
        CharCliStores::TearDown();
    }
    // An NPC agent of the server's, with the view the client's hooks make.
    CharView* Npc(AgentId id) {
        // The tests look the view up after the agent events are delivered, and a null result means
        // that none was made, which is why callers assert on it.
        AddAgent(id, CHARCLI_NPC_ID_BASE + 1);
        AgDeliverEvents();
        return AvCharFind(id);
    }
    // Swapping empties the record, so a call returns what was forwarded since the previous one. A
    // bare Later() therefore throws away the calls of a setup step.
    static std::vector<std::string> Later() {
        std::vector<std::string> c;
        c.swap(AvCharForwardCalls());
        return c;
    }
    // Drains the adapter's record in the same way; a call found here was noted instead of being
    // forwarded to a view function.
    static std::vector<std::string> Adapter() {
        std::vector<std::string> c;
        c.swap(AvCharAdapterCalls());
        return c;
    }
    // Counts the notifications since g_notes was last cleared, so tests clear it just before the
    // step they measure.
    size_t Count(uint32_t code) const {
        size_t n = 0;
        for (const Note& note : g_notes) n += note.code == code;
        return n;
    }
};

// No test here adds an agent with this id, but data can still be recorded for it, as the loopback
// test does.
constexpr AgentId kNoView = 40;

TEST_F(AvCharFacade, AgentsWithoutViewsAnswerTheDefaultsAndQueueNothing) {
    EXPECT_EQ(AvCharExists(kNoView), 0);
    EXPECT_EQ(AvCharIsPlayer(kNoView), 0);
    EXPECT_EQ(AvCharGetPlayerNumber(kNoView), 0u);
    EXPECT_EQ(AvCharGetLevel(kNoView), 255u);
    EXPECT_EQ(AvCharGetStateFlags(kNoView), 0u);
    EXPECT_EQ(AvCharGetRelation(kNoView), 7u);
    EXPECT_EQ(AvCharHasDefFlag10(kNoView), 0);
    EXPECT_EQ(AvCharFade(kNoView, 500, 0.0f), 0);
    EXPECT_EQ(AvCharPlaySound(kNoView, u"x.wav", 4), 0);
    EXPECT_EQ(AvCharPlaySequence(kNoView, 0x1234, 1, 0), 0);
    MsCliTestSetInstanceType(1);
    EXPECT_EQ(AvCharRefreshPartyFlag(kNoView), 0);
    // Starting from 9 shows that the call writes the zeros itself instead of leaving the arguments
    // untouched.
    uint32_t primary = 9, secondary = 9;
    AvCharGetProfessions(kNoView, &primary, &secondary);
    EXPECT_EQ(primary, 0u);
    EXPECT_EQ(secondary, 0u);
    // Non-null dummies, compared but never followed here: they must come back null, so a caller
    // may not count on its old handles surviving the call.
    HModel a = reinterpret_cast<HModel>(uintptr_t(1));
    HandleRecord* b = reinterpret_cast<HandleRecord*>(uintptr_t(1));
    AvCharMakePortrait(kNoView, &a, &b);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    CharDataMeterInfo health{}, energy{};
    AvCharGetHealth(kNoView, &health);
    AvCharGetEnergy(kNoView, &energy);
    for (const CharDataMeterInfo* m : {&health, &energy}) {
        EXPECT_EQ(m->fraction, 1.0f);
        EXPECT_EQ(m->maximum, 0u);
        EXPECT_EQ(m->stateFlags, 0u);
    }

    // The queue operations do nothing at all without a view: no record, no
    // view call, no cause.
    const uint32_t records = CharDataTableCount();
    // The table size is taken before the operations because the getters and the meter reads above
    // must not be blamed or credited for any record; the comparison below covers just the queue
    // block.
    const PathPoint at{10, 20, 0, 0};
    AvCharQueueStrikeCause(kNoView);
    AvCharQueueSkillCause(kNoView);
    AvCharQueueSwing(kNoView, 5, 0);
    AvCharQueueSkillSwing(kNoView, 5, 30);
    AvCharQueueMissile(kNoView, at, 1.0f, 143, 7);
    AvCharQueueAura(kNoView, 12, 1);
    AvCharQueueRelation(kNoView, 3);
    AvCharQueueFloatGain(kNoView, 50);
    AvCharRefreshHeldItems(kNoView, 0);
    AvCharRebuildEquipment(kNoView);
    AvCharSetGuild(kNoView, 4);
    AvCharSetMark(kNoView, 2);
    AvCharNoOp(kNoView);
    EXPECT_EQ(CharDataTableCount(), records);
    EXPECT_EQ(Later(), std::vector<std::string>{});
    EXPECT_EQ(AvCharGetPendingCause().agent, 0u);
    // The ground effect has no agent: it always goes to the default view.
    AvCharQueueGroundEffect(at, 3, 77, 300, 1);
    // The leading 0 stands where other lines have the agent; then come 10 20 0 from the point and
    // the four arguments in call order.
    EXPECT_EQ(Later(), std::vector<std::string>{"CharViewQueueGroundEffect 0 10 20 0 3 77 300 1"});
}

// Follows one agent through its whole life: setters before the view fill its record, the new view
// copies that record, later setters write both, and destroying the view resets the record.
TEST_F(AvCharFacade, PendingDataBecomeTheViewsAndDestroyAlwaysAnnounces) {
    constexpr AgentId id = 9;
    // The level and professions notifications' words.
    std::map<uint32_t, std::vector<uint32_t>> words;
    // The payload is copied inside the callback, two words for 0x14 and three for 0x1D. The map is
    // keyed by code, so a later notification replaces the earlier one and the checks see the
    // latest.
    DeepGuard guard([&words](uint32_t code, uintptr_t payload) {
        if (code == 0x14 || code == 0x1D)
            words[code] = WordsAt(reinterpret_cast<const uint32_t*>(payload), code == 0x14 ? 2 : 3);
    });
    AvCharSetLevel(id, 14);
    AvCharSetProfessions(id, 3, 6);
    AvCharSetPose(id, 2);
    AvCharSetMeterB(id, 1, 0.5f);
    AvCharSetMeterMax(id, 1, 480);
    AvCharUpdateStateFlags(id, 0x4);
    EXPECT_EQ(AvCharExists(id), 1);  // a level is known now
    EXPECT_EQ(AvCharGetLevel(id), 14u);
    EXPECT_EQ(AvCharGetStateFlags(id), 0x4u);
    EXPECT_EQ(words[0x14], (std::vector<uint32_t>{id, 14}));
    EXPECT_EQ(words[0x1D], (std::vector<uint32_t>{id, 3, 6}));

    // Cleared so that the count of 0x07 below covers the making of the view alone.
    g_notes.clear();
    CharView* v = Npc(id);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Count(0x07), 1u);
    EXPECT_EQ(v->charCopy.level, 14u);
    EXPECT_EQ(v->charCopy.poseIndex, 2u);
    EXPECT_EQ(v->charCopy.meters[1].maximum, 480u);
    uint32_t primary = 0, secondary = 0;
    AvCharGetProfessions(id, &primary, &secondary);
    EXPECT_EQ(primary, 3u);
    EXPECT_EQ(secondary, 6u);
    CharDataMeterInfo health{};
    AvCharGetHealth(id, &health);
    // Only the second value of meter 1 was set, to 0.5; the first is still full, and the smaller
    // of the two is what shows.
    EXPECT_EQ(health.fraction, 0.5f);
    EXPECT_EQ(health.maximum, 480u);
    EXPECT_EQ(AvCharGetRelation(id), v->relation);
    EXPECT_EQ(AvCharGetStateFlags(id), 0x4u);

    // With a view the setters that have no queue write the copy and record.
    AvCharSetMeterB(id, 0, 0.25f);
    AvCharSetPose(id, 5);
    // Meter 0 is the energy and meter 1 the health. Both places must change, since the getters
    // read the copy while a view exists and the record when there is none.
    EXPECT_EQ(v->charCopy.meters[0].valueB, 0.25f);
    EXPECT_EQ(CharDataGet(id)->meters[0].valueB, 0.25f);
    EXPECT_EQ(v->charCopy.poseIndex, 5u);
    EXPECT_EQ(CharDataGet(id)->poseIndex, 5u);
    // The identity word re-applies the appearance only when it changes.
    const uint32_t word = 7u | 3u << 16 | 6u << 24;
    // The low part, 7, lands in guildIndex; the 3 and 6 in the upper bytes repeat the professions
    // set before the view was made.
    AvCharSetIdentity(id, word);
    EXPECT_EQ(v->charCopy.guildIndex, 7u);
    AvCharSetProfessions(id, 4, 1);
    // The record takes the new primary profession at once, although the view is alive; index 0 is
    // the primary.
    EXPECT_EQ(CharDataGetProfession(id, 0), 4u);
    EXPECT_EQ(words[0x1D], (std::vector<uint32_t>{id, 4, 1}));

    g_notes.clear();
    AvCharDestroy(id);
    AvCharDestroy(kNoView);
    EXPECT_EQ(AvCharFind(id), nullptr);
    // Both ids must appear, in call order: the 0x08 notification goes out even for an agent that
    // had no view, so listeners cannot take it as proof that one existed.
    std::vector<uintptr_t> gone;
    for (const Note& n : g_notes)
        if (n.code == 0x08) gone.push_back(n.wparam);
    EXPECT_EQ(gone, (std::vector<uintptr_t>{id, kNoView}));
    // The view's end reset the record (not a party member).
    EXPECT_EQ(AvCharGetLevel(id), 255u);
}

// The fraction is the smaller of the two values, held within 0 to 1: 0.8 and 0.6 give 0.6, 1.5 and
// 1.2 give 1. The reported valueA is raised to 0 when negative but not capped, so 1.5 stays 1.5.
// Dead overrides all of this with fraction 0, rate 0 and valueA 1, while the maximum and the flags
// still come through.
TEST_F(AvCharFacade, MeterRecordsComeFromTheViewsCopyAndADeadCharacterShowsNone) {
    CharView* v = Npc(9);
    ASSERT_NE(v, nullptr);
    struct {
        float    valueA, valueB, rateB;
        uint32_t state;
        float    fraction, rate, fourth;
    } cases[] = {
        {0.8f, 0.6f, 0.1f, 0, 0.6f, 0.1f, 0.8f},
        {1.5f, 1.2f, 0.0f, 0, 1.0f, 0.0f, 1.5f},     // clamped to 1
        {-0.2f, 0.3f, 0.2f, 0, 0.0f, 0.2f, 0.0f},    // negative: 0
        {0.8f, 0.6f, 0.1f, 0x10, 0.0f, 0.0f, 1.0f},  // dead
    };
    for (const auto& c : cases) {
        for (uint32_t m = 0; m < 2; ++m) {
            // Both meters get the same numbers because health and energy read different ones. The
            // first rate is 0 on purpose: the expected 0.1 can then come only from rateB.
            v->charCopy.meters[m] = {0.0f, c.rateB, c.valueA, c.valueB, 300};
        }
        v->charCopy.stateFlags = c.state;
        CharDataMeterInfo h{}, e{};
        AvCharGetHealth(9, &h);
        AvCharGetEnergy(9, &e);
        for (const CharDataMeterInfo* m : {&h, &e}) {
            EXPECT_EQ(m->fraction, c.fraction) << c.valueA << " " << c.state;
            EXPECT_EQ(m->rate, c.rate) << c.valueA << " " << c.state;
            EXPECT_EQ(m->valueA, c.fourth) << c.valueA << " " << c.state;
            EXPECT_EQ(m->maximum, 300u);
            EXPECT_EQ(m->stateFlags, c.state);
        }
    }
}

// The pending cause is one shared value, not one per agent: a cause operation replaces it with its
// own agent and kind, and operations on agent 10 can clear a cause that names agent 9.
TEST_F(AvCharFacade, CauseOperationsSetThePendingCauseAndOthersKeepOrClearIt) {
    ASSERT_NE(Npc(9), nullptr);
    ASSERT_NE(Npc(10), nullptr);
    struct {
        void (*op)(uint32_t);
        const char* call;
        uint32_t    kind;
    } causes[] = {
        {AvCharQueueStrikeCause, "CharViewQueueStrikeCause 9", 0},
        {AvCharQueueReleaseCause, "CharViewQueueReleaseCause 9", 1},
        {AvCharQueueSkillCause, "CharViewQueueSkillCause 9", 17},
        {AvCharQueueSkillReleaseCause, "CharViewQueueSkillReleaseCause 9", 18},
        {AvCharQueueSkillHitCause, "CharViewQueueSkillHitCause 9", 22},
    };
    for (const auto& c : causes) {
        // Moves the cause to agent 10 first. Without this the 9 left by the previous row would
        // satisfy the agent check even if the operation did nothing.
        AvCharQueueStrikeCause(10);
        c.op(9);
        EXPECT_EQ(AvCharGetPendingCause().agent, 9u) << c.call;
        EXPECT_EQ(AvCharGetPendingCause().kind, c.kind) << c.call;
        // The record also holds the strike cause of agent 10 from above, hence the last entry;
        // draining it here leaves just the four calls below for the final comparison.
        EXPECT_EQ(Later().back(), c.call);
    }
    // Stop, interrupt and the activation time leave it; the composite
    // refresh clears its agent.
    AvCharQueueStop(10);
    AvCharQueueSkillInterrupt(10);
    AvCharQueueActivationTime(10, 1.5f);
    EXPECT_EQ(AvCharGetPendingCause().agent, 9u);
    // The refresh is for agent 10, yet it clears the cause that agent 9 had set.
    AvCharQueueCompositeRefresh(10);
    EXPECT_EQ(AvCharGetPendingCause().agent, 0u);
    EXPECT_EQ(Later(), (std::vector<std::string>{"CharViewQueueStop 10", "CharViewQueueSkillInterrupt 10",
                                                 "CharViewQueueActivationTime 10 1.5",
                                                 "CharViewQueueCompositeRefresh 10"}));
}

// Two guards are covered in turn: without attack timing no swing is queued, whatever the skill,
// and with timing a skill is still refused when one of its weapon sequences lies past the
// catalogue.
TEST_F(AvCharFacade, SwingsWithoutAttackTimingAndSkillsNamingUnknownActionsAreRefused) {
    CharView* v = Npc(9);
    ASSERT_NE(v, nullptr);
    SkillDef known, unknown, none;
    // 41 and 62 are both accepted, 62 being the last number below the value for none. Skill 31 has
    // its bad entry in the second place with the first left at its default, so checking the first
    // alone would miss it. Skill 32 keeps its defaults and must pass.
    known.weaponSequence[0] = 41;
    known.weaponSequence[1] = 62;
    unknown.weaponSequence[1] = 64;  // past the catalogue (63 is none)
    ConstSkillSet(30, known);
    ConstSkillSet(31, unknown);
    ConstSkillSet(32, none);

    // A fresh view has no attack delay: the server has not timed it yet.
    g_log.clear();
    // Skill 30 is valid, so the missing timing is the sole reason for its refusal.
    AvCharQueueSwing(9, 10, 0);
    AvCharQueueSkillSwing(9, 10, 30);
    EXPECT_EQ(Later(), std::vector<std::string>{});
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_NE(g_log[0].find("swing of agent 9 refused: attack timing 0 x 1"), std::string::npos) << g_log[0];
    EXPECT_NE(g_log[1].find("skill swing of agent 9 refused"), std::string::npos) << g_log[1];

    // The timing setter refuses a zero itself and keeps the old timing.
    AvCharSetAttackTiming(9, 0.6f, 1.0f);
    AvCharSetAttackTiming(9, 0.0f, 1.0f);
    EXPECT_EQ(v->attackDelay, 0.6f);
    g_log.clear();
    struct {
        std::function<void()> call;
        std::string           forwarded;  // empty: refused with a log line
    } cases[] = {
        {[] { AvCharQueueSwing(9, 10, 1); }, "CharViewQueueSwing 9 10 1"},
        {[] { AvCharQueueSkillSwing(9, 10, 30); }, "CharViewQueueSkillSwing 9 10 30"},
        {[] { AvCharQueueSkillSwing(9, 10, 32); }, "CharViewQueueSkillSwing 9 10 32"},
        {[] { AvCharQueueSkillSwing(9, 10, 31); }, ""},
        {[] { AvCharQueueSkillActivation(9, 10, 30); }, "CharViewQueueSkillActivation 9 10 30"},
        {[] { AvCharQueueSkillActivation(9, 10, 31); }, ""},
    };
    for (const auto& c : cases) {
        g_log.clear();
        c.call();
        const std::vector<std::string> calls = Later();
        // A refusal means no forwarded call and exactly one log line; success means exactly one
        // call and a silent log.
        if (c.forwarded.empty()) {
            EXPECT_TRUE(calls.empty());
            ASSERT_EQ(g_log.size(), 1u);
            EXPECT_NE(g_log[0].find("skill 31 names action 64"), std::string::npos) << g_log[0];
        } else {
            EXPECT_EQ(calls, std::vector<std::string>{c.forwarded});
            // The streamed g_log[0] is evaluated only when the check fails, that is when the log
            // has an entry, so an empty log is not indexed.
            EXPECT_TRUE(g_log.empty()) << g_log[0];
        }
    }
}

// The hands' items come from message 111 with agent, slot and item. Slot 2 is not kept as a hand,
// and an unknown agent answers 0, the same as an empty hand.
TEST_F(AvCharFacade, HeldItemsComeFromWhatTheClientSaysTheHandsHold) {
    ASSERT_NE(Npc(9), nullptr);
    Send(R(111).U(9).U(0).U(70));
    Send(R(111).U(9).U(1).U(71));
    Send(R(111).U(9).U(2).U(72));  // not a hand
    EXPECT_EQ(CharCliGetHeldItem(9, 0), 70u);
    EXPECT_EQ(CharCliGetHeldItem(9, 1), 71u);
    EXPECT_EQ(CharCliGetHeldItem(9, 2), 0u);
    EXPECT_EQ(CharCliGetHeldItem(kNoView, 0), 0u);
    // Drops the calls that the messages themselves caused, so that the next check sees the refresh
    // alone.
    Later();
    AvCharRefreshHeldItems(9, 0);
    EXPECT_EQ(Later(), (std::vector<std::string>{"CharViewQueueEquip 9 0 70", "CharViewQueueEquip 9 1 71"}));
    // Item 0 empties the second hand.
    Send(R(111).U(9).U(1).U(0));
    Later();
    AvCharRefreshHeldItems(9, 0);  // an empty hand is left alone
    EXPECT_EQ(Later(), (std::vector<std::string>{"CharViewQueueEquip 9 0 70"}));
    // With 1 the refresh hides instead of equipping, and it does so for both hands, including the
    // one that is empty by now.
    AvCharRefreshHeldItems(9, 1);
    EXPECT_EQ(Later(), (std::vector<std::string>{"CharViewQueueHideWeapon 9 0", "CharViewQueueHideWeapon 9 1"}));
}

// The checks fall into two groups. Operations that act on a view are dropped when agent 40 has
// none. Setters that can keep their data in a record need no view and are dropped only for agent
// 0, which is why those rows use 0 instead of 40.
TEST_F(AvCharFacade, TheClientsCheckedFormsDropMessagesForAgentsWithoutViews) {
    ASSERT_NE(Npc(9), nullptr);
    const CharCliViewHooks& h = AvCharClientHooks();
    struct {
        std::function<void()> call;
        const char*           line;  // the log line's start after "Agent views: "
    } cases[] = {
        {[&] { h.AvCharTransform(kNoView, CHARCLI_NPC_ID_BASE + 2); }, "AvCharTransform for agent 40 dropped: no character view"},
        {[&] { h.AvCharUntransform(kNoView); }, "AvCharUntransform for agent 40 dropped: no character view"},
        {[&] { h.AvCharQueueEquip(kNoView, 3, 80); }, "AvCharQueueEquip for agent 40 dropped: no character view"},
        {[&] { h.AvCharClearSlot(kNoView, 3); }, "AvCharClearSlot for agent 40 dropped: no character view"},
        {[&] { h.AvCharSetStateFlags(0, 0x10); }, "AvCharSetStateFlags for agent 0 dropped: agent 0"},
        {[&] { h.AvCharUpdateStateFlags(0, 0x10); }, "AvCharUpdateStateFlags for agent 0 dropped: agent 0"},
        {[&] { h.AvCharSetProfessions(0, 1, 2); }, "AvCharSetProfessions for agent 0 dropped: agent 0"},
        {[&] { h.AvCharSetMeterA(0, 0, 0.5f, 0.0f); }, "AvCharSetMeterA for agent 0 dropped: agent 0"},
        {[&] { h.AvCharSetMeterB(0, 1, 0.5f); }, "AvCharSetMeterB for agent 0 dropped: agent 0"},
        {[&] { h.AvCharSetMeterRate(0, 1, 0.5f); }, "AvCharSetMeterRate for agent 0 dropped: agent 0"},
        {[&] { h.AvCharChangeHealth(0, 9, -0.5f, 0, 0); }, "AvCharChangeHealth for agent 0 dropped: agent 0"},
        {[&] { h.AvCharChangeMeter(0, 9, 0, -0.5f, 0, 0); }, "AvCharChangeMeter for agent 0 dropped: agent 0"},
    };
    for (const auto& c : cases) {
        // Cleared for each row because exactly one line per dropped message is expected.
        g_log.clear();
        c.call();
        ASSERT_EQ(g_log.size(), 1u) << c.line;
        EXPECT_NE(g_log[0].find(std::string("Agent views: ") + c.line), std::string::npos) << g_log[0];
    }
    EXPECT_EQ(Later(), std::vector<std::string>{});
    // With the view they go through.
    g_log.clear();
    h.AvCharTransform(9, CHARCLI_NPC_ID_BASE + 2);
    // The transform shows on the view at once and leaves no entry in the forwarded calls.
    EXPECT_EQ(AvCharFind(9)->transformId, CHARCLI_NPC_ID_BASE + 2);
    h.AvCharQueueEquip(9, 3, 80);
    // Clearing a slot is forwarded as equipping item 0, hence the second line expected below.
    h.AvCharClearSlot(9, 3);
    h.AvCharUntransform(9);
    EXPECT_EQ(AvCharFind(9)->transformId, 0u);
    EXPECT_EQ(Later(), (std::vector<std::string>{"CharViewQueueEquip 9 3 80", "CharViewQueueEquip 9 3 0"}));
    EXPECT_TRUE(g_log.empty());
}

TEST_F(AvCharFacade, TheClientsCallsWithoutAFacadeOperationForwardOrAreRecorded) {
    CharView* v = Npc(9);
    ASSERT_NE(v, nullptr);
    const CharCliViewHooks& h = AvCharClientHooks();
    // The stance numbers are the queue's action kinds.
    struct {
        uint32_t    stance;
        const char* call;
    } stances[] = {
        {0, "CharViewQueueStrikeCause 9"},     {1, "CharViewQueueReleaseCause 9"},
        {2, "CharViewQueueStop 9"},            {15, "CharViewQueueCompositeRefresh 9"},
        {17, "CharViewQueueSkillCause 9"},     {18, "CharViewQueueSkillReleaseCause 9"},
        {19, "CharViewQueueSkillStop 9"},      {22, "CharViewQueueSkillHitCause 9"},
        {23, "CharViewQueueSkillInterrupt 9"},
    };
    for (const auto& s : stances) {
        h.AvCharSetStance(9, s.stance);
        EXPECT_EQ(Later(), std::vector<std::string>{s.call}) << s.stance;
    }
    // Stance 7 matches none of the rows above: nothing is queued and the adapter notes the call
    // with its number.
    h.AvCharSetStance(9, 7);
    EXPECT_EQ(Later(), std::vector<std::string>{});
    EXPECT_EQ(Adapter(), std::vector<std::string>{"SetStance 9 7"});

    // The record prints numbers in decimal, so 0x43394F1D reads 1127829277 and 0x11 reads 17.
    h.AvCharAnimAB(9, 0x43394F1D, 2, 0x11);
    h.AvCharSetAction3(9, 4);
    h.AvCharSetHeroLevel(9, 20);
    EXPECT_EQ(Later(), (std::vector<std::string>{"CharViewQueueEmote 9 1127829277 2 17", "CharViewSetMark 9 4",
                                                 "CharViewSetLevel 9 20"}));
    // Hidden: team colouring off (view flag 0x1000); shown again: on.
    h.AvCharSetShown(9, 0);
    EXPECT_TRUE(v->viewFlags & CVF_TEAM_COLOUR_OFF);
    h.AvCharSetShown(9, 1);
    EXPECT_FALSE(v->viewFlags & CVF_TEAM_COLOUR_OFF);

    const PathPoint at{1.0f, 2.0f, 3, 0};
    // The text ends at its zero: the record shows 104 and 105, the codes of h and i, without the
    // terminator.
    const uint16_t text[] = {'h', 'i', 0};
    h.AvCharAnimC(9, 4, 2);
    h.AvCharAnimD(9, 4, 6);
    h.AvCharAnimE(9, 4, 8);
    // The kind comes first and the agent second. Kind 20 is noted with both values, while kind 9
    // with -1 for both is noted with the agent alone.
    h.AvCharValueKind(20, 9, 6, 8);
    h.AvCharValueKind(9, 9, -1, -1);
    h.AvCharValueKind11(9, text);
    h.AvCharSetSizeFactors(9, 1.0f, 0.5f);
    h.AvEffectAtPoint(at, 9, 1, 2, 3);
    // The answer is 0, and the question is noted like the other calls.
    EXPECT_EQ(h.AvCharTakeFacing(9), 0);
    // Floats appear as their bit patterns: 1.0 is 1065353216, 2.0 is 1073741824 and the 0.5 in
    // SetSizeFactors is 1056964608.
    const std::string p = " 1065353216 1073741824 3 0";
    EXPECT_EQ(Adapter(), (std::vector<std::string>{"AnimC 9 4 2", "AnimD 9 4 6", "AnimE 9 4 8", "ValueKind20 9 6 8",
                                                   "ValueKind9 9", "ValueKind11 9 104 105",
                                                   "SetSizeFactors 9 1065353216 1056964608",
                                                   "EffectAtPoint" + p + " 9 1 2 3", "TakeFacing 9"}));
    EXPECT_EQ(Later(), std::vector<std::string>{});

    // The record keeps only the newest calls, and nothing while off.
    for (uint32_t i = 0; i < 5000; ++i) h.AvGadgetValue168(i, 0, 0);
    // Of 5000 calls numbered from 0 the record holds the newest 4096, so the oldest one left is
    // 5000 - 4096 = 904.
    ASSERT_EQ(AvCharAdapterCalls().size(), 4096u);
    EXPECT_EQ(AvCharAdapterCalls().front(), "GadgetValue168 904 0 0");
    // Switching off also empties the record: the 4096 entries are gone, not just the new call.
    AvCharAdapterRecord(false);
    h.AvGadgetValue168(1, 0, 0);
    EXPECT_TRUE(AvCharAdapterCalls().empty());
}

// Missile calls end up as actions on the shooter's own queue, so this test inspects the list
// itself and not the forwarded calls. A refused call must leave both that queue and the default
// view's queue as they were.
TEST_F(AvCharFacade, TheClientsMissilesQueueOnTheShooterOrAreDroppedWithALogLine) {
    CharView* v = Npc(9);
    ASSERT_NE(v, nullptr);
    const CharCliViewHooks& h = AvCharClientHooks();
    // The client passes the flight time as the raw bits of a float, so the test has to encode it
    // in the same way.
    auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    auto last = [&] { return static_cast<IAgentView::ActionChar*>(ListTail(&v->actions)); };
    // A baseline, so that the test does not depend on whether a new view already has actions
    // queued.
    const uint32_t queued = ListCount(&v->actions);
    // The launch: target point, flight time (float bits), effect id, missile
    // id; then its arrival with the missile id and the sound class.
    const PathPoint at{1.0f, 2.0f, 3, 0};
    h.AvCharMoveEffect(9, at, bits(0.75f), 55, 12, 13);
    ASSERT_EQ(ListCount(&v->actions), queued + 1);
    const IAgentView::ActionChar* launch = last();
    EXPECT_EQ(launch->kind, uint32_t(CV_ACT_MISSILE));
    // The action stores the words in another order than the call: missile id, flight time, effect
    // id, then x, y and the third member of the point. The last argument, 13, is not among these
    // six.
    EXPECT_EQ(std::vector<uint32_t>(launch->p, launch->p + 6),
              (std::vector<uint32_t>{12, bits(0.75f), 55, bits(1.0f), bits(2.0f), 3}));
    h.AvCharValue168(9, 12, 4);
    ASSERT_EQ(ListCount(&v->actions), queued + 2);
    EXPECT_EQ(last()->kind, uint32_t(CV_ACT_MISSILE_HIT));
    // The hit carries the same missile id, 12, as the launch, which is what ties the two actions
    // together.
    EXPECT_EQ(last()->p[0], 12u);
    EXPECT_EQ(last()->p[1], 4u);
    // Nothing in the adapter's record: both calls were queued, not merely noted.
    EXPECT_EQ(Adapter(), std::vector<std::string>{});

    // Flight times that time no arrival, and agents without a view.
    struct {
        std::function<void()> call;
        const char*           line;
    } refused[] = {
        {[&] { h.AvCharMoveEffect(9, at, bits(std::nanf("")), 55, 13, 0); },
         "missile 13 of agent 9 dropped: flight time nan"},
        {[&] { h.AvCharMoveEffect(9, at, bits(-0.5f), 55, 13, 0); },
         "missile 13 of agent 9 dropped: flight time -0.5"},
        {[&] { h.AvCharMoveEffect(9, at, bits(INFINITY), 55, 13, 0); },
         "missile 13 of agent 9 dropped: flight time inf"},
        {[&] { h.AvCharMoveEffect(40, at, bits(0.5f), 55, 13, 0); },
         "AvCharQueueMissile for agent 40 dropped: no character view"},
        {[&] { h.AvCharValue168(40, 13, 4); }, "AvCharQueueMissileHit for agent 40 dropped: no character view"},
        {[&] { h.AvCharValue168(0, 13, 4); }, "AvCharQueueMissileHit for agent 0 dropped: agent 0"},
    };
    for (const auto& c : refused) {
        g_log.clear();
        c.call();
        ASSERT_EQ(g_log.size(), 1u) << c.line;
        EXPECT_NE(g_log[0].find(std::string("Agent views: ") + c.line), std::string::npos) << g_log[0];
    }
    EXPECT_EQ(ListCount(&v->actions), queued + 2);
    // A dropped missile must not fall back to the default view, as a ground effect does.
    EXPECT_EQ(ListCount(&CharViewGetDefault()->actions), 0u);
}

TEST_F(AvCharFacade, WorkForTheIdleViewsRunsAtOnceWhenNoActionIsQueued) {
    ASSERT_NE(Npc(9), nullptr);
    // Static so that the lambdas can reach it without a capture; it is set to 0 explicitly because
    // it would keep its value if the test ran again in the same process.
    static int runs;
    runs = 0;
    AvCharRunWhenIdle([] { ++runs; });
    EXPECT_EQ(runs, 1);
    // The same operation through the client's hook table. Adding 10 instead of 1 tells the two
    // callbacks apart: 11 means that each ran once, before its call returned.
    CharCliViews().AvCharRunWhenIdle([] { runs += 10; });
    EXPECT_EQ(runs, 11);
}

// The end check: the character client's real messages, fed over the
// loopback connection, reach the facade (recorded at the hook table), and
// what reaches it for agents without views lands in their records.
TEST_F(AvCharFacade, TheCharacterClientsMessagesReachTheFacadeOverTheLoopback) {
    CharLoopback lb(channel_);
    std::vector<std::string> calls;
    // Installed before the agents are added, so that the two create calls are caught as well. The
    // vector is declared first and so outlives the recorder that points to it.
    charclitest::ViewRecorder recorder(&calls);
    AddControlled(5);
    AddAgent(9, CHARCLI_NPC_ID_BASE + 1);
    AgDeliverEvents();
    ASSERT_NE(AvCharFind(5), nullptr);
    ASSERT_NE(AvCharFind(9), nullptr);
    EXPECT_EQ(AvCharIsPlayer(5), 1);
    // The player number is 7, as in the CreatePlayer line expected below, and is not the agent id
    // 5.
    EXPECT_EQ(AvCharGetPlayerNumber(5), 7u);

    // Agent 40 is in no message that makes agents: it has no view.
    lb.Send(R(160).U(36).U(kNoView).U(14));                    // level
    lb.Send(R(167).U(kNoView).U(3).U(6));                      // professions
    lb.Send(R(241).U(kNoView).U(0x4));                         // state flags
    lb.Send(R(163).U(34).U(kNoView).U(B(0.5f)));               // health fraction
    // Comes after the fraction of 0.5 and lowers it by 0.25, which gives the 0.25 checked at the
    // end; the order of these two messages matters.
    lb.Send(R(164).U(16).U(kNoView).U(9).U(B(-0.25f)));        // a hit by agent 9
    lb.Send(R(160).U(36).U(9).U(20));                          // the view's level
    lb.Send(R(160).U(46).U(9).U(0));                           // skill cause
    lb.Send(R(175).U(kNoView).U(3));                           // transform: no view
    lb.Send(R(111).U(9).U(0).U(70));                           // main hand
    // The transform for agent 40 has no entry here, while the level, professions, flags and meter
    // calls for the same agent do. The float arguments are compared as bits.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "CreatePlayer 5 " + std::to_string(CHARCLI_PLAYER_ID_BASE + 7) + " 7",
                         "CreateNpc 9 " + std::to_string(CHARCLI_NPC_ID_BASE + 1),
                         "SetLevel 40 14", "SetProfessions 40 3 6", "SetStateFlags 40 4",
                         "SetMeterB 40 1 " + std::to_string(B(0.5f)),
                         "ChangeHealth 40 9 " + std::to_string(B(-0.25f)) + " 0 0", "SetLevel 9 20",
                         "SetStance 9 17", "QueueEquip 9 0 70"}))
        << ::testing::PrintToString(g_log);
    EXPECT_EQ(AvCharGetLevel(kNoView), 14u);
    uint32_t primary = 0, secondary = 0;
    AvCharGetProfessions(kNoView, &primary, &secondary);
    EXPECT_EQ(primary, 3u);
    EXPECT_EQ(secondary, 6u);
    EXPECT_EQ(AvCharGetStateFlags(kNoView), 0x4u);
    CharDataMeterInfo health{};
    AvCharGetHealth(kNoView, &health);
    EXPECT_FLOAT_EQ(health.fraction, 0.25f);
    // No message gave agent 40 a relation, so it still answers the default 7 although its record
    // is filled.
    EXPECT_EQ(AvCharGetRelation(kNoView), 7u);
    // The view's calls went to the view's queues.
    EXPECT_EQ(Later(), (std::vector<std::string>{"CharViewSetLevel 9 20", "CharViewQueueSkillCause 9",
                                                 "CharViewQueueEquip 9 0 70"}));
    // The skill cause message arrived as stance 17, and that number is the kind of the pending
    // cause.
    EXPECT_EQ(AvCharGetPendingCause().agent, 9u);
    EXPECT_EQ(AvCharGetPendingCause().kind, 17u);
}

}  // namespace
