// Conversions between "ARGB 8888" and every other uncompressed format, in
// both directions, and three direct shortcuts between two other formats.
//
// The inner loops compute the widening and narrowing rules with shifts,
// multiplies and adds instead of reading the tables of ImgPrec: the results
// are the same for every input (the tests hold the two to each other), and
// plain arithmetic lets the compiler process several pixels per instruction.
#include "Engine/Img/ImgConverter.h"
#include "Engine/Img/ImgPrec.h"

#include <cmath>
#include <cstring>

namespace {

using U32 = uint32_t;
using U16 = uint16_t;
using U8 = uint8_t;

// Pixel words at any byte address (a caller's pitch need not keep rows aligned).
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

// Narrowing of an 8-bit channel: ((x + 1) x (2^n - 1) + 128) >> 8.
inline uint32_t N4(uint32_t x) { return ((x + 1) * 15 + 128) >> 8; }
inline uint32_t N5(uint32_t x) { return ((x + 1) * 31 + 128) >> 8; }
inline uint32_t N6(uint32_t x) { return ((x + 1) * 63 + 128) >> 8; }
// Widening by bit replication.
inline uint32_t W5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t W6(uint32_t v) { return (v << 2) | (v >> 4); }

inline uint32_t Lum(uint32_t c) {
    return (((c >> 16) & 0xFF) * 14443u + ((c >> 8) & 0xFF) * 46649u + (c & 0xFF) * 4701u) >> 16;
}

// Runs `op` over every pixel of the area: one source word in, one target word out.
template <typename Src, typename Dst, typename Op>
inline void PerPixel(void* target, int32_t targetPitch, const void* source, int32_t sourcePitch,
                     const ImgSize* size, Op op) {
    auto* t = static_cast<uint8_t*>(target);
    auto* s = static_cast<const uint8_t*>(source);
    const uint32_t w = size->width;
    for (uint32_t y = 0; y < size->height; ++y, t += targetPitch, s += sourcePitch) {
        uint8_t* __restrict d = t;
        const uint8_t* __restrict r = s;
        for (uint32_t x = 0; x < w; ++x)
            Store<Dst>(d + x * sizeof(Dst), Dst(op(uint32_t(Load<Src>(r + x * sizeof(Src))))));
    }
}

#define UNUSED_SPAN_ARGS (void)targetPalette, (void)targetIndex, (void)sourcePalette

}  // namespace

// ---- Widening into "ARGB 8888" ----

void ImgSpanXrgb8888ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U32, U32>(target, targetPitch, source, sourcePitch, size, [](uint32_t v) { return v | 0xFF000000u; });
}

void ImgSpanArgb4444ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U16, U32>(target, targetPitch, source, sourcePitch, size, [](uint32_t v) {
        // Each nibble to its byte, then x 17.
        uint32_t spread = (v & 0xF) | ((v & 0xF0) << 4) | ((v & 0xF00) << 8) | ((v & 0xF000) << 12);
        return spread * 17;
    });
}

void ImgSpanArgb1555ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U16, U32>(target, targetPitch, source, sourcePitch, size, [](uint32_t v) {
        uint32_t a = (v & 0x8000) ? 0xFF000000u : 0;
        return a | (W5((v >> 10) & 0x1F) << 16) | (W5((v >> 5) & 0x1F) << 8) | W5(v & 0x1F);
    });
}

void ImgSpanRgb888ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    auto* t = static_cast<uint8_t*>(target);
    auto* s = static_cast<const uint8_t*>(source);
    const uint32_t w = size->width;
    for (uint32_t y = 0; y < size->height; ++y, t += targetPitch, s += sourcePitch) {
        uint8_t* __restrict d = t;
        const U8* __restrict r = s;
        for (uint32_t x = 0; x < w; ++x)
            Store<U32>(d + 4 * x,
                       0xFF000000u | (uint32_t(r[3 * x + 2]) << 16) | (uint32_t(r[3 * x + 1]) << 8) | r[3 * x]);
    }
}

