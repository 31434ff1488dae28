#include "Ui/Game/GmViewParty.h"

#include "Engine/Frame/FrForm.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Game/GmView.h"

namespace {
FrameProc s_redirect = nullptr;

void MakeRedirect(FrameId view) {
    if (!s_redirect) return;
    if (const FrameId old = FrameGetChild(view, GM_VIEW_CHILD_REDIRECT)) FrameDestroy(old);
    const FrameId notice =
        GmViewCreateChild(view, 0, GM_VIEW_CHILD_REDIRECT, GM_VIEW_REDIRECT_LAYER, s_redirect, 0, u"DlgRedirect");
    if (!notice) return;
    FrameAddHandler(notice, UiCtlTipProc, 0);
    FrameApplyForm(view, u"GmView-Popup");
}
}  // namespace

void GmViewSetRedirectProc(FrameProc proc) { s_redirect = proc; }

void GmViewPartySubscribe(FrameId view, bool on) {
    if (on) FrameRegisterBroadcast(view, GM_VIEW_NOTE_REDIRECT);
    else FrameUnregisterBroadcast(view, GM_VIEW_NOTE_REDIRECT);
}

bool GmViewPartyMessage(FrameMsgRecord* rec, uintptr_t, uintptr_t, uint32_t* result) {
    if (rec->msg != GM_VIEW_NOTE_REDIRECT) return false;
    MakeRedirect(rec->frame);
    *result = 0;
    return true;
}
