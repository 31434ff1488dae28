// Conversions between "ARGB 8888" and every other uncompressed format, in
// both directions, and three direct shortcuts between two other formats.
//
// The inner loops compute the widening and narrowing rules with shifts,
// multiplies and adds instead of reading the tables of ImgPrec: the results
// are the same for every input (the tests hold the two to each other), and
// plain arithmetic runs on vectors of pixels. The rules are written once and
// run on the compiler's portable vector types; where x86-64's baseline SSE2
// has an instruction the portable form lacks (packing lanes, 16-bit
// multiply-add), a small helper uses it, with a portable fallback.
#include "Engine/Img/ImgConverter.h"

#include <atomic>
#include <cmath>
#include <cstring>
#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace {

using U32 = uint32_t;
using U16 = uint16_t;
using U8 = uint8_t;

// Pixel words and vectors at any byte address (a caller's pitch need not keep
// rows aligned).
template <typename T>
inline T Load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
inline void Store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// The per-pixel rules below are written once, as generic lambdas, and run
// both on single pixel words and on vectors of four 32-bit lanes (the
// compiler's portable vector types; on x86-64 plain SSE2).
typedef uint32_t V4 __attribute__((vector_size(16)));
typedef uint16_t V8 __attribute__((vector_size(16)));
typedef uint8_t V16 __attribute__((vector_size(16)));

// Narrowing of an 8-bit channel: ((x + 1) x (2^n - 1) + 128) >> 8.
template <typename T> inline T N4(T x) { return (x * 15 + 143) >> 8; }
template <typename T> inline T N5(T x) { return (x * 31 + 159) >> 8; }
template <typename T> inline T N6(T x) { return (x * 63 + 191) >> 8; }

template <typename T> inline T Lum(T c) {
    return (((c >> 16) & 0xFF) * 14443u + ((c >> 8) & 0xFF) * 46649u + (c & 0xFF) * 4701u) >> 16;
}
#ifdef __SSE2__
// The same for four pixels with 16-bit multiply-adds (SSE2 has no 32-bit
// multiply): G x 46649 is G x 65536 - G x 18887, so every weight fits a signed
// 16-bit factor, and the sum, never negative, is exact in 32 bits.
template <> inline V4 Lum(V4 c) {
    const __m128i br = _mm_and_si128(__m128i(c), _mm_set1_epi32(0x00FF00FF));
    const __m128i ga = _mm_and_si128(_mm_srli_epi32(__m128i(c), 8), _mm_set1_epi32(0x00FF00FF));
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(br, _mm_set1_epi32((14443 << 16) | 4701)),
                                      _mm_madd_epi16(ga, _mm_set1_epi32(0xFFFF & -18887)));
    return V4(_mm_srli_epi32(_mm_add_epi32(sum, _mm_slli_epi32(ga, 16)), 16));
}
#endif

