#pragma once
// Mirroring every level of an image in place: horizontally, vertically or both.
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgMem.h"
#include <cstdint>

struct ImgFlipRequest {
    uint32_t width;
    uint32_t height;
    uint32_t levelCount;
    uint32_t horizontal;  // 0 or 1
    uint32_t vertical;    // 0 or 1
};

class ImgFlipper {
public:
    ImgFlipper(uint32_t sizeCode, uint32_t horizontal, uint32_t vertical);
    ImgFlipper(const ImgFlipper&) = delete;
    ImgFlipper& operator=(const ImgFlipper&) = delete;
    // pitch: bytes between rows of pixels (uncompressed) or rows of blocks.
    virtual void Flip(void* data, const ImgSize& size, uint32_t pitch) const = 0;

protected:
    ~ImgFlipper() = default;
};

// Size code of a format: bits per pixel for uncompressed formats, the block
// kind 0 to 3 for "DXT1" / "DXT2","DXT3" / "DXT4","DXT5","DXTL" / "DXTA".
const ImgFlipper* ImgFlipFind(uint32_t sizeCode, uint32_t horizontal, uint32_t vertical);

void ImgFlipLevels(ImgLevels* levels, ImgFormat format, ImgFlipRequest request);
