// The stages a map file's data pass through: the editor's source form, the
// compact form distributed to clients, and the expanded form the client
// computes once from it. The stage is also the high nibble of every chunk id.
#pragma once
#include <cstdint>

enum MapStage : uint32_t {
    MAP_STAGE_RAW      = 0,
    MAP_STAGE_STRIPPED = 1,
    MAP_STAGE_BLOATED  = 2,
    MAP_STAGES         = 3,
};
