// Blending into uncompressed targets: a level composited over a level of
// the same format, or an "ARGB 8888" level over any uncompressed format.
// Each target pixel is read, combined with the source and written back.
#include "Engine/Img/ImgBlend.h"
#include "Engine/Img/ImgConverter.h"
#include "Engine/Img/ImgPrec.h"

#include <cstring>

namespace {

// Pixel access by size.
template <typename T>
inline uint32_t Get(const uint8_t* p) {
    // The three-byte case is built bytewise, lowest byte first, because no integer type has that
    // size. The choice must be made at compile time, since Rgb24 does not convert to uint32_t and
    // the other branch would not compile for it.
    if constexpr (sizeof(T) == 3) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    } else {
        T v;
        // Copying bytes keeps the access valid for any row address or pitch, where a cast pointer
        // would need alignment.
        std::memcpy(&v, p, sizeof v);
        return v;
    }
}
template <typename T>
inline void Put(uint8_t* p, uint32_t v) {
    if constexpr (sizeof(T) == 3) {
        p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16);
    } else {
        const T t = T(v);
        std::memcpy(p, &t, sizeof t);
    }
}
// A plain byte array has no padding, so sizeof is 3. That makes Blend step three bytes per pixel
// and selects the bytewise branches of Get and Put.
struct Rgb24 {
    uint8_t b[3];
};

// Every pixel of the area: target = op(source value, target value).
template <typename S, typename D, typename Op>
inline void Blend(void* target, int32_t targetPitch, const void* source, int32_t sourcePitch, const ImgSize* size,
                  Op op) {
    auto* t = static_cast<uint8_t*>(target);
    auto* s = static_cast<const uint8_t*>(source);
    // Pitches are signed byte distances added after each row, so a negative one walks upwards
    // through memory. Bytes between the end of a row and the next are left untouched, and a zero
    // width or height writes nothing.
    for (uint32_t y = 0; y < size->height; ++y, t += targetPitch, s += sourcePitch)
        for (uint32_t x = 0; x < size->width; ++x)
            Put<D>(t + x * sizeof(D), op(Get<S>(s + x * sizeof(S)), Get<D>(t + x * sizeof(D))));
}

// Widening and narrowing of the formats (the rules of the uncompressed conversions).
inline uint32_t W4444(uint32_t p) {
    // Multiplying a nibble by 0x11 repeats it, so 0 stays 0 and 0xF becomes 0xFF: 0x8F21 widens to
    // 0x88FF2211.
    return ((p >> 12) & 0xF) * 0x11000000u | ((p >> 8) & 0xF) * 0x110000u | ((p >> 4) & 0xF) * 0x1100u | (p & 0xF) * 0x11u;
}
inline uint32_t N4444(uint32_t c) {
    return ImgPrec8To4[c >> 24] << 12 | ImgPrec8To4[(c >> 16) & 0xFF] << 8 | ImgPrec8To4[(c >> 8) & 0xFF] << 4 |
           ImgPrec8To4[c & 0xFF];
}
inline uint32_t W1555(uint32_t p) {
    return (p & 0x8000 ? 0xFF000000u : 0) | ImgPrec5To8[(p >> 10) & 0x1F] << 16 | ImgPrec5To8[(p >> 5) & 0x1F] << 8 |
           ImgPrec5To8[p & 0x1F];
}
inline uint32_t N1555(uint32_t c) {
    // Alpha keeps only its top bit: 127 gives 0 and 128 gives 1, the same threshold ToIndex uses.
    return (c >> 31) << 15 | ImgPrec8To5[(c >> 16) & 0xFF] << 10 | ImgPrec8To5[(c >> 8) & 0xFF] << 5 |
           ImgPrec8To5[c & 0xFF];
}
inline uint32_t W565(uint32_t p) {
    // Red is not masked, so p must have no bits above 16; Get<uint16_t> guarantees that. Alpha is
    // filled in as opaque because the format stores none.
    return 0xFF000000u | ImgPrec5To8[p >> 11] << 16 | ImgPrec6To8[(p >> 5) & 0x3F] << 8 | ImgPrec5To8[p & 0x1F];
}
inline uint32_t N565(uint32_t c) {
    return ImgPrec8To5[(c >> 16) & 0xFF] << 11 | ImgPrec8To6[(c >> 8) & 0xFF] << 5 | ImgPrec8To5[c & 0xFF];
}
inline uint32_t W555(uint32_t p) {
    return 0xFF000000u | ImgPrec5To8[(p >> 10) & 0x1F] << 16 | ImgPrec5To8[(p >> 5) & 0x1F] << 8 | ImgPrec5To8[p & 0x1F];
}
inline uint32_t N555(uint32_t c) {
    return ImgPrec8To5[(c >> 16) & 0xFF] << 10 | ImgPrec8To5[(c >> 8) & 0xFF] << 5 | ImgPrec8To5[c & 0xFF];
}
inline uint32_t Grey(uint32_t a, uint32_t l) {
    // The multiplication copies l into all three colour bytes, which needs l to be at most 255: a
    // = 0x80, l = 0x40 gives 0x80404040.
    return a << 24 | l * 0x010101u;
}
// The "P 8" index of a colour: the palette index table entry of its 565
// code, or the transparent entry when its alpha is below 128.
inline uint32_t ToIndex(const ImgPaletteIndex* index, uint32_t c) {
    return c >= 0x80000000u ? index->entry[N565(c)] : index->entry[ImgPaletteIndex::kTransparent];
}

}  // namespace

