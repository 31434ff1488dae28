// The start menu's bar button, pop-up list and entries (see GmStartMenu.h).
#include "Ui/Game/GmStartMenu.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Client/Const/Const.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDragModel.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrText.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSelection.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlTextShy.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmStartMenuBase.h"
#include "Ui/Game/GmStartMenuIcon.h"
#include "Ui/Game/GmView.h"

namespace {

// Draws and runs a bar button whose pop-up list offers menu slots to click, to reach by press and
// drag, or to drag out. Bar, list and entry are nested frames, each with its own message procedure
// and a small state record found through GmLive by frame. Requests travel upwards as
// notifications: an entry reports to the list, which adds the slot, and the bar checks or maps the
// result before telling its own parent. Points are remapped at each step into the coordinates of
// the receiving frame's parent. The bar's checked state follows the list's lifetime, and the bar's
// art is shared by all bars.
constexpr const char* kSource = "GmStartMenu";

constexpr uint32_t kBarStyle = 0x38000;
constexpr float    kBarWidth = 84, kBarHeight = 21;
constexpr uint32_t kBarLabelColour = 0xFFF0F0F0u;
constexpr int32_t  kBarLabelStyle = 7;
constexpr uint32_t kBarLabelFlags = 64;
constexpr uint32_t kBarLabelLayer = 5;
constexpr float    kListOverlap = 15;
constexpr uint32_t kListStyle = 0x300, kListClassStyle = 0x28;
constexpr float    kListMinWidth = 180;
constexpr uint32_t kListBackingLayer = 0;
constexpr uint32_t kEntryStyle = 0x300;
constexpr uint32_t kEntryIconStyle = 0x1800300, kEntrySelectionStyle = 0x80;
constexpr uint32_t kEntryNameStyle = 0x22300, kEntryKeyStyle = 0x24300;
constexpr uint32_t kEntryEnabledColour = 0xFFFFEAB8u, kEntryDisabledColour = 0xFFA0A0A0u;
constexpr uint32_t kEntryTextStyle = 7;
constexpr float    kEntryHeight = 24, kEntryIconSide = 21;
enum : uint32_t { kEntryIcon = 0, kEntrySelection = 1, kEntryName = 2, kEntryKey = 3 };

// ---------------------------------------------------------------- shared art
HFrameImageList g_barArt = nullptr;

// The sheet is square, so one side length serves for both dimensions. The file id is first turned
// into the short encoded name that the image list loader takes.
HFrameImageList MakeList(uint32_t file, uint32_t cellW, uint32_t cellH, uint32_t sheet, uint32_t cells) {
    char16_t name[4];
    FileNameFromId(file, name);
    return FrameImageListCreateNamed(0, 7, 0, cellW, cellH, sheet, sheet, name, cells);
}

void Notify(FrameId frame, uint32_t code, uintptr_t value) { FrameNotifyParent(frame, code, value, 0); }

// Squared distance, so callers compare it with the square of their threshold and need no root.
float Dist2(FramePoint a, FramePoint b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

FramePoint Centre(FrameId f) {
    const FrameRect r = FrameGetOuterRect(f);
    return {(r.left + r.right) / 2, (r.bottom + r.top) / 2};
}

// Where the bar lies against its parent's centre (screen units, y upwards).
struct Side {
    bool right, below;
};
// Compares centres strictly, so a bar exactly on its parent's centre line counts as left and as
// above, just as a frame without a parent does. List placement, border art and insets all use this
// answer and must agree on it.
Side SideOf(FrameId bar) {
    const FrameId parent = bar ? FrameGetParent(bar) : 0;
    if (!parent) return {false, false};
    const FramePoint c = Centre(bar), p = Centre(parent);
    return {c.x > p.x, c.y < p.y};
}

// ---------------------------------------------------------------- bar
struct Bar {
    FrameId    frame = 0;
    // Where the left button last went down, in the bar's own coordinates; drag distances are
    // measured from here.
    FramePoint press{0, 0};
    // Set once the pointer has travelled the drag distance with the list open. It turns the coming
    // release into a choice, and the next left press clears it.
    bool       moved = false;
    // Which way the art and the label face; refreshed when the bar moves.
    bool       left = true;
};

// Looks the list up by child id each time and keeps no handle, so a list that closed by another
// route is not mistaken for an open one.
FrameId List(const Bar* b) { return FrameGetChild(b->frame, GM_START_MENU_LIST_CHILD); }

// The list fills itself with entries while it is being created, so it must exist before it is
// measured. The checked mark is set here and taken off again by the list's destroyed notification,
// whoever closes the list.
void OpenList(Bar* b) {
    const FrameId list = FrameCreate(b->frame, kListStyle, GM_START_MENU_LIST_CHILD, GmStartMenuListProc, 0,
                                     u"StartMenuList");
    if (!list) return;
    FrameSendMessage(b->frame, CTL_BTN_SET_CHECKED, 1, 0);
    const FrameSize size = FrameMeasure(list, FrameGetScreenSize());
    FrameSize bar{0, 0};
    FrameGetGeometry(b->frame, nullptr, &bar, nullptr, nullptr);
    const Side side = SideOf(b->frame);
    // Above the bar when it lies in the lower half, else below, overlapping
    // it by 15 units; left-aligned in the left half, right-aligned else.
    const float y = side.below ? bar.height - kListOverlap : kListOverlap - size.height;
    // Coordinates are relative to the bar with y upwards. For a bar of 84 x 21 in the lower right
    // and a list 180 wide, x is 84 - 180 = -96 and y is 21 - 15 = 6, so the right edges line up.
    // In the upper half y is 15 - height, which puts the list's top edge at 15.
    const float x = side.right ? bar.width - size.width : 0;
    FrameSetRect(list, {x, y}, size);
}

// Destroying is enough to close: BarListNote clears the checked mark when the list reports its
// end.
void ToggleList(Bar* b) {
    if (const FrameId list = List(b)) FrameDestroy(list);
    else OpenList(b);
}

// Mouse records that reach the bar hold bar coordinates, while the list tests its children in its
// own, hence the mapping. The message carries the address of a local, so the receiver must not
// keep it.
void SendToList(Bar* b, uint32_t msg, const FrameMouseRecord* m) {
    const FrameId list = List(b);
    if (!list) return;
    const FramePoint at = FrameMapPoint(b->frame, {m->x, m->y}, list);
    FrameSendMessage(list, msg, reinterpret_cast<uintptr_t>(&at), 0);
}

void BarDraw(FrameId frame, const Bar* b, const FramePaintRecord* p) {
    if (!g_barArt || p->layer != CTL_BTN_ELEMENT_FACE) return;
    uintptr_t checked = 0, pressed = 0;
    FrameSendMessage(frame, CTL_BTN_GET_CHECKED, 0, reinterpret_cast<uintptr_t>(&checked));
    FrameSendMessage(frame, CTL_BTN_GET_PRESSED, 0, reinterpret_cast<uintptr_t>(&pressed));
    const bool hot = FrameIsMouseOver(frame) || FrameHasFocus(frame);
    // The four cells are 0 plain, 1 hot, 2 down and 3 down and hot. An open list keeps the button
    // checked, so it stays on the down cells after the mouse is released.
    const uint32_t cell = (hot ? 1 : 0) + 2 * ((checked || pressed) ? 1 : 0);
    const float h = p->top - p->bottom;
    // The art is larger than the button and scales with its height alone. At height 21 it is 128 x
    // 27 and starts 3 units below the bottom edge, so with a width of 84 it runs 44 units past the
    // far side.
    const float artH = h * 27.0f / 21.0f, artW = h * 128.0f / 21.0f, out = h * 3.0f / 21.0f;
    FrameRect r{p->left, p->bottom - out, p->left + artW, p->bottom - out + artH};
    if (!b->left) r = {p->right, r.bottom, p->right - artW, r.top};  // mirrored from the right edge
    FrameAddImageListCell(frame, r, g_barArt, cell, p->layer, nullptr);
}

void BarLabel(FrameId frame, const Bar* b, const FrameTextDrawRecord* r) {
    const FrameSize text = FrameMeasureText(frame, r->text, r->count, r->rect, r->layoutFlags, kBarLabelStyle,
                                            r->fontFlags, nullptr);
    const float width = r->rect.right - r->rect.left;
    // The side inset is 22 if the text allows it, and shrinks for longer text so that the label
    // keeps its full measured width. With a bar 84 wide, text of 40 gets min(22, 35) = 22 and text
    // of 60 gets 15. Text over 75 makes the inset negative, which widens the rectangle past the
    // bar's edge.
    const float wide = std::min(22.0f, width - 9.0f - text.width);
    // The larger inset goes on the side where the art begins, so it changes sides together with
    // the mirrored picture.
    const float leftInset = b->left ? wide : 9.0f, rightInset = b->left ? 9.0f : wide;
    const FrameRect rect{r->rect.left + leftInset, r->rect.bottom, r->rect.right - rightInset, r->rect.top};
    FrameAddText(frame, r->text, r->count, rect, r->layoutFlags | kBarLabelFlags, kBarLabelStyle, r->fontFlags,
                 kBarLabelColour, r->results, r->models, kBarLabelLayer);
}

// Handles what the open list reports. The list handle is taken before the parent is told, because
// the parent's handler may close the list itself; that is why validity is tested again before
// destroying it, and why the state record is not touched after the parent has been notified.
void BarListNote(Bar* b, const FrameNotifyRecord* n) {
    const FrameId list = List(b);
    switch (n->code) {
        case FRAME_NOTIFY_DESTROYED: FrameSendMessage(b->frame, CTL_BTN_SET_CHECKED, 0, 0); break;
        case GM_START_MENU_LIST_NOTIFY_DROPPED:
            if (n->wparam) {
                // Works on a copy, since the point has to be rewritten for the bar's parent and
                // the list's record is read-only here.
                GmStartMenuDrop d = *reinterpret_cast<const GmStartMenuDrop*>(n->wparam);
                // The list gave the point in the bar's coordinates.
                d.point = FrameMapPoint(b->frame, d.point, FrameGetParent(b->frame));
                Notify(b->frame, GM_START_MENU_NOTIFY_DROPPED, reinterpret_cast<uintptr_t>(&d));
            }
            if (FrameIsValid(list)) FrameDestroy(list);
            break;
        case GM_START_MENU_LIST_NOTIFY_CHOSEN:
            // A point on a separator or outside the entries also arrives as a choice. A slot that
            // is out of range or disabled is dropped here, and the list stays open.
            if (n->wparam >= GM_START_MENU_SLOTS || !GmStartMenuIsSlotEnabled(uint32_t(n->wparam))) break;
            Notify(b->frame, GM_START_MENU_NOTIFY_CHOSEN, n->wparam);
            if (FrameIsValid(list)) FrameDestroy(list);
            break;
        case GM_START_MENU_LIST_NOTIFY_CLOSE:
            if (list) FrameDestroy(list);
            break;
        default: break;
    }
}

// ---------------------------------------------------------------- list
struct ListState {
    FrameId  frame = 0;
    // The slot last lit by a drag from the bar. Highlights from plain hovering are handled inside
    // the entry and are not recorded here.
    uint32_t highlight = GM_START_MENU_NO_SLOT;
};

// Separators have child ids counting down from -16; entries their slot.
constexpr uint32_t kSeparatorFirst = uint32_t(-16);

// Separator ids count down from 0xFFFFFFF0 as unsigned numbers, so one comparison with the slot
// count tells them from entries.
bool IsSeparator(FrameId child) { return FrameGetChildId(child) >= GM_START_MENU_SLOTS; }

// Sizing and layout both walk this same selection in child order. If they used different ones, the
// rows would no longer fill the measured height. It tests the frame's enabled state, not the
// slot's: an entry for a disabled slot is merely drawn grey and keeps its row.
std::vector<FrameId> Enabled(FrameId list) {
    std::vector<FrameId> out;
    for (FrameId c = FrameEnumChild(list, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(list, FRAME_REL_NEXT, c))
        if (FrameIsEnabled(c)) out.push_back(c);
    return out;
}

// The bounds are half open, so a point on the edge shared by two rows belongs to just one of them.
// A separator and empty space give the same answer, no slot.
uint32_t SlotAt(FrameId list, FramePoint at) {
    for (FrameId c = FrameEnumChild(list, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(list, FRAME_REL_NEXT, c)) {
        FramePoint pos{0, 0};
        FrameSize size{0, 0};
        FrameGetGeometry(c, &pos, &size, nullptr, nullptr);
        if (at.x >= pos.x && at.x < pos.x + size.width && at.y >= pos.y && at.y < pos.y + size.height)
            return IsSeparator(c) ? GM_START_MENU_NO_SLOT : FrameGetChildId(c);
    }
    return GM_START_MENU_NO_SLOT;
}

// Puts out the old entry before lighting the new one, and returns early if nothing changed, so
// steady movement within one row sends no messages. Passing no slot just clears the highlight.
void Highlight(ListState* s, uint32_t slot) {
    if (slot == s->highlight) return;
    if (s->highlight != GM_START_MENU_NO_SLOT)
        if (const FrameId old = FrameGetChild(s->frame, s->highlight))
            FrameSendMessage(old, GM_START_MENU_ENTRY_MSG_HIGHLIGHT, 0, 0);
    s->highlight = slot;
    if (slot != GM_START_MENU_NO_SLOT)
        if (const FrameId now = FrameGetChild(s->frame, slot)) FrameSendMessage(now, GM_START_MENU_ENTRY_MSG_HIGHLIGHT, 1, 0);
}

void ListCreate(FrameId list) {
    FrameSetMouseMask(list, 0, 0xFFFFFFFFu);
    uint32_t count = 0, separator = 0;
    const uint32_t* order = GmStartMenuListOrder(&count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t slot = order[i];
        if (slot == GM_START_MENU_NO_SLOT) {
            // A gap in the order table becomes an empty text frame. Each needs its own id, so the
            // first gets 0xFFFFFFF0, the second 0xFFFFFFEF and so on.
            FrameCreate(list, kEntryStyle, kSeparatorFirst - separator++, UiCtlTextShyProc, 0, nullptr);
        } else if (GmStartMenuIsSlotShown(slot)) {
            // The slot is both the child id, by which the list finds the entry and names the
            // chosen slot, and the creation parameter, from which the entry builds its contents.
            FrameCreate(list, kEntryStyle, slot, GmStartMenuEntryProc, slot, u"StartMenuEntry");
        }
    }
}

// ---------------------------------------------------------------- entry
struct Entry {
    FrameId    frame = 0;
    uint32_t   slot = GM_START_MENU_NO_SLOT;
    FramePoint press{0, 0};
    // True from the start of a drag until its end message or the next left press; while it is set,
    // a release does not count as a click and no second drag begins.
    bool       dragging = false;
};

// A missing text frame measures as zero, so the size query can treat an entry without a hotkey
// like one with a very short key name.
FrameSize TextSize(FrameId text) {
    return text ? FrameMeasure(text, {1000, kEntryHeight}) : FrameSize{0, 0};
}

void EntryCreate(Entry* e) {
    const FrameId f = e->frame;
    // Read once, when the entry is built. A slot that changes state while the list is open keeps
    // its old colours until the list is opened again.
    const bool enabled = GmStartMenuIsSlotEnabled(e->slot) != 0;
    if (const FrameId icon = FrameCreate(f, kEntryIconStyle, kEntryIcon, GmStartMenuIconProc, e->slot, nullptr))
        FrameSetMouseMask(icon, FRAME_MOUSE_HOVER, FRAME_MOUSE_LEFT);
    if (const FrameId sel = FrameCreate(f, kEntrySelectionStyle, kEntrySelection, GmCtlSelectionProc, 0, nullptr))
        FrameSetLayer(sel, -1);
    const FrameId name = FrameCreate(f, kEntryNameStyle, kEntryName, CtlTextProc, 0, nullptr);
    const uint32_t nameColour = enabled ? kEntryEnabledColour : kEntryDisabledColour;
    if (name) {
        FrameSendMessage(name, CTL_TEXT_SET_STYLE, kEntryTextStyle, 0);
        FrameSendMessage(name, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&nameColour), 0);
        CtlTextSetText(name, GmStartMenuSlotText(e->slot));
    }
    // Starts as "no key" so that a slot whose lookup leaves it unset gets no key text at all.
    uint32_t key = GM_START_MENU_NO_KEY;
    GmStartMenuSlotHotkey(e->slot, nullptr, &key);
    if (key < GM_START_MENU_NO_KEY) {
        if (const FrameId k = FrameCreate(f, kEntryKeyStyle, kEntryKey, CtlTextProc, 0, nullptr)) {
            FrameSendMessage(k, CTL_TEXT_SET_STYLE, kEntryTextStyle, 0);
            // The key name is recoloured just for a disabled slot; otherwise it keeps the text
            // control's own colour, which is set apart from the name's colour.
            if (!enabled) FrameSendMessage(k, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kEntryDisabledColour), 0);
            CtlTextSetText(k, ConstKeyGetName(key));
        }
    }
}

void EntryHighlight(const Entry* e, uintptr_t on) {
    if (const FrameId sel = FrameGetChild(e->frame, kEntrySelection))
        FrameSendMessage(sel, GM_CTL_SELECTION_MSG_SET_BIT1, on, 0);
    if (const FrameId icon = FrameGetChild(e->frame, kEntryIcon))
        FrameSendMessage(icon, GM_START_MENU_ICON_MSG_HIGHLIGHT, on, 0);
}

// Starts dragging the entry's slot, with the icon's model shown under the pointer and held at its
// centre. Without an icon the model stays null and the drag still begins.
void EntryBeginDrag(Entry* e, uint32_t button) {
    const FrameId icon = FrameGetChild(e->frame, kEntryIcon);
    HandleRecord* model = nullptr;
    const FrameRect rect{0, 0, GM_START_MENU_ICON_SIZE, GM_START_MENU_ICON_SIZE};
    if (icon) FrameSendMessage(icon, GM_START_MENU_ICON_MSG_DRAG_MODEL, reinterpret_cast<uintptr_t>(&rect),
                               reinterpret_cast<uintptr_t>(&model));
    FrameAttachCursorFrame(0, CtlDragModelProc, reinterpret_cast<uintptr_t>(&model), GM_START_MENU_ICON_SIZE,
                           GM_START_MENU_ICON_SIZE, GM_START_MENU_ICON_SIZE / 2, GM_START_MENU_ICON_SIZE / 2);
    // The handle obtained from the icon is given up here, after the cursor frame has been created
    // with it; closing it earlier would hand over a dead handle.
    if (model) HandleClose(model);
    // Set before the drag begins, so that mouse messages arriving from then on neither start a
    // second drag nor choose the entry.
    e->dragging = true;
    const uint32_t slot = e->slot;
    FrameBeginDrag(e->frame, button, 0, GM_START_MENU_DRAG_SLOT, &slot, sizeof slot);
}

}  // namespace

// ---------------------------------------------------------------- drags
void GmStartMenuDropAnswer(const FrameDragRecord* d, uint32_t effect) {
    if (d && d->result) *reinterpret_cast<int32_t*>(d->result) = int32_t(effect);
}

// The pointer of a drag of the menu's: refused (with its overlay) or taken.
void GmStartMenuDragCursor(FrameId frame, uint32_t effect) {
    char16_t name[4];
    if (effect == 0) {
        FileNameFromId(GM_START_MENU_CURSOR_REFUSE, name);
        FrameSetCursorFile(frame, name, 0, 0);
        FileNameFromId(GM_START_MENU_CURSOR_REFUSE_OVERLAY, name);
        FrameAddCursorOverlay(frame, name);
        return;
    }
    FileNameFromId(GM_START_MENU_CURSOR_ACCEPT, name);
    FrameSetCursorFile(frame, name, 0, 0);
}

// Runs in two stages: the first switch serves messages about the class as a whole, which need no
// state record, and the second serves one bar. Before creation and after destruction the lookup
// gives null, so the cases that use the state test it first.
uint32_t GmStartMenuBarProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
        case FRAME_MSG_CLASS_QUERY: {
            // Naming the button procedure as the base is what makes FrameCallNext reach ordinary
            // button behaviour in the cases below.
            auto* info = reinterpret_cast<FrameClassInfo*>(w);
            *info->baseProc = UiCtlBtnProc;
            *info->baseParam = reinterpret_cast<uintptr_t>(TextEncodeId(GM_START_MENU_BAR_LABEL));
            *info->style |= kBarStyle;
            return 0;
        }
        case FRAME_MSG_PROC_FIRST_USE:
            ASSERT_AT(!g_barArt, kSource, __LINE__);
            // One list serves every bar, from the first use of the class until its last frame is
            // gone. Four cells of 128 x 27 stacked in a 128 x 128 sheet take 108 of its rows.
            g_barArt = MakeList(GM_START_MENU_BAR_FILE, 128, 27, 128, 4);
            return 0;
        case FRAME_MSG_LAST_FRAME_GONE:
            ASSERT_AT(g_barArt, kSource, __LINE__);
            HandleClose(g_barArt);
            g_barArt = nullptr;
            return 0;
        default: break;
    }
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Bar* b = GmLive<Bar>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            ASSERT_AT(!b, kSource, __LINE__);
            // The state is registered before the base procedure runs, so messages sent to the bar
            // during its creation already find it.
            b = GmLive<Bar>::Add(new Bar);
            b->frame = rec->frame;
            const uint32_t r = FrameCallNext(rec, w, l);
            FrameSetMouseMask(rec->frame, FRAME_MOUSE_DROP, 0);
            return r;
        }
        case FRAME_MSG_DESTROY:
            if (b) GmLive<Bar>::Remove(b);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_SIZE_QUERY:
            if (auto* q = reinterpret_cast<FrameSizeQuery*>(w)) {
                q->answer[0] = kBarWidth;
                q->answer[1] = kBarHeight;
            }
            return 0;
        case FRAME_MSG_MOVED: {
            const uint32_t r = FrameCallNext(rec, w, l);
            const auto* m = reinterpret_cast<const FrameMoveInfo*>(w);
            if (b && m) {
                // The bar's left edge decides, not its centre: in a parent 1000 wide, x = 499
                // counts as left and x = 500 as right. A repaint is asked for just when the side
                // changes, since the art and label are mirrored by it.
                const bool left = m->parentWidth / 2 > m->x;
                if (left != b->left) FrameInvalidate(rec->frame);
                b->left = left;
            }
            return r;
        }
        // Answered without calling on, so the button's own painting is replaced; layers other than
        // the face get nothing from here.
        case FRAME_MSG_PAINT_LAYER:
            if (b && w) BarDraw(rec->frame, b, reinterpret_cast<const FramePaintRecord*>(w));
            return 0;
        case CTL_BTN_TEXT_DRAW:
            if (b && w) BarLabel(rec->frame, b, reinterpret_cast<const FrameTextDrawRecord*>(w));
            return 0;
        case FRAME_MSG_INSETS_QUERY:
            if (w) std::fill_n(reinterpret_cast<float*>(w), 4, 0.0f);
            return 0;
        case FRAME_MSG_MOUSE_DOWN: {
            const uint32_t r = FrameCallNext(rec, w, l);
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            // The base procedure has already run and may have destroyed the bar, which would leave
            // the state pointer stale. The validity test must therefore come before anything is
            // read through it.
            if (!b || !m || m->button != FRAME_BUTTON_LEFT || !FrameIsValid(rec->frame)) return r;
            // The list opens on the press, not the release, so one gesture can open it, move to an
            // entry and choose by letting go. A press with the list open closes it, and the rest
            // of that gesture then finds no list.
            ToggleList(b);
            b->press = {m->x, m->y};
            b->moved = false;
            return r;
        }
        case FRAME_MSG_MOUSE_MOVE: {
            const uint32_t r = FrameCallNext(rec, w, l);
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            if (!b || !m || !(m->held & FRAME_MOUSE_LEFT) || !List(b)) return r;
            const float d = GM_START_MENU_DRAG_DISTANCE;
            // Small movements are ignored until the drag distance is reached. After that every
            // move is passed on, even when the pointer comes back near the press point.
            if (!b->moved && Dist2({m->x, m->y}, b->press) < d * d) return r;
            SendToList(b, GM_START_MENU_LIST_MSG_HIGHLIGHT, m);
            b->moved = true;
            return r;
        }
        case FRAME_MSG_MOUSE_UP: {
            const uint32_t r = FrameCallNext(rec, w, l);
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            // A plain click never reached the drag distance, so its release sends nothing and the
            // list stays open for a second click.
            if (b && m && m->button == FRAME_BUTTON_LEFT && b->moved) SendToList(b, GM_START_MENU_LIST_MSG_CHOOSE, m);
            return r;
        }
        case GM_START_MENU_BAR_MSG_TOGGLE:
            if (b) ToggleList(b);
            return 0;
        case FRAME_MSG_DROP_QUERY: {
            const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
            // The bar accepts a dragged menu icon, answering with the slot kind as the effect;
            // other drags are left unanswered.
            if (d && d->value == GM_START_MENU_DRAG_ICON) GmStartMenuDropAnswer(d, GM_START_MENU_DRAG_SLOT);
            return 0;
        }
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // Both the id and the frame must match the current list, so notifications from the
            // bar's other children go on to the button.
            if (b && n && n->childId == GM_START_MENU_LIST_CHILD && n->frame == List(b)) {
                BarListNote(b, n);
                return 0;
            }
            return FrameCallNext(rec, w, l);
        }
        default: return FrameCallNext(rec, w, l);
    }
}

