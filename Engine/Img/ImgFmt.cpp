// The format table and the operations on single pixel values.
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgPrec.h"
#include "Base/rtl/Assert.h"

#include <array>
#include <cstddef>
#include <utility>

namespace {

// Answers queries about a pixel format and converts single pixel values between the plain formats.
// One constant row per format is the source of the answers, and the channel masks are computed
// from those rows at compile time into a second table. Conversion widens the fields of a value to
// four 8-bit channels, reconciles luminance with colour, then narrows the channels into the
// target's fields.
struct FormatInfo {
    const char16_t* name;
    uint32_t flags;
    uint8_t bitsPerPixel;
    uint8_t alphaBits;
    uint8_t blockSize;  // 1 or 4 (square blocks)
    ImgChannelBits channels;
};

// A row's position is its format number, so the rows must keep the order of the enum in the
// header. Flags are the OR of the flag bits there: 0xB2 is channels 0x2, colour 0x10, alpha 0x20
// and multi-bit alpha 0x80.
constexpr FormatInfo kFormats[IMG_FMT_COUNT] = {
    {u"ARGB 8888", 0xB2, 32, 8, 1, {8, 8, 8, 8}},
    {u"XRGB 8888", 0x12, 32, 8, 1, {8, 8, 8, 0}},
    {u"ARGB 4444", 0xB2, 16, 4, 1, {4, 4, 4, 4}},
    {u"ARGB 1555", 0x72, 16, 1, 1, {5, 5, 5, 1}},
    {u"RGB 888",   0x12, 24, 0, 1, {8, 8, 8, 0}},
    {u"RGB 565",   0x12, 16, 0, 1, {5, 6, 5, 0}},
    {u"RGB 555",   0x12, 16, 0, 1, {5, 5, 5, 0}},
    {u"R 32F",     0x100, 32, 0, 1, {0, 0, 32, 0}},
    {u"AL 88",     0x1A4, 16, 8, 1, {0, 0, 8, 8}},
    {u"AL 44",     0x1A4, 8, 4, 1, {0, 0, 4, 4}},
    {u"AL 8",      0x1A4, 8, 8, 1, {0, 0, 8, 0}},
    {u"L 8",       0x104, 8, 0, 1, {0, 0, 8, 0}},
    {u"A 8",       0xA2, 8, 8, 1, {0, 0, 0, 8}},
    {u"P 8",       0x78, 8, 1, 1, {0, 0, 0, 0}},
    {u"VU 88",     0x400, 16, 0, 1, {0, 0, 0, 0}},
    {u"DXT1",      0x71, 4, 1, 4, {0, 0, 0, 0}},
    {u"DXT2",      0xB1, 8, 4, 4, {0, 0, 0, 0}},
    {u"DXT3",      0xB1, 8, 4, 4, {0, 0, 0, 0}},
    {u"DXT4",      0xB1, 8, 4, 4, {0, 0, 0, 0}},
    {u"DXT5",      0xB1, 8, 4, 4, {0, 0, 0, 0}},
    {u"DXTA",      0xA1, 4, 4, 4, {0, 0, 0, 0}},
    {u"DXTL",      0x11, 8, 0, 4, {0, 0, 0, 0}},
    {u"DXTN",      0x201, 8, 0, 4, {0, 0, 0, 0}},
};

// Masks follow from the channel bits, except for "AL 8" (red and alpha name
// the same byte), "VU 88" and the formats without channel fields.
constexpr ImgChannelMasks MasksOf(ImgFormat format) {
    // The row lists only 8 red bits, so the general rule below would give "AL 8" the masks of "L
    // 8", and ImgFmtFindByMasks could not tell the two apart.
    if (format == IMG_FMT_AL8)
        return {0, 0, 0xFF, 0xFF};
    if (format == IMG_FMT_VU88)
        return {0, 0xFF00, 0xFF, 0};
    if (format == IMG_FMT_R32F || format == IMG_FMT_P8 || (kFormats[format].flags & IMG_FMT_FLAG_BLOCKS))
        return {0, 0, 0, 0};
    const ImgChannelBits& c = kFormats[format].channels;
    auto ones = [](uint32_t n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1; };
    uint32_t shift = 0;
    ImgChannelMasks m{};
    // Fields are packed upwards from bit 0, so "RGB 565" gets blue 0x1F, green 0x7E0 and red
    // 0xF800. An absent channel has mask 0 and takes no room.
    m.blue = ones(c.blue) << shift;   shift += c.blue;
    m.green = ones(c.green) << shift; shift += c.green;
    m.red = ones(c.red) << shift;     shift += c.red;
    m.alpha = ones(c.alpha) << shift;
    return m;
}

template <std::size_t... I>
constexpr auto MakeMasks(std::index_sequence<I...>) {
    return std::array<ImgChannelMasks, sizeof...(I)>{MasksOf(I)...};
}

inline void CheckFormat(ImgFormat format) {
    ASSERT(format < IMG_FMT_COUNT);
}

inline bool IsPlain(ImgFormat format) {
    return (kFormats[format].flags & (IMG_FMT_FLAG_CHANNELS | IMG_FMT_FLAG_LUMINANCE)) != 0;
}

}  // namespace

// Written during static (constant) initialisation, read-only afterwards.
constinit const ImgChannelBits ImgChannelBitsTable[IMG_FMT_COUNT] = {
    kFormats[0].channels,  kFormats[1].channels,  kFormats[2].channels,  kFormats[3].channels,
    kFormats[4].channels,  kFormats[5].channels,  kFormats[6].channels,  kFormats[7].channels,
    kFormats[8].channels,  kFormats[9].channels,  kFormats[10].channels, kFormats[11].channels,
    kFormats[12].channels, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
};

