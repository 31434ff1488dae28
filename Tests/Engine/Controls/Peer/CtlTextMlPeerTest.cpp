// Line breaks of the markup engine against Pango laying out the same text
// without its tags, in the same face (DejaVu Sans at the built-in font's
// pixel size) and, since the built-in glyph font sets text a little tighter
// than Pango's advances, at a width scaled by the ratio of the two engines'
// one-line widths of that text. Each of our line ends must be a break
// Pango allows, the tag-free samples must break where Pango breaks, and
// every case where the two part (by design: no break after a hyphen inside
// a word, and the width ratio near a line's end; with tags: bold runs set
// wider, forced breaks) is listed in a committed file this test writes with
// VY_WRITE_DISAGREEMENTS=1. Run boxes stay inside the width, one line pitch
// apart, and the pitch is no less than Pango's line height.
#include <gtest/gtest.h>
#include <pango/pangoft2.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Controls/CtlTextMlMarkup.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Tests/Engine/Frame/FrameHarness.h"

using namespace frtest;
using namespace CtlTextMl;

namespace {

const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A sample: text pieces and tags; the plain text keeps the pieces and
// stands "\n" for a line break tag.
struct Piece {
    bool        tag;
    std::string s;
};
struct Sample {
    const char*        name;
    std::vector<Piece> pieces;
    bool               tagFree() const {
        for (const Piece& p : pieces)
            if (p.tag) return false;
        return true;
    }
};

const Sample kSamples[] = {
    {"plain sentence",
     {{false, "The northern gate keeps the river quiet, and the old watchers of the harbour light "
              "their lanterns before the market opens at dawn."}}},
    {"plain punctuation",
     {{false, "Bring amber stones (three, or four); meet at the gate! Who keeps watch? The iron "
              "mountain's wind: cold, sharp and never still."}}},
    {"plain hyphens",
     {{false, "A well-known twenty-seven-year-old lantern-maker sells hand-made re-usable "
              "lamps to north-east travellers every so-called market day."}}},
    {"plain long word",
     {{false, "Short words then Pneumonoultramicroscopicsilicovolcanoconiosis appears among "
              "them and the line must still break somewhere sensible."}}},
    {"colour and link runs",
     {{false, "The "},
      {true, "<c=#ff0000>"},
      {false, "northern gate"},
      {true, "</c>"},
      {false, " keeps the river quiet, and "},
      {true, "<a=7>"},
      {false, "Velmora"},
      {true, "</a>"},
      {false, " watches the harbour light their lanterns before the market opens at dawn."}}},
    {"underline and strike",
     {{false, "Bring "},
      {true, "<u>"},
      {false, "amber stones"},
      {true, "</u>"},
      {false, " and "},
      {true, "<s>"},
      {false, "iron"},
      {true, "</s>"},
      {false, " to the old market lantern where the watchers of the mountain wait for the wind."}}},
    {"line break tag",
     {{false, "First line of the note"}, {true, "<br>"}, {false, "second line keeps going past the edge of it"}}},
    {"bold run",
     {{false, "The "},
      {true, "<b>"},
      {false, "northern gate keeps the river quiet"},
      {true, "</b>"},
      {false, " and the old watchers of the harbour light their lanterns."}}},
};
constexpr float kWidths[] = {150, 233, 320, 470};
// The top of the markup engine's rectangle (lines go down from it).
constexpr float kTop = 4096;

class CtlTextMlPeer : public FrameTest {
protected:
    FrameId f = 0;
    void SetUp() override {
        FrameTest::SetUp();
        FrameFontsReset();
        FrameComputeScreen(1024, 768);
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 21}, 0, nullptr, nullptr);
        MarkupStartup();
        f = Make("f", 0);
    }
    void TearDown() override {
        MarkupShutdown();
        FrameFontsReset();
        FrameTest::TearDown();
    }
};

