// Placeholder for the post-processing render targets until post-processing
// draws into targets of its own: no target exists, so every number answers
// none, unless a test stands a texture in for one.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"

// The texture of target `number`, not duplicated; none when it does not exist.
Handle PostProcGetTarget(uint32_t number);
// For tests: the texture standing for target `number` (none to clear); the
// caller keeps it alive while it stands.
void PostProcSetTargetForTest(uint32_t number, Handle texture);
