// The button, toggle, expand, page, view and slider skins on a started
// frame system: the check-mark cell of each state, the face image by
// variant and state, insets that move the label while pressed, minimum
// widths and metrics, the expand button toggling on the press, and what
// the page and view skins answer their controls, and the slider skin
// leaving the slider's own commands to it.
#include <string>
#include <vector>

#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/CtlSlider.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlPage.h"

using namespace skintest;

namespace {

// Puts skinned controls on a dialog frame, drives them with pointer events and value messages, and
// checks what they draw and answer. The path is the same in most tests: create a control, Tick so
// that it is laid out and drawn, move or press the pointer, Tick again, then read models, art,
// insets or measured size. The dialog frame and the list of notification codes it has received are
// shared by the fixture's helpers. Reading the codes also empties the list, so what a test sees
// depends on when it last asked.
class UiCtlBtnSkinTest : public SkinTest {
protected:
    FrameId dlg = 0;
    std::vector<std::string> notes;
    void SetUp() override {
        SkinTest::SetUp();
        dlg = Box("dlg", root, 0, 0, 600, 400);
        // Codes below FRAME_NOTIFY_FIRST_USER are left out of the list. Recorded or not, the
        // message still goes on through FrameCallNext, so listening does not change how the dialog
        // behaves.
        On(dlg, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->code >= FRAME_NOTIFY_FIRST_USER) notes.push_back(std::to_string(n->code));
            return FrameCallNext(r, w, l);
        });
    }
    // A skinned button at {x, 100}, 100 by 30, with handler flags on the skin.
    FrameId Button(FrameProc skin, uint32_t style, float x = 100, uint32_t flags = 0, const char16_t* label = u"Ok") {
        // The x position doubles as the child id. Buttons alive at the same time therefore take
        // different x values (100, 300, 450), and the loops that reuse 100 destroy their button
        // before making the next.
        const FrameId f = FrameCreate(dlg, style, uint32_t(x), skin, 0, nullptr);
        if (flags) FrameSetHandlerFlags(f, skin, int32_t(flags), 0x7FFFFFFF);
        FrameSetRect(f, {x, 100}, {100, 30});
        CtlBtnSetLiteral(f, label);
        return f;
    }
    // The middle of a frame, in the coordinates of the pointer events.
    static FramePoint Middle(FrameId f) {
        // The client rectangle lies inside the insets, so it shifts while a button is pressed. The
        // tests take the middle before pressing and keep using that point for the release.
        const FrameRect a = FrameGetClientRect(f);
        return {(a.left + a.right) / 2, (a.bottom + a.top) / 2};
    }
    std::vector<std::string> Notes() {
        std::vector<std::string> out;
        // The swap leaves the list empty, so a second call reports just what arrived since the
        // first.
        out.swap(notes);
        return out;
    }
};

using Lines = std::vector<std::string>;

// A disabled frame is not drawn by the content pass, so the inactive looks
// are checked on the skin's own choice; the active ones on the drawn frame.
TEST(UiCtlBtnSkin, InactiveButtonsChooseTheirCellsAndFaces) {
    // With the first argument false the second makes no difference: the third alone picks cell 4
    // or 5.
    EXPECT_EQ(UiCtlBtnCheckCell(false, false, true), 4u);
    EXPECT_EQ(UiCtlBtnCheckCell(false, true, true), 4u);
    EXPECT_EQ(UiCtlBtnCheckCell(false, false, false), 5u);
    EXPECT_EQ(UiCtlBtnCheckCell(false, true, false), 5u);
    // The flat flag gives an inactive image of its own, while the two default-button styles share
    // the ordinary inactive one, so being inactive outranks being the default.
    EXPECT_EQ(UiCtlBtnFaceArt(UI_BTN_FLAT, 0, false, true), uint32_t(UI_ART_BTN_FLAT_INACTIVE));
    EXPECT_EQ(UiCtlBtnFaceArt(0, CTL_BTN_KEYS_DEFAULT, false, false), uint32_t(UI_ART_BTN_INACTIVE));
    EXPECT_EQ(UiCtlBtnFaceArt(0, CTL_BTN_KEYS_DIALOG, false, true), uint32_t(UI_ART_BTN_INACTIVE));
}

