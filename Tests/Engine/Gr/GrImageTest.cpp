// The image bridge: writer choice by extension, decoding with and without a
// palette, reader order, cube maps, mip rebuilding, scaling, saving.
#include <cstring>

#include "Base/rtl/Array.h"
#include "Engine/Img/ImgDxt.h"
#include "Engine/Img/ImgMip.h"
#include "Engine/Img/ImgScale.h"
#include "GrTexTestUtil.h"
#include "Tests/Support/TestScratch.h"

namespace {

using namespace grtex;

TEST(GrImage, WriterIsChosenByTheExtensionOfThePath) {
    struct Case {
        const char16_t* path;
        const char16_t* extension;
        uint32_t        written;
        const char*     magic;
    };
    // The extension is what follows the last dot after the last slash, with its case kept; writers
    // are matched without regard to case. With no such dot the whole path comes back: "tga" alone
    // therefore names a writer, while "dir.dds/file" does not, since its dot belongs to the
    // directory.
    const Case kCases[] = {
        {u"shots/frame.TGA", u"TGA", 1, nullptr},
        {u"tga", u"tga", 1, nullptr},
        {u".dds", u"dds", 1, "DDS "},
        {u"a.b/c.Dds", u"Dds", 1, "DDS "},
        {u"noextension", u"noextension", 0, nullptr},
        {u"dir.dds/file", u"dir.dds/file", 0, nullptr},
        {u"picture.png", u"png", 0, nullptr},
    };
    const ImgSize  size{4, 4};
    ImgLevels*     img = PatternImage(IMG_FMT_ARGB8888, size, 1);
    Array<uint8_t> buffer(256);
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
        EXPECT_EQ(std::u16string(GrImageGetExtension(c.path)), std::u16string(c.extension));
        // One buffer serves all rows, so after a row without a writer it may still hold an earlier
        // file. Its contents are looked at just where the row expects a write.
        EXPECT_EQ(GrImageEncode(&buffer, c.path, img, nullptr, IMG_FMT_ARGB8888, size, 1), c.written);
        if (c.magic) {
            ASSERT_GE(buffer.count, strlen(c.magic));
            EXPECT_EQ(memcmp(buffer.data, c.magic, strlen(c.magic)), 0);
        }
        if (c.written) {
            EXPECT_EQ(buffer.step, 65536u);
        }
    }
    ImgMemFree(img);
}

// An 8 x 4 colour-mapped TGA with a 32-bit map, written byte by byte.
std::vector<uint8_t> MappedTga(const uint32_t* map) {
    std::vector<uint8_t> f = {0, 1, 1, 0, 0, 0, 1, 32, 0, 0, 0, 0, 8, 0, 4, 0, 8, 0x20};
    // Map entries go out low byte first, so 0xFF123456 is stored as 56 34 12 FF.
    for (uint32_t i = 0; i < 256; ++i)
        for (int s : {0, 8, 16, 24}) f.push_back(uint8_t(map[i] >> s));
    // Pixel i uses entry i % 4, so entry 2, the one the test varies, colours pixel 2.
    for (uint32_t i = 0; i < 32; ++i) f.push_back(uint8_t(i % 4));
    return f;
}

TEST(GrImage, PaletteImagesDecodeToTheFormatTheirAlphaNeeds) {
    uint32_t palette[256];
    for (uint32_t alpha : {0xFFu, 0x80u}) {
        SCOPED_TRACE(alpha);
        // At i = 255 the product passes 24 bits, as 0x010100FD, but the OR with full alpha still
        // gives FF there. Entry 2 is thus the one that can be translucent.
        for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | i * 0x010203u;
        palette[2] = alpha << 24 | 0x00123456u;
        const std::vector<uint8_t> file = MappedTga(palette);

        ImgLevels* out = nullptr;
        uint32_t*  pal = nullptr;
        ImgFormat  format = 0;
        ImgSize    s{};
        uint32_t   levels = 0;
        // Given somewhere to put the palette, the decoder keeps the pixels as indices and reports
        // P8.
        ASSERT_EQ(GrImageDecode(uint32_t(file.size()), file.data(), &out, &pal, &format, &s, &levels), 1u);
        EXPECT_EQ(format, IMG_FMT_P8);
        ASSERT_NE(pal, nullptr);
        EXPECT_EQ(pal[2], palette[2]);
        ImgMemFree(out);

        // Without a palette pointer the pixels are expanded. A map that is opaque throughout needs
        // no alpha and becomes RGB888, while the single entry with alpha 0x80 forces ARGB8888.
        // Pixel 2 holds index 2, so it must show palette[2].
        const ImgFormat want = alpha == 0xFF ? IMG_FMT_RGB888 : IMG_FMT_ARGB8888;
        ASSERT_EQ(GrImageDecode(uint32_t(file.size()), file.data(), &out, nullptr, &format, &s, &levels), 1u);
        EXPECT_EQ(format, want);
        EXPECT_EQ(ToArgb(out[0], format, s)[2], palette[2]);
        ImgMemFree(out);
        // Asking for the format alone still decodes the palette to decide.
        format = 0;
        ASSERT_EQ(GrImageDecode(uint32_t(file.size()), file.data(), nullptr, nullptr, &format, nullptr, nullptr), 1u);
        EXPECT_EQ(format, want);
    }
}

