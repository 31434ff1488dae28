// CRC-32, eight bytes per loop pass.
//
// The byte-wise table t0 is the standard one; t1 to t7 extend it so that one
// pass folds eight bytes at once (t_k[b] is the CRC state of byte b followed
// by k zero bytes). The result is identical to the byte-at-a-time form.
#include "Base/rtl/Crc.h"

#include <cstring>

#include "Base/rtl/Assert.h"

namespace {

struct CrcTables {
    uint32_t t[8][256];
    constexpr CrcTables() : t{} {
        for (uint32_t b = 0; b < 256; ++b) {
            uint32_t c = b;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][b] = c;
        }
        for (uint32_t b = 0; b < 256; ++b)
            for (int k = 1; k < 8; ++k) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
    }
};
constexpr CrcTables kCrc;

}  // namespace

uint32_t CrcCompute(uint32_t previous, const void* data, uint32_t length) {
    if (!data && length) EdAssertFail("data", "Crc", 133);
    auto*    p   = static_cast<const uint8_t*>(data);
    uint32_t crc = ~previous;
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    while (length >= 8) {
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= crc;
        crc = kCrc.t[7][lo & 0xFF] ^ kCrc.t[6][(lo >> 8) & 0xFF] ^ kCrc.t[5][(lo >> 16) & 0xFF] ^
              kCrc.t[4][lo >> 24] ^ kCrc.t[3][hi & 0xFF] ^ kCrc.t[2][(hi >> 8) & 0xFF] ^
              kCrc.t[1][(hi >> 16) & 0xFF] ^ kCrc.t[0][hi >> 24];
        p += 8;
        length -= 8;
    }
    while (length--) crc = kCrc.t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