TEST_F(UiCtlBtnSkinTest, TheCheckMarkCellOfEveryActiveState) {
    struct Case {
        bool     held, checked;
        uint32_t cell;
    };
    // The cell works out as held plus twice checked: held and checked gives 1 + 2 = 3.
    const Case cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 3}};
    for (const Case& c : cases) {
        const FrameId box = Button(UiCtlBtnProc, CTL_BTN_CHECKBOX);
        // This sets the control's value, which for a check box is its checked state. It comes
        // before the Tick so that the drawn mark already shows it.
        CtlSet71(box, c.checked);
        Tick();
        const FramePoint m = Middle(box);
        // The pointer rests on the box in the unheld cases too, so cells 0 and 2 also hold under
        // the pointer.
        Move(m.x, m.y);
        if (c.held) Down(0, m.x, m.y, 1);
        Tick();
        const std::string what = std::to_string(c.held) + std::to_string(c.checked);
        ASSERT_EQ(Models(box, 4).size(), 1u) << what;
        // The marks are drawn on layer 4. Six 21-unit cells take 126 of the image's 128 units
        // across, enough for the four active cells and the two inactive ones.
        EXPECT_EQ(CellOf(Models(box, 4)[0], 21, 21, 128, 32), c.cell) << what;
        // The mark is the 21 x 21 cell at the left, 18 x 18 units by the metrics.
        const FrameRect r = BoundsOf(Models(box, 4)[0]);
        EXPECT_NEAR(r.right - r.left, 18, 0.5) << what;
        // The release comes far away from the box and the pointer stays out there, so no button is
        // held or hovered when the next case begins.
        if (c.held) Up(0, 1000, 1000, 0);
        Move(1000, 1000);
        FrameDestroy(box);
        Tick();
    }
}

TEST_F(UiCtlBtnSkinTest, TheFaceImageOfActiveButtonsByVariantAndStateWithTheHighlightUnderThePointer) {
    struct Case {
        uint32_t              flags, style;
        bool                  checked, over;
        std::vector<uint32_t> layer0;
    };
    constexpr uint32_t F = CTL_BTN_NO_MARK;
    // The lists are compared in order, so the highlight has to come after the face. The second
    // case shows that a flat button keeps its flat face even with the default style.
    const Case cases[] = {
        {1, F | CTL_BTN_CHECKBOX, true, false, {UI_ART_BTN_FLAT_DOWN}},
        {1, F | CTL_BTN_KEYS_DEFAULT, false, false, {UI_ART_BTN_FLAT_NORMAL}},
        {0, F | CTL_BTN_CHECKBOX, true, false, {UI_ART_BTN_DOWN}},
        {0, F, false, false, {UI_ART_BTN_NORMAL}},
        {0, F | CTL_BTN_KEYS_DEFAULT | CTL_BTN_CHECKBOX, true, false, {UI_ART_BTN_DEFAULT_DOWN}},
        {0, F | CTL_BTN_KEYS_DIALOG, false, false, {UI_ART_BTN_DEFAULT_NORMAL}},
        {0, F, false, true, {UI_ART_BTN_NORMAL, UI_ART_BTN_HIGHLIGHT}},
        {1, F, false, true, {UI_ART_BTN_FLAT_NORMAL, UI_ART_BTN_HIGHLIGHT}},
        // No face without style 0x20000.
        {0, CTL_BTN_CHECKBOX, true, true, {}},
    };
    for (const Case& c : cases) {
        const FrameId b = Button(UiCtlBtnProc, c.style, 100, c.flags);
        CtlSet71(b, c.checked);
        Tick();
        const FramePoint m = Middle(b);
        // Both outcomes move the pointer, because the buttons all stand in the same place and one
        // left over from a hover case would light up the next.
        Move(c.over ? m.x : 1000, c.over ? m.y : 1000);
        Tick();
        EXPECT_EQ(ArtOn(b, 0), c.layer0) << "flags " << c.flags << " style " << c.style;
        FrameDestroy(b);
    }
}