uint32_t ImgBlendLevel(uint32_t alpha) {
    // Rounds an alpha of 0 to 255 to one of 16 levels: 128 gives 2048 / 255 = 8. The ends are
    // flat, with 0 to 8 giving level 0 and 247 to 255 giving level 15.
    return (alpha * 15 + 128) / 255;
}

uint32_t ImgBlendColor(uint32_t source, uint32_t target) {
    // Rows are chosen by level and indexed by channel value. The two levels add up to 15, so
    // source and target get complementary shares. Only the source's alpha decides them; the
    // target's alpha is ignored.
    const uint32_t* w = ImgAlphaWeight[ImgBlendLevel(source >> 24)];
    const uint32_t* v = ImgAlphaWeight[15 - ImgBlendLevel(source >> 24)];
    const uint32_t r = w[(source >> 16) & 0xFF] + v[(target >> 16) & 0xFF];
    const uint32_t g = w[(source >> 8) & 0xFF] + v[(target >> 8) & 0xFF];
    const uint32_t b = w[source & 0xFF] + v[target & 0xFF];
    // The sums are packed without masking, so the weight table must keep each pair within 255 or a
    // carry would spill into the next channel. The top byte is left zero, for callers that store
    // no alpha.
    return r << 16 | g << 8 | b;
}

uint32_t ImgBlendPixel(uint32_t source, uint32_t target) {
    // The result takes the larger alpha rather than an accumulated one, so blending never lowers
    // the target's: 0x40 over 0xC0 stays 0xC0.
    const uint32_t a = (source >> 24) > (target >> 24) ? source >> 24 : target >> 24;
    return a << 24 | ImgBlendColor(source, target);
}

#define IMG_BLEND_UNUSED (void)targetPalette, (void)targetIndex, (void)sourcePalette
// Relies on the parameter names that IMG_SPAN_ARGS declares, so it works only inside a span
// routine.
#define IMG_BLEND(S, D, op) Blend<S, D>(target, targetPitch, source, sourcePitch, size, op)

// Same format onto same format.
void ImgSpanArgb8888Blend(IMG_SPAN_ARGS) {
    IMG_BLEND_UNUSED;
    IMG_BLEND(uint32_t, uint32_t, ImgBlendPixel);
}
void ImgSpanArgb4444Blend(IMG_SPAN_ARGS) {
    IMG_BLEND_UNUSED;
    IMG_BLEND(uint16_t, uint16_t, [](uint32_t s, uint32_t t) { return N4444(ImgBlendPixel(W4444(s), W4444(t))); });
}
void ImgSpanArgb1555Blend(IMG_SPAN_ARGS) {
    IMG_BLEND_UNUSED;
    // With one alpha bit there is nothing to mix: a set bit replaces the whole pixel, a clear one
    // keeps the target's.
    IMG_BLEND(uint16_t, uint16_t, [](uint32_t s, uint32_t t) { return s & 0x8000 ? s : t; });
}
void ImgSpanAl88Blend(IMG_SPAN_ARGS) {
    IMG_BLEND_UNUSED;
    IMG_BLEND(uint16_t, uint16_t, [](uint32_t s, uint32_t t) {
        return ImgBltPackAl88(ImgBlendPixel(Grey(s >> 8, s & 0xFF), Grey(t >> 8, t & 0xFF)));
    });
}
void ImgSpanAl44Blend(IMG_SPAN_ARGS) {
    IMG_BLEND_UNUSED;
    IMG_BLEND(uint8_t, uint8_t, [](uint32_t s, uint32_t t) {
        // Multiplying by 17 spreads a nibble over 0 to 255, so 9 becomes 153.
        return ImgBltPackAl44(
            ImgBlendPixel(Grey((s >> 4) * 17, (s & 0xF) * 17), Grey((t >> 4) * 17, (t & 0xF) * 17)));
    });
}
void ImgSpanAl8Blend(IMG_SPAN_ARGS) {
    IMG_BLEND_UNUSED;
    IMG_BLEND(uint8_t, uint8_t, [](uint32_t s, uint32_t t) {
        const uint32_t f = ImgBlendLevel(s);
        // The single byte is both alpha and luminance, so the source value picks its own weight.
        return ImgAlphaWeight[f][s] + ImgAlphaWeight[15 - f][t];
    });
}
void ImgSpanA8Blend(IMG_SPAN_ARGS) {
    IMG_BLEND_UNUSED;
    IMG_BLEND(uint8_t, uint8_t, [](uint32_t s, uint32_t t) { return s > t ? s : t; });
}
void ImgSpanP8Blend(IMG_SPAN_ARGS) {
    (void)targetPalette;
    IMG_BLEND(uint8_t, uint8_t, [&](uint32_t s, uint32_t t) {
        const uint32_t sc = sourcePalette[s];
        // A kept target pixel is also looked up again by colour, so its index can change when
        // several palette entries share one 565 code.
        return ToIndex(targetIndex, sc >= 0x80000000u ? sc : targetPalette[t]);
    });
}

