// The key bindings page (see DlgKey.h).
#include "Ui/Pregame/DlgKey.h"

#include <algorithm>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/Const/Const.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextSelectable.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Controls/UiCtlPanel.h"

namespace {

const char kSource[] = "DlgKey";

// Text ids for TextEncodeId. kTextBinding is encoded with an argument: the name of the key's
// action, or kTextUnbound.
constexpr uint32_t kTextHeader = 38703, kTextActions = 167, kTextCapture = 168, kTextBound = 169,
                   kTextAssign = 20, kTextRemove = 21, kTextDefaults = 41930, kTextUndo = 41982,
                   kTextNoKey = 1, kTextBinding = 164, kTextUnbound = 165;
constexpr uint32_t kColour = 0xFFFFEAB8u;
constexpr uint32_t kTextStyle = 0x100, kWrapStyle = 0x40100, kViewStyle = 0x20000, kItemStyle = 0x4000;
constexpr uint32_t kAssignStyle = 0x224102, kRemoveStyle = 0x220102, kButtonStyle = 0x220100;
constexpr uint32_t kHeaderTextStyle = 8;
// The notification code that counts as a press; OnNotify ignores other codes from the buttons.
constexpr uint32_t kPressed = 6;
// Key codes the capture field treats apart.
enum : uint32_t { kKeyEscape = 9, kKeyBackspace = 18, kKeyEnter = 20, kKeyTab = 22, kKeyF1 = 32, kKeyF12 = 43 };
// Marks the field's own text requests, so their answers can be told from decoded text meant for
// the edit box beneath.
constexpr uint32_t kDecodeCookie = 1;

// State of the open page. working[k] is the action on key slot k, and an entry equal to its own
// index means the key is unbound: working[40] == 40 is a free key. saved is what Undo returns to.
struct Page {
    FrameId  frame = 0;
    uint32_t working[DLG_KEY_SLOTS] = {};
    uint32_t saved[DLG_KEY_SLOTS] = {};
    // Slot last captured, or -1. It survives a change of action, so one captured key can be tried
    // against several actions.
    int32_t  selected = -1;
    uint32_t action = 0;
};
// Child and Show look frames up through this pointer, so it has to be set before the children are
// built.
Page* g_page = nullptr;

FrameId Child(uint32_t id) { return g_page ? FrameGetChild(g_page->frame, id) : 0; }
void    Show(uint32_t id, bool show) {
    if (const FrameId f = Child(id)) FrameShow(f, show);
}

bool IsAction(uint32_t v) { return v >= DLG_KEY_ACTION_FIRST && v <= DLG_KEY_ACTION_LAST; }

void Store(const Page& p) { PrSetKeyBindings(DLG_KEY_SLOTS, p.working); }

// Compares whole tables, so each button disappears as soon as pressing it would change nothing,
// even when the player got there by hand.
void RefreshButtons(const Page& p) {
    const uint32_t* defaults = ConstKeyGetDefaultMap();
    Show(DLG_KEY_DEFAULTS, std::memcmp(p.working, defaults, sizeof p.working) != 0);
    Show(DLG_KEY_UNDO, std::memcmp(p.working, p.saved, sizeof p.working) != 0);
}

// Makes slot the captured key and updates what depends on it. Assign is offered only for a slot
// that can be bound and does not already carry the chosen action; -1 hides the button and shows
// the "no key" text.
void SelectKey(Page& p, int32_t slot, bool refresh) {
    p.selected = slot;
    // The slot >= 0 test comes first so that -1 never indexes the table.
    const bool bound = slot >= 0 && p.action && p.working[slot] == p.action;
    Show(DLG_KEY_ASSIGN, slot != -1 && slot != int32_t(DLG_KEY_NEVER_BOUND) && !bound);
    if (const FrameId text = Child(DLG_KEY_BINDING)) {
        if (slot < 0) {
            CtlTextSetText(text, TextEncodeId(kTextNoKey));
        } else {
            const uint32_t v = p.working[slot];
            const uint16_t* what = v == uint32_t(slot) ? TextEncodeId(kTextUnbound) : ConstKeyGetName(v);
            CtlTextSetText(text, TextEncodeIdArgs(kTextBinding, TEXT_PARAM_SEG1, what, TEXT_PARAM_END));
        }
    }
    if (refresh) RefreshButtons(p);
}

// The row carries its slot as the cell value, which is how Remove later finds the table entry
// behind a row.
void AddRow(uint32_t slot) {
    const FrameId list = Child(DLG_KEY_BOUND);
    if (!list) return;
    CtlListCellRecord cell{};
    cell.parts = CTL_LIST_PART_TEXT | CTL_LIST_PART_VALUE;
    cell.text = ConstKeyGetName(slot);
    cell.value = slot;
    cell.row = -1;
    FrameSendMessage(list, CTL_LIST_MSG_ADD, reinterpret_cast<uintptr_t>(&cell), 0);
}

// Rebuilds the list by scanning every slot, since several keys can share one action. The test for
// action 0 matters: an unbound slot 0 also holds 0 and would otherwise be listed.
void FillBound(const Page& p) {
    const FrameId list = Child(DLG_KEY_BOUND);
    if (!list) return;
    FrameSendMessage(list, CTL_LIST_MSG_CLEAR, 0, 0);
    for (uint32_t k = 0; k < DLG_KEY_SLOTS; ++k)
        if (p.action && p.working[k] == p.action) AddRow(k);
}

// Switches the page to another action. The captured key stays, but SelectKey must run again
// because whether that key is already bound depends on the action.
void ShowAction(Page& p, uint32_t action) {
    p.action = action;
    if (const FrameId d = Child(DLG_KEY_DESCRIPTION)) CtlTextSetText(d, ConstKeyGetDescription(action));
    // Refilling the list drops its rows, so Remove stays hidden until a row is selected again.
    Show(DLG_KEY_REMOVE, false);
    FillBound(p);
    SelectKey(p, p.selected, true);
}

// Empties only the displayed name; the selected slot has to be reset separately, as Assign does
// through SelectKey.
void ClearCapture() {
    if (const FrameId f = Child(DLG_KEY_CAPTURE)) CtlEditSetText(f, u"");
}

// Binds the captured key to the chosen action. SelectKey hides the button for a key already bound
// to it, which keeps AddRow from listing a key twice.
void Assign(Page& p) {
    ASSERT_AT(p.action != 0, kSource, 200);
    ASSERT_AT(p.selected >= 0 && p.selected < int32_t(DLG_KEY_SLOTS), kSource, 201);
    // A slot holds one action, so this also takes the key away from whatever action had it before.
    p.working[p.selected] = p.action;
    // Must come before SelectKey, which resets p.selected to -1.
    AddRow(uint32_t(p.selected));
    ClearCapture();
    SelectKey(p, -1, true);
    Store(p);
}

// Unbinds the key of the selected row. OnNotify shows the button only while a row is selected, so
// the query is expected to return a real row and a slot inside the table.
void Remove(Page& p) {
    const FrameId list = Child(DLG_KEY_BOUND);
    CtlListCellRecord cell{};
    cell.parts = CTL_LIST_PART_VALUE;
    cell.row = -1;
    FrameSendMessage(list, CTL_LIST_MSG_GET_CELL, reinterpret_cast<uintptr_t>(&cell), 0);
    ASSERT_AT(cell.row != -1 && cell.value < DLG_KEY_SLOTS, kSource, 220);
    // Its own index marks the slot as unbound: slot 40 gets 40, not 0.
    p.working[cell.value] = cell.value;
    FrameSendMessage(list, CTL_LIST_MSG_REMOVE, uintptr_t(intptr_t(-1)), 0);
    Show(DLG_KEY_REMOVE, false);
    // The removed key may be the one in the capture field, whose binding text and Assign button
    // would then be out of date.
    SelectKey(p, p.selected, true);
    Store(p);
}

// Shared by Defaults and Undo; table must hold DLG_KEY_SLOTS entries. The chosen action and
// captured key are kept, and saved is untouched, so loading the defaults can itself be undone.
void Replace(Page& p, const uint32_t* table) {
    std::memcpy(p.working, table, sizeof p.working);
    FillBound(p);
    Show(DLG_KEY_REMOVE, false);
    SelectKey(p, p.selected, true);
    Store(p);
}

// A text id of 0 leaves the label empty, for those that ShowAction and SelectKey fill later.
FrameId Text(FrameId page, uint32_t style, uint32_t id, uint32_t text, bool coloured) {
    const FrameId f = FrameCreate(page, style, id, CtlTextProc, 0, nullptr);
    if (text) CtlTextSetText(f, TextEncodeId(text));
    if (coloured) FrameSendMessage(f, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kColour), 0);
    return f;
}

