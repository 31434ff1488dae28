// The character selector's choice of the picture a character stands in
// front of on its card: the picture of the region of the map where the
// character is.
#pragma once
#include <cstdint>

struct GcCharacterSummary;

enum : uint32_t {
    UI_CH_REGION_DEFAULT = 7,    // where a character of unknown place stands
    UI_CH_REGION_LAST    = 26,
    UI_CH_SLOT_PICTURE   = 164398,  // archive image of a free slot
};

// The archive image of a region; a region above 26 counts as 7.
uint32_t UiChRegionPicture(uint32_t region);

// The region a character's card shows: the region of the map in its
// summary when the appearance data decode and name a map of the mission
// table (876 and below), else 7; a region above 26 counts as 7.
uint32_t UiChSelectorRegion(const GcCharacterSummary& summary);
