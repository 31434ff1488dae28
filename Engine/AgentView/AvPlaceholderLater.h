// Operations of the agent-view companions that later work builds (the
// selection's ground markers, and the rest of the manager's fixed orders).
// Each does nothing here; each is removed by the code that builds it.
#pragma once
#include <cstdint>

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
// views and mannequins.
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
void     CharViewRefreshPartyFlag(CharView* view);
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
void     AvCharRefreshHeldItems(uint32_t agent, uint32_t hide);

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
