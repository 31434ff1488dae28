// The Inventory window and its bag row (see Inventory.h).
#include "Ui/Game/Inventory/Inventory.h"

#include <algorithm>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlTextShy.h"
#include "Ui/Game/Commanders/GmPosseRoster.h"
#include "Ui/Game/GmItemHelpers.h"
#include "Ui/Game/Inventory/InvBag.h"
#include "Ui/Game/Inventory/InvSlot.h"
#include "Ui/Game/Inventory/InvTrash.h"
#include "Ui/Game/Inventory/MarpConfirmRemoval.h"
#include "Ui/Game/Inventory/InvEquipment.h"

namespace {

// Two frame procedures cooperate here: InventoryProc runs the outer window and InvBagsProc the row
// of bag slots inside it. Each keeps a heap object in its frame's user data, made on create and
// deleted on destroy. The row reports clicks and drag hovers to the window, which decides which
// bag pane is open and sends INV_BAGS_MSG_SHOWN back so that the row marks the right slot. The
// shown field drives the layout, the size query and the handling of panes. Item client broadcasts
// update the row's item ids and close a pane whose bag was moved or removed.
constexpr const char* kSource = "Inventory";
constexpr uint32_t kChildStyle = 0x300, kBindFlags = 4, kAnySlot = 255, kKeyTableEntries = 117;
constexpr uint32_t kDragStoredGold = 4, kDropSwallow = 5;
constexpr uint32_t kEquipmentAgentMsg = 70;

// Nothing is carried before the inventory arrives.
bool HasBagItem(uint32_t bag) {
    // The order of the tests matters: an index out of range or a missing inventory stops the
    // expression before the bag lookup runs.
    return bag < ITEMCLI_BAG_COUNT && ItemCliHasControlledInventory() && ItemCliBagGetItem(bag) != 0;
}
// Has no range test of its own, so the caller must pass a valid bag index; the bag row passes its
// slots 0 to 4.
uint32_t BagItem(uint32_t bag) { return ItemCliHasControlledInventory() ? ItemCliBagGetItem(bag) : 0; }

// ------------------------------------------------------------ window
struct CInventory {
    // Doubles as the child id of the open pane, because a pane is created under its bag index.
    // BAG_INDEX_NONE means that no pane counts as shown, though disabled ones may still exist
    // during a drag.
    uint32_t shown = BAG_INDEX_NONE;
    FrameId  frame = 0;
};

// Gives null both when the frame has no user data and when the slot is still or again zero, that
// is before create and after destroy.
CInventory* WindowOf(const FrameMsgRecord* rec) {
    return rec->userData ? reinterpret_cast<CInventory*>(*rec->userData) : nullptr;
}

// The parent answers by writing through the pointer. The value starts at 0, so a parent that
// writes nothing lets the bag be shown.
bool Vetoed(const CInventory* w) {
    uint32_t veto = 0;
    FrameNotifyParent(w->frame, INVENTORY_NOTIFY_MAY_SHOW, reinterpret_cast<uintptr_t>(&veto), 0);
    return veto != 0;
}

void Relayout(const CInventory* w) {
    FrameInvalidateLayout(w->frame);
    FrameUpdateLayout(w->frame);
}

// Closes the shown pane and then opens bag a, unless a was the shown one or has no bag item; in
// those cases no pane stays shown. With bag 1 shown, a = 1 just closes it, a = 2 replaces it, and
// a = 3 with an empty slot closes it and opens nothing. Closing leaves the stored preference
// alone, so it keeps the last bag opened.
void Toggle(CInventory* w, uint32_t a) {
    // During a drag switch shown is already BAG_INDEX_NONE, so the pane that was only disabled
    // survives this step.
    if (w->shown != BAG_INDEX_NONE)
        if (const FrameId pane = FrameGetChild(w->frame, w->shown)) FrameDestroy(pane);
    const FrameId bags = FrameGetChild(w->frame, INVENTORY_CHILD_BAGS);
    if (a == w->shown || !HasBagItem(a)) {
        w->shown = BAG_INDEX_NONE;
        if (bags) FrameSendMessage(bags, INV_BAGS_MSG_SHOWN, BAG_INDEX_NONE, 0);
        Relayout(w);
        return;
    }
    // Set before the pane is created, so that a layout running during the creation already places
    // it by this id.
    w->shown = a;
    if (bags) FrameSendMessage(bags, INV_BAGS_MSG_SHOWN, a, 0);
    Relayout(w);
    // A pane disabled by an earlier drag switch is still a child under this id. Dragging from bag
    // 0 over slot 1 and back over slot 0 finds pane 0 here and enables it, where creating it again
    // would make a second child with the same id.
    if (const FrameId kept = FrameGetChild(w->frame, a)) {
        FrameEnable(kept, true);
    } else {
        const InvBagCreate c{a};
        FrameCreate(w->frame, kChildStyle, a, InvBagProc, reinterpret_cast<uintptr_t>(&c), nullptr);
    }
    FrameNotifyParent(w->frame, INVENTORY_NOTIFY_BAG_SHOWN, a, 0);
    PrSetValue(INVENTORY_PREF_BAG, a + 1);
}

// Toggle closes a bag that is already shown, so this test is what makes repeated requests to show
// the same bag harmless.
void Show(CInventory* w, uint32_t a) {
    if (a != w->shown) Toggle(w, a);
}

// Passes the agent on to the equipment pane and names it in the title. Agent 0, or one whose name
// lookup gives null, leaves the plain title.
void SetEquipmentAgent(const CInventory* w, uint32_t agent) {
    if (const FrameId e = FrameGetChild(w->frame, INVENTORY_CHILD_EQUIPMENT)) FrameSendMessage(e, kEquipmentAgentMsg, agent, 0);
    const uint16_t* title = TextEncodeId(INVENTORY_TEXT_TITLE);
    if (agent) {
        const uint16_t* name = CharCliCharacterGetName(agent);
        if (name)
            title = TextEncodeIdArgs(INVENTORY_TEXT_TITLE_OF, TEXT_PARAM_SEG1, TextEncodeId(INVENTORY_TEXT_TITLE),
                                     TEXT_PARAM_SEG2, name, TEXT_PARAM_END);
    }
    FrameSetTitle(w->frame, title);
}

void Create(CInventory* w) {
    FrameSetMouseMask(w->frame, 8, 0);
    // The row has to exist before the Show calls below, because Toggle tells it which slot to mark
    // and skips the message when the row is not there.
    FrameCreate(w->frame, kChildStyle, INVENTORY_CHILD_BAGS, InvBagsProc, 0, nullptr);
    FrameCreate(w->frame, kChildStyle, INVENTORY_CHILD_EQUIPMENT, InvEquipmentProc, 0, nullptr);
    FrameCreate(w->frame, kChildStyle, INVENTORY_CHILD_SEPARATOR, UiCtlDividerProc, 0, nullptr);
    // The roster chooses among the controlled character and its heroes: a
    // window opened before the character exists shows none.
    if (CharCliGetControlledAgent()) FrameCreate(w->frame, kChildStyle, INVENTORY_CHILD_ROSTER, GmPosseRosterProc, 0, nullptr);
    const uint32_t value = PrGetValue(INVENTORY_PREF_BAG);
    // The preference holds the bag index plus one: 3 means bag 2, while 0 or a value above
    // ITEMCLI_BAG_COUNT means no bag.
    const uint32_t b = value == 0 || value > ITEMCLI_BAG_COUNT ? BAG_INDEX_NONE : value - 1;
    const bool veto = Vetoed(w);
    // A veto overrides the preference and allows just the equipment pack. If the chosen bag has no
    // item, Toggle leaves the window without a pane.
    if (b != BAG_INDEX_NONE && !veto) Show(w, b);
    else if (veto) Show(w, BAG_INDEX_EQUIPMENT_PACK);
    // Stays 0 when there is no roster to ask, which gives the plain title.
    uint32_t agent = 0;
    if (const FrameId roster = FrameGetChild(w->frame, INVENTORY_CHILD_ROSTER))
        FrameSendMessage(roster, GM_POSSE_MSG_GET, reinterpret_cast<uintptr_t>(&agent), 0);
    SetEquipmentAgent(w, agent);
    for (uint32_t i = 0; i < INVENTORY_BAG_HOTKEYS; ++i) FrameBindKey(w->frame, INVENTORY_ACTION_FIRST_BAG + i, kBindFlags);
    // The window listens for changes that can make the open pane stale. Added bags matter to the
    // row alone, which registers for them itself.
    FrameRegisterBroadcast(w->frame, ITEMCLI_NOTE_BAGS_SWAPPED);
    FrameRegisterBroadcast(w->frame, ITEMCLI_NOTE_BAG_REMOVED);
}

// Closes without opening anything else. The field is reset before the relayout, so Layout no
// longer tries to place the pane.
void ClosePane(CInventory* w) {
    if (const FrameId pane = FrameGetChild(w->frame, w->shown)) FrameDestroy(pane);
    w->shown = BAG_INDEX_NONE;
    if (const FrameId bags = FrameGetChild(w->frame, INVENTORY_CHILD_BAGS))
        FrameSendMessage(bags, INV_BAGS_MSG_SHOWN, BAG_INDEX_NONE, 0);
    Relayout(w);
}

void ChildNotify(CInventory* w, const FrameNotifyRecord* n) {
    // Pane ids are bag indices, so one range test separates the carried-bag panes from the fixed
    // children handled below.
    if (n->childId <= BAG_INDEX_EQUIPMENT_PACK) {
        if (n->code == INV_BAG_NOTIFY_DRAG_ENDED) {
            // INV_BAGS_NOTIFY_SWITCH disables panes instead of destroying them while a drag is on.
            // Once the drag has ended, every carried-bag pane except the shown one is removed
            // here.
            for (uint32_t b = 0; b <= BAG_INDEX_EQUIPMENT_PACK; ++b)
                if (b != w->shown)
                    if (const FrameId pane = FrameGetChild(w->frame, b)) FrameDestroy(pane);
        } else if (n->code == INV_BAG_NOTIFY_RESIZED) {
            FrameUpdateLayout(w->frame);
        }
        return;
    }
    switch (n->childId) {
    case INVENTORY_CHILD_BAGS: {
        const uint32_t b = uint32_t(n->wparam);
        if (n->code == INV_BAGS_NOTIFY_SHOW) {
            // The equipment pack is exempt because it may be open beside the aggregate:
            // INVENTORY_MSG_AGGREGATE_OPENED itself moves to the pack.
            if (b != BAG_INDEX_EQUIPMENT_PACK) FrameNotifyParent(w->frame, INVENTORY_NOTIFY_CLOSE_AGGREGATE, 0, 0);
            Show(w, b);
        } else if (n->code == INV_BAGS_NOTIFY_SWITCH) {
            // These tests must come before the current pane is disabled. Without the item test,
            // hovering over an empty slot during a drag would leave no pane shown.
            if (b == w->shown || !HasBagItem(b) || Vetoed(w)) return;
            if (w->shown != BAG_INDEX_NONE) {
                // Disabled and kept, so that the pane a drag began in outlives the switch.
                // Clearing shown on the next line stops Toggle from destroying it.
                if (const FrameId pane = FrameGetChild(w->frame, w->shown)) FrameEnable(pane, false);
                w->shown = BAG_INDEX_NONE;
                FrameUpdateLayout(w->frame);
            }
            Show(w, b);
        }
        return;
    }
    case INVENTORY_CHILD_EQUIPMENT:
        if (n->code == 6) FrameNotifyParent(w->frame, INVENTORY_NOTIFY_TOGGLE_EQUIP_SET, n->wparam, 0);
        else if (n->code == 7) FrameNotifyParent(w->frame, INVENTORY_NOTIFY_TOGGLE_PVP, n->wparam, 0);
        return;
    case INVENTORY_CHILD_ROSTER:
        if (n->code == GM_POSSE_NOTIFY_SELECTED) SetEquipmentAgent(w, uint32_t(n->wparam));
        return;
    default: return;
    }
}

// Stacks the children from the top, with r shrinking as rows are taken. The upper rows share the
// width of the widest of the three measured children, capped by the client: in a client 400 wide
// with a widest child of 220, they get 220.
void Layout(const CInventory* w, const FrameClientInfo* info) {
    float width = 0;
    for (uint32_t id : {INVENTORY_CHILD_BAGS, INVENTORY_CHILD_EQUIPMENT, INVENTORY_CHILD_SEPARATOR})
        if (const FrameId c = FrameGetChild(w->frame, id)) width = std::max(width, FrameMeasure(c, {0, 0}).width);
    FrameRect r{0, 0, std::min(info->width, width), info->height};
    const auto place = [&](uint32_t id, uint32_t flags) {
        if (const FrameId c = FrameGetChild(w->frame, id)) FramePlace(c, flags, &r, nullptr);
    };
    place(INVENTORY_CHILD_ROSTER, 0x112);
    FrameRectTrim(0x10, &r, 2);
    place(INVENTORY_CHILD_SEPARATOR, 0x130);
    place(INVENTORY_CHILD_EQUIPMENT, 0x130);
    FrameRectTrim(0x10, &r, 5);
    place(INVENTORY_CHILD_BAGS, 0x130);
    // The open pane gets the whole client width again, while top and bottom keep what the rows
    // above have left.
    r.left = 0;
    r.right = info->width;
    if (w->shown != BAG_INDEX_NONE) {
        FrameRectTrim(0x10, &r, 8);
        place(w->shown, 0x112);
    }
}

// The size query measures the layout's stack. The separator and the rows
// placed full width (0x130) take whatever width they are given, so the
// content width comes first from the children with a width of their own
// (the bag row, the equipment pane and the shown pane); the stack is then
// measured inside it, the gaps counted by FrameRectTrimAccum. The window
// so fits its content, whatever its form rectangle, and never answers the
// whole available width.
void Size(const CInventory* w, FrameSizeQuery* q) {
    constexpr float kUnbounded = 100000;
    const FrameSize avail{q->availWidth, q->availHeight};
    // Zero when no pane is shown or when it has not been created yet; the steps below then count
    // neither the pane nor its gap.
    const FrameId pane = w->shown != BAG_INDEX_NONE ? FrameGetChild(w->frame, w->shown) : 0;
    float width = 0;
    for (FrameId c : {FrameGetChild(w->frame, INVENTORY_CHILD_BAGS), FrameGetChild(w->frame, INVENTORY_CHILD_EQUIPMENT),
                      pane})
        if (c) width = std::max(width, FrameMeasure(c, avail).width);
    // An available width of 0 or less counts as no limit. A content width of 240 becomes 200 when
    // 200 is available and stays 240 when 0 is given.
    if (q->availWidth > 0) width = std::min(width, q->availWidth);
    FrameRect r{0, 0, width, q->availHeight > 0 ? q->availHeight : kUnbounded};
    FrameSize extent{0, 0};
    const auto measure = [&](FrameId c, uint32_t flags) {
        if (c) FramePlaceMeasure(c, flags, &r, nullptr, &extent);
    };
    // The order and the gaps of 2, 5 and 8 must match Layout, or the size answered would not fit
    // the stack that is placed later.
    measure(FrameGetChild(w->frame, INVENTORY_CHILD_ROSTER), 0x130);
    FrameRectTrimAccum(0x10, &r, 2, &extent);
    measure(FrameGetChild(w->frame, INVENTORY_CHILD_SEPARATOR), 0x130);
    measure(FrameGetChild(w->frame, INVENTORY_CHILD_EQUIPMENT), 0x130);
    FrameRectTrimAccum(0x10, &r, 5, &extent);
    measure(FrameGetChild(w->frame, INVENTORY_CHILD_BAGS), 0x130);
    if (pane) {
        FrameRectTrimAccum(0x10, &r, 8, &extent);
        measure(pane, 0x114);
    }
    // The stack may turn out wider than the width it was measured in, so the larger of the two is
    // answered.
    q->answer[0] = std::max(width, extent.width);
    q->answer[1] = extent.height;
}

// ------------------------------------------------------------ bag row
struct CInvBags {
    // Item id per slot, 0 for an empty one. The index is at once the slot, the carried bag and the
    // child id.
    uint32_t items[INV_BAGS_SLOTS] = {};
    FrameId  frame = 0;
    uint32_t pendingSlot = 0;  // the bag slot a confirmation waits to fill
};
// Has to be a kind that MarpConfirmRemovalText accepts: below MARP_KIND_COUNT and not 1.
constexpr uint32_t kConfirmEquipKind = 3;

CInvBags* RowOf(const FrameMsgRecord* rec) { return rec->userData ? reinterpret_cast<CInvBags*>(*rec->userData) : nullptr; }

// An id of 0 is sent as well, which is how the slot learns that its bag is gone.
void RefreshSlot(const CInvBags* r, uint32_t i) {
    if (const FrameId s = FrameGetChild(r->frame, i)) {
        FrameSendMessage(s, INV_SLOT_MSG_SET_ITEM, r->items[i], 0);
        FrameSendMessage(s, INV_SLOT_MSG_SET_FLAGS, INV_BAGS_SLOT_FLAGS, 0);
    }
}

// The key table gives an action for each key, so the key is found by searching backwards: if entry
// 49 holds action 180, slot 2 gets key 49. The lowest key wins when several share an action. Slot
// 4 has no hotkey and gets 0, as does a slot whose action is not bound.
void KeyLabels(const CInvBags* r) {
    uint32_t table[kKeyTableEntries] = {};
    FrameGetKeyTable(kKeyTableEntries, table);
    for (uint32_t i = 0; i < INV_BAGS_SLOTS; ++i) {
        uint32_t key = 0;
        if (i < INVENTORY_BAG_HOTKEYS)
            for (uint32_t k = 0; k < kKeyTableEntries; ++k)
                if (table[k] == INVENTORY_ACTION_FIRST_BAG + i) {
                    key = k;
                    break;
                }
        if (const FrameId s = FrameGetChild(r->frame, i)) FrameSendMessage(s, INV_SLOT_MSG_SET_KEY, key, 0);
    }
}

// Asks for a move into any slot of the bag. A split request counts just for a stack of more than
// one, so splitting a single item turns into a plain move.
void MoveTo(uint32_t item, uint32_t bag, uint32_t split) {
    const uint32_t words[4] = {item, bag, kAnySlot, split && ItemCliItemGetQuantity(item) > 1 ? 1u : 0u};
    FrameBroadcast(INV_NOTIFY_MOVE, reinterpret_cast<uintptr_t>(words), 0);
}

// Sorts a drop into three cases: a bag item, an equipped item and anything else. The last is moved
// into the bag that the slot stands for.
void DropOnBagSlot(CInvBags* r, uint32_t s, uint32_t item, uint32_t split) {
    // The item may have vanished between the start of the drag and the drop, so this check has to
    // come before ItemCliItemGetInfo is dereferenced.
    if (!ItemCliHasControlledInventory() || !ItemCliItemExists(item)) {
        LogMsgA(LOG_LEVEL_ERROR, "%s: dropped item %u is gone; the drop does nothing", kSource, item);
        return;
    }
    const bool slotHoldsBag = r->items[s] != 0;
    if (ItemCliItemGetInfo(item)->type == 3) {
        uint32_t p = ITEMCLI_BAG_NONE, n = 0;
        ItemCliItemGetProvidedBag(item, &p, &n);
        if (p != ITEMCLI_BAG_NONE) {
            // For an item that provides bag 2, dropped on filled slot 1: with n at 0 it sends
            // ItemCliSendMsg131(item, 1, 255), with n at 5 it sends ItemCliSendMsg122(2, 1). An
            // empty target slot leads to the second call for either n.
            if (n == 0 && slotHoldsBag) ItemCliSendMsg131(item, int32_t(s), kAnySlot);
            else ItemCliSendMsg122(int32_t(p), int32_t(s));
        } else if (slotHoldsBag) {
            // A bag item that provides no bag yet goes inside the bag already in the slot, like an
            // ordinary item.
            MoveTo(item, s, split);
        } else if (MarpConfirmFirst(item)) {
            // A bag that asks first fills the slot once the player agrees.
            r->pendingSlot = s;
            // The answer returns to InvBagsProc as a notification from INV_BAGS_CHILD_CONFIRM.
            // Opening another question replaces the earlier one, so a single pendingSlot is
            // enough.
            MarpConfirmRemoval(r->frame, INV_BAGS_CHILD_CONFIRM, item, 0, kConfirmEquipKind);
        } else {
            ItemCliSendEquipBag(item, s);
        }
        return;
    }
    // An equipped item has to be unequipped through its owner instead of moved, and without an
    // owner there is nobody to send that for.
    const uint32_t e = ItemCliItemGetEquipSlot(item);
    if (e != ITEMCLI_EQUIP_NONE) {
        const uint32_t owner = GmItemGetEquipmentOwner(ItemCliItemGetInventoryAgent(item));
        if (owner) GmItemUnequipToBag(owner, e, int32_t(s), kAnySlot);
        else LogMsgA(LOG_LEVEL_ERROR, "%s: equipped item %u has no owner", kSource, item);
        return;
    }
    MoveTo(item, s, split);
}

}  // namespace

