// Canonical prefix codes of the compressed format: building a code from
// symbol frequencies, writing its table of code lengths into the stream,
// reading a table back and decoding symbols with it.
//
// Codes follow from the lengths alone: for each length from 0 to 31 the
// symbols of that length get, in increasing symbol order, the codes c, c - 1,
// c - 2, ... of a counter c that starts at 0 and becomes 2c + 1 before the
// next length. So the shortest codes are the numerically largest. A single
// used symbol gets length 0: its code is empty and decoding it reads no bit.
#pragma once
#include <cstdint>

#include "Base/compress/CmpIo.h"

enum : uint32_t {
    CMP_HUFF_MAX_LENGTH  = 31,
    CMP_HUFF_MAX_SYMBOLS = 65535,
};

struct CmpHuffEntry {
    uint32_t length;
    uint32_t code;
};

// Encoder code: one entry per symbol of the trimmed alphabet (1 + the highest
// used symbol); entries of unused symbols have length 0 and are never written.
struct CmpHuffCode {
    CmpHuffEntry* entries  = nullptr;
    uint32_t      count    = 0;
    uint32_t      capacity = 0;
};

// Builds the code for `frequencies` (alphabetSize counters) into `code`; when
// a writer is given, writes the code's table first.
void CmpHuffBuildCode(CmpHuffCode* code, uint32_t alphabetSize, const uint32_t* frequencies,
                      CmpBitWriter* writer);
// Constructs an empty code and builds it.
void CmpHuffInitCode(CmpHuffCode* code, uint32_t alphabetSize, const uint32_t* frequencies,
                     CmpBitWriter* writer);
void CmpHuffFreeCode(CmpHuffCode* code);

inline void CmpHuffWriteSymbol(const CmpHuffCode* code, CmpBitWriter* writer, uint32_t symbol) {
    ASSERT(symbol < code->count);
    const CmpHuffEntry& e = code->entries[symbol];
    ASSERT(e.length <= CMP_HUFF_MAX_LENGTH);
    CmpBitWriterPut(writer, e.code, e.length);
}

// Steps of CmpHuffBuildCode.
// Orders symbols 0 to n - 1 by frequency, highest first, ties by symbol,
// lowest first; returns the number of used symbols (which come first).
uint32_t CmpHuffSortSymbols(uint32_t n, const uint32_t* frequencies, uint32_t* order);
// Code lengths for the m used symbols of `order`: counts[l] receives the
// number of codes of length l (0 to 31).
void CmpHuffLengthCounts(uint32_t m, const uint32_t* order, const uint32_t* frequencies,
                         uint32_t counts[CMP_HUFF_MAX_LENGTH + 1]);
// Writes the table of n code lengths.
void CmpHuffWriteTable(CmpBitWriter* writer, uint32_t n, const uint8_t* lengths);
// Canonical codes from lengths (the rule above, lengths 1 to 31; a single
// symbol of length 0 gets code 0). Returns 0 when the lengths over-fill the
// code space.
int CmpHuffAssignCodes(uint32_t n, const uint8_t* lengths, uint32_t* codes);

// Decoder. Codes of up to CMP_HUFF_PRIMARY_BITS bits are found with one
// lookup of the window's top bits; longer ones through the long-code records.
enum : uint32_t { CMP_HUFF_PRIMARY_BITS = 11 };
struct CmpHuffPrimary {
    int16_t  length;  // 0 to CMP_HUFF_PRIMARY_BITS; -1 when the entry begins a longer code
    uint16_t symbol;  // for a long entry: the first long-code record to try
};
struct CmpHuffLongRecord {
    uint32_t code;    // last (smallest) code of this length, left-aligned
    uint32_t index;   // index of that code's symbol in the long-symbol list
    uint32_t length;  // CMP_HUFF_PRIMARY_BITS + 1 to 31
};
struct CmpHuffDecoder {
    CmpHuffPrimary    primary[1u << CMP_HUFF_PRIMARY_BITS];
    CmpHuffLongRecord records[uint32_t(CMP_HUFF_MAX_LENGTH) - CMP_HUFF_PRIMARY_BITS];
    uint32_t          recordCount;
    uint32_t*         longSymbols;  // by increasing length, then symbol
    uint32_t          longCount;
    bool              single;       // one symbol with the empty code
};

// Zeroes the tables and frees the long-symbol list; an empty decoder decodes
// nothing (every lookup fails).
void CmpHuffClear(CmpHuffDecoder* decoder);
// Reads one table. Returns 0 when it is inconsistent (a run passing symbol 0
// or lengths that over-fill the code space); the decoder is then empty.
int CmpHuffReadTable(CmpHuffDecoder* decoder, CmpBitReader* reader);

// Looks up the symbol that the window begins with. Returns the symbol and
// sets *length to its code length, or returns -1 when no code matches.
inline int32_t CmpHuffLookup(const CmpHuffDecoder* d, uint32_t window, uint32_t* length) {
    const CmpHuffPrimary& e = d->primary[window >> (32 - CMP_HUFF_PRIMARY_BITS)];
    if (e.length > 0 || (e.length == 0 && d->single)) {
        *length = uint32_t(e.length);
        return int32_t(e.symbol);
    }
    if (e.length == 0) return -1;
    // A long entry's symbol field holds the first record that can match:
    // that of the shortest long code under this entry's bits.
    for (uint32_t i = e.symbol; i < d->recordCount; ++i) {
        const CmpHuffLongRecord& r = d->records[i];
        if (window >= r.code) {
            *length = r.length;
            return int32_t(d->longSymbols[r.index - ((window - r.code) >> (32 - r.length))]);
        }
    }
    return -1;
}

// Decodes one symbol and consumes its code; -1 when no code matches.
inline int32_t CmpHuffDecode(const CmpHuffDecoder* d, CmpBitReader* reader) {
    uint32_t length;
    int32_t  symbol = CmpHuffLookup(d, CmpBitReaderWindow(reader), &length);
    if (symbol >= 0) CmpBitReaderConsume(reader, length);
    return symbol;
}

// The fixed code that tables are written with. A code-length symbol e gives
// the code length e % 32 to e / 32 + 1 symbols; its own codes are 3 to 16
// bits long and decoded through the long-code records alone.
struct CmpCodeLengthCode {
    uint8_t           lengths[256];
    uint32_t          codes[256];
    CmpHuffLongRecord records[14];  // lengths 3 to 16
    uint32_t          symbols[256]; // by length, then symbol
};
extern const CmpCodeLengthCode kCmpCodeLengthCode;
