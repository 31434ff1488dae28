// Text layout against peers written apart from it: line widths against
// FreeType's advances for the face and size of the built-in font (DejaVu
// Sans rendered for a 21-pixel line), and line breaks of Latin text against
// ICU's line break iterator. The East Asian rules differ from ICU's on
// purpose in a few places: the test lists them.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Tests/Engine/Frame/FrameHarness.h"

using namespace frtest;

namespace {

const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FrTextPeer : public FrameTest {
protected:
    FrameId f = 0;
    Array<FrameTextLine> lines{16};
    void SetUp() override {
        FrameTest::SetUp();
        FrameFontsReset();
        FrameComputeScreen(1024, 768);
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 21}, 0, nullptr, nullptr);
        f = Make("f", 0);
    }
    void TearDown() override {
        ArrayDestroy(&lines);
        FrameFontsReset();
        FrameTest::TearDown();
    }
    void Layout(const std::u16string& t, float width, uint32_t flags = 0) {
        ArrayTruncate(&lines, 0);
        FrameTextResults r{FRAME_RESULT_LINES, {}, 0, &lines, {0, 0}};
        FrameLayoutText(f, t.c_str(), uint32_t(t.size()), {0, 0, width, 1e5f}, flags, -1, 0, 0, &r, nullptr);
    }
};

std::u16string RandomLatin(std::mt19937& rng, int words) {
    static const char* const kWords[] = {"the", "northern", "gate", "keeps", "Velmora", "quiet", "river", "a",
                                         "stones", "of", "amber", "wind", "fields", "lantern", "market", "old",
                                         "watchers", "mountain", "iron", "harbour"};
    // No closing ASCII quotes: ICU's class for them (ambiguous quotation)
    // keeps '" (' together, which the rules here break (listed below).
    static const char* const kTails[] = {"", "", "", "", ",", ".", ";", ":", "!", "?", "'s", ")"};
    std::string s;
    for (int i = 0; i < words; ++i) {
        if (i) s += ' ';
        if (rng() % 9 == 0) s += '(';
        s += kWords[rng() % 20];
        s += kTails[rng() % 12];
        if (rng() % 11 == 0) s += ')';
    }
    return std::u16string(s.begin(), s.end());
}

TEST_F(FrTextPeer, LineWidthsFollowFreeTypeAdvances) {
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, kFace, 0, &face), 0);
    // The generator's size: the largest pixel size whose line fits 21.
    uint32_t pixel = 0;
    for (uint32_t p = 1; p <= 21; ++p) {
        FT_Set_Pixel_Sizes(face, 0, p);
        const double asc = std::ceil(face->size->metrics.ascender / 64.0);
        const double desc = std::ceil(-face->size->metrics.descender / 64.0);
        if (asc + desc <= 21) pixel = p;
    }
    ASSERT_GT(pixel, 0u);
    FT_Set_Pixel_Sizes(face, 0, pixel);
    std::mt19937 rng(35);
    double worst = 0;
    for (int i = 0; i < 40; ++i) {
        const std::u16string t = RandomLatin(rng, 2 + int(rng() % 6));
        Layout(t, 1e5f, FRAME_TEXT_SINGLE);
        ASSERT_EQ(lines.count, 1u);
        const float ours = lines.data[0].rect.right - lines.data[0].rect.left;
        // FreeType: advances with kerning, from the first ink to the last.
        double pen = 0, first = 0, last = 0;
        FT_UInt prev = 0;
        for (size_t k = 0; k < t.size(); ++k) {
            const FT_UInt gi = FT_Get_Char_Index(face, t[k]);
            if (prev && gi) {
                FT_Vector kv;
                if (!FT_Get_Kerning(face, prev, gi, FT_KERNING_DEFAULT, &kv)) pen += kv.x / 64.0;
            }
            FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT);
            if (k == 0) first = pen + face->glyph->metrics.horiBearingX / 64.0;
            if (k + 1 == t.size())
                last = pen + (face->glyph->metrics.horiBearingX + face->glyph->metrics.width) / 64.0;
            pen += face->glyph->advance.x / 64.0;
            prev = gi;
        }
        const double theirs = last - first;
        const double ratio = ours / theirs;
        worst = std::max(worst, std::fabs(ratio - 1));
        // The glyph font spaces by ink, which sets text a little tighter
        // than the advances: 12 % on words (the glyph font's own check), a
        // little more with spaces and punctuation, whose ink is narrow.
        EXPECT_NEAR(ours, theirs, 0.16 * theirs) << std::string(t.begin(), t.end());
    }
    RecordProperty("worst_width_difference_permille", int(worst * 1000));
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

