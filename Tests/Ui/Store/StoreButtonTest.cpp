// The store button: the image list of each style, the state cell (hover
// wins over the tabs' selected cell), activation by message and by the
// first mouse button, the label's colours, and the pulse that switches on
// once and off at once; the panel border's rectangle and insets, the hover
// highlight's rectangle and the notice box.
#include <gtest/gtest.h>

#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Tests/Ui/Store/StoreFrameTest.h"
#include "Ui/Store/StoreButton.h"
#include "Ui/Store/StoreDecoration.h"

using namespace frtest;

namespace {

// The style word may carry several kind bits, and the combined rows fix which one wins: 0x1000
// over 0x10000, that over 0x4000, that over 0x2000 and that over 0x8000. So 0x1000 | 0x10000 gives
// list 0, not 4, and a style with none of these bits, such as 0x20, falls back to list 0 as well.
TEST(StoreButtonLook, EachStyleHasItsListAndEachStateItsCell) {
    const std::pair<uint32_t, uint32_t> lists[] = {
        {0, 0}, {0x1000, 0}, {0x10000, 4}, {0x4000, 2}, {0x2000, 1}, {0x8000, 3},
        {0x1000 | 0x10000, 0}, {0x10000 | 0x4000, 4}, {0x4000 | 0x2000, 2}, {0x2000 | 0x8000, 1}, {0x20, 0},
    };
    for (auto [style, list] : lists) EXPECT_EQ(StoreButtonList(style), list) << std::hex << style;
    struct Case {
        uint32_t style;
        bool     visible, hovered, selected;
        uint32_t cell;
    };
    // Cell 1 needs a button that is both visible and hovered; a hidden one ignores the pointer, so
    // 0x1000 hidden, hovered and selected gives 2. Cell 2 is reached with styles 0x1000 and
    // 0x10000, while 0x4000 stays at 0 when selected.
    const Case cells[] = {
        {0x1000, true, false, true, 2},  {0x1000, true, true, true, 1},   {0x10000, true, false, true, 2},
        {0x4000, true, false, true, 0},  {0x4000, true, true, false, 1},  {0x1000, false, true, true, 2},
        {0x2000, false, true, false, 0}, {0x1000, true, false, false, 0},
    };
    for (const Case& c : cells)
        EXPECT_EQ(StoreButtonCell(c.style, c.visible, c.hovered, c.selected), c.cell)
            << std::hex << c.style << " " << c.visible << c.hovered << c.selected;
}

// Puts a button under a parent that records the user notices it receives, so a test can compare
// the whole sequence of codes in `told`.
class StoreButtonTest : public storetest::StoreFrameTest {
protected:
    std::vector<uint32_t> told;
    FrameId               parent = 0;
    void SetUp() override {
        StoreFrameTest::SetUp();
        parent = FrameCreate(root, 0, 9, Proc<1>, 0, u"Parent");
        FrameSetRect(parent, FramePoint{0, 0}, FrameSize{400, 300});
        // The handler passes the message on after recording it, so listening does not cut off the
        // parent's other handlers. Codes below FRAME_NOTIFY_FIRST_USER are left out, or they would
        // upset the exact comparisons with `told`.
        On(parent, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->code >= FRAME_NOTIFY_FIRST_USER) told.push_back(n->code);
            return FrameCallNext(r, w, l);
        });
    }
    // The label's encoded text travels in the creation parameter. The tick at the end lets the new
    // frame and its rectangle take effect before a test reads any state.
    FrameId Make(uint32_t style) {
        const FrameId b =
            FrameCreate(parent, style, 1, StoreButtonProc, reinterpret_cast<uintptr_t>(TextEncodeId(41000)), u"Btn");
        EXPECT_NE(b, 0u);
        FrameSetRect(b, FramePoint{10, 10}, FrameSize{160, 32});
        Tick();
        return b;
    }
    // The button fills the caller's record through the message's last parameter. The record starts
    // zeroed, so a field the button does not write reads as 0.
    static StoreButtonState State(FrameId b) {
        StoreButtonState s{};
        FrameSendMessage(b, STORE_BUTTON_MSG_GET_STATE, 0, reinterpret_cast<uintptr_t>(&s));
        return s;
    }
};

TEST_F(StoreButtonTest, ActivationSelectsNotifiesAndOnlyTheFirstButtonPresses) {
    const FrameId tab = Make(STORE_BUTTON_STYLE_TAB);
    EXPECT_EQ(State(tab).cell, 0u);
    FrameSendMessage(tab, STORE_BUTTON_MSG_ACTIVATE, 0, 0);
    EXPECT_EQ(told, std::vector<uint32_t>{6});
    EXPECT_EQ(State(tab).selected, 1u);
    EXPECT_EQ(State(tab).cell, 2u);
    // A tab does not deselect itself when pressed again; the owner has to send SELECT with 0.
    FrameSendMessage(tab, STORE_BUTTON_MSG_SELECT, 0, 0);
    EXPECT_EQ(State(tab).cell, 0u);
    FrameMouseRecord right{};
    right.button = 1;
    FrameDispatch(tab, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&right), 0);
    EXPECT_EQ(told.size(), 1u);
    // A zeroed record means button 0, the first button, which is why nothing is set here while the
    // other record needs button 1.
    FrameMouseRecord left{};
    FrameDispatch(tab, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&left), 0);
    EXPECT_EQ(told, (std::vector<uint32_t>{6, 6}));
    // Other user messages are ignored.
    EXPECT_EQ(FrameSendMessage(tab, 88, 1, 2), 0u);
}

