// The upgrade slot names of item types (see PlaceholderGmItemTypeUpgradeName.h).
#include "Ui/Game/Vendor/PlaceholderGmItemTypeUpgradeName.h"

uint32_t GmItemTypeUpgradeNameId(uint32_t, uint32_t) { return 100298; }
