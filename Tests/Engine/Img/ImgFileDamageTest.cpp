// Damaged image files, reader by reader: each case takes a good file written
// by the library, breaks one field the way a damaged or hostile file would,
// and expects the file refused with a logged error (the sanitizers watch that
// nothing is read outside the bytes).
#include "ImgFileTestUtil.h"

#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Writes the low 16 bits of `x`, low byte first, and drops the rest. It overwrites in place and
// never grows the vector, so bytes `at` and `at + 1` must already exist.
void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}
// Passing the whole `x` to the first call is fine, since Put16 keeps only its low half: 0x10000 is
// stored as 00 00 01 00.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    Put16(v, at, x);
    Put16(v, at + 2, x >> 16);
}
// High byte first, as PSD stores its numbers: i = 0 shifts by 24 and i = 3 by 0, so 767 (0x2FF)
// becomes 00 00 02 FF.
void Put32Be(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (24 - 8 * i));
}

// A good file of `extension` holding a 4 x 4 image (DXT formats keep their
// full chain; "P 8" gets a grey palette with one translucent entry).
std::vector<uint8_t> Good(const char16_t* extension, ImgFormat format, uint32_t levels = 1) {
    ImgSize size{4, 4};
    uint32_t* palette = nullptr;
    ImgLevels* l = ImgMemAlloc(format, size, levels, &palette);
    for (uint32_t i = 0; i < levels; ++i) {
        uint32_t n = ImgCalcLevelBytes(format, size, i);
        // The bytes differ within a level and between levels, wrapping at 256: level 0 runs 0, 29,
        // 58 and level 1 runs 7, 36, 65.
        for (uint32_t b = 0; b < n; ++b) l[i][b] = uint8_t(b * 29 + i * 7);
    }
    // Multiplying by 0x010101 copies the index into red, green and blue, so entry 7 is 0x80070707
    // and entry 8 is 0xFF080808.
    if (palette)
        for (uint32_t i = 0; i < 256; ++i) palette[i] = (i == 7 ? 0x80000000u : 0xFF000000u) | i * 0x010101u;
    Array<uint8_t> out;
    std::vector<uint8_t> r;
    // If encoding fails, `r` stays empty, and the test checks for that before it uses the file.
    if (ImgFileEncode(&out, extension, l, palette, format, size, levels)) r = ImgBytes(out);
    ArrayDestroy(&out);
    ImgMemFree(l);
    return r;
}

// File-level because the log sink is a plain function with no object to hold a count.
int g_errors = 0;
// The comparison adds 1 for a message of level 2 or higher and 0 for a lower one.
void CountErrors(int32_t level, const char16_t*) { g_errors += level >= 2; }

// `damage` edits the bytes it is given in place and may also resize them; `file` stays the good
// version.
struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::function<void(std::vector<uint8_t>&)> damage;
};

