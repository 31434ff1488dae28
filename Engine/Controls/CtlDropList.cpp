/*
 * Keeps a list of encoded texts with at most one selected, and shows them as rows of a child panel
 * that exists only while the list is open. Items stay pending until a message with their cookie
 * brings the decoded text; then they can be sorted, measured, drawn and found by typing. Keys,
 * mouse releases and panel activations meet in one selection step that updates index, highlight
 * and parent. The panel's creation and destruction notices drive layout and the closed report.
 * Notifying the parent can destroy the frame and its data, so handlers check the frame before
 * going on.
 */
#include "Engine/Controls/CtlDropList.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrProc.h"

namespace {

constexpr uint32_t kPanelStyle = 0x128;
constexpr uint32_t kTypeAheadChars = 32;
constexpr uint32_t kTimerTypeAhead = 0;
constexpr float    kTypeAheadSeconds = 1.0f;
constexpr uint32_t kMaterialFlags = 992;

// Key codes of message 30.
constexpr uint32_t kKeyEscape = 9, kKeyEnter = 20, kKeySpace = 21, kKeyDown = 28, kKeyLeft = 29, kKeyRight = 30,
                   kKeyUp = 31, kKeyPadEnter = 105;

// Cookies of the item texts of every drop list.
uint32_t g_cookies = 0;

// The encoded source is kept beside the decoded text so that the text can be requested again
// later. While pending is set, decoded is empty and the item is left out of drawing, measuring and
// type-ahead.
struct Item {
    uint32_t       seq = 0;  // the order it was added in
    uint32_t       cookie = 0;
    bool           pending = true;
    uint32_t       value = 0;
    bool           selectable = true;
    std::u16string encoded, decoded;
};

// The object in the frame's data slot. Items are held by pointer, so an Item keeps its address
// when the vector grows or is sorted; Sort and Queue depend on that.
struct DropList {
    explicit DropList(FrameId f) : frame(f) {}
    FrameId frame;
    std::vector<std::unique_ptr<Item>> items;
    // One element more than the limit, for the terminator.
    char16_t typed[kTypeAheadChars + 1] = {};
    uint32_t typedCount = 0;
    float    maxHeight = 2000.0f;
    // Index into items, or -1 for no selection.
    int32_t  selected = -1;
    CtlDropListSortProc sort = nullptr;
    uint32_t nextSeq = 0;

