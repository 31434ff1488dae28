#include "Ui/Pregame/ActDlgValidation.h"

#include <algorithm>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Client/Net/GcAppMsg.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Pregame/ActCtlLogin.h"
#include "Ui/Pregame/ActDlgLogin.h"
#include "Ui/Pregame/DlgNetCancel.h"
#include "Ui/Pregame/UiError.h"

namespace {

constexpr uint32_t kTextTitle = 334, kTextCancel = 24;
constexpr uint32_t kTexts[3] = {335, 336, 337};
constexpr uint32_t kTitleStyle = 0x20300, kMarkupStyle = 0x300, kCancelStyle = 0x222300;
constexpr uint32_t kTextColour = 0xFFF0F0F0, kLinkColour = 0xFFB8EAFF, kLinkHover = 0xFFDFF5FF;
constexpr uint32_t kRequestValidation = 4;
constexpr uint32_t kLinkClick = 7;

void Resend(FrameId dialog) {
    FrameShow(dialog, false);
    DlgNetCancel(dialog, 0, ACT_DLG_VALIDATION_WAIT);
    FrameRegisterBroadcast(dialog, FRAME_MSG_APP_MESSAGE);
    ActLoginGcGet().resendValidationMail();
}

void Create(FrameId dialog, const ActDlgLoginSuccess* login) {
    ASSERT(login && login->account);
    ASSERT(login->validationState == 2 || login->validationState == 3);
    char16_t email[65];
    std::memcpy(email, login->account->email, sizeof login->account->email);
    email[64] = 0;
    FrameCreate(dialog, kTitleStyle, ACT_DLG_VALIDATION_TITLE, CtlTextProc,
                reinterpret_cast<uintptr_t>(TextEncodeIdArgs(kTextTitle, TEXT_PARAM_STR1, email, TEXT_PARAM_END)),
                nullptr);
    for (uint32_t i = 0; i < 3; ++i) {
        const FrameId t = FrameCreate(dialog, kMarkupStyle, ACT_DLG_VALIDATION_CHANGE + i, CtlTextMlProc, 0, nullptr);
        FrameSendMessage(t, 77, reinterpret_cast<uintptr_t>(&kTextColour), 0);
        FrameSendMessage(t, 74, reinterpret_cast<uintptr_t>(&kLinkColour), 0);
        FrameSendMessage(t, 76, reinterpret_cast<uintptr_t>(&kLinkHover), 0);
        CtlTextMlSetText(t, TextEncodeId(kTexts[i]));
    }
    FrameCreate(dialog, kCancelStyle, ACT_DLG_VALIDATION_CANCEL, UiCtlBtnProc,
                reinterpret_cast<uintptr_t>(TextEncodeId(kTextCancel)), nullptr);
}

void OnChild(FrameId dialog, const FrameNotifyRecord* n) {
    switch (n->childId) {
    case ACT_DLG_VALIDATION_CHANGE:
        // A click anywhere in the text, or on its link.
        if (n->code == 6 || n->code == kLinkClick) FrameNotifyParent(dialog, ACT_DLG_VALIDATION_CHANGE_ADDRESS, 0, 0);
        break;
    case ACT_DLG_VALIDATION_RESEND:
        if (n->code == kLinkClick) Resend(dialog);
        break;
    case ACT_DLG_VALIDATION_GO_ON:
        if (n->code == kLinkClick) FrameNotifyParent(dialog, ACT_DLG_VALIDATION_WITHOUT, 0, 0);
        break;
    case ACT_DLG_VALIDATION_CANCEL:
        if (n->code == 6) FrameNotifyParent(dialog, ACT_DLG_VALIDATION_CANCELLED, 0, 0);
        break;
    case ACT_DLG_VALIDATION_ERROR:
        if (n->code == UI_ERROR_DISMISSED) FrameShow(dialog, true);
        else if (n->code == UI_ERROR_YES) Resend(dialog);
        break;
    case ACT_DLG_VALIDATION_WAIT:
        if (n->code == DLG_MSG_RESULT_BUTTON2) {
            FrameShow(n->frame, false);
            ActLoginGcGet().cancelRequest(kRequestValidation);
        }
        break;
    default: break;
    }
}

void OnSent(FrameId dialog, const FrameAppMsgRecord* m) {
    FrameUnregisterBroadcast(dialog, FRAME_MSG_APP_MESSAGE);
    if (const FrameId wait = FrameGetChild(dialog, ACT_DLG_VALIDATION_WAIT)) FrameDestroy(wait);
    uint32_t result = 0xFFFFFFFFu;
    if (m->size >= 4) std::memcpy(&result, m->data, 4);
    if (result == 0) FrameNotifyParent(dialog, ACT_DLG_VALIDATION_MAIL_SENT, 0, 0);
    else if (result == 1) FrameShow(dialog, true);
    else UiErrorShow(dialog, ACT_DLG_VALIDATION_ERROR, GC_APP_VALIDATE, m->data, m->size);
}

float Height(FrameId child, float width) {
    return child && FrameIsShown(child) ? FrameMeasure(child, {width, 10000}).height : 0.0f;
}

// The title across the top, the three choices below it one font height
// apart, the cancel button at the bottom right.
void Place(FrameId dialog, const FrameClientInfo* info) {
    const float gap = FrameGetFontHeight(dialog);
    float top = info->height;
    for (uint32_t id = ACT_DLG_VALIDATION_TITLE; id <= ACT_DLG_VALIDATION_GO_ON; ++id) {
        const FrameId c = FrameGetChild(dialog, id);
        const float h = Height(c, info->width);
        top -= h;
        if (c) FrameSetRect(c, {0, top}, {info->width, h});
        top -= gap;
    }
    if (const FrameId cancel = FrameGetChild(dialog, ACT_DLG_VALIDATION_CANCEL)) {
        const FrameSize s = FrameMeasure(cancel, {info->width, info->height});
        FrameSetRect(cancel, {info->width - s.width, 0}, s);
    }
}

}  // namespace

uint32_t ActDlgValidationProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlFocusChromeProc;
        return 0;
    }
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        Create(frame, reinterpret_cast<const ActDlgLoginSuccess*>(wparam));
        return r;
    }
    case FRAME_MSG_NOTIFY: OnChild(frame, reinterpret_cast<const FrameNotifyRecord*>(wparam)); return 0;
    case FRAME_MSG_APP_MESSAGE: {
        const auto* m = reinterpret_cast<const FrameAppMsgRecord*>(wparam);
        if (m->code == GC_APP_VALIDATE) OnSent(frame, m);
        break;
    }
    case FRAME_MSG_CLIENT_RECT: Place(frame, reinterpret_cast<const FrameClientInfo*>(wparam)); return 0;
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
        const float gap = FrameGetFontHeight(frame);
        float h = 0;
        for (uint32_t id = ACT_DLG_VALIDATION_TITLE; id <= ACT_DLG_VALIDATION_CANCEL; ++id)
            h += Height(FrameGetChild(frame, id), q->availWidth);
        q->answer[0] = q->availWidth;
        q->answer[1] = h + 4 * gap;
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
