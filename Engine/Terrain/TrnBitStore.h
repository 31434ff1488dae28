// The terrain codecs' bit reader: most significant bit first, refilled 32
// bits at a time from big-endian words. Bits past the end of the input read
// as 0; the reader is exhausted when no unconsumed stream bit is left.
#pragma once
#include <cstdint>

struct TrnBitStore {
    const uint8_t* next;
    const uint8_t* begin;
    const uint8_t* end;
    uint32_t       validBits;    // unconsumed stream bits in the window (0..32)
    int32_t        reserveBits;  // stream bits in the reserve (0..32)
    uint32_t       window;       // bit 31 is the next bit
    uint32_t       reserve;      // the bits after the window, left-aligned
};

void     TrnBitStoreInit(TrnBitStore* r, const uint8_t* begin, const uint8_t* end);
uint32_t TrnBitStorePeek(const TrnBitStore* r, uint32_t n);  // 1 <= n <= 31
void     TrnBitStoreSkip(TrnBitStore* r, uint32_t n);        // 0 <= n <= 31
uint32_t TrnBitStoreRead(TrnBitStore* r, uint32_t n);        // 1 <= n <= 31
// Skips to the next whole byte from the start; an exhausted reader stays.
void     TrnBitStoreAlign(TrnBitStore* r);
// Whole bytes consumed since the start, rounded up.
uint32_t TrnBitStoreBytesUsed(const TrnBitStore* r);
inline bool TrnBitStoreExhausted(const TrnBitStore* r) { return r->validBits == 0; }
