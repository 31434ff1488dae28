// Block palettes and per-pixel rules shared by the DXT codec and the DXT
// span converters (internal to the image library).
#pragma once
#include <cstdint>
#include <cstring>

// Little-endian words of a block at any byte address.
inline uint32_t ImgDxtLoad32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void ImgDxtStore32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}
inline uint64_t ImgDxtLoad64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void ImgDxtStore64(void* p, uint64_t v) {
    std::memcpy(p, &v, 8);
}

// An "RGB 565" value widened to an "ARGB 8888" colour with alpha 0.
inline uint32_t ImgDxtExpand565(uint32_t c) {
    const uint32_t r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
    return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

// The four colours (alpha 0) of a colour half with endpoints c0, c1:
// four-colour mode when c0 > c1, else entry 3 repeats the midpoint.
inline void ImgDxtColorPalette(uint32_t palette[4], uint32_t c0, uint32_t c1) {
    const uint32_t a = ImgDxtExpand565(c0), b = ImgDxtExpand565(c1);
    palette[0] = a;
    palette[1] = b;
    // Channels in 10-bit fields of one word, so that sums never carry.
    const uint32_t wa = (a & 0xFF0000) << 4 | (a & 0xFF00) << 2 | (a & 0xFF);
    const uint32_t wb = (b & 0xFF0000) << 4 | (b & 0xFF00) << 2 | (b & 0xFF);
    auto unpack = [](uint32_t w, uint32_t d) {
        return (((w >> 20) & 0x3FF) / d) << 16 | (((w >> 10) & 0x3FF) / d) << 8 | ((w & 0x3FF) / d);
    };
    if (c0 > c1) {
        palette[2] = unpack(2 * wa + wb + 0x100401, 3);
        palette[3] = unpack(wa + 2 * wb + 0x100401, 3);
    } else {
        palette[2] = palette[3] = unpack(wa + wb + 0x100401, 2);
    }
}
// The eight alphas of an interpolated half; `fiveRound` is the addend of
// the divisions by 5 of the six-value mode (2 in the decoders).
inline void ImgDxtAlphaPalette(uint32_t palette[8], uint32_t a0, uint32_t a1, uint32_t fiveRound = 2) {
    palette[0] = a0;
    palette[1] = a1;
    if (a0 > a1) {
        for (uint32_t k = 2; k < 8; ++k)
            palette[k] = ((8 - k) * a0 + (k - 1) * a1 + 3) / 7;
    } else {
        for (uint32_t k = 2; k < 6; ++k)
            palette[k] = ((6 - k) * a0 + (k - 1) * a1 + fiveRound) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
}


// A straight "ARGB 8888" colour from a premultiplied one: each channel
// min(255, (c x 255 + A / 2) / A); alpha 0 leaves the colour.
inline uint32_t ImgDxtUnpremultiply(uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 0)
        return p;
    auto ch = [a](uint32_t c) {
        const uint32_t v = (c * 255 + a / 2) / a;
        return v > 255 ? 255u : v;
    };
    return (p & 0xFF000000) | ch((p >> 16) & 0xFF) << 16 | ch((p >> 8) & 0xFF) << 8 | ch(p & 0xFF);
}
// The colour divided by its alpha for storing under a scale (0 when A is 0).
inline uint32_t ImgDxtUnscale(uint32_t p) {
    return (p >> 24) == 0 ? p & 0xFF000000 : ImgDxtUnpremultiply(p);
}
// A stored colour times the scale held in its alpha, (A x c + 128) / 255,
// with alpha 255.
inline uint32_t ImgDxtScale(uint32_t p) {
    const uint32_t a = p >> 24;
    auto ch = [a](uint32_t c) { return (a * c + 128) / 255; };
    return 0xFF000000u | ch((p >> 16) & 0xFF) << 16 | ch((p >> 8) & 0xFF) << 8 | ch(p & 0xFF);
}

// The 48 index bits of an interpolated alpha half.
inline uint64_t ImgDxtAlphaIndices(const uint8_t* half) {
    uint64_t v = 0;
    std::memcpy(&v, half + 2, 6);
    return v;
}
