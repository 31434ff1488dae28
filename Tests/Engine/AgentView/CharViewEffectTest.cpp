// The effect queue: effects released by their cause, views that go and come
// back between the queueing and the release, the kill without a hit
// reaction, the marks, the meters' re-synchronisation and ground effects;
// with the map context and the record pools.
#include "Engine/AgentView/AvMapCtx.h"
#include "Engine/AgentView/AvPools.h"
#include "Engine/AgentView/CharViewLink.h"
#include "Tests/Engine/Agent/AgOpenPlane.h"
#include "Tests/Engine/AgentView/CharViewQueueFixture.h"
#include "Tests/Support/GroundFixture.h"

namespace {

using namespace cvtest;
using EffectTest = QueueTest;

// Between the queueing and the swing's hit moment the target's view goes
// and a new one comes (a party member's record outlives its view): the
// change counts once, from the record, and the old effect goes with the
// old view.
TEST_F(EffectTest, ViewsRemadeBetweenQueueAndReleaseShowTheRecordsValues) {
    struct Case {
        bool remake;
    } cases[] = {{true}, {false}};
    AgentId next = 10;
    for (const Case& c : cases) {
        const AgentId attacker = next++, target = next++;
        CharView* a = Make(attacker, Body("hitter-" + std::to_string(attacker)));
        CharView* b = Make(target, Body("party-" + std::to_string(target)));
        b->viewFlags |= CVF_PARTY;
        CharViewQueueSwing(a, target, 0);
        CharViewQueueStrikeCause(a);
        CharViewQueueHealthChange(b, attacker, -0.3f, 0, 0);
        CharViewQueueEnergyChange(b, -0.25f);
        AvViewDestroy(b);
        EXPECT_EQ(AvEffectsLive(), 0u);
        CharView* again = nullptr;
        if (c.remake) {
            again = CharViewCreate({target, AV_TYPE_CHAR, 0, 3, 0});
            ASSERT_NE(again, nullptr);
        }
        for (int ms = 0; ms < 800; ++ms) AvUpdate(0.001f);
        const IAgentView::CCharData* r = CharDataGet(target);
        EXPECT_NEAR(std::min(r->meters[1].valueA, r->meters[1].valueB), 0.7f, 1e-5);
        EXPECT_NEAR(std::min(r->meters[0].valueA, r->meters[0].valueB), 0.75f, 1e-5);
        if (again) {
            EXPECT_NEAR(Health(again), 0.7f, 1e-5);
            EXPECT_NEAR(std::min(again->charCopy.meters[0].valueA, again->charCopy.meters[0].valueB), 0.75f, 1e-5);
        }
        EXPECT_TRUE(ListIsEmpty(&a->inProgress));
        EXPECT_EQ(AvActionsLive(), 0u);
    }
}

// A kill (the damage and the death both caused by one swing) shows the
// damage without a hit reaction; a plain hit makes the target flinch.
TEST_F(EffectTest, AKillShowsTheDamageWithoutAHitReaction) {
    struct Case {
        bool kill;
        bool flinch;
    } cases[] = {{false, true}, {true, false}};
    AgentId next = 20;
    for (const Case& c : cases) {
        const AgentId attacker = next++, target = next++;
        CharView* a = Make(attacker, Body("killer-" + std::to_string(attacker)));
        CharView* b = Make(target, Body("victim-" + std::to_string(target)));
        a->flags |= AVF_DRAWN;
        CharViewQueueSwing(a, target, 0);
        CharViewQueueStrikeCause(a);
        CharViewQueueHealthChange(b, attacker, -0.4f, 0, 0);
        if (c.kill) CharViewUpdateStateFlags(b, AV_CHAR_STATE_DEAD);
        for (int ms = 0; ms < 600; ++ms) AvUpdate(0.001f);
        ModelBlend blend;
        EXPECT_EQ(ModelGetLastBlend(b->model, &blend) != 0, c.flinch) << c.kill;
        if (c.flinch) {
            EXPECT_FLOAT_EQ(blend.weight, 0.5f);  // a light reaction
            EXPECT_FLOAT_EQ(blend.length, 0.25f);
        }
        // The impact is shown once: its blood waits for its model file.
        EXPECT_EQ(PendingGhostCount(b, 9172), 1u) << c.kill;
        EXPECT_NEAR(Health(b), c.kill ? 0.0f : 0.6f, 1e-5);  // the dead have empty meters
    }
}

TEST_F(EffectTest, TheShownMetersFollowTheRecordOnceTheQueueIsEmpty) {
    CharView* a = Make(1, Body("source"));
    CharView* b = Make(2, Body("sink"));
    CharViewQueueSwing(a, 2, 0);
    CharViewQueueStrikeCause(a);
    CharViewQueueHealthChange(b, 1, -0.2f, 0, 0);
    CharDataSetMeterB(2, 1, 0.3f);  // a server update while the damage waits
    CharViewApplyEffects(b);
    EXPECT_FLOAT_EQ(Health(b), 1.0f);  // still waiting: the copy keeps its value
    for (int ms = 0; ms < 600; ++ms) AvUpdate(0.001f);
    EXPECT_FLOAT_EQ(Health(b), 0.3f);
}

// Neither the local player's character nor hit by it: no number, but the
// copy follows the change.
TEST_F(EffectTest, AHealthChangeNobodyLooksAtStillUpdatesTheCopy) {
    CharView* b = Make(2, Body("bystander"));
    CharViewQueueHealthChange(b, 0, -0.25f, 0, 0);
    CharViewApplyEffects(b);
    EXPECT_NEAR(b->charCopy.meters[1].valueB, 0.75f, 1e-6);
    EXPECT_TRUE(ListIsEmpty(&b->effects));
}

TEST_F(EffectTest, ANewMarkReplacesTheQueuedOneAndZeroClearsAtOnce) {
    CharView* a = Make(1, Body("marker-source"));
    CharView* b = Make(2, Body("marked"));
    CharViewQueueSwing(a, 2, 0);
    CharViewQueueStrikeCause(a);
    CharViewSetMark(b, 5);
    CharViewSetMark(b, 7);
    EXPECT_EQ(ListCount(&b->effects), 1u);
    b->effectMark = 9;
    CharViewSetMark(b, 0);
    EXPECT_EQ(b->effectMark, 0u);
    EXPECT_TRUE(ListIsEmpty(&b->effects));
    CharViewSetMark(b, 4);
    a->Refresh();
    CharViewApplyEffects(b);
    EXPECT_EQ(b->effectMark, 4u);
}

TEST_F(EffectTest, AGroundEffectWithoutACauseShowsAtOnceOnTheGround) {
    TestSetFlatGround(-12.5f);
    ConstPlaceholderSetEffect(88, ConstEffectDef{{0, 5088, 0, 0}});
    CharView* d = CharViewGetDefault();
    CharViewQueueGroundEffect(d, PathPoint{30, 40, 2, 0}, 1, 88, 1000, 0x1FF);
    // Shown at once: its request waits for the effect's model file, on the
    // ground at the point, with the time and flags bytes (the chest flag
    // cannot go with the water flag and is dropped).
    const IAgentView::PendingGhost* r = PendingGhostFind(d, 5088);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->placement, uint32_t(PG_PLACE_WORLD));
    EXPECT_FLOAT_EQ(r->position.x, 30.0f);
    EXPECT_FLOAT_EQ(r->position.y, 40.0f);
    EXPECT_FLOAT_EQ(r->position.z, -12.5f);
    EXPECT_FLOAT_EQ(r->time, 255.0f);
    EXPECT_EQ(r->ghostFlags, 0xFEu);
    EXPECT_TRUE(ListIsEmpty(&d->effects));
    TestSetFlatGround(0.0f);
}

