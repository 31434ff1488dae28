// Placeholder of the starting-equipment table of the item constants until
// that table is built: every slot starts empty unless a test puts an item
// there. Out-of-range arguments are caller errors, as in the real table.
// The crafting material types' table (ConstItemGetMaterialType) is kept in
// PlaceholderConstItem.cpp until the item constants bring theirs.
#pragma once
#include <cstdint>

#include "Client/Const/ConstItem.h"

void ConstItemPlaceholderSetStartingItem(uint32_t campaign, uint32_t profession, uint32_t slot, uint32_t item,
                                         uint32_t colourFlag);
void ConstItemPlaceholderClear();
