// The e-mail validation and change-e-mail dialogs with the login layer
// replaced by a recorder: the refusals before anything is sent (malformed,
// the current address compared exactly, a confirmation that differs), the
// submit button's visibility, each result's way on, and the validation
// dialog's choices and resend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Controls/CtlText.h"
#include "Shell/Text.h"
#include "Tests/Ui/Pregame/ActLoginHarness.h"
#include "Ui/Pregame/ActCtlChangeEmail.h"
#include "Ui/Pregame/ActDlgLogin.h"
#include "Ui/Pregame/ActDlgValidation.h"
#include "Ui/Pregame/UiError.h"

using namespace frtest;
using namespace logintest;
using pregametest::Words;

namespace {

// Opens the change-e-mail dialog as child 3 of the owner and collects what it reports. Requests to
// the login layer land in the shared record C(), notifications to the owner in told, and the
// result that comes with a successful change in changed. Tests type through Enter, press through
// Submit and answer a request with AppMessage.
class ActCtlChangeEmailTest : public LoginDialogTest {
protected:
    ActCtlChangeEmailTest() : LoginDialogTest("actchangeemail") {}
    FrameId                dialog = 0;
    std::vector<uintptr_t> values;
    void SetUp() override {
        LoginDialogTest::SetUp();
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->childId == 3 && n->code >= FRAME_NOTIFY_FIRST_USER) {
                told.push_back(n->code);
                // The notification carries only a pointer to the result, so the result is copied
                // while the notification is being handled and can be examined after the dialog has
                // returned.
                if (n->code == ACT_CTL_CHANGE_EMAIL_CHANGED)
                    changed = *reinterpret_cast<const GcChangeEmailResult*>(n->wparam);
            }
            return FrameCallNext(r, w, l);
        });
        // This is the account's current address, the one the "same address" refusal is tested
        // against.
        C().accountEmail = u"player@example.com";
        dialog = FrameCreate(owner, 0, 3, ActCtlChangeEmailProc, 0, u"Rename");
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(dialog, id); }
    // All three boxes are emptied before any is typed into, so nothing of an earlier case is left
    // when the next one is entered.
    void    Enter(const std::u16string& a, const std::u16string& b, const std::u16string& pw) {
        for (uint32_t id : {ACT_CTL_CHANGE_EMAIL_EDIT1, ACT_CTL_CHANGE_EMAIL_EDIT2, ACT_CTL_CHANGE_EMAIL_PASS})
            FrameSendMessage(Child(id), CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(u""), 0);
        Type(Child(ACT_CTL_CHANGE_EMAIL_EDIT1), a);
        Type(Child(ACT_CTL_CHANGE_EMAIL_EDIT2), b);
        Type(Child(ACT_CTL_CHANGE_EMAIL_PASS), pw);
    }
    void Submit() { FrameNotifyParent(Child(ACT_CTL_CHANGE_EMAIL_SUBMIT), 6, 0, 0); }
    // Not reset between cases, so it means something only when told holds
    // ACT_CTL_CHANGE_EMAIL_CHANGED.
    GcChangeEmailResult changed{};
};

TEST_F(ActCtlChangeEmailTest, SubmitAppearsOnlyWhenAllThreeBoxesHoldText) {
    const FrameId submit = Child(ACT_CTL_CHANGE_EMAIL_SUBMIT);
    EXPECT_FALSE(FrameIsShown(submit));
    Type(Child(ACT_CTL_CHANGE_EMAIL_EDIT1), u"a@b.example");
    Type(Child(ACT_CTL_CHANGE_EMAIL_EDIT2), u"a@b.example");
    EXPECT_FALSE(FrameIsShown(submit));
    Type(Child(ACT_CTL_CHANGE_EMAIL_PASS), u"pw");
    EXPECT_TRUE(FrameIsShown(submit));
    const FrameKeyRecord back{CTL_EDIT_KEY_BACK, 0, 0};
    // Two backspaces remove the two characters of "pw". With one box empty again the button has to
    // hide, so its visibility follows the text in both directions.
    for (int i = 0; i < 2; ++i)
        FrameDispatch(Child(ACT_CTL_CHANGE_EMAIL_PASS), FRAME_MSG_KEY_DOWN, reinterpret_cast<uintptr_t>(&back), 0);
    EXPECT_FALSE(FrameIsShown(submit));
}

