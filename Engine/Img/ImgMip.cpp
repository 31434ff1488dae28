// Mip-level generation in the image's own pixel format: 2 x 2 groups (or
// pairs once a side is 1) averaged with integer arithmetic, colour weighted
// by coverage where the format has a multi-bit alpha; block formats decoded
// block by block, averaged and encoded again.
#include "Engine/Img/ImgMip.h"

#include "Base/rtl/Assert.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgDxt.h"
#include "Engine/Img/ImgDxtPalette.h"

#include <cstring>
#include <initializer_list>

namespace {

// Builds each mip level from the one above it. The reducer objects at file scope enter themselves
// in this table as they are constructed, and ImgMipGenerate looks one up by format and picks the
// entry point for the sides that still halve. Both reducer classes unpack source pixels into
// groups of two or four and pass them to Reduce, which holds the averaging rules; they differ in
// how pixels are read and written. The table starts out null, so a lookup works only after the
// constructors have run.
const ImgMipReducer* g_reducers[IMG_FMT_COUNT];

// The families differ only when the alphas in a group differ. Plain averages each channel by
// itself, coverage weights colour by alpha, and one-bit takes colour from the opaque pixels alone.
enum Family { kPlain, kCoverage, kOneBit };

// Up to four channels: fields of one little-endian pixel value. The alpha
// field, when the family weighs by it, is the last one.
struct Channel {
    uint8_t shift, width;
};

struct Group {
    // Only the first k pixels and the channels in use are meaningful.
    uint32_t ch[4][4];  // [pixel][channel]
    uint32_t k;
};

// Reduces one group by the family rule into channel values.
void Reduce(Family family, uint32_t channels, uint32_t alphaMax, const Group& g, uint32_t out[4]) {
    // A channel count of 0 would wrap last to a huge value. The bounds that follow are promises to
    // the compiler, not run-time checks, so a caller breaking them gets undefined behaviour.
    uint32_t k = g.k, last = channels - 1;
    // A group is at most 2 x 2 pixels of one to four channels.
    if (k > 4 || last > 3) __builtin_unreachable();
    if (family == kPlain) {
        for (uint32_t c = 0; c < channels; ++c) {
            uint32_t sum = 0;
            for (uint32_t p = 0; p < k; ++p) sum += g.ch[p][c];
            // Half of k is added to round to nearest: 1, 2, 2, 2 gives (7 + 2) / 4 = 2. The result
            // cannot exceed the largest input, so it still fits its field.
            out[c] = (sum + k / 2) / k;
        }
        return;
    }
    bool equal = true;
    for (uint32_t p = 1; p < k; ++p) equal &= g.ch[p][last] == g.ch[0][last];
    // Equal alphas need no weighting. Leaving here also protects the divisions below: once alphas
    // differ, at least one is nonzero, so asum cannot be 0.
    if (equal) {
        for (uint32_t c = 0; c < last; ++c) {
            uint32_t sum = 0;
            for (uint32_t p = 0; p < k; ++p) sum += g.ch[p][c];
            out[c] = (sum + k / 2) / k;
        }
        out[last] = g.ch[0][last];
        return;
    }
    if (family == kCoverage) {
        uint32_t asum = 0;
        for (uint32_t p = 0; p < k; ++p) asum += g.ch[p][last];
        for (uint32_t c = 0; c < last; ++c) {
            uint32_t sum = 0;
            for (uint32_t p = 0; p < k; ++p) sum += g.ch[p][c] * g.ch[p][last];
            // Both divisions of this family truncate. Red 200 at alpha 255 beside red 0 at alpha 0
            // gives red 200 and alpha 127, so the transparent pixel does not darken the colour.
            out[c] = sum / asum;
        }
        out[last] = asum / k;
        return;
    }
    // One-bit alpha: only the opaque pixels count.
    uint32_t m = 0;
    for (uint32_t p = 0; p < k; ++p) m += g.ch[p][last] == alphaMax;
    // The alphas differ, so exactly one pixel of a pair is opaque. It is copied whole, and the
    // result is opaque.
    if (k == 2) {
        uint32_t p = g.ch[0][last] == alphaMax ? 0 : 1;
        for (uint32_t c = 0; c < channels; ++c) out[c] = g.ch[p][c];
        return;
    }
    for (uint32_t c = 0; c < last; ++c) {
        uint32_t sum = 0;
        for (uint32_t p = 0; p < k; ++p)
            if (g.ch[p][last] == alphaMax) sum += g.ch[p][c];
        // With four pixels and differing alphas, m is 1 to 3 and never 0.
        out[c] = sum / m;
    }
    // A tie counts as opaque. With a single opaque pixel the result is transparent but still
    // carries that pixel's colour.
    out[last] = m >= 2 ? alphaMax : 0;
}

// The three reductions differ only in which axes are halved: hx and hy are 1
// for an axis whose source is twice the destination. Derived::Run is called
// directly, so each entry point gets its own copy of the loops with the axes
// known at compile time.
template <class Derived>
class HalvingReducer : public ImgMipReducer {
public:
    using ImgMipReducer::ImgMipReducer;
    // The size passed to the three entry points is that of the destination level, and the source
    // size is derived from it.
    void ReduceBoth(void* dst, uint32_t dstPitch, const ImgSize& s, const void* src, uint32_t srcPitch) const override {
        Self().Run(dst, dstPitch, s, src, srcPitch, 1, 1);
    }
    void ReduceWidth(void* dst, uint32_t dstPitch, const ImgSize& s, const void* src, uint32_t srcPitch) const override {
        Self().Run(dst, dstPitch, s, src, srcPitch, 1, 0);
    }
    void ReduceHeight(void* dst, uint32_t dstPitch, const ImgSize& s, const void* src, uint32_t srcPitch) const override {
        Self().Run(dst, dstPitch, s, src, srcPitch, 0, 1);
    }

protected:
    ~HalvingReducer() = default;

private:
    // The cast is valid only because each derived class passes itself as the template argument.
    const Derived& Self() const { return static_cast<const Derived&>(*this); }
};

class PixelReducer final : public HalvingReducer<PixelReducer> {
    // Run is private, and the base template calls it directly.
    friend class HalvingReducer<PixelReducer>;
public:
    // Channels must be listed with alpha last, since Reduce weighs by the last one, and there may
    // be at most four. The base constructor registers the object under its format.
    PixelReducer(ImgFormat format, Family family, uint32_t bytes, std::initializer_list<Channel> channels)
        : HalvingReducer(format), m_family(family), m_bytes(bytes), m_count(uint32_t(channels.size())) {
        uint32_t i = 0;
        for (const Channel& c : channels) m_ch[i++] = c;
    }

private:
    uint32_t Read(const uint8_t* p) const {
        uint32_t v = 0;
        // Copying just the pixel's bytes allows any alignment and keeps a 3-byte pixel at the end
        // of a row from reading beyond it.
        memcpy(&v, p, m_bytes);
        return v;
    }
    void Run(void* dst, uint32_t dstPitch, const ImgSize& s, const void* src, uint32_t srcPitch, uint32_t hx,
             uint32_t hy) const {
        uint32_t srcW = s.width << hx;
        // A pitch of 0 means tightly packed rows with no padding: three "RGB 888" pixels take 9
        // bytes.
        if (!dstPitch) dstPitch = s.width * m_bytes;
        if (!srcPitch) srcPitch = srcW * m_bytes;
        // Only the one-bit family uses this; for "ARGB 1555" it is 1.
        uint32_t alphaMax = (1u << m_ch[m_count - 1].width) - 1;
        Group g{};  // zeroed once per level; the loops fill the first k pixels
        g.k = (1u << hx) << hy;
        for (uint32_t y = 0; y < s.height; ++y) {
            uint8_t* t = static_cast<uint8_t*>(dst) + size_t(y) * dstPitch;
            for (uint32_t x = 0; x < s.width; ++x) {
                uint32_t p = 0;
                for (uint32_t j = 0; j <= hy; ++j)
                    for (uint32_t i = 0; i <= hx; ++i, ++p) {
                        // With the width halved, destination column 3 reads source columns 6 and
                        // 7. An axis that is not halved maps one to one.
                        const uint8_t* q = static_cast<const uint8_t*>(src) + size_t((y << hy) + j) * srcPitch +
                                           size_t((x << hx) + i) * m_bytes;
                        uint32_t v = Read(q);
                        for (uint32_t c = 0; c < m_count; ++c)
                            g.ch[p][c] = (v >> m_ch[c].shift) & ((1u << m_ch[c].width) - 1);
                    }
                uint32_t out[4];
                Reduce(m_family, m_count, alphaMax, g, out);
                uint32_t v = 0;
                // Reduced values never exceed their field, so no masking is needed. Bits outside
                // the listed channels, such as the top bit of "RGB 555", are written as 0.
                for (uint32_t c = 0; c < m_count; ++c) v |= out[c] << m_ch[c].shift;
                memcpy(t + size_t(x) * m_bytes, &v, m_bytes);
            }
        }
    }
    Family m_family;
    uint32_t m_bytes, m_count;
    Channel m_ch[4];
};

// Block reducers decode each source block into 16 "ARGB 8888" pixels by the
// rules below, reduce, and encode each destination block.
class BlockReducer final : public HalvingReducer<BlockReducer> {
    friend class HalvingReducer<BlockReducer>;
public:
    explicit BlockReducer(ImgFormat format) : HalvingReducer(format) {}

private:
    uint32_t BlockBytes() const { return Format() == IMG_FMT_DXT1 || Format() == IMG_FMT_DXTA ? 8 : 16; }

