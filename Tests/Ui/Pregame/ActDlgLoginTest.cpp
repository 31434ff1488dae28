// The login dialog, its credentials page and the secondary-authentication
// dialog, in-process with the login layer replaced by a recorder: the
// account's regional suffix, a password over the limit refused rather than
// cut, the remember preference (nothing kept on disk when it is off), the
// result of every kind of login, a malformed address never reaching the
// login layer, secrets kept out of the log, and the portal's question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Controls/CtlDropList.h"
#include "Shell/Options.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Tests/Ui/Pregame/ActLoginHarness.h"
#include "Ui/Pregame/ActCtlLogin.h"
#include "Ui/Pregame/ActDlgLogin.h"
#include "Ui/Pregame/UiError.h"

using namespace frtest;
using namespace logintest;
using pregametest::Words;

namespace {

// Drives real dialog frames with frame messages, child notifications and app messages, then reads
// the outcome from the recorder C(), from the child frames and from what the owner was told. The
// fixtures share LoginDialogTest's owner and give their frame its own child id: 1 for the
// credentials page's host, 3 for the whole dialog, 5 for the secondary question. The notification
// handlers filter on that id. Language, region, parameters and preferences live outside the
// frames, so a test sets them before it creates the frame that depends on them, and the tests that
// loop put the shared state back between rows.
class ActCtlLoginTest : public LoginDialogTest {
protected:
    ActCtlLoginTest() : LoginDialogTest("actctllogin") {}
    FrameId host = 0, page = 0;
    // Code and wparam of each notification from child 1, oldest first; the completeness test
    // compares just the newest entry.
    std::vector<std::pair<uint32_t, uintptr_t>> hostTold;
    void SetUp() override {
        LoginDialogTest::SetUp();
        // The notify message carries its FrameNotifyRecord as a pointer in w. FrameCallNext passes
        // the message on, so recording it does not swallow it.
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->childId == 1) hostTold.push_back({n->code, n->wparam});
            return FrameCallNext(r, w, l);
        });
    }
    // The host receives the defaults by address as its creation parameter. The fallback argument
    // is a temporary that lives until the call to Make ends, which covers the creation. A failed
    // assertion here ends Make alone, not the test that called it.
    void Make(uint32_t style = 0, const ActDlgLoginDefaults& d = {nullptr, nullptr}) {
        host = FrameCreate(owner, style, 1, ActCtlLoginHostProc, reinterpret_cast<uintptr_t>(&d), nullptr);
        page = ActCtlLoginHostPage(host);
        ASSERT_NE(page, 0u);
    }
    // Looks ids up under the page, while the ACT_CTL_LOGIN messages go to the host around it.
    FrameId Child(uint32_t id) const { return FrameGetChild(page, id); }
    ActDlgLoginCredentials Fill() {
        ActDlgLoginCredentials c;
        // Filled with a nonzero pattern first, so a field the page leaves unwritten cannot pass
        // for an empty string: u"" is read back only where the fill really wrote a terminator.
        std::memset(&c, 0x55, sizeof c);
        FrameSendMessage(host, ACT_CTL_LOGIN_FILL, reinterpret_cast<uintptr_t>(&c), 0);
        return c;
    }
};

