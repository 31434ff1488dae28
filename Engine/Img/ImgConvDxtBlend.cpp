// Blending into DXT targets and moving "DXTA" alpha into "DXT3" and "DXT5"
// blocks. A DXT block cannot be changed pixel by pixel, so each target
// block is decoded, combined with the 16 source pixels and encoded again;
// fully opaque and fully transparent source blocks skip the decoding.
#include "Engine/Img/ImgBlend.h"
#include "Engine/Img/ImgConverter.h"
#include "Engine/Img/ImgDxtBlocks.h"
#include "Engine/Img/ImgDxtSpan.h"

namespace {

// How a source block's pixels combine with the target's.
enum Combine : uint32_t {
    kStraight,       // colour W[f][s] + W[15 - f][t]
    kPremultiplied,  // colour min(255, s + W[15 - f][t]), the source as stored
    kOneBit,         // the target where the source is transparent, else the source
};
// What an opaque source block does without decoding.
enum Opaque : uint32_t {
    kOpaqueDecode,         // nothing special: combine per pixel
    kOpaqueCopy,           // the source block replaces the target block
    // Serves the blends that keep the target's alpha: an opaque source replaces the colour
    // entirely, while bytes 0-7 stay as they are.
    kOpaqueCopyColor,      // only the colour half (bytes 8-15) is copied
    kOpaqueCopyAlpha,      // only the alpha half (bytes 0-7) is copied
    kOpaqueCopyColorHalf,  // the source's colour half becomes the "DXT1" target block
    // Serves a blend that must keep the target's alpha. A four-colour "DXT1" block has no
    // transparent pixels to lose, whereas a three-colour one may have some and goes through the
    // per-pixel path.
    kOpaqueCopyColorHalfIfFour,  // the same, only onto a four-colour target block
};

// One pixel: source s over target t with the alpha rule of `flags`.
inline uint32_t CombinePixel(uint32_t s, uint32_t t, Combine how, uint32_t flags) {
    uint32_t colour;
    // Tested before the flags, so a one-bit blend takes its colour from the source whatever
    // ImgBltKeepColor says. A transparent source pixel returns the target pixel whole, alpha
    // included.
    if (how == kOneBit) {
        if ((s >> 24) == 0)
            return t;
        colour = s & 0xFFFFFF;
    } else if (flags & ImgBltKeepColor) {
        colour = t & 0xFFFFFF;
    } else if (how == kPremultiplied) {
        // The row of weights for the share of the target that stays visible: the more opaque the
        // source, the lower the row. The source is added unscaled because its colour already
        // carries its alpha.
        const uint32_t* v = ImgAlphaWeight[15 - ImgBlendLevel(s >> 24)];
        auto ch = [&](int shift) {
            // The clamp keeps a sum from carrying into the next channel. 200 + 80 = 280 becomes
            // 255; unclamped, the green sum would set the lowest bit of red.
            const uint32_t c = ((s >> shift) & 0xFF) + v[(t >> shift) & 0xFF];
            return (c > 255 ? 255u : c) << shift;
        };
        colour = ch(16) | ch(8) | ch(0);
    } else {
        colour = ImgBlendColor(s, t);
    }
    // The result takes the larger of the two alphas, not their sum: 0x40 over 0x80 stays 0x80. A
    // blend can therefore raise the target's alpha but not lower it, and an opaque source always
    // ends at 255, which is what lets the opaque shortcuts copy alpha bits directly.
    uint32_t a;
    if (flags & ImgBltKeepAlpha)
        a = t >> 24;
    else
        a = (s >> 24) > (t >> 24) ? s >> 24 : t >> 24;
    // The shift binds tighter than the OR. The colour must arrive with its top byte clear, or it
    // would leak into the alpha.
    return a << 24 | colour;
}

inline void EncodeInto(uint8_t* b, uint32_t px[16], ImgFormat format) {
    // The format is turned into the type and kind that the encoder works with, so the same pixels
    // are packed differently for each target format. The encoder reports its length in 32-bit
    // words: 2 for an 8-byte block, 4 for a 16-byte one.
    const ImgDxtTypeKind tk = ImgDxtGetTypeKind(format);
    uint32_t out[4], words;
    ImgDxtEncodeBlock(out, &words, px, tk.type, tk.kind);
    std::memcpy(b, out, words * 4);
}

// A block-format source blended onto a block-format target.
template <ImgFormat Src, ImgFormat Dst, uint32_t Flags, Combine How, Opaque IfOpaque>
void BlendBlocks(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)targetIndex, (void)sourcePalette;
    // Each format other than "DXT1" is taken as 16 bytes per block. "DXTA" has 8-byte blocks and
    // so must not be used with this template; BlendPixels has its own size rule that includes it.
    constexpr uint32_t sb = Src == IMG_FMT_DXT1 ? 8 : 16, tb = Dst == IMG_FMT_DXT1 ? 8 : 16;
    // Source and target advance one block at a time. The width and height passed to the callback
    // are ignored, so a block at the edge of the area is combined with all 16 pixels.
    ImgDxtWalk<tb, 1, sb, 1>(target, targetPitch, source, sourcePitch, size, [&](uint8_t* tgt, const uint8_t* src,
                                                                                 uint32_t, uint32_t) {
        const ImgDxtCover cover = ImgDxtGetCover(Src, src);
        // Leaves the target's bytes exactly as they are; decoding and encoding again could shift
        // its colours even though nothing was blended in.
        if (cover == IMG_DXT_TRANSPARENT)
            return;
        if (cover == IMG_DXT_OPAQUE) {
            // IfOpaque is a template argument, so each instantiation has one fixed path here. A
            // return finishes the block, while a break leaves just the switch and falls to the
            // per-pixel path below.
            switch (IfOpaque) {
            case kOpaqueCopy:
                // Source and target must share a block layout. That holds for "DXT2" onto "DXT3"
                // too: at full alpha, premultiplied and straight colours are the same, so the
                // block can be taken over unchanged.
                std::memcpy(tgt, src, tb);
                return;
            case kOpaqueCopyColor:
                std::memcpy(tgt + 8, src + 8, 8);
                return;
            case kOpaqueCopyAlpha:
                // An opaque source has the largest possible alpha, so its alpha half is already
                // the result of the maximum in CombinePixel, and the target's colour half is kept.
                std::memcpy(tgt, src, 8);
                return;
            case kOpaqueCopyColorHalfIfFour:
                // The target's transparent pixels must survive, and copying a colour half over a
                // three-colour block would overwrite the indices that mark them.
                if (ImgDxtIsThreeColor(tgt))
                    break;
                [[fallthrough]];
            case kOpaqueCopyColorHalf:
                // A three-colour half would turn its index-3 pixels transparent in "DXT1".
                if (!ImgDxtColorHalfFitsDxt1(src + 8))
                    break;
                std::memcpy(tgt, src + 8, 8);
                return;
            case kOpaqueDecode:
                break;
            }
        }
        uint32_t sp[16], tp[16];
        // The last argument makes the decoding match the combine rule: the premultiplied sum needs
        // the source colour as stored, while the other two rules take the default form of the
        // call.
        ImgDxtSpanDecode(Src, src, sp, How == kPremultiplied);
        ImgDxtSpanDecode(Dst, tgt, tp);
        // The result is written over the decoded target, which is safe in place because pixel i
        // depends on pixel i of the two inputs alone.
        for (int i = 0; i < 16; ++i)
            tp[i] = CombinePixel(sp[i], tp[i], How, Flags);
        EncodeInto(tgt, tp, Dst);
    });
}