// Each file must first decode as written, then fail after its one change, so a refusal can only
// come from the damage.
TEST(ImgFileDamage, EachReaderRefusesItsDamagedFiles) {
    std::vector<uint8_t> tga = Good(u"tga", IMG_FMT_RGB888), tgaPal = Good(u"tga", IMG_FMT_P8);
    std::vector<uint8_t> bmp = Good(u"bmp", IMG_FMT_RGB888), bmpPal = Good(u"bmp", IMG_FMT_P8);
    std::vector<uint8_t> pcx = Good(u"pcx", IMG_FMT_RGB888), pcxPal = Good(u"pcx", IMG_FMT_P8);
    // Three levels (4 x 4, 2 x 2, 1 x 1) give the DCX cases page offsets at bytes 4, 8 and 12 to
    // break.
    std::vector<uint8_t> dcx = Good(u"dcx", IMG_FMT_L8, 3);
    std::vector<uint8_t> psd = Good(u"psd", IMG_FMT_RGB888), psdPal = Good(u"psd", IMG_FMT_P8);
    std::vector<uint8_t> dds = Good(u"dds", IMG_FMT_DXT5, 3), ddsRgb = Good(u"dds", IMG_FMT_RGB565);
    std::vector<uint8_t> atex = Good(u"atex", IMG_FMT_DXT1, 3);
    // The edits use fixed header offsets, so they depend on the layout the encoder writes. Several
    // values sit right at a limit or overflow 32-bit arithmetic. The RGB565 DDS needs 128 + 4 * 4
    // * 2 = 160 bytes and is cut to 159; a BMP width of 0x40000000 times 24 bits is a multiple of
    // 2^32, as is 65536 * 65536 for the DDS sides.
    const Case cases[] = {
        // TGA (recognised by its header rules alone).
        {"TGA colour map past entry 255", tgaPal, [](auto& f) { Put16(f, 3, 1); }},
        {"TGA colour map of length 0", tgaPal, [](auto& f) { Put16(f, 5, 0); }},
        {"TGA colour map entry size 8", tgaPal, [](auto& f) { f[7] = 8; }},
        {"TGA width 0", tga, [](auto& f) { Put16(f, 12, 0); }},
        {"TGA pixels past the end", tga, [](auto& f) { f[2] = 2, Put16(f, 14, 0xFFFF); }},
        {"TGA alpha bits above the depth", tga, [](auto& f) { f[17] = 9; }},
        {"TGA footer offset past the end", tga,
         [](auto& f) { Put32(f, f.size() - 26, uint32_t(f.size() + 100)); }},
        // BMP.
        {"BMP bad magic", bmp, [](auto& f) { f[1] = 'X'; }},
        {"BMP file size field off by one", bmp, [](auto& f) { Put32(f, 2, uint32_t(f.size() - 1)); }},
        {"BMP palette past the pixel data", bmpPal, [](auto& f) { Put32(f, 46, 300); }},
        {"BMP rows past the end", bmp, [](auto& f) { Put32(f, 22, 5); }},
        {"BMP huge width", bmp, [](auto& f) { Put32(f, 18, 0x40000000); }},
        {"BMP data offset inside the header", bmp, [](auto& f) { Put32(f, 10, 20); }},
        {"BMP image size field past the end", bmp, [](auto& f) { Put32(f, 34, 0xFFFFFF00u); }},
        {"BMP run-length 24-bit", bmp, [](auto& f) { Put32(f, 30, 1); }},
        {"BMP masks of no format", Good(u"bmp", IMG_FMT_RGB565), [](auto& f) { Put32(f, 54, 0x3); }},
        // PCX and DCX.
        {"PCX lines shorter than the width", pcx, [](auto& f) { Put16(f, 66, 3); }},
        {"PCX palette marker missing", pcxPal, [](auto& f) { f[f.size() - 769] = 11; }},
        {"PCX xmax below xmin", pcx, [](auto& f) { Put16(f, 4, 9); }},
        {"PCX huge height", pcx, [](auto& f) { Put16(f, 10, 0xFFFE); }},
        {"DCX page past the end", dcx, [](auto& f) { Put32(f, 8, uint32_t(f.size() + 10)); }},
        {"DCX last page starting past the end", dcx, [](auto& f) { Put32(f, 12, uint32_t(f.size() + 10)); }},
        {"DCX single page starting past the end", Good(u"dcx", IMG_FMT_L8, 1),
         [](auto& f) { Put32(f, 4, uint32_t(f.size() + 10)); }},
        {"DCX offsets out of order", dcx, [](auto& f) { Put32(f, 8, 6); }},
        {"DCX page of the wrong size", dcx,
         [](auto& f) {
             // The little-endian offset of the second page. The top byte is cast before the shift
             // so that it cannot reach the sign bit of an int.
             uint32_t page = f[8] | f[9] << 8 | f[10] << 16 | uint32_t(f[11]) << 24;
             // Byte 10 of a PCX header is the last row, counted inclusively, so 2 with a first row
             // of 0 means 3 rows.
             Put16(f, page + 10, 2);  // second page 2 x 3 instead of 2 x 2
         }},
        // PSD (big-endian).
        {"PSD section length past the end", psd, [](auto& f) { Put32Be(f, 26, 0x7FFFFFF0); }},
        {"PSD indexed colour data not 768", psdPal, [](auto& f) { Put32Be(f, 26, 767); }},
        {"PSD huge width", psd, [](auto& f) { Put32Be(f, 18, 0x00800000); }},
        {"PSD depth 16", psd, [](auto& f) { f[23] = 16; }},
        {"PSD compression 7", psd, [](auto& f) { f[39] = 7; }},
        // DDS.
        {"DDS bad magic", dds, [](auto& f) { f[3] = 'X'; }},
        {"DDS header size that wraps", dds, [](auto& f) { Put32(f, 4, 0xFFFFFFF0u); }},
        {"DDS mip count flag with count 0", dds, [](auto& f) { Put32(f, 28, 0); }},
        {"DDS unknown code", dds, [](auto& f) { std::memcpy(&f[84], "DXT9", 4); }},
        {"DDS sides of 65536", dds, [](auto& f) { Put32(f, 12, 0x10000), Put32(f, 16, 0x10000); }},
        {"DDS zero width", ddsRgb, [](auto& f) { Put32(f, 16, 0); }},
        {"DDS masks of no format", ddsRgb, [](auto& f) { Put32(f, 92, 0x7); }},
        {"DDS level 0 past the end", ddsRgb, [](auto& f) { f.resize(128 + 31); }},
        // ATEX.
        {"ATEX unknown format code", atex, [](auto& f) { std::memcpy(&f[4], "DXT9", 4); }},
        {"ATEX level block past the end", atex, [](auto& f) { Put32(f, 12, 0xFFFFFFF0u); }},
        {"ATEX level block of 8 bytes", atex, [](auto& f) { Put32(f, 12, 8); }},
        {"ATEX stage flags of 32", atex, [](auto& f) { Put32(f, 16, 32); }},
        {"ATEX zero height", atex, [](auto& f) { Put16(f, 10, 0); }},
    };
    LogAddSink(CountErrors);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before the damage, which indexes fixed offsets and would write outside an
        // empty vector.
        ASSERT_FALSE(c.file.empty());
        {
            ImgDecoded good;
            ASSERT_TRUE(good.Decode(c.file));
        }
        // The case is const and the damage writes in place, so it works on a copy.
        std::vector<uint8_t> f = c.file;
        c.damage(f);
        // Reset after the good decode, so that only messages from the damaged one count.
        g_errors = 0;
        ImgDecoded img;
        EXPECT_FALSE(img.Decode(f));
        // A refusal without a logged error fails the case too; more than one message is accepted.
        EXPECT_GE(g_errors, 1);
    }
    LogRemoveSink(CountErrors);
}

}  // namespace
