/*
 * Replaces the item-name composer with a pass-through that records its call, and serves item types
 * and PvP definitions from fixed-size tables. The type table is built once, on first use, and does
 * not change afterwards; the PvP tables change through their two setters. Getters return
 * references into the tables, so a later set shows through a reference taken earlier.
 */
#include "Client/State/PlaceholderItemSvc.h"

#include "Base/rtl/Assert.h"

namespace {
ItemCliComposeArgs s_last{};
uint32_t           s_calls = 0;
// Static storage zeroes the fields that have no initializer, so an entry never set reads as zeros
// with an empty modifier list.
ConstPvpItem       s_pvpItems[340];
ConstPvpUpgrade    s_pvpUpgrades[390];

ItemTypeRecord MakeType(uint32_t type) {
    switch (type) {
    case 0: case 7: case 25: return {2, 0, {0, 0}};
    case 1: case 2: case 5: case 6: case 15: case 22: case 26: case 27: case 28: case 32: case 35: case 36: case 42:
        return {0, 0, {0, 0}};
    case 12: case 24: return {1, 0, {0, 0}};
    case 19: return {3, 0, {0, 0}};
    case 16: return {4, 0, {0, 0}};
    case 4: return {5, 0, {0, 0}};
    case 13: return {6, 0, {0, 0}};
    case 44: return {7, 0, {0, 0}};
    case 45: return {8, 0, {0, 0}};
    }
    // Types without a case end here: type 3 gets class 9.
    return {9, 0, {0, 0}};
}
}  // namespace

void ItemCliCompose(const ItemCliComposeArgs& args, const ItemCliText16** descFirst, const ItemCliText16** descSecond,
                    const ItemCliText16** name) {
    // The copy is shallow: nameData and modifiers still point at the caller's arrays, so read them
    // through the last call only while those arrays live.
    s_last = args;
    ++s_calls;
    if (descFirst) *descFirst = args.nameData;
    if (descSecond) *descSecond = args.nameData;
    if (name) *name = args.nameData;
}
const ItemCliComposeArgs& ItemCliComposerLastCall() { return s_last; }
uint32_t                  ItemCliComposerCalls() { return s_calls; }

const ItemTypeRecord& ItemTypeTableGet(uint32_t type) {
    static const auto table = [] {
        std::vector<ItemTypeRecord> t;
        for (uint32_t i = 0; i < 46; ++i) t.push_back(MakeType(i));
        return t;
    }();
    ASSERT(type < 46);
    return table[type];
}
int ItemNameTypeMatches(uint32_t target, uint32_t type) { return target == type; }
int ItemNameUpgradeFitsItem(uint32_t, uint32_t, uint32_t, uint32_t) { return 1; }
const ItemTypeRecord& ConstItemGetType(uint32_t type) { return ItemTypeTableGet(type); }

const ConstPvpItem& ConstItemPvpGetItem(uint32_t id) {
    ASSERT(id < 340);
    return s_pvpItems[id];
}
const ConstPvpUpgrade& ConstItemPvpGetUpgrade(uint32_t id) {
    ASSERT(id < 390);
    return s_pvpUpgrades[id];
}
void ConstItemPvpPlaceholderSet(uint32_t id, const ConstPvpItem& item) {
    ASSERT(id < 340);
    s_pvpItems[id] = item;
}
void ConstItemPvpPlaceholderSetUpgrade(uint32_t id, const ConstPvpUpgrade& upgrade) {
    ASSERT(id < 390);
    s_pvpUpgrades[id] = upgrade;
}
