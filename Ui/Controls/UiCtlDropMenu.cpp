// The drop menu and its arrow button (see UiCtlDropMenu.h).
#include "Ui/Controls/UiCtlDropMenu.h"

#include <algorithm>

#include "Base/rtl/Assert.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Ui/Controls/UiCtlDropMenuEntry.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlTextShy.h"
#include "Ui/Controls/UiCtlTip.h"

namespace {

// Runs a button that opens a pop-up list and reports the chosen entry to the parent.
// UiCtlDropMenuProc owns a DropMenu record from creation to destruction; Notified reacts to the
// button and the list, and the parent supplies the rows while OpenList is asking for them. The
// button keeps its own open flag, so when the list goes away by a choice or an outside click the
// menu resets that flag by message. A guard held until the next frame update stops the click that
// closed the list from opening it again.
constexpr uint32_t kButtonStyle = 0x80;
// The pop-up list: fits its widest entry, a pop-up that closes itself on a
// click outside.
constexpr uint32_t kListStyle = 0x4028;
constexpr uint32_t kListAnchors = 0x12;

// ---------------------------------------------------------------- the menu

struct DropMenu {
    FrameId  list = 0;       // the open pop-up, 0 while closed
    uint32_t nextEntry = 1;  // child ids of the open list's items
};

// Null before creation and after destruction, since the user word is zero then.
DropMenu* MenuOf(FrameMsgRecord* rec) { return reinterpret_cast<DropMenu*>(*rec->userData); }
FrameId   ButtonOf(FrameId menu) { return FrameGetChild(menu, UI_DROPMENU_CHILD_BUTTON); }
// The re-arm guard lives in the button's user word.
void      SetGuard(FrameId menu, uintptr_t on) {
    if (const FrameId b = ButtonOf(menu)) FrameSetUserData(b, on);
}
bool      Guarded(FrameId menu) {
    const FrameId b = ButtonOf(menu);
    return b && FrameGetUserData(b) != 0;
}

void CloseList(DropMenu* m) {
    // The id is copied first because the field is cleared before the destruction. Notified then
    // finds that the notice does not match the open list and does not set the guard.
    const FrameId list = m->list;
    m->list = 0;  // the list's own destruction notice is not a close by the user
    if (list && FrameIsValid(list)) FrameDestroy(list);
}

// The open list's size: its rows stacked, as wide as its widest row. A row
// that answers all the width it is offered (a divider line keeps the size
// proposed) fills the list's width but does not set it: else a separator
// would make the pop-up as wide as the screen.
void MeasureList(const FrameId* items, uint32_t count, FrameSizeQuery* q) {
    float width = 0, height = 0;
    bool  fillersOnly = count != 0;
    for (uint32_t i = 0; i < count; ++i) {
        // With 800 units available, rows of 120 by 20, a divider of 800 by 5 and 150 by 20 give a
        // list of 150 by 45.
        const FrameSize s = FrameMeasure(items[i], {q->availWidth, 0});
        height += s.height;
        if (s.width >= q->availWidth && q->availWidth > 0) continue;
        fillersOnly = false;
        width = std::max(width, s.width);
    }
    // If every row is a filler the list takes the full available width; with no rows at all both
    // answers are 0.
    q->answer[0] = fillersOnly ? q->availWidth : width;
    q->answer[1] = height;
}

void OpenList(FrameId menu, DropMenu* m) {
    ASSERT(m->list == 0);
    m->list = CtlFrameList(menu, kListStyle, UI_DROPMENU_CHILD_LIST);
    CtlFrameListSetMeasureProc(m->list, MeasureList);
    m->nextEntry = 1;
    FrameAddHandler(m->list, UiCtlTipProc, 0);
    FrameSetPlacement(m->list, {kListAnchors, 0, 0, 0, 0});
    // The parent is asked last, since its add messages need the list to exist and the ids to have
    // restarted at 1.
    FrameNotifyParent(menu, UI_DROPMENU_FILL, 0, 0);
}

void AddEntry(DropMenu* m, const UiCtlDropMenuAddRec* r, bool hidden) {
    ASSERT(m->list != 0);
    ASSERT(r != nullptr);
    // Separators draw from the same counter, so child ids stay distinct within one filling of the
    // list.
    const uint32_t id = m->nextEntry++;
    // The creation value points into the caller's record, which therefore has to live until this
    // call returns.
    const FrameId  e = CtlFrameListAddItem(m->list, 0, id, r->entryProc ? r->entryProc : UiCtlDropMenuEntryProc,
                                           reinterpret_cast<uintptr_t>(&r->data));
    // This is the value later read back when the entry is activated.
    FrameSetUserData(e, r->value);
    if (hidden) CtlFrameListEnableItem(m->list, id, false);
}

void Notified(FrameId menu, DropMenu* m, const FrameNotifyRecord* n) {
    if (n->childId == UI_DROPMENU_CHILD_BUTTON) {
        if (n->code == UI_DROPBTN_OPENED) {
            // The button has already switched itself to open when this notice arrives, so refusing
            // means switching it back.
            if (Guarded(menu)) FrameSendMessage(n->frame, UI_DROPBTN_SET_OPEN, 0, 0);
            else OpenList(menu, m);
        } else if (n->code == UI_DROPBTN_CLOSED) {
            CloseList(m);
        }
        return;
    }
    // Accepts only the list that is open now. Notices from one that CloseList is destroying, or
    // from any other child, are dropped.
    if (n->childId != UI_DROPMENU_CHILD_LIST || n->frame != m->list || !m->list) return;
    if (n->code == FRAME_NOTIFY_DESTROYED) {
        // Closed by itself (a click outside): that click must not reopen it.
        m->list = 0;
        // If the outside click lands on the arrow button, the list goes first and the button then
        // toggles to open. The guard makes the menu refuse that second step.
        SetGuard(menu, 1);
        FrameRegisterBroadcast(menu, FRAME_MSG_FRAME_UPDATE);
        if (const FrameId b = ButtonOf(menu)) FrameSendMessage(b, UI_DROPBTN_SET_OPEN, 0, 0);
    } else if (n->code == CTL_FRAMELIST_NOTIFY_ITEM) {
        // The list wraps the row's own notice inside its notification, so the code and the row's
        // frame come from the inner record.
        const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n->wparam);
        if (!item || item->code != UI_DROPMENU_ENTRY_ACTIVATED) return;
        // Read before the list is closed, because the row is destroyed with it.
        const uint32_t value = UiCtlDropMenuEntryValue(item->frame);
        CloseList(m);
        if (const FrameId b = ButtonOf(menu)) FrameSendMessage(b, UI_DROPBTN_SET_OPEN, 0, 0);
        // Sent last, when list and button are already closed, so the parent may open something
        // else or change the menu in reply.
        FrameNotifyParent(menu, UI_DROPMENU_CHOSEN, value, 0);
    }
}

