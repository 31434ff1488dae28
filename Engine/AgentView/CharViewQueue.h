// The action and effect queues of the character views. What a character
// does (swings, skills, missiles, emotes) is queued as actions and played
// in order, each waiting for the moment of its animation that matters;
// what happens to a character (damage, healing, meters, levels, auras) is
// queued as effects, and an effect caused by another character's action
// waits for that action's hit moment. The character data record is written
// at once when an effect is queued; the view shows it when it is applied.
#pragma once
#include <cstdint>

#include "Engine/AgentView/AvPools.h"

class CharView;
struct PathPoint;
namespace IAgentView { class CTrigger; }

// Action kinds.
enum : uint32_t {
    CV_ACT_STRIKE_CAUSE = 0,
    CV_ACT_RELEASE_CAUSE = 1,
    CV_ACT_STOP = 2,
    CV_ACT_SWING = 3,
    CV_ACT_EMOTE = 5,
    CV_ACT_CHEER = 6,
    CV_ACT_NAMED_A = 7,
    CV_ACT_NAMED_B = 8,
    CV_ACT_EQUIP = 9,
    CV_ACT_MISSILE = 11,
    CV_ACT_MISSILE_HIT = 12,
    CV_ACT_PICK_UP = 13,
    CV_ACT_COMPOSITE_REFRESH = 15,
    CV_ACT_IDLE_CALLBACK = 16,  // only in the global action list
    CV_ACT_SKILL_CAUSE = 17,
    CV_ACT_SKILL_RELEASE_CAUSE = 18,
    CV_ACT_SKILL_STOP = 19,
    CV_ACT_SKILL_SWING = 21,
    CV_ACT_SKILL_HIT_CAUSE = 22,
    CV_ACT_SKILL_INTERRUPT = 23,
    CV_ACT_ACTIVATION_TIME = 24,
    CV_ACT_SKILL_ACTIVATION = 25,
    CV_ACT_HIDE_WEAPON = 27,
    CV_ACT_KIND_COUNT = 28,
};

// ---------------------------------------------------------------- the action queue
void CharViewQueueStrikeCause(CharView* view);
void CharViewQueueReleaseCause(CharView* view);
void CharViewQueueStop(CharView* view);
void CharViewQueueSwing(CharView* view, uint32_t target, uint32_t value);
void CharViewQueueEmote(CharView* view, uint32_t sequenceId, uint32_t variant, uint32_t flags);
void CharViewQueueCheer(CharView* view, uint32_t style, uint32_t count);
void CharViewQueueNamedSequenceA(CharView* view, uint32_t sequenceId, uint32_t level);
void CharViewQueueNamedSequenceB(CharView* view, uint32_t sequenceId, uint32_t rank);
void CharViewQueueEquip(CharView* view, uint32_t slot, uint32_t item);
void CharViewQueueMissile(CharView* view, const PathPoint& target, float flightTime, uint32_t effectId,
                          uint32_t missileId);
void CharViewQueueMissileHit(CharView* view, uint32_t missileId, uint32_t soundClass);
void CharViewQueuePickUp(CharView* view, uint32_t item);
void CharViewQueueCompositeRefresh(CharView* view);
void CharViewQueueSkillCause(CharView* view);
void CharViewQueueSkillReleaseCause(CharView* view);
void CharViewQueueSkillStop(CharView* view);
void CharViewQueueSkillSwing(CharView* view, uint32_t target, uint32_t skill);
void CharViewQueueSkillHitCause(CharView* view);
void CharViewQueueSkillInterrupt(CharView* view);
void CharViewQueueActivationTime(CharView* view, float seconds);
void CharViewQueueSkillActivation(CharView* view, uint32_t target, uint32_t skill);
void CharViewQueueHideWeapon(CharView* view, uint32_t hand);
// The next swing or skill swing is a second swing.
void CharViewMarkSecondSwing();