    // Looked up afresh on each call instead of being stored, so no stale id remains once the panel
    // is destroyed. 0 means closed.
    FrameId Panel() const { return FrameGetChild(frame, CTL_DROPLIST_CHILD_PANEL); }
    int32_t Count() const { return int32_t(items.size()); }
    void Redraw() { FrameInvalidate(frame); }
};

// Requires the object made in FRAME_MSG_CREATE, so it must not be used for messages that can
// arrive outside the frame's life.
DropList* Get(const FrameMsgRecord* rec) {
    ASSERT(rec->userData && *rec->userData);
    return reinterpret_cast<DropList*>(*rec->userData);
}

void Queue(DropList* d, Item* it) {
    // A fresh cookie makes late answers harmless: if an item was asked for as 5 and is queued
    // again as 6, an answer for 5 matches nothing. The item's state is reset before the request
    // because the answer can arrive inside the call.
    it->cookie = ++g_cookies;
    it->pending = true;
    it->decoded.clear();
    FrameDecodeText(d->frame, reinterpret_cast<const uint16_t*>(it->encoded.c_str()), it->cookie);
}

// Copies the text, so the caller's buffer is not needed afterwards. No sort is needed here:
// pending items belong at the end in the order they were added, which is where appending puts this
// one.
void Add(DropList* d, const uint16_t* text, uint32_t value, bool selectable) {
    ASSERT(text != nullptr);
    auto it = std::make_unique<Item>();
    it->encoded = reinterpret_cast<const char16_t*>(text);
    it->value = value;
    it->selectable = selectable;
    it->seq = d->nextSeq++;
    // In the list before its text is asked for: a text the cache holds
    // can come back before the request returns.
    d->items.push_back(std::move(it));
    Queue(d, d->items.back().get());
}

// Sorts by the procedure, items the procedure finds equal in the order they
// were added (whatever order their texts arrived in); items whose text is
// still pending go last, also in the order they were added. The selection
// stays on its item.
void Sort(DropList* d) {
    ASSERT(d->sort != nullptr);
    // Sorting moves items to new indices, so the selected item is remembered by address and looked
    // up again afterwards.
    const Item* chosen = d->selected >= 0 && d->selected < d->Count() ? d->items[size_t(d->selected)].get() : nullptr;
    const CtlDropListSortProc proc = d->sort;
    std::stable_sort(d->items.begin(), d->items.end(), [proc](const auto& a, const auto& b) {
        // Exactly one of the two is pending here; a comes first when b is the pending one.
        if (a->pending != b->pending) return b->pending;
        if (!a->pending) {
            // A true answer from the procedure means its first argument goes after its second. If
            // it answers true for ("B", "A"), "A" is placed first. It must answer false for equal
            // items, otherwise both orders would count as less and the comparison would be invalid
            // for the sort.
            if (proc(b->decoded.c_str(), b->value, a->decoded.c_str(), a->value)) return true;
            if (proc(a->decoded.c_str(), a->value, b->decoded.c_str(), b->value)) return false;
        }
        // Reached by two pending items or two that the procedure finds equal. The sequence number
        // settles it, because the current positions may come from an earlier sort.
        return a->seq < b->seq;
    });
    if (!chosen) return;
    for (int32_t i = 0; i < d->Count(); ++i)
        if (d->items[size_t(i)].get() == chosen) d->selected = i;
}

// Copies the selected index to the panel, -1 included. Does nothing while the list is closed.
void Highlight(DropList* d) {
    if (const FrameId panel = d->Panel()) FrameSendMessage(panel, CTL_LIST_MSG_SELECT, uintptr_t(intptr_t(d->selected)), 0);
}

// Choosing the current index again does nothing and sends no notification. The notification comes
// last because the parent may destroy the frame in answer to it; callers that go on afterwards
// must check the frame first.
void Choose(DropList* d, int32_t index, bool notify) {
    if (index == d->selected) return;
    d->selected = index;
    d->Redraw();
    Highlight(d);
    if (notify) FrameNotifyParent(d->frame, CTL_DROPLIST_CHANGED, uintptr_t(intptr_t(index)), 0);
}

// Sent to the list's own frame so that a procedure above this one can fill the record. Unanswered,
// it stays zero: the default panel procedure and no offsets.
CtlDropListPanel Settings(const DropList* d) {
    CtlDropListPanel s{};
    FrameSendMessage(d->frame, CTL_DROPLIST_MSG_PANEL, 0, reinterpret_cast<uintptr_t>(&s));
    return s;
}

// Beneath a panel without a procedure of its own: the column list, with a
// black backdrop.
uint32_t DefaultPanelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlListProc; return 0;
    case FRAME_MSG_PAINT_LAYER: {
        auto* paint = reinterpret_cast<FramePaintRecord*>(wparam);
        // Only the backdrop is painted here; other kinds go on to the column list beneath.
        if (paint->layer != 0) break;
        HGrMaterial material = GrBuildColorMaterial(0xFF000000u, kMaterialFlags, 0);
        FrameAddImage(rec->frame, {paint->left, paint->bottom, paint->right, paint->top}, material, {1, 1}, {0, 0},
                      paint->layer, nullptr);
        HandleClose(material);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// Above the panel: a move without buttons highlights the row under the
// pointer.
uint32_t HoverProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_MOUSE_MOVE) {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(wparam);
        // Moves with the left button held are handled by the drop list's own mouse handler. The
        // row starts at -1, so a hit test that finds nothing highlights nothing. Only the panel is
        // told; the selected index is left to Choose.
        if (m->held == 0) {
            CtlListHit hit{m->x, m->y, -1, -1};
            FrameSendMessage(rec->frame, CTL_LIST_MSG_HIT, reinterpret_cast<uintptr_t>(&hit), 0);
            if (hit.row >= 0) FrameSendMessage(rec->frame, CTL_LIST_MSG_SELECT, uintptr_t(hit.row), 0);
        }
    }
    return FrameCallNext(rec, wparam, lparam);
}

