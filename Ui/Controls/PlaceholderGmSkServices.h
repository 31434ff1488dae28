// Placeholders of the services the skill icon reads from subsystems that are
// not built yet, one section per subsystem; each section goes when its
// subsystem lands. Every one answers the least the icon needs and keeps what
// a test sets, bounded by the skill and agent counts.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Frame/Frame.h"

struct HandleRecord;

// ---- agent views' selection: target and hover. Tests describe an agent
// (whether it is valid, its relation, status and state) here too, for the
// icon's target source (GmSkPlaceholderTargetSource).
struct GmSkPlaceholderAgent {
    uint32_t relation = 0, status = 0, stateFlags = 0;
};
struct GmSkTargetSource;
const GmSkTargetSource* GmSkPlaceholderTargetSource();
void AvPlaceholderSetTargetOrHover(uint32_t agent);
void AvPlaceholderSetAgent(uint32_t agent, const GmSkPlaceholderAgent& view);
void AvPlaceholderResetAgents();

// ---- inventory windows: an agent's equipment record (its address is all
// the icon compares).
const void* GmItemGetAgentEquipment(uint32_t agent);