// "ARGB 8888" onto another format.
void ImgSpanArgb8888ToXrgb8888Blend(IMG_SPAN_ARGS) {
    // The target's top byte takes part only in the choice of the larger alpha and does not affect
    // the colour.
    ImgSpanArgb8888Blend(target, targetPalette, targetIndex, targetPitch, source, sourcePalette, sourcePitch, size);
}
void ImgSpanArgb8888ToArgb4444Blend(IMG_SPAN_ARGS) {
    IMG_BLEND_UNUSED;
    IMG_BLEND(uint32_t, uint16_t, [](uint32_t s, uint32_t t) { return N4444(ImgBlendPixel(s, W4444(t))); });
}
void ImgSpanArgb8888ToArgb1555Blend(IMG_SPAN_ARGS) {
    IMG_BLEND_UNUSED;
    // The colour is mixed even where the alpha bit stays clear: source alpha 100 over a clear
    // pixel blends at level 6, yet the bit remains 0. It becomes set once the source reaches 128.
    IMG_BLEND(uint32_t, uint16_t, [](uint32_t s, uint32_t t) { return N1555(ImgBlendPixel(s, W1555(t))); });
}
void ImgSpanArgb8888ToRgb888Blend(IMG_SPAN_ARGS) {
    IMG_BLEND_UNUSED;
    IMG_BLEND(uint32_t, Rgb24, [](uint32_t s, uint32_t t) { return ImgBlendColor(s, t); });
}
void ImgSpanArgb8888ToRgb565Blend(IMG_SPAN_ARGS) {
    IMG_BLEND_UNUSED;
    IMG_BLEND(uint32_t, uint16_t, [](uint32_t s, uint32_t t) { return N565(ImgBlendColor(s, W565(t))); });
}
void ImgSpanArgb8888ToRgb555Blend(IMG_SPAN_ARGS) {
    IMG_BLEND_UNUSED;
    IMG_BLEND(uint32_t, uint16_t, [](uint32_t s, uint32_t t) { return N555(ImgBlendColor(s, W555(t))); });
}
void ImgSpanArgb8888ToAl88Blend(IMG_SPAN_ARGS) {
    IMG_BLEND_UNUSED;
    IMG_BLEND(uint32_t, uint16_t,
              [](uint32_t s, uint32_t t) { return ImgBltPackAl88(ImgBlendPixel(s, Grey(t >> 8, t & 0xFF))); });
}
void ImgSpanArgb8888ToAl44Blend(IMG_SPAN_ARGS) {
    IMG_BLEND_UNUSED;
    IMG_BLEND(uint32_t, uint8_t, [](uint32_t s, uint32_t t) {
        return ImgBltPackAl44(ImgBlendPixel(s, Grey((t >> 4) * 17, (t & 0xF) * 17)));
    });
}
void ImgSpanArgb8888ToAl8Blend(IMG_SPAN_ARGS) {
    IMG_BLEND_UNUSED;
    IMG_BLEND(uint32_t, uint8_t, [](uint32_t s, uint32_t t) { return ImgBltLuminance(ImgBlendColor(s, Grey(t, t))); });
}
void ImgSpanArgb8888ToL8Blend(IMG_SPAN_ARGS) {
    IMG_BLEND_UNUSED;
    // ImgBlendColor does not read the target's alpha, so the 255 has no influence on the result.
    IMG_BLEND(uint32_t, uint8_t,
              [](uint32_t s, uint32_t t) { return ImgBltLuminance(ImgBlendColor(s, Grey(255, t))); });
}
void ImgSpanArgb8888ToA8Blend(IMG_SPAN_ARGS) {
    IMG_BLEND_UNUSED;
    IMG_BLEND(uint32_t, uint8_t, [](uint32_t s, uint32_t t) { return (s >> 24) > t ? s >> 24 : t; });
}
void ImgSpanArgb8888ToP8Blend(IMG_SPAN_ARGS) {
    (void)sourcePalette;
    // Unlike the palette onto palette case, colours are really mixed here, then reduced to a 565
    // code to find an index. The larger alpha decides whether the transparent entry is written.
    IMG_BLEND(uint32_t, uint8_t,
              [&](uint32_t s, uint32_t t) { return ToIndex(targetIndex, ImgBlendPixel(s, targetPalette[t])); });
}

