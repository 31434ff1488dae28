/*
 * Decides which animation a character view plays and runs the view's timed events. The play
 * functions only record the action, sequence and speed and raise two view flags;
 * CharViewRestartSequence later acts on those flags, starts the sequence on the model and
 * schedules its end and footsteps. When the end event fires, CharViewHandleTimedEvent passes the
 * finished action to FollowUp, which picks the next one and so keeps the cycle going. The
 * animState bits listed in g_cvEventKinds mirror which kinds of event are pending, so events must
 * be added and cancelled through the functions here.
 */
#include "Engine/AgentView/CharViewPlay.h"

#include <bit>
#include <cmath>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"
#include "Client/State/CiCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AnimSet.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvMapCtx.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharViewState.h"
#include "Engine/AgentView/AvPools.h"
#include "Engine/AgentView/AvSound.h"
#include "Engine/AgentView/ItemView.h"
#include "Engine/AgentView/AvTrigger.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/AgentView/CharViewLink.h"
#include "Engine/AgentView/CharViewQueue.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Model/PlaceholderModels.h"

using IAgentView::ActionChar;
using IAgentView::CTrigger;

// key, state bits, fires on flush
const CvEventKind g_cvEventKinds[CV_EVENT_KIND_COUNT] = {
    {1, 0, 0},      {22, 0, 1},  {19, 0, 1},  {22, 0x40, 1}, {22, 0x100, 1}, {22, 0x200, 1},
    {1, 0, 1},      {21, 0, 1},  {22, 0, 1},  {22, 0, 0},    {22, 0x80, 0},  {22, 0, 0},
    {22, 0, 0},     {22, 0, 1},  {22, 0, 1},  {1, 0, 1},     {1, 0, 1},      {22, 0, 0},
    {18, 0, 1},     {22, 0, 1},  {22, 0, 0},  {22, 0, 1},
};