// Creates the panel and fills it, but does not place it or tell the parent. Placement follows from
// the creation notice, which invalidates the layout; callers acting for the user send
// CTL_DROPLIST_OPENED themselves.
void Open(DropList* d) {
    ASSERT(d->Panel() == 0);
    const CtlDropListPanel s = Settings(d);
    const FrameId panel =
        FrameCreate(d->frame, kPanelStyle, CTL_DROPLIST_CHILD_PANEL, s.proc ? s.proc : DefaultPanelProc, 0, nullptr);
    if (!panel) return;
    FrameAddHandler(panel, HoverProc, 0);
    const uint32_t layout = FrameTestStyle(d->frame, CTL_DROPLIST_LAYOUT16) ? CTL_LIST_CELL_LAYOUT16 : 0;
    // Rows are added in item order because row numbers and item indices are used interchangeably
    // by Highlight, the hit tests and activation. The panel gets the encoded text, so pending
    // items can be added too.
    for (const auto& it : d->items) {
        CtlListCellRecord cell{};
        cell.parts = CTL_LIST_PART_TEXT | CTL_LIST_PART_FLAGS;
        cell.text = reinterpret_cast<const uint16_t*>(it->encoded.c_str());
        cell.flags = layout | (it->selectable ? 0 : CTL_LIST_CELL_UNSELECTABLE);
        FrameSendMessage(panel, CTL_LIST_MSG_ADD, reinterpret_cast<uintptr_t>(&cell), 0);
    }
    Highlight(d);
}

// Can be called when no panel is open. The closed report to the parent is not sent here but from
// the panel's destruction notice. Releasing the keys undoes the capture made by
// CTL_DROPLIST_MSG_OPEN.
void Close(DropList* d) {
    if (const FrameId panel = d->Panel()) FrameDestroy(panel);
    if (FrameTestStyle(d->frame, CTL_DROPLIST_KEYBOARD)) FrameReleaseKeys(d->frame);
}

void PlacePanel(DropList* d, const FrameClientInfo& info) {
    const FrameId panel = d->Panel();
    if (!panel) return;
    const CtlDropListPanel s = Settings(d);
    const float w = info.width;
    // The maximum drop height is passed as the available height for the measurement.
    const float h = FrameMeasure(panel, {w, d->maxHeight}).height;
    // Coordinates grow upwards, so a panel 120 high with below 0 spans -120 to 0, directly under
    // the frame.
    FramePoint pos{s.left, -h + s.below};
    // The right edge lands at the frame's width plus widen. With width 200, left 4 and widen 8 the
    // panel is 204 wide and ends at 208.
    const FrameSize size{w - s.left + s.widen, h};
    // If the panel's lower edge would fall below the bottom of the root frame, the panel goes
    // above the drop list instead.
    if (FrameMapPoint(d->frame, pos, FrameGetRoot()).y < 0) pos = {s.left, info.height + s.above};
    FrameSetRect(panel, pos, size);
}

// The row of the open panel under a point of the drop list.
int32_t PanelRow(DropList* d, float x, float y) {
    // Needed while the mouse is dragged from the drop list over the panel: the point arrives in
    // the drop list's coordinates and must be mapped first. Returns -1 when closed or when no row
    // is hit.
    const FrameId panel = d->Panel();
    if (!panel) return -1;
    const FramePoint p = FrameMapPoint(d->frame, {x, y}, panel);
    CtlListHit hit{p.x, p.y, -1, -1};
    FrameSendMessage(panel, CTL_LIST_MSG_HIT, reinterpret_cast<uintptr_t>(&hit), 0);
    return hit.row;
}

// Adds the key to the typed text and selects the first item in list order that starts with it,
// ignoring case. Typing B then L looks for "BL", not for "L" alone.
void TypeAhead(DropList* d, uint32_t code) {
    // Once the buffer is full, further keys are dropped.
    if (d->typedCount < kTypeAheadChars) {
        d->typed[d->typedCount++] = code == kKeySpace ? u' ' : char16_t(code);
        d->typed[d->typedCount] = 0;
    }
    for (int32_t i = 0; i < d->Count(); ++i) {
        const Item& it = *d->items[size_t(i)];
        if (it.pending) continue;
        const std::u16string cut = it.decoded.substr(0, kTypeAheadChars - 1);
        // The length test rules out items shorter than the typed text.
        if (cut.size() >= d->typedCount && StrCompareNI(cut.c_str(), d->typed, d->typedCount) == 0) {
            Choose(d, i, true);
            break;
        }
    }
    // Choose may have led the parent to destroy the frame. Otherwise the timer is set again after
    // each key, and when it fires the typed text is cleared.
    if (FrameIsValid(d->frame)) FrameSetTimer(d->frame, kTimerTypeAhead, kTypeAheadSeconds);
}

