// Placeholder of the text system, until it is built; its own code replaces
// this file. It keeps the enciphered-id set it is handed.
#include "Shell/PlaceholderText.h"

#include "Base/rtl/Assert.h"

namespace {
uint32_t s_bitCount;
}

void TextSetEncryptedIds(uint32_t bitCount, const uint32_t* bits) {
    ASSERT(bits);
    ASSERT(!s_bitCount || s_bitCount == bitCount);
    s_bitCount = bitCount;
}
