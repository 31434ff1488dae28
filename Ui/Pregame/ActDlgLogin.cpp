/*
 * Takes a player from typed credentials to a login result, and asks for a further code when the
 * portal wants one. LoginTyped reads the boxes, ActDlgLoginStart checks the address,
 * ActDlgLoginAwaitResult puts up the wait box and listens, and only then does the request go out.
 * The answer comes back as a broadcast to ActDlgLoginOnAccountLogin, which notifies the parent or
 * shows an error box whose dismissal restores the credentials. A State in the dialog's user data
 * keeps the last result for the parent. The secondary dialog has its own procedure and listens for
 * the same login result.
 */
#include "Ui/Pregame/ActDlgLogin.h"

#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/State/MsCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextBtn.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Sound/Snd.h"
#include "Shell/Diag.h"
#include "Shell/InInstall.h"
#include "Shell/Options.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Shell/Url.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Pregame/DlgNetCancel.h"
#include "Ui/Pregame/GmName.h"
#include "Ui/Pregame/UiError.h"
#include "Ui/Pregame/UiServices.h"

// The position in this table is the entry that ActDlgLoginTerritoryEntry returns and the index
// selected in the drop list, so a new order here needs the same change there.
const ActDlgLoginTerritory ACT_DLG_LOGIN_TERRITORIES[3] = {{47369, 0}, {47368, 1}, {47759, 2}};

namespace {

constexpr uint32_t kTextLogin = 173, kTextCreate = 174, kTextForgot = 177, kTextTerritory = 47364,
                   kTextNetDiag = 82770, kTextBadAddress = 1276;
constexpr uint32_t kLinkSupport = 13;
constexpr uint32_t kLoginButtonStyle = 0x224002;
constexpr uint32_t kTextButtonColour = 0xFFB8EAFF, kTextButtonHover = 0xFFDFF5FF;  // (184, 234, 255), (223, 245, 255)
constexpr float    kDropHeight = 100;
constexpr uint32_t kBulletImage = 192402;
constexpr uint32_t kCheckMode = 6;
constexpr uint32_t kRequestLogin = 1;
constexpr uint32_t kResultCancelled = 1, kResultLogout = 8, kResultShownAs247 = 3039;
constexpr uint32_t kResultRefusedCredentials = 3;
constexpr uint32_t kLanguageSimplifiedChinese = 7;

// Created with the dialog and deleted with it. The success record points into account, so what the
// parent receives lasts only until the next login result or the end of the dialog.
struct State {
    uint32_t           validationState = 0;
    GcAccountData      account{};  // the last login result handed on
    ActDlgLoginSuccess success{};
};

// Null before FRAME_MSG_CREATE has stored the State and after FRAME_MSG_DESTROY has cleared it.
State* StateOf(FrameId dialog) {
    return reinterpret_cast<State*>(FrameGetUserData(dialog));
}

const ActLoginGc& Gc() { return ActLoginGcGet(); }

FrameId Credentials(FrameId dialog) { return FrameGetChild(dialog, ACT_DLG_LOGIN_CREDENTIALS); }

// The dialog and its credentials back, the password cleared and the boxes focused.
void BackToCredentials(FrameId dialog) {
    FrameShow(dialog, true);
    const FrameId c = Credentials(dialog);
    // The credentials are hidden separately from the dialog when a login starts, so showing the
    // dialog alone would not bring them back.
    FrameShow(c, true);
    FrameSendMessage(c, ACT_CTL_LOGIN_CLEAR_PASSWORD, 0, 0);
    FrameSendMessage(c, ACT_CTL_LOGIN_FOCUS, 0, 0);
}

// Asks the control directly, for the moments when no change notification has come: after creation
// and on regaining focus. An unanswered query counts as incomplete and hides the button.
void UpdateLoginButton(FrameId dialog) {
    uint32_t complete = 0;
    FrameSendMessage(Credentials(dialog), ACT_CTL_LOGIN_IS_COMPLETE, 0, reinterpret_cast<uintptr_t>(&complete));
    FrameShow(FrameGetChild(dialog, ACT_DLG_LOGIN_BTN_LOGIN), complete != 0);
}

// Draws the bullet image left of its control.
uint32_t BulletProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // The image goes on layer 0: paints of other layers add nothing.
    if (rec->msg == FRAME_MSG_PAINT && rec->frame && (reinterpret_cast<const FrameContentRecord*>(wparam)->layers & 1)) {
        const FrameRect r = FrameGetClientRect(rec->frame);
        char16_t name[4];
        FileNameFromId(kBulletImage, name);
        // A 16 by 16 square ending at the control's left edge, placed by the control's height: for
        // a height of 20 it reaches from 8 to 24, so 4 above the top.
        const FrameRect bullet{-16, (r.top - r.bottom) - 12, 0, (r.top - r.bottom) + 4};
        const uint32_t source[4] = {0, 0, 16, 16};
        FrameAddImageFile(rec->frame, bullet, name, FrameImageSize{16, 16}, source, 0, 0, 0, nullptr);
    }
    return FrameCallNext(rec, wparam, lparam);
}

