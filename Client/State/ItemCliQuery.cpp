// The item client's queries: what the windows, the game view and the agent
// views read of items, bags, inventories, gold and PvP item definitions.
// None changes state; an unknown item, an item that must be complete and is
// not, or a missing inventory is a caller error and fatal unless the query
// is one of those that answer 0.
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Client/Const/ConstItem.h"
#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderItemSvc.h"

using ItemClient::CBag;
using ItemClient::CItem;

namespace {

// For queries that need more than a known item: an unknown id stops in ItemCliMustItem, and an
// item without the complete flag stops at the assertion here.
CItem* Complete(uint32_t item) {
    CItem* it = ItemCliMustItem(item);
    ASSERT(it->clientFlags & ITEMCLI_CF_COMPLETE);
    return it;
}

ItemCliInventory* Controlled() {
    ItemCliInventory* inv = ItemCliGet()->controlled;
    ASSERT(inv != nullptr);
    return inv;
}

// Unlike ItemCliFindInventory, never hands back null, so callers use the result without a check.
ItemCliInventory* MustInventory(AgentId agent) {
    ItemCliInventory* inv = ItemCliFindInventory(agent);
    ASSERT(inv != nullptr);
    return inv;
}

// Null covers both an index past the last bag and an empty bag place, so callers test once. The
// controlled inventory itself must exist, even when the index is out of range.
CBag* ControlledBag(uint32_t index) {
    ItemCliInventory* inv = Controlled();
    return index < ITEMCLI_BAG_COUNT ? inv->bags[index] : nullptr;
}

// 9 stands for "no equip class" and is also the answer for a type past the table, so the bound
// check must come before the lookup.
uint32_t EquipClass(uint32_t type) { return type < ITEMCLI_TYPE_COUNT ? ItemTypeTableGet(type).equipClass : 9; }

// Borrows the string's own buffer: the pointer holds only until that string is changed or
// destroyed.
const ItemCliText16* T(const std::u16string& s) { return reinterpret_cast<const ItemCliText16*>(s.c_str()); }

// The arguments point into the item's name and modifier storage rather than copying it, so they
// must be used before the item changes.
ItemCliComposeArgs Args(const CItem* it, uint32_t quantity, uint32_t argument, uint32_t flags) {
    return ItemCliComposeArgs{T(it->nameData),         quantity,     it->info.type,
                              argument,                flags,        it->info.itemFlags,
                              it->info.word32,         it->composerWord, (uint32_t)it->modifiers.size(),
                              it->modifiers.data()};
}

// The customisation text (flag 4) and the 77462 suffix (flag 0x10 with item
// flag 0x40000000) on a name.
const ItemCliText16* Decorate(const CItem* it, uint32_t flags, const ItemCliText16* name) {
    // Any of these hooks may be unset; the decoration that needs it is then left out and the name
    // passes through as it came.
    const ItemCliTextHooks& t = ItemCliTextHooksGet();
    // A null name cannot be joined to, so the text is then encoded on its own. This step runs
    // before the suffix, which therefore ends up last when both apply.
    if ((flags & 4) && it->customized && t.encodeIdStr && t.concatIdStr && t.concatId)
        name = name ? t.concatIdStr(t.concatId(name, 2), 2503, it->customText.c_str())
                    : t.encodeIdStr(2503, it->customText.c_str());
    if ((flags & 0x10) && (it->info.itemFlags & 0x40000000) && t.encodeId && t.concatId)
        name = name ? t.concatId(t.concatId(name, 2), 77462) : t.encodeId(77462);
    return name;
}

// Shared by the two collect value queries. The output is zeroed first, so every failing path
// leaves 0 there.
int CollectValue(uint32_t item, uint32_t* value, bool alt) {
    *value = 0;
    CItem* it = ItemCliFindItem(item);
    if (!it || !(it->clientFlags & ITEMCLI_CF_COMPLETE)) return 0;
    // Item flag 0x40 decides which of the two queries answers: with the flag set only the Alt one
    // does, without it only the plain one, so no item answers both.
    if (((it->info.itemFlags & 0x40) != 0) != alt) return 0;
    *value = it->info.value;
    return 1;
}

}  // namespace

