// Level blitter: converts whole levels of an image (a mip chain) from one
// pixel format and palette into another.
#pragma once
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgMem.h"

#include <cstdint>

// Result kinds of a blit.
enum : uint32_t {
    IMG_BLT_DIRECT = 1,      // one converter did the work
    IMG_BLT_TWO_STAGES = 2,  // converted through a temporary "ARGB 8888" buffer
};

// Most levels one call converts.
constexpr uint32_t kImgBltMaxLevels = 12;

// Converts `levelCount` (below 13) levels of the source image whose level 0
// measures `size` into the target image of the same size. Pitch arrays may be
// null (default pitches); palettes are used only with palette formats.
void ImgBltLevels(ImgLevels* targetLevels, const uint32_t* targetPalette, ImgFormat targetFormat,
                  const uint32_t* targetPitches, const ImgLevels* sourceLevels, const uint32_t* sourcePalette,
                  ImgFormat sourceFormat, const uint32_t* sourcePitches, const ImgSize& size, uint32_t levelCount,
                  uint32_t flags, uint32_t* kindOut);

// Default pitches: entry i = (w_i rounded up to the block width) x block height
// x bits per pixel / 8, with w_0 = width and w_(i+1) = max(1, w_i >> 1).
void ImgBltLevelPitches(ImgFormat format, uint32_t width, uint32_t levelCount, uint32_t* pitches);