    // Pixels come out row by row, so pixel p lies in column p & 3 of row p / 4.
    void Decode(const uint8_t* b, uint32_t px[16]) const {
        ImgFormat f = Format();
        uint32_t alpha[16];
        const uint8_t* colour = b;
        if (f == IMG_FMT_DXT2 || f == IMG_FMT_DXT3) {
            // Each byte holds two 4-bit alphas, the low half first. Multiplying by 17 repeats the
            // four bits, so 15 becomes 255 and 8 becomes 136.
            for (int p = 0; p < 16; ++p) alpha[p] = ((b[p / 2] >> (4 * (p & 1))) & 15) * 17;
            colour = b + 8;
        } else if (f != IMG_FMT_DXT1) {
            uint32_t pal[8];
            ImgDxtAlphaPalette(pal, b[0], b[1], 2);
            uint64_t idx = ImgDxtAlphaIndices(b);
            // Each pixel has a 3-bit index into the eight alphas derived from the block's first
            // two bytes.
            for (int p = 0; p < 16; ++p) alpha[p] = pal[(idx >> (3 * p)) & 7];
            colour = b + 8;
        }
        // This must return before colour is read: a "DXTA" block is only 8 bytes long, and colour
        // already points past its end.
        if (f == IMG_FMT_DXTA) {
            for (int p = 0; p < 16; ++p) px[p] = alpha[p] << 24;
            return;
        }
        uint32_t c0 = uint32_t(colour[0]) | uint32_t(colour[1]) << 8, c1 = uint32_t(colour[2]) | uint32_t(colour[3]) << 8;
        uint32_t pal[4];
        ImgDxtColorPalette(pal, c0, c1);
        uint32_t idx = uint32_t(colour[4]) | uint32_t(colour[5]) << 8 | uint32_t(colour[6]) << 16 | uint32_t(colour[7]) << 24;
        for (int p = 0; p < 16; ++p) {
            uint32_t i = (idx >> (2 * p)) & 3, c = pal[i] & 0xFFFFFF;
            if (f == IMG_FMT_DXT1) {
                // In "DXT1" the order of the endpoints selects the mode. When c0 is not above c1,
                // index 3 means transparent; otherwise all four entries are opaque.
                px[p] = c | (c0 <= c1 && i == 3 ? 0u : 0xFF000000u);
                continue;
            }
            uint32_t a = alpha[p];
            // Alpha 0 is left out to avoid dividing by zero, and its colour stays as stored. A
            // value of 64 at alpha 128 becomes 16320 / 128 = 127, and a value above its alpha is
            // clamped to 255.
            if ((f == IMG_FMT_DXT2 || f == IMG_FMT_DXT4) && a) {
                // Un-premultiplied without a rounding term.
                auto ch = [a](uint32_t v) { uint32_t r = v * 255 / a; return r > 255 ? 255u : r; };
                c = ch(c >> 16) << 16 | ch((c >> 8) & 0xFF) << 8 | ch(c & 0xFF);
            }
            px[p] = c | a << 24;
        }
    }

