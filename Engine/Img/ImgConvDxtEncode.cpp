// Encoding "ARGB 8888" (and "ARGB 4444") levels into the DXT formats, and
// the variants that replace only one half of each existing target block.
#include "Engine/Img/ImgConverter.h"
#include "Engine/Img/ImgDxtSpan.h"
#include "Base/rtl/Assert.h"

namespace {

// Walks the blocks of the area: gathers the 16 source pixels of each
// (`Bytes` per source pixel) and hands them with the target block to `block`.
template <uint32_t Bytes, uint32_t BlockBytes, typename Block>
inline void Encode(void* target, int32_t targetPitch, const void* source, int32_t sourcePitch, const ImgSize* size,
                   Block block) {
    // The mirror image of the decoder's walk: the target moves by one block and one block row, the
    // source by four pixels and four rows.
    ImgDxtWalk<BlockBytes, 1, 4 * Bytes, 4>(target, targetPitch, source, sourcePitch, size,
                                            [&](uint8_t* t, const uint8_t* s, uint32_t w, uint32_t h) {
                                                uint32_t px[16];
                                                // All 16 entries must be filled even where w or h is
                                                // below 4, since the encoder works on whole blocks.
                                                // 16-bit pixels also have to be widened to "ARGB
                                                // 8888" in this step, as nothing later does it.
                                                ImgDxtGather<Bytes>(px, s, sourcePitch, w, h);
                                                block(t, px, w, h);
                                            });
}

// Plain encoding into `Format`; `prepare` may change each gathered pixel.
template <ImgFormat Format, uint32_t Bytes, typename Prepare>
inline void EncodeFormat(IMG_SPAN_ARGS, Prepare prepare) {
    (void)targetPalette, (void)targetIndex, (void)sourcePalette;
    // Type and kind depend on the format alone, so they are looked up once, before the walk.
    const ImgDxtTypeKind tk = ImgDxtGetTypeKind(Format);
    // The step between target blocks. It must equal the size the encoder reports through `words`:
    // 2 words for the 8-byte formats, 4 for the others.
    constexpr uint32_t blockBytes = Format == IMG_FMT_DXT1 || Format == IMG_FMT_DXTA ? 8 : 16;
    Encode<Bytes, blockBytes>(target, targetPitch, source, sourcePitch, size,
                              [&](uint8_t* b, uint32_t px[16], uint32_t, uint32_t) {
                                  // Runs over the pixels outside the area too, so that the encoder
                                  // sees one consistent block.
                                  for (int i = 0; i < 16; ++i)
                                      px[i] = prepare(px[i]);
                                  uint32_t out[4], words;
                                  ImgDxtEncodeBlock(out, &words, px, tk.type, tk.kind);
                                  // The block is built in a local array and copied bytewise, so
                                  // the target needs no alignment.
                                  std::memcpy(b, out, words * 4);
                              });
}

inline uint32_t Same(uint32_t p) {
    return p;
}
// Normal maps: the red channel moves to alpha, red becomes 128.
inline uint32_t SwizzleNormal(uint32_t p) {
    // 0xFF4090A0 becomes 0x408090A0. The source alpha is lost, and with red constant only green
    // and blue vary in the colour half. Decoding DXTN takes red back out of alpha.
    return (p & 0xFF0000) << 8 | 0x800000 | (p & 0xFFFF);
}

// Encodes as `Format` and stores only the alpha half (the first two words).
template <ImgFormat Format>
inline void EncodeAlphaHalf(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)targetIndex, (void)sourcePalette;
    // The full block is encoded, colour included, and the colour words are then simply not stored.
    const ImgDxtTypeKind tk = ImgDxtGetTypeKind(Format);
    Encode<4, 16>(target, targetPitch, source, sourcePitch, size, [&](uint8_t* b, uint32_t px[16], uint32_t, uint32_t) {
        uint32_t out[4], words;
        ImgDxtEncodeBlock(out, &words, px, tk.type, tk.kind);
        ASSERT(words == 4);
        // Bytes 8 to 15 of the target, its colour ends and indices, are not touched. The kept
        // colour therefore stays bit for bit the same, with no loss from encoding it again.
        std::memcpy(b, out, 8);
    });
}

