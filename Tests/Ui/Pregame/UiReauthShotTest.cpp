// The re-authentication prompt and the box its button opens, on a headless
// device of each back end, against the references Tools/Refs/Ui/Pregame/offer-shots paints:
// the prompt's text in its band and its default button centred a quarter
// up; once pressed, the button gone and the sign-in dialog of the box in
// the client's window frame, centred on the screen at its form's design
// size, its title and cancel button where the form puts them (the login
// button hidden while the password is empty) and nothing of the prompt
// showing through it.
#include <optional>
#include <string>

#include "Engine/Frame/FrForm.h"
#include "Tests/Ui/Pregame/ActLoginHarness.h"
#include "Tests/Ui/Pregame/OfferShotScene.h"
#include "Ui/Controls/UiCtlArt.h"
#include "Ui/Pregame/ActDlgAuth.h"
#include "Ui/Pregame/UiReauth.h"

using namespace offershot;

namespace {

uint32_t ShotBackdropProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT) {
        MsgBoxBackdrop(rec, w);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

class ReauthShot : public OfferShotTest {
protected:
    ReauthShot()
        : OfferShotTest("reauthshot", {UI_ART_DLG_CLOSE, UI_ART_DLG_BORDER, UI_ART_BTN_NORMAL, UI_ART_BTN_DEFAULT_NORMAL,
                                       UI_ART_BTN_HIGHLIGHT, UI_ART_BTN_CHECK, UI_ART_EDIT_FOCUSED, UI_ART_EDIT}) {}
    std::optional<logintest::PregameFrameEnv> env;
    void StartServices() override {
        const std::string forms = refs + "/forms.ini";
        ASSERT_TRUE(FrameLoadForms(std::u16string(forms.begin(), forms.end()).c_str()));
        env.emplace();
    }
    void StopServices() override {
        env.reset();
        FrameFormsReset();
    }
};

TEST_P(ReauthShot, CTEST_ThePromptAndTheSignInBoxItsButtonOpensDrawTheirReferences) {
    const FrameId owner = Box("owner", root, 212, 184, 600, 400);
    const FrameId prompt = FrameCreate(owner, 0, 9, UiReauthProc, 0, nullptr);
    FrameSetRect(prompt, {0, 0}, {600, 400});
    FrameAddHandler(prompt, ShotBackdropProc, 0);
    Expect(Shoot("reauth-prompt"), "reauth-prompt", uint64_t(kScreenW) * kScreenH * 3 / 4);

    const FrameId button = FrameGetChild(prompt, UI_REAUTH_CHILD_BUTTON);
    FrameNotifyParent(button, 6, 0, 0);
    const FrameId box = FrameGetChild(prompt, UI_REAUTH_CHILD_BOX);
    ASSERT_NE(box, 0u);
    ASSERT_NE(FrameGetChild(box, 0), 0u);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(FrameGetChild(box, 0), ACT_DLG_AUTH_BTN_LOGIN)));
    Expect(Shoot("reauth-box"), "reauth-box", uint64_t(kScreenW) * kScreenH * 3 / 4);
    FrameDestroy(owner);
    Tick();
}

INSTANTIATE_TEST_SUITE_P(Backends, ReauthShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