    void Encode(uint8_t* out, uint32_t px[16]) const {
        ImgFormat f = Format();
        // The two formats that Decode un-premultiplies are the two encoded with the premultiplied
        // kind, so both places must change together.
        uint32_t type, kind;
        switch (f) {
        case IMG_FMT_DXT1: type = IMG_DXT_TYPE_DXT1, kind = IMG_DXT_KIND_PLAIN; break;
        case IMG_FMT_DXT2: type = IMG_DXT_TYPE_EXPLICIT, kind = IMG_DXT_KIND_PREMULTIPLIED; break;
        case IMG_FMT_DXT3: type = IMG_DXT_TYPE_EXPLICIT, kind = IMG_DXT_KIND_PLAIN; break;
        case IMG_FMT_DXT4: type = IMG_DXT_TYPE_INTERP, kind = IMG_DXT_KIND_PREMULTIPLIED; break;
        case IMG_FMT_DXTA: type = IMG_DXT_TYPE_INTERP, kind = IMG_DXT_KIND_ALPHA; break;
        default: type = IMG_DXT_TYPE_INTERP, kind = IMG_DXT_KIND_PLAIN; break;  // "DXT5", "DXTL"
        }
        // The encoder reports the words it produced in n, and only those are copied. Four words
        // hold the largest block, 16 bytes.
        uint32_t words[4], n = 0;
        ImgDxtEncodeBlock(words, &n, px, type, kind);
        memcpy(out, words, n * 4);
    }

