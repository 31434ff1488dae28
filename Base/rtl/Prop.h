// Context slot table: per-context state lives in slot blocks of 24 slots.
// Each module that keeps per-context state owns a fixed slot number and
// registers a creator and a destroyer for it at start-up. With no block
// current the process-wide default block stands in.
#pragma once
#include <cstdint>

enum : uint32_t {
    PROP_SLOT_COUNT = 24,
    PROP_FLAG_INTERACTIVE = 1,  // the block belongs to the interactive context
    PROP_FLAG_NO_CREATORS = 2,  // do not run the slot creators
};

struct PropBlock {
    void*    slots[PROP_SLOT_COUNT];
    uint32_t notInteractive;  // 0: the block belongs to the interactive context
};

// Current-block value that bars slot access on a thread.
#define PROP_BLOCK_BARRED (reinterpret_cast<PropBlock*>(~uintptr_t(0)))

using PropCreator = void* (*)();
using PropDestroyer = void (*)(void* value);

void       PropRegisterCreate(uint32_t slot, PropCreator creator);
void       PropRegisterDestroy(uint32_t slot, PropDestroyer destroyer);
PropBlock* PropCreate(uint32_t flags);
void       PropDestroy(PropBlock* block);
void*      PropGetSlot(uint32_t slot);
void       PropSetSlot(uint32_t slot, void* value);
int        PropIsInteractive();
// The process-wide default block (used when no block is current).
PropBlock* PropGetDefaultBlock();
