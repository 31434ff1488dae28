// Block-to-block converters: one DXT format into another block by block,
// without an "ARGB 8888" level in between. Uniform blocks (opaque, fully
// transparent, full or zero scale) are written as constant or copied blocks
// without decoding.
#include "Engine/Img/ImgConverter.h"
#include "Engine/Img/ImgDxtBlocks.h"
#include "Engine/Img/ImgDxtSpan.h"
#include "Base/rtl/Assert.h"

namespace {

// Sixteen 3-bit indices fill 48 bits; the pattern 001 repeated gives this value, and 111 repeated
// gives the one below.
constexpr uint64_t kAllIndex1 = 0x249249249249ull;  // every 3-bit index 1
constexpr uint64_t kAllIndex7 = 0xFFFFFFFFFFFFull;

// Walks the blocks of the area with `SrcBytes` and `DstBytes` per block.
template <uint32_t SrcBytes, uint32_t DstBytes, typename Block>
inline void Blocks(void* target, int32_t targetPitch, const void* source, int32_t sourcePitch, const ImgSize* size,
                   Block block) {
    ImgDxtWalk<DstBytes, 1, SrcBytes, 1>(target, targetPitch, source, sourcePitch, size,
                                         [&](uint8_t* t, const uint8_t* s, uint32_t, uint32_t) { block(t, s); });
}

// Bit 2k set for each pixel k of a colour half with index 3.
inline uint32_t Index3Mask(uint32_t idx) {
    // Index 3 has both of its bits set, so ANDing with the shifted word leaves the low bit of each
    // such pair. Indices 2, 3 for pixels 0, 1 are binary 1110, which gives 0100: bit 2, pixel 1.
    return idx & (idx >> 1) & 0x55555555u;
}

// Encodes 16 pixels as a "DXT1" block (the encoder must give two words).
inline void EncodeDxt1(uint8_t* t, uint32_t px[16], uint32_t type, uint32_t kind) {
    uint32_t out[4], words;
    ImgDxtEncodeBlock(out, &words, px, type, kind);
    // The target has room for 8 bytes per block, so type and kind must be ones for which the
    // encoder gives the short form.
    ASSERT(words == 2);
    std::memcpy(t, out, 8);
}

}  // namespace

ImgDxtCover ImgDxtGetCover(ImgFormat format, const uint8_t* b) {
    if (format == IMG_FMT_DXT1) {
        // Four-colour mode has no transparent index. In three-colour mode a block with no index 3
        // is also opaque but is reported as mixed, which costs a decode and not correctness.
        if (!ImgDxtIsThreeColor(b))
            return IMG_DXT_OPAQUE;
        return ImgDxtLoad32(b + 4) == 0xFFFFFFFFu ? IMG_DXT_TRANSPARENT : IMG_DXT_MIXED;
    }
    const uint64_t v = ImgDxtLoad64(b);
    // These formats store alpha as sixteen 4-bit values, so all ones means opaque and all zeros
    // transparent.
    if (format == IMG_FMT_DXT2 || format == IMG_FMT_DXT3)
        return v == ~0ull ? IMG_DXT_OPAQUE : v == 0 ? IMG_DXT_TRANSPARENT : IMG_DXT_MIXED;
    const uint32_t a0 = b[0], a1 = b[1];
    const uint64_t idx = v >> 16;
    // The remaining formats are read as two end values and sixteen indices. Index 0 selects a0,
    // and index 7 means 255 when a0 <= a1. Other uniform combinations, such as both ends 255 with
    // varied indices, come out as mixed.
    if ((a0 == 255 && idx == 0) || (a1 >= a0 && idx == kAllIndex7))
        return IMG_DXT_OPAQUE;
    if ((a1 == 0 && idx == kAllIndex1) || (a0 == 0 && idx == 0))
        return IMG_DXT_TRANSPARENT;
    return IMG_DXT_MIXED;
}

bool ImgDxtColorHalfFitsDxt1(const uint8_t* half) {
    return !ImgDxtIsThreeColor(half) || Index3Mask(ImgDxtLoad32(half + 4)) == 0;
}

void ImgDxtInterpToExplicit(uint8_t* explicitHalf, const uint8_t* interpHalf) {
    uint32_t pal[8];
    ImgDxtAlphaPalette(pal, interpHalf[0], interpHalf[1]);
    uint64_t idx = ImgDxtAlphaIndices(interpHalf), out = 0;
    // Rounds 8 bits to the nearest of 16 steps: 128 gives (1920 + 128) / 255 = 8, and 255 gives
    // 15. The indices are read in full before the store, so both halves may be the same memory.
    for (int i = 0; i < 16; ++i, idx >>= 3)
        out |= uint64_t((pal[idx & 7] * 15 + 128) / 255) << (4 * i);
    ImgDxtStore64(explicitHalf, out);
}

