// Item constants of character creation: the dye colours offered for the
// equipment and the starting equipment of each campaign and profession.
#pragma once
#include <cstdint>

// The dye colour of creation choice 0..7; 0 past the last choice.
uint32_t ConstItemColorGetDyeChoice(uint32_t choice);

// The composite id of the starting item of (campaign 1..5, profession
// 0..10, slot 0..5), 0 when that slot starts empty; *colourFlag (may be
// null) gets the item's own colour flag. The table is game data that comes
// with the item constants (Client/Const/PlaceholderConstItem.h until then).
uint32_t ConstItemGetStartingItem(uint32_t campaign, uint32_t profession, uint32_t slot, uint32_t* colourFlag);

// Crafting material types 0..40 (41 is none): the name's text id, a flags
// byte (bit 0 a rare material, bit 1 not kept in material storage) and the
// type's place among the material storage's cells. The table is game data
// that comes with the item constants (Client/Const/PlaceholderConstItem.cpp
// until then).
constexpr uint32_t CONST_MATERIAL_TYPE_COUNT = 41, CONST_MATERIAL_TYPE_NONE = 41;
constexpr uint8_t  CONST_MATERIAL_RARE = 0x1, CONST_MATERIAL_NOT_STORED = 0x2;
struct ConstMaterialTypeDef {
    uint32_t nameText;
    uint8_t  flags;
    uint16_t position;
};
// type < 41.
const ConstMaterialTypeDef& ConstItemGetMaterialType(uint32_t type);
