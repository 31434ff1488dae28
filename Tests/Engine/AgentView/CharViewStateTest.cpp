// The character view's state switches: death at the next update and
// resurrection, posture bits, the state model, knock-down timing, the hit
// flash, the fade and the party flag.
#include "Engine/AgentView/AvSelect.h"
#include "Engine/AgentView/AvShadow.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewLink.h"
#include "Engine/AgentView/CharViewState.h"
#include "Tests/Engine/AgentView/CharViewQueueFixture.h"

namespace {

using namespace cvtest;

constexpr uint32_t kDying = 0x30213BC4, kDown = 0x3001EFF5, kRise = 0x33D7112B, kSalute = 0x31D00ABD;

class StateTest : public QueueTest {
protected:
    static std::string Full(const std::string& name) {
        return Body(name) + SeqLine(Seq(kDying), 1.5f) + SeqLine(Seq(kDown), 0.8f) + SeqLine(Seq(kRise), 0.6f);
    }
};

TEST_F(StateTest, DyingStartsAtTheNextUpdateAndLeavesOnlyAurasOnTheCorpse) {
    CharView* v = Make(1, Full("dies"));
    AvSetTargetAgent(1);
    ASSERT_EQ(AvGetTargetAgent(), 1u);
    v->charCopy.meters[1].valueB = 0.5f;
    v->charCopy.meters[1].rateB = 0.1f;
    CharViewAttach(v, 1, 4, 9001, 1.0f, CV_ATTACH_NO_WAIT);  // an aura
    CharViewAttach(v, 3, 0, 9002, 1.0f, CV_ATTACH_NO_WAIT);  // a quest marker
    CharViewSetWeapons(v, 0, 0);
    CharViewApplyStateFlags(v, AV_CHAR_STATE_DEAD);
    EXPECT_EQ(v->charCopy.stateFlags, uint32_t(AV_CHAR_STATE_DEAD));
    EXPECT_EQ(v->charCopy.meters[1].valueB, 0.0f);
    EXPECT_EQ(v->charCopy.meters[1].rateB, 0.0f);
    EXPECT_EQ(CharViewLinkCount(v, CV_LINK_ALL), 1u);
    EXPECT_NE(CharViewFindLink(v, 1, 4), nullptr);
    EXPECT_TRUE(v->viewFlags & CVF_DEATH_PENDING);
    EXPECT_FALSE(v->viewFlags & CVF_DEAD);
    EXPECT_NE(v->currentAction, 62);
    EXPECT_EQ(AvGetTargetAgent(), 0u);  // relation 3 leaves the selection

    AvUpdate(0.01f);
    EXPECT_EQ(v->currentAction, 62);
    EXPECT_TRUE(v->viewFlags & CVF_DEAD);
    EXPECT_FALSE(v->viewFlags & CVF_DEATH_PENDING);
    EXPECT_TRUE(v->flags & AVF_GROUND_ALIGNED);  // lying

    // Resurrection with health already shown is logged and goes on; the
    // corpse's fading shadow comes back at full strength at once.
    ASSERT_NE(v->model, nullptr);
    v->shadow = AvShadowCreate(v->model, v->position, 0);
    AvShadowFadeOut(static_cast<HShadow>(v->shadow), 5.0f);
    v->charCopy.meters[1].valueA = v->charCopy.meters[1].valueB = 0.3f;
    CharViewApplyStateFlags(v, 0);
    EXPECT_EQ(v->currentAction, 34);
    EXPECT_FALSE(v->viewFlags & (CVF_DEAD | CVF_DEATH_PENDING));
    EXPECT_FALSE(v->flags & AVF_GROUND_ALIGNED);
    EXPECT_EQ(LogCount("Health non-zero on resurrect"), 1u);
    AvShadowInfo shadow{};
    AvShadowGetInfo(static_cast<HShadow>(v->shadow), &shadow);
    EXPECT_EQ(shadow.fade, 1.0f);
    EXPECT_EQ(shadow.fadeRate, 0.0f);
}

TEST_F(StateTest, EachBitPlaysItsActionAndTheStateModelComesAndGoes) {
    CharView* v = Make(2, Full("bits") + SeqLine(Seq(kSalute), 1.0f));
    struct Case {
        uint32_t flags;
        int32_t  action;  // -1: not checked
        bool     variant3;
    } cases[] = {
        {0x4, -1, true}, {0x4 | 0x2000, 10, true}, {0x4, 11, true}, {0x4000, 8, false}, {0, 9, false},
        {0x1000, 14, false},
    };
    for (const Case& c : cases) {
        CharViewApplyStateFlags(v, c.flags);
        EXPECT_EQ(v->charCopy.stateFlags, c.flags);
        if (c.action >= 0) {
            EXPECT_EQ(v->currentAction, c.action) << std::hex << c.flags;
        }
        EXPECT_EQ(ModelVariantEnabled(v->model, 3) != 0, c.variant3) << std::hex << c.flags;
    }
    // The pose bit set later leaves the creation pose flag alone: clearing it
    // then plays nothing more.
    CharViewPlayAction(v, 2);
    CharViewApplyStateFlags(v, 0);
    EXPECT_EQ(v->currentAction, 2);
    v->viewFlags |= CVF_POSE;  // as a view made with the pose shows it
    CharViewApplyStateFlags(v, 0x1000);
    CharViewApplyStateFlags(v, 0);
    EXPECT_EQ(v->currentAction, 16);
    EXPECT_FALSE(v->viewFlags & CVF_POSE);

    CharViewApplyStateFlags(v, 0x200);
    EXPECT_EQ(CharViewLinkCount(v, 6), 0u);  // its file is not downloaded: nothing attached
}

TEST_F(StateTest, AKnockDownFitsTheFallAndTheRiseIntoItsDuration) {
    CharView* v = Make(3, Full("falls"));
    CharViewKnockDown(v, 1.0f);
    EXPECT_EQ(v->currentAction, 56);
    EXPECT_NEAR(v->timeScale, 1.4f, 1e-4);  // 0.8 s of fall played in 0.571 s
    auto due = Pending(v, {CV_EVENT_GET_UP});
    ASSERT_EQ(due.size(), 1u);
    EXPECT_NEAR(due[0].second, 1.0 - 0.6 / 1.4, 1e-4);
    // Knocked again while down: the first rise is cancelled, the fall not replayed.
    AvUpdate(0.2f);
    CharViewKnockDown(v, 3.0f);
    due = Pending(v, {CV_EVENT_GET_UP});
    ASSERT_EQ(due.size(), 1u);
    EXPECT_NEAR(due[0].second, 3.0 - 0.6, 1e-4);
    for (int i = 0; i < 24; ++i) AvUpdate(0.1f);
    EXPECT_NE(v->currentAction, 58);
    for (int i = 0; i < 4; ++i) AvUpdate(0.1f);
    EXPECT_EQ(v->currentAction, 58);
    EXPECT_NEAR(v->timeScale, 1.0f, 1e-4);
    // Not a number of seconds from the server: refused.
    CharViewKnockDown(v, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(LogCount("knock-down of nan s"), 1u);
}

TEST_F(StateTest, TheHitFlashLastsItsMomentOnlyWhileTheViewsAreShown) {
    CharView* v = Make(4, Full("flash"));
    CharViewSetHitFlash(v, 1);
    EXPECT_TRUE(v->viewFlags & CVF_HIT_FLASH);
    EXPECT_TRUE(ModelVariantEnabled(v->model, 8));
    CharViewSetHitFlash(v, 1);  // already on: one end only
    EXPECT_EQ(Pending(v, {CV_EVENT_HIT_FLASH_END}).size(), 1u);
    AvUpdate(0.14f);
    EXPECT_TRUE(v->viewFlags & CVF_HIT_FLASH);
    AvUpdate(0.02f);
    EXPECT_FALSE(v->viewFlags & CVF_HIT_FLASH);
    EXPECT_FALSE(ModelVariantEnabled(v->model, 8));
    AvHideViewsPush();
    CharViewSetHitFlash(v, 1);
    EXPECT_FALSE(v->viewFlags & CVF_HIT_FLASH);
    AvHideViewsPop();
}

TEST_F(StateTest, AFadeReachesItsTargetExactlyAndExemptsTheViewFromTheFirstFrame) {
    CharView* v = Make(5, Full("fades"));
    ASSERT_EQ(CharViewFade(v, 0.5f, 500), 1);
    EXPECT_EQ(v->maxAlpha, 255);
    CharViewAdvanceFade(v, 0.016f);
    EXPECT_LT(v->maxAlpha, 255);
    EXPECT_TRUE(v->flags & AVF_FADE_EXEMPT);
    for (int i = 0; i < 40; ++i) CharViewAdvanceFade(v, 0.016f);
    EXPECT_EQ(v->charAlpha, 0.5f);
    EXPECT_EQ(v->maxAlpha, 127);
    CharViewFade(v, 1.0f, 0);
    EXPECT_EQ(v->charAlpha, 1.0f);
    EXPECT_EQ(v->maxAlpha, 255);
    EXPECT_FALSE(v->flags & AVF_FADE_EXEMPT);
    EXPECT_EQ(CharViewFade(v, std::numeric_limits<float>::quiet_NaN(), 100), 0);
    EXPECT_EQ(v->charAlpha, 1.0f);
}

TEST_F(StateTest, ThePartyFlagFollowsTheOwnPartyAndMovesTheActiveCountInCombat) {
    CharView* player = Make(6, Full("p"));
    player->playerNumber = 9;
    CharView* pet = Make(7, Full("pet"));
    // Outside explorable maps every player shows as a party member.
    EXPECT_EQ(CharViewRefreshPartyFlag(player), 1);
    EXPECT_EQ(CharViewRefreshPartyFlag(pet), 0);
    player->viewFlags |= CVF_COMBAT;
    AvGetManager()->activeCount = 1;
    player->playerNumber = 0;  // no longer a player: the flag goes, so does its count
    EXPECT_EQ(CharViewRefreshPartyFlag(player), 0);
    EXPECT_EQ(AvGetManager()->activeCount, 0);
    player->playerNumber = 9;
    EXPECT_EQ(CharViewRefreshPartyFlag(player), 1);
    EXPECT_EQ(AvGetManager()->activeCount, 1);
    player->viewFlags &= ~CVF_COMBAT;
    AvGetManager()->activeCount = 0;
}

}  // namespace
