// The item unlock page, its groups and rows (see VnUnlockItem.h).
#include "Ui/Game/Vendor/VnUnlockItem.h"

#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/State/AcctCli.h"
#include "Client/State/CharCliDialog.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderChNames.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlGroupHeader.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmTip.h"
#include "Ui/Game/Vendor/VnFrame.h"
#include "Ui/Game/Vendor/VnItem.h"
#include "Ui/Game/Vendor/VnRewardPoints.h"
#include "Ui/Game/Vendor/VnService.h"
#include "Ui/Game/Vendor/VnUnlock.h"

// Runs the item unlock page as three nested levels of frame procedures: the page, its groups in an
// outer list, and each group's own list of item rows. Item ids come in by broadcast, go through
// AddToOffer into a group made on demand, and become child ids of that group's list. Selections
// travel back up as notifications wrapped in list notifications, until the page shows the item in
// its detail row and price display. An accepted Unlock request sets the page's pending flag, which
// hides the Unlock button until a done or failed note for kind 15 clears it.
const uint32_t kVnUnlockItemTypes[12] = {0, 27, 2, 15, 5, 26, 32, 35, 36, 12, 22, 40};

namespace {

constexpr const char* kSource = "VnUnlockItem";

enum : uint32_t {
    kNoteStat = 0x10000066u,  // wParam the stat index
    // Compared with an item's own type; the item type that an upgrade fits is a separate value,
    // read with ItemCliUpgradeGetItemType.
    kItemTypeUpgrade = 8,
    // The last profession with a group of its own. Group id 11 is taken by the weapon upgrades, so
    // a higher profession must never be used as a group id.
    kProfessionLast = 10,
    kBorderedStyle = 0x1100,
    kBalanceStyle = 0x2100,
    // Contains the 0x1000 bit that makes a row the detail row; kChildStyle, used for the rows in
    // the lists, lacks it.
    kDetailStyle = 0x1100,
    kViewStyle = 0x20100,
    kGroupListStyle = 0x18000,
    kGroupStyle = 0x300,
    kInfoStyle = 0x100,
    // kRadioStyle plus the bit 0x80000, given only to the button that is created first.
    kFirstRadioStyle = 0xC0000,
    kRadioStyle = 0x40000,
    kTagStyle = 0x88000,
    kChildStyle = 0x300,
    kTipFlags = 95,
};
constexpr float kMinRest = 60;  // the offer keeps at least this height
constexpr uint32_t kNameColour = 0xFFF0F0F0u;
// GmSubscribe takes this same array on create and on destroy, so both ends stay matched. A note
// added here also needs a case in VnUnlockItemProc.
const uint32_t kNotes[] = {ACCTCLI_NOTE_FEATURE, kNoteStat, VN_NOTE_REQUEST_FAILED, VN_NOTE_ITEM_OFFER,
                           VN_NOTE_REQUEST_DONE, VN_NOTE_ITEM_REPLACED};

// An item the item client has described whole; the offer's ids come from
// the server, and the item client's queries of other ids are fatal.
bool Known(uint32_t item) {
    // Item 0 is answered here without asking the item client. An item that is found but not yet
    // complete counts as unknown too.
    const ItemClient::CItem* it = item ? ItemCliFindItem(item) : nullptr;
    return it && (it->clientFlags & ITEMCLI_CF_COMPLETE);
}
// True only for a known item with a nonzero unlock id. The Known test has to come first, because
// the id query is one of those that are fatal for other ids.
bool Locked(uint32_t item) { return Known(item) && ItemCliItemGetUnlockId(item) != 0; }

// ---------------------------------------------------------------- rows

class CUnlockRow : public CVnItem {
public:
    using CVnItem::CVnItem;
    void AdjustTextFlags(uint8_t* flags) override {
        // Clears the lowest bit for an item with nothing left to unlock and leaves the other seven
        // as they were; an unknown item keeps its flags.
        if (Known(item) && ItemCliItemGetUnlockId(item) == 0) *flags &= ~1u;
    }
    // Picks one of four forms from two questions, detail row or list row and locked or not, and
    // applies it before the base class refreshes the row.
    void Refresh(bool firstTime) override {
        const bool detail = FrameTestStyle(frame, VN_ITEM_STYLE_DETAIL);
        const bool locked = Locked(item);
        FrameApplyForm(frame, locked ? (detail ? u"VnUnlockItem-Item-Detail" : u"VnUnlockItem-Item")
                                     : (detail ? u"VnUnlockItem-Item-Unlocked-Detail" : u"VnUnlockItem-Item-Unlocked"));
        // Item 0, with which the detail row is created, counts as not locked, so it is tested
        // separately to keep the tag off an empty row.
        if (const FrameId tag = FrameGetChild(frame, VN_UNLOCK_ITEM_CHILD_TAG)) FrameEnable(tag, item && !locked);
        CVnItem::Refresh(firstTime);
    }
    void SetTooltip() override {
        const GmTipItemParams tip{item, kTipFlags};
        FrameSetTooltip(frame, 0, GmTipItemProc, &tip, sizeof tip);
    }
};

// ---------------------------------------------------------------- groups

struct Group {
    FrameId frame = 0;
};

FrameId GroupList(FrameId group) { return FrameGetChild(group, VN_GROUP_CHILD_LIST); }

uint32_t SelectedItem(FrameId group) {
    // Starts out as no selection, so a group without a list answers 0, as does a list with nothing
    // selected.
    CtlFrameListSelection sel{0, 0};
    if (const FrameId list = GroupList(group))
        FrameSendMessage(list, CTL_FRAMELIST_MSG_SEL_GET, 0, reinterpret_cast<uintptr_t>(&sel));
    return sel.hasSelection ? sel.childId : 0;
}

// The item id serves as the row's child id as well, which is how rows are later found, moved and
// removed. An id can therefore stand only once in a list, and callers check for it first.
void AddRow(FrameId list, uint32_t item) {
    // Lives only until AddRow returns, so the row has to read the id while it is being created and
    // must not keep the pointer.
    const uint32_t record[1] = {item};
    const CtlFrameListItemRec r{kChildStyle, item, VnUnlockItemRowProc, reinterpret_cast<uintptr_t>(record)};
    FrameSendMessage(list, CTL_FRAMELIST_MSG_ADD, reinterpret_cast<uintptr_t>(&r), 0);
}

void Expand(FrameId group, bool open) {
    // GroupLayout and GroupMeasure both skip a disabled list, so this one switch folds the group
    // down to its header. The layout must be invalidated afterwards, or the old height stays.
    if (const FrameId list = GroupList(group)) FrameEnable(list, open);
    FrameInvalidateLayout(group);
}

// Puts the new item in the old one's place. With rows 10, 20, 30 and 20 replaced by 25, the
// neighbours are 10 and 30; 20 is removed, 25 is added and then moved after 10, giving 10, 25, 30.
// Replacing 10 finds no previous row, so the new one goes before 20.
void ReplaceItem(const Group* g, uint32_t old, uint32_t fresh) {
    const FrameId list = GroupList(g->frame);
    // Every group receives the broadcast, and only one that lists the old item goes on.
    if (!list || !FrameGetChild(list, old)) return;
    // The selection and both neighbours are read before the removal, since the old row is the
    // reference point for all three.
    const bool selected = SelectedItem(g->frame) == old;
    uint32_t prev = 0, next = 0;
    CtlFrameListEnumRec e{CTL_FRAMELIST_ENUM_PREV, old, nullptr, &prev};
    FrameSendMessage(list, CTL_FRAMELIST_MSG_ENUM, reinterpret_cast<uintptr_t>(&e), 0);
    e = {CTL_FRAMELIST_ENUM_NEXT, old, nullptr, &next};
    FrameSendMessage(list, CTL_FRAMELIST_MSG_ENUM, reinterpret_cast<uintptr_t>(&e), 0);
    FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE, old, 0);
    // With no new item, or one that already has a row here, the replacement amounts to a removal.
    if (!fresh || FrameGetChild(list, fresh)) return;
    AddRow(list, fresh);
    // The end is the fallback for a list in which the old row stood alone.
    CtlFrameListMoveRec m{fresh, CTL_FRAMELIST_MOVE_END, 0};
    if (prev) m = {fresh, CTL_FRAMELIST_MOVE_AFTER, prev};
    else if (next) m = {fresh, CTL_FRAMELIST_MOVE_BEFORE, next};
    FrameSendMessage(list, CTL_FRAMELIST_MSG_MOVE, reinterpret_cast<uintptr_t>(&m), 0);
    if (selected) FrameSendMessage(list, CTL_FRAMELIST_MSG_SEL_SET, fresh, 0);
}

