/*
 * Runs the dialog that changes the account's e-mail address from two address boxes and the current
 * password. Submit checks the input step by step, hides the dialog behind a wait box, starts
 * listening for application messages and sends the request. OnChanged undoes that waiting state
 * and either tells the parent, shows the dialog again or puts up an error box. The typed values
 * live in the child edit boxes and are read afresh on each submit, which is what lets the error
 * box's yes answer repeat the request.
 */
#include "Ui/Pregame/ActCtlChangeEmail.h"

#include <string.h>

#include <algorithm>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Net/GcAppMsg.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Pregame/ActCtlLogin.h"
#include "Ui/Pregame/DlgNetCancel.h"
#include "Ui/Pregame/GmName.h"
#include "Ui/Pregame/UiError.h"

namespace {

constexpr uint32_t kTextTitle = 310, kTextEmail1 = 312, kTextEmail2 = 313, kTextPass = 172, kTextSubmit = 33,
                   kTextCancel = 24;
constexpr uint32_t kTitleStyle = 0x40000, kPassStyle = 0x1000000, kSubmitStyle = 0x224002, kCancelStyle = 0x222000;
constexpr uint32_t kLabelColour = 0xFFB8EAFF;  // (184, 234, 255, 255)
// Buffer sizes that include the terminator: 101 holds a password of 100 characters.
constexpr uint32_t kEmailChars = 64, kLongChars = 101;
constexpr uint32_t kCheckMode = 0;
constexpr uint32_t kRequestChangeEmail = 2;

struct State {
    FrameId frame;
};

FrameId Child(FrameId dialog, uint32_t id) { return FrameGetChild(dialog, id); }

// Exact comparison, case included.
bool Same(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) ++a, ++b;
    // The loop stops at the first difference or at the end of a, so equality here means both
    // strings ended together. For "ab" and "abc" it compares the terminator with 'c' and gives
    // false.
    return *a == *b;
}

uint32_t Length(FrameId edit) {
    // Starts at zero so that a box that writes nothing back counts as empty.
    uintptr_t n = 0;
    FrameSendMessage(edit, CTL_EDIT_GET_LENGTH, 0, reinterpret_cast<uintptr_t>(&n));
    return uint32_t(n);
}

// The buffer is made empty first and its last element is forced to zero after, so the caller gets
// a terminated string even if the box writes nothing. The capacity must be at least 1.
void Read(FrameId edit, char16_t* out, uint32_t capacity) {
    out[0] = 0;
    FrameSendMessage(edit, CTL_EDIT_GET_TEXT, capacity, reinterpret_cast<uintptr_t>(out));
    out[capacity - 1] = 0;
}

FrameId Edit(FrameId dialog, uint32_t id, uint32_t style, uint32_t chars, const char16_t* name) {
    const FrameId e = FrameCreate(dialog, style, id, CtlEditProc, 0, name);
    FrameSendMessage(e, CTL_EDIT_SET_MAXLENGTH, chars + 1, 0);
    return e;
}

void Label(FrameId dialog, uint32_t id, uint32_t textId, const char16_t* name) {
    const FrameId t =
        FrameCreate(dialog, 0, id, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(textId)), name);
    FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kLabelColour), 0);
}

