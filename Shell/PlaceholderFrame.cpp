// Placeholder of the UI frame system, until it is built; its own code
// replaces this file. There are no frames: a broadcast reaches nobody, and
// the key table is checked and dropped.
#include "Shell/PlaceholderFrame.h"

#include "Base/rtl/Assert.h"

void FrameBroadcast(uint32_t code, const void*) { ASSERT((code & 0xF0000000u) == 0x10000000u); }

void FrameSetKeyTable(uint32_t count, const uint32_t* table) { ASSERT(count == 117 && table); }