void GroupListNotify(const Group* g, const FrameNotifyRecord* n) {
    if (n->code == CTL_FRAMELIST_NOTIFY_ITEM) {
        // The list wraps a row's own notification in its wParam, so the row's code has to be read
        // from the inner record.
        const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->wparam);
        if (inner && inner->code == 8) FrameNotifyParent(g->frame, VN_GROUP_NOTIFY_DOUBLE_CLICK, 0, 0);
    } else if (n->code == CTL_FRAMELIST_NOTIFY_UNSELECTED) {
        FrameNotifyParent(g->frame, VN_GROUP_NOTIFY_CLEARED, 0, 0);
    } else if (n->code == CTL_FRAMELIST_NOTIFY_SELECTED) {
        // Sent before the item is shown: ShowItem ends in Refresh, which finds the chosen item
        // through the outer list's selected group, so that group should be selected by then.
        FrameNotifyParent(g->frame, VN_GROUP_NOTIFY_SELECT_ME, 0, 0);
        FrameNotifyParent(g->frame, VN_GROUP_NOTIFY_SHOW, n->wparam, 0);
    }
}

void GroupLayout(const Group* g, const FrameClientInfo* info) {
    if (!info) return;
    FrameRect r{0, 0, info->width, info->height};
    // The header takes its strip from the top of r first, and the list then fills what remains;
    // the other order would leave the header no room.
    if (const FrameId header = FrameGetChild(g->frame, VN_GROUP_CHILD_HEADER))
        FramePlace(header, VN_PLACE_TOP_EDGE, &r, nullptr);
    if (const FrameId list = GroupList(g->frame); list && FrameIsEnabled(list))
        FramePlace(list, VN_PLACE_FILL, &r, nullptr);
}

