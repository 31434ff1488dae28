// Pictures of the controls on a headless device of either back end: a
// scrolling view with both bars over a content of coloured cells, scrolled
// by setting its positions, by wheel notches and by dragging a thumb; and a
// scrolling view over a selection frame list of text items, an item
// selected by a click, the list scrolled and an item removed above the
// selection. Each step's picture is compared with the reference painted by
// Tools/Refs/Engine/Controls/ctl-view-shots from the scenes' definitions and the placement rules
// (the same reference for both back ends); the items' text is checked by
// the line boxes of their layout, whose rows the reference predicts.
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameSession.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Engine/Frame/TextStub.h"

using namespace frtest;

namespace {

// The scenes, as Tools/Refs/Engine/Controls/ctl-view-shots defines them (UI units, y up).
constexpr FrameRect kViewPanel{80, 80, 440, 360}, kListPanel{460, 80, 760, 460};
constexpr FramePoint kViewAt{20, 20}, kListAt{20, 20};
constexpr FrameSize kViewSize{300, 220}, kListSize{220, 300}, kCells{520, 430};
constexpr float kCell = 40;
constexpr uint32_t kPanelColour = 0x405070, kTextColour = 0xFFE0E0C0u;
constexpr uint32_t kItems = 40, kSelected = 8, kRemoved = 5, kListScroll = 75;
constexpr FramePoint kAway{300, 700};  // over no frame of either scene

constexpr uint32_t kColumns = 13, kRows = 11;  // the last row cut to 30 units

// The cells' materials by row and column, made with the device.
std::vector<HGrMaterial> g_cells;

// The view's content: 520 x 430 of 40 x 40 cells, column c and row r (from
// the top) in colour (40 + 16 c, 40 + 18 r, 200 - 12 ((c + r) mod 10)).
uint32_t CellsProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_SIZE_QUERY) {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        q->answer[0] = kCells.width;
        q->answer[1] = kCells.height;
        return 0;
    }
    if (rec->msg == FRAME_MSG_PAINT) {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        if (!(c->layers & 1u)) return 0;
        for (uint32_t r = 0; r < kRows; ++r)
            for (uint32_t k = 0; k < kColumns; ++k) {
                const float top = kCells.height - kCell * float(r);
                const FrameRect cell{kCell * float(k), std::max(0.0f, top - kCell),
                                     std::min(kCells.width, kCell * float(k + 1)), top};
                FrameAddImage(rec->frame, cell, g_cells[r * kColumns + k], {1, 1}, {0, 0}, 0, nullptr);
            }
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

// The line rectangles of each item's last text layout, in its client area.
std::map<FrameId, std::vector<FrameRect>>& ItemLines() {
    static std::map<FrameId, std::vector<FrameRect>> lines;
    return lines;
}
// Above an item: lays out the text the item is about to draw, as it will.
uint32_t LineSpy(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == CTL_TEXTSEL_DRAW_TEXT) {
        const auto* d = reinterpret_cast<const FrameTextDrawRecord*>(w);
        Array<FrameTextLine> out{};
        FrameTextResults res{FRAME_RESULT_LINES, {}, 0, &out, {0, 0}};
        FrameMeasureText(rec->frame, d->text, d->count, d->rect, d->layoutFlags, -1, 0, &res);
        std::vector<FrameRect>& lines = ItemLines()[rec->frame];
        lines.clear();
        for (uint32_t i = 0; i < out.count; ++i) lines.push_back(out.data[i].rect);
        ArrayDestroy(&out);
    }
    return FrameCallNext(rec, w, l);
}

std::u16string ItemText(uint32_t k) {
    static const char* const kWords[] = {"Rope",      "Water skin", "Map of the passes", "Lamp oil",
                                         "Dried figs", "Iron nails", "Salt",              "Wool cloak"};
    const std::string s = std::to_string(k + 1) + ". " + kWords[k % std::size(kWords)];
    return std::u16string(s.begin(), s.end());
}

