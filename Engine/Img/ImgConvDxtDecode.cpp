// Decoding DXT levels into uncompressed pixels: every DXT format into
// "ARGB 8888", and direct routines into a few narrower formats that narrow
// the block palette once per block.
#include "Engine/Img/ImgConverter.h"
#include "Engine/Img/ImgDxtSpan.h"
#include "Engine/Img/ImgPrec.h"

namespace {

// Narrowing rules as function objects, so that the block loops inline them.
constexpr auto Narrow4444 = [](uint32_t p) {
    // Alpha needs no mask, since the shift by 24 leaves only its 8 bits. Each table result must
    // fit in 4 bits or it would spill into the next field; 0x80, for instance, narrows to 8.
    return ImgPrec8To4[p >> 24] << 12 | ImgPrec8To4[(p >> 16) & 0xFF] << 8 | ImgPrec8To4[(p >> 8) & 0xFF] << 4 |
           ImgPrec8To4[p & 0xFF];
};
// Alpha is dropped, so a transparent palette entry comes out as its plain colour. A channel of 255
// becomes 31, or 63 for green.
constexpr auto Narrow565 = [](uint32_t p) {
    return ImgPrec8To5[(p >> 16) & 0xFF] << 11 | ImgPrec8To6[(p >> 8) & 0xFF] << 5 | ImgPrec8To5[p & 0xFF];
};
// Alpha keeps only its top bit: 128 and above give 1, 127 and below give 0.
constexpr auto Narrow1555 = [](uint32_t p) {
    return (p >> 31) << 15 | ImgPrec8To5[(p >> 16) & 0xFF] << 10 | ImgPrec8To5[(p >> 8) & 0xFF] << 5 |
           ImgPrec8To5[p & 0xFF];
};

// The 16 pixels of a colour half from its (already narrowed) palette.
template <typename T>
inline void Pick(T px[16], const T pal[4], uint32_t idx) {
    // Two index bits per pixel, lowest bits first and row by row: an index byte of 0xE4 gives the
    // four pixels of a row entries 0, 1, 2 and 3.
    for (int i = 0; i < 16; ++i, idx >>= 2)
        px[i] = pal[idx & 3];
}

// One block into 16 "ARGB 8888" pixels by the span rules (see ImgDxtSpanDecode).
template <ImgFormat format>
inline void SpanDecode(const uint8_t* b, uint32_t px[16], bool raw) {
    // The block is 8 bytes, with the palette ends in the first four and the indices in the last
    // four. Alpha comes with the palette entries, and `raw` changes nothing here.
    if constexpr (format == IMG_FMT_DXT1) {
        uint32_t pal[4];
        ImgDxtDxt1Palette(pal, b);
        Pick(px, pal, ImgDxtLoad32(b + 4));
        return;
    }
    // An alpha half on its own, again 8 bytes: every pixel is white and only its alpha varies.
    if constexpr (format == IMG_FMT_DXTA) {
        uint32_t apal[8];
        ImgDxtAlphaPalette(apal, b[0], b[1]);
        // Three index bits per pixel use 48 bits in all, which is why the indices are held in a
        // 64-bit word.
        uint64_t ai = ImgDxtAlphaIndices(b);
        for (int i = 0; i < 16; ++i, ai >>= 3)
            px[i] = apal[ai & 7] << 24 | 0xFFFFFF;
        return;
    }
    // From here on blocks are 16 bytes: alpha in bytes 0 to 7, colour ends in bytes 8 to 11,
    // colour indices in bytes 12 to 15.
    const uint32_t ends = ImgDxtLoad32(b + 8);
    uint32_t pal[4];
    // The alpha is ORed into these entries further down, so they have to arrive with a zero top
    // byte.
    ImgDxtColorPalette(pal, ends & 0xFFFF, ends >> 16);
    uint32_t ci = ImgDxtLoad32(b + 12);
    if constexpr (format == IMG_FMT_DXT2 || format == IMG_FMT_DXT3) {
        // Alpha is stored directly, four bits per pixel. Multiplying by 0x11000000 repeats the
        // nibble in both halves of the top byte: 0x8 becomes 0x88 and 0xF becomes 0xFF, so the
        // full range is reached without overflow.
        uint64_t v = ImgDxtLoad64(b);
        for (int i = 0; i < 16; ++i, ci >>= 2, v >>= 4)
            px[i] = pal[ci & 3] | uint32_t(v & 0xF) * 0x11000000u;
        // DXT2 differs from DXT3 only in that its colour is premultiplied by alpha. The division
        // is undone here unless the caller asks for the stored values with `raw`.
        if (format == IMG_FMT_DXT2 && !raw) {
            for (int i = 0; i < 16; ++i)
                px[i] = ImgDxtUnpremultiply(px[i]);
        }
        return;
    }
    uint32_t apal[8];
    ImgDxtAlphaPalette(apal, b[0], b[1]);
    uint64_t ai = ImgDxtAlphaIndices(b);
    // Both index words advance together, three bits for alpha and two for colour, so that entry i
    // of each belongs to the same pixel.
    for (int i = 0; i < 16; ++i, ai >>= 3, ci >>= 2) {
        const uint32_t a = apal[ai & 7], c = pal[ci & 3];
        if constexpr (format == IMG_FMT_DXT4) {
            // The shift binds tighter than the OR, so this is the colour with alpha in the top
            // byte. As with DXT2, `raw` leaves the colour premultiplied.
            px[i] = raw ? c | a << 24 : ImgDxtUnpremultiply(c | a << 24);
        } else if constexpr (format == IMG_FMT_DXTL) {
            // Here the alpha half is handed over as a factor for the colour rather than kept as
            // plain opacity; `raw` has no effect.
            px[i] = ImgDxtScale(c | a << 24);
        } else if constexpr (format == IMG_FMT_DXTN) {
            // Red is taken from the alpha half, green and blue from the colour half, and the
            // colour half's own red is discarded. With a = 0x40 and c = 0x8090A0 the pixel is
            // 0xFF4090A0, which reverses the swizzle done when encoding.
            px[i] = 0xFF000000u | a << 16 | (c & 0xFFFF);
        } else {
            px[i] = c | a << 24;
        }
    }
}

// Walks the blocks of the source, decodes each with `block` into 16 target
// pixels and writes those inside the area.
template <uint32_t BlockBytes, typename T, typename Block>
inline void Decode(void* target, int32_t targetPitch, const void* source, int32_t sourcePitch, const ImgSize* size,
                   Block block) {
    // One block step moves the target by four pixels and four rows, but the source by one block
    // and one block row. For a 16-bit T that is 8 target bytes per step.
    ImgDxtWalk<4 * sizeof(T), 4, BlockBytes, 1>(target, targetPitch, source, sourcePitch, size,
                                                [&](uint8_t* t, const uint8_t* s, uint32_t w, uint32_t h) {
                                                    // A block is always decoded whole into a local
                                                    // array, because at the right and bottom edges only
                                                    // w x h of its pixels may be written to the target.
                                                    T px[16];
                                                    block(s, px);
                                                    ImgDxtScatter(t, targetPitch, px, w, h);
                                                });
}

// "DXT1" with the palette narrowed by `narrow`.
template <typename T, typename Narrow>
inline void DecodeDxt1(IMG_SPAN_ARGS, Narrow narrow) {
    (void)targetPalette, (void)targetIndex, (void)sourcePalette;
    // Narrowing depends on nothing but the pixel value, so converting the four palette entries
    // gives the same result as converting all 16 pixels, with a quarter of the work.
    Decode<8, T>(target, targetPitch, source, sourcePitch, size, [&](const uint8_t* b, T px[16]) {
        uint32_t pal[4];
        ImgDxtDxt1Palette(pal, b);
        // The entries are narrowed with their alpha, so a transparent entry stays transparent in
        // formats that have an alpha field.
        const T n[4] = {T(narrow(pal[0])), T(narrow(pal[1])), T(narrow(pal[2])), T(narrow(pal[3]))};
        Pick(px, n, ImgDxtLoad32(b + 4));
    });
}

// Any block format through its "ARGB 8888" pixels, each narrowed by `narrow`.
template <ImgFormat Format, typename T, typename Narrow>
inline void DecodeAny(IMG_SPAN_ARGS, Narrow narrow) {
    (void)targetPalette, (void)targetIndex, (void)sourcePalette;
    // This is the source step per block and must agree with what SpanDecode reads: 8 bytes for a
    // lone half, 16 for alpha plus colour.
    constexpr uint32_t bytes = Format == IMG_FMT_DXT1 || Format == IMG_FMT_DXTA ? 8 : 16;
    Decode<bytes, T>(target, targetPitch, source, sourcePitch, size, [&](const uint8_t* b, T px[16]) {
        // A 32-bit T receives the decoded pixels directly and `narrow` is never called, so such a
        // target can only be "ARGB 8888".
        if constexpr (sizeof(T) == 4) {
            (void)narrow;  // "ARGB 8888" itself
            SpanDecode<Format>(b, px, false);
        } else {
            uint32_t p[16];
            // With `raw` false the premultiplied formats are turned back to straight colour before
            // narrowing, while all 8 bits per channel are still there.
            SpanDecode<Format>(b, p, false);
            for (int i = 0; i < 16; ++i)
                px[i] = T(narrow(p[i]));
        }
    });
}

constexpr auto Same = [](uint32_t p) { return p; };
constexpr auto Alpha = [](uint32_t p) { return p >> 24; };
constexpr auto Luminance = [](uint32_t p) { return ImgBltLuminance(p); };

}  // namespace