namespace {

// The key value in g_cvEventKinds for kinds that are not tied to a point in a sequence;
// CharViewAddEventAtKey refuses them.
constexpr uint32_t kNoKey = 22;

// Movement tables by direction of motion relative to the facing (0 ahead,
// 4 back, 1..3 and 7..5 the two sides from front to back).
constexpr int32_t kMoveA[8] = {29, 29, 29, 20, 18, 19, 29, 29};
// For players at a speed of 315 or more.
constexpr int32_t kMoveB[8] = {30, 30, 26, 20, 18, 19, 25, 30};
// For speeds from 150 outside combat; kMoveD is its counterpart in combat.
constexpr int32_t kMoveC[8] = {24, 28, 26, 20, 18, 19, 25, 27};
constexpr int32_t kMoveD[8] = {21, 23, 26, 20, 18, 19, 25, 22};
// For slower movement. Directions 3, 4 and 5 have the same actions in all five tables.
constexpr int32_t kMoveE[8] = {17, 17, 17, 20, 18, 19, 17, 17};

// The events attached to a trigger: the actions that wait for it.
struct EventActions : IAgentView::CTriggerAttached {
    List actions{AvActionEventLinkOffset()};
    // Waiting actions are only unlinked when their event goes, so none of them stays linked to a
    // destroyed list.
    ~EventActions() override { ListUnlinkAll(&actions); }
};

// An action outside 0 to 62 ranks lowest, which also keeps the table access in range.
uint32_t Priority(int32_t action) { return action >= 0 && action <= 62 ? g_animActions[action].priority : 0; }

// A view without an agent id cannot be found through its trigger, so its events are handed to the
// default view.
void DefaultViewEvent(CTrigger* t) {
    if (CharView* d = CharViewGetDefault()) d->HandleEvent(t);
}

bool Dead(const CharView* v) { return (v->viewFlags & CVF_DEAD) != 0; }

// Tells whether an event of this kind is still to come. The caller's own event can be left out,
// since it may still be on the list while it is handled.
bool OtherPending(const CharView* v, const CTrigger* self, uint32_t kind) {
    for (auto* t = static_cast<CTrigger*>(ListHead(&v->triggers)); t;
         t = static_cast<CTrigger*>(ListNext(&v->triggers, t)))
        if (t != self && !t->fired && t->type == kind) return true;
    return false;
}

// An event that actions wait for must not be cancelled, or they would never be released by it. The
// cast skips attachments of other types.
bool HasActions(CTrigger* t) {
    if (ListIsEmpty(&t->attached)) return false;
    for (auto* a = static_cast<IAgentView::CTriggerAttached*>(ListHead(&t->attached)); a;
         a = static_cast<IAgentView::CTriggerAttached*>(ListNext(&t->attached, a)))
        if (auto* e = dynamic_cast<EventActions*>(a); e && !ListIsEmpty(&e->actions)) return true;
    return false;
}

// Only kinds with state bits need the walk over the view's events.
void ClearBitsIfNone(CharView* v, uint32_t kind) {
    // Several events of one kind share the same bits, so these are cleared only when no unfired
    // event of the kind is left.
    if (g_cvEventKinds[kind].stateBits && !OtherPending(v, nullptr, kind))
        v->animState &= ~g_cvEventKinds[kind].stateBits;
}

// Chooses what comes after a finished sequence. The argument is the action that was current when
// the end event was scheduled, which need not be the current action now.
void FollowUp(CharView* v, int32_t ended) {
    switch (ended) {
    case 0: case 1: case 2:
        CharViewPlayAction(v, ended);
        break;
    case 3:
        // In combat, remainders 5 to 7 give action 3 and 0 to 4 give 7, the same split as in
        // CharViewIdleAction.
        if (v->viewFlags & CVF_COMBAT)
            CharViewPlayAction(v, RandGet() % 8 > 4 ? 3 : 7);
        else
            CharViewPlayAction(v, CharViewIdleAction(v));
        break;
    case 4: case 5: case 6: case 7:
        // Actions 4 to 7 return to their base action 0 to 3, for example 6 to 2. This brings a
        // character back after a fidget.
        CharViewPlayAction(v, ended - 4);
        break;
    case 8: case 9: case 10: case 11: case 14: case 15: case 16: case 33: case 34: case 55:
        CharViewPlayAction(v, CharViewDefaultAction(v));
        break;
    case 12: case 59:
        CharViewPlayAction(v, CharViewIdleAction(v));
        break;
    case 13: case 60:
        // These repeat the very same sequence, so a looping scripted animation runs until
        // CharViewStopScripted or another action replaces it.
        CharViewPlay(v, ended, v->seqName, v->seqIndex, CV_NATURAL_SPEED);
        break;
    case 17: case 18: case 19: case 20: case 24: case 25: case 26: case 27: case 28: case 29: case 30:
        // Movement goes on with the same action and sequence; raising the flags makes
        // CharViewRestartSequence start it again and schedule a new end.
        v->viewFlags |= CVF_RESTART_SEQ | CVF_RESCHEDULE_SEQ;
        break;
    case 35: case 36: case 37: case 38: case 39: case 40:
        // Here the current action is played again, not the one that ended.
        if (v->currentAction <= 62) CharViewPlayAction(v, v->currentAction);
        break;
    case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 49: case 50: case 51: case 52:
        // The end of such an action renews the combat period before the next action is chosen, so
        // that an idle choice already sees the combat flag.
        CharViewEnterCombat(v);
        CharViewPlayAction(v, CharViewDefaultAction(v));
        break;
    case 56: {
        uint32_t id;
        int32_t index;
        AnimSet* set = CharViewCurrentSet(v);
        // Action 57 follows only when nothing above priority 512 is playing and the set has a
        // sequence for it; otherwise nothing changes.
        if (Priority(v->currentAction) <= 512 && set && AnimSetResolve(set, v->stance, 57, &id, &index))
            CharViewPlay(v, 57, id, index, CV_NATURAL_SPEED);
        break;
    }
    case 57:
        CharViewPlayAction(v, 57);
        break;
    case 58:
        CharViewPlayAction(v, CharViewIdleAction(v));
        break;
    case 62:
        CharViewReleaseAllActions(v);
        if (v->viewFlags & CVF_CONTROLLED) FrameBroadcast(0x1000008A, v->agentId, 0);
        CharViewShadowFade(v, 5.0f);
        break;
    default:
        break;
    }
}

void Fidget(CharView* v) {
    // Returns without scheduling the next fidget, so the chain stops here until
    // CharViewScheduleFidget is called again.
    if (CiCliIsCinematicRunning()) return;
    switch (v->currentAction) {
    case 0:
        CharViewPlayAction(v, 4);
        break;
    case 1:
        CharViewPlayAction(v, 5);
        break;
    case 2: {
        AnimSet* set = CharViewCurrentSet(v);
        // With record flag 0x200 and fidgets in the set, a random one plays as action 12;
        // otherwise action 6 is used. FollowUp leads from either back to idling.
        if ((CharViewRecordFlags(v->characterId) & 0x200) && set && AnimSetFidgetCount(set)) {
            const uint32_t id = AnimSetRandomFidget(set);
            const AnimSetGroup* g = AnimSetFindGroup(set, id);
            CharViewPlay(v, 12, id, g ? int32_t(g->first) : -1, CV_NATURAL_SPEED);
        } else {
            CharViewPlayAction(v, 6);
        }
        break;
    }
    default:
        break;
    }
    // Reached even when the current action has no fidget, so a busy character simply tries again
    // later.
    CharViewScheduleFidget(v);
}

}  // namespace

