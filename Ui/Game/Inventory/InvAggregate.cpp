// The auxiliary and aggregate bag windows (see InvAggregate.h).
#include "Ui/Game/Inventory/InvAggregate.h"

#include <algorithm>
#include <vector>

#include "Base/rtl/Log.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/Inventory/InvBag.h"
#include "Ui/Game/Inventory/InvSlot.h"
#include "Ui/Game/Inventory/Inventory.h"

namespace {

constexpr uint32_t INV_NOTE_OPEN_STORAGE = 0x10000040;

// ------------------------------------------------------------- auxiliary
struct CInvAuxiliary {
    FrameId               frame = 0;
    // Items still waiting. It falls by one for each item that leaves, while the vector below keeps
    // its length, so the two differ after the first removal.
    uint32_t              count = 0;
    // Item ids by slot, 0 for an emptied one. Entry i is shown by child i + 1, because child 0 is
    // the button.
    std::vector<uint32_t> items;
};

constexpr uint32_t kAcceptStyle = 0x20000;
constexpr float    kSlotW = 39, kSlotH = 48;

CInvAuxiliary* AuxOf(const FrameMsgRecord* rec) {
    return rec->userData ? reinterpret_cast<CInvAuxiliary*>(*rec->userData) : nullptr;
}

// Reads the bag once, at creation; from then on AuxItemLeft keeps the copy in step as items leave.
// Without a controlled inventory both count and items stay empty and only the button is made.
void AuxCreate(CInvAuxiliary* a) {
    const FrameId f = a->frame;
    FrameSetTitle(f, TextEncodeId(INV_AUX_TEXT_TITLE));
    if (ItemCliHasControlledInventory()) {
        a->count = ItemCliBagGetItemCount(INV_AUX_BAG);
        ItemCliBagGetItems(INV_AUX_BAG, &a->items);
    }
    for (uint32_t i = 0; i < a->items.size(); ++i) {
        const FrameId s = FrameCreate(f, 0, i + 1, InvSlotProc, 0, nullptr);
        if (!s) continue;
        FrameSendMessage(s, INV_SLOT_MSG_SET_FLAGS, INV_AUX_SLOT_FLAGS, 0);
        FrameSendMessage(s, INV_SLOT_MSG_SET_ITEM, a->items[i], 0);
    }
    if (const FrameId b = FrameCreate(f, kAcceptStyle, INV_AUX_CHILD_ACCEPT, UiCtlBtnProc,
                                      reinterpret_cast<uintptr_t>(TextEncodeId(INV_AUX_TEXT_ACCEPT)), u"AcceptAll"))
        FrameSetHandlerFlags(b, UiCtlBtnProc, 1, 1);
    FrameApplyForm(f, u"Inventory-Aux");
    FrameRegisterBroadcast(f, INV_NOTIFY_SLOT_LEFT);
}

// An item taken out of bag 6: its slots empty, and the window goes with the
// last item.
void AuxItemLeft(CInvAuxiliary* a, const uint32_t* n) {
    // The record holds the agent in n[0], the item in n[1] and the bag in n[2]. A note about
    // another bag or another agent's inventory must not touch this copy.
    if (!n || n[2] != INV_AUX_BAG || !ItemCliHasControlledInventory() || n[0] != ItemCliGetInventoryAgent()) return;
    for (uint32_t i = 0; i < a->items.size(); ++i) {
        if (a->items[i] != n[1]) continue;
        a->items[i] = 0;
        // The test keeps the unsigned count from wrapping below 0.
        if (a->count) --a->count;
        if (const FrameId s = FrameGetChild(a->frame, i + 1)) FrameSendMessage(s, INV_SLOT_MSG_SET_ITEM, 0, 0);
    }
    // With three items waiting, count goes 2, 1, 0 and the third note destroys the window. The
    // destroy message deletes a, so nothing may use it after this line.
    if (a->count == 0 && !FrameIsDestroying(a->frame)) FrameDestroy(a->frame);
}

// Four slots of 39 x 48 to a row at x = 0, 41, 82 and 123, the first row
// at the top, each further row 50 lower.
void AuxLayout(const CInvAuxiliary* a, const FrameClientInfo* info) {
    // y counts upwards from the bottom edge, so the top row sits at height - 48. With a height of
    // 200, slot 0 lies at (0, 152) and slot 5 at (41, 102).
    for (uint32_t i = 0; i < a->items.size(); ++i)
        if (const FrameId s = FrameGetChild(a->frame, i + 1))
            FrameSetRect(s, {41.0f * float(i % 4), info->height - kSlotH - 50.0f * float(i / 4)}, {kSlotW, kSlotH});
}

// ------------------------------------------------------------- aggregate
float Gap() { return PrGetFlag(INV_AGGREGATE_PREF_CONTINUOUS) ? 0 : INV_AGGREGATE_GAP; }

// The panes one under the other from the top, each its measured height,
// with a gap after each unless the bags form one grid.
void ListLayout(const FrameId* items, uint32_t count, const FrameClientInfo* info) {
    // top is the upper edge of the next pane and falls as panes are placed. Panes 100 and 150 high
    // in a height of 300 with a gap of 4 get y = 200 and y = 46.
    float top = info->height;
    const float gap = Gap();
    for (uint32_t i = 0; i < count; ++i) {
        // The offered height can be 0 because a bag pane works out its height from the width alone
        // (InvBagSize).
        const FrameSize s = FrameMeasure(items[i], {info->width, 0});
        FrameSetRect(items[i], {0, top - s.height}, {info->width, s.height});
        top -= s.height + gap;
    }
}

// Has to add up exactly what ListLayout places: the same panes at the same width with the same
// gap. The width is that of the widest pane.
void ListMeasure(const FrameId* items, uint32_t count, FrameSizeQuery* q) {
    if (!q || !q->answer) return;
    const float gap = Gap();
    float width = 0, height = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const FrameSize s = FrameMeasure(items[i], {q->availWidth, 0});
        width = std::max(width, s.width);
        height += s.height + gap;
    }
    q->answer[0] = width;
    // The loop adds a gap after each pane and the last one is taken off here: 100 and 150 with a
    // gap of 4 sum to 258 and give 254. An empty list gives 0.
    q->answer[1] = std::max(0.0f, height - (count ? gap : 0));
}

