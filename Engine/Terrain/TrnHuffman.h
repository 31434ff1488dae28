// Canonical Huffman tables of the terrain codecs, read from the bit stream,
// and the decoder built from one: codes of up to 8 bits resolve through a
// 256-entry lookup, longer ones bit by bit.
#pragma once
#include <cstdint>

#include "Engine/Terrain/TrnBitStore.h"

constexpr uint32_t kTrnHuffmanMaxLength = 18;

struct TrnHuffman {
    uint32_t  alphabet;
    uint32_t  symbolCount;
    uint32_t  maxLength;
    uint32_t* counts;   // maxLength + 1 entries; entry L is the number of codes of length L
    uint32_t* symbols;  // symbolCount entries, shortest codes first
};

struct TrnHuffmanCode {
    uint32_t symbol;
    uint32_t code;
    uint32_t length;
};

struct TrnHuffmanDecoder {
    const TrnHuffman* table;
    TrnHuffmanCode*   codes;  // one per coded symbol, in list order
    uint16_t          lookupSymbol[256];
    uint8_t           lookupLength[256];
    uint32_t          firstIndex[kTrnHuffmanMaxLength + 1];
    uint32_t          firstCode[kTrnHuffmanMaxLength + 1];
    int64_t           lastCode[kTrnHuffmanMaxLength + 1];  // -1: no code of that length
};

void TrnHuffmanInit(TrnHuffman* table, uint32_t alphabet, uint32_t maxLength);
// Reads a table: a field of `fieldBits` giving the count width - 1, the
// counts of lengths 1..maxLength, then the symbols. 0 when the counts leave
// the reader exhausted, or when the table cannot be a prefix code of the
// alphabet: a count width above 31, more codes of a length than the code
// space holds, more symbols than the alphabet, or a symbol outside it or
// listed twice.
uint32_t TrnHuffmanRead(TrnHuffman* table, TrnBitStore* reader, uint32_t fieldBits);
void     TrnHuffmanBuildDecoder(TrnHuffmanDecoder* decoder, const TrnHuffman* table);
uint32_t TrnHuffmanDecode(const TrnHuffmanDecoder* decoder, TrnBitStore* reader);
void     TrnHuffmanDecoderDestroy(TrnHuffmanDecoder* decoder);
void     TrnHuffmanDestroy(TrnHuffman* table);