// The per-frame step, the flush (Refresh), and the releases.
void CharViewRunQueue(CharView* view);
void CharViewFlush(CharView* view);
void CharViewReleaseAction(IAgentView::ActionChar* action);
void CharViewReleaseCaused(IAgentView::ActionChar* action);
void CharViewReleaseMissileHit(uint32_t missileId);
// Every queued action and action in progress of the view freed at once.
void CharViewReleaseAllActions(CharView* view);
// The oldest action of all views is more than 5 s old, 30 s into the clock.
int  CharViewsCongested();
// The queue's timed events (hit, impact, release, delayed starts, missile
// arrival) as the view's event handling hands them on.
void CharViewHandleQueueEvent(CharView* view, IAgentView::CTrigger* event);
// Frees every queued effect and action of a view (its destruction).
void CharViewFreeQueues(CharView* view);
// Actions of all views, queued or in progress.
uint32_t CharViewGlobalActionCount();
// 1 while any action of any view is in the global action list.
int  CharViewsAnyActionQueued();
// Appends an action of kind 16 holding the callback to the global action
// list, after every action queued so far.
void CharViewQueueIdleCallback(void (*callback)());
// Runs, oldest first, the callbacks that have no older action before them
// in the global action list (after the views' update).
void CharViewRunIdleCallbacks();
// Frees the callbacks still waiting without running them (shutdown).
void CharViewFreeIdleCallbacks();
// The pending cause: an agent (0xFFFFFFFF none) and an action kind.
void CharViewGetPendingCause(uint32_t* agent, uint32_t* kind);
void CharViewQueueStateReset();

// ---------------------------------------------------------------- the effect queue
enum : uint32_t {
    CV_EFF_AURA = 0,
    CV_EFF_SHAKE = 1,
    CV_EFF_HEALTH = 2,
    CV_EFF_MARK = 3,
    CV_EFF_FLOAT_GAIN = 4,
    CV_EFF_FLOAT_VALUE = 5,
    CV_EFF_LEVEL = 6,
    CV_EFF_AVOID = 7,
    CV_EFF_RELATION = 8,
    CV_EFF_SKILL_EFFECT = 9,
    CV_EFF_GROUND_EFFECT = 10,
    CV_EFF_METER_CHANGE = 11,
    CV_EFF_METER_A = 12,
    CV_EFF_FLOAT_NUMBER = 13,
    CV_EFF_METER_MAX = 14,
    CV_EFF_METER_RATE = 15,
    CV_EFF_ENERGY_CHANGE = 16,
    CV_EFF_SET_STATE = 17,
    CV_EFF_UPDATE_STATE = 18,
    CV_EFF_KNOCK_DOWN = 19,
};

void CharViewQueueAura(CharView* view, uint32_t aura, uint32_t on);
void CharViewQueueShake(CharView* view);
void CharViewQueueHealthChange(CharView* view, uint32_t source, float delta, uint32_t skill, uint32_t flags);
void CharViewSetMark(CharView* view, uint32_t value);
void CharViewQueueFloatGain(CharView* view, int32_t amount);
void CharViewQueueFloatValue(CharView* view, uint32_t style, int32_t amount);
void CharViewSetLevel(CharView* view, uint32_t level);
void CharViewSetLevelNow(CharView* view, uint32_t level);
void CharViewQueueAvoid(CharView* view, uint32_t attacker, uint32_t reason);
void CharViewQueueRelation(CharView* view, uint32_t relation);
void CharViewQueueSkillEffect(CharView* view, uint32_t parameter, uint32_t effect);
// On the default view.
void CharViewQueueGroundEffect(CharView* view, const PathPoint& point, uint32_t value, uint32_t effect,
                               uint32_t time, uint32_t flags);
void CharViewQueueMeterChange(CharView* view, uint32_t source, uint32_t meter, float delta, uint32_t skill,
                              uint32_t flags);
void CharViewQueueMeterA(CharView* view, uint32_t meter, float value, float rate);
void CharViewQueueFloatNumber(CharView* view, uint32_t value, uint32_t kind);
void CharViewQueueMeterMax(CharView* view, uint32_t meter, uint32_t maximum);
void CharViewQueueMeterRate(CharView* view, uint32_t meter, float rate);
void CharViewQueueEnergyChange(CharView* view, float delta);
void CharViewSetStateFlags(CharView* view, uint32_t flags);
void CharViewUpdateStateFlags(CharView* view, uint32_t flags);
void CharViewQueueKnockDown(CharView* view, float seconds);

// The per-frame step (also the meters' re-synchronisation once the queue is
// empty) and the release up to an effect.
void CharViewApplyEffects(CharView* view);
void CharViewApplyUpTo(CharView* view, IAgentView::EffectChar* effect);
// Health shown: the floating number, the loss broadcast and the copy.
void CharViewShowHealthChange(CharView* view, uint32_t source, float delta, float applied, uint32_t skill,
                              uint32_t flags);
// The attacker's view shows its hit on the target.
void CharViewShowImpact(CharView* attacker, CharView* target, uint32_t flags, uint32_t soundClass);