// An uncompressed source (`Bytes` per pixel) blended onto a block format:
// pixels outside the area keep the decoded target value.
template <ImgFormat Dst, uint32_t Bytes, uint32_t Flags>
void BlendPixels(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)targetIndex, (void)sourcePalette;
    // Must equal the number of bytes the encoder produces for Dst, since the walk steps by tb
    // while the final copy uses the encoder's own word count.
    constexpr uint32_t tb = Dst == IMG_FMT_DXT1 || Dst == IMG_FMT_DXTA ? 8 : 16;
    const ImgDxtTypeKind tk = ImgDxtGetTypeKind(Dst);
    // One target block is paired with a tile of 4 pixels by 4 source rows, hence the source step
    // of 4 * Bytes and 4 rows. Here w and h matter: they give the part of the tile that lies
    // inside the area.
    ImgDxtWalk<tb, 1, 4 * Bytes, 4>(target, targetPitch, source, sourcePitch, size, [&](uint8_t* tgt,
                                                                                        const uint8_t* row,
                                                                                        uint32_t w, uint32_t h) {
        uint32_t sp[16], tp[16];
        // Brings the source pixels into the same 4 x 4 order as the decoded block, with pixel (r,
        // c) at 4 * r + c, whatever the source's own pitch is.
        ImgDxtGather<Bytes>(sp, row, sourcePitch, w, h);
        ImgDxtDecodeBlock(tp, tgt, tk.type, tk.kind);
        // With w = 2 and h = 4, columns 0 and 1 are combined and the other eight pixels go back to
        // the encoder as decoded. The source is treated as straight alpha for each target; what
        // differs between the formats enters through tk.
        for (uint32_t r = 0; r < h; ++r)
            for (uint32_t c = 0; c < w; ++c)
                tp[4 * r + c] = CombinePixel(sp[4 * r + c], tp[4 * r + c], kStraight, Flags);
        uint32_t out[4], words;
        ImgDxtEncodeBlock(out, &words, tp, tk.type, tk.kind);
        std::memcpy(tgt, out, words * 4);
    });
}

}  // namespace