void ImgSpanDxt1ToDxt3(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)targetIndex, (void)sourcePalette;
    Blocks<8, 16>(target, targetPitch, source, sourcePitch, size, [](uint8_t* t, const uint8_t* s) {
        uint64_t alpha = ~0ull;
        if (ImgDxtIsThreeColor(s)) {
            // Nibble 0 where the index is 3: clear the four bits of each such pixel.
            const uint32_t m = Index3Mask(ImgDxtLoad32(s + 4));
            // Pixel k has its flag at bit 2k and its alpha at bits 4k to 4k + 3: a flag at bit 4
            // is pixel 2 and clears bits 8 to 11.
            for (int k = 0; k < 16; ++k)
                if (m >> (2 * k) & 1)
                    alpha &= ~(0xFull << (4 * k));
        }
        ImgDxtStore64(t, alpha);
        std::memcpy(t + 8, s, 8);
    });
}

void ImgSpanDxt1ToDxt5(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)targetIndex, (void)sourcePalette;
    Blocks<8, 16>(target, targetPitch, source, sourcePitch, size, [](uint8_t* t, const uint8_t* s) {
        if (!ImgDxtIsThreeColor(s)) {
            // All ones means both ends are 255 and each index is 7, which reads as alpha 255
            // throughout.
            ImgDxtStore64(t, ~0ull);
        } else {
            const uint32_t m = Index3Mask(ImgDxtLoad32(s + 4));
            uint32_t px[16];
            // The pixels carry alpha alone; their colour is left at zero because the colour half
            // is copied directly from the source.
            for (int k = 0; k < 16; ++k)
                px[k] = m >> (2 * k) & 1 ? 0 : 0xFF000000u;
            ImgDxtEncodeInterpAlpha(t, px);
        }
        std::memcpy(t + 8, s, 8);
    });
}

void ImgSpanDxt3ToDxt1(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)targetIndex, (void)sourcePalette;
    Blocks<16, 8>(target, targetPitch, source, sourcePitch, size, [](uint8_t* t, const uint8_t* s) {
        const uint64_t alpha = ImgDxtLoad64(s);
        // Full alpha is not enough: an index 3 in a three-colour half would become transparent in
        // "DXT1", so such a block is decoded instead.
        if (alpha == ~0ull && ImgDxtColorHalfFitsDxt1(s + 8)) {
            std::memcpy(t, s + 8, 8);
            return;
        }
        if (alpha == 0) {
            const uint32_t c0 = ImgDxtLoad32(s + 8) & 0xFFFF;
            // Equal end colours select three-colour mode, in which the all-ones index word below
            // makes the 16 pixels transparent. The source's first end colour is kept in the block.
            ImgDxtStore32(t, c0 | c0 << 16);
            ImgDxtStore32(t + 4, 0xFFFFFFFFu);
            return;
        }
        uint32_t px[16];
        ImgDxtSpanDecode(IMG_FMT_DXT3, s, px);
        EncodeDxt1(t, px, IMG_DXT_TYPE_DXT1, IMG_DXT_KIND_PLAIN);
    });
}

void ImgSpanDxt5ToDxt3(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)targetIndex, (void)sourcePalette;
    Blocks<16, 16>(target, targetPitch, source, sourcePitch, size, [](uint8_t* t, const uint8_t* s) {
        ImgDxtInterpToExplicit(t, s);
        std::memcpy(t + 8, s + 8, 8);
    });
}

void ImgSpanDxtlToDxt1(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)targetIndex, (void)sourcePalette;
    Blocks<16, 8>(target, targetPitch, source, sourcePitch, size, [](uint8_t* t, const uint8_t* s) {
        const uint32_t a0 = s[0], a1 = s[1];
        const uint64_t idx = ImgDxtAlphaIndices(s);
        // The scale is full when the indices pick an end value of 255, or the fixed 255 that index
        // 7 stands for when a0 <= a1.
        const bool full = (a0 == 255 && idx == 0) || (a0 <= a1 && idx == kAllIndex7);
        if (full && ImgDxtColorHalfFitsDxt1(s + 8)) {
            std::memcpy(t, s + 8, 8);
            return;
        }
        if ((a1 == 0 && idx == kAllIndex1) || (a0 == 0 && idx == 0)) {
            // Zero scale means opaque black, not transparency. The ends become 1 and 0, so the
            // first is greater and four-colour mode applies, and index 1 for each pixel selects
            // the end that is 0.
            ImgDxtStore32(t, 1);
            ImgDxtStore32(t + 4, 0x55555555u);
            return;
        }
        // The stored colour with its scale as alpha, premultiplied by the encoder.
        const uint32_t ends = ImgDxtLoad32(s + 8);
        uint32_t pal[4], apal[8], px[16];
        ImgDxtColorPalette(pal, ends & 0xFFFF, ends >> 16);
        ImgDxtAlphaPalette(apal, a0, a1);
        uint32_t ci = ImgDxtLoad32(s + 12);
        uint64_t ai = idx;
        // Colour indices take 2 bits and scale indices 3, so the two words are shifted at
        // different rates to stay on the same pixel. The palette colours must have a clear top
        // byte for the OR to set the scale.
        for (int k = 0; k < 16; ++k, ci >>= 2, ai >>= 3)
            px[k] = pal[ci & 3] | apal[ai & 7] << 24;
        EncodeDxt1(t, px, IMG_DXT_TYPE_COLOR, IMG_DXT_KIND_PREMULTIPLIED);
    });
}

