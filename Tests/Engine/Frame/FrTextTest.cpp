// Text layout: line breaking, alignment, continued runs, the break rules of
// East Asian text, and decoding for frames.
#include <cmath>
#include <string>

#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Tests/Engine/Frame/FrameHarness.h"
#include "Tests/Engine/Frame/TextStub.h"

using namespace frtest;

namespace {

struct LineOut {
    std::u16string drawn;
    uint32_t       consumed;
    bool operator==(const LineOut& o) const { return drawn == o.drawn && consumed == o.consumed; }
};
std::ostream& operator<<(std::ostream& o, const LineOut& l) {
    return o << "'" << std::string(l.drawn.begin(), l.drawn.end()) << "' " << l.consumed;
}

class FrText : public FrameTest {
protected:
    FrameId f = 0;
    Array<FrameTextLine> lineRecords{8};
    void SetUp() override {
        FrameTest::SetUp();
        FrameFontsReset();
        FrameComputeScreen(1024, 768);
        // The built-in font at its own height: widths in its pixels.
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 21}, 0, nullptr, nullptr);
        f = Make("f", 0);
    }
    void TearDown() override {
        ArrayDestroy(&lineRecords);
        FrameFontsReset();
        FrameTest::TearDown();
    }
    float Width(const std::u16string& t) {
        return FrameMeasureText(f, t.c_str(), uint32_t(t.size()), {0, 0, 1e6f, 100}, FRAME_TEXT_SINGLE, -1, 0,
                                nullptr).width;
    }
    // A width that holds `fits` but not `fits` plus the next character.
    float Between(const std::u16string& fits, char16_t next) { return (Width(fits) + Width(fits + next)) / 2; }
    std::vector<LineOut> Lines(const std::u16string& t, FrameRect r, uint32_t flags = 0,
                               FrameTextResults* results = nullptr) {
        FrameTextResults local{FRAME_RESULT_LINES, {}, 0, &lineRecords, {0, 0}};
        FrameTextResults* res = results ? results : &local;
        res->flags |= FRAME_RESULT_LINES;
        res->lines = &lineRecords;
        ArrayTruncate(&lineRecords, 0);
        FrameLayoutText(f, t.c_str(), uint32_t(t.size()), r, flags, -1, 0, 0, res, nullptr);
        std::vector<LineOut> out;
        for (const FrameTextLine& l : lineRecords) out.push_back({std::u16string(l.text, l.drawn), l.consumed});
        return out;
    }
};

TEST_F(FrText, LinesBreakAtSpacesLineFeedsAndInsideWordsTooLong) {
    const float w = Between(u"Hello wo", u'r');
    EXPECT_EQ(Lines(u"Hello world", {0, 0, w, 200}), (std::vector<LineOut>{{u"Hello", 6}, {u"world", 5}}));
    const float four = Between(u"wwww", u'w');
    EXPECT_EQ(Lines(u"wwwwwwwwww", {0, 0, four, 200}),
              (std::vector<LineOut>{{u"wwww", 4}, {u"wwww", 4}, {u"ww", 2}}));
    // Every line feed ends a line, an empty one too, and one after a
    // character that may not end a line.
    EXPECT_EQ(Lines(u"ab\ncd\n\nef(\ngh", {0, 0, 1000, 200}),
              (std::vector<LineOut>{{u"ab", 3}, {u"cd", 3}, {u"", 1}, {u"ef(", 4}, {u"gh", 2}}));
    // Trailing spaces count as consumed, never drawn.
    EXPECT_EQ(Lines(u"one   two", {0, 0, Between(u"one  ", u' '), 200}),
              (std::vector<LineOut>{{u"one", 6}, {u"two", 3}}));
    // The line budget of the height: two lines of 21 + 2.
    EXPECT_EQ(Lines(u"wwwwwwwwww", {0, 0, four, 46}).size(), 2u);
    // Narrower than one character: one empty line, not the whole budget.
    EXPECT_EQ(Lines(u"www", {0, 0, 1, 200}), (std::vector<LineOut>{{u"", 0}}));
    // One line only, no wrapping.
    EXPECT_EQ(Lines(u"Hello world", {0, 0, w, 200}, FRAME_TEXT_SINGLE), (std::vector<LineOut>{{u"Hello wo", 8}}));
}

TEST_F(FrText, LinesAreAlignedAndSnapped) {
    struct Case {
        const char* what;
        uint32_t    flags;
        float       firstX, firstY, lastY;
    };
    const float four = Between(u"wwww", u'w');
    const float w4 = Width(u"wwww"), w2 = Width(u"ww");
    const FrameRect r{10, 20, 10 + four, 200};
    const Case cases[] = {
        {"top left", 0, 10, 200 - 21, 200 - 21 - 2 * 23},
        {"bottom", FRAME_TEXT_BOTTOM, 10, 20 + 2 * 23, 20},
        {"right", FRAME_TEXT_RIGHT, std::round(10 + four - w4), 179, 133},
        {"centred both", FRAME_TEXT_CENTRE | FRAME_TEXT_VCENTRE, std::round(10 + four / 2 - w4 / 2),
         std::round((23 * 3 - 2 + 200 + 20) / 2.0f - 21), std::round((23 * 3 - 2 + 200 + 20) / 2.0f - 21) - 46},
    };
    for (const Case& c : cases) {
        FrameTextResults res{FRAME_RESULT_BOUNDS | FRAME_RESULT_CONSUMED, {}, 0, nullptr, {0, 0}};
        ASSERT_EQ(Lines(u"wwwwwwwwww", r, c.flags, &res).size(), 3u) << c.what;
        EXPECT_EQ(lineRecords.data[0].rect.left, c.firstX) << c.what;
        EXPECT_EQ(lineRecords.data[0].rect.bottom, c.firstY) << c.what;
        EXPECT_EQ(lineRecords.data[2].rect.bottom, c.lastY) << c.what;
        EXPECT_EQ(lineRecords.data[2].rect.right - lineRecords.data[2].rect.left, w2) << c.what;
        EXPECT_EQ(res.consumed, 10u) << c.what;
        EXPECT_EQ(res.bounds.top, c.firstY + 21) << c.what;
        EXPECT_EQ(res.bounds.bottom, c.lastY) << c.what;
    }
    EXPECT_EQ(FrameMeasureText(f, u"", 0, r, 0, -1, 0, nullptr).width, 0);
}