// The low 16 bits of each lane of two vectors, and the low 8 bits of each
// lane of two such results. Signed saturation keeps a value whose top half
// repeats its sign bit, so the lanes are sign-extended from bit 15 (7) first.
inline V8 Pack16(V4 a, V4 b) {
#ifdef __SSE2__
    const __m128i sa = _mm_srai_epi32(_mm_slli_epi32(__m128i(a), 16), 16);
    const __m128i sb = _mm_srai_epi32(_mm_slli_epi32(__m128i(b), 16), 16);
    return V8(_mm_packs_epi32(sa, sb));
#else
    return __builtin_shufflevector((V8)a, (V8)b, 0, 2, 4, 6, 8, 10, 12, 14);
#endif
}
inline V16 Pack8(V8 a, V8 b) {
#ifdef __SSE2__
    const __m128i m = _mm_set1_epi16(0xFF);
    return V16(_mm_packus_epi16(_mm_and_si128(__m128i(a), m), _mm_and_si128(__m128i(b), m)));
#else
    return __builtin_shufflevector((V16)a, (V16)b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
#endif
}

#ifdef __SSE2__
// Eight "ARGB 8888" pixels into "RGB 565" words, each channel rounded by the
// narrowing rule (N5/N6 above) in 16-bit lanes.
struct Rgb565Constants {
    __m128i low, m0707, add0404, m63hi, add191, green, red, blue;
    Rgb565Constants()
        : low(_mm_set1_epi32(0x00FF00FF)), m0707(_mm_set1_epi16(0x0707)), add0404(_mm_set1_epi16(0x0404)),
          m63hi(_mm_set1_epi16(63 << 8)), add191(_mm_set1_epi16(191)), green(_mm_set1_epi16(0x07E0)),
          red(_mm_set1_epi16(short(0xF800))), blue(_mm_set1_epi16(0x1F)) {}
};

inline __m128i Rgb565x8(const Rgb565Constants& k, __m128i a, __m128i b) {
    // rb = R << 8 | B and ag = A << 8 | G per pixel: the 16-bit lanes hold
    // single bytes, which the unsigned pack gathers in pixel order.
    const __m128i rb = _mm_packus_epi16(_mm_and_si128(a, k.low), _mm_and_si128(b, k.low));
    const __m128i ag = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
    // R and B, both bytes at once: (x - (x >> 5) + 4) >> 3 is the 5-bit rule
    // for every byte x. Neither step carries or borrows between the bytes
    // (x >> 5 <= x, and the sum is at most 252).
    const __m128i r5b5 = _mm_add_epi16(_mm_sub_epi16(rb, _mm_and_si128(_mm_srli_epi16(rb, 5), k.m0707)), k.add0404);
    // G: the high half of (G << 8) x (63 << 8) is exactly 63 G; bits 8 to 13
    // of 63 G + 191 move to bits 5 to 10.
    const __m128i green = _mm_and_si128(
        _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(_mm_slli_epi16(ag, 8), k.m63hi), k.add191), 3), k.green);
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(r5b5, k.red), green),
                        _mm_and_si128(_mm_srli_epi16(r5b5, 3), k.blue));
}
#endif

// 16 pixels: widened to four vectors of 32-bit lanes, converted, narrowed
// back to the target's pixel size.
template <typename Src, typename Dst, typename Op>
inline void Block16(uint8_t* d, const uint8_t* r, Op op) {
    V4 in[4];
    if constexpr (sizeof(Src) == 4) {
        for (int i = 0; i < 4; ++i)
            in[i] = Load<V4>(r + 16 * i);
    } else if constexpr (sizeof(Src) == 2) {
        const V8 z = {};
        for (int i = 0; i < 2; ++i) {
            const V8 a = Load<V8>(r + 16 * i);
            in[2 * i] = (V4)__builtin_shufflevector(a, z, 0, 8, 1, 9, 2, 10, 3, 11);
            in[2 * i + 1] = (V4)__builtin_shufflevector(a, z, 4, 12, 5, 13, 6, 14, 7, 15);
        }
    } else {
        const V16 z = {};
        const V8 z8 = {};
        const V16 a = Load<V16>(r);
        const V8 lo = (V8)__builtin_shufflevector(a, z, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const V8 hi = (V8)__builtin_shufflevector(a, z, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        in[0] = (V4)__builtin_shufflevector(lo, z8, 0, 8, 1, 9, 2, 10, 3, 11);
        in[1] = (V4)__builtin_shufflevector(lo, z8, 4, 12, 5, 13, 6, 14, 7, 15);
        in[2] = (V4)__builtin_shufflevector(hi, z8, 0, 8, 1, 9, 2, 10, 3, 11);
        in[3] = (V4)__builtin_shufflevector(hi, z8, 4, 12, 5, 13, 6, 14, 7, 15);
    }
    V4 out[4];
    for (int i = 0; i < 4; ++i)
        out[i] = op(in[i]);
    if constexpr (sizeof(Dst) == 4) {
        for (int i = 0; i < 4; ++i)
            Store(d + 16 * i, out[i]);
    } else if constexpr (sizeof(Dst) == 2) {
        Store(d, Pack16(out[0], out[1]));
        Store(d + 16, Pack16(out[2], out[3]));
    } else {
        Store(d, Pack8(Pack16(out[0], out[1]), Pack16(out[2], out[3])));
    }
}

// Calls row(target row, source row, width) for every row of the area.
template <typename Row>
inline void ForRows(void* target, int32_t targetPitch, const void* source, int32_t sourcePitch, const ImgSize* size,
                    Row row) {
    auto* t = static_cast<uint8_t*>(target);
    auto* s = static_cast<const uint8_t*>(source);
    for (uint32_t y = 0; y < size->height; ++y, t += targetPitch, s += sourcePitch)
        row(t, s, size->width);
}

// Runs `op` over every pixel of the area: one source word in, one target word
// out (the low bytes of the result).
template <typename Src, typename Dst, typename Op>
inline void PerPixel(void* target, int32_t targetPitch, const void* source, int32_t sourcePitch,
                     const ImgSize* size, Op op) {
    ForRows(target, targetPitch, source, sourcePitch, size, [op](uint8_t* __restrict d, const uint8_t* __restrict r,
                                                                  uint32_t w) {
        uint32_t x = 0;
        for (; x + 16 <= w; x += 16)
            Block16<Src, Dst>(d + x * sizeof(Dst), r + x * sizeof(Src), op);
        for (; x < w; ++x)
            Store<Dst>(d + x * sizeof(Dst), Dst(op(uint32_t(Load<Src>(r + x * sizeof(Src))))));
    });
}

// Eight "ARGB 8888" pixels as two vectors of 16-bit lanes: lo = G << 8 | B
// and hi = A << 8 | R.
inline void Split16(V4 a, V4 b, V8& lo, V8& hi) {
#ifdef __SSE2__
    // Words 0 2 4 6 into the low half and 1 3 5 7 into the high half of each.
    const __m128i x = _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(__m128i(a), 0xD8), 0xD8), 0xD8);
    const __m128i y = _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(__m128i(b), 0xD8), 0xD8), 0xD8);
    lo = V8(_mm_unpacklo_epi64(x, y));
    hi = V8(_mm_unpackhi_epi64(x, y));