// True when the key was used.
bool OnKey(DropList* d, uint32_t code) {
    const bool open = d->Panel() != 0;
    switch (code) {
    case kKeyEscape:
    case kKeyEnter:
    case kKeyPadEnter:
        // With the list closed these keys are reported as unused, so they go on to the next
        // handler.
        if (!open) return false;
        Close(d);
        return true;
    case kKeyDown:
    case kKeyRight:
        // The first press only opens the list and leaves the selection alone; later presses move
        // it.
        if (!open) {
            Open(d);
            FrameNotifyParent(d->frame, CTL_DROPLIST_OPENED, 0, 0);
            return true;
        }
        if (d->selected < 0) {
            // Without a selection, Down starts at the first item and Up at the last. At either end
            // the selection stays put instead of wrapping, yet the key still counts as used.
            if (d->Count() > 0) Choose(d, 0, true);
        } else if (d->selected + 1 < d->Count()) {
            Choose(d, d->selected + 1, true);
        }
        return true;
    case kKeyLeft:
    case kKeyUp:
        if (!open) return false;
        if (d->selected < 0) {
            if (d->Count() > 0) Choose(d, d->Count() - 1, true);
        } else if (d->selected > 0) {
            Choose(d, d->selected - 1, true);
        }
        return true;
    default:
        // With the keyboard style and an open list, every key not handled above is taken as typed
        // text and goes no further.
        if (!open || !FrameTestStyle(d->frame, CTL_DROPLIST_KEYBOARD)) return false;
        TypeAhead(d, code);
        return true;
    }
}

// Turns -1 into the last item: with 5 items it gives 4. An empty list has no valid index, so the
// assertion fails for it.
uint32_t Index(const DropList* d, int32_t index) {
    if (index == -1) index = d->Count() - 1;
    ASSERT(index >= 0 && index < d->Count());
    return uint32_t(index);
}

}  // namespace

