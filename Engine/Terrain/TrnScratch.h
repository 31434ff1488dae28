// The terrain's shared scratch: four process-wide spaces, each a pool of
// fixed 16376-byte blocks, from which the drawn-mesh altitude query and the
// line queries take the blocks of their work stacks. A query creates the
// spaces it uses, takes and gives back blocks while it walks, and destroys
// the spaces when done, which frees every block at once. Creating a space
// that exists, getting or destroying one that does not, and an index above
// 3 are caller errors. Interactive thread only; not locked.
#pragma once
#include <cstdint>

constexpr uint32_t TRN_SCRATCH_SPACES = 4;
constexpr uint32_t TRN_SCRATCH_BLOCK_SIZE = 16376;

struct TrnScratch;

void        TrnScratchCreate(uint32_t index);
TrnScratch* TrnScratchGet(uint32_t index);
void        TrnScratchDestroy(uint32_t index);

// A block of TRN_SCRATCH_BLOCK_SIZE bytes (pointer-aligned, contents
// undefined), valid until it is given back or its space is destroyed.
void*       TrnScratchTake(TrnScratch* space);
void        TrnScratchGive(TrnScratch* space, void* block);
