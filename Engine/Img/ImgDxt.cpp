// The DXT block codec.
//
// The colour encoder works in a luma/chroma space of unsigned 32-bit fixed
// point (65793 units per 8-bit step). It starts from the two ends of the
// component with the largest range (luma counting double), with the other
// two components taken from least-squares lines against it, rounds the low
// end down and the high end up to 565, and then nudges one 5- or 6-bit
// channel of one endpoint at a time while that lowers the match error.
#include "Engine/Img/ImgDxt.h"
#include "Engine/Img/ImgDxtPalette.h"
#include "Engine/Img/ImgPrec.h"
#include "Base/rtl/Assert.h"

#include <cstdint>
#include <cstring>

namespace {

// Encodes and decodes 4 x 4 DXT blocks and builds blocks of one colour or one alpha.
// ImgDxtEncodeBlock writes the alpha half first, because for some kinds the colours must be
// adjusted to the quantised alpha before the colour half is encoded; ImgDxtDecodeBlock undoes the
// steps in reverse. EncodeColor gathers the pixels in a ColorInput, gets starting endpoints from
// FitLines and lets MatchEndpoints score every candidate. The order of the two endpoints selects
// the block mode, so each path that makes endpoints also puts them in order. Nothing is kept
// between calls.
inline uint32_t Reduce565(uint32_t c) {
    return ImgPrec8To5[(c >> 16) & 0xFF] << 11 | ImgPrec8To6[(c >> 8) & 0xFF] << 5 | ImgPrec8To5[c & 0xFF];
}

// Luma/chroma of an 8-bit colour.
struct Ycc {
    uint32_t c[3];  // Y, Cb, Cr
};
// Each component lies in 0 to 16777215: the luma weights add up to 65793, and the negative chroma
// weights to 32896, which times 255 is exactly the offset 8388480. Unsigned steps may wrap on the
// way, but the offset brings the sum back into range.
inline Ycc ToYcc(uint32_t r, uint32_t g, uint32_t b) {
    return {{13992 * r + 47053 * g + 4748 * b, 32897 * b - 7540 * r - 25356 * g + 8388480,
             32897 * r - 29881 * g - 3015 * b + 8388480}};
}
inline uint32_t Clamp8(int64_t v) {
    return v < 0 ? 0 : v > 255 ? 255 : uint32_t(v);
}
// Back to 8-bit red, green and blue (as an "ARGB 8888" value without alpha).
inline uint32_t FromYcc(const Ycc& v) {
    const int64_t y = v.c[0], cb = v.c[1], cr = v.c[2];
    // Needs 64 bits and the clamp, as rounding leaves the range at both ends: for red, black comes
    // out as -1 and white as 256.
    const uint32_t r = Clamp8(((y - 13209184) * 65536 + cr * 103197) >> 32);
    const uint32_t g = Clamp8(((y + 5498944) * 65536 - cb * 12272 - cr * 30688) >> 32);
    const uint32_t b = Clamp8(((y - 15566416) * 65536 + cb * 121613) >> 32);
    return r << 16 | g << 8 | b;
}

// The pixels of one colour encode, component by component so that the
// match loops run on vectors: luma/chroma and 8-bit channels, with the
// pixels that are not opaque zeroed and masked out.
struct ColorInput {
    uint32_t n;
    int32_t ycc[3][16];    // Y, Cb, Cr
    int32_t sums[3];       // blue, green, red over the opaque pixels
    int32_t opaque[16];    // -1 when opaque, else 0
};

struct Match {
    // Sum over the opaque pixels of twice the luma distance plus both chroma distances. It stays
    // below 2^30 for 16 pixels, so neither the 32-bit lanes nor this total can overflow.
    uint32_t error;
    uint32_t indices;
    int32_t sums[3];  // blue, green, red: pixel minus entry
};

// Four 32-bit lanes (plain SSE2 on x86-64).
typedef int32_t V4 __attribute__((vector_size(16)));
// Copies through memcpy, so the source needs no 16-byte alignment.
inline V4 Load4(const int32_t* p) {
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// The shift gives -1 for negative lanes and 0 for others: -5 becomes 4 after the exclusive or, and
// 5 after subtracting -1.
inline V4 Abs4(V4 d) {
    const V4 s = d >> 31;
    return (d ^ s) - s;
}

// Indices and error of the endpoints c0, c1 (mode given by their order).
Match MatchEndpoints(const ColorInput& in, uint32_t c0, uint32_t c1, uint32_t limit) {
    const bool four = c0 > c1;
    ASSERT(four == (in.n == 16) || c0 == c1);
    uint32_t pal[4];
    ImgDxtColorPalette(pal, c0, c1);
    // With a pixel that is not opaque, index 3 is reserved for transparency and only three entries
    // compete. Nothing is lost, as entry 3 then repeats the midpoint.
    const uint32_t entries = in.n == 16 ? 4 : 3;
    int32_t py[3][4], pc[3][4];
    for (uint32_t e = 0; e < entries; ++e) {
        const uint32_t r = (pal[e] >> 16) & 0xFF, g = (pal[e] >> 8) & 0xFF, b = pal[e] & 0xFF;
        const Ycc v = ToYcc(r, g, b);
        for (int k = 0; k < 3; ++k)
            py[k][e] = int32_t(v.c[k]);
        pc[0][e] = int32_t(b), pc[1][e] = int32_t(g), pc[2][e] = int32_t(r);
    }
    // Row by row, four pixels at once; a match that cannot beat `limit` any
    // more stops early (its result would be dropped).
    Match m{0, 0, {in.sums[0], in.sums[1], in.sums[2]}};
    uint32_t count[4] = {0, 0, 0, 0};
    for (int row = 0; row < 16; row += 4) {
        const V4 y = Load4(in.ycc[0] + row), cb = Load4(in.ycc[1] + row), cr = Load4(in.ycc[2] + row);
        V4 best = (Abs4(y - py[0][0]) << 1) + Abs4(cb - py[1][0]) + Abs4(cr - py[2][0]);
        V4 index = {0, 0, 0, 0};
        for (uint32_t e = 1; e < entries; ++e) {
            const V4 err = (Abs4(y - py[0][e]) << 1) + Abs4(cb - py[1][e]) + Abs4(cr - py[2][e]);
            // Strictly less, so a tie keeps the lower index. With equal endpoints all entries are
            // the same colour and opaque pixels stay at index 0, away from index 3, which a DXT1
            // decoder makes transparent.
            const V4 better = err < best;
            best = (err & better) | (best & ~better);
            index = (int32_t(e) & better) | (index & ~better);
        }
        const V4 opaque = Load4(in.opaque + row);
        best &= opaque;
        // Pixels that are not opaque get index 3; their error was zeroed above, and the count
        // below leaves them out.
        index = (index & opaque) | (3 & ~opaque);
        for (int j = 0; j < 4; ++j) {
            m.error += uint32_t(best[j]);
            count[index[j]] += uint32_t(opaque[j]) & 1;
            m.indices |= uint32_t(index[j]) << (2 * (row + j));
        }
        // The result is incomplete here: later rows have no indices and the sums are not yet
        // reduced. Callers may use it only if its error is below the limit they passed.
        if (m.error >= limit)
            return m;
    }
    // Turns the pixel sums into pixels minus chosen entries. A positive value means the block is
    // brighter in that channel than its match, which tells EncodeColor which way to nudge.
    for (uint32_t e = 0; e < entries; ++e)
        for (int ch = 0; ch < 3; ++ch)
            m.sums[ch] -= int32_t(count[e]) * pc[ch][e];
    return m;
}

// Least-squares lines of the two other components against component
// `axis` over the opaque pixels (the others are zero and weigh nothing),
// evaluated at `at`, clamped to 32 bits.
void FitLines(const ColorInput& in, int axis, const double at[2], Ycc ends[2]) {
    const int ya = axis == 0 ? 1 : 0, yb = axis == 2 ? 1 : 2;
    double sx = 0, sy[2] = {0, 0};
    for (int i = 0; i < 16; ++i)
        sx += in.ycc[axis][i], sy[0] += in.ycc[ya][i], sy[1] += in.ycc[yb][i];
    // The caller must have returned already when no pixel is opaque, or this divides by zero.
    const double n = in.n, mx = sx / n;
    double sxx = 0, sxy[2] = {0, 0};
    for (int i = 0; i < 16; ++i) {
        // Pixels that are not opaque hold 0, so without this test each would count as a point far
        // below the mean.
        const double dx = in.opaque[i] ? in.ycc[axis][i] - mx : 0.0;
        sxx += dx * dx;
        sxy[0] += dx * in.ycc[ya][i];
        sxy[1] += dx * in.ycc[yb][i];
    }
    for (int k = 0; k < 2; ++k) {
        double slope = 0, icpt = sy[k] / n;
        // With almost no spread along the axis the slope has no meaning, so the line stays flat at
        // the mean. A slope beyond 100 either way falls back to the same mean.
        if (sxx >= 1) {
            slope = sxy[k] / sxx;
            if (slope > 100 || slope < -100)
                slope = 0;
            else
                icpt = (sy[k] - slope * sx) / n;
        }
        for (int e = 0; e < 2; ++e) {
            const double v = slope * at[e] + icpt;
            // The clamp must come before the conversion, since converting a double outside the
            // range of uint32_t is undefined.
            ends[e].c[k == 0 ? ya : yb] = v <= 0 ? 0 : v >= 4294967295.0 ? 4294967295u : uint32_t(v);
        }
    }
}

void EncodeColor(uint32_t* endpointsOut, uint32_t* indicesOut, const uint32_t pixels[16], uint32_t threshold) {
    ColorInput in;
    in.n = 0;
    in.sums[0] = in.sums[1] = in.sums[2] = 0;
    const uint32_t limit = threshold << 24;
    int32_t lo[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, hi[3] = {0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        const uint32_t p = pixels[i];
        const bool opaque = p >= limit;
        in.opaque[i] = opaque ? -1 : 0;
        const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        const Ycc v = ToYcc(r, g, b);
        for (int k = 0; k < 3; ++k)
            in.ycc[k][i] = opaque ? int32_t(v.c[k]) : 0;
        if (!opaque)
            continue;
        ++in.n;
        in.sums[0] += int32_t(b), in.sums[1] += int32_t(g), in.sums[2] += int32_t(r);
        for (int k = 0; k < 3; ++k) {
            lo[k] = in.ycc[k][i] < lo[k] ? in.ycc[k][i] : lo[k];
            hi[k] = in.ycc[k][i] > hi[k] ? in.ycc[k][i] : hi[k];
        }
    }
    // With no opaque pixel every index is 3, which is transparent only if colour 0 is not above
    // colour 1. The pair is therefore c - 1 and c, or 0 and 1 when c is 0.
    if (in.n == 0) {
        const uint32_t c = Reduce565(pixels[0]);
        const uint32_t c0 = c ? c - 1 : 0, c1 = c ? c : 1;
        *endpointsOut = c0 | c1 << 16;
        *indicesOut = 0xFFFFFFFF;
        return;
    }

    // The axis: the component with the largest range, luma counting double.
    int axis = 0;
    int64_t bestRange = int64_t(hi[0] - lo[0]) * 2;
    for (int k = 1; k < 3; ++k)
        if (int64_t(hi[k] - lo[k]) > bestRange)
            bestRange = hi[k] - lo[k], axis = k;
    Ycc ends[2];
    ends[0].c[axis] = uint32_t(lo[axis]);
    ends[1].c[axis] = uint32_t(hi[axis]);
    const double at[2] = {double(lo[axis]), double(hi[axis])};
    FitLines(in, axis, at, ends);
    const uint32_t low = FromYcc(ends[0]), high = FromYcc(ends[1]);
    const uint32_t lr = (low >> 16) & 0xFF, lg = (low >> 8) & 0xFF, lb = low & 0xFF;
    const uint32_t hr = (high >> 16) & 0xFF, hg = (high >> 8) & 0xFF, hb = high & 0xFF;
    // Rounding outwards keeps the ends apart: 8-bit 100 gives 12 for the low end and 13 for the
    // high end in a 5-bit channel. Only 0 and 255 round to the same value both ways.
    uint32_t e0 = (lr * 31 / 255) << 11 | (lg * 63 / 255) << 5 | (lb * 31 / 255);
    uint32_t e1 = ((hr * 31 + 254) / 255) << 11 | ((hg * 63 + 254) / 255) << 5 | ((hb * 31 + 254) / 255);
    // Equal ends could not express the four-colour mode. Blue is moved by one step, downwards at
    // 31 so that no carry reaches green.
    if (e0 == e1) {
        if ((e1 & 0x1F) == 31)
            --e0;
        else
            ++e1;
    }
    // Order for the mode: four colours need colour 0 > colour 1, three colours the reverse.
    const bool four = in.n == 16;
    auto order = [four](uint32_t& a, uint32_t& b) {
        if (four ? a < b : a > b) {
            const uint32_t t = a;
            a = b, b = t;
        }
    };
    uint32_t c[2] = {e1, e0};
    order(c[0], c[1]);

    Match best = MatchEndpoints(in, c[0], c[1], ~0u);
    // The search stops once the average error per opaque pixel is below 2^19, about four 8-bit
    // steps of luma counted double.
    const uint32_t enough = in.n << 19;
    static const uint32_t kStep[3] = {1, 32, 2048};
    static const uint32_t kMask[3] = {0x1F, 0x7E0, 0xF800};
    // k names a channel (k / 2) and an endpoint slot (k % 2). A successful nudge is tried again
    // with the same k, a failed one moves on. The loop ends because each accepted step strictly
    // lowers the error.
    for (uint32_t k = 0; k < 6 && best.error >= enough;) {
        const uint32_t ch = k / 2;
        uint32_t t[2] = {c[0], c[1]};
        uint32_t& e = t[k % 2];
        // The mask keeps carries and borrows out of the neighbouring channels. A step past the end
        // of a field wraps, from 31 to 0 for example, and survives only if it lowers the error.
        const uint32_t field = best.sums[ch] >= 1 ? (e + kStep[ch]) & kMask[ch] : (e - kStep[ch]) & kMask[ch];
        e = (e & ~kMask[ch] & 0xFFFF) | field;
        // A nudge can reverse the order of the endpoints. Swapping them keeps the mode, and the
        // indices are then computed afresh for the new order.
        order(t[0], t[1]);
        const Match m = MatchEndpoints(in, t[0], t[1], best.error);
        if (m.error < best.error) {
            best = m;
            c[0] = t[0], c[1] = t[1];
        } else {
            ++k;
        }
    }
    *endpointsOut = c[0] | c[1] << 16;
    *indicesOut = best.indices;
}

// The interpolated-alpha half of 16 alpha values.
uint64_t EncodeInterp(const uint8_t alpha[16]) {
    int hi = 0, lo = 255, loNz = 255, hiNf = 0;
    for (int i = 0; i < 16; ++i) {
        const int a = alpha[i];
        if (a > hi) hi = a;
        if (a < lo) lo = a;
        if (a != 0 && a < loNz) loNz = a;
        if (a != 255 && a > hiNf) hiNf = a;
    }
    uint64_t idx = 0;
    int a0, a1;
    // Compares step sizes: six values span the range without 0 and 255 in 5 steps, eight span the
    // full range in 7. Alphas 0, 100, 150 and 255 give 350 < 1275 and take six values; 60 and 200
    // give 980 against 700 and take eight.
    if (loNz >= hiNf || (hiNf - loNz) * 7 < (hi - lo) * 5) {
        static const uint8_t kMap[6] = {0, 2, 3, 4, 5, 1};
        // The cap at 254 leaves room for a1 = a0 + 1 in a byte. a1 must exceed a0, both to select
        // the six-value mode and to keep the range from being 0.
        a0 = loNz < 254 ? loNz : 254;
        a1 = hiNf > a0 + 1 ? hiNf : a0 + 1;
        const int range = a1 - a0;
        for (int i = 0; i < 16; ++i) {
            const int v = alpha[i];
            uint64_t code;
            if (v == 0) {
                code = 6;
            } else if (v == 255) {
                code = 7;
            } else {
                // Rounds to the nearest fifth of the range, then maps the position to its code.
                // With ends 100 and 150, alpha 120 gives 25 * 5 / 50 = 2, hence code 3, which
                // decodes to 120.
                const int p = (range / 10 + v - a0) * 5 / range;
                ASSERT(p >= 0 && p <= 5);
                code = kMap[p];
            }
            idx |= code << (3 * i);
        }
    } else {
        static const uint8_t kMap[8] = {1, 7, 6, 5, 4, 3, 2, 0};
        a0 = hi;
        a1 = lo;
        // Above 0 here, because this branch requires loNz < hiNf, and so hi > lo. That also gives
        // a0 > a1, the order of the eight-value mode.
        const int range = a0 - a1;
        for (int i = 0; i < 16; ++i) {
            // Positions count up from a1, so 0 maps to code 1 and 7 to code 0. With ends 200 and
            // 60, alpha 100 gives 50 * 7 / 140 = 2, hence code 6, which decodes to 100.
            const int p = (range / 14 + alpha[i] - a1) * 7 / range;
            ASSERT(p >= 0 && p <= 7);
            idx |= uint64_t(kMap[p]) << (3 * i);
        }
    }
    return uint64_t(a0) | uint64_t(a1) << 8 | idx << 16;
}

}  // namespace

ImgDxtTypeKind ImgDxtGetTypeKind(ImgFormat format) {
    // Indexed by the distance from IMG_FMT_DXT1, so the rows must stay in format order.
    static const ImgDxtTypeKind kTable[8] = {
        {IMG_DXT_TYPE_DXT1, IMG_DXT_KIND_PLAIN},     {IMG_DXT_TYPE_EXPLICIT, IMG_DXT_KIND_PREMULTIPLIED},
        {IMG_DXT_TYPE_EXPLICIT, IMG_DXT_KIND_PLAIN}, {IMG_DXT_TYPE_INTERP, IMG_DXT_KIND_PREMULTIPLIED},
        {IMG_DXT_TYPE_INTERP, IMG_DXT_KIND_PLAIN},   {IMG_DXT_TYPE_INTERP, IMG_DXT_KIND_ALPHA},
        {IMG_DXT_TYPE_INTERP, IMG_DXT_KIND_SCALE},   {IMG_DXT_TYPE_INTERP, IMG_DXT_KIND_PLAIN},
    };
    ASSERT(format >= IMG_FMT_DXT1 && format <= IMG_FMT_DXTN);
    return kTable[format - IMG_FMT_DXT1];
}

void ImgDxtEncodeColor(uint32_t* endpointsOut, uint32_t* indicesOut, const uint32_t pixels[16], uint32_t threshold) {
    EncodeColor(endpointsOut, indicesOut, pixels, threshold);
}

void ImgDxtEncodeExplicitAlpha(void* half, const uint32_t pixels[16]) {
    uint64_t v = 0;
    for (int i = 0; i < 16; ++i)
        v |= uint64_t(((pixels[i] >> 24) * 15 + 128) / 255) << (4 * i);
    ImgDxtStore64(half, v);
}

void ImgDxtEncodeInterpAlpha(void* half, const uint32_t pixels[16]) {
    uint8_t alpha[16];
    for (int i = 0; i < 16; ++i)
        alpha[i] = uint8_t(pixels[i] >> 24);
    ImgDxtStore64(half, EncodeInterp(alpha));
}

void ImgDxtEncodeBlock(uint32_t* out, uint32_t* outWords, uint32_t pixels[16], uint32_t type, uint32_t kind) {
    ASSERT(type <= IMG_DXT_TYPE_INTERP && kind <= IMG_DXT_KIND_ALPHA);
    if (kind == IMG_DXT_KIND_SCALE) {
        for (int i = 0; i < 16; ++i) {
            const uint32_t p = pixels[i];
            // The largest channel becomes the scale and overwrites the alpha of the pixel, so the
            // original alpha is not encoded for this kind.
            uint32_t m = (p >> 16) & 0xFF;
            if (((p >> 8) & 0xFF) > m) m = (p >> 8) & 0xFF;
            if ((p & 0xFF) > m) m = p & 0xFF;
            pixels[i] = (p & 0xFFFFFF) | m << 24;
        }
    }
    uint32_t words = 0;
    if (type == IMG_DXT_TYPE_EXPLICIT || type == IMG_DXT_TYPE_INTERP) {
        if (type == IMG_DXT_TYPE_EXPLICIT)
            ImgDxtEncodeExplicitAlpha(out, pixels);
        else
            ImgDxtEncodeInterpAlpha(out, pixels);
        words = 2;
        if (kind == IMG_DXT_KIND_ALPHA) {
            *outWords = words;
            return;
        }
        // The colour follows from the alpha a decoder will see.
        if (kind == IMG_DXT_KIND_PREMULTIPLIED || kind == IMG_DXT_KIND_SCALE) {
            if (type == IMG_DXT_TYPE_EXPLICIT)
                ImgDxtExpandExplicitAlpha(pixels, out);
            else
                ImgDxtExpandInterpAlpha(pixels, out);
        }
    }
    if (kind == IMG_DXT_KIND_PREMULTIPLIED) {
        for (int i = 0; i < 16; ++i) {
            const uint32_t p = pixels[i], a = p >> 24;
            const uint32_t r = (((p >> 16) & 0xFF) * a + 128) / 255, g = (((p >> 8) & 0xFF) * a + 128) / 255,
                           b = ((p & 0xFF) * a + 128) / 255;
            pixels[i] = (p & 0xFF000000) | r << 16 | g << 8 | b;
        }
    } else if (kind == IMG_DXT_KIND_SCALE) {
        // Dividing by the scale uses the full channel range: channel 100 under scale 200 is stored
        // as 128, and decoding gives (200 * 128 + 128) / 255 = 100 again.
        for (int i = 0; i < 16; ++i)
            pixels[i] = ImgDxtUnscale(pixels[i]);
    }
    // Only DXT1 expresses transparency in the colour half. With threshold 0 every pixel counts as
    // opaque, so blocks with an alpha half are matched against four entries.
    ImgDxtEncodeColor(out + words, out + words + 1, pixels, type == IMG_DXT_TYPE_DXT1 ? 128 : 0);
    *outWords = words + 2;
}

void ImgDxtDecodeBlock(uint32_t pixels[16], const void* block, uint32_t type, uint32_t kind) {
    ASSERT(type >= IMG_DXT_TYPE_DXT1 && type <= IMG_DXT_TYPE_INTERP);
    const auto* b = static_cast<const uint8_t*>(block);
    // For alpha-only blocks the palette and indices stay zero, so the pixels come out black before
    // the alpha is filled in.
    uint32_t pal[4] = {0, 0, 0, 0};
    uint32_t idx = 0;
    if (kind != IMG_DXT_KIND_ALPHA) {
        const uint8_t* colour = type == IMG_DXT_TYPE_DXT1 ? b : b + 8;
        const uint32_t ends = ImgDxtLoad32(colour);
        ImgDxtColorPalette(pal, ends & 0xFFFF, ends >> 16);
        idx = ImgDxtLoad32(colour + 4);
        if (type == IMG_DXT_TYPE_DXT1) {
            for (uint32_t& p : pal)
                p |= 0xFF000000;
            // In three-colour mode entry 3 loses its alpha but keeps the midpoint colour.
            if ((ends & 0xFFFF) <= (ends >> 16))
                pal[3] &= 0xFFFFFF;
        }
    }
    for (int i = 0; i < 16; ++i)
        pixels[i] = pal[(idx >> (2 * i)) & 3];
    if (type == IMG_DXT_TYPE_EXPLICIT)
        ImgDxtExpandExplicitAlpha(pixels, b);
    else if (type == IMG_DXT_TYPE_INTERP)
        ImgDxtExpandInterpAlpha(pixels, b);
    // Must follow the alpha expansion, since both conversions read the alpha of each pixel.
    if (kind == IMG_DXT_KIND_PREMULTIPLIED) {
        for (int i = 0; i < 16; ++i)
            pixels[i] = ImgDxtUnpremultiply(pixels[i]);
    } else if (kind == IMG_DXT_KIND_SCALE) {
        for (int i = 0; i < 16; ++i)
            pixels[i] = ImgDxtScale(pixels[i]);
    }
}

void ImgDxtSolidColorBlock(void* half, uint32_t colour, uint32_t dxt1) {
    static const uint32_t kBits[3] = {5, 6, 5};  // blue, green, red
    uint32_t first[3], second[3];
    uint32_t sum = 0, count = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const uint32_t v = (colour >> (8 * ch)) & 0xFF;
        const uint32_t bits = kBits[ch];
        // t is the highest channel level whose 8-bit value does not exceed v: 100 gives 12, which
        // expands to 99, while 13 expands to 107.
        const uint32_t t = bits == 5 ? (v - v / 32) >> 3 : (v - v / 64) >> 2;
        auto expand = [bits](uint32_t x) { return bits == 5 ? (x << 3) | (x >> 2) : (x << 2) | (x >> 4); };
        const uint32_t e0 = expand(t), step = expand(t + 1) - e0;
        // Position of v between levels t and t + 1 in twelfths. For 255 it is 0, so the level t +
        // 1, which would not fit the field, is never chosen.
        const uint32_t p = (v * 12 - e0 * 12) / step;
        // The first endpoint takes the nearer level, and the second differs only for positions 2
        // to 9. The distance summed below runs from first to second: position 8 picks t + 1 and t
        // and counts as 4.
        first[ch] = p >= 6 ? t + 1 : t;
        second[ch] = (p >= 2 && p <= 5) || p >= 10 ? t + 1 : t;
        if (first[ch] != second[ch]) {
            sum += first[ch] == t ? p : 12 - p;
            ++count;
        }
    }
    uint32_t avg = count ? (sum + count / 2) / count : 0;
    uint32_t c0 = first[2] << 11 | first[1] << 5 | first[0];
    uint32_t c1 = second[2] << 11 | second[1] << 5 | second[0];
    uint32_t index;
    // The midpoint entry suits distances near 6, and equal endpoints too, whose midpoint is the
    // colour itself. Swapping is harmless here because the midpoint is symmetric.
    if (dxt1 && (count == 0 || avg == 5 || avg == 6)) {
        if (c0 > c1) {
            const uint32_t t = c0;
            c0 = c1, c1 = t;
        }
        index = 2;
    } else {
        // Four-colour mode needs unequal endpoints, so the one not used is moved by 1, and avg
        // names the end that still holds the colour. 0xFFFF cannot be raised, so there c0 is
        // lowered instead.
        if (count == 0) {
            if (c1 != 0xFFFF)
                ++c1, avg = 0;
            else
                --c0, avg = 12;
        }
        if (c1 > c0) {
            const uint32_t t = c0;
            c0 = c1, c1 = t;
            avg = 12 - avg;
        }
        // Picks the entry nearest to avg: 0 and 12 are the ends, 4 and 8 the two thirds, held by
        // entries 2 and 3.
        index = avg <= 1 ? 0 : avg <= 5 ? 2 : avg < 10 ? 3 : 1;
    }
    // The multiplication repeats the 2-bit index for all 16 pixels: 2 becomes 0xAAAAAAAA.
    const uint32_t words[2] = {c0 | c1 << 16, index * 0x55555555u};
    std::memcpy(half, words, 8);
}

void ImgDxtSolidAlphaBlock(void* half, uint32_t alpha) {
    ASSERT(alpha < 256);
    // All index bits are 0, so every pixel selects alpha 0, and the equal second value is never
    // used.
    ImgDxtStore64(half, uint64_t(alpha) | uint64_t(alpha) << 8);
}