// "DXT1" targets keeping their colour (`keepColor`) or their alpha: each
// pixel inside the area combines the decoded target with the source.
template <bool KeepColor>
inline void EncodeDxt1Keep(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)targetIndex, (void)sourcePalette;
    // 8-byte target blocks against source blocks of four 4-byte pixels by four rows.
    ImgDxtWalk<8, 1, 16, 4>(target, targetPitch, source, sourcePitch, size, [&](uint8_t* b, const uint8_t* row,
                                                                                uint32_t w, uint32_t h) {
        uint32_t old[16], px[16], last = 0;
        // The old block has to be decoded before the copy at the end overwrites it.
        ImgDxtSpanDecode(IMG_FMT_DXT1, b, old);
        for (uint32_t r = 0; r < 4; ++r, row += sourcePitch)
            for (uint32_t c = 0; c < 4; ++c) {
                const uint32_t i = 4 * r + c;
                // Pixels outside the area repeat the last one inside, so they add no new colours
                // to the block. With w = 2, columns 2 and 3 repeat column 1; with h = 2, rows 2
                // and 3 repeat the last pixel of row 1. Pixel 0 is inside whenever w and h are at
                // least 1, so `last` is set before it is repeated. The source is not read outside
                // the area.
                if (r < h && c < w) {
                    const uint32_t src = ImgDxtLoad32(row + 4 * c);
                    // Keeping colour, an old pixel 0xFF102030 and a source pixel 0x00FFFFFF give
                    // 0x00102030; keeping alpha, the same two give 0xFFFFFFFF.
                    last = KeepColor ? (old[i] & 0xFFFFFF) | (src & 0xFF000000)
                                     : (src & 0xFFFFFF) | (old[i] & 0xFF000000);
                }
                px[i] = last;
            }
        uint32_t out[4], words;
        // In DXT1 one palette and one set of indices carry both colour and alpha, so neither can
        // be replaced alone as in the 16-byte formats. The whole block is encoded again, and the
        // part that is kept may shift slightly.
        ImgDxtEncodeBlock(out, &words, px, IMG_DXT_TYPE_DXT1, IMG_DXT_KIND_PLAIN);
        ASSERT(words == 2);
        std::memcpy(b, out, 8);
    });
}

}  // namespace

// `bytes` is the size of a source pixel, not of a block: 4 for "ARGB 8888" and 2 for "ARGB 4444".
#define IMG_DXT_ENCODE(name, format, bytes, prepare)                                                               \
    void name(IMG_SPAN_ARGS) {                                                                                     \
        EncodeFormat<format, bytes>(target, targetPalette, targetIndex, targetPitch, source, sourcePalette,          \
                                    sourcePitch, size, prepare);                                                   \
    }
IMG_DXT_ENCODE(ImgSpanArgb8888ToDxt1, IMG_FMT_DXT1, 4, Same)
IMG_DXT_ENCODE(ImgSpanArgb8888ToDxt2, IMG_FMT_DXT2, 4, Same)
IMG_DXT_ENCODE(ImgSpanArgb8888ToDxt3, IMG_FMT_DXT3, 4, Same)
IMG_DXT_ENCODE(ImgSpanArgb8888ToDxt4, IMG_FMT_DXT4, 4, Same)
IMG_DXT_ENCODE(ImgSpanArgb8888ToDxt5, IMG_FMT_DXT5, 4, Same)
IMG_DXT_ENCODE(ImgSpanArgb8888ToDxta, IMG_FMT_DXTA, 4, Same)
IMG_DXT_ENCODE(ImgSpanArgb8888ToDxtl, IMG_FMT_DXTL, 4, Same)
IMG_DXT_ENCODE(ImgSpanArgb8888ToDxtn, IMG_FMT_DXTN, 4, SwizzleNormal)
IMG_DXT_ENCODE(ImgSpanArgb4444ToDxt5, IMG_FMT_DXT5, 2, Same)
#undef IMG_DXT_ENCODE