void ImgSpanRgb565ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U16, U32>(target, targetPitch, source, sourcePitch, size, [](uint32_t v) {
        return 0xFF000000u | (W5(v >> 11) << 16) | (W6((v >> 5) & 0x3F) << 8) | W5(v & 0x1F);
    });
}

void ImgSpanRgb555ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U16, U32>(target, targetPitch, source, sourcePitch, size, [](uint32_t v) {
        return 0xFF000000u | (W5((v >> 10) & 0x1F) << 16) | (W5((v >> 5) & 0x1F) << 8) | W5(v & 0x1F);
    });
}

void ImgSpanR32fToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    auto* t = static_cast<uint8_t*>(target);
    auto* s = static_cast<const uint8_t*>(source);
    for (uint32_t y = 0; y < size->height; ++y, t += targetPitch, s += sourcePitch) {
        for (uint32_t x = 0; x < size->width; ++x) {
            float v;
            std::memcpy(&v, s + 4 * x, 4);
            // Scaled in single precision and rounded down; values outside
            // 0.0 .. 1.0 (and NaN) are clamped, since the data may come from a file.
            float f = std::floor(v * 255.0f);
            uint32_t n = f >= 255.0f ? 255u : (f >= 0.0f ? uint32_t(f) : 0u);
            Store<U32>(t + 4 * x, 0xFF000000u | n * 0x010101u);
        }
    }
}

void ImgSpanAl88ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U16, U32>(target, targetPitch, source, sourcePitch, size,
                       [](uint32_t v) { return ((v >> 8) << 24) | (v & 0xFF) * 0x010101u; });
}

void ImgSpanAl44ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U8, U32>(target, targetPitch, source, sourcePitch, size,
                      [](uint32_t v) { return (((v >> 4) * 17) << 24) | ((v & 0xF) * 17) * 0x010101u; });
}

void ImgSpanAl8ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U8, U32>(target, targetPitch, source, sourcePitch, size, [](uint32_t v) { return v * 0x01010101u; });
}

void ImgSpanL8ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U8, U32>(target, targetPitch, source, sourcePitch, size,
                      [](uint32_t v) { return 0xFF000000u | v * 0x010101u; });
}

void ImgSpanA8ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U8, U32>(target, targetPitch, source, sourcePitch, size,
                      [](uint32_t v) { return (v << 24) | 0xFFFFFFu; });
}

void ImgSpanP8ToArgb8888(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)targetIndex;
    uint32_t palette[256];
    std::memcpy(palette, sourcePalette, sizeof palette);
    PerPixel<U8, U32>(target, targetPitch, source, sourcePitch, size, [&palette](uint32_t v) { return palette[v]; });
}

void ImgSpanVu88ToArgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    // A signed byte plus 128 is the byte with its top bit flipped.
    PerPixel<U16, U32>(target, targetPitch, source, sourcePitch, size, [](uint32_t v) {
        return 0xFF0000FFu | (((v & 0xFF) ^ 0x80) << 16) | ((((v >> 8) & 0xFF) ^ 0x80) << 8);
    });
}

// ---- Narrowing from "ARGB 8888" ----

void ImgSpanArgb8888ToXrgb8888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U32, U32>(target, targetPitch, source, sourcePitch, size, [](uint32_t v) { return v; });
}

void ImgSpanArgb8888ToArgb4444(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U32, U16>(target, targetPitch, source, sourcePitch, size, [](uint32_t v) {
        return uint16_t((N4(v >> 24) << 12) | (N4((v >> 16) & 0xFF) << 8) | (N4((v >> 8) & 0xFF) << 4) |
                        N4(v & 0xFF));
    });
}

void ImgSpanArgb8888ToArgb1555(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U32, U16>(target, targetPitch, source, sourcePitch, size, [](uint32_t v) {
        return uint16_t(((v >> 31) << 15) | (N5((v >> 16) & 0xFF) << 10) | (N5((v >> 8) & 0xFF) << 5) |
                        N5(v & 0xFF));
    });
}