#else
    lo = __builtin_shufflevector((V8)a, (V8)b, 0, 2, 4, 6, 8, 10, 12, 14);
    hi = __builtin_shufflevector((V8)a, (V8)b, 1, 3, 5, 7, 9, 11, 13, 15);
#endif
}

// "ARGB 8888" into a 16-bit format. `rule` maps (lo, hi) to the target word;
// it runs on vectors of eight pixels and, for the last few, on single ones.
template <typename Rule>
inline void PerPixelTo16(void* target, int32_t targetPitch, const void* source, int32_t sourcePitch,
                         const ImgSize* size, Rule rule) {
    ForRows(target, targetPitch, source, sourcePitch, size, [rule](uint8_t* __restrict d,
                                                                    const uint8_t* __restrict r, uint32_t w) {
        uint32_t x = 0;
        for (; x + 8 <= w; x += 8) {
            V8 lo, hi;
            Split16(Load<V4>(r + 4 * x), Load<V4>(r + 4 * x + 16), lo, hi);
            Store(d + 2 * x, V8(rule(lo, hi)));
        }
        for (; x < w; ++x) {
            const uint32_t v = Load<uint32_t>(r + 4 * x);
            Store<uint16_t>(d + 2 * x, uint16_t(rule(v & 0xFFFF, v >> 16)));
        }
    });
}

// A 16-bit format into "ARGB 8888": `rule(word, lo, hi)` sets lo = G << 8 | B
// and hi = A << 8 | R; it runs on vectors of eight words and, for the last
// few, on single ones.
template <typename Rule>
inline void PerPixelFrom16(void* target, int32_t targetPitch, const void* source, int32_t sourcePitch,
                           const ImgSize* size, Rule rule) {
    ForRows(target, targetPitch, source, sourcePitch, size, [rule](uint8_t* __restrict d, const uint8_t* r,
                                                                    uint32_t w) {
        const uint8_t* const end = r + 2 * size_t(w);
        for (; end - r >= 16; r += 16, d += 32) {
            V8 lo, hi;
            rule(Load<V8>(r), lo, hi);
            Store(d, (V4)__builtin_shufflevector(lo, hi, 0, 8, 1, 9, 2, 10, 3, 11));
            Store(d + 16, (V4)__builtin_shufflevector(lo, hi, 4, 12, 5, 13, 6, 14, 7, 15));
        }
        for (; r < end; r += 2, d += 4) {
            uint32_t lo, hi;
            rule(uint32_t(Load<uint16_t>(r)), lo, hi);
            Store<uint32_t>(d, (lo & 0xFFFF) | (hi << 16));
        }
    });
}

