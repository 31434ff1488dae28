/*
 * Makes text ids by adding a checked argument to the base of its range, and builds colour tints
 * from dye numbers and colour words. The ranges do not overlap: attribute names, for one, end at
 * 900450, below the descriptions from 900600.
 */
#include "Client/State/PlaceholderChNames.h"

#include "Base/rtl/Assert.h"

uint32_t ConstChapterGetNameId(uint32_t campaign) {
    ASSERT(campaign <= 5);
    return 900000 + campaign;
}

uint32_t ConstCharGetProfessionNameId(uint32_t profession) {
    ASSERT(profession <= 10);
    return 900100 + profession;
}

uint32_t ConstCharGetProfessionShortNameId(uint32_t profession) {
    ASSERT(profession <= 10);
    return 900200 + profession;
}

uint32_t ConstCharGetProfessionCardTextId(uint32_t profession) {
    ASSERT(profession >= 1 && profession <= 10);
    static const uint32_t kCards[10] = {2059, 2060, 2061, 2062, 2063, 2064, 2065, 2066, 31556, 34524};
    // Profession 1 takes entry 0, and 9 gives 31556.
    return kCards[profession - 1];
}

uint32_t ConstTitleGetNameId(uint32_t title) {
    ASSERT(title < 48);
    return 900300 + title;
}

uint32_t ConstAttribGetNameId(uint32_t attribute) {
    ASSERT(attribute <= 50);
    return 900400 + attribute;
}

uint32_t ConstAttribGetDescId(uint32_t attribute) {
    ASSERT(attribute <= 50);
    return 900600 + attribute;
}

namespace {
constexpr float kTurn = 6.2831855f;
}  // namespace

// The remainder keeps the hue below a full turn: dyes 4 and 20 both give a quarter turn.
ConstTint ConstColorGetDyeTint(uint32_t dye) { return {0.0f, 1.0f, kTurn * float(dye % 16) / 16.0f, 1.0f, 1.0f}; }

// Colour 0x408040 gives a quarter turn, saturation 1.0 and value 0.5.
ConstTint ConstItemColorGetTint(uint32_t colour, uint32_t) {
    return {0.0f, 1.0f, kTurn * float((colour >> 16) & 0xFF) / 256.0f, float((colour >> 8) & 0xFF) / 128.0f,
            float(colour & 0xFF) / 128.0f};
}
