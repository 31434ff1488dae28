// Span routines: the calling convention every converter's conversion
// follows, and the copy and uncompressed-format routines.
//
// A span routine converts one area (a whole level or a rectangle of it) of
// size->width x size->height pixels. `target` and `source` point at the
// first pixel (for block formats the first 4 x 4 block) of the area; the
// pitches are signed byte distances from one row (for block formats one row
// of blocks) to the next. The palettes are 256 "ARGB 8888" words of "P 8"
// images; `targetIndex` is the lookup table built from the target palette
// (only for "P 8" targets). A routine reads only the source (and the target
// for the blend and keep flags), writes only inside the area, keeps no state
// and validates nothing; a zero width or height writes nothing.
#pragma once
#include "Engine/Img/ImgFmt.h"

#include <cstdint>

// Palette lookup table of a "P 8" target: entry k (0..65535) is the palette
// index for the colour whose "RGB 565" code is k; entry 65536 the index
// written for pixels whose alpha is below 128.
struct ImgPaletteIndex {
    enum : uint32_t { kTransparent = 65536, kEntries = 65537 };
    uint8_t entry[kEntries];
};

using ImgSpanFn = void (*)(void* target, const uint32_t* targetPalette, const ImgPaletteIndex* targetIndex,
                           int32_t targetPitch, const void* source, const uint32_t* sourcePalette,
                           int32_t sourcePitch, const ImgSize* size);

#define IMG_SPAN_ARGS                                                                              \
    void *target, const uint32_t *targetPalette, const ImgPaletteIndex *targetIndex,               \
        int32_t targetPitch, const void *source, const uint32_t *sourcePalette, int32_t sourcePitch, \
        const ImgSize *size

// Instruction sets the span loops can run on; every path gives the same
// pixels. The best one the CPU supports is picked on first use; tests pick
// each in turn. (Only "ARGB 8888" into "RGB 565" has a wider path so far.)
enum ImgSpanPath : uint32_t {
    IMG_SPAN_PATH_BASE,  // the build's baseline (SSE2 on x86-64)
    IMG_SPAN_PATH_AVX2,
    IMG_SPAN_PATHS
};
// false when the CPU lacks the path's instructions (nothing changes).
bool        ImgSpanSelectPath(ImgSpanPath path);
ImgSpanPath ImgSpanBestPath();
ImgSpanPath ImgSpanCurrentPath();

// Plain copies (a single overlap-safe move when both pitches equal the row length).
void ImgSpanCopy32(IMG_SPAN_ARGS);
void ImgSpanCopy24(IMG_SPAN_ARGS);
void ImgSpanCopy16(IMG_SPAN_ARGS);
void ImgSpanCopy8(IMG_SPAN_ARGS);
void ImgSpanCopyBlocks8(IMG_SPAN_ARGS);
void ImgSpanCopyBlocks16(IMG_SPAN_ARGS);

// Widening into "ARGB 8888".
void ImgSpanXrgb8888ToArgb8888(IMG_SPAN_ARGS);
void ImgSpanArgb4444ToArgb8888(IMG_SPAN_ARGS);
void ImgSpanArgb1555ToArgb8888(IMG_SPAN_ARGS);
void ImgSpanRgb888ToArgb8888(IMG_SPAN_ARGS);
void ImgSpanRgb565ToArgb8888(IMG_SPAN_ARGS);
void ImgSpanRgb555ToArgb8888(IMG_SPAN_ARGS);
void ImgSpanR32fToArgb8888(IMG_SPAN_ARGS);
void ImgSpanAl88ToArgb8888(IMG_SPAN_ARGS);
void ImgSpanAl44ToArgb8888(IMG_SPAN_ARGS);
void ImgSpanAl8ToArgb8888(IMG_SPAN_ARGS);
void ImgSpanL8ToArgb8888(IMG_SPAN_ARGS);
void ImgSpanA8ToArgb8888(IMG_SPAN_ARGS);
void ImgSpanP8ToArgb8888(IMG_SPAN_ARGS);
void ImgSpanVu88ToArgb8888(IMG_SPAN_ARGS);

// Narrowing from "ARGB 8888".
void ImgSpanArgb8888ToXrgb8888(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToArgb4444(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToArgb1555(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToRgb888(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToRgb565(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToRgb555(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToAl88(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToAl44(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToL8(IMG_SPAN_ARGS);  // serves "L 8" and "AL 8"
void ImgSpanArgb8888ToA8(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToP8(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToVu88(IMG_SPAN_ARGS);

// Direct conversions between two formats other than "ARGB 8888".
void ImgSpanP8ToRgb888(IMG_SPAN_ARGS);
void ImgSpanA8ToArgb4444(IMG_SPAN_ARGS);
void ImgSpanL8ToRgb565(IMG_SPAN_ARGS);