TEST(GrImage, DamagedDataDecodesAsEmpty) {
    const std::vector<uint8_t> dds = ReadFile(ImgFixturePath("nv_dxt5.dds"));
    ASSERT_FALSE(dds.empty());
    // The cuts leave no data at all, less than the four signature bytes, and less than the 128
    // bytes of signature and header. The outputs start with junk, a pointer of 1 and nines, to
    // show that a failed decode resets them.
    for (uint32_t cut : {0u, 3u, 100u}) {
        SCOPED_TRACE(cut);
        ImgLevels* out = reinterpret_cast<ImgLevels*>(1);
        ImgFormat  format = 0;
        ImgSize    s{9, 9};
        uint32_t   levels = 9;
        EXPECT_EQ(GrImageDecode(cut, cut ? dds.data() : nullptr, &out, nullptr, &format, &s, &levels), 0u);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(format, IMG_FMT_NONE);
        EXPECT_EQ(s.width + s.height + levels, 0u);
    }
    // The DDS reader comes before the TGA one, which has no signature.
    ImgFormat format;
    EXPECT_EQ(GrImageDecode(uint32_t(dds.size()), dds.data(), nullptr, nullptr, &format, nullptr, nullptr), 1u);
    EXPECT_EQ(format, IMG_FMT_DXT5);
}

TEST(GrImage, CubeMapsOnlyFromDdsCubeFiles) {
    const std::vector<uint8_t> cube = ReadFile(ImgFixturePath("nv_cube_dxt5.dds"));
    ImgLevels** faces = nullptr;
    ImgFormat   format;
    ImgSize     s;
    uint32_t    levels;
    ASSERT_EQ(GrImageDecodeCube(uint32_t(cube.size()), cube.data(), &faces, &format, &s, &levels), 1u);
    EXPECT_EQ(format, IMG_FMT_DXT5);
    EXPECT_EQ(levels, 4u);
    // Decodes the same file straight through the DDS reader into memory of the same shape, as the
    // reference for all 6 faces and 4 levels.
    ImgLevels** direct = ImgMemAllocCube(format, s, levels);
    ASSERT_TRUE(ImgDdsDecodeCube(cube.data(), uint32_t(cube.size()), format, s, levels, direct));
    for (uint32_t f = 0; f < 6; ++f)
        for (uint32_t i = 0; i < levels; ++i)
            EXPECT_EQ(memcmp(faces[f][i], direct[f][i], ImgCalcLevelBytes(format, s, i)), 0) << f << " " << i;
    ImgMemFree(direct);
    ImgMemFree(faces);
    // A plain DDS file is an image but no cube map; a cut cube map is neither.
    const std::vector<uint8_t> plain = ReadFile(ImgFixturePath("nv_dxt1.dds"));
    // faces still holds the freed pointer here, so finding null afterwards proves that a refusal
    // clears the output.
    EXPECT_EQ(GrImageDecodeCube(uint32_t(plain.size()), plain.data(), &faces, &format, &s, &levels), 0u);
    EXPECT_EQ(faces, nullptr);
    EXPECT_EQ(format, IMG_FMT_NONE);
    EXPECT_EQ(GrImageDecode(uint32_t(plain.size()), plain.data(), nullptr, nullptr, &format, nullptr, nullptr), 1u);
    EXPECT_EQ(GrImageDecodeCube(uint32_t(cube.size() - 1), cube.data(), &faces, &format, &s, &levels), 0u);
    EXPECT_EQ(faces, nullptr);
}

