#include "Shell/PlaceholderPrValueLists.h"

#include "Base/rtl/Assert.h"
#include "Shell/PrInternal.h"

namespace {
PrValueListSource s_skillList = nullptr;
}  // namespace

// Until the tournament window exists, its setting offers the two orders of
// the parties' sort menu (1 first); the skill list's settings are its own.
void PrValueListProvider(uint32_t row, const PrValueCodePair** pairs, uint32_t* count) {
    static const PrValueCodePair kSort[] = {{1, 1}, {0, 0}};
    static const PrValueCodePair kSkillList[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    ASSERT(pairs && count);
    switch (row) {
        case 0: *pairs = kSort; *count = 2; return;
        case 16:
        case 17:
        case 18:
            if (s_skillList) {
                s_skillList(row, pairs, count);
                return;
            }
            *pairs = kSkillList;
            *count = 4;
            return;
        default: ASSERT(!"no value list for this row");
    }
}

void PrSetSkillListValueLists(PrValueListSource source) { s_skillList = source; }
