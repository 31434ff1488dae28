// The character view facade: what the character client, the game view, the
// windows and the cinematic player know of a character's view, by agent id,
// whether or not the view exists yet. Each operation looks the agent's
// character view up and forwards to it; without one it writes the agent's
// character data record (so a view made later starts from it), answers from
// that record, answers a fixed default, does nothing, or (operations marked
// "asserts", and agent 0 where marked) is a fatal assertion: those are for
// the program's own callers, which know the view is there. The server's
// messages reach the asserting operations only through the checked forms of
// AvCharClientAdapter.h.
#pragma once
#include <string>
#include <vector>
#include <cstdint>

#include "Engine/AgentView/AvCharData.h"

struct HModelRec;
using HModel = HModelRec*;
struct HandleRecord;
using HSound = HandleRecord*;
struct PathPoint;
class CharView;

enum : uint32_t {
    AV_MSG_CHAR_VIEW_GONE = 0x10000008,
    AV_CHAR_RELATION_NO_VIEW = 7,
};

// ---------------------------------------------------------------- creation
// The agent must not have a view (one that has is refused with a log line).
void AvCharCreateNpc(uint32_t agent, uint32_t characterId);
void AvCharCreatePlayer(uint32_t agent, uint32_t characterId, uint32_t playerNumber);
// Destroys the view when there is one; always broadcasts 0x10000008.
void AvCharDestroy(uint32_t agent);
// The agent's character data record back to the fresh state.
void AvCharResetData(uint32_t agent);

// ---------------------------------------------------------------- queries
int      AvCharExists(uint32_t agent);
int      AvCharIsPlayer(uint32_t agent);
uint32_t AvCharGetPlayerNumber(uint32_t agent);
// 255 while no level is known.
uint32_t AvCharGetLevel(uint32_t agent);
void     AvCharGetProfessions(uint32_t agent, uint32_t* primary, uint32_t* secondary);
uint32_t AvCharGetStateFlags(uint32_t agent);
// 1..6 with a view, 7 without.
uint32_t AvCharGetRelation(uint32_t agent);
// Meter 1 (health) or 0 (energy) as the views show it; out must not be null.
void     AvCharGetHealth(uint32_t agent, CharDataMeterInfo* out);
void     AvCharGetEnergy(uint32_t agent, CharDataMeterInfo* out);
uint32_t AvCharGetTeamIndex(uint32_t agent);   // asserts
uint32_t AvCharGetStatusCode(uint32_t agent);  // asserts
// The name colour (ARGB) of a kind into *out; returns out. Asserts.
uint32_t* AvCharGetNameColour(uint32_t* out, uint32_t agent, uint32_t kind);
int      AvCharHasDefFlag10(uint32_t agent);
// Both outs are nulled first; both stay null without a view.
void     AvCharMakePortrait(uint32_t agent, HModel* model, HandleRecord** composite);
// 0 in a town or outpost and without a view.
int      AvCharRefreshPartyFlag(uint32_t agent);
void     AvCharRefreshAllPartyFlags();

// ---------------------------------------------------------------- setters
void AvCharSetLevel(uint32_t agent, uint32_t level);
void AvCharSetProfessions(uint32_t agent, uint32_t primary, uint32_t secondary);  // agent 0 asserts
// The record's first word: guild index (low 16 bits), primary and secondary
// profession (the two high bytes).
void AvCharSetIdentity(uint32_t agent, uint32_t word);
void AvCharSetGuild(uint32_t agent, uint32_t guild);
void AvCharSetTeam(uint32_t agent, uint32_t team);            // agent 0 asserts
void AvCharSetPose(uint32_t agent, uint32_t pose);            // agent 0 asserts
void AvCharSetStateFlags(uint32_t agent, uint32_t flags);     // agent 0 asserts
void AvCharUpdateStateFlags(uint32_t agent, uint32_t flags);  // agent 0 asserts
void AvCharChangeHealth(uint32_t agent, uint32_t source, float delta, uint32_t skill, uint32_t flags);  // agent 0 asserts
void AvCharChangeMeter(uint32_t agent, uint32_t source, uint32_t meter, float delta, uint32_t skill,
                       uint32_t flags);  // agent 0 asserts
// The meter must be 0 (energy).
void AvCharChangeEnergy(uint32_t agent, uint32_t meter, float delta);
void AvCharSetMeterA(uint32_t agent, uint32_t meter, float value, float rate);  // agent 0 asserts
void AvCharSetMeterB(uint32_t agent, uint32_t meter, float value);              // agent 0 asserts
void AvCharSetMeterMax(uint32_t agent, uint32_t meter, uint32_t maximum);       // agent 0 asserts
void AvCharSetMeterRate(uint32_t agent, uint32_t meter, float rate);            // agent 0 asserts
void AvCharSetAttackTiming(uint32_t agent, float delay, float speedFactor);     // asserts
void AvCharSetTeamColourShown(uint32_t agent, uint32_t on);
void AvCharSetGlow(uint32_t agent, uint32_t value);
int  AvCharFade(uint32_t agent, uint32_t durationMs, float targetAlpha);
void AvCharTransform(uint32_t agent, uint32_t characterId);  // asserts
void AvCharUntransform(uint32_t agent);                      // asserts
void AvCharShowQuestMarker(uint32_t agent, uint32_t marker);
void AvCharHideQuestMarker(uint32_t agent);
void AvCharSetMark(uint32_t agent, uint32_t value);