// What the markup engine laid out: the plain-text index where each visual
// line after the first begins.
struct OurLayout {
    const std::u16string* source;
    std::vector<int>      plainOf;  // source index -> plain index (-1 inside tags)
    FrameId               frame;
    std::vector<uint32_t> breaks;
    std::vector<FrameRect> boxes;  // every drawn line piece of every run
    float                 lastTop = 1e9f;
};

void RecordRun(const MarkupStyle& style, const FrameRect& rect, FramePoint* pen, FrameRect* box, uint32_t* count,
               const char16_t* text, uintptr_t user) {
    auto* o = reinterpret_cast<OurLayout*>(user);
    Array<FrameTextLine> lines(8);
    FrameTextResults r{FRAME_RESULT_BOUNDS | FRAME_RESULT_CONSUMED | FRAME_RESULT_CONTINUE | FRAME_RESULT_LINES, {},
                       0, &lines, *pen};
    FrameMeasureText(o->frame, text, *count, rect, 0, int32_t(style.textStyle), style.textFlags, &r);
    for (const FrameTextLine& l : lines) {
        if (!l.drawn) continue;
        o->boxes.push_back(l.rect);
        const uint32_t at = uint32_t(l.text - o->source->c_str());
        if (l.rect.top < o->lastTop - 0.5f && o->lastTop < 1e8f) {
            // A line that begins with the space a run started with begins,
            // as Pango counts it, after that space.
            uint32_t plain = uint32_t(o->plainOf[at]);
            for (uint32_t k = 0; k < l.drawn && l.text[k] == u' '; ++k) ++plain;
            o->breaks.push_back(plain);
        }
        o->lastTop = l.rect.top;
    }
    *pen = r.continuation;
    *box = r.bounds;
    *count = r.consumed < *count ? r.consumed : *count;
}

struct Texts {
    std::u16string markup;
    std::string    plain;
    std::vector<int> plainOf;
};
Texts Build(const Sample& s) {
    Texts t;
    for (const Piece& p : s.pieces) {
        for (char c : p.s) {
            t.plainOf.push_back(p.tag ? -1 : int(t.plain.size()));
            t.markup.push_back(char16_t(c));
            if (!p.tag) t.plain.push_back(c);
        }
        if (p.tag && p.s == "<br>") t.plain.push_back('\n');
    }
    t.plainOf.push_back(int(t.plain.size()));
    return t;
}

std::vector<uint32_t> OurBreaks(FrameId frame, const Texts& t, float width, std::vector<FrameRect>* boxes = nullptr) {
    MarkupStyle base{0xFFFFFFFFu, 0xFF64BEEBu, 0, 0xFF78D2FFu, 0, 0, 0xFFFFFFFFu, 0, 0};
    OurLayout o{&t.markup, t.plainOf, frame, {}, {}};
    MarkupInput in{};
    in.base = &base;
    in.rect = {0, 0, width, kTop};
    in.fontHeight = FrameGetFontHeight(frame);
    in.text = t.markup.c_str();
    in.textProc = RecordRun;
    in.user = reinterpret_cast<uintptr_t>(&o);
    Markup(in);
    if (boxes) *boxes = o.boxes;
    return o.breaks;
}