std::set<uint32_t> IcuBoundaries(const std::u16string& t) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    EXPECT_TRUE(U_SUCCESS(status));
    const icu::UnicodeString s(t.data(), int32_t(t.size()));
    it->setText(s);
    std::set<uint32_t> out;
    for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) out.insert(uint32_t(b));
    return out;
}

TEST_F(FrTextPeer, LatinLinesEndWhereIcuAllowsAndAsLateAsItAllows) {
    std::mt19937 rng(7);
    int checked = 0;
    for (int i = 0; i < 60; ++i) {
        const std::u16string t = RandomLatin(rng, 8 + int(rng() % 20));
        const float width = 80.0f + float(rng() % 300);
        const std::set<uint32_t> icu = IcuBoundaries(t);
        Layout(t, width);
        uint32_t start = 0;
        for (uint32_t k = 0; k + 1 < lines.count; ++k) {
            const FrameTextLine& l = lines.data[k];
            const uint32_t next = start + l.consumed;
            // Every word here is narrower than the width, so no line is cut
            // inside a word: each break is one ICU allows.
            EXPECT_TRUE(icu.count(next)) << std::string(t.begin(), t.end()) << " at " << next;
            // Greedy: the next ICU break would not have fitted.
            auto after = icu.upper_bound(next);
            if (after != icu.end()) {
                uint32_t end = *after;
                while (end > start && t[end - 1] == u' ') --end;
                const float w = FrameMeasureText(f, t.c_str() + start, end - start, {0, 0, 1e5f, 100},
                                                 FRAME_TEXT_SINGLE, -1, 0, nullptr).width;
                EXPECT_GT(w, width) << std::string(t.begin(), t.end()) << " line " << k;
            }
            start = next;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

// Where a break between two characters is allowed by the rules here and by
// ICU's iterator (root locale), over characters of every East Asian class
// the rules name. Every disagreement is listed; they come from the rules'
// own lists and from breaking between any two wide characters.
TEST_F(FrTextPeer, EastAsianBreaksDifferFromIcuOnlyWhereListed) {
    const std::u16string sample =
        u"あいぁっャー日本語漢字가나。、，．！？「」『』（）〈〉【】〔〕“”‘’・…々〜ゝ"
        u"ｱｨﾞﾟ％＄￥￡\u3000aZ1 .,!?()[]{}\"'%$\\-";
    std::set<std::u16string> ours, theirs;
    for (char16_t a : sample)
        for (char16_t b : sample) {
            if (a == u' ' || b == u' ' || a == 0x3000 || b == 0x3000) continue;
            const std::u16string t{u'x', a, b, u'x'};
            // Only pairs the rules decide by themselves: one of the two wide.
            if (!FrameTextIsWide(a) && !FrameTextIsWide(b)) continue;
            const bool mine = FrameTextBreakAllowed(t.c_str(), 2);
            const bool icu = IcuBoundaries(t).count(2) != 0;
            if (mine && !icu) ours.insert(std::u16string{a, b});
            if (!mine && icu) theirs.insert(std::u16string{a, b});
        }
    auto text = [](const std::set<std::u16string>& pairs) {
        std::u16string d;
        for (const auto& p : pairs) d += p + u' ';
        std::string utf8;
        icu::UnicodeString(d.data(), int32_t(d.size())).toUTF8String(utf8);
        return utf8;
    };
    // The committed list was written by this test from ICU's answers
    // (VY_WRITE_DISAGREEMENTS=1); a change of the rules here or of ICU's
    // shows as a difference.
    const std::string path = VY_SOURCE_DIR "/Tests/Engine/Frame/east-asian-breaks-icu.txt";
    const std::string now = "allowed here only: " + text(ours) + "\nallowed by ICU only: " + text(theirs) + "\n";
    if (std::getenv("VY_WRITE_DISAGREEMENTS")) std::ofstream(path) << now;
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << path;
    const std::string committed((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(now, committed);
    // The known cases: small kana and iteration marks the no-line-start
    // list leaves out, and ICU keeping a hyphen after a wide character.
    EXPECT_TRUE(ours.count(u"日々") && ours.count(u"あゝ") && ours.count(u"本-"));
    // Full-width currency and percent signs are in the rules' lists; ICU
    // breaks around them.
    EXPECT_TRUE(theirs.count(u"＄（") && theirs.count(u"。％"));
    // The ASCII double quote before an opening parenthesis across a space.
    const std::u16string quoted = u"amber\" (northern";
    Layout(quoted, FrameMeasureText(f, quoted.c_str(), 9, {0, 0, 1e5f, 100}, FRAME_TEXT_SINGLE, -1, 0, nullptr).width);
    EXPECT_EQ(lines.data[0].consumed, 7u);
    EXPECT_EQ(IcuBoundaries(u"amber\" (northern").count(7), 0u);
}

}  // namespace
