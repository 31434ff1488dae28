// Readers against files made by outside tools (see Fixtures/README.md): our
// decoded pixels equal the tools' own decoding of the same files.
#include "ImgFileTestUtil.h"
#include "ImgTestUtil.h"

#include "Engine/Img/ImgDxt.h"

#include <gtest/gtest.h>

namespace {

struct FixtureCase {
    const char* file;
    ImgFormat format;
    uint32_t width, height, levels;
    int tolerance;  // 0 for every lossless file; DXT palettes round differently between decoders
};

const FixtureCase kCases[] = {
    {"nb_rgb.tga", IMG_FMT_RGB888, 13, 7, 1, 0},
    {"nb_rgb_raw.tga", IMG_FMT_RGB888, 13, 7, 1, 0},
    {"nb_cmap.tga", IMG_FMT_P8, 16, 8, 1, 0},
    {"nb_grey.tga", IMG_FMT_L8, 16, 8, 1, 0},
    {"im_rle.tga", IMG_FMT_RGB888, 13, 7, 1, 0},
    {"im_rgba.tga", IMG_FMT_ARGB8888, 8, 8, 1, 0},
    {"pil_rgb.tga", IMG_FMT_RGB888, 13, 7, 1, 0},
    {"pil_rgba.tga", IMG_FMT_ARGB8888, 8, 8, 1, 0},
    {"pil_grey.tga", IMG_FMT_L8, 16, 8, 1, 0},
    {"nb_24.bmp", IMG_FMT_RGB888, 13, 7, 1, 0},
    {"nb_8.bmp", IMG_FMT_P8, 16, 8, 1, 0},
    {"im_24.bmp", IMG_FMT_RGB888, 13, 7, 1, 0},
    {"im_rle8.bmp", IMG_FMT_P8, 16, 8, 1, 0},
    {"im_argb.bmp", IMG_FMT_ARGB8888, 8, 8, 1, 0},
    {"pil_24.bmp", IMG_FMT_RGB888, 13, 7, 1, 0},
    {"nb_24.pcx", IMG_FMT_RGB888, 13, 7, 1, 0},
    {"nb_8.pcx", IMG_FMT_P8, 16, 8, 1, 0},
    {"im_24.pcx", IMG_FMT_RGB888, 13, 7, 1, 0},
    {"im_8.pcx", IMG_FMT_P8, 16, 8, 1, 0},
    {"pil_24.pcx", IMG_FMT_RGB888, 13, 7, 1, 0},
    {"pil_8.pcx", IMG_FMT_P8, 16, 8, 1, 0},
    {"im_rgb.psd", IMG_FMT_RGB888, 13, 7, 1, 0},
    {"im_rgba.psd", IMG_FMT_ARGB8888, 8, 8, 1, 0},
    {"im_grey.psd", IMG_FMT_L8, 16, 8, 1, 0},
    {"im_rgb.dds", IMG_FMT_RGB888, 13, 7, 1, 0},  // 24-bit pixels, masks of "XRGB 8888"
    {"im_argb_mip.dds", IMG_FMT_ARGB8888, 8, 8, 4, 0},
    {"im_dxt1.dds", IMG_FMT_DXT1, 8, 8, 1, 2},
    {"im_dxt5_mip.dds", IMG_FMT_DXT5, 8, 8, 4, 2},
    {"nv_dxt1.dds", IMG_FMT_DXT1, 8, 8, 4, 2},
    {"nv_dxt3.dds", IMG_FMT_DXT3, 8, 8, 4, 2},
    {"nv_dxt5.dds", IMG_FMT_DXT5, 8, 8, 4, 2},
    {"nv_rgba.dds", IMG_FMT_ARGB8888, 8, 8, 4, 0},
};

TEST(ImgFileFixtures, DecodedPixelsEqualTheToolsDecoding) {
    for (const FixtureCase& c : kCases) {
        SCOPED_TRACE(c.file);
        std::vector<uint8_t> bytes = ImgReadFile(ImgFixture(c.file));
        ASSERT_FALSE(bytes.empty());
        ImgDecoded img;
        ASSERT_TRUE(img.Decode(bytes, true));
        EXPECT_EQ(img.format, c.format);
        EXPECT_EQ(img.size.width, c.width);
        EXPECT_EQ(img.size.height, c.height);
        EXPECT_EQ(img.count, c.levels);
        std::vector<uint8_t> want = ImgReadFile(ImgFixture(std::string(c.file) + ".rgba"));
        std::vector<uint8_t> got = img.Rgba();
        EXPECT_LE(ImgMaxDiff(got, want), c.tolerance);
    }
}

// The levels past 0 of a mip-mapped fixture: ImageMagick makes each one by
// its triangle-filter resize of the picture, so each level we read equals
// that resize of level 0 as ImageMagick decodes it (within 1: 8-bit rounding
// of its 16-bit result). A level read from the wrong offset or with the
// wrong size would be far off.
TEST(ImgFileFixtures, MipLevelsAreImageMagicksResizes) {
    const char* file = "im_argb_mip.dds";
    ImgDecoded img;
    ASSERT_TRUE(img.Decode(ImgReadFile(ImgFixture(file))));
    ASSERT_EQ(img.count, 4u);
    ImgTestDir dir;
    dir.Write("in.rgba", ImgReadFile(ImgFixture(std::string(file) + ".rgba")));
    for (uint32_t i = 1; i < img.count; ++i) {
        SCOPED_TRACE(i);
        ImgSize s = ImgCalcLevelSize(img.size, i);
        std::string cmd = "/usr/bin/convert -size 8x8 -depth 8 rgba:in.rgba -filter Triangle -resize " +
                          std::to_string(s.width) + "x" + std::to_string(s.height) + "! -depth 8 rgba:out.rgba";
        ASSERT_TRUE(dir.Run(cmd));
        EXPECT_LE(ImgMaxDiff(img.Rgba(i), dir.Read("out.rgba")), 1);
    }
}

TEST(ImgFileFixtures, PaletteImagesWithoutAPaletteOutputArrive8BitColour) {
    ImgDecoded img;
    ASSERT_TRUE(img.Decode(ImgReadFile(ImgFixture("nb_8.bmp"))));
    EXPECT_EQ(img.format, IMG_FMT_RGB888);
    EXPECT_EQ(ImgMaxDiff(img.Rgba(), ImgReadFile(ImgFixture("nb_8.bmp.rgba"))), 0);
}

TEST(ImgFileFixtures, CubeMapFacesInFileOrder) {
    std::vector<uint8_t> bytes = ImgReadFile(ImgFixture("nv_cube_dxt5.dds"));
    ImgFormat format;
    ImgSize size;
    uint32_t levels, kind;
    ASSERT_TRUE(ImgDdsTest(bytes.data(), uint32_t(bytes.size()), &format, &size, &levels, &kind));
    EXPECT_EQ(kind, 2u);
    EXPECT_EQ(format, IMG_FMT_DXT5);
    EXPECT_EQ(levels, 4u);
    ImgLevels** cube = ImgMemAllocCube(format, size, levels);
    ASSERT_TRUE(ImgDdsDecodeCube(bytes.data(), uint32_t(bytes.size()), format, size, levels, cube));
    // Each decoded face is closest to its own source face (the faces differ
    // in hue far more than the DXT5 error).
    auto face = [&](uint32_t f) {
        std::vector<uint8_t> got;
        for (uint32_t by = 0; by < 2; ++by)
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t bx = 0; bx < 2; ++bx) {
                    uint32_t px[16];
                    ImgDxtDecodeBlock(px, cube[f][0] + (by * 2 + bx) * 16, IMG_DXT_TYPE_INTERP, IMG_DXT_KIND_PLAIN);
                    for (uint32_t x = 0; x < 4; ++x) {
                        uint32_t c = px[y * 4 + x];
                        got.insert(got.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
                    }
                }
        return got;
    };
    // Compared as shown: colour weighted by alpha, and alpha.
    auto meanDiff = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        double s = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            size_t alpha = i | 3;
            double va = i == alpha ? a[i] : a[i] * a[alpha] / 255.0, vb = i == alpha ? b[i] : b[i] * b[alpha] / 255.0;
            s += va > vb ? va - vb : vb - va;
        }
        return s / double(a.size());
    };
    for (uint32_t f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        std::vector<uint8_t> got = face(f);
        double own = meanDiff(got, ImgReadFile(ImgFixture("nv_cube_face" + std::to_string(f) + ".rgba")));
        EXPECT_LT(own, 6.0);
        for (uint32_t g = 0; g < 6; ++g)
            if (g != f) {
                EXPECT_LT(own, meanDiff(got, ImgReadFile(ImgFixture("nv_cube_face" + std::to_string(g) + ".rgba"))));
            }
    }
    // Cut short by one byte: refused whole, nothing written.
    EXPECT_FALSE(ImgDdsDecodeCube(bytes.data(), uint32_t(bytes.size() - 1), format, size, levels, cube));
    ImgMemFree(cube);
}

}  // namespace