// The label and both colours are set after creation. BulletProc is added as a further handler and
// passes every message on, so the button itself works as before.
FrameId TextButton(FrameId dialog, uint32_t id, uint32_t textId, const char16_t* name) {
    const FrameId b = FrameCreate(dialog, 0, id, CtlTextBtnProc, 0, name);
    CtlTextBtnSetText(b, TextEncodeId(textId));
    FrameSendMessage(b, CTL_TEXTBTN_SET_COLOUR, kTextButtonColour, 0);
    FrameSendMessage(b, CTL_TEXTBTN_SET_HOVER, kTextButtonHover, 0);
    FrameAddHandler(b, BulletProc, 0);
    return b;
}

// Builds the log path in the user directory, then runs the diagnostic dialog on it.
void RunNetworkDiagnostic() {
    SndStopAll(100);
    char16_t dir[260];
    InGetUserDir(dir, 260);
    // Four bytes for each of the 260 UTF-16 units, while UTF-8 needs at most three for one.
    char utf8[1040];
    StrToUtf8(utf8, sizeof utf8, dir);
    // The result is not looked at: a directory that already exists makes the call fail and changes
    // nothing. Mode 0700 gives access to the owner alone.
    mkdir(utf8, 0700);
    char16_t path[260];
    StrCopy(path, dir, 260);
    const uint32_t n = StrLen(path);
    // Adds the separator only if it is missing and there is room for it and the terminator. A path
    // of 7 units gets the slash at index 7 and the zero at index 8.
    if (n && n + 1 < 260 && path[n - 1] != u'/') path[n] = u'/', path[n + 1] = 0;
    const uint32_t at = StrLen(path);
    StrCopy(path + at, DiagGetLogName(), 260 - at);
    DiagRunDialog(path);
}

// The address check before a login: a malformed address (an empty one
// too) hides the dialog and shows the check's box with the address marked.
bool CheckAddress(FrameId dialog, const char16_t* account, uint32_t capacity) {
    char16_t checked[64];
    // The check writes the address with its marks into checked, which holds 64 characters, so a
    // larger capacity is cut to that. 0 means the address is good.
    if (GmNameCheckEmail(checked, account, std::min<uint32_t>(capacity, 64), kCheckMode) == 0) return true;
    FrameShow(dialog, false);
    FrameShow(Credentials(dialog), false);
    const TextWord* text = TextEncodeIdArgs(kTextBadAddress, TEXT_PARAM_STR1, checked, TEXT_PARAM_END);
    const FrameId box = UiErrorCreateBox(dialog, ACT_DLG_LOGIN_ERROR, text, 0, 1);
    FrameSetSize(box, {500, 500});
    return false;
}

// Reads the boxes and starts a login. A non-null passwordInstead replaces the typed password,
// while the account and the security name still come from the control.
void LoginTyped(FrameId dialog, const char16_t* passwordInstead) {
    ActDlgLoginCredentials c;
    FrameSendMessage(Credentials(dialog), ACT_CTL_LOGIN_FILL, reinterpret_cast<uintptr_t>(&c), 0);
    if (passwordInstead) StrCopy(c.password, passwordInstead, ACT_CTL_LOGIN_PASSWORD_MAX + 1);
    ActDlgLoginStart(dialog, c.account, c.password, c.securityName, 64);
    // Runs after ActDlgLoginStart has returned, also when the address check refused the login, so
    // neither path leaves the password on the stack.
    ActDlgLoginCredentialsWipe(&c);
}

