// Pictures of edit boxes, a column list and drop lists on a headless device
// of either back end, in a look of solid quads: an empty box, a focused box
// whose long text is scrolled to the caret at its end, and a box with all of
// that text selected; then the empty box focused and a character typed into
// it. A column list with a header row, an icon on each row and a selected
// row, then another row selected by a click. A drop list opened by a click,
// its panel below it, then one near the screen's bottom whose panel opens
// above it. Each step's picture is compared with the reference painted by
// Tools/Refs/Engine/Controls/ctl-entry-shots from the scenes' definitions (the same reference for
// both back ends); where glyphs lie the reference leaves the pixels out.
// Then hints: two empty boxes showing theirs (one focused, its caret at the
// start), one whose hint is not decoded yet, then a character typed into
// the first; the hints' ink is checked in the rows of the lines the boxes
// lay out. And a composition's candidate window under a focused box: a
// list with a scroll bar and its selected row, then the last page.
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlIme.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Img/ImgMem.h"
#include "Engine/Frame/FrText.h"
#include "Tests/Engine/Controls/RecordingIme.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Engine/Frame/TextStub.h"

using namespace frtest;

namespace {

// The scene, as Tools/Refs/Engine/Controls/ctl-entry-shots defines it (UI units, y up, inside
// the panel).
constexpr FrameRect kPanel{80, 80, 680, 380};
constexpr uint32_t  kPanelColour = 0x405070, kTextColour = 0xFFE0E0C0u;
constexpr uint32_t  kBack = 0x202020, kSelection = 0x3060C0, kCaret = 0xF0F0F0;
constexpr FrameSize kBox{200, 20};
constexpr FramePoint kBoxAt[3] = {{20, 240}, {20, 200}, {20, 160}};
const std::u16string kLong(40, u'W');  // far wider than a box

HGrMaterial g_back, g_selection, g_caret, g_bar;

constexpr FramePoint kListAt{20, 20};
constexpr FrameSize  kListSize{400, 200};
constexpr uint32_t   kBar = 0xC08030;
constexpr uint32_t   kIcons[5] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF};
constexpr float      kRow = 12;  // one font height