// ---------------------------------------------------------------- the arrow button

class CUiCtlDropMenuButton : public CUiFrame {
public:
    enum : uint32_t { HIGHLIGHT = 0x1, OPEN = 0x2 };
    uint32_t flags = 0;
    uint32_t arrow = 0;

    void OnCreate(uintptr_t param) override {
        arrow = uint32_t(param);
        // With this style the mouse mask is cleared, and OnContent leaves out the face as well.
        if (FrameTestStyle(frame, UI_DROPBTN_NO_MOUSE)) FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
    }
    void OnContent(uintptr_t w) override {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        if (!c) return;
        // The three layer bits match UiCtlDropMenuPartLayer: face, arrow, highlight. An open
        // button shows no highlight even under the pointer.
        const FrameRect r{c->client[0], c->client[1], c->client[2], c->client[3]};
        const bool open = (flags & OPEN) != 0;
        if ((c->layers & 1u) && !FrameTestStyle(frame, UI_DROPBTN_NO_MOUSE))
            FramePaint(frame, r, open ? UI_DROPBTN_PART_FACE_OPEN : UI_DROPBTN_PART_FACE, nullptr);
        if (c->layers & 2u) FramePaint(frame, r, open ? UI_DROPBTN_PART_ARROW_OPEN : UI_DROPBTN_PART_ARROW, nullptr);
        if ((c->layers & 4u) && !open && ((flags & HIGHLIGHT) || FrameIsMouseOver(frame)))
            FramePaint(frame, r, UI_DROPBTN_PART_HIGHLIGHT, nullptr);
    }
    void OnMouseDown(uintptr_t w) override {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (!m || m->button != FRAME_BUTTON_LEFT) return;
        // The button changes its own state first and then tells the parent, which can still
        // overrule it with UI_DROPBTN_SET_OPEN.
        flags ^= OPEN;
        FrameInvalidate(frame);
        FrameNotifyParent(frame, (flags & OPEN) ? UI_DROPBTN_OPENED : UI_DROPBTN_CLOSED, 0, 0);
    }
    void OnMouseOver(uintptr_t w) override { Set(HIGHLIGHT, w != 0); }
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        // The button is square: the smaller available side, at most 24. An offer of 40 by 18 gives
        // 18 by 18, and a negative one gives 0.
        const float side = std::min({q->availWidth, q->availHeight, UI_DROPBTN_MAX_SIDE});
        q->answer[0] = q->answer[1] = std::max(0.0f, side);
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        *result = 0;
        switch (rec->msg) {
        case UI_DROPBTN_HIGHLIGHT: Set(HIGHLIGHT, w != 0); return true;
        // Unlike a click, this sends no notice to the parent, so the menu can correct the state
        // without being called back.
        case UI_DROPBTN_SET_OPEN: Set(OPEN, w != 0); return true;
        case UI_DROPBTN_GET_ARROW:
            if (w) *reinterpret_cast<uint32_t*>(w) = arrow;
            return true;
        case UI_DROPBTN_SET_ARROW:
            arrow = uint32_t(w);
            FrameInvalidate(frame);
            return true;
        default: return false;
        }
    }

