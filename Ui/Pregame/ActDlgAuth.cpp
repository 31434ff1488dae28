/*
 * Runs one login attempt at a time, with its progress kept in the child frames rather than in a
 * state object. Create fills the credentials control, and that control's notifications decide
 * whether the login button shows. Login reads the boxes, hides the dialog behind a wait box and
 * listens for application messages; OnLogin takes the result and either tells the parent or raises
 * an error box. Dismissing that box leads through ShowAgain back to the credentials, ready for the
 * next attempt.
 */
#include "Ui/Pregame/ActDlgAuth.h"

#include <algorithm>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Pregame/ActCtlLogin.h"
#include "Ui/Pregame/DlgNetCancel.h"
#include "Ui/Pregame/UiError.h"

namespace {

constexpr uint32_t kTextTitle = 343, kTextLogin = 344, kTextCancel = 345;
constexpr uint32_t kLoginStyle = 0x224002, kCancelStyle = 0x222000;
constexpr uint32_t kRequestLogin = 1;
// Results that OnLogin treats apart from its default error box; success is the literal 0.
constexpr uint32_t kResultCancelled = 1, kResultLogout = 8, kResultFocus = 11, kResultShownAs247 = 3039;
constexpr uint32_t kEmailChars = 64, kSecurityChars = 20;

FrameId Credentials(FrameId dialog) { return FrameGetChild(dialog, ACT_DLG_AUTH_CREDENTIALS); }

// The dialog back with an empty password box and the focus where `focus` puts it.
void ShowAgain(FrameId dialog, uint32_t focus) {
    FrameShow(dialog, true);
    // The password goes on every return, so each attempt after a failure or a cancel needs it
    // typed again.
    FrameSendMessage(Credentials(dialog), ACT_CTL_LOGIN_CLEAR_PASSWORD, 0, 0);
    FrameSendMessage(Credentials(dialog), focus, 0, 0);
}

// Builds the children once the base class has handled creation. The security name is the first
// word of the character in play; without one, the stored name is offered in a visible box instead.
void Create(FrameId dialog) {
    char16_t email[kEmailChars] = {};
    ActLoginGcGet().getEmail(email, kEmailChars);
    char16_t security[kSecurityChars] = {};
    bool named = false;
    if (const uint32_t player = MsCliGetPlayerNumber())
        named = ActDlgAuthFirstWord(CharCliPlayerGetName(player), security, kSecurityChars);
    if (!named)
        if (const char16_t* stored = PrGetString(PR_STRING_CHARACTER)) StrCopy(security, stored, kSecurityChars);
    // Holds pointers into the two local buffers, so it is good only until Create returns.
    const ActDlgLoginDefaults defaults{email, security};

    const FrameId title =
        FrameCreate(dialog, 0, ACT_DLG_AUTH_TITLE, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(kTextTitle)),
                    u"TxtTitle");
    FrameSendMessage(title, CTL_TEXT_SET_STYLE, 1, 0);
    FrameCreate(dialog, named ? ACT_DLG_AUTH_HOST_STYLE_NAMED : ACT_DLG_AUTH_HOST_STYLE, ACT_DLG_AUTH_CREDENTIALS,
                ActCtlLoginHostProc, reinterpret_cast<uintptr_t>(&defaults), u"CtlLogin");
    const FrameId login = FrameCreate(dialog, kLoginStyle, ACT_DLG_AUTH_BTN_LOGIN, UiCtlBtnProc,
                                      reinterpret_cast<uintptr_t>(TextEncodeId(kTextLogin)), u"BtnLogin");
    FrameCreate(dialog, kCancelStyle, ACT_DLG_AUTH_BTN_CANCEL, UiCtlBtnProc,
                reinterpret_cast<uintptr_t>(TextEncodeId(kTextCancel)), u"BtnCancel");
    // Starts at 0, so a control that gives no answer leaves the login button hidden. Later changes
    // arrive in OnChild as code 6.
    uint32_t complete = 0;
    FrameSendMessage(Credentials(dialog), ACT_CTL_LOGIN_IS_COMPLETE, 0, reinterpret_cast<uintptr_t>(&complete));
    FrameShow(login, complete != 0);
    FrameApplyForm(dialog, u"ActDlgAuth");
}

void Login(FrameId dialog) {
    ActDlgLoginCredentials c;
    FrameSendMessage(Credentials(dialog), ACT_CTL_LOGIN_FILL, reinterpret_cast<uintptr_t>(&c), 0);
    DlgNetCancel(dialog, 0, ACT_DLG_AUTH_WAIT);
    // Registered before the request goes out, so the result cannot slip past; OnLogin ends the
    // registration.
    FrameRegisterBroadcast(dialog, FRAME_MSG_APP_MESSAGE);
    FrameShow(dialog, false);
    ActLoginGcGet().portalLogin(c.account, c.password, nullptr, c.securityName);
    // The login call reads its strings straight from c, so the wipe has to come after it.
    ActDlgLoginCredentialsWipe(&c);
}

