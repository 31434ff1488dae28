// The error box's picture on a headless device of each back end: its
// message box has the one button 5 and an icon column, so it must match the
// reference Tools/Refs/Ui/msgbox-shots paints for that set ("button5icon"): the
// button at the bottom right, the message's region right of the icon
// square, and nothing of the covering error frame drawn around the box. A
// handler above the message box paints the backdrop and the button gets
// the references' solid face.
#include <string>
#include <vector>

#include "Tests/Ui/Controls/MsgBoxShotScene.h"
#include "Ui/Pregame/UiError.h"

using namespace msgboxshot;

namespace {

uint32_t ShotBackdropProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT) {
        MsgBoxBackdrop(rec, w);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

using UiErrorShot = MsgBoxShotTest;

TEST_P(UiErrorShot, CTEST_TheErrorBoxDrawsTheOneButtonBoxWithItsIconColumn) {
    // The test's text service shows each word as the character of its code.
    const std::u16string words = u"The server could not be reached.";
    std::vector<TextWord> message(words.begin(), words.end());
    message.push_back(0);
    const FrameId error = UiErrorCreateBox(root, 17, message.data(), 0, 0);
    const FrameId box = FrameGetChild(error, 0);
    ASSERT_NE(box, 0u);
    ASSERT_NE(FrameGetChild(box, DLG_MSG_CHILD_ICON), 0u);
    const FrameId button = FrameGetChild(box, DLG_MSG_CHILD_BUTTON5);
    ASSERT_NE(button, 0u);
    for (uint32_t id : {DLG_MSG_CHILD_BUTTON2, DLG_MSG_CHILD_BUTTON4, DLG_MSG_CHILD_BUTTON6})
        EXPECT_EQ(FrameGetChild(box, id), 0u) << id;
    FrameAddHandler(box, ShotBackdropProc, 0);
    FrameAddHandler(button, MsgBoxFaceProc, 0);
    FrameSetRect(box, kBoxAt, kBoxSize);
    TextStub::CompleteAll();
    Tick();
    picture.clear();
    Tick();
    ASSERT_FALSE(picture.empty());
    const ShotResult r = CompareShot(refs, "button5icon", kScreenW, kScreenH, picture, nullptr);
    EXPECT_EQ(r.wrong, 0u) << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
    EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH * 8 / 10);  // all but the message area
    // The message is drawn, and only inside its region right of the icon
    // square: ink anywhere else is a wrong pixel above.
    EXPECT_GT(r.textInked, 20u);
    FrameDestroy(error);
    Tick();
}

INSTANTIATE_TEST_SUITE_P(Backends, UiErrorShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