// A reference file of numbers, one record a line.
std::vector<std::vector<double>> ReadNumbers(const std::string& path) {
    std::vector<std::vector<double>> rows;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::vector<double> row;
        for (double v; s >> v;) row.push_back(v);
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

class CtlShot : public CycleTest, protected ShotKit {
protected:
    // Breaks a scene on purpose, to show that the comparison catches it.
    enum class Fault { None, OneUnitLeft, NextItemClicked, LinesShifted } fault = Fault::None;
    FrameId panel = 0, view = 0, list = 0;
    std::vector<ShotResult> results;

    HandleRecord* OpenDevice() override { return OpenShotDevice(1024, 768); }
    void CloseDevice() override { CloseShotDevice(); }
    void SetUp() override {
        if (!FindReferences("VY_CTL_SHOTS")) GTEST_SKIP() << "VY_CTL_SHOTS names no reference directory";
        CycleTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL on " << BackEndName(backend);
        g_cells.clear();
        for (uint32_t r = 0; r < kRows; ++r)
            for (uint32_t k = 0; k < kColumns; ++k)
                g_cells.push_back(Fill((40 + 16 * k) << 16 | (40 + 18 * r) << 8 | (200 - 12 * ((k + r) % 10))));
        ItemLines().clear();
        TextStub::Bind();
        FrameFontsReset();
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 12}, 0, nullptr, nullptr);
        FrameDefineTextStyle(0, 0, 0, kTextColour, u"Item");
    }
    void TearDown() override {
        CycleTest::TearDown();
        TextStub::Unbind();
        FrameFontsReset();
        ItemLines().clear();
        g_cells.clear();
    }
    FrameId Panel(const FrameRect& r) {
        panel = Box("panel", 0, r.left, r.bottom, r.right - r.left, r.top - r.bottom);
        PaintSolid(panel, kPanelColour);
        ClearAndCaptureEachFrame(panel, real.get(), &picture);
        return panel;
    }
    FrameId View(uint32_t style, FramePoint at, FrameSize size, const CtlViewContent& content) {
        view = FrameCreate(panel, style, 1, CtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        FrameSetRect(view, at, size);
        // The frame clock evens out tick lengths: let it settle before
        // anything animates.
        Settle();
        return view;
    }
    static void Settle() {
        for (int i = 0; i < 40; ++i) Tick(16);
    }
    std::vector<double> Positions() const {
        CtlViewScrollState h{}, v{};
        CtlViewGetHScroll(&h, view);
        CtlViewGetVScroll(&v, view);
        return {double(h.position), double(v.position)};
    }
    // The picture of the next frame against the reference of `step`, with
    // the scroll positions the step must end with.
    void Shot(const std::string& step, const std::vector<LineBox>* lines = nullptr) {
        SCOPED_TRACE(step + " on " + BackEndName(backend));
        picture.clear();
        Tick();
        ASSERT_FALSE(picture.empty()) << "no frame drawn";
        const auto state = ReadNumbers(refs + "/" + step + ".state.txt");
        ASSERT_EQ(state.size(), 1u) << "no reference state";
        if (fault == Fault::None) {
            EXPECT_EQ(Positions(), state[0]);
        }
        const ShotResult r = CompareShot(refs, step, 1024, 768, picture, lines);
        results.push_back(r);
        if (fault != Fault::None) return;
        EXPECT_EQ(r.wrong, 0u) << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, 1024u * 768u * 9 / 10);
        if (!lines) return;
        EXPECT_GT(r.textInked, 500u) << "no text drawn";
        EXPECT_EQ(r.stray, 0u) << "ink outside the text's lines";
        EXPECT_EQ(r.offColour, 0u) << "ink that is no blend of the text colour";
        EXPECT_TRUE(r.lineFaults.empty()) << (r.lineFaults.empty() ? "" : r.lineFaults[0]);
    }

    void ViewScenario() {
        Panel(kViewPanel);
        const CtlViewContent cells{0, CellsProc, 0};
        View(CTL_VIEW_VBAR_RIGHT | CTL_VIEW_HBAR_BOTTOM, kViewAt, kViewSize, cells);
        ASSERT_NE(FrameGetChild(view, CTL_VIEW_CHILD_VBAR), 0u);
        ASSERT_NE(FrameGetChild(view, CTL_VIEW_CHILD_HBAR), 0u);
        Shot("view-start");
        CtlViewSetHScrollPos(view, fault == Fault::OneUnitLeft ? 54 : 53);
        CtlViewSetVScrollPos(view, 37);
        Shot("view-set");
        // Two notches down, each smooth scroll run to its end.
        const FrameRect v = FrameGetOuterRect(view);
        for (int notch = 0; notch < 2; ++notch) {
            Mouse(FRAME_EVT_MOUSE_WHEEL, uint32_t(-1), v.left + 100, v.bottom + 120, 0);
            Settle();
        }
        Shot("view-wheel");
        // The horizontal thumb dragged along the reference's path.
        const auto path = ReadNumbers(refs + "/view-drag.path.txt");
        ASSERT_EQ(path.size(), 6u);
        Session drag;
        auto at = [&](size_t k) { return FramePoint{float(path[k][0]), float(path[k][1])}; };
        drag.Drag({at(0), at(1), at(2), at(3), at(4), at(5)});
        drag.MoveTo(kAway);
        drag.Play();
        Shot("view-drag");
    }

    // Line boxes in pixels of the items wholly inside the view's client
    // area, top first, from their layouts; their rows must be the
    // reference's.
    std::vector<LineBox> ItemLineBoxes(const std::string& step) {
        const float P = FrameGetPixelSize(), hu = FrameGetScreenSize().height;
        const FrameRect clip = FrameGetClientRect(FrameGetChild(view, CTL_VIEW_CHILD_CLIP));
        std::vector<LineBox> boxes;
        FrameId item = 0;
        for (CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &item, nullptr); item;) {
            const FrameRect c = FrameGetClientRect(item);
            if (c.bottom >= clip.bottom && c.top <= clip.top) {
                const FramePoint o = FrameSnapPoint({c.left, c.bottom});
                const auto& lines = ItemLines()[item];
                EXPECT_EQ(lines.size(), 1u) << "item " << FrameGetChildId(item);
                for (const FrameRect& r : lines) {
                    LineBox b{(o.x + r.left) / P, (hu - (o.y + r.top)) / P, (o.x + r.right) / P,
                              (hu - (o.y + r.bottom)) / P};
                    if (fault == Fault::LinesShifted) b.left += 6, b.right += 6;
                    boxes.push_back(b);
                }
            }
            FrameId next = 0;
            CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_NEXT, FrameGetChildId(item), &next, nullptr);
            item = next;
        }
        const auto rows = ReadNumbers(refs + "/" + step + ".lines.txt");
        EXPECT_EQ(boxes.size(), rows.size()) << step;
        for (size_t k = 0; k < boxes.size() && k < rows.size(); ++k) {
            EXPECT_NEAR(boxes[k].top, rows[k][0], 1e-2) << step << " line " << k;
            EXPECT_NEAR(boxes[k].bottom, rows[k][1], 1e-2) << step << " line " << k;
        }
        return boxes;
    }
    void ListShot(const std::string& step) {
        Tick();  // the layout of the step's change, then its picture
        const std::vector<LineBox> boxes = ItemLineBoxes(step);
        Shot(step, &boxes);
    }

    void ListScenario() {
        Panel(kListPanel);
        const CtlViewContent items{0, CtlSelFrameListProc, 0};
        View(CTL_VIEW_VBAR_RIGHT, kListAt, kListSize, items);
        list = CtlViewGetContent(view);
        ASSERT_NE(list, 0u);
        for (uint32_t k = 0; k < kItems; ++k) {
            const FrameId item = CtlFrameListAddItem(list, 0, k + 1, CtlTextSelectableProc, 0);
            FrameAddHandler(item, LineSpy, 0);
            const std::u16string text = ItemText(k);
            FrameSendMessage(item, CTL_TEXTSEL_SET_LITERAL, reinterpret_cast<uintptr_t>(text.c_str()), 0);
        }
        Settle();
        ASSERT_NE(FrameGetChild(view, CTL_VIEW_CHILD_VBAR), 0u);
        ListShot("list-start");
        // A click on the middle of item 8 (the ninth from the top).
        const FrameRect c = FrameGetClientRect(FrameGetChild(view, CTL_VIEW_CHILD_CLIP));
        const uint32_t clicked = fault == Fault::NextItemClicked ? kSelected + 1 : kSelected;
        const FrameRect item = FrameGetOuterRect(CtlFrameListGetItem(list, clicked + 1));
        EXPECT_EQ(item.top, c.top - 14.0f * float(clicked)) << "items a font height and the inset high";
        Session click;
        click.Click({(item.left + item.right) / 2, (item.bottom + item.top) / 2});
        click.MoveTo(kAway);
        click.Play();
        uint32_t selected = 0;
        EXPECT_TRUE(CtlFrameListGetSelection(list, &selected));
        EXPECT_EQ(selected, clicked + 1);
        ListShot("list-selected");
        CtlViewSetVScrollPos(view, kListScroll);
        ListShot("list-scrolled");
        CtlFrameListRemoveItem(list, kRemoved + 1);
        ListShot("list-removed");
        EXPECT_TRUE(CtlFrameListGetSelection(list, &selected));
        EXPECT_EQ(selected, clicked + 1);
    }
};

