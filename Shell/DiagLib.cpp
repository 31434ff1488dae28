// The diagnostic's front: progress of the six tests while the worker runs.
// Without a dialog layer (a headless run) progress goes to standard error.
#include "Shell/Diag.h"

#include "Platform/Posix/PosixText.h"

#include <cstdio>

namespace {

void ShowProgress(void*, uint32_t test, bool done) {
    std::fprintf(stderr, "%-32s %s\n", DiagTestLabel(test), done ? "Complete" : "Testing...");
}

}  // namespace

void DiagRunDialog(const char16_t* logPath) {
    DiagRun* run = DiagStart(logPath, DiagDefaultHosts(), ShowProgress, nullptr);
    DiagFinish(run);
    std::fprintf(stderr, "Results: %s\n", PlatPathToNative(logPath).c_str());
}