// Enter with the account or the password empty: the box the login would
// end in, without asking the login layer. An empty or malformed address
// gets the address check's box; a good address without a password the
// table's text of refused credentials (code 3), which the portal would send.
void EnterIncomplete(FrameId dialog, uint32_t missing) {
    LogMsgA(LOG_LEVEL_NOTICE, "ActDlgLogin: Enter with %s empty",
            (missing & ACT_CTL_LOGIN_MISSING_ACCOUNT) && (missing & ACT_CTL_LOGIN_MISSING_PASSWORD)
                ? "the e-mail address and the password"
            : (missing & ACT_CTL_LOGIN_MISSING_ACCOUNT) ? "the e-mail address"
                                                        : "the password");
    // With one of these boxes already up, another Enter would create a second child under the same
    // id.
    if (FrameGetChild(dialog, ACT_DLG_LOGIN_ERROR) || FrameGetChild(dialog, ACT_DLG_LOGIN_WAIT)) return;
    ActDlgLoginCredentials c;
    FrameSendMessage(Credentials(dialog), ACT_CTL_LOGIN_FILL, reinterpret_cast<uintptr_t>(&c), 0);
    const bool addressOk = CheckAddress(dialog, c.account, 64);
    // Only the address was needed; wiping before the test covers both outcomes.
    ActDlgLoginCredentialsWipe(&c);
    if (!addressOk) return;
    // CheckAddress hides the dialog only when it refuses the address, so a good one leaves that to
    // be done here.
    FrameShow(dialog, false);
    FrameShow(Credentials(dialog), false);
    UiErrorCreateBox(dialog, ACT_DLG_LOGIN_ERROR, UiErrorText(kResultRefusedCredentials), 0, 1);
}

// Routes what the children report. Buttons act on code 6; from the credentials the same code
// reports whether the boxes are complete, with the answer in wparam.
void OnChild(FrameId dialog, const FrameNotifyRecord* n) {
    switch (n->childId) {
    case ACT_DLG_LOGIN_CREDENTIALS:
        if (n->code == 6) FrameShow(FrameGetChild(dialog, ACT_DLG_LOGIN_BTN_LOGIN), n->wparam != 0);
        else if (n->code == ACT_CTL_LOGIN_ENTER_INCOMPLETE) EnterIncomplete(dialog, uint32_t(n->wparam));
        break;
    case ACT_DLG_LOGIN_BTN_LOGIN:
        if (n->code == 6) LoginTyped(dialog, nullptr);
        break;
    case ACT_DLG_LOGIN_BTN_CREATE:
        if (n->code == 6) FrameNotifyParent(dialog, ACT_DLG_LOGIN_CREATE_ACCOUNT, 0, 0);
        break;
    case ACT_DLG_LOGIN_DRP_TERRITORY:
        // The item's value is the domainKind it was added with, so the credentials control gets
        // the domain and not the position in the list.
        if (n->code == CTL_DROPLIST_CHANGED)
            FrameSendMessage(Credentials(dialog), ACT_CTL_LOGIN_SET_DOMAIN,
                             CtlDropListGetItemValue(n->frame, uint32_t(n->wparam)), 0);
        break;
    case ACT_DLG_LOGIN_BTN_FORGOT:
        if (n->code == 6) FrameNotifyParent(dialog, ACT_DLG_LOGIN_RESET_PASSWORD, 0, 0);
        break;
    case ACT_DLG_LOGIN_URL_SUPPORT:
        if (n->code == 6) UiOpenUrlById(kLinkSupport);
        break;
    case ACT_DLG_LOGIN_BTN_NET_DIAG:
        if (n->code == 6) RunNetworkDiagnostic();
        break;
    case ACT_DLG_LOGIN_WAIT:
        // The wait box is hidden but stays a child, so the focus handling in ActDlgLoginProc still
        // sees a login under way until its result arrives and destroys the box.
        if (n->code == DLG_MSG_RESULT_BUTTON2) {
            Gc().cancelRequest(kRequestLogin);
            FrameShow(n->frame, false);
        }
        break;
    case ACT_DLG_LOGIN_ERROR:
        if (n->code == UI_ERROR_DISMISSED) {
            if (FrameIsValid(n->frame)) FrameDestroy(n->frame);
            // The error paths leave the dialog and its credentials hidden; this is where they
            // return.
            BackToCredentials(dialog);
        }
        break;
    default: break;
    }
}