// Must agree with GroupLayout: widths take the maximum and heights add up. A header 20 high over a
// list 100 high asks for 120, and for 20 once the list is disabled.
void GroupMeasure(const Group* g, FrameSizeQuery* q) {
    float w = 0, h = 0;
    for (uint32_t id : {uint32_t(VN_GROUP_CHILD_HEADER), uint32_t(VN_GROUP_CHILD_LIST)}) {
        const FrameId c = FrameGetChild(g->frame, id);
        if (!c || (id == VN_GROUP_CHILD_LIST && !FrameIsEnabled(c))) continue;
        const FrameSize s = FrameMeasure(c, {q->availWidth, q->availHeight});
        w = std::max(w, s.width);
        h += s.height;
    }
    q->answer[0] = w, q->answer[1] = h;
}

// ---------------------------------------------------------------- the page

struct UnlockItem {
    FrameId frame = 0;
    // True from an accepted request until its done or failed note. It hides the Unlock button and
    // is asserted false when a new request starts.
    bool    pending = false;
};

FrameId Child(const UnlockItem* t, uint32_t id) { return FrameGetChild(t->frame, id); }
FrameId Groups(const UnlockItem* t) {
    // The groups are children of the view's content frame, not of the view itself, so everything
    // that adds or clears groups goes through here.
    const FrameId view = Child(t, VN_UNLOCK_ITEM_CHILD_GROUPS);
    return view ? CtlViewGetContent(view) : 0;
}

// The chosen item: the selected group's selected item, 0 for none.
uint32_t Chosen(const UnlockItem* t) {
    const FrameId groups = Groups(t);
    if (!groups) return 0;
    CtlFrameListSelection sel{0, 0};
    FrameSendMessage(groups, CTL_FRAMELIST_MSG_SEL_GET, 0, reinterpret_cast<uintptr_t>(&sel));
    const FrameId group = sel.hasSelection ? FrameGetChild(groups, sel.childId) : 0;
    // Each group keeps a selection of its own, so only the selected group is asked; a selection
    // left in another group does not count.
    return group ? FrameSendMessage(group, VN_GROUP_MSG_GET_SELECTED, 0, 0) : 0;
}

// Decides whether the Unlock button shows: no request pending, a chosen item that is still locked,
// and a price display that answers 1 for affordable. As it asks the price display,
// VnUnlockConsider has to run before it, as in Reset and ShowItem.
void Refresh(const UnlockItem* t) {
    const FrameId price = Child(t, VN_UNLOCK_ITEM_CHILD_PRICE);
    const bool affordable = price && FrameSendMessage(price, VN_POINTS_MSG_CAN_AFFORD, 0, 0) == 1;
    const bool show = !t->pending && Locked(Chosen(t)) && affordable;
    if (const FrameId unlock = Child(t, VN_UNLOCK_CHILD_UNLOCK)) FrameShow(unlock, show);
}

