// The program's chunked container: "ffcv", a type byte (1-8), then chunks of
// {u32 identifier, u32 size, data}, little-endian, back to back. Files are
// parsed from memory into an "HRiff" handle and serialised back into a byte
// array; loading and storing them is the callers' business.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"

template <class T> struct Array;

enum : uint32_t {
    RIFF_MODE_BORROWED  = 1,  // the parsed bytes are the caller's, used in place
    RIFF_MODE_WRITE     = 2,  // chunks may be replaced or added
    RIFF_MODE_ADD_ONLY  = 4,  // chunks may be added, an existing one not reopened
};

// The type byte when the bytes are a chunked file, else 0.
uint32_t RiffGetType(uint32_t size, const void* bytes);
Handle   RiffCreate(uint32_t type);
Handle   RiffOpen(uint32_t flags, uint32_t size, const void* bytes);
const void* RiffGetChunk(Handle riff, uint32_t id, uint32_t* size);
void     RiffReleaseChunk(Handle riff, uint32_t id);
Array<uint8_t>* RiffBeginChunk(Handle riff, uint32_t id);
void     RiffEndChunk(Handle riff, uint32_t id);
void     RiffWrite(Handle riff, Array<uint8_t>* out);
