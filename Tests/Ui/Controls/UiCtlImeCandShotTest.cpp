// The input-method candidate and reading windows with the client's skins on
// a headless device, both back ends, against the pictures
// Tools/Refs/Ui/Controls/ime-cand-shots paints with numpy. The candidate window in list mode
// with a selection: the panel over the window, the scroll bar down its
// right side, the candidate lines one below the other, the selection art
// over the selected line. In row mode: the candidates side by side from the
// client area's left, each as wide as its label and text, the selected one
// under the selection art, the page buttons and the page counter at the
// right. The reading window: its elements one below the other in a window
// of the size it asks for, the selected one marked. Texts are checked for
// ink of their colour inside their boxes, not glyph by glyph; where a box
// follows a text's width, the width is the text's measured one.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Engine/Controls/CtlIme.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Tests/Ui/Controls/ControlShot.h"
#include "Ui/Controls/GmCtlSelection.h"
#include "Ui/Controls/UiCtlArt.h"
#include "Ui/Controls/UiCtlEditSkin.h"

using namespace controlshot;

namespace {

constexpr uint32_t kSelectionFill = 0x7828A0u;

// The selection art of the pre-game services is not linked here: a solid
// fill of the rectangle it is handed while the line is selected shows where
// the line asked for it.
HGrMaterial g_selectionFill = nullptr;
void SolidSelection(FrameId frame, const FrameRect& r, uint32_t layer, uint32_t selected, uint32_t, HandleRecord** model) {
    if (model) *model = nullptr;
    if (selected && g_selectionFill) FrameAddImage(frame, r, g_selectionFill, {1, 1}, {0, 0}, layer, nullptr);
}

int Channel(uint32_t rgb, int k) { return int((rgb >> (16 - 8 * k)) & 0xFF); }

uint32_t Hex(const std::string& s) { return uint32_t(std::stoul(s, nullptr, 16)); }

// A box in pixels (x right, y down; right and bottom exclusive).
struct PixelBox {
    double left, top, right, bottom;
};

class ImeCandShot : public ControlShot {
protected:
    ImeCandShot() : ControlShot("imecandshot", "VY_IME_CAND_SHOTS") {}
    void CloseDevice() override {
        g_selectionFill = nullptr;  // closed with the device
        ControlShot::CloseDevice();
    }
    void PutShotArt() override {
        for (uint32_t id : {uint32_t(UI_ART_PANEL_1 + 3), uint32_t(UI_ART_SCROLL_ARROWS_V), uint32_t(UI_ART_SCROLL_TRACK_V),
                            uint32_t(UI_ART_SCROLL_THUMB_V)})
            PutArt(refs, id);
    }
    void StartServices() override {
        FrameFontsReset();
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 12}, 0, nullptr, nullptr);
        FrameDefineTextStyle(0, 0, 0, 0xFF808080u, u"Body");
        g_selectionFill = Fill(kSelectionFill);
        GmCtlSelectionSetArt(SolidSelection);
    }
    void StopServices() override {
        GmCtlSelectionSetArt(nullptr);
        FrameFontsReset();
    }

    // Hands the window one page of `onPage` candidates "c0", "c1", ... from
    // `first` in list mode (`vertical`) or row mode.
    void Page(FrameId cand, uint32_t total, int32_t selected, uint32_t first, uint32_t onPage, uint32_t vertical = 1) {
        strings.clear();
        for (uint32_t i = 0; i < onPage; ++i) {
            for (char c : Candidate(first + i)) strings.push_back(char16_t(c));
            strings.push_back(0);
        }
        const CtlImeCandUpdate u{vertical, total, 1, selected, first, onPage, onPage, 0, strings.data()};
        FrameSendMessage(cand, CTL_IME_UPDATE, reinterpret_cast<uintptr_t>(&u), 0);
    }
    static std::string Candidate(uint32_t i) { return "c" + std::to_string(i); }
    static float TextWidth(FrameId frame, const std::string& text) {
        const std::u16string t(text.begin(), text.end());
        return FrameMeasureText(frame, t.c_str(), uint32_t(t.size()), {0, 0, 100000.0f, 100000.0f}, FRAME_TEXT_SINGLE,
                                -1, 0, nullptr)
            .width;
    }

    const uint8_t* At(int x, int y) const { return &picture[(size_t(y) * kScreenW + size_t(x)) * 3]; }
    // The largest channel difference of the pixel at (x, y) from `rgb`.
    int From(int x, int y, uint32_t rgb) const {
        int d = 0;
        for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(At(x, y)[k]) - Channel(rgb, k)));
        return d;
    }
    // The pixels whose centres lie in `b` that are within `near` of `rgb`.
    uint32_t CountNear(const PixelBox& b, uint32_t rgb, int near) const {
        uint32_t n = 0;
        for (int y = std::max(0, int(b.top)); y < std::min(int(kScreenH), int(b.bottom)); ++y)
            for (int x = std::max(0, int(b.left)); x < std::min(int(kScreenW), int(b.right)); ++x)
                if (x + 0.5 >= b.left && x + 0.5 < b.right && From(x, y, rgb) <= near) ++n;
        return n;
    }
    // Text of colour `ink` over `back` inside `b`: pixels well off the
    // background, and one at least as strong as the ink itself (the thin
    // strokes of 12-unit glyphs cover few pixels in full).
    void ExpectInk(const PixelBox& b, uint32_t back, uint32_t ink) const {
        uint32_t inked = 0;
        int nearest = 255;
        for (int y = std::max(0, int(b.top)); y < std::min(int(kScreenH), int(b.bottom)); ++y)
            for (int x = std::max(0, int(b.left)); x < std::min(int(kScreenW), int(b.right)); ++x) {
                if (x + 0.5 < b.left || x + 0.5 >= b.right) continue;
                if (From(x, y, back) > 32) ++inked;
                nearest = std::min(nearest, From(x, y, ink));
            }
        EXPECT_GT(inked, 4u) << BackEndName(backend) << ": no text";
        EXPECT_LE(nearest, 24) << BackEndName(backend) << ": no text in 0x" << std::hex << ink;
    }
    std::u16string strings;
};

