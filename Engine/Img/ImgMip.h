#pragma once
// Mip-level generation: each level from the one above, in the image's own
// pixel format.
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgMem.h"
#include <cstdint>

// A reducer averages 2 x 2 groups (ReduceBoth) or pairs once one side is 1
// (ReduceWidth: source height 1; ReduceHeight: source width 1). A pitch of 0
// means packed rows (or packed rows of blocks).
class ImgMipReducer {
public:
    explicit ImgMipReducer(ImgFormat format);
    ImgMipReducer(const ImgMipReducer&) = delete;
    ImgMipReducer& operator=(const ImgMipReducer&) = delete;
    virtual void ReduceBoth(void* dst, uint32_t dstPitch, const ImgSize& dstSize, const void* src,
                            uint32_t srcPitch) const = 0;
    virtual void ReduceWidth(void* dst, uint32_t dstPitch, const ImgSize& dstSize, const void* src,
                             uint32_t srcPitch) const = 0;
    virtual void ReduceHeight(void* dst, uint32_t dstPitch, const ImgSize& dstSize, const void* src,
                              uint32_t srcPitch) const = 0;
    ImgFormat Format() const { return m_format; }

protected:
    ~ImgMipReducer() = default;

private:
    ImgFormat m_format;
};

// The reducer of a format, null when it has none ("R 32F", "P 8", "VU 88", "DXTN").
const ImgMipReducer* ImgMipFindReducer(ImgFormat format);

// Fills levels first to end - 1, each from the level before it. pitches may
// be null (every level packed).
void ImgMipGenerate(ImgLevels* levels, ImgFormat format, const ImgSize& size, const uint32_t* pitches,
                    uint32_t first, uint32_t end);