namespace {
constexpr auto kMasks = MakeMasks(std::make_index_sequence<IMG_FMT_COUNT>{});
}  // namespace

uint32_t ImgFmtGetFlags(ImgFormat format) {
    CheckFormat(format);
    return kFormats[format].flags;
}

uint32_t ImgFmtGetBitsPerPixel(ImgFormat format) {
    CheckFormat(format);
    return kFormats[format].bitsPerPixel;
}

uint32_t ImgFmtGetAlphaBits(ImgFormat format) {
    CheckFormat(format);
    return kFormats[format].alphaBits;
}

ImgSize ImgFmtGetBlockSize(ImgFormat format) {
    CheckFormat(format);
    return ImgSize{kFormats[format].blockSize, kFormats[format].blockSize};
}

ImgChannelMasks ImgFmtGetMasks(ImgFormat format) {
    CheckFormat(format);
    return kMasks[format];
}

ImgChannelBits ImgFmtGetChannelBits(ImgFormat format) {
    CheckFormat(format);
    return ImgChannelBitsTable[format];
}

// Masks alone do not show the pixel size: "XRGB 8888" and "RGB 888" share theirs, so a search for
// them yields "XRGB 8888", the lower number.
ImgFormat ImgFmtFindByMasks(const ImgChannelMasks& masks, uint32_t luminance) {
    const uint32_t need = luminance ? IMG_FMT_FLAG_LUMINANCE : IMG_FMT_FLAG_CHANNELS;
    for (ImgFormat f = 0; f < IMG_FMT_COUNT; ++f) {
        if (!(kFormats[f].flags & need))
            continue;
        const ImgChannelMasks& m = kMasks[f];
        if (m.blue == masks.blue && m.green == masks.green && m.red == masks.red && m.alpha == masks.alpha)
            return f;
    }
    return IMG_FMT_NONE;
}

const char16_t* ImgFmtGetName(ImgFormat format) {
    CheckFormat(format);
    return kFormats[format].name;
}

// Masking keeps each index inside its table, so bits above the field are ignored, except at width
// 1, where any nonzero value gives 255. A width not listed fails the assertion.
uint32_t ImgExpandChannel(uint32_t value, uint32_t bits) {
    switch (bits) {
    case 1: return value ? 255 : 0;
    case 4: return ImgPrec4To8[value & 0xF];
    case 5: return ImgPrec5To8[value & 0x1F];
    case 6: return ImgPrec6To8[value & 0x3F];
    case 8: return value & 0xFF;
    }
    EdAssertFail("channel width", __FILE__, __LINE__);
}

uint32_t ImgReduceChannel(uint32_t channel, uint32_t bits) {
    switch (bits) {
    // The top bit decides: 127 becomes 0 and 128 becomes 1.
    case 1: return (channel & 0xFF) >> 7;
    case 4: return ImgPrec8To4[channel & 0xFF];
    case 5: return ImgPrec8To5[channel & 0xFF];
    case 6: return ImgPrec8To6[channel & 0xFF];
    case 8: return channel & 0xFF;
    }
    EdAssertFail("channel width", __FILE__, __LINE__);
}

uint32_t ImgFmtConvertColor(ImgFormat target, ImgFormat source, uint32_t value) {
    ASSERT(target < IMG_FMT_COUNT && source < IMG_FMT_COUNT);
    ASSERT(IsPlain(target) && IsPlain(source));

    // Decode into blue, green, red, alpha; a missing channel reads as 255.
    const ImgChannelBits& sb = ImgChannelBitsTable[source];
    const uint8_t widths[4] = {sb.blue, sb.green, sb.red, sb.alpha};
    uint32_t ch[4];
    uint32_t shift = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t w = widths[i];
        // An absent channel occupies no bits, so the shift must not move.
        if (w == 0) {
            ch[i] = 255;
            continue;
        }
        ch[i] = ImgExpandChannel((value >> shift) & ((1u << w) - 1), w);
        shift += w;
    }
    if (source == IMG_FMT_AL8)
        ch[3] = ch[2];

    const bool srcLum = (kFormats[source].flags & IMG_FMT_FLAG_LUMINANCE) != 0;
    const bool dstLum = (kFormats[target].flags & IMG_FMT_FLAG_LUMINANCE) != 0;
    if (srcLum && !dstLum) {
        // Luminance sits in the red position. Blue and green have width 0 in such a source and
        // were read as 255, so they must be replaced before a colour target uses them.
        ch[0] = ch[1] = ch[2];
    } else if (dstLum && !srcLum) {
        // This is the unweighted mean, unlike ImgBltLuminance: pure red gives 255 / 3 = 85 here
        // but 56 there.
        uint32_t l = (ch[0] + ch[1] + ch[2]) / 3;
        ch[0] = ch[1] = ch[2] = l;
    }

    const ImgChannelBits& tb = ImgChannelBitsTable[target];
    const uint8_t twidths[4] = {tb.blue, tb.green, tb.red, tb.alpha};
    uint32_t out = 0;
    shift = 0;
    // Target channels of width 0 are dropped, so the top byte of an "XRGB 8888" result stays 0 and
    // an "AL 8" result holds the luminance, not the alpha.
    for (int i = 0; i < 4; ++i) {
        uint32_t w = twidths[i];
        if (w == 0)
            continue;
        out |= ImgReduceChannel(ch[i], w) << shift;
        shift += w;
    }
    return out;
}

uint32_t ImgBltPackAl44(uint32_t colour) {
    // Alpha goes to the high four bits, luminance to the low four. White gives a luminance of
    // exactly 255, so the table index stays within 0 to 255.
    return (ImgPrec8To4[colour >> 24] << 4) | ImgPrec8To4[ImgBltLuminance(colour)];
}
