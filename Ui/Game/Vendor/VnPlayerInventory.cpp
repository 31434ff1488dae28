// The vendor inventory pane (see VnPlayerInventory.h).
#include "Ui/Game/Vendor/VnPlayerInventory.h"

#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Game/GmGold.h"
#include "Ui/Game/Vendor/VnBagSelect.h"
#include "Ui/Game/Vendor/VnBuy.h"
#include "Ui/Game/Vendor/VnItem.h"

// Keeps a two-level list in step with the player's items and owns the single selection made in it.
// The outer list holds a header and a sub-list for each bag, addressed by the ids computed here,
// and each sub-list holds rows whose child id is the item id. Item notes lead to Add and Remove,
// the bag selector to ShowBag, and row notifications to Select. Whether a bag is shown and whether
// a row can be chosen are not stored separately but read back from the enabled state of the
// frames. Changes of selection go through Select, which informs the old row, the new row and the
// parent.
uint32_t VnInvGroupId(uint32_t bag, uint32_t k) { return bag == VN_BAG_EQUIPMENT ? k : bag + k + 1; }

namespace {

constexpr const char* kSource = "VnPlayerInventory";
constexpr uint32_t kGoldTextColour = 0xFFFFEAB8u;
constexpr uint32_t kHeaderStyle = 0xA4000;
constexpr uint32_t kInfoTypeUnlisted = 6;
constexpr uint32_t kEquipSlots = 9;
constexpr uint32_t kNameFlags = 2;
constexpr uint32_t kNoBag = 0xFFFFFFFFu;
const uint32_t kNotes[] = {ITEMCLI_NOTE_SLOT_PLACED, ITEMCLI_NOTE_EQUIP_PLACED, ITEMCLI_NOTE_SLOT_LEFT,
                           ITEMCLI_NOTE_EQUIP_LEFT, VN_ITEM_NOTE_ITEM_CHANGED};

// Bag indices 0 to 4. Equipment is handled apart under VN_BAG_EQUIPMENT, which the callers pass
// explicitly.
bool CarriedBag(uint32_t bag) { return bag < 5; }

class CVnPlayerInventory : public CUiFrame {
public:
    VnInventoryFilter filter = nullptr;
    uintptr_t         argument = 0;
    FrameProc         rowProc = VnItemProc;
    // With no selection, selectedItem is 0 and selectedBag is kNoBag. Select changes the two
    // together.
    uint32_t          selectedBag = kNoBag;
    uint32_t          selectedItem = 0;

