// The re-authentication dialog inside the error system's box, with the
// login layer replaced by a recorder: the boxes it shows, the login it
// sends (the current account, no character, the stored security name),
// each result's way on, and the answer the box gives its owner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Shell/Pr.h"
#include "Tests/Ui/Pregame/ActLoginHarness.h"
#include "Ui/Pregame/ActCtlLogin.h"
#include "Ui/Pregame/ActDlgAuth.h"
#include "Ui/Pregame/UiError.h"
#include "Ui/Pregame/UiReauth.h"

using namespace frtest;
using namespace logintest;

namespace {

// Opens the re-authentication box and reaches its controls. The nesting is four levels deep: the
// box belongs to the owner, the dialog is the box's child 0, the dialog holds a credentials host,
// and the host's page holds the edits. What the dialog sends is recorded in C(), and the box's
// answer to the owner in told.
class ActDlgAuthTest : public LoginDialogTest {
protected:
    ActDlgAuthTest() : LoginDialogTest("actdlgauth") {}
    FrameId box = 0, dialog = 0;
    // Called by the tests and not from SetUp, because what the dialog shows depends on the stored
    // character name and the account address, which a test may want to set first. Recording starts
    // before the box is made.
    void Open() {
        RecordNotifications(owner, 5);
        box = UiErrorCreateReauthBox(owner, 5);
        dialog = FrameGetChild(box, 0);
        ASSERT_NE(dialog, 0u);
    }
    // The page is looked up through the host on each call, so no page id is kept that could go
    // stale.
    FrameId Page() const { return ActCtlLoginHostPage(FrameGetChild(dialog, ACT_DLG_AUTH_CREDENTIALS)); }
    FrameId Edit(uint32_t id) const { return FrameGetChild(Page(), id); }
    void    Press(uint32_t child) { FrameNotifyParent(FrameGetChild(dialog, child), 6, 0, 0); }
};

TEST_F(ActDlgAuthTest, BeforeACharacterIsInPlayOnlyThePasswordAndTheStoredSecurityNameAreAsked) {
    PrSetString(PR_STRING_CHARACTER, u"Kael");
    C().accountEmail = u"me@example.com";
    Open();
    EXPECT_TRUE(FrameTestStyle(dialog, ACT_DLG_AUTH_STYLE));
    // The first call returns all the style bits, and the mask 0x17000 then keeps only those that
    // ACT_DLG_AUTH_HOST_STYLE is compared with. Other bits of the host may differ.
    EXPECT_EQ(FrameTestStyle(FrameGetChild(dialog, ACT_DLG_AUTH_CREDENTIALS), 0xFFFFFFFFu) & 0x17000u,
              ACT_DLG_AUTH_HOST_STYLE);
    EXPECT_FALSE(FrameIsShown(Edit(ACT_CTL_LOGIN_EDIT_ACCOUNT)));
    // Zero means the page has no such control at all, while the account box above is only required
    // not to be visible.
    EXPECT_EQ(Edit(ACT_CTL_LOGIN_BTN_REMEMBER), 0u);
    EXPECT_TRUE(FrameIsShown(Edit(ACT_CTL_LOGIN_EDIT_SECURITY)));
    EXPECT_EQ(Text(Edit(ACT_CTL_LOGIN_EDIT_SECURITY)), u"Kael");

    const FrameId login = FrameGetChild(dialog, ACT_DLG_AUTH_BTN_LOGIN);
    EXPECT_FALSE(FrameIsShown(login));
    Type(Edit(ACT_CTL_LOGIN_EDIT_PASSWORD), u"s3cret");
    EXPECT_TRUE(FrameIsShown(login));
    Press(ACT_DLG_AUTH_BTN_LOGIN);
    ASSERT_EQ(C().logins.size(), 1u);
    // Nothing was typed for the address: it comes from the current account, and the second name
    // from the stored character.
    EXPECT_EQ(C().logins[0].email, u"me@example.com");
    EXPECT_EQ(C().logins[0].password, u"s3cret");
    EXPECT_TRUE(C().logins[0].nullCharacter);
    EXPECT_EQ(C().logins[0].secondName, u"Kael");
    EXPECT_FALSE(FrameIsShown(dialog));
    EXPECT_NE(FrameGetChild(dialog, ACT_DLG_AUTH_WAIT), 0u);

    const GcAccountData ok = Account(0);
    AppMessage(GC_APP_LOGIN, &ok, sizeof ok);
    EXPECT_EQ(told, std::vector<uint32_t>{UI_ERROR_YES});  // the box's answer for "signed in again"
    EXPECT_FALSE(FrameIsValid(box));
    EXPECT_TRUE(LinesWith(logs, u"s3cret").empty());
}

TEST_F(ActDlgAuthTest, EachFailedResultShowsItsBoxAndBringsTheDialogBackWithAnEmptyPassword) {
    struct Case {
        uint32_t result, boxChild;
        bool     logout;
        uint32_t focusedBox;  // the credentials box focused after the error box closes
    };
    // Results 8 and 5 share one error box, but only 8 also logs out. Result 1 shows no box, and
    // the dialog simply returns.
    const Case cases[] = {
        {1, 0, false, ACT_CTL_LOGIN_EDIT_PASSWORD},
        {8, ACT_DLG_AUTH_ERROR_ACCOUNT, true, ACT_CTL_LOGIN_EDIT_ACCOUNT},
        {11, ACT_DLG_AUTH_ERROR_FOCUS, false, ACT_CTL_LOGIN_EDIT_PASSWORD},
        {3039, ACT_DLG_AUTH_ERROR_AGAIN, false, ACT_CTL_LOGIN_EDIT_PASSWORD},
        {5, ACT_DLG_AUTH_ERROR_ACCOUNT, false, ACT_CTL_LOGIN_EDIT_ACCOUNT},
    };
    Open();
    // The dialog is opened once and serves all cases, so each relies on the one before having
    // brought it back with an empty password box.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        C() = Calls{};
        Type(Edit(ACT_CTL_LOGIN_EDIT_PASSWORD), u"pw");
        Press(ACT_DLG_AUTH_BTN_LOGIN);
        const GcAccountData a = Account(c.result);
        AppMessage(GC_APP_LOGIN, &a, sizeof a);
        EXPECT_EQ(FrameGetChild(dialog, ACT_DLG_AUTH_WAIT), 0u);
        EXPECT_EQ(C().logouts, c.logout ? 1u : 0u);
        // All three boxes are checked, so a wrong box in addition to the right one fails too. For
        // result 1, boxChild is 0 and none may exist.
        for (uint32_t id : {ACT_DLG_AUTH_ERROR_FOCUS, ACT_DLG_AUTH_ERROR_AGAIN, ACT_DLG_AUTH_ERROR_ACCOUNT}) {
            EXPECT_EQ(FrameGetChild(dialog, id) != 0, id == c.boxChild) << id;
        }
        if (c.boxChild) {
            EXPECT_FALSE(FrameIsShown(dialog));
            FrameNotifyParent(FrameGetChild(dialog, c.boxChild), UI_ERROR_DISMISSED, 0, 0);
            EXPECT_EQ(FrameGetChild(dialog, c.boxChild), 0u);
        }
        EXPECT_TRUE(FrameIsShown(dialog));
        EXPECT_EQ(Text(Edit(ACT_CTL_LOGIN_EDIT_PASSWORD)), u"");
        EXPECT_EQ(FrameGetFocus(), Edit(c.focusedBox));
        EXPECT_TRUE(told.empty());
    }
    // Cancelling the wait cancels the login; the cancel button gives up.
    Type(Edit(ACT_CTL_LOGIN_EDIT_PASSWORD), u"pw");
    Press(ACT_DLG_AUTH_BTN_LOGIN);
    FrameNotifyParent(FrameGetChild(dialog, ACT_DLG_AUTH_WAIT), DLG_MSG_RESULT_BUTTON2, 0, 0);
    EXPECT_EQ(C().cancels, std::vector<uint32_t>{1});
    // Cancelling only asks for the login to be given up. The answer still arrives, as result 1,
    // and is delivered here before the cancel button is pressed.
    const GcAccountData cancelled = Account(1);
    AppMessage(GC_APP_LOGIN, &cancelled, sizeof cancelled);
    Press(ACT_DLG_AUTH_BTN_CANCEL);
    EXPECT_EQ(told, std::vector<uint32_t>{UI_ERROR_DISMISSED});
    EXPECT_FALSE(FrameIsValid(box));
}