// Run by CTest as Ui.ImeCandShots (see CMakeLists.txt).
TEST_P(ImeCandShot, CTEST_TheListShowsPanelScrollBarLinesAndTheSelection) {
    const FrameId cand = FrameCreate(root, 0, 1, UiCtlImeCandSkinProc, 0, nullptr);
    FrameSetRect(cand, {300, 300}, {200, 100});
    Page(cand, 12, 2, 0, 5);
    std::vector<FrameId> frames{cand, FrameGetChild(cand, CTL_IME_CAND_SCROLL)};
    for (uint32_t i = 0; i < 5; ++i) frames.push_back(FrameGetChild(cand, CTL_IME_CAND_ROW0 + i));
    // The picture's lines are 12 units of text and the line's insets high.
    ASSERT_EQ(FrameGetFontHeight(frames[2]), 12.0f);
    ExpectLoadedShot(frames, "list");

    // Each line's box holds ink of its text colour over its background
    // (the selection's fill on the selected line), the background covering
    // most of the box.
    std::ifstream in(refs + "/lines.txt");
    int left, top, right, bottom, line = 0;
    std::string backHex, inkHex;
    for (; in >> left >> top >> right >> bottom >> backHex >> inkHex; ++line) {
        SCOPED_TRACE("line " + std::to_string(line));
        const uint32_t back = uint32_t(std::stoul(backHex, nullptr, 16)), ink = uint32_t(std::stoul(inkHex, nullptr, 16));
        uint32_t background = 0, inked = 0, inkLike = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const size_t i = (size_t(y) * kScreenW + size_t(x)) * 3;
                int fromBack = 0, fromInk = 0;
                for (int k = 0; k < 3; ++k) {
                    fromBack = std::max(fromBack, std::abs(int(picture[i + k]) - Channel(back, k)));
                    fromInk = std::max(fromInk, std::abs(int(picture[i + k]) - Channel(ink, k)));
                }
                if (fromBack <= 6) ++background;
                if (fromBack > 32) ++inked;
                if (fromInk <= 24) ++inkLike;
            }
        const uint32_t area = uint32_t((right - left) * (bottom - top));
        EXPECT_GT(background, area / 2) << BackEndName(backend) << ": the line's background is not " << backHex;
        EXPECT_GT(inked, 20u) << BackEndName(backend) << ": no text";
        EXPECT_GT(inkLike, 4u) << BackEndName(backend) << ": no text in " << inkHex;
    }
    EXPECT_EQ(line, 5);
}

