// The agent views as the rest of the client reaches them: flat operations
// keyed by agent id about any view (characters, gadgets and items alike).
// The operations that read a view's place require the view: asking for the
// place of an agent without one is a fault of the caller.
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"

void     AvGetAgentPosition(uint32_t agent, Vec3* out);
void     AvGetAgentFacingDir(uint32_t agent, float out[2]);
float    AvGetAgentHeight(uint32_t agent);
void     AvGetAgentVelocity(uint32_t agent, Vec3* out);
// 219 character, 512 gadget, 1024 item; 0 without a view.
uint32_t AvGetAgentViewType(uint32_t agent);
// 1 when the agent's view accepts the match query; 0 without a view.
int      AvAgentMatches(uint32_t agent, uint32_t query);
// 1 when the agent has a view and the agent world still holds it.
int      AvIsAgentValid(uint32_t agent);
void     AvSetAgentAlpha(uint32_t agent, uint8_t value);
void     AvLogSaved();
// The shadow detail level; the name must be null.
uint32_t AvPrefsGetShadowDetail(const char16_t* name);