// The same for rules that only work on single pixels (table lookups).
template <typename Src, typename Dst, typename Op>
inline void PerPixelScalar(void* target, int32_t targetPitch, const void* source, int32_t sourcePitch,
                           const ImgSize* size, Op op) {
    ForRows(target, targetPitch, source, sourcePitch, size, [op](uint8_t* d, const uint8_t* r, uint32_t w) {
        for (uint32_t x = 0; x < w; ++x)
            Store<Dst>(d + x * sizeof(Dst), Dst(op(uint32_t(Load<Src>(r + x * sizeof(Src))))));
    });
}

#define UNUSED_SPAN_ARGS (void)targetPalette, (void)targetIndex, (void)sourcePalette

}  // namespace

// ---- Widening into "ARGB 8888" ----

void ImgSpanXrgb8888ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U32, U32>(target, targetPitch, source, sourcePitch, size, [](auto v) { return v | 0xFF000000u; });
}

void ImgSpanArgb4444ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    // Each nibble to its byte, then x 17.
    PerPixelFrom16(target, targetPitch, source, sourcePitch, size, [](auto w, auto& lo, auto& hi) {
        lo = (((w & 0xF0) << 4) | (w & 0xF)) * 17;
        hi = (((w >> 4) & 0xF00) | ((w >> 8) & 0xF)) * 17;
    });
}

void ImgSpanArgb1555ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    // Fields widened where they lie: (v << 3) | (v >> 2) for each 5-bit v.
    PerPixelFrom16(target, targetPitch, source, sourcePitch, size, [](auto w, auto& lo, auto& hi) {
        lo = ((w << 6) & 0xF800) | ((w << 1) & 0x0700) | ((w << 3) & 0xF8) | ((w >> 2) & 7);
        hi = ((0u - (w >> 15)) & 0xFF00) | ((w >> 7) & 0xF8) | ((w >> 12) & 7);
    });
}

void ImgSpanRgb888ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    ForRows(target, targetPitch, source, sourcePitch, size, [](uint8_t* __restrict d, const uint8_t* __restrict r,
                                                                uint32_t w) {
        uint32_t x = 0;
        // Four pixels are three words: B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3.
        for (; x + 4 <= w; x += 4, r += 12, d += 16) {
            const uint32_t w0 = Load<U32>(r), w1 = Load<U32>(r + 4), w2 = Load<U32>(r + 8);
            Store<U32>(d, 0xFF000000u | w0);
            Store<U32>(d + 4, 0xFF000000u | (w0 >> 24) | (w1 << 8));
            Store<U32>(d + 8, 0xFF000000u | (w1 >> 16) | (w2 << 16));
            Store<U32>(d + 12, 0xFF000000u | (w2 >> 8));
        }
        for (; x < w; ++x, r += 3, d += 4)
            Store<U32>(d, 0xFF000000u | (uint32_t(r[2]) << 16) | (uint32_t(r[1]) << 8) | r[0]);
    });
}

void ImgSpanRgb565ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    // Fields widened where they lie: (v << 3) | (v >> 2), and (v << 2) | (v >> 4) for green.
    PerPixelFrom16(target, targetPitch, source, sourcePitch, size, [](auto w, auto& lo, auto& hi) {
        lo = ((w << 5) & 0xFC00) | ((w >> 1) & 0x0300) | ((w << 3) & 0xF8) | ((w >> 2) & 7);
        hi = 0xFF00 | ((w >> 8) & 0xF8) | (w >> 13);
    });
}

void ImgSpanRgb555ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    // Bit 15 is ignored.
    PerPixelFrom16(target, targetPitch, source, sourcePitch, size, [](auto w, auto& lo, auto& hi) {
        lo = ((w << 6) & 0xF800) | ((w << 1) & 0x0700) | ((w << 3) & 0xF8) | ((w >> 2) & 7);
        hi = 0xFF00 | ((w >> 7) & 0xF8) | ((w >> 12) & 7);
    });
}

void ImgSpanR32fToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    ForRows(target, targetPitch, source, sourcePitch, size, [](uint8_t* d, const uint8_t* r, uint32_t w) {
        for (uint32_t x = 0; x < w; ++x) {
            // Scaled in single precision and rounded down; values outside
            // 0.0 .. 1.0 (and NaN) are clamped, since the data may come from a file.
            const float f = std::floor(Load<float>(r + 4 * x) * 255.0f);
            const uint32_t n = f >= 255.0f ? 255u : (f >= 0.0f ? uint32_t(f) : 0u);
            Store<U32>(d + 4 * x, 0xFF000000u | n * 0x010101u);
        }
    });
}

