// The input-method candidate window with the client's skins on a headless
// device, both back ends, against the picture Tools/ime-cand-shots paints
// with numpy: in list mode with a selection, the panel over the window, the
// scroll bar down its right side, the candidate lines one below the other,
// the selection art over the selected line. The lines' text is checked for
// ink of the line's colour inside each line's box, not glyph by glyph.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Engine/Controls/CtlIme.h"
#include "Engine/Frame/FrFont.h"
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
    // `first` in list mode.
    void Page(FrameId cand, uint32_t total, int32_t selected, uint32_t first, uint32_t onPage) {
        strings.clear();
        for (uint32_t i = 0; i < onPage; ++i) {
            for (char c : "c" + std::to_string(first + i)) strings.push_back(char16_t(c));
            strings.push_back(0);
        }
        const CtlImeCandUpdate u{1, total, 1, selected, first, onPage, onPage, 0, strings.data()};
        FrameSendMessage(cand, CTL_IME_UPDATE, reinterpret_cast<uintptr_t>(&u), 0);
    }
    std::u16string strings;
};

// Run by CTest as Ui.ImeCandShots (see CMakeLists.txt).
TEST_P(ImeCandShot, DISABLED_TheListShowsPanelScrollBarLinesAndTheSelection) {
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

INSTANTIATE_TEST_SUITE_P(Backends, ImeCandShot, ::testing::Values(DDI_BACKEND_DX8, DDI_BACKEND_DX9), BackendName);

}  // namespace
