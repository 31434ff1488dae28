// Alpha unpacking: one half of the alpha range stretched over all of it.
#include "Engine/Img/ImgUnpack.h"

#include "Base/rtl/Assert.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgDxt.h"

#include <cstring>

namespace {

// Mode 1 keeps the lower half, mode 0 the upper half.
uint32_t Stretch(uint32_t a, uint32_t mode) {
    // Mode 1 turns 100 into 200 and 127 into 254, while anything from 128 up gives 255 so that
    // doubling cannot overflow the byte. Mode 0 turns 200 into 144 and 255 into 254, and anything
    // below 128 gives 0.
    if (mode == 1) return a >= 128 ? 255 : 2 * a;
    return a >= 128 ? 2 * (a - 128) : 0;
}

class ImgUnpacker {
public:
    ImgUnpacker(ImgFormat format, uint32_t mode);
    virtual void Unpack(void* level, const ImgSize& size) const = 0;

protected:
    ~ImgUnpacker() = default;
};

// The table is zero before any constructor runs, so a format without an unpacker stays null and
// trips the second assert in ImgUnpackLevels.
const ImgUnpacker* g_unpackers[IMG_FMT_COUNT][2];

ImgUnpacker::ImgUnpacker(ImgFormat format, uint32_t mode) { g_unpackers[format][mode] = this; }

class ArgbUnpacker final : public ImgUnpacker {
public:
    explicit ArgbUnpacker(uint32_t mode) : ImgUnpacker(IMG_FMT_ARGB8888, mode), m_mode(mode) {}
    void Unpack(void* level, const ImgSize& s) const override {
        uint32_t* p = static_cast<uint32_t*>(level);
        size_t n = size_t(s.width) * s.height;
        // The low 24 bits are kept, so colour survives. The shift binds tighter than the OR, which
        // puts the new alpha back in the top byte.
        for (size_t i = 0; i < n; ++i) p[i] = (p[i] & 0xFFFFFF) | Stretch(p[i] >> 24, m_mode) << 24;
    }

private:
    uint32_t m_mode;
};

class Dxt5Unpacker final : public ImgUnpacker {
public:
    explicit Dxt5Unpacker(uint32_t mode) : ImgUnpacker(IMG_FMT_DXT5, mode), m_mode(mode) {}
    void Unpack(void* level, const ImgSize& s) const override {
        uint8_t* b = static_cast<uint8_t*>(level);
        // Partial blocks at the edges count as whole ones: a 5 x 3 level has 2 x 1 blocks.
        size_t n = size_t((s.width + 3) / 4) * ((s.height + 3) / 4);
        for (size_t i = 0; i < n; ++i, b += 16) {
            uint32_t px[16] = {};
            ImgDxtExpandInterpAlpha(px, b);
            // Only a block whose 16 alphas are all 0 (0 in both modes) is left
            // as stored: a first alpha of 0 alone still allows others.
            uint32_t any = 0;
            for (uint32_t p : px) any |= p;
            if (any == 0) continue;
            for (uint32_t& p : px) p = Stretch(p >> 24, m_mode) << 24;
            ImgDxtEncodeInterpAlpha(b, px);
        }
    }

private:
    uint32_t m_mode;
};

// Constructing these objects is what fills the table, so ImgUnpackLevels must not run from a
// static initialiser that comes before them.
const ArgbUnpacker kArgbLower(1), kArgbUpper(0);
const Dxt5Unpacker kDxt5Lower(1), kDxt5Upper(0);

}  // namespace

void ImgUnpackLevels(ImgLevels* levels, ImgFormat format, const ImgSize& imageSize, uint32_t levelCount,
                     uint32_t mode) {
    ASSERT(format < IMG_FMT_COUNT && mode < 2);
    const ImgUnpacker* u = g_unpackers[format][mode];
    ASSERT(u);
    // The pixels are overwritten, so a second call would stretch them again: in mode 1 an alpha of
    // 100 becomes 200, then 255.
    for (uint32_t i = 0; i < levelCount; ++i) u->Unpack(levels[i], ImgCalcLevelSize(imageSize, i));
}
