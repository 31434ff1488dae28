#include "Ui/Pregame/CrAppearance.h"

#include "Base/rtl/Assert.h"
#include "Ui/Pregame/PlaceholderCrTables.h"

uint32_t CrOptionCount(uint32_t field, uint32_t slot, uint32_t sex, uint32_t profession) {
    uint32_t n = 0;
    switch (field) {
    case CR_FIELD_FACE: return CpsDataGetListLength(sex ? 10 : 11, slot, profession);
    case CR_FIELD_HAIR_STYLE: return CpsDataGetListLength(sex ? 12 : 13, slot, profession);
    case CR_FIELD_HAIR_COLOR: ConstColorHairGetList(slot, sex, profession, &n); return n;
    case CR_FIELD_SKIN_COLOR: ConstColorSkinGetList(slot, sex, profession, &n); return n;
    default: return 0;
    }
}

uint32_t CrOptionToValue(uint32_t field, uint32_t option, uint32_t slot, uint32_t sex, uint32_t profession) {
    if (slot == 0) return option;
    switch (field) {
    case CR_FIELD_FACE:
        return option + ConstCharGetAppearanceCount(0, 0) + (slot == 2 ? ConstCharGetAppearanceCount(0, 1) : 0);
    case CR_FIELD_HAIR_STYLE: return ConstCharGetHairStyleId(option, slot, profession, sex);
    case CR_FIELD_HAIR_COLOR: return ConstCharGetHairColorId(option, slot, profession);
    case CR_FIELD_SKIN_COLOR: return ConstCharGetSkinColorId(option, slot, profession);
    default: return option;
    }
}

uint32_t CrValueToOption(uint32_t field, uint32_t value, uint32_t slot, uint32_t sex, uint32_t profession) {
    if (slot == 0) return value;
    const uint32_t n = CrOptionCount(field, slot, sex, profession);
    for (uint32_t o = 0; o < n; ++o)
        if (CrOptionToValue(field, o, slot, sex, profession) == value) return o;
    return value;
}

uint32_t CrAppearanceKeyMove(uint32_t key, uint32_t option, uint32_t count) {
    ASSERT(count > 0 && option < count);
    const int32_t n = int32_t(count), o = int32_t(option);
    int32_t       r = o;
    switch (key) {
    case CR_KEY_DOWN:
        r = o + 4;
        if (r >= n) r = o & 3;
        break;
    case CR_KEY_LEFT: r = o > 0 ? o - 1 : n - 1; break;
    case CR_KEY_RIGHT: r = o + 1 < n ? o + 1 : 0; break;
    case CR_KEY_UP:
        r = o - 4;
        if (r < 0) {
            r += (n + 3) / 4 * 4;
            if (r >= n) r -= 4;
        }
        break;
    default: break;
    }
    ASSERT(r >= 0 && r < n);
    return uint32_t(r);
}

CrPlace CrAppearanceCellPlace(uint32_t option, float gridHeight) {
    const float column = float(option & 3), row = float(option / 4 + 1);
    return {column * CR_CELL_PITCH + 8, gridHeight - row * CR_CELL_PITCH - 23, 68, 68};
}

CrPlace CrAppearanceSelectionPlace(uint32_t option, float gridHeight) {
    const CrPlace c = CrAppearanceCellPlace(option, gridHeight);
    return {c.x - 8.1f, c.y - 7.1f, 85.1f, 85.1f};
}

CrPlace CrAppearanceGridSize(uint32_t count) {
    return {0, 0, 308, float((count + 3) / 4) * CR_CELL_PITCH + 27};
}