// Handlers that return 0 end the message here; those that break pass it on to the next handler,
// down to CtlDefProc, which deals with Tab and takes the focus on a press.
uint32_t CtlDropListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlDefProc;
        break;
    case FRAME_MSG_PAINT_LAYER: {
        auto* paint = reinterpret_cast<FramePaintRecord*>(wparam);
        if (paint->layer != 0) break;
        const DropList* d = Get(rec);
        // The button is a square at the right end as wide as the frame is high. A frame of 200 by
        // 20 gets a field from 0 to 180 and a button from 180 to 200, in a different colour while
        // the panel is open.
        const float h = paint->top - paint->bottom;
        const FrameRect button{paint->right - h, paint->bottom, paint->right, paint->top};
        const FrameRect field{paint->left, paint->bottom, paint->right - h, paint->top};
        const uint32_t colours[2] = {d->Panel() ? 0xFF8080FFu : 0xFF404040u, 0xFF202020u};
        const FrameRect rects[2] = {button, field};
        for (int k = 0; k < 2; ++k) {
            HGrMaterial material = GrBuildColorMaterial(colours[k], kMaterialFlags, 0);
            FrameAddImage(frame, rects[k], material, {1, 1}, {0, 0}, paint->layer, nullptr);
            HandleClose(material);
        }
        return 0;
    }
    case FRAME_MSG_PAINT: {
        DropList* d = Get(rec);
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        // Nothing is drawn until the selected text is decoded. The draw goes out as a message to
        // this frame, so a procedure above can change or replace it before the default handling
        // further down.
        if (d->selected >= 0 && d->selected < d->Count() && !d->items[size_t(d->selected)]->pending)
            FrameSendTextDraw(frame, CTL_DROPLIST_MSG_TEXT_DRAW, d->items[size_t(d->selected)]->decoded.c_str(),
                              uint32_t(-1), {0, 0, c->width, c->height}, 0, 0, 0, nullptr, nullptr);
        break;
    }
    case FRAME_MSG_CREATE: {
        ASSERT(*rec->userData == 0);
        // The object must be in the slot before the first Add, because a decoded text can come
        // back during that call and its handler reads the slot.
        DropList* d = new DropList(frame);
        *rec->userData = reinterpret_cast<uintptr_t>(d);
        if (const auto* text = reinterpret_cast<const uint16_t*>(wparam)) {
            // The creation parameter is a run of terminated texts ended by an empty one: A, 0, B,
            // 0, 0 gives two items. The first becomes the selection without a notification.
            while (*text) {
                Add(d, text, 0, true);
                while (*text) ++text;
                ++text;
            }
            if (d->Count() > 0) d->selected = 0;
        }
        FrameRegisterBroadcast(frame, FRAME_MSG_FONT_SET);
        break;
    }
    case FRAME_MSG_DESTROY:
        if (rec->userData && *rec->userData) {
            delete reinterpret_cast<DropList*>(*rec->userData);
            *rec->userData = 0;
        }
        break;
    case FRAME_MSG_INSETS_QUERY: {
        float* in = reinterpret_cast<float*>(wparam);
        in[0] = 0, in[1] = 0, in[2] = 16, in[3] = 0;
        return 0;
    }
    case FRAME_MSG_KEY_DOWN:
        if (OnKey(Get(rec), reinterpret_cast<const FrameKeyRecord*>(wparam)->code)) return 0;
        break;
    case FRAME_MSG_FOCUS:
        // Closing reports to the parent, which may destroy the frame; hence the check before the
        // data is used again.
        if (wparam == 0) Close(Get(rec));
        if (FrameIsValid(frame)) Get(rec)->Redraw();
        break;
    case FRAME_MSG_MOUSE_DOWN: {
        DropList* d = Get(rec);
        if (reinterpret_cast<const FrameMouseRecord*>(wparam)->button != FRAME_BUTTON_LEFT) break;
        // A press toggles the panel. It is then passed on so that the base procedure can take the
        // focus.
        if (d->Panel()) {
            Close(d);
        } else {
            Open(d);
            FrameNotifyParent(frame, CTL_DROPLIST_OPENED, 0, 0);
        }
        break;
    }
    case FRAME_MSG_MOUSE_MOVE: {
        DropList* d = Get(rec);
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(wparam);
        if (!(m->held & FRAME_MOUSE_LEFT) || !d->Panel()) break;
        const int32_t row = PanelRow(d, m->x, m->y);
        // Dragging only moves the highlight in the panel; the selection changes on release.
        if (row >= 0) FrameSendMessage(d->Panel(), CTL_LIST_MSG_SELECT, uintptr_t(row), 0);
        break;
    }
    case FRAME_MSG_MOUSE_UP: {
        DropList* d = Get(rec);
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(wparam);
        if (m->button != FRAME_BUTTON_LEFT || !d->Panel()) break;
        const int32_t row = PanelRow(d, m->x, m->y);
        // Releasing away from the rows leaves the panel open, so a plain click on the drop list
        // opens it and keeps it open.
        if (row < 0) break;
        Choose(d, row, true);
        if (FrameIsValid(frame)) Close(d);
        break;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        // Both the id and the parent are checked, so a notice from a frame elsewhere that has the
        // same child id is ignored.
        if (n->childId != CTL_DROPLIST_CHILD_PANEL || FrameGetParent(n->frame) != frame) break;
        DropList* d = Get(rec);
        if (n->code == FRAME_NOTIFY_CREATED) {
            d->Redraw();
            FrameInvalidateLayout(frame);
        } else if (n->code == FRAME_NOTIFY_DESTROYED) {
            // Reported here so that the parent hears of it whichever way the panel was destroyed.
            // The data may be gone after the call, so the frame is checked before d is used.
            FrameNotifyParent(frame, CTL_DROPLIST_CLOSED, 0, 0);
            if (!FrameIsValid(frame)) return 0;
            d->Redraw();
            FrameInvalidateLayout(frame);
        } else if (n->code == CTL_LIST_ACTIVATED || n->code == CTL_LIST_ACTIVATED2) {
            Choose(d, reinterpret_cast<const CtlListActivation*>(n->wparam)->row, true);
            if (FrameIsValid(frame)) Close(d);
        }
        break;
    }
    case FRAME_MSG_ENABLED:
        if (!FrameIsEnabled(frame)) Close(Get(rec));
        break;
    case FRAME_MSG_CLIENT_RECT: PlacePanel(Get(rec), *reinterpret_cast<const FrameClientInfo*>(wparam)); break;
    case FRAME_MSG_SIZE_QUERY: {
        const DropList* d = Get(rec);
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(wparam);
        const float font = FrameGetFontHeight(frame);
        // The width is that of the widest decoded text, but at least one font height. With a font
        // height of 12 and texts 40 and 75 wide the answer is 75 by 12. Pending items are left
        // out, which is why an arriving text updates the layout.
        float w = font;
        for (const auto& it : d->items)
            if (!it->pending)
                w = std::max(w, FrameMeasureText(frame, it->decoded.c_str(), uint32_t(-1),
                                                 {0, 0, q->availWidth, q->availHeight}, 0, -1, 0, nullptr).width);
        q->answer[0] = w;
        q->answer[1] = font;
        return 0;
    }
    case FRAME_MSG_TEXT_STYLE:
        Get(rec)->Redraw();
        FrameUpdateLayout(frame);
        break;
    case FRAME_MSG_TEXT_DECODED: {
        DropList* d = Get(rec);
        const auto* t = reinterpret_cast<const FrameDecodedTextRecord*>(wparam);
        // An answer whose cookie no longer belongs to an item changes no text. A null text is
        // stored as an empty one.
        for (auto& it : d->items)
            if (it->cookie == t->cookie) {
                ASSERT(it->pending);
                it->pending = false;
                it->decoded = t->text ? t->text : u"";
                break;
            }
        // The item has just left the pending group at the end, so its place must be worked out
        // again.
        if (d->sort) Sort(d);
        d->Redraw();
        FrameUpdateLayout(frame);
        break;
    }
    case FRAME_MSG_TIMER: {
        DropList* d = Get(rec);
        d->typedCount = 0;
        d->typed[0] = 0;
        break;
    }
    case FRAME_MSG_FONT_SET:
        for (auto& it : Get(rec)->items) Queue(Get(rec), it.get());
        break;
    case CTL_DROPLIST_MSG_ADD:
    case CTL_DROPLIST_MSG_ADD_UNSELECTABLE: {
        const auto* item = reinterpret_cast<const CtlDropListItem*>(wparam);
        ASSERT(item != nullptr);
        Add(Get(rec), item->text, item->value, rec->msg == CTL_DROPLIST_MSG_ADD);
        return 0;
    }
    case CTL_DROPLIST_MSG_CLEAR: {
        DropList* d = Get(rec);
        // Closed while the items still exist, since closing notifies the parent. Clearing drops
        // the selection to -1 without sending CTL_DROPLIST_CHANGED.
        Close(d);
        if (!FrameIsValid(frame)) return 0;
        d->items.clear();
        d->selected = -1;
        d->Redraw();
        FrameUpdateLayout(frame);
        return 0;
    }
    case CTL_DROPLIST_MSG_CLOSE: Close(Get(rec)); return 0;
    case CTL_DROPLIST_MSG_COUNT:
        ASSERT(wparam != 0);
        *reinterpret_cast<uint32_t*>(wparam) = uint32_t(Get(rec)->Count());
        return 0;
    case CTL_DROPLIST_MSG_GET_SELECTION:
        ASSERT(wparam != 0);
        *reinterpret_cast<int32_t*>(wparam) = Get(rec)->selected;
        return 0;
    case CTL_DROPLIST_MSG_GET_TEXT: {
        const DropList* d = Get(rec);
        const auto* t = reinterpret_cast<const CtlDropListText*>(wparam);
        ASSERT(t != nullptr && t->index < uint32_t(d->Count()));
        if (t->maxChars == 0) return 0;
        ASSERT(t->buffer != nullptr);
        const Item& it = *d->items[t->index];
        const std::u16string& s = it.pending ? std::u16string() : it.decoded;
        // The limit includes the terminator: maxChars 8 copies at most 7 characters. A pending
        // item gives an empty text, and maxChars 0 leaves the buffer untouched.
        const size_t n = std::min<size_t>(s.size(), t->maxChars - 1);
        std::copy(s.begin(), s.begin() + ptrdiff_t(n), t->buffer);
        t->buffer[n] = 0;
        return 0;
    }
    case CTL_DROPLIST_MSG_GET_VALUE: {
        const DropList* d = Get(rec);
        auto* v = reinterpret_cast<CtlDropListValue*>(wparam);
        // Here -1 is not accepted as the last item, unlike in the select and set-value messages.
        ASSERT(v != nullptr && v->index >= 0 && v->index < d->Count());
        v->value = d->items[size_t(v->index)]->value;
        return 0;
    }
    case CTL_DROPLIST_MSG_OPEN: {
        DropList* d = Get(rec);
        // Opening by message does not send CTL_DROPLIST_OPENED. The key capture and focus below
        // are also applied when the panel was already open.
        if (!d->Panel()) Open(d);
        if (FrameIsValid(frame) && FrameTestStyle(frame, CTL_DROPLIST_KEYBOARD)) {
            FrameCaptureKeys(frame, 1);
            FrameSetFocus(frame);
        }
        return 0;
    }
    case CTL_DROPLIST_MSG_MAX_HEIGHT: {
        DropList* d = Get(rec);
        ASSERT(wparam != 0);
        d->maxHeight = *reinterpret_cast<const float*>(wparam);
        // While closed, the new height is simply used the next time the panel is placed.
        if (d->Panel()) FrameInvalidateLayout(frame);
        return 0;
    }
    case CTL_DROPLIST_MSG_SELECT: {
        DropList* d = Get(rec);
        // The owner made this choice itself, so it is not notified. The value -1 selects the last
        // item; it does not clear the selection.
        Choose(d, int32_t(Index(d, int32_t(intptr_t(wparam)))), false);
        return 0;
    }
    case CTL_DROPLIST_MSG_SORT: {
        DropList* d = Get(rec);
        const auto proc = reinterpret_cast<CtlDropListSortProc>(wparam);
        const bool changed = proc != d->sort;
        d->sort = proc;
        // A null procedure turns sorting off and leaves the items in their present order. Setting
        // the same procedure again does no work.
        if (changed && proc) {
            Sort(d);
            d->Redraw();
        }
        return 0;
    }
    case CTL_DROPLIST_MSG_SET_VALUE: {
        DropList* d = Get(rec);
        const auto* v = reinterpret_cast<const CtlDropListValue*>(wparam);
        ASSERT(v != nullptr);
        d->items[Index(d, v->index)]->value = v->value;
        return 0;
    }
    case CTL_DROPLIST_MSG_TEXT_DRAW:
        // The default answer when no procedure above has taken the message: the text is added
        // exactly as the record describes it.
        FrameAddTextRecord(frame, *reinterpret_cast<const FrameTextDrawRecord*>(wparam));
        return 0;
    default: break;
    }
    // A notification sent above may have destroyed the frame, and the message must not go on for
    // it. A zero frame is let through.
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