FrameId Button(FrameId page, uint32_t style, uint32_t id, uint32_t text) {
    return FrameCreate(page, style, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
}

void Build(Page& p) {
    const FrameId page = p.frame;
    const FrameId header = Text(page, kTextStyle, DLG_KEY_HEADER, kTextHeader, false);
    CtlSet75(header, kHeaderTextStyle);
    Text(page, kTextStyle, DLG_KEY_TEXT_ACTIONS, kTextActions, true);
    // Static because the view is given its address, which then stays valid after Build returns.
    static const CtlViewContent kActions{0, CtlSelFrameListProc, 0};
    const FrameId view = FrameCreate(page, kViewStyle, DLG_KEY_ACTIONS, UiCtlViewSkinProc,
                                     reinterpret_cast<uintptr_t>(&kActions), nullptr);
    FrameAddHandler(view, UiCtlBoxProc, 0);
    Text(page, kWrapStyle, DLG_KEY_DESCRIPTION, 0, false);
    FrameCreate(page, kTextStyle, DLG_KEY_CAPTURE, DlgKeyCaptureProc, 0, nullptr);
    Text(page, kTextStyle, DLG_KEY_TEXT_CAPTURE, kTextCapture, true);
    Text(page, kWrapStyle, DLG_KEY_BINDING, 0, true);
    Text(page, kTextStyle, DLG_KEY_TEXT_BOUND, kTextBound, true);
    const FrameId bound = FrameCreate(page, 0, DLG_KEY_BOUND, UiCtlListSkinProc, 0, nullptr);
    FrameAddHandler(bound, UiCtlBoxProc, 0);
    Button(page, kAssignStyle, DLG_KEY_ASSIGN, kTextAssign);
    Button(page, kRemoveStyle, DLG_KEY_REMOVE, kTextRemove);
    Button(page, kButtonStyle, DLG_KEY_DEFAULTS, kTextDefaults);
    Button(page, kButtonStyle, DLG_KEY_UNDO, kTextUndo);
    Show(DLG_KEY_UNDO, false);
    if (const FrameId list = CtlViewGetContent(view)) {
        // Each item is added under its action's number, the same number the selection message
        // takes and OnNotify reads back as the action.
        for (uint32_t a = DLG_KEY_ACTION_FIRST; a <= DLG_KEY_ACTION_LAST; ++a)
            CtlFrameListAddItem(list, kItemStyle, a, CtlTextSelectableProc,
                                reinterpret_cast<uintptr_t>(ConstKeyGetName(a)));
        CtlFrameListSetSortProc(list, CtlTextSelectableSortProc);
        FrameSendMessage(list, CTL_FRAMELIST_MSG_SEL_SET, DLG_KEY_ACTION_FIRST, 0);
    }
    // Fills the page even if the selection above sends no notification. If it does send one,
    // running twice is harmless, as FillBound clears the list first.
    ShowAction(p, DLG_KEY_ACTION_FIRST);
}

// The order matters: g_page first, then the repaired table, then the snapshot, and Build last
// because it reads all of them.
void Open(FrameId frame) {
    ASSERT_AT(g_page == nullptr, kSource, 300);
    g_page = new Page;
    Page& p = *g_page;
    p.frame = frame;
    std::memcpy(p.working, PrGetKeyBindings(), sizeof p.working);
    // The stored table is outside data; the page shows only what it can name.
    if (ConstKeyRepairTable(p.working)) Store(p);
    // Taken after the repair, so Undo cannot bring back entries the repair replaced and its button
    // starts hidden.
    std::memcpy(p.saved, p.working, sizeof p.saved);
    Build(p);
}

float Wider(float a, FrameId f, float avail) { return f ? std::max(a, FrameMeasure(f, {avail, 0}).width) : a; }

// Each placement takes its piece off the rectangle passed in, so the order of calls decides the
// arrangement, and the two lists come last in their columns to get the remaining space.
void Layout(FrameId page, float width, float height) {
    const float f = FrameGetFontHeight(page);
    FrameRect r{0, 0, width, height};
    if (const FrameId h = Child(DLG_KEY_HEADER)) FramePlace(h, 0x130, &r, nullptr);
    FrameRectTrim(0x10, &r, f / 2);
    // Smallest width of the right column; a wider label stretches it. Labels measuring 150, 180
    // and 170 give 180.
    float cw = 162;
    for (uint32_t id : {uint32_t(DLG_KEY_TEXT_BOUND), uint32_t(DLG_KEY_BINDING), uint32_t(DLG_KEY_TEXT_CAPTURE)})
        cw = Wider(cw, Child(id), width / 2);
    // The clamp keeps the column inside a narrow page: with r from 0 to 150 and cw 162 it starts
    // at 0, not -12.
    FrameRect col{std::max(r.left, r.right - cw), r.bottom, r.right, r.top};
    FrameRect left{r.left, r.bottom, col.left, r.top};
    FrameRectTrim(0x8, &left, f / 2);
    // The right column from the bottom up.
    auto button = [&](uint32_t id) {
        if (const FrameId b = Child(id)) {
            FramePlaceRequest wide{0x1, 130, 0, 0, 0, 0, 0};
            FramePlace(b, 259, &col, &wide);
        }
        // Hidden buttons are still children and keep their place, so the others do not move when
        // one is shown or hidden.
        FrameRectTrim(0x1, &col, f / 2);
    };
    for (uint32_t id : {uint32_t(DLG_KEY_UNDO), uint32_t(DLG_KEY_DEFAULTS), uint32_t(DLG_KEY_REMOVE),
                        uint32_t(DLG_KEY_ASSIGN)})
        button(id);
    if (const FrameId t = Child(DLG_KEY_BINDING)) {
        // Room for two and a half lines: 40 with a font height of 16.
        FramePlaceRequest tall{0x8, 0, 2.5f * f, 0, 0, 0, 0};
        FramePlace(t, 0x125, &col, &tall);
    }
    if (const FrameId c = Child(DLG_KEY_CAPTURE)) FramePlace(c, 0x125, &col, nullptr);
    // The capture field's label stands on it, below the list of bound keys,
    // which fills what is left of the column under its own label.
    if (const FrameId t = Child(DLG_KEY_TEXT_CAPTURE)) FramePlace(t, 0x125, &col, nullptr);
    if (const FrameId t = Child(DLG_KEY_TEXT_BOUND)) FramePlace(t, 0x130, &col, nullptr);
    if (const FrameId l = Child(DLG_KEY_BOUND)) FramePlace(l, 0x60, &col, nullptr);
    // The left part from the top down.
    if (const FrameId t = Child(DLG_KEY_TEXT_ACTIONS)) FramePlace(t, 0x130, &left, nullptr);
    if (const FrameId t = Child(DLG_KEY_DESCRIPTION)) {
        FramePlaceRequest tall{0x8, 0, 4.5f * f, 0, 0, 0, 0};
        FramePlace(t, 0x134, &left, &tall);
    }
    if (const FrameId a = Child(DLG_KEY_ACTIONS)) FramePlace(a, 0x60, &left, nullptr);
}

void OnNotify(Page& p, const FrameNotifyRecord& n) {
    switch (n.childId) {
    case DLG_KEY_ACTIONS:
        // The range check keeps a value that is no bindable action away from the name and
        // description lookups.
        if (n.code == CTL_FRAMELIST_NOTIFY_SELECTED && IsAction(uint32_t(n.wparam))) ShowAction(p, uint32_t(n.wparam));
        break;
    case DLG_KEY_BOUND:
        // A wparam of -1 means no row is selected, so there is nothing to remove.
        if (n.code == CTL_LIST_SELECTED) Show(DLG_KEY_REMOVE, int32_t(intptr_t(n.wparam)) != -1);
        break;
    case DLG_KEY_CAPTURE:
        if (n.code == DLG_KEY_NOTIFY_CAPTURED) SelectKey(p, int32_t(intptr_t(n.wparam)), true);
        break;
    case DLG_KEY_ASSIGN: if (n.code == kPressed) Assign(p); break;
    case DLG_KEY_REMOVE: if (n.code == kPressed) Remove(p); break;
    case DLG_KEY_DEFAULTS: if (n.code == kPressed) Replace(p, ConstKeyGetDefaultMap()); break;
    case DLG_KEY_UNDO: if (n.code == kPressed) Replace(p, p.saved); break;
    default: break;
    }
}

// ---------------------------------------------------------------- capture field

bool Filled(FrameId f) { return CtlEditGetTextLength(f) != 0; }

// The page learns the slot at once, while the key's name reaches the field separately as
// FRAME_MSG_TEXT_DECODED.
void Capture(FrameId f, uint32_t code) {
    FrameDecodeText(f, ConstKeyGetName(code), kDecodeCookie);
    FrameNotifyParent(f, DLG_KEY_NOTIFY_CAPTURED, code, 0);
}

// Called on each focus change, so these keys are bound to the field only while it has the focus.
void BindFieldKeys(FrameId f, bool bind) {
    auto op = bind ? FrameBindKey : FrameUnbindKey;
    op(f, kKeyEscape, 1);
    for (uint32_t k = kKeyF1; k <= kKeyF12; ++k) op(f, k, 4);
}

}  // namespace

