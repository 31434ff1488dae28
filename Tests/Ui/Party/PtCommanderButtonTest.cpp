// The commander button: one pair of image lists for all buttons, from the
// first button's set-up to the frame system's last frame; the face follows
// the toggle state the rows set; the size is fixed; a click tells the row.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Ui/Party/PtCommanderButton.h"

namespace {

using namespace frtest;

std::vector<uint32_t>& Codes() {
    static std::vector<uint32_t> codes;
    return codes;
}
uint32_t RowProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_NOTIFY && w) Codes().push_back(reinterpret_cast<const FrameNotifyRecord*>(w)->code);
    return FrameCallNext(rec, w, l);
}

class PtCommanderButtonTest : public hudtest::HudTest {
protected:
    FrameId row = 0;
    void SetUp() override {
        HudTest::SetUp();
        Codes().clear();
        row = FrameCreate(root, 0, 7, RowProc, 0, nullptr);
        FrameSetRect(row, {0, 0}, {400, 300});
    }
    FrameId Button(uint32_t id, float x, float y) {
        const FrameId b = FrameCreate(row, 0x300, id, PtCommanderButtonProc, 0, nullptr);
        FrameSetRect(b, {x, y}, {20, 20});
        return b;
    }
};

TEST_F(PtCommanderButtonTest, AllButtonsShareOnePairOfImageListsUntilTheLastFrameGoes) {
    EXPECT_EQ(PtCommanderButtonFaceList(), nullptr);
    const FrameId a = Button(1, 10, 10);
    const HFrameImageList face = PtCommanderButtonFaceList(), hover = PtCommanderButtonHoverList();
    ASSERT_NE(face, nullptr);
    ASSERT_NE(hover, nullptr);
    EXPECT_EQ(FrameImageListGetCellSize(face).width, 20.0f);
    EXPECT_EQ(FrameImageListGetCellSize(hover).width, 32.0f);
    const FrameId b = Button(2, 40, 10);
    EXPECT_EQ(PtCommanderButtonFaceList(), face);  // a second button makes none of its own
    FrameDestroy(a);
    FrameDestroy(b);
    Tick();
    EXPECT_EQ(PtCommanderButtonFaceList(), face);  // other frames live on
    // A new session's first button makes the lists again without tripping
    // over the old ones.
    HudTest::TearDown();
    EXPECT_EQ(PtCommanderButtonFaceList(), nullptr);
    EXPECT_EQ(PtCommanderButtonHoverList(), nullptr);
    HudTest::SetUp();
    row = FrameCreate(root, 0, 7, RowProc, 0, nullptr);
    Button(1, 10, 10);
    EXPECT_NE(PtCommanderButtonFaceList(), nullptr);
}

TEST_F(PtCommanderButtonTest, TheFaceFollowsTheToggleTheRowSetsAndTheSizeIsFixed) {
    const FrameId b = Button(1, 10, 10);
    Tick();
    Codes().clear();
    EXPECT_EQ(PtCommanderButtonFaceCell(b), 0u);
    FrameSendMessage(b, CTL_BTN_SET_CHECKED, 1, 0);
    EXPECT_EQ(PtCommanderButtonFaceCell(b), 1u);
    FrameSendMessage(b, CTL_BTN_SET_CHECKED, 0, 0);
    EXPECT_EQ(PtCommanderButtonFaceCell(b), 0u);
    const FrameSize s = FrameMeasure(b, {100, 100});
    EXPECT_EQ(s.width, 20.0f);
    EXPECT_EQ(s.height, 20.0f);
    EXPECT_TRUE(Codes().empty());  // setting the state tells the row nothing
}

TEST_F(PtCommanderButtonTest, AClickTellsTheRowAndTogglesTheButton) {
    const FrameId b = Button(1, 100, 100);
    Tick();
    const FrameRect r = FrameGetOuterRect(b);
    const float x = (r.left + r.right) / 2, y = (r.bottom + r.top) / 2;
    Codes().clear();
    Move(x, y);
    Tick();
    Click(0, x, y);
    Tick();
    EXPECT_NE(std::find(Codes().begin(), Codes().end(), 7u), Codes().end());
    EXPECT_EQ(PtCommanderButtonFaceCell(b), 1u);
}

}  // namespace

namespace {
TEST(PtCommanderButtonData, TheGameDataHoldsTheButtonsImagesAndLabelText) {
    const std::set<uint32_t> images = GameDataImageIds();
    EXPECT_TRUE(images.count(PT_COMMANDER_FACE_FILE));
    EXPECT_TRUE(images.count(PT_COMMANDER_HOVER_FILE));
    EXPECT_TRUE(GameDataTexts().count(PT_COMMANDER_LABEL_TEXT));
}
}  // namespace