TEST_F(ActCtlLoginTest, AnAccountWithoutAtSignGetsTheRegionalSuffixInTheRecord) {
    // In region and language rows, -1 stands for no region. suffixShown tells whether the account
    // box must have its suffix child, which goes together with a suffix being added to the sent
    // address.
    struct Case {
        uint32_t        language;
        int32_t         region;
        int32_t         domainKind;  // -1: none chosen
        const char16_t* typed;
        const char16_t* sent;
        bool            suffixShown;
    };
    // The rows fix the precedence of the list's choice over the language: language 1 alone turns
    // "kim" into the kr address, but language 1 with domain kind 1 turns "wang" into the cn
    // address. An "@" in the typed text beats them all, as the last row shows with language 1.
    const Case cases[] = {
        {1, -1, -1, u"kim", u"kim@kr.halvorn.example", true},           // Korean text
        {6, -1, -1, u"lin", u"lin@tw.halvorn.example", true},           // Traditional Chinese
        {8, -1, -1, u"sato", u"sato@jp.halvorn.example", true},         // Japanese
        {0, 4, -1, u"sato", u"sato@jp.halvorn.example", true},          // by the login-server region
        {0, 2, -1, u"ann", u"ann", false},                              // no region of its own
        {0, -1, 2, u"wang", u"wang@cn2.halvorn.example", true},         // the territory list's choice
        {1, -1, 1, u"wang", u"wang@cn.halvorn.example", true},          // the choice before the language
        {1, -1, -1, u"kim@mail.example", u"kim@mail.example", false},   // typed with "@": no suffix
    };
    for (const Case& c : cases) {
        // Narrows the text one character at a time for the trace, which works because the typed
        // names are plain ASCII.
        SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
        // Language and region go in before Make, so the page is built under them; the domain
        // choice is a message and can only follow once the host exists.
        TextSetLanguage(c.language);
        C().region = c.region;
        Make();
        if (c.domainKind >= 0) FrameSendMessage(host, ACT_CTL_LOGIN_SET_DOMAIN, uint32_t(c.domainKind), 0);
        FrameSendMessage(Child(ACT_CTL_LOGIN_EDIT_ACCOUNT), CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(c.typed), 0);
        // The suffix is a child frame of the account box itself, so the test looks for its
        // existence, not for its text.
        EXPECT_EQ(FrameGetChild(Child(ACT_CTL_LOGIN_EDIT_ACCOUNT), ACT_CTL_LOGIN_SUFFIX_CHILD) != 0, c.suffixShown);
        const ActDlgLoginCredentials got = Fill();
        EXPECT_EQ(std::u16string(got.account), c.sent);
        // Each row builds a new host under the same child id 1, so the old one has to go first.
        FrameDestroy(host);
    }
    // The language outlives the frames; left at the last row's value it would reach whatever runs
    // next.
    TextSetLanguage(0);
}

// Tries three ways to a password: a paste of exactly the limit, a longer paste, and a text set by
// code. The lengths 150 and 300 only do their work while they lie above
// ACT_CTL_LOGIN_PASSWORD_MAX.
TEST_F(ActCtlLoginTest, APasswordOverTheLimitIsRefusedNotCut) {
    Make();
    const FrameId password = Child(ACT_CTL_LOGIN_EDIT_PASSWORD);
    // A valid account is in place, so the completeness answer further down depends on the password
    // alone.
    FrameSendMessage(Child(ACT_CTL_LOGIN_EDIT_ACCOUNT), CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(u"a@b.example"), 0);

    // Exactly the limit goes through whole.
    const std::u16string longest(ACT_CTL_LOGIN_PASSWORD_MAX, u'p');
    Paste(password, longest);
    ActDlgLoginCredentials got = Fill();
    EXPECT_EQ(std::u16string(got.password), longest);
    // The login layer's recorder keeps the length it was handed at each fill; back() is the length
    // from the fill just made.
    EXPECT_EQ(C().passwordLengths.back(), ACT_CTL_LOGIN_PASSWORD_MAX);

    // A longer paste leaves nothing of itself in the box or the record.
    FrameSendMessage(host, ACT_CTL_LOGIN_CLEAR_PASSWORD, 0, 0);
    // The box was emptied just before. Otherwise the earlier run of "p" could still be there, and
    // an empty box would no longer show that the paste itself was refused as a whole.
    Paste(password, std::u16string(150, u'q'));
    EXPECT_EQ(Text(password), u"");
    got = Fill();
    EXPECT_EQ(std::u16string(got.password), u"");
    EXPECT_EQ(C().passwordLengths.back(), 0u);
    // Starts at 1 so that a message nobody answers fails the check instead of looking like "not
    // complete".
    uint32_t complete = 1;
    FrameSendMessage(host, ACT_CTL_LOGIN_IS_COMPLETE, 0, reinterpret_cast<uintptr_t>(&complete));
    EXPECT_EQ(complete, 0u);

    // Set from code past the limit: refused when the record is filled.
    FrameSendMessage(password, CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(std::u16string(300, u'r').c_str()), 0);
    got = Fill();
    EXPECT_EQ(std::u16string(got.password), u"");
    // Filling the record also empties the box, so the refused text does not stay behind for the
    // next attempt.
    EXPECT_EQ(Text(password), u"");
}