private:
    void Set(uint32_t bit, bool on) {
        flags = on ? (flags | bit) : (flags & ~bit);
        FrameInvalidate(frame);
    }
};

}  // namespace

uint32_t UiCtlDropMenuProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame || !rec->userData) return FrameCallNext(rec, wparam, lparam);
    DropMenu* m = MenuOf(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const auto* c = reinterpret_cast<const UiCtlDropMenuCreate*>(wparam);
        ASSERT(c != nullptr);
        // A record already in the user word would be lost here, so creation must happen once per
        // frame.
        ASSERT(*rec->userData == 0);
        *rec->userData = reinterpret_cast<uintptr_t>(new DropMenu);
        FrameCreate(frame, kButtonStyle, UI_DROPMENU_CHILD_BUTTON, c->buttonProc, c->buttonData, nullptr);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        delete m;
        *rec->userData = 0;
        return 0;
    default: break;
    }
    // Without a record there is no menu state to act on, so such messages just pass through.
    if (!m) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_VISIBILITY:
        if (!wparam) CloseList(m);
        if (const FrameId b = ButtonOf(frame)) FrameShow(b, wparam != 0);
        break;
    case FRAME_MSG_NOTIFY: Notified(frame, m, reinterpret_cast<const FrameNotifyRecord*>(wparam)); return 0;
    case FRAME_MSG_SIZE_QUERY:
        if (const FrameId b = ButtonOf(frame)) {
            auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
            // The menu is exactly as large as its button; the pop-up takes no part in this size.
            const FrameSize s = FrameMeasure(b, {q->availWidth, q->availHeight});
            q->answer[0] = s.width;
            q->answer[1] = s.height;
        }
        return 0;
    case FRAME_MSG_CLIENT_RECT:
        if (const FrameId b = ButtonOf(frame)) {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
            FrameSetRect(b, {0, 0}, {info->width, info->height});
        }
        return 0;
    case FRAME_MSG_FRAME_UPDATE:
        // The click that set the guard is over by now. The broadcast is dropped too, so the menu
        // listens only while a guard is pending.
        SetGuard(frame, 0);
        FrameUnregisterBroadcast(frame, FRAME_MSG_FRAME_UPDATE);
        return 0;
    case UI_DROPMENU_ADD:
    case UI_DROPMENU_ADD_HIDDEN:
        AddEntry(m, reinterpret_cast<const UiCtlDropMenuAddRec*>(wparam), rec->msg == UI_DROPMENU_ADD_HIDDEN);
        return 0;
    case UI_DROPMENU_ADD_SEPARATOR: {
        // Rows can be added only while the list is open, in practice in reply to UI_DROPMENU_FILL.
        ASSERT(m->list != 0);
        const auto proc = reinterpret_cast<FrameProc>(wparam);
        CtlFrameListAddItem(m->list, 0, m->nextEntry++, proc ? proc : UiCtlDividerProc, 0);
        return 0;
    }
    case UI_DROPMENU_GET_BUTTON:
        ASSERT(wparam != 0);
        *reinterpret_cast<FrameId*>(wparam) = ButtonOf(frame);
        return 0;
    case UI_DROPMENU_REBUILD:
        if (m->list) {
            // The list frame itself stays open; only its rows are replaced, so the ids can start
            // again at 1.
            CtlCmd70(m->list);
            m->nextEntry = 1;
            FrameNotifyParent(frame, UI_DROPMENU_FILL, 0, 0);
        }
        return 0;
    case UI_DROPMENU_SET_ARROW:
        if (const FrameId b = ButtonOf(frame)) FrameSendMessage(b, UI_DROPBTN_SET_ARROW, wparam, 0);
        return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t UiCtlDropMenuButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CUiCtlDropMenuButton>::Proc(rec, wparam, lparam);
}

void UiCtlDropMenuSetChrome(FrameClassInfo* info) { *info->baseProc = UiCtlDropMenuButtonProc; }

uint32_t UiCtlDropMenuButtonGetArrow(FrameId button) {
    // Stays 0 when the frame does not answer the message.
    uint32_t arrow = 0;
    FrameSendMessage(button, UI_DROPBTN_GET_ARROW, reinterpret_cast<uintptr_t>(&arrow), 0);
    return arrow;
}

uint32_t UiCtlDropMenuPartLayer(uint32_t part) {
    switch (part) {
    case UI_DROPBTN_PART_FACE_OPEN:
    case UI_DROPBTN_PART_FACE: return 0;
    case UI_DROPBTN_PART_ARROW_OPEN:
    case UI_DROPBTN_PART_ARROW: return 1;
    // The highlight, and any unknown part, goes to the top layer.
    default: return 2;
    }
}

uint32_t UiCtlDropMenuEntryValue(FrameId entry) { return entry ? uint32_t(FrameGetUserData(entry)) : 0; }
