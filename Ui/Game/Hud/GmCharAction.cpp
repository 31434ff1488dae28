/*
 * Turns a press on a named button into an action index for the button's parent. The press opens or
 * closes a list, which is the button's child 0, and a choice reaches Choose by two paths: an
 * entry's own click, which the list passes on inside an item notification, or a drag that the
 * button follows itself and resolves by position in EntryAt. Button and Entry records live in
 * GmLive from creation to destruction and are found by frame id. An entry lights up through
 * SetSelected, either when hovered or when the button sends it the select message.
 */
#include "Ui/Game/Hud/GmCharAction.h"

#include <algorithm>
#include <string>

#include "Base/rtl/AssertAt.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSelection.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Game/GmLive.h"

namespace {
constexpr const char* kSource = "GmCharAction";
constexpr uint32_t    kStyle = 0x38000, kStyleNoParam = 0x38002;
constexpr uint32_t    kListStyle = 0x4028;
// The entry's text style without the cover-parent bit (0x80), which would
// lay every entry over the whole list instead of one under the other.
constexpr uint32_t    kEntryStyle = 0x20200;
constexpr uint32_t    kEntryAlign = 16;
// With five actions this is 31, so bits above bit 4 in a caller's mask do not count as actions.
constexpr uint32_t    kActionMask = (1u << GM_CHAR_ACTION_COUNT) - 1;
constexpr float       kDragStart = 4;
constexpr uint32_t    kSelectionLayer = 0;
// An entry's click to its list. Code 6 is the text control's own "text
// decoded" notice, which every entry sends once its text arrives; the click
// takes a code of its own so that a decoded text is never taken for a
// choice.
constexpr uint32_t    kEntryClicked = 10;

// The name is the button's own copy. The selected entry is the one lit by a drag; hovering lights
// an entry without changing it. The press point is in the button's local units.
struct Button {
    FrameId        frame = 0;
    uint32_t       mask = 0;
    std::u16string name;
    uint32_t       selected = GM_CHAR_ACTION_NONE;
    float          press[2] = {0, 0};
    bool           dragging = false;
};

struct Entry {
    FrameId  frame = 0;
    uint32_t action = 0;
    bool     selected = false;
};

// Lives on OpenList's stack and is read while the entry is being created; the Entry record keeps
// the action but not the name pointer.
struct EntryParam {
    uint32_t        action;
    const char16_t* name;
};

FrameId List(const Button* b) { return FrameGetChild(b->frame, 0); }

void OpenList(Button* b) {
    // A mask without a known action opens no list, rather than an empty one.
    if (!(b->mask & kActionMask)) return;
    const FrameId list = CtlFrameList(b->frame, kListStyle, 0);
    if (!list) return;
    FrameAddHandler(list, UiCtlTipProc, 0);
    for (uint32_t a = 0; a < GM_CHAR_ACTION_COUNT; ++a) {
        if (!(b->mask & (1u << a))) continue;
        const EntryParam param{a, b->name.c_str()};
        // The action index doubles as the item id, so a mask with gaps gives ids with gaps: mask
        // 18 (bits 1 and 4) adds items 1 and 4. EntryAt, Select and the notification handler rely
        // on that.
        CtlFrameListAddItem(list, kEntryStyle, a, GmCharActionEntryProc, reinterpret_cast<uintptr_t>(&param));
    }
    b->selected = GM_CHAR_ACTION_NONE;
    // The list gets its place in the button's client-rect handler, so a new layout is needed
    // before it stands above the button.
    FrameInvalidateLayout(b->frame);
}

// The entry of the open list under a point of the button (local units),
// GM_CHAR_ACTION_NONE for none.
uint32_t EntryAt(const Button* b, float x, float y) {
    const FrameId list = List(b);
    if (!list) return GM_CHAR_ACTION_NONE;
    const FrameRect own = FrameGetClientRect(b->frame);
    // Moves the local point into the space of the entries' rectangles: for a button whose client
    // area starts at left 100, bottom 50, the point (10, 30) is tested as (110, 80).
    const float     px = own.left + x, py = own.bottom + y;
    for (uint32_t a = 0; a < GM_CHAR_ACTION_COUNT; ++a) {
        const FrameId e = CtlFrameListGetItem(list, a);
        if (!e) continue;
        const FrameRect r = FrameGetClientRect(e);
        // The right and top edges are excluded, so a point on the border between two touching
        // entries belongs to just one of them.
        if (px >= r.left && px < r.right && py >= r.bottom && py < r.top) return a;
    }
    return GM_CHAR_ACTION_NONE;
}

// Unlights the old entry before lighting the new one, so at most one is lit by the drag.
// GM_CHAR_ACTION_NONE only unlights, and an unchanged action sends no messages, which matters
// because this runs on each mouse move of a drag.
void Select(Button* b, uint32_t action) {
    if (action == b->selected) return;
    const FrameId list = List(b);
    if (list && b->selected != GM_CHAR_ACTION_NONE)
        if (const FrameId e = CtlFrameListGetItem(list, b->selected)) FrameSendMessage(e, GM_CHAR_ACTION_ENTRY_MSG_SELECT, 0, 0);
    b->selected = action;
    if (list && action != GM_CHAR_ACTION_NONE)
        if (const FrameId e = CtlFrameListGetItem(list, action)) FrameSendMessage(e, GM_CHAR_ACTION_ENTRY_MSG_SELECT, 1, 0);
}

void Choose(const Button* b, uint32_t action) {
    ASSERT_AT(action < GM_CHAR_ACTION_COUNT, kSource, __LINE__);
    FrameNotifyParent(b->frame, GM_CHAR_ACTION_NOTIFY_CHOSEN, action, 0);
}

void SetSelected(Entry* e, bool on) {
    e->selected = on;
    if (const FrameId t = e->frame) {
        const uint32_t colour = on ? GM_CHAR_ACTION_SELECTED_COLOUR : GM_CHAR_ACTION_COLOUR;
        FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
        FrameInvalidate(t);
    }
}
}  // namespace

