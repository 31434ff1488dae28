// Placeholder of the user interface, until it is built; its own code
// replaces this file. With no window to open, the UI start reports success
// without one: the main context goes on at its frame rate, pumping (empty)
// input, until it is asked to quit (-exit, SIGINT or SIGTERM).
#include "Shell/PlaceholderUi.h"

#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Const/Const.h"
#include "Base/rtl/Time.h"
#include "Shell/Evt.h"
#include "Shell/PlaceholderLanguage.h"
#include "Shell/Text.h"

#include <cstdio>

namespace {
uint32_t s_lastFrameMs;

// The window title (embedded text 52) comes through the text system: the
// first decode of the start-up.
void UiOnTitle(uintptr_t, const char16_t* text) {
    char utf8[256];
    StrToUtf8(utf8, sizeof utf8, text);
    std::fprintf(stderr, "Vy: text system live, language %u, window title \"%s\"\n", TextGetLanguage(), utf8);
}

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
    TextDecodeAsync(TextEncodeId(CONST_TXT_EMB_FIRST_ID + 52), UiOnTitle, 0);
    LogMsg(LOG_LEVEL_NOTICE, u"Ui: no user interface in this build");
    std::fprintf(stderr, "Vy: start-up done; this build has no user interface yet, running until asked to quit.\n");
    return 1;
}

void UiCreateRoot() {}
void UiStop() {
    TextCancelDecode(UiOnTitle, 0);
    EvtRemoveHandler(EVT_TIME, UiOnFrame);
}
void UiSetFrameLimit(uint32_t) {}