// Stacks the entries, draws the border and turns entry notifications into ones that name a slot.
// It knows nothing of whether a slot may be used; the bar checks that.
uint32_t GmStartMenuListProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        *reinterpret_cast<FrameClassInfo*>(w)->style |= kListClassStyle;
        return FrameCallNext(rec, w, l);
    }
    if (!rec->frame) return FrameCallNext(rec, w, l);
    ListState* s = GmLive<ListState>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            s = GmLive<ListState>::Add(new ListState);
            s->frame = rec->frame;
            const uint32_t r = FrameCallNext(rec, w, l);
            ListCreate(rec->frame);
            return r;
        }
        case FRAME_MSG_DESTROY:
            if (s) GmLive<ListState>::Remove(s);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_SIZE_QUERY: {
            auto* q = reinterpret_cast<FrameSizeQuery*>(w);
            if (!q) return 0;
            // As wide as the widest row but at least 180, and as high as all rows together: ten
            // rows of 24 give 240.
            float width = kListMinWidth, height = 0;
            for (FrameId c : Enabled(rec->frame)) {
                const FrameSize size = FrameMeasure(c, {q->availWidth, q->availHeight});
                width = std::max(width, size.width);
                height += size.height;
            }
            q->answer[0] = width;
            q->answer[1] = height;
            return 0;
        }
        case FRAME_MSG_CLIENT_RECT: {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            if (!info) return 0;
            float top = info->height;
            for (FrameId c : Enabled(rec->frame)) {
                const float h = FrameMeasure(c, {info->width, info->height}).height;
                // Y grows upwards, so rows are placed from the top by subtracting first. With a
                // height of 240 and rows of 24, the first child lies at 216 and the second at 192.
                top -= h;
                FrameSetRect(c, {0, top}, {info->width, h});
            }
            return 0;
        }
        case FRAME_MSG_PAINT: {
            const uint32_t r = FrameCallNext(rec, w, l);
            const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
            // The border is added just in the pass that covers layer 0, the layer it is drawn on.
            if (!c || !(c->layers & 1u)) return r;
            const Side side = SideOf(FrameGetParent(rec->frame));
            FrameRect rect{c->outer[0], c->outer[1], c->outer[2], c->outer[3]};
            // Exchanging opposite edges draws the picture mirrored, so the side of the art made to
            // meet the bar faces it in all four positions.
            if (side.right) std::swap(rect.left, rect.right);
            if (side.below) std::swap(rect.bottom, rect.top);
            char16_t name[4];
            FileNameFromId(GM_START_MENU_BORDER_FILE, name);
            // On the frame's base layer: layer 7 is the caret's, which
            // the frame system shows only while the frame has the focus.
            FrameAddBorderImageThirds(rec->frame, rect, name, {128, 128}, 0, 0, kListBackingLayer, nullptr);
            return r;
        }
        case FRAME_MSG_INSETS_QUERY:
            if (float* in = reinterpret_cast<float*>(w)) {
                // {left, bottom, right, top}: 4, 10, 10, 24, exchanged with
                // the mirrored art.
                const Side side = SideOf(FrameGetParent(rec->frame));
                // For a bar in the lower right the insets become left 10, bottom 24, right 4 and
                // top 10. The 24 falls on the edge that meets the bar, which keeps the rows clear
                // of the 15 units of overlap.
                in[0] = side.right ? 10 : 4;
                in[2] = side.right ? 4 : 10;
                in[3] = side.below ? 10 : 24;
                in[1] = side.below ? 24 : 10;
            }
            return 0;
        case GM_START_MENU_LIST_MSG_CHOOSE:
            if (w) Notify(rec->frame, GM_START_MENU_LIST_NOTIFY_CHOSEN,
                          SlotAt(rec->frame, *reinterpret_cast<const FramePoint*>(w)));
            return 0;
        case GM_START_MENU_LIST_MSG_HIGHLIGHT:
            if (s && w) Highlight(s, SlotAt(rec->frame, *reinterpret_cast<const FramePoint*>(w)));
            return 0;
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // Child ids below the slot count are entries. Separators and anything else go on to
            // the base procedure.
            if (!n || n->childId >= GM_START_MENU_SLOTS) return FrameCallNext(rec, w, l);
            if (n->code == GM_START_MENU_LIST_NOTIFY_DROPPED && n->wparam) {
                // The entry gives the point in the list's coordinates. It goes on in the bar's,
                // together with the slot, which the entry's message does not carry.
                const GmStartMenuDrop d{n->childId, FrameMapPoint(rec->frame, *reinterpret_cast<const FramePoint*>(n->wparam),
                                                                  FrameGetParent(rec->frame))};
                Notify(rec->frame, GM_START_MENU_LIST_NOTIFY_DROPPED, reinterpret_cast<uintptr_t>(&d));
            } else if (n->code == GM_START_MENU_LIST_NOTIFY_CHOSEN) {
                // The entry sends zero with its choice; its child id is the slot, and that is what
                // the bar receives.
                Notify(rec->frame, GM_START_MENU_LIST_NOTIFY_CHOSEN, n->childId);
            } else if (n->code == GM_START_MENU_LIST_NOTIFY_CLOSE) {
                Notify(rec->frame, GM_START_MENU_LIST_NOTIFY_CLOSE, 0);
            } else {
                return FrameCallNext(rec, w, l);
            }
            return 0;
        }
        default: return FrameCallNext(rec, w, l);
    }
}

