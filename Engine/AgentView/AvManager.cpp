#include "Engine/AgentView/AvManager.h"

#include "Engine/Model/PlaceholderModels.h"

namespace {
AvManager g_av;
}

AvManager* AvGetManager() { return &g_av; }
int        AvViewsShown() { return g_av.hideDepth >= 0; }
Vec3       AvGetCameraPosition() { return g_av.cameraPosition; }

void AvReleaseModelLater(HModel model) { ArrayAdd(&g_av.releaseList, model); }

void AvReleaseModels() {
    for (uint32_t i = 0; i < g_av.releaseList.count; ++i) ModelClose(g_av.releaseList.data[i]);
    ArrayTruncate(&g_av.releaseList, 0);
}

void AvManagerReset() {
    AvReleaseModels();
    ArrayDestroy(&g_av.releaseList);
    g_av.hideDepth = 0;
    g_av.focusAgent = 0;
    g_av.focusPosition = {0, 0, 0};
    g_av.cameraPosition = {0, 0, 0};
    g_av.modeFlags = 0;
    g_av.skillTextStyle = 0;
}