// Returns the page to having no item considered: the price is disabled and the detail row is
// cleared and disabled. The rows of the offer are left alone.
void Reset(const UnlockItem* t) {
    VnUnlockConsider(t->frame, VN_UNLOCK_ITEM_CHILD_PRICE, VN_UNLOCK_KIND_NONE, 0);
    if (const FrameId detail = Child(t, VN_UNLOCK_ITEM_CHILD_DETAIL)) {
        FrameSendMessage(detail, VN_ITEM_MSG_CLEAR, 0, 0);
        FrameEnable(detail, false);
    }
    Refresh(t);
}

void ShowItem(const UnlockItem* t, uint32_t item) {
    // An item with nothing to unlock still gets its detail row, but its price is switched off. The
    // unlock id is handed over as the price.
    if (Locked(item)) VnUnlockConsider(t->frame, VN_UNLOCK_ITEM_CHILD_PRICE, VnUnlockItemKind(item),
                                       ItemCliItemGetUnlockId(item));
    else VnUnlockConsider(t->frame, VN_UNLOCK_ITEM_CHILD_PRICE, VN_UNLOCK_KIND_NONE, 0);
    if (const FrameId detail = Child(t, VN_UNLOCK_ITEM_CHILD_DETAIL)) {
        const uint32_t record[1] = {item};
        FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, reinterpret_cast<uintptr_t>(record), 0);
        FrameEnable(detail, true);
    }
    // The detail row has just been enabled, so the space below the offer must be shared out again;
    // Layout may disable it once more if the offer gets too little height.
    FrameInvalidateLayout(t->frame);
    Refresh(t);
}

void AddToOffer(const UnlockItem* t, uint32_t item) {
    const FrameId groups = Groups(t);
    if (!groups) return;
    // The offer comes from the server: an item the item client does not
    // know, or one that is no upgrade, cannot be shown or unlocked here.
    if (!Known(item) || ItemCliItemGetInfo(item)->type != kItemTypeUpgrade) {
        LogMsgA(LOG_LEVEL_ERROR, "VnUnlockItem: offered item %u is not a known upgrade; not listed", item);
        return;
    }
    // Weapon upgrades have a group of their own, whatever their profession;
    // its child id is its parameter, so that it never takes in the
    // upgrades of profession 0 (or they it).
    uint32_t id = VN_UNLOCK_ITEM_GROUP_WEAPONS, param = VN_UNLOCK_ITEM_GROUP_WEAPONS;
    if (ItemCliUpgradeGetItemType(item) == 0) {
        uint32_t p = ItemCliItemGetProfession(item);
        // Without this, profession 11 would land in the weapon group, whose id is also 11. An
        // armor upgrade of profession 4 goes to group 4, and one of profession 11 to group 0.
        if (p > kProfessionLast) p = 0;  // no profession (11) and anything the table lacks
        id = param = p;
    }
    FrameId group = FrameGetChild(groups, id);
    // Groups are made when their first item arrives, so a profession with nothing on offer has no
    // empty header.
    if (!group) {
        const CtlFrameListItemRec r{kGroupStyle, id, VnUnlockItemGroupProc, param};
        FrameSendMessage(groups, CTL_FRAMELIST_MSG_ADD, reinterpret_cast<uintptr_t>(&r), 0);
        group = FrameGetChild(groups, id);
    }
    if (group) FrameSendMessage(group, VN_GROUP_MSG_ADD, item, 0);
}

// The payload of VN_NOTE_ITEM_OFFER, read in place from the note's wParam, so the order of the
// fields must match what is broadcast.
struct ItemOffer {
    uint32_t        kind, count;
    const uint32_t* items;
};

// Replaces the whole offer rather than adding to it. A null list or a count of 0 leaves the page
// empty, and an id sent twice gets one row, because the group ignores an item it already lists.
void Offer(const UnlockItem* t, const ItemOffer* o) {
    if (const FrameId groups = Groups(t)) FrameSendMessage(groups, CTL_FRAMELIST_MSG_CLEAR, 0, 0);
    for (uint32_t i = 0; o->items && i < o->count; ++i) AddToOffer(t, o->items[i]);
    Refresh(t);
}

