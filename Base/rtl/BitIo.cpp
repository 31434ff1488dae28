// Bit-packed records: the reader zero-fills past the end and raises its error
// flag instead of failing; the writer appends whole bytes to a growable array.
#include "Base/rtl/BitIo.h"
#include "Base/rtl/Assert.h"

// A reader in this state counts as at its end, so reading one or more bits returns 0 and sets the
// error flag.
void BitIoConstruct(BitReader* reader) {
    *reader = BitReader{};
}

// The bytes are not copied and must outlive the reader.
void BitReaderInit(BitReader* reader, const void* data, uint32_t length) {
    reader->error = 0;
    reader->held = 0;
    reader->buffer = 0;
    reader->start = static_cast<const uint8_t*>(data);
    reader->next = reader->start;
    reader->end = reader->start + length;
}

// Growing or destroying the array while reading leaves the reader with stale pointers.
void BitReaderInitArray(BitReader* reader, const ArrayFixed<uint8_t>* bytes) {
    BitReaderInit(reader, bytes->data, bytes->count);
}

// From the byte 0xB5, reading 3 bits gives 5 and leaves 22 in the buffer with 5 bits held. The
// error flag stays set until the next init, so it can be checked once after many reads.
uint32_t BitReaderRead(BitReader* reader, uint32_t n) {
    ASSERT(n <= 32);
    if (!n) return 0;
    if (!reader->held && reader->next == reader->end) {
        reader->error = 1;
        return 0;
    }
    while (reader->held < n) {
        if (reader->next != reader->end) {
            reader->buffer |= uint64_t(*reader->next++) << reader->held;
            reader->held += 8;
        } else {
            reader->error = 1;
            reader->held = n;  // the missing bits read as zeros
        }
    }
    const uint32_t value = uint32_t(reader->buffer & ((uint64_t(1) << n) - 1));
    reader->buffer >>= n;
    reader->held -= n;
    return value;
}

// Unread padding bits in the last byte still count as data here.
bool BitReaderAtEnd(const BitReader* reader) {
    return !reader->held && reader->next == reader->end;
}

// A partly read byte counts as used: after 9 bits the result is 2.
uint32_t BitReaderBytesUsed(const BitReader* reader) {
    return uint32_t(reader->next - reader->start);
}

void BitWriterClear(BitWriter* writer) {
    writer->held = 0;
    writer->buffer = 0;
    writer->output = nullptr;
}

void BitWriterInit(BitWriter* writer, Array<uint8_t>* output) {
    writer->held = 0;
    writer->buffer = 0;
    writer->output = output;
}

// At most 7 held bits plus 32 new ones fit the buffer easily. Writing 5 in 3 bits, then 22 in 5
// bits, appends the byte 0xB5.
void BitWriterWrite(BitWriter* writer, uint32_t n, uint32_t value) {
    ASSERT(n <= 32);
    // Excess high bits would be ORed into the next field.
    ASSERT(n == 32 || (uint64_t(value) >> n) == 0);
    ASSERT(writer->output);
    writer->buffer |= uint64_t(value) << writer->held;
    writer->held += n;
    while (writer->held >= 8) {
        ArrayAdd(writer->output, uint8_t(writer->buffer));
        writer->buffer >>= 8;
        writer->held -= 8;
    }
}

// The last partial byte is padded with zero bits; on a byte boundary nothing is appended.
void BitWriterFlush(BitWriter* writer) {
    ASSERT(writer->output);
    if (writer->held) ArrayAdd(writer->output, uint8_t(writer->buffer));
    writer->held = 0;
    writer->buffer = 0;
}