void ImgSpanArgb8888ToRgb888(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    auto* t = static_cast<uint8_t*>(target);
    auto* s = static_cast<const uint8_t*>(source);
    const uint32_t w = size->width;
    for (uint32_t y = 0; y < size->height; ++y, t += targetPitch, s += sourcePitch) {
        U8* __restrict d = t;
        const U8* __restrict r = s;
        for (uint32_t x = 0; x < w; ++x) {
            d[3 * x] = r[4 * x];
            d[3 * x + 1] = r[4 * x + 1];
            d[3 * x + 2] = r[4 * x + 2];
        }
    }
}

void ImgSpanArgb8888ToRgb565(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U32, U16>(target, targetPitch, source, sourcePitch, size, [](uint32_t v) {
        return uint16_t((N5((v >> 16) & 0xFF) << 11) | (N6((v >> 8) & 0xFF) << 5) | N5(v & 0xFF));
    });
}

void ImgSpanArgb8888ToRgb555(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U32, U16>(target, targetPitch, source, sourcePitch, size, [](uint32_t v) {
        return uint16_t((N5((v >> 16) & 0xFF) << 10) | (N5((v >> 8) & 0xFF) << 5) | N5(v & 0xFF));
    });
}

void ImgSpanArgb8888ToAl88(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U32, U16>(target, targetPitch, source, sourcePitch, size,
                       [](uint32_t v) { return uint16_t(Lum(v) | ((v >> 24) << 8)); });
}

void ImgSpanArgb8888ToAl44(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U32, U8>(target, targetPitch, source, sourcePitch, size,
                      [](uint32_t v) { return uint8_t((N4(v >> 24) << 4) | N4(Lum(v))); });
}

void ImgSpanArgb8888ToL8(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U32, U8>(target, targetPitch, source, sourcePitch, size, [](uint32_t v) { return uint8_t(Lum(v)); });
}

void ImgSpanArgb8888ToA8(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U32, U8>(target, targetPitch, source, sourcePitch, size, [](uint32_t v) { return uint8_t(v >> 24); });
}

void ImgSpanArgb8888ToP8(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)sourcePalette;
    const uint8_t* index = targetIndex->entry;
    PerPixel<U32, U8>(target, targetPitch, source, sourcePitch, size, [index](uint32_t v) {
        if (v < 0x80000000u)
            return index[ImgPaletteIndex::kTransparent];
        return index[(N5((v >> 16) & 0xFF) << 11) | (N6((v >> 8) & 0xFF) << 5) | N5(v & 0xFF)];
    });
}

void ImgSpanArgb8888ToVu88(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U32, U16>(target, targetPitch, source, sourcePitch, size, [](uint32_t v) {
        return uint16_t((((v >> 16) & 0xFF) ^ 0x80) | ((((v >> 8) & 0xFF) ^ 0x80) << 8));
    });
}

// ---- Direct conversions between two other formats ----

void ImgSpanP8ToRgb888(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)targetIndex;
    uint32_t palette[256];
    std::memcpy(palette, sourcePalette, sizeof palette);
    auto* t = static_cast<uint8_t*>(target);
    auto* s = static_cast<const uint8_t*>(source);
    for (uint32_t y = 0; y < size->height; ++y, t += targetPitch, s += sourcePitch) {
        for (uint32_t x = 0; x < size->width; ++x) {
            uint32_t c = palette[s[x]];
            t[3 * x] = uint8_t(c);
            t[3 * x + 1] = uint8_t(c >> 8);
            t[3 * x + 2] = uint8_t(c >> 16);
        }
    }
}

void ImgSpanA8ToArgb4444(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U8, U16>(target, targetPitch, source, sourcePitch, size,
                      [](uint32_t v) { return uint16_t((N4(v) << 12) | 0xFFF); });
}

void ImgSpanL8ToRgb565(IMG_SPAN_ARGS) {
    UNUSED_SPAN_ARGS;
    PerPixel<U8, U16>(target, targetPitch, source, sourcePitch, size, [](uint32_t v) {
        uint32_t l5 = N5(v);
        return uint16_t((l5 << 11) | (N6(v) << 5) | l5);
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
