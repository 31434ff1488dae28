// The account's free unlocks by category: the account features whose
// available counts pay for an unlock instead of reward points, and the name
// of each category. Categories: 0 armour upgrades, 1 any upgrade, 2 weapon
// upgrades, 3 skills, 4 elite skills. UI thread only.
#pragma once
#include <cstdint>

enum : uint32_t {
    ACCT_FEATURE_CATEGORY_COUNT = 5,
};

// The free unlocks left in a category (the sum of its features' available
// counts). A category above 4 is fatal.
uint32_t AcctFeatureGetFreeCount(uint32_t category);
// The name text of a category's feature. A category above 4 is fatal.
uint32_t AcctFeatureGetNameId(uint32_t category);