int ItemCliItemExists(uint32_t item) { return ItemCliFindItem(item) != nullptr; }
// The pointer leads into the item itself, so it must not be kept beyond the item's life. The item
// need only be known, not complete.
const ItemClient::ItemInfo* ItemCliItemGetInfo(uint32_t item) { return &ItemCliMustItem(item)->info; }
uint32_t ItemCliItemGetQuantity(uint32_t item) { return ItemCliMustItem(item)->quantity; }
uint32_t ItemCliItemGetModelId(uint32_t item) { return ItemCliMustItem(item)->modelId; }
uint32_t ItemCliItemGetModelVariant(uint32_t item) {
    CItem* it = ItemCliMustItem(item);
    // Without a model the stored variant is ignored and 0 is returned.
    return it->modelId == ITEMCLI_MODEL_NONE ? 0 : it->modelVariant;
}
uint32_t ItemCliItemGetProfession(uint32_t item) { return Complete(item)->profession; }
uint32_t ItemCliItemGetWeaponSetBits(uint32_t item) { return ItemCliMustItem(item)->weaponSetBits; }
uint32_t ItemCliItemGetSlot(uint32_t item) { return ItemCliMustItem(item)->slot; }
int ItemCliItemIsPlaced(uint32_t item) { return (ItemCliMustItem(item)->clientFlags & ITEMCLI_CF_PLACED) ? 1 : 0; }
int ItemCliItemIsCustomized(uint32_t item) { return Complete(item)->customized ? 1 : 0; }
int ItemCliItemCanCustomize(uint32_t item) {
    CItem* it = ItemCliMustItem(item);
    // A stack of two or more is refused, as is an item already customised or one carrying item
    // flag 0x80.
    return it->quantity <= 1 && !it->customized && !(it->info.itemFlags & 0x80);
}
int ItemCliItemGetCollectValue(uint32_t item, uint32_t* value) { return CollectValue(item, value, false); }
int ItemCliItemGetCollectValueAlt(uint32_t item, uint32_t* value) { return CollectValue(item, value, true); }

uint32_t ItemCliItemGetBagIndex(uint32_t item) {
    CItem* it = ItemCliMustItem(item);
    return it->holdingBag ? it->holdingBag->index : ITEMCLI_BAG_NONE;
}

// The slot number counts as an equip slot only inside a bag of the equipment kind; in other bags,
// or in none, the answer is ITEMCLI_EQUIP_NONE.
uint32_t ItemCliItemGetEquipSlot(uint32_t item) {
    CItem* it = ItemCliMustItem(item);
    return it->holdingBag && it->holdingBag->kind == ITEMCLI_BAG_KIND_EQUIPMENT ? (uint32_t)it->slot : (uint32_t)ITEMCLI_EQUIP_NONE;
}

void ItemCliItemGetProvidedBag(uint32_t item, uint32_t* index, uint32_t* count) {
    CItem* it = ItemCliMustItem(item);
    // Both conditions are needed: an item of type 3 with no bag attached answers ITEMCLI_BAG_NONE
    // and 0, like any other item.
    if (it->info.type == 3 && it->providedBag) {
        *index = it->providedBag->index;
        *count = it->providedBag->count;
    } else {
        *index = ITEMCLI_BAG_NONE;
        *count = 0;
    }
}

AgentId ItemCliItemGetInventoryAgent(uint32_t item) {
    CItem* it = ItemCliFindItem(item);
    if (!it) return 0;
    // An item that lies in no bag but provides one is traced through the bag it provides. The
    // holding bag wins when both are present.
    const CBag* bag = it->holdingBag ? it->holdingBag : it->providedBag;
    return bag && bag->inventory ? bag->inventory->agent : 0;
}

int ItemCliItemIsEquippable(uint32_t item) {
    CItem* it = Complete(item);
    // Whatever its type, an item lying in the bag with index 6 is not equippable.
    if (it->holdingBag && it->holdingBag->index == 6) return 0;
    // Type 0 is ruled out separately, whatever class the type table gives it.
    return EquipClass(it->info.type) != 9 && it->info.type != 0;
}

uint32_t ItemCliItemGetEquipSlotMask(uint32_t item) {
    CItem* it = Complete(item);
    uint32_t c = EquipClass(it->info.type);
    // One bit per equip class: class 2 gives 4. Class 9 must give 0 here, or it would come out as
    // bit 9.
    return c == 9 ? 0 : 1u << c;
}

uint32_t ItemCliTypeGetEquipSlot(uint32_t type) { return EquipClass(type); }

