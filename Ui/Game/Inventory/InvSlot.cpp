// The item slot (see InvSlot.h).
#include "Ui/Game/Inventory/InvSlot.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Ui/Controls/GmCtlItemImage.h"
#include "Ui/Controls/UiSound.h"

namespace {

// Names the log messages' origin; it is passed as their first %s argument.
constexpr const char* kSource = "InvSlot";
// Bits of pressState. kDragStarted is added on top of kPressed, so a release can tell a click (1)
// from the end of a drag (3).
constexpr uint32_t kPressed = 1, kDragStarted = 2;
constexpr uint32_t kHoverTimer = 0;
constexpr float    kHoverSeconds = 0.5f;
constexpr uint32_t kBagItemType = 3, kDyeType = 10, kUpgradeNone = 46, kEquipPackBag = 4;
// An upgrade flagged kFlagUpgradeRestricted fits only a target that carries kFlagUpgradeTarget.
constexpr uint32_t kFlagNoDye = 0x200, kFlagUpgradeRestricted = 0x4000000, kFlagUpgradeTarget = 0x8000000;
// The icon's look while the item is picked up, and the picked-up icon's size.
constexpr uint32_t kCursorIconState = 42;
// The hot spot is half the size, 39 / 2 = 19.5 and 48 / 2 = 24, which keeps the icon centred on
// the pointer.
constexpr float    kCursorW = 39, kCursorH = 48, kCursorHotX = 19.5f, kCursorHotY = 24;

// One slot's state, allocated in InvSlotProc's create message and reached through the frame's user
// data. Messages change its fields, and RefreshIcon then turns them into the icon's look. A slot
// can be both source and target of a drag: PickUp and SourceCursor serve the source, AnswerOf and
// Drop the target.
struct CInvSlot {
    uint32_t      cellKind = INV_CELL_NONE;
    // Where the button went down; PickUp measures the pointer's travel from here.
    FramePoint    press{0, 0};
    // A handle the slot owns, duplicated from the texture of a target drag. It must be closed when
    // replaced, when the drag ends and when the slot is destroyed.
    HandleRecord* cursorIcon = nullptr;
    // The equip slots this slot stands for, as bits. With 0, EquipsHere is false for every item.
    uint32_t      equipMask = 0;
    FrameId       frame = 0;
    uint32_t      item = 0;
    // INV_SLOT_* bits set by the owner, except INV_SLOT_DRAGGING, which the slot alone sets and
    // clears.
    uint32_t      flags = 0;
    uint32_t      pressState = 0;
    uint32_t      dropHighlight = 0;
    uint32_t      inUse = 0;
    // Set only when AnswerOf offers to place an item; 0 after other answers.
    uint32_t      hoveredDropItem = 0;
    // The value last sent to the icon control, kept so that InvSlotGet can report it.
    uint32_t      iconState = 0;
    bool          cursorSet = false;  // the pointer was set once for the item shown
};

// Shared by all slots and owned by the s_live count; null while no slot lives.
HFrameImageList s_cells = nullptr;
uint32_t        s_live = 0;
// The slots' item icons run on InvSlotFrameProc, which hands the icon
// control its messages but not its first-use and last-frame calls (the
// control keeps one set of shared images for all its frames). A hidden
// icon frame of the control's own keeps those images while slots live.
FrameId s_iconHolder = 0;

// Each slot takes one count at creation and gives it back in CellsRelease. Only the step from 0 to
// 1 loads anything, so the choice between the two cell files holds until the last slot is gone.
void CellsAcquire() {
    if (s_live++) return;
    if (!FrameIsValid(s_iconHolder)) {
        const GmCtlItemImageParams none{0, 0, 0, GM_ITEM_SOURCE_NONE};
        s_iconHolder = FrameCreate(FrameGetRoot(), FRAME_STYLE_HIDDEN, 0xFFFFFF00u, GmCtlItemImageProc,
                                   reinterpret_cast<uintptr_t>(&none), nullptr);
    }
    CpsDescription d{};
    // Without a description the male file is used, since the appearance field is read only after
    // the call has succeeded.
    const bool female = CpsGetDescription(nullptr, &d) && CharCliAppearanceGetField(6, d.words[0]) != 0;
    char16_t name[4];
    FileNameFromId(female ? INV_SLOT_FILE_FEMALE : INV_SLOT_FILE_MALE, name);
    s_cells = FrameImageListCreateNamed(19, 7, 0, 52, 64, 260, 256, name, 20);
}
// Must be called once for each CellsAcquire. The image list and the holder frame go with the last
// slot, and both variables are reset so that a later first slot builds them again.
void CellsRelease() {
    ASSERT(s_live != 0);
    if (--s_live) return;
    if (s_cells) HandleClose(s_cells);
    s_cells = nullptr;
    if (FrameIsValid(s_iconHolder)) FrameDestroy(s_iconHolder);
    s_iconHolder = 0;
}

// Gives null before the create message has stored the state and after the destroy message has
// cleared it.
CInvSlot* Of(const FrameMsgRecord* rec) { return rec->userData ? reinterpret_cast<CInvSlot*>(*rec->userData) : nullptr; }

void CursorFile(FrameId frame, uint32_t file, uint32_t overlay) { InvSetCursorFile(frame, file, overlay); }

// Shows the hold cursor over a slot with an item and the default one over an empty slot.
// EndOwnDrag also uses it to undo the cursors that SourceCursor set.
void RefreshCursor(const CInvSlot* s) {
    if (s->item) {
        char16_t name[4];
        FileNameFromId(INV_CURSOR_HOLD, name);
        FrameSetCursorFile(s->frame, name, 7, 14);
    } else {
        FrameResetCursor(s->frame);
    }
}

// The only writer of iconState. Call it after a change to flags, dropHighlight, inUse, cellKind or
// item, or the icon keeps its old look.
void RefreshIcon(CInvSlot* s) {
    s->iconState = InvSlotIconState(s->flags, s->dropHighlight != 0, s->inUse != 0, s->cellKind, s->item == 0);
    FrameSendMessage(s->frame, GM_ITEM_IMAGE_MSG_SET_FLAGS, s->iconState, 0);
    FrameInvalidate(s->frame);
}

// The slot shows the bag item that forms a bag.
bool ShowsBag(const CInvSlot* s) {
    if (!s->item || !ItemCliItemExists(s->item)) return false;
    uint32_t index = ITEMCLI_BAG_NONE, count = 0;
    ItemCliItemGetProvidedBag(s->item, &index, &count);
    return index != ITEMCLI_BAG_NONE;
}
bool ShowsEquipmentPack(const CInvSlot* s) {
    if (!s->item || !ItemCliItemExists(s->item)) return false;
    uint32_t index = ITEMCLI_BAG_NONE, count = 0;
    ItemCliItemGetProvidedBag(s->item, &index, &count);
    return index == kEquipPackBag;
}
// The guard before item queries: a nonzero id may name an item that has since been removed. The
// tests run left to right, so the item lookup is reached only with a controlled inventory.
bool Known(uint32_t item) { return item && ItemCliHasControlledInventory() && ItemCliItemExists(item); }
// True when the item's equip slots share at least one bit with the slot's mask. Mask 0x6 and an
// item with 0x2 match, 0x6 and 0x1 do not. A slot marked INV_SLOT_FIXED never equips.
bool EquipsHere(const CInvSlot* s, uint32_t item) {
    return Known(item) && ItemCliItemIsEquippable(item) && (ItemCliItemGetEquipSlotMask(item) & s->equipMask) &&
           !(s->flags & INV_SLOT_FIXED);
}
// An unknown item reads as no flags, and in Type below as type 0, so callers needing to tell the
// two apart must ask Known first.
uint32_t Flags(uint32_t item) { return Known(item) ? ItemCliItemGetInfo(item)->itemFlags : 0; }
uint32_t Type(uint32_t item) { return Known(item) ? ItemCliItemGetInfo(item)->type : 0; }

// The dye window's rule for a dyeable item: it exists, may be dyed, is no
// dye itself and lies in the controlled character's inventory.
bool Dyeable(uint32_t item) {
    return Known(item) && !(Flags(item) & kFlagNoDye) && Type(item) != kDyeType && ItemCliHasControlledInventory() &&
           ItemCliItemGetInventoryAgent(item) == ItemCliGetInventoryAgent();
}

// The drag data is a pointer to an item id; a drag without data yields 0, which Known rejects.
uint32_t DraggedItem(const FrameDragRecord* d) { return d->data ? *reinterpret_cast<const uint32_t*>(d->data) : 0; }

// The answer of a drag over the slot, and the hovered drop item it remembers.
uint32_t AnswerOf(CInvSlot* s, const FrameDragRecord* d) {
    // Cleared before each answer, so an id from an earlier query cannot outlive a refusal.
    s->hoveredDropItem = 0;
    const uint32_t dragged = DraggedItem(d);
    // A slot showing a bag gives the same answer to most item drags, and Drop then leaves such a
    // drop alone.
    const bool bagSlot = ShowsBag(s);
    const auto packRule = [&](uint32_t answer) {
        if (ShowsEquipmentPack(s) && !(Known(dragged) && ItemCliItemIsEquippable(dragged))) {
            s->hoveredDropItem = 0;
            return uint32_t(INV_DROP_REFUSE);
        }
        return answer;
    };
    switch (d->value) {
    case INV_DRAG_PLACEMENT: return s->item ? INV_DROP_REFUSE : INV_DROP_PLACE;
    case INV_DRAG_ITEM:
        if (bagSlot) return INV_DROP_BAG_SLOT;
        // Equipping is tried before placing, and Drop tests in the same order, so the answer shown
        // and the action taken agree.
        if (EquipsHere(s, dragged)) return INV_DROP_EQUIP;
        if (!(s->flags & INV_SLOT_ACCEPT_ITEMS) || !Known(dragged)) return INV_DROP_REFUSE;
        if (dragged == s->item) return INV_DROP_REFUSE;
        // Concerns only an occupied slot: there an equipped item would trade places with the
        // slot's item. An empty slot with the same flag still takes it.
        if (s->item && (s->flags & INV_SLOT_NO_EQUIPPED_SWAP) && ItemCliItemGetEquipSlot(dragged) != ITEMCLI_EQUIP_NONE)
            return INV_DROP_REFUSE;
        s->hoveredDropItem = dragged;
        return packRule(INV_DROP_PLACE);
    case INV_DRAG_BAG_ITEM: {
        if (bagSlot) return INV_DROP_BAG_SLOT;
        if (dragged == s->item || !Known(dragged)) return INV_DROP_REFUSE;
        uint32_t index = ITEMCLI_BAG_NONE, count = 0;
        ItemCliItemGetProvidedBag(dragged, &index, &count);
        // The two flags split bags by count: one with count 0 needs INV_SLOT_ACCEPT_EMPTY_BAGS,
        // one with count 5 needs INV_SLOT_ACCEPT_FULL_BAGS. A slot with neither flag refuses both.
        if (((s->flags & INV_SLOT_ACCEPT_EMPTY_BAGS) && count == 0) ||
            ((s->flags & INV_SLOT_ACCEPT_FULL_BAGS) && count > 0)) {
            s->hoveredDropItem = dragged;
            return packRule(INV_DROP_PLACE);
        }
        return INV_DROP_REFUSE;
    }
    case INV_DRAG_TRADE_ITEM:
        // An item taken out of the trade cart never left its bag: a slot
        // that takes items takes it back, which only empties its cart slot.
        return (s->flags & INV_SLOT_ACCEPT_ITEMS) ? INV_DROP_SWALLOW : INV_DROP_REFUSE;
    case INV_DRAG_APPLY_UPGRADE:
        if (bagSlot) return INV_DROP_BAG_SLOT;
        // The item client decides whether the upgrade fits; the flag test after it narrows that
        // further. Dropping an upgrade on itself is refused.
        if (Known(s->item) && Known(dragged) && s->item != dragged && ItemCliCanApplyUpgrade(s->item, dragged) &&
            (!(Flags(dragged) & kFlagUpgradeRestricted) || (Flags(s->item) & kFlagUpgradeTarget)))
            return INV_DROP_UPGRADE_FITS;
        return INV_DROP_REFUSE;
    case INV_DRAG_APPLY_DYE:
        if (bagSlot) return INV_DROP_BAG_SLOT;
        return Dyeable(s->item) ? INV_DROP_DYEABLE : INV_DROP_REFUSE;
    case INV_DRAG_APPLY_KIT:
        if (bagSlot) return INV_DROP_BAG_SLOT;
        return Known(s->item) && Known(dragged) && s->item != dragged ? INV_DROP_KIT : INV_DROP_REFUSE;
    case INV_DRAG_APPLY_SALVAGE: {
        if (bagSlot) return INV_DROP_BAG_SLOT;
        if (!Known(s->item) || !Known(dragged) || s->item == dragged) return INV_DROP_REFUSE;
        // The salvage kind comes from the dragged kit, the other arguments from the slot's item.
        // ItemCliUpgradeGetItemType gives 46 for an item that is no upgrade, so any other value
        // marks a component.
        return InvSlotSalvageAnswer(ItemCliItemGetSalvageKind(dragged), Type(s->item), Flags(s->item),
                                    ItemCliItemGetModelId(s->item),
                                    ItemCliUpgradeGetItemType(s->item) != kUpgradeNone);
    }
    default: return INV_DROP_REFUSE;
    }
}

void PlaySound(uint32_t file) {
    char16_t name[4];
    FileNameFromId(file, name);
    // The handle is closed at once because nothing here controls the sound after it has started.
    if (HSound h = UiSoundPlay(name, 0)) HandleClose(h);
}

// Undoes what PickUp or a target drag set up. It does not redraw the icon, so callers follow it
// with RefreshIcon. A second call finds no icon handle left to close.
void EndOwnDrag(CInvSlot* s) {
    s->flags &= ~INV_SLOT_DRAGGING;
    if (s->cursorIcon) HandleClose(s->cursorIcon);
    s->cursorIcon = nullptr;
    FrameDetachCursorFrame();
    RefreshCursor(s);
}

// Acts on a drop by telling the parent, broadcasting to other windows or sending to the server.
// The slot's own item is not changed here; that happens through INV_SLOT_MSG_SET_ITEM.
void Drop(CInvSlot* s, const FrameDragRecord* d) {
    // For the target, result points to the answer that the drop query wrote; without a pointer the
    // answer counts as 0.
    const uint32_t answer = d->result ? uint32_t(*reinterpret_cast<const int32_t*>(d->result)) : 0;
    if (answer == INV_DROP_BAG_SLOT) return;
    const uint32_t dragged = DraggedItem(d);
    // Copied because the parent may destroy this slot while it handles a notification, after which
    // s is freed.
    const FrameId frame = s->frame;
    // The server may have taken the item away while it was dragged.
    if (d->value != INV_DRAG_PLACEMENT && !Known(dragged)) {
        LogMsgA(LOG_LEVEL_ERROR, "%s: dropped item %u is gone; the drop does nothing", kSource, dragged);
        return;
    }
    switch (d->value) {
    case INV_DRAG_PLACEMENT: FrameNotifyParent(frame, INV_SLOT_NOTIFY_PLACEMENT, reinterpret_cast<uintptr_t>(d->data), 0); break;
    case INV_DRAG_ITEM:
        if (EquipsHere(s, dragged)) FrameNotifyParent(frame, INV_SLOT_NOTIFY_EQUIP, dragged, 0);
        else if (s->flags & INV_SLOT_ACCEPT_ITEMS) {
            const InvSlotDrop drop{dragged, (d->modifiers & 4) ? 1u : 0u};
            FrameNotifyParent(frame, INV_SLOT_NOTIFY_DROP, reinterpret_cast<uintptr_t>(&drop), 0);
        }
        break;
    case INV_DRAG_BAG_ITEM: {
        const InvSlotDrop drop{dragged, (d->modifiers & 4) ? 1u : 0u};
        FrameNotifyParent(frame, INV_SLOT_NOTIFY_DROP, reinterpret_cast<uintptr_t>(&drop), 0);
        break;
    }
    case INV_DRAG_APPLY_UPGRADE: {
        if (!Known(s->item) || !Known(dragged) || s->item == dragged) break;
        const uint32_t f = Flags(dragged);
        PlaySound(InvSlotUpgradeSound(ItemCliUpgradeGetItemType(dragged), f));
        // The first matching flag wins: 0x10000 gives 0, 0x100000 gives 1, the restricted flag 2
        // and none of them 3. Flags of 0x110000 thus give 0.
        const uint32_t kind = (f & 0x10000) ? 0 : (f & 0x100000) ? 1 : (f & kFlagUpgradeRestricted) ? 2 : 3;
        // The target comes before the upgrade. The array lives on the stack, so receivers may use
        // it only while the broadcast runs.
        const uint32_t note[4] = {0, kind, s->item, dragged};
        FrameBroadcast(INV_NOTIFY_UPGRADE, reinterpret_cast<uintptr_t>(note), 0);
        break;
    }
    case INV_DRAG_APPLY_DYE: {
        if (!Known(s->item) || !Known(dragged) || s->item == dragged) break;
        // An item whose type has no equip slot is dyed at once, with a list of one dye. For other
        // items the request is only broadcast, and nothing is sent from here.
        if (ItemCliTypeGetEquipSlot(Type(s->item)) == ITEMCLI_EQUIP_NONE) {
            ItemCliSendMsg112(s->item, 1, &dragged);
            PlaySound(INV_SOUND_DYE);
        } else {
            // The dye comes first and the target second, the reverse of the salvage note below.
            const uint32_t note[2] = {dragged, s->item};
            FrameBroadcast(INV_NOTIFY_DYE, reinterpret_cast<uintptr_t>(note), 0);
        }
        break;
    }
    case INV_DRAG_APPLY_KIT:
        if (!Known(s->item) || !Known(dragged) || s->item == dragged) break;
        // The kit is the first argument and the target the second.
        ItemCliSendMsg114(dragged, s->item);
        PlaySound(INV_SOUND_KIT);
        break;
    case INV_DRAG_APPLY_SALVAGE: {
        if (!Known(s->item) || !Known(dragged) || s->item == dragged) break;
        const uint32_t note[2] = {s->item, dragged};
        FrameBroadcast(INV_NOTIFY_SALVAGE, reinterpret_cast<uintptr_t>(note), 0);
        const AgentId owner = ItemCliItemGetInventoryAgent(s->item);
        // The request names the inventory's owner, so it cannot be sent when the item has none.
        if (owner) ItemCliSendMsg125(dragged, owner, s->item);
        else LogMsgA(LOG_LEVEL_ERROR, "%s: item %u lies in no inventory; no salvage asked for", kSource, s->item);
        PlaySound(INV_SOUND_KIT);
        break;
    }
    // A trade item answered with INV_DROP_SWALLOW ends here: the slot accepts the drop and does
    // nothing itself.
    default: break;
    }
    // Must come before s is touched again: a slot destroyed by a handler has already freed its
    // state.
    if (!FrameIsValid(frame)) return;
    if (s->dropHighlight) {
        s->dropHighlight = 0;
        RefreshIcon(s);
    }
}

void SourceCursor(const CInvSlot* s, const FrameDragRecord* d) {
    // In the message to the drag's source, result holds the answer itself and not a pointer to it,
    // unlike in AnswerOf's query and in Drop.
    const uint32_t answer = uint32_t(d->result);
    switch (d->value) {
    case INV_DRAG_ITEM:
    case INV_DRAG_BAG_ITEM:
        if (answer == INV_DROP_REFUSE) CursorFile(s->frame, INV_CURSOR_NO_DROP, INV_CURSOR_NO_OVERLAY);
        else CursorFile(s->frame, INV_CURSOR_DROP, 0);
        break;
    case INV_DRAG_APPLY_UPGRADE:
    case INV_DRAG_APPLY_DYE:
    case INV_DRAG_APPLY_KIT:
    case INV_DRAG_APPLY_ITEM:
        CursorFile(s->frame, INV_CURSOR_TARGET, 0);
        if (s->cursorIcon) FrameAddCursorOverlayTexture(s->frame, s->cursorIcon);
        if (answer == INV_DROP_REFUSE) CursorFile(s->frame, INV_CURSOR_TARGET, INV_CURSOR_NO_OVERLAY);
        break;
    case INV_DRAG_APPLY_SALVAGE:
        // A restricted salvage and a bag slot share the plain salvage cursor; a refusal uses the
        // same cursor with the no-overlay on top.
        if (answer == INV_DROP_BAG_SLOT || answer == INV_DROP_SALVAGE_RESTRICTED) CursorFile(s->frame, INV_CURSOR_SALVAGE, 0);
        else if (answer == INV_DROP_SALVAGE) CursorFile(s->frame, INV_CURSOR_SALVAGE_FREE, 0);
        else CursorFile(s->frame, INV_CURSOR_SALVAGE, INV_CURSOR_NO_OVERLAY);
        break;
    default: break;
    }
}

// Runs on each mouse move and starts at most one drag per press, since kDragStarted stays set
// until the button is released.
void PickUp(CInvSlot* s, const FrameMouseRecord* m) {
    if (!(s->pressState & kPressed) || (s->pressState & kDragStarted)) return;
    const float dx = m->x - s->press.x, dy = m->y - s->press.y;
    // Compares squared distances, so a drag starts at 3 units of travel: a move of (2, 2) gives 8
    // and is still a click, (3, 0) gives 9 and picks the item up.
    if (dx * dx + dy * dy < 9 || !s->item || (s->flags & INV_SLOT_FIXED)) return;
    if (!Known(s->item)) {
        LogMsgA(LOG_LEVEL_ERROR, "%s: item %u is gone; it is not picked up", kSource, s->item);
        return;
    }
    const GmCtlItemImageParams icon{kCursorIconState, 0, s->item, GM_ITEM_SOURCE_ITEM};
    FrameAttachCursorFrame(0, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&icon), kCursorW, kCursorH, kCursorHotX,
                           kCursorHotY);
    // The kind picks the rule in the target's AnswerOf: bags are judged by the two bag flags,
    // other items by INV_SLOT_ACCEPT_ITEMS.
    const uint32_t kind = Type(s->item) == kBagItemType ? INV_DRAG_BAG_ITEM : INV_DRAG_ITEM;
    FrameBeginDrag(s->frame, 0, 0, kind, &s->item, sizeof s->item);
    s->pressState |= kDragStarted;
    s->flags |= INV_SLOT_DRAGGING;
    RefreshIcon(s);
}

}  // namespace