// The prompt a window shows in place of content that needs the password:
// its button opens the box, cancelling brings the button back, signing in
// leaves it hidden; the text and the button keep their places in the panel.
TEST_F(ActDlgAuthTest, ThePromptsButtonOpensTheBoxAndComesBackOnlyWhenItIsCancelled) {
    const FrameId prompt = FrameCreate(owner, 0, 9, UiReauthProc, 0, nullptr);
    FrameSetRect(prompt, {0, 0}, {400, 300});
    Tick();
    const FrameId button = FrameGetChild(prompt, UI_REAUTH_CHILD_BUTTON), text = FrameGetChild(prompt, UI_REAUTH_CHILD_TEXT);
    ASSERT_NE(button, 0u);
    ASSERT_NE(text, 0u);
    // The panel is 400 by 300 and heights grow upward. The text is 300 wide and starts at 50,
    // which leaves 50 on the right; from 135 it rises 150 to 285. The button starts at 75, below
    // the text, with its middle at 200, half the width.
    const FrameRect t = FrameGetOuterRect(text), b = FrameGetOuterRect(button), p = FrameGetClientRect(prompt);
    EXPECT_FLOAT_EQ(t.left - p.left, 50);
    EXPECT_FLOAT_EQ(t.bottom - p.bottom, 135);
    EXPECT_FLOAT_EQ(t.right - t.left, 300);
    EXPECT_FLOAT_EQ(t.top - t.bottom, 150);
    EXPECT_FLOAT_EQ(b.bottom - p.bottom, 75);
    EXPECT_NEAR((b.left + b.right) / 2 - p.left, 200, 0.01);

    // Cancelling has to come first: it brings back the button that the second pass presses, while
    // signing in leaves it hidden.
    for (const bool signIn : {false, true}) {
        SCOPED_TRACE(signIn);
        FrameNotifyParent(button, 6, 0, 0);
        EXPECT_FALSE(FrameIsShown(button));
        box = FrameGetChild(prompt, UI_REAUTH_CHILD_BOX);
        ASSERT_NE(box, 0u);
        dialog = FrameGetChild(box, 0);
        // Signing in is played by sending the box the dialog's own done notification, so no login
        // request is involved. Press works on the dialog member, which is why it is set again for
        // each new box.
        if (signIn)
            FrameNotifyParent(dialog, ACT_DLG_AUTH_DONE, 0, 0);
        else
            Press(ACT_DLG_AUTH_BTN_CANCEL);
        EXPECT_FALSE(FrameIsValid(box));
        EXPECT_EQ(FrameIsShown(button), !signIn);
    }
}

TEST(ActDlgAuthName, TheSecurityNameIsTheCharacterNamesFirstWord) {
    struct Case {
        const char16_t* name;
        const char16_t* word;
        bool            found;
    };
    const Case cases[] = {
        {u"Kael Stormborn", u"Kael", true},
        {u"  Lone", u"Lone", true},
        {u"", u"", false},
        {nullptr, u"", false},
        {u"Abcdefghijklmnopqrstuvwxyz Two", u"Abcdefghijklmnopqrs", true},  // cut to the field
    };
    // The buffer starts uninitialised, so the function has to write a terminator even when it
    // returns false. With 20 units there is room for 19 characters, which cuts the alphabet after
    // the s. Leading spaces are skipped.
    for (const Case& c : cases) {
        char16_t out[20];
        EXPECT_EQ(ActDlgAuthFirstWord(c.name, out, 20), c.found);
        EXPECT_EQ(std::u16string(out), c.word);
    }
}

}  // namespace