uint32_t GmStartMenuEntryProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Entry* e = GmLive<Entry>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            ASSERT_AT(w < GM_START_MENU_SLOTS, kSource, __LINE__);
            e = GmLive<Entry>::Add(new Entry);
            e->frame = rec->frame;
            e->slot = uint32_t(w);
            const uint32_t r = FrameCallNext(rec, w, l);
            FrameSetMouseMask(rec->frame, FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER, 0);
            EntryCreate(e);
            return r;
        }
        case FRAME_MSG_DESTROY:
            if (e) GmLive<Entry>::Remove(e);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_SIZE_QUERY: {
            auto* q = reinterpret_cast<FrameSizeQuery*>(w);
            if (!q || !e) return 0;
            const float name = TextSize(FrameGetChild(rec->frame, kEntryName)).width;
            const float key = TextSize(FrameGetChild(rec->frame, kEntryKey)).width;
            // Room for the icon, the name, a gap of 4 and the key. Keys up to 26 wide share a
            // fixed column of 30; wider ones take their width plus 8. With a name of 80, a key of
            // 20 gives 24 + 80 + 4 + 30 = 138 and a key of 40 gives 156.
            q->answer[0] = 24 + name + 4 + (key > 26 ? key + 8 : 30);
            q->answer[1] = kEntryHeight;
            return 0;
        }
        case FRAME_MSG_CLIENT_RECT: {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            if (!info) return 0;
            const float h = info->height;
            if (const FrameId icon = FrameGetChild(rec->frame, kEntryIcon))
                FrameSetRect(icon, {0, (h - kEntryIconSide) / 2}, {kEntryIconSide, kEntryIconSide});
            if (const FrameId sel = FrameGetChild(rec->frame, kEntrySelection))
                FrameSetRect(sel, {0, 0}, {info->width, h});
            if (const FrameId name = FrameGetChild(rec->frame, kEntryName))
                FrameSetRect(name, {28, (h - kEntryHeight) / 2}, {TextSize(name).width, kEntryHeight});
            if (const FrameId key = FrameGetChild(rec->frame, kEntryKey)) {
                const float kw = TextSize(key).width;
                // Short keys are centred 13 units from the right edge so that they line up between
                // rows; wide ones end 4 units before it. In a row of 180, a key of 20 starts at
                // 157 and one of 40 at 136. The limit of 26 must match the size query, or a wide
                // key could run into the name.
                const float x = kw > 26 ? info->width - kw - 4 : info->width - 13 - kw / 2;
                FrameSetRect(key, {x, (h - kEntryHeight) / 2}, {kw, kEntryHeight});
            }
            return 0;
        }
        case FRAME_MSG_HOVER:
        case GM_START_MENU_ENTRY_MSG_HIGHLIGHT:
            if (e) EntryHighlight(e, w);
            // Hovering is passed on to the base procedure as well, while the list's highlight
            // message ends here.
            return rec->msg == FRAME_MSG_HOVER ? FrameCallNext(rec, w, l) : 0;
        case FRAME_MSG_MOUSE_DOWN: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            if (e && m && m->button == FRAME_BUTTON_LEFT) {
                e->press = {m->x, m->y};
                e->dragging = false;
            }
            return FrameCallNext(rec, w, l);
        }
        case FRAME_MSG_MOUSE_UP: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            // Releasing without a drag is a click. After a drag the same release must not also
            // choose the slot.
            if (e && m && m->button == FRAME_BUTTON_LEFT && !e->dragging)
                Notify(rec->frame, GM_START_MENU_LIST_NOTIFY_CHOSEN, 0);
            return FrameCallNext(rec, w, l);
        }
        case FRAME_MSG_MOUSE_MOVE: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            const float d = GM_START_MENU_DRAG_DISTANCE;
            // Reaching the distance exactly is enough to start. The dragging flag keeps later
            // moves of the same press from starting another.
            if (e && m && (m->held & FRAME_MOUSE_LEFT) && !e->dragging && Dist2({m->x, m->y}, e->press) >= d * d)
                EntryBeginDrag(e, FRAME_BUTTON_LEFT);
            return FrameCallNext(rec, w, l);
        }
        case FRAME_MSG_DRAG_MOVE: {
            const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
            if (e && d && d->value == GM_START_MENU_DRAG_SLOT) GmStartMenuDragCursor(rec->frame, uint32_t(d->result));
            return 0;
        }
        case FRAME_MSG_DRAG_END: {
            const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
            if (!e || !d || d->value != GM_START_MENU_DRAG_SLOT) return 0;
            // The pointer and the attached icon are cleared before the result is looked at, so a
            // refused drag leaves neither behind.
            FrameResetCursor(rec->frame);
            FrameDetachCursorFrame();
            e->dragging = false;
            if (d->result) {
                // The icon's top-left corner, centred on the pointer.
                const FramePoint at = FrameMapPoint(rec->frame, {d->x - 12, d->y + 12}, FrameGetParent(rec->frame));
                Notify(rec->frame, GM_START_MENU_LIST_NOTIFY_DROPPED, reinterpret_cast<uintptr_t>(&at));
            }
            return 0;
        }
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // The icon lies over part of the entry and reports its own hovering; relaying it keeps
            // the whole row lit while the pointer is on the icon.
            if (e && n && n->childId == kEntryIcon && n->code == GM_START_MENU_ICON_NOTIFY_HOVER) {
                EntryHighlight(e, n->wparam);
                return 0;
            }
            return FrameCallNext(rec, w, l);
        }
        default: return FrameCallNext(rec, w, l);
    }
}

FrameId GmViewCreateStartMenu(FrameId view) {
    const FrameId bar = GmViewCreateChild(view, 0, GM_START_MENU_BAR_CHILD, GM_START_MENU_BAR_LAYER, GmStartMenuBarProc,
                                          0, u"StartMenuBar");
    if (bar) FrameSetTitle(bar, TextEncodeId(GM_START_MENU_BAR_TITLE));
    return bar;
}

// Gives 0 both for a closed list and for a frame that is not a live bar.
FrameId GmStartMenuGetList(FrameId bar) {
    const Bar* b = GmLive<Bar>::Find(bar);
    return b ? List(b) : 0;
}

// Reports the highlight set by dragging from the bar, so it can be "no slot" while an entry is lit
// by plain hovering.
uint32_t GmStartMenuGetHighlight(FrameId list) {
    const ListState* s = GmLive<ListState>::Find(list);
    return s ? s->highlight : GM_START_MENU_NO_SLOT;
}

// An unknown frame counts as left, the same value a new bar starts with.
bool GmStartMenuBarIsLeft(FrameId bar) {
    const Bar* b = GmLive<Bar>::Find(bar);
    return b ? b->left : true;
}
