// Graphics modules the device calls that are not built yet (fonts, lights,
// textures, materials, models, model transforms, debug views, glyph converters):
// empty stand-ins until each module lands and replaces its entries here and
// in GrPlaceholder.cpp. They keep the call order of the device's frame
// upkeep visible: each stand-in reports its name to the trace hook.
#pragma once
#include <cstdint>

#include "Engine/Gr/grint.h"

void     GrFontFrameUpdate();
uint32_t GrLightTakeFrameMax();  // the frame's largest light selection, then 0 again
void     GrLightResetSlots(uint32_t deviceId);
void     GrMaterialPollFiles();
void     FntColorTableSweep(uint32_t freeAll);
void     GrModelReleaseQueue(uint32_t deviceId);
void*    GrDebugViewCreate(uint32_t mode);
void     GrDebugViewRelease(void* view);
void     GrDebugViewAdjustClear(void* view, uint32_t* flags, uint32_t* color);
// The stage program id of a drawable material, 0 when it cannot be drawn.
uint32_t GrMaterialGetDrawProgram(HGrMaterial material);

// Fills the callback slots whose modules are not built: each stops with a
// fatal error naming its slot, since no id of their kinds exists yet.
void GrPlaceholderFillCallbacks(DdiCallbackTable* table);

void GrPlaceholderSetTrace(void (*trace)(const char* name));
// Reports a step of the frame upkeep to the trace hook (the built modules
// report theirs too, so the whole order stays visible).
void GrUpkeepNote(const char* name);
