// Placeholder of the user interface, until it is built; its own code
// replaces this file. With no window to open, the UI start reports success
// without one: the main context goes on at its frame rate, pumping (empty)
// input, until it is asked to quit (-exit, SIGINT or SIGTERM).
#include "Shell/PlaceholderUi.h"

#include "Base/rtl/Log.h"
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