    void Run(void* dst, uint32_t dstPitch, const ImgSize& s, const void* src, uint32_t srcPitch, uint32_t hx,
             uint32_t hy) const {
        uint32_t bb = BlockBytes();
        ImgFormat f = Format();
        Family family = f == IMG_FMT_DXT1 ? kOneBit : (f == IMG_FMT_DXTA || f == IMG_FMT_DXTL) ? kPlain : kCoverage;
        // Block counts round up, so a level 2 pixels wide still takes one block. A destination 6
        // wide has two blocks per row and its source, 12 wide, has three.
        uint32_t dbw = (s.width + 3) / 4, dbh = (s.height + 3) / 4;
        uint32_t sbw = ((s.width << hx) + 3) / 4;
        if (!srcPitch) srcPitch = sbw * bb;
        uint8_t* row = static_cast<uint8_t*>(dst);
        for (uint32_t by = 0; by < dbh; ++by, row += dstPitch ? dstPitch : dbw * bb) {
            for (uint32_t bx = 0; bx < dbw; ++bx) {
                uint32_t out[16];
                // Entry 0 is filled for every destination block, because the block's first pixel
                // lies inside the level. That makes it a valid filler for the entries left unset.
                bool have[16] = {};
                for (uint32_t j = 0; j <= hy; ++j)
                    for (uint32_t i = 0; i <= hx; ++i) {
                        // These are the first column and row that the source block feeds. For a
                        // destination 6 wide, block 1 would take its right half from source block
                        // 3, which does not exist; 4 + 2 >= 6 skips it.
                        uint32_t dx0 = hx ? 2 * i : 0, dy0 = hy ? 2 * j : 0;
                        // A source block is read only when the pixels it feeds
                        // begin inside the destination level.
                        if (4 * bx + dx0 >= s.width || 4 * by + dy0 >= s.height) continue;
                        const uint8_t* sb = static_cast<const uint8_t*>(src) + size_t((by << hy) + j) * srcPitch +
                                            size_t((bx << hx) + i) * bb;
                        uint32_t px[16];
                        Decode(sb, px);
                        // Destination pixels this block feeds: 2 x 2 quadrant
                        // (both halved), two columns in four rows (width only)
                        // or four columns in two rows (height only).
                        uint32_t cols = hx ? 2 : 4, rows = hy ? 2 : 4;
                        Group g{};
                        g.k = (1u << hx) << hy;
                        for (uint32_t y = 0; y < rows; ++y)
                            for (uint32_t x = 0; x < cols; ++x) {
                                uint32_t p = 0;
                                for (uint32_t v = 0; v <= hy; ++v)
                                    for (uint32_t u = 0; u <= hx; ++u, ++p) {
                                        // The index picks the source pixel inside the decoded 4 x
                                        // 4 block. The halved axes step by two, so x and y
                                        // together cover the block exactly once.
                                        uint32_t c = px[((y << hy) + v) * 4 + (x << hx) + u];
                                        // Channels blue, green, red, alpha.
                                        g.ch[p][0] = c & 0xFF;
                                        g.ch[p][1] = (c >> 8) & 0xFF;
                                        g.ch[p][2] = (c >> 16) & 0xFF;
                                        g.ch[p][3] = c >> 24;
                                    }
                                uint32_t r[4];
                                // Decode has widened alpha to 8 bits, so opaque is 255 here even
                                // for the one-bit family.
                                Reduce(family, 4, 255, g, r);
                                uint32_t at = (dy0 + y) * 4 + dx0 + x;
                                out[at] = r[0] | r[1] << 8 | r[2] << 16 | r[3] << 24;
                                have[at] = true;
                            }
                    }
                // Pixels outside the level repeat a pixel inside it, so the
                // encoder's endpoints follow the visible pixels.
                for (uint32_t p = 0; p < 16; ++p)
                    if (!have[p]) out[p] = out[0];
                Encode(row + size_t(bx) * bb, out);
            }
        }
    }
};

// Constructing these objects is what registers them, so they matter although their names are not
// used again. The shifts and widths must agree with the masks of the format: "RGB 565" has blue at
// bit 0, green at 5 and red at 11. No reducer is created here for "R 32F", "P 8", "VU 88" or
// "DXTN".
const PixelReducer kArgb8888(IMG_FMT_ARGB8888, kCoverage, 4, {{0, 8}, {8, 8}, {16, 8}, {24, 8}});
const PixelReducer kXrgb8888(IMG_FMT_XRGB8888, kCoverage, 4, {{0, 8}, {8, 8}, {16, 8}, {24, 8}});
const PixelReducer kArgb4444(IMG_FMT_ARGB4444, kCoverage, 2, {{0, 4}, {4, 4}, {8, 4}, {12, 4}});
const PixelReducer kAl88(IMG_FMT_AL88, kCoverage, 2, {{0, 8}, {8, 8}});
const PixelReducer kAl44(IMG_FMT_AL44, kCoverage, 1, {{0, 4}, {4, 4}});
const PixelReducer kArgb1555(IMG_FMT_ARGB1555, kOneBit, 2, {{0, 5}, {5, 5}, {10, 5}, {15, 1}});
const PixelReducer kRgb888(IMG_FMT_RGB888, kPlain, 3, {{0, 8}, {8, 8}, {16, 8}});
const PixelReducer kRgb565(IMG_FMT_RGB565, kPlain, 2, {{0, 5}, {5, 6}, {11, 5}});
const PixelReducer kRgb555(IMG_FMT_RGB555, kPlain, 2, {{0, 5}, {5, 5}, {10, 5}});
// One byte serves as both luminance and alpha, so there is no separate weight and a plain average
// is used.
const PixelReducer kAl8(IMG_FMT_AL8, kPlain, 1, {{0, 8}});
const PixelReducer kL8(IMG_FMT_L8, kPlain, 1, {{0, 8}});
const PixelReducer kA8(IMG_FMT_A8, kPlain, 1, {{0, 8}});
const BlockReducer kDxt1(IMG_FMT_DXT1), kDxt2(IMG_FMT_DXT2), kDxt3(IMG_FMT_DXT3), kDxt4(IMG_FMT_DXT4),
    kDxt5(IMG_FMT_DXT5), kDxta(IMG_FMT_DXTA), kDxtl(IMG_FMT_DXTL);

}  // namespace

