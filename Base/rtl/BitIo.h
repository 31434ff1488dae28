// Bit reader and writer, least significant bit first: a field of n bits is
// stored with its lowest bit first, packed into bytes from bit 0 up.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

struct BitReader {
    uint32_t       error;   // first word: set when a read ran past the end
    uint32_t       held;    // bits held in `buffer`
    uint64_t       buffer;  // lowest bit is the next bit of the stream
    const uint8_t* next;
    const uint8_t* start;
    const uint8_t* end;
};

struct BitWriter {
    uint32_t        held;    // 0 to 7 between calls
    uint64_t        buffer;  // lowest bit is the oldest unwritten bit
    Array<uint8_t>* output;  // not owned
};

void     BitIoConstruct(BitReader* reader);
void     BitReaderInit(BitReader* reader, const void* data, uint32_t length);
void     BitReaderInitArray(BitReader* reader, const ArrayFixed<uint8_t>* bytes);
uint32_t BitReaderRead(BitReader* reader, uint32_t n);
bool     BitReaderAtEnd(const BitReader* reader);
uint32_t BitReaderBytesUsed(const BitReader* reader);

void BitWriterClear(BitWriter* writer);
void BitWriterInit(BitWriter* writer, Array<uint8_t>* output);
void BitWriterWrite(BitWriter* writer, uint32_t n, uint32_t value);
void BitWriterFlush(BitWriter* writer);
