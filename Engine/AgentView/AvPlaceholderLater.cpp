#include "Engine/AgentView/AvPlaceholderLater.h"

void* AvSelectionMakeMarker(AgentView*, uint32_t) { return nullptr; }
void  AvSelectionMoveMarker(AgentView*, void*) {}
void  AvSelectionRemoveMarker(void*) {}

void AvMapContextInit() {}
void AvFootprintInit() {}
void AvShadowInit() {}
void AvSelectInit() {}
void CharViewSetControlled(AgentView*, int) {}
void AvItemViewsRefreshLabels() {}
void AvSelectSuspend() {}
void AvSelectResume() {}
void AvSoundInit() {}
void AvMusicInit() {}
void PendingGhostUpdate() {}
void AvMusicUpdate(float) {}
void AvSelectUpdate(float) {}
void AvShadowUpdate(float) {}
void AvGhostShutdown() {}
void AvStreakShutdown() {}
void AvProjectileShutdown() {}
void AvMusicShutdown() {}
void AvSoundShutdown() {}
void AvSelectShutdown() {}
void AvFlagShutdown() {}
void AvItemListsShutdown() {}
void CharViewDestroyAll() {}
void MannequinShutdown() {}
void AnimSetCacheShutdown() {}
void AvGadgetReleasesShutdown() {}
void AvShadowShutdown() {}
void AvFootprintShutdown() {}
void AvPoolsRelease() {}