void ImgSpanArgb8888ToDxt3KeepColor(IMG_SPAN_ARGS) {
    // Works for DXT3 and DXT5 because their alpha half stands apart from the colour half.
    EncodeAlphaHalf<IMG_FMT_DXT3>(target, targetPalette, targetIndex, targetPitch, source, sourcePalette, sourcePitch,
                                  size);
}
void ImgSpanArgb8888ToDxt5KeepColor(IMG_SPAN_ARGS) {
    EncodeAlphaHalf<IMG_FMT_DXT5>(target, targetPalette, targetIndex, targetPitch, source, sourcePalette, sourcePitch,
                                  size);
}
void ImgSpanArgb8888ToDxt1KeepColor(IMG_SPAN_ARGS) {
    EncodeDxt1Keep<true>(target, targetPalette, targetIndex, targetPitch, source, sourcePalette, sourcePitch, size);
}
void ImgSpanArgb8888ToDxt1KeepAlpha(IMG_SPAN_ARGS) {
    EncodeDxt1Keep<false>(target, targetPalette, targetIndex, targetPitch, source, sourcePalette, sourcePitch, size);
}

namespace {

// The flags `f` are part of the key: several converters share the same target and source and
// differ only in which half they keep.
#define KEY(t, s, f) IMG_FMT_##t, IMG_FMT_##s, f
constinit ImgSpanConverter<ImgSpanArgb8888ToDxt1> s_dxt1(KEY(DXT1, ARGB8888, 0));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxt2> s_dxt2(KEY(DXT2, ARGB8888, 0));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxt3> s_dxt3(KEY(DXT3, ARGB8888, 0));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxt4> s_dxt4(KEY(DXT4, ARGB8888, 0));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxt5> s_dxt5(KEY(DXT5, ARGB8888, 0));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxta> s_dxta(KEY(DXTA, ARGB8888, 0));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxtl> s_dxtl(KEY(DXTL, ARGB8888, 0));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxtn> s_dxtn(KEY(DXTN, ARGB8888, 0));
constinit ImgSpanConverter<ImgSpanArgb4444ToDxt5> s_4444ToDxt5(KEY(DXT5, ARGB4444, 0));
// Keeping alpha is offered for DXT1 only, while keeping colour is offered for DXT1, DXT3 and DXT5.
constinit ImgSpanConverter<ImgSpanArgb8888ToDxt1KeepAlpha> s_dxt1KeepAlpha(KEY(DXT1, ARGB8888, ImgBltKeepAlpha));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxt1KeepColor> s_dxt1KeepColor(KEY(DXT1, ARGB8888, ImgBltKeepColor));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxt3KeepColor> s_dxt3KeepColor(KEY(DXT3, ARGB8888, ImgBltKeepColor));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxt5KeepColor> s_dxt5KeepColor(KEY(DXT5, ARGB8888, ImgBltKeepColor));
#undef KEY

}  // namespace

IMG_CONVERTER_MODULE(ImgConvDxtEncode) {
    ImgConverter* all[] = {&s_dxt1, &s_dxt2, &s_dxt3, &s_dxt4, &s_dxt5, &s_dxta, &s_dxtl, &s_dxtn, &s_4444ToDxt5,
                           &s_dxt1KeepAlpha, &s_dxt1KeepColor, &s_dxt3KeepColor, &s_dxt5KeepColor};
    // Only converters listed in the array are registered, so a new one has to be added there as
    // well as defined above.
    for (ImgConverter* c : all)
        ImgConverterAdd(*c);
}