void ImgSpanAl88ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixelFrom16(target, targetPitch, source, sourcePitch, size, [](auto w, auto& lo, auto& hi) {
        lo = (w & 0xFF) * 0x101;
        hi = w;
    });
}

void ImgSpanAl44ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U8, U32>(target, targetPitch, source, sourcePitch, size,
                      [](auto v) { return (((v >> 4) * 17) << 24) | ((v & 0xF) * 17) * 0x010101u; });
}

void ImgSpanAl8ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U8, U32>(target, targetPitch, source, sourcePitch, size, [](auto v) { return v * 0x01010101u; });
}

void ImgSpanL8ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U8, U32>(target, targetPitch, source, sourcePitch, size,
                      [](auto v) { return 0xFF000000u | v * 0x010101u; });
}

void ImgSpanA8ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U8, U32>(target, targetPitch, source, sourcePitch, size,
                      [](auto v) { return (v << 24) | 0xFFFFFFu; });
}

void ImgSpanP8ToArgb8888(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)targetIndex;
    uint32_t palette[256];
    std::memcpy(palette, sourcePalette, sizeof palette);
    PerPixelScalar<U8, U32>(target, targetPitch, source, sourcePitch, size, [&palette](uint32_t v) -> uint32_t { return palette[v]; });
}

void ImgSpanVu88ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    // A signed byte plus 128 is the byte with its top bit flipped.
    PerPixelFrom16(target, targetPitch, source, sourcePitch, size, [](auto w, auto& lo, auto& hi) {
        lo = ((w & 0xFF00) ^ 0x8000) | 0xFF;
        hi = 0xFF00 | ((w & 0xFF) ^ 0x80);
    });
}

// ---- Narrowing from "ARGB 8888" ----

void ImgSpanArgb8888ToXrgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U32, U32>(target, targetPitch, source, sourcePitch, size, [](auto v) { return v; });
}

void ImgSpanArgb8888ToArgb4444(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixelTo16(target, targetPitch, source, sourcePitch, size, [](auto lo, auto hi) {
        return (N4(hi >> 8) << 12) | (N4(hi & 0xFF) << 8) | (N4(lo >> 8) << 4) | N4(lo & 0xFF);
    });
}

void ImgSpanArgb8888ToArgb1555(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixelTo16(target, targetPitch, source, sourcePitch, size, [](auto lo, auto hi) {
        return (hi & 0x8000) | (N5(hi & 0xFF) << 10) | (N5(lo >> 8) << 5) | N5(lo & 0xFF);
    });
}

void ImgSpanArgb8888ToRgb888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    ForRows(target, targetPitch, source, sourcePitch, size, [](uint8_t* __restrict d, const uint8_t* __restrict r,
                                                                uint32_t w) {
        uint32_t x = 0;
        for (; x + 4 <= w; x += 4, r += 16, d += 12) {
            const uint32_t p0 = Load<U32>(r), p1 = Load<U32>(r + 4), p2 = Load<U32>(r + 8), p3 = Load<U32>(r + 12);
            Store<U32>(d, (p0 & 0xFFFFFF) | (p1 << 24));
            Store<U32>(d + 4, ((p1 >> 8) & 0xFFFF) | (p2 << 16));
            Store<U32>(d + 8, ((p2 >> 16) & 0xFF) | (p3 << 8));
        }
        for (; x < w; ++x, r += 4, d += 3) {
            d[0] = r[0];
            d[1] = r[1];
            d[2] = r[2];
        }
    });
}

#ifdef __SSE2__
namespace {

// Rgb565x8 for sixteen pixels in 256-bit registers. The packs
// work within each 128-bit half, so the words come out in the order
// a0-3 b0-3 a4-7 b4-7 and one cross-half permute puts them back.
__attribute__((target("avx2"))) inline __m256i Rgb565x16(__m256i a, __m256i b) {
    const __m256i low = _mm256_set1_epi32(0x00FF00FF);
    const __m256i rb = _mm256_packus_epi16(_mm256_and_si256(a, low), _mm256_and_si256(b, low));
    const __m256i ag = _mm256_packus_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
    const __m256i r5b5 = _mm256_add_epi16(
        _mm256_sub_epi16(rb, _mm256_and_si256(_mm256_srli_epi16(rb, 5), _mm256_set1_epi16(0x0707))),
        _mm256_set1_epi16(0x0404));
    const __m256i g = _mm256_and_si256(
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(ag, 8), _mm256_set1_epi16(63 << 8)),
                                           _mm256_set1_epi16(191)),
                          3),
        _mm256_set1_epi16(0x07E0));
    const __m256i v = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(r5b5, _mm256_set1_epi16(short(0xF800))), g),
                                      _mm256_and_si256(_mm256_srli_epi16(r5b5, 3), _mm256_set1_epi16(0x1F)));
    return _mm256_permute4x64_epi64(v, 0xD8);
}