// ---------------------------------------------------------------- actions and effects
// Nothing without a view (the ground effect always goes to the default
// view). The cause operations set the pending cause {agent, kind}.
struct AvCharCause {
    uint32_t agent;
    uint32_t kind;
};
AvCharCause AvCharGetPendingCause();
// None pending (the views' shutdown).
void        AvCharResetPendingCause();
void AvCharQueueStrikeCause(uint32_t agent);
void AvCharQueueReleaseCause(uint32_t agent);
void AvCharQueueStop(uint32_t agent);
// A swing of a view whose attack delay or speed is 0 is refused with a log
// line (the timing comes from the server and may not have arrived).
void AvCharQueueSwing(uint32_t agent, uint32_t target, uint32_t value);
void AvCharQueueSkillCause(uint32_t agent);
void AvCharQueueSkillReleaseCause(uint32_t agent);
void AvCharQueueSkillStop(uint32_t agent);
// Refused with a log line like a swing; also when the skill's weapon
// sequence numbers name an action past the catalogue (above 62; 63 none).
void AvCharQueueSkillSwing(uint32_t agent, uint32_t target, uint32_t skill);
void AvCharQueueSkillHitCause(uint32_t agent);
void AvCharQueueSkillInterrupt(uint32_t agent);
void AvCharQueueActivationTime(uint32_t agent, float seconds);
// Refused with a log line when the skill's weapon sequence numbers name an
// action past the catalogue.
void AvCharQueueSkillActivation(uint32_t agent, uint32_t target, uint32_t skill);
void AvCharQueueEmote(uint32_t agent, uint32_t sequenceId, uint32_t variant, uint32_t flags);
void AvCharQueueCheer(uint32_t agent, uint32_t style, uint32_t count);
void AvCharQueueNamedSequenceA(uint32_t agent, uint32_t sequenceId, uint32_t level);
void AvCharQueueNamedSequenceB(uint32_t agent, uint32_t sequenceId, uint32_t rank);
void AvCharQueueEquip(uint32_t agent, uint32_t slot, uint32_t item);  // asserts
void AvCharQueuePickUp(uint32_t agent, uint32_t item);
void AvCharQueueCompositeRefresh(uint32_t agent);
void AvCharQueueMissile(uint32_t agent, const PathPoint& target, float flightTime, uint32_t effect, uint32_t missile);
// Agent 0 queues on the default view.
void AvCharQueueMissileHit(uint32_t agent, uint32_t missile, uint32_t soundClass);
void AvCharHideWeapon(uint32_t agent, uint32_t hand);  // asserts
void AvCharQueueAura(uint32_t agent, uint32_t aura, uint32_t on);
void AvCharQueueShake(uint32_t agent);
void AvCharQueueSkillEffect(uint32_t agent, uint32_t parameter, uint32_t effect);
void AvCharQueueGroundEffect(const PathPoint& point, uint32_t value, uint32_t effect, uint32_t time, uint32_t flags);
void AvCharQueueFloatGain(uint32_t agent, int32_t amount);
void AvCharQueueFloatValue(uint32_t agent, uint32_t style, int32_t amount);
void AvCharQueueFloatNumber(uint32_t agent, int32_t value, uint32_t kind);
void AvCharQueueAvoid(uint32_t agent, uint32_t attacker, uint32_t reason);
void AvCharQueueRelation(uint32_t agent, uint32_t relation);
void AvCharQueueKnockDown(uint32_t agent, float seconds);
void AvCharMarkSecondSwing(uint32_t agent);

// ---------------------------------------------------------------- held items, equipment, sounds
void AvCharRefreshHeldItems(uint32_t agent, uint32_t hide);
void AvCharRebuildEquipment(uint32_t agent);
// At once when no character view has a queued action, else in order after
// the actions queued before it.
void AvCharRunWhenIdle(void (*callback)());
// The sound system's still-playing status while the slot's previous sound
// plays (nothing is played then); 0 without a view.
int  AvCharPlaySound(uint32_t agent, const char16_t* fileName, uint32_t flags);
void AvCharSetLoopSound(uint32_t agent, HSound sound);
void AvCharStopLoopSound(uint32_t agent);

// ---------------------------------------------------------------- cinematic scripts
// The sequence's index, -1 when the model lacks it, 768 while a higher
// priority action plays; 0 without a view.
int  AvCharPlaySequence(uint32_t agent, uint32_t nameKey, uint32_t loop, uint32_t variant);
void AvCharResumeStance(uint32_t agent);
void AvCharStartDeformer(uint32_t agent, uint32_t sequenceId, uint32_t flag);
void AvCharStopDeformer(uint32_t agent, uint32_t sequenceId);
// The weight is clamped to 0..1 (not a number counts as 0).
void AvCharSetDeformerWeight(uint32_t agent, uint32_t sequenceId, float weight);

// Looks the view up and does nothing else.
void AvCharNoOp(uint32_t agent);

// The view form of the professions setter: record, copy and broadcast as
// the pending form, then the appearance again.
void CharViewSetProfessions(CharView* view, uint32_t primary, uint32_t secondary);
// The agent's character view, null when it has none.
CharView* AvCharFind(uint32_t agent);

// Tests: the facade's calls into the views' queues, one line each while
// recording ("CharViewQueueSwing 5 6 0").
void AvCharForwardRecord(bool on);
std::vector<std::string>& AvCharForwardCalls();
