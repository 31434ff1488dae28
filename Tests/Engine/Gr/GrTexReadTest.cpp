// Single texels read back from a texture's pixels: the byte of a one-byte
// format, the alpha of a "DXT5" level, the level limited to the last one.
#include <gtest/gtest.h>

#include <cstring>

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgDxt.h"
#include "Engine/Img/ImgMem.h"

namespace {

TEST(GrTexRead, TexelsOfOneByteAndDxt5Levels) {
    const ImgSize size{8, 4};
    const uint32_t levels = ImgCalcLevelCount(size);
    ImgLevels* img = ImgMemAlloc(IMG_FMT_L8, size, 0, nullptr);
    for (uint32_t l = 0; l < levels; ++l) {
        const ImgSize s = ImgCalcLevelSize(size, l);
        for (uint32_t y = 0; y < s.height; ++y)
            for (uint32_t x = 0; x < s.width; ++x) img[l][y * s.width + x] = uint8_t(50 * l + 10 * y + x);
    }
    HGrTexture t = GrTextureCreate(img, IMG_FMT_L8, size, levels, GR_TEXTURE_EDITABLE | GR_TEXTURE_ADOPT);
    struct Case {
        float u, v;
        uint32_t level, want;
    };
    const Case cases[] = {
        {0, 0, 0, 0},     {1, 1, 0, 37},  // texel (floor(7 u), floor(3 v))
        {0.5f, 0.5f, 0, 13}, {1, 0, 1, 53},  // level 1 is 4 x 2
        {1, 1, 99, 50 * (levels - 1)},        // the last level (1 x 1)
        {-3, 7, 0, 30},                       // positions clamped to 0..1
    };
    for (const Case& c : cases) EXPECT_EQ(GrTextureReadTexel(t, c.u, c.v, c.level), c.want) << c.u << " " << c.v;
    HandleClose(t);

    ImgLevels* dxt = ImgMemAlloc(IMG_FMT_DXT5, ImgSize{8, 8}, 0, nullptr);
    const uint32_t full = ImgCalcLevelCount(ImgSize{8, 8});
    for (uint32_t l = 0; l < full; ++l) {
        const uint32_t blocks = ImgCalcLevelBytes(IMG_FMT_DXT5, ImgSize{8, 8}, l) / 16;
        for (uint32_t b = 0; b < blocks; ++b) {
            ImgDxtSolidAlphaBlock(dxt[l] + b * 16, l == 0 ? (b == 3 ? 255 : 7) : 40 + l);
            ImgDxtSolidColorBlock(dxt[l] + b * 16 + 8, 0x808080, 1);
        }
    }
    HGrTexture d = GrTextureCreate(dxt, IMG_FMT_DXT5, ImgSize{8, 8}, full, GR_TEXTURE_EDITABLE | GR_TEXTURE_ADOPT);
    EXPECT_EQ(GrTextureReadTexel(d, 0.9f, 0.9f, 0), 255u);
    EXPECT_EQ(GrTextureReadTexel(d, 0.1f, 0.9f, 0), 7u);
    EXPECT_EQ(GrTextureReadTexel(d, 0.5f, 0.5f, 2), 42u);
    HandleClose(d);
}

}  // namespace