void TypeClicked(const UnlockItem* t, FrameId button) {
    const uint32_t type = FrameSendMessage(button, VN_ICON_MSG_GET, 0, 0);
    // The old rows go at once and the new ones come later with VN_NOTE_ITEM_OFFER, so nothing of
    // the previous type can be chosen in between.
    if (const FrameId groups = Groups(t)) FrameSendMessage(groups, CTL_FRAMELIST_MSG_CLEAR, 0, 0);
    Reset(t);
    // The mask keeps the type out of the top byte, which marks the answer as an item offer
    // request. Type 27 (0x1B) gives 0x0F00001B.
    if (!CharCliSendDialogAnswer((type & 0xFFFFFF) | VN_UNLOCK_ITEM_ANSWER))
        LogMsgA(LOG_LEVEL_NOTICE, "VnUnlockItem: the offer of item type %u not asked for: the character cannot act",
                type);
}

void Unlock(UnlockItem* t) {
    // The caller must have an item chosen and no request under way; Refresh keeps the button
    // hidden otherwise.
    ASSERT_AT(!t->pending, kSource, __LINE__);
    const uint32_t item = Chosen(t);
    ASSERT_AT(item != 0, kSource, __LINE__);
    const uint32_t one = 1;
    // A character that cannot act sends nothing, and the page stays usable.
    if (!CharCliSendMerchantTransaction(VN_KIND_UNLOCK_ITEM, 0, 0, nullptr, nullptr, 0, 1, &item, &one)) {
        LogMsgA(LOG_LEVEL_NOTICE, "VnUnlockItem: item %u not unlocked: the character cannot act", item);
        return;
    }
    // Set only once the request has gone out. Set before a send that fails, it would wait for an
    // answer that never comes, and the button would stay hidden.
    t->pending = true;
    Refresh(t);
}

void GroupsNotify(UnlockItem* t, const FrameNotifyRecord* n) {
    // Only notifications passed on from a group matter here. The outer list wraps them just as the
    // inner list wraps those of its rows, so the group's code is again in the inner record.
    if (n->code != CTL_FRAMELIST_NOTIFY_ITEM || !n->wparam) return;
    const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->wparam);
    if (inner->code == VN_GROUP_NOTIFY_SHOW) ShowItem(t, uint32_t(inner->wparam));
    else if (inner->code == VN_GROUP_NOTIFY_DOUBLE_CLICK) {
        // A double click works through the Unlock button rather than calling Unlock directly, so
        // both ways of unlocking share one path.
        if (const FrameId unlock = Child(t, VN_UNLOCK_CHILD_UNLOCK)) FrameSendMessage(unlock, CTL_BTN_ACTIVATE, 0, 0);
    } else if (inner->code == VN_GROUP_NOTIFY_CLEARED) Reset(t);
}

void Build(UnlockItem* t) {
    const FrameId f = t->frame;
    FrameCreate(f, kBorderedStyle, VN_UNLOCK_CHILD_SUMMARY, VnAccountFeaturesSummaryProc, 0, nullptr);
    VnUnlockButtons(f, VN_UNLOCK_ITEM_TEXT_UNLOCK);
    // Item 0 makes an empty detail row; ShowItem gives it an item later.
    const uint32_t none[1] = {0};
    FrameCreate(f, kDetailStyle, VN_UNLOCK_ITEM_CHILD_DETAIL, VnUnlockItemRowProc, reinterpret_cast<uintptr_t>(none),
                nullptr);
    const CtlViewContent content{kGroupListStyle, CtlSelFrameListProc, 0};
    FrameCreate(f, kViewStyle, VN_UNLOCK_ITEM_CHILD_GROUPS, UiCtlViewSkinProc, reinterpret_cast<uintptr_t>(&content),
                nullptr);
    FrameCreate(f, kBalanceStyle, VN_UNLOCK_ITEM_CHILD_BALANCE, VnRewardPointsProc, 0, nullptr);
    // Disabled until an item is considered, unlike the balance, which uses the same procedure with
    // another style.
    if (const FrameId price = FrameCreate(f, kBorderedStyle, VN_UNLOCK_ITEM_CHILD_PRICE, VnRewardPointsProc, 0, nullptr))
        FrameEnable(price, false);
    if (const FrameId info = FrameCreate(f, kInfoStyle, VN_UNLOCK_ITEM_CHILD_INFO, CtlTextMlProc, 0, nullptr))
        CtlTextMlSetText(info, TextEncodeId(VN_UNLOCK_ITEM_TEXT_INFO));
    // From the last child down, so that the first created leads the group.
    for (uint32_t i = VN_UNLOCK_ITEM_TYPES; i-- > 0;) {
        const uint32_t style = i == VN_UNLOCK_ITEM_TYPES - 1 ? kFirstRadioStyle : kRadioStyle;
        if (const FrameId b =
                FrameCreate(f, style, VN_UNLOCK_ITEM_CHILD_FIRST_TYPE + i, VnUnlockTypeButtonProc, 0, nullptr))
            FrameSendMessage(b, VN_ICON_MSG_SET, kVnUnlockItemTypes[i], 0);
    }
    if (const FrameId first = Child(t, VN_UNLOCK_ITEM_CHILD_FIRST_TYPE)) FrameSendMessage(first, CTL_BTN_SET_CHECKED, 1, 0);
    // Comes last because it reaches for the price, the detail row and the Unlock button, which
    // must all exist by now.
    Reset(t);
}