// While the character is transformed, the transform's set takes the place of its own.
AnimSet* CharViewCurrentSet(const CharView* v) { return v->transformAnimSet ? v->transformAnimSet : v->animSet; }

void CharViewPlay(CharView* v, int32_t action, uint32_t sequenceId, int32_t sequenceIndex, float wantedDuration) {
    ASSERT(action >= 0 && action <= 62);
    const AnimAction& a = g_animActions[action];
    // The attacking bit goes unless the new action keeps it, and the previous action's own bits go
    // with it. Its extra bits are not cleared here and outlast it.
    uint32_t clear = a.keepsAttacking ? 0u : uint32_t(ANIM_STATE_ATTACKING);
    if (v->currentAction != CV_ACTION_NONE) clear |= g_animActions[v->currentAction].ownBits;
    // New bits are added after the clearing, so a bit that both actions own stays set. State 5
    // with old own bit 1 and new own bit 2 becomes 6.
    v->animState = (a.ownBits | a.extraBits) | (v->animState & ~clear);
    v->currentAction = action;
    CharViewSetSequence(v, sequenceId, sequenceIndex, wantedDuration);
}

// An action that the set cannot resolve is still made current, with sequence -1.
// CharViewSetSequence gives it one second, so its end event and FollowUp still come.
void CharViewPlayAction(CharView* v, int32_t action) {
    uint32_t id = 0xFFFFFFFFu;
    int32_t index = -1;
    AnimSet* set = CharViewCurrentSet(v);
    if (!set || !AnimSetResolve(set, v->stance, uint32_t(action), &id, &index)) index = -1;
    CharViewPlay(v, action, id, index, CV_NATURAL_SPEED);
}

void CharViewSetSequence(CharView* v, uint32_t sequenceId, int32_t sequenceIndex, float wantedDuration) {
    if (!v->model) sequenceIndex = -1;
    v->viewFlags |= CVF_RESCHEDULE_SEQ;
    // A loop that is already running is not restarted, which would make it jump; only its end
    // event is scheduled anew.
    if (!(sequenceIndex == v->seqIndex && (v->animState & ANIM_STATE_LOOPING))) v->viewFlags |= CVF_RESTART_SEQ;
    if (sequenceIndex < 0) {
        v->seqDuration = 1.0f;
        v->timeScale = 1.0f;
    } else {
        v->seqDuration = AvSeqDuration(v->model, sequenceIndex);
        // A two-second sequence wanted in half a second gives a scale of 4. A wanted duration that
        // is not finite means natural speed, scale 1.
        v->timeScale = std::isfinite(wantedDuration) ? v->seqDuration / wantedDuration : 1.0f;
        // Also catches a wanted duration of 0 (an infinite scale).
        if (!(v->timeScale <= 50.0f)) {
            // The negated test above also catches a NaN, as from 0 / 0, which a plain comparison
            // with 50 would let through.
            LogMsgA(LOG_LEVEL_ERROR, "Agent %u: Animation scale limit exceeded (%g)", v->agentId,
                    double(v->timeScale));
            v->timeScale = 1.0f;
        }
    }
    v->seqIndex = sequenceIndex;
    v->seqName = sequenceId;
}

