// Placeholder of the user interface, until it is built; its own code
// replaces this file. With no window to open, the UI start takes its failure
// path: it says so and ends the main context, so the client shuts down
// through its quit handler and exit path.
#include "Shell/PlaceholderUi.h"

#include "Base/rtl/Log.h"
#include "Shell/Evt.h"

#include <cstdio>

uint32_t UiStart(const StartupBlock*) {
    LogMsg(2, u"Ui: no user interface in this build");
    std::fprintf(stderr, "Vy: start-up done; this build has no user interface yet, ending.\n");
    EvtQuitContext();
    return 0;
}

void UiCreateRoot() {}
void UiStop() {}
void UiSetFrameLimit(uint32_t) {}