void OnLogin(FrameId dialog, const FrameAppMsgRecord* m) {
    if (const FrameId wait = FrameGetChild(dialog, ACT_DLG_AUTH_WAIT)) FrameDestroy(wait);
    FrameUnregisterBroadcast(dialog, FRAME_MSG_APP_MESSAGE);
    GcAccountData a{};
    // Bounded by both the message and the record: a shorter message leaves the remaining fields
    // zero, a longer one is cut.
    if (m->data) std::memcpy(&a, m->data, std::min<uint32_t>(m->size, sizeof a));
    if (m->size < 4) LogMsgA(LOG_LEVEL_ERROR, "ActDlgAuth: login result of %u bytes has no result code", m->size);
    switch (a.result) {
    case 0:
        MsCliResetChapterMasks();
        FrameNotifyParent(dialog, ACT_DLG_AUTH_DONE, 0, 0);
        break;
    case kResultCancelled: ShowAgain(dialog, ACT_CTL_LOGIN_FOCUS); break;
    case kResultLogout:
        ActLoginGcGet().logout();
        UiErrorShow(dialog, ACT_DLG_AUTH_ERROR_ACCOUNT, GC_APP_LOGIN, &a, sizeof a);
        break;
    case kResultFocus: UiErrorShow(dialog, ACT_DLG_AUTH_ERROR_FOCUS, GC_APP_LOGIN, &a, sizeof a); break;
    case kResultShownAs247: {
        // Only the copy carries 247, the code the error box is to look up; the received record
        // keeps 3039.
        GcAccountData copy = a;
        copy.result = 247;
        UiErrorShow(dialog, ACT_DLG_AUTH_ERROR_AGAIN, GC_APP_LOGIN, &copy, sizeof copy);
        break;
    }
    default: UiErrorShow(dialog, ACT_DLG_AUTH_ERROR_ACCOUNT, GC_APP_LOGIN, &a, sizeof a); break;
    }
}

void OnChild(FrameId dialog, const FrameNotifyRecord* n) {
    switch (n->childId) {
    case ACT_DLG_AUTH_CREDENTIALS:
        if (n->code == 6) FrameShow(FrameGetChild(dialog, ACT_DLG_AUTH_BTN_LOGIN), n->wparam != 0);
        break;
    case ACT_DLG_AUTH_BTN_LOGIN:
        if (n->code == 6) Login(dialog);
        break;
    case ACT_DLG_AUTH_BTN_CANCEL:
        if (n->code == 6) FrameNotifyParent(dialog, ACT_DLG_AUTH_CANCEL, 0, 0);
        break;
    case ACT_DLG_AUTH_WAIT:
        // The box is only hidden here. OnLogin destroys it when a login result arrives, which is
        // also what brings the dialog back.
        if (n->code == DLG_MSG_RESULT_BUTTON2) {
            ActLoginGcGet().cancelRequest(kRequestLogin);
            FrameShow(n->frame, false);
        }
        break;
    case ACT_DLG_AUTH_ERROR_FOCUS:
    case ACT_DLG_AUTH_ERROR_AGAIN:
    case ACT_DLG_AUTH_ERROR_ACCOUNT:
        if (n->code == UI_ERROR_DISMISSED) {
            // The box may already be gone when its dismissal is handled.
            if (FrameIsValid(n->frame)) FrameDestroy(n->frame);
            ShowAgain(dialog, n->childId == ACT_DLG_AUTH_ERROR_ACCOUNT ? ACT_CTL_LOGIN_FOCUS_ACCOUNT
                                                                        : ACT_CTL_LOGIN_FOCUS);
        }
        break;
    default: break;
    }
}

}  // namespace

// Skips leading spaces and copies up to the next space or until the buffer is full: "  Red Fox"
// gives "Red". Capacity must be at least 1, because the terminator is written before anything is
// checked; a capacity of 20 keeps at most 19 characters.
bool ActDlgAuthFirstWord(const char16_t* name, char16_t* out, uint32_t capacity) {
    out[0] = 0;
    if (!name) return false;
    while (*name == u' ') ++name;
    uint32_t n = 0;
    for (; name[n] && name[n] != u' ' && n + 1 < capacity; ++n) out[n] = name[n];
    out[n] = 0;
    return n != 0;
}

uint32_t ActDlgAuthProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    // Answered ahead of the frame test, since a class query needs no frame.
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        *info->style |= ACT_DLG_AUTH_STYLE;
        *info->baseProc = CtlFocusChromeProc;
        return 0;
    }
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        Create(frame);
        return r;
    }
    case FRAME_MSG_NOTIFY: OnChild(frame, reinterpret_cast<const FrameNotifyRecord*>(wparam)); return 0;
    case FRAME_MSG_APP_MESSAGE: {
        const auto* m = reinterpret_cast<const FrameAppMsgRecord*>(wparam);
        // Other application messages are ignored here, and all of them still go on to the next
        // handler.
        if (m->code == GC_APP_LOGIN) OnLogin(frame, m);
        break;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