// The look a slot returns to when its bag is not shown; INV_BAGS_MSG_SHOWN puts INV_CELL_SELECTED
// in its place while it is.
uint32_t InvBagsCellKind(uint32_t slot) {
    static constexpr uint32_t kKinds[INV_BAGS_SLOTS] = {10, 12, 11, 11, 12};
    ASSERT(slot < INV_BAGS_SLOTS);
    return kKinds[slot];
}

uint32_t InventoryProc(FrameMsgRecord* rec, uintptr_t wp, uintptr_t lp) {
    CInventory* w = rec->frame ? WindowOf(rec) : nullptr;
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        ASSERT(rec->userData && *rec->userData == 0);
        w = new CInventory;
        w->frame = rec->frame;
        *rec->userData = reinterpret_cast<uintptr_t>(w);
        // Runs after the pointer is stored, so that messages reaching this window while its
        // children are being created find their state.
        Create(w);
        return 0;
    case FRAME_MSG_DESTROY:
        delete w;
        // With the slot cleared, a later message finds no window object and goes straight to
        // FrameCallNext.
        if (rec->userData) *rec->userData = 0;
        return 0;
    default: break;
    }
    if (!w) return FrameCallNext(rec, wp, lp);
    switch (rec->msg) {
    case FRAME_MSG_KEY_DOWN: {
        const auto* k = reinterpret_cast<const FrameKeyRecord*>(wp);
        if (!k || k->code < INVENTORY_ACTION_FIRST_BAG || k->code >= INVENTORY_ACTION_FIRST_BAG + INVENTORY_BAG_HOTKEYS)
            break;
        const uint32_t b = k->code - INVENTORY_ACTION_FIRST_BAG;
        if (HasBagItem(b)) {
            FrameNotifyParent(w->frame, INVENTORY_NOTIFY_CLOSE_AGGREGATE, 0, 0);
            Show(w, b);
        }
        // A bag hotkey counts as handled even when its bag is missing; other keys leave the switch
        // and are passed on.
        return 1;
    }
    case FRAME_MSG_DROP_QUERY: {
        const auto* d = reinterpret_cast<const FrameDragRecord*>(wp);
        // Stored gold dropped here is swallowed; an item dragged out of the
        // trade cart comes back to the inventory it never left.
        if (d && (d->value == kDragStoredGold || d->value == INV_DRAG_TRADE_ITEM) && d->result)
            *reinterpret_cast<int32_t*>(d->result) = kDropSwallow;
        return 0;
    }
    case FRAME_MSG_NOTIFY:
        if (wp) ChildNotify(w, reinterpret_cast<const FrameNotifyRecord*>(wp));
        return 0;
    case FRAME_MSG_CLIENT_RECT:
        if (wp) Layout(w, reinterpret_cast<const FrameClientInfo*>(wp));
        return 0;
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(wp);
        if (q && q->answer) Size(w, q);
        return 0;
    }
    case INVENTORY_MSG_AGGREGATE_OPENED:
        // The equipment pack may stay and a closed window stays closed; another shown bag gives
        // way to the pack, or to no pane if no pack is carried.
        if (w->shown != BAG_INDEX_NONE && w->shown != BAG_INDEX_EQUIPMENT_PACK) {
            ClosePane(w);
            Show(w, BAG_INDEX_EQUIPMENT_PACK);
        }
        return 0;
    case INVENTORY_MSG_AGGREGATE_CLOSED: {
        const uint32_t value = PrGetValue(INVENTORY_PREF_BAG);
        if (value && value <= ITEMCLI_BAG_COUNT) Show(w, value - 1);
        return 0;
    }
    case INVENTORY_MSG_SHOW_BAG:
        if (!Vetoed(w)) Show(w, uint32_t(wp));
        return 0;
    case INVENTORY_MSG_TOGGLE_BAG:
        if (!Vetoed(w)) {
            if (uint32_t(wp) == w->shown) ClosePane(w);
            else Toggle(w, uint32_t(wp));
        }
        return 0;
    case INVENTORY_MSG_GET_SHOWN:
        if (lp) *reinterpret_cast<uint32_t*>(lp) = w->shown;
        return 0;
    case ITEMCLI_NOTE_BAGS_SWAPPED: {
        const auto* n = reinterpret_cast<const uint32_t*>(wp);
        // A swap changes which bag an index stands for, so the pane closes if either index is the
        // shown one. With bag 1 shown, a swap of 1 and 3 closes it and a swap of 2 and 3 does not.
        if (n && w->shown != BAG_INDEX_NONE && (n[1] == w->shown || n[2] == w->shown)) ClosePane(w);
        return 0;
    }
    case ITEMCLI_NOTE_BAG_REMOVED: {
        const auto* n = reinterpret_cast<const uint32_t*>(wp);
        if (n && w->shown != BAG_INDEX_NONE && n[1] == w->shown) ClosePane(w);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wp, lp);
}

