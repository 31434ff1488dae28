#pragma once
// Rectangle blitter: a source rectangle converted into a target at a point,
// carried down the target's mip chain.
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgMem.h"
#include <cstdint>

struct ImgPoint {
    uint32_t x;
    uint32_t y;
};
struct ImgRect {
    uint32_t left;
    uint32_t top;
    uint32_t right;   // exclusive
    uint32_t bottom;  // exclusive
};

void ImgBltRect(ImgLevels* targetLevels, const uint32_t* targetPalette, ImgFormat targetFormat,
                const ImgPoint& targetPoint, const ImgSize& targetSize, const uint32_t* targetPitches,
                const ImgLevels* sourceLevels, const uint32_t* sourcePalette, ImgFormat sourceFormat,
                const ImgRect& sourceRect, const ImgSize& sourceSize, const uint32_t* sourcePitches,
                uint32_t levelCount, uint32_t flags, uint32_t* kindOut);

// Regenerates block rectangle rect of target level `level` (>= 1) from level - 1.
void ImgBltMipFill(ImgLevels* targetLevels, ImgFormat targetFormat, const ImgSize& targetSize,
                   const uint32_t* targetPitches, const ImgSize& blockSize, uint32_t bytesPerBlock,
                   const ImgRect& rect, uint32_t level);