// Runs again whenever the layout is invalidated, so it decides afresh each time what fits below
// the offer.
void Layout(const UnlockItem* t, const FrameClientInfo* info) {
    if (!info || info->width <= 0 || info->height <= 0) return;
    FrameRect r{0, 0, info->width, info->height};
    VnUnlockLayoutFrame(t->frame, {VN_UNLOCK_ITEM_CHILD_INFO, VN_UNLOCK_ITEM_CHILD_BALANCE,
                                   VN_UNLOCK_ITEM_CHILD_FIRST_TYPE, VN_UNLOCK_ITEM_TYPES, 4,
                                   VN_UNLOCK_ITEM_CHILD_PRICE},
                        &r);
    const FrameId summary = Child(t, VN_UNLOCK_CHILD_SUMMARY), detail = Child(t, VN_UNLOCK_ITEM_CHILD_DETAIL);
    // The summary is left out when it reports itself empty, so that it takes no height from the
    // offer.
    const bool hasSummary = summary && FrameSendMessage(summary, VN_SUMMARY_MSG_IS_EMPTY, 0, 0) == 0;
    // The summary and the detail go across the bottom, below the offer; the
    // offer keeps at least 60 units, dropping the summary, then the detail.
    const auto place = [&](bool withSummary, bool withDetail) {
        // Each attempt works on its own copy of r, so a failed one leaves no trace and the next
        // starts from the full height.
        FrameRect rest = r;
        if (withSummary) FramePlace(summary, VN_PLACE_BOTTOM_ACROSS, &rest, nullptr);
        if (withDetail) FramePlace(detail, VN_PLACE_BOTTOM_ACROSS, &rest, nullptr);
        FrameRectTrim(VN_TRIM_BOTTOM, &rest, 8);
        return rest;
    };
    bool withSummary = hasSummary, withDetail = detail != 0;
    FrameRect rest = place(withSummary, withDetail);
    // Heights are top minus bottom. With 200 units left, a summary of 100 and a detail row of 60
    // leave 200 - 100 - 60 - 8 = 32, which is under 60; without the summary 132 remain and the
    // detail row stays.
    if (rest.top - rest.bottom < kMinRest && withSummary) {
        withSummary = false;
        rest = place(false, withDetail);
    }
    if (rest.top - rest.bottom < kMinRest && withDetail) {
        withDetail = false;
        rest = place(false, false);
    }
    // The summary is switched both ways and so returns when there is room. The detail row is only
    // ever switched off here; ShowItem switches it on.
    if (summary) FrameEnable(summary, withSummary);
    if (detail && !withDetail) FrameEnable(detail, false);
    r = rest;
    if (const FrameId groups = Child(t, VN_UNLOCK_ITEM_CHILD_GROUPS)) FramePlace(groups, VN_PLACE_FILL, &r, nullptr);
}

const uint32_t* Words(uintptr_t w) { return reinterpret_cast<const uint32_t*>(w); }

}  // namespace

// Tests Known before anything else, as the later queries need a described item. Item type 0 pays
// as armor and the listed types as upgrades; these include 24, 37, 38, 39 and 41, which have no
// button on the page.
uint32_t VnUnlockItemKind(uint32_t item) {
    if (!Known(item) || ItemCliItemGetInfo(item)->type != kItemTypeUpgrade) return VN_UNLOCK_KIND_NONE;
    const uint32_t type = ItemCliUpgradeGetItemType(item);
    if (type == 0) return VN_UNLOCK_KIND_ARMOR;
    switch (type) {
    case 2: case 5: case 12: case 15: case 22: case 24: case 26: case 27: case 32:
    case 35: case 36: case 37: case 38: case 39: case 40: case 41: return VN_UNLOCK_KIND_UPGRADE;
    default:
        LogMsgA(LOG_LEVEL_ERROR, "VnUnlockItem: upgrade %u fits item type %u, which no unlock pays for", item, type);
        return VN_UNLOCK_KIND_NONE;
    }
}

