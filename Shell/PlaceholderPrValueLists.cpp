#include "Shell/PlaceholderPrValueLists.h"

#include "Base/rtl/Assert.h"
#include "Shell/PrInternal.h"

// Until the skill list and tournament windows exist, their settings offer
// small lists whose stored codes equal the values: the two orders of the
// tournament parties' sort menu (1 first), and four entries for each of the
// skill list's settings.
void PrValueListProvider(uint32_t row, const PrValueCodePair** pairs, uint32_t* count) {
    static const PrValueCodePair kSort[] = {{1, 1}, {0, 0}};
    static const PrValueCodePair kSkillList[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    ASSERT(pairs && count);
    switch (row) {
        case 0: *pairs = kSort; *count = 2; return;
        case 16:
        case 17:
        case 18: *pairs = kSkillList; *count = 4; return;
        default: ASSERT(!"no value list for this row");
    }
}
