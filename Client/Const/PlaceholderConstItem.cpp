#include "Client/Const/PlaceholderConstItem.h"

#include <cstring>

#include "Base/rtl/AssertAt.h"

namespace {
struct Entry {
    uint32_t item, colourFlag;
};
Entry s_table[5][11][6] = {};

Entry& At(uint32_t campaign, uint32_t profession, uint32_t slot) {
    ASSERT_AT(campaign >= 1 && campaign <= 5 && profession <= 10 && slot <= 5, "ConstItem", __LINE__);
    return s_table[campaign - 1][profession][slot];
}
}  // namespace

uint32_t ConstItemGetStartingItem(uint32_t campaign, uint32_t profession, uint32_t slot, uint32_t* colourFlag) {
    const Entry& e = At(campaign, profession, slot);
    if (colourFlag) *colourFlag = e.colourFlag;
    return e.item;
}

void ConstItemPlaceholderSetStartingItem(uint32_t campaign, uint32_t profession, uint32_t slot, uint32_t item,
                                         uint32_t colourFlag) {
    At(campaign, profession, slot) = {item, colourFlag};
}

void ConstItemPlaceholderClear() { std::memset(s_table, 0, sizeof(s_table)); }

namespace {
// {name text, flags, position}: the common materials' cells first, then the
// rare ones'; types 36 and 40 are not kept in material storage.
const ConstMaterialTypeDef kMaterialTypes[CONST_MATERIAL_TYPE_COUNT] = {
    {92401, 0x0, 0},  // 0 Bone
    {92402, 0x0, 1},  // 1 Iron
    {92403, 0x0, 2},  // 2 Hide
    {92404, 0x0, 3},  // 3 Scale
    {92405, 0x0, 4},  // 4 Chitin
    {92406, 0x0, 5},  // 5 Cloth
    {92407, 0x0, 6},  // 6 Wood
    {92408, 0x0, 7},  // 7 Stone
    {92409, 0x0, 8},  // 8 Dust
    {92410, 0x0, 9},  // 9 Fiber
    {92411, 0x0, 10},  // 10 Feather
    {92412, 0x0, 11},  // 11 Wax
    {92413, 0x1, 19},  // 12 Linen
    {92414, 0x1, 20},  // 13 Silk
    {92415, 0x1, 21},  // 14 Leather
    {92416, 0x1, 22},  // 15 Steel
    {92417, 0x1, 23},  // 16 Glass
    {92418, 0x1, 24},  // 17 Ink
    {92419, 0x1, 25},  // 18 Parchment
    {92420, 0x1, 26},  // 19 Ruby
    {92421, 0x1, 27},  // 20 Sapphire
    {92422, 0x1, 28},  // 21 Diamond
    {92423, 0x1, 29},  // 22 Onyx
    {92424, 0x1, 30},  // 23 Amber
    {92425, 0x1, 31},  // 24 Jade
    {92426, 0x1, 32},  // 25 Fur
    {92427, 0x1, 33},  // 26 Charcoal
    {92428, 0x1, 34},  // 27 Obsidian
    {92429, 0x1, 35},  // 28 Moonstone
    {92430, 0x1, 36},  // 29 Lodestone
    {92431, 0x1, 37},  // 30 Resin
    {92432, 0x0, 12},  // 31 Copper
    {92433, 0x0, 13},  // 32 Silver
    {92434, 0x0, 14},  // 33 Gold Leaf
    {92435, 0x0, 15},  // 34 Salt
    {92436, 0x0, 16},  // 35 Clay
    {92437, 0x2, 0},  // 36 Horn
    {92438, 0x1, 38},  // 37 Pearl
    {92439, 0x0, 17},  // 38 Quartz
    {92440, 0x0, 18},  // 39 Sulfur
    {92441, 0x2, 0},  // 40 Tin
};
}  // namespace

const ConstMaterialTypeDef& ConstItemGetMaterialType(uint32_t type) {
    ASSERT_AT(type < CONST_MATERIAL_TYPE_COUNT, "ConstItem", __LINE__);
    return kMaterialTypes[type];
}