// Picks the template instance at run time for callers that know the format only as a value. `raw`
// matters for DXT2 and DXT4 alone.
void ImgDxtSpanDecode(ImgFormat format, const uint8_t* b, uint32_t px[16], bool raw) {
    switch (format) {
    case IMG_FMT_DXT1: return SpanDecode<IMG_FMT_DXT1>(b, px, raw);
    case IMG_FMT_DXT2: return SpanDecode<IMG_FMT_DXT2>(b, px, raw);
    case IMG_FMT_DXT3: return SpanDecode<IMG_FMT_DXT3>(b, px, raw);
    case IMG_FMT_DXT4: return SpanDecode<IMG_FMT_DXT4>(b, px, raw);
    case IMG_FMT_DXT5: return SpanDecode<IMG_FMT_DXT5>(b, px, raw);
    case IMG_FMT_DXTA: return SpanDecode<IMG_FMT_DXTA>(b, px, raw);
    case IMG_FMT_DXTL: return SpanDecode<IMG_FMT_DXTL>(b, px, raw);
    // DXTN has no label of its own, so any value not listed above is read as a 16-byte DXTN block.
    // Callers must pass a DXT format.
    default: return SpanDecode<IMG_FMT_DXTN>(b, px, raw);
    }
}

// The narrowing rule is passed as an object of its own lambda type, so each routine gets a
// separate block loop with the rule inlined.
#define IMG_DXT1_DECODE(name, type, narrow)                                                                       \
    void name(IMG_SPAN_ARGS) {                                                                                    \
        DecodeDxt1<type>(target, targetPalette, targetIndex, targetPitch, source, sourcePalette, sourcePitch, size, \
                         narrow);                                                                                 \
    }