// Maps slot state to the icon control's flag bits. It depends on its arguments alone, so the look
// can be worked out without a slot.
uint32_t InvSlotIconState(uint32_t f, bool dropHighlight, bool inUse, uint32_t cellKind, bool empty) {
    // Moves bits 0x20 and 0x40 up by one, so 0x60 becomes 0xC0. That leaves 0x20 free for
    // INV_SLOT_MARK_C.
    uint32_t s = (f & 0x60) << 1;
    if (f & INV_SLOT_MARK_C) s |= 0x20;
    // Adding works like setting the bit here, as s is at most 0xE0 at this point.
    if (dropHighlight || (f & INV_SLOT_HIGHLIGHT)) s += 0x800;
    if ((f & INV_SLOT_DRAGGING) || inUse) s |= 0x1000;
    if (f & INV_SLOT_TIP_ALTERNATE) s |= 0x100;
    // A dragged or in-use item takes none of the low bits. Otherwise dimming wins over selection,
    // and selection over the look of an empty cell.
    if (!(s & 0x1000)) {
        if (f & INV_SLOT_DIMMED) s |= 6;
        else if (cellKind == INV_CELL_SELECTED || cellKind == INV_CELL_SELECTED_ALT) s |= 3;
        else if (empty && cellKind != INV_CELL_NONE) s |= 1;
    }
    return s;
}

