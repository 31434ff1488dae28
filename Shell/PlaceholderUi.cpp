// Placeholder of the user interface, until it is built; its own code
// replaces this file. With no window to open, the UI start reports success
// without one: the main context goes on at its frame rate, pumping (empty)
// input, until it is asked to quit (-exit, SIGINT or SIGTERM).
#include "Shell/PlaceholderUi.h"

#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Shell/Evt.h"
#include "Shell/PlaceholderLanguage.h"
#include "Shell/Text.h"

#include <cstdio>

namespace {
uint32_t s_lastFrameMs;

// The UI root's per-frame text steps: the cache step with the frame's
// elapsed time, then the release of the frame's scratch texts.
void UiOnFrame(const EvtDispatchInfo*, const void*) {
    const uint32_t now = TimeGetMs();
    TextUpdate(now - s_lastFrameMs);
    s_lastFrameMs = now;
    TextFreeTempBuffers();
}
}  // namespace

uint32_t UiStart(const StartupBlock*) {
    UiLanguageStart();
    s_lastFrameMs = TimeGetMs();
    EvtAddHandler(EVT_TIME, UiOnFrame, 0);
    LogMsg(1, u"Ui: no user interface in this build");
    std::fprintf(stderr, "Vy: start-up done; this build has no user interface yet, running until asked to quit.\n");
    return 1;
}

void UiCreateRoot() {}
void UiStop() { EvtRemoveHandler(EVT_TIME, UiOnFrame); }
void UiSetFrameLimit(uint32_t) {}
