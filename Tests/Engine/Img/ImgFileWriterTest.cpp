// Writers: every file we write is read back by ImageMagick and Pillow with
// the pixels the client holds; JPEG is decoded by djpeg against the source.
#include "ImgFileTestUtil.h"
#include "ImgTestUtil.h"

#include "Base/rtl/Array.h"
#include "Engine/Img/ImgFile.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// An image in one format, made from a fixed "ARGB 8888" pattern by the
// library's own conversions (which other tests check against pixman).
struct TestImage {
    ImgFormat format;
    ImgSize size;
    uint32_t levels;
    ImgLevels* storage = nullptr;
    uint32_t* palette = nullptr;
    TestImage(ImgFormat f, ImgSize s, uint32_t n, bool opaque) : format(f), size(s), levels(n) {
        ImgLevels* argb = ImgMemAlloc(IMG_FMT_ARGB8888, s, n, nullptr);
        for (uint32_t i = 0; i < n; ++i) {
            ImgSize ls = ImgCalcLevelSize(s, i);
            uint32_t* p = reinterpret_cast<uint32_t*>(argb[i]);
            for (uint32_t y = 0; y < ls.height; ++y)
                for (uint32_t x = 0; x < ls.width; ++x) {
                    uint32_t a = opaque ? 255 : (x * 37 + y * 11 + 5) & 0xFF;
                    p[y * ls.width + x] = a << 24 | ((x * 29 + i * 50) & 0xFF) << 16 | ((y * 41) & 0xFF) << 8 |
                                          ((x * y * 7 + 3) & 0xFF);
                }
        }
        storage = ImgMemAlloc(f, s, n, &palette);
        if (palette)
            for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | (i * 0x010305u & 0xFFFFFF);
        ImgBltLevels(storage, palette, f, nullptr, argb, nullptr, IMG_FMT_ARGB8888, nullptr, s, n, 0, nullptr);
        ImgMemFree(argb);
    }
    ~TestImage() { ImgMemFree(storage); }
    // What the client holds, as R, G, B, A bytes.
    std::vector<uint8_t> Rgba(uint32_t level = 0) const {
        ImgDecoded d;
        d.levels = storage;
        d.palette = palette;
        d.format = format;
        d.size = size;
        d.count = levels;
        std::vector<uint8_t> r = d.Rgba(level);
        d.levels = nullptr;
        return r;
    }
};

// Which outside readers read the variant back, and whether they take its
// alpha (Pillow reads 16-bit TGA as opaque RGB; ImageMagick takes the fourth
// PSD channel as an extra channel, and refuses an indexed PSD without image
// resources; neither reads a DDS file of "RGB 555" or "A 8", which our
// reader takes, Pillow reads no 16-bit DDS file, and both read an "A 8" TGA
// as grey).
enum : uint32_t { IM = 1, IM_ALPHA = 2, PIL = 4, PIL_ALPHA = 8, BOTH = IM | IM_ALPHA | PIL | PIL_ALPHA };

struct WriterCase {
    const char* extension;
    ImgFormat format;
    bool opaque;
    int tolerance;  // outside tools widen 5- and 6-bit fields by scaling, we by bit replication
    uint32_t readers;
};