uint32_t ItemCliItemGetEquipSetMask(uint32_t item) {
    const CItem* it = ItemCliFindItem(item);
    const ItemCliInventory* inv = it && it->holdingBag ? it->holdingBag->inventory : nullptr;
    // This also stops an unknown item: its null pointer would otherwise match every empty weapon
    // set place below.
    if (!inv) return 0;
    uint32_t mask = 0;
    // Bit n stands for set n, and either hand counts: an item in sets 0 and 2 gives 1 + 4 = 5.
    for (uint32_t set = 0; set < 4; ++set)
        if (inv->weaponSets[set][0] == it || inv->weaponSets[set][1] == it) mask |= 1u << set;
    return mask;
}

// Both items must be complete. The cheap tests on type, profession and flags come first; the
// upgrade must then also name a fitting item type in its modifiers.
int ItemCliCanApplyUpgrade(uint32_t item, uint32_t upgrade) {
    CItem* it = Complete(item);
    CItem* up = Complete(upgrade);
    if (up->info.type != 8) return 0;
    // An upgrade without a profession goes on any item; otherwise the two professions must be
    // equal.
    if (up->profession != ITEMCLI_PROFESSION_NONE && up->profession != it->profession) return 0;
    if (!ItemNameUpgradeFitsItem(up->info.itemFlags, it->info.type, it->info.itemFlags, 1)) return 0;
    // A modifier word holds its id in bits 20 to 29 and an argument in bits 8 to 17. 0x25B00500
    // reads as id 603, argument 5. One matching 603 word is enough; with none the upgrade is
    // refused.
    for (uint32_t w : up->modifiers)
        if (((w >> 20) & 0x3FF) == 603 && ItemNameTypeMatches((w >> 8) & 0x3FF, it->info.type)) return 1;
    return 0;
}

// ------------------------------------------------------------ modifiers

uint32_t ItemCliItemGetDyeColor(uint32_t item, uint32_t* out) {
    ASSERT(out != nullptr);
    CItem* it = Complete(item);
    *out = ItemCliModifierGetValue(it, 590, 0);
    return ItemCliModifierGetValue(it, 590, 14);
}
uint32_t ItemCliItemGetMaterialType(uint32_t item) { return ItemCliModifierGetArg(Complete(item), 592, 41); }
// Items that are not of type 8 answer 46 without a lookup, so a 603 modifier on them has no
// effect.
uint32_t ItemCliUpgradeGetItemType(uint32_t item) {
    CItem* it = Complete(item);
    return it->info.type == 8 ? ItemCliModifierGetArg(it, 603, 46) : 46;
}
uint32_t ItemCliItemGetSalvageKind(uint32_t item) { return ItemCliModifierGetArg(Complete(item), 606, 10); }
uint32_t ItemCliItemGetUnlockId(uint32_t item) { return ItemCliModifierGetValue(Complete(item), 614, 0); }
uint32_t ItemCliItemGetModifier587(uint32_t item) { return ItemCliModifierGetArg(Complete(item), 587, 14); }
uint32_t ItemCliItemGetModifier598(uint32_t item) { return ItemCliModifierGetValue(Complete(item), 598, 0); }
// Accepts an unknown item, answering 0, and does not ask for a complete one. It reads the argument
// of modifier 598, where ItemCliItemGetModifier598 reads the value.
uint32_t ItemCliGetModifierFlag598(uint32_t item) {
    const CItem* it = ItemCliFindItem(item);
    return it ? ItemCliModifierGetArg(it, 598, 0) : 0;
}
// The tolerant form of ItemCliItemGetModifier587: an unknown item answers 14 and an incomplete one
// is read as it stands.
uint32_t ItemCliGetModifierValue587(uint32_t item) {
    const CItem* it = ItemCliFindItem(item);
    return it ? ItemCliModifierGetArg(it, 587, 14) : 14;
}
uint32_t ItemCliItemGetBookId(uint32_t item) { return ItemCliModifierGetValue(Complete(item), 647, 33); }
uint32_t ItemCliItemGetBookPage(uint32_t item) { return ItemCliModifierGetValue(Complete(item), 648, 0); }

uint32_t ItemCliItemGetPvpItemId(uint32_t item) {
    CItem* it = Complete(item);
    if (!(it->info.itemFlags & 0x10000000)) return 0;
    uint32_t v = ItemCliModifierGetValue(it, 630, 0);
    // The range test must precede the table lookup. An entry whose name text is 0 counts as no
    // item.
    if (v >= ITEMCLI_PVP_ITEM_COUNT || ConstItemPvpGetItem(v).nameText == 0) return 0;
    return v;
}

