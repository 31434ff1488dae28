/*
 * Answers appearance queries from small fixed tables indexed by chapter slot. The colour list
 * functions return a slot's entries with their count, and the colour id functions turn a position
 * in that same list into an entry's id, so both must go on reading the same table and count.
 */
#include "Ui/Pregame/PlaceholderCrTables.h"

#include "Base/rtl/Assert.h"

namespace {

// Shorter rows are filled up with zero entries that look like id 0. kHairCount must change
// together with the rows, since it alone keeps callers off the filler.
constexpr ConstColorEntry kHair[3][10] = {
    {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 0}, {8, 0}, {9, 1}},
    {{12, 1}, {13, 1}, {14, 0}, {15, 1}, {16, 1}, {17, 1}},
    {{22, 1}, {23, 1}, {24, 1}, {25, 0}, {26, 1}},
};
constexpr uint32_t kHairCount[3] = {10, 6, 5};
constexpr ConstColorEntry kSkin[3][8] = {
    {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 0}, {6, 1}, {7, 1}},
    {{10, 1}, {11, 1}, {12, 1}, {13, 0}, {14, 1}},
    {{20, 1}, {21, 0}, {22, 1}, {23, 1}},
};
constexpr uint32_t kSkinCount[3] = {8, 5, 4};

void Check(uint32_t slot, uint32_t profession) { ASSERT(slot < 3 && profession <= 10); }

}  // namespace

uint32_t CpsDataGetListLength(uint32_t list, uint32_t slot, uint32_t profession) {
    Check(slot, profession);
    switch (list) {
    case 11: return slot == 0 ? 8 : 4;                     // faces, sex 0
    case 10: return slot == 0 ? 7 : 4;                     // faces, sex 1
    case 13: return slot == 0 ? 16 : 6;                    // hair styles, sex 0
    // Slots 1 and 2 have 5 styles for an even profession and 6 for an odd one, so this length must
    // be asked again when the profession changes.
    case 12: return slot == 0 ? 12 : 5 + profession % 2;   // hair styles, sex 1
    default: return 0;
    }
}

const ConstColorEntry* ConstColorHairGetList(uint32_t slot, uint32_t, uint32_t profession, uint32_t* count) {
    Check(slot, profession);
    *count = kHairCount[slot];
    return kHair[slot];
}

const ConstColorEntry* ConstColorSkinGetList(uint32_t slot, uint32_t, uint32_t profession, uint32_t* count) {
    Check(slot, profession);
    *count = kSkinCount[slot];
    return kSkin[slot];
}

uint32_t ConstCharGetAppearanceCount(uint32_t feature, uint32_t set) {
    ASSERT(feature == 0 && set < 2);
    return set == 0 ? 8 : 4;
}

uint32_t ConstCharGetHairStyleId(uint32_t option, uint32_t slot, uint32_t profession, uint32_t sex) {
    Check(slot, profession);
    return 16 * slot + 8 * (sex & 1) + option;
}

uint32_t ConstCharGetHairColorId(uint32_t option, uint32_t slot, uint32_t profession) {
    Check(slot, profession);
    // In slot 1, option 2 gives id 14, while option 6 lies past the 6 entries and gives 0.
    return option < kHairCount[slot] ? kHair[slot][option].id : 0;
}

uint32_t ConstCharGetSkinColorId(uint32_t option, uint32_t slot, uint32_t profession) {
    Check(slot, profession);
    return option < kSkinCount[slot] ? kSkin[slot][option].id : 0;
}
