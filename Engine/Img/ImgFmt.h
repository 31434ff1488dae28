// Pixel formats of the image library: the 23 formats, their constant
// properties, single-value conversion between the plain formats, and the
// channel arithmetic (widening by bit replication, narrowing with rounding)
// that every converter shares.
#pragma once
#include <cstdint>

// A pixel format number 0..22; IMG_FMT_NONE (23) stands for no format.
using ImgFormat = uint32_t;

enum : ImgFormat {
    IMG_FMT_ARGB8888 = 0,
    IMG_FMT_XRGB8888 = 1,
    IMG_FMT_ARGB4444 = 2,
    IMG_FMT_ARGB1555 = 3,
    IMG_FMT_RGB888   = 4,
    IMG_FMT_RGB565   = 5,
    IMG_FMT_RGB555   = 6,
    IMG_FMT_R32F     = 7,
    IMG_FMT_AL88     = 8,
    IMG_FMT_AL44     = 9,
    IMG_FMT_AL8      = 10,
    IMG_FMT_L8       = 11,
    IMG_FMT_A8       = 12,
    IMG_FMT_P8       = 13,
    IMG_FMT_VU88     = 14,
    IMG_FMT_DXT1     = 15,
    IMG_FMT_DXT2     = 16,
    IMG_FMT_DXT3     = 17,
    IMG_FMT_DXT4     = 18,
    IMG_FMT_DXT5     = 19,
    IMG_FMT_DXTA     = 20,
    IMG_FMT_DXTL     = 21,
    IMG_FMT_DXTN     = 22,
    IMG_FMT_COUNT    = 23,
    IMG_FMT_NONE     = 23,
};

// Format flag bits (a format's flags are the OR of its bits).
enum : uint32_t {
    IMG_FMT_FLAG_BLOCKS     = 0x1,    // stored in 4 x 4 pixel blocks
    IMG_FMT_FLAG_CHANNELS   = 0x2,    // channels at the positions of the channel bits
    IMG_FMT_FLAG_LUMINANCE  = 0x4,    // luminance in the red position, alpha above it
    IMG_FMT_FLAG_PALETTE    = 0x8,    // palette indices: the image needs a palette
    IMG_FMT_FLAG_COLOR      = 0x10,   // carries colour
    IMG_FMT_FLAG_ALPHA      = 0x20,   // carries alpha
    IMG_FMT_FLAG_ALPHA1     = 0x40,   // alpha of one bit
    IMG_FMT_FLAG_ALPHAN     = 0x80,   // alpha of several bits
    IMG_FMT_FLAG_INTENSITY  = 0x100,  // a single intensity channel instead of colour
    IMG_FMT_FLAG_NORMALMAP  = 0x200,  // normal map in block form
    IMG_FMT_FLAG_SIGNED     = 0x400,  // signed two-component data
};

// An image size in pixels (also for block formats).
struct ImgSize {
    uint32_t width;
    uint32_t height;
};

// Channel widths in the order blue, green, red, alpha.
struct ImgChannelBits {
    uint8_t blue, green, red, alpha;
};

// Channel masks in the order blue, green, red, alpha.
struct ImgChannelMasks {
    uint32_t blue, green, red, alpha;
};

// The channel-bit table, one entry per format (entries 13 to 22 are zero).
extern const ImgChannelBits ImgChannelBitsTable[IMG_FMT_COUNT];

uint32_t        ImgFmtGetFlags(ImgFormat format);
uint32_t        ImgFmtGetBitsPerPixel(ImgFormat format);
uint32_t        ImgFmtGetAlphaBits(ImgFormat format);
ImgSize         ImgFmtGetBlockSize(ImgFormat format);
ImgChannelMasks ImgFmtGetMasks(ImgFormat format);
ImgChannelBits  ImgFmtGetChannelBits(ImgFormat format);
// The first format (lowest number) with the luminance layout (luminance != 0)
// or the channel layout (luminance == 0) whose masks equal `masks`;
// IMG_FMT_NONE when none does.
ImgFormat       ImgFmtFindByMasks(const ImgChannelMasks& masks, uint32_t luminance);
const char16_t* ImgFmtGetName(ImgFormat format);
// One pixel value of the plain format `source` converted into the plain
// format `target` (only the low bits-per-pixel bits are meaningful).
uint32_t        ImgFmtConvertColor(ImgFormat target, ImgFormat source, uint32_t value);

// Names under which the graphics engine knows the same operations.
inline uint32_t ImgFmtGetBits(ImgFormat format) { return ImgFmtGetBitsPerPixel(format); }
inline uint32_t ImgFmtConvertPixel(ImgFormat target, ImgFormat source, uint32_t value) {
    return ImgFmtConvertColor(target, source, value);
}

// Luminance 0..255 of an "ARGB 8888" colour: (R x 14443 + G x 46649 + B x 4701) >> 16.
inline uint32_t ImgBltLuminance(uint32_t colour) {
    return (((colour >> 16) & 0xFF) * 14443u + ((colour >> 8) & 0xFF) * 46649u + (colour & 0xFF) * 4701u) >> 16;
}
// The "AL 44" byte of an "ARGB 8888" colour.
uint32_t ImgBltPackAl44(uint32_t colour);
// The "AL 88" word of an "ARGB 8888" colour: luminance | (A << 8).
inline uint32_t ImgBltPackAl88(uint32_t colour) {
    return ImgBltLuminance(colour) | ((colour >> 24) << 8);
}

// Channel arithmetic. Widening of a field of w bits to 8 bits (w = 1, 4, 5, 6, 8)
// and narrowing of an 8-bit channel to w bits; both are table lookups or shifts.
uint32_t ImgExpandChannel(uint32_t value, uint32_t bits);
uint32_t ImgReduceChannel(uint32_t channel, uint32_t bits);