// Pango in the face and pixel size of the built-in font.
class PangoPeer {
public:
    PangoPeer() {
        map_ = pango_ft2_font_map_new();
        context_ = pango_font_map_create_context(map_);
        font_ = pango_font_description_from_string("DejaVu Sans");
        pango_font_description_set_absolute_size(font_, PixelSize() * PANGO_SCALE);
        layout_ = pango_layout_new(context_);
        pango_layout_set_font_description(layout_, font_);
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
    }
    ~PangoPeer() {
        g_object_unref(layout_);
        pango_font_description_free(font_);
        g_object_unref(context_);
        g_object_unref(map_);
    }
    // The largest pixel size whose line fits the built-in font's 21.
    static double PixelSize() {
        FT_Library lib;
        FT_Face face;
        double pixel = 0;
        if (FT_Init_FreeType(&lib)) return 0;
        if (!FT_New_Face(lib, kFace, 0, &face)) {
            for (uint32_t p = 1; p <= 21; ++p) {
                FT_Set_Pixel_Sizes(face, 0, p);
                if (std::ceil(face->size->metrics.ascender / 64.0) + std::ceil(-face->size->metrics.descender / 64.0) <= 21)
                    pixel = p;
            }
            FT_Done_Face(face);
        }
        FT_Done_FreeType(lib);
        return pixel;
    }
    double OneLineWidth(const std::string& text) {
        pango_layout_set_width(layout_, -1);
        pango_layout_set_text(layout_, text.c_str(), int(text.size()));
        PangoRectangle logical;
        pango_layout_get_extents(layout_, nullptr, &logical);
        return logical.width / double(PANGO_SCALE);
    }
    std::vector<uint32_t> Breaks(const std::string& text, double width) {
        pango_layout_set_width(layout_, int(width * PANGO_SCALE));
        pango_layout_set_text(layout_, text.c_str(), int(text.size()));
        std::vector<uint32_t> out;
        const int n = pango_layout_get_line_count(layout_);
        for (int i = 1; i < n; ++i) out.push_back(uint32_t(pango_layout_get_line_readonly(layout_, i)->start_index));
        return out;
    }
    // Where Pango allows a line to begin (ASCII text: bytes are characters):
    // at its line breaks, and inside a word too wide for the line at any
    // character, as its word-or-character wrapping does.
    bool Allowed(const std::string& text, uint32_t start, uint32_t at) {
        pango_layout_set_text(layout_, text.c_str(), int(text.size()));
        int n = 0;
        const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout_, &n);
        if (int(at) >= n) return false;
        if (attrs[at].is_line_break || attrs[at].is_mandatory_break) return true;
        return attrs[at].is_char_break && text.substr(start, at - start).find(' ') == std::string::npos;
    }
    // The height of one line (its logical rectangle).
    double LineHeight() {
        pango_layout_set_width(layout_, -1);
        pango_layout_set_text(layout_, "Line", 4);
        PangoRectangle logical;
        pango_layout_get_extents(layout_, nullptr, &logical);
        return logical.height / double(PANGO_SCALE);
    }

private:
    PangoFontMap*         map_ = nullptr;
    PangoContext*         context_ = nullptr;
    PangoFontDescription* font_ = nullptr;
    PangoLayout*          layout_ = nullptr;
};

std::string List(const std::vector<uint32_t>& v) {
    std::string s;
    for (uint32_t x : v) s += (s.empty() ? "" : ",") + std::to_string(x);
    return "[" + s + "]";
}

// Why two layouts part at their first differing line: "after a hyphen"
// when Pango breaks after a '-' inside a word (the rules here break only
// at spaces and between wide characters); "near the edge" when the longer
// of the two lines, by Pango's measure in our units, is within 10 % of the
// width (the built-in glyph font spaces by ink); "by a tag" when the text
// has tags (bold is set wider, breaks and paragraphs are the markup's);
// else "rule".
std::string Why(PangoPeer& pango, const std::string& plain, const std::vector<uint32_t>& ours,
                const std::vector<uint32_t>& theirs, float width, double ratio, bool tagFree) {
    size_t k = 0;
    while (k < ours.size() && k < theirs.size() && ours[k] == theirs[k]) ++k;
    const uint32_t start = k ? ours[k - 1] : 0;
    const uint32_t a = k < ours.size() ? ours[k] : uint32_t(plain.size());
    const uint32_t b = k < theirs.size() ? theirs[k] : uint32_t(plain.size());
    if (b > 0 && b < plain.size() && plain[b - 1] == '-' && b != a) return "after a hyphen";
    uint32_t end = std::max(a, b);
    while (end > start && (plain[end - 1] == ' ' || plain[end - 1] == '\n')) --end;
    const double longer = pango.OneLineWidth(plain.substr(start, end - start)) / ratio;
    if (longer <= width * 1.1) return "near the edge";
    return tagFree ? "rule" : "by a tag";
}