// OnCreate and OnDestroy both walk this list, so the two stay matched. An entry also needs its
// case in Handle, which otherwise returns false for it.
constexpr uint32_t kAggregateNotes[5] = {ITEMCLI_NOTE_BAG_ADDED, ITEMCLI_NOTE_BAGS_SWAPPED, ITEMCLI_NOTE_BAG_REMOVED,
                                         0x100000e5, PR_MSG_FLAG};
constexpr uint32_t kViewStyle = 0x20000, kViewMode = 2;

// Holds no copy of the bags. When a bag, the grid preference or the size of a pane changes,
// Rebuild empties the list and makes the panes anew, and the list's two procs measure and place
// them.
class CInvAggregate : public CUiFrame {
public:
    void OnCreate(uintptr_t) override {
        FrameSetMouseMask(frame, 8, 0);
        FrameSetTitle(frame, TextEncodeId(INV_AGGREGATE_TEXT_TITLE));
        const CtlViewContent content{0, CtlFrameListProc, 0};
        const FrameId view = FrameCreate(frame, kViewStyle, INV_AGGREGATE_CHILD_VIEW, UiCtlViewSkinProc,
                                         reinterpret_cast<uintptr_t>(&content), nullptr);
        (void)kViewMode;
        if (const FrameId list = view ? CtlViewGetContent(view) : 0) {
            // The two procs belong together: the height the second one answers is the room the
            // first one fills from the top.
            CtlFrameListSetLayoutProc(list, ListLayout);
            CtlFrameListSetMeasureProc(list, ListMeasure);
        }
        // A pane of the least five columns is 5 * 41 + 6 = 211 wide, which stays below the
        // smallest width.
        FrameSetMinSize(frame, {240, 200});
        FrameSetMaxSize(frame, {665, 765});
        for (uint32_t n : kAggregateNotes) FrameRegisterBroadcast(frame, n);
        // Comes last because it finds the list through the view made above.
        Rebuild();
    }
    void OnDestroy() override {
        for (uint32_t n : kAggregateNotes) FrameUnregisterBroadcast(frame, n);
    }
    // True means the message was one of this window's notes and is answered with 0.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        *result = 0;
        switch (rec->msg) {
        case ITEMCLI_NOTE_BAG_ADDED:
        case ITEMCLI_NOTE_BAGS_SWAPPED:
        case ITEMCLI_NOTE_BAG_REMOVED:
        case 0x100000e5: Rebuild(); return true;
        case PR_MSG_FLAG: {
            const auto* n = reinterpret_cast<const uint32_t*>(w);
            // Changes of other preference flags arrive here too; they count as handled but leave
            // the panes alone.
            if (n && n[0] == INV_AGGREGATE_PREF_CONTINUOUS) Rebuild();
            return true;
        }
        default: return false;
        }
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n && n->code == CTL_FRAMELIST_NOTIFY_ITEM) {
            // The list passes on its panes' notifications.
            const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->wparam);
            // A pane sends this when its bag was rebuilt, possibly with another number of slots.
            // In the one grid that also moves the starting column of the bags after it, so all
            // panes are made again.
            if (inner && inner->code == INV_BAG_NOTIFY_RESIZED) Rebuild();
        } else if (n && n->code == INV_BAG_NOTIFY_RESIZED) {
            Rebuild();
        }
    }
    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (const FrameId v = FrameGetChild(frame, INV_AGGREGATE_CHILD_VIEW); v && info)
            FrameSetRect(v, {0, 0}, {info->width, info->height});
    }
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        const FrameId v = FrameGetChild(frame, INV_AGGREGATE_CHILD_VIEW);
        if (!q || !q->answer || !v) return;
        const FrameSize s = FrameMeasure(v, {q->availWidth, q->availHeight});
        q->answer[0] = s.width, q->answer[1] = s.height;
    }

