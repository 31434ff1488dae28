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