TEST(GrImage, BuildMipsFromTheLevelAbove) {
    const ImgSize size{16, 8};
    // "ARGB 8888" works in place: each level is the scaler's result of the one above.
    ImgLevels* img = PatternImage(IMG_FMT_ARGB8888, size, 0);
    ImgLevels* ref = PatternImage(IMG_FMT_ARGB8888, size, 0);
    // Start level 2 with count 0 runs to the end of the chain: 16 x 8 has 5 levels, so 2, 3 and 4
    // are rebuilt while 0 and 1 keep their bytes. The loop below repeats this on ref in rising
    // order, because each level is scaled from the one before.
    GrImageBuildMips(img, nullptr, GrImageBuildInfo{IMG_FMT_ARGB8888, 16, 8, 2, 0, 0.5f});
    const uint32_t count = ImgCalcLevelCount(size);
    for (uint32_t i = 2; i < count; ++i)
        ImgScaleImage(reinterpret_cast<uint32_t*>(ref[i]), ImgCalcLevelSize(size, i),
                      reinterpret_cast<uint32_t*>(ref[i - 1]), ImgCalcLevelSize(size, i - 1), 0.5f);
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(memcmp(img[i], ref[i], ImgCalcLevelBytes(IMG_FMT_ARGB8888, size, i)), 0) << i;
    // Another format goes through "ARGB 8888" and comes back converted.
    ImgLevels* rgb = ImgMemAlloc(IMG_FMT_RGB565, size, 0, nullptr);
    ImgBltLevels(rgb, nullptr, IMG_FMT_RGB565, nullptr, img, nullptr, IMG_FMT_ARGB8888, nullptr, size, 2, 0, nullptr);
    ImgLevels* work = ImgMemAlloc(IMG_FMT_ARGB8888, size, 0, nullptr);
    // The reference starts from the RGB565 levels and not from img, since the 5 and 6 bit channels
    // have already lost precision and those reduced colours are what the builder reads.
    ImgBltLevels(work, nullptr, IMG_FMT_ARGB8888, nullptr, rgb, nullptr, IMG_FMT_RGB565, nullptr, size, 2, 0, nullptr);
    GrImageBuildMips(rgb, nullptr, GrImageBuildInfo{IMG_FMT_RGB565, 16, 8, 2, 0, 0.5f});
    for (uint32_t i = 2; i < count; ++i) {
        const ImgSize ls = ImgCalcLevelSize(size, i);
        // work keeps its ARGB results from level to level, so the rounding to RGB565 happens on
        // output and does not feed into the next level.
        ImgScaleImage(reinterpret_cast<uint32_t*>(work[i]), ls, reinterpret_cast<uint32_t*>(work[i - 1]),
                      ImgCalcLevelSize(size, i - 1), 0.5f);
        EXPECT_EQ(FromArgb(std::vector<uint32_t>(reinterpret_cast<uint32_t*>(work[i]),
                                                 reinterpret_cast<uint32_t*>(work[i]) + ls.width * ls.height),
                           IMG_FMT_RGB565, ls),
                  std::vector<uint8_t>(rgb[i], rgb[i] + ImgCalcLevelBytes(IMG_FMT_RGB565, size, i)))
            << i;
    }
    // A first level not below the (clamped) count changes nothing.
    std::vector<uint8_t> before(rgb[1], rgb[1] + ImgCalcLevelBytes(IMG_FMT_RGB565, size, 1));
    // With start level 1 and count 1 no level lies in the range, so level 1 must keep its bytes.
    GrImageBuildMips(rgb, nullptr, GrImageBuildInfo{IMG_FMT_RGB565, 16, 8, 1, 1, 0.5f});
    EXPECT_EQ(before, std::vector<uint8_t>(rgb[1], rgb[1] + before.size()));
    for (ImgLevels* p : {img, ref, rgb, work}) ImgMemFree(p);
}

