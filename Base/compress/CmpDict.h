// Dictionary coder: the compressors that turn a buffer into literals,
// matches in the data already seen and (mode 1) matches in a reference
// buffer, written as blocks with per-block prefix codes, and the block
// decoders that read them back. CmpCompress and CmpDecompress are the
// callers; they pass the bit writer or reader positioned after the mode.
#pragma once
#include <cstdint>

#include "Base/compress/CmpIo.h"

enum : uint32_t {
    CMP_WINDOW_SIZE     = 32768,
    CMP_MIN_MATCH       = 3,
    CMP_MAX_MATCH       = 258,
    CMP_MIN_REF_MATCH   = 6,
    CMP_MAX_REF_MATCH   = 261,
    CMP_LENGTH_CODES    = 29,
    CMP_LITLEN_SYMBOLS  = 285,  // mode 0
    CMP_LITLEN_SYMBOLS1 = 314,  // mode 1
    CMP_DIST_SYMBOLS    = 32,
    CMP_REFPOS_SYMBOLS  = 124,
    CMP_BIAS_MATCH      = 2,    // B1 as written
    CMP_BIAS_REF        = 5,    // B2 as written
    CMP_BLOCK_UNIT      = 4096,
    CMP_BLOCK_MAX       = 65536,
};

// Length codes: code k (0 to 28) covers the lengths kCmpLengthBase[k] + 3 +
// 0 .. 2^kCmpLengthExtra[k] - 1 (the length codes 257 to 285 of deflate, the
// base given minus 3).
extern const uint8_t kCmpLengthBase[CMP_LENGTH_CODES];
extern const uint8_t kCmpLengthExtra[CMP_LENGTH_CODES];

// Length code of x = length - 3 (0 to 255).
uint32_t CmpLenCode(uint32_t x);

// Magnitude classes 0 to 61: class c covers base(c) .. base(c) + 2^extra(c) - 1.
// Classes 0 to 29 are the deflate distance codes with the distance minus 1.
inline uint32_t CmpDistExtra(uint32_t c) { return c < 4 ? 0 : c / 2 - 1; }
inline uint32_t CmpDistBase(uint32_t c) { return c < 4 ? c : (2 + (c & 1)) << (c / 2 - 1); }
// Class of a magnitude (distance - 1 for a distance).
inline uint32_t CmpDistCode(uint32_t d) {
    if (d < 4) return d;
    uint32_t t = 31 - __builtin_clz(d);  // highest set bit, at least 2
    return 2 * t + ((d >> (t - 1)) & 1);
}
// Reference-position symbol of a delta: positive deltas even, zero and
// negative ones odd.
inline uint32_t CmpRefPosCode(int64_t delta) {
    return delta > 0 ? 2 * CmpDistCode(uint32_t(delta)) : 2 * CmpDistCode(uint32_t(-delta)) + 1;
}

void CmpDictCompressPlain(CmpBitWriter* writer, const uint8_t* input, uint32_t size);
void CmpDictCompressRef(CmpBitWriter* writer, const uint8_t* input, uint32_t size,
                        const uint8_t* reference, uint32_t referenceSize);

// Flushes a stream written into `output` (inputSize bytes of room) and
// returns its size, or stores the input there instead (and returns
// inputSize) when the stream overflowed or saves less than 4 bytes.
uint32_t CmpFinishOutput(CmpBitWriter* writer, void* output, const void* input, uint32_t inputSize);

// 1 when the output was filled, 0 on corrupt data.
int CmpDictDecompressPlain(uint8_t* output, uint32_t size, CmpBitReader* reader);
int CmpDictDecompressRef(uint8_t* output, uint32_t size, CmpBitReader* reader,
                         const uint8_t* reference, uint32_t referenceSize);

// The rolling hash: a ring of the prefix sums S(i) .. S(i + 7) of the table
// hash's words over the bytes of a buffer, for the current position i.
struct CmpRoll {
    uint32_t        sums[8];
    const uint32_t* table;  // CmpHashTable()
    const uint8_t*  data;
    uint32_t       size;
    uint32_t       position;
};
void CmpRollInit(CmpRoll* roll, const uint8_t* data, uint32_t size);
// Hash of the n bytes (n at most 7) at the current position.
inline uint32_t CmpRollWindow(const CmpRoll* roll, uint32_t n) {
    return roll->sums[(roll->position + n) & 7] - roll->sums[roll->position & 7];
}
// Moves from `position` (which must be the current one) to the next.
void CmpRollAdvance(CmpRoll* roll, uint32_t position);

// The fixed word table of the table hash.
const uint32_t* CmpHashTable();
