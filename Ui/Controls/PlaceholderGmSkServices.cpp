#include "Ui/Controls/PlaceholderGmSkServices.h"

#include <algorithm>
#include <map>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProc.h"
#include "Ui/Controls/GmCtlSkImage.h"

namespace {

constexpr uint32_t kSkillCount = GM_SK_IMAGE_SKILL_MAX + 1;

std::map<uint32_t, GmSkPlaceholderSkillBytes>& Skills() {
    static std::map<uint32_t, GmSkPlaceholderSkillBytes> m;
    return m;
}
std::map<uint32_t, GmSkPlaceholderAgent>& Agents() {
    static std::map<uint32_t, GmSkPlaceholderAgent> m;
    return m;
}
uint32_t g_targetOrHover = 0;

// One equipment record per agent: its address stands for the record.
constexpr uint32_t kEquipmentRecords = 64;
uint8_t g_equipment[kEquipmentRecords];

}  // namespace

const GmSkPlaceholderSkillBytes* GmSkPlaceholderSkillGet(uint32_t skill) {
    static const GmSkPlaceholderSkillBytes none{};
    const auto it = Skills().find(skill);
    return it == Skills().end() ? &none : &it->second;
}
void GmSkPlaceholderSkillSet(uint32_t skill, const GmSkPlaceholderSkillBytes& bytes) {
    ASSERT(skill < kSkillCount);
    Skills()[skill] = bytes;
}
void GmSkPlaceholderSkillReset() { Skills().clear(); }

uint32_t AvGetTargetOrHover() { return g_targetOrHover; }
uint32_t AvGetTargetOrCandidate() { return g_targetOrHover; }
namespace {
const GmSkPlaceholderAgent& Described(uint32_t agent) {
    static const GmSkPlaceholderAgent none{};
    const auto it = Agents().find(agent);
    return it == Agents().end() ? none : it->second;
}
const GmSkTargetSource kDescribed{[](uint32_t a) { return a && Agents().count(a) ? 1 : 0; },
                                  [](uint32_t a) { return Described(a).relation; },
                                  [](uint32_t a) { return Described(a).status; },
                                  [](uint32_t a) { return Described(a).stateFlags; }};
}  // namespace
const GmSkTargetSource* GmSkPlaceholderTargetSource() { return &kDescribed; }
void AvPlaceholderSetTargetOrHover(uint32_t agent) { g_targetOrHover = agent; }
void AvPlaceholderSetAgent(uint32_t agent, const GmSkPlaceholderAgent& view) {
    ASSERT(Agents().size() < 1024 || Agents().count(agent));
    Agents()[agent] = view;
}
void AvPlaceholderResetAgents() {
    Agents().clear();
    g_targetOrHover = 0;
}

const void* GmItemGetAgentEquipment(uint32_t agent) {
    return agent ? &g_equipment[agent % kEquipmentRecords] : nullptr;
}

// ---------------------------------------------------------------- clock

void GmClockInit(GmClock* clock) { *clock = GmClock{}; }

HandleRecord* GmClockBuildModel(GmClock*, const FrameRect& rect) {
    HGrTexture    grey = GrTexCreateSolid(0x80000000u);
    const int32_t op = 0;
    const uint32_t stageFlags = 0;
    HGrMaterial   material = GrMaterialCreate(1, &grey, &op, &stageFlags, nullptr, nullptr, 0x3E0, 0);
    HandleClose(grey);
    const float   pos[4] = {rect.left, rect.bottom, rect.right, rect.top};
    HandleRecord* model = GmCtlSkImageBuildQuad(pos, material, FramePoint{0, 0}, FramePoint{1, 1});
    HandleClose(material);
    return model;
}

void GmClockStart(GmClock* clock, float elapsed, float total) {
    clock->elapsed = elapsed;
    clock->total = total;
    clock->running = true;
}

bool GmClockAdvance(GmClock* clock, float seconds) {
    if (!clock->running) return false;
    clock->elapsed += seconds;
    if (clock->elapsed < clock->total) return false;
    clock->running = false;
    return true;
}

void GmClockRelease(GmClock* clock) { *clock = GmClock{}; }
