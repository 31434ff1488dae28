// Glyph ranges made by the generator (Tools/Data/MkGlyphs) decode to exactly the
// coverage it packed, and that coverage is FreeType's own bitmap of the face
// on the record format's 16 levels, placed on the rows FreeType puts it.
// The shape-spaced pen is then compared with FreeType's advances.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Gr/FntRle.h"

namespace {

// The record format's levels, written out here rather than taken from the
// reader, so that a wrong table in the reader shows.
const int kLevels[16] = {0, 102, 121, 141, 151, 165, 175, 189, 198, 206, 214, 222, 231, 239, 247, 255};
int Nearest(int c) {
    int best = 0;
    for (int i = 1; i < 16; ++i)
        if (std::abs(kLevels[i] - c) < std::abs(kLevels[best] - c)) best = i;
    return kLevels[best];
}

struct DumpGlyph {
    uint32_t code, top, width, height;
    std::vector<uint8_t> cov;
};

struct Generated {
    std::vector<uint8_t> range;
    std::vector<DumpGlyph> glyphs;
    uint32_t pixel = 0, ascender = 0;
};

class FntGenerated : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vy-glyphs-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    Generated Make(const std::string& face, uint32_t line, uint32_t first, uint32_t end) {
        Generated g;
        std::string range = dir_ + "/range.bin", dump = dir_ + "/dump.txt";
        std::ostringstream cmd;
        cmd << VY_MKGLYPHS << " --font " << face << " --line-height " << line << " --first " << first << " --end "
            << end << " --out " << range << " --dump " << dump;
        EXPECT_EQ(std::system(cmd.str().c_str()), 0) << cmd.str();
        std::ifstream rf(range, std::ios::binary);
        g.range.assign(std::istreambuf_iterator<char>(rf), {});
        std::ifstream df(dump);
        std::string word;
        uint32_t lineHeight;
        df >> word >> g.pixel >> word >> g.ascender >> word >> lineHeight;
        DumpGlyph d;
        while (df >> d.code >> d.top >> d.width >> d.height) {
            d.cov.clear();
            for (uint32_t r = 0; r < d.height; ++r) {
                std::string row;
                df >> row;
                for (uint32_t c = 0; c < d.width; ++c) d.cov.push_back(uint8_t(std::stoul(row.substr(2 * c, 2), nullptr, 16)));
            }
            g.glyphs.push_back(d);
        }
        return g;
    }

    std::string dir_;
};

struct FaceCase {
    const char* face;
    uint32_t line, first, end;
};

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const FaceCase kFaces[] = {
    {"DejaVuSans.ttf", 21, 33, 127},          // the built-in font's face and size
    {"DejaVuSerif.ttf", 16, 0xA0, 0x180},     // Latin-1 and Latin Extended-A
    {"DejaVuSans-Bold.ttf", 30, 0x391, 0x3CA},  // Greek
    {"DejaVuSansMono.ttf", 13, 0x410, 0x450},  // Cyrillic
};

