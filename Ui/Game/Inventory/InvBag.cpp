// The bag pane (see InvBag.h).
#include "Ui/Game/Inventory/InvBag.h"

#include <cmath>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Const/Const.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/TradeCli.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Gr/GrTexture.h"
#include "Ui/Controls/UiCtlPaneTitle.h"
#include "Ui/Controls/UiSound.h"
#include "Ui/Game/Inventory/InvSlot.h"

namespace {

constexpr const char* kSource = "InvBag";
// The slot word of a move when the item was dropped on the pane as a whole and no slot was named.
constexpr uint32_t kAnySlot = 255;
constexpr uint32_t kFlagUsable = 0x1000000;
// The key action of bag b, for bags 0 to 3, is 178 + b. Title searches the key table for it.
constexpr uint32_t kActionFirstBag = 178, kKeyTableEntries = 117;
constexpr uint32_t kPrefFlagChanged = 0x1000013e, kPrefTint = 88, kKeyTableChanged = FRAME_MSG_KEY_TABLE;
constexpr uint32_t kFileUpgradeCursor = 111825, kFileDyeCursor = 9079, kFileKitCursor = 152353;
constexpr uint32_t kSoundDye = 91633, kSoundKit = 91621;
// Registered on create. They reach Note through the last branch of InvBagProc, which takes
// messages from 0x10000000 upwards.
constexpr uint32_t kNotes[] = {ITEMCLI_NOTE_BAG_REBUILT, ITEMCLI_NOTE_SLOT_PLACED, ITEMCLI_NOTE_SLOT_LEFT,
                               ITEMCLI_NOTE_ITEM_CHANGED, kPrefFlagChanged, ITEMCLI_NOTE_BAG_REPLACED,
                               ITEMCLI_NOTE_BAGS_SWAPPED, ITEMCLI_NOTE_BAG_REMOVED, TRADECLI_NOTE_OFFER_ADDED,
                               TRADECLI_NOTE_OFFER_REMOVED};

// items is the pane's own copy of the bag, indexed by slot, with 0 for an empty one. Its length
// decides how many slot frames are made, placed and measured, so it must change together with the
// frames.
struct CInvBag {
    uint32_t              bag = ITEMCLI_BAG_NONE;
    FrameId               frame = 0;
    std::vector<uint32_t> items;
};

CInvBag* Of(const FrameMsgRecord* rec) { return rec->userData ? reinterpret_cast<CInvBag*>(*rec->userData) : nullptr; }

// Counts the slots of the lower-numbered bags: after bags of 20 and 5 slots, bag 2 gets 25. Only
// the continuous grid needs this, to find the column where the bag starts.
uint32_t SlotsBefore(uint32_t bag) {
    uint32_t n = 0;
    for (uint32_t b = 0; b < bag && b < ITEMCLI_BAG_COUNT; ++b) n += ItemCliBagGetSlotCount(b);
    return n;
}

bool InOwnOffer(uint32_t item) {
    uint32_t gold = 0, count = 0;
    const TradeCliOfferItemPair* items = nullptr;
    TradeCliGetOwnOffer(&gold, &count, &items);
    for (uint32_t i = 0; i < count; ++i)
        if (items[i].item == item) return true;
    return false;
}

FrameId Slot(const CInvBag* p, uint32_t i) { return FrameGetChild(p->frame, i + INV_BAG_FIRST_SLOT_CHILD); }

// Sends the slot frame its item, then its flags, then the in-use mark; the mark has to come after
// the item. An index past the copy shows as empty.
void Refresh(const CInvBag* p, uint32_t i) {
    const FrameId s = Slot(p, i);
    if (!s) return;
    const uint32_t item = i < p->items.size() ? p->items[i] : 0;
    FrameSendMessage(s, INV_SLOT_MSG_SET_ITEM, item, 0);
    const bool inSet = item && ItemCliItemGetEquipSetMask(item) != 0;
    FrameSendMessage(s, INV_SLOT_MSG_SET_FLAGS, inSet ? INV_BAG_SLOT_FLAGS_IN_SET : INV_BAG_SLOT_FLAGS, 0);
    // Showing the item clears the slot's in-use mark; an item still in the
    // own trade offer keeps it through every refresh, and a pane opened
    // after the item was offered shows it at once.
    if (item && InOwnOffer(item)) FrameSendMessage(s, INV_SLOT_MSG_SET_IN_USE, 1, 0);
}

// An item joined (1) or left (0) the own trade offer.
void MarkOffered(const CInvBag* p, uint32_t item, uint32_t on) {
    // The slots are matched by item id, so an offered item that lies in another bag changes
    // nothing in this pane.
    for (uint32_t i = 0; i < p->items.size(); ++i)
        if (p->items[i] == item) FrameSendMessage(Slot(p, i), INV_SLOT_MSG_SET_IN_USE, on, 0);
}

// Renews only the copy; the caller has to refresh or remake the slot frames. Without a controlled
// inventory the copy becomes empty.
void Reread(CInvBag* p) {
    p->items.clear();
    if (ItemCliHasControlledInventory()) ItemCliBagGetItems(p->bag, &p->items);
}

// Expects that no slot frames exist yet, as it makes one for each entry under fixed child ids.
void CreateSlots(CInvBag* p) {
    for (uint32_t i = 0; i < p->items.size(); ++i) {
        FrameCreate(p->frame, 0, i + INV_BAG_FIRST_SLOT_CHILD, InvSlotFrameProc, 0, nullptr);
        Refresh(p, i);
    }
}

// Runs on create and again when the key table changes, since the hotkey beside the title may then
// be another one. Bags that are not carried get neither title nor hotkey.
void Title(const CInvBag* p) {
    if (!ItemCliHasControlledInventory() || !ItemCliIsCarriedBag(p->bag)) return;
    const uint32_t bagItem = ItemCliBagGetItem(p->bag);
    if (bagItem && ItemCliItemExists(bagItem)) FrameSetTitle(p->frame, ItemCliItemGetDescription(bagItem, 2, 0));
    if (p->bag > 3) return;
    uint32_t table[kKeyTableEntries] = {};
    FrameGetKeyTable(kKeyTableEntries, table);
    // The table gives the action for a key code, so finding the key for an action takes a search.
    // For bag 2 it looks for action 180, and the lowest key code that has it is shown.
    for (uint32_t key = 0; key < kKeyTableEntries; ++key)
        if (table[key] == kActionFirstBag + p->bag) {
            FrameSetTitleHotkey(p->frame, ConstKeyGetName(key));
            return;
        }
}

void Broadcast(uint32_t code, const uint32_t* words) { FrameBroadcast(code, reinterpret_cast<uintptr_t>(words), 0); }

// Only broadcasts the request {item, bag, slot, split}. The copy and the slot frames stay as they
// are until the notes about the changed slots arrive.
void MoveHere(const CInvBag* p, uint32_t item, uint32_t slot, uint32_t split) {
    if (!ItemCliHasControlledInventory() || !ItemCliItemExists(item)) {
        LogMsgA(LOG_LEVEL_ERROR, "%s: item %u is gone; it is not moved into bag %u", kSource, item, p->bag);
        return;
    }
    // A split makes sense only for a stack, so for a quantity of 1 the request becomes a plain
    // move.
    const uint32_t words[4] = {item, p->bag, slot, split && ItemCliItemGetQuantity(item) > 1 ? 1u : 0u};
    Broadcast(INV_NOTIFY_MOVE, words);
}

// Starts the slot's targeting drag with the cursor texture of the archive
// file (none for 0); with a tint, the texture is coloured by it first.
void TargetDrag(const CInvBag* p, uint32_t i, uint32_t kind, uint32_t file, uint32_t flags,
                const ConstColorTint* tint = nullptr) {
    HGrTexture texture = nullptr;
    if (file) {
        char16_t name[4];
        FileNameFromId(file, name);
        texture = GrTextureCreateFromFile(name, flags);
        if (texture && tint)
            GrTextureAdjustColors(texture, tint->brightness, tint->contrast, tint->hue, tint->saturation, tint->value);
    }
    // The record and the texture handle serve only this one message: the record is a local, and
    // the pane closes its handle right after the call.
    const InvSlotTargetDrag drag{kind, reinterpret_cast<uintptr_t>(texture)};
    FrameSendMessage(Slot(p, i), INV_SLOT_MSG_TARGET_DRAG, reinterpret_cast<uintptr_t>(&drag), 0);
    if (texture) HandleClose(texture);
}

void Sound(uint32_t file) {
    char16_t name[4];
    FileNameFromId(file, name);
    if (HSound h = UiSoundPlay(name, 0)) HandleClose(h);
}

void UseByType(const CInvBag* p, uint32_t item) {
    int32_t at = -1;
    // The test comes before the decrement, so three entries are visited as 2, 1, 0 and an empty
    // list ends the loop without wrapping.
    for (size_t i = p->items.size(); i-- > 0;)
        if (p->items[i] == item) {
            at = int32_t(i);
            break;
        }
    if (at < 0) return;
    const uint32_t i = uint32_t(at);
    // Types 8, 10 and 21 start a drag that still needs a target, type 29 depends on its salvage
    // kind, and the types in the last group are sent off at once. Any other type does nothing.
    switch (ItemCliItemGetInfo(item)->type) {
    case 8: TargetDrag(p, i, INV_DRAG_APPLY_UPGRADE, kFileUpgradeCursor, 4); break;
    case 10: {
        // The dye's cursor shows the dye's own colour.
        const ItemClient::ItemInfo* info = ItemCliItemGetInfo(item);
        ConstColorTint tint{};
        const bool dyed = !ConstItemColorIsUndyed(info->word16, info->itemFlags);
        if (dyed) ConstItemColorGetTint(info->word16, info->itemFlags, info->byte, &tint);
        // For an undyed item the tint is null and the cursor texture keeps its own colours.
        TargetDrag(p, i, INV_DRAG_APPLY_DYE, kFileDyeCursor, 68, dyed ? &tint : nullptr);
        Sound(kSoundDye);
        break;
    }
    case 21: TargetDrag(p, i, INV_DRAG_APPLY_ITEM, kFileDyeCursor, 4); break;
    case 29: {
        // Kinds 10 and 7 leave before the sound: 10 does nothing and 7 is sent at once without a
        // target. The others start a drag, with no cursor texture for 2, 3 and 6.
        const uint32_t k = ItemCliItemGetSalvageKind(item);
        if (k == 10) break;
        if (k == 7) {
            ItemCliSendMsg132(item);
            break;
        }
        if (k == 1) TargetDrag(p, i, INV_DRAG_APPLY_KIT, kFileKitCursor, 4);
        else if (k == 2 || k == 3 || k == 6) TargetDrag(p, i, INV_DRAG_APPLY_SALVAGE, 0, 0);
        else TargetDrag(p, i, INV_DRAG_APPLY_KIT, kFileUpgradeCursor, 4);
        Sound(kSoundKit);
        break;
    }
    case 9: case 31: case 33: case 34: case 43: ItemCliSendMsg132(item); break;
    default: break;
    }
}

// The first matching way wins: an item with the usable flag goes by its type even if it could also
// be equipped, and type 3 is tried last. An empty slot does nothing.
void Use(const CInvBag* p, uint32_t i) {
    const uint32_t item = i < p->items.size() ? p->items[i] : 0;
    if (!item) return;
    // The copy can still name an item that no longer exists, so this is tested before its info is
    // read.
    if (!ItemCliItemExists(item)) {
        LogMsgA(LOG_LEVEL_ERROR, "%s: item %u is gone; it is not used", kSource, item);
        return;
    }
    const ItemClient::ItemInfo* info = ItemCliItemGetInfo(item);
    if (info->itemFlags & kFlagUsable) {
        UseByType(p, item);
    } else if (ItemCliItemIsEquippable(item)) {
        // The broadcast carries the address of agent, so a listener can put another agent in its
        // place before the equip request goes out. Without one, the controlled agent is used.
        uint32_t agent = CharCliGetControlledAgent();
        FrameBroadcast(INV_NOTIFY_EQUIP_AGENT, reinterpret_cast<uintptr_t>(&agent), 0);
        const uint32_t words[2] = {item, agent};
        Broadcast(INV_NOTIFY_EQUIP, words);
    } else if (info->type == 3) {
        ItemCliSendEquipBag(item, uint32_t(-1));
    }
}

void SlotNotify(CInvBag* p, const FrameNotifyRecord* n) {
    // Lower child ids are not slots, and the subtraction below would wrap for them.
    if (n->childId < INV_BAG_FIRST_SLOT_CHILD) return;
    const uint32_t i = n->childId - INV_BAG_FIRST_SLOT_CHILD;
    switch (n->code) {
    case INV_SLOT_NOTIFY_PLACEMENT: {
        const auto* d = reinterpret_cast<const uint32_t*>(n->wparam);
        // A placement is sent straight to the server with this bag and slot as its goal, whereas a
        // drop goes out as a broadcast through MoveHere.
        if (d && ItemCliItemExists(d[0])) ItemCliSendMoveItem(d[0], d[1], int32_t(p->bag), i);
        else if (d) LogMsgA(LOG_LEVEL_ERROR, "%s: placed item %u is gone", kSource, d[0]);
        break;
    }
    case INV_SLOT_NOTIFY_DOUBLE: Use(p, i); break;
    case INV_SLOT_NOTIFY_DROP: {
        const auto* d = reinterpret_cast<const InvSlotDrop*>(n->wparam);
        if (d) MoveHere(p, d->item, i, d->split);
        break;
    }
    case INV_SLOT_NOTIFY_DRAG_ENDED: FrameNotifyParent(p->frame, INV_BAG_NOTIFY_DRAG_ENDED, 0, 0); break;
    default: break;
    }
}

void Place(CInvBag* p, const FrameClientInfo* info) {
    std::vector<InvBagRect> rects;
    const uint32_t style = FrameTestStyle(p->frame, INV_BAG_FIT_COLUMNS | INV_BAG_CONTINUOUS);
    InvBagLayout(style, info->width, info->height, (style & INV_BAG_CONTINUOUS) ? SlotsBefore(p->bag) : 0,
                 uint32_t(p->items.size()), &rects);
    // The layout gives one rectangle for each entry of items in the same order, so index i stands
    // for the same slot in both.
    for (uint32_t i = 0; i < rects.size(); ++i)
        if (const FrameId s = Slot(p, i)) FrameSetRect(s, {rects[i].x, rects[i].y}, {rects[i].w, rects[i].h});
}

// Handles a notification; false when the pane is gone afterwards.
bool Note(CInvBag* p, uint32_t msg, const uint32_t* w) {
    // The words differ by note: bag notes carry the bag in w[1], a swap the second bag in w[2].
    // Slot notes carry item, bag and slot in w[1] to w[3]; item and offer notes have the item in
    // w[0].
    switch (msg) {
    case ITEMCLI_NOTE_BAG_REPLACED:
        if (w[1] == p->bag) {
            // The slot frames are kept and only filled again, unlike the rebuilt case below, which
            // makes them anew.
            Reread(p);
            for (uint32_t i = 0; i < p->items.size(); ++i) Refresh(p, i);
        }
        return true;
    case ITEMCLI_NOTE_BAGS_SWAPPED:
        // The pane does not follow its bag to the new place. In the aggregate window the same note
        // makes Rebuild add fresh panes.
        if (w[1] == p->bag || w[2] == p->bag) {
            FrameDestroy(p->frame);
            return false;
        }
        return true;
    case ITEMCLI_NOTE_BAG_REMOVED:
        if (w[1] == p->bag) {
            FrameDestroy(p->frame);
            return false;
        }
        return true;
    case ITEMCLI_NOTE_BAG_REBUILT:
        if (w[1] == p->bag) {
            Reread(p);
            // The old frames go first because the new ones take the same child ids.
            FrameDestroyChildren(p->frame);
            CreateSlots(p);
            FrameInvalidateLayout(p->frame);
            FrameUpdateLayout(p->frame);
            // Comes last: the aggregate window answers by clearing its list, which holds this
            // pane, so p must not be used afterwards.
            FrameNotifyParent(p->frame, INV_BAG_NOTIFY_RESIZED, 0, 0);
        }
        return true;
    case ITEMCLI_NOTE_SLOT_PLACED:
    case ITEMCLI_NOTE_SLOT_LEFT:
        // The slot index comes from the note, so it is checked against the copy before it is used.
        if (w[2] == p->bag && w[3] < p->items.size()) {
            p->items[w[3]] = msg == ITEMCLI_NOTE_SLOT_PLACED ? w[1] : 0;
            Refresh(p, w[3]);
        }
        return true;
    case ITEMCLI_NOTE_ITEM_CHANGED: {
        Reread(p);
        for (uint32_t i = 0; i < p->items.size(); ++i)
            if (p->items[i] == w[0]) Refresh(p, i);
        return true;
    }
    case TRADECLI_NOTE_OFFER_ADDED:
    case TRADECLI_NOTE_OFFER_REMOVED:
        MarkOffered(p, w[0], msg == TRADECLI_NOTE_OFFER_ADDED ? 1 : 0);
        return true;
    case kPrefFlagChanged:
        if (w[0] == kPrefTint)
            for (uint32_t i = 0; i < p->items.size(); ++i)
                if (const FrameId s = Slot(p, i)) FrameInvalidateLayers(s, 0x3FF);
        return true;
    default: return true;
    }
}

}  // namespace