class CtlShotDx9 : public CtlShot {
protected:
    CtlShotDx9() { backend = DDI_BACKEND_DX9; }
};

// Run by CTest as Controls.Shot.* (see CMakeLists.txt), after the
// references are painted.
TEST_F(CtlShot, CTEST_AScrollingViewWithBothBarsDrawsEachStepsReference) { ViewScenario(); }
TEST_F(CtlShotDx9, CTEST_AScrollingViewWithBothBarsDrawsEachStepsReference) { ViewScenario(); }
TEST_F(CtlShot, CTEST_AListOfTextItemsDrawsEachStepsReference) { ListScenario(); }
TEST_F(CtlShotDx9, CTEST_AListOfTextItemsDrawsEachStepsReference) { ListScenario(); }

// The comparison catches a content one unit off, a highlight on the wrong
// item and text checked against boxes six pixels right of the layout's.
TEST_F(CtlShot, CTEST_AScrollOneUnitOffDiffers) {
    fault = Fault::OneUnitLeft;
    ViewScenario();
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].wrong, 0u);
    for (size_t k = 1; k < results.size(); ++k) EXPECT_GT(results[k].wrong, 200u) << "step " << k;
}
TEST_F(CtlShot, CTEST_TheWrongItemSelectedDiffers) {
    fault = Fault::NextItemClicked;
    ListScenario();
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].wrong, 0u);
    for (size_t k = 1; k < results.size(); ++k) EXPECT_GT(results[k].wrong, 2u * 200) << "step " << k;
}
TEST_F(CtlShot, CTEST_TextOffItsLinesDiffers) {
    fault = Fault::LinesShifted;
    ListScenario();
    ASSERT_EQ(results.size(), 4u);
    for (const ShotResult& r : results) {
        EXPECT_GE(r.stray, 20u) << "the lines' first columns of ink lie left of the boxes";
        EXPECT_FALSE(r.lineFaults.empty()) << "the ink stops short of the boxes' right ends";
    }
}

}  // namespace