TEST_F(UiCtlBtnSkinTest, InsetsMoveTheLabelWhilePressedAndHandlerFlag4GivesAtLeast120Units) {
    const FrameId normal = Button(UiCtlBtnProc, CTL_BTN_NO_MARK, 100, UI_BTN_MIN_120, u"Go");
    const FrameId flat = Button(UiCtlBtnProc, CTL_BTN_NO_MARK, 300, UI_BTN_FLAT | UI_BTN_MIN_100, u"Go");
    const FrameId plain = Button(UiCtlBtnProc, CTL_BTN_CHECKBOX, 450, 0, u"Go");
    Tick();
    EXPECT_GE(Query(normal).width, 120.0f);
    // The label is short, so the minimum decides the width: at least 100 here, and staying below
    // 120 shows that the other flag's minimum is not applied.
    EXPECT_GE(Query(flat).width, 100.0f);
    EXPECT_LT(Query(flat).width, 120.0f);
    ExpectRect(Insets(normal), {10, 11, 10, 9}, "normal");
    ExpectRect(Insets(flat), {6, 5, 8, 6}, "flat");
    ExpectRect(Insets(plain), {4, 4, 4, 4}, "the button's own without style 0x20000");

    const FrameRect before = FrameGetClientRect(normal);
    const FramePoint m = Middle(normal);
    Move(m.x, m.y);
    Down(0, m.x, m.y, 1);
    Tick();
    // The rectangle runs left, bottom, right, top. Left goes 10 to 11 and right 10 to 9, while
    // bottom goes 11 to 10 and top 9 to 10: the label shifts by one each way and keeps its size.
    ExpectRect(Insets(normal), {11, 10, 9, 10}, "normal pressed");
    const FrameRect held = FrameGetClientRect(normal);
    EXPECT_NEAR(held.left - before.left, 1, 0.01) << "the label moves right";
    EXPECT_NEAR(held.top - before.top, -1, 0.01) << "and down";
    EXPECT_NEAR(held.bottom - before.bottom, -1, 0.01);
    Up(0, m.x, m.y, 0);
    Tick();
    ExpectRect(FrameGetClientRect(normal), before, "released");
    // Nothing has emptied the list since the dialog was made, so this also shows that creating the
    // three buttons and pressing one sent no other code.
    EXPECT_EQ(Notes(), (Lines{"6"}));

    CtlSet71(flat, 1);
    // Checked moves the flat label down by one, bottom 5 to 4 and top 6 to 7, but not sideways.
    ExpectRect(Insets(flat), {6, 4, 8, 7}, "flat checked");
}

TEST_F(UiCtlBtnSkinTest, ACheckBoxMeasuresItsLabelWithTheSkinsMarkAndGap) {
    const FrameId box = Button(UiCtlBtnProc, CTL_BTN_CHECKBOX, 100, 0, u"Sound");
    const FrameId bare = Button(CtlBtnProc, CTL_BTN_CHECKBOX, 300, 0, u"Sound");
    Tick();
    const FrameSize skinned = Query(box), unskinned = Query(bare);
    // Both boxes have the same label and style, so the text width cancels out and leaves the
    // 18-unit mark and the 4-unit gap.
    EXPECT_NEAR(skinned.width - unskinned.width, 18 + 4, 0.01);
    EXPECT_GE(skinned.height, 18.0f);
}

