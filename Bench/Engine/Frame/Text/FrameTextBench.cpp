// Laying out 10,000 lines of mixed Latin and CJK text in rectangles 300
// units wide: FrameLayoutText (the built-in DejaVu glyph font at its 21-pixel
// line, one pixel per unit) against Pango's pango_layout_get_line_count on
// the same texts and width (DejaVu Sans at the same pixel size, FreeType
// font map, word-or-character wrapping). Both sides count the lines of every
// text; the counts are printed so that the two do the same work.
#include <benchmark/benchmark.h>
#include <pango/pangoft2.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Base/rtl/Array.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/FrText.h"

namespace {

// MakeTexts builds the texts once, in UTF-16 for the frame system and in UTF-8 for Pango, and both
// benchmarks walk them in the same order. Each pass starts its line count at 0, so the reported
// counter is the total of one pass, however many iterations ran. Fonts, frame and layout objects
// are made before the timed loops.
constexpr int kLines = 10000;
constexpr float kWidth = 300;

// Equal indices hold the same text in both encodings.
struct Texts {
    std::vector<std::u16string> utf16;
    std::vector<std::string>    utf8;
};

// Encodes one UTF-16 unit as a whole code point, so it does not join surrogate pairs; the word
// tables below contain none. U+6F22 becomes E6 BC A2.
void AppendUtf8(std::string* out, char16_t c) {
    if (c < 0x80) {
        out->push_back(char(c));
    } else if (c < 0x800) {
        out->push_back(char(0xC0 | (c >> 6)));
        out->push_back(char(0x80 | (c & 0x3F)));
    } else {
        out->push_back(char(0xE0 | (c >> 12)));
        out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(char(0x80 | (c & 0x3F)));
    }
}

// Filled by the first caller, then reused. The fixed seed and the plain remainders give the same
// texts in every run.
const Texts& MakeTexts() {
    static Texts t;
    if (!t.utf16.empty()) return t;
    static const char16_t* const kLatin[] = {u"the", u"northern", u"gate", u"keeps", u"quiet", u"river,",
                                             u"stones", u"of", u"amber.", u"lantern", u"market", u"harbour!"};
    static const char16_t* const kCjk[] = {u"日本語の", u"テキスト。", u"「かぎ」", u"漢字と", u"かな、", u"한국어"};
    std::mt19937 rng(35);
    for (int i = 0; i < kLines; ++i) {
        std::u16string s;
        // 6 to 23 words.
        const int words = 6 + int(rng() % 18);
        for (int w = 0; w < words; ++w) {
            // About one word in three is CJK and gets no space before it, while a Latin word does
            // unless it comes first: "gate", "漢字と", "of" become "gate漢字と of".
            if (rng() % 3 == 0) {
                s += kCjk[rng() % 6];
            } else {
                if (!s.empty()) s += u' ';
                s += kLatin[rng() % 12];
            }
        }
        std::string u8;
        for (char16_t c : s) AppendUtf8(&u8, c);
        t.utf16.push_back(s);
        t.utf8.push_back(u8);
    }
    return t;
}

struct FrameSide {
    FrameId frame = 0;
    FrameSide() {
        FrameRootCreate();
        FrameComputeScreen(1024, 768);
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 21}, 0, nullptr, nullptr);
        frame = FrameCreate(0, 0, 0, nullptr, 0, nullptr);
    }
};

void BM_FrameLayoutText(benchmark::State& state) {
    // Static because the library may call this function several times to find its iteration count,
    // and the root should be created once.
    static FrameSide side;
    const Texts& t = MakeTexts();
    Array<FrameTextLine> records(64);
    uint64_t lines = 0;
    for (auto _ : state) {
        lines = 0;
        for (const std::u16string& s : t.utf16) {
            // Emptied before each text, so the count added below belongs to that text alone.
            ArrayTruncate(&records, 0);
            FrameTextResults r{FRAME_RESULT_LINES, {}, 0, &records, {0, 0}};
            // The height of 1e6 leaves the width as the limit that matters.
            FrameLayoutText(side.frame, s.c_str(), uint32_t(s.size()), {0, 0, kWidth, 1e6f}, 0, -1, 0, 0, &r,
                            nullptr);
            lines += records.count;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_PangoLineCount(benchmark::State& state) {
    const Texts& t = MakeTexts();
    PangoFontMap* map = pango_ft2_font_map_new();
    PangoContext* ctx = pango_font_map_create_context(map);
    PangoFontDescription* desc = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(desc, 16 * PANGO_SCALE);
    PangoLayout* layout = pango_layout_new(ctx);
    pango_layout_set_font_description(layout, desc);
    // Pango measures in 1/1024 of a unit: 300 becomes 307,200.
    pango_layout_set_width(layout, int(kWidth) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    uint64_t lines = 0;
    for (auto _ : state) {
        lines = 0;
        for (const std::string& s : t.utf8) {
            pango_layout_set_text(layout, s.data(), int(s.size()));
            // Pango lays text out lazily; asking for the line count is what makes it do the work.
            lines += uint64_t(pango_layout_get_line_count(layout));
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
    state.SetItemsProcessed(state.iterations() * kLines);
    // Each call drops only the reference held here; the layout keeps its own on the context, and
    // has its own copy of the font description.
    g_object_unref(layout);
    pango_font_description_free(desc);
    g_object_unref(ctx);
    g_object_unref(map);
}

BENCHMARK(BM_FrameLayoutText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PangoLineCount)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv,
                          {{"10,000 mixed lines in 300 units", "BM_FrameLayoutText", "BM_PangoLineCount"}});
}
