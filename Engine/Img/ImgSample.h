// Reading alpha straight out of DXT blocks without decoding whole images:
// the alpha of one texel of a "DXT5" level, and the two expanders that write
// the alphas of an explicit or an interpolated alpha half into 16 pixels.
#pragma once
#include "Engine/Img/ImgFmt.h"

#include <cstdint>

// The alpha expanders: set the alpha byte of each of the 16 pixels from an
// explicit or an interpolated alpha half; the colours stay.
void ImgDxtExpandExplicitAlpha(uint32_t pixels[16], const void* block);
void ImgDxtExpandInterpAlpha(uint32_t pixels[16], const void* block);

// A normalised texel position, each coordinate in 0..1.
struct ImgSamplePoint {
    float u;
    float v;
};
// The alpha (0..255) of the texel at (floor((width - 1) u), floor((height - 1) v))
// of a "DXT5" level. A missing level, another format, an empty size or a
// point outside 0..1 is a caller error (fatal).
uint32_t ImgSampleAlpha(const void* level, ImgFormat format, const ImgSize& size, const ImgSamplePoint& point);