TEST_F(ActCtlLoginTest, CompletenessClearingAndThePageStyles) {
    Make();
    Type(Child(ACT_CTL_LOGIN_EDIT_ACCOUNT), u"a@b.example");
    Type(Child(ACT_CTL_LOGIN_EDIT_PASSWORD), u"pw");
    ASSERT_FALSE(hostTold.empty());
    // Notification 6 carries the completeness in its wparam: 1 once account and password are both
    // there, and 0 again after the password is cleared.
    EXPECT_EQ(hostTold.back(), (std::pair<uint32_t, uintptr_t>{6, 1}));
    FrameSendMessage(host, ACT_CTL_LOGIN_CLEAR_PASSWORD, 0, 0);
    EXPECT_EQ(Text(Child(ACT_CTL_LOGIN_EDIT_PASSWORD)), u"");
    EXPECT_EQ(hostTold.back(), (std::pair<uint32_t, uintptr_t>{6, 0}));
    Type(Child(ACT_CTL_LOGIN_EDIT_PASSWORD), u"pw");
    // Clearing everything also moves the focus to the account box, whereas the password-only
    // message is checked for the password and the notification.
    FrameSendMessage(host, ACT_CTL_LOGIN_CLEAR_ALL, 0, 0);
    EXPECT_EQ(Text(Child(ACT_CTL_LOGIN_EDIT_ACCOUNT)), u"");
    EXPECT_EQ(Text(Child(ACT_CTL_LOGIN_EDIT_PASSWORD)), u"");
    EXPECT_EQ(FrameGetFocus(), Child(ACT_CTL_LOGIN_EDIT_ACCOUNT));
    FrameDestroy(host);

    // The re-authentication styles: no account box, no remember button, no security box.
    const ActDlgLoginDefaults d{u"me@x.example", u"Kael"};
    Make(0x7000 | 0x30, d);
    // Of the 0x7030 given to the host, exactly 0x7000 may remain among the page's own style bits.
    EXPECT_EQ(FrameTestStyle(page, 0xFFFFFFFFu) & ACT_CTL_LOGIN_PAGE_STYLES, 0x7000u);
    EXPECT_FALSE(FrameIsShown(Child(ACT_CTL_LOGIN_EDIT_ACCOUNT)));
    // The remember button must not exist at all. For the account and security boxes it is enough
    // that they are not shown, because the record must still deliver the address and name that
    // came in through the defaults.
    EXPECT_EQ(Child(ACT_CTL_LOGIN_BTN_REMEMBER), 0u);
    EXPECT_FALSE(FrameIsShown(Child(ACT_CTL_LOGIN_EDIT_SECURITY)));
    const ActDlgLoginCredentials got = Fill();
    EXPECT_EQ(std::u16string(got.account), u"me@x.example");
    EXPECT_EQ(std::u16string(got.securityName), u"Kael");
}

// The page stacks its labels and boxes by the labels' measured heights. The
// labels' texts are decoded after the page was laid out (late on a busy
// machine): each one that arrives lays the page out again, so that no two
// rows overlap.
TEST_F(ActCtlLoginTest, TextsThatArriveAfterTheLayoutLayThePageOutAgain) {
    Make();
    // The host needs a size and a few ticks first, so that a layout has been made with the labels
    // still undecoded.
    FrameSetRect(host, {0, 0}, {400, 400});
    for (int i = 0; i < 3; ++i) Tick();
    // Proves that texts are still outstanding at this point; with none left, the rest would only
    // test the first layout.
    ASSERT_GT(TextStub::Live(), 0u);
    TextStub::CompleteAll();
    for (int i = 0; i < 3; ++i) Tick();
    // Higher than a real row can be, so the first visible row passes the comparison.
    float above = 1e9f;
    // Walks the ids in order and expects that order from top to bottom on the page. Coordinates
    // grow upwards: if the previous row ended at 300, a row with its top at 300 passes and one at
    // 305 overlaps.
    for (uint32_t id = ACT_CTL_LOGIN_TXT_ACCOUNT; id <= ACT_CTL_LOGIN_EDIT_SECURITY; ++id) {
        const FrameId c = Child(id);
        if (!c || !FrameIsShown(c)) continue;
        const FrameRect r = FrameGetOuterRect(c);
        SCOPED_TRACE(id);
        EXPECT_GT(r.top - r.bottom, 0.0f);
        EXPECT_LE(r.top, above);
        above = r.bottom;
    }
}