TEST_F(FrText, AContinuedRunStartsAfterTheIndentOrOnTheNextLine) {
    const float w = Between(u"Hello wo", u'r');
    // "Hello" does not fit after an indent of 3/4 of the width: the current
    // line stays empty and the run starts on the next one.
    FrameTextResults res{FRAME_RESULT_CONTINUE, {}, 0, nullptr, {w * 0.75f, 0}};
    EXPECT_EQ(Lines(u"Hello world", {0, 0, w, 200}, 0, &res),
              (std::vector<LineOut>{{u"", 0}, {u"Hello", 6}, {u"world", 5}}));
    EXPECT_EQ(res.continuation.x, Width(u"world"));
    // A short indent: the first word continues the line.
    FrameTextResults near{FRAME_RESULT_CONTINUE, {}, 0, nullptr, {4, 0}};
    const std::vector<LineOut> lines = Lines(u"Hi there", {0, 0, 1000, 200}, 0, &near);
    EXPECT_EQ(lines, (std::vector<LineOut>{{u"Hi there", 8}}));
    EXPECT_EQ(lineRecords.data[0].rect.left, 4);
    EXPECT_EQ(near.continuation.x, 4 + Width(u"Hi there"));
}

TEST_F(FrText, EastAsianTextBreaksBetweenAnyTwoCharactersButTheListedOnes) {
    // Before position i of the text (1 = allowed).
    const std::u16string t = u"日本語。「かぎ」ですab cd";
    struct Case {
        uint32_t pos;
        bool     allowed;
        const char* why;
    };
    const Case cases[] = {
        {1, true, "between two wide characters"},
        {3, false, "before U+3002"},
        {4, true, "after U+3002"},
        {5, false, "after U+300C"},
        {7, false, "before U+300D"},
        {8, true, "after U+300D"},
        {10, true, "between a wide character and a Latin one"},
        {11, false, "between two Latin letters"},
        {12, true, "at a space"},
        {13, false, "after a space, before a letter"},
        {0, false, "the start of the text, not a space"},
    };
    for (const Case& c : cases) EXPECT_EQ(FrameTextBreakAllowed(t.c_str(), c.pos), c.allowed) << c.why;
    EXPECT_TRUE(FrameTextBreakAllowed(u" x", 0));
    EXPECT_TRUE(FrameTextIsWide(0xAC00) && FrameTextIsWide(0xFFDC) && !FrameTextIsWide(0xFFDD) &&
                !FrameTextIsWide(0x2FFF));
    EXPECT_FALSE(FrameTextBreakAllowed(u"(a", 1));   // U+0028 never ends a line
    EXPECT_FALSE(FrameTextBreakAllowed(u"\u4E00!", 1));  // "!" never starts one
}

TEST_F(FrText, DecodedTextsReachOnlyTheFrameThatAskedWhileItLives) {
    TextStub::Bind();
    std::vector<std::pair<FrameId, std::u16string>> got;
    auto hook = [&](FrameMsgRecord* r, uintptr_t w, uintptr_t) -> uint32_t {
        auto* rec = reinterpret_cast<FrameDecodedTextRecord*>(w);
        got.push_back({r->frame, std::to_string(rec->cookie).size() ? std::u16string(rec->text) : u""});
        EXPECT_EQ(rec->cookie, 7u);
        return 0;
    };
    On(f, FRAME_MSG_TEXT_DECODED, hook);
    const uint16_t first[] = {'o', 'l', 'd', 0}, second[] = {'n', 'e', 'w', 0};
    FrameDecodeText(f, first, 7);
    FrameDecodeText(f, second, 7);  // replaces the pending one
    EXPECT_EQ(FrameDecodePendingCount(), 1u);
    TextStub::CompleteAll(true);     // even a late answer to the first is dropped
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second, u"new");

    // Destroy, time event (the id is free again), create, completion.
    FrameDecodeText(f, first, 7);
    const FrameId old = f;
    FrameDestroy(f);
    EXPECT_EQ(FrameDecodePendingCount(), 0u);
    FrameReleaseDeadIds();
    const FrameId reused = Make("again", 0);
    EXPECT_EQ(reused, old);  // the id is reused
    On(reused, FRAME_MSG_TEXT_DECODED, hook);
    got.clear();
    TextStub::CompleteAll(true);
    EXPECT_TRUE(got.empty());
    TextStub::Unbind();
}

}  // namespace