TEST_F(EffectTest, FreeingAnActionLeavesItsEffectsQueuedWithoutACause) {
    CharView* a = Make(1, Body("freer"));
    CharView* b = Make(2, Body("freed"));
    CharViewAddEvent(a, 50.0f, CV_EVENT_MISSILE_RELEASE, 0, 0);
    CharViewQueueReleaseCause(a);
    CharViewQueueHealthChange(b, 1, -0.5f, 0, 0);
    auto* e = static_cast<IAgentView::EffectChar*>(ListHead(&b->effects));
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->cause, nullptr);
    CharViewReleaseAction(e->cause);
    EXPECT_EQ(e->cause, nullptr);
    EXPECT_EQ(ListHead(&b->effects), e);
    CharViewApplyEffects(b);
    EXPECT_NEAR(Health(b), 0.5f, 1e-6);
}

// The map context outside a running set of views, and the pools.
TEST(AvMapContext, InstanceTypeRegionFlagsAndGroundPoints) {
    ConstMissionPlaceholderSet(321, MissionDef{7, 0x40000, 2, 0});
    MsCliTestSetMap(321);
    MsCliTestSetInstanceType(1);
    AvMapContextInit();
    EXPECT_EQ(AvMapGetInstanceType(), 1u);
    EXPECT_EQ(AvMapGetRegion(), 7u);
    EXPECT_EQ(AvMapGetFlags(), 0x40000u);
    // The ground point stands on the installed map's ground.
    agtest::InstallOpenPlaneMap();
    TestSetFlatGround(-3.0f);
    Vec3 g;
    AvGroundPoint(&g, 5, 6, 1);
    EXPECT_EQ(g.x, 5.0f);
    EXPECT_EQ(g.y, 6.0f);
    EXPECT_EQ(g.z, -3.0f);
    MapInstall(nullptr);
    // A map id outside the constants' table reads as region 0 without flags.
    MsCliTestSetMap(5000);
    AvMapContextInit();
    EXPECT_EQ(AvMapGetRegion(), 0u);
    EXPECT_EQ(AvMapGetFlags(), 0u);
    AvPoolsRelease();
    EXPECT_EQ(AvMapGetInstanceType(), 2u);
    ConstMissionPlaceholderReset();
    MsCliTestSetMap(0);
    MsCliTestSetInstanceType(0);
}

TEST(AvPools, RecordsComeEmptyAndGoBackUnlinked) {
    IAgentView::ActionChar* a = AvActionNew();
    IAgentView::EffectChar* e1 = AvEffectNew();
    IAgentView::EffectChar* e2 = AvEffectNew();
    EXPECT_FALSE(ListLinkIsLinked(&a->viewLink));
    EXPECT_TRUE(ListIsEmpty(&a->caused));
    for (auto* e : {e1, e2}) {
        e->cause = a;
        ListInsert(&a->caused, e, LIST_BEFORE, nullptr);
    }
    EXPECT_EQ(AvActionsLive(), 1u);
    EXPECT_EQ(AvEffectsLive(), 2u);
    AvActionFree(a);
    for (auto* e : {e1, e2}) {
        EXPECT_EQ(e->cause, nullptr);
        EXPECT_FALSE(ListLinkIsLinked(&e->causeLink));
        AvEffectFree(e);
    }
    EXPECT_EQ(AvActionsLive(), 0u);
    EXPECT_EQ(AvEffectsLive(), 0u);
    AvPoolsRelease();
}

}  // namespace
