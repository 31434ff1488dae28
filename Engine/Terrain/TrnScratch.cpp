/*
 * Hands out blocks from a static array of pools, with a live flag on each slot that holds callers
 * to the order create, get, take or give, destroy.
 */
#include "Engine/Terrain/TrnScratch.h"

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/List.h"

namespace {

constexpr const char* kSource = "TrnScratch";

}  // namespace

struct TrnScratch {
    Pool blocks;
    bool live = false;
};

namespace {

TrnScratch s_spaces[TRN_SCRATCH_SPACES];

}  // namespace

void TrnScratchCreate(uint32_t index) {
    ASSERT_AT(index < TRN_SCRATCH_SPACES, kSource, __LINE__);
    TrnScratch& s = s_spaces[index];
    ASSERT_AT(!s.live, kSource, __LINE__);
    // A slot is used again after a destroy, so its pool restarts from the default state.
    s.blocks = Pool{};
    s.live = true;
}

TrnScratch* TrnScratchGet(uint32_t index) {
    ASSERT_AT(index < TRN_SCRATCH_SPACES, kSource, __LINE__);
    TrnScratch& s = s_spaces[index];
    ASSERT_AT(s.live, kSource, __LINE__);
    return &s;
}

void TrnScratchDestroy(uint32_t index) {
    // The range and liveness checks come from TrnScratchGet, so destroying a space twice asserts
    // there.
    TrnScratch* s = TrnScratchGet(index);
    PoolDestroy(&s->blocks);
    s->live = false;
}

void* TrnScratchTake(TrnScratch* space) {
    ASSERT_AT(space && space->live, kSource, __LINE__);
    return PoolAlloc(&space->blocks, TRN_SCRATCH_BLOCK_SIZE, kSource);
}

void TrnScratchGive(TrnScratch* space, void* block) {
    ASSERT_AT(space && space->live && block, kSource, __LINE__);
    PoolFree(&space->blocks, block);
}
