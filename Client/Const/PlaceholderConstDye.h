// Placeholder of the dye colour constants of the game's constant tables
// until those tables are built: the fourteen dye colours' names and their
// colour definitions (one variant, 0, stands for all fifty), each
// definition giving its RGB bytes directly. Out-of-range arguments are
// caller errors, as in the real tables.
#pragma once
#include <cstdint>

constexpr uint32_t CONST_DYE_COLOR_COUNT = 14, CONST_DYE_VARIANT_COUNT = 50;

struct ConstDyeColorDef {
    uint8_t bytes[5];
};
// colour < 14, variant < 50.
const ConstDyeColorDef& ConstItemGetDyeColorDef(uint32_t colour, uint32_t variant);
void                    ConstColorDyeToRgb(const ConstDyeColorDef& def, uint8_t out[3]);
// The text id of a dye colour's name; colour < 14.
uint32_t                ConstItemGetColorNameId(uint32_t colour);