TEST_F(ActCtlLoginTest, TheRememberButtonSetsThePreferenceAndTheDefaultsFollowIt) {
    // Address and name are stored although the flag is off, so the null defaults below come from
    // the flag and not from empty storage.
    PrSetFlag(ACT_LOGIN_PREF_REMEMBER, 0);
    PrSetString(PR_STRING_EMAIL, u"kept@x.example");
    PrSetString(PR_STRING_CHARACTER, u"Kael");
    ActDlgLoginDefaults d = ActDlgLoginGetDefaults();
    EXPECT_EQ(d.email, nullptr);
    EXPECT_EQ(d.securityName, nullptr);
    // A command-line address fills the account whatever the flag says.
    ParamSetString(PARAM_EMAIL, u"cli@x.example");
    d = ActDlgLoginGetDefaults();
    EXPECT_EQ(Or(d.email), u"cli@x.example");
    // Emptied again, because a command-line address would otherwise hide the stored one in the
    // later checks.
    ParamSetString(PARAM_EMAIL, u"");

    // Built while the flag is 0, so the first press must turn the preference on and the second
    // turn it off.
    Make(0, ActDlgLoginGetDefaults());
    const FrameId remember = Child(ACT_CTL_LOGIN_BTN_REMEMBER);
    ASSERT_NE(remember, 0u);
    FrameSendMessage(remember, 70, 0, 0);  // pressed: checked
    EXPECT_EQ(PrGetFlag(ACT_LOGIN_PREF_REMEMBER), 1u);
    // The press changed the flag alone: the strings stored at the start come back through the
    // defaults without being written again.
    d = ActDlgLoginGetDefaults();
    EXPECT_EQ(Or(d.email), u"kept@x.example");
    EXPECT_EQ(Or(d.securityName), u"Kael");
    FrameSendMessage(remember, 70, 0, 0);  // pressed again: cleared
    EXPECT_EQ(PrGetFlag(ACT_LOGIN_PREF_REMEMBER), 0u);
}

// ---------------------------------------------------------------- the login dialog

class ActDlgLoginTest : public LoginDialogTest {
protected:
    ActDlgLoginTest() : LoginDialogTest("actdlglogin") {}
    FrameId                dialog = 0;
    // values[i] is the wparam that came with told[i]. Depending on the code it is a plain number
    // or a pointer to an ActDlgLoginSuccess.
    std::vector<uintptr_t> values;
    void SetUp() override {
        LoginDialogTest::SetUp();
        // Installed before the dialog is created, so notifications sent during its creation are
        // caught too.
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // Codes below FRAME_NOTIFY_FIRST_USER are dropped. The comma keeps both pushes under
            // the one condition, so the two vectors stay the same length.
            if (n->childId == 3 && n->code >= FRAME_NOTIFY_FIRST_USER) told.push_back(n->code), values.push_back(n->wparam);
            return FrameCallNext(r, w, l);
        });
        dialog = FrameCreate(owner, 0, 3, ActDlgLoginProc, 0, u"ActDlgLogin");
    }
    // Looked up anew on each call, since the territory test replaces the dialog and a stored page
    // id would then belong to a destroyed frame.
    FrameId Page() const { return ActCtlLoginHostPage(FrameGetChild(dialog, ACT_DLG_LOGIN_CREDENTIALS)); }
    FrameId Edit(uint32_t id) const { return FrameGetChild(Page(), id); }
    void    Enter(const std::u16string& account, const std::u16string& password) {
        Type(Edit(ACT_CTL_LOGIN_EDIT_ACCOUNT), account);
        Type(Edit(ACT_CTL_LOGIN_EDIT_PASSWORD), password);
    }
    // Sends the button's notification 6 straight to the dialog. It does not ask whether the button
    // is shown or enabled, so a test that cares has to check that first.
    void Press(uint32_t child) { FrameNotifyParent(FrameGetChild(dialog, child), 6, 0, 0); }
};

