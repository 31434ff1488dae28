// Name lists of map chunks: NUL-terminated wide names one after the other,
// ended by an empty name. A layer addresses a name by its index.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

// Replaces `offsets` with the offset in characters of each name of the list
// (none for a null list). Name index i is valid when i < offsets.count.
void MsPathPackOffsets(const char16_t* names, Array<uint32_t>* offsets);
// The name of index i, or null when the index is not valid.
const char16_t* MsPathPackName(const char16_t* names, const Array<uint32_t>& offsets, uint32_t i);
