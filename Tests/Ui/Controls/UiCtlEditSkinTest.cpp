// The skins of edit boxes, drop lists, lists, scroll bars and the input
// method's windows: what they install beneath them, the answers they give
// their controls (insets, metrics, part procedures), the input-method
// indicator's cells, the arrows' cells and the candidate lines' colours.
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlIme.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlTextSelectable.h"
#include "Shell/Text.h"
#include "Tests/Ui/Controls/IconControlsHarness.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlTip.h"

using namespace icontest;

namespace {

// Checks the control skins in two ways. The plain tests call the pure functions that pick cells
// and colours and need no frames. The fixture tests create a frame with a skin's procedure alone,
// check which handlers ended up stacked on it, then send the queries a control would send and read
// the record the skin filled in. The records start out zero or null, so an expected non-zero value
// can only come from the skin's answer.
class UiCtlEditSkinTest : public IconTest {};

TEST(UiCtlEditSkin, TheIndicatorCellFollowsModeAndStatus) {
    struct Case {
        uint32_t mode, status;
        // Cell 0 is a real cell, as mode 2 with status 0 shows, so "nothing shown" needs the
        // separate value -1.
        int32_t  cell;
    } const kCases[] = {
        {3, 0x00020000, 17}, {2, 5, 2}, {2, 0x00030000, 7}, {2, 0, 0}, {1, 0, 0}, {1, 9, 1}, {4, 1, 4},
        {5, 1, -1},          {0, 1, -1}, {5, 0x20000, -1},
        {1, 0x20000, -1},  // such a status comes only with modes 2 and 3: nothing shown
    };
    // The failure text prints both numbers in decimal, so status 0x20000 reads as 131072.
    for (const Case& c : kCases) EXPECT_EQ(UiCtlEditImeCell(c.mode, c.status), c.cell) << c.mode << " " << c.status;
}

TEST(UiCtlEditSkin, ArrowsAndCandidateLinesTakeTheirCellsAndColours) {
    EXPECT_EQ(UiCtlScrollArrowCell(CTL_SCROLL_ELEM_INC_ARROW, 1), 3u);
    // The same second argument, 2, gives cell 1 for this arrow and cell 2 for the other, so the
    // cell depends on the pair and not on either argument alone.
    EXPECT_EQ(UiCtlScrollArrowCell(CTL_SCROLL_ELEM_INC_ARROW, 2), 1u);
    EXPECT_EQ(UiCtlScrollArrowCell(CTL_SCROLL_ELEM_DEC_ARROW, 2), 2u);
    EXPECT_EQ(UiCtlScrollArrowCell(CTL_SCROLL_ELEM_DEC_ARROW, 0), 0u);
    // The arguments are active, then selected. Selection changes the colour only while the line is
    // active.
    EXPECT_EQ(UiCtlImeCandTextColour(true, false), 0xFFF0F0F0u);
    EXPECT_EQ(UiCtlImeCandTextColour(true, true), 0xFFFFEAB8u);
    EXPECT_EQ(UiCtlImeCandTextColour(false, true), 0xFFA0A0A0u) << "an inactive line is grey even when selected";
}

TEST_F(UiCtlEditSkinTest, TheEditBoxStacksItsSkinWhichAnswersTheBoxsQuestions) {
    const FrameId edit = FrameCreate(root, 0, 1, UiCtlEditBoxProc, 0, nullptr);
    ASSERT_TRUE(FrameHasHandler(edit, UiCtlEditSkinProc));
    ASSERT_TRUE(FrameHasHandler(edit, CtlEditProc));
    const FrameRect in = Insets(edit);
    EXPECT_EQ(in.left, 6);
    EXPECT_EQ(in.bottom, 3);
    EXPECT_EQ(in.right, 6);
    EXPECT_EQ(in.top, 3);
    CtlEditChildProcs procs{nullptr, nullptr, nullptr};
    // The edit box queries carry the record in the first message argument; the drop list, list and
    // scroll bar queries below carry it in the second, with 0 in the first.
    FrameSendMessage(edit, CTL_EDIT_CHILD_PROCS, reinterpret_cast<uintptr_t>(&procs), 0);
    EXPECT_EQ(procs.candidates, UiCtlImeCandSkinProc);
    EXPECT_EQ(procs.reading, UiCtlImeReadingSkinProc);
    EXPECT_EQ(procs.scrollBar, UiCtlScrollSkinProc);
    CtlEditCapsTip tip{0, nullptr};
    FrameSendMessage(edit, CTL_EDIT_CAPS_TIP, reinterpret_cast<uintptr_t>(&tip), 0);
    EXPECT_EQ(tip.extraProc, UiCtlTipProc);
    // The tip's user data is encoded text, so it is compared word by word with a fresh encoding of
    // text 42 and not by address.
    EXPECT_EQ(Words(reinterpret_cast<const uint16_t*>(tip.userData)), Words(TextEncodeId(42)));
    // A query without a record must end the process. The death test runs the send in a child
    // process, so this one carries on.
    EXPECT_DEATH(FrameSendMessage(edit, CTL_EDIT_CHILD_PROCS, 0, 0), "");
}

TEST_F(UiCtlEditSkinTest, DropListsListsAndBarsGetTheirRecords) {
    const FrameId drop = FrameCreate(root, 0, 1, UiCtlDropListSkinProc, 0, nullptr);
    EXPECT_TRUE(FrameHasHandler(drop, CtlDropListProc));
    const FrameRect in = Insets(drop);
    EXPECT_EQ(in.left, 14);
    EXPECT_EQ(in.bottom, 9);
    EXPECT_EQ(in.right, 36);
    EXPECT_EQ(in.top, 11);
    CtlDropListPanel panel{};
    FrameSendMessage(drop, CTL_DROPLIST_MSG_PANEL, 0, reinterpret_cast<uintptr_t>(&panel));
    EXPECT_EQ(panel.proc, UiCtlListItemSkinProc);
    EXPECT_EQ(panel.left, 4.0f);
    EXPECT_EQ(panel.widen, -4.0f);
    EXPECT_EQ(panel.below, 5.0f);
    EXPECT_EQ(panel.above, -5.0f);
    // The drop-down body is a skinned list with insets of its own.
    const FrameId body = FrameCreate(root, 0, 2, UiCtlListItemSkinProc, 0, nullptr);
    // This is the procedure the drop list named for its panel above, so both handlers must be
    // found on a frame created from it alone.
    EXPECT_TRUE(FrameHasHandler(body, UiCtlListSkinProc));
    EXPECT_TRUE(FrameHasHandler(body, CtlListProc));
    const FrameRect bodyIn = Insets(body);
    EXPECT_EQ(bodyIn.left, 4);
    EXPECT_EQ(bodyIn.top, 2);
    CtlListMetrics m{};
    FrameSendMessage(body, CTL_LIST_MSG_METRICS, 0, reinterpret_cast<uintptr_t>(&m));
    EXPECT_EQ(m.barProc, UiCtlScrollSkinProc);
    EXPECT_EQ(m.left, 4.0f);
    EXPECT_EQ(m.bottom, 2.0f);
    EXPECT_EQ(m.rowGap, 2.0f);
    const FrameId bar = FrameCreate(root, 0, 3, UiCtlScrollSkinProc, 0, nullptr);
    CtlScrollMetrics s{};
    // The bar is created from the same procedure that the edit box and the list hand out for their
    // scroll bars, so these sizes hold for both.
    FrameSendMessage(bar, CTL_SCROLL_MSG_METRICS, 0, reinterpret_cast<uintptr_t>(&s));
    EXPECT_EQ(s.thickness, 16);
    EXPECT_EQ(s.arrowLength, 16);
}

TEST_F(UiCtlEditSkinTest, TheCandidateWindowBuildsItsPartsFromTheSkins) {
    const FrameId cand = FrameCreate(root, 0, 1, UiCtlImeCandSkinProc, 0, nullptr);
    ASSERT_TRUE(FrameHasHandler(cand, CtlImeCandProc));
    CtlImeCandProcs p{};
    FrameSendMessage(cand, CTL_IME_CAND_PROCS, reinterpret_cast<uintptr_t>(&p), 0);
    EXPECT_EQ(p.next, UiCtlImeCandNextProc);
    EXPECT_EQ(p.prev, UiCtlImeCandPrevProc);
    EXPECT_EQ(p.row, UiCtlImeCandEntryProc);
    EXPECT_EQ(p.scroll, UiCtlScrollSkinProc);
    EXPECT_EQ(p.counter, UiCtlImeCandLabelProc);
    EXPECT_EQ(p.gapScroll, 3.0f);
    EXPECT_EQ(p.labelWidthList, 24.0f);
    // No candidates have been sent yet: the parts exist as soon as the window is created.
    const FrameId next = FrameGetChild(cand, CTL_IME_CAND_NEXT);
    ASSERT_NE(next, 0u);
    EXPECT_TRUE(FrameHasHandler(next, UiCtlImeCandNextProc));
    EXPECT_TRUE(FrameHasHandler(next, CtlBtnProc)) << "over the toggle skin and the button";
    EXPECT_TRUE(FrameHasHandler(FrameGetChild(cand, CTL_IME_CAND_ROW0), CtlTextSelectableProc));
    const FrameRect up = Insets(next);
    EXPECT_EQ(up.left, 4);
    EXPECT_EQ(up.top, 4);
    // Pressed, the content moves 2 right and 2 down.
    FrameSetRect(cand, {100, 100}, {300, 40});
    FrameSetRect(next, {0, 0}, {30, 30});
    // The test places, shows and enables the button itself, because a press has to land on it
    // without any page of candidates.
    FrameShow(next, true);
    FrameEnable(next, true);
    Tick();
    const FrameRect r = FrameGetOuterRect(next);
    const float     px = FrameGetPixelSize();
    // The outer rectangle's centre is divided by the pixel size to give the coordinates that the
    // pointer helper takes.
    Down(0, (r.left + r.right) / 2 / px, (r.bottom + r.top) / 2 / px, 1);
    // Stops here if the press missed, since the insets below would then be those of a button that
    // is up.
    ASSERT_NE(CtlGet73(next), 0u) << "pressed";
    const FrameRect down = Insets(next);
    // From 4, left and top grow by 2 to 6, while right and bottom are 2. Each opposite pair still
    // adds up to 8, so the content moves without changing size.
    EXPECT_EQ(down.left, 6);
    EXPECT_EQ(down.bottom, 2);
    EXPECT_EQ(down.right, 2);
    EXPECT_EQ(down.top, 6);
    // Releases at the point of the press, so the button is not left held when the test ends.
    Up(0, (r.left + r.right) / 2 / px, (r.bottom + r.top) / 2 / px, 0);
}

}  // namespace