// The routine is taken as variadic arguments because the commas in a template argument list would
// otherwise split it into several macro arguments.
#define IMG_DXT_ROUTINE(name, ...)                                                                                   \
    void name(IMG_SPAN_ARGS) {                                                                                       \
        __VA_ARGS__(target, targetPalette, targetIndex, targetPitch, source, sourcePalette, sourcePitch, size);      \
    }
#define F(x) IMG_FMT_##x
// The number is the flag word: 1 in the plain blends, 3 where alpha is kept, 5 where colour is
// kept. It must agree with the opaque shortcut beside it. Keeping alpha on 16-byte targets allows
// copying the colour half, but "DXT1" holds transparency in its colour indices, so its own version
// decodes.
IMG_DXT_ROUTINE(ImgSpanDxt1Blend, BlendBlocks<F(DXT1), F(DXT1), 1, kOneBit, kOpaqueCopy>)
IMG_DXT_ROUTINE(ImgSpanDxt1BlendKeepAlpha, BlendBlocks<F(DXT1), F(DXT1), 3, kOneBit, kOpaqueDecode>)
IMG_DXT_ROUTINE(ImgSpanDxt2Blend, BlendBlocks<F(DXT2), F(DXT2), 1, kPremultiplied, kOpaqueCopy>)
IMG_DXT_ROUTINE(ImgSpanDxt4Blend, BlendBlocks<F(DXT4), F(DXT4), 1, kPremultiplied, kOpaqueCopy>)
IMG_DXT_ROUTINE(ImgSpanDxt2BlendKeepAlpha, BlendBlocks<F(DXT2), F(DXT2), 3, kPremultiplied, kOpaqueCopyColor>)
IMG_DXT_ROUTINE(ImgSpanDxt4BlendKeepAlpha, BlendBlocks<F(DXT4), F(DXT4), 3, kPremultiplied, kOpaqueCopyColor>)
IMG_DXT_ROUTINE(ImgSpanDxt3Blend, BlendBlocks<F(DXT3), F(DXT3), 1, kStraight, kOpaqueCopy>)
IMG_DXT_ROUTINE(ImgSpanDxt5Blend, BlendBlocks<F(DXT5), F(DXT5), 1, kStraight, kOpaqueCopy>)
IMG_DXT_ROUTINE(ImgSpanDxt3BlendKeepAlpha, BlendBlocks<F(DXT3), F(DXT3), 3, kStraight, kOpaqueCopyColor>)
IMG_DXT_ROUTINE(ImgSpanDxt5BlendKeepAlpha, BlendBlocks<F(DXT5), F(DXT5), 3, kStraight, kOpaqueCopyColor>)
IMG_DXT_ROUTINE(ImgSpanDxt5BlendKeepColor, BlendBlocks<F(DXT5), F(DXT5), 5, kStraight, kOpaqueCopyAlpha>)
IMG_DXT_ROUTINE(ImgSpanDxt2ToDxt3Blend, BlendBlocks<F(DXT2), F(DXT3), 1, kPremultiplied, kOpaqueCopy>)
IMG_DXT_ROUTINE(ImgSpanDxt2ToDxt3BlendKeepAlpha, BlendBlocks<F(DXT2), F(DXT3), 3, kPremultiplied, kOpaqueCopyColor>)
IMG_DXT_ROUTINE(ImgSpanDxt2ToDxt1Blend, BlendBlocks<F(DXT2), F(DXT1), 1, kPremultiplied, kOpaqueCopyColorHalf>)
IMG_DXT_ROUTINE(ImgSpanDxt3ToDxt1Blend, BlendBlocks<F(DXT3), F(DXT1), 1, kStraight, kOpaqueCopyColorHalf>)
IMG_DXT_ROUTINE(ImgSpanDxt5ToDxt1BlendKeepAlpha,
                BlendBlocks<F(DXT5), F(DXT1), 3, kStraight, kOpaqueCopyColorHalfIfFour>)
