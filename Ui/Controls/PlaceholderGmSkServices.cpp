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
int      AvIsAgentValid(uint32_t agent) { return agent && Agents().count(agent) ? 1 : 0; }
uint32_t AvCharGetRelation(uint32_t agent) {
    const auto it = Agents().find(agent);
    return it == Agents().end() ? 0 : it->second.relation;
}
uint32_t AvCharGetStatusCode(uint32_t agent) {
    const auto it = Agents().find(agent);
    return it == Agents().end() ? 0 : it->second.status;
}
uint32_t AvCharGetStateFlags(uint32_t agent) {
    const auto it = Agents().find(agent);
    return it == Agents().end() ? 0 : it->second.stateFlags;
}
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

// ---------------------------------------------------------------- progress bar

namespace {
std::map<FrameId, UiCtlProgressPlaceholderState>& Bars() {
    static std::map<FrameId, UiCtlProgressPlaceholderState> m;
    return m;
}
}  // namespace

uint32_t UiCtlProgressProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        Bars()[frame] = UiCtlProgressPlaceholderState{0, uint32_t(wparam), 0xFFFFFFFFu, 0, 0.0f};
        return 0;
    case FRAME_MSG_DESTROY: Bars().erase(frame); return 0;
    case FRAME_MSG_SIZE_QUERY: {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(wparam);
        q->answer[0] = q->availWidth;
        q->answer[1] = 6.0f;
        return 0;
    }
    default: break;
    }
    const auto it = Bars().find(frame);
    if (it == Bars().end() || rec->msg < FRAME_MSG_FIRST_USER) return FrameCallNext(rec, wparam, lparam);
    UiCtlProgressPlaceholderState& s = it->second;
    switch (rec->msg) {
    case 70: return s.value;
    case 71: return s.maximum;
    case 72: s.value = std::min(uint32_t(wparam), s.maximum); return 0;
    case 73: s.rate = *reinterpret_cast<const float*>(wparam); return 0;
    case 80: ++s.flashes; return 0;
    case 81: s.colour = *reinterpret_cast<const uint32_t*>(wparam); return 0;
    default: return 0;
    }
}

const UiCtlProgressPlaceholderState* UiCtlProgressPlaceholderGet(FrameId frame) {
    const auto it = Bars().find(frame);
    return it == Bars().end() ? nullptr : &it->second;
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