// Gets messages only between ActDlgLoginAwaitResult and the login result, the span in which the
// broadcast is registered.
void OnAppMessage(FrameId dialog, const FrameAppMsgRecord* m) {
    switch (m->code) {
    case GC_APP_ACCOUNT_STATUS:
        // Kept for the success record built when the login result comes. A message too short for
        // the value leaves the earlier one standing.
        if (m->size >= 4) std::memcpy(&StateOf(dialog)->validationState, m->data, 4);
        break;
    case GC_APP_PORTAL_STEP: {
        uint32_t kind = 0;
        if (m->size >= 4) std::memcpy(&kind, m->data, 4);
        // The parent is told which kind of question to ask; a message too short to name one gives
        // kind 0.
        FrameNotifyParent(dialog, ACT_DLG_LOGIN_SECONDARY_AUTH, kind, 0);
        break;
    }
    case GC_APP_LOGIN: ActDlgLoginOnAccountLogin(dialog, m->data, m->size); break;
    default: break;
    }
}

// Stores the address and character of a successful login, or clears both when remembering is off,
// so that names from an earlier login are not offered again.
void RememberAccount(const GcAccountData& a) {
    if (!PrGetFlag(ACT_LOGIN_PREF_REMEMBER)) {
        PrSetString(PR_STRING_EMAIL, u"");
        PrSetString(PR_STRING_CHARACTER, u"");
        return;
    }
    char16_t email[65], name[21];
    std::memcpy(email, a.email, sizeof a.email);
    // The terminators are written by hand, since a field filled to its end carries none.
    email[64] = 0;
    std::memcpy(name, a.secondName, sizeof a.secondName);
    name[20] = 0;
    PrSetString(PR_STRING_EMAIL, email);
    PrSetString(PR_STRING_CHARACTER, name);
}

}  // namespace

// Remembered values first, then the program parameters over them, each on its own: a character
// parameter alone replaces the security name and leaves the remembered address. An empty parameter
// counts as absent. Either pointer may stay null, and the strings are borrowed, not owned.
ActDlgLoginDefaults ActDlgLoginGetDefaults() {
    ActDlgLoginDefaults d{nullptr, nullptr};
    if (PrGetFlag(ACT_LOGIN_PREF_REMEMBER)) {
        d.email = PrGetString(PR_STRING_EMAIL);
        d.securityName = PrGetString(PR_STRING_CHARACTER);
    }
    const char16_t* email = ParamGetString(PARAM_EMAIL);
    if (email && email[0]) d.email = email;
    const char16_t* character = ParamGetString(PARAM_CHARACTER);
    if (character && character[0]) d.securityName = character;
    return d;
}

// Region 5 gives entry 1 and region 6 entry 2; every other region, 7 included, falls to entry 0.
uint32_t ActDlgLoginTerritoryEntry(int32_t region) {
    if (region == 5) return 1;
    if (region == 6) return 2;
    return 0;
}

// Picks the territory and hands its domain to the credentials control. Needs the filled drop list
// and the credentials as children already.
void ActDlgLoginSelectTerritory(FrameId dialog, uint32_t language) {
    int32_t region = 5;
    // Simplified Chinese keeps region 5 without asking the login layer. Otherwise a region that is
    // neither 5 nor 6 becomes 7: a 2 turns into 7, then entry 0 with domain kind 0.
    if (language != kLanguageSimplifiedChinese) {
        Gc().getAuthStatus(&region);
        if (region != 5 && region != 6) region = 7;
    }
    const uint32_t entry = ActDlgLoginTerritoryEntry(region);
    const FrameId list = FrameGetChild(dialog, ACT_DLG_LOGIN_DRP_TERRITORY);
    FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, entry, 0);
    // Sent directly, so the domain is right even if selecting by message raises no change
    // notification.
    FrameSendMessage(Credentials(dialog), ACT_CTL_LOGIN_SET_DOMAIN, ACT_DLG_LOGIN_TERRITORIES[entry].domainKind, 0);
    const int32_t installed = InGetTerritory();
    // The list can be changed only with an installed territory of 5 or 6, or in Simplified
    // Chinese; otherwise it shows the choice but stays disabled, together with its label.
    const bool choice = installed == 5 || installed == 6 || language == kLanguageSimplifiedChinese;
    FrameEnable(list, choice);
    FrameEnable(FrameGetChild(dialog, ACT_DLG_LOGIN_TXT_TERRITORY), choice);
}