// The record lives on the stack for the length of the call; the text itself is copied into the new
// item.
void CtlDropListAddItem(FrameId list, const uint16_t* text, uint32_t value) {
    ASSERT(text != nullptr);
    const CtlDropListItem item{text, value};
    FrameSendMessage(list, CTL_DROPLIST_MSG_ADD, reinterpret_cast<uintptr_t>(&item), 0);
}
void CtlDropListAddUnselectable(FrameId list, const uint16_t* text, uint32_t value) {
    ASSERT(text != nullptr);
    const CtlDropListItem item{text, value};
    FrameSendMessage(list, CTL_DROPLIST_MSG_ADD_UNSELECTABLE, reinterpret_cast<uintptr_t>(&item), 0);
}
int32_t CtlDropListGetSelection(FrameId list) {
    // Stays -1 if nothing answers, the same as no selection.
    int32_t index = -1;
    FrameSendMessage(list, CTL_DROPLIST_MSG_GET_SELECTION, reinterpret_cast<uintptr_t>(&index), 0);
    return index;
}
void CtlDropListGetItemText(FrameId list, uint32_t index, char16_t* buffer, uint32_t maxChars) {
    const CtlDropListText t{index, maxChars, buffer};
    FrameSendMessage(list, CTL_DROPLIST_MSG_GET_TEXT, reinterpret_cast<uintptr_t>(&t), 0);
}
uint32_t CtlDropListGetItemValue(FrameId list, uint32_t index) {
    CtlDropListValue v{int32_t(index), 0};
    FrameSendMessage(list, CTL_DROPLIST_MSG_GET_VALUE, reinterpret_cast<uintptr_t>(&v), 0);
    return v.value;
}
// An index of -1 addresses the last item.
void CtlDropListSetItemValue(FrameId list, int32_t index, uint32_t value) {
    const CtlDropListValue v{index, value};
    FrameSendMessage(list, CTL_DROPLIST_MSG_SET_VALUE, reinterpret_cast<uintptr_t>(&v), 0);
}
void CtlDropListSetMaxDropHeight(FrameId list, float height) {
    FrameSendMessage(list, CTL_DROPLIST_MSG_MAX_HEIGHT, reinterpret_cast<uintptr_t>(&height), 0);
}
bool CtlDropListIsOpen(FrameId list) {
    ASSERT(list != 0);
    return FrameGetChild(list, CTL_DROPLIST_CHILD_PANEL) != 0;
}