// A width of 300 gives floor(300 / 41) = 7 columns, and one of 150 gives 5 instead of 3. The
// result is at least 5, so callers may divide by it.
uint32_t InvBagColumns(uint32_t style, float width) {
    if (!(style & INV_BAG_FIT_COLUMNS)) return 5;
    const float c = std::floor(width / 41);
    return c > 5 ? uint32_t(c) : 5;
}

// With 25 slots before the bag and 7 columns, the bag starts at column 4, since 25 % 7 = 4.
uint32_t InvBagFirstColumn(uint32_t style, uint32_t columns, uint32_t slotsBefore) {
    return (style & INV_BAG_CONTINUOUS) ? slotsBefore % columns : 0;
}

void InvBagLayout(uint32_t style, float width, float height, uint32_t slotsBefore, uint32_t slots,
                  std::vector<InvBagRect>* out) {
    out->clear();
    const uint32_t cols = InvBagColumns(style, width);
    const uint32_t o = InvBagFirstColumn(style, cols, slotsBefore);
    // The margin is 4 inside the border. In the one grid it is 2 when the bag starts a row of its
    // own and 0 when it continues the row of the bag before.
    const float m = !(style & INV_BAG_CONTINUOUS) ? 4 : (o > 0 ? 0 : 2);
    // A continued row starts at y = height, just above this pane, level with the last row of the
    // pane over it. With 7 columns, o = 4, a height of 50 and 5 slots, three slots lie at y = 50
    // from x = 168, and two at y = 0 from x = 4.
    float y = o == 0 ? height - m - 48 : height - m;
    uint32_t col = o;
    for (uint32_t i = 0; i < slots; ++i) {
        // Wrapping before a slot is placed, not after, means a full last row does not open another
        // one.
        if (col == cols) {
            col = 0;
            y -= 50;
        }
        out->push_back({4 + 41.0f * float(col), y, 39, 48});
        ++col;
    }
}