IMG_DXT_ROUTINE(ImgSpanArgb8888ToDxt1Blend, BlendPixels<F(DXT1), 4, 1>)
IMG_DXT_ROUTINE(ImgSpanArgb8888ToDxt2Blend, BlendPixels<F(DXT2), 4, 1>)
IMG_DXT_ROUTINE(ImgSpanArgb8888ToDxt3Blend, BlendPixels<F(DXT3), 4, 1>)
IMG_DXT_ROUTINE(ImgSpanArgb8888ToDxt4Blend, BlendPixels<F(DXT4), 4, 1>)
IMG_DXT_ROUTINE(ImgSpanArgb8888ToDxt5Blend, BlendPixels<F(DXT5), 4, 1>)
IMG_DXT_ROUTINE(ImgSpanArgb8888ToDxtaBlend, BlendPixels<F(DXTA), 4, 1>)
IMG_DXT_ROUTINE(ImgSpanArgb8888ToDxtlBlend, BlendPixels<F(DXTL), 4, 1>)
IMG_DXT_ROUTINE(ImgSpanArgb8888ToDxt1BlendKeepAlpha, BlendPixels<F(DXT1), 4, 3>)
IMG_DXT_ROUTINE(ImgSpanArgb8888ToDxt2BlendKeepAlpha, BlendPixels<F(DXT2), 4, 3>)
IMG_DXT_ROUTINE(ImgSpanArgb8888ToDxt3BlendKeepAlpha, BlendPixels<F(DXT3), 4, 3>)
IMG_DXT_ROUTINE(ImgSpanArgb8888ToDxt4BlendKeepAlpha, BlendPixels<F(DXT4), 4, 3>)
IMG_DXT_ROUTINE(ImgSpanArgb8888ToDxt5BlendKeepAlpha, BlendPixels<F(DXT5), 4, 3>)
IMG_DXT_ROUTINE(ImgSpanArgb8888ToDxtaBlendKeepAlpha, BlendPixels<F(DXTA), 4, 3>)
IMG_DXT_ROUTINE(ImgSpanArgb8888ToDxtlBlendKeepAlpha, BlendPixels<F(DXTL), 4, 3>)
IMG_DXT_ROUTINE(ImgSpanArgb4444ToDxt5Blend, BlendPixels<F(DXT5), 2, 1>)
#undef F
#undef IMG_DXT_ROUTINE

namespace {

// Walks the blocks of a "DXTA" source and a 16-byte target.
template <typename Block>
inline void FromDxta(void* target, int32_t targetPitch, const void* source, int32_t sourcePitch, const ImgSize* size,
                     Block block) {
    // An 8-byte source block meets a 16-byte target block. Whole blocks are handled, so the pixel
    // extent from the walk is dropped and the callback gets just the two pointers.
    ImgDxtWalk<16, 1, 8, 1>(target, targetPitch, source, sourcePitch, size,
                            [&](uint8_t* t, const uint8_t* s, uint32_t, uint32_t) { block(t, s); });
}

}  // namespace

