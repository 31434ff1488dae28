/*
 * Builds the offset table of a packed name list and looks names up in it.
 */
#include "Engine/Services/MsPathPack.h"

void MsPathPackOffsets(const char16_t* names, Array<uint32_t>* offsets) {
    ArrayTruncate(offsets, 0);
    if (!names) return;
    uint32_t at = 0;
    while (names[at]) {
        ArrayAdd(offsets, at);
        while (names[at]) ++at;
        // Steps past the terminator: names ab and c get offsets 0 and 3.
        ++at;
    }
}

const char16_t* MsPathPackName(const char16_t* names, const Array<uint32_t>& offsets, uint32_t i) {
    if (!names || i >= offsets.count) return nullptr;
    return names + offsets.data[i];
}
