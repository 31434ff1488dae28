#pragma once
// Byte helpers shared by the image file readers and writers.
#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Engine/Img/ImgFile.h"
#include <cstdint>
#include <cstring>

namespace imgfile {

inline uint32_t Rd8(const uint8_t* p) { return p[0]; }
inline uint32_t Rd16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t Rd32(const uint8_t* p) { return Rd16(p) | Rd16(p + 2) << 16; }
inline uint32_t Rd16Be(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
inline uint32_t Rd32Be(const uint8_t* p) { return Rd16Be(p) << 16 | Rd16Be(p + 2); }
inline void Wr16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void Wr32(uint8_t* p, uint32_t v) { Wr16(p, v); Wr16(p + 2, v >> 16); }
inline void Wr16Be(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void Wr32Be(uint8_t* p, uint32_t v) { Wr16Be(p, v >> 16); Wr16Be(p + 2, v); }

// Refuses sides of 0 and above the library's limit, and images whose pixel
// count would not fit the storage arithmetic. Logs the reader's name.
inline bool SizeOk(const char* reader, uint32_t width, uint32_t height) {
    constexpr uint64_t kMaxPixels = uint64_t(1) << 26;
    if (width == 0 || height == 0 || width > kImgFileMaxSide || height > kImgFileMaxSide ||
        uint64_t(width) * height > kMaxPixels) {
        LogMsgA(LOG_LEVEL_ERROR, "%s: unsupported image size %ux%u", reader, width, height);
        return false;
    }
    return true;
}

inline bool Refuse(const char* reader, const char* why) {
    LogMsgA(LOG_LEVEL_ERROR, "%s: %s", reader, why);
    return false;
}

// Output array helpers: the writer writes from offset 0.
inline uint8_t* OutReset(Array<uint8_t>* out, uint32_t bytes) {
    ArrayAdjustSizeChunked(out, bytes, bytes);
    return out->data;
}
inline uint8_t* OutAppend(Array<uint8_t>* out, uint32_t bytes) { return ArrayAppend(out, bytes); }
inline void OutPut(Array<uint8_t>* out, const void* data, uint32_t bytes) {
    if (bytes) memcpy(ArrayAppend(out, bytes), data, bytes);
}
inline void OutByte(Array<uint8_t>* out, uint32_t b) { *ArrayAppend(out, 1) = uint8_t(b); }

}  // namespace imgfile
