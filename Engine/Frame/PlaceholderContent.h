// Placeholder of the frame content layers (layers 0 to 9 of a frame with
// their models), until they are built; their own code replaces this file and
// Engine/Frame/PlaceholderContent.cpp. The hooks the other aspects call keep
// their places; with no models there is nothing to paint, move or draw.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Adds a textured quad of one colour (four bytes in memory order, the fourth
// alpha) covering rect {left, bottom, right, top} with texture coordinates
// uv {u0, v0, u1, v1} to a content layer of the frame; returns the new model.
// With no content layers there is no model: the answer is null.
void* FrameContentAddColorQuad(FrameId frame, uint32_t layer, const float rect[4], const float uv[4],
                               const uint8_t color[4]);

// Rectangle change: modes 0 and 2 rebuild every layer, 1 and 3 move what is
// there (asserted below 5).
void FrameContentOnRect(FrameId frame, uint32_t mode);
// State change with the new state and the changed bits.
void FrameContentOnState(FrameId frame, uint32_t state, uint32_t changed);
// The content pass of the per-frame cycle with the frame time.
void FrameContentPass(float seconds);
// The models of one layer for the render cache: appends them and returns
// their number, or -1 when the frame has no such layer (nor any above it).
int32_t FrameContentCollectLayer(FrameId frame, uint32_t layer, void** models, uint32_t room);
// Draws a batch of the layers' models on the current device.
void FrameContentDrawModels(uint32_t count, void* const* models);