// Must agree with InvBagLayout, which counts its rows down from this height. Slots that complete
// the row of the bag before add no height: with 25 slots before, 7 columns and 5 slots, 3 go there
// and 2 need one row of 50.
void InvBagSize(uint32_t style, float width, uint32_t slotsBefore, uint32_t slots, float out[2]) {
    const uint32_t cols = InvBagColumns(style, width);
    const uint32_t o = InvBagFirstColumn(style, cols, slotsBefore);
    const uint32_t first = o > 0 ? cols - o : 0;
    const uint32_t rest = slots > first ? slots - first : 0;
    // Rounds up: 12 slots in 5 columns give 16 / 5 = 3 rows.
    const uint32_t rows = rest ? (rest + cols - 1) / cols : 0;
    out[0] = float(cols * 41 + 6);
    // Each 50 holds a slot of 48 and 2 of spacing, so the extra 6 leaves 4 above the first row and
    // 4 below the last. A pane without rows of its own still gets a height of 1.
    out[1] = rows ? float(rows * 50) + ((style & INV_BAG_CONTINUOUS) ? 0 : 6) : 1;
}

uint32_t InvBagProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    CInvBag* p = rec->frame ? Of(rec) : nullptr;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(rec->userData && *rec->userData == 0);
        const auto* c = reinterpret_cast<const InvBagCreate*>(w);
        ASSERT(c != nullptr && c->bag < ITEMCLI_BAG_COUNT);
        p = new CInvBag;
        *rec->userData = reinterpret_cast<uintptr_t>(p);
        p->frame = rec->frame;
        p->bag = c->bag;
        FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
        Reread(p);
        CreateSlots(p);
        Title(p);
        // Registered once the copy and the slot frames exist, so a note finds both in step.
        for (uint32_t n : kNotes) FrameRegisterBroadcast(rec->frame, n);
        if (!FrameTestStyle(rec->frame, INV_BAG_NO_TITLE)) FrameAddHandler(rec->frame, UiCtlPaneTitleHandler, 0);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        delete p;
        if (rec->userData) *rec->userData = 0;
        return 0;
    default: break;
    }
    // Create and destroy are done above; any other message without a pane record, such as one
    // after the destroy, goes to the next handler.
    if (!p) return FrameCallNext(rec, w, l);
    switch (rec->msg) {
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        // In the one grid the bags run into each other, so a border around each would cut through
        // shared rows.
        if (c && (c->layers & 0x20) && !FrameTestStyle(rec->frame, INV_BAG_CONTINUOUS)) {
            char16_t name[4];
            FileNameFromId(INV_BAG_FILE_BORDER, name);
            FrameAddBorderImageThirds(rec->frame, {0, 0, c->width, c->height}, name, {32, 32}, 7, 0, 7, nullptr);
        }
        break;
    }
    case FRAME_MSG_NOTIFY:
        if (w) SlotNotify(p, reinterpret_cast<const FrameNotifyRecord*>(w));
        return 0;
    case FRAME_MSG_CLIENT_RECT:
        if (w) Place(p, reinterpret_cast<const FrameClientInfo*>(w));
        return 0;
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return 0;
        // The same style bits and slot counts as in Place, so that the measured size fits the
        // layout made from it.
        const uint32_t style = FrameTestStyle(rec->frame, INV_BAG_FIT_COLUMNS | INV_BAG_CONTINUOUS);
        InvBagSize(style, q->availWidth, (style & INV_BAG_CONTINUOUS) ? SlotsBefore(p->bag) : 0,
                   uint32_t(p->items.size()), q->answer);
        return 0;
    }
    case kKeyTableChanged: Title(p); break;
    case INV_BAG_MSG_DROP: {
        const auto* d = reinterpret_cast<const InvSlotDrop*>(w);
        if (d) MoveHere(p, d->item, kAnySlot, d->split);
        return 0;
    }
    default:
        if (rec->msg >= 0x10000000) {
            // Note reads its words without testing the pointer, so null is kept out here. Its
            // result can be ignored because p is not used after the call, even when the pane was
            // destroyed.
            if (w) Note(p, rec->msg, reinterpret_cast<const uint32_t*>(w));
            return 0;
        }
        break;
    }
    return FrameCallNext(rec, w, l);
}