TEST_F(FntGenerated, RecordsDecodeToFreeTypeCoverage) {
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    for (const FaceCase& fc : kFaces) {
        SCOPED_TRACE(fc.face);
        Generated g = Make(kDejaVu + fc.face, fc.line, fc.first, fc.end);
        ASSERT_EQ(g.glyphs.size(), fc.end - fc.first);
        FntHash h;
        uint32_t count = 0;
        ASSERT_TRUE(FntRangeParse(g.range.data(), g.range.size(), uint16_t(fc.first), fc.end, 0, &h, &count));
        ASSERT_EQ(count, fc.end - fc.first);

        FT_Face face;
        ASSERT_EQ(FT_New_Face(lib, (kDejaVu + fc.face).c_str(), 0, &face), 0);
        FT_Set_Pixel_Sizes(face, 0, g.pixel);
        uint32_t inked = 0;
        for (const DumpGlyph& d : g.glyphs) {
            SCOPED_TRACE(d.code);
            const FntGlyph* e = FntHashLookup(&h, uint16_t(d.code));
            ASSERT_NE(e, nullptr);
            FntRle r;
            ASSERT_TRUE(FntRleBegin(&r, g.range.data() + e->offset, g.range.size() - e->offset));
            EXPECT_EQ(r.top, d.top);
            EXPECT_EQ(r.width, d.width);
            EXPECT_EQ(r.height, d.height);
            std::vector<uint8_t> px(size_t(r.width) * r.height);
            ASSERT_TRUE(FntRleRead(&r, px.data(), uint32_t(px.size())));
            ASSERT_EQ(px, d.cov);  // exact: what was packed

            // FreeType's own bitmap, on the format's levels.
            FT_UInt index = FT_Get_Char_Index(face, d.code);
            if (!index || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) ||
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
                continue;
            const FT_Bitmap& bm = face->glyph->bitmap;
            if (bm.width == 0 || bm.rows == 0) continue;
            int top = int(g.ascender) - face->glyph->bitmap_top;
            uint32_t skip = top < 0 ? uint32_t(-top) : 0;
            ASSERT_EQ(r.top, uint32_t(std::max(top, 0)));
            ASSERT_EQ(r.width, bm.width);
            ASSERT_EQ(r.height, bm.rows - skip);
            for (uint32_t y = 0; y < r.height; ++y)
                for (uint32_t x = 0; x < r.width; ++x)
                    ASSERT_EQ(px[y * r.width + x], Nearest(bm.buffer[(y + skip) * bm.pitch + x])) << x << "," << y;
            ++inked;
        }
        EXPECT_GT(inked, (fc.end - fc.first) / 2);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
}

// Layout of sample strings: the pen spaces glyphs by their ink (records carry
// no advances or bearings), FreeType by advance widths and kerning. They
// agree on each glyph's ink width and rows; the horizontal ink positions are
// compared here with a bound on the gap between consecutive glyphs.
TEST_F(FntGenerated, PenPlacementAgainstFreeTypeAdvances) {
    struct Sample {
        const char* face;
        uint32_t line, first, end;
        std::u16string text;
    };
    const Sample samples[] = {
        {"DejaVuSans.ttf", 21, 33, 0x180, u"Velmora keeps the northern gate"},
        {"DejaVuSans.ttf", 21, 33, 0x180, u"Größe, façade, naïve"},
        {"DejaVuSans.ttf", 21, 0x391, 0x3CA, u"Ελληνικά γράμματα"},
        {"DejaVuSans.ttf", 21, 0x410, 0x450, u"Кириллица работает"},
    };
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    for (const Sample& s : samples) {
        SCOPED_TRACE(std::string(s.face) + " " + std::to_string(s.first));
        Generated g = Make(kDejaVu + s.face, s.line, s.first, s.end);
        FntHash h;
        uint32_t count = 0;
        ASSERT_TRUE(FntRangeParse(g.range.data(), g.range.size(), uint16_t(s.first), s.end, 0, &h, &count));
        const uint32_t ink = 128, spacing = (s.line + 23) / 24, space = (s.line + 3) / 4;
        uint32_t index = 0;
        for (FntGlyph* e = FntHashNext(&h, &index); e; e = FntHashNext(&h, &index))
            FntGlyphMeasure(e, g.range.data(), g.range.size(), s.line, ink, FntIsLetter(e->code));

        FT_Face face;
        ASSERT_EQ(FT_New_Face(lib, (kDejaVu + s.face).c_str(), 0, &face), 0);
        FT_Set_Pixel_Sizes(face, 0, g.pixel);

        FntPen pen;
        FntPenStart(&pen, 0);
        uint32_t prev = 1;
        double ftPen = 0;
        FT_UInt ftPrev = 0;
        std::vector<int> ours, theirs;
        for (char16_t ch : s.text) {
            FT_UInt gi = FT_Get_Char_Index(face, ch);
            if (ftPrev && gi) {
                FT_Vector k;
                if (!FT_Get_Kerning(face, ftPrev, gi, FT_KERNING_DEFAULT, &k)) ftPen += k.x / 64.0;
            }
            FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT);
            const FntGlyph* e = ch == u' ' ? nullptr : FntHashLookup(&h, uint16_t(ch));
            if (e) {
                uint32_t w = FntGlyphWidth(e, g.range.data(), g.range.size());
                uint32_t origin = FntPenPlace(&pen, e, e->hasBands && !prev ? spacing : 0, prev);
                FntPenAdvance(&pen, e, w, e->hasBands ? spacing : 0);
                prev = e->hasBands;
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
                ours.push_back(int(origin));
                theirs.push_back(int(std::lround(ftPen)) + face->glyph->bitmap_left);
            } else {
                FntPenBlank(&pen, space);
                prev = 1;
            }
            ftPen += face->glyph->advance.x / 64.0;
            ftPrev = gi;
        }
        ASSERT_GE(ours.size(), 10u);
        // Gaps between consecutive ink starts differ from FreeType's by the
        // difference of shape spacing and side bearings: at most
        // 3 pixels per glyph (2 measured), and the whole line within 12 %
        // (the shape spacing sets it 6-11 % tighter).
        int worst = 0;
        for (size_t i = 1; i < ours.size(); ++i) {
            int d = std::abs((ours[i] - ours[i - 1]) - (theirs[i] - theirs[i - 1]));
            worst = std::max(worst, d);
        }
        double total = theirs.back() - theirs.front(), ourTotal = ours.back() - ours.front();
        RecordProperty("worst_gap_difference_" + std::to_string(s.first), worst);
        RecordProperty("width_ratio_permille_" + std::to_string(s.first), int(1000 * ourTotal / total));
        EXPECT_LE(worst, 3) << "worst gap difference";
        EXPECT_NEAR(ourTotal, total, 0.12 * total);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
}

}  // namespace
