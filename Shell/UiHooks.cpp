#include "Shell/UiHooks.h"

#include <cstdio>

#include "Base/rtl/Log.h"
#include "Shell/Evt.h"

namespace {

uint32_t NoInit(const StartupBlock&) {
    LogMsg(LOG_LEVEL_NOTICE, u"Ui: no user interface in this program");
    return 1;
}
// The start-up reached the UI start: said on standard error as the UI's own
// start says it.
void NoStart() { std::fprintf(stderr, "Vy: start-up done; this program has no user interface\n"); }
void NoShutdown() {}
// Without the UI's cap rule the context runs at the requested rate, or at
// 60 frames a second when none is requested.
void PlainFrameCap(uint32_t requestedFps) { EvtSetFrameRate(requestedFps ? requestedFps : 60); }

const ShellUiHooks  kNone = {NoInit, NoStart, NoShutdown, PlainFrameCap};
const ShellUiHooks* s_hooks = &kNone;

}  // namespace

void ShellSetUiHooks(const ShellUiHooks* hooks) { s_hooks = hooks ? hooks : &kNone; }
const ShellUiHooks& ShellUi() { return *s_hooks; }