// Row mode, the first candidate of the page selected: both page buttons and
// the counter show. The picture holds the panel and the selected row's fill
// as far as it is known without the texts' widths; the rest follows from
// the widths the texts measure and the skins' numbers in row.txt: every
// row's label and text ink in its colour inside its box, the selection fill
// over the selected row's box and no further, the buttons' labels and the
// counter at the right, and nothing but the panel anywhere else in the
// client area.
TEST_P(ImeCandShot, CTEST_TheRowShowsCandidatesSideBySideWithPageButtonsAndCounter) {
    const FrameId cand = FrameCreate(root, 0, 1, UiCtlImeCandSkinProc, 0, nullptr);
    FrameSetRect(cand, {300, 300}, {300, 26});
    constexpr uint32_t kFirst = 4, kOnPage = 4;
    Page(cand, 12, int32_t(kFirst), kFirst, kOnPage, 0);
    const FrameId next = FrameGetChild(cand, CTL_IME_CAND_NEXT), prev = FrameGetChild(cand, CTL_IME_CAND_PREV);
    const FrameId counter = FrameGetChild(cand, CTL_IME_CAND_COUNTER);
    std::vector<FrameId> frames{cand, next, prev, counter};
    for (uint32_t i = 0; i < kOnPage; ++i) frames.push_back(FrameGetChild(cand, CTL_IME_CAND_ROW0 + i));
    ASSERT_EQ(FrameGetFontHeight(frames[4]), 12.0f);
    ExpectLoadedShot(frames, "row");

    std::ifstream in(refs + "/row.txt");
    std::string word, panelHex, fillHex, normalHex, selectedHex, buttonHex, counterHex;
    double left, top, right, bottom, label, rowIn, buttonIn, gapPrev, gapCounter;
    in >> word >> left >> top >> right >> bottom >> word >> label >> rowIn >> word >> buttonIn >> gapPrev >> gapCounter >>
        word >> panelHex >> fillHex >> word >> normalHex >> selectedHex >> buttonHex >> counterHex;
    ASSERT_TRUE(in) << "row.txt";
    const uint32_t panel = Hex(panelHex), fill = Hex(fillHex);

    // The boxes that may hold ink, the background under each and the ink
    // each must hold. Glyphs may spread a pixel or two past their box, so
    // the ink is looked for that much wider, but not past the row (the
    // selected one's fill ends there).
    struct Inked {
        std::string what;
        PixelBox    box;
        uint32_t    back, ink;
        double      from, to;  // where the ink is looked for
    };
    std::vector<Inked> boxes;
    auto add = [&](std::string what, PixelBox box, uint32_t back, uint32_t ink, double from, double to) {
        boxes.push_back({std::move(what), box, back, ink, std::max(box.left - 2, from), std::min(box.right + 2, to)});
    };
    double x = left, selectedRight = 0;
    for (uint32_t i = 0; i < kOnPage; ++i) {
        const std::string text = Candidate(kFirst + i);
        const double width = TextWidth(frames[4 + i], text);
        const uint32_t back = i == 0 ? fill : panel, ink = Hex(i == 0 ? selectedHex : normalHex);
        const double rowRight = x + 2 * rowIn + label + width;
        add("label " + std::to_string(i + 1), {x + rowIn, top, x + rowIn + label, bottom}, back, ink, x, rowRight);
        add(text, {x + rowIn + label, top, rowRight - rowIn, bottom}, back, ink, x, rowRight);
        x = rowRight;
        if (i == 0) selectedRight = x;
    }
    const double rowsEnd = x;
    const std::string count = std::to_string(kFirst + 1) + "/12";
    const double counterLeft = right - TextWidth(counter, count);
    const double nextLeft = counterLeft - gapCounter - (TextWidth(next, ">") + 2 * buttonIn);
    const double prevLeft = nextLeft - (TextWidth(prev, "<") + 2 * buttonIn);
    add("counter", {counterLeft, top, right, bottom}, panel, Hex(counterHex), left, right);
    add(">", {nextLeft + buttonIn, top, counterLeft - gapCounter - buttonIn, bottom}, panel, Hex(buttonHex), left, right);
    add("<", {prevLeft + buttonIn, top, nextLeft - buttonIn, bottom}, panel, Hex(buttonHex), left, right);
    EXPECT_LE(rowsEnd, prevLeft - gapPrev) << "the rows reach under the page buttons";

    for (const Inked& b : boxes) {
        SCOPED_TRACE(b.what);
        ExpectInk({b.from, b.box.top, b.to, b.box.bottom}, b.back, b.ink);
    }
    // The selection fill covers the selected row's box from end to end (in
    // the client area's top and bottom lines of pixels, which no glyph
    // reaches) and stops there.
    for (const int line : {int(top), int(bottom) - 1})
        for (int px = int(left); px < int(right); ++px) {
            const double cx = px + 0.5;
            if (cx > left + 1 && cx < selectedRight - 1) {
                EXPECT_LE(From(px, line, fill), 6) << BackEndName(backend) << ": no fill at " << px << "," << line;
            } else if (cx > selectedRight + 1) {
                EXPECT_LE(From(px, line, panel), 6) << BackEndName(backend) << ": not the panel at " << px << "," << line;
            }
        }
    // Ink nowhere else: every pixel of the client area outside the boxes is
    // the panel or, over the selected row, the fill.
    uint32_t stray = 0;
    std::string firstStray;
    for (int py = int(top); py < int(bottom); ++py)
        for (int px = int(left); px < int(right); ++px) {
            const double cx = px + 0.5;
            bool inBox = false;
            for (const Inked& b : boxes) inBox |= cx >= b.box.left - 3 && cx < b.box.right + 3;
            if (inBox) continue;
            const uint32_t back = cx < selectedRight ? fill : panel;
            if (std::abs(cx - selectedRight) > 1 && From(px, py, back) > 6 && stray++ == 0)
                firstStray = std::to_string(px) + "," + std::to_string(py);
        }
    EXPECT_EQ(stray, 0u) << BackEndName(backend) << ": ink outside the rows, buttons and counter, first at " << firstStray;
}