// The list's look: no insets or gaps, the selection bar a solid quad.
uint32_t ListSkin(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == CTL_LIST_MSG_METRICS) {
        *reinterpret_cast<CtlListMetrics*>(l) = {nullptr, 0, 0, 0, 0, 0, 0};
        return 0;
    }
    if (rec->msg == FRAME_MSG_PAINT_LAYER) {
        const auto* p = reinterpret_cast<const FramePaintRecord*>(w);
        if (p->layer == 1)
            FrameAddImage(rec->frame, {p->left, p->bottom, p->right, p->top}, g_bar, {1, 1}, {0, 0}, 1, nullptr);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

HGrMaterial g_backdrop;

// The open drop list's panel: the column list in the same look over a
// solid backdrop.
uint32_t DropPanelProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlListProc; return 0;
    case CTL_LIST_MSG_METRICS: *reinterpret_cast<CtlListMetrics*>(l) = {nullptr, 0, 0, 0, 0, 0, 0}; return 0;
    case FRAME_MSG_PAINT_LAYER: {
        const auto* p = reinterpret_cast<const FramePaintRecord*>(w);
        if (p->layer > 1) break;
        FrameAddImage(rec->frame, {p->left, p->bottom, p->right, p->top}, p->layer ? g_bar : g_backdrop, {1, 1},
                      {0, 0}, p->layer, nullptr);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}
// Where a skin lifts the panel from its place below the box (0 in the
// scene; the fault check lifts it).
float g_panelLift = 0;
uint32_t DropSkin(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == CTL_DROPLIST_MSG_PANEL) {
        *reinterpret_cast<CtlDropListPanel*>(l) = {DropPanelProc, 0, 0, g_panelLift, 0};
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

HGrTexture SolidTexture(uint32_t rgb) {
    const ImgSize size{16, 16};
    ImgLevels* img = ImgMemAlloc(IMG_FMT_ARGB8888, size, 1, nullptr);
    for (uint32_t i = 0; i < 16 * 16; ++i) reinterpret_cast<uint32_t*>(img[0])[i] = 0xFF000000u | rgb;
    return GrTextureCreate(img, IMG_FMT_ARGB8888, size, 1, GR_TEXTURE_ADOPT);
}

// The boxes' look: each element a solid quad over the rectangle the box
// hands over, on the layer it names.
uint32_t EditSkin(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT_LAYER) {
        const auto* p = reinterpret_cast<const FramePaintRecord*>(w);
        const HGrMaterial m = p->layer == CTL_EDIT_ELEM_BACK        ? g_back
                              : p->layer == CTL_EDIT_ELEM_SELECTION ? g_selection
                              : p->layer == CTL_EDIT_ELEM_CARET     ? g_caret
                                                                    : nullptr;
        if (m)
            FrameAddImage(rec->frame, {p->left, p->bottom, p->right, p->top}, m, {1, 1}, {0, 0}, uint32_t(l), nullptr);
        return 0;
    }
    if (rec->msg == FRAME_MSG_INSETS_QUERY) {
        float* in = reinterpret_cast<float*>(w);
        in[0] = in[1] = in[2] = in[3] = 0;
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

// What each box last drew: its display text and the lines of its layout
// (in the box's client area).
struct DrawnText {
    std::u16string text;
    std::vector<FrameRect> lines;
};
std::map<FrameId, DrawnText>& Drawn() {
    static std::map<FrameId, DrawnText> drawn;
    return drawn;
}
// Above a box: lays out the text the box is about to draw, as it will.
uint32_t TextSpy(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == CTL_EDIT_TEXT_DRAW) {
        const auto* d = reinterpret_cast<const FrameTextDrawRecord*>(w);
        Array<FrameTextLine> out{};
        FrameTextResults res{FRAME_RESULT_LINES, {}, 0, &out, {0, 0}};
        FrameMeasureText(rec->frame, d->text, d->count, d->rect, d->layoutFlags, -1, 0, &res);
        DrawnText& drawn = Drawn()[rec->frame];
        drawn.text.assign(d->text, d->count);
        drawn.lines.clear();
        for (uint32_t i = 0; i < out.count; ++i) drawn.lines.push_back(out.data[i].rect);
        ArrayDestroy(&out);
    }
    return FrameCallNext(rec, w, l);
}

// The hints of the boxes A, B and C of the hint scene.
const std::u16string kHints[3] = {u"Your character name", u"Search", u"Guild"};
// The candidate scene: box D (input methods allowed) in the panel, twelve
// candidates of one letter each, five a page.
constexpr FramePoint kImeBoxAt{300, 240};
constexpr uint32_t   kCandTotal = 12, kCandPage = 5;

class CtlEntryShot : public CycleTest, protected ShotKit {
protected:
    // Breaks the scene on purpose, to show that the comparison catches it.
    enum class Fault { None, SelectionLost, NextRowSelected, PanelLifted, HintEarly, NextCandidate } fault = Fault::None;
    FrameId panel = 0, list = 0;
    HFrameImageList icons = nullptr;
    std::vector<std::vector<uint16_t>> texts;  // encoded texts stay alive
    FrameId boxes[3] = {};
    std::vector<ShotResult> results;

    HandleRecord* OpenDevice() override { return OpenShotDevice(1024, 768); }
    void CloseDevice() override { CloseShotDevice(); }
    void SetUp() override {
        if (!FindReferences("VY_CTL_ENTRY_SHOTS")) GTEST_SKIP() << "VY_CTL_ENTRY_SHOTS names no reference directory";
        CycleTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL on " << BackEndName(backend);
        TextStub::Bind();
        FrameFontsReset();
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 12}, 0, nullptr, nullptr);
        FrameDefineTextStyle(0, 0, 0, kTextColour, u"Edit");
    }
    void TearDown() override {
        g_panelLift = 0;
        CycleTest::TearDown();
        OsInputSetImeModule(nullptr);
        Drawn().clear();
        if (icons) HandleClose(icons);
        icons = nullptr;
        TextStub::Unbind();
        FrameFontsReset();
    }
    // `lines` (when given) names the boxes whose drawn text lines are
    // checked for ink; the picture is of the frame drawn before.
    void Shot(const std::string& step, const std::vector<FrameId>* lineBoxes = nullptr) {
        SCOPED_TRACE(step + " on " + BackEndName(backend));
        picture.clear();
        Tick();
        ASSERT_FALSE(picture.empty()) << "no frame drawn";
        std::vector<LineBox> lines;
        if (lineBoxes) lines = LineBoxes(step, *lineBoxes);
        const ShotResult r = CompareShot(refs, step, 1024, 768, picture, lineBoxes ? &lines : nullptr);
        results.push_back(r);
        if (fault != Fault::None) return;
        EXPECT_EQ(r.wrong, 0u) << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, 1024u * 768u * 9 / 10);
        if (!lineBoxes) return;
        EXPECT_EQ(r.stray, 0u) << "ink outside the text's lines";
        EXPECT_EQ(r.offColour, 0u) << "ink that is no blend of the text colour";
        EXPECT_TRUE(r.lineFaults.empty()) << (r.lineFaults.empty() ? "" : r.lineFaults[0]);
    }
    // The line boxes in pixels of the texts the boxes drew last, in their
    // order; their rows must be the reference's (STEP.lines.txt).
    std::vector<LineBox> LineBoxes(const std::string& step, const std::vector<FrameId>& which) {
        const float P = FrameGetPixelSize(), hu = FrameGetScreenSize().height;
        std::vector<LineBox> out;
        for (FrameId box : which) {
            const FrameRect c = FrameGetClientRect(box);
            const FramePoint o = FrameSnapPoint({c.left, c.bottom});
            const DrawnText& d = Drawn()[box];
            EXPECT_EQ(d.lines.size(), 1u) << "box " << FrameGetChildId(box);
            for (const FrameRect& r : d.lines)
                out.push_back({(o.x + r.left) / P, (hu - (o.y + r.top)) / P, (o.x + r.right) / P,
                               (hu - (o.y + r.bottom)) / P});
        }
        std::ifstream in(refs + "/" + step + ".lines.txt");
        std::vector<std::pair<double, double>> rows;
        for (double a, b; in >> a >> b;) rows.emplace_back(a, b);
        EXPECT_EQ(rows.size(), out.size()) << step;
        for (size_t k = 0; k < rows.size() && k < out.size(); ++k) {
            EXPECT_NEAR(out[k].top, rows[k].first, 1e-2) << step << " line " << k;
            EXPECT_NEAR(out[k].bottom, rows[k].second, 1e-2) << step << " line " << k;
        }
        return out;
    }
    void Scenario() {
        g_back = Fill(kBack);
        g_selection = Fill(kSelection);
        g_caret = Fill(kCaret);
        Panel();
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t style = k == 1 ? uint32_t(CTL_EDIT_KEEP_SELECTION) : 0u;
            boxes[k] = FrameCreate(panel, style, 10 + k, CtlEditProc, 0, nullptr);
            FrameAddHandler(boxes[k], EditSkin, 0);
            FrameSetRect(boxes[k], kBoxAt[k], kBox);
        }
        for (uint32_t k = 1; k < 3; ++k) FrameSendMessage(boxes[k], CTL_EDIT_SET_TEXT, uintptr_t(kLong.c_str()), 0);
        const uint32_t end = uint32_t(kLong.size());
        const CtlEditSelection all{end, fault == Fault::SelectionLost ? end : 0};
        FrameSendMessage(boxes[2], CTL_EDIT_SET_SELECTION, uintptr_t(&all), 0);
        FrameSetFocus(boxes[1]);
        for (int i = 0; i < 4; ++i) Tick();
        Shot("edit-start");
        FrameSetFocus(boxes[0]);
        KeyDown(87);
        Char(u'W');
        KeyUp(87);
        EXPECT_EQ(CtlEditGetTextLength(boxes[0]), 1u) << "the character did not reach the focused box";
        Tick();
        Shot("edit-typed");
    }
    // Boxes A, B and C with hints; B focused. C's hint is decoded only after
    // the first picture (the fault check decodes it before).
    void HintScenario() {
        g_back = Fill(kBack);
        g_selection = Fill(kSelection);
        g_caret = Fill(kCaret);
        Panel();
        for (uint32_t k = 0; k < 3; ++k) {
            boxes[k] = FrameCreate(panel, 0, 10 + k, CtlEditProc, 0, nullptr);
            FrameAddHandler(boxes[k], EditSkin, 0);
            FrameAddHandler(boxes[k], TextSpy, 0);
            FrameSetRect(boxes[k], kBoxAt[k], kBox);
            if (k == 2 && fault != Fault::HintEarly) TextStub::CompleteAll();
            FrameSendMessage(boxes[k], CTL_EDIT_SET_HINT, uintptr_t(Encoded(kHints[k])), 0);
        }
        if (fault == Fault::HintEarly) TextStub::CompleteAll();
        FrameSetFocus(boxes[1]);
        for (int i = 0; i < 4; ++i) Tick();
        const std::vector<FrameId> start{boxes[0], boxes[1]};
        Shot("hint-start", &start);
        if (fault == Fault::None) {
            EXPECT_EQ(Drawn()[boxes[0]].text, kHints[0]);
            EXPECT_EQ(Drawn()[boxes[1]].text, kHints[1]);
            EXPECT_EQ(Drawn()[boxes[2]].text, u"") << "a hint drawn before it is decoded";
        }
        TextStub::CompleteAll();
        FrameSetFocus(boxes[0]);
        // A character reaches the focus while its key is down.
        KeyDown(87);
        Char(u'W');
        KeyUp(87);
        Tick();
        const std::vector<FrameId> typed{boxes[1], boxes[2]};
        Shot("hint-typed", &typed);
        EXPECT_EQ(Drawn()[boxes[0]].text, u"W");
        EXPECT_EQ(Drawn()[boxes[1]].text, kHints[1]);
        EXPECT_EQ(Drawn()[boxes[2]].text, kHints[2]);
        EXPECT_EQ(CtlEditGetTextLength(boxes[1]), 0u) << "a hint is no text";
    }
    // Opens (message 24) or updates (22) box D's candidate list: a vertical
    // list of the page from `first`, `selected` chosen.
    void Candidates(uint32_t msg, uint32_t first, int32_t selected) {
        std::u16string& s = candStrings;
        s.clear();
        const uint32_t onPage = std::min(kCandPage, kCandTotal - first);
        for (uint32_t i = 0; i < onPage; ++i) {
            s.push_back(char16_t(u'a' + first + i));
            s.push_back(0);
        }
        const CtlImeCandUpdate u{1, kCandTotal, 1, selected, first, kCandPage, onPage, 0, s.data()};
        FrameDispatch(boxes[0], msg, reinterpret_cast<uintptr_t>(&u), 0);
    }
    std::u16string candStrings;
    // Box D focused, an input method on with its indicator, a composition
    // wider than the box, and its candidate list opened and paged.
    void CandScenario() {
        g_back = Fill(kBack);
        g_selection = Fill(kSelection);
        g_caret = Fill(kCaret);
        OsInputSetImeModule(imetest::RecordingIme());
        Panel();
        boxes[0] = FrameCreate(panel, CTL_EDIT_IME, 20, CtlEditProc, 0, nullptr);
        FrameAddHandler(boxes[0], EditSkin, 0);
        FrameSetRect(boxes[0], kImeBoxAt, kBox);
        FrameSetFocus(boxes[0]);
        const CtlEditImeMode mode{1, 1};
        FrameDispatch(boxes[0], 25, reinterpret_cast<uintptr_t>(&mode), 0);
        const std::u16string composed(30, u'W');
        const CtlEditRun run{0, uint32_t(composed.size()), 0};
        const CtlEditComposition c{uint32_t(composed.size()), uint32_t(composed.size()), 0, 1, 0, composed.c_str(),
                                   uint32_t(composed.size()), &run, 1};
        FrameDispatch(boxes[0], 29, reinterpret_cast<uintptr_t>(&c), 0);
        Candidates(24, 0, fault == Fault::NextCandidate ? 3 : 2);
        const FrameId cand = FrameGetChild(boxes[0], CTL_EDIT_CHILD_CAND);
        ASSERT_NE(cand, 0u);
        for (int i = 0; i < 4; ++i) Tick();
        Shot("cand-open");
        Candidates(22, 10, 11);
        Tick();
        Shot("cand-last");
        EXPECT_EQ(FrameGetChild(boxes[0], CTL_EDIT_CHILD_CAND), cand);
    }
    void Panel() {
        panel = Box("panel", 0, kPanel.left, kPanel.bottom, kPanel.right - kPanel.left, kPanel.top - kPanel.bottom);
        PaintSolid(panel, kPanelColour);
        ClearAndCaptureEachFrame(panel, real.get(), &picture);
    }
    const uint16_t* Encoded(const std::u16string& t) {
        texts.emplace_back(t.begin(), t.end());
        texts.back().push_back(0);
        return texts.back().data();
    }
    CtlListCellRecord TextCell(const std::u16string& t) {
        CtlListCellRecord r{};
        r.parts = CTL_LIST_PART_TEXT;
        r.text = Encoded(t);
        return r;
    }
    void ListScenario() {
        g_bar = Fill(kBar);
        icons = FrameImageListCreate(IMG_FMT_ARGB8888, 0, 0, 16, 16);
        ASSERT_NE(icons, nullptr);
        std::vector<uint32_t> cells;
        for (uint32_t rgb : kIcons) {
            cells.push_back(FrameImageListAllocCell(icons));
            HGrTexture t = SolidTexture(rgb);
            FrameImageListBlit(icons, cells.back(), t, 0, 0, 0, 0);
            HandleClose(t);
        }
        Panel();
        const float widths[1] = {0.5f};
        CtlListCellRecord headers[2] = {TextCell(u"Name"), TextCell(u"Level")};
        const CtlListCreate create{2, widths, headers};
        list = FrameCreate(panel, CTL_LIST_HEADER, 30, CtlListProc, reinterpret_cast<uintptr_t>(&create), nullptr);
        FrameAddHandler(list, ListSkin, 0);
        FrameSetRect(list, kListAt, kListSize);
        FrameSendMessage(list, CTL_LIST_MSG_SET_IMAGES, reinterpret_cast<uintptr_t>(icons), 0);
        for (uint32_t r = 0; r < 5; ++r) {
            CtlListCellRecord row[2] = {TextCell(u"Row " + std::u16string(1, char16_t(u'1' + r))), TextCell(u"")};
            row[0].parts |= CTL_LIST_PART_ICONS;
            row[0].iconCount = 1;
            row[0].icons = &cells[r];
            FrameSendMessage(list, CTL_LIST_MSG_ADD, reinterpret_cast<uintptr_t>(row), 0);
        }
        TextStub::CompleteAll();
        FrameSendMessage(list, CTL_LIST_MSG_SELECT, fault == Fault::NextRowSelected ? 3 : 2, 0);
        for (int i = 0; i < 4; ++i) Tick();
        Shot("list-start");
        // A click on the middle of row 4's empty second column.
        const FrameRect c = FrameGetClientRect(list);
        const FramePoint at{c.left + 300, c.top - kRow * 4 - kRow / 2};
        Move(at.x, at.y);
        Click(0, at.x, at.y);
        Move(300, 700);
        Tick();
        uintptr_t selected = 0;
        FrameSendMessage(list, CTL_LIST_MSG_GET_SELECTION, 0, reinterpret_cast<uintptr_t>(&selected));
        EXPECT_EQ(selected, 4u);
        Shot("list-clicked");
    }
    void ClickOn(FrameId frame) {
        const FrameRect r = FrameGetOuterRect(frame);
        const FramePoint at{(r.left + r.right) / 2, (r.bottom + r.top) / 2};
        Move(at.x, at.y);
        Click(0, at.x, at.y);
        Move(300, 740);
        Tick();
    }
    void DropScenario() {
        g_bar = Fill(kBar);
        g_backdrop = Fill(0x000000);
        g_panelLift = fault == Fault::PanelLifted ? 100 : 0;
        Panel();
        const FrameId low = Box("low", 0, 300, 10, 400, 60);
        PaintSolid(low, kPanelColour);
        FrameId drops[2] = {FrameCreate(panel, 0, 40, CtlDropListProc, 0, nullptr),
                            FrameCreate(low, 0, 41, CtlDropListProc, 0, nullptr)};
        FrameSetRect(drops[0], {20, 250}, {160, 20});
        FrameSetRect(drops[1], {20, 20}, {160, 20});
        for (FrameId d : drops) {
            FrameAddHandler(d, DropSkin, 0);
            for (uint32_t k = 0; k < 5; ++k)
                CtlDropListAddItem(d, Encoded(u"Item " + std::u16string(1, char16_t(u'1' + k))), k);
            FrameSendMessage(d, CTL_DROPLIST_MSG_SELECT, 2, 0);
        }
        TextStub::CompleteAll();
        for (int i = 0; i < 4; ++i) Tick();
        ClickOn(drops[0]);
        TextStub::CompleteAll();
        Tick();
        ASSERT_TRUE(CtlDropListIsOpen(drops[0]));
        Shot("drop-below");
        ClickOn(drops[0]);
        EXPECT_FALSE(CtlDropListIsOpen(drops[0]));
        ClickOn(drops[1]);
        TextStub::CompleteAll();
        Tick();
        ASSERT_TRUE(CtlDropListIsOpen(drops[1]));
        Shot("drop-above");
    }
};

