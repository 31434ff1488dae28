// Helpers of the span converters that read or write DXT levels (internal to
// the image library): the block walk, gathering 16 pixels from an
// uncompressed level, writing 16 pixels back, and the decoding rules of the
// span converters.
#pragma once
#include "Engine/Img/ImgDxt.h"
#include "Engine/Img/ImgDxtPalette.h"
#include "Engine/Img/ImgSpan.h"

#include <cstdint>
#include <cstddef>
#include <cstring>

// Bytes per block of a block format.
inline uint32_t ImgDxtBlockBytes(ImgFormat format) {
    return format == IMG_FMT_DXT1 || format == IMG_FMT_DXTA ? 8 : 16;
}

// Calls f(bx, by, w, h) for every block of the area, row of blocks by row
// of blocks; w and h (1..4) are the columns and rows of the block inside it.
template <typename F>
inline void ImgDxtWalkBlocks(const ImgSize* size, F&& f) {
    for (uint32_t y = 0, by = 0; y < size->height; y += 4, ++by) {
        const uint32_t h = size->height - y < 4 ? size->height - y : 4;
        for (uint32_t x = 0, bx = 0; x < size->width; x += 4, ++bx)
            f(bx, by, size->width - x < 4 ? size->width - x : 4, h);
    }
}

// Calls f(t, s, w, h) for every block of the area with the addresses of
// that block in the target and the source. A side in blocks advances `Step`
// bytes per block and one pitch per row of blocks (Rows = 1); a side in
// pixels `Step` bytes per four pixels and four pitches (Rows = 4).
template <uint32_t TStep, uint32_t TRows, uint32_t SStep, uint32_t SRows, typename F>
inline void ImgDxtWalk(void* target, int32_t targetPitch, const void* source, int32_t sourcePitch,
                       const ImgSize* size, F&& f) {
    auto* t = static_cast<uint8_t*>(target);
    auto* s = static_cast<const uint8_t*>(source);
    ImgDxtWalkBlocks(size, [&](uint32_t bx, uint32_t by, uint32_t w, uint32_t h) {
        f(t + by * TRows * ptrdiff_t(targetPitch) + bx * TStep, s + by * SRows * ptrdiff_t(sourcePitch) + bx * SStep,
          w, h);
    });
}

// A 16-bit "ARGB 4444" pixel widened to "ARGB 8888" (each nibble x 17).
inline uint32_t ImgDxtWiden4444(uint32_t p) {
    return ((p >> 12) & 0xF) * 0x11000000u | ((p >> 8) & 0xF) * 0x110000u | ((p >> 4) & 0xF) * 0x1100u |
           (p & 0xF) * 0x11u;
}

// Reads the 16 pixels of a block whose top left pixel is at `row` (rows
// `pitch` bytes apart; 4 or 2 bytes per pixel, "ARGB 8888" or "ARGB 4444").
// A pixel outside the w x h area repeats the value read last.
template <uint32_t Bytes>
inline void ImgDxtGather(uint32_t out[16], const uint8_t* row, int32_t pitch, uint32_t w, uint32_t h) {
    auto read = [](const uint8_t* p) -> uint32_t {
        if constexpr (Bytes == 4) {
            return ImgDxtLoad32(p);
        } else {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return ImgDxtWiden4444(v);
        }
    };
    if (w == 4 && h == 4) {
        for (uint32_t r = 0; r < 4; ++r, row += pitch)
            for (uint32_t c = 0; c < 4; ++c)
                out[4 * r + c] = read(row + c * Bytes);
        return;
    }
    uint32_t last = 0;
    for (uint32_t r = 0; r < 4; ++r, row += pitch)
        for (uint32_t c = 0; c < 4; ++c) {
            if (r < h && c < w)
                last = read(row + c * Bytes);
            out[4 * r + c] = last;
        }
}

// Writes the w x h pixels of a block to `row` (rows `pitch` bytes apart).
template <typename T>
inline void ImgDxtScatter(uint8_t* row, int32_t pitch, const T px[16], uint32_t w, uint32_t h) {
    if (w == 4 && h == 4) {
        for (uint32_t r = 0; r < 4; ++r, row += pitch)
            std::memcpy(row, px + 4 * r, 4 * sizeof(T));
        return;
    }
    for (uint32_t r = 0; r < h; ++r, row += pitch)
        std::memcpy(row, px + 4 * r, w * sizeof(T));
}

// The colour palette of a "DXT1" block with alpha: 255, except entry 3 of
// the three-colour mode, which keeps the midpoint colour with alpha 0.
inline void ImgDxtDxt1Palette(uint32_t pal[4], const uint8_t* block) {
    const uint32_t ends = ImgDxtLoad32(block);
    ImgDxtColorPalette(pal, ends & 0xFFFF, ends >> 16);
    pal[0] |= 0xFF000000, pal[1] |= 0xFF000000, pal[2] |= 0xFF000000;
    if ((ends & 0xFFFF) > (ends >> 16))
        pal[3] |= 0xFF000000;
}
inline bool ImgDxtIsThreeColor(const uint8_t* colourHalf) {
    const uint32_t ends = ImgDxtLoad32(colourHalf);
    return (ends & 0xFFFF) <= (ends >> 16);
}

// Decodes a block of `format` into 16 "ARGB 8888" pixels with the rules of
// the span converters: "DXTA" is white with its alpha; with `raw`, "DXT2"
// and "DXT4" keep their colours as stored (premultiplied).
void ImgDxtSpanDecode(ImgFormat format, const uint8_t* block, uint32_t px[16], bool raw = false);

// Span routines of the DXT formats.
// Decoding.
void ImgSpanDxt1ToArgb8888(IMG_SPAN_ARGS);
void ImgSpanDxt2ToArgb8888(IMG_SPAN_ARGS);
void ImgSpanDxt3ToArgb8888(IMG_SPAN_ARGS);
void ImgSpanDxt4ToArgb8888(IMG_SPAN_ARGS);
void ImgSpanDxt5ToArgb8888(IMG_SPAN_ARGS);
void ImgSpanDxtaToArgb8888(IMG_SPAN_ARGS);
void ImgSpanDxtlToArgb8888(IMG_SPAN_ARGS);
void ImgSpanDxtnToArgb8888(IMG_SPAN_ARGS);
void ImgSpanDxt1ToRgb565(IMG_SPAN_ARGS);
void ImgSpanDxt1ToArgb1555(IMG_SPAN_ARGS);
void ImgSpanDxt1ToL8(IMG_SPAN_ARGS);
void ImgSpanDxt1ToA8(IMG_SPAN_ARGS);
void ImgSpanDxt2ToArgb4444(IMG_SPAN_ARGS);
void ImgSpanDxt3ToArgb4444(IMG_SPAN_ARGS);
void ImgSpanDxt4ToArgb4444(IMG_SPAN_ARGS);
void ImgSpanDxt5ToArgb4444(IMG_SPAN_ARGS);
void ImgSpanDxtaToArgb4444(IMG_SPAN_ARGS);
void ImgSpanDxtlToRgb565(IMG_SPAN_ARGS);
// Encoding.
void ImgSpanArgb8888ToDxt1(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToDxt2(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToDxt3(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToDxt4(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToDxt5(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToDxta(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToDxtl(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToDxtn(IMG_SPAN_ARGS);
void ImgSpanArgb4444ToDxt5(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToDxt3KeepColor(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToDxt5KeepColor(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToDxt1KeepColor(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToDxt1KeepAlpha(IMG_SPAN_ARGS);