void Create(FrameId dialog) {
    char16_t current[kEmailChars] = {};
    ActLoginGcGet().getEmail(current, kEmailChars);
    FrameCreate(dialog, kTitleStyle, ACT_CTL_CHANGE_EMAIL_TITLE, CtlTextProc,
                reinterpret_cast<uintptr_t>(TextEncodeIdArgs(kTextTitle, TEXT_PARAM_STR1, current, TEXT_PARAM_END)),
                u"TxtTitle");
    Edit(dialog, ACT_CTL_CHANGE_EMAIL_EDIT1, 0, kEmailChars, u"EditEmail1");
    Edit(dialog, ACT_CTL_CHANGE_EMAIL_EDIT2, 0, kEmailChars, u"EditEmail2");
    // The login layer's digest reads 100 characters at most: the box holds no more.
    Edit(dialog, ACT_CTL_CHANGE_EMAIL_PASS, kPassStyle, ACT_CTL_LOGIN_PASSWORD_MAX, u"EditPass");
    Label(dialog, ACT_CTL_CHANGE_EMAIL_TXT1, kTextEmail1, u"TxtEmail1");
    Label(dialog, ACT_CTL_CHANGE_EMAIL_TXT2, kTextEmail2, u"TxtEmail2");
    Label(dialog, ACT_CTL_CHANGE_EMAIL_TXT_PASS, kTextPass, u"TxtPass");
    const FrameId submit = FrameCreate(dialog, kSubmitStyle, ACT_CTL_CHANGE_EMAIL_SUBMIT, UiCtlBtnProc,
                                       reinterpret_cast<uintptr_t>(TextEncodeId(kTextSubmit)), u"BtnSubmit");
    // The boxes start empty, so the button starts hidden; OnChild shows it once all three hold
    // text.
    FrameShow(submit, false);
    FrameCreate(dialog, kCancelStyle, ACT_CTL_CHANGE_EMAIL_CANCEL, UiCtlBtnProc,
                reinterpret_cast<uintptr_t>(TextEncodeId(kTextCancel)), u"BtnCancel");
    FrameApplyForm(dialog, u"ActCtlChangeEmail");
}

// The box is created under the error child's id, so its answer comes back through OnChild.
void Refuse(FrameId dialog, const TextWord* text) {
    UiErrorCreateBox(dialog, ACT_CTL_CHANGE_EMAIL_ERROR, text, 0, 0);
}

void Submit(FrameId dialog) {
    char16_t address[kEmailChars], checked[kEmailChars];
    Read(Child(dialog, ACT_CTL_CHANGE_EMAIL_EDIT1), address, kEmailChars);
    // A return of 1 or more means the address is refused, and the typed text is quoted in the
    // message.
    if (GmNameCheckEmail(checked, address, kEmailChars, kCheckMode) >= 1) {
        Refuse(dialog,
               TextEncodeIdArgs(ACT_CTL_CHANGE_EMAIL_TEXT_BAD, TEXT_PARAM_STR1, address, TEXT_PARAM_END));
        return;
    }
    char16_t current[kLongChars] = {};
    ActLoginGcGet().getEmail(current, kLongChars);
    // The comparison is exact, so changing only the case of a letter counts as a new address.
    if (Same(address, current)) {
        Refuse(dialog, TextEncodeId(ACT_CTL_CHANGE_EMAIL_TEXT_SAME));
        return;
    }
    char16_t again[kLongChars];
    Read(Child(dialog, ACT_CTL_CHANGE_EMAIL_EDIT2), again, kLongChars);
    if (!Same(again, address)) {
        Refuse(dialog, TextEncodeId(ACT_CTL_CHANGE_EMAIL_TEXT_DIFFERS));
        return;
    }
    char16_t password[kLongChars];
    // Read only after the address checks have passed, so a refused address never puts the password
    // into a local buffer.
    Read(Child(dialog, ACT_CTL_CHANGE_EMAIL_PASS), password, kLongChars);
    FrameShow(dialog, false);
    DlgNetCancel(dialog, 0, ACT_CTL_CHANGE_EMAIL_WAIT);
    // Registered before the request is sent, so that an early reply is heard. OnChanged
    // unregisters, which keeps one registration for each attempt.
    FrameRegisterBroadcast(dialog, FRAME_MSG_APP_MESSAGE);
    ActLoginGcGet().changeEmail(address, password);
    // Wipes only this local copy. The edit box keeps its text, which a repeated submit relies on,
    // until an error is dismissed or the dialog is destroyed.
    explicit_bzero(password, sizeof password);
}