    // The order matters: the filter is stored before any row is added, the selector exists before
    // Pressed asks it, and bags are shown or hidden before the items arrive, because Add picks the
    // first selection from enabled rows of shown bags.
    void OnCreate(uintptr_t w) override {
        const auto* r = reinterpret_cast<const VnPlayerInventoryRecord*>(w);
        ASSERT_AT(r != nullptr, kSource, __LINE__);
        filter = r->filter;
        argument = r->argument;
        // A null rowProc keeps the plain VnItemProc rows.
        if (r->rowProc) rowProc = r->rowProc;
        const FrameId f = frame;
        if (const FrameId t = FrameCreate(f, 0x10000, VN_INV_CHILD_GOLD_TEXT, CtlTextProc, 0, u"TxtGold")) {
            CtlTextSetText(t, TextEncodeId(VN_TEXT_GOLD));
            FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kGoldTextColour), 0);
        }
        FrameCreate(f, GM_GOLD_NO_DRAG | GM_GOLD_CARRIED, VN_INV_CHILD_GOLD, GmGoldProc, 0, u"GoldInv");
        FrameCreate(f, r->selectorStyle, VN_INV_CHILD_SELECT, VnBagSelectProc, 0, u"BagSelect");
        const CtlViewContent content{0, CtlFrameListProc, 0};
        const FrameId view = FrameCreate(f, 0x20000, VN_INV_CHILD_LIST, UiCtlViewSkinProc,
                                         reinterpret_cast<uintptr_t>(&content), u"ListItems");
        // Rows go into the content frame inside the view, not into the view itself. If the view
        // cannot be created, list stays 0 and Group, Header and ShowBag do nothing from then on.
        list = view ? CtlViewGetContent(view) : 0;
        for (uint32_t bag : kVnBagOrder) {
            if (!list) break;
            // The header is a plain text line.
            CtlFrameListAddItem(list, kHeaderStyle, VnInvGroupId(bag, 0), CtlTextProc, 0);
            CtlFrameListAddItem(list, 0, VnInvGroupId(bag, 7), CtlFrameListProc, 0);
        }
        // No rows exist yet, so follow is false and no selection is attempted.
        for (uint32_t bag : kVnBagOrder) ShowBag(bag, Pressed(bag), false);
        if (ItemCliHasControlledInventory()) {
            const AgentId agent = ItemCliGetInventoryAgent();
            // Equipment is added before the bags, so an enabled equipped item is selected first
            // when equipment is shown. Empty slots return 0 and are skipped.
            for (uint32_t slot = 0; slot < kEquipSlots; ++slot) {
                uint32_t state = 0;
                if (const uint32_t item = ItemCliAgentGetEquipped(agent, slot, &state)) Add(VN_BAG_EQUIPMENT, item);
            }
            for (uint32_t bag = 0; bag < 5; ++bag) {
                std::vector<uint32_t> items;
                ItemCliBagGetItems(bag, &items);
                for (uint32_t item : items)
                    if (item) Add(bag, item);
            }
        }
        // Add refreshes headers only for bags that receive a row, so this pass gives the empty
        // bags their text as well.
        for (uint32_t bag : kVnBagOrder) UpdateHeader(bag);
        FrameApplyForm(f, u"VnPlayerInventory");
        // Registered last, once the groups that the notes act on are in place.
        for (uint32_t n : kNotes) FrameRegisterBroadcast(f, n);
    }
    void OnDestroy() override {
        for (uint32_t n : kNotes) FrameUnregisterBroadcast(frame, n);
    }

    // A row's notification arrives wrapped twice: n comes from the view, its wparam points to the
    // sub-list's record, and that record's wparam points to the row's own. Each level is checked
    // before the next is read.
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        if (n->childId == VN_INV_CHILD_SELECT) {
            if (n->code == VN_BAGSEL_NOTIFY_SHOW || n->code == VN_BAGSEL_NOTIFY_HIDE)
                ShowBag(uint32_t(n->wparam), n->code == VN_BAGSEL_NOTIFY_SHOW, true);
            return;
        }
        if (n->childId != VN_INV_CHILD_LIST || n->code != CTL_FRAMELIST_NOTIFY_ITEM || !n->wparam) return;
        // The outer list passes on its sub-list's copy of the row's record.
        const auto* group = reinterpret_cast<const FrameNotifyRecord*>(n->wparam);
        if (group->code != CTL_FRAMELIST_NOTIFY_ITEM || !group->wparam) return;
        const auto* row = reinterpret_cast<const FrameNotifyRecord*>(group->wparam);
        // Only sub-list ids map back to a bag, so a notification from a header line ends here.
        const uint32_t bag = BagOfGroup(group->childId);
        if (bag == kNoBag) return;
        // The row's child id is the item id, since Add creates rows that way. Code 8 is passed to
        // the parent with that id and does not change the selection here.
        if (row->code == 7) Select(bag, row->childId);
        else if (row->code == 8) FrameNotifyParent(frame, VN_INV_NOTIFY_DOUBLE, row->childId, 0);
    }

    // Returns true when the message was dealt with, leaving the reply in result, and false for
    // messages it does not know. Notes that concern another agent still count as handled, with
    // reply 0.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        const auto* words = reinterpret_cast<const uint32_t*>(w);
        switch (rec->msg) {
        case VN_INV_MSG_ROW: {
            ASSERT_AT(w != 0, kSource, __LINE__);
            // Looks in bags 0 to 4 only, so an item with any other bag index gives no row. The
            // frame goes out through l when one is given, while the reply is just 1 or 0.
            const FrameId row = CarriedRow(uint32_t(w));
            if (l) *reinterpret_cast<FrameId*>(l) = row;
            *result = row != 0;
            return true;
        }
        case VN_INV_MSG_ENABLED: {
            // Unlike the row query, item 0 is accepted here and answers 0.
            const FrameId row = w ? CarriedRow(uint32_t(w)) : 0;
            const uint32_t on = row && FrameIsEnabled(row);
            if (l) *reinterpret_cast<uint32_t*>(l) = on;
            *result = on;
            return true;
        }
        case ITEMCLI_NOTE_SLOT_PLACED:
            // The words are {agent, item, bag}. Mine has to pass first, since it also rejects a
            // null pointer before words[2] is read.
            if (Mine(words) && CarriedBag(words[2])) Add(words[2], words[1]);
            break;
        case ITEMCLI_NOTE_EQUIP_PLACED:
            if (Mine(words)) Add(VN_BAG_EQUIPMENT, words[1]);
            break;
        case ITEMCLI_NOTE_SLOT_LEFT:
            if (Mine(words) && CarriedBag(words[2])) Remove(words[2], words[1]);
            break;
        case ITEMCLI_NOTE_EQUIP_LEFT:
            if (Mine(words)) Remove(VN_BAG_EQUIPMENT, words[1]);
            break;
        case VN_ITEM_NOTE_ITEM_CHANGED:
            if (words && words[0] && ItemCliItemExists(words[0])) {
                const uint32_t bag = ItemCliItemGetBagIndex(words[0]);
                // This note carries no agent, so finding an existing row for the item is what ties
                // it to this pane. The row is enabled once the filter accepts the item, and the
                // header follows because it depends on enabled rows.
                if (CarriedBag(bag) && Row(bag, words[0]) && !Rejected(words[0])) {
                    CtlFrameListEnableItem(Group(bag), words[0], true);
                    UpdateHeader(bag);
                }
            }
            break;
        default: return false;
        }
        *result = 0;
        return true;
    }

