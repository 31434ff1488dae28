// The account's free unlocks (see UiAcctFeature.h).
#include "Ui/Controls/UiAcctFeature.h"

#include "Base/rtl/AssertAt.h"
#include "Client/State/AcctCli.h"

namespace {

constexpr const char* kSource = "UiAcctFeature";

struct Category {
    uint32_t feature, extra;  // extra 0: none
    uint32_t nameId;
};
const Category kCategories[ACCT_FEATURE_CATEGORY_COUNT] = {
    {5, 0, 58785},   // armour upgrade unlocks
    {36, 0, 58786},  // upgrade unlocks of any kind
    {4, 0, 58787},   // weapon upgrade unlocks
    {44, 2, 58788},  // skill unlocks
    {45, 3, 58789},  // elite skill unlocks
};

const Category& Get(uint32_t category) {
    ASSERT_AT(category < ACCT_FEATURE_CATEGORY_COUNT, kSource, __LINE__);
    return kCategories[category];
}

}  // namespace

uint32_t AcctFeatureGetFreeCount(uint32_t category) {
    const Category& c = Get(category);
    return AcctCliFeatureGetAvailable(c.feature) + (c.extra ? AcctCliFeatureGetAvailable(c.extra) : 0);
}

uint32_t AcctFeatureGetNameId(uint32_t category) { return Get(category).nameId; }