TEST_F(ActCtlChangeEmailTest, BadSameOrUnconfirmedAddressesAreRefusedBeforeAnythingIsSent) {
    struct Case {
        const char16_t* address;
        const char16_t* confirm;
        // A function instead of a finished text, because only the message for a malformed address
        // contains what was typed. The other two ignore the argument.
        const TextWord* (*text)(const char16_t* typed);
    };
    // Each case passes the checks before its own: the second address is well formed but is the
    // current one, and the third is new but its confirmation differs in the case of a single
    // letter.
    const Case cases[] = {
        {u"no at sign", u"no at sign",
         [](const char16_t* t) { return TextEncodeIdArgs(ACT_CTL_CHANGE_EMAIL_TEXT_BAD, TEXT_PARAM_STR1, t, TEXT_PARAM_END); }},
        {u"player@example.com", u"player@example.com",
         [](const char16_t*) { return TextEncodeId(ACT_CTL_CHANGE_EMAIL_TEXT_SAME); }},
        {u"new@example.com", u"New@example.com",
         [](const char16_t*) { return TextEncodeId(ACT_CTL_CHANGE_EMAIL_TEXT_DIFFERS); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address, c.address + std::char_traits<char16_t>::length(c.address)));
        Enter(c.address, c.confirm, u"pw");
        Submit();
        // The record is not cleared between cases, so this also confirms that none of the earlier
        // ones sent anything.
        EXPECT_TRUE(C().emailChanges.empty());
        const FrameId box = Child(ACT_CTL_CHANGE_EMAIL_ERROR);
        ASSERT_NE(box, 0u);
        EXPECT_EQ(Shown(box), Words(c.text(c.address)));
        FrameNotifyParent(box, UI_ERROR_DISMISSED, 0, 0);
        EXPECT_EQ(Child(ACT_CTL_CHANGE_EMAIL_ERROR), 0u);
        // After a refusal only the password has to be typed again: its box is emptied and takes
        // the focus.
        EXPECT_EQ(Text(Child(ACT_CTL_CHANGE_EMAIL_PASS)), u"");
        EXPECT_EQ(FrameGetFocus(), Child(ACT_CTL_CHANGE_EMAIL_PASS));
    }
}

TEST_F(ActCtlChangeEmailTest, TheChangeIsSentAndItsResultTold) {
    struct Case {
        uint32_t result;
        bool     told, box;
    };
    // Result 0 tells the owner, result 1 brings the dialog back without a message, and result 5
    // brings up the error box first.
    for (const Case& c : {Case{0, true, false}, Case{1, false, false}, Case{5, false, true}}) {
        SCOPED_TRACE(c.result);
        told.clear();
        // Clearing the record also clears the current address, so it has to be set again before
        // anything is submitted.
        C() = Calls{};
        C().accountEmail = u"player@example.com";
        // Differs from the current address in case only: a new address.
        Enter(u"Player@example.com", u"Player@example.com", u"s3cret");
        Submit();
        ASSERT_EQ(C().emailChanges.size(), 1u);
        EXPECT_EQ(C().emailChanges[0], (std::pair<std::u16string, std::u16string>{u"Player@example.com", u"s3cret"}));
        // While the answer is awaited the dialog itself is hidden, and the wait box exists as its
        // child.
        EXPECT_FALSE(FrameIsShown(dialog));
        ASSERT_NE(Child(ACT_CTL_CHANGE_EMAIL_WAIT), 0u);
        GcChangeEmailResult r{};
        r.result = c.result;
        // Both addresses are 18 characters of two bytes each, 36 bytes in all. The terminator is
        // not copied; it comes from the zeroed structure.
        std::memcpy(r.oldEmail, u"player@example.com", 18 * 2);
        std::memcpy(r.newEmail, u"Player@example.com", 18 * 2);
        AppMessage(GC_APP_CHANGE_EMAIL, &r, sizeof r);
        EXPECT_EQ(Child(ACT_CTL_CHANGE_EMAIL_WAIT), 0u);
        EXPECT_EQ(told, c.told ? std::vector<uint32_t>{ACT_CTL_CHANGE_EMAIL_CHANGED} : std::vector<uint32_t>{});
        if (c.told) {
            EXPECT_EQ(std::u16string(changed.newEmail), u"Player@example.com");
        }
        // The error box must be there for result 5 and for neither of the others, so a cancelled
        // or successful change cannot pass with a stray message.
        EXPECT_EQ(Child(ACT_CTL_CHANGE_EMAIL_ERROR) != 0, c.box);
        if (c.box) FrameNotifyParent(Child(ACT_CTL_CHANGE_EMAIL_ERROR), UI_ERROR_DISMISSED, 0, 0);
        if (!c.told) {
            EXPECT_TRUE(FrameIsShown(dialog));
        }
        // A successful change has no check on visibility, so the dialog is shown by hand. The next
        // case then starts with a visible dialog, and its check that submitting hides it means
        // something.
        FrameShow(dialog, true);
    }
    // The logs gathered over all three submissions are searched for the typed password.
    EXPECT_TRUE(LinesWith(logs, u"s3cret").empty());
    // Cancelling the wait cancels the change; the cancel button gives up.
    Enter(u"x@example.com", u"x@example.com", u"pw");
    Submit();
    FrameNotifyParent(Child(ACT_CTL_CHANGE_EMAIL_WAIT), DLG_MSG_RESULT_BUTTON2, 0, 0);
    // The last pass of the loop started with a fresh record, so this one cancel, of kind 2, is all
    // it may hold.
    EXPECT_EQ(C().cancels, std::vector<uint32_t>{2});
    told.clear();
    FrameNotifyParent(Child(ACT_CTL_CHANGE_EMAIL_CANCEL), 6, 0, 0);
    EXPECT_EQ(told, std::vector<uint32_t>{ACT_CTL_CHANGE_EMAIL_CANCELLED});
}