int32_t CharViewMovementAction(CharView* v) {
    const float vx = v->velocity.x, vy = v->velocity.y;
    const float s = vx * vx + vy * vy;
    // Standing still would divide by zero below. A turn on the spot gives action 31 or 32, and
    // without one the caller has to pick an idle action.
    if (s == 0.0f) {
        if (v->flags & AVF_TURN_POSITIVE) return 31;
        if (v->flags & AVF_TURN_NEGATIVE) return 32;
        return CV_ACTION_NONE;
    }
    const float len = std::sqrt(s);
    const float nx = vx / len, ny = vy / len;
    // The cosine of the angle between motion and facing, given that facingDir has length 1.
    const float d = nx * v->facingDir.x + ny * v->facingDir.y;
    uint32_t dir;
    // The limits are the cosines of 22.5 and 67.5 degrees, which cut the circle into eight sectors
    // of 45 degrees.
    if (d > 0.92388f) {
        dir = 0;
    } else if (d < -0.92388f) {
        dir = 4;
    } else {
        const float cross = v->facingDir.x * ny - v->facingDir.y * nx;
        const uint32_t column = d > 0.382683f ? 0 : d > -0.382683f ? 1 : 2;
        // The sign of the cross product tells the sides apart. Facing (1, 0) and moving (0, 1)
        // gives d = 0, column 1 and direction 6; moving (0, -1) gives direction 2.
        dir = cross >= 0.0f ? 7 - column : 1 + column;
    }
    const uint32_t state = v->charCopy.stateFlags;
    // The tests compare the squared speed: 99225 is 315 squared and 22500 is 150 squared. State
    // bit 8 comes first and overrides speed. A speed of 200 gives 40000 and so kMoveC or, in
    // combat, kMoveD.
    const int32_t* table;
    if (state & 0x8)
        table = kMoveA;
    else if (v->playerNumber != 0 && s >= 99225.0f)
        table = kMoveB;
    else if (s >= 22500.0f)
        table = (v->viewFlags & CVF_COMBAT) ? kMoveD : kMoveC;
    else
        table = kMoveE;
    return table[dir];
}

// Draws random numbers in some cases, so two calls in a row may give different actions. State flag
// 0x4000 wins over 0x2000, and both win over combat.
int32_t CharViewIdleAction(CharView* v) {
    if (Dead(v)) return 61;
    const uint32_t state = v->charCopy.stateFlags;
    if (state & 0x4000) return 0;
    if (state & 0x2000) return 1;
    // Outside combat, a record with flag 0x8000 takes a combat pose for one remainder in four.
    if ((v->viewFlags & CVF_COMBAT) || ((CharViewRecordFlags(v->characterId) & 0x8000) && RandGet() % 4 == 3))
        return RandGet() % 8 < 5 ? 7 : 3;
    return 2;
}

int32_t CharViewDefaultAction(CharView* v) {
    if (Dead(v)) return 61;
    const int32_t m = CharViewMovementAction(v);
    return m == CV_ACTION_NONE ? CharViewIdleAction(v) : m;
}

CTrigger* CharViewAddEvent(CharView* v, float delay, uint32_t kind, uint32_t param1, uint32_t param2) {
    ASSERT(kind < CV_EVENT_KIND_COUNT);
    // Written as a negation so that a NaN delay becomes 0 too, not just a negative one.
    if (!(delay >= 0.0f)) delay = 0.0f;
    CTrigger* t = v->agentId ? AvTriggerAddForAgent(kind, v->agentId, delay, param1, param2)
                             : AvTriggerAddCallback(kind, DefaultViewEvent, delay, param1, param2);
    ListInsert(&v->triggers, t, LIST_BEFORE, nullptr);
    // Pairs with ClearBitsIfNone and CharViewHandleTimedEvent, which take the bits away when the
    // last event of the kind is gone.
    v->animState |= g_cvEventKinds[kind].stateBits;
    return t;
}