TEST(GrImage, ScaleConvertsThroughArgb) {
    const ImgSize from{8, 8}, to{4, 16};
    ImgLevels*    src = PatternImage(IMG_FMT_RGB565, from, 1);
    ImgLevels*    dst = ImgMemAlloc(IMG_FMT_ARGB4444, to, 1, nullptr);
    // Halves the width and doubles the height, so one call both shrinks and enlarges. The
    // reference goes the same way by hand: RGB565 to ARGB, scale, then ARGB4444.
    GrImageScale(dst, nullptr, IMG_FMT_ARGB4444, to, src, nullptr, IMG_FMT_RGB565, from, 0.0f);
    std::vector<uint32_t> in = ToArgb(src[0], IMG_FMT_RGB565, from), out(4 * 16);
    ImgScaleImage(out.data(), to, in.data(), from, 0.0f);
    EXPECT_EQ(FromArgb(out, IMG_FMT_ARGB4444, to),
              std::vector<uint8_t>(dst[0], dst[0] + ImgCalcLevelBytes(IMG_FMT_ARGB4444, to, 0)));
    ImgMemFree(src);
    ImgMemFree(dst);
}

TEST(GrImage, SaveThenLoadGivesThePixelsBack) {
    TestScratch   dir("grimage");
    const ImgSize size{8, 8};
    ImgLevels*    img = PatternImage(IMG_FMT_ARGB8888, size, 0);
    const std::u16string path = Wide(dir.Dir() + "/shot.tga");
    ASSERT_EQ(GrImageSave(path.c_str(), img, nullptr, IMG_FMT_ARGB8888, size, 1), 1u);
    ImgLevels* back = nullptr;
    ImgFormat  format;
    ImgSize    s;
    uint32_t   levels;
    ASSERT_EQ(GrImageLoadFile(path.c_str(), &back, nullptr, &format, &s, &levels), 1u);
    // Compared as ARGB because the loader reports its own format, which need not be the one saved.
    EXPECT_EQ(ToArgb(back[0], format, s), ToArgb(img[0], IMG_FMT_ARGB8888, size));
    ImgMemFree(back);
    // No writer: nothing is written; a missing file loads as empty.
    const std::u16string bad = Wide(dir.Dir() + "/shot.xyz");
    // This extension has no writer, so no file appears, and the same path then serves as the
    // missing file for the load.
    EXPECT_EQ(GrImageSave(bad.c_str(), img, nullptr, IMG_FMT_ARGB8888, size, 1), 0u);
    EXPECT_TRUE(ReadFile(dir.Dir() + "/shot.xyz").empty());
    EXPECT_EQ(GrImageLoadFile(bad.c_str(), &back, nullptr, &format, &s, &levels), 0u);
    EXPECT_EQ(back, nullptr);
    ImgMemFree(img);
}

}  // namespace

namespace {

// Only data that starts with "ATEX" goes to the expansion; its result comes
// back as it is ("ATTX" and short data answer 0 without touching the output).
TEST(GrImage, AtexDataGoesToTheExpansion) {
    const ImgSize size{16, 16};
    ImgLevels*    img = ImgMemAlloc(IMG_FMT_DXT1, size, 2, nullptr);
    memset(img[0], 0x3C, ImgCalcLevelBytes(IMG_FMT_DXT1, size, 0));
    memset(img[1], 0x3C, ImgCalcLevelBytes(IMG_FMT_DXT1, size, 1));
    Array<uint8_t> atex(256), attx(256), out(256);
    // A bare "atex" or "attx" works as a path because without a dot the whole string is the
    // extension.
    ASSERT_EQ(GrImageEncode(&atex, u"atex", img, nullptr, IMG_FMT_DXT1, size, 2), 1u);
    ASSERT_EQ(GrImageEncode(&attx, u"attx", img, nullptr, IMG_FMT_DXT1, size, 2), 1u);
    ImgMemFree(img);
    EXPECT_EQ(GrImageIsAtex(attx.count, attx.data, &out, nullptr), 0u);
    // Three bytes cannot hold the four-letter signature, even though they are the start of valid
    // data.
    EXPECT_EQ(GrImageIsAtex(3, atex.data, &out, nullptr), 0u);
    EXPECT_EQ(out.count, 0u);
    EXPECT_EQ(GrImageIsAtex(atex.count, atex.data, &out, nullptr), 1u);
    ImgLevels* full = nullptr;
    ImgFormat  format;
    ImgSize    s;
    uint32_t   levels;
    // The expansion yields a complete image file, so it goes through the ordinary decoder. Two
    // levels went in; sizes 16, 8, 4, 2 and 1 make the 5 that come out.
    ASSERT_EQ(GrImageDecode(out.count, out.data, &full, nullptr, &format, &s, &levels), 1u);
    EXPECT_EQ(levels, 5u);  // the whole chain rebuilt
    ImgMemFree(full);
}

}  // namespace
