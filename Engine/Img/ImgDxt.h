// The DXT block codec: 16 "ARGB 8888" pixels (row by row, pixel i is column
// i % 4 of row i / 4) into one 4 x 4 block of the DXT family and back, the
// alpha-half encoders and the solid-block makers. The alpha expanders and
// the sampler are in ImgSample.h, included here.
//
// Block halves (8 bytes each, little-endian):
// - colour half: colour 0 (RGB 565) | colour 1 << 16, then 32 index bits,
//   2 per pixel, pixel 0 lowest;
// - explicit alpha half: 16 values of 4 bits, pixel 0 in the lowest nibble;
// - interpolated alpha half: alpha 0, alpha 1, then 48 index bits, 3 per
//   pixel (bytes 2-4 pixels 0-7, bytes 5-7 pixels 8-15).
#pragma once
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgSample.h"

#include <cstdint>

// Block types: which alpha half precedes the colour half.
enum : uint32_t {
    IMG_DXT_TYPE_COLOR = 0,     // colour half only, every pixel opaque
    IMG_DXT_TYPE_DXT1 = 1,      // colour half only, transparency below alpha 128
    IMG_DXT_TYPE_EXPLICIT = 2,  // explicit alpha half, then colour half
    IMG_DXT_TYPE_INTERP = 3,    // interpolated alpha half, then colour half
};

// Block kinds: how colour and alpha relate.
enum : uint32_t {
    IMG_DXT_KIND_PLAIN = 0,
    IMG_DXT_KIND_PREMULTIPLIED = 1,  // colour stored multiplied by alpha
    IMG_DXT_KIND_SCALE = 2,          // the alpha half holds a scale of the colour
    IMG_DXT_KIND_ALPHA = 3,          // alpha half only, no colour half
};

// Type and kind of a block format ("DXT1" .. "DXTN"); asserts a block format.
struct ImgDxtTypeKind {
    uint32_t type;
    uint32_t kind;
};
ImgDxtTypeKind ImgDxtGetTypeKind(ImgFormat format);

// Encodes the 16 pixels (the array is modified) into `out` (up to four
// 32-bit words, alpha half first) and stores the number of words written.
void ImgDxtEncodeBlock(uint32_t* out, uint32_t* outWords, uint32_t pixels[16], uint32_t type, uint32_t kind);
// Decodes one block into 16 pixels. A type other than 1, 2 or 3 is fatal.
void ImgDxtDecodeBlock(uint32_t pixels[16], const void* block, uint32_t type, uint32_t kind);

// The colour-half encoder: a pixel is opaque when its value is at least
// threshold << 24 (threshold 0 or 128). Writes the endpoint word
// (colour 0 | colour 1 << 16) and the index word.
void ImgDxtEncodeColor(uint32_t* endpointsOut, uint32_t* indicesOut, const uint32_t pixels[16], uint32_t threshold);
// The alpha-half encoders (8 bytes written to `half`).
void ImgDxtEncodeExplicitAlpha(void* half, const uint32_t pixels[16]);
void ImgDxtEncodeInterpAlpha(void* half, const uint32_t pixels[16]);

// A colour half whose 16 pixels all decode to (nearly) the "ARGB 8888"
// colour; `dxt1` non-zero allows the three-colour mode.
void ImgDxtSolidColorBlock(void* half, uint32_t colour, uint32_t dxt1);
// An interpolated alpha half of constant alpha (below 256, asserted).
void ImgDxtSolidAlphaBlock(void* half, uint32_t alpha);
