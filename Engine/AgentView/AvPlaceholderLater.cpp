#include "Engine/AgentView/AvPlaceholderLater.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Engine/AgentView/CharView.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Path/PathPoint.h"

// The global action list of the idle callbacks: never busy here, so a
// callback runs at once.
int  CharViewsAnyActionQueued() { return 0; }
void CharViewQueueIdleCallback(void (*callback)()) {
    if (callback) callback();
}

namespace {
bool g_record = false;
std::vector<std::string> g_calls;
uint32_t AgentOf(const CharView* v) { return v ? v->agentId : 0; }
void Rec(const char* name, uint32_t agent, const char* fmt = "", ...) {
    if (!g_record) return;
    char buf[200];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (g_calls.size() >= 4096) g_calls.erase(g_calls.begin());
    g_calls.push_back(std::string(name) + " " + std::to_string(agent) + (buf[0] ? " " : "") + buf);
}
}  // namespace

void AvLaterRecord(bool on) {
    g_record = on;
    g_calls.clear();
}
std::vector<std::string>& AvLaterCalls() { return g_calls; }

void CharViewWeaponTrail(CharView* v, uint32_t t, float s) { Rec("WeaponTrail", AgentOf(v), "%u %.4f", t, double(s)); }
