#include "Engine/AgentView/AvPlaceholderLater.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Engine/AgentView/CharView.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Path/PathPoint.h"


void AvFootprintInit() {}
void AvShadowInit() {}
void AvItemViewsRefreshLabels() {}
void AvShadowUpdate(float) {}
void AvStreakShutdown() {}
void AvItemListsShutdown() {}
void AvGadgetReleasesShutdown() {}
void AvShadowShutdown() {}
void AvFootprintShutdown() {}

void     CharViewReleaseShadow(CharView*) {}

namespace {
uint32_t g_shadowQuality = 3;
}  // namespace
uint32_t AvShadowGetQuality() { return g_shadowQuality; }
void     AvShadowSetQuality(uint32_t level) { g_shadowQuality = level; }

void AvShadowAssign(uint32_t) {}
void AvFootprintDraw(Array<HandleRecord*>*) {}
void AvStreakDraw(Array<HandleRecord*>*) {}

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

void CharViewShadowFade(CharView* v, float s) { Rec("ShadowFade", AgentOf(v), "%g", double(s)); }
void CharViewWeaponTrail(CharView* v, uint32_t t, float s) { Rec("WeaponTrail", AgentOf(v), "%u %.4f", t, double(s)); }
void AvItemReleasePickUps(uint32_t agent) { Rec("ItemReleasePickUps", agent); }
void AvItemViewDropCarried(uint32_t item) { Rec("ItemViewDropCarried", item); }
void AvFootprintStamp(const Vec3& g, const Vec3&, const Vec2&, float scale, uint32_t kind) {
    Rec("FootprintStamp", 0, "%g %g %g %g %u", double(g.x), double(g.y), double(g.z), double(scale), kind);
}
void AvStreakStart(HModelRec*, uint32_t kind, float seconds, uint32_t flags) {
    Rec("StreakStart", 0, "%u %.4f %u", kind, double(seconds), flags);
}
