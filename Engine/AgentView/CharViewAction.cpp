/*
 * Queues character actions per view and turns them into animation, timed events, effects and
 * messages. Queueing appends an action both to its view's list and to one list shared by all
 * views; CharViewRunQueue then takes a view's actions in order. Kinds that happen at once are
 * played and freed. Cause and missile kinds attach to a timed event and block the queue until
 * CharViewHandleQueueEvent sees that event, applies the effects hanging on the action and frees
 * it. Swings and skill activations create those events, so they must be queued before the causes
 * that wait on them. One-shot modifiers and the current cause live in state shared by all views.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AnimSet.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharViewState.h"
#include "Engine/AgentView/AvProjectile.h"
#include "Engine/AgentView/AvSound.h"
#include "Engine/AgentView/AvStreak.h"
#include "Engine/AgentView/AvTrigger.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/AgentView/CharViewLink.h"
#include "Engine/AgentView/CharViewPlay.h"
#include "Engine/AgentView/CharViewQueue.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Path/PathPoint.h"
#include "Client/Const/ConstSkill.h"

using IAgentView::ActionChar;
using IAgentView::CTrigger;
using IAgentView::EffectChar;

namespace {

// Means that no action is the current cause. Zero can't serve, because agent 0 is the default
// view.
constexpr uint32_t kNoAgent = 0xFFFFFFFFu;
// Stands for "no such moment". Adding a delay or scaling by a positive factor leaves it infinite,
// so one isfinite test at the end still tells whether the event exists.
constexpr float kInf = std::numeric_limits<float>::infinity();
// The rounds one run of a queue may take; the rest waits for the next frame
// (a burst of server actions in one frame must not stop the client).
constexpr uint32_t kMaxRounds = 500;
// Bounds the flush loop, where firing events can queue more work. Each of these rounds has its own
// kMaxRounds budget.
constexpr uint32_t kMaxFlushRounds = 100;

// Kind flags: 0x1 waits for the hit moment (0x4 with it: the impact
// moment), 0x2 for the missile release, 0x8 the swing and activation kinds.
constexpr uint8_t kKindFlags[CV_ACT_KIND_COUNT] = {
    0x5, 0x2, 0, 0x8, 0, 0, 0, 0, 0, 0, 0, 0x1, 0, 0,
    0,   0,   0, 0x5, 0x2, 0, 0, 0x8, 0x1, 0, 0, 0x8, 0, 0,
};
// What queueing a kind does to the current cause: leaves it, makes this action the cause, or ends
// it.
enum CauseRule : uint8_t { kNone, kSets, kClears };
// Indexed by action kind like kKindFlags; a new kind needs its entry in both tables at the same
// position.
constexpr CauseRule kCause[CV_ACT_KIND_COUNT] = {
    kSets,  kSets, kNone,  kClears, kNone,   kClears, kClears, kClears, kClears, kClears,
    kNone,  kSets, kSets,  kClears, kNone,   kClears, kNone,   kSets,   kSets,   kNone,
    kNone,  kClears, kSets, kNone,  kNone,   kClears, kNone,   kNone,
};

// One instance serves all views, so the one-shot fields go to whichever view's action takes them
// next.
struct QueueState {
    // Links through a second link inside the action, which lets an action be in its view's list
    // and in this one at once.
    List     global{AvActionGlobalLinkOffset()};
    // The kind has meaning only while causeAgent is not kNoAgent; clearing the cause leaves the
    // old kind in place.
    uint32_t causeAgent = kNoAgent, causeKind = 0;
    // Taken and cleared when the next swing or skill swing is queued, not when it runs.
    bool     secondSwing = false;
    // Set when an activation time action runs and used up by the next skill activation; infinite
    // means the skill's own time counts.
    float    activationOverride = kInf;
};
// Built on first use, so the list is ready whenever the first caller comes.
QueueState& Q() {
    static QueueState q;
    return q;
}


// Seconds since the action was queued, not since it started to wait.
double Age(const ActionChar* a) { return AvTriggerClock() - double(a->time); }

ActionChar* Head(CharView* v) { return static_cast<ActionChar*>(ListHead(&v->actions)); }

// Maps agent 0 to the default view. The result is null for an agent without a view and for one
// whose view is not a character's.
CharView* ViewOf(uint32_t agent) {
    if (agent == 0) return CharViewGetDefault();
    return dynamic_cast<CharView*>(AvCharViewGet(agent));
}

// Appends the action to the view's list and the global list, so both run in order of queueing. The
// parameters fill p from index 0; their meaning depends on the kind and must match what its
// handler reads.
ActionChar* Push(CharView* v, uint32_t kind, std::initializer_list<uint32_t> params = {}) {
    ActionChar* a = AvActionNew();
    a->kind = kind;
    a->agentId = v->agentId;
    a->time = float(AvTriggerClock());
    std::copy(params.begin(), params.end(), a->p);
    ListInsert(&v->actions, a, LIST_BEFORE, nullptr);
    ListInsert(&Q().global, a, LIST_BEFORE, nullptr);
    if (kCause[kind] == kSets) {
        // Whoever asks for the pending cause from now on gets this action, until a clearing kind
        // is queued for any view.
        Q().causeAgent = v->agentId;
        Q().causeKind = kind;
    } else if (kCause[kind] == kClears) {
        Q().causeAgent = kNoAgent;
    }
    return a;
}

// The view link moves from one list to the other, so the action must leave the first before it
// enters the second. The global link stays, and a waiting action still counts as pending there.
void MoveInProgress(CharView* v, ActionChar* a) {
    ListUnlink(&v->actions, a);
    ListInsert(&v->inProgress, a, LIST_BEFORE, nullptr);
}

// Uses the given event, else the first pending one of the kind, else a new one due at once. The
// last case keeps an action from waiting for a swing that isn't there.
void Attach(CharView* v, ActionChar* a, uint32_t eventKind, CTrigger* event = nullptr) {
    if (!event) event = CharViewFindEvent(v, eventKind);
    if (!event) event = CharViewAddEvent(v, 0.0f, eventKind, 0, 0);
    // An action has a single event link, so it can wait on one event at a time.
    if (ListLinkIsLinked(&a->eventLink)) ListLinkUnlink(&a->eventLink);
    ListInsert(CharViewEventActions(event), a, LIST_BEFORE, nullptr);
}

// A waiting kind: attached to the event it waits for, in progress, and the
// queue blocked.
void StartWaiting(CharView* v, ActionChar* a) {
    // Flags 0x5 wait for the impact event, 0x1 for the hit event and 0x2 for the missile release.
    const uint8_t f = kKindFlags[a->kind];
    const uint32_t eventKind = (f & 0x1) ? ((f & 0x4) ? CV_EVENT_IMPACT : CV_EVENT_HIT) : CV_EVENT_MISSILE_RELEASE;
    Attach(v, a, eventKind);
    CharViewEnterCombat(v);
    MoveInProgress(v, a);
    // Lifted by the hit or missile release event. An action on the impact event gets there too,
    // because impact hands its actions on to the hit event.
    v->animState |= ANIM_STATE_BLOCKED;
}

void ClearCasting(CharView* v) {
    v->castingSkill = 0;
    v->attackDamageType = 0;
}

// Every pending timed event of the view present now: fired (or, for a flush,
// cancelled when its kind does not fire on flush). Events leave the list as
// they are finished and new ones go to its end, so taking the head as many
// times as there were events finishes exactly those.
void FinishEvents(CharView* v, bool flush) {
    // The count is taken up front: firing may add events, and those must stay for a later pass.
    uint32_t n = ListCount(&v->triggers);
    while (n-- > 0) {
        auto* t = static_cast<CTrigger*>(ListHead(&v->triggers));
        if (!t) break;
        if (!flush || g_cvEventKinds[t->type].fireOnFlush)
            AvTriggerFireNow(t);
        else
            AvTriggerCancel(t);
    }
}

// Finds the model sequence for an action in the current stance. On failure the id is 0xFFFFFFFF
// and the index -1, which EventTime and the duration checks accept, so callers go on without a
// test.
int32_t SequenceOf(CharView* v, uint32_t action, uint32_t* id) {
    int32_t index = -1;
    AnimSet* set = CharViewCurrentSet(v);
    if (!set || !AnimSetResolve(set, v->stance, action, id, &index)) {
        *id = 0xFFFFFFFFu;
        return -1;
    }
    return index;
}

// Seconds from the sequence's start to the given key, at natural speed; infinite without a model,
// a sequence or that key.
float EventTime(CharView* v, int32_t index, uint32_t key) {
    return (v->model && index >= 0) ? AvSeqEventTime(v->model, index, key) : kInf;
}

// A swing's weapon trail: a streak of the trail's style between the model's
// streak points, growing until the hit moment `seconds` from now. The list
// owns it; it fades out on its own.
void CharViewWeaponTrail(CharView* v, uint32_t trail, float seconds) {
    AvStreakStart(v->model, trail, seconds, AV_STREAK_LIST_ONLY);
}

// The swing timing: the hit moment at 0.5 T (0.4 T for a second swing),
// either by holding action 35 until the sequence can start and reach its
// hit at that moment, or by playing the sequence faster. Returns the
// swing's time: the playing time when scaled, the swing time when delayed.
float Swing(CharView* v, ActionChar* a, uint32_t action, uint32_t id, int32_t index, bool second, float T,
            uint32_t trail, uint32_t missileKind) {
    float h = EventTime(v, index, 1);
    // A sequence without a hit key counts as hitting almost at its start. The small value keeps
    // the divisions by h below defined.
    if (!std::isfinite(h)) h = 0.001f;
    float r = kInf;
    // Must happen before the caller copies p[1] into attackDamageType. The swing was queued with 0
    // there, so other weapon types keep 0.
    if (v->mainHandType == 5 || v->mainHandType == 28) a->p[1] = missileKind;
    // Only this weapon type gets a hand missile event; for the others r stays infinite and the
    // event is not added.
    if (v->mainHandType == 5) r = EventTime(v, index, 19);
    const float hitTime = second ? 0.4f * T : 0.5f * T;
    float e = EventTime(v, index, 21);
    // A second swing without a release key still gets a release moment. Its base is 0.7 T, which
    // is then shifted or scaled like a moment read from the sequence.
    if (!std::isfinite(e) && second) e = hitTime + 0.3f * T;
    float swingTime;
    // With T = 2 the hit is due at 1.0. If the sequence hits at 0.6, action 35 holds for 0.4
    // seconds and the sequence then plays at natural speed. If it hits at 1.2 and lasts 1.8, it is
    // played in 1.8 * 1.0 / 1.2 = 1.5 seconds instead.
    if (h + 0.05f < hitTime) {
        CharViewPlayAction(v, 35);
        const float wait = hitTime - h;
        // Packed as action in bits 0-7, trail in 8-15, stance in 16-23 and the transformed flag in
        // bit 24. The swing start event unpacks the same layout, and each value must fit its
        // field. Stance and flag let it notice a change during the hold.
        const uint32_t carried = action | (trail << 8) | (uint32_t(v->stance) << 16) | ((v->transformId ? 1u : 0u) << 24);
        CharViewAddEvent(v, wait, CV_EVENT_SWING_START, carried, uint32_t(index));
        // The sequence starts later by this much, so its own key moments move with it.
        r += wait;
        e += wait;
        swingTime = T;
    } else {
        const float duration = index >= 0 && v->model ? AvSeqDuration(v->model, index) : 1.0f;
        swingTime = duration * hitTime / h;
        CharViewPlay(v, int32_t(action), id, index, swingTime);
        // The keys shrink or stretch by the same factor as the playing time.
        r *= hitTime / h;
        e *= hitTime / h;
        // In the delayed case the trail is started by the swing start event instead, when the
        // weapon really moves.
        if (v->model && v->alpha > 0 && trail != 0) CharViewWeaponTrail(v, trail, hitTime);
    }
    CharViewAddEvent(v, hitTime - 0.1f, CV_EVENT_WEAPON_SOUND, 0, 0);
    // Has to come before the hit event, since the impact handler passes its waiting actions on to
    // that event.
    CharViewAddEvent(v, hitTime - 0.05f, CV_EVENT_IMPACT, 0, 0);
    CharViewAddEvent(v, hitTime, CV_EVENT_HIT, 0, 0);
    if (std::isfinite(r)) CharViewAddEvent(v, r, CV_EVENT_HAND_MISSILE, 0, 0);
    if (std::isfinite(e)) {
        // The release sound leads by 0.05 seconds, clamped so that an early release gives no
        // negative delay.
        CharViewAddEvent(v, std::max(0.0f, e - 0.05f), CV_EVENT_WEAPON_SOUND, 0, 0);
        CharViewAddEvent(v, e, CV_EVENT_MISSILE_RELEASE, 0, 0);
    }
    return swingTime;
}

// Target 0 means no target here and does not reach the default view, unlike in ViewOf.
void TargetEntersCombat(uint32_t target) {
    if (CharView* t = target ? dynamic_cast<CharView*>(AvCharViewGet(target)) : nullptr) CharViewEnterCombat(t);
}

// Attack timing comes from server messages: a swing without it is refused.
bool TimingMissing(CharView* v) {
    // Zero marks timing that has not arrived. A new view has delay 0, so its swings are refused
    // until CharViewSetAttackTiming has set one.
    if (v->attackDelay != 0.0f && v->attackSpeed != 0.0f) return false;
    LogMsgA(LOG_LEVEL_ERROR, "Agent views: swing of agent %u without attack timing (%g x %g) refused", v->agentId,
            double(v->attackDelay), double(v->attackSpeed));
    return true;
}

// Reads p as target, damage type, value and second swing flag. The damage type is filled in by
// Swing. A refused swing returns early and is still freed by Handle.
void HandleSwing(CharView* v, ActionChar* a) {
    if (TimingMissing(v)) return;
    const bool second = a->p[3] != 0;
    // The first match wins: second swing, then a nonzero value, then a character already
    // attacking, then the plain swing.
    uint32_t action = 41;
    if (second)
        action = 42;
    else if (a->p[2] != 0)
        action = 43;
    else if (v->animState & ANIM_STATE_ATTACKING)
        action = 44;
    // A second swing lasts longer but hits earlier within its time, so both hit at the same
    // moment: delay 1.2 at speed 1 gives 0.5 * 1.2 = 0.6, and 0.4 * 1.5 = 0.6 for the second.
    float T = v->attackDelay * v->attackSpeed * (second ? 1.25f : 1.0f);
    uint32_t trail = 1, missile = 2;
    // The seven bits above bit 23 of the state flags pick a special look; the top bit is masked
    // off. Weapon types not listed keep the default trail.
    if (((v->charCopy.stateFlags >> 24) & 0x7F) == 2) {
        switch (v->mainHandType) {
        case 36: trail = 10; missile = 10; break;
        case 27: trail = 10; break;
        case 35: trail = 9; break;
        case 15: trail = 11; break;
        default: break;
        }
    }
    uint32_t id;
    const int32_t index = SequenceOf(v, action, &id);
    Swing(v, a, action, id, index, second, T, trail, missile);
    // Read after Swing, which may have put the missile kind into p[1].
    v->attackDamageType = uint8_t(a->p[1]);
    TargetEntersCombat(a->p[0]);
}

// Shared by skill swings and activations, and run before the sequence is chosen, so a skill shows
// its effects even if it plays no animation.
void ShowSkillEffects(CharView* v, const SkillDef* s) {
    if (s->type == 27 && (v->playerNumber != 0 || (CharViewRecordFlags(v->characterId) & 0x30)))
        CharViewShowEffect(v, s->activationTime >= 1.5f ? 1588 : 1587, 0);
    // Effect numbers from 2077 up count as no effect.
    if (s->effects[0] < 2077) CharViewShowEffect(v, s->effects[0], 0);
    if (s->type == 14) CharViewShowEffect(v, 620, 0);
}

// Tries the skill's own sequences in order and takes the first that the set has for this stance.
// Zero entries are empty slots. With -1 the caller falls back to a general action.
int32_t WeaponSequence(CharView* v, const SkillDef* s) {
    AnimSet* set = CharViewCurrentSet(v);
    int32_t index = -1;
    if (!set) return -1;
    for (uint32_t n : s->weaponSequence)
        if (n && AnimSetFindWeaponSkill(set, v->stance, n, &index)) return index;
    return -1;
}

void HandleSkillSwing(CharView* v, ActionChar* a) {
    const uint32_t skill = a->p[2];
    // Kept until ClearCasting, because the stop, interrupt and hit messages carry it.
    v->castingSkill = uint16_t(skill);
    const SkillDef* s = ConstSkillGet(skill);
    ShowSkillEffects(v, s);
    // For skills that don't swing the weapon, both times in the message are the activation time.
    float t1 = s->activationTime, t2 = s->activationTime;
    if (s->type == 14) {
        if (TimingMissing(v)) return;
        const bool second = a->p[3] != 0;
        int32_t index = WeaponSequence(v, s);
        uint32_t id = 0xFFFFFFFFu;
        if (index >= 0) {
            ModelSequenceInfo info;
            // The lookup gave just an index, so the id that CharViewPlay needs is read from the
            // model.
            ModelGetSequence(v->model, uint32_t(index), &info);
            id = info.id;
        } else {
            index = SequenceOf(v, second ? 42 : 41, &id);
        }
        // The skill's own time replaces the attack delay when it has one; the attack speed factor
        // applies either way. An activation time of 0.75 at speed 0.8 gives T = 0.6 and a hit at
        // 0.3.
        const float T = (s->activationTime > 0.0f ? s->activationTime : v->attackDelay) * v->attackSpeed *
                        (second ? 1.25f : 1.0f);
        const uint32_t trail = s->trail;
        // Repeats the hit moment that Swing computes; the two formulas must be kept equal or the
        // message disagrees with the animation.
        t1 = second ? 0.4f * T : 0.5f * T;
        // The trail number doubles as the missile kind, with 2 when the skill has no trail.
        t2 = Swing(v, a, 45, id, index, second, T, trail, trail ? trail : 2);
        v->attackDamageType = uint8_t(a->p[1]);
        TargetEntersCombat(a->p[0]);
    }
    // The message carries 32-bit words, so the times travel as float bit patterns: first the hit
    // moment, then the swing's time.
    AvBroadcastWords(0x10000027, {v->agentId, skill, std::bit_cast<uint32_t>(t1), std::bit_cast<uint32_t>(t2)});
}

void HandleSkillActivation(CharView* v, ActionChar* a) {
    const uint32_t skill = a->p[1];
    v->castingSkill = uint16_t(skill);
    const SkillDef* s = ConstSkillGet(skill);
    float c = s->activationTime;
    if (std::isfinite(Q().activationOverride)) {
        c = Q().activationOverride;
        // Used once; the next skill goes back to its own time.
        Q().activationOverride = kInf;
    }
    ShowSkillEffects(v, s);
    // An activation shorter than this gets no animation, just the hit event and the message.
    if (c >= 0.1f) {
        // No target and oneself both count as not aiming at another character.
        const bool other = a->p[0] != 0 && a->p[0] != v->agentId;
        int32_t startAction, activation;
        if (s->flags & 0x100) {
            startAction = s->type == 22 ? 38 : 39;
            activation = s->type == 22 ? 46 : 47;
        } else {
            startAction = other ? 37 : 36;
            // Longer casts get other actions, and aiming at someone else picks the next number,
            // except for 52. One second at another character gives 50 + 1 = 51; two seconds on
            // oneself gives 48.
            activation = c > 1.5f ? 48 : c > 0.667f ? 50 : 52;
            if (other && activation != 52) ++activation;
        }
        uint32_t id = 0xFFFFFFFFu;
        int32_t index = WeaponSequence(v, s);
        if (index >= 0) {
            ModelSequenceInfo info;
            ModelGetSequence(v->model, uint32_t(index), &info);
            id = info.id;
        } else {
            index = SequenceOf(v, uint32_t(activation), &id);
        }
        float m = EventTime(v, index, 1);
        // Without the key the sequence is taken to act at its start, so the hold fills the whole
        // activation time.
        if (!std::isfinite(m)) m = 0.0f;
        // With c = 2 and the key at 0.5, the start action holds for 1.5 seconds. With c = 0.75,
        // the key at 0.7 and a duration of 1.4, the sequence plays at once in 1.4 * 0.75 / 0.7 =
        // 1.5 seconds. A key at 0 plays at natural speed, which avoids the division.
        if (c - m > 0.1f) {
            CharViewPlayAction(v, startAction);
            const uint32_t carried = uint32_t(activation) | (uint32_t(v->stance) << 16) | ((v->transformId ? 1u : 0u) << 24);
            CharViewAddEvent(v, c - m, CV_EVENT_ACTIVATION_START, carried, uint32_t(index));
        } else {
            const float duration = index >= 0 && v->model ? AvSeqDuration(v->model, index) : 1.0f;
            CharViewPlay(v, activation, id, index, m > 0.0f ? duration * c / m : CV_NATURAL_SPEED);
        }
    }
    // The skill's waiting causes attach here, so it is added even when nothing was played.
    CharViewAddEvent(v, c, CV_EVENT_HIT, 0, 0);
    AvBroadcastWords(0x10000027, {v->agentId, skill, std::bit_cast<uint32_t>(c), std::bit_cast<uint32_t>(c)});
}

// Ends a swing or a skill swing: drops its pending moments, goes back to the default action if the
// swing is still playing, and forgets the cast.
void HandleStop(CharView* v, ActionChar* a) {
    CharViewDetach(v, 0, 0);
    // An activation time meant for the stopped skill must not reach the next one.
    Q().activationOverride = kInf;
    if (v->animState & 0x100) CharViewCancelFirstEvent(v, CV_EVENT_SWING_START);
    for (uint32_t k : {CV_EVENT_HAND_MISSILE, CV_EVENT_WEAPON_SOUND, CV_EVENT_IMPACT, CV_EVENT_HIT,
                       CV_EVENT_MISSILE_RELEASE})
        CharViewCancelFirstEvent(v, k);
    if (a->kind == CV_ACT_STOP) {
        // Just the hold and the plain swings are broken off; another action playing by now is left
        // alone.
        if (v->currentAction == 35 || (v->currentAction >= 41 && v->currentAction <= 44))
            CharViewPlayAction(v, CharViewDefaultAction(v));
    } else {
        if (v->currentAction == 45) CharViewPlayAction(v, CharViewDefaultAction(v));
        CharViewShowEffect(v, 22223, 0);
        // Sent before ClearCasting, which would zero the skill number.
        FrameBroadcast(0x10000026, v->agentId, v->castingSkill);
    }
    ClearCasting(v);
}

// The counterpart of HandleStop for activations: it cancels the delayed start and the hit, but
// none of the weapon events.
void HandleInterrupt(CharView* v) {
    CharViewDetach(v, 0, 0);
    Q().activationOverride = kInf;
    if (v->animState & 0x200) CharViewCancelFirstEvent(v, CV_EVENT_ACTIVATION_START);
    CharViewCancelFirstEvent(v, CV_EVENT_HIT);
    if (v->animState & ANIM_STATE_SKILL) CharViewPlayAction(v, CharViewDefaultAction(v));
    CharViewShowEffect(v, 22223, 0);
    AvPlayCue(0, v->position, (v->viewFlags & CVF_CONTROLLED) != 0);
    FrameBroadcast(0x10000026, v->agentId, v->castingSkill);
    ClearCasting(v);
}

// Plays a named sequence as action 12 when the model has it.
bool PlayNamed(CharView* v, uint32_t sequenceId, uint32_t variant, int32_t action = 12) {
    // False tells the caller that nothing was played, either for want of a model or because the
    // model lacks the sequence.
    if (!v->model) return false;
    const int32_t index = AvSeqPick(v->model, sequenceId, variant);
    if (index < 0) return false;
    CharViewPlay(v, action, sequenceId, index, CV_NATURAL_SPEED);
    return true;
}

void HandleEmote(CharView* v, ActionChar* a) {
    // Emotes don't break into an action of priority above 32. The test for no action comes first,
    // so the table isn't read with that value.
    if (v->currentAction != CV_ACTION_NONE && g_animActions[v->currentAction].priority > 32) return;
    uint32_t seq = a->p[0];
    const uint32_t flags = a->p[1];
    int32_t action = 12;
    if (flags & 0x10) {
        // With both flags a repeat of the sequence already playing is ignored, so it goes on
        // without a jump.
        if ((flags & 0x8) && v->seqName == seq && v->seqIndex >= 0) return;
        action = 13;
        if (!(flags & 0x8)) v->viewFlags |= CVF_RESTART_SEQ;
    }
    // The earlier profession effect goes before a new one is shown below, which may set it up
    // again.
    if (!(flags & 0x8) && (v->viewFlags & CVF_GHOST_INDEXED)) {
        ProfessionEffectRemove(v->agentId);
        v->viewFlags &= ~CVF_GHOST_INDEXED;
    }
    // This sequence is kept only when a flag and the profession match, together with an effect;
    // otherwise another sequence takes its place.
    if (seq == 0x43394F1D) {
        const uint32_t prof = v->charCopy.primaryProfession;
        if ((flags & 0x2) && (prof == 8 || prof == 7))
            CharViewShowProfessionEffect(v);
        else if ((flags & 0x4) && (prof == 9 || prof == 10))
            CharViewShowProfessionAura(v);
        else
            seq = 0x31939CBB;
    }
    // Runs after the replacement above, so the prop is shown with the substitute sequence but not
    // with the profession one.
    if ((flags & 0x1) && seq != 0x43394F1D) CharViewShowEmoteProp(v);
    if (!PlayNamed(v, seq, a->p[2], action)) CharViewPlayAction(v, CharViewDefaultAction(v));
}

// One row per profession from 1 to 10; the first column is for views with CVF_SEX_FIELD set, the
// second for the others.
constexpr uint32_t kCheer[10][2] = {
    {0x3730E013, 0x3730E023}, {0x3730E013, 0x3730E013}, {0x4EF90442, 0x51A96BA6}, {0x352AB742, 0x3730E013},
    {0x4FA342D5, 0x352AB742}, {0x51A96BB6, 0x3730E013}, {0x3730E015, 0x352AB742}, {0x3730E015, 0x3730E015},
    {0xD18C4B39, 0xD18C4B3A}, {0xD559E6F2, 0xD559E6F2},
};

void HandleCheer(CharView* v, ActionChar* a) {
    const uint32_t prof = v->charCopy.primaryProfession;
    // Professions outside 1 to 10 take a fixed sequence, which keeps the index within the table.
    const uint32_t seq = prof >= 1 && prof <= 10 ? kCheer[prof - 1][(v->viewFlags & CVF_SEX_FIELD) ? 0 : 1] : 0x3730E023;
    PlayNamed(v, seq, 0);
    // Style 0 shows no effect, 1 the first, and anything higher the second, whether or not the
    // sequence could be played.
    if (a->p[0] == 1)
        CharViewShowEffect(v, 352171, 0);
    else if (a->p[0] >= 2)
        CharViewShowEffect(v, 352174, 0);
}

void HandleNamedA(CharView* v, ActionChar* a) {
    static const uint32_t kEffects[5] = {143808, 143811, 151825, 157995, 345363};
    PlayNamed(v, a->p[0], 0);
    // Made signed before the subtraction: level 0 gives a negative step that is clamped to 0,
    // where unsigned arithmetic would wrap to the top entry.
    const int32_t level = int32_t(a->p[1]);
    // One step per three levels: 3 to 5 give 0, 6 gives 1, and 15 or more give 4.
    const int32_t step = std::min(4, std::max(0, (level - 3) / 3));
    // Indices 3..7 of the effect list, whose entries from index 3 on are
    // the five file ids.
    CharViewShowEffect(v, kEffects[step], 0);
}

void HandleNamedB(CharView* v, ActionChar* a) {
    PlayNamed(v, a->p[0], 0);
    // Rank 0 plays the sequence without an effect. Higher ranks are capped at 12; rank 5 gives
    // 344798 + 3 * 2 = 344804.
    if (a->p[1] != 0) {
        const uint32_t rank = std::min(12u, std::max(1u, a->p[1]));
        // File ids 344776, 344787, 344798, then every 3 up to 344825.
        const uint32_t file = rank == 1 ? 344776 : rank == 2 ? 344787 : 344798 + 3 * (rank - 3);
        CharViewShowEffect(v, file, 0);
    }
}

// Reads p in the order CharViewQueueMissile packs it: missile id, flight time, effect id, x, y and
// plane, with the floats as bit patterns.
void LaunchMissile(CharView* v, ActionChar* a) {
    Vec3 start;
    AnimSet* set = CharViewCurrentSet(v);
    // Prefers the first link point and takes the second when the set is missing or lacks it.
    AgentViewGetPoint(v, set && AnimSetHasLinkKey(set, 0xAFF10225) ? 0xAFF10225 : 0x5F19EA9B, &start);
    const float ground = MapGetAltitude(PathPoint{start.x, start.y, v->plane, 0}, 5.0f);
    // Lifts a start point that is under or too near the ground: with ground at -50 and the point
    // at -20, it becomes -51.
    if (start.z > ground - 1.0f) start.z = ground - 1.0f;  // up is -z
    CharViewDetach(v, 0, 0);
    const float tx = std::bit_cast<float>(a->p[3]), ty = std::bit_cast<float>(a->p[4]);
    // Aims 24 units above the ground at the target point.
    const Vec3 target{tx, ty, MapGetAltitude(PathPoint{tx, ty, a->p[5], 0}, 5.0f) - 24.0f};
    const float flight = std::bit_cast<float>(a->p[1]);
    // This weapon type with this effect id throws the held item itself, so the file comes from the
    // item instead of the effect.
    const bool itemModel = v->mainHandType == 36 && a->p[2] == 143;
    char16_t file[4] = {};
    CharViewMissileFile(v, itemModel ? v->mainHandItem : 0, itemModel ? 0 : a->p[2], file);
    if (AvProjectile* missile = file[0] ? AvProjectileLaunch(file, start, target, flight, 0) : nullptr)
        if (v->attackDamageType) AvProjectileSetStreak(missile, v->attackDamageType);
    // The target point comes from the server: one that is not a number has
    // no place for the whoosh either.
    const bool placed = std::isfinite(target.x) && std::isfinite(target.y) && std::isfinite(target.z);
    if (v->stance == 4 && flight > 0.25f && placed)
        AvPlayWhoosh(start, target, flight, (v->viewFlags & CVF_CONTROLLED) != 0);
    // Added even if no missile could be shown, since the hit that waits for this missile id must
    // still land after the flight.
    CharViewAddEvent(v, flight, CV_EVENT_MISSILE_ARRIVAL, a->p[0], 0);
}

// Runs one action. Waiting kinds and missile hits return early because an event now holds them;
// the rest fall through to the release at the end.
void Handle(CharView* v, ActionChar* a) {
    switch (a->kind) {
    case CV_ACT_STRIKE_CAUSE:
    case CV_ACT_RELEASE_CAUSE:
    case CV_ACT_MISSILE:
    case CV_ACT_SKILL_CAUSE:
    case CV_ACT_SKILL_RELEASE_CAUSE:
    case CV_ACT_SKILL_HIT_CAUSE:
        StartWaiting(v, a);
        return;
    case CV_ACT_STOP:
    case CV_ACT_SKILL_STOP:
        HandleStop(v, a);
        break;
    case CV_ACT_SWING:
        HandleSwing(v, a);
        break;
    case CV_ACT_EMOTE:
        HandleEmote(v, a);
        break;
    case CV_ACT_CHEER:
        HandleCheer(v, a);
        break;
    case CV_ACT_NAMED_A:
        HandleNamedA(v, a);
        break;
    case CV_ACT_NAMED_B:
        HandleNamedB(v, a);
        break;
    case CV_ACT_EQUIP:
        CharViewEquip(v, a->p[0], a->p[1]);
        break;
    case CV_ACT_MISSILE_HIT: {
        MoveInProgress(v, a);
        // A missile in flight no longer counts as pending, so a long flight neither looks like
        // congestion nor holds back idle callbacks. The queue isn't blocked either.
        ListUnlink(&Q().global, a);
        CTrigger* t = CharViewFindEventParam(v, CV_EVENT_MISSILE_ARRIVAL, a->p[0]);
        // The missile may have arrived already or was not launched; a new event due at once lets
        // the hit land anyway.
        if (!t) t = CharViewAddEvent(v, 0.0f, CV_EVENT_MISSILE_ARRIVAL, a->p[0], 0);
        Attach(v, a, CV_EVENT_MISSILE_ARRIVAL, t);
        return;
    }
    case CV_ACT_PICK_UP:
        // A strong action goes on playing, but the pick-up event is added in either case.
        if (v->currentAction == CV_ACTION_NONE || g_animActions[v->currentAction].priority < 80)
            CharViewPlayAction(v, 33);
        CharViewAddEventAtKey(v, CV_EVENT_PICK_UP);
        break;
    case CV_ACT_COMPOSITE_REFRESH:
        CharViewRefreshComponents(v);
        break;
    case CV_ACT_SKILL_SWING:
        HandleSkillSwing(v, a);
        break;
    case CV_ACT_SKILL_INTERRUPT:
        HandleInterrupt(v);
        break;
    case CV_ACT_ACTIVATION_TIME:
        // Takes effect for a later activation, so this action has to be queued ahead of it.
        Q().activationOverride = std::bit_cast<float>(a->p[0]);
        break;
    case CV_ACT_SKILL_ACTIVATION:
        HandleSkillActivation(v, a);
        break;
    case CV_ACT_HIDE_WEAPON:
        CharViewHideWeapon(v, a->p[0]);
        break;
    default:
        // Idle callbacks don't get here, because they enter just the global list and not a view's.
        ASSERT(!"action kind without a handler");
        break;
    }
    CharViewReleaseAction(a);
}

// One run of the queue within the round budget; false when the budget ran out.
bool Run(CharView* v, uint32_t* rounds) {
    // The head is read anew each time, since Handle frees the action or moves it away. The block
    // isn't tested on entry; callers do that or fire the events first.
    while (ActionChar* a = Head(v)) {
        if (++*rounds > kMaxRounds) return false;
        Handle(v, a);
        if (v->animState & ANIM_STATE_BLOCKED) {
            // Further waiting kinds may still join events while blocked, so that causes of the
            // same swing land together. With a cause, a missile and a swing queued, the first two
            // attach and the swing stays for later.
            while (ActionChar* b = Head(v)) {
                if (!(kKindFlags[b->kind] & 0x3)) return true;
                if (++*rounds > kMaxRounds) return false;
                StartWaiting(v, b);
            }
        }
    }
    return true;
}

void RunBounded(CharView* v, uint32_t* rounds) {
    if (!Run(v, rounds))
        LogMsgA(LOG_LEVEL_ERROR, "ActionChar queue of agent %u: more than %u rounds in one run, the rest waits",
                v->agentId, kMaxRounds);
}

// The actions attached to an event, in order, each released and freed.
template <class Step>
uint32_t ForAttached(CTrigger* t, Step step) {
    List* list = CharViewEventActions(t);
    uint32_t n = 0;
    while (auto* a = static_cast<ActionChar*>(ListHead(list))) {
        // Unlinked before the step, which may free the action or link it to another event. Putting
        // it back on this event would keep the loop from ending.
        ListUnlink(list, a);
        step(a);
        ++n;
    }
    return n;
}

}  // namespace

// ---------------------------------------------------------------- queueing
void CharViewQueueStrikeCause(CharView* v) { Push(v, CV_ACT_STRIKE_CAUSE); }
void CharViewQueueReleaseCause(CharView* v) { Push(v, CV_ACT_RELEASE_CAUSE); }
void CharViewQueueStop(CharView* v) { Push(v, CV_ACT_STOP); }
// The second swing mark is fixed into the action here and cleared at once, so it must be set just
// before this call.
void CharViewQueueSwing(CharView* v, uint32_t target, uint32_t value) {
    Push(v, CV_ACT_SWING, {target, 0, value, Q().secondSwing ? 1u : 0u});
    Q().secondSwing = false;
}
void CharViewQueueEmote(CharView* v, uint32_t sequenceId, uint32_t variant, uint32_t flags) {
    // Flags come before the variant here, the reverse of the argument order; HandleEmote reads
    // them in this order.
    Push(v, CV_ACT_EMOTE, {sequenceId, flags, variant});
}
void CharViewQueueCheer(CharView* v, uint32_t style, uint32_t count) { Push(v, CV_ACT_CHEER, {style, count}); }
void CharViewQueueNamedSequenceA(CharView* v, uint32_t sequenceId, uint32_t level) {
    Push(v, CV_ACT_NAMED_A, {sequenceId, level});
}
void CharViewQueueNamedSequenceB(CharView* v, uint32_t sequenceId, uint32_t rank) {
    Push(v, CV_ACT_NAMED_B, {sequenceId, rank});
}
void CharViewQueueEquip(CharView* v, uint32_t slot, uint32_t item) { Push(v, CV_ACT_EQUIP, {slot, item}); }
void CharViewQueueMissile(CharView* v, const PathPoint& target, float flightTime, uint32_t effectId,
                          uint32_t missileId) {
    // Coordinates and time are stored as bit patterns because the parameters are 32-bit words.
    Push(v, CV_ACT_MISSILE, {missileId, std::bit_cast<uint32_t>(flightTime), effectId, std::bit_cast<uint32_t>(target.x), std::bit_cast<uint32_t>(target.y), target.plane});
}
void CharViewQueueMissileHit(CharView* v, uint32_t missileId, uint32_t soundClass) {
    Push(v, CV_ACT_MISSILE_HIT, {missileId, soundClass});
}
void CharViewQueuePickUp(CharView* v, uint32_t item) { Push(v, CV_ACT_PICK_UP, {item}); }
void CharViewQueueCompositeRefresh(CharView* v) { Push(v, CV_ACT_COMPOSITE_REFRESH); }
void CharViewQueueSkillCause(CharView* v) { Push(v, CV_ACT_SKILL_CAUSE); }
void CharViewQueueSkillReleaseCause(CharView* v) { Push(v, CV_ACT_SKILL_RELEASE_CAUSE); }
void CharViewQueueSkillStop(CharView* v) { Push(v, CV_ACT_SKILL_STOP); }
void CharViewQueueSkillSwing(CharView* v, uint32_t target, uint32_t skill) {
    // The same layout as a plain swing, with the skill in place of the value, so Swing can write
    // p[1] for both.
    Push(v, CV_ACT_SKILL_SWING, {target, 0, skill, Q().secondSwing ? 1u : 0u});
    Q().secondSwing = false;
}
void CharViewQueueSkillHitCause(CharView* v) { Push(v, CV_ACT_SKILL_HIT_CAUSE); }
void CharViewQueueSkillInterrupt(CharView* v) { Push(v, CV_ACT_SKILL_INTERRUPT); }
void CharViewQueueActivationTime(CharView* v, float seconds) { Push(v, CV_ACT_ACTIVATION_TIME, {std::bit_cast<uint32_t>(seconds)}); }
void CharViewQueueSkillActivation(CharView* v, uint32_t target, uint32_t skill) {
    Push(v, CV_ACT_SKILL_ACTIVATION, {target, skill});
}
void CharViewQueueHideWeapon(CharView* v, uint32_t hand) { Push(v, CV_ACT_HIDE_WEAPON, {hand}); }
void CharViewMarkSecondSwing() { Q().secondSwing = true; }

void CharViewGetPendingCause(uint32_t* agent, uint32_t* kind) {
    *agent = Q().causeAgent;
    *kind = Q().causeKind;
}

// Resets the shared cause and one-shot values; queued actions stay in the lists.
void CharViewQueueStateReset() {
    Q().causeAgent = kNoAgent;
    Q().causeKind = 0;
    Q().secondSwing = false;
    Q().activationOverride = kInf;
}

// ---------------------------------------------------------------- running
void CharViewRunQueue(CharView* v) {
    // Done even when the queue is empty or blocked.
    if (v->viewFlags & CVF_DEATH_PENDING) CharViewPlayPendingDeath(v);
    ActionChar* h = Head(v);
    if (!h) return;
    if (v->animState & ANIM_STATE_BLOCKED) {
        // Measures the oldest action still queued, not the one that blocks. After 6 seconds the
        // block is given up so that the view can't hang on an event that doesn't come.
        if (Age(h) <= 6.0) return;
        LogMsgA(LOG_LEVEL_ERROR, "ActionChar queue congestion");
        v->animState &= ~ANIM_STATE_BLOCKED;
    }
    uint32_t rounds = 0;
    // Younger queues run normally. An older one is played through quickly until its head is less
    // than 0.05 seconds old, all within one round budget.
    if (Age(h) >= 2.0) {
        // Catching up: what the old actions wait for happens now.
        while ((h = Head(v)) && Age(h) >= 0.05) {
            // Firing the pending events first lifts the block, so the next run can take the
            // actions behind it.
            FinishEvents(v, false);
            if (!Run(v, &rounds)) {
                LogMsgA(LOG_LEVEL_ERROR,
                        "ActionChar queue of agent %u: more than %u rounds in one run, the rest waits", v->agentId,
                        kMaxRounds);
                return;
            }
        }
    } else {
        RunBounded(v, &rounds);
    }
}

// Brings the view to its final state at once: runs what is queued, finishes the events, and
// repeats, since each can produce more of the other.
void CharViewFlush(CharView* v) {
    uint32_t rounds = 0;
    // A blocked queue has to have its events finished before it may go on.
    if (!(v->animState & ANIM_STATE_BLOCKED)) Run(v, &rounds);
    uint32_t flushRounds = 0;
    while ((!ListIsEmpty(&v->actions) || !ListIsEmpty(&v->triggers)) && flushRounds < kMaxFlushRounds) {
        FinishEvents(v, true);
        rounds = 0;
        Run(v, &rounds);
        ++flushRounds;
    }
    FinishEvents(v, true);
    // What is left after the bound (or in progress) goes without being played.
    while (ActionChar* a = Head(v)) CharViewReleaseAction(a);
    while (auto* a = static_cast<ActionChar*>(ListHead(&v->inProgress))) CharViewReleaseAction(a);
    while (auto* t = static_cast<CTrigger*>(ListHead(&v->triggers))) AvTriggerCancel(t);
    v->animState &= ~ANIM_STATE_BLOCKED;
}

// Frees without applying the effects attached to the action; callers that want those call
// CharViewReleaseCaused first. The loops that empty a list rely on the free taking the action out
// of it.
void CharViewReleaseAction(ActionChar* a) { AvActionFree(a); }

// Lets the effects an action caused take hold on their own agents' views, which may differ from
// the view that acted.
void CharViewReleaseCaused(ActionChar* a) {
    while (auto* e = static_cast<EffectChar*>(ListHead(&a->caused))) {
        CharView* owner = ViewOf(e->agentId);
        if (owner) {
            // The owner's earlier effects come first, so its changes keep their order. Afterwards
            // the effect is freed if it is still at the head, which also guarantees that the loop
            // advances.
            CharViewApplyUpTo(owner, e);
            CharViewApplyEffects(owner);
        }
        // An effect whose agent has no view: its record already holds the change.
        if (ListHead(&a->caused) == e) AvEffectFree(e);
    }
}

// Lands one missile hit early. Only the default view's waiting hits are searched, and nothing
// happens when none has this id.
void CharViewReleaseMissileHit(uint32_t missileId) {
    CharView* d = CharViewGetDefault();
    if (!d) return;
    for (auto* a = static_cast<ActionChar*>(ListHead(&d->inProgress)); a;
         a = static_cast<ActionChar*>(ListNext(&d->inProgress, a)))
        if (a->kind == CV_ACT_MISSILE_HIT && a->p[0] == missileId) {
            CharViewReleaseCaused(a);
            CharViewReleaseAction(a);
            // Leaves right after the free, since the loop could not step on from a freed action.
            return;
        }
}

// Unlike CharViewFlush, this plays nothing but still applies the effects of each action, queued or
// waiting.
void CharViewReleaseAllActions(CharView* v) {
    for (List* l : {&v->actions, &v->inProgress})
        while (auto* a = static_cast<ActionChar*>(ListHead(l))) {
            CharViewReleaseCaused(a);
            CharViewReleaseAction(a);
        }
    v->animState &= ~ANIM_STATE_BLOCKED;
}

int CharViewsCongested() {
    // Actions are appended, so the head is the oldest of all views. An empty list, or a clock not
    // yet past 30 seconds, doesn't count as congested.
    auto* a = static_cast<ActionChar*>(ListHead(&Q().global));
    const double clock = AvTriggerClock();
    return a && clock - double(a->time) > 5.0 && clock > 30.0;
}

uint32_t CharViewGlobalActionCount() { return ListCount(&Q().global); }

int CharViewsAnyActionQueued() { return ListHead(&Q().global) != nullptr; }

// Queues a callback in the global list alone. It runs once everything queued before it has left
// that list, and it belongs to no view's queue.
void CharViewQueueIdleCallback(void (*callback)()) {
    ActionChar* a = AvActionNew();
    a->kind = CV_ACT_IDLE_CALLBACK;
    a->agentId = 0;
    a->time = float(AvTriggerClock());
    a->callback = callback;
    ListInsert(&Q().global, a, LIST_BEFORE, nullptr);
}

void CharViewRunIdleCallbacks() {
    // A callback may queue actions or further callbacks: those land behind
    // it, and the loop stops at the first action of a view.
    for (auto* a = static_cast<ActionChar*>(ListHead(&Q().global)); a && a->kind == CV_ACT_IDLE_CALLBACK;
         a = static_cast<ActionChar*>(ListHead(&Q().global))) {
        // Copied out first, because the action is freed before the call; the callback then finds
        // itself already off the list.
        void (*callback)() = a->callback;
        AvActionFree(a);
        if (callback) callback();
    }
}

void CharViewFreeIdleCallbacks() {
    for (auto* a = static_cast<ActionChar*>(ListHead(&Q().global)); a;) {
        // The next entry is fetched before the free, which would make the current one unusable.
        // The callbacks are dropped without being called.
        auto* next = static_cast<ActionChar*>(ListNext(&Q().global, a));
        if (a->kind == CV_ACT_IDLE_CALLBACK) AvActionFree(a);
        a = next;
    }
}

// Carries out a timed event for the actions attached to it. A swing normally passes through
// impact, then hit, and in some cases missile release.
void CharViewHandleQueueEvent(CharView* v, CTrigger* t) {
    switch (t->type) {
    case CV_EVENT_IMPACT: {
        // Only the visible impact depends on the view being drawn; handing the actions on to the
        // hit event happens in any case.
        if (v->flags & AVF_DRAWN) {
            EffectChar* q = nullptr;
            bool fatal = false;
            List* list = CharViewEventActions(t);
            for (auto* a = static_cast<ActionChar*>(ListHead(list)); a; a = static_cast<ActionChar*>(ListNext(list, a)))
                for (auto* e = static_cast<EffectChar*>(ListHead(&a->caused)); e;
                     e = static_cast<EffectChar*>(ListNext(&a->caused, e))) {
                    // The last health effect found decides the target and look of the impact.
                    if (e->kind == CV_EFF_HEALTH) q = e;
                    if ((e->kind == CV_EFF_UPDATE_STATE && (e->p[0] & 0x10)) || e->kind == CV_EFF_KNOCK_DOWN)
                        fatal = true;
                }
            if (q) {
                // The mark must be set before the impact is shown, which receives this word.
                if (fatal) q->p[4] |= 0x10000;
                if (CharView* target = ViewOf(q->agentId)) CharViewShowImpact(v, target, q->p[4], 0);
                // Leaves the target for the release event, which shows a second impact on it.
                if (CTrigger* release = CharViewFindEvent(v, CV_EVENT_MISSILE_RELEASE)) release->data2 = q->agentId;
                q->p[4] |= 0x20000;
            }
        }
        CTrigger* hit = CharViewFindEvent(v, CV_EVENT_HIT);
        if (!hit) hit = CharViewAddEvent(v, 0.0f, CV_EVENT_HIT, 0, 0);
        ForAttached(t, [&](ActionChar* a) { ListInsert(CharViewEventActions(hit), a, LIST_BEFORE, nullptr); });
        break;
    }
    case CV_EVENT_HIT: {
        // Lifted even when no action was attached, so a lone hit event can't leave the queue
        // stuck.
        v->animState &= ~ANIM_STATE_BLOCKED;
        const uint32_t n = ForAttached(t, [&](ActionChar* a) {
            switch (a->kind) {
            case CV_ACT_STRIKE_CAUSE:
                CharViewDetach(v, 0, 0);
                break;
            case CV_ACT_MISSILE:
                LaunchMissile(v, a);
                break;
            case CV_ACT_SKILL_CAUSE:
            case CV_ACT_SKILL_HIT_CAUSE:
                FrameBroadcast(0x10000024, v->agentId, v->castingSkill);
                break;
            default:
                // Release causes wait for the missile release event and must not turn up here.
                ASSERT(a->kind != CV_ACT_RELEASE_CAUSE && a->kind != CV_ACT_SKILL_RELEASE_CAUSE);
                break;
            }
            CharViewReleaseCaused(a);
            CharViewReleaseAction(a);
        });
        // With a release still to come, the skill and damage type are kept for it and cleared
        // there instead.
        if (n && !CharViewFindEvent(v, CV_EVENT_MISSILE_RELEASE)) ClearCasting(v);
        break;
    }
    case CV_EVENT_MISSILE_RELEASE: {
        // Zero unless the impact event left a target here.
        if (t->data2)
            if (CharView* target = ViewOf(t->data2)) CharViewShowImpact(v, target, 0x10000, 0);
        v->animState &= ~ANIM_STATE_BLOCKED;
        const uint32_t n = ForAttached(t, [&](ActionChar* a) {
            CharViewReleaseCaused(a);
            CharViewReleaseAction(a);
        });
        if (n) ClearCasting(v);
        break;
    }
    case CV_EVENT_SWING_START:
    case CV_EVENT_ACTIVATION_START: {
        const int32_t action = int32_t(t->data1 & 0xFF);
        const uint32_t trail = (t->data1 >> 8) & 0xFF;
        const uint32_t stance = (t->data1 >> 16) & 0xFF;
        const bool transformed = (t->data1 >> 24) & 1;
        int32_t index = int32_t(t->data2);
        uint32_t id = 0xFFFFFFFFu;
        // The stored index belongs to the animation set of the moment the hold began. After a
        // change of stance or transformation it is looked up again.
        if (stance != v->stance || transformed != (v->transformId != 0)) {
            index = SequenceOf(v, uint32_t(action), &id);
        } else if (index >= 0 && v->model) {
            ModelSequenceInfo info;
            ModelGetSequence(v->model, uint32_t(index), &info);
            id = info.id;
        }
        // Natural speed is right here, because the hold was measured so that the sequence's key
        // falls on the planned moment.
        CharViewPlay(v, action, id, index, CV_NATURAL_SPEED);
        // The trail grows for the time left until the hit event; if that event has been cancelled,
        // there is no trail.
        if (t->type == CV_EVENT_SWING_START && trail != 0)
            if (CTrigger* hit = CharViewFindEvent(v, CV_EVENT_HIT))
                CharViewWeaponTrail(v, trail, float(hit->DueTime() - AvTriggerClock()));
        break;
    }
    case CV_EVENT_MISSILE_ARRIVAL:
        // The effects land with the missile. The block stays as it is, since a missile hit doesn't
        // set it.
        ForAttached(t, [&](ActionChar* a) {
            CharViewReleaseCaused(a);
            CharViewReleaseAction(a);
        });
        break;
    default:
        break;
    }
}

// Drops the effects, actions and events unplayed and unapplied, unlike CharViewReleaseAllActions.
void CharViewFreeQueues(CharView* v) {
    while (auto* e = static_cast<EffectChar*>(ListHead(&v->effects))) AvEffectFree(e);
    while (ActionChar* a = Head(v)) CharViewReleaseAction(a);
    while (auto* a = static_cast<ActionChar*>(ListHead(&v->inProgress))) CharViewReleaseAction(a);
    // Events still pending would reach a later view of the same agent.
    while (auto* t = static_cast<CTrigger*>(ListHead(&v->triggers))) AvTriggerCancel(t);
}