__attribute__((target("avx2"))) void Rgb565RowAvx2(uint8_t* __restrict d, const uint8_t* __restrict r, uint32_t w) {
    // Sixteen pixels from pixel x on.
    const auto block = [d, r](uint32_t x) __attribute__((target("avx2"))) {
        const __m256i* p = reinterpret_cast<const __m256i*>(r + 4 * x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 2 * x),
                            Rgb565x16(_mm256_loadu_si256(p), _mm256_loadu_si256(p + 1)));
    };
    uint32_t x = 0;
    for (; x + 32 <= w; x += 32) {
        block(x);
        block(x + 16);
    }
    for (; x + 16 <= w; x += 16) block(x);
    if (x + 8 <= w) {
        const Rgb565Constants k;
        const __m128i* p = reinterpret_cast<const __m128i*>(r + 4 * x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * x), Rgb565x8(k, _mm_loadu_si128(p), _mm_loadu_si128(p + 1)));
        x += 8;
    }
    for (; x < w; ++x) {
        const uint32_t v = Load<uint32_t>(r + 4 * x);
        Store<uint16_t>(d + 2 * x, uint16_t((N5((v >> 16) & 0xFF) << 11) | (N6((v >> 8) & 0xFF) << 5) | N5(v & 0xFF)));
    }
}

}  // namespace
#endif

void ImgSpanArgb8888ToRgb565(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    auto rule = [](auto lo, auto hi) { return (N5(hi & 0xFF) << 11) | (N6(lo >> 8) << 5) | N5(lo & 0xFF); };
#ifdef __SSE2__
    // The most used narrowing gets its own loop: fewer operations per pixel
    // than the generic split, with the same results.
    if (ImgSpanCurrentPath() == IMG_SPAN_PATH_AVX2) {
        ForRows(target, targetPitch, source, sourcePitch, size, Rgb565RowAvx2);
        return;
    }
    const Rgb565Constants k;
    ForRows(target, targetPitch, source, sourcePitch, size, [rule, &k](uint8_t* __restrict d,
                                                                        const uint8_t* __restrict r, uint32_t w) {
        uint32_t x = 0;
        for (; x + 16 <= w; x += 16) {
            const __m128i* p = reinterpret_cast<const __m128i*>(r + 4 * x);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * x),
                             Rgb565x8(k, _mm_loadu_si128(p), _mm_loadu_si128(p + 1)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * x + 16),
                             Rgb565x8(k, _mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
        }
        for (; x + 8 <= w; x += 8) {
            const __m128i* p = reinterpret_cast<const __m128i*>(r + 4 * x);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * x),
                             Rgb565x8(k, _mm_loadu_si128(p), _mm_loadu_si128(p + 1)));
        }
        for (; x < w; ++x) {
            const uint32_t v = Load<uint32_t>(r + 4 * x);
            Store<uint16_t>(d + 2 * x, uint16_t(rule(v & 0xFFFF, v >> 16)));
        }
    });
#else
    PerPixelTo16(target, targetPitch, source, sourcePitch, size, rule);
#endif
}

void ImgSpanArgb8888ToRgb555(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixelTo16(target, targetPitch, source, sourcePitch, size, [](auto lo, auto hi) {
        return (N5(hi & 0xFF) << 10) | (N5(lo >> 8) << 5) | N5(lo & 0xFF);
    });
}

void ImgSpanArgb8888ToAl88(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U32, U16>(target, targetPitch, source, sourcePitch, size,
                       [](auto v) { return Lum(v) | ((v >> 24) << 8); });
}

void ImgSpanArgb8888ToAl44(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U32, U8>(target, targetPitch, source, sourcePitch, size,
                      [](auto v) { return (N4(v >> 24) << 4) | N4(Lum(v)); });
}

