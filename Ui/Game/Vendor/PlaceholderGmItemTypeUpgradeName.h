// Placeholder of the game view's upgrade slot names of item types (the
// names of the prefix, suffix and inscription upgrades an item type takes),
// until the item-type constants of the item data exist: no type has a
// named slot yet. UI thread only.
#pragma once
#include <cstdint>

// The name text of an item type's upgrade slot for the prefix (0x10000),
// suffix (0x100000) or inscription (0x4000000) flag; 100298 for none.
uint32_t GmItemTypeUpgradeNameId(uint32_t itemType, uint32_t upgradeFlag);
