#include "Ui/Controls/PlaceholderGmSkServices.h"

#include <algorithm>
#include <map>
#include <string>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Array.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProc.h"
#include "Ui/Controls/GmCtlSkImage.h"

namespace {

std::map<uint32_t, GmSkPlaceholderAgent>& Agents() {
    static std::map<uint32_t, GmSkPlaceholderAgent> m;
    return m;
}
uint32_t g_targetOrHover = 0;

// One equipment record per agent: its address stands for the record.
constexpr uint32_t kEquipmentRecords = 64;
uint8_t g_equipment[kEquipmentRecords];

}  // namespace

namespace {
const GmSkPlaceholderAgent& Described(uint32_t agent) {
    static const GmSkPlaceholderAgent none{};
    const auto it = Agents().find(agent);
    return it == Agents().end() ? none : it->second;
}
const GmSkTargetSource kDescribed{[] { return g_targetOrHover; },
                                  [](uint32_t a) { return a && Agents().count(a) ? 1 : 0; },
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
