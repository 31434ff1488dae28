// The render cache's command list and frame order as the frame system's
// drawing and its tests see them.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum FrameCacheKind : uint32_t {
    FRAME_CACHE_DRAW = 0,             // a: first index in the model list, b: model count
    FRAME_CACHE_NOTICE = 1,           // a: frame (pointer list index): message 49
    FRAME_CACHE_CLIENT_VIEWPORT = 2,  // a: frame whose client viewport is set
    FRAME_CACHE_FRAME_VIEWPORT = 3,   // a: frame whose frame viewport is set
};
struct FrameCacheCommand {
    uint32_t kind, a, b;
};
static_assert(sizeof(FrameCacheCommand) == 12, "cache command");

// The sequence number of a frame in the frame order (~0u when absent).
uint32_t FrameGetSequence(FrameId frame);
// The command list, built first when needed.
const FrameCacheCommand* FrameCacheGetCommands(uint32_t* count);
// The frame of pointer-list entry `index`.
FrameId FrameCacheCommandFrame(uint32_t index);
// The model list the draw commands index, built first when needed.
HandleRecord* const* FrameCacheGetModels(uint32_t* count);
// How often the command list was built from the whole order, and how often
// moved frames were checked without a rebuild (for tests and diagnosis).
struct FrameCacheStats {
    uint64_t fullBuilds, movesKept;
};
FrameCacheStats FrameCacheGetStats();