// The four outputs are nulled first, so a 0 result leaves no stale pointers. On success they point
// into the context's book table and hold only while it is unchanged.
int ItemCliItemGetBookTexts(uint32_t item, uint32_t column, const char16_t* out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = nullptr;
    uint32_t book = ItemCliModifierGetValue(Complete(item), 647, 33);
    ItemCliContext* c = ItemCliGet();
    // The book number comes from item data and the column from the caller, so both are bounded
    // before the table is indexed, the book first because its size gives the column limit.
    if (book >= c->books.size() || column >= c->books[book].size()) return 0;
    for (int i = 0; i < 4; ++i) out[i] = c->books[book][column].text[i].c_str();
    return 1;
}

// ------------------------------------------------------------ texts

const ItemCliText16* ItemCliItemGetName(uint32_t item, uint32_t flags, uint32_t quantity) {
    CItem* it = Complete(item);
    const ItemCliText16* name = nullptr;
    // The stored name serves only when all bits of 0xE5 are set and no quantity is given. Flag
    // 0x10 is outside that mask because Decorate adds its suffix afterwards. Otherwise the name is
    // composed with the item's own quantity, and the caller's number travels as the argument.
    if (quantity == 0 && (flags & 0xE5) == 0xE5)
        name = T(it->name);
    else
        ItemCliCompose(Args(it, it->quantity, quantity, flags), nullptr, nullptr, &name);
    return Decorate(it, flags, name);
}

const ItemCliText16* ItemCliItemGetDescription(uint32_t item, uint32_t flags, uint32_t quantity) {
    CItem* it = Complete(item);
    // The stored description needs both low flags and no quantity override; a quantity of 0 means
    // the item's own.
    if ((flags & 3) == 3 && quantity == 0) return T(it->descWith);
    const ItemCliText16 *first = nullptr, *second = nullptr;
    ItemCliCompose(Args(it, quantity ? quantity : it->quantity, 0, flags), &first, &second, nullptr);
    return (flags & 2) ? first : second;
}

void ItemCliItemGetTexts(uint32_t item, uint32_t flags, uint32_t quantity, uint32_t argument,
                         const ItemCliText16** description, const ItemCliText16** name) {
    CItem* it = Complete(item);
    // 0xFD is every low flag except 2, since both descriptions are stored and flag 2 merely picks
    // between them. Any other missing flag, or a quantity, forces a fresh composition.
    if ((flags & 0xFD) == 0xFD && quantity == 0) {
        if (description) *description = T((flags & 2) ? it->descWith : it->descWithout);
        if (name) *name = T(it->name);
    } else {
        const ItemCliText16 *first = nullptr, *second = nullptr;
        ItemCliCompose(Args(it, quantity ? quantity : it->quantity, argument, flags), &first, &second, name);
        if (description) *description = (flags & 2) ? first : second;
    }
    // Runs for stored and composed names alike, so both carry the same decorations. Either output
    // pointer may be null if that text is not wanted.
    if (name) *name = Decorate(it, flags, *name);
}

void ItemCliItemGetTextsDefault(uint32_t item, uint32_t flags, uint32_t quantity,
                                const ItemCliText16** description, const ItemCliText16** name) {
    ItemCliItemGetTexts(item, flags, quantity, 0, description, name);
}

const ItemCliText16* ItemCliFormatGold(uint32_t amount, uint32_t flag) {
    const ItemCliTextHooks& t = ItemCliTextHooksGet();
    if (!t.encodeIdNum || !t.encodeIdNum2) return nullptr;
    // Splits the amount so each non-zero part gets its own number: 12345 becomes 12 and 345, 12000
    // uses only the thousands text, and 0 falls to the first text with a rest of 0. The flag
    // matters only when both parts are present.
    const uint32_t thousands = amount / 1000, rest = amount % 1000;
    if (thousands == 0) return t.encodeIdNum(2498, 1, rest);
    if (rest == 0) return t.encodeIdNum(2499, 1, thousands);
    return t.encodeIdNum2(flag ? 2500 : 2501, 1, thousands, 2, rest);
}

const ItemCliText16* ItemCliTypeGetNameText(uint32_t type) {
    const ItemCliTextHooks& t = ItemCliTextHooksGet();
    return t.encodeId ? t.encodeId(ConstItemGetType(type).nameText) : nullptr;
}

