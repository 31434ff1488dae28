// The content layers' hooks that the other aspects of the frame system call.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

struct HandleRecord;

// Rectangle change: modes 0 and 2 rebuild every layer, 1 and 3 move what is
// there (asserted below 5).
void FrameContentOnRect(FrameId frame, uint32_t mode);
// State change with the new state and the changed bits.
void FrameContentOnState(FrameId frame, uint32_t state, uint32_t changed);
// The content pass of the per-frame cycle with the frame time.
void FrameContentPass(float seconds);
// The models of one layer for the render cache: appends them and returns
// their number, or -1 when the frame has no such layer (nor any above it).
// With no `models` the number is returned without copying.
int32_t FrameContentCollectLayer(FrameId frame, uint32_t layer, HandleRecord** models, uint32_t room);

// A model of one of the frame's layers drawn through rows of its own
// (x' = r0 . (x, y, z, 1), and so on) before the frame places it: the frame
// system sets a content model's placement itself, so a control that turns
// or mirrors a model gives the frame the rows. They are kept while the
// model is in its layer and applied again whenever the frame moves; null
// rows drop them. The rows must form a rigid transform (a turn or mirror
// and a move).
void FrameSetModelTransform(FrameId frame, HandleRecord* model, const float rows[3][4]);