uint32_t InvBagsProc(FrameMsgRecord* rec, uintptr_t wp, uintptr_t lp) {
    CInvBags* r = rec->frame ? RowOf(rec) : nullptr;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(rec->userData && *rec->userData == 0);
        r = new CInvBags;
        r->frame = rec->frame;
        *rec->userData = reinterpret_cast<uintptr_t>(r);
        FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
        static const char16_t* const kNames[INV_BAGS_SLOTS] = {u"Slot1", u"Slot2", u"Slot3", u"Slot4", u"Slot5"};
        // Child id, slot and carried bag share the index i; the notification and item broadcast
        // handlers below rely on that.
        for (uint32_t i = 0; i < INV_BAGS_SLOTS; ++i) FrameCreate(rec->frame, 0, i, InvSlotFrameProc, 0, kNames[i]);
        FrameCreate(rec->frame, 0, INV_BAGS_CHILD_TRASH, InvTrashProc, 0, u"Trash");
        FrameApplyForm(rec->frame, u"Inventory-Bags");
        for (uint32_t i = 0; i < INV_BAGS_SLOTS; ++i) {
            // Reads the bags already present, since the broadcasts registered below report later
            // changes only. Before the inventory arrives the slots start at 0 and are filled by
            // ITEMCLI_NOTE_BAG_ADDED.
            r->items[i] = BagItem(i);
            RefreshSlot(r, i);
            if (const FrameId s = FrameGetChild(rec->frame, i)) FrameSendMessage(s, INV_SLOT_MSG_SET_CELL, InvBagsCellKind(i), 0);
        }
        KeyLabels(r);
        FrameRegisterBroadcast(rec->frame, ITEMCLI_NOTE_BAG_ADDED);
        FrameRegisterBroadcast(rec->frame, ITEMCLI_NOTE_BAGS_SWAPPED);
        FrameRegisterBroadcast(rec->frame, ITEMCLI_NOTE_BAG_REMOVED);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        delete r;
        if (rec->userData) *rec->userData = 0;
        return 0;
    default: break;
    }
    if (!r) return FrameCallNext(rec, wp, lp);
    switch (rec->msg) {
    // Breaks instead of returning, so the next handler sees the new key table too.
    case FRAME_MSG_KEY_TABLE: KeyLabels(r); break;
    // BAG_INDEX_NONE (21) matches no slot, so it puts all five back to their own cell kind.
    case INV_BAGS_MSG_SHOWN:
        for (uint32_t i = 0; i < INV_BAGS_SLOTS; ++i)
            if (const FrameId s = FrameGetChild(r->frame, i))
                FrameSendMessage(s, INV_SLOT_MSG_SET_CELL, i == wp ? uint32_t(INV_CELL_SELECTED) : InvBagsCellKind(i), 0);
        return 0;
    case ITEMCLI_NOTE_BAG_ADDED: {
        const auto* n = reinterpret_cast<const uint32_t*>(wp);
        // Notes for another inventory agent are ignored, and so are bags beyond the five slots,
        // whose index would run past the items array.
        if (n && ItemCliHasControlledInventory() && n[0] == ItemCliGetInventoryAgent() && n[1] < INV_BAGS_SLOTS) {
            r->items[n[1]] = n[2];
            RefreshSlot(r, n[1]);
        }
        return 0;
    }
    case ITEMCLI_NOTE_BAGS_SWAPPED: {
        const auto* n = reinterpret_cast<const uint32_t*>(wp);
        if (n && ItemCliHasControlledInventory() && n[0] == ItemCliGetInventoryAgent() && n[1] < INV_BAGS_SLOTS && n[2] < INV_BAGS_SLOTS) {
            // Needs both bags in the row, which the condition above has checked; both slots are
            // then redrawn from the swapped ids.
            std::swap(r->items[n[1]], r->items[n[2]]);
            RefreshSlot(r, n[1]);
            RefreshSlot(r, n[2]);
        }
        return 0;
    }
    case ITEMCLI_NOTE_BAG_REMOVED: {
        const auto* n = reinterpret_cast<const uint32_t*>(wp);
        if (n && ItemCliHasControlledInventory() && n[0] == ItemCliGetInventoryAgent() && n[1] < INV_BAGS_SLOTS) {
            r->items[n[1]] = 0;
            RefreshSlot(r, n[1]);
        }
        return 0;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wp);
        if (n && n->childId == INV_BAGS_CHILD_CONFIRM && n->code == MARP_NOTIFY_CONFIRMED) {
            const auto item = uint32_t(n->wparam);
            // The item is checked again because it may have gone while the question was open.
            if (ItemCliHasControlledInventory() && ItemCliItemExists(item)) ItemCliSendEquipBag(item, r->pendingSlot);
            else LogMsgA(LOG_LEVEL_ERROR, "%s: confirmed bag item %u is gone; nothing is equipped", kSource, item);
            return 0;
        }
        // Also ends the handling of a cancelled confirmation, whose child id 6 lies past the
        // slots, so pendingSlot goes unused.
        if (!n || n->childId >= INV_BAGS_SLOTS) return 0;
        const uint32_t s = n->childId;
        if (n->code == INV_SLOT_NOTIFY_CLICK) FrameNotifyParent(r->frame, INV_BAGS_NOTIFY_SHOW, s, 0);
        else if (n->code == INV_SLOT_NOTIFY_HOVER) FrameNotifyParent(r->frame, INV_BAGS_NOTIFY_SWITCH, s, 0);
        else if (n->code == INV_SLOT_NOTIFY_DROP && n->wparam) {
            const auto* d = reinterpret_cast<const InvSlotDrop*>(n->wparam);
            DropOnBagSlot(r, s, d->item, d->split);
        }
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wp, lp);
}
