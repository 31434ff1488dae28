#include "Engine/AgentView/AvPlaceholderLater.h"

// The global action list of the idle callbacks: never busy here, so a
// callback runs at once.
int  CharViewsAnyActionQueued() { return 0; }
void CharViewQueueIdleCallback(void (*callback)()) {
    if (callback) callback();
}

namespace {
bool g_record = false;
std::vector<std::string> g_calls;
}  // namespace

void AvLaterRecord(bool on) {
    g_record = on;
    g_calls.clear();
}
std::vector<std::string>& AvLaterCalls() { return g_calls; }