CTrigger* CharViewAddEventAtKey(CharView* v, uint32_t kind) {
    const uint32_t key = g_cvEventKinds[kind].key;
    if (key == kNoKey) return nullptr;
    float delay = 0.0f;
    if (v->model && v->seqIndex >= 0) {
        const float t = AvSeqEventTime(v->model, v->seqIndex, key);
        // Key times are in the sequence's own time, so a key at 0.6 seconds played at scale 2
        // comes after 0.3. Without a model, a sequence or the key, the event is due at once.
        if (std::isfinite(t)) delay = t / (v->timeScale == 0.0f ? 1.0f : v->timeScale);
    }
    return CharViewAddEvent(v, delay, kind, 0, 0);
}

void CharViewCancelEvents(CharView* v, uint32_t kind) {
    for (auto* t = static_cast<CTrigger*>(ListHead(&v->triggers)); t;) {
        auto* next = static_cast<CTrigger*>(ListNext(&v->triggers, t));
        // Events with waiting actions are kept, and their state bits stay with them.
        if (t->type == kind && !t->fired && !HasActions(t)) AvTriggerCancel(t);
        t = next;
    }
    ClearBitsIfNone(v, kind);
}

void CharViewCancelFirstEvent(CharView* v, uint32_t kind) {
    for (auto* t = static_cast<CTrigger*>(ListHead(&v->triggers)); t;
         t = static_cast<CTrigger*>(ListNext(&v->triggers, t)))
        if (t->type == kind && !t->fired && !HasActions(t)) {
            AvTriggerCancel(t);
            break;
        }
    ClearBitsIfNone(v, kind);
}

// Skips fired events, which can still be on the list.
CTrigger* CharViewFindEvent(CharView* v, uint32_t kind) {
    for (auto* t = static_cast<CTrigger*>(ListHead(&v->triggers)); t;
         t = static_cast<CTrigger*>(ListNext(&v->triggers, t)))
        if (t->type == kind && !t->fired) return t;
    return nullptr;
}

CTrigger* CharViewFindEventParam(CharView* v, uint32_t kind, uint32_t param1) {
    for (auto* t = static_cast<CTrigger*>(ListHead(&v->triggers)); t;
         t = static_cast<CTrigger*>(ListNext(&v->triggers, t)))
        if (t->type == kind && !t->fired && t->data1 == param1) return t;
    return nullptr;
}

// Returns the event's action list, creating its holder on first use. Asking for the list is not
// enough to protect an event from being cancelled; HasActions wants at least one action in it.
List* CharViewEventActions(CTrigger* t) {
    for (auto* a = static_cast<IAgentView::CTriggerAttached*>(ListHead(&t->attached)); a;
         a = static_cast<IAgentView::CTriggerAttached*>(ListNext(&t->attached, a)))
        if (auto* e = dynamic_cast<EventActions*>(a)) return &e->actions;
    auto* e = new EventActions;
    ListInsert(&t->attached, e, LIST_BEFORE, nullptr);
    return &e->actions;
}

// Counts the whole list, including events that have fired but are still linked.
uint32_t CharViewPendingEvents(const CharView* v) { return ListCount(&v->triggers); }

void CharViewRestartSequence(CharView* v) {
    // The old flags are kept in a copy and cleared at once; the two steps below each test their
    // own flag.
    const uint32_t f = v->viewFlags;
    v->viewFlags &= ~(CVF_RESTART_SEQ | CVF_RESCHEDULE_SEQ);
    const uint32_t playFlags = v->currentAction <= 62 ? g_animActions[v->currentAction].playFlags : 0;
    if ((f & CVF_RESTART_SEQ) && v->seqIndex >= 0 && v->model)
        ModelPlaySequence(v->model, uint32_t(v->seqIndex), playFlags | ((v->flags & AVF_DRAWN) ? 0 : 2));
    if (!(f & CVF_RESCHEDULE_SEQ)) return;
    // Play flag 4 marks a sequence that does not loop. CharViewSetSequence reads this bit to
    // decide whether the same sequence has to start again.
    if (playFlags & 4)
        v->animState &= ~ANIM_STATE_LOOPING;
    else
        v->animState |= ANIM_STATE_LOOPING;
    // The old end and footstep events were timed for the previous run. Their state bits show
    // whether any exist, which saves a walk over the list.
    if (v->animState & 0x40) CharViewCancelEvents(v, CV_EVENT_SEQUENCE_END);
    if (v->animState & 0x80) CharViewCancelEvents(v, CV_EVENT_FOOTSTEP);
    const float scale = v->timeScale == 0.0f ? 1.0f : v->timeScale;
    const bool footsteps =
        AvMapGetInstanceType() == 1 ? (v->viewFlags & CVF_PARTY) != 0 : (v->viewFlags & CVF_LOCAL_PLAYER) != 0;
    if (footsteps && v->model && v->seqIndex >= 0) {
        const uint32_t keys[2] = {2, 6};
        for (uint32_t foot = 0; foot < 2; ++foot) {
            // A sequence without this key gets no event for that foot.
            const float t = AvSeqEventTime(v->model, v->seqIndex, keys[foot]);
            if (std::isfinite(t)) CharViewAddEvent(v, t / scale, CV_EVENT_FOOTSTEP, foot, 0);
        }
    }
    // The action travels with the event for FollowUp. A two-second sequence at scale 4 ends after
    // 0.5 seconds.
    CharViewAddEvent(v, v->seqDuration / scale, CV_EVENT_SEQUENCE_END, uint32_t(v->currentAction), 0);
}

