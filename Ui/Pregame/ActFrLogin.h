// The login frame ("ActFrLogin"): the screen on which a player signs in. It
// holds the login dialog, the hide-UI toggle, the options button, the bottom
// bar, the message-of-the-day panel, the age-rating images of one region and
// the product logo, and it drives the dialogs that follow a successful
// login (e-mail validation, the agreement, the matrix card) with the
// change-e-mail dialog, the account chooser and the portal's secondary
// question as side roads. When the sequence ends it hides itself and tells
// its parent that the player is logged in. It never talks to the network:
// requests go through the login layer, answers arrive as application
// messages.
//
// Answers from the network never end the process: a matrix-card result
// while no answer is awaited is logged and dropped, a second portal question
// replaces the first, and the login layer's result after a chosen game
// account is awaited by the login dialog again. UI thread only.
#pragma once
#include <cstdint>

#include "Client/Net/GcAppMsg.h"
#include "Engine/Frame/Frame.h"
#include "Ui/Pregame/ActDlgLogin.h"

// Children of the login frame.
enum ActFrLoginChild : uint32_t {
    ACT_FR_LOGIN_BOTTOM_BAR = 0,
    ACT_FR_LOGIN_HIDE_UI = 1,
    ACT_FR_LOGIN_RATING = 2,
    ACT_FR_LOGIN_RATING_REASON = 3,
    ACT_FR_LOGIN_MOTD = 4,
    ACT_FR_LOGIN_OPTIONS = 5,
    ACT_FR_LOGIN_NOTICE_EMAIL = 8,   // the modal notice after the address changed (0 is the bottom bar)
    ACT_FR_LOGIN_NOTICE_MAIL = 6,    // the modal notice after the validation mail went out
    ACT_FR_LOGIN_ERROR = 7,          // the matrix card's error box
    ACT_FR_LOGIN_RATING_TEXT = 9,
    ACT_FR_LOGIN_DIALOG_FIRST = 10,  // + ActFrLoginDialogKind
};

// The dialogs the login frame opens, each as child 10 + kind.
enum ActFrLoginDialogKind : uint32_t {
    ACT_FR_LOGIN_KIND_EULA = 0,
    ACT_FR_LOGIN_KIND_LOGIN = 1,
    ACT_FR_LOGIN_KIND_MATRIX_CARD = 2,
    ACT_FR_LOGIN_KIND_CHANGE_EMAIL = 3,
    ACT_FR_LOGIN_KIND_VALIDATION = 4,
    ACT_FR_LOGIN_KIND_CHOOSE_ACCOUNT = 5,
    ACT_FR_LOGIN_KIND_SECONDARY = 6,
    ACT_FR_LOGIN_KIND_COUNT = 7,
};

struct ActFrLoginDialogRow {
    const char16_t* name;  // frame name; null for none
    FrameProc       proc;
    uint32_t        titleText;
    uint32_t        chromeFlags;
};
extern const ActFrLoginDialogRow ACT_FR_LOGIN_DIALOGS[ACT_FR_LOGIN_KIND_COUNT];

// Messages of the login frame.
enum : uint32_t {
    // The automatic login: wparam const UiPregameAutoLogin* (e-mail,
    // password, character); the e-mail goes into the account box when given
    // and the login dialog signs in with the password.
    ACT_FR_LOGIN_MSG_AUTO_LOGIN = 79,
};

// Notifications to the parent.
enum ActFrLoginNotify : uint32_t {
    ACT_FR_LOGIN_LOGGED_IN = 6,       // wparam: const GcAccountData* (the frame's copy)
    ACT_FR_LOGIN_CREATE_ACCOUNT = 7,  // wparam: const int32_t* (the region, or the country class)
    ACT_FR_LOGIN_RESET_PASSWORD = 8,
};

// The frame's state (its user data).
struct ActFrLoginState {
    int32_t       region = -1;        // the login server's region; -1 not yet known
    int32_t       countryClass = 0;   // of the user locale
    GcAccountData account{};          // the copy of the login result
    uint32_t      validationState = 0;
    int32_t       createValue = 0;    // what notification 7 points to
    bool          matrixAwaited = false;  // an answer went out; its result is due
    ActDlgLoginSuccess validation{};  // the validation dialog's creation record
    uint32_t      cells[3] = {};      // the matrix card's creation record
};

// The login-layer calls of the frame itself (the sign-in screens' others
// go through ActLoginGc), so that in-process tests can see what is sent.
struct ActFrLoginGc {
    void (*acceptEula)(uint32_t version);
    void (*sendMatrixCardAnswer)(const char16_t* answer);
    void (*portalSelectAccount)(const char16_t* name);
    int32_t (*getTerritory)();
};
// Replaces the table (null restores the login layer's).
void ActFrLoginGcSet(const ActFrLoginGc* gc);

uint32_t ActFrLoginProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The pre-game screens' bottom bar: the bar image (archive file 164426)
// across the frame's width, 64 units high from its lower edge.
uint32_t ActFrLoginBottomBarProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
constexpr uint32_t ACT_FR_LOGIN_BOTTOM_BAR_IMAGE = 164426;
void     ActFrLoginCreate(FrameId login, uintptr_t createParam);
// Sends the login dialog (when it exists) message 70 with the password: it
// signs in with the typed account and that password.
void     ActFrLoginSubmitPassword(FrameId login, const char16_t* password);
// Creates the dialog of a kind as child 10 + kind with the chrome handler
// and the title; a kind above 6, or a live child of that id, is a caller error.
FrameId  ActFrLoginOpenDialog(FrameId login, uint32_t kind, uint32_t style, uintptr_t userData);
// The login dialog enabled, shown and focused, the panel enabled.
void     ActFrLoginBackToLogin(FrameId login);
void     ActFrLoginUpdateRating(FrameId login);
void     ActFrLoginCheckEula(FrameId login);
void     ActFrLoginCheckMatrixCard(FrameId login);
void     ActFrLoginFinish(FrameId login);
void     ActFrLoginOnResult(FrameId login, const FrameAppMsgRecord* m);
const ActFrLoginState* ActFrLoginGetState(FrameId login);

// The logo: variant 1 for Traditional Chinese (language 6) in the text or
// the user's language, else 2 for Simplified Chinese (7), else 0.
struct ActFrLoginLogo {
    uint32_t image, width, height;
    int32_t  offset;
};
uint32_t       ActFrLoginLogoVariant(int32_t textLanguage, int32_t userLanguage);
ActFrLoginLogo ActFrLoginGetLogo(uint32_t variant);