// Picks the sound from the upgrade's type and two of its flags. Type 5 with 0x100000 gives 144766;
// with 0x10000, or with both flags, it gives 144765. A type not in the table gets the default
// sound.
uint32_t InvSlotUpgradeSound(uint32_t type, uint32_t f) {
    struct Row {
        uint32_t type, first, second;
    } static constexpr kRows[] = {{2, 144763, 144764},  {5, 144765, 144766},  {15, 144767, 144768},
                                  {26, 144769, 144770}, {27, 144771, 144772}, {32, 144771, 144772},
                                  {35, 144770, 144770}, {36, 144770, 144770}};
    const bool first = f & 0x10000, second = f & 0x100000;
    if (!first && !second) return INV_SOUND_UPGRADE_DEFAULT;
    for (const Row& r : kRows)
        if (r.type == type) return first ? r.first : r.second;
    return INV_SOUND_UPGRADE_DEFAULT;
}

// Decides from the kit's kind k and the target's type, flags t and model whether salvage is
// offered. The early returns refuse; the rest choose between the restricted and the full answer.
uint32_t InvSlotSalvageAnswer(uint32_t k, uint32_t type, uint32_t t, uint32_t modelId, bool upgradeComponent) {
    if (t & 0x10000000) return 0;
    if (type == 3 || type == 9 || type == 18 || type == 29 || type == 31) return 0;
    if (upgradeComponent) return 0;
    // Here free means that the target has a model, the kit is not of kind 6 and neither 0x100 nor
    // 0x1000 is set. It lets an item through that has none of the 0x4110000 flags.
    const bool free = modelId != ITEMCLI_MODEL_NONE && k != 6 && !(t & (0x100 | 0x1000));
    if ((t & 0x800000) && !free) return 0;
    // With kind 1 and a model, t = 0x100 is refused here, while t = 0x10100 passes through its
    // 0x10000 bit and gets INV_DROP_SALVAGE.
    if (!(t & 0x4110000) && !free) return 0;
    // Kind 3 gets at best the restricted answer, whatever the target's flags.
    if (k == 3) return INV_DROP_SALVAGE_RESTRICTED;
    if (!free || (t & 0x4110000)) return INV_DROP_SALVAGE;
    // Only free items without a 0x4110000 flag get this far. With t = 0 the answer is restricted;
    // with t = 0x400000 it is full.
    if (!(t & 0x420000)) return INV_DROP_SALVAGE_RESTRICTED;
    return INV_DROP_SALVAGE;
}

