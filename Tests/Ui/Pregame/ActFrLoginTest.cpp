// The login frame over the real login dialog: a login result opens the
// dialogs the account needs in their order (validation, agreement, matrix
// card) and the frame hands the account over when the last is done; every
// cancel or decline logs out and comes back to the login dialog; answers
// from the network that nobody awaits (a matrix-card result, a second
// portal question) neither sign anybody in nor end the process; a chosen
// game account goes on to the sign-in; the rating images follow the
// region.
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Time.h"
#include "Client/Const/Const.h"
#include "Engine/Controls/CtlImageList.h"
#include "Shell/Pr.h"
#include "Tests/Ui/Pregame/ActLoginHarness.h"
#include "Ui/Controls/UiCtlHideUi.h"
#include "Ui/Pregame/ActFrLogin.h"
#include "Ui/Pregame/UiChooseAccount.h"
#include "Ui/Pregame/UiEula.h"
#include "Ui/Pregame/UiMatrixCard.h"
#include "Ui/Pregame/UiPregame.h"

using namespace logintest;
using namespace frtest;

namespace {

struct FrameCalls {
    std::vector<uint32_t>       accepted;
    std::vector<std::u16string> answers, selected;
    int32_t                     territory = -1;
};
FrameCalls g_calls;

const ActFrLoginGc kFrameRecorder = {
    [](uint32_t version) { g_calls.accepted.push_back(version); },
    [](const char16_t* answer) { g_calls.answers.emplace_back(answer); },
    [](const char16_t* name) { g_calls.selected.emplace_back(name); },
    [] { return g_calls.territory; },
};

struct Told {
    uint32_t  code;
    uintptr_t value;
};

class ActFrLoginTest : public LoginDialogTest {
protected:
    ActFrLoginTest() : LoginDialogTest("actfrlogin") {}
    FrameId           login = 0;
    std::vector<Told> toldParent;

    void SetUp() override {
        LoginDialogTest::SetUp();
        g_calls = FrameCalls{};
        ActFrLoginGcSet(&kFrameRecorder);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->childId == 0 && n->code >= FRAME_NOTIFY_FIRST_USER) toldParent.push_back({n->code, n->wparam});
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        if (login && FrameIsValid(login)) FrameDestroy(login);
        ActFrLoginGcSet(nullptr);
        LoginDialogTest::TearDown();
    }
    void Create() {
        login = FrameCreate(owner, 128, 0, ActFrLoginProc, 0, u"ActFrLogin");
        ASSERT_NE(login, 0u);
    }
    FrameId Dialog(uint32_t kind) const {
        const FrameId d = FrameGetChild(login, ACT_FR_LOGIN_DIALOG_FIRST + kind);
        return d && !FrameIsDestroying(d) ? d : 0;
    }
    FrameId LoginDialog() const { return Dialog(ACT_FR_LOGIN_KIND_LOGIN); }
    FrameId Motd() const { return FrameGetChild(login, ACT_FR_LOGIN_MOTD); }
    // The kinds of the dialogs that are up besides the login dialog.
    std::vector<uint32_t> Open() const {
        std::vector<uint32_t> kinds;
        for (uint32_t k = 0; k < ACT_FR_LOGIN_KIND_COUNT; ++k)
            if (k != ACT_FR_LOGIN_KIND_LOGIN && Dialog(k)) kinds.push_back(k);
        return kinds;
    }
    bool LoggedIn() const {
        for (const Told& t : toldParent)
            if (t.code == ACT_FR_LOGIN_LOGGED_IN) return true;
        return false;
    }
    // Starts a login from the login dialog and lets the login layer answer.
    void StartLogin() {
        const FrameId page = ActCtlLoginHostPage(FrameGetChild(LoginDialog(), ACT_DLG_LOGIN_CREDENTIALS));
        FrameSendMessage(FrameGetChild(page, ACT_CTL_LOGIN_EDIT_ACCOUNT), CTL_EDIT_SET_TEXT,
                         reinterpret_cast<uintptr_t>(u"player@example.com"), 0);
        ActFrLoginSubmitPassword(login, u"secret-pw");
    }
    void SignIn(const GcAccountData& a, uint32_t validation = 0) {
        StartLogin();
        if (validation) AppMessage(GC_APP_ACCOUNT_STATUS, &validation, 4);
        AppMessage(GC_APP_LOGIN, &a, sizeof a);
    }
    static GcAccountData WithCard(uint32_t a, uint32_t b, uint32_t c) {
        GcAccountData d = Account(0);
        d.has34 = 1;
        const uint32_t cells[3] = {a, b, c};
        std::memcpy(d.data34, cells, sizeof cells);
        return d;
    }
    void Notify(uint32_t kind, uint32_t code, uintptr_t value = 0) {
        const FrameId d = Dialog(kind);
        ASSERT_NE(d, 0u) << "no dialog of kind " << kind;
        FrameNotifyParent(d, code, value, 0);
    }
    // Back at the login dialog: enabled, shown, no other dialog, the
    // password box empty.
    void ExpectBackAtLogin() const {
        EXPECT_TRUE(Open().empty());
        ASSERT_NE(LoginDialog(), 0u);
        EXPECT_TRUE(FrameIsEnabled(LoginDialog()));
        EXPECT_TRUE(FrameIsShown(LoginDialog()));
        const FrameId page = ActCtlLoginHostPage(FrameGetChild(LoginDialog(), ACT_DLG_LOGIN_CREDENTIALS));
        EXPECT_EQ(Text(FrameGetChild(page, ACT_CTL_LOGIN_EDIT_PASSWORD)), u"");
        EXPECT_FALSE(LoggedIn());
    }
};