// The colour follows the frame's shown state. Each change is followed by a tick before it is read.
TEST_F(StoreButtonTest, TheLabelIsGreyWhileHiddenAndLightOtherwise) {
    const FrameId b = Make(STORE_BUTTON_STYLE_NEXT);
    EXPECT_EQ(State(b).labelColour, uint32_t(STORE_BUTTON_COLOUR_NORMAL));
    FrameShow(b, false);
    Tick();
    EXPECT_EQ(State(b).labelColour, uint32_t(STORE_BUTTON_COLOUR_HIDDEN));
    FrameShow(b, true);
    Tick();
    EXPECT_EQ(State(b).labelColour, uint32_t(STORE_BUTTON_COLOUR_NORMAL));
}

TEST_F(StoreButtonTest, ThePulseGlowsBackAndForthAndSwitchesOnOnce) {
    const FrameId b = Make(STORE_BUTTON_STYLE_PREV);
    FrameSendMessage(b, STORE_BUTTON_MSG_PULSE, 1, 0);
    for (int i = 0; i < 10; ++i) Tick();
    const float rising = State(b).glow;
    EXPECT_GT(rising, 0.0f);
    FrameSendMessage(b, STORE_BUTTON_MSG_PULSE, 1, 0);  // unchanged: the glow goes on
    EXPECT_EQ(State(b).glow, rising);
    // Up past 0.9, then back below 0.1, then up again.
    float highest = 0, lowestAfter = 1;
    for (int i = 0; i < 120; ++i) {
        Tick();
        const float g = State(b).glow;
        highest = std::max(highest, g);
        if (highest > 0.9f) lowestAfter = std::min(lowestAfter, g);
    }
    EXPECT_GT(highest, 0.9f);
    EXPECT_LT(lowestAfter, 0.1f);
    FrameSendMessage(b, STORE_BUTTON_MSG_PULSE, 0, 0);
    EXPECT_EQ(State(b).pulse, 0u);
    // Switching off freezes the glow at its present value instead of returning it to 0, so the
    // value read here must still hold after five more ticks.
    const float stopped = State(b).glow;
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(State(b).glow, stopped);
}

}  // namespace

namespace {

TEST(StoreDecorationLook, TheBordersStandAroundTheContent) {
    // FrameRect is given as left, bottom, right, top. The panel reaches out by 13, 26, 11 and 16,
    // so left is 10 - 13 = -3 and top is 220 + 16 = 236; the hover rectangle reaches out by 4 on
    // every side.
    const FrameRect content{10, 20, 110, 220};
    const FrameRect panel = StoreDecorationRect(content), hover = StoreHoverRect(content);
    EXPECT_EQ(panel.left, -3.0f);
    EXPECT_EQ(panel.bottom, -6.0f);
    EXPECT_EQ(panel.right, 121.0f);
    EXPECT_EQ(panel.top, 236.0f);
    EXPECT_EQ(hover.left, 6.0f);
    EXPECT_EQ(hover.bottom, 16.0f);
    EXPECT_EQ(hover.right, 114.0f);
    EXPECT_EQ(hover.top, 224.0f);
}

TEST_F(StoreButtonTest, ThePanelAnswersItsInsetsAndTheNoticeBoxItsTextAndSize) {
    const FrameId page = FrameCreate(parent, 0, 2, Proc<2>, 0, u"Page");
    FrameAddHandler(page, StoreFrameDecoration, 1);
    float insets[4] = {};
    FrameDispatch(page, FRAME_MSG_INSETS_QUERY, reinterpret_cast<uintptr_t>(insets), 0);
    for (float i : insets) EXPECT_EQ(i, 5.0f);
    // The creation parameter points to a flag: 0 picks text 88096, and any other value picks
    // 80522, which 7 checks beside 1.
    for (uint32_t first : {0u, 1u, 7u}) {
        SCOPED_TRACE(first);
        const FrameId box = FrameCreate(parent, 0, 3, StoreNoticeBoxProc, reinterpret_cast<uintptr_t>(&first), u"Box");
        Array<char16_t> source(8);
        CtlTextGetSource(FrameGetChild(box, STORE_NOTICE_TEXT), &source);
        const TextWord* want = TextEncodeId(first ? 80522 : 88096);
        std::u16string  w;
        for (; *want; ++want) w.push_back(char16_t(*want));
        // Only the leading part is compared, so whatever the control keeps after the encoded words
        // does not matter.
        EXPECT_EQ(std::u16string(source.data, source.count).substr(0, w.size()), w);
        float answer[2] = {};
        FrameSizeQuery q{500, 500, answer};
        FrameDispatch(box, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
        EXPECT_EQ(answer[0], 128.0f);
        EXPECT_EQ(answer[1], 128.0f);
        // The box uses child id 3 in every round, so it has to go before the next one is created.
        FrameDestroy(box);
    }
}

}  // namespace
