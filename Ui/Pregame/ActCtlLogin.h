// The credentials page of the sign-in screens and its host: the account,
// password and security-character boxes and the remember check button on
// a one-page page control, so that the login dialog and the
// re-authentication dialog can embed it. The account box appends the
// regional account-domain suffix to an account typed without "@".
//
// Every buffer that holds a password is wiped when it is cleared, sent or
// freed, and the password box holds at most ACT_CTL_LOGIN_PASSWORD_MAX
// characters (the most the login layer's digest reads): a longer entry is
// refused, not cut, and the limit is shown in the box.
//
// The login-layer operations the sign-in screens start go through one
// table (ActLoginGc), so that in-process tests can see what is sent.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The credentials a login starts with (zero-filled before use).
struct ActDlgLoginCredentials {
    char16_t account[64];
    char16_t password[202];  // at most ACT_CTL_LOGIN_PASSWORD_MAX characters and a terminator are used
    char16_t securityName[20];
};
static_assert(sizeof(ActDlgLoginCredentials) == 572, "credentials record");
// Wipes the whole record (explicit_bzero).
void ActDlgLoginCredentialsWipe(ActDlgLoginCredentials* credentials);

// The values the page starts with (either may be null).
struct ActDlgLoginDefaults {
    const char16_t* email;
    const char16_t* securityName;
};

constexpr uint32_t ACT_CTL_LOGIN_PASSWORD_MAX = 100;

// User messages of the host and the page.
enum ActCtlLoginMsg : uint32_t {
    ACT_CTL_LOGIN_FILL = 1070,            // wParam: ActDlgLoginCredentials*
    ACT_CTL_LOGIN_CLEAR_ALL = 1071,
    ACT_CTL_LOGIN_CLEAR_PASSWORD = 1072,
    ACT_CTL_LOGIN_IS_COMPLETE = 1073,     // lParam: uint32_t* receiving 0 or 1
    ACT_CTL_LOGIN_FOCUS_ACCOUNT = 1074,
    ACT_CTL_LOGIN_FOCUS = 1075,
    ACT_CTL_LOGIN_SET_DOMAIN = 1076,      // wParam: account-domain kind 0..2
};

// Notification of the host and the page to their parent: Enter was pressed
// in one of the boxes while the account or the password was still empty
// (the Login button is hidden then, so nothing else answers the key).
// wParam: the ACT_CTL_LOGIN_MISSING_* bits of what is empty.
constexpr uint32_t ACT_CTL_LOGIN_ENTER_INCOMPLETE = 9;
enum ActCtlLoginMissing : uint32_t {
    ACT_CTL_LOGIN_MISSING_ACCOUNT = 1,
    ACT_CTL_LOGIN_MISSING_PASSWORD = 2,
};

// Messages of the account edit box.
enum ActCtlLoginAccountMsg : uint32_t {
    ACT_CTL_LOGIN_ACCOUNT_GET = 82,       // wParam: capacity, lParam: char16_t* (typed text and suffix)
    ACT_CTL_LOGIN_ACCOUNT_SET_KIND = 83,  // wParam: 0..2
};

// Page style bits (the host's style masked with ACT_CTL_LOGIN_PAGE_STYLES).
enum ActCtlLoginStyle : uint32_t {
    ACT_CTL_LOGIN_NO_ACCOUNT = 0x1000,
    ACT_CTL_LOGIN_NO_SECURITY = 0x2000,
    ACT_CTL_LOGIN_NO_REMEMBER = 0x4000,
    ACT_CTL_LOGIN_PAGE_STYLES = 0x17000,
};

// Children of the page.
enum ActCtlLoginChild : uint32_t {
    ACT_CTL_LOGIN_TXT_ACCOUNT = 0,
    ACT_CTL_LOGIN_EDIT_ACCOUNT = 1,
    ACT_CTL_LOGIN_BTN_REMEMBER = 2,
    ACT_CTL_LOGIN_TXT_PASSWORD = 3,
    ACT_CTL_LOGIN_EDIT_PASSWORD = 4,
    ACT_CTL_LOGIN_TXT_SECURITY_TITLE = 5,
    ACT_CTL_LOGIN_TXT_SECURITY_DESC = 6,
    ACT_CTL_LOGIN_EDIT_SECURITY = 7,
};
// The suffix text of the account edit box.
constexpr uint32_t ACT_CTL_LOGIN_SUFFIX_CHILD = 0;
// The preference flag of "BtnRemember": remember the e-mail and security name.
constexpr uint32_t ACT_LOGIN_PREF_REMEMBER = 45;

// The credentials host: creation parameter = const ActDlgLoginDefaults*.
uint32_t ActCtlLoginHostProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The page (creation parameter = const ActDlgLoginDefaults*).
uint32_t ActCtlLoginProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The account edit box.
uint32_t ActCtlLoginAccountEditProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// 1 when the page's account and password boxes both hold text.
uint32_t ActCtlLoginIsComplete(FrameId page);
// The page inside a host.
FrameId  ActCtlLoginHostPage(FrameId host);

// The account-domain suffix of a suffix kind (1, 3, 4, 5, 6); null for any other.
const char16_t* ActCtlLoginSuffix(uint32_t kind);
// The suffix kind the account box shows for a domain kind (0..2, 3 none
// chosen), text language and login-server region; 0 for none.
uint32_t ActCtlLoginSuffixKind(uint32_t domainKind, uint32_t language, int32_t region);

// The login-layer operations of the sign-in screens.
struct ActLoginGc {
    void (*portalLogin)(const char16_t* email, const char16_t* password, const char16_t* character,
                        const char16_t* secondName);
    int (*secondaryAuth)(const char16_t* code, uint32_t flag);
    void (*logout)();
    void (*cancelRequest)(uint32_t kind);
    void (*setPasswordLength)(uint32_t length);
    void (*changeEmail)(const char16_t* newEmail, const char16_t* password);
    void (*resendValidationMail)();
    void (*getEmail)(char16_t* out, uint32_t chars);
    int (*getAuthStatus)(int32_t* region);
};
const ActLoginGc& ActLoginGcGet();
// Replaces the table (null restores the login layer's).
void ActLoginGcSet(const ActLoginGc* gc);
