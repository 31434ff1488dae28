/*
 * Answers region and language questions from small fixed tables, without any shared state.
 */
#include "Ui/Controls/UiDistrictRules.h"

#include "Base/rtl/Assert.h"

bool DistrictRegionCompatible(int32_t a, int32_t b) {
    // Regions 0 to 4 share one group, while 5 and 6 match only themselves: (1, 4) is true, (4, 5)
    // is false.
    static constexpr int32_t kGroup[7] = {0, 0, 0, 0, 0, 6, 7};
    if (uint32_t(a) >= 7) return false;
    if (b == -2) return a != 5 && a != 6;
    if (uint32_t(b) >= 7) return false;
    return kGroup[a] == kGroup[b];
}

const int32_t* DistrictLanguageList(int32_t kind, uint32_t* count) {
    static constexpr int32_t kMany[7] = {0, 2, 3, 4, 5, 9, 10};
    ASSERT(count);
    *count = kind == 2 ? 7 : 1;
    return kMany;
}

int32_t DistrictLanguageForKind(int32_t kind, int32_t language) {
    if (kind != 2) return 0;
    switch (language) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 5:
    case 9:
    case 10: return language;
    default: return 0;
    }
}