TEST_F(ActDlgLoginTest, TheLoginButtonFollowsCompletenessAndStartsTheLogin) {
    const FrameId button = FrameGetChild(dialog, ACT_DLG_LOGIN_BTN_LOGIN);
    EXPECT_FALSE(FrameIsShown(button));
    // The character name comes from the command-line parameter, not from the page, and has to be
    // set before the login starts.
    ParamSetString(PARAM_CHARACTER, u"Kael Stormborn");
    Enter(u"player@example.com", u"hunter2");
    EXPECT_TRUE(FrameIsShown(button));
    Press(ACT_DLG_LOGIN_BTN_LOGIN);
    ParamSetString(PARAM_CHARACTER, u"");
    ASSERT_EQ(C().logins.size(), 1u);
    EXPECT_EQ(C().logins[0].email, u"player@example.com");
    EXPECT_EQ(C().logins[0].password, u"hunter2");
    EXPECT_EQ(C().logins[0].character, u"Kael Stormborn");
    // While the login runs the dialog itself is hidden and the wait box, one of its children,
    // exists.
    EXPECT_FALSE(FrameIsShown(dialog));
    EXPECT_NE(FrameGetChild(dialog, ACT_DLG_LOGIN_WAIT), 0u);

    // Cancelling the wait cancels the login transaction; its result 1 brings
    // the dialog back with no box and an empty password box.
    FrameNotifyParent(FrameGetChild(dialog, ACT_DLG_LOGIN_WAIT), DLG_MSG_RESULT_BUTTON2, 0, 0);
    EXPECT_EQ(C().cancels, std::vector<uint32_t>{1});
    // The cancel only asks the login layer to stop. The dialog returns when the login result
    // arrives, so the test has to deliver that message itself.
    const GcAccountData a = Account(1);
    AppMessage(GC_APP_LOGIN, &a, sizeof a);
    EXPECT_TRUE(FrameIsShown(dialog));
    EXPECT_EQ(FrameGetChild(dialog, ACT_DLG_LOGIN_WAIT), 0u);
    EXPECT_EQ(FrameGetChild(dialog, ACT_DLG_LOGIN_ERROR), 0u);
    EXPECT_EQ(Text(Edit(ACT_CTL_LOGIN_EDIT_PASSWORD)), u"");
    // Searches the captured log for the password typed above, after both a start and a cancel of
    // the login.
    EXPECT_TRUE(LinesWith(logs, u"hunter2").empty());
}