// Builds the children in dependent order: the credentials and the filled list come before the
// territory is selected, and the form is applied once everything it may place exists.
void ActDlgLoginCreate(FrameId dialog) {
    const ActDlgLoginDefaults defaults = ActDlgLoginGetDefaults();
    const FrameId host = FrameCreate(dialog, 0, ACT_DLG_LOGIN_CREDENTIALS, ActCtlLoginHostProc,
                                     reinterpret_cast<uintptr_t>(&defaults), u"Login");
    FrameSetLayer(host, -1);
    FrameCreate(dialog, kLoginButtonStyle, ACT_DLG_LOGIN_BTN_LOGIN, UiCtlBtnProc,
                reinterpret_cast<uintptr_t>(TextEncodeId(kTextLogin)), u"BtnLogin");
    const FrameId label = FrameCreate(dialog, 0, ACT_DLG_LOGIN_TXT_TERRITORY, CtlTextProc,
                                      reinterpret_cast<uintptr_t>(TextEncodeId(kTextTerritory)), u"TxtTerritory");
    FrameSetLayer(label, 1);
    const FrameId list = FrameCreate(dialog, 0, ACT_DLG_LOGIN_DRP_TERRITORY, CtlDropListProc, 0, u"DrpTerritory");
    FrameSetLayer(list, 1);
    for (const ActDlgLoginTerritory& t : ACT_DLG_LOGIN_TERRITORIES)
        CtlDropListAddItem(list, TextEncodeId(t.textId), t.domainKind);
    CtlDropListSetMaxDropHeight(list, kDropHeight);
    ActDlgLoginSelectTerritory(dialog, TextGetLanguage());
    TextButton(dialog, ACT_DLG_LOGIN_BTN_CREATE, kTextCreate, u"BtnCreate");
    TextButton(dialog, ACT_DLG_LOGIN_BTN_FORGOT, kTextForgot, u"BtnForgot");
    TextButton(dialog, ACT_DLG_LOGIN_BTN_NET_DIAG, kTextNetDiag, u"BtnNetDiag");
    // The web link: a text button that opens the support address.
    const FrameId support = FrameCreate(dialog, 0, ACT_DLG_LOGIN_URL_SUPPORT, CtlTextBtnProc, 0, u"UrlSupport");
    char address[256];
    UrlBuildLink(kLinkSupport, sizeof address, address);
    char16_t shown[256];
    StrFromUtf8(shown, 256, address);
    CtlTextBtnSetText(support, TextEncodeIdArgs(8, TEXT_PARAM_STR1, shown, TEXT_PARAM_END));
    FrameAddHandler(support, BulletProc, 0);
    // Needs both the credentials and the login button; defaults may have filled enough boxes for
    // the button to show from the start.
    UpdateLoginButton(dialog);
    FrameApplyForm(dialog, u"ActDlgLogin");
    // ActDlgLoginProc answers this broadcast by selecting the territory again for the language
    // then in use.
    FrameRegisterBroadcast(dialog, FRAME_MSG_FONT_SET);
}

// Hides the dialog, checks the address and sends the login. The strings must stay valid for the
// length of the call; the caller wipes its own copies afterwards.
void ActDlgLoginStart(FrameId dialog, const char16_t* account, const char16_t* password,
                      const char16_t* securityName, uint32_t capacity) {
    FrameShow(dialog, false);
    FrameShow(Credentials(dialog), false);
    if (!CheckAddress(dialog, account, capacity)) return;
    // Comes before the request, so the dialog is already listening when the result is sent.
    ActDlgLoginAwaitResult(dialog);
    Gc().portalLogin(account, password, ParamGetString(PARAM_CHARACTER), securityName);
}

