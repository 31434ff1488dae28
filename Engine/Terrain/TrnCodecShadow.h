// Run-length coding of one-bit bitmaps (the terrain chunks' 272 x 272 shadow
// bitmaps). Each row is a sequence of run bytes over alternating values,
// starting with 0: a byte 0..254 is that many bits of the current value and
// then flips it; 255 is 254 bits without a flip. Rows follow each other with
// no header or alignment.
#pragma once
#include <cstdint>

constexpr uint32_t kTrnShadowSize = 272;                            // texels per side
constexpr uint32_t kTrnShadowStride = kTrnShadowSize / 8;           // 34 bytes a row
constexpr uint32_t kTrnShadowBytes = kTrnShadowSize * kTrnShadowStride;  // 9248

// Codes `rows` rows of `width` bits (width >= 1), `stride` bytes apart.
// Bytes past `capacity` are dropped; `written` gets the number stored.
uint32_t TrnCodecShadowEncode(const uint8_t* src, uint32_t width, uint32_t stride, uint32_t rows, uint8_t* out,
                              uint32_t capacity, uint32_t* written);
// Decodes rows in order; 0 at the first row that ends early or runs past
// `width` (rows before it stay written). Bytes left after the last row are
// ignored. Only the first ceil(width / 8) bytes of each row are written.
uint32_t TrnCodecShadowDecode(const uint8_t* coded, uint32_t length, uint8_t* dst, uint32_t width, uint32_t stride,
                              uint32_t rows);

// One row of each; the cursors advance over what they use.
void TrnCodecShadowEncodeRow(const uint8_t* row, uint32_t width, uint8_t** out, const uint8_t* outEnd);
bool TrnCodecShadowDecodeRow(const uint8_t** coded, const uint8_t* codedEnd, uint8_t* row, uint32_t width);