TEST_F(ActDlgLoginTest, EveryLoginResultEndsWhereItShould) {
    // logout tells whether the dialog must log out once. shownAtOnce is the dialog's visibility
    // right after the result, before a box is closed.
    struct Case {
        uint32_t result;
        uint32_t told;     // notification to the owner, 0 none
        uint32_t boxChild; // error box, 0 none
        bool     logout, shownAtOnce;
        const char* name;
    };
    // Result 3039 is the row that differs most: it uses the ERROR_AGAIN box, the dialog is visible
    // at once, and the text is that of 247. Result 5 opens the ERROR box and leaves the dialog
    // hidden until the box is dismissed.
    const Case cases[] = {
        {0, ACT_DLG_LOGIN_SUCCESS, 0, false, false, "success"},
        {8, 0, ACT_DLG_LOGIN_ERROR, true, false, "logged out first"},
        {GC_LOGIN_TOO_MANY_ACCOUNTS, ACT_DLG_LOGIN_CHOOSE_ACCOUNT, 0, false, false, "several game accounts"},
        {3039, 0, ACT_DLG_LOGIN_ERROR_AGAIN, false, true, "shown as 247"},
        {5, 0, ACT_DLG_LOGIN_ERROR, false, false, "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        values.clear();
        // A fresh record for each row, so the counts of logins and logouts belong to this login
        // alone.
        C() = Calls{};
        Enter(u"player@example.com", u"pw");
        Press(ACT_DLG_LOGIN_BTN_LOGIN);
        ASSERT_EQ(C().logins.size(), 1u);
        // The account status arrives in its own message before the login result. The dialog has to
        // remember it, because the success record must later report this 3 as its validation
        // state.
        const uint32_t status = 3;
        AppMessage(GC_APP_ACCOUNT_STATUS, &status, 4);
        const GcAccountData a = Account(c.result);
        AppMessage(GC_APP_LOGIN, &a, sizeof a);
        EXPECT_EQ(FrameGetChild(dialog, ACT_DLG_LOGIN_WAIT), 0u);
        EXPECT_EQ(told, c.told ? std::vector<uint32_t>{c.told} : std::vector<uint32_t>{});
        if (c.told) {
            // at() throws on an empty vector. The comparison of told above does not stop the test,
            // so a missing notification would otherwise be read out of range.
            const auto* s = reinterpret_cast<const ActDlgLoginSuccess*>(values.at(0));
            EXPECT_EQ(s->account->result, c.result);
            EXPECT_EQ(s->validationState, status);
        }
        EXPECT_EQ(C().logouts, c.logout ? 1u : 0u);
        const FrameId box = c.boxChild ? FrameGetChild(dialog, c.boxChild) : 0;
        EXPECT_EQ(box != 0, c.boxChild != 0);
        // Whichever error box the row does not name must be absent; for a row without a box that
        // means both.
        for (uint32_t id : {ACT_DLG_LOGIN_ERROR, ACT_DLG_LOGIN_ERROR_AGAIN}) {
            if (id != c.boxChild) {
                EXPECT_EQ(FrameGetChild(dialog, id), 0u);
            }
        }
        if (c.result == 3039) {
            // The expected text comes from the same record with only the result changed to 247.
            // The message and the visible number must both match that code, not the 3039 that was
            // received.
            GcAccountData shownAs = a;
            shownAs.result = 247;
            uint32_t code = 0;
            const std::u16string shown = Shown(box);
            EXPECT_NE(shown.find(Words(UiErrorMessage(GC_APP_LOGIN, &shownAs, sizeof shownAs, &code))), std::u16string::npos);
            EXPECT_NE(shown.find(u"247"), std::u16string::npos);
        }
        EXPECT_EQ(FrameIsShown(dialog), c.shownAtOnce);
        if (c.boxChild == ACT_DLG_LOGIN_ERROR) {
            // Closing the box brings the dialog back with an empty password box.
            FrameNotifyParent(box, UI_ERROR_DISMISSED, 0, 0);
            EXPECT_TRUE(FrameIsShown(dialog));
            EXPECT_EQ(Text(Edit(ACT_CTL_LOGIN_EDIT_PASSWORD)), u"");
        }
        // Dismissing the box may already have destroyed it, hence the validity check.
        if (FrameIsValid(box)) FrameDestroy(box);
        // All rows share one dialog, and some leave it hidden. Showing it and its credentials
        // child and clearing the boxes gives the next row the starting state.
        FrameShow(dialog, true);
        FrameShow(FrameGetChild(dialog, ACT_DLG_LOGIN_CREDENTIALS), true);
        FrameSendMessage(dialog, ACT_DLG_LOGIN_MSG_CLEAR_ALL, 0, 0);
    }
}

TEST_F(ActDlgLoginTest, WithRememberOffASuccessfulLoginLeavesNoAddressOrNameStored) {
    struct Case {
        uint32_t        remember;
        const char16_t* email;
        const char16_t* name;
    };
    for (const Case& c : {Case{1, u"player@example.com", u"Kael"}, Case{0, u"", u""}}) {
        PrSetFlag(ACT_LOGIN_PREF_REMEMBER, c.remember);
        // Old values are stored beforehand, so the row with remember off shows that they are
        // erased and not merely left unwritten.
        PrSetString(PR_STRING_EMAIL, u"old@example.com");
        PrSetString(PR_STRING_CHARACTER, u"Old");
        Enter(u"player@example.com", u"pw");
        Press(ACT_DLG_LOGIN_BTN_LOGIN);
        // The name Kael is never typed; it can only reach the preferences from the account data in
        // the answer.
        const GcAccountData a = Account(0, u"player@example.com", u"Kael");
        AppMessage(GC_APP_LOGIN, &a, sizeof a);
        EXPECT_EQ(Or(PrGetString(PR_STRING_EMAIL)), c.email) << c.remember;
        EXPECT_EQ(Or(PrGetString(PR_STRING_CHARACTER)), c.name) << c.remember;
        FrameShow(dialog, true);
        FrameShow(FrameGetChild(dialog, ACT_DLG_LOGIN_CREDENTIALS), true);
        FrameSendMessage(dialog, ACT_DLG_LOGIN_MSG_CLEAR_ALL, 0, 0);
    }
}

// The address fails before a login starts, so there is no wait box and no result message; the
// error box comes from the press itself and closes like the one for a failed login.
TEST_F(ActDlgLoginTest, AMalformedAddressNeverReachesTheLoginLayer) {
    Enter(u"not an address", u"pw");
    Press(ACT_DLG_LOGIN_BTN_LOGIN);
    EXPECT_TRUE(C().logins.empty());
    EXPECT_EQ(FrameGetChild(dialog, ACT_DLG_LOGIN_WAIT), 0u);
    const FrameId box = FrameGetChild(dialog, ACT_DLG_LOGIN_ERROR);
    ASSERT_NE(box, 0u);
    EXPECT_TRUE(FrameTestStyle(box, UI_ERROR_STYLE_EXTRA));
    FrameNotifyParent(box, UI_ERROR_DISMISSED, 0, 0);
    EXPECT_TRUE(FrameIsShown(dialog));
    EXPECT_EQ(Text(Edit(ACT_CTL_LOGIN_EDIT_PASSWORD)), u"");
}

TEST_F(ActDlgLoginTest, TheLinkControlsTellTheOwner) {
    Press(ACT_DLG_LOGIN_BTN_CREATE);
    Press(ACT_DLG_LOGIN_BTN_FORGOT);
    // The question's number travels by value: the 4 sent here must come back as the notification's
    // wparam.
    const uint32_t question = 4;
    AppMessage(GC_APP_PORTAL_STEP, &question, 4);  // heard only while a login runs
    Enter(u"player@example.com", u"pw");
    Press(ACT_DLG_LOGIN_BTN_LOGIN);
    AppMessage(GC_APP_PORTAL_STEP, &question, 4);
    // The portal message was sent twice but appears once, since the first one came before the
    // login was started.
    EXPECT_EQ(told, (std::vector<uint32_t>{ACT_DLG_LOGIN_CREATE_ACCOUNT, ACT_DLG_LOGIN_RESET_PASSWORD,
                                           ACT_DLG_LOGIN_SECONDARY_AUTH}));
    EXPECT_EQ(values.back(), question);
}

TEST_F(ActDlgLoginTest, TheTerritoryListFollowsTheLanguageAndRegionAndChoosesTheAccountDomain) {
    // entry is the selection the new dialog must start with; sent is the address the record must
    // hold for the typed "wang".
    struct Case {
        uint32_t        language;
        int32_t         region;
        int32_t         entry;
        const char16_t* sent;  // "wang" typed
    };
    // Entry and suffix are separate results: region 3 and no region both select entry 0, yet the
    // first sends the tw address and the second plain "wang". Language 7 gives entry 1 and the cn
    // address although no server region is set.
    const Case cases[] = {
        {7, -1, 1, u"wang@cn.halvorn.example"},   // Simplified Chinese: region 5 whatever the server says
        {0, 6, 2, u"wang@cn2.halvorn.example"},   // the login server's region 6
        {0, 5, 1, u"wang@cn.halvorn.example"},
        {0, 3, 0, u"wang@tw.halvorn.example"},    // any other region is entry 0; the suffix by region
        {0, -1, 0, u"wang"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        TextSetLanguage(c.language);
        C().region = c.region;
        // SetUp has already built a dialog under other settings. It is replaced, again as child 3,
        // so the list is built under this row's language and region.
        FrameDestroy(dialog);
        dialog = FrameCreate(owner, 0, 3, ActDlgLoginProc, 0, u"ActDlgLogin");
        // The selection is checked in every row, even where the list is disabled: regions 5 and 6
        // under language 0 preselect an entry that the player cannot change there.
        EXPECT_EQ(CtlDropListGetSelection(FrameGetChild(dialog, ACT_DLG_LOGIN_DRP_TERRITORY)), c.entry);
        // The list is offered only for those territories or that language.
        EXPECT_EQ(FrameIsEnabled(FrameGetChild(dialog, ACT_DLG_LOGIN_DRP_TERRITORY)), c.language == 7);
        Type(Edit(ACT_CTL_LOGIN_EDIT_ACCOUNT), u"wang");
        ActDlgLoginCredentials got;
        FrameSendMessage(dialog, ACT_DLG_LOGIN_MSG_FILL, reinterpret_cast<uintptr_t>(&got), 0);
        EXPECT_EQ(std::u16string(got.account), c.sent);
    }
    // The player's choice in the list sets the domain.
    FrameNotifyParent(FrameGetChild(dialog, ACT_DLG_LOGIN_DRP_TERRITORY), CTL_DROPLIST_CHANGED, 2, 0);
    // The dialog is still the last row's, where "wang" went out without a suffix. Nothing is typed
    // again, so the new ending comes from entry 2 alone.
    ActDlgLoginCredentials got;
    FrameSendMessage(dialog, ACT_DLG_LOGIN_MSG_FILL, reinterpret_cast<uintptr_t>(&got), 0);
    EXPECT_EQ(std::u16string(got.account), u"wang@cn2.halvorn.example");
    TextSetLanguage(0);
}

// ---------------------------------------------------------------- secondary authentication

class ActDlgSecondaryTest : public LoginDialogTest {
protected:
    ActDlgSecondaryTest() : LoginDialogTest("actdlgsecondary") {}
};

TEST_F(ActDlgSecondaryTest, TheAnswerGoesToThePortalAndTheLoginResultClosesTheQuestion) {
    // kind is the dialog's creation parameter and question the text id it must show for it.
    // cancelStays tells whether Cancel is still visible after the login result.
    struct Case {
        uint32_t kind, question, result;
        bool     cancelStays;
    };
    // The two rows with kind 1 differ only in the result: 42 leaves Cancel visible and 7 does not,
    // so the result decides and not the kind alone.
    for (const Case& c : {Case{4, 99707, 0, false}, Case{1, 88922, 42, true}, Case{1, 88922, 7, false}}) {
        told.clear();
        C() = Calls{};
        RecordNotifications(owner, 5);
        const FrameId d = FrameCreate(owner, 0, 5, ActDlgLoginSecondaryProc, c.kind, nullptr);
        Array<char16_t> q(16);
        // The question is a coded text that is decoded later, so pending texts are completed
        // before its source is read.
        TextStub::CompleteAll();
        CtlTextMlGetSource(FrameGetChild(d, ACT_DLG_SECONDARY_QUESTION), &q);
        EXPECT_EQ(std::u16string(q.data), Words(TextEncodeId(c.question)));
        const FrameId edit = FrameGetChild(d, ACT_DLG_SECONDARY_EDIT);
        Type(edit, u"12345678x9");  // eight digits at most
        FrameNotifyParent(FrameGetChild(d, ACT_DLG_SECONDARY_SUBMIT), 6, 0, 0);
        // Of the ten characters typed, the first eight arrive, and in a single answer; the "x" and
        // the "9" after it are both gone.
        EXPECT_EQ(C().answers, std::vector<std::u16string>{u"12345678"});
        EXPECT_EQ(C().answerFlags, std::vector<uint32_t>{1});
        // Submit disappears once it is pressed, while the answer is under way.
        EXPECT_FALSE(FrameIsShown(FrameGetChild(d, ACT_DLG_SECONDARY_SUBMIT)));
        const GcAccountData a = Account(c.result);
        AppMessage(GC_APP_LOGIN, &a, sizeof a);
        // The owner hears notification 6 exactly once for each of the results 0, 42 and 7, so
        // failure closes the question as success does.
        EXPECT_EQ(told, std::vector<uint32_t>{6});
        EXPECT_EQ(FrameIsShown(FrameGetChild(d, ACT_DLG_SECONDARY_CANCEL)), c.cancelStays);
        EXPECT_TRUE(LinesWith(logs, u"12345678").empty());
        FrameDestroy(d);
    }
}

}  // namespace