// Goes into the waiting state without sending anything, so it also serves a login started
// elsewhere. A wait box already up is kept, which avoids two children with one id.
void ActDlgLoginAwaitResult(FrameId dialog) {
    FrameShow(dialog, false);
    FrameShow(Credentials(dialog), false);
    if (!FrameGetChild(dialog, ACT_DLG_LOGIN_WAIT)) DlgNetCancel(dialog, 0, ACT_DLG_LOGIN_WAIT);
    FrameRegisterBroadcast(dialog, FRAME_MSG_APP_MESSAGE);
}

// Ends the waiting state and sorts the result. Success and the choice of an account go to the
// parent, a cancel returns to the boxes, and the rest shows an error box.
void ActDlgLoginOnAccountLogin(FrameId dialog, const void* record, uint32_t size) {
    State* s = StateOf(dialog);
    if (const FrameId wait = FrameGetChild(dialog, ACT_DLG_LOGIN_WAIT)) FrameDestroy(wait);
    FrameUnregisterBroadcast(dialog, FRAME_MSG_APP_MESSAGE);
    GcAccountData& a = s->account;
    // The record is reused from login to login; without clearing it, a shorter message would leave
    // fields of the previous result in place.
    std::memset(&a, 0, sizeof a);
    if (record) std::memcpy(&a, record, std::min<uint32_t>(size, sizeof a));
    if (size < 4) LogMsgA(LOG_LEVEL_ERROR, "ActDlgLogin: login result of %u bytes has no result code", size);
    const uint32_t result = a.result;
    LogMsgA(LOG_LEVEL_NOTICE, "OnAccountLogin err=%u", result);
    // Filled for every result, though only success and the choice of an account pass it on. It
    // holds the address of the State's account, not a copy.
    s->success = {&a, s->validationState};
    switch (result) {
    case 0:
        // Done before the notification, because the parent may close the dialog in answer to it
        // and a refers to memory freed with the dialog.
        RememberAccount(a);
        MsCliResetChapterMasks();
        FrameNotifyParent(dialog, ACT_DLG_LOGIN_SUCCESS, reinterpret_cast<uintptr_t>(&s->success), 0);
        break;
    case kResultCancelled: BackToCredentials(dialog); break;
    case kResultLogout:
        // The account is logged out before the error is shown.
        Gc().logout();
        UiErrorShow(dialog, ACT_DLG_LOGIN_ERROR, GC_APP_LOGIN, &a, sizeof a);
        break;
    case GC_LOGIN_TOO_MANY_ACCOUNTS:
        // Not an error: the owner lets the player choose the game account.
        FrameNotifyParent(dialog, ACT_DLG_LOGIN_CHOOSE_ACCOUNT, reinterpret_cast<uintptr_t>(&s->success), 0);
        break;
    // The received record keeps 3039 for the parent's use, and a copy carries the 247 to be shown.
    // Unlike the other errors, the credentials return at once and not on dismissal.
    case kResultShownAs247: {
        GcAccountData copy = a;
        copy.result = 247;
        UiErrorShow(dialog, ACT_DLG_LOGIN_ERROR_AGAIN, GC_APP_LOGIN, &copy, sizeof copy);
        BackToCredentials(dialog);
        break;
    }
    // The dialog stays hidden behind this box until OnChild sees it dismissed.
    default: UiErrorShow(dialog, ACT_DLG_LOGIN_ERROR, GC_APP_LOGIN, &a, sizeof a); break;
    }
}