IMG_DXT1_DECODE(ImgSpanDxt1ToArgb8888, uint32_t, Same)
IMG_DXT1_DECODE(ImgSpanDxt1ToRgb565, uint16_t, Narrow565)
IMG_DXT1_DECODE(ImgSpanDxt1ToArgb1555, uint16_t, Narrow1555)
IMG_DXT1_DECODE(ImgSpanDxt1ToL8, uint8_t, Luminance)
IMG_DXT1_DECODE(ImgSpanDxt1ToA8, uint8_t, Alpha)
#undef IMG_DXT1_DECODE

#define IMG_DXT_DECODE(name, format, type, narrow)                                                               \
    void name(IMG_SPAN_ARGS) {                                                                                   \
        DecodeAny<format, type>(target, targetPalette, targetIndex, targetPitch, source, sourcePalette, sourcePitch, \
                                size, narrow);                                                                   \
    }
IMG_DXT_DECODE(ImgSpanDxt2ToArgb8888, IMG_FMT_DXT2, uint32_t, Same)
IMG_DXT_DECODE(ImgSpanDxt3ToArgb8888, IMG_FMT_DXT3, uint32_t, Same)
IMG_DXT_DECODE(ImgSpanDxt4ToArgb8888, IMG_FMT_DXT4, uint32_t, Same)
IMG_DXT_DECODE(ImgSpanDxt5ToArgb8888, IMG_FMT_DXT5, uint32_t, Same)
IMG_DXT_DECODE(ImgSpanDxtaToArgb8888, IMG_FMT_DXTA, uint32_t, Same)
IMG_DXT_DECODE(ImgSpanDxtlToArgb8888, IMG_FMT_DXTL, uint32_t, Same)
IMG_DXT_DECODE(ImgSpanDxtnToArgb8888, IMG_FMT_DXTN, uint32_t, Same)
IMG_DXT_DECODE(ImgSpanDxt2ToArgb4444, IMG_FMT_DXT2, uint16_t, Narrow4444)
IMG_DXT_DECODE(ImgSpanDxt3ToArgb4444, IMG_FMT_DXT3, uint16_t, Narrow4444)
IMG_DXT_DECODE(ImgSpanDxt4ToArgb4444, IMG_FMT_DXT4, uint16_t, Narrow4444)
IMG_DXT_DECODE(ImgSpanDxt5ToArgb4444, IMG_FMT_DXT5, uint16_t, Narrow4444)
IMG_DXT_DECODE(ImgSpanDxtaToArgb4444, IMG_FMT_DXTA, uint16_t, Narrow4444)
IMG_DXT_DECODE(ImgSpanDxtlToRgb565, IMG_FMT_DXTL, uint16_t, Narrow565)
#undef IMG_DXT_DECODE