const ItemCliText16* ItemCliMaterialTypeGetName(uint32_t type) {
    const ItemCliTextHooks& t = ItemCliTextHooksGet();
    return t.encodeId ? t.encodeId(ConstItemGetMaterialType(type).nameText) : nullptr;
}

void ItemCliPvpItemGetTexts(uint32_t id, uint32_t flags, const ItemCliText16** description,
                            const ItemCliText16** name) {
    ASSERT(id < ITEMCLI_PVP_ITEM_COUNT);
    const ConstPvpItem& d = ConstItemPvpGetItem(id);
    const ItemCliTextHooks& t = ItemCliTextHooksGet();
    // Built from the definition alone, with no item behind it: quantity 1, the lowest flag bit
    // cleared, and a null name if the encode hook is unset. Decorate is not applied.
    ItemCliComposeArgs a{t.encodeId ? t.encodeId(d.nameText) : nullptr, 1, d.type, 0, flags, d.flags & ~1u, 0, 0,
                         (uint32_t)d.modifiers.size(), d.modifiers.data()};
    ItemCliCompose(a, description, nullptr, name);
}

void ItemCliPvpUpgradeGetTexts(uint32_t id, uint32_t flags, uint32_t count, const uint32_t* words,
                               const ItemCliText16** description, const ItemCliText16** name) {
    ASSERT(id < ITEMCLI_PVP_UPGRADE_COUNT);
    const ConstPvpUpgrade& d = ConstItemPvpGetUpgrade(id);
    const ItemCliTextHooks& t = ItemCliTextHooksGet();
    // The type is fixed at 8, the one ItemCliCanApplyUpgrade demands. The modifier words come from
    // the caller, not from the definition.
    ItemCliComposeArgs a{t.encodeId ? t.encodeId(d.nameText) : nullptr, 1, 8, 0, flags, d.flags & ~1u, 0, 0,
                         count, words};
    ItemCliCompose(a, description, nullptr, name);
}

int ItemCliPvpItemGetAttribute(uint32_t id, uint32_t* attribute, uint32_t* value) {
    *attribute = 51;
    *value = 0;
    ASSERT(id < ITEMCLI_PVP_ITEM_COUNT);
    for (uint32_t w : ConstItemPvpGetItem(id).modifiers) {
        const uint32_t mid = (w >> 20) & 0x3FF;
        // Id 633 ends the search and gives 1. Id 1 also fills the outputs but lets the search go
        // on, so a later match overwrites it and the result stays 0 without a 633. For example,
        // 0x27901705 gives attribute 23, value 5 and result 1.
        if (mid == 633 || mid == 1) {
            *attribute = (w >> 8) & 0x3FF;
            *value = w & 0xFF;
            if (mid == 633) return 1;
        }
    }
    return 0;
}

// ------------------------------------------------------------ inventory

int ItemCliHasInventory() { return ItemCliGet()->controlled != nullptr; }
AgentId ItemCliGetInventoryAgent() { return Controlled()->agent; }
int32_t ItemCliGetGold() { return Controlled()->gold; }
int32_t ItemCliGetStorageGold() { return Controlled()->storageGold; }
uint32_t ItemCliGetKind4BagCount() { return Controlled()->kind4Count; }
// Answers 0 without an inventory, which is also the number of the first set.
uint32_t ItemCliGetActiveWeaponSet() {
    ItemCliInventory* inv = ItemCliGet()->controlled;
    return inv ? inv->activeWeaponSet : 0;
}

void ItemCliGetWeaponSet(uint32_t set, uint32_t ids[2]) {
    ASSERT(set <= 3);
    ItemCliInventory* inv = Controlled();
    CItem* a = inv->weaponSets[set][0];
    CItem* b = inv->weaponSets[set][1];
    ids[0] = a ? a->id : 0;
    // When the first item has item flag 0x200000 the second place is reported as 0, even if
    // something is stored there.
    ids[1] = b && !(a && (a->info.itemFlags & 0x200000)) ? b->id : 0;
}

int ItemCliIsCarriedBag(uint32_t index) { return index <= 4; }