// The frame procedure, which ties the State to the dialog's life and turns the owner's
// ACT_DLG_LOGIN_MSG messages into calls on the credentials control.
uint32_t ActDlgLoginProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlFocusChromeProc;
        return 0;
    }
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        ASSERT(FrameGetUserData(frame) == 0);
        // Stored before the children are built, so a message that arrives while they are being
        // created finds it.
        FrameSetUserData(frame, reinterpret_cast<uintptr_t>(new State));
        ActDlgLoginCreate(frame);
        return r;
    }
    case FRAME_MSG_DESTROY: {
        // The base handles destruction first, so messages sent during it still find the State; it
        // is deleted only afterwards.
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        delete StateOf(frame);
        FrameSetUserData(frame, 0);
        return r;
    }
    case FRAME_MSG_FOCUS:
    case FRAME_MSG_ENABLED:
        // During a login these messages go to the base alone, so the hidden boxes are neither
        // focused nor cleared.
        if (FrameGetChild(frame, ACT_DLG_LOGIN_WAIT)) break;
        if (wparam) {
            FrameSendMessage(Credentials(frame), ACT_CTL_LOGIN_FOCUS, 0, 0);
            UpdateLoginButton(frame);
        } else {
            // Losing the focus or being disabled drops the typed password; the other boxes keep
            // their text.
            FrameSendMessage(Credentials(frame), ACT_CTL_LOGIN_CLEAR_PASSWORD, 0, 0);
        }
        return 0;
    case FRAME_MSG_NOTIFY: OnChild(frame, reinterpret_cast<const FrameNotifyRecord*>(wparam)); return 0;
    case FRAME_MSG_FONT_SET: ActDlgLoginSelectTerritory(frame, TextGetLanguage()); break;
    case FRAME_MSG_APP_MESSAGE: OnAppMessage(frame, reinterpret_cast<const FrameAppMsgRecord*>(wparam)); break;
    // wparam is the password to use in place of the typed one; null means the typed one.
    case ACT_DLG_LOGIN_MSG_LOGIN_WITH: LoginTyped(frame, reinterpret_cast<const char16_t*>(wparam)); return 0;
    case ACT_DLG_LOGIN_MSG_CLEAR_ALL: FrameSendMessage(Credentials(frame), ACT_CTL_LOGIN_CLEAR_ALL, 0, 0); return 0;
    case ACT_DLG_LOGIN_MSG_CLEAR_PASSWORD:
        FrameSendMessage(Credentials(frame), ACT_CTL_LOGIN_CLEAR_PASSWORD, 0, 0);
        return 0;
    // wparam is the caller's own ActDlgLoginCredentials, filled in place.
    case ACT_DLG_LOGIN_MSG_FILL: FrameSendMessage(Credentials(frame), ACT_CTL_LOGIN_FILL, wparam, 0); return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// ---------------------------------------------------------------- secondary authentication

namespace {

constexpr uint32_t kTextQuestionKind4 = 99707, kTextQuestion = 88922, kTextLinkLine = 100278, kTextCodeLabel = 100276,
                   kTextTrust = 100277, kTextCancel = 24;
constexpr uint32_t kLinkSecondary = 10;
constexpr uint32_t kSecondaryEditStyle = 0xC00100, kTrustStyle = 0x8000, kSubmitStyle = 0x24100,
                   kCancelStyle = 0x22100;
constexpr uint32_t kAnswerChars = 16;

FrameId SecondaryButton(FrameId dialog, uint32_t id, uint32_t style, uint32_t textId) {
    return FrameCreate(dialog, style, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(textId)), nullptr);
}

// Kind 4 has its own question text; every other value, 0 included, gets the common one. The
// address in the link line is built from the same id that a click opens.
void CreateSecondary(FrameId dialog, uint32_t kind) {
    CtlTextMlSetText(FrameCreate(dialog, 0, ACT_DLG_SECONDARY_QUESTION, CtlTextMlProc, 0, nullptr),
                     TextEncodeId(kind == 4 ? kTextQuestionKind4 : kTextQuestion));
    char link[256];
    UrlBuildLink(kLinkSecondary, sizeof link, link);
    char16_t wide[256];
    StrFromUtf8(wide, 256, link);
    CtlTextMlSetText(FrameCreate(dialog, 0, ACT_DLG_SECONDARY_LINK, CtlTextMlProc, 0, nullptr),
                     TextEncodeIdArgs(kTextLinkLine, TEXT_PARAM_STR1, wide, TEXT_PARAM_END));
    FrameCreate(dialog, 0, ACT_DLG_SECONDARY_LABEL, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(kTextCodeLabel)),
                nullptr);
    const FrameId edit = FrameCreate(dialog, kSecondaryEditStyle, ACT_DLG_SECONDARY_EDIT, CtlEditProc, 0, nullptr);
    FrameSendMessage(edit, CTL_EDIT_SET_MAXLENGTH, 8 + 1, 0);
    const FrameId trust = SecondaryButton(dialog, ACT_DLG_SECONDARY_TRUST, kTrustStyle, kTextTrust);
    // The trust box starts checked, so a player who leaves it alone submits a 1.
    FrameSendMessage(trust, CTL_BTN_SET_CHECKED, 1, 0);
    SecondaryButton(dialog, ACT_DLG_SECONDARY_SUBMIT, kSubmitStyle, kTextLogin);
    SecondaryButton(dialog, ACT_DLG_SECONDARY_CANCEL, kCancelStyle, kTextCancel);
    FrameSetSize(dialog, ACT_DLG_SECONDARY_SIZE);
}

