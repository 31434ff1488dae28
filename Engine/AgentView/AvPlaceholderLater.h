// Operations of the agent-view companions that later work builds (the
// selection's ground markers, and the rest of the manager's fixed orders).
// Each does nothing here; each is removed by the code that builds it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class AgentView;

// Selection: a ground marker of the view in a style (1 selected, 0 hover),
// shown at the view's point in the colour of its GetMarker; none here.
void* AvSelectionMakeMarker(AgentView* view, uint32_t style);
void  AvSelectionMoveMarker(AgentView* view, void* marker);
void  AvSelectionRemoveMarker(void* marker);

// The view-side subsystems the manager starts, advances and stops in its
// fixed orders: the map context and record pools, pending ghosts, combat
// music, selection and map flags, shadows, footprints, agent sounds, ghosts,
// streaks, projectiles, the item and gadget views' lists, the character
// views, mannequins and the animation set cache.
void AvMapContextInit();
void AvFootprintInit();
void AvShadowInit();
void AvSelectInit();
// Item views: their label condition depends on the focus agent.
void AvItemViewsRefreshLabels();
void AvSelectSuspend();
void AvSelectResume();
void AvSoundInit();
void AvMusicInit();
void PendingGhostUpdate();
void AvMusicUpdate(float elapsed);
void AvSelectUpdate(float elapsed);
void AvShadowUpdate(float elapsed);
void AvGhostShutdown();
void AvStreakShutdown();
void AvProjectileShutdown();
void AvMusicShutdown();
void AvSoundShutdown();
void AvSelectShutdown();
void AvFlagShutdown();
void AvItemListsShutdown();
void MannequinShutdown();
void AnimSetCacheShutdown();
void AvGadgetReleasesShutdown();
void AvShadowShutdown();
void AvFootprintShutdown();
void AvPoolsRelease();

// The character view's companions: the composite model (a plain box model
// on a graphics device, none without one), name colour, idle fidget and
// idle action, pose and lying state, party flag, queued actions, effects
// and timed events, sounds, shadow, colours and the overhead bar's shared
// resources; and the map context's mission flags (none here).
class CharView;
namespace IAgentView { class CTrigger; }
void     CharViewBuildComposite(CharView* view);
uint32_t CharViewNameColour(CharView* view);
void     CharViewScheduleFidget(CharView* view);
void     CharViewPlayIdle(CharView* view);
void     CharViewShowPose(CharView* view);
void     CharViewSetLying(CharView* view);
int      CharViewRefreshPartyFlag(CharView* view);  // 1 when shown as a party member
void     CharViewStepQueues(CharView* view, float elapsed);
void     CharViewFlush(CharView* view);
void     CharViewFreeQueues(CharView* view);
void     CharViewReleaseSounds(CharView* view);
void     CharViewRestartSequence(CharView* view);
void     CharViewReleaseShadow(CharView* view);
void     CharViewApplyColours(CharView* view);
void     CharViewHandleTimedEvent(CharView* view, IAgentView::CTrigger* trigger);
void     CharViewBarCreateShared();
void     CharViewBarFreeShared();
uint32_t AvMapContextMissionFlags();

// The cinematic's companions: the shadow detail level, the scripted
// animations and the held items of the character views.
uint32_t AvShadowGetQuality();
void     AvShadowSetQuality(uint32_t level);
void     CharViewStopScripted(CharView* view);

// The scene building's companions: shadows around the focus agent,
// footprints, ghosts, projectiles, streaks, the overhead bars' phase and
// the mannequins; and the sequence queue's congestion check.
template <class T> struct Array;
struct HandleRecord;
void AvShadowAssign(uint32_t focusAgent);
void AvFootprintDraw(Array<HandleRecord*>* sceneList);
void AvGhostDraw(Array<HandleRecord*>* sceneList);
void AvProjectileUpdate(Array<HandleRecord*>* sceneList, float elapsed);
void AvStreakDraw(Array<HandleRecord*>* sceneList);
void CharBarAdvancePhase(float elapsed);
void MannequinDraw(Array<HandleRecord*>* drawList);
int  CharViewsCongested();

// The character facade's calls into the appearance, link objects, state,
// sounds and selection of the character views. The profession answers from
// the view's copy; the team, quest marker and transformation store what the
// facade's queries and the match read; everything else does nothing.
struct HModelRec;
struct HandleRecord;
uint32_t CharViewGetProfession(CharView* view, uint32_t which);
void     CharViewMakePortrait(CharView* view, HModelRec** model, HModelRec** secondModel);
void     CharViewSetGlow(CharView* view, uint32_t value);
void     CharViewSetTeam(CharView* view, uint32_t team);
void     CharViewTransform(CharView* view, uint32_t characterId);
void     CharViewUntransform(CharView* view);
// Reads the nine component items of the composite, clears the equipment,
// applies the nine again, re-applies the appearance and plays the
// equipment-refresh sequence.
void     CharViewRebuildEquipment(CharView* view);
void     CharViewShowQuestMarker(CharView* view);
void     CharViewHideQuestMarker(CharView* view);
int      CharViewFade(CharView* view, float targetAlpha, uint32_t durationMs);
int      CharViewPlaySound(CharView* view, const char16_t* fileName, uint32_t flags);
void     CharViewSetLoopSound(CharView* view, HandleRecord* sound);
void     CharViewStopLoopSound(CharView* view);
void     AvSelectOnCharacterView(uint32_t agent);