void CharViewHandleTimedEvent(CharView* v, CTrigger* t) {
    const uint32_t kind = t->type;
    ASSERT(kind < CV_EVENT_KIND_COUNT);
    // The event being handled is left out of the search; otherwise it could keep its own bits set.
    if (g_cvEventKinds[kind].stateBits && !OtherPending(v, t, kind)) v->animState &= ~g_cvEventKinds[kind].stateBits;
    switch (kind) {
    case CV_EVENT_COMBAT_END:
        // The flag is tested because combat may already have ended through CharViewLeaveCombat;
        // the active count would then be lowered twice.
        if (v->viewFlags & CVF_COMBAT) {
            v->viewFlags &= ~CVF_COMBAT;
            if (v->viewFlags & CVF_PARTY) AvActiveCountLower();
            if (v->currentAction == 3 || v->currentAction == 7) CharViewPlayAction(v, 2);
        }
        break;
    case CV_EVENT_HAND_MISSILE:
        CharViewAttach(v, 0, 0, 8502, 1.0f, 0);
        break;
    case CV_EVENT_SEQUENCE_END:
        FollowUp(v, int32_t(t->data1));
        break;
    case CV_EVENT_SWING_START:
    case CV_EVENT_ACTIVATION_START:
    case CV_EVENT_HIT:
    case CV_EVENT_MISSILE_RELEASE:
    case CV_EVENT_IMPACT:
    case CV_EVENT_MISSILE_ARRIVAL:
        CharViewHandleQueueEvent(v, t);
        break;
    case CV_EVENT_FIDGET:
        Fidget(v);
        break;
    case CV_EVENT_FOOTSTEP:
        CharViewFootstep(v, t->data1);
        break;
    case CV_EVENT_HIT_FLASH_END:
        CharViewSetHitFlash(v, 0);
        break;
    case CV_EVENT_PICK_UP:
        AvItemReleasePickUps(v->agentId);
        break;
    case CV_EVENT_WEAPON_SOUND: {
        HModel hand = CharViewMainHandModel(v);
        AvPlayImpactSound(hand ? hand : v->model, 5, v->position, (v->viewFlags & CVF_CONTROLLED) != 0);
        break;
    }
    case CV_EVENT_GET_UP:
        // The parameter holds the bits of a float, not a converted number.
        CharViewGetUp(v, std::bit_cast<float>(t->data1));
        break;
    case CV_EVENT_LINK_FADE:
        // Kind and name, as Remove in CharViewLink.cpp stored them.
        CharViewDetachFaded(v, t->data1, t->data2);
        break;
    default:
        break;
    }
}

void CharViewEnterCombat(CharView* v) {
    // Each call starts the period again: entering at 0 and once more at 3 seconds ends combat at
    // 7.
    CharViewCancelEvents(v, CV_EVENT_COMBAT_END);
    if (!(v->viewFlags & CVF_COMBAT)) {
        // The active count goes up only on the change into combat. Each way out lowers it once, so
        // raises and lowers stay paired while party membership stays the same.
        if (v->viewFlags & CVF_PARTY) AvActiveCountRaise();
        v->viewFlags |= CVF_COMBAT;
        if (v->currentAction == 2 || v->currentAction == 6) CharViewPlayAction(v, 3);
    }
    CharViewAddEvent(v, 4.0f, CV_EVENT_COMBAT_END, 0, 0);
}

