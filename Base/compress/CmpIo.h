// The compressor's public interface and its bit stream.
//
// CmpCompress turns a buffer into the system's compressed form, CmpDecompress
// turns it back. Neither the compressed size, the uncompressed size nor the
// identity of a reference buffer is stored in the stream: the caller keeps
// them beside it. A result exactly as long as its input is a raw copy; a
// compressed result is always at least 4 bytes shorter than its input.
//
// The bit stream (CmpBitStream): bits are written most significant first into
// 32-bit words that are stored little-endian; fields run on across word
// boundaries. The writer stores each full word and drops a word that would
// pass the end of its output; the reader keeps a 32-bit window on the next
// bits and yields zero bits once the input words are exhausted (input bytes
// after the last whole word are ignored).
#pragma once
#include <cstdint>
#include <cstring>

#include "Base/rtl/Assert.h"

// Compresses input (inputSize bytes) into output, which must hold at least
// inputSize bytes; *outSize receives the stored size. With a reference whose
// size is within a factor of two of the input's, matches may also copy from
// the reference (mode 1); otherwise the reference is ignored (mode 0). Pass
// null and 0 when there is none. reserved must be 0.
void CmpCompress(void* output, uint32_t* outSize, const void* input, uint32_t inputSize,
                 const void* reference, uint32_t referenceSize, uint32_t reserved);

// Decompresses exactly outputSize bytes. Returns 1 on success and 0 on corrupt
// data (logged as "CmpDecompress(): corrupt data"); the output then holds
// whatever had been decoded and must be discarded. An input as long as the
// output is a raw copy. reference is the buffer the data were compressed
// against, or null with size 0.
int CmpDecompress(void* output, uint32_t outputSize, const void* input, uint32_t inputSize,
                  const void* reference, uint32_t referenceSize);

// Little-endian 32-bit words, whatever the alignment (the target is
// little-endian, so a plain load is the stored order).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
inline uint32_t CmpLoadWord(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void CmpStoreWord(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Word bit writer.
struct CmpBitWriter {
    uint8_t* next;      // where the next full word goes
    uint8_t* end;       // words at or past this address are dropped
    uint32_t freeBits;  // free low bits of the pending word, 1 to 32
    uint32_t pending;   // the word being filled, from the top
    uint8_t* start;
    bool     overflow;  // a word was dropped
};

// end is out + bytes rounded down to a multiple of 4.
inline void CmpBitWriterInit(CmpBitWriter* w, void* out, uint32_t bytes) {
    w->start    = static_cast<uint8_t*>(out);
    w->next     = w->start;
    w->end      = w->start + (bytes & ~3u);
    w->freeBits = 32;
    w->pending  = 0;
    w->overflow = false;
}

inline void CmpBitWriterStoreWord(CmpBitWriter* w, uint32_t word) {
    if (w->next < w->end) {
        CmpStoreWord(w->next, word);
        w->next += 4;
    } else {
        w->overflow = true;
    }
}

// Appends the low `bits` bits of value (0 to 31 bits; value must fit).
inline void CmpBitWriterPut(CmpBitWriter* w, uint32_t value, uint32_t bits) {
    ASSERT(bits <= 31);
    ASSERT(bits == 0 ? value == 0 : (value >> bits) == 0);
    if (bits == 0) return;
    if (bits < w->freeBits) {
        w->freeBits -= bits;
        w->pending |= value << w->freeBits;
    } else {
        uint32_t rest = bits - w->freeBits;  // bits that go to the next word, 0 to 30
        CmpBitWriterStoreWord(w, w->pending | (value >> rest));
        w->pending  = rest ? value << (32 - rest) : 0;
        w->freeBits = 32 - rest;
    }
}

// Stores a partly filled pending word as a whole word (zero padded).
inline void CmpBitWriterFlush(CmpBitWriter* w) {
    if (w->freeBits != 32) {
        CmpBitWriterStoreWord(w, w->pending);
        w->pending  = 0;
        w->freeBits = 32;
    }
}

// Bytes stored so far (whole words only).
inline uint32_t CmpBitWriterBytes(const CmpBitWriter* w) { return uint32_t(w->next - w->start); }

// Word bit reader. `bits` holds the next `count` bits of the stream from its
// most significant bit on (count is at least 32 after every operation), so
// the window is its top 32 bits; the bits below `count` are zero.
struct CmpBitReader {
    const uint8_t* next;  // the next word to load
    const uint8_t* end;   // end of the last whole word
    uint64_t       bits;
    uint32_t       count;
};

inline void CmpBitReaderRefill(CmpBitReader* r) {
    while (r->count <= 32) {
        uint32_t word = 0;
        if (r->next < r->end) {
            word = CmpLoadWord(r->next);
            r->next += 4;
        }
        r->bits |= uint64_t(word) << (32 - r->count);
        r->count += 32;
    }
}

// Primes the reader with the first words of the input.
inline void CmpBitReaderInit(CmpBitReader* r, const void* in, uint32_t bytes) {
    r->next  = static_cast<const uint8_t*>(in);
    r->end   = r->next + (bytes & ~3u);
    r->bits  = 0;
    r->count = 0;
    CmpBitReaderRefill(r);
}

// The next 32 bits of the stream.
inline uint32_t CmpBitReaderWindow(const CmpBitReader* r) { return uint32_t(r->bits >> 32); }

// Drops `bits` bits (0 to 32).
inline void CmpBitReaderConsume(CmpBitReader* r, uint32_t bits) {
    r->bits <<= bits;
    r->count -= bits;
    CmpBitReaderRefill(r);
}

// Reads a field of `bits` bits (0 to 31).
inline uint32_t CmpBitReaderGet(CmpBitReader* r, uint32_t bits) {
    ASSERT(bits <= 31);
    if (bits == 0) return 0;
    uint32_t v = CmpBitReaderWindow(r) >> (32 - bits);
    CmpBitReaderConsume(r, bits);
    return v;
}
