// The reconnect dialog's pictures on a headless device of each back end,
// laid out by the client's "DlgReconnect" form: while the countdown runs
// the icon shows cell 1 of its sheet, the message and the time are drawn in
// their rectangles and only the no button is there; once the countdown has
// run out on the frame clock the yes button is there too and the time is
// gone. Each picture is compared with the reference Tools/Refs/Ui/Pregame/reconnect-shots
// paints from the form and the scene (which also gives the form file and
// the icon sheet the scene loads). A handler above the dialog paints its
// backdrop and the buttons get solid faces.
#include <string>
#include <vector>

#include "Engine/Frame/FrForm.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Ui/Controls/MsgBoxShotScene.h"
#include "Ui/Pregame/UiReconnect.h"

using namespace msgboxshot;

namespace {

constexpr uint32_t kIconFile = 144535;
constexpr FramePoint kDialogAt{262, 294};
constexpr FrameSize kDialogSize{500, 180};
constexpr uint32_t kYesFace = 0x309030, kNoFace = 0x903030;

uint32_t ShotButtonFaceProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT_LAYER) {
        const auto* p = reinterpret_cast<const FramePaintRecord*>(w);
        if (p->layer == CTL_BTN_ELEMENT_FACE) {
            const uint32_t face = FrameGetChildId(rec->frame) == UI_RECONNECT_YES ? kYesFace : kNoFace;
            FrameAddImage(rec->frame, {p->left, p->bottom, p->right, p->top}, g_kit->Fill(face), {1, 1}, {0, 0}, 0,
                          nullptr);
            return 0;
        }
    }
    return FrameCallNext(rec, w, l);
}

// The dialog of the scene: the reconnect dialog with a backdrop.
uint32_t ShotReconnectProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = UiReconnectProc; return 0;
    case FRAME_MSG_PAINT: MsgBoxBackdrop(rec, w); return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// The message-box scene (its device per back end, font, text style and
// backdrop) with the reconnect scene's references, form file and icon
// sheet.
class UiReconnectShot : public MsgBoxShotTest {
protected:
    UiReconnectShot() : MsgBoxShotTest("VY_RECONNECT_SHOTS", "reconnectshot") {}
    // The icon sheet goes into the archive before the dialog's procedure is
    // first used (it loads the sheet then).
    void PutFiles() override { PutFileFrom(refs + "/icons.tga", kIconFile); }
    void SetUp() override {
        MsgBoxShotTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const std::string forms = refs + "/forms.ini";
        ASSERT_TRUE(FrameLoadForms(std::u16string(forms.begin(), forms.end()).c_str()));
    }
    ShotResult Shoot(const char* step) {
        TextStub::CompleteAll();
        Tick();
        picture.clear();
        Tick();
        EXPECT_FALSE(picture.empty());
        return CompareShot(refs, step, kScreenW, kScreenH, picture, nullptr);
    }
};

TEST_P(UiReconnectShot, CTEST_TheCountdownAndTheReadyDialogDrawTheirReferences) {
    const std::vector<TextWord> message{'C', 'o', 'n', 'n', 'e', 'c', 't', 'i', 'o', 'n', ' ', 'l', 'o', 's', 't', 0};
    const UiReconnectParam param{1, message.data()};
    const FrameId dialog = FrameCreate(root, 0, 9, ShotReconnectProc, reinterpret_cast<uintptr_t>(&param), nullptr);
    for (uint32_t id : {UI_RECONNECT_YES, UI_RECONNECT_NO}) {
        const FrameId b = FrameGetChild(dialog, id);
        ASSERT_NE(b, 0u) << id;
        FrameAddHandler(b, ShotButtonFaceProc, 0);
    }
    FrameSetRect(dialog, kDialogAt, kDialogSize);
    const ShotResult counting = Shoot("counting");
    EXPECT_EQ(counting.wrong, 0u) << counting.wrong << " of " << counting.compared << " pixels, first "
                                  << counting.firstWrong;
    EXPECT_GT(counting.compared, uint64_t(kScreenW) * kScreenH * 9 / 10);
    EXPECT_GT(counting.textInked, 20u) << "the message and the time are drawn";
    // The countdown's three seconds on the frame clock.
    for (int step = 0; step < 7; ++step) Tick(500);
    ASSERT_EQ(FrameGetChild(dialog, UI_RECONNECT_TIMER), 0u);
    const ShotResult ready = Shoot("ready");
    EXPECT_EQ(ready.wrong, 0u) << ready.wrong << " of " << ready.compared << " pixels, first " << ready.firstWrong;
    // The two references differ where the yes button and the time are.
    const ShotResult early = CompareShot(refs, "counting", kScreenW, kScreenH, picture, nullptr);
    EXPECT_GT(early.wrong, 120u * 28 / 2);
    FrameDestroy(dialog);
    Tick();
}

INSTANTIATE_TEST_SUITE_P(Backends, UiReconnectShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