private:
    // The list is cleared before the inventory is tested, so that without a controlled inventory
    // it ends up empty instead of showing old panes.
    void Rebuild() {
        const FrameId list = InvAggregateList(frame);
        if (!list) return;
        FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, 0, 0);
        // As one grid, the panes have no title and each bag goes on at the column where the one
        // before it ended. Both styles fit the columns to the width.
        const uint32_t style = PrGetFlag(INV_AGGREGATE_PREF_CONTINUOUS) ? INV_BAG_NO_TITLE | INV_BAG_FIT_COLUMNS | INV_BAG_CONTINUOUS
                                                                         : INV_BAG_FIT_COLUMNS;
        if (!ItemCliHasControlledInventory()) return;
        for (uint32_t i = 0; i < INV_AGGREGATE_BAGS; ++i) {
            // A missing bag is passed over without renumbering the rest: with bags 0, 1 and 3 the
            // panes are added under 0, 1 and 3.
            if (!ItemCliBagGetId(int32_t(i))) continue;
            // InvBagProc copies the bag number out of this record in its create message.
            const InvBagCreate bag{i};
            CtlFrameListAddItem(list, style, i, InvBagProc, reinterpret_cast<uintptr_t>(&bag));
        }
    }
};

}  // namespace

// Gives 0 for a window that is not valid or has no view, so callers test the result.
FrameId InvAggregateList(FrameId window) {
    const FrameId view = FrameIsValid(window) ? FrameGetChild(window, INV_AGGREGATE_CHILD_VIEW) : 0;
    return view ? CtlViewGetContent(view) : 0;
}

