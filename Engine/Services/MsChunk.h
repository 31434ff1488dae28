// Sub-chunk records inside a map layer's payload. In the raw and bloated
// stages a record is {u8 id, u32 size, data}; in the stripped stage only the
// id byte is stored and the reader knows each record's length. The read
// operations advance a cursor in place; a range failure is reported by the
// result alone and never logged.
#pragma once
#include <cstdint>

#include "Engine/Services/MapStage.h"

template <class T> struct Array;

constexpr uint32_t kMsChunkHeaderSize = 5;          // id and size (stages 0 and 2)
constexpr uint32_t kMsChunkHeaderSizeStripped = 1;  // id only (stage 1)

// Reads a header that must carry `id`. The header is consumed before the id
// is compared, so a wrong id still moves the cursor past it. In stages 0 and 2
// the result also requires the record's data to end at or before `end`; the
// cursor is left at the start of the data. `size` must be null in stage 1.
bool MsChunkRead(uint32_t stage, const uint8_t** cursor, const uint8_t* end, uint32_t id, uint32_t* size);
// Reads whatever header comes next; the size is produced in stages 0 and 2 only.
bool MsChunkReadNext(uint32_t stage, const uint8_t** cursor, const uint8_t* end, uint32_t* id, uint32_t* size);
// Steps over a whole record (stages 0 and 2). A record whose data runs past
// `end` fails and leaves the cursor at `end`.
bool MsChunkSkip(uint32_t stage, const uint8_t** cursor, const uint8_t* end);
// Appends a header. In stages 0 and 2, `sizePos` (when given) receives the
// offset of the size field, for MsChunkEnd.
void MsChunkWrite(uint32_t stage, uint32_t id, uint32_t size, uint32_t* sizePos, Array<uint8_t>* out);
// Stores the number of bytes appended since the size field at `sizePos`.
void MsChunkEnd(uint32_t stage, uint32_t sizePos, Array<uint8_t>* out);