// Sends the typed code and the state of the trust box to the login layer. The result does not come
// back here but as a login broadcast to ActDlgLoginSecondaryProc.
void SubmitSecondary(FrameId dialog) {
    // Hidden first, so that one code is sent once; nothing in this dialog shows the button again.
    FrameShow(FrameGetChild(dialog, ACT_DLG_SECONDARY_SUBMIT), false);
    // Room for 16 characters and a terminator, more than the limit of 9 given to the edit box.
    char16_t answer[kAnswerChars + 1] = {};
    FrameSendMessage(FrameGetChild(dialog, ACT_DLG_SECONDARY_EDIT), CTL_EDIT_GET_TEXT, kAnswerChars + 1,
                     reinterpret_cast<uintptr_t>(answer));
    answer[kAnswerChars] = 0;
    uintptr_t trusted = 0;
    FrameSendMessage(FrameGetChild(dialog, ACT_DLG_SECONDARY_TRUST), CTL_BTN_GET_CHECKED, 0,
                     reinterpret_cast<uintptr_t>(&trusted));
    Gc().secondaryAuth(answer, uint32_t(trusted));
    // explicit_bzero and not memset, since a compiler may drop a memset of a buffer that is never
    // read again.
    explicit_bzero(answer, sizeof answer);
}

}  // namespace

// Procedure of the code question. It keeps no state of its own, and both a cancel and a login
// result end in the same notification 6, so the parent cannot tell them apart by the code.
uint32_t ActDlgLoginSecondaryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlFocusChromeProc;
        return 0;
    }
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        // The creation parameter is the question's kind, not a pointer.
        CreateSecondary(frame, uint32_t(wparam));
        // The login's result closes the question, whatever it is.
        FrameRegisterBroadcast(frame, FRAME_MSG_APP_MESSAGE);
        return r;
    }
    case FRAME_MSG_DESTROY:
        // The answer box wipes what it held when it goes.
        if (const FrameId edit = FrameGetChild(frame, ACT_DLG_SECONDARY_EDIT))
            FrameSendMessage(edit, CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(u""), 0);
        break;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        if (n->childId == ACT_DLG_SECONDARY_SUBMIT && n->code == 6) SubmitSecondary(frame);
        else if (n->childId == ACT_DLG_SECONDARY_CANCEL && n->code == 6) {
            // Hidden before the parent is told, so it cannot be pressed a second time.
            FrameShow(n->frame, false);
            FrameNotifyParent(frame, 6, 0, 0);
        } else if (n->childId == ACT_DLG_SECONDARY_LINK && n->code == 7 && n->wparam == 1) {
            UiOpenUrlById(kLinkSecondary);
        }
        return 0;
    }
    case FRAME_MSG_APP_MESSAGE: {
        const auto* m = reinterpret_cast<const FrameAppMsgRecord*>(wparam);
        // Other application messages do not close the question; they go on to the next handler.
        if (m->code != GC_APP_LOGIN) break;
        uint32_t result = 0;
        if (m->size >= 4) std::memcpy(&result, m->data, 4);
        // One login result is enough; a later one no longer reaches this frame.
        FrameUnregisterBroadcast(frame, FRAME_MSG_APP_MESSAGE);
        // After these four results the cancel button stays visible; after any other, success
        // included, it is hidden before the parent hears of the end.
        if (result != 42 && result != 49 && result != 241 && result != 244)
            FrameShow(FrameGetChild(frame, ACT_DLG_SECONDARY_CANCEL), false);
        FrameNotifyParent(frame, 6, 0, 0);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