// The first switch handles the state's creation and removal, the second needs a live state.
// Messages that neither one answers go on to FrameCallNext.
uint32_t InvSlotProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    CInvSlot* s = rec->frame ? Of(rec) : nullptr;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(rec->userData && *rec->userData == 0);
        s = new CInvSlot;
        s->frame = rec->frame;
        *rec->userData = reinterpret_cast<uintptr_t>(s);
        CellsAcquire();
        FrameSetMouseMask(rec->frame, 8, 0);
        // Both broadcasts are handled at the end of this procedure: one redraws the slot's item,
        // the other ends a drag whose item has left.
        FrameRegisterBroadcast(rec->frame, INV_NOTIFY_ITEM_REDRAW);
        FrameRegisterBroadcast(rec->frame, INV_NOTIFY_SLOT_LEFT);
        return 0;
    }
    case FRAME_MSG_CREATED:
        if (s) RefreshIcon(s);
        break;
    case FRAME_MSG_DESTROY:
        // The user data is cleared after the delete, so that Of returns null for later messages.
        // The shared images are released last.
        if (s) {
            if (s->cursorIcon) HandleClose(s->cursorIcon);
            delete s;
            *rec->userData = 0;
            CellsRelease();
        }
        return 0;
    default: break;
    }
    if (!s) return FrameCallNext(rec, w, l);
    switch (rec->msg) {
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        // The cell image shows behind an empty slot or a selected one. An unselected slot with an
        // item draws none, nor does a dragged, dimmed or in-use one.
        const bool draw = !(s->flags & (INV_SLOT_DRAGGING | INV_SLOT_DIMMED)) && !s->inUse &&
                          s->cellKind != INV_CELL_NONE &&
                          (s->cellKind == INV_CELL_SELECTED || s->cellKind == INV_CELL_SELECTED_ALT || !s->item);
        if (c && (c->layers & 1) && draw && s_cells)
            FrameAddImageListCell(rec->frame, {0, 0, c->width, c->height}, s_cells, s->cellKind, 0, nullptr);
        break;
    }
    case FRAME_MSG_MOUSE_DOWN: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (!m || m->button != 0) break;
        // The second press of a double click does not set kPressed, so its release sends no
        // further click notification.
        if (m->doubleClick) {
            if (s->item) {
                const FramePoint p = FrameMapPoint(rec->frame, {m->x, m->y}, FrameGetParent(rec->frame));
                FrameNotifyParent(rec->frame, INV_SLOT_NOTIFY_DOUBLE, reinterpret_cast<uintptr_t>(&p), 0);
            }
            return 0;
        }
        s->press = {m->x, m->y};
        s->pressState |= kPressed;
        return 0;
    }
    case FRAME_MSG_MOUSE_MOVE: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (m) PickUp(s, m);
        break;
    }
    case FRAME_MSG_MOUSE_UP: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (!m || m->button != 0) break;
        const uint32_t was = s->pressState;
        // Cleared on each release of button 0, even outside the slot, so that the next press can
        // start a new drag.
        s->pressState = 0;
        // A click needs a press and a release on this slot with no drag between them.
        if (m->over && (was & kPressed) && !(was & kDragStarted)) {
            const FramePoint p = FrameMapPoint(rec->frame, {m->x, m->y}, FrameGetParent(rec->frame));
            FrameNotifyParent(rec->frame, INV_SLOT_NOTIFY_CLICK, reinterpret_cast<uintptr_t>(&p), 0);
        }
        return 0;
    }
    case FRAME_MSG_DRAG_END: {
        const FrameId frame = rec->frame;
        // The slot is restored before the parent is told, and nothing touches s afterwards,
        // because the parent may destroy the slot.
        EndOwnDrag(s);
        RefreshIcon(s);
        FrameNotifyParent(frame, INV_SLOT_NOTIFY_DRAG_ENDED, w, 0);
        return 0;
    }
    case FRAME_MSG_DRAG_MOVE:
        if (w) SourceCursor(s, reinterpret_cast<const FrameDragRecord*>(w));
        return 0;
    case FRAME_MSG_DROPPED:
        if (w) Drop(s, reinterpret_cast<const FrameDragRecord*>(w));
        return 0;
    case FRAME_MSG_DROP_TARGET:
        // A nonzero w means that a drag has come over the slot, which starts the half-second hover
        // timer. A zero w means that it has left, which stops the timer and removes the highlight.
        if (w) FrameSetTimer(rec->frame, kHoverTimer, kHoverSeconds);
        else {
            FrameKillTimer(rec->frame, kHoverTimer);
            if (s->dropHighlight) {
                s->dropHighlight = 0;
                RefreshIcon(s);
            }
        }
        return 0;
    case FRAME_MSG_DROP_QUERY: {
        const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
        if (!d) return 0;
        const uint32_t answer = AnswerOf(s, d);
        // Stored for the drag system; Drop reads the answer back through the same field.
        if (d->result) *reinterpret_cast<int32_t*>(d->result) = int32_t(answer);
        const uint32_t lit = answer != INV_DROP_REFUSE;
        // Queries can repeat while the drag stays over the slot, so the icon is refreshed only
        // when the highlight changes.
        if (lit != s->dropHighlight) {
            s->dropHighlight = lit;
            RefreshIcon(s);
        }
        return 0;
    }
    case FRAME_MSG_TIMER: {
        const auto* t = reinterpret_cast<const FrameTimerInfo*>(w);
        if (t && t->timerId != kHoverTimer) break;
        // Stopped on its first tick, so that one stay over the slot gives no more than one hover
        // notification.
        FrameKillTimer(rec->frame, kHoverTimer);
        if (ShowsEquipmentPack(s) && !(Known(s->hoveredDropItem) && ItemCliItemIsEquippable(s->hoveredDropItem))) return 0;
        FrameNotifyParent(rec->frame, INV_SLOT_NOTIFY_HOVER, s->item, 0);
        return 0;
    }
    // Starts a drag in which the slot's item is applied to another one, as with a dye or a kit.
    // The sender chooses the kind and may supply a texture for the cursor.
    case INV_SLOT_MSG_TARGET_DRAG: {
        const auto* t = reinterpret_cast<const InvSlotTargetDrag*>(w);
        ASSERT(t != nullptr);
        // Closes the handle left from an earlier target drag, which would leak if it were
        // overwritten.
        if (s->cursorIcon) HandleClose(s->cursorIcon);
        // The slot keeps a duplicate, so closing it later leaves the sender's own handle alone.
        s->cursorIcon = t->texture ? HandleDuplicate(reinterpret_cast<HandleRecord*>(t->texture)) : nullptr;
        s->flags |= INV_SLOT_DRAGGING;
        FrameBeginDrag(rec->frame, 0, 1, t->kind, &s->item, sizeof s->item);
        RefreshIcon(s);
        return 0;
    }
    case INV_SLOT_MSG_SET_CELL:
        ASSERT(s_cells != nullptr || s_live != 0);
        s->cellKind = uint32_t(w);
        RefreshIcon(s);
        return 0;
    case INV_SLOT_MSG_SET_MASK: s->equipMask = uint32_t(w); return 0;
    case INV_SLOT_MSG_SET_FLAGS: {
        // Takes all bits from the sender except INV_SLOT_DRAGGING, which keeps its present value.
        // An owner updating flags in mid-drag can therefore neither end nor fake one.
        const uint32_t next = (uint32_t(w) & ~INV_SLOT_DRAGGING) | (s->flags & INV_SLOT_DRAGGING);
        if (next != s->flags) {
            s->flags = next;
            RefreshIcon(s);
        }
        return 0;
    }
    case INV_SLOT_MSG_SET_KEY:
        FrameSendMessage(rec->frame, GM_ITEM_IMAGE_MSG_SET_KEY, w, 0);
        FrameInvalidate(rec->frame);
        return 0;
    case INV_SLOT_MSG_SET_ITEM: {
        // Read before the item is replaced, to detect a change between empty and filled.
        const bool held = s->item != 0;
        s->item = uint32_t(w);
        const GmCtlItemImageShow show{0, s->item, s->item ? uint32_t(GM_ITEM_SOURCE_ITEM) : uint32_t(GM_ITEM_SOURCE_NONE)};
        FrameSendMessage(rec->frame, GM_ITEM_IMAGE_MSG_SHOW, reinterpret_cast<uintptr_t>(&show), 0);
        // The in-use mark belonged to the previous item; the owner has to set it again if it
        // applies to the new one.
        s->inUse = 0;
        RefreshIcon(s);
        // The pointer changes only between holding an item and not.
        if (held != (s->item != 0) || !s->cursorSet) RefreshCursor(s);
        s->cursorSet = true;
        return 0;
    }
    // Hands out a pointer to the live state, which is valid only until the slot is destroyed.
    // InvSlotGet copies from it at once.
    case INV_SLOT_MSG_GET_STATE:
        if (l) *reinterpret_cast<const CInvSlot**>(l) = s;
        return 0;
    case INV_SLOT_MSG_SET_IN_USE:
        s->inUse = w ? 1 : 0;
        RefreshIcon(s);
        return 0;
    case INV_NOTIFY_SLOT_LEFT: {
        const auto* n = reinterpret_cast<const uint32_t*>(w);
        // The second word of the note is the item. Only the slot that is dragging this very item
        // reacts, and an empty slot never matches.
        if (n && n[1] == s->item && s->item && (s->flags & INV_SLOT_DRAGGING)) {
            // The slot's own state is cleaned up before the drag system ends the drag, so an end
            // message arriving then finds the slot already restored.
            EndOwnDrag(s);
            RefreshIcon(s);
            FrameEndDrag();
        }
        return 0;
    }
    case INV_NOTIFY_ITEM_REDRAW: {
        const auto* n = reinterpret_cast<const uint32_t*>(w);
        if (n && n[0] == s->item && s->item) FrameInvalidate(rec->frame);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// Joins the slot to the icon control: InvSlotProc is named as the base procedure, while this one
// passes its messages to GmCtlItemImageProc.
uint32_t InvSlotFrameProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(w);
        *info->baseProc = InvSlotProc;
        *info->baseParam = 0;
        return 0;
    }
    if (rec->msg == FRAME_MSG_PROC_FIRST_USE || rec->msg == FRAME_MSG_LAST_FRAME_GONE) return 0;
    // The icon starts empty: the slot's owner names the item (message 82).
    if (rec->msg == FRAME_MSG_CREATE) {
        // Replaces the creation parameter, so whatever the creator passed does not reach the icon
        // control.
        const GmCtlItemImageParams empty{0, 0, 0, GM_ITEM_SOURCE_NONE};
        return GmCtlItemImageProc(rec, reinterpret_cast<uintptr_t>(&empty), l);
    }
    return GmCtlItemImageProc(rec, w, l);
}

