// Placeholder of the frame models' quad builder (a textured quad of one
// colour), until the frame models are built; their own code replaces this
// file and Engine/Frame/PlaceholderContent.cpp.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Adds a textured quad of one colour (four bytes in memory order, the fourth
// alpha) covering rect {left, bottom, right, top} with texture coordinates
// uv {u0, v0, u1, v1} to a content layer of the frame; returns the new model.
// With no model builder there is no model: the answer is null.
void* FrameContentAddColorQuad(FrameId frame, uint32_t layer, const float rect[4], const float uv[4],
                               const uint8_t color[4]);
