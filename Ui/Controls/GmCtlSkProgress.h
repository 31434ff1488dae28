// The skill progress control: a skill in use, shown as its icon beside a
// progress bar labelled with the skill's name that fills while the skill
// runs, with short glowing flashes over icon and bar when the use ends. The
// skill monitor and warm-up windows make one per use. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_SK_PROGRESS_STYLE_BAR_ONLY = 0x1000,  // no icon and no glows

    GM_SK_PROGRESS_CHILD_ICON   = 0,
    GM_SK_PROGRESS_CHILD_GLOW_A = 1,
    GM_SK_PROGRESS_CHILD_GLOW_B = 2,
    GM_SK_PROGRESS_CHILD_GLOW_C = 3,
    GM_SK_PROGRESS_CHILD_BAR    = 4,

    // User messages.
    GM_SK_PROGRESS_MSG_DONE     = 70,  // glow A, the bar's done animation
    GM_SK_PROGRESS_MSG_INSTANT  = 71,  // as 70 with a full bar
    GM_SK_PROGRESS_MSG_STOPPED  = 72,  // glows B and C, the bar stops
    GM_SK_PROGRESS_MSG_GET      = 73,  // wparam: uint32_t* receiving the skill id
    GM_SK_PROGRESS_MSG_SET      = 74,  // wparam: skill id
    GM_SK_PROGRESS_MSG_DURATION = 75,  // wparam: const float* seconds
};

// The controller object.
struct CSkillProgress {
    FrameId  frame;
    uint32_t skill;      // 0 until set
    uint32_t lowCentre;  // 1 while the control's centre lies in the lower half of the root
};

// A glow child's creation data: the bordered image and its fades.
struct SkillProgressGlow {
    char16_t       image[4];    // archive file-id name
    FrameImageSize size;        // powers of two, width >= height
    float          borders[4];
    float          fadeInSeconds, fadeInOpacity, fadeOutSeconds;
};

uint32_t GmCtlSkProgressProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmCtlSkProgressGlowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The glow data of child 1, 2 or 3.
const SkillProgressGlow& GmCtlSkProgressGlowData(uint32_t childId);
