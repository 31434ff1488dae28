// Alpha sampling and alpha expansion of DXT blocks.
#include "Engine/Img/ImgSample.h"
#include "Engine/Img/ImgDxtPalette.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/RtlMath.h"

#include <cstddef>
#include <cstring>

// Replaces the alpha byte of 16 decoded pixels from a block's alpha half, or looks up the alpha of
// a single texel without unpacking its block. Explicit alpha is 4 bits per pixel, widened by
// multiplying by 17, so 0xA becomes 0xAA; interpolated alpha is a 3-bit index into eight values
// derived from two end points.
void ImgDxtExpandExplicitAlpha(uint32_t pixels[16], const void* block) {
    uint64_t v = ImgDxtLoad64(static_cast<const uint8_t*>(block));
    for (int i = 0; i < 16; ++i, v >>= 4)
        pixels[i] = (pixels[i] & 0xFFFFFF) | uint32_t(v & 0xF) * 0x11000000u;
}

void ImgDxtExpandInterpAlpha(uint32_t pixels[16], const void* block) {
    const auto* b = static_cast<const uint8_t*>(block);
    uint32_t pal[8];
    ImgDxtAlphaPalette(pal, b[0], b[1], 2);
    uint64_t idx = ImgDxtAlphaIndices(b);
    for (int i = 0; i < 16; ++i, idx >>= 3)
        pixels[i] = (pixels[i] & 0xFFFFFF) | pal[idx & 7] << 24;
}

uint32_t ImgSampleAlpha(const void* level, ImgFormat format, const ImgSize& size, const ImgSamplePoint& point) {
    ASSERT(level && format == IMG_FMT_DXT5 && size.width && size.height);
    ASSERT(point.u >= 0.0f && point.u <= 1.0f && point.v >= 0.0f && point.v <= 1.0f);
    const uint32_t x = MathFloorToUnsigned(float(size.width - 1) * point.u);
    const uint32_t y = MathFloorToUnsigned(float(size.height - 1) * point.v);
    // Blocks are 16 bytes and a partial block at the right edge counts as whole: at width 10,
    // texel (9, 5) is in block 1 * 3 + 2 = 5.
    const auto* b = static_cast<const uint8_t*>(level) + (size_t(y / 4) * ((size.width + 3) / 4) + x / 4) * 16;
    const uint32_t p = 4 * (y % 4) + x % 4;
    uint32_t group = 0;
    // Eight 3-bit indices fill three bytes, so texels 0 to 7 start at byte 2 and 8 to 15 at byte
    // 5.
    std::memcpy(&group, b + (p < 8 ? 2 : 5), 3);
    const uint32_t i = (group >> (3 * (p % 8))) & 7;
    const uint32_t a0 = b[0], a1 = b[1];
    if (i == 0)
        return a0;
    if (i == 1)
        return a1;
    if (a0 > a1)
        return ((8 - i) * a0 + (i - 1) * a1 + 3) / 7;
    if (i == 6)
        return 0;
    if (i == 7)
        return 255;
    // The sampler's own rounding: 3 before dividing by 5, where the block
    // decoders add 2, so a sampled value can be one above the decoded one.
    return ((6 - i) * a0 + (i - 1) * a1 + 3) / 5;
}
