#include "Engine/AgentView/AvPlaceholderLater.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Engine/AgentView/AnimSet.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Path/PathPoint.h"

namespace {
// A standing box the size of a character, drawn in one colour.
constexpr char kCharBox[] =
    "bounds 1 30 100 0\n"
    "box -20 -20 -100 20 20 0 0xFF3070C0\n";
}  // namespace

void CharViewBuildComposite(CharView* v) {
    if (!GrDeviceIsCreated()) return;
    HModel m = ModelCreateFromDescription(kCharBox, uint32_t(std::strlen(kCharBox)));
    if (!m) return;
    AgentViewSetModel(v, m);
    ModelClose(v->composite);
    v->composite = m;  // the character's own form, for coming back from a transformation
    AgentViewSetScale(v, CharViewClampScale(v, ModelGetScale(v->model)), 1);
    v->animSet = AnimSetAcquire(v->model, (CharViewRecordFlags(v->characterId) & 0x200) != 0);
}

uint32_t CharViewGetProfession(CharView* v, uint32_t which) {
    return which == 0 ? v->charCopy.primaryProfession : v->charCopy.secondaryProfession;
}
void CharViewMakePortrait(CharView*, HModelRec**, HModelRec**) {}
void CharViewRebuildEquipment(CharView*) {}
void CharViewShowQuestMarker(CharView* v) { v->viewFlags |= CVF_QUEST_MARKER; }
void CharViewHideQuestMarker(CharView* v) { v->viewFlags &= ~CVF_QUEST_MARKER; }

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
void CharViewRefreshComponents(CharView* v) { Rec("RefreshComponents", AgentOf(v)); }
HModelRec* CharViewMainHandModel(CharView*) { return nullptr; }
void CharViewMissileFile(CharView* v, uint32_t item, uint32_t effect, char16_t out[4]) {
    Rec("MissileFile", AgentOf(v), "%u %u", item, effect);
    out[0] = 0;
}