uint32_t VnUnlockItemRowProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    if (rec->msg == FRAME_MSG_CREATE) {
        // Handed to VnItemRegister at once; later messages find it again by frame through
        // VnItemFind.
        auto* r = new CUnlockRow(rec->frame);
        VnItemRegister(r);
        // Made before VnItemCreate so that the row's Refresh can find it, and disabled until
        // Refresh decides that the item is unlocked.
        if (const FrameId tag = FrameCreate(rec->frame, kTagStyle, VN_UNLOCK_ITEM_CHILD_TAG, CtlTextProc, 0, u"TxtTag")) {
            CtlTextSetText(tag, TextEncodeId(VN_UNLOCK_ITEM_TEXT_TAG));
            FrameEnable(tag, false);
        }
        VnItemCreate(r, reinterpret_cast<const uint32_t*>(w));
        // Looked up only after VnItemCreate has set up the row, and skipped if the row has no name
        // child.
        if (const FrameId name = FrameGetChild(rec->frame, VN_ITEM_CHILD_NAME))
            FrameSendMessage(name, CTL_TEXTML_SET_TEXT_COLOUR, reinterpret_cast<uintptr_t>(&kNameColour), 0);
        return FrameCallNext(rec, w, l);
    }
    CVnItem* r = VnItemFind(rec->frame);
    if (!r) return FrameCallNext(rec, w, l);
    return VnItemDispatch(r, rec, w, l);
}

uint32_t VnUnlockItemGroupProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Group* g = GmLive<Group>::Find(rec->frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT_AT(!g, kSource, __LINE__);
        g = GmLive<Group>::Add(new Group{rec->frame});
        // The group's parameter is the number itself, whereas a row's is a pointer to the item id.
        const uint32_t p = uint32_t(w);
        CtlFrameList(rec->frame, kChildStyle, VN_GROUP_CHILD_LIST, true);
        bool open = true;
        if (p != VN_UNLOCK_ITEM_GROUP_WEAPONS) {
            const uint32_t nameId = p == 0 ? VN_UNLOCK_ITEM_TEXT_COMMON : ConstCharGetProfessionNameId(p);
            FrameCreate(rec->frame, kChildStyle, VN_GROUP_CHILD_HEADER, UiCtlGroupHeaderProc,
                        reinterpret_cast<uintptr_t>(TextEncodeId(nameId)), nullptr);
            // The common group and that of the character's primary profession start open, the
            // others folded. The header is told separately, as its own state does not follow the
            // list's.
            open = p == 0 || p == CharCliCharacterGetPrimaryProfession(CharCliGetControlledAgent());
            if (const FrameId header = FrameGetChild(rec->frame, VN_GROUP_CHILD_HEADER))
                FrameSendMessage(header, UI_GROUP_HEADER_SET_OPEN, open, 0);
        }
        Expand(rec->frame, open);
        FrameRegisterBroadcast(rec->frame, VN_NOTE_ITEM_REPLACED);
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_DESTROY:
        if (g) {
            FrameUnregisterBroadcast(rec->frame, VN_NOTE_ITEM_REPLACED);
            GmLive<Group>::Remove(g);
        }
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CLIENT_RECT:
        if (g) GroupLayout(g, reinterpret_cast<const FrameClientInfo*>(w));
        return 0;
    case FRAME_MSG_SIZE_QUERY:
        if (g && w) GroupMeasure(g, reinterpret_cast<FrameSizeQuery*>(w));
        return 0;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!g || !n) return 0;
        if (n->childId == VN_GROUP_CHILD_HEADER && n->code == UI_GROUP_HEADER_TOGGLED) Expand(g->frame, n->wparam == 1);
        else if (n->childId == VN_GROUP_CHILD_LIST) GroupListNotify(g, n);
        return 0;
    }
    case VN_GROUP_MSG_CLEAR:
        if (const FrameId list = GroupList(rec->frame)) FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, 0, 0);
        return 0;
    case VN_GROUP_MSG_ADD:
        // Ignores an item that already has a row, which keeps child ids unique within the list.
        if (const FrameId list = GroupList(rec->frame); list && !FrameGetChild(list, uint32_t(w))) AddRow(list, uint32_t(w));
        return 0;
    case VN_GROUP_MSG_GET_SELECTED: return SelectedItem(rec->frame);
    case VN_NOTE_ITEM_REPLACED:
        // The record is {kind, old item, new item}; the kind is checked first because the note may
        // concern another vendor page.
        if (g && w && Words(w)[0] == VN_KIND_UNLOCK_ITEM) ReplaceItem(g, Words(w)[1], Words(w)[2]);
        return 0;
    default: return FrameCallNext(rec, w, l);
    }
}