void ImgSpanArgb8888ToL8(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U32, U8>(target, targetPitch, source, sourcePitch, size, [](auto v) { return Lum(v); });
}

void ImgSpanArgb8888ToA8(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U32, U8>(target, targetPitch, source, sourcePitch, size, [](auto v) { return v >> 24; });
}

void ImgSpanArgb8888ToP8(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)sourcePalette;
    const uint8_t* index = targetIndex->entry;
    PerPixelScalar<U32, U8>(target, targetPitch, source, sourcePitch, size, [index](uint32_t v) -> uint32_t {
        // Without a branch: alpha below 128 selects the transparent entry.
        const uint32_t opaque = uint32_t(int32_t(v) >> 31);
        const uint32_t code = (N5((v >> 16) & 0xFF) << 11) | (N6((v >> 8) & 0xFF) << 5) | N5(v & 0xFF);
        return index[(code & opaque) | (ImgPaletteIndex::kTransparent & ~opaque)];
    });
}

void ImgSpanArgb8888ToVu88(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixelTo16(target, targetPitch, source, sourcePitch, size, [](auto lo, auto hi) {
        return ((hi & 0xFF) ^ 0x80) | (((lo >> 8) ^ 0x80) << 8);
    });
}

// ---- Direct conversions between two other formats ----

void ImgSpanP8ToRgb888(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)targetIndex;
    uint32_t palette[256];
    std::memcpy(palette, sourcePalette, sizeof palette);
    ForRows(target, targetPitch, source, sourcePitch, size, [&palette](uint8_t* d, const uint8_t* r, uint32_t w) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t c = palette[r[x]];
            d[3 * x] = uint8_t(c);
            d[3 * x + 1] = uint8_t(c >> 8);
            d[3 * x + 2] = uint8_t(c >> 16);
        }
    });
}

void ImgSpanA8ToArgb4444(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U8, U16>(target, targetPitch, source, sourcePitch, size,
                      [](auto v) { return (N4(v) << 12) | 0xFFF; });
}

void ImgSpanL8ToRgb565(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U8, U16>(target, targetPitch, source, sourcePitch, size, [](auto v) {
        const auto l5 = N5(v);
        return (l5 << 11) | (N6(v) << 5) | l5;
    });
}

// ---- Registration ----

namespace {

#define KEY(target, source) {IMG_FMT_##target, IMG_FMT_##source, 0}
#define ONE(var, fn, target, source) constinit ImgSpanConverter<fn> var[] = {KEY(target, source)}

ONE(s_xrgbToArgb, ImgSpanXrgb8888ToArgb8888, ARGB8888, XRGB8888);
ONE(s_4444ToArgb, ImgSpanArgb4444ToArgb8888, ARGB8888, ARGB4444);
ONE(s_1555ToArgb, ImgSpanArgb1555ToArgb8888, ARGB8888, ARGB1555);
ONE(s_888ToArgb, ImgSpanRgb888ToArgb8888, ARGB8888, RGB888);
ONE(s_565ToArgb, ImgSpanRgb565ToArgb8888, ARGB8888, RGB565);
ONE(s_555ToArgb, ImgSpanRgb555ToArgb8888, ARGB8888, RGB555);
ONE(s_r32fToArgb, ImgSpanR32fToArgb8888, ARGB8888, R32F);
ONE(s_al88ToArgb, ImgSpanAl88ToArgb8888, ARGB8888, AL88);
ONE(s_al44ToArgb, ImgSpanAl44ToArgb8888, ARGB8888, AL44);
ONE(s_al8ToArgb, ImgSpanAl8ToArgb8888, ARGB8888, AL8);
ONE(s_l8ToArgb, ImgSpanL8ToArgb8888, ARGB8888, L8);
ONE(s_a8ToArgb, ImgSpanA8ToArgb8888, ARGB8888, A8);
ONE(s_p8ToArgb, ImgSpanP8ToArgb8888, ARGB8888, P8);
ONE(s_vu88ToArgb, ImgSpanVu88ToArgb8888, ARGB8888, VU88);

ONE(s_argbToXrgb, ImgSpanArgb8888ToXrgb8888, XRGB8888, ARGB8888);
ONE(s_argbTo4444, ImgSpanArgb8888ToArgb4444, ARGB4444, ARGB8888);
ONE(s_argbTo1555, ImgSpanArgb8888ToArgb1555, ARGB1555, ARGB8888);
ONE(s_argbTo888, ImgSpanArgb8888ToRgb888, RGB888, ARGB8888);
ONE(s_argbTo565, ImgSpanArgb8888ToRgb565, RGB565, ARGB8888);
ONE(s_argbTo555, ImgSpanArgb8888ToRgb555, RGB555, ARGB8888);
ONE(s_argbToAl88, ImgSpanArgb8888ToAl88, AL88, ARGB8888);
ONE(s_argbToAl44, ImgSpanArgb8888ToAl44, AL44, ARGB8888);
constinit ImgSpanConverter<ImgSpanArgb8888ToL8> s_argbToL8[] = {KEY(AL8, ARGB8888), KEY(L8, ARGB8888)};
ONE(s_argbToA8, ImgSpanArgb8888ToA8, A8, ARGB8888);
ONE(s_argbToP8, ImgSpanArgb8888ToP8, P8, ARGB8888);
ONE(s_argbToVu88, ImgSpanArgb8888ToVu88, VU88, ARGB8888);

ONE(s_p8To888, ImgSpanP8ToRgb888, RGB888, P8);
ONE(s_a8To4444, ImgSpanA8ToArgb4444, ARGB4444, A8);
ONE(s_l8To565, ImgSpanL8ToRgb565, RGB565, L8);

#undef ONE
#undef KEY

}  // namespace