void ImgSpanDxtAlphaHalfCopy(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)targetIndex, (void)sourcePalette;
    // The alpha half sits in bytes 0-7 in both formats registered for this routine, "DXT3" and
    // "DXT5", so one copy serves both and the target's colours are not touched.
    Blocks<16, 16>(target, targetPitch, source, sourcePitch, size,
                   [](uint8_t* t, const uint8_t* s) { std::memcpy(t, s, 8); });
}

// The target keeps its colours and takes the source's transparency: the
// target is decoded, each pixel gets alpha 0 where the source has index 3
// in three-colour mode and 255 elsewhere, and the 16 pixels are encoded
// again (the encoder gives exactly the transparent pixels index 3).
void ImgSpanDxt1ToDxt1KeepColor(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)targetIndex, (void)sourcePalette;
    Blocks<8, 8>(target, targetPitch, source, sourcePitch, size, [](uint8_t* t, const uint8_t* s) {
        const bool s3 = ImgDxtIsThreeColor(s), t3 = ImgDxtIsThreeColor(t);
        // Two four-colour blocks are both opaque, so the target already has the right transparency
        // and keeps its exact bytes.
        if (!s3 && !t3)
            return;
        const uint32_t sm = s3 ? Index3Mask(ImgDxtLoad32(s + 4)) : 0;
        // Both blocks are transparent in all 16 pixels, so encoding again would change nothing
        // that matters.
        if (s3 && t3 && sm == 0x55555555u && Index3Mask(ImgDxtLoad32(t + 4)) == 0x55555555u)
            return;
        uint32_t px[16];
        ImgDxtSpanDecode(IMG_FMT_DXT1, t, px);
        // A four-colour source has an empty mask, which makes the whole target opaque, including
        // pixels that were transparent before.
        for (int k = 0; k < 16; ++k)
            px[k] = (px[k] & 0xFFFFFF) | (sm >> (2 * k) & 1 ? 0 : 0xFF000000u);
        EncodeDxt1(t, px, IMG_DXT_TYPE_DXT1, IMG_DXT_KIND_PLAIN);
    });
}

namespace {

#define KEY(t, s, f) IMG_FMT_##t, IMG_FMT_##s, f
constinit ImgSpanConverter<ImgSpanDxt1ToDxt3> s_dxt1ToDxt3(KEY(DXT3, DXT1, 0));
constinit ImgSpanConverter<ImgSpanDxt1ToDxt5> s_dxt1ToDxt5(KEY(DXT5, DXT1, 0));
constinit ImgSpanConverter<ImgSpanDxt3ToDxt1> s_dxt3ToDxt1(KEY(DXT1, DXT3, 0));
constinit ImgSpanConverter<ImgSpanDxt5ToDxt3> s_dxt5ToDxt3(KEY(DXT3, DXT5, 0));
constinit ImgSpanConverter<ImgSpanDxtlToDxt1> s_dxtlToDxt1(KEY(DXT1, DXTL, 0));
// Two keys share one routine and therefore one type, so they can form an array; the other
// converters differ in type and are added through base pointers below.
constinit ImgSpanConverter<ImgSpanDxtAlphaHalfCopy> s_alphaHalf[] = {{KEY(DXT3, DXT3, 4)}, {KEY(DXT5, DXT5, 4)}};
constinit ImgSpanConverter<ImgSpanDxt1ToDxt1KeepColor> s_dxt1KeepColor(KEY(DXT1, DXT1, 4));
#undef KEY

}  // namespace

IMG_CONVERTER_MODULE(ImgConvDxtBlocks) {
    ImgConverterAdd(s_alphaHalf);
    ImgConverter* all[] = {&s_dxt1ToDxt3, &s_dxt1ToDxt5, &s_dxt3ToDxt1, &s_dxt5ToDxt3, &s_dxtlToDxt1, &s_dxt1KeepColor};
    for (ImgConverter* c : all)
        ImgConverterAdd(*c);
}