uint32_t VnUnlockItemProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    UnlockItem* t = GmLive<UnlockItem>::Find(rec->frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT_AT(!t, kSource, __LINE__);
        const auto* r = reinterpret_cast<const VendorRecord*>(w);
        // The page handles kind 15 alone, so a record of another kind, or none, stops here before
        // any child is built.
        ASSERT_AT(r && r->kind == VN_KIND_UNLOCK_ITEM, kSource, __LINE__);
        t = GmLive<UnlockItem>::Add(new UnlockItem{rec->frame});
        Build(t);
        GmSubscribe(rec->frame, kNotes, true);
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_DESTROY:
        if (t) {
            GmSubscribe(rec->frame, kNotes, false);
            GmLive<UnlockItem>::Remove(t);
        }
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CLIENT_RECT:
        if (t) Layout(t, reinterpret_cast<const FrameClientInfo*>(w));
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!t || !n) return 0;
        if (n->childId == VN_UNLOCK_CHILD_CANCEL && n->code == FRAME_NOTIFY_FIRST_USER) VnNotifyClose(t->frame);
        else if (n->childId == VN_UNLOCK_CHILD_UNLOCK && n->code == FRAME_NOTIFY_FIRST_USER) Unlock(t);
        else if (n->childId == VN_UNLOCK_ITEM_CHILD_GROUPS) GroupsNotify(t, n);
        else if (n->childId >= VN_UNLOCK_ITEM_CHILD_FIRST_TYPE &&
                 n->childId < uint32_t(VN_UNLOCK_ITEM_CHILD_FIRST_TYPE) + VN_UNLOCK_ITEM_TYPES && n->code == 7)
            TypeClicked(t, n->frame);
        return 0;
    }
    case ACCTCLI_NOTE_FEATURE:
        // The summary may have become empty or stopped being so, which Layout asks about when it
        // next runs.
        if (t) FrameInvalidateLayout(t->frame);
        return 0;
    case kNoteStat:
        // Reward points decide whether the chosen item is affordable, so the Unlock button may
        // have to appear or go; other stats have no bearing on it.
        if (t && w == VN_STAT_REWARD_POINTS) Refresh(t);
        return 0;
    case VN_NOTE_REQUEST_FAILED:
        // Without a pending request the note is ignored, so the page shows no error for something
        // it did not ask for. The second word of the record is the error passed on for display.
        if (t && w && Words(w)[0] == VN_KIND_UNLOCK_ITEM && t->pending) {
            t->pending = false;
            Refresh(t);
            VnShowError(t->frame, VN_UNLOCK_CHILD_ERROR, VN_KIND_UNLOCK_ITEM, Words(w)[1]);
        }
        return 0;
    case VN_NOTE_REQUEST_DONE:
        // Clears the flag before Refresh, which would otherwise keep the button hidden. The
        // offer's rows are not touched here; a changed item arrives with VN_NOTE_ITEM_REPLACED.
        if (t && w && Words(w)[0] == VN_KIND_UNLOCK_ITEM && t->pending) {
            t->pending = false;
            Refresh(t);
            VnPlaySound(VN_SOUND_BUY_DONE);
        }
        return 0;
    case VN_NOTE_ITEM_OFFER:
        if (t && w && Words(w)[0] == VN_KIND_UNLOCK_ITEM) Offer(t, reinterpret_cast<const ItemOffer*>(w));
        return 0;
    case VN_NOTE_ITEM_REPLACED:
        // The groups swap the rows themselves; the page only checks again whether the chosen item
        // can be unlocked.
        if (t) Refresh(t);
        return 0;
    case VN_MSG_RESET:
        // Answered without passing it on, and leaves the offer, the chosen item and any pending
        // request as they are.
        return 0;
    default: return FrameCallNext(rec, w, l);
    }
}