void OnChild(FrameId dialog, const FrameNotifyRecord* n) {
    switch (n->childId) {
    case ACT_CTL_CHANGE_EMAIL_EDIT1:
    case ACT_CTL_CHANGE_EMAIL_EDIT2:
    case ACT_CTL_CHANGE_EMAIL_PASS:
        // A change in any box tests all three lengths again, so emptying one hides the button once
        // more.
        if (n->code == CTL_EDIT_CHANGED)
            FrameShow(Child(dialog, ACT_CTL_CHANGE_EMAIL_SUBMIT),
                      Length(Child(dialog, ACT_CTL_CHANGE_EMAIL_EDIT1)) &&
                          Length(Child(dialog, ACT_CTL_CHANGE_EMAIL_EDIT2)) &&
                          Length(Child(dialog, ACT_CTL_CHANGE_EMAIL_PASS)));
        break;
    case ACT_CTL_CHANGE_EMAIL_SUBMIT:
        if (n->code == 6) Submit(dialog);
        break;
    case ACT_CTL_CHANGE_EMAIL_CANCEL:
        if (n->code == 6) FrameNotifyParent(dialog, ACT_CTL_CHANGE_EMAIL_CANCELLED, 0, 0);
        break;
    case ACT_CTL_CHANGE_EMAIL_ERROR:
        if (n->code == UI_ERROR_DISMISSED) {
            const FrameId pass = Child(dialog, ACT_CTL_CHANGE_EMAIL_PASS);
            FrameSendMessage(pass, CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(u""), 0);
            if (FrameIsValid(n->frame)) FrameDestroy(n->frame);
            // After a failed request the dialog is still hidden from Submit, so it is shown before
            // the emptied password box takes the focus.
            FrameShow(dialog, true);
            FrameSetFocus(pass);
        } else if (n->code == UI_ERROR_YES) {
            // The password box has not been cleared on this path, so the same values can be sent
            // again.
            Submit(dialog);
        }
        break;
    case ACT_CTL_CHANGE_EMAIL_WAIT:
        if (n->code == DLG_MSG_RESULT_BUTTON2) {
            // The box is hidden but not destroyed here; OnChanged destroys it when the reply to
            // the request arrives.
            FrameShow(n->frame, false);
            ActLoginGcGet().cancelRequest(kRequestChangeEmail);
        }
        break;
    default: break;
    }
}

void OnChanged(FrameId dialog, const FrameAppMsgRecord* m) {
    if (const FrameId wait = Child(dialog, ACT_CTL_CHANGE_EMAIL_WAIT)) FrameDestroy(wait);
    FrameUnregisterBroadcast(dialog, FRAME_MSG_APP_MESSAGE);
    GcChangeEmailResult r{};
    if (m->data) std::memcpy(&r, m->data, std::min<uint32_t>(m->size, sizeof r));
    // A reply too short to carry a code could leave r.result at zero, which means success, so it
    // is turned into an error code.
    if (m->size < 4) {
        LogMsgA(LOG_LEVEL_ERROR, "ActCtlChangeEmail: result of %u bytes has no result code", m->size);
        r.result = 0xFFFFFFFFu;
    }
    // The parent receives a pointer to a local, valid only during this call. Result 1 just shows
    // the dialog again with its fields as they were; for other codes the dialog stays hidden until
    // the error box is answered.
    if (r.result == 0) FrameNotifyParent(dialog, ACT_CTL_CHANGE_EMAIL_CHANGED, reinterpret_cast<uintptr_t>(&r), 0);
    else if (r.result == 1) FrameShow(dialog, true);
    else UiErrorShow(dialog, ACT_CTL_CHANGE_EMAIL_ERROR, GC_APP_CHANGE_EMAIL, &r, sizeof r);
}

}  // namespace

uint32_t ActCtlChangeEmailProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlFocusChromeProc;
        return 0;
    }
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    auto* s = reinterpret_cast<State*>(*rec->userData);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(s == nullptr);
        *rec->userData = reinterpret_cast<uintptr_t>(new State{frame});
        // The base handler completes its own creation before the child controls are added.
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        Create(frame);
        return r;
    }
    case FRAME_MSG_DESTROY: {
        ASSERT(s != nullptr);
        // The password box is emptied while it still exists, before the base handler tears the
        // frame down.
        if (const FrameId pass = Child(frame, ACT_CTL_CHANGE_EMAIL_PASS))
            FrameSendMessage(pass, CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(u""), 0);
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        delete s;
        *rec->userData = 0;
        return r;
    }
    case FRAME_MSG_NOTIFY: OnChild(frame, reinterpret_cast<const FrameNotifyRecord*>(wparam)); return 0;
    case FRAME_MSG_APP_MESSAGE: {
        const auto* m = reinterpret_cast<const FrameAppMsgRecord*>(wparam);
        if (m->code == GC_APP_CHANGE_EMAIL) OnChanged(frame, m);
        break;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