void CharViewLeaveCombat(CharView* v) {
    if (!(v->viewFlags & CVF_COMBAT)) return;
    v->viewFlags &= ~CVF_COMBAT;
    // Without this the old event would stay pending after combat is over.
    CharViewCancelEvents(v, CV_EVENT_COMBAT_END);
    if (v->viewFlags & CVF_PARTY) AvActiveCountLower();
    if (v->currentAction == 3 || v->currentAction == 7) CharViewPlayAction(v, 2);
}

void CharViewScheduleFidget(CharView* v) {
    // The earlier fidget is dropped first, so that repeated calls do not pile up several.
    CharViewCancelFirstEvent(v, CV_EVENT_FIDGET);
    if (CiCliIsCinematicRunning()) return;
    // A random value of 0.5 gives 12.5 seconds for a player, 230 with record flag 0x200 and 10 for
    // others.
    const float r = RandFloat();
    float delay;
    if (v->playerNumber != 0)
        delay = 5.0f + 15.0f * r;
    else if (CharViewRecordFlags(v->characterId) & 0x200)
        delay = 60.0f + 340.0f * r;
    else
        delay = 5.0f + 10.0f * r;
    CharViewAddEvent(v, delay, CV_EVENT_FIDGET, 0, 0);
}

void CharViewPlayIdle(CharView* v) { CharViewPlayAction(v, CharViewIdleAction(v)); }

// Blends a short reaction over the running sequence. The current action, its state bits and its
// end event stay untouched, so nothing has to be resumed afterwards.
void CharViewFlinch(CharView* v, int strong) {
    if ((v->animState & ANIM_STATE_KNOCKED_DOWN) || Dead(v) || !v->model) return;
    const uint32_t action = (v->charCopy.stateFlags & 0x4000) ? 54 : 53;
    AnimSet* set = CharViewCurrentSet(v);
    uint32_t id;
    int32_t index;
    if (!set || !AnimSetResolve(set, v->stance, action, &id, &index)) return;
    if (strong)
        ModelBlendSequence(v->model, uint32_t(index), 0.0f, 0.4f, 0.1f, 0.3f, 0.8f);
    else
        ModelBlendSequence(v->model, uint32_t(index), 0.0f, 0.25f, 0.05f, 0.2f, 0.5f);
}

// Returns the sequence index on success, -1 without a model or a matching sequence, and 768 when
// an action of higher priority refuses the request. In the last two cases the current action goes
// on.
int32_t CharViewPlayScripted(CharView* v, uint32_t sequenceId, int looping, uint32_t variant) {
    if (Priority(v->currentAction) > 768) return 768;
    if (!v->model) return -1;
    const int32_t index = AvSeqPick(v->model, sequenceId, variant);
    if (index < 0) return -1;
    // FollowUp repeats action 60 and lets 59 run out into idling.
    CharViewPlay(v, looping ? 60 : 59, sequenceId, index, CV_NATURAL_SPEED);
    return index;
}

void CharViewStopScripted(CharView* v) {
    // Only the looping action needs stopping; 59 ends by itself.
    if (v->currentAction == 60) CharViewPlayAction(v, CharViewDefaultAction(v));
}

void CharViewDeformerPlay(CharView* v, uint32_t sequenceId, int flag) {
    if (v->model) ModelDeformerPlay(v->model, sequenceId, 1.0f, flag ? 4 : 12);
}
void CharViewDeformerStop(CharView* v, uint32_t sequenceId) {
    if (v->model) ModelDeformerStop(v->model, sequenceId);
}
void CharViewDeformerSetWeight(CharView* v, uint32_t sequenceId, float fraction) {
    // The fraction is held between 0 and 1, so 1.3 is passed on as 1.
    if (v->model) ModelDeformerSetWeight(v->model, sequenceId, fraction < 0 ? 0 : fraction > 1 ? 1 : fraction);
}
