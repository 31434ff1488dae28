// Colour adjustment by an affine colour matrix, applied in place in each
// pixel format's own layout.
#include "Engine/Img/ImgAdj.h"

#include "Base/rtl/Assert.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgDxt.h"
#include "Engine/Img/ImgPrec.h"

#include <cmath>
#include <cstring>

namespace {

// 16.16 fixed-point matrix, rows blue, green, red.
struct Fixed {
    // Column 3 is the offset, in 8-bit units and scaled by 65536 like the factors, so Apply can
    // add it to the products directly.
    int32_t m[3][4];
};

struct Bgr {
    uint32_t b, g, r;
};

// Each row is summed in 64 bits, clamped and cut to its whole part, so the results lie in 0..255,
// the range the writers below index their 8-bit tables with. With factor 1.5 (98304) and input 101
// the sum is 9928704, and the shift gives 151; the half is dropped.
Bgr Apply(const Fixed& f, Bgr in) {
    uint32_t out[3];
    for (int row = 0; row < 3; ++row) {
        int64_t s = int64_t(f.m[row][0]) * in.b + int64_t(f.m[row][1]) * in.g + int64_t(f.m[row][2]) * in.r +
                    int64_t(f.m[row][3]);
        if (s < 0) s = 0;
        // 0xFFFFFF is the largest 16.16 value whose whole part is still 255.
        if (s > 0xFFFFFF) s = 0xFFFFFF;
        out[row] = uint32_t(s >> 16);
    }
    return Bgr{out[0], out[1], out[2]};
}

// The weights add up to 65793, which is 65536 + 257, so a grey of value v gives back exactly v:
// 255 * 65793 is 0xFFFFFF, and the shift leaves 255. Weights adding up to 65536 or more keep greys
// from darkening.
uint32_t Lum(Bgr c) { return (14443 * c.r + 46649 * c.g + 4701 * c.b) >> 16; }
// The mask lets callers pass a pixel shifted down with higher fields still attached.
uint32_t E5(uint32_t v) { return ImgPrec5To8[v & 31]; }
uint32_t E6(uint32_t v) { return ImgPrec6To8[v & 63]; }

// One adjuster exists per format, found through g_adjusters. The destructor is protected and not
// virtual, since adjusters are static objects and are not deleted through this base.
class ImgAdjuster {
public:
    explicit ImgAdjuster(ImgFormat format);
    virtual void Adjust(void* level, const ImgSize& size, const Fixed& m) const = 0;

protected:
    ~ImgAdjuster() = default;
};

// Zero-initialised before the static constructors below fill it, so a format without an adjuster
// stays null and is caught by the assertion in ImgAdjLevels.
const ImgAdjuster* g_adjusters[IMG_FMT_COUNT];

ImgAdjuster::ImgAdjuster(ImgFormat format) { g_adjusters[format] = this; }

// Per-pixel adjuster over values of `Bytes` bytes.
template <uint32_t Bytes, Bgr (*Read)(uint32_t), uint32_t (*Write)(uint32_t old, Bgr c)>
class PixelAdjuster final : public ImgAdjuster {
public:
    using ImgAdjuster::ImgAdjuster;
    // Pixels are taken as tightly packed, width * height of them with no padding between rows.
    void Adjust(void* level, const ImgSize& s, const Fixed& m) const override {
        uint8_t* p = static_cast<uint8_t*>(level);
        size_t n = size_t(s.width) * s.height;
        for (size_t i = 0; i < n; ++i, p += Bytes) {
            // Cleared first because memcpy fills just the low `Bytes` bytes; the 3-byte format
            // would otherwise carry stray bits in the top byte.
            uint32_t v = 0;
            memcpy(&v, p, Bytes);
            v = Write(v, Apply(m, Read(v)));
            memcpy(p, &v, Bytes);
        }
    }
};

Bgr Rd8888(uint32_t v) { return {v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF}; }
// The top byte is kept from the old pixel, which serves both the alpha of ARGB and the unused byte
// of XRGB.
uint32_t Wr8888(uint32_t o, Bgr c) { return (o & 0xFF000000u) | c.r << 16 | c.g << 8 | c.b; }
// Multiplying by 17 repeats the nibble, so 0 stays 0 and 15 becomes 255.
Bgr Rd4444(uint32_t v) { return {(v & 15) * 17, ((v >> 4) & 15) * 17, ((v >> 8) & 15) * 17}; }
uint32_t Wr4444(uint32_t o, Bgr c) {
    return (o & 0xF000) | ImgPrec8To4[c.r] << 8 | ImgPrec8To4[c.g] << 4 | ImgPrec8To4[c.b];
}
Bgr Rd1555(uint32_t v) { return {E5(v), E5(v >> 5), E5(v >> 10)}; }
uint32_t Wr1555(uint32_t o, Bgr c) {
    return (o & 0x8000) | ImgPrec8To5[c.r] << 10 | ImgPrec8To5[c.g] << 5 | ImgPrec8To5[c.b];
}
// Bit 15 is written as zero here, whereas Wr1555 keeps it as alpha.
uint32_t Wr555(uint32_t, Bgr c) { return ImgPrec8To5[c.r] << 10 | ImgPrec8To5[c.g] << 5 | ImgPrec8To5[c.b]; }
Bgr Rd565(uint32_t v) { return {E5(v), E6(v >> 5), E5(v >> 11)}; }
uint32_t Wr565(uint32_t, Bgr c) { return ImgPrec8To5[c.r] << 11 | ImgPrec8To6[c.g] << 5 | ImgPrec8To5[c.b]; }
uint32_t Wr888(uint32_t, Bgr c) { return c.r << 16 | c.g << 8 | c.b; }
// Also reads AL88, because the mask drops the alpha in the high byte.
Bgr RdL8(uint32_t v) { return {v & 0xFF, v & 0xFF, v & 0xFF}; }
uint32_t WrL8(uint32_t, Bgr c) { return Lum(c); }
uint32_t WrAl88(uint32_t o, Bgr c) { return (o & 0xFF00) | Lum(c); }
Bgr RdAl44(uint32_t v) { return {(v & 15) * 17, (v & 15) * 17, (v & 15) * 17}; }
// The high nibble is alpha and stays; the low nibble takes the new luminance cut to 4 bits.
uint32_t WrAl44(uint32_t o, Bgr c) { return (o & 0xF0) | ImgPrec8To4[Lum(c)]; }

uint32_t Pack565(Bgr c) { return ImgPrec8To5[c.r] << 11 | ImgPrec8To6[c.g] << 5 | ImgPrec8To5[c.b]; }

// Endpoints of the colour half of every block.
class EndpointAdjuster final : public ImgAdjuster {
public:
    EndpointAdjuster(ImgFormat format, uint32_t blockBytes, uint32_t colourAt, bool dxt1)
        : ImgAdjuster(format), m_bytes(blockBytes), m_at(colourAt), m_dxt1(dxt1) {}
    // Adjusts two endpoints per block rather than 16 pixels; the in-between colours follow from
    // the endpoints. The order of the endpoints carries meaning in DXT1, so it is restored
    // whenever the matrix reverses it, and the indices are changed to match.
    void Adjust(void* level, const ImgSize& s, const Fixed& m) const override {
        uint8_t* p = static_cast<uint8_t*>(level) + m_at;
        size_t n = size_t((s.width + 3) / 4) * ((s.height + 3) / 4);
        for (size_t i = 0; i < n; ++i, p += m_bytes) {
            uint32_t w[2];
            memcpy(w, p, 8);
            uint32_t c0 = w[0] & 0xFFFF, c1 = w[0] >> 16;
            uint32_t L = Pack565(Apply(m, Rd565(c0))), M = Pack565(Apply(m, Rd565(c1)));
            if (m_dxt1 && c0 <= c1) {
                // Three-colour mode: the smaller endpoint first; exchanging
                // trades indices 0 and 1, 2 and 3 stay.
                if (L >= M) {
                    // Indices 0 and 1 are those whose high bit is clear.
                    w[1] ^= ~(w[1] >> 1) & 0x55555555u;
                    w[0] = M | L << 16;
                } else {
                    w[0] = L | M << 16;
                }
            } else {
                // Equal endpoints would put a DXT1 block into three-colour mode, where index 3 is
                // transparent. Index 0 throughout keeps the block opaque and loses nothing, as
                // both colours are the same.
                if (L == M) {
                    w[1] = 0;
                    w[0] = L | M << 16;
                } else if (L < M) {
                    // Exchanging the endpoints in four-colour mode swaps index 0 with 1 and 2 with
                    // 3, which is a flip of the low bit of each index.
                    w[1] ^= 0x55555555u;
                    w[0] = M | L << 16;
                } else {
                    w[0] = L | M << 16;
                }
            }
            memcpy(p, w, 8);
        }
    }

private:
    uint32_t m_bytes, m_at;
    bool m_dxt1;
};

class DxtlAdjuster final : public ImgAdjuster {
public:
    using ImgAdjuster::ImgAdjuster;
    // Decodes each block to 16 pixels, adjusts them and encodes them again, so even an identity
    // matrix passes through the encoder.
    void Adjust(void* level, const ImgSize& s, const Fixed& m) const override {
        uint8_t* p = static_cast<uint8_t*>(level);
        size_t n = size_t((s.width + 3) / 4) * ((s.height + 3) / 4);
        for (size_t i = 0; i < n; ++i, p += 16) {
            uint32_t px[16];
            ImgDxtDecodeBlock(px, p, IMG_DXT_TYPE_INTERP, IMG_DXT_KIND_SCALE);
            for (uint32_t& c : px) c = Wr8888(c, Apply(m, Rd8888(c)));
            uint32_t out[4], words = 0;
            ImgDxtEncodeBlock(out, &words, px, IMG_DXT_TYPE_INTERP, IMG_DXT_KIND_SCALE);
            memcpy(p, out, 16);
        }
    }
};

// Constructing these objects is what registers them; each format needs its own object even where
// the layout is shared.
const PixelAdjuster<4, Rd8888, Wr8888> kArgb8888(IMG_FMT_ARGB8888), kXrgb8888(IMG_FMT_XRGB8888);
const PixelAdjuster<2, Rd4444, Wr4444> kArgb4444(IMG_FMT_ARGB4444);
const PixelAdjuster<2, Rd1555, Wr1555> kArgb1555(IMG_FMT_ARGB1555);
const PixelAdjuster<3, Rd8888, Wr888> kRgb888(IMG_FMT_RGB888);
const PixelAdjuster<2, Rd565, Wr565> kRgb565(IMG_FMT_RGB565);
const PixelAdjuster<2, Rd1555, Wr555> kRgb555(IMG_FMT_RGB555);
const PixelAdjuster<2, RdL8, WrAl88> kAl88(IMG_FMT_AL88);
const PixelAdjuster<1, RdAl44, WrAl44> kAl44(IMG_FMT_AL44);
const PixelAdjuster<1, RdL8, WrL8> kAl8(IMG_FMT_AL8), kL8(IMG_FMT_L8);
const EndpointAdjuster kDxt1(IMG_FMT_DXT1, 8, 0, true), kDxt2(IMG_FMT_DXT2, 16, 8, false),
    kDxt3(IMG_FMT_DXT3, 16, 8, false), kDxt4(IMG_FMT_DXT4, 16, 8, false), kDxt5(IMG_FMT_DXT5, 16, 8, false);
const DxtlAdjuster kDxtl(IMG_FMT_DXTL);

void Compose(const ImgColorMatrix& next, ImgColorMatrix* m) { ImgColorMatrixConcat(next, m); }

}  // namespace