class CtlEntryShotDx9 : public CtlEntryShot {
protected:
    CtlEntryShotDx9() { backend = DDI_BACKEND_DX9; }
};

// Run by CTest as Controls.EntryShot.* (see CMakeLists.txt), after the
// references are painted.
TEST_F(CtlEntryShot, CTEST_EditBoxesDrawEachStepsReference) { Scenario(); }
TEST_F(CtlEntryShotDx9, CTEST_EditBoxesDrawEachStepsReference) { Scenario(); }
TEST_F(CtlEntryShot, CTEST_AColumnListDrawsEachStepsReference) { ListScenario(); }
TEST_F(CtlEntryShotDx9, CTEST_AColumnListDrawsEachStepsReference) { ListScenario(); }
TEST_F(CtlEntryShot, CTEST_DropListsOpenBelowAndAboveAsEachStepsReference) { DropScenario(); }
TEST_F(CtlEntryShotDx9, CTEST_DropListsOpenBelowAndAboveAsEachStepsReference) { DropScenario(); }
TEST_F(CtlEntryShot, CTEST_HintsShowInEmptyBoxesAsEachStepsReference) { HintScenario(); }
TEST_F(CtlEntryShotDx9, CTEST_HintsShowInEmptyBoxesAsEachStepsReference) { HintScenario(); }
TEST_F(CtlEntryShot, CTEST_ACandidateWindowOpensUnderTheCaretAsEachStepsReference) { CandScenario(); }
TEST_F(CtlEntryShotDx9, CTEST_ACandidateWindowOpensUnderTheCaretAsEachStepsReference) { CandScenario(); }

