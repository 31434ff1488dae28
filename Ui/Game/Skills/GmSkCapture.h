// The skill capture dialog (window kind 43 "DlgSkillCapture"): the player
// may capture one skill of the agents just defeated; the dialog lists those
// agents and the skills they offer, skills already owned greyed, and sends
// the choice or the refusal. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The window's children.
enum : uint32_t {
    GM_SKCAPTURE_CHILD_CAPTURE = 0,
    GM_SKCAPTURE_CHILD_CANCEL = 1,
    GM_SKCAPTURE_CHILD_AGENTS = 2,
    GM_SKCAPTURE_CHILD_LIST = 3,
    GM_SKCAPTURE_CHILD_HINT = 4,
    GM_SKCAPTURE_CHILD_STATUS = 5,
};

// The creation parameter (pointed to): the defeated agents and the skills
// offered. At most GM_SKCAPTURE_MAX_AGENTS agents and GM_SKCAPTURE_MAX_SKILLS
// skills; a longer offer is refused.
struct GmSkCaptureParams {
    uint32_t        agentCount;
    const uint32_t* agents;
    uint32_t        skillCount;
    const uint32_t* skills;
};
constexpr uint32_t GM_SKCAPTURE_MAX_AGENTS = 64, GM_SKCAPTURE_MAX_SKILLS = 256;

// Broadcast (no payload) when the server ends the capture offer.
constexpr uint32_t GM_SKCAPTURE_NOTE_END = 0x10000053u;

constexpr float GM_SKCAPTURE_WIDTH = 380, GM_SKCAPTURE_HEIGHT = 480;

uint32_t GmSkCaptureProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
