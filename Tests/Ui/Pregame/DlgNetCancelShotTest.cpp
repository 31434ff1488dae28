// The network-wait dialog's picture on a headless device of each back end:
// once its three seconds have passed on the frame clock it is the message
// box with its one button 2, so it must match the reference that
// Tools/Refs/Ui/msgbox-shots paints for that button set; before then it is disabled
// and not drawn at all. A message dialog above it paints the backdrop and
// gives the button the solid face of the references.
#include "Engine/Controls/CtlView.h"
#include "Tests/Ui/Controls/MsgBoxShotScene.h"
#include "Ui/Pregame/DlgNetCancel.h"

using namespace msgboxshot;

namespace {

// The message dialog over the wait dialog: the backdrop and the button skin.
uint32_t ShotWaitProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = DlgNetCancelProc; return 0;
    case DLG_MSG_SKIN: reinterpret_cast<DlgMsgSkin*>(w)->button = MsgBoxFaceProc; return 0;
    case FRAME_MSG_PAINT: MsgBoxBackdrop(rec, w); return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

using DlgNetCancelShot = MsgBoxShotTest;

TEST_P(DlgNetCancelShot, CTEST_AfterThreeSecondsTheWaitDialogDrawsTheOneButtonBox) {
    const FrameId box = FrameCreate(root, 0, 9, ShotWaitProc, 0, nullptr);
    FrameSetRect(box, kBoxAt, kBoxSize);
    TextStub::CompleteAll();
    Tick();
    picture.clear();
    Tick();
    ASSERT_FALSE(picture.empty());
    // Disabled: nothing of it is drawn yet, so its backdrop and button
    // around the message area are missing from the picture.
    const ShotResult before = CompareShot(refs, "button2", kScreenW, kScreenH, picture, nullptr);
    EXPECT_GT(before.wrong, 10000u);
    for (uint32_t ms = 32; ms < 3000; ms += 125) Tick(125);
    ASSERT_TRUE(FrameIsEnabled(box));
    TextStub::CompleteAll();
    Tick();
    picture.clear();
    Tick();
    ASSERT_FALSE(picture.empty());
    const ShotResult r = CompareShot(refs, "button2", kScreenW, kScreenH, picture, nullptr);
    EXPECT_EQ(r.wrong, 0u) << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
    EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH * 8 / 10);  // all but the message area
    EXPECT_EQ(r.offColour, 0u);
    FrameDestroy(box);
    Tick();
}

INSTANTIATE_TEST_SUITE_P(Backends, DlgNetCancelShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
