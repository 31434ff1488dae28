#pragma once
// Alpha unpacking: one of two masks sharing an alpha channel (mode 1 the
// lower half 0..127, mode 0 the upper half 128..255) stretched over the full
// range, in place.
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgMem.h"
#include <cstdint>

void ImgUnpackLevels(ImgLevels* levels, ImgFormat format, const ImgSize& imageSize, uint32_t levelCount,
                     uint32_t mode);
