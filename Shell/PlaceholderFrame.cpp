// Placeholder of the UI frame system, until it is built; its own code
// replaces this file. There are no frames: a broadcast reaches at most the
// one listener standing in for them, and the key table is checked and
// dropped.
#include "Shell/PlaceholderFrame.h"

#include "Base/rtl/Assert.h"

namespace {
void (*s_listener)(uint32_t, const void*);
}

void FrameBroadcast(uint32_t code, const void* payload) {
    ASSERT((code & 0xF0000000u) == 0x10000000u);
    if (s_listener) s_listener(code, payload);
}

void FrameSetKeyTable(uint32_t count, const uint32_t* table) { ASSERT(count == 117 && table); }

void FrameSetBroadcastListener(void (*listener)(uint32_t, const void*)) { s_listener = listener; }