// ---------------------------------------------------------------- validation

class ActDlgValidationTest : public LoginDialogTest {
protected:
    ActDlgValidationTest() : LoginDialogTest("actvalidation") {}
    // The dialog receives a pointer to login as its creation parameter, and login in turn points
    // to account. Both are members so that they last as long as the test, and account is declared
    // first so that it is built first.
    GcAccountData      account = Account(0, u"player@example.com");
    ActDlgLoginSuccess login{&account, 2};
    FrameId            dialog = 0;
    void SetUp() override {
        LoginDialogTest::SetUp();
        // The recording has to use the id that FrameCreate gives the dialog in the next line, here
        // 4, and starts before the dialog exists.
        RecordNotifications(owner, 4);
        dialog = FrameCreate(owner, 0, 4, ActDlgValidationProc, reinterpret_cast<uintptr_t>(&login), u"ValidationError");
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(dialog, id); }
};

TEST_F(ActDlgValidationTest, TheChoicesTellTheOwner) {
    Array<char16_t> title(16);
    TextStub::CompleteAll();
    CtlTextGetSource(Child(ACT_DLG_VALIDATION_TITLE), &title);
    // The title is text 334 with the account's address put in as its parameter.
    EXPECT_EQ(std::u16string(title.data), Words(TextEncodeIdArgs(334, TEXT_PARAM_STR1, u"player@example.com", TEXT_PARAM_END)));
    // Three answers go to one dialog in a row. It reports each and stays usable after the first
    // two, so closing it is left to the owner. The two choices are notified with code 7 and value
    // 1, the cancel button with code 6.
    FrameNotifyParent(Child(ACT_DLG_VALIDATION_CHANGE), 7, 1, 0);
    FrameNotifyParent(Child(ACT_DLG_VALIDATION_GO_ON), 7, 1, 0);
    FrameNotifyParent(Child(ACT_DLG_VALIDATION_CANCEL), 6, 0, 0);
    EXPECT_EQ(told, (std::vector<uint32_t>{ACT_DLG_VALIDATION_CHANGE_ADDRESS, ACT_DLG_VALIDATION_WITHOUT,
                                           ACT_DLG_VALIDATION_CANCELLED}));
    EXPECT_EQ(C().resends, 0u);
}

TEST_F(ActDlgValidationTest, ResendWaitsForTheAnswerAndEachResultGoesOn) {
    struct Case {
        uint32_t result;
        bool     sent, box;
    };
    for (const Case& c : {Case{0, true, false}, Case{1, false, false}, Case{5, false, true}}) {
        SCOPED_TRACE(c.result);
        told.clear();
        C() = Calls{};
        FrameNotifyParent(Child(ACT_DLG_VALIDATION_RESEND), 7, 1, 0);
        EXPECT_EQ(C().resends, 1u);
        EXPECT_FALSE(FrameIsShown(dialog));
        ASSERT_NE(Child(ACT_DLG_VALIDATION_WAIT), 0u);
        // This answer is a bare four-byte result code, unlike the change of address, whose answer
        // is a whole structure.
        AppMessage(GC_APP_VALIDATE, &c.result, 4);
        EXPECT_EQ(Child(ACT_DLG_VALIDATION_WAIT), 0u);
        EXPECT_EQ(told, c.sent ? std::vector<uint32_t>{ACT_DLG_VALIDATION_MAIL_SENT} : std::vector<uint32_t>{});
        EXPECT_EQ(Child(ACT_DLG_VALIDATION_ERROR) != 0, c.box);
        if (c.box) FrameNotifyParent(Child(ACT_DLG_VALIDATION_ERROR), UI_ERROR_DISMISSED, 0, 0);
        // Results 1 and 5 both end with the dialog visible again, the latter only after its error
        // box has been dismissed.
        if (!c.sent) {
            EXPECT_TRUE(FrameIsShown(dialog));
        }
        FrameShow(dialog, true);
    }
    FrameNotifyParent(Child(ACT_DLG_VALIDATION_RESEND), 7, 1, 0);
    FrameNotifyParent(Child(ACT_DLG_VALIDATION_WAIT), DLG_MSG_RESULT_BUTTON2, 0, 0);
    // Cancelling this wait passes kind 4, where the change of address passes 2, so the kind tells
    // which request is being given up.
    EXPECT_EQ(C().cancels, std::vector<uint32_t>{4});
}

}  // namespace
