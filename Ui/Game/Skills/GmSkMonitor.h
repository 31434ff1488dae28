// The target skill monitor: which skills the targeted agent is using. Each
// activation the agent views report becomes a skill progress bar that fills
// over the activation time and then fades; each instant use shows the skill
// briefly. One sub-frame per agent that used a skill is kept (hidden unless
// it is the target's), so that a new target shows its running activations
// at once. The game view makes it as "SkillMonitor" (child 102).
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_SK_MONITOR_CHILD_ID = 102,
    GM_SK_MONITOR_TITLE = 746,
    GM_SK_MONITOR_AGENT_BASE = 0x1000000,  // an agent frame's child id: + agent id
    GM_SK_MONITOR_BAR_FIRST = 0x2000000,   // activation bars cycle through these
    GM_SK_MONITOR_BAR_LAST = 0x2FFFFFE,
    GM_SK_MONITOR_INSTANT_FIRST = 0x1000000,  // instant items cycle through these
    GM_SK_MONITOR_INSTANT_LAST = 0x1FFFFFE,
};
constexpr float GM_SK_MONITOR_FADE_SECONDS = 0.1f;
constexpr float GM_SK_MONITOR_LINGER = 5.0f;  // seconds a finished item stays

uint32_t GmSkMonitorProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmSkMonitorAgentProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The agent the monitor shows (0 for a frame that is no monitor).
uint32_t GmSkMonitorWatched(FrameId monitor);
// An agent frame's current bar and instant ids (false for no agent frame).
bool GmSkMonitorAgentIds(FrameId agentFrame, uint32_t* bar, uint32_t* instant);

void GmViewCreateSkillMonitor(FrameId view);