uint32_t GmCharActionProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(w);
        *info->baseProc = UiCtlBtnProc;
        *info->baseParam = 0;
        *info->style |= info->createParam ? kStyle : kStyleNoParam;
        return 0;
    }
    if (!rec->frame) return FrameCallNext(rec, w, l);
    // The base button handles the message first and its result is what the cases return. On
    // creation this means the control is already set up when its text is sent below.
    const uint32_t r = FrameCallNext(rec, w, l);
    Button*        b = GmLive<Button>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            ASSERT_AT(!b, kSource, __LINE__);
            b = GmLive<Button>::Add(new Button);
            b->frame = rec->frame;
            if (const auto* p = reinterpret_cast<const GmCharActionParam*>(w)) {
                b->mask = p->mask;
                // Copies at most 20 characters and accepts a null name: a name of 25 characters
                // keeps its first 20.
                for (uint32_t i = 0; p->name && p->name[i] && i < GM_CHAR_ACTION_NAME_MAX; ++i) b->name.push_back(p->name[i]);
            }
            FrameSendMessage(rec->frame, CTL_BTN_SET_LITERAL, reinterpret_cast<uintptr_t>(b->name.c_str()), 0);
            return r;
        }
        case FRAME_MSG_DESTROY:
            if (b) GmLive<Button>::Remove(b);
            return r;
        case FRAME_MSG_MOUSE_DOWN: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            if (!b || !m || m->button != FRAME_BUTTON_LEFT) return r;
            // A press toggles the list. The press point is recorded either way, but the move and
            // release handlers ignore it while no list is open.
            if (const FrameId list = List(b)) FrameDestroy(list);
            else OpenList(b);
            b->press[0] = m->x;
            b->press[1] = m->y;
            b->dragging = false;
            return r;
        }
        case FRAME_MSG_MOUSE_MOVE: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            if (!b || !m || !(m->held & FRAME_MOUSE_LEFT) || !List(b)) return r;
            const float dx = m->x - b->press[0], dy = m->y - b->press[1];
            // Compares squared distances, so a shaky click is no drag: a move by (2, 3) gives 13,
            // below 16, while (3, 3) gives 18 and starts one. Once started, the drag goes on even
            // if the pointer returns to the press point.
            if (!b->dragging && dx * dx + dy * dy < kDragStart * kDragStart) return r;
            Select(b, EntryAt(b, m->x, m->y));
            b->dragging = true;
            return r;
        }
        case FRAME_MSG_MOUSE_UP: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            // Without a drag the release does nothing, which leaves the list open after a plain
            // click so that an entry can be clicked next.
            if (!b || !m || m->button != FRAME_BUTTON_LEFT || !b->dragging || !List(b)) return r;
            b->dragging = false;
            // Looked up again at the release point, because the selected entry dates from the last
            // move. A release outside the entries chooses nothing.
            const uint32_t action = EntryAt(b, m->x, m->y);
            if (action != GM_CHAR_ACTION_NONE) Choose(b, action);
            return r;
        }
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (!b || !n || n->childId != 0) return r;
            // Closing by a second press and closing after an entry's click both end here, so the
            // selection, the drag and the button's checked look are reset in one place.
            if (n->code == FRAME_NOTIFY_DESTROYED) {
                b->selected = GM_CHAR_ACTION_NONE;
                b->dragging = false;
                FrameSendMessage(rec->frame, CTL_BTN_SET_CHECKED, 0, 0);
            } else if (n->code == CTL_FRAMELIST_NOTIFY_ITEM && n->wparam) {
                // The outer record comes from the list and carries the entry's own record in
                // wparam. The inner childId is the item id and therefore the action index.
                const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->wparam);
                if (inner->code == kEntryClicked && inner->childId < GM_CHAR_ACTION_COUNT) {
                    Choose(b, inner->childId);
                    FrameDestroy(n->frame);
                }
            }
            return r;
        }
        case FRAME_MSG_CLIENT_RECT: {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            const FrameId list = b && info ? List(b) : 0;
            if (!list) return r;
            // Directly above the button's outer edge.
            const FrameSize s = FrameMeasure(list, {std::max(info->width, 1.0f), 1000});
            // The list's rectangle is relative to the client area, so the border above it has to
            // be added: a client height of 20 with a border of 3 puts the list's bottom edge at
            // 23.
            const float     above = FrameGetOuterRect(rec->frame).top - FrameGetClientRect(rec->frame).top;
            FrameSetRect(list, {0, info->height + above}, s);
            return r;
        }
        default: return r;
    }
}