TEST_F(CtlTextMlPeer, LineBreaksAgreeWithPangoOnPlainTextAndDifferOnlyWhereListed) {
    PangoPeer pango;
    ASSERT_GT(PangoPeer::PixelSize(), 0);
    std::ostringstream differ;
    const double lineHeight = pango.LineHeight();
    float pitch = 0;
    int compared = 0, agreed = 0;
    for (const Sample& s : kSamples) {
        const Texts t = Build(s);
        const std::u16string plain16(t.plain.begin(), t.plain.end());
        // The two engines' widths of the whole text on one line (line
        // breaks removed).
        std::string oneLine = t.plain;
        for (char& c : oneLine)
            if (c == '\n') c = ' ';
        const std::u16string one16(oneLine.begin(), oneLine.end());
        const double ours1 =
            FrameMeasureText(f, one16.c_str(), uint32_t(one16.size()), {0, 0, 1e5f, 100}, FRAME_TEXT_SINGLE, -1, 0,
                             nullptr)
                .width;
        const double ratio = pango.OneLineWidth(oneLine) / ours1;
        EXPECT_NEAR(ratio, 1.0, 0.2) << s.name;
        for (float width : kWidths) {
            std::vector<FrameRect> boxes;
            const std::vector<uint32_t> ours = OurBreaks(f, t, width, &boxes);
            const std::vector<uint32_t> theirs = pango.Breaks(t.plain, width * ratio);
            for (size_t k = 0; k < ours.size(); ++k)
                EXPECT_TRUE(pango.Allowed(t.plain, k ? ours[k - 1] : 0, ours[k]))
                    << s.name << " width " << width << ": a line begins at " << ours[k]
                    << " where Pango allows no break";
            // Run boxes: inside the width, and in tag-free text lines one
            // pitch apart (a line break tag advances by the font's height
            // alone, a markup rule).
            std::vector<float> tops;
            for (const FrameRect& b : boxes) {
                EXPECT_GE(b.left, -0.5f) << s.name;
                EXPECT_LE(b.right, width + 0.5f) << s.name << " width " << width;
                if (tops.empty() || b.top < tops.back() - 0.5f) tops.push_back(b.top);
            }
            EXPECT_EQ(tops.size(), ours.size() + 1) << s.name << " width " << width;
            for (size_t k = 1; k < tops.size() && s.tagFree(); ++k) {
                if (k == 1) pitch = tops[0] - tops[1];
                EXPECT_NEAR(tops[k - 1] - tops[k], pitch, 0.01) << s.name << " width " << width;
            }
            ++compared;
            if (ours == theirs) {
                ++agreed;
                continue;
            }
            const std::string why = Why(pango, t.plain, ours, theirs, width, ratio, s.tagFree());
            differ << s.name << " at " << width << ": ours " << List(ours) << " Pango " << List(theirs) << " (" << why
                   << ")\n";
            if (s.tagFree()) {
                EXPECT_TRUE(why == "near the edge" || why == "after a hyphen")
                    << s.name << " at " << width << ": " << why;
            }
        }
    }
    // The built-in font's 21-unit line with its 2 units of spacing is
    // taller than Pango's line of the same face: lines never crowd.
    EXPECT_GE(pitch, lineHeight);
    std::printf("line pitch %.2f, Pango's line height %.2f\n", pitch, lineHeight);
    const std::string path = VY_SOURCE_DIR "/Tests/Engine/Controls/Peer/markup-pango-breaks.txt";
    const std::string now = differ.str();
    if (std::getenv("VY_WRITE_DISAGREEMENTS")) std::ofstream(path) << now;
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << path;
    const std::string committed((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(now, committed);
    RecordProperty("agreed", agreed);
    RecordProperty("compared", compared);
    std::printf("line breaks agreeing with Pango: %d of %d layouts\n", agreed, compared);
}

}  // namespace
