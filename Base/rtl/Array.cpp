// Shared bodies of the growable array: the growth rule, buffer moves and the
// bit-set operations.
#include "Base/rtl/Array.h"

#include <cstring>

#include "Base/rtl/Mem.h"

// Below the step the capacity at least doubles; above it, growth is by whole steps, unless the
// request is at least twice the capacity and is taken exactly. With step 64, capacity 100 and
// request 101 give 164, while capacity 200 and request 300 give 320.
uint32_t ArrayCalcAlloc(uint32_t requested, uint32_t capacity, uint32_t& step) {
    uint32_t n = requested, c = capacity;
    if (c == 0) return n;
    uint32_t twice = 2 * c;
    if (n >= (twice > step ? twice : step)) return n;
    if (n < step) return n > twice ? n : twice;
    if (c + step <= n) return (n + step - 1) / step * step;
    // The doubled step goes back to the array, so later growth uses it too: step 64, capacity 1024
    // and request 1025 give step 128 and capacity 1152.
    if (n >= 16 * step) step *= 2;
    return c + step;
}

// When the block can't grow in place, the old one is not freed here, because ArrayRealloc still
// copies the kept elements out of it.
void* ArrayAllocBuffer(void* oldBuffer, uint32_t bytes) {
    if (bytes == 0) return nullptr;
    if (oldBuffer) {
        if (void* p = MemRealloc(oldBuffer, bytes, MEM_FLAG_INPLACE, "Array", 88)) return p;
    }
    return MemAlloc(bytes, 0, "Array", 88);
}

void ArrayReallocRaw(void** buffer, uint32_t bytes) {
    if (bytes == 0) {
        if (*buffer) MemFree(*buffer);
        *buffer = nullptr;
        return;
    }
    *buffer = MemRealloc(*buffer, bytes, 0, "Array", 292);
}

void ArrayCopyElements(void* dst, const void* src, uint32_t bytes) {
    auto d = reinterpret_cast<uintptr_t>(dst), s = reinterpret_cast<uintptr_t>(src);
    // Ranges that merely touch pass, as do empty ones; memcpy is undefined on overlap.
    ASSERT_AT(d + bytes <= s || s + bytes <= d, "Array", 369);
    memcpy(dst, src, bytes);
}

// ---------------------------------------------------------------- bit set
namespace {
void DropTrailingZeros(BitSet* set) {
    uint32_t n = set->count;
    while (n && set->data[n - 1] == 0) --n;
    set->count = n;
}
}  // namespace

void ArraySetBits(BitSet* set, const void* bytes, uint32_t size) {
    uint32_t words = (size + 3) / 4;
    ArrayAdjustSizeChunked(set, words, words);
    ASSERT_AT(uint64_t(set->count) * 4 >= size, "Array", 132);
    if (words) {
        // The resize leaves new words uninitialised, and a size such as 5 fills only one byte of
        // the second word, so that word is cleared first.
        set->data[words - 1] = 0;
        memcpy(set->data, bytes, size);
    }
    DropTrailingZeros(set);
}

void ArrayBitsOr(BitSet* set, const BitSet& other) {
    if (other.count > set->count) ArrayGrowTo4(set, other.count, true);
    for (uint32_t i = 0; i < other.count; ++i) set->data[i] |= other.data[i];
    DropTrailingZeros(set);
}

// The mask applies to the start word alone. To resume after bit 37, pass word 1 and mask
// 0xFFFFFFC0.
int32_t ArrayFindSetBit(const BitSet* set, uint32_t startWord, uint32_t firstWordMask) {
    for (uint32_t w = startWord; w < set->count; ++w) {
        uint32_t v = set->data[w];
        if (w == startWord) v &= firstWordMask;
        if (v) return int32_t(w * 32 + uint32_t(__builtin_ctz(v)));
    }
    return -1;
}

// Unlike ArrayFindSetBit this always finds a bit: with the single word 0xFFFFFFFF and a full mask
// the answer is 32.
int32_t ArrayFindClearBit(const BitSet* set, uint32_t startWord, uint32_t firstWordMask) {
    // Words past the count are all clear.
    for (uint32_t w = startWord;; ++w) {
        uint32_t v = w < set->count ? ~set->data[w] : 0xFFFFFFFFu;
        if (w == startWord) v &= firstWordMask;
        if (v) return int32_t(w * 32 + uint32_t(__builtin_ctz(v)));
    }
}

void ArraySetBitField(BitSet* set, uint32_t bitPos, uint32_t nBits, uint32_t value) {
    ASSERT_AT(nBits >= 1 && nBits <= 32, "Array", 197);
    ASSERT_AT(nBits == 32 || (value >> nBits) == 0, "Array", 198);
    uint32_t word = bitPos / 32, shift = bitPos % 32;
    uint32_t lastWord = (bitPos + nBits - 1) / 32;
    // A zero value needs no growth, since absent words already read as zero; the loop then clears
    // only words that exist.
    if (value) ArrayGrowTo4(set, lastWord + 1, true);
    uint64_t mask = ((nBits == 32) ? 0xFFFFFFFFull : ((1ull << nBits) - 1)) << shift;
    uint64_t bits = uint64_t(value) << shift;
    // A field may straddle two words: 4 bits of value 11 at position 30 put binary 11 atop word 0
    // and binary 10 at the bottom of word 1.
    for (uint32_t w = word; w <= lastWord && w < set->count; ++w) {
        uint32_t m = uint32_t(mask >> ((w - word) * 32));
        uint32_t b = uint32_t(bits >> ((w - word) * 32));
        set->data[w] = (set->data[w] & ~m) | b;
    }
    DropTrailingZeros(set);
}

// Two neighbouring words form a 64-bit window, enough for the largest shift plus width, 31 + 32
// bits.
uint32_t ArrayGetBitField(const BitSet* set, uint32_t bitPos, uint32_t nBits) {
    ASSERT_AT(nBits >= 1 && nBits <= 32, "Array", 220);
    uint32_t word = bitPos / 32, shift = bitPos % 32;
    uint64_t v = 0;
    if (word < set->count) v = set->data[word];
    if (word + 1 < set->count) v |= uint64_t(set->data[word + 1]) << 32;
    v >>= shift;
    return nBits == 32 ? uint32_t(v) : uint32_t(v & ((1ull << nBits) - 1));
}