uint32_t ItemCliBagGetId(int32_t index) {
    // -1 is answered before the inventory is looked up, so it works without one. Other negative
    // numbers turn into huge unsigned indexes and fail the bag bound.
    if (index == -1) return 0;
    CBag* b = ControlledBag((uint32_t)index);
    return b ? b->serverId : 0;
}
uint32_t ItemCliBagGetFlags(uint32_t index) {
    CBag* b = ControlledBag(index);
    return b ? b->count : 0;
}
uint32_t ItemCliBagGetItem(uint32_t index) {
    CBag* b = ControlledBag(index);
    // This is the item attached to the bag itself, not one lying in it; a bag without such an item
    // answers 0.
    return b && b->item ? b->item->id : 0;
}
// Counts all slots, empty ones included; ItemCliBagGetItemCount gives the bag's stored count
// instead.
uint32_t ItemCliBagGetSlotCount(uint32_t index) {
    CBag* b = ControlledBag(index);
    return b ? (uint32_t)b->slots.size() : 0;
}

uint32_t ItemCliBagGetItemCount(uint32_t index) {
    CBag* b = ControlledBag(index);
    return b ? b->count : 0;
}

uint32_t ItemCliBagGetItems(uint32_t index, std::vector<uint32_t>* out) {
    CBag* b = ControlledBag(index);
    // A missing bag leaves the caller's vector untouched, so go by the returned count, not by the
    // vector's size.
    if (!b) return 0;
    // Positions are kept: entry i is slot i, with 0 for an empty slot. Item 7 in the middle of
    // three slots gives 0, 7, 0 and a result of 3.
    out->assign(b->slots.size(), 0);
    for (size_t i = 0; i < b->slots.size(); ++i) (*out)[i] = b->slots[i] ? b->slots[i]->id : 0;
    return (uint32_t)b->slots.size();
}

// Steps through matches one call at a time: start with 0, then pass back the id last returned. If
// items 11 and 15 match, the calls give 11, 15 and then 0.
uint32_t ItemCliFindCarriedItemByValue(uint32_t value, uint32_t after) {
    ItemCliInventory* inv = Controlled();
    bool passed = after == 0;
    if (!passed) {
        CItem* a = ItemCliMustItem(after);
        // The resume item must belong to the controlled inventory, since the walk below looks
        // nowhere else for it.
        ASSERT(a->holdingBag && a->holdingBag->inventory == inv);
    }
    for (uint32_t i = 0; i <= 4; ++i) {
        CBag* b = inv->bags[i];
        if (!b) continue;
        for (CItem* it : b->slots) {
            if (!it) continue;
            if (!passed) {
                // The resume item is itself skipped, so the same id is not returned again. If it
                // lies outside bags 0 to 4 it is never passed and the result is 0.
                passed = it->id == after;
                continue;
            }
            if (it->info.value == value) return it->id;
        }
    }
    return 0;
}

// An empty slot gives id 0 and state 0; an agent without an inventory is fatal.
uint32_t ItemCliAgentGetEquipped(AgentId agent, uint32_t slot, uint32_t* state) {
    ASSERT(slot <= 8);
    ItemCliInventory* inv = MustInventory(agent);
    CItem* it = ItemCliInvGetEquipped(inv, slot);
    *state = it ? ItemCliInvGetSlotState(inv, it) : 0;
    return it ? it->id : 0;
}

void ItemCliAgentCollectItems(AgentId agent, uint32_t maximum, uint32_t* ids, uint32_t* count) {
    ItemCliInventory* inv = MustInventory(agent);
    *count = 0;
    // Both passes share the one count and the same maximum, so the count is cleared once, before
    // the first, and not between them.
    ItemCliInvCollectItems(inv, 1, maximum, ids, count);
    ItemCliInvCollectItems(inv, 2, maximum, ids, count);
}

int ItemCliAgentGetEquipSet(AgentId agent, uint8_t out[200]) {
    ItemCliInventory* inv = MustInventory(agent);
    if (inv->equipSet && inv->equipSet->ready) {
        std::memcpy(out, inv->equipSet->data, 200);
        return 1;
    }
    // The whole buffer is written either way, so a caller that ignores the result reads zeros
    // rather than leftovers.
    std::memset(out, 0, 200);
    return 0;
}

// Unlike ItemCliAgentGetEquipSet, accepts an agent without an inventory and answers 0, so it can
// be asked first.
int ItemCliAgentHasEquipSet(AgentId agent) {
    ItemCliInventory* inv = ItemCliFindInventory(agent);
    return inv && inv->equipSet && inv->equipSet->ready;
}
