// Animation playback: the state bits of actions, restarts of looping and
// one-shot sequences, the speed limit, movement actions, the follow-ups of
// ended sequences and the combat stance, fidgets, hit reactions, scripted
// sequences and the timed events' state bits.
#include "Tests/Engine/AgentView/CharViewQueueFixture.h"

namespace {

using namespace cvtest;
using PlayTest = QueueTest;

TEST_F(PlayTest, ActionsSetTheirBitsAndClearThoseOfTheActionBefore) {
    CharView* v = Make(1, Body("bits"));
    struct Step {
        int32_t action;
        uint32_t state;  // the animation state bits 0x3F afterwards
    } steps[] = {
        {41, 0x20},  // a swing: attacking
        {3, 0x20},   // combat idle keeps the attacking bit
        {36, 0x01},  // skill start: its own bit; it does not keep the attacking bit
        {2, 0x00},   // idle: clears both
        {55, 0x10},  // knock-down: its own bits (0x410)
        {17, 0x08},  // walking: knocked-down cleared, moving set
    };
    for (const Step& s : steps) {
        CharViewPlayAction(v, s.action);
        EXPECT_EQ(v->currentAction, s.action);
        EXPECT_EQ(v->animState & 0x3B, s.state) << s.action;
    }
}

TEST_F(PlayTest, TheSameLoopingSequenceKeepsRunningAndAOneShotStartsAgain) {
    CharView* v = Make(1, Body("loops"));
    CharViewPlayAction(v, 2);  // idle: looping
    v->Animate(1, 0.0f, nullptr);
    EXPECT_TRUE(v->animState & ANIM_STATE_LOOPING);
    CharViewPlayAction(v, 2);
    EXPECT_FALSE(v->viewFlags & CVF_RESTART_SEQ);
    EXPECT_TRUE(v->viewFlags & CVF_RESCHEDULE_SEQ);
    v->Animate(1, 0.0f, nullptr);
    CharViewPlayAction(v, 41);  // a swing: once
    v->Animate(1, 0.0f, nullptr);
    EXPECT_FALSE(v->animState & ANIM_STATE_LOOPING);
    CharViewPlayAction(v, 41);
    EXPECT_TRUE(v->viewFlags & CVF_RESTART_SEQ);
}

TEST_F(PlayTest, AScaleAboveFiftyIsLoggedAndPlayedAtNaturalSpeed) {
    CharView* v = Make(1, Body("fast"));
    uint32_t id;
    int32_t index;
    ASSERT_TRUE(AnimSetResolve(v->animSet, 0, 41, &id, &index));
    struct Case {
        float wanted, scale;
        size_t logs;
    } cases[] = {{0.5f, 2.0f, 0}, {0.01f, 1.0f, 1}, {0.0f, 1.0f, 1}, {CV_NATURAL_SPEED, 1.0f, 0}};
    for (const Case& c : cases) {
        Log().clear();
        CharViewPlay(v, 41, id, index, c.wanted);
        EXPECT_FLOAT_EQ(v->timeScale, c.scale) << c.wanted;
        EXPECT_EQ(LogCount("Animation scale limit exceeded"), c.logs) << c.wanted;
    }
}

TEST_F(PlayTest, MovementActionsFollowTheDirectionAndSpeedOfMotion) {
    CharView* v = Make(1, Body("walker"));
    struct Case {
        float vx, vy;
        uint32_t baseFlags, viewFlags, player;
        int32_t action;
    } cases[] = {
        {0, 0, 0, 0, 0, 63},
        {0, 0, AVF_TURN_POSITIVE, 0, 0, 31},
        {0, 0, AVF_TURN_NEGATIVE, 0, 0, 32},
        {-100, 0, 0, 0, 0, 18},           // straight back, slow
        {-400, 0, 0, 0, 0, 18},           // straight back, fast
        {100, 0, 0, 0, 0, 17},            // ahead, slow
        {200, 0, 0, 0, 0, 24},            // ahead, running
        {200, 0, 0, CVF_COMBAT, 0, 21},   // ahead, running in combat
        {320, 0, 0, 0, 1, 30},            // a player sprinting
        {200, 200, 0, 0, 0, 27},          // front left (positive cross): direction 7
        {200, -200, 0, 0, 0, 28},         // front right: direction 1
        {0, 200, 0, 0, 0, 25},            // left side: direction 6
        {-200, -150, 0, 0, 0, 20},        // back right: direction 3
    };
    v->facingDir = {1, 0};
    for (const Case& c : cases) {
        v->velocity = {c.vx, c.vy, 0};
        v->flags = c.baseFlags;
        v->viewFlags = c.viewFlags;
        v->playerNumber = c.player;
        EXPECT_EQ(CharViewMovementAction(v), c.action) << c.vx << "," << c.vy;
    }
    v->viewFlags = 0;
    v->playerNumber = 0;
    v->flags = 0;
    v->velocity = {200, 0, 0};
    v->charCopy.stateFlags = 0x8;  // table A
    EXPECT_EQ(CharViewMovementAction(v), 29);
    v->velocity = {0, 0, 0};
}

// After a swing ends the character stands in the combat stance; 4 s after
// the last combat action it returns to its idle.
TEST_F(PlayTest, ASwingEndsInTheCombatStanceWhichEndsFourSecondsLater) {
    CharView* v = Make(1, Body("fighter"));
    CharViewPlayAction(v, 41);
    v->Animate(1, 0.0f, nullptr);  // the end event at 1.0 s
    AvTriggerUpdate(0.999);
    EXPECT_EQ(v->currentAction, 41);
    AvTriggerUpdate(0.002);
    EXPECT_TRUE(v->viewFlags & CVF_COMBAT);
    EXPECT_TRUE(v->currentAction == 3 || v->currentAction == 7) << v->currentAction;
    AvTriggerUpdate(3.99);
    EXPECT_TRUE(v->viewFlags & CVF_COMBAT);
    AvTriggerUpdate(0.02);
    EXPECT_FALSE(v->viewFlags & CVF_COMBAT);
    EXPECT_EQ(v->currentAction, 2);
}

TEST_F(PlayTest, FidgetsWaitWhileACinematicRuns) {
    CharView* v = Make(1, Body("fidgeter"));
    CharViewPlayAction(v, 2);
    ASSERT_NE(CharViewFindEvent(v, CV_EVENT_FIDGET), nullptr);  // scheduled at creation
    CiCliTestSetRunning(1);
    AvTriggerUpdate(15.01);  // the fidget falls due: nothing plays, none follows
    EXPECT_EQ(v->currentAction, 2);
    EXPECT_EQ(CharViewFindEvent(v, CV_EVENT_FIDGET), nullptr);
    CharViewScheduleFidget(v);
    EXPECT_EQ(CharViewFindEvent(v, CV_EVENT_FIDGET), nullptr);
    CiCliTestSetRunning(0);
    CharViewScheduleFidget(v);
    IAgentView::CTrigger* f = CharViewFindEvent(v, CV_EVENT_FIDGET);
    ASSERT_NE(f, nullptr);
    const double delay = f->DueTime() - AvTriggerClock();
    EXPECT_GE(delay, 5.0);
    EXPECT_LT(delay, 15.0);
    AvTriggerUpdate(15.0);
    EXPECT_EQ(v->currentAction, 6);  // the fidget of idle 2
    EXPECT_NE(CharViewFindEvent(v, CV_EVENT_FIDGET), nullptr);
}

TEST_F(PlayTest, HitReactionsAreBlendedStrongOrLightUnlessKnockedDown) {
    CharView* v = Make(1, Body("flincher"));
    struct Case {
        int strong;
        uint32_t state;
        float weight, length;
    } cases[] = {{1, 0, 0.8f, 0.4f}, {0, 0, 0.5f, 0.25f}, {1, ANIM_STATE_KNOCKED_DOWN, 0, 0}};
    for (const Case& c : cases) {
        HModel fresh = ModelCreateFromDescription(Body("flincher").data(), uint32_t(Body("flincher").size()));
        AgentViewSetModel(v, fresh);
        ModelClose(fresh);
        v->animState = c.state;
        CharViewFlinch(v, c.strong);
        ModelBlend b;
        EXPECT_EQ(ModelGetLastBlend(v->model, &b) != 0, c.weight > 0);
        if (c.weight > 0) {
            EXPECT_FLOAT_EQ(b.weight, c.weight);
            EXPECT_FLOAT_EQ(b.length, c.length);
        }
    }
}

TEST_F(PlayTest, ScriptedSequencesGiveWayOnlyToStrongerActions) {
    const uint32_t scripted = 0x51000001;
    CharView* v = Make(1, Body("actor") + SeqLine(scripted, 3.0f));
    EXPECT_EQ(CharViewPlayScripted(v, 0x51000002, 0, 0), -1);
    const int32_t index = CharViewPlayScripted(v, scripted, 1, 0);
    EXPECT_GE(index, 0);
    EXPECT_EQ(v->currentAction, 60);
    EXPECT_FLOAT_EQ(v->seqDuration, 3.0f);
    CharViewStopScripted(v);
    EXPECT_NE(v->currentAction, 60);
    CharViewPlayAction(v, 61);  // dead: stronger than any script
    EXPECT_EQ(CharViewPlayScripted(v, scripted, 0, 0), 768);
    EXPECT_EQ(v->currentAction, 61);
}

TEST_F(PlayTest, PendingEventsHoldTheirKindsStateBits) {
    CharView* v = Make(1, Body("events") + FootstepSounds());
    Footsteps().clear();
    AvSoundSetObserver(HearFootstep);
    IAgentView::CTrigger* a = CharViewAddEvent(v, 1.0f, CV_EVENT_SEQUENCE_END, 2, 0);
    CharViewAddEvent(v, 2.0f, CV_EVENT_SEQUENCE_END, 2, 0);
    CharViewAddEvent(v, 0.5f, CV_EVENT_FOOTSTEP, 0, 0);
    EXPECT_EQ(v->animState & 0xC0, 0xC0u);
    CharViewCancelFirstEvent(v, CV_EVENT_SEQUENCE_END);
    EXPECT_EQ(v->animState & 0x40, 0x40u);  // one left
    (void)a;
    AvTriggerUpdate(0.6);  // the footstep fires: its bit goes
    EXPECT_EQ(v->animState & 0x80, 0u);
    // The step of foot 0: bare ground on plane 0 is surface class 1.
    AvSoundSetObserver(nullptr);
    EXPECT_EQ(Footsteps(), std::vector<uint32_t>{10});
    CharViewCancelEvents(v, CV_EVENT_SEQUENCE_END);
    EXPECT_EQ(v->animState & 0x40, 0u);
    EXPECT_EQ(CharViewFindEvent(v, CV_EVENT_SEQUENCE_END), nullptr);
}

}  // namespace
