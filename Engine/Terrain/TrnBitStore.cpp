/*
 * Keeps the next 32 bits of a byte range left-aligned in a window, so a peek is a single shift. A
 * skip shifts the window, fills its low end from the reserve, and loads another word only when the
 * reserve runs short. Alignment and byte counts are worked out backwards from the bits still
 * unconsumed.
 */
#include "Engine/Terrain/TrnBitStore.h"

#include "Base/rtl/AssertAt.h"

namespace {

constexpr const char* kSource = "TrnBitStore";

// Up to three bytes from bit 31 downward.
uint32_t LoadTail(const uint8_t* p, uint32_t count) {
    uint32_t word = 0;
    for (uint32_t k = 0; k < count; ++k) word |= uint32_t(p[k]) << (24 - 8 * k);
    return word;
}

uint32_t LoadWord(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace

void TrnBitStoreInit(TrnBitStore* r, const uint8_t* begin, const uint8_t* end) {
    ASSERT_AT(r && begin <= end, kSource, __LINE__);
    r->begin = begin;
    r->end = end;
    r->next = begin;
    r->reserve = 0;
    r->reserveBits = 0;
    const uint32_t avail = uint32_t(end - begin);
    if (avail >= 4) {
        r->window = LoadWord(begin);
        r->validBits = 32;
        r->next = begin + 4;
    } else {
        r->window = LoadTail(begin, avail);
        r->validBits = 8 * avail;
        r->next = end;
    }
}

uint32_t TrnBitStorePeek(const TrnBitStore* r, uint32_t n) {
    ASSERT_AT(n >= 1 && n <= 31, kSource, __LINE__);
    return r->window >> (32 - n);
}

void TrnBitStoreSkip(TrnBitStore* r, uint32_t n) {
    ASSERT_AT(n <= 31, kSource, __LINE__);
    // Without this exit the shift by 32 - n would be a shift by 32, which is undefined for a
    // 32-bit value.
    if (n == 0) return;
    r->window = (r->window << n) | (r->reserve >> (32 - n));
    r->validBits = r->validBits > n ? r->validBits - n : 0;
    if (r->reserveBits >= int32_t(n)) {
        r->reserve <<= n;
        r->reserveBits -= int32_t(n);
        r->validBits += n;
        return;
    }
    const uint32_t had = uint32_t(r->reserveBits);
    // With n = 10 and 4 bits in reserve, k is 6: the new word's top 6 bits complete the window and
    // the other 26 become the reserve.
    const uint32_t k = n - had;  // 1..31 bits still missing from the window
    const uint32_t left = uint32_t(r->end - r->next);
    if (left >= 4) {
        const uint32_t word = LoadWord(r->next);
        r->window |= word >> (32 - k);
        r->reserve = word << k;
        r->reserveBits = int32_t(32 - k);
        r->validBits += n;
        r->next += 4;
    } else if (left == 0) {
        r->reserve = 0;
        r->validBits += had;
        r->reserveBits = 0;
    } else {
        const uint32_t word = LoadTail(r->next, left), bits = 8 * left;
        r->next = r->end;
        r->window |= word >> (32 - k);
        r->reserve = word << k;
        // A tail of 8 bits may be shorter than k, so only bits really present are counted.
        r->validBits += had + (bits < k ? bits : k);
        r->reserveBits = bits > k ? int32_t(bits - k) : 0;
    }
}

uint32_t TrnBitStoreRead(TrnBitStore* r, uint32_t n) {
    const uint32_t v = TrnBitStorePeek(r, n);
    TrnBitStoreSkip(r, n);
    return v;
}

void TrnBitStoreAlign(TrnBitStore* r) {
    // Loads are whole bytes, so the unconsumed count modulo 8 is the distance to the next
    // boundary: 3 bits read of 32 leave 29, and 5 are skipped.
    if (r->validBits) TrnBitStoreSkip(r, (r->validBits + uint32_t(r->reserveBits)) % 8);
}

uint32_t TrnBitStoreBytesUsed(const TrnBitStore* r) {
    return uint32_t(((r->next - r->begin) * 8 - r->validBits - r->reserveBits + 7) / 8);
}