#undef IMG_BLEND
#undef IMG_BLEND_UNUSED

namespace {

// Expands to the three constructor arguments, target format first.
#define KEY(t, s) IMG_FMT_##t, IMG_FMT_##s, ImgBltBlend
// Constant initialisation matters because registration happens during static construction: a
// constructor running after it would reset the object's registry links.
constinit ImgSpanConverter<ImgSpanArgb8888Blend> s_argb8888[] = {{KEY(ARGB8888, ARGB8888)}, {KEY(XRGB8888, XRGB8888)}};
constinit ImgSpanConverter<ImgSpanArgb4444Blend> s_argb4444(KEY(ARGB4444, ARGB4444));
constinit ImgSpanConverter<ImgSpanArgb1555Blend> s_argb1555(KEY(ARGB1555, ARGB1555));
constinit ImgSpanConverter<ImgSpanAl88Blend> s_al88(KEY(AL88, AL88));
constinit ImgSpanConverter<ImgSpanAl44Blend> s_al44(KEY(AL44, AL44));
constinit ImgSpanConverter<ImgSpanAl8Blend> s_al8(KEY(AL8, AL8));
constinit ImgSpanConverter<ImgSpanA8Blend> s_a8(KEY(A8, A8));
constinit ImgSpanConverter<ImgSpanP8Blend> s_p8(KEY(P8, P8));
constinit ImgSpanConverter<ImgSpanArgb8888ToXrgb8888Blend> s_toXrgb8888(KEY(XRGB8888, ARGB8888));
// These also serve as the second stage for other sources: where no direct key exists,
// ImgBltFindConverters first converts to "ARGB 8888" without flags, then applies the blend here.
constinit ImgSpanConverter<ImgSpanArgb8888ToArgb4444Blend> s_toArgb4444(KEY(ARGB4444, ARGB8888));
constinit ImgSpanConverter<ImgSpanArgb8888ToArgb1555Blend> s_toArgb1555(KEY(ARGB1555, ARGB8888));
constinit ImgSpanConverter<ImgSpanArgb8888ToRgb888Blend> s_toRgb888(KEY(RGB888, ARGB8888));
constinit ImgSpanConverter<ImgSpanArgb8888ToRgb565Blend> s_toRgb565(KEY(RGB565, ARGB8888));
constinit ImgSpanConverter<ImgSpanArgb8888ToRgb555Blend> s_toRgb555(KEY(RGB555, ARGB8888));
constinit ImgSpanConverter<ImgSpanArgb8888ToAl88Blend> s_toAl88(KEY(AL88, ARGB8888));
constinit ImgSpanConverter<ImgSpanArgb8888ToAl44Blend> s_toAl44(KEY(AL44, ARGB8888));
constinit ImgSpanConverter<ImgSpanArgb8888ToAl8Blend> s_toAl8(KEY(AL8, ARGB8888));
constinit ImgSpanConverter<ImgSpanArgb8888ToL8Blend> s_toL8(KEY(L8, ARGB8888));
constinit ImgSpanConverter<ImgSpanArgb8888ToA8Blend> s_toA8(KEY(A8, ARGB8888));
constinit ImgSpanConverter<ImgSpanArgb8888ToP8Blend> s_toP8(KEY(P8, ARGB8888));
#undef KEY

}  // namespace

IMG_CONVERTER_MODULE(ImgConvUncompressedBlend) {
    // The array goes through the template overload, which adds its elements one by one.
    ImgConverterAdd(s_argb8888);
    // Each converter is a different template instance, so they are gathered as base pointers. A
    // new object must be listed here to be found, and listed once, since a repeated key is fatal.
    // The order is the one ImgConverterForEach visits.
    ImgConverter* all[] = {&s_argb4444,  &s_argb1555,  &s_al88,      &s_al44,      &s_al8,       &s_a8,
                           &s_p8,        &s_toXrgb8888, &s_toArgb4444, &s_toArgb1555, &s_toRgb888, &s_toRgb565,
                           &s_toRgb555,  &s_toAl88,    &s_toAl44,    &s_toAl8,     &s_toL8,      &s_toA8,
                           &s_toP8};
    for (ImgConverter* c : all)
        ImgConverterAdd(*c);
}
