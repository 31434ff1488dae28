// The name and profession label: one agent on one line, its profession
// text (the short names of its primary and secondary profession, with or
// without its level) and to the right of it its name. Given an agent id or
// a player number, it keeps both texts current from the agent views' and
// the character client's notifications. The agent status widget, the party
// tags over players and the party window's member entries embed it. UI
// thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Shell/Text.h"

// The label's messages.
enum GmNameProfLabelMsg : uint32_t {
    GM_NAME_PROF_SET_AGENT    = 70,  // agent id (0 clears)
    GM_NAME_PROF_SET_COLOUR   = 71,  // const uint32_t* ARGB of both texts
    GM_NAME_PROF_SET_UPDATES  = 72,  // 0 automatic updates off, else on
    GM_NAME_PROF_SET_FLAGS    = 73,  // text flags of both texts
    GM_NAME_PROF_SET_PLAYER   = 74,  // player number (0 clears)
    GM_NAME_PROF_SET_NAME     = 75,  // const uint16_t* encoded name text
    GM_NAME_PROF_SET_PROFS    = 76,  // const int32_t* {primary, secondary, level (-1 none)}
};
// Style bits the label reads.
enum : uint32_t {
    GM_NAME_PROF_STYLE_NO_LEVEL  = 0x1000,
    GM_NAME_PROF_STYLE_NO_NAME   = 0x2000,
    GM_NAME_PROF_STYLE_HALF      = 0x4000,
    GM_NAME_PROF_STYLE_CHARACTER = 0x8000,
};
enum : uint32_t { GM_NAME_PROF_CHILD_NAME = 0, GM_NAME_PROF_CHILD_PROF = 1 };
// Text ids of the profession text.
enum : uint32_t { GM_PROF_TEXT_EMPTY = 1, GM_PROF_TEXT_LEVEL = 705, GM_PROF_TEXT_ONE = 825, GM_PROF_TEXT_TWO = 826 };

// The label's controller.
struct GmNameProfLabel {
    FrameId  frame = 0;
    uint32_t agent = 0;
    uint32_t player = 0;
    uint32_t flags = 0;  // bit 0: automatic updates off
};

uint32_t GmNameProfLabelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The profession text (level -1: none): text 1, 705, 825 or 826.
const TextWord* GmProfessionText(uint32_t primary, uint32_t secondary, int32_t level);
const TextWord* GmAgentProfessionText(uint32_t agent, bool withLevel);
