// The agent view manager's state that every view reads: the hide counter,
// the focus agent and position, the camera position, the mode flags and the
// models released one frame late.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"

struct HModelRec;
using HModel = HModelRec*;

enum : uint32_t {
    AV_MODE_CINEMATIC = 0x1,
};

struct AvManager {
    int32_t  hideDepth = 0;  // below 0: the views' interface is hidden
    uint32_t focusAgent = 0;
    Vec3     focusPosition{0, 0, 0};
    Vec3     cameraPosition{0, 0, 0};
    uint32_t modeFlags = 0;
    uint32_t skillTextStyle = 0;
    Array<HModel> releaseList;
};

AvManager* AvGetManager();
int        AvViewsShown();
Vec3       AvGetCameraPosition();
// Keeps the model until the next frame's release (closed then).
void       AvReleaseModelLater(HModel model);
void       AvReleaseModels();
// Releases the held models and returns the state to its start.
void       AvManagerReset();