private:
    FrameId list = 0;

    static bool Mine(const uint32_t* words) {
        // Also requires a nonzero item, so handlers can use words[1] as a child id.
        return words && ItemCliHasControlledInventory() && words[0] == ItemCliGetInventoryAgent() && words[1];
    }
    // Inverse of VnInvGroupId for k 7. Equipment has header 0 and sub-list 7, bag 0 has 1 and 8,
    // and bag 4 has 5 and 12, so headers (0 to 5) and sub-lists (7 to 12) never share an id.
    static uint32_t BagOfGroup(uint32_t id) {
        for (uint32_t bag : kVnBagOrder)
            if (VnInvGroupId(bag, 7) == id) return bag;
        return kNoBag;
    }
    FrameId Group(uint32_t bag) const { return list ? CtlFrameListGetItem(list, VnInvGroupId(bag, 7)) : 0; }
    FrameId Header(uint32_t bag) const { return list ? CtlFrameListGetItem(list, VnInvGroupId(bag, 0)) : 0; }
    FrameId Row(uint32_t bag, uint32_t item) const {
        const FrameId g = Group(bag);
        return g && item ? CtlFrameListGetItem(g, item) : 0;
    }
    FrameId CarriedRow(uint32_t item) const {
        if (!ItemCliItemExists(item)) return 0;
        const uint32_t bag = ItemCliItemGetBagIndex(item);
        return CarriedBag(bag) ? Row(bag, item) : 0;
    }
    // The answer stays 0 without a selector, which leaves the bag hidden.
    bool Pressed(uint32_t bag) const {
        uint32_t on = 0;
        if (const FrameId s = FrameGetChild(frame, VN_INV_CHILD_SELECT))
            FrameSendMessage(s, VN_BAGSEL_MSG_PRESSED, bag, reinterpret_cast<uintptr_t>(&on));
        return on != 0;
    }
    // A bag counts as shown when its sub-list is enabled, which is the state ShowBag sets.
    bool Shown(uint32_t bag) const {
        const FrameId g = Group(bag);
        return g && FrameIsEnabled(g);
    }
    bool Rejected(uint32_t item) const { return filter && filter(item, argument) != 0; }

    // Items that no longer exist, and items of the unlisted type, get no row and no notification
    // to the parent.
    void Add(uint32_t bag, uint32_t item) {
        const FrameId g = Group(bag);
        if (!g || !ItemCliItemExists(item)) return;
        const ItemClient::ItemInfo* info = ItemCliItemGetInfo(item);
        if (info && info->type == kInfoTypeUnlisted) return;
        // The item id is the row's child id, so an existing row is taken out first to avoid two
        // rows with one id.
        if (CtlFrameListGetItem(g, item)) CtlFrameListRemoveItem(g, item);
        // A local array: the row procedure can use this pointer only while the row is being
        // created.
        const uint32_t param[1] = {item};
        CtlFrameListAddItem(g, 0, item, rowProc, reinterpret_cast<uintptr_t>(param));
        // A rejected item stays visible in the list but is disabled, which keeps it out of the
        // enabled-row searches. This has to precede the selection test below, which reads the
        // enabled state.
        if (Rejected(item)) CtlFrameListEnableItem(g, item, false);
        UpdateHeader(bag);
        if (!selectedItem && Shown(bag) && FrameIsEnabled(CtlFrameListGetItem(g, item))) Select(bag, item);
        FrameNotifyParent(frame, VN_INV_NOTIFY_ADDED, item, 0);
    }
    void Remove(uint32_t bag, uint32_t item) {
        const FrameId g = Group(bag);
        if (!g || !CtlFrameListGetItem(g, item)) return;
        // The selection moves on while the row still exists, because the search starts from that
        // row's place and Select sends it the deselect message.
        if (item == selectedItem) SelectNext();
        // SelectNext may have found nothing but the row itself.
        if (item == selectedItem) Select(kNoBag, 0);
        CtlFrameListRemoveItem(g, item);
        UpdateHeader(bag);
    }
    void UpdateHeader(uint32_t bag) {
        const FrameId h = Header(bag);
        if (!h) return;
        const TextWord* name = nullptr;
        if (bag == VN_BAG_EQUIPMENT) {
            name = TextEncodeId(VN_INV_TEXT_EQUIPMENT);
        } else {
            const uint32_t bagItem = ItemCliHasControlledInventory() ? ItemCliBagGetItem(bag) : 0;
            // A bag slot without a bag item has no name to show, so the header text is left as it
            // is.
            if (!bagItem || !ItemCliItemExists(bagItem)) return;
            name = ItemCliItemGetDescription(bagItem, kNameFlags, 0);
        }
        if (!name) return;
        FrameId first = 0;
        const FrameId g = Group(bag);
        // Only enabled rows count. A bag with three rows that are all rejected by the filter gets
        // the same no-rows text as an empty one.
        if (g) CtlFrameListEnumEnabledItem(g, CTL_FRAMELIST_ENUM_FIRST, 0, &first, nullptr);
        CtlTextSetText(h, first ? name : TextEncodeIdArgs(VN_INV_TEXT_NO_ROWS, TEXT_PARAM_SEG1, name, TEXT_PARAM_END));
    }
    // Header and sub-list change together. With follow, showing a bag fills an empty selection,
    // and hiding the selected bag moves the selection elsewhere.
    void ShowBag(uint32_t bag, bool on, bool follow) {
        if (!list) return;
        CtlFrameListEnableItem(list, VnInvGroupId(bag, 0), on);
        CtlFrameListEnableItem(list, VnInvGroupId(bag, 7), on);
        if (!follow) return;
        if (on) {
            UpdateHeader(bag);
            if (!selectedItem) SelectNext();
        } else if (selectedItem && selectedBag == bag) {
            // The sub-list is already disabled at this point, so Find skips this bag and the
            // search lands in another one.
            SelectNext();
            if (selectedBag == bag) Select(kNoBag, 0);
        }
    }
    void Select(uint32_t bag, uint32_t item) {
        // Choosing the same row again, or clearing when nothing is selected, sends no messages.
        // For item 0 the bag is not compared.
        if (item == selectedItem && (item == 0 || bag == selectedBag)) return;
        // Must run before the fields are overwritten, since the old row is found through them.
        if (const FrameId old = Row(selectedBag, selectedItem)) FrameSendMessage(old, VN_ITEM_MSG_DESELECT, 0, 0);
        selectedItem = item;
        if (item) {
            selectedBag = bag;
            if (const FrameId row = Row(bag, item)) FrameSendMessage(row, VN_ITEM_MSG_SELECT, 0, 0);
            // The parent receives the address of the member, so a pointer it kept would show later
            // selections, not this one.
            FrameNotifyParent(frame, VN_INV_NOTIFY_SELECT, reinterpret_cast<uintptr_t>(&selectedItem), 0);
        } else {
            selectedBag = kNoBag;
            FrameNotifyParent(frame, VN_INV_NOTIFY_SELECT, 0, 0);
        }
    }
    // An enabled row of a shown bag, after (or before) `after` in that bag,
    // or the first (last) of the bag when `after` is 0.
    FrameId Find(uint32_t bag, uint32_t after, bool forward, uint32_t* item) const {
        const FrameId g = Group(bag);
        // A hidden or missing bag returns 0 without writing to item.
        if (!g || !Shown(bag)) return 0;
        FrameId row = 0;
        const uint32_t kind = after ? (forward ? CTL_FRAMELIST_ENUM_NEXT : CTL_FRAMELIST_ENUM_PREV)
                                    : (forward ? CTL_FRAMELIST_ENUM_FIRST : CTL_FRAMELIST_ENUM_LAST);
        CtlFrameListEnumEnabledItem(g, kind, after, &row, item);
        return row;
    }
    // Moves the selection because its row goes away or its bag is hidden.
    void SelectNext() {
        // Looks forward first, then backward. With enabled rows A, B, C in a bag, losing B selects
        // C. Losing C selects the first enabled row of the next shown bag that has one, and
        // failing that B.
        const bool had = selectedItem != 0;
        const uint32_t start = had ? selectedBag : VN_BAG_EQUIPMENT;
        uint32_t item = 0;
        uint32_t bag = start;
        uint32_t after = had ? selectedItem : 0;
        for (uint32_t i = 0; i < VN_BAG_COUNT; ++i) {
            if (Find(bag, after, true, &item) && item != selectedItem) return Select(bag, item);
            bag = VnInvBagNext(bag);
            // Only the starting bag is searched from the old row, later bags from their first row.
            after = 0;
            if (bag == VN_BAG_EQUIPMENT) break;  // the forward walk stops where the order wraps
        }
        // With no selection the forward walk began at equipment, where the order starts, so a
        // backward walk would find nothing new.
        if (!had) return;
        bag = start;
        after = selectedItem;
        // Each earlier bag is searched from its last enabled row. The count bounds the walk, which
        // has no stop at the wrap.
        for (uint32_t i = 0; i < VN_BAG_COUNT; ++i) {
            if (Find(bag, after, false, &item) && item != selectedItem) return Select(bag, item);
            bag = VnInvBagPrev(bag);
            after = 0;
        }
        // No other enabled row is left in a shown bag, so the selection is cleared and the parent
        // is told with 0.
        Select(kNoBag, 0);
    }
};

}  // namespace

uint32_t VnPlayerInventoryProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return UiCtlInstance<CVnPlayerInventory>::Proc(rec, w, l);
}
