/*
 * Computes the common reflected CRC-32 a byte at a time from a table filled on first use; start
 * with previous 0 and pass each result back in to continue over further blocks.
 */
#include "Base/Exe/PlaceholderArchive.h"


uint32_t PhArcCrc(uint32_t previous, const void* data, uint32_t length) {
    static uint32_t table[256];
    if (!table[1]) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    }
    uint32_t c = ~previous;
    auto* p = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < length; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}
