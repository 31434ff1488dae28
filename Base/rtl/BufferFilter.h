// Runs a buffer through consecutive transform procedures of a table (for
// example one upgrade step per stored version of a record).
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

// Appends its result to `output` (empty on entry); non-zero on success.
using BufferFilterProc = int (*)(uint32_t size, const uint8_t* data, void* context, Array<uint8_t>* output);

// Applies table[first] .. table[end - 1], stopping at a null entry or a failing
// procedure, and leaves the last good result in `output`. Returns the index
// of the first procedure not applied.
uint32_t BufferFilterChain(uint32_t size, const uint8_t* data, uint32_t first, uint32_t end,
                           const BufferFilterProc* table, void* context, Array<uint8_t>* output);
