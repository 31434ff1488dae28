/*
 * Creates and destroys two children of the game view in answer to party notifications, using frame
 * procedures that the setters keep in file-wide pointers. While a pointer is null its child is not
 * made, and setting it builds nothing by itself, so it must be set before the subscription or
 * notification that should create the child. The redirect notice is rebuilt on each notification,
 * whereas the party window is compared with what is wanted and left alone when it already fits.
 */
#include "Ui/Game/GmViewParty.h"

#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PyCli.h"
#include "Engine/Frame/FrForm.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Game/GmView.h"

namespace {
FrameProc s_redirect = nullptr;
FrameProc s_party = nullptr;
constexpr uint32_t kPartyNotes[] = {GM_VIEW_NOTE_REDIRECT, GM_VIEW_NOTE_OBSERVE, GM_VIEW_NOTE_PLAYER_ADDED,
                                    GM_VIEW_NOTE_PLAYER_REMOVED};

bool WantsPartyWindow() {
    // While observing, the player's own party id is not consulted at all.
    if (MsCliIsObserving()) return PyCliIsObserveEnabled();
    return PyCliGetMyPartyId() != 0;
}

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
void GmViewSetPartyWindowProc(FrameProc proc) { s_party = proc; }

void GmViewUpdatePartyWindow(FrameId view) {
    if (!s_party) return;
    const FrameId old = FrameGetChild(view, GM_VIEW_CHILD_PARTY);
    const bool wanted = WantsPartyWindow();
    if (old && !wanted) FrameDestroy(old);
    // Only a wanted window that is missing gets past this line; an existing one is kept, not
    // rebuilt.
    if (old || !wanted) return;
    const FrameId party =
        GmViewCreateChild(view, GM_VIEW_PARTY_STYLE, GM_VIEW_CHILD_PARTY, 0, s_party, 0, u"Party");
    if (!party) return;
    if (FrameGetChild(view, GM_VIEW_CHILD_MAP_PANE)) FrameSendMessage(party, GM_VIEW_PARTY_MSG_MAP_PANE, 1, 0);
    FrameApplyForm(view, u"GmView-Party");
}

void GmViewPartySubscribe(FrameId view, bool on) {
    for (uint32_t note : kPartyNotes) {
        if (on) FrameRegisterBroadcast(view, note);
        else FrameUnregisterBroadcast(view, note);
    }
    // The player may already be in a party when the view subscribes, so the window is checked once
    // without waiting for a notification.
    if (on) GmViewUpdatePartyWindow(view);
}

bool GmViewPartyMessage(FrameMsgRecord* rec, uintptr_t, uintptr_t, uint32_t* result) {
    switch (rec->msg) {
    case GM_VIEW_NOTE_REDIRECT: MakeRedirect(rec->frame); break;
    case GM_VIEW_NOTE_OBSERVE:
    case GM_VIEW_NOTE_PLAYER_ADDED:
    case GM_VIEW_NOTE_PLAYER_REMOVED: GmViewUpdatePartyWindow(rec->frame); break;
    default: return false;
    }
    *result = 0;
    return true;
}
