// The character-select notice panel on a started frame system: the texts a
// flags word chooses, the size it asks for, where its children go, and the
// clicks it passes to its parent.
#include <gtest/gtest.h>

#include <vector>

#include "Client/Net/GcAccount.h"
#include "Engine/Controls/CtlText.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiChNoticePanel.h"

using namespace skintest;

namespace {

// Rows with two bits fix the precedence: 0x20 | 0x8 expects 90032, though 0x8 alone expects 88095,
// so 0x20 is tested ahead of 0x8. The feature bit 0x20000 changes the title for 0x100 | 0x80
// (92305 becomes 92301) but not for 0x100 alone.
TEST(UiChNoticeTexts, TheFirstMatchingFlagChoosesBothTexts) {
    struct Case {
        uint32_t flags;
        uint64_t features;
        uint32_t title, second;
    } cases[] = {
        {0x4 | 0x20, 0, 78771, 78769},    {0x20 | 0x8, 0, 90032, 1},       {0x8, 0, 88095, 1},
        {0x40, 0, 92292, 1},              {0x40000 | 0x80, 0, 97696, 1},   {0x100 | 0x80, 0, 92305, 1},
        {0x100 | 0x80, 0x20000, 92301, 1}, {0x80000, 0, 97847, 1},         {0x100, 0x20000, 92305, 1},
        {0x200, 0, 93070, 1},             {0x800, 0, 94065, 88094},        {0x1000, 0, 1, 88094},
        {0x2000, 0, 88093, 88094},        {0x8000, 0, 94707, 94706},       {0x10000, 0, 94707, 94706},
        {0x20000, 0, 96311, 1},           {0x1, 0, 0, 0},                  {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // No row expects 9, so an output that is left unwritten fails even in the rows that expect
        // 0.
        uint32_t title = 9, second = 9;
        UiChNoticeTexts(c.flags, c.features, &title, &second);
        EXPECT_EQ(c.title, title);
        EXPECT_EQ(c.second, second);
    }
}

class NoticePanel : public SkinTest {
protected:
    FrameId owner = 0, panel = 0;
    std::vector<uint32_t> notes;
    void SetUp() override {
        SkinTest::SetUp();
        GcAccountSetMasks(0, 0, 0);
        owner = Box("owner", root, 0, 0, 800, 600);
        // Records codes only when the sender is the panel. The member is still 0 while FrameCreate
        // runs, so the filter takes effect once the new id is stored.
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord*, uintptr_t w, uintptr_t) {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->frame == panel) notes.push_back(n->code);
            return 0u;
        });
        panel = FrameCreate(owner, 0, 1, UiChNoticePanelProc, 0, nullptr);
        FrameSetRect(panel, {10, 10}, {256, 256});
    }
    FrameSize Asked() {
        // Starts at zero, so a query that writes no answer reads as width 0, which the check
        // before any flags relies on.
        float answer[2] = {0, 0};
        FrameSizeQuery q{1000, 1000, answer};
        FrameDispatch(panel, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
        return {answer[0], answer[1]};
    }
};

TEST_F(NoticePanel, ItAsksForItsWidthOnceItHasFlags) {
    EXPECT_EQ(0.0f, Asked().width);  // no flags yet
    struct Case {
        uint32_t flags;
        float    width, height;
    } cases[] = {{0x20, 244, 256}, {0x1, 216, 256}, {0x4, 512, 256}};  // code 100: 256 - 2 x 20
    // One panel takes the flags in turn, so each row also shows that new flags replace the size
    // the previous ones asked for.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        FrameSendMessage(panel, UI_CH_NOTICE_SET_FLAGS, c.flags, 0);
        const FrameSize s = Asked();
        EXPECT_EQ(c.width, s.width);
        EXPECT_EQ(c.height, s.height);
    }
}

TEST_F(NoticePanel, FlagsSetTheTextsAndThePlacementKeepsTheButtonBelowThem) {
    FrameSendMessage(panel, UI_CH_NOTICE_SET_FLAGS, 0x800, 0);
    TextStub::CompleteAll();
    Array<char16_t> source(16);
    CtlTextGetSource(FrameGetChild(panel, 1), &source);
    EXPECT_NE(0u, source.count);
    // The geometry is read after a tick, so that the placement of the new texts has had its turn.
    Tick();
    FramePoint pos[3];
    FrameSize  size[3], parent;
    uint32_t   anchors = 0;
    for (uint32_t i = 0; i < 3; ++i) FrameGetGeometry(FrameGetChild(panel, i), &pos[i], &size[i], &parent, &anchors);
    // Inside the panel's 15-unit margins, the texts above the button.
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_GE(pos[i].x, 15.0f) << i;
        EXPECT_GE(pos[i].y, 15.0f) << i;
        EXPECT_LE(pos[i].y + size[i].height, 256.0f - 15.0f) << i;
    }
    // Child 0 is the button and y grows upwards here, so a text is above it when its y is at least
    // the button's y plus its height. The order of the two texts between themselves is not
    // checked.
    EXPECT_GE(pos[1].y, pos[0].y + size[0].height);
    EXPECT_GE(pos[2].y, pos[0].y + size[0].height);
}

TEST_F(NoticePanel, AClickOnThePanelOrItsButtonTellsTheParent) {
    // The records differ only in their first and sixth fields. Of the four inputs below, the left
    // press and the button's code 6 should each reach the parent as 6; the right press and code 7
    // should add nothing.
    FrameMouseRecord left{0, 0, 5, 5, 1, 1, 0}, right{1, 0, 5, 5, 1, 2, 0};
    FrameDispatch(panel, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&right), 0);
    FrameDispatch(panel, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&left), 0);
    FrameNotifyParent(FrameGetChild(panel, 0), 6, 0, 0);
    FrameNotifyParent(FrameGetChild(panel, 0), 7, 0, 0);
    EXPECT_EQ((std::vector<uint32_t>{6, 6}), notes);
}

}  // namespace
