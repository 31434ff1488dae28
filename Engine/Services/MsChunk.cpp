/*
 * Frames map data as records, on both the reading and the writing side. Reads go through
 * TakeHeader, which checks the bounds and advances the cursor, and then DataFits, which compares
 * the announced length with the bytes left. Writes append to a byte array; when the length is not
 * known beforehand, MsChunkWrite hands out the position of the size field and MsChunkEnd fills it
 * in after the data.
 */
#include "Engine/Services/MsChunk.h"

#include <cstring>

#include "Base/rtl/Array.h"
#include "Base/rtl/AssertAt.h"

namespace {

const char kSource[] = "MsChunk";

uint32_t HeaderSize(uint32_t stage) {
    return stage == MAP_STAGE_STRIPPED ? kMsChunkHeaderSizeStripped : kMsChunkHeaderSize;
}

// Consumes the header at the cursor. False, with the cursor unchanged, when
// the header does not fit before `end`.
bool TakeHeader(uint32_t stage, const uint8_t** cursor, const uint8_t* end, uint32_t* id, uint32_t* size) {
    const uint8_t* p = *cursor;
    const uint32_t header = HeaderSize(stage);
    // Testing the order first keeps the unsigned difference from wrapping to a huge value when the
    // cursor is already past the end.
    if (end < p || uint32_t(end - p) < header) return false;
    *id = p[0];
    *size = 0;
    // The size follows a single id byte and may be unaligned, so it is copied bytewise, in the
    // machine's own byte order.
    if (header == kMsChunkHeaderSize) std::memcpy(size, p + 1, 4);
    *cursor = p + header;
    return true;
}

bool DataFits(const uint8_t* cursor, const uint8_t* end, uint32_t size) {
    return size <= uint32_t(end - cursor);
}

}  // namespace

bool MsChunkRead(uint32_t stage, const uint8_t** cursor, const uint8_t* end, uint32_t id, uint32_t* size) {
    ASSERT_AT(id < 256, kSource, __LINE__);
    ASSERT_AT(stage != MAP_STAGE_STRIPPED || !size, kSource, __LINE__);
    ASSERT_AT(cursor && *cursor && end, kSource, __LINE__);
    uint32_t found, length;
    if (!TakeHeader(stage, cursor, end, &found, &length)) return false;
    if (found != id) return false;
    if (stage == MAP_STAGE_STRIPPED) return true;
    // Stored before the range check, so the caller gets the announced length even when the result
    // is false.
    if (size) *size = length;
    return DataFits(*cursor, end, length);
}

bool MsChunkReadNext(uint32_t stage, const uint8_t** cursor, const uint8_t* end, uint32_t* id, uint32_t* size) {
    ASSERT_AT(cursor && *cursor && end && id, kSource, __LINE__);
    uint32_t length;
    if (!TakeHeader(stage, cursor, end, id, &length)) return false;
    if (stage == MAP_STAGE_STRIPPED) return true;
    if (size) *size = length;
    return DataFits(*cursor, end, length);
}

bool MsChunkSkip(uint32_t stage, const uint8_t** cursor, const uint8_t* end) {
    ASSERT_AT(stage != MAP_STAGE_STRIPPED, kSource, __LINE__);
    ASSERT_AT(cursor && *cursor && end, kSource, __LINE__);
    uint32_t id, length;
    if (!TakeHeader(stage, cursor, end, &id, &length)) return false;
    if (!DataFits(*cursor, end, length)) {
        // The record runs past the payload: no pointer beyond `end` is formed.
        *cursor = end;
        return false;
    }
    *cursor += length;
    return true;
}

void MsChunkWrite(uint32_t stage, uint32_t id, uint32_t size, uint32_t* sizePos, Array<uint8_t>* out) {
    ASSERT_AT(id < 256, kSource, __LINE__);
    ASSERT_AT(out, kSource, __LINE__);
    if (stage == MAP_STAGE_STRIPPED) {
        *ArrayAppend(out, 1) = uint8_t(id);
        return;
    }
    const uint32_t at = out->count;
    // An offset rather than a pointer, because later appends may move the array's storage.
    if (sizePos) *sizePos = at + 1;
    uint8_t* p = ArrayAppend(out, kMsChunkHeaderSize);
    p[0] = uint8_t(id);
    std::memcpy(p + 1, &size, 4);
}

void MsChunkEnd(uint32_t stage, uint32_t sizePos, Array<uint8_t>* out) {
    ASSERT_AT(stage != MAP_STAGE_STRIPPED, kSource, __LINE__);
    ASSERT_AT(out && sizePos + 4 <= out->count, kSource, __LINE__);
    // With the size field at 1 and 12 bytes in the array, 12 - 1 - 4 gives 7 data bytes.
    const uint32_t size = out->count - sizePos - 4;
    std::memcpy(out->data + sizePos, &size, 4);
}