namespace {

// The target comes first and the source second, the reverse of the order in the function names.
// The last value holds the blit flags, none for decoding.
#define KEY(t, s) IMG_FMT_##t, IMG_FMT_##s, 0
// Constant initialisation means these objects are complete before any dynamic initialiser runs, so
// registering them cannot come too early.
constinit ImgSpanConverter<ImgSpanDxt1ToArgb8888> s_dxt1(KEY(ARGB8888, DXT1));
constinit ImgSpanConverter<ImgSpanDxt2ToArgb8888> s_dxt2(KEY(ARGB8888, DXT2));
constinit ImgSpanConverter<ImgSpanDxt3ToArgb8888> s_dxt3(KEY(ARGB8888, DXT3));
constinit ImgSpanConverter<ImgSpanDxt4ToArgb8888> s_dxt4(KEY(ARGB8888, DXT4));
constinit ImgSpanConverter<ImgSpanDxt5ToArgb8888> s_dxt5(KEY(ARGB8888, DXT5));
constinit ImgSpanConverter<ImgSpanDxtaToArgb8888> s_dxta(KEY(ARGB8888, DXTA));
constinit ImgSpanConverter<ImgSpanDxtlToArgb8888> s_dxtl(KEY(ARGB8888, DXTL));
constinit ImgSpanConverter<ImgSpanDxtnToArgb8888> s_dxtn(KEY(ARGB8888, DXTN));
constinit ImgSpanConverter<ImgSpanDxt1ToRgb565> s_dxt1To565(KEY(RGB565, DXT1));
constinit ImgSpanConverter<ImgSpanDxt1ToArgb1555> s_dxt1To1555(KEY(ARGB1555, DXT1));
constinit ImgSpanConverter<ImgSpanDxt1ToL8> s_dxt1ToL8(KEY(L8, DXT1));
constinit ImgSpanConverter<ImgSpanDxt1ToA8> s_dxt1ToA8(KEY(A8, DXT1));
constinit ImgSpanConverter<ImgSpanDxt2ToArgb4444> s_dxt2To4444(KEY(ARGB4444, DXT2));
constinit ImgSpanConverter<ImgSpanDxt3ToArgb4444> s_dxt3To4444(KEY(ARGB4444, DXT3));
constinit ImgSpanConverter<ImgSpanDxt4ToArgb4444> s_dxt4To4444(KEY(ARGB4444, DXT4));
constinit ImgSpanConverter<ImgSpanDxt5ToArgb4444> s_dxt5To4444(KEY(ARGB4444, DXT5));
constinit ImgSpanConverter<ImgSpanDxtaToArgb4444> s_dxtaTo4444(KEY(ARGB4444, DXTA));
constinit ImgSpanConverter<ImgSpanDxtlToRgb565> s_dxtlTo565(KEY(RGB565, DXTL));
#undef KEY

}  // namespace

// A converter defined above is registered only if it is also listed here. Registration passes
// references to the static objects, which live as long as the program.
IMG_CONVERTER_MODULE(ImgConvDxtDecode) {
    ImgConverter* all[] = {&s_dxt1,       &s_dxt2,       &s_dxt3,       &s_dxt4,       &s_dxt5,       &s_dxta,
                           &s_dxtl,       &s_dxtn,       &s_dxt1To565,  &s_dxt1To1555, &s_dxt1ToL8,   &s_dxt1ToA8,
                           &s_dxt2To4444, &s_dxt3To4444, &s_dxt4To4444, &s_dxt5To4444, &s_dxtaTo4444, &s_dxtlTo565};
    for (ImgConverter* c : all)
        ImgConverterAdd(*c);
}
