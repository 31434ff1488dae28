// Level arithmetic: the number of levels of a full mip chain and the byte
// size of one level of a given format.
#pragma once
#include "Engine/Img/ImgFmt.h"

#include <cstdint>

uint32_t ImgCalcLevelCount(const ImgSize& size);
uint32_t ImgCalcLevelBytes(ImgFormat format, const ImgSize& size, uint32_t level);
uint32_t ImgCalcLevelBytesEx(uint32_t bitsPerPixel, const ImgSize& blockSize, const ImgSize& size, uint32_t level);

// The size of level `level` of an image whose level 0 is `size`.
inline ImgSize ImgCalcLevelSize(const ImgSize& size, uint32_t level) {
    uint32_t w = level < 32 ? size.width >> level : 0;
    uint32_t h = level < 32 ? size.height >> level : 0;
    return ImgSize{w ? w : 1, h ? h : 1};
}

// The name under which the graphics engine knows ImgCalcLevelBytes.
inline uint32_t ImgLevelSize(ImgFormat format, const ImgSize& size, uint32_t level) {
    return ImgCalcLevelBytes(format, size, level);
}