ImgMipReducer::ImgMipReducer(ImgFormat format) : m_format(format) {
    ASSERT(format < IMG_FMT_COUNT);
    // A second reducer for the same format would replace the first. The table keeps a bare
    // pointer, so the object must live as long as lookups are made.
    g_reducers[format] = this;
}

// Returns null for a format that has no registered reducer.
const ImgMipReducer* ImgMipFindReducer(ImgFormat format) {
    ASSERT(format < IMG_FMT_COUNT);
    return g_reducers[format];
}

// Fills levels first to end - 1 in ascending order, each from the level before it, so level first
// - 1 must already hold its pixels. Null pitches mean tightly packed levels; otherwise the array
// is indexed by level number.
void ImgMipGenerate(ImgLevels* levels, ImgFormat format, const ImgSize& size, const uint32_t* pitches,
                    uint32_t first, uint32_t end) {
    ASSERT(format < IMG_FMT_COUNT);
    ASSERT(!(ImgFmtGetFlags(format) & IMG_FMT_FLAG_PALETTE));
    ASSERT(first >= 1);
    ASSERT(end >= first);
    const ImgMipReducer* r = g_reducers[format];
    ASSERT(r);
    ImgSize src = ImgCalcLevelSize(size, first - 1);
    uint32_t srcPitch = pitches ? pitches[first - 1] : 0;
    for (uint32_t i = first; i < end; ++i) {
        // The reducers read exactly two pixels per halved axis, so an odd side above 1 would lose
        // a row or column. A width of 6 can be reduced to 3, but the next step stops here.
        ASSERT(src.width == 1 || !(src.width & 1));
        ASSERT(src.height == 1 || !(src.height & 1));
        // A side stops at 1 while the other keeps halving: 8 x 2 goes to 4 x 1, 2 x 1 and 1 x 1.
        ImgSize dst{src.width > 1 ? src.width / 2 : 1, src.height > 1 ? src.height / 2 : 1};
        uint32_t dstPitch = pitches ? pitches[i] : 0;
        if (dst.width != src.width) {
            if (dst.height != src.height) r->ReduceBoth(levels[i], dstPitch, dst, levels[i - 1], srcPitch);
            else r->ReduceWidth(levels[i], dstPitch, dst, levels[i - 1], srcPitch);
        } else {
            // A 1 x 1 source has nothing left to halve, so end must not go beyond the full chain.
            ASSERT(dst.height != src.height);
            r->ReduceHeight(levels[i], dstPitch, dst, levels[i - 1], srcPitch);
        }
        src = dst;
        srcPitch = dstPitch;
    }
}