IMG_CONVERTER_MODULE(ImgConvUncompressed) {
    ImgConverterAdd(s_xrgbToArgb);
    ImgConverterAdd(s_4444ToArgb);
    ImgConverterAdd(s_1555ToArgb);
    ImgConverterAdd(s_888ToArgb);
    ImgConverterAdd(s_565ToArgb);
    ImgConverterAdd(s_555ToArgb);
    ImgConverterAdd(s_r32fToArgb);
    ImgConverterAdd(s_al88ToArgb);
    ImgConverterAdd(s_al44ToArgb);
    ImgConverterAdd(s_al8ToArgb);
    ImgConverterAdd(s_l8ToArgb);
    ImgConverterAdd(s_a8ToArgb);
    ImgConverterAdd(s_p8ToArgb);
    ImgConverterAdd(s_vu88ToArgb);

    ImgConverterAdd(s_argbToXrgb);
    ImgConverterAdd(s_argbTo4444);
    ImgConverterAdd(s_argbTo1555);
    ImgConverterAdd(s_argbTo888);
    ImgConverterAdd(s_argbTo565);
    ImgConverterAdd(s_argbTo555);
    ImgConverterAdd(s_argbToAl88);
    ImgConverterAdd(s_argbToAl44);
    ImgConverterAdd(s_argbToL8);
    ImgConverterAdd(s_argbToA8);
    ImgConverterAdd(s_argbToP8);
    ImgConverterAdd(s_argbToVu88);

    ImgConverterAdd(s_p8To888);
    ImgConverterAdd(s_a8To4444);
    ImgConverterAdd(s_l8To565);
}

// Span paths ------------------------------------------------------------------

namespace {
std::atomic<int> g_spanPath{-1};

bool SpanPathSupported(ImgSpanPath path) {
#ifdef __SSE2__
    if (path == IMG_SPAN_PATH_AVX2) return __builtin_cpu_supports("avx2");
#else
    if (path == IMG_SPAN_PATH_AVX2) return false;
#endif
    return path < IMG_SPAN_PATHS;
}
}  // namespace

ImgSpanPath ImgSpanBestPath() { return SpanPathSupported(IMG_SPAN_PATH_AVX2) ? IMG_SPAN_PATH_AVX2 : IMG_SPAN_PATH_BASE; }

bool ImgSpanSelectPath(ImgSpanPath path) {
    if (!SpanPathSupported(path)) return false;
    g_spanPath.store(int(path), std::memory_order_relaxed);
    return true;
}

ImgSpanPath ImgSpanCurrentPath() {
    int path = g_spanPath.load(std::memory_order_relaxed);
    if (path < 0) {
        path = int(ImgSpanBestPath());
        g_spanPath.store(path, std::memory_order_relaxed);
    }
    return ImgSpanPath(path);
}