void ImgSpanDxtaToDxt5KeepColor(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)targetIndex, (void)sourcePalette;
    // A "DXTA" block has the same layout as the alpha half of "DXT5", so eight bytes are copied as
    // they are and bytes 8-15 keep the target's colour.
    FromDxta(target, targetPitch, source, sourcePitch, size, [](uint8_t* t, const uint8_t* s) { std::memcpy(t, s, 8); });
}
void ImgSpanDxtaToDxt3KeepColor(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)targetIndex, (void)sourcePalette;
    // "DXT3" stores a 4-bit alpha per pixel in place of interpolated values, so the half has to be
    // recomputed, and alpha is rounded to 16 steps.
    FromDxta(target, targetPitch, source, sourcePitch, size,
             [](uint8_t* t, const uint8_t* s) { ImgDxtInterpToExplicit(t, s); });
}
void ImgSpanDxtaToDxt5(IMG_SPAN_ARGS) {
    (void)targetPalette, (void)targetIndex, (void)sourcePalette;
    FromDxta(target, targetPitch, source, sourcePitch, size, [](uint8_t* t, const uint8_t* s) {
        std::memcpy(t, s, 8);
        // Gives the block a white colour half, as the source has no colour. The first end colour,
        // 0xFFFF, is greater than the second, 0xFFFE, which selects four-colour mode, and the zero
        // indices below pick the first end for all 16 pixels.
        ImgDxtStore32(t + 8, 0xFFFFu | 0xFFFEu << 16);
        ImgDxtStore32(t + 12, 0);
    });
}