TEST_F(ActFrLoginTest, ALoginResultOpensTheDialogsTheAccountNeedsInOrder) {
    const uint32_t current = ConstEulaGet(2)->version;
    ASSERT_NE(current, 0u);
    struct Case {
        const char* name;
        uint32_t    validation;
        int32_t     territory;
        uint32_t    accepted;
        bool        card;
        int32_t     kind;  // the dialog opened; -1 handed over at once
    };
    const Case cases[] = {
        {"nothing needed", 0, -1, 0, false, -1},
        {"validation 2", 2, 2, 0, true, ACT_FR_LOGIN_KIND_VALIDATION},
        {"validation 3", 3, -1, 0, false, ACT_FR_LOGIN_KIND_VALIDATION},
        {"validation 1 is no state to show", 1, -1, 0, false, -1},
        {"agreement changed", 0, 2, current - 1, true, ACT_FR_LOGIN_KIND_EULA},
        {"agreement accepted already", 0, 2, current, false, -1},
        {"territory past the table", 0, 9, 0, false, -1},
        {"matrix card", 0, 2, current, true, ACT_FR_LOGIN_KIND_MATRIX_CARD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Create();
        toldParent.clear();
        g_calls.territory = c.territory;
        GcAccountData a = c.card ? WithCard(1, 2, 3) : Account(0);
        a.byte17 = c.accepted;
        SignIn(a, c.validation);
        if (c.kind < 0) {
            EXPECT_TRUE(Open().empty());
            ASSERT_EQ(toldParent.size(), 1u);
            EXPECT_EQ(toldParent[0].code, ACT_FR_LOGIN_LOGGED_IN);
            // The parent is handed the frame's own copy of the account data.
            const auto* handed = reinterpret_cast<const GcAccountData*>(toldParent[0].value);
            EXPECT_EQ(handed, &ActFrLoginGetState(login)->account);
            EXPECT_EQ(std::memcmp(handed, &a, sizeof a), 0);
            EXPECT_FALSE(FrameIsShown(login));
        } else {
            EXPECT_EQ(Open(), std::vector<uint32_t>{uint32_t(c.kind)});
            EXPECT_FALSE(LoggedIn());
            EXPECT_FALSE(FrameIsEnabled(LoginDialog()));
            // The panel stays usable beside the validation dialog only.
            EXPECT_EQ(FrameIsEnabled(Motd()), c.kind == ACT_FR_LOGIN_KIND_VALIDATION);
        }
        FrameDestroy(login);
        login = 0;
    }
}

// Each answer of a dialog of the sequence: going on reaches the next
// dialog or the hand-over, and every cancel or decline logs out and comes
// back to the login dialog.
TEST_F(ActFrLoginTest, EveryAnswerGoesOnOrLogsOutAndComesBack) {
    const uint32_t current = ConstEulaGet(2)->version;
    struct Case {
        const char* name;
        uint32_t    validation;
        bool        eula, card;
        uint32_t    kind, code;
        int32_t     next;   // kind opened next, -1 none
        bool        loggedIn, logout;
    };
    const Case cases[] = {
        {"validation: go on to the agreement", 2, true, false, ACT_FR_LOGIN_KIND_VALIDATION, 8,
         ACT_FR_LOGIN_KIND_EULA, false, false},
        {"validation: go on to the hand-over", 2, false, false, ACT_FR_LOGIN_KIND_VALIDATION, 8, -1, true, false},
        {"validation: change the address", 2, false, false, ACT_FR_LOGIN_KIND_VALIDATION, 6,
         ACT_FR_LOGIN_KIND_CHANGE_EMAIL, false, false},
        {"validation: cancel", 2, true, true, ACT_FR_LOGIN_KIND_VALIDATION, 7, -1, false, true},
        {"validation: mail sent", 3, false, false, ACT_FR_LOGIN_KIND_VALIDATION, 9, -1, false, true},
        {"agreement: accept to the matrix card", 0, true, true, ACT_FR_LOGIN_KIND_EULA, 6,
         ACT_FR_LOGIN_KIND_MATRIX_CARD, false, false},
        {"agreement: decline", 0, true, true, ACT_FR_LOGIN_KIND_EULA, 7, -1, false, true},
        {"matrix card: cancel", 0, false, true, ACT_FR_LOGIN_KIND_MATRIX_CARD, 6, -1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Create();
        toldParent.clear();
        C().logouts = 0;
        g_calls = FrameCalls{};
        g_calls.territory = 2;
        GcAccountData a = c.card ? WithCard(4, 40, 80) : Account(0);
        a.byte17 = c.eula ? current - 1 : current;
        SignIn(a, c.validation);
        ASSERT_FALSE(Open().empty());
        Notify(c.kind, c.code, c.kind == ACT_FR_LOGIN_KIND_EULA ? current : 0);
        if (c.kind == ACT_FR_LOGIN_KIND_EULA && c.code == 6) EXPECT_EQ(g_calls.accepted, std::vector<uint32_t>{current});
        else EXPECT_TRUE(g_calls.accepted.empty());
        EXPECT_EQ(C().logouts, c.logout ? 1u : 0u);
        EXPECT_EQ(LoggedIn(), c.loggedIn);
        if (c.next >= 0) EXPECT_EQ(Open(), std::vector<uint32_t>{uint32_t(c.next)});
        else if (!c.loggedIn) ExpectBackAtLogin();
        else EXPECT_TRUE(Open().empty());
        FrameDestroy(login);
        login = 0;
    }
}

TEST_F(ActFrLoginTest, TheMatrixAnswerWaitsForItsResultAndAWrongOneMayBeTriedAgain) {
    Create();
    SignIn(WithCard(0, 40, 80));
    const FrameId card = Dialog(ACT_FR_LOGIN_KIND_MATRIX_CARD);
    ASSERT_NE(card, 0u);
    Notify(ACT_FR_LOGIN_KIND_MATRIX_CARD, MATRIX_CARD_ANSWERED, reinterpret_cast<uintptr_t>(u"123"));
    EXPECT_EQ(g_calls.answers, std::vector<std::u16string>{u"123"});
    EXPECT_FALSE(FrameIsShown(card));

    const uint32_t wrong = 5;
    AppMessage(GC_APP_LOGIN_CODE, &wrong, 4);
    EXPECT_TRUE(FrameIsShown(card));
    EXPECT_NE(FrameGetChild(login, ACT_FR_LOGIN_ERROR), 0u);
    EXPECT_FALSE(LoggedIn());

    Notify(ACT_FR_LOGIN_KIND_MATRIX_CARD, MATRIX_CARD_ANSWERED, reinterpret_cast<uintptr_t>(u"456"));
    const uint32_t right = 0;
    AppMessage(GC_APP_LOGIN_CODE, &right, 4);
    EXPECT_EQ(Dialog(ACT_FR_LOGIN_KIND_MATRIX_CARD), 0u);
    EXPECT_TRUE(LoggedIn());
    EXPECT_TRUE(LinesWith(logs, u"secret-pw").empty());
}

// A matrix-card result while no answer went out (before the card, with the
// card still unanswered, after a cancel) is the server's own: it is logged
// and dropped, and nobody is signed in by it.
TEST_F(ActFrLoginTest, AMatrixCardResultNobodyAwaitsSignsNobodyIn) {
    struct Case {
        const char* name;
        bool        card, cancel;
    };
    for (const Case& c : {Case{"at the login dialog", false, false}, Case{"card not answered", true, false},
                          Case{"card cancelled", true, true}}) {
        SCOPED_TRACE(c.name);
        Create();
        toldParent.clear();
        if (c.card) {
            SignIn(WithCard(1, 2, 3));
            ASSERT_NE(Dialog(ACT_FR_LOGIN_KIND_MATRIX_CARD), 0u);
            if (c.cancel) Notify(ACT_FR_LOGIN_KIND_MATRIX_CARD, MATRIX_CARD_CANCELLED);
        }
        const uint32_t ok = 0;
        AppMessage(GC_APP_LOGIN_CODE, &ok, 4);
        EXPECT_FALSE(LoggedIn());
        EXPECT_TRUE(FrameIsShown(login));
        EXPECT_EQ(Dialog(ACT_FR_LOGIN_KIND_MATRIX_CARD) != 0, c.card && !c.cancel);
        EXPECT_TRUE(pregametest::LogsShow(logs, "no answer is awaited"));
        FrameDestroy(login);
        login = 0;
    }
}

// The portal may ask again during one login: the new question replaces the
// one on screen; closing it cancels the login and comes back.
TEST_F(ActFrLoginTest, ASecondPortalQuestionReplacesTheFirst) {
    Create();
    StartLogin();
    const uint32_t first = 4, second = 1;
    AppMessage(GC_APP_PORTAL_STEP, &first, 4);
    const FrameId asked = Dialog(ACT_FR_LOGIN_KIND_SECONDARY);
    ASSERT_NE(asked, 0u);
    EXPECT_FALSE(FrameIsEnabled(LoginDialog()));
    AppMessage(GC_APP_PORTAL_STEP, &second, 4);
    const FrameId again = Dialog(ACT_FR_LOGIN_KIND_SECONDARY);
    ASSERT_NE(again, 0u);
    EXPECT_FALSE(FrameIsValid(asked) && !FrameIsDestroying(asked));
    EXPECT_EQ(Open(), std::vector<uint32_t>{ACT_FR_LOGIN_KIND_SECONDARY});

    Notify(ACT_FR_LOGIN_KIND_SECONDARY, 6);
    EXPECT_EQ(C().cancels, std::vector<uint32_t>{1});
    EXPECT_TRUE(Open().empty());
    EXPECT_TRUE(FrameIsEnabled(LoginDialog()));
}

// Several game accounts: the chooser opens instead of an error, the chosen
// name goes to the portal, and the login result that follows reaches the
// hand-over; a cancel cancels the login.
TEST_F(ActFrLoginTest, AChosenGameAccountGoesOnToTheSignIn) {
    Create();
    SignIn(Account(GC_LOGIN_TOO_MANY_ACCOUNTS));
    ASSERT_EQ(Open(), std::vector<uint32_t>{ACT_FR_LOGIN_KIND_CHOOSE_ACCOUNT});
    EXPECT_FALSE(FrameIsEnabled(LoginDialog()));
    EXPECT_FALSE(FrameIsEnabled(Motd()));
    Notify(ACT_FR_LOGIN_KIND_CHOOSE_ACCOUNT, CHOOSE_ACCOUNT_CHOSEN, reinterpret_cast<uintptr_t>(u"Many2"));
    EXPECT_EQ(g_calls.selected, std::vector<std::u16string>{u"Many2"});
    EXPECT_TRUE(Open().empty());
    const GcAccountData ok = Account(0);
    AppMessage(GC_APP_LOGIN, &ok, sizeof ok);
    EXPECT_TRUE(LoggedIn());

    FrameDestroy(login);
    toldParent.clear();
    Create();
    SignIn(Account(GC_LOGIN_TOO_MANY_ACCOUNTS));
    Notify(ACT_FR_LOGIN_KIND_CHOOSE_ACCOUNT, CHOOSE_ACCOUNT_CANCELLED);
    EXPECT_EQ(C().cancels, std::vector<uint32_t>{1});
    EXPECT_TRUE(g_calls.selected.size() == 1);
    EXPECT_TRUE(Open().empty());
    EXPECT_TRUE(FrameIsEnabled(LoginDialog()));
}

// The pre-game frame disables and enables its screen around other windows:
// coming back enables the login dialog only when no dialog of the sequence
// is up, so a second login cannot start under the validation dialog.
TEST_F(ActFrLoginTest, EnablingTheFrameKeepsTheLoginDialogBehindAnOpenDialog) {
    Create();
    FrameEnable(login, false);
    FrameEnable(login, true);
    EXPECT_TRUE(FrameIsEnabled(LoginDialog()));
    SignIn(Account(0), 2);
    ASSERT_EQ(Open(), std::vector<uint32_t>{ACT_FR_LOGIN_KIND_VALIDATION});
    FrameEnable(login, false);
    FrameEnable(login, true);
    EXPECT_FALSE(FrameIsEnabled(LoginDialog()));
    EXPECT_EQ(Open(), std::vector<uint32_t>{ACT_FR_LOGIN_KIND_VALIDATION});
}

TEST_F(ActFrLoginTest, TheChangedAddressAndTheSentMailEndInANoticeAtTheLoginDialog) {
    Create();
    SignIn(Account(0), 3);
    Notify(ACT_FR_LOGIN_KIND_VALIDATION, 9);
    ExpectBackAtLogin();
    EXPECT_EQ(C().logouts, 1u);
    EXPECT_NE(Shown(FrameGetChild(login, ACT_FR_LOGIN_NOTICE_MAIL)).find(u"player@example.com"), std::u16string::npos);

    SignIn(Account(0), 3);
    Notify(ACT_FR_LOGIN_KIND_VALIDATION, 6);
    GcChangeEmailResult r{};
    std::u16string(u"player@example.com").copy(r.oldEmail, 63);
    std::u16string(u"new@example.com").copy(r.newEmail, 63);
    Notify(ACT_FR_LOGIN_KIND_CHANGE_EMAIL, 6, reinterpret_cast<uintptr_t>(&r));
    ExpectBackAtLogin();
    EXPECT_EQ(C().logouts, 2u);
    const std::u16string notice = Shown(FrameGetChild(login, ACT_FR_LOGIN_NOTICE_EMAIL));
    EXPECT_NE(notice.find(u"player@example.com"), std::u16string::npos) << std::string(notice.begin(), notice.end());
    EXPECT_NE(notice.find(u"new@example.com"), std::u16string::npos);
    // The bottom bar keeps its child id.
    EXPECT_NE(FrameGetChild(login, ACT_FR_LOGIN_BOTTOM_BAR), FrameGetChild(login, ACT_FR_LOGIN_NOTICE_EMAIL));
}

TEST_F(ActFrLoginTest, TheRatingImagesFollowTheRegionOnceItIsKnown) {
    C().region = 1;
    Create();
    EXPECT_NE(FrameGetChild(login, ACT_FR_LOGIN_RATING), 0u);
    EXPECT_NE(FrameGetChild(login, ACT_FR_LOGIN_RATING_REASON), 0u);
    EXPECT_NE(FrameGetChild(login, ACT_FR_LOGIN_RATING_TEXT), 0u);
    uint32_t cell = 0;
    CtlImageListGetImage(FrameGetChild(login, ACT_FR_LOGIN_RATING), nullptr, &cell);
    EXPECT_EQ(cell, 2u);
    const int32_t europe = 2, korea = 1;
    AppMessage(GC_APP_AUTH_STATUS, &europe, 4);
    for (uint32_t id : {ACT_FR_LOGIN_RATING, ACT_FR_LOGIN_RATING_REASON, ACT_FR_LOGIN_RATING_TEXT}) {
        const FrameId c = FrameGetChild(login, id);
        EXPECT_TRUE(c == 0 || FrameIsDestroying(c)) << id;
    }
    AppMessage(GC_APP_AUTH_STATUS, &korea, 4);
    EXPECT_NE(FrameGetChild(login, ACT_FR_LOGIN_RATING), 0u);
    // A short region message is refused and changes nothing.
    AppMessage(GC_APP_AUTH_STATUS, &europe, 2);
    EXPECT_EQ(ActFrLoginGetState(login)->region, 1);
    EXPECT_TRUE(pregametest::LogsShow(logs, "region message of 2 bytes refused"));
}

TEST_F(ActFrLoginTest, TheLoginDialogsOtherRequestsGoToTheParent) {
    C().region = 4;
    Create();
    FrameNotifyParent(LoginDialog(), ACT_DLG_LOGIN_CREATE_ACCOUNT, 0, 0);
    FrameNotifyParent(LoginDialog(), ACT_DLG_LOGIN_RESET_PASSWORD, 0, 0);
    ASSERT_EQ(toldParent.size(), 2u);
    EXPECT_EQ(toldParent[0].code, ACT_FR_LOGIN_CREATE_ACCOUNT);
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(toldParent[0].value), 4);
    EXPECT_EQ(toldParent[1].code, ACT_FR_LOGIN_RESET_PASSWORD);

    // The hide-UI toggle keeps preference flag 20. Checked, it listens to the
    // input events of the event context: one of the test's own.
    PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);
    ExeSetContext(block);
    TimeUseContextClock();
    TimeSet(0x10000, 1);
    FrameNotifyParent(FrameGetChild(login, ACT_FR_LOGIN_HIDE_UI), 7, 0, 0);
    EXPECT_EQ(PrGetFlag(20), 1u);
    EXPECT_TRUE(UiCtlHideUiGetState().armed);
    FrameNotifyParent(FrameGetChild(login, ACT_FR_LOGIN_HIDE_UI), 8, 0, 0);
    EXPECT_EQ(PrGetFlag(20), 0u);
    EXPECT_FALSE(UiCtlHideUiGetState().armed);
    TimeUseRealClock();
    ExeSetContext(nullptr);
    PropDestroy(block);
}

TEST(ActFrLoginLogo, TraditionalChineseGoesBeforeSimplified) {
    struct Case {
        int32_t  text, user;
        uint32_t variant;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{6, 0, 1}, Case{0, 6, 1}, Case{7, 0, 2}, Case{0, 7, 2}, Case{7, 6, 1},
                          Case{10, 1, 0}})
        EXPECT_EQ(ActFrLoginLogoVariant(c.text, c.user), c.variant) << c.text << " " << c.user;
}

}  // namespace
