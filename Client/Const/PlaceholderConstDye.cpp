// The dye colour constants (see PlaceholderConstDye.h).
#include "Client/Const/PlaceholderConstDye.h"

#include "Base/rtl/AssertAt.h"

namespace {
// {red, green, blue, 0, 0} of each colour.
const ConstDyeColorDef kDefs[CONST_DYE_COLOR_COUNT] = {
    {{0x80, 0x80, 0x80, 0, 0}},  // 0 Plain
    {{0x30, 0x50, 0xC8, 0, 0}},  // 1 Blue
    {{0x38, 0xA0, 0x40, 0, 0}},  // 2 Green
    {{0x80, 0x38, 0xA8, 0, 0}},  // 3 Purple
    {{0xC8, 0x30, 0x30, 0, 0}},  // 4 Red
    {{0xE0, 0xC8, 0x30, 0, 0}},  // 5 Yellow
    {{0x80, 0x58, 0x30, 0, 0}},  // 6 Brown
    {{0xE8, 0x80, 0x28, 0, 0}},  // 7 Orange
    {{0xC0, 0xC8, 0xD0, 0, 0}},  // 8 Silver
    {{0x20, 0x20, 0x24, 0, 0}},  // 9 Black
    {{0x70, 0x70, 0x70, 0, 0}},  // 10 Gray
    {{0xF0, 0xF0, 0xF0, 0, 0}},  // 11 White
    {{0xF0, 0x90, 0xB8, 0, 0}},  // 12 Pink
    {{0x28, 0x98, 0x98, 0, 0}},  // 13 Teal
};
constexpr uint32_t kFirstName = 92451;  // the names' text ids follow in colour order
}  // namespace

const ConstDyeColorDef& ConstItemGetDyeColorDef(uint32_t colour, uint32_t variant) {
    ASSERT_AT(colour < CONST_DYE_COLOR_COUNT && variant < CONST_DYE_VARIANT_COUNT, "ConstDye", __LINE__);
    return kDefs[colour];
}

void ConstColorDyeToRgb(const ConstDyeColorDef& def, uint8_t out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = def.bytes[i];
}

uint32_t ConstItemGetColorNameId(uint32_t colour) {
    ASSERT_AT(colour < CONST_DYE_COLOR_COUNT, "ConstDye", __LINE__);
    return kFirstName + colour;
}