const WriterCase kCases[] = {
    {"tga", IMG_FMT_ARGB8888, false, 0, BOTH},  {"tga", IMG_FMT_ARGB1555, false, 1, IM | IM_ALPHA | PIL},
    {"tga", IMG_FMT_RGB888, true, 0, BOTH},     {"tga", IMG_FMT_RGB555, true, 1, BOTH},
    {"tga", IMG_FMT_L8, true, 0, BOTH},         {"tga", IMG_FMT_P8, true, 0, BOTH},
    {"bmp", IMG_FMT_XRGB8888, true, 0, BOTH},   {"bmp", IMG_FMT_RGB888, true, 0, BOTH},
    {"bmp", IMG_FMT_RGB565, true, 1, BOTH},     {"bmp", IMG_FMT_RGB555, true, 1, BOTH},
    {"bmp", IMG_FMT_P8, true, 0, BOTH},         {"rle", IMG_FMT_P8, true, 0, BOTH},
    {"pcx", IMG_FMT_RGB888, true, 0, BOTH},     {"pcx", IMG_FMT_L8, true, 0, BOTH},
    {"pcx", IMG_FMT_P8, true, 0, BOTH},         {"dcx", IMG_FMT_RGB888, true, 0, BOTH},
    {"psd", IMG_FMT_ARGB8888, false, 0, IM | PIL | PIL_ALPHA},
    {"psd", IMG_FMT_RGB888, true, 0, BOTH},     {"psd", IMG_FMT_L8, true, 0, BOTH},
    {"psd", IMG_FMT_P8, true, 0, PIL | PIL_ALPHA},
    {"dds", IMG_FMT_ARGB8888, false, 0, BOTH},  {"dds", IMG_FMT_XRGB8888, true, 0, IM | IM_ALPHA},
    {"dds", IMG_FMT_RGB565, true, 1, IM | IM_ALPHA}, {"dds", IMG_FMT_ARGB4444, false, 0, IM | IM_ALPHA},
    {"dds", IMG_FMT_ARGB1555, false, 1, IM | IM_ALPHA}, {"dds", IMG_FMT_L8, true, 0, BOTH},
    // DXT palettes: decoders round the interpolated entries differently.
    {"dds", IMG_FMT_DXT1, true, 2, BOTH},       {"dds", IMG_FMT_DXT5, false, 2, BOTH},
    {"dds", IMG_FMT_RGB888, true, 0, BOTH},     {"dds", IMG_FMT_DXT3, false, 2, BOTH},
    {"dds", IMG_FMT_AL88, false, 0, PIL | PIL_ALPHA},
};

std::u16string Wide(const char* s) { return std::u16string(s, s + strlen(s)); }

std::vector<uint8_t> Opaque(std::vector<uint8_t> v) {
    for (size_t i = 3; i < v.size(); i += 4) v[i] = 255;
    return v;
}

TEST(ImgFileWriters, OutsideReadersSeeTheClientsPixels) {
    ImgTestDir dir;
    for (const WriterCase& c : kCases) {
        std::string name = std::string("out_") + std::to_string(c.format) + "." + c.extension;
        SCOPED_TRACE(name);
        TestImage img(c.format, ImgSize{8, 8}, 1, c.opaque);
        Array<uint8_t> out;
        ASSERT_TRUE(ImgFileEncode(&out, Wide(c.extension).c_str(), img.storage, img.palette, img.format, img.size, 1));
        std::string file = std::string(c.extension) == "rle" ? name + ".bmp" : name;
        dir.Write(file, ImgBytes(out));
        ArrayDestroy(&out);
        std::vector<uint8_t> want = img.Rgba();
        if (c.readers & IM) {
            if (!dir.Run("convert '" + file + "[0]' -auto-orient -depth 8 rgba:im.rgba")) {
                ADD_FAILURE() << "ImageMagick refused the file";
            } else {
                std::vector<uint8_t> got = dir.Read("im.rgba");
                EXPECT_LE((c.readers & IM_ALPHA) ? ImgMaxDiff(got, want) : ImgMaxDiff(Opaque(got), Opaque(want)),
                          c.tolerance)
                    << "ImageMagick";
            }
        }
        if (c.readers & PIL) {
            if (!dir.Run("/usr/bin/python3 -c \"from PIL import Image; "
                         "open('pil.rgba','wb').write(Image.open('" + file + "').convert('RGBA').tobytes())\"")) {
                ADD_FAILURE() << "Pillow refused the file";
            } else {
                std::vector<uint8_t> got = dir.Read("pil.rgba");
                EXPECT_LE((c.readers & PIL_ALPHA) ? ImgMaxDiff(got, want) : ImgMaxDiff(Opaque(got), Opaque(want)),
                          c.tolerance)
                    << "Pillow";
            }
        }
    }
}