uint32_t GmCharActionEntryProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlTextProc;
        return 0;
    }
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Entry* e = GmLive<Entry>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            ASSERT_AT(!e && w, kSource, __LINE__);
            const auto* p = reinterpret_cast<const EntryParam*>(w);
            ASSERT_AT(p->action < GM_CHAR_ACTION_COUNT, kSource, __LINE__);
            e = GmLive<Entry>::Add(new Entry{rec->frame, p->action, false});
            // The text control gets 0 in place of the EntryParam, so that it does not take that
            // record for a creation parameter of its own. It must run before the style and text
            // messages below.
            const uint32_t r = FrameCallNext(rec, 0, l);
            FrameSetMouseMask(rec->frame, FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER, 0);
            FrameSendMessage(rec->frame, CTL_TEXT_SET_STYLE, kEntryAlign, 0);
            CtlTextSetText(rec->frame, TextEncodeIdArgs(GM_CHAR_ACTION_TEXTS[p->action], TEXT_PARAM_STR1,
                                                        p->name ? p->name : u"", TEXT_PARAM_END));
            SetSelected(e, false);
            return r;
        }
        case FRAME_MSG_DESTROY:
            if (e) GmLive<Entry>::Remove(e);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_PAINT: {
            const uint32_t r = FrameCallNext(rec, w, l);
            const auto*    c = reinterpret_cast<const FrameContentRecord*>(w);
            const GmCtlSelectionArtProc art = GmCtlSelectionGetArt();
            // Drawn after the base has painted, and only on the pass that includes layer bit 0.
            // With no art procedure set, the text colour alone marks the selected entry.
            if (e && c && art && (c->layers & 1u))
                art(rec->frame, {c->outer[0], c->outer[1], c->outer[2], c->outer[3]}, kSelectionLayer, e->selected ? 1 : 0,
                    0, nullptr);
            return r;
        }
        case FRAME_MSG_INSETS_QUERY:
            if (w) {
                float* in = reinterpret_cast<float*>(w);
                in[0] = 1, in[1] = 2, in[2] = 1, in[3] = 0;
            }
            return 0;
        case FRAME_MSG_HOVER:
            if (e) SetSelected(e, w != 0);
            return FrameCallNext(rec, w, l);
        case GM_CHAR_ACTION_ENTRY_MSG_SELECT:
            if (e) SetSelected(e, w != 0);
            return 0;
        case FRAME_MSG_MOUSE_UP: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            // The pointer must still be over the entry, so moving off before the release cancels
            // the click.
            if (e && m && m->button == FRAME_BUTTON_LEFT && m->over)
                FrameNotifyParent(rec->frame, kEntryClicked, e->action, 0);
            return FrameCallNext(rec, w, l);
        }
        default: return FrameCallNext(rec, w, l);
    }
}

FrameId GmCharActionGetList(FrameId button) {
    const Button* b = GmLive<Button>::Find(button);
    return b ? List(b) : 0;
}

// A frame that is no character action button has no record and reports GM_CHAR_ACTION_NONE.
uint32_t GmCharActionGetSelected(FrameId button) {
    const Button* b = GmLive<Button>::Find(button);
    return b ? b->selected : uint32_t(GM_CHAR_ACTION_NONE);
}