TEST_F(UiCtlBtnSkinTest, TheExpandButtonTogglesOnThePressAndShowsItsCell) {
    const FrameId e = Button(UiCtlBtnExpandProc, 0);
    // The button was created with style 0, so the skin itself must have added both styles; the
    // press style makes it toggle before the release.
    EXPECT_EQ(FrameTestStyle(e, CTL_BTN_CHECKBOX | CTL_BTN_PRESS), CTL_BTN_CHECKBOX | CTL_BTN_PRESS);
    EXPECT_TRUE(FrameHasHandler(e, UiCtlBtnProc));
    Tick();
    ExpectRect(Insets(e), {0, 0, 0, 0}, "expand");
    ASSERT_EQ(Models(e, 0).size(), 1u);
    // The cell is hover plus twice checked: 0 at rest, 1 under the pointer, 3 once the press has
    // checked it, and 2 when the pointer leaves.
    EXPECT_EQ(CellOf(Models(e, 0)[0], 16, 16, 32, 32), 0u);
    EXPECT_TRUE(Models(e, 4).empty()) << "no check mark";
    const FramePoint m = Middle(e);
    Move(m.x, m.y);
    Tick();
    EXPECT_EQ(CellOf(Models(e, 0)[0], 16, 16, 32, 32), 1u);
    Down(0, m.x, m.y, 1);
    // Read before the next Tick, so both codes were sent while the press was being handled, 7
    // ahead of 6.
    EXPECT_EQ(Notes(), (Lines{"7", "6"})) << "on the press";
    Tick();
    EXPECT_EQ(CellOf(Models(e, 0)[0], 16, 16, 32, 32), 3u);
    Up(0, m.x, m.y, 0);
    EXPECT_TRUE(Notes().empty()) << "not again on the release";
    Move(1000, 1000);
    Tick();
    EXPECT_EQ(CellOf(Models(e, 0)[0], 16, 16, 32, 32), 2u);
}

TEST_F(UiCtlBtnSkinTest, TheToggleShowsItsMarkWhileCheckedAndMovesWhilePressed) {
    const FrameId t = Button(UiCtlToggleBtnProc, CTL_BTN_CHECKBOX);
    EXPECT_TRUE(FrameHasHandler(t, UiCtlBtnProc));
    Tick();
    EXPECT_TRUE(Models(t, 0).empty());
    EXPECT_TRUE(Models(t, 4).empty());
    ExpectRect(Insets(t), {10, 10, 10, 10}, "toggle");
    const FramePoint m = Middle(t);
    Move(m.x, m.y);
    Tick();
    EXPECT_EQ(ArtOn(t, 0), (std::vector<uint32_t>{UI_ART_TOGGLE_HOVER}));
    Down(0, m.x, m.y, 1);
    Tick();
    EXPECT_EQ(ArtOn(t, 0), (std::vector<uint32_t>{UI_ART_TOGGLE_DOWN}));
    // The pressed label moves two units right and two down, against one for the ordinary button.
    ExpectRect(Insets(t), {12, 8, 8, 12}, "toggle pressed");
    Up(0, m.x, m.y, 0);
    Tick();
    ASSERT_EQ(ArtOn(t, 4), (std::vector<uint32_t>{UI_ART_TOGGLE_MARK}));
    // The 32 x 32 cell at (32, 0) of the 64 x 64 image: the right half of the top.
    float u = 1, v = 1;
    // The smallest u and v give the cell's left top corner. It lies half a texel inside the cell,
    // 32.5 / 64 and 0.5 / 64, which keeps sampling off the neighbouring cell.
    for (const Vertex& x : VerticesOf(Models(t, 4)[0])) u = std::min(u, x.u), v = std::min(v, x.v);
    EXPECT_NEAR(u, 32.5 / 64, 1e-4);
    EXPECT_NEAR(v, 0.5 / 64, 1e-4);
    const FrameRect mark = BoundsOf(Models(t, 4)[0]);
    EXPECT_NEAR(mark.right - mark.left, 32, 0.5) << "metrics 32 x 32";
}