uint32_t DlgKeyCaptureProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId f = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(w)->baseProc = UiCtlEditBoxProc;
        break;
    case FRAME_MSG_KEY_DOWN: {
        const uint32_t code = reinterpret_cast<const FrameKeyRecord*>(w)->code;
        // Once a key is shown, these three go on to the edit box; in an empty field they are
        // captured like other keys. A first Tab is captured as slot 22, a second one passes
        // through.
        if ((code == kKeyEscape || code == kKeyEnter || code == kKeyTab) && Filled(f)) break;
        // Backspace clears a filled field and reports -1, which deselects the key; in an empty
        // field it is captured as slot 18.
        if (code == kKeyBackspace && Filled(f)) {
            CtlEditSetText(f, u"");
            FrameNotifyParent(f, DLG_KEY_NOTIFY_CAPTURED, uintptr_t(intptr_t(-1)), 0);
            return 0;
        }
        // Swallowed without a notification, so the previous capture stays.
        if (code == DLG_KEY_NEVER_BOUND) return 0;
        // Only key slots are captured: an action delivered through a
        // binding goes on to the edit box.
        if (code >= DLG_KEY_SLOTS) break;
        Capture(f, code);
        return 0;
    }
    case FRAME_MSG_FOCUS: BindFieldKeys(f, w != 0); break;
    // Typed characters are dropped; otherwise the edit box would insert them into the key name.
    case FRAME_MSG_CHAR: return 0;
    case FRAME_MSG_TEXT_DECODED: {
        const auto* d = reinterpret_cast<const FrameDecodedTextRecord*>(w);
        if (d && d->cookie == kDecodeCookie) {
            CtlEditSetText(f, d->text ? d->text : u"");
            return 0;
        }
        break;
    }
    // Releases the keys even if the field is destroyed while it still has the focus.
    case FRAME_MSG_DESTROY: FrameUnbindAllKeys(f); break;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t DlgKeyProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: Open(frame); break;
    case FRAME_MSG_DESTROY: {
        // The other handlers run first, so anything they trigger while tearing down still finds
        // the page.
        const uint32_t r = FrameCallNext(rec, w, l);
        if (g_page && g_page->frame == frame) {
            delete g_page;
            g_page = nullptr;
        }
        return r;
    }
    case FRAME_MSG_NOTIFY:
        // The frame check ignores notifications that arrive without a page or for a frame that is
        // not the page's.
        if (g_page && g_page->frame == frame) OnNotify(*g_page, *reinterpret_cast<const FrameNotifyRecord*>(w));
        break;
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (info && g_page && g_page->frame == frame) Layout(frame, info->width, info->height);
        break;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

bool            DlgKeyIsOpen() { return g_page != nullptr; }
// Points into the live page: the contents change with each edit, and the pointer must not be kept
// past the page's destruction.
const uint32_t* DlgKeyWorkingTable() { return g_page ? g_page->working : nullptr; }
int32_t         DlgKeySelectedSlot() { return g_page ? g_page->selected : -1; }
uint32_t        DlgKeyChosenAction() { return g_page ? g_page->action : 0; }