TEST(ImgFileWriters, MipChainsReadBackLevelByLevel) {
    ImgTestDir dir;
    struct Chain {
        const char* extension;
        ImgFormat format;
    } chains[] = {{"dds", IMG_FMT_ARGB8888}, {"dds", IMG_FMT_DXT5}, {"dcx", IMG_FMT_P8}};
    for (const Chain& c : chains) {
        SCOPED_TRACE(c.extension);
        TestImage img(c.format, ImgSize{16, 8}, 5, c.format != IMG_FMT_P8);
        Array<uint8_t> out;
        ASSERT_TRUE(ImgFileEncode(&out, Wide(c.extension).c_str(), img.storage, img.palette, img.format, img.size, 0));
        std::string file = std::string("chain.") + c.extension;
        dir.Write(file, ImgBytes(out));
        // Our own reader gets every level back unchanged.
        ImgDecoded back;
        ASSERT_TRUE(back.Decode(ImgBytes(out), true));
        ArrayDestroy(&out);
        ASSERT_EQ(back.count, 5u);
        for (uint32_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(ImgMaxDiff(back.Rgba(i), img.Rgba(i)), 0);
            // ImageMagick reads the pages of a DCX file, but only level 0 of a DDS file.
            if (i > 0 && std::string(c.extension) == "dds") continue;
            ASSERT_TRUE(dir.Run("convert '" + file + "[" + std::to_string(i) + "]' -depth 8 rgba:im.rgba"));
            EXPECT_LE(ImgMaxDiff(dir.Read("im.rgba"), img.Rgba(i)), c.format == IMG_FMT_DXT5 ? 2 : 0) << "ImageMagick";
        }
    }
}

TEST(ImgFileWriters, JpegAtQuality95StaysAbove35Decibels) {
    ImgTestDir dir;
    // A screenshot-like picture: smooth shading with a few soft shapes.
    TestImage img(IMG_FMT_XRGB8888, ImgSize{64, 48}, 1, true);
    uint32_t* px = reinterpret_cast<uint32_t*>(img.storage[0]);
    for (uint32_t y = 0; y < 48; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            double d = std::hypot(double(x) - 30, double(y) - 20);
            uint32_t r = uint32_t(120 + 100 * std::sin(x / 9.0)), g = uint32_t(d < 12 ? 200 : 60 + 2 * y);
            uint32_t b = uint32_t(128 + 90 * std::cos((x + y) / 14.0));
            px[y * 64 + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    Array<uint8_t> out;
    ASSERT_TRUE(ImgFileEncode(&out, u"JPG", img.storage, nullptr, img.format, img.size, 1));
    dir.Write("shot.jpg", ImgBytes(out));
    ArrayDestroy(&out);
    ASSERT_TRUE(dir.Run("djpeg -pnm shot.jpg > shot.ppm"));
    std::vector<uint8_t> ppm = dir.Read("shot.ppm");
    std::vector<uint8_t> src = img.Rgba();
    ASSERT_GE(ppm.size(), size_t(64 * 48 * 3));
    const uint8_t* pix = ppm.data() + ppm.size() - 64 * 48 * 3;
    double se = 0;
    for (size_t i = 0; i < size_t(64 * 48); ++i)
        for (int k = 0; k < 3; ++k) {
            double d = double(pix[i * 3 + k]) - src[i * 4 + k];
            se += d * d;
        }
    double psnr = 10 * std::log10(255.0 * 255.0 / (se / (64 * 48 * 3)));
    EXPECT_GT(psnr, 35.0);
}

TEST(ImgFileWriters, JpegTakesOnlyOneLevelOfXrgb) {
    Array<uint8_t> out;
    for (ImgFormat f : {IMG_FMT_ARGB8888, IMG_FMT_RGB888}) {
        TestImage img(f, ImgSize{4, 4}, 1, true);
        EXPECT_FALSE(ImgJpegWrite(img.storage, nullptr, f, img.size, 1, &out));
    }
    TestImage two(IMG_FMT_XRGB8888, ImgSize{4, 4}, 2, true);
    EXPECT_FALSE(ImgJpegWrite(two.storage, nullptr, two.format, two.size, 2, &out));
    EXPECT_TRUE(ImgJpegWrite(two.storage, nullptr, two.format, two.size, 1, &out));
    ASSERT_GE(out.count, 4u);
    EXPECT_EQ(out.data[0], 0xFF);
    EXPECT_EQ(out.data[1], 0xD8);
    ArrayDestroy(&out);
}

}  // namespace