namespace {

// The target format comes first and the source second, the reverse of the order in the routine
// names: ImgSpanDxt2ToDxt3Blend is registered with DXT3, DXT2.
#define KEY(t, s, f) IMG_FMT_##t, IMG_FMT_##s, f
constinit ImgSpanConverter<ImgSpanDxt1Blend> s_dxt1(KEY(DXT1, DXT1, 1));
constinit ImgSpanConverter<ImgSpanDxt2Blend> s_dxt2(KEY(DXT2, DXT2, 1));
constinit ImgSpanConverter<ImgSpanDxt3Blend> s_dxt3(KEY(DXT3, DXT3, 1));
constinit ImgSpanConverter<ImgSpanDxt4Blend> s_dxt4(KEY(DXT4, DXT4, 1));
constinit ImgSpanConverter<ImgSpanDxt5Blend> s_dxt5(KEY(DXT5, DXT5, 1));
constinit ImgSpanConverter<ImgSpanDxt1BlendKeepAlpha> s_dxt1Ka(KEY(DXT1, DXT1, 3));
constinit ImgSpanConverter<ImgSpanDxt2BlendKeepAlpha> s_dxt2Ka(KEY(DXT2, DXT2, 3));
constinit ImgSpanConverter<ImgSpanDxt3BlendKeepAlpha> s_dxt3Ka(KEY(DXT3, DXT3, 3));
constinit ImgSpanConverter<ImgSpanDxt4BlendKeepAlpha> s_dxt4Ka(KEY(DXT4, DXT4, 3));
constinit ImgSpanConverter<ImgSpanDxt5BlendKeepAlpha> s_dxt5Ka(KEY(DXT5, DXT5, 3));
constinit ImgSpanConverter<ImgSpanDxt5BlendKeepColor> s_dxt5Kc(KEY(DXT5, DXT5, 5));
constinit ImgSpanConverter<ImgSpanDxt2ToDxt3Blend> s_dxt2ToDxt3(KEY(DXT3, DXT2, 1));
constinit ImgSpanConverter<ImgSpanDxt2ToDxt3BlendKeepAlpha> s_dxt2ToDxt3Ka(KEY(DXT3, DXT2, 3));
constinit ImgSpanConverter<ImgSpanDxt2ToDxt1Blend> s_dxt2ToDxt1(KEY(DXT1, DXT2, 1));
constinit ImgSpanConverter<ImgSpanDxt3ToDxt1Blend> s_dxt3ToDxt1(KEY(DXT1, DXT3, 1));
constinit ImgSpanConverter<ImgSpanDxt5ToDxt1BlendKeepAlpha> s_dxt5ToDxt1Ka(KEY(DXT1, DXT5, 3));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxt1Blend> s_toDxt1(KEY(DXT1, ARGB8888, 1));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxt2Blend> s_toDxt2(KEY(DXT2, ARGB8888, 1));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxt3Blend> s_toDxt3(KEY(DXT3, ARGB8888, 1));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxt4Blend> s_toDxt4(KEY(DXT4, ARGB8888, 1));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxt5Blend> s_toDxt5(KEY(DXT5, ARGB8888, 1));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxtaBlend> s_toDxta(KEY(DXTA, ARGB8888, 1));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxtlBlend> s_toDxtl(KEY(DXTL, ARGB8888, 1));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxt1BlendKeepAlpha> s_toDxt1Ka(KEY(DXT1, ARGB8888, 3));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxt2BlendKeepAlpha> s_toDxt2Ka(KEY(DXT2, ARGB8888, 3));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxt3BlendKeepAlpha> s_toDxt3Ka(KEY(DXT3, ARGB8888, 3));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxt4BlendKeepAlpha> s_toDxt4Ka(KEY(DXT4, ARGB8888, 3));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxt5BlendKeepAlpha> s_toDxt5Ka(KEY(DXT5, ARGB8888, 3));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxtaBlendKeepAlpha> s_toDxtaKa(KEY(DXTA, ARGB8888, 3));
constinit ImgSpanConverter<ImgSpanArgb8888ToDxtlBlendKeepAlpha> s_toDxtlKa(KEY(DXTL, ARGB8888, 3));
constinit ImgSpanConverter<ImgSpanArgb4444ToDxt5Blend> s_4444ToDxt5(KEY(DXT5, ARGB4444, 1));
// Flag word 4 has no blend bit: the alpha is replaced outright and the target's colour stays, in
// contrast to the 5 used above.
constinit ImgSpanConverter<ImgSpanDxtaToDxt5KeepColor> s_dxtaToDxt5Kc(KEY(DXT5, DXTA, 4));
constinit ImgSpanConverter<ImgSpanDxtaToDxt3KeepColor> s_dxtaToDxt3Kc(KEY(DXT3, DXTA, 4));
constinit ImgSpanConverter<ImgSpanDxtaToDxt5> s_dxtaToDxt5(KEY(DXT5, DXTA, 0));
#undef KEY

}  // namespace

IMG_CONVERTER_MODULE(ImgConvDxtBlend) {
    // Each converter has its own type because the routine is a template argument, so they are
    // gathered through base pointers. A new converter must be listed here as well, or it is not
    // added.
    ImgConverter* all[] = {
        &s_dxt1,       &s_dxt2,         &s_dxt3,       &s_dxt4,         &s_dxt5,        &s_dxt1Ka,     &s_dxt2Ka,
        &s_dxt3Ka,     &s_dxt4Ka,       &s_dxt5Ka,     &s_dxt5Kc,       &s_dxt2ToDxt3,  &s_dxt2ToDxt3Ka,
        &s_dxt2ToDxt1, &s_dxt3ToDxt1,   &s_dxt5ToDxt1Ka, &s_toDxt1,     &s_toDxt2,      &s_toDxt3,     &s_toDxt4,
        &s_toDxt5,     &s_toDxta,       &s_toDxtl,     &s_toDxt1Ka,     &s_toDxt2Ka,    &s_toDxt3Ka,   &s_toDxt4Ka,
        &s_toDxt5Ka,   &s_toDxtaKa,     &s_toDxtlKa,   &s_4444ToDxt5,   &s_dxtaToDxt5Kc, &s_dxtaToDxt3Kc,
        &s_dxtaToDxt5};
    for (ImgConverter* c : all)
        ImgConverterAdd(*c);
}
