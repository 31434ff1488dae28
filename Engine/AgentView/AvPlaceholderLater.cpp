#include "Engine/AgentView/AvPlaceholderLater.h"

#include <cstring>

#include "Engine/AgentView/AnimSet.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Model/PlaceholderModels.h"

void* AvSelectionMakeMarker(AgentView*, uint32_t) { return nullptr; }
void  AvSelectionMoveMarker(AgentView*, void*) {}
void  AvSelectionRemoveMarker(void*) {}

void AvMapContextInit() {}
void AvFootprintInit() {}
void AvShadowInit() {}
void AvSelectInit() {}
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
void MannequinShutdown() {}
void AvGadgetReleasesShutdown() {}
void AvShadowShutdown() {}
void AvFootprintShutdown() {}
void AvPoolsRelease() {}

namespace {
// A standing box the size of a character, drawn in one colour.
constexpr char kCharBox[] =
    "bounds 1 30 100 0\n"
    "box -20 -20 -100 20 20 0 0xFF3070C0\n";
}  // namespace

void CharViewBuildComposite(CharView* v) {
    if (!GrDeviceIsCreated()) return;
    HModel m = ModelCreateFromDescription(kCharBox, uint32_t(std::strlen(kCharBox)));
    if (!m) return;
    AgentViewSetModel(v, m);
    ModelClose(m);
    v->animSet = AnimSetAcquire(v->model, (CharViewRecordFlags(v->characterId) & 0x200) != 0);
}
uint32_t CharViewNameColour(CharView*) { return 0xFF00FF00u; }
void     CharViewScheduleFidget(CharView*) {}
void     CharViewPlayIdle(CharView*) {}
void     CharViewShowPose(CharView*) {}
void     CharViewSetLying(CharView*) {}
void     CharViewRefreshPartyFlag(CharView*) {}
void     CharViewStepQueues(CharView*, float) {}
void     CharViewFlush(CharView*) {}
void     CharViewFreeQueues(CharView*) {}
void     CharViewReleaseSounds(CharView*) {}
void     CharViewRestartSequence(CharView*) {}
void     CharViewReleaseShadow(CharView*) {}
void     CharViewApplyColours(CharView*) {}
void     CharViewHandleTimedEvent(CharView*, IAgentView::CTrigger*) {}
void     CharViewBarCreateShared() {}
void     CharViewBarFreeShared() {}
uint32_t AvMapContextMissionFlags() { return 0; }

namespace {
uint32_t g_shadowQuality = 3;
}  // namespace
uint32_t AvShadowGetQuality() { return g_shadowQuality; }
void     AvShadowSetQuality(uint32_t level) { g_shadowQuality = level; }
void     CharViewStopScripted(CharView*) {}
void     AvCharRefreshHeldItems(uint32_t, uint32_t) {}

void AvShadowAssign(uint32_t) {}
void AvFootprintDraw(Array<HandleRecord*>*) {}
void AvGhostDraw(Array<HandleRecord*>*) {}
void AvProjectileUpdate(Array<HandleRecord*>*, float) {}
void AvStreakDraw(Array<HandleRecord*>*) {}
void CharBarAdvancePhase(float) {}
void MannequinDraw(Array<HandleRecord*>*) {}
int  CharViewsCongested() { return 0; }
