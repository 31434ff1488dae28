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
// views, mannequins and the animation set cache.
void AvMapContextInit();
void AvFootprintInit();
void AvShadowInit();
void AvSelectInit();
// Character views: the controlled character's view takes its input; item
// views: their label condition depends on the focus agent.
void CharViewSetControlled(AgentView* view, int on);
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
void CharViewDestroyAll();
void MannequinShutdown();
void AnimSetCacheShutdown();
void AvGadgetReleasesShutdown();
void AvShadowShutdown();
void AvFootprintShutdown();
void AvPoolsRelease();