uint32_t InvAuxiliaryProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    CInvAuxiliary* a = AuxOf(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        a = new CInvAuxiliary;
        a->frame = rec->frame;
        *rec->userData = reinterpret_cast<uintptr_t>(a);
        // The user data is set before this call, so a message that reaches the window while its
        // children are made already finds the record.
        AuxCreate(a);
        break;
    case FRAME_MSG_DESTROY:
        if (a) FrameUnregisterBroadcast(rec->frame, INV_NOTIFY_SLOT_LEFT);
        delete a;
        // Cleared so that a later message finds null instead of the deleted record.
        if (rec->userData) *rec->userData = 0;
        break;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (a && n && n->childId == INV_AUX_CHILD_ACCEPT && n->code == 6) {
            // The notifications of the items taken out close the window.
            if (a->count) ItemCliSendMsg121(int32_t(INV_AUX_BAG));
        }
        return 0;
    }
    case FRAME_MSG_CLIENT_RECT:
        if (a && w) AuxLayout(a, reinterpret_cast<const FrameClientInfo*>(w));
        break;
    case INV_NOTIFY_SLOT_LEFT:
        if (a) AuxItemLeft(a, reinterpret_cast<const uint32_t*>(w));
        return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t InvAggregateProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CInvAggregate>::Proc(rec, wparam, lparam);
}

void InvAuxOpenOnViewCreated(FrameId view) {
    // Both registrations stand before the early returns, since the view has to follow these notes
    // even where the auxiliary window is not opened.
    FrameRegisterBroadcast(view, INV_NOTIFY_DYE);
    FrameRegisterBroadcast(view, INV_NOTE_OPEN_STORAGE);
    if (!ItemCliHasControlledInventory() || MsCliGetInstanceType() != 0) return;
    if (ItemCliBagGetItemCount(INV_AUX_BAG) == 0) return;
    GmViewToggleWindow(view, GM_WINDOW_INV_AUXILIARY, true, 0);
}

// True tells the caller that the message is dealt with and the result is 0; false lets the usual
// handling go on.
bool InvViewMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    *result = 0;
    if (rec->msg == INV_NOTE_OPEN_STORAGE) {
        // The storage keeper's order {word, material storage, extra pane}:
        // a new storage window in place of an open one.
        if (w) {
            GmViewToggleWindow(rec->frame, GM_WINDOW_INV_ACCOUNT, false, 0);
            GmViewToggleWindow(rec->frame, GM_WINDOW_INV_ACCOUNT, true, w);
        }
        return true;
    }
    if (rec->msg == INV_NOTIFY_DYE) {
        // {dye, target}: the dye window's record.
        if (w) GmViewToggleWindow(rec->frame, GM_WINDOW_DYE, true, w);
        return true;
    }
    if (rec->msg != FRAME_MSG_NOTIFY || !w) return false;
    const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
    const FrameId view = rec->frame;
    const uint32_t aggregate = GmWindowChildId(GM_WINDOW_INV_AGGREGATE), inventory = GmWindowChildId(GM_WINDOW_INVENTORY);
    if (n->childId == aggregate && (n->code == FRAME_NOTIFY_CREATED || n->code == FRAME_NOTIFY_DESTROYED)) {
        // The Inventory window may be closed, and then there is nobody to tell.
        if (const FrameId inv = FrameGetChild(view, inventory))
            FrameSendMessage(inv, n->code == FRAME_NOTIFY_CREATED ? INVENTORY_MSG_AGGREGATE_OPENED : INVENTORY_MSG_AGGREGATE_CLOSED,
                             0, 0);
        return false;  // the frame system's own handling goes on
    }
    if (n->childId != inventory) return false;
    switch (n->code) {
    case INVENTORY_NOTIFY_CLOSE_AGGREGATE: GmViewToggleWindow(view, GM_WINDOW_INV_AGGREGATE, false, 0); return true;
    case INVENTORY_NOTIFY_MAY_SHOW:
        // wparam points to the asker's answer word. It is set to 1 while the aggregate window
        // exists and otherwise stays as the asker left it.
        if (n->wparam && FrameGetChild(view, aggregate)) *reinterpret_cast<uint32_t*>(n->wparam) = 1;
        return true;
    case INVENTORY_NOTIFY_TOGGLE_EQUIP_SET: GmViewToggleWindowKind(view, GM_WINDOW_INV_EQUIP_SET); return true;
    default: return false;
    }
}