TEST_F(UiCtlBtnSkinTest, ThePageSkinsRecordAndItsTabsAndBodies) {
    const FrameId pages = FrameCreate(dlg, 0, 0, UiCtlPageSkinProc, 0, nullptr);
    EXPECT_TRUE(FrameHasHandler(pages, CtlPageProc));
    ExpectRect(Insets(pages), {0, 0, 0, 0}, "pages");
    CtlPageMetrics m{};
    // Both requests use the same record. The one-tab request goes first, while the record is still
    // zeroed, since the second fills in procedures and sizes.
    FrameSendMessage(pages, CTL_PAGE_MSG_METRICS, 1, reinterpret_cast<uintptr_t>(&m));
    EXPECT_EQ(m.pageProc, nullptr);
    EXPECT_EQ(m.tabProc, nullptr);
    EXPECT_EQ(m.stripLeft + m.tabGap + m.pageGap + m.rowHeight + m.minTabWidth, 0.0f) << "all zeros for one tab";
    FrameSendMessage(pages, CTL_PAGE_MSG_METRICS, 0, reinterpret_cast<uintptr_t>(&m));
    EXPECT_EQ(m.pageProc, UiCtlPageBodyProc);
    EXPECT_EQ(m.tabProc, UiCtlTabProc);
    EXPECT_EQ((std::vector<float>{m.stripLeft, m.tabGap, m.pageGap, m.rowHeight, m.minTabWidth}),
              (std::vector<float>{8, 0, -2, 26, 0}));

    // A tab: a button with the tab procedure pushed on it.
    const FrameId tab = FrameCreate(dlg, 0, 1, CtlBtnProc, 0, nullptr);
    FrameSetRect(tab, {100, 300}, {80, 26});
    // Added after creation, the tab procedure gets messages ahead of the button's own and can keep
    // the button from drawing its face.
    FrameAddHandler(tab, UiCtlTabProc, 0);
    CtlBtnSetLiteral(tab, u"Tab");
    Tick();
    ExpectRect(Insets(tab), {16, 2, 16, 14}, "tab");
    EXPECT_EQ(ArtOn(tab, 0), (std::vector<uint32_t>{UI_ART_TAB})) << "message 1 is swallowed: no plain face";
    CtlSet71(tab, 1);
    Tick();
    // Selection lifts the label by two, bottom 2 to 4 and top 14 to 12, where a press lowers one.
    ExpectRect(Insets(tab), {16, 4, 16, 12}, "selected tab");
    EXPECT_EQ(ArtOn(tab, 0), (std::vector<uint32_t>{UI_ART_TAB_SELECTED}));
    EXPECT_EQ(Models(tab, 6).size(), 1u) << "the label";

    const FrameId body = Box("body", dlg, 100, 100, 200, 150);
    FrameAddHandler(body, UiCtlPageBodyProc, 0);
    Tick();
    ExpectRect(Insets(body), {8, 8, 8, 12}, "body");
    EXPECT_EQ(ArtOn(body, 0), (std::vector<uint32_t>{UI_ART_PAGE_BODY}));
}

TEST_F(UiCtlBtnSkinTest, TheViewSkinNamesTheScrollSkinAndTheSliderSkinLeavesTheRangeToTheSlider) {
    const FrameId view = FrameCreate(dlg, CTL_VIEW_VBAR_RIGHT, 0, UiCtlViewSkinProc, 0, nullptr);
    EXPECT_TRUE(FrameHasHandler(view, CtlViewProc));
    FrameProc bar = nullptr;
    FrameSendMessage(view, CTL_VIEW_MSG_BAR_PROC, 0, reinterpret_cast<uintptr_t>(&bar));
    EXPECT_EQ(bar, UiCtlScrollSkinProc);

    // Message 70 is the slider's range: through the skin it reaches the
    // slider and the record stays as the owner wrote it.
    const FrameId slider = FrameCreate(dlg, 0, 1, UiCtlSliderSkinProc, 0, nullptr);
    EXPECT_TRUE(FrameHasHandler(slider, CtlSliderProc));
    const CtlSliderRange range{-5, 5};
    FrameSendMessage(slider, CTL_SLIDER_SET_RANGE, reinterpret_cast<uintptr_t>(&range), 0);
    EXPECT_EQ(range.minimum, -5);
    EXPECT_EQ(range.maximum, 5);
    // Widening through intptr_t keeps the sign, so the low 32 bits read back as -3.
    CtlSet71(slider, uintptr_t(intptr_t(-3)));
    EXPECT_EQ(int32_t(CtlGet72(slider)), -3);
}

}  // namespace