void ImgColorMatrixIdentity(ImgColorMatrix* m) {
    memset(m, 0, sizeof(*m));
    for (int i = 0; i < 3; ++i) m->m[i][i] = 1.0f;
}

// The result applies the old *m first and `next` after it. It is built in r because *m is read
// throughout. If *m adds 10 and `next` doubles and adds 5, the new offset is 2 * 10 + 5 = 25.
void ImgColorMatrixConcat(const ImgColorMatrix& next, ImgColorMatrix* m) {
    ImgColorMatrix r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 3; ++k) s += next.m[i][k] * m->m[k][j];
            r.m[i][j] = s;
        }
        float o = next.m[i][3];
        for (int k = 0; k < 3; ++k) o += next.m[i][k] * m->m[k][3];
        r.m[i][3] = o;
    }
    *m = r;
}

void ImgColorMatrixBrightnessContrast3(ImgColorMatrix* m, float blueBrightness, float greenBrightness,
                                       float redBrightness, float contrast) {
    ImgColorMatrix x{};
    const float b[3] = {blueBrightness, greenBrightness, redBrightness};
    for (int i = 0; i < 3; ++i) {
        x.m[i][i] = contrast;
        // Contrast pivots on 128: with brightness 0 and contrast 2 the offset is -128, and 128
        // maps to 256 - 128 = 128. Brightness 0 is neutral, and 0.5 at contrast 1 adds 128.
        x.m[i][3] = (2.0f * b[i] + 1.0f - contrast) * 128.0f;
    }
    Compose(x, m);
}