// The reading window with its elements one below the other: three
// single-letter elements (each narrower than the font's line) with the
// second selected, created and updated as the edit box does when the input
// method reports a reading string; the window takes the size it asks for.
TEST_P(ImeCandShot, CTEST_TheReadingWindowShowsItsElementsOneBelowTheOther) {
    const FrameId reading = FrameCreate(root, 0x120, 1, UiCtlImeReadingSkinProc, 0, nullptr);
    const std::u16string elements(u"k\0a\0n\0", 6);
    const CtlImeReadingUpdate u{0, 3, 1, 0, elements.c_str()};
    FrameSendMessage(reading, CTL_IME_UPDATE, reinterpret_cast<uintptr_t>(&u), 0);
    ASSERT_EQ(FrameGetFontHeight(reading), 12.0f);
    for (const char* e : {"k", "a", "n"}) ASSERT_LT(TextWidth(reading, e), 12.0f) << e;

    std::ifstream in(refs + "/reading.txt");
    double left, top, right, bottom;
    ASSERT_TRUE(in >> left >> top >> right >> bottom) << "reading.txt";
    const FrameSize size = FrameMeasure(reading, {0, 0});
    EXPECT_FLOAT_EQ(size.width, float(right - left));
    EXPECT_FLOAT_EQ(size.height, float(bottom - top));
    FrameSetRect(reading, {float(left), float(kScreenH - bottom)}, size);
    ExpectLoadedShot({reading}, "reading");

    // Each element's line holds its text over its background (the mark on
    // the selected one), the background covering most of the line.
    std::string backHex, inkHex;
    int line = 0;
    for (; in >> left >> top >> right >> bottom >> backHex >> inkHex; ++line) {
        SCOPED_TRACE("element " + std::to_string(line));
        const PixelBox b{left, top, right, bottom};
        const uint32_t area = uint32_t((right - left) * (bottom - top));
        EXPECT_GT(CountNear(b, Hex(backHex), 6), area / 2) << BackEndName(backend) << ": the line's background is not "
                                                            << backHex;
        ExpectInk(b, Hex(backHex), Hex(inkHex));
    }
    EXPECT_EQ(line, 3);
}

INSTANTIATE_TEST_SUITE_P(Backends, ImeCandShot, ::testing::Values(DDI_BACKEND_DX8, DDI_BACKEND_DX9), BackendName);

}  // namespace