// ---- queues of the action and effect issue (map context, playback, the
// action and effect queues). Each records its call while a test asks
// (AvPlaceholderLaterRecord) and does nothing else.
struct PathPoint;
uint32_t AvMapGetInstanceType();
void CharViewQueueStrikeCause(CharView* view);
void CharViewQueueReleaseCause(CharView* view);
void CharViewQueueStop(CharView* view);
void CharViewQueueSwing(CharView* view, uint32_t target, uint32_t value);
void CharViewQueueSkillCause(CharView* view);
void CharViewQueueSkillReleaseCause(CharView* view);
void CharViewQueueSkillStop(CharView* view);
void CharViewQueueSkillSwing(CharView* view, uint32_t target, uint32_t skill);
void CharViewQueueSkillHitCause(CharView* view);
void CharViewQueueSkillInterrupt(CharView* view);
void CharViewQueueActivationTime(CharView* view, float seconds);
void CharViewQueueSkillActivation(CharView* view, uint32_t target, uint32_t skill);
void CharViewQueueEmote(CharView* view, uint32_t sequenceId, uint32_t variant, uint32_t flags);
void CharViewQueueCheer(CharView* view, uint32_t style, uint32_t count);
void CharViewQueueNamedSequenceA(CharView* view, uint32_t sequenceId, uint32_t level);
void CharViewQueueNamedSequenceB(CharView* view, uint32_t sequenceId, uint32_t rank);
void CharViewQueueEquip(CharView* view, uint32_t slot, uint32_t item);
void CharViewQueuePickUp(CharView* view, uint32_t item);
void CharViewQueueCompositeRefresh(CharView* view);
void CharViewQueueMissile(CharView* view, const PathPoint& target, float flightTime, uint32_t effect,
                          uint32_t missile);
void CharViewQueueMissileHit(CharView* view, uint32_t missile, uint32_t soundClass);
void CharViewQueueHideWeapon(CharView* view, uint32_t hand);
void CharViewMarkSecondSwing(CharView* view);
void CharViewQueueAura(CharView* view, uint32_t aura, uint32_t on);
void CharViewQueueShake(CharView* view);
void CharViewQueueHealthChange(CharView* view, uint32_t source, float delta, uint32_t skill, uint32_t flags);
void CharViewSetMark(CharView* view, uint32_t value);
void CharViewQueueFloatGain(CharView* view, int32_t amount);
void CharViewQueueFloatValue(CharView* view, uint32_t style, int32_t amount);
void CharViewSetLevel(CharView* view, uint32_t level);
void CharViewQueueAvoid(CharView* view, uint32_t attacker, uint32_t reason);
void CharViewQueueRelation(CharView* view, uint32_t relation);
void CharViewQueueSkillEffect(CharView* view, uint32_t parameter, uint32_t effect);
void CharViewQueueGroundEffect(CharView* view, const PathPoint& point, uint32_t value, uint32_t effect,
                               uint32_t time, uint32_t flags);
void CharViewQueueMeterChange(CharView* view, uint32_t source, uint32_t meter, float delta, uint32_t skill,
                              uint32_t flags);
void CharViewQueueMeterA(CharView* view, uint32_t meter, float value, float rate);
void CharViewQueueFloatNumber(CharView* view, int32_t value, uint32_t kind);
void CharViewQueueMeterMax(CharView* view, uint32_t meter, uint32_t maximum);
void CharViewQueueMeterRate(CharView* view, uint32_t meter, float rate);
void CharViewQueueEnergyChange(CharView* view, float delta);
void CharViewSetStateFlags(CharView* view, uint32_t flags);
void CharViewUpdateStateFlags(CharView* view, uint32_t flags);
void CharViewQueueKnockDown(CharView* view, float seconds);
int  CharViewPlayScripted(CharView* view, uint32_t nameKey, uint32_t loop, uint32_t variant);
void CharViewDeformerPlay(CharView* view, uint32_t sequenceId, uint32_t flag);
void CharViewDeformerStop(CharView* view, uint32_t sequenceId);
void CharViewDeformerSetWeight(CharView* view, uint32_t sequenceId, float weight);
// The global action list: 1 while any character view has a queued action
// (never here), and the kind-16 action that calls a callback in its turn.
int  CharViewsAnyActionQueued();
void CharViewQueueIdleCallback(void (*callback)());
// The recorded calls ("CharViewQueueSwing 5 6 0"; floats printed with %g).
void AvPlaceholderLaterRecord(bool on);
std::vector<std::string>& AvPlaceholderLaterCalls();
