// Placeholder of the appearance option tables of the game constants and the
// composite data lists, until those are built: invented but consistent
// tables for chapter slots 0..2, sexes 0..1 and professions 0..10. Slot 0
// numbers every option by itself; slots 1 and 2 give ids of their own above
// slot 0's, as the real tables do. Entries whose flag bit 0 is clear are
// shown but never picked at random.
#pragma once
#include <cstdint>

struct ConstColorEntry {
    uint32_t id;
    uint32_t flags;
};

// Composite data list lengths: lists 10 and 11 faces (sex 1, 0), 12 and 13
// hair styles (sex 1, 0).
uint32_t CpsDataGetListLength(uint32_t list, uint32_t chapterSlot, uint32_t profession);
const ConstColorEntry* ConstColorHairGetList(uint32_t chapterSlot, uint32_t sex, uint32_t profession, uint32_t* count);
const ConstColorEntry* ConstColorSkinGetList(uint32_t chapterSlot, uint32_t sex, uint32_t profession, uint32_t* count);
// The face count of a feature set (feature 0 faces; set 0 and 1).
uint32_t ConstCharGetAppearanceCount(uint32_t feature, uint32_t set);
uint32_t ConstCharGetHairStyleId(uint32_t option, uint32_t chapterSlot, uint32_t profession, uint32_t sex);
uint32_t ConstCharGetHairColorId(uint32_t option, uint32_t chapterSlot, uint32_t profession);
uint32_t ConstCharGetSkinColorId(uint32_t option, uint32_t chapterSlot, uint32_t profession);
