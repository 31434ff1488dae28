// Context slot table.
#include "Base/rtl/Prop.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"

#include <cstring>

namespace {

// Keeps per-context state in blocks of slots, with one table of creators and one of destroyers
// shared by all blocks. PropCreate runs the creators in ascending slot order and PropDestroy the
// destroyers in descending order, so a slot's value can rely on lower slots while it is made and
// torn down. Slot access goes to the block ExeGetContext returns, or to s_defaultBlock when that
// is null.
const char kSource[] = "Prop";

// Zero before any constructor runs, so static constructors in other files may register in any
// order.
PropCreator   s_creators[PROP_SLOT_COUNT];
PropDestroyer s_destroyers[PROP_SLOT_COUNT];
// Zero at load: interactive, all slots empty.
PropBlock s_defaultBlock;

// The block slot access uses on this thread: the current one, else the default.
PropBlock* PropEffective() {
    PropBlock* block = ExeGetContext();
    return block ? block : &s_defaultBlock;
}

// Tears down the default block's slots at static destruction.
struct PropExit {
    ~PropExit() {
        PropBlock* current = ExeGetContext();
        if (current && current != &s_defaultBlock)
            EdAssertFail("current == nullptr || current == &defaultBlock", kSource, 62);
        for (int slot = PROP_SLOT_COUNT - 1; slot >= 0; --slot) {
            if (s_destroyers[slot] && s_defaultBlock.slots[slot]) {
                PropDestroyer destroyer = s_destroyers[slot];
                // Cleared before the call, so this destroyer cannot be run again for the slot.
                s_destroyers[slot] = nullptr;
                destroyer(s_defaultBlock.slots[slot]);
            }
        }
    }
} s_exit;

}  // namespace

void PropRegisterCreate(uint32_t slot, PropCreator creator) {
    s_creators[slot] = creator;
}

void PropRegisterDestroy(uint32_t slot, PropDestroyer destroyer) {
    s_destroyers[slot] = destroyer;
}

PropBlock* PropCreate(uint32_t flags) {
    auto* block = static_cast<PropBlock*>(MemAlloc(sizeof(PropBlock), MEM_FLAG_ZERO, kSource, 90));
    block->notInteractive = 1 - (flags & PROP_FLAG_INTERACTIVE);
    PropBlock* previous = ExeGetContext();
    // Creators that use the slot functions must reach the new block, not the caller's.
    ExeSetContext(block);
    if (!(flags & PROP_FLAG_NO_CREATORS)) {
        for (uint32_t slot = 0; slot < PROP_SLOT_COUNT; ++slot) {
            if (s_creators[slot])
                block->slots[slot] = s_creators[slot]();
        }
    }
    ExeSetContext(previous);
    return block;
}

void PropDestroy(PropBlock* block) {
    PropBlock* previous = ExeGetContext();
    ExeSetContext(block);
    for (int slot = PROP_SLOT_COUNT - 1; slot >= 0; --slot) {
        if (s_destroyers[slot] && block->slots[slot])
            s_destroyers[slot](block->slots[slot]);
    }
    // Restoring a block that is about to be freed would leave a dangling current block.
    ExeSetContext(previous == block ? nullptr : previous);
    // True only if the default block was passed, which is static storage and must not reach
    // MemFree.
    if (PropEffective() == block)
        EdAssertFail("block != current", kSource, 129);
    MemFree(block);
}

void* PropGetSlot(uint32_t slot) {
    PropBlock* block = ExeGetContext();
    if (block == PROP_BLOCK_BARRED)
        return nullptr;
    return (block ? block : &s_defaultBlock)->slots[slot];
}

void PropSetSlot(uint32_t slot, void* value) {
    PropBlock* block = ExeGetContext();
    if (block == PROP_BLOCK_BARRED)
        EdAssertFail("current != barred", kSource, 177);
    (block ? block : &s_defaultBlock)->slots[slot] = value;
}

int PropIsInteractive() {
    PropBlock* block = ExeGetContext();
    if (block == PROP_BLOCK_BARRED)
        return 0;
    return (block ? block : &s_defaultBlock)->notInteractive == 0;
}

PropBlock* PropGetDefaultBlock() {
    return &s_defaultBlock;
}
