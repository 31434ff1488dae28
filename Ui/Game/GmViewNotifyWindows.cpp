// The game view's window-opening notifications (see GmViewNotifyWindows.h).
#include "Ui/Game/GmViewNotifyWindows.h"

#include "Base/rtl/Log.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Ui/Game/Commanders/GmPetCommander.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/GmViewNotifyItems.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/Skills/GmSkPlace.h"
#include "Ui/Game/Skills/GmSkTome.h"

namespace {

enum How : uint8_t {
    OPEN,          // open the window (brought to the front when it is open)
    OPEN_VALUE,    // open it with the payload word as its parameter
    OPEN_RECORD,   // open it with the record (refused without one)
    REOPEN_RECORD, // close it, then open it with the record (refused without one)
    TOGGLE,        // close it when open, else open it
    OPEN_SEND,     // open it and send it user message 70 with the payload word
};
struct Row {
    uint32_t msg;
    uint32_t kind;
    How      how;
};
constexpr Row kRows[] = {
    {GM_VIEW_NOTE_OPEN_AUTO_TOURN, GM_WINDOW_AUTO_TOURN, OPEN_VALUE},
    {GM_VIEW_NOTE_OPEN_HAIR_STYLE, GM_WINDOW_HAIR_STYLE, OPEN},
    {GM_VIEW_NOTE_OPEN_MERCENARIES, GM_WINDOW_MERCENARY_ROSTER, OPEN},
    {GM_VIEW_NOTE_SKILL_CAPTURE, GM_WINDOW_DLG_SKILL_CAPTURE, REOPEN_RECORD},
    {GM_VIEW_NOTE_OPEN_VOTE, GM_WINDOW_VOTE, OPEN_RECORD},
    {GM_VIEW_NOTE_TOGGLE_AUTO_TOURN, GM_WINDOW_AUTO_TOURN, TOGGLE},
    {GM_VIEW_NOTE_AUTO_TOURN_VALUE, GM_WINDOW_AUTO_TOURN, OPEN_SEND},
    {GM_VIEW_NOTE_OPEN_HAIR_STYLE_B, GM_WINDOW_HAIR_STYLE, OPEN},
    {GM_VIEW_NOTE_OPEN_HELP_GUIDE, GM_WINDOW_HELP_GUIDE, OPEN},
};
constexpr uint32_t kMsgs[] = {
    GM_VIEW_NOTE_OPEN_AUTO_TOURN,   GM_VIEW_NOTE_OPEN_HAIR_STYLE,  GM_VIEW_NOTE_OPEN_MERCENARIES,
    GM_VIEW_NOTE_HERO_PAGE,         GM_VIEW_NOTE_SKILL_CAPTURE,    GM_VIEW_NOTE_OPEN_VOTE,
    GM_VIEW_NOTE_SKILL_PLACE,       GM_VIEW_NOTE_SKILL_TOME,       GM_VIEW_NOTE_TOGGLE_AUTO_TOURN,
    GM_VIEW_NOTE_AUTO_TOURN_VALUE,  GM_VIEW_NOTE_OPEN_HAIR_STYLE_B, GM_VIEW_NOTE_OPEN_HELP_GUIDE,
    GM_VIEW_NOTE_PLACEMENT_CHANGED,
};

void Refuse(uint32_t msg, const char* why) {
    LogMsgA(LOG_LEVEL_ERROR, "Game view: notification 0x%08x %s; refused", unsigned(msg), why);
}

void Apply(FrameId view, const Row& r, uintptr_t w) {
    switch (r.how) {
    case OPEN: GmViewToggleWindow(view, r.kind, true, 0); return;
    case OPEN_VALUE: GmViewToggleWindow(view, r.kind, true, w); return;
    case OPEN_RECORD:
    case REOPEN_RECORD:
        if (!w) return Refuse(r.msg, "has no record");
        if (r.how == REOPEN_RECORD) GmViewToggleWindow(view, r.kind, false, 0);
        GmViewToggleWindow(view, r.kind, true, w);
        return;
    case TOGGLE: GmViewToggleWindowKind(view, r.kind); return;
    case OPEN_SEND:
        if (const FrameId f = GmViewToggleWindow(view, r.kind, true, 0)) FrameSendMessage(f, FRAME_MSG_FIRST_USER, w, 0);
        return;
    }
}

// A stored placement changed: the view's panes are placed again when one
// of them uses it.
void PlacementChanged(FrameId view, uintptr_t w) {
    const auto* p = reinterpret_cast<const uint32_t*>(w);
    if (!p) return Refuse(GM_VIEW_NOTE_PLACEMENT_CHANGED, "has no record");
    uint32_t n = 0;
    const GmViewPane* list = GmViewPaneList(MsCliIsObserving() != 0, &n);
    for (uint32_t i = 0; i < n; ++i)
        if (list[i].placementPref == p[0] && FrameGetChild(view, list[i].childId)) return GmViewRestorePanes(view);
}

}  // namespace

void GmViewNotifyWindowsSubscribe(FrameId view, bool on) {
    GmSubscribe(view, kMsgs, on);
    GmPetCommanderSubscribe(view, on);
    GmViewNotifyItemsSubscribe(view, on);
}

bool GmViewNotifyWindowsMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    *result = 0;
    if (GmPetCommanderViewMessage(rec, w, 0, result)) return true;
    if (GmViewNotifyItemsMessage(rec, w, 0, result)) return true;
    for (const Row& r : kRows) {
        if (r.msg != rec->msg) continue;
        Apply(rec->frame, r, w);
        return true;
    }
    switch (rec->msg) {
    case GM_VIEW_NOTE_HERO_PAGE: {
        const uint32_t words[1] = {1};
        FrameBroadcast(GM_VIEW_NOTE_BROADCAST_HERO_PAGE, reinterpret_cast<uintptr_t>(words), 0);
        return true;
    }
    case GM_VIEW_NOTE_SKILL_PLACE: {
        // The dialogue agent is the record's second word, which the dialog
        // itself does not read.
        const auto* p = reinterpret_cast<const GmSkPlaceParams*>(w);
        if (!p) {
            Refuse(rec->msg, "has no record");
            return true;
        }
        GmViewCloseTransient(rec->frame);
        GmViewToggleWindow(rec->frame, GM_WINDOW_DLG_SKILL_PLACE, true, w);
        if (GmViewState* st = GmViewGetState()) st->rememberedAgent = p->unused;
        return true;
    }
    case GM_VIEW_NOTE_SKILL_TOME: {
        const auto* p = reinterpret_cast<const GmSkTomeParams*>(w);
        GmViewToggleWindow(rec->frame, GM_WINDOW_SKILL_TOME, false, 0);
        if (!p || !p->item) {
            Refuse(rec->msg, "names no tome item");
            return true;
        }
        GmViewToggleWindow(rec->frame, GM_WINDOW_SKILL_TOME, true, w);
        return true;
    }
    case GM_VIEW_NOTE_PLACEMENT_CHANGED: PlacementChanged(rec->frame, w); return true;
    default: return false;
    }
}
