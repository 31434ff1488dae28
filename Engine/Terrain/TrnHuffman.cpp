/*
 * Reads canonical Huffman tables from a bit stream and decodes symbols with them. Only the number
 * of codes of each length and the symbol order are stored; the codes themselves follow by counting
 * upward. The order of calls is init, read, build a decoder, decode. A decoder points into its
 * table, so the table must stay alive and unread until the decoder is done.
 */
#include "Engine/Terrain/TrnHuffman.h"

#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"

namespace {

constexpr const char* kSource = "TrnHuffman";

// Width of one stored symbol, enough for alphabet - 1: 256 symbols take 8 bits, 257 take 9.
uint32_t SymbolBits(uint32_t alphabet) {
    uint32_t bits = 0;
    while ((alphabet - 1) >> bits) ++bits;
    return bits ? bits : 1;
}

}  // namespace

// Overwrites the pointers without freeing them, so a table in use must be destroyed first. The
// null `symbols` is what lets the first read free it unconditionally.
void TrnHuffmanInit(TrnHuffman* t, uint32_t alphabet, uint32_t maxLength) {
    ASSERT_AT(t && alphabet >= 2 && alphabet <= 0x10000 && maxLength >= 1 && maxLength <= kTrnHuffmanMaxLength,
              kSource, __LINE__);
    t->alphabet = alphabet;
    t->symbolCount = 0;
    t->maxLength = maxLength;
    t->symbols = nullptr;
    t->counts = static_cast<uint32_t*>(MemAlloc((maxLength + 1) * 4, MEM_FLAG_ZERO, kSource, __LINE__));
}

uint32_t TrnHuffmanRead(TrnHuffman* t, TrnBitStore* r, uint32_t fieldBits) {
    ASSERT_AT(t && t->counts && r && fieldBits >= 1 && fieldBits <= 31, kSource, __LINE__);
    MemFree(t->symbols);
    t->symbols = nullptr;
    t->symbolCount = 0;
    const uint32_t width = TrnBitStoreRead(r, fieldBits) + 1;
    if (width > 31) return 0;
    // The canonical codes of length L run from `code` upward and must stay
    // below 2^L; `space` is what is left of the code space at that length.
    uint64_t total = 0, space = 1;
    t->counts[0] = 0;
    for (uint32_t len = 1; len <= t->maxLength; ++len) {
        const uint32_t n = TrnBitStoreRead(r, width);
        t->counts[len] = n;
        total += n;
        space *= 2;
        // With counts 1, 1, 2 for lengths 1..3 the space left goes 1, 1, 0, and a code of length 4
        // would then be refused. Unused space is accepted. After a failure the counts may be
        // partly filled, so no decoder may be built from them.
        if (n > space) return 0;
        space -= n;
    }
    if (TrnBitStoreExhausted(r)) return 0;
    if (total > t->alphabet) return 0;
    t->symbolCount = uint32_t(total);
    if (!total) return 1;
    t->symbols = static_cast<uint32_t*>(MemAlloc(t->symbolCount * 4, 0, kSource, __LINE__));
    const uint32_t bits = SymbolBits(t->alphabet);
    uint8_t* seen = static_cast<uint8_t*>(MemAlloc(t->alphabet, MEM_FLAG_ZERO, kSource, __LINE__));
    uint32_t ok = 1;
    for (uint32_t k = 0; k < t->symbolCount && ok; ++k) {
        const uint32_t s = TrnBitStoreRead(r, bits);
        // The range test comes first because it guards the index into `seen`.
        if (s >= t->alphabet || seen[s]) ok = 0;
        else seen[s] = 1;
        t->symbols[k] = s;
    }
    MemFree(seen);
    if (!ok) {
        MemFree(t->symbols);
        t->symbols = nullptr;
        t->symbolCount = 0;
    }
    return ok;
}

void TrnHuffmanBuildDecoder(TrnHuffmanDecoder* d, const TrnHuffman* t) {
    ASSERT_AT(d && t && t->counts, kSource, __LINE__);
    d->table = t;
    d->codes = t->symbolCount
                   ? static_cast<TrnHuffmanCode*>(MemAlloc(t->symbolCount * sizeof(TrnHuffmanCode), 0, kSource, __LINE__))
                   : nullptr;
    std::memset(d->lookupLength, 0, sizeof d->lookupLength);
    std::memset(d->lookupSymbol, 0, sizeof d->lookupSymbol);
    uint32_t code = 0, index = 0;
    for (uint32_t len = 1; len <= t->maxLength; ++len) {
        d->firstIndex[len] = index;
        d->firstCode[len] = code;
        d->lastCode[len] = t->counts[len] ? int64_t(code + t->counts[len] - 1) : -1;
        for (uint32_t k = 0; k < t->counts[len]; ++k, ++index, ++code) {
            ASSERT_AT(index < t->symbolCount && code < (1u << len), kSource, __LINE__);
            d->codes[index] = {t->symbols[index], code, len};
            if (len <= 8) {
                // A short code owns every byte that begins with it: code 2 of length 2 has span 64
                // and fills entries 128..191.
                const uint32_t span = 1u << (8 - len);
                for (uint32_t e = code * span; e < (code + 1) * span; ++e) {
                    d->lookupSymbol[e] = uint16_t(t->symbols[index]);
                    d->lookupLength[e] = uint8_t(len);
                }
            }
        }
        // Moving to the next length appends a zero bit. With counts 1, 1, 2 the codes are 0, 10,
        // 110 and 111.
        code *= 2;
    }
}

uint32_t TrnHuffmanDecode(const TrnHuffmanDecoder* d, TrnBitStore* r) {
    const uint32_t top = r->window >> 24;
    if (const uint32_t len = d->lookupLength[top]) {
        TrnBitStoreSkip(r, len);
        return d->lookupSymbol[top];
    }
    // A lookup length of 0 means that no code of up to 8 bits matches, so these 8 bits start a
    // longer code and the rest is read singly.
    TrnBitStoreSkip(r, 8);
    uint32_t code = top;
    const TrnHuffman* t = d->table;
    for (uint32_t len = 9; len <= t->maxLength; ++len) {
        code = code * 2 + TrnBitStoreRead(r, 1);
        // The -1 test must come first, since -1 converted to uint64_t would pass as a huge upper
        // bound. If no length matches, the result is 0, which looks the same as symbol 0.
        if (d->lastCode[len] != -1 && code <= uint64_t(d->lastCode[len]) && code >= d->firstCode[len])
            return t->symbols[d->firstIndex[len] + code - d->firstCode[len]];
    }
    return 0;
}

void TrnHuffmanDecoderDestroy(TrnHuffmanDecoder* d) {
    MemFree(d->codes);
    d->codes = nullptr;
    d->table = nullptr;
}

void TrnHuffmanDestroy(TrnHuffman* t) {
    MemFree(t->symbols);
    MemFree(t->counts);
    t->symbols = nullptr;
    t->counts = nullptr;
    t->symbolCount = 0;
}