void ImgColorMatrixBrightnessContrast(ImgColorMatrix* m, float brightness, float contrast) {
    ImgColorMatrixBrightnessContrast3(m, brightness, brightness, brightness, contrast);
}

void ImgColorMatrixScale(ImgColorMatrix* m, float blueScale, float greenScale, float redScale) {
    ImgColorMatrix x{};
    x.m[0][0] = blueScale;
    x.m[1][1] = greenScale;
    x.m[2][2] = redScale;
    Compose(x, m);
}

void ImgColorMatrixHsv(ImgColorMatrix* m, float hue, float saturation, float value) {
    // Rows 0 and 1 span the plane of colour differences and row 2 is the grey axis. A grey input
    // therefore has next to nothing in the first two components. `at` is the transpose, which
    // undoes this rotation.
    const ImgColorMatrix a{{{0.707107f, 0.0f, -0.707107f, 0.0f},
                            {-0.408248f, 0.816497f, -0.408248f, 0.0f},
                            {0.57735f, 0.57735f, 0.57735f, 0.0f}}};
    const ImgColorMatrix at{{{0.707107f, -0.408248f, 0.57735f, 0.0f},
                             {0.0f, 0.816497f, 0.57735f, 0.0f},
                             {-0.707107f, -0.408248f, 0.57735f, 0.0f}}};
    float c = std::cos(hue), s = std::sin(hue);
    // Hue, in radians, turns the two colour components and saturation scales them, while value
    // scales the grey component alone.
    const ImgColorMatrix sm{{{saturation * c, saturation * s, 0.0f, 0.0f},
                             {-saturation * s, saturation * c, 0.0f, 0.0f},
                             {0.0f, 0.0f, value, 0.0f}}};
    // The order matters: into the grey-axis basis, the change itself, then back. Hue 0 with
    // saturation 1 and value 1 leaves *m unchanged but for rounding.
    Compose(a, m);
    Compose(sm, m);
    Compose(at, m);
}

void ImgAdjLevels(ImgLevels* levels, ImgFormat format, const ImgSize& imageSize, uint32_t levelCount,
                  const ImgColorMatrix* matrix) {
    ASSERT(format < IMG_FMT_COUNT);
    uint32_t flags = ImgFmtGetFlags(format);
    ASSERT(flags & (IMG_FMT_FLAG_COLOR | IMG_FMT_FLAG_INTENSITY));
    ASSERT(!(flags & IMG_FMT_FLAG_PALETTE));
    ASSERT(levelCount != 0 && matrix);
    const ImgAdjuster* adj = g_adjusters[format];
    ASSERT(adj);
    Fixed f;
    // The conversion truncates toward zero, and a matrix entry must lie within about plus or minus
    // 32768 for the product to fit the 32-bit integer.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) f.m[i][j] = int32_t(matrix->m[i][j] * 65536.0f);
    for (uint32_t i = 0; i < levelCount; ++i) adj->Adjust(levels[i], ImgCalcLevelSize(imageSize, i), f);
}
