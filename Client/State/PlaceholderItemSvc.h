// Placeholders of what the item client uses of the item-name module and the
// game's constant tables of item types and PvP items, until those exist.
// Each does the least the item client relies on and keeps what it was
// given, so the callers can be checked.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using ItemCliText16 = uint16_t;

// The item-name composer: writes the outputs that are given. Until the
// item-name module exists, every output is the server's encoded name as it
// came (the caller does not free it); the last call's arguments are kept.
struct ItemCliComposeArgs {
    const ItemCliText16* nameData;
    uint32_t             quantity, type, argument, flags, itemFlags, word, composerWord, modifierCount;
    const uint32_t*      modifiers;
};
void ItemCliCompose(const ItemCliComposeArgs& args, const ItemCliText16** descFirst, const ItemCliText16** descSecond,
                    const ItemCliText16** name);
const ItemCliComposeArgs& ItemCliComposerLastCall();
uint32_t                  ItemCliComposerCalls();

// Item types: 46 records {equipment class, name text id, two flag words};
// the equipment class column is the game's, the rest zero until the item
// data exists.
struct ItemTypeRecord {
    uint32_t equipClass, nameText, flags[2];
};
const ItemTypeRecord& ItemTypeTableGet(uint32_t type);  // type < 46
// 1 when the types are equal; until the item data exists, only then.
int ItemNameTypeMatches(uint32_t target, uint32_t type);
// 1 when an upgrade fits the item; until the item data exists, always.
int ItemNameUpgradeFitsItem(uint32_t upgradeFlags, uint32_t itemType, uint32_t itemFlags, uint32_t one);
const ItemTypeRecord& ConstItemGetType(uint32_t type);

// PvP item and upgrade definitions (all zero until the constant tables
// exist; tests set entries).
struct ConstPvpItem {
    uint32_t              nameText, type, flags;
    std::vector<uint32_t> modifiers;
    uint32_t              file = 0;  // the data file the item's icon is made from (0 none)
};
struct ConstPvpUpgrade {
    uint32_t              first, nameText, flags;
    std::vector<uint32_t> defaults;  // default data words
};
const ConstPvpItem&    ConstItemPvpGetItem(uint32_t id);     // id < 340
const ConstPvpUpgrade& ConstItemPvpGetUpgrade(uint32_t id);  // id < 390
void ConstItemPvpPlaceholderSet(uint32_t id, const ConstPvpItem& item);
void ConstItemPvpPlaceholderSetUpgrade(uint32_t id, const ConstPvpUpgrade& upgrade);
