// Placeholder of the user interface, until it is built; its own code
// replaces this file. With no window to open, the UI start reports success
// without one: the main context goes on at its frame rate, pumping (empty)
// input, until it is asked to quit (-exit, SIGINT or SIGTERM).
#include "Shell/PlaceholderUi.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Shell/PrInternal.h"
#include "Shell/Evt.h"

#include <cstdio>

uint32_t UiStart(const StartupBlock*) {
    LogMsg(LOG_LEVEL_NOTICE, u"Ui: no user interface in this build");
    std::fprintf(stderr, "Vy: start-up done; this build has no user interface yet, running until asked to quit.\n");
    return 1;
}

void UiCreateRoot() {}
void UiStop() {}
void UiSetFrameLimit(uint32_t) {}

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
