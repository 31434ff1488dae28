// Pictures of edit boxes, a column list and drop lists on a headless device
// of either back end, in a look of solid quads: an empty box, a focused box
// whose long text is scrolled to the caret at its end, and a box with all of
// that text selected; then the empty box focused and a character typed into
// it. A column list with a header row, an icon on each row and a selected
// row, then another row selected by a click. A drop list opened by a click,
// its panel below it, then one near the screen's bottom whose panel opens
// above it. Each step's picture is compared with the reference painted by
// Tools/ctl-entry-shots from the scenes' definitions (the same reference for
// both back ends); where glyphs lie the reference leaves the pixels out.
#include <string>
#include <vector>

#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Img/ImgMem.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Engine/Frame/TextStub.h"

using namespace frtest;

namespace {

// The scene, as Tools/ctl-entry-shots defines it (UI units, y up, inside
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

class CtlEntryShot : public CycleTest, protected ShotKit {
protected:
    // Breaks the scene on purpose, to show that the comparison catches it.
    enum class Fault { None, SelectionLost, NextRowSelected, PanelLifted } fault = Fault::None;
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
        if (icons) HandleClose(icons);
        icons = nullptr;
        TextStub::Unbind();
        FrameFontsReset();
    }
    void Shot(const std::string& step) {
        SCOPED_TRACE(step + " on " + BackEndName(backend));
        picture.clear();
        Tick();
        ASSERT_FALSE(picture.empty()) << "no frame drawn";
        const ShotResult r = CompareShot(refs, step, 1024, 768, picture);
        results.push_back(r);
        if (fault != Fault::None) return;
        EXPECT_EQ(r.wrong, 0u) << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, 1024u * 768u * 9 / 10);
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
        Char(u'W');
        Tick();
        Shot("edit-typed");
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
TEST_F(CtlEntryShot, DISABLED_EditBoxesDrawEachStepsReference) { Scenario(); }
TEST_F(CtlEntryShotDx9, DISABLED_EditBoxesDrawEachStepsReference) { Scenario(); }
TEST_F(CtlEntryShot, DISABLED_AColumnListDrawsEachStepsReference) { ListScenario(); }
TEST_F(CtlEntryShotDx9, DISABLED_AColumnListDrawsEachStepsReference) { ListScenario(); }
TEST_F(CtlEntryShot, DISABLED_DropListsOpenBelowAndAboveAsEachStepsReference) { DropScenario(); }
TEST_F(CtlEntryShotDx9, DISABLED_DropListsOpenBelowAndAboveAsEachStepsReference) { DropScenario(); }

// The comparison catches a selection that is not drawn: the text and the
// caret show where the selection colour belongs.
TEST_F(CtlEntryShot, DISABLED_ALostSelectionDiffers) {
    fault = Fault::SelectionLost;
    Scenario();
    ASSERT_EQ(results.size(), 2u);
    for (const ShotResult& r : results) EXPECT_GT(r.wrong, 200u * 20 / 2);
}
// ... and the bar on the row below the chosen one: the empty second column
// of both rows is wrong (the icons cover the bar in the first), and the
// click puts it right.
TEST_F(CtlEntryShot, DISABLED_TheWrongRowSelectedDiffers) {
    fault = Fault::NextRowSelected;
    ListScenario();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].wrong, 2u * 200 * 12);
    EXPECT_EQ(results[1].wrong, 0u);
}
// ... and a drop list's panel off its place: lifted 100 units, both panels
// lie above their boxes' tops, away from where the reference has them.
TEST_F(CtlEntryShot, DISABLED_APanelOffItsPlaceDiffers) {
    fault = Fault::PanelLifted;
    DropScenario();
    ASSERT_EQ(results.size(), 2u);
    for (const ShotResult& r : results) EXPECT_GT(r.wrong, 144u * 60 / 2);
}

}  // namespace
