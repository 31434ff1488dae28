// The login dialog: the credentials page, the Login button, the territory
// choice and the links for a new account, a forgotten password, the
// network diagnostic and support. It checks the account address, signs in
// through the login layer with the network-wait dialog up, and turns the
// result into a notification to its owner (the login frame) or an error
// box. Also the secondary-authentication dialog, the short code the portal
// may ask for during a login.
//
// With the remember preference off a successful login leaves no e-mail and
// no security name on disk; no password or answer is logged, and every
// buffer that held one is wiped. UI thread only.
#pragma once
#include <cstdint>

#include "Client/Net/GcAppMsg.h"
#include "Engine/Frame/Frame.h"
#include "Ui/Pregame/ActCtlLogin.h"

// Children of the login dialog.
enum ActDlgLoginChild : uint32_t {
    ACT_DLG_LOGIN_CREDENTIALS = 1,
    ACT_DLG_LOGIN_BTN_LOGIN = 2,
    ACT_DLG_LOGIN_BTN_CREATE = 3,
    ACT_DLG_LOGIN_DRP_TERRITORY = 4,
    ACT_DLG_LOGIN_TXT_TERRITORY = 5,
    ACT_DLG_LOGIN_BTN_FORGOT = 6,
    ACT_DLG_LOGIN_URL_SUPPORT = 8,
    ACT_DLG_LOGIN_BTN_NET_DIAG = 9,
    ACT_DLG_LOGIN_ERROR_AGAIN = 10,  // the error box after which the dialog is already back
    ACT_DLG_LOGIN_WAIT = 11,
    ACT_DLG_LOGIN_ERROR = 12,
};

// User messages of the login dialog.
enum ActDlgLoginMsg : uint32_t {
    ACT_DLG_LOGIN_MSG_LOGIN_WITH = 70,      // wParam: the password to log in with
    ACT_DLG_LOGIN_MSG_CLEAR_ALL = 71,
    ACT_DLG_LOGIN_MSG_CLEAR_PASSWORD = 72,
    ACT_DLG_LOGIN_MSG_FILL = 73,            // wParam: ActDlgLoginCredentials*
};

// Notifications of the login dialog to its owner.
enum ActDlgLoginNotify : uint32_t {
    ACT_DLG_LOGIN_SUCCESS = 6,          // wParam: const ActDlgLoginSuccess*
    ACT_DLG_LOGIN_CREATE_ACCOUNT = 7,
    ACT_DLG_LOGIN_RESET_PASSWORD = 8,   // the forgotten-password control
    ACT_DLG_LOGIN_CHOOSE_ACCOUNT = 9,   // the portal account has several game accounts; wParam as 6
    ACT_DLG_LOGIN_SECONDARY_AUTH = 10,  // wParam: the portal's question kind
};

// What a successful login hands on.
struct ActDlgLoginSuccess {
    const GcAccountData* account;
    uint32_t             validationState;
};

// The territory drop list's entries: text and the account-domain kind.
struct ActDlgLoginTerritory {
    uint32_t textId, domainKind;
};
extern const ActDlgLoginTerritory ACT_DLG_LOGIN_TERRITORIES[3];

uint32_t ActDlgLoginProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
void     ActDlgLoginCreate(FrameId dialog);
// The start values: e-mail and security name from the preferences when
// the remember flag is set, each replaced by a non-empty command-line
// option ("email", "character").
ActDlgLoginDefaults ActDlgLoginGetDefaults();
// Checks the account address and starts the login; the caller wipes what it passed.
void     ActDlgLoginStart(FrameId dialog, const char16_t* account, const char16_t* password,
                          const char16_t* securityName, uint32_t capacity);
// Selects the territory entry for the text language and sends its kind to the credentials.
void     ActDlgLoginSelectTerritory(FrameId dialog, uint32_t language);
// The entry of a login-server region (7 none, 5, 6).
uint32_t ActDlgLoginTerritoryEntry(int32_t region);
// Waits for the login layer's next login result with the network-wait
// dialog up, as after a start (the portal goes on after a game account was
// chosen).
void     ActDlgLoginAwaitResult(FrameId dialog);
// Application message 14 (`size` bytes of the account data record).
void     ActDlgLoginOnAccountLogin(FrameId dialog, const void* record, uint32_t size);

// The secondary-authentication dialog: creation parameter = the portal's
// question kind.
enum ActDlgSecondaryChild : uint32_t {
    ACT_DLG_SECONDARY_QUESTION = 0,
    ACT_DLG_SECONDARY_LINK = 1,
    ACT_DLG_SECONDARY_LABEL = 2,
    ACT_DLG_SECONDARY_EDIT = 3,
    ACT_DLG_SECONDARY_TRUST = 4,
    ACT_DLG_SECONDARY_SUBMIT = 5,
    ACT_DLG_SECONDARY_CANCEL = 6,
};
// The secondary question's size; it has no form of its own.
constexpr FrameSize ACT_DLG_SECONDARY_SIZE{400, 200};
uint32_t ActDlgLoginSecondaryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
