// Level arithmetic.
#include "Engine/Img/ImgCalc.h"
#include "Base/rtl/Assert.h"

namespace {
inline bool IsPowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }
}  // namespace

uint32_t ImgCalcLevelCount(const ImgSize& size) {
    ASSERT(size.width && size.height);
    const uint32_t m = size.width > size.height ? size.width : size.height;
    // The highest set bit of the longer side; __builtin_clz is undefined for 0, so both sides must
    // be nonzero. Sides 5 and 6 both give k = 2, but 6 also has bit 1 set, so 5 gets 3 levels and
    // 6 gets 4.
    const uint32_t k = 31 - uint32_t(__builtin_clz(m));
    uint32_t count = k + 1;
    // A side of at least 1.5 x 2^k gets one level more.
    if (k > 0 && !IsPowerOfTwo(m) && (m & (1u << (k - 1))))
        ++count;
    return count;
}

uint32_t ImgCalcLevelBytesEx(uint32_t bitsPerPixel, const ImgSize& blockSize, const ImgSize& size, uint32_t level) {
    ASSERT(IsPowerOfTwo(blockSize.width) && IsPowerOfTwo(blockSize.height));
    const ImgSize s = ImgCalcLevelSize(size, level);
    // Rounds up to whole blocks, which the mask does only for power-of-two sides. At 4 bits per
    // pixel in 4 x 4 blocks, a 5 x 5 level counts as 8 x 8 and takes 32 bytes.
    const uint64_t w = (uint64_t(s.width) + blockSize.width - 1) & ~uint64_t(blockSize.width - 1);
    const uint64_t h = (uint64_t(s.height) + blockSize.height - 1) & ~uint64_t(blockSize.height - 1);
    return uint32_t(w * h * bitsPerPixel / 8);
}

uint32_t ImgCalcLevelBytes(ImgFormat format, const ImgSize& size, uint32_t level) {
    return ImgCalcLevelBytesEx(ImgFmtGetBitsPerPixel(format), ImgFmtGetBlockSize(format), size, level);
}
