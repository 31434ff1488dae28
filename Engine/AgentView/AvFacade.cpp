/*
 * Per-agent calls look the view up afresh by id and keep no pointer between calls. The place
 * readers and the alpha setter go through Required, which asserts that the view exists; the type,
 * match and validity queries accept a missing view and answer 0.
 */
#include "Engine/AgentView/AvFacade.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Engine/Agent/Agent.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharViewState.h"
#include "Engine/AgentView/AvShadow.h"

namespace {
// Callers dereference the result without a test of their own, so an id that may lack a view
// belongs with AvViewGet instead.
AgentView* Required(uint32_t agent) {
    AgentView* v = AvViewGet(agent);
    ASSERT(v != nullptr);
    return v;
}
}  // namespace

void AvGetAgentPosition(uint32_t agent, Vec3* out) { *out = Required(agent)->position; }

void AvGetAgentFacingDir(uint32_t agent, float out[2]) {
    const AgentView* v = Required(agent);
    out[0] = v->facingDir.x;
    out[1] = v->facingDir.y;
}

float AvGetAgentHeight(uint32_t agent) { return Required(agent)->Height(); }

void AvGetAgentVelocity(uint32_t agent, Vec3* out) { AgentViewGetVelocity(Required(agent), out); }

uint32_t AvGetAgentViewType(uint32_t agent) {
    const AgentView* v = AvViewGet(agent);
    return v ? v->type : 0;
}

int AvAgentMatches(uint32_t agent, uint32_t query) {
    AgentView* v = AvViewGet(agent);
    // Match takes a weight by address; only its yes or no is passed on.
    float      weight = 0.0f;
    return v && v->Match(query, &weight) ? 1 : 0;
}

// The view is looked up first, so without one the agent world isn't asked.
int AvIsAgentValid(uint32_t agent) { return AvViewGet(agent) && AgIsAgentValid(agent) ? 1 : 0; }

void AvSetAgentAlpha(uint32_t agent, uint8_t value) { Required(agent)->maxAlpha = value; }

void AvLogSaved() { LogMsgA(LOG_LEVEL_ERROR, "AgentView log saved to disk"); }  // level 2

uint32_t AvPrefsGetShadowDetail(const char16_t* name) {
    ASSERT(name == nullptr);
    return AvShadowGetQuality();
}
