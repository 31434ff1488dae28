// The assist button: its image cell follows the newest-call and side
// flags together, only a label of one or two characters is drawn and only
// while the call is the newest, the flags answer their query, the size is
// fixed, and one image list serves all buttons.
#include <gtest/gtest.h>

#include "Engine/Controls/CtlBtn.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Ui/Party/PtAssistButton.h"

namespace {

class PtAssistButtonTest : public hudtest::HudTest {
protected:
    FrameId Button(uint32_t id) {
        const FrameId b = FrameCreate(root, 0, id, PtAssistButtonProc, 0, nullptr);
        FrameSetRect(b, {50, 50}, {32, 16});
        return b;
    }
    static uint32_t Side(FrameId b) {
        uint32_t side = 7;
        FrameSendMessage(b, PT_ASSIST_MSG_GET_SIDE, 0, reinterpret_cast<uintptr_t>(&side));
        return side;
    }
};

TEST_F(PtAssistButtonTest, TheCellFollowsTheNewestCallAndTheSide) {
    const FrameId b = Button(1);
    const struct {
        uint32_t newest, right, cell;
    } cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 1, 3}, {1, 0, 2}, {0, 0, 0}};
    for (const auto& c : cases) {
        FrameSendMessage(b, PT_ASSIST_MSG_SET_NEWEST, c.newest, 0);
        FrameSendMessage(b, PT_ASSIST_MSG_SET_SIDE, c.right, 0);
        EXPECT_EQ(PtAssistButtonCell(b), c.cell) << c.newest << c.right;
        EXPECT_EQ(Side(b), c.right);
    }
    // The client size the button asks for, inside the button's insets.
    const FrameSize s = FrameMeasure(b, {100, 100});
    const FrameRect in = FrameGetInsets(b);
    EXPECT_EQ(s.width - in.left - in.right, 32.0f);
    EXPECT_EQ(s.height - in.bottom - in.top, 16.0f);
}

TEST(PtAssistLabel, OnlyShortLabelsOfTheNewestCallAreDrawn) {
    const struct {
        uint32_t flags, count;
        bool     shown;
    } cases[] = {{1, 1, true}, {1, 2, true}, {3, 2, true}, {1, 3, false}, {1, 0, false}, {0, 1, false}, {2, 1, false}};
    for (const auto& c : cases) EXPECT_EQ(PtAssistLabelShown(c.flags, c.count), c.shown) << c.flags << " " << c.count;
}

TEST_F(PtAssistButtonTest, OneImageListServesEveryButtonAndTheDataHoldsIt) {
    EXPECT_EQ(PtAssistButtonImageList(), nullptr);
    Button(1);
    const HFrameImageList list = PtAssistButtonImageList();
    ASSERT_NE(list, nullptr);
    Button(2);
    EXPECT_EQ(PtAssistButtonImageList(), list);
    EXPECT_TRUE(GameDataImageIds().count(PT_ASSIST_FILE));
    EXPECT_TRUE(GameDataTexts().count(PT_ASSIST_TEXT_UNBOUND));
}

}  // namespace