// Copies a slot's state for callers outside. On false, out is left untouched.
bool InvSlotGet(FrameId slot, InvSlotState* out) {
    // The handler test keeps the state message from a frame of another kind, which might read that
    // message number differently.
    if (!FrameIsValid(slot) || !FrameHasHandler(slot, InvSlotProc)) return false;
    const CInvSlot* s = nullptr;
    FrameSendMessage(slot, INV_SLOT_MSG_GET_STATE, 0, reinterpret_cast<uintptr_t>(&s));
    if (!s) return false;
    *out = {s->cellKind, s->equipMask, s->item, s->flags, s->pressState, s->dropHighlight, s->inUse,
            s->hoveredDropItem, s->iconState};
    return true;
}

// The list belongs to the slots. It is null while none lives, and a pointer kept by the caller
// goes stale when the last slot is destroyed.
const void* InvSlotImageList() { return s_cells; }

// Sets the cursor first and then lays the overlay on it; an overlay of 0 means none.
void InvSetCursorFile(FrameId frame, uint32_t file, uint32_t overlay) {
    char16_t name[4];
    FileNameFromId(file, name);
    FrameSetCursorFile(frame, name, 0, 0);
    if (overlay) {
        FileNameFromId(overlay, name);
        FrameAddCursorOverlay(frame, name);
    }
}