// The comparison catches a selection that is not drawn: the text and the
// caret show where the selection colour belongs.
TEST_F(CtlEntryShot, CTEST_ALostSelectionDiffers) {
    fault = Fault::SelectionLost;
    Scenario();
    ASSERT_EQ(results.size(), 2u);
    for (const ShotResult& r : results) EXPECT_GT(r.wrong, 200u * 20 / 2);
}
// ... and the bar on the row below the chosen one: the empty second column
// of both rows is wrong (the icons cover the bar in the first), and the
// click puts it right.
TEST_F(CtlEntryShot, CTEST_TheWrongRowSelectedDiffers) {
    fault = Fault::NextRowSelected;
    ListScenario();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].wrong, 2u * 200 * 12);
    EXPECT_EQ(results[1].wrong, 0u);
}
// ... and a drop list's panel off its place: lifted 100 units, both panels
// lie above their boxes' tops, away from where the reference has them.
TEST_F(CtlEntryShot, CTEST_APanelOffItsPlaceDiffers) {
    fault = Fault::PanelLifted;
    DropScenario();
    ASSERT_EQ(results.size(), 2u);
    for (const ShotResult& r : results) EXPECT_GT(r.wrong, 144u * 60 / 2);
}

// ... and a hint drawn before its text is decoded: box C shows ink where
// the reference has its empty back; once decoded the pictures agree.
TEST_F(CtlEntryShot, CTEST_AHintShownEarlyDiffers) {
    fault = Fault::HintEarly;
    HintScenario();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_GT(results[0].wrong, 40u);
    EXPECT_EQ(results[1].wrong, 0u);
}
// ... and the candidate after the chosen one highlighted: both rows' ends
// are wrong on the first page; the last page puts it right.
TEST_F(CtlEntryShot, CTEST_TheWrongCandidateHighlightedDiffers) {
    fault = Fault::NextCandidate;
    CandScenario();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_GT(results[0].wrong, 2u * 12 * 12);
    EXPECT_EQ(results[1].wrong, 0u);
}

}  // namespace
