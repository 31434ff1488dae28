// Placeholder of the graphics engine's model operations the content layers
// use (alpha, visibility, the drawing transforms, drawing), until the
// engine's models are in this tree; their own calls replace this file and
// Engine/Frame/PlaceholderModel.cpp. Models are plain handles here; the
// placeholder remembers the last alpha and visibility given to each model
// object, and
// counts what was drawn, so the content layers' use of them can be checked.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

struct HandleRecord;

void FrameModelSetAlpha(HandleRecord* model, uint8_t alpha);
void FrameModelSetVisible(HandleRecord* model, bool visible);
// Re-applies the frame's outer (layers 0-3, 9) or inner (4-8) transform.
void FrameModelApplyTransform(HandleRecord* model, FrameId frame, bool inner);
void FrameModelDraw(uint32_t count, HandleRecord* const* models);

struct FrameModelTrace {
    int32_t  alpha;    // -1 until set
    int32_t  visible;  // -1 until set
    uint32_t transforms;
};
// The trace of the model object behind a handle (every duplicate shares it).
FrameModelTrace FrameModelGetTrace(const void* object);
uint32_t        FrameModelDrawnCount();
void            FrameModelResetTrace();
