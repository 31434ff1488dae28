// The row of status and condition icons of an agent: its status (codes 1,
// 2 and 3 each have an icon, 0 none) and four conditions from its state
// flags, right-aligned, as many icons as are shown. The agent status
// widget hosts it; it can be used alone. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t GM_STATUS_DOT_SET_AGENT = 70;  // agent id
enum : uint32_t {
    GM_STATUS_DOT_CHILD_STATUS = 0,  // the status icon; 1..4 the conditions
    GM_STATUS_DOT_CHILDREN = 5,
    GM_STATUS_DOT_CONDITION_FILE = 143004,
    GM_STATUS_DOT_STATUS_FILE = 164481,
};
// The state flag of each condition icon (children 1..4).
constexpr uint32_t GM_STATUS_DOT_CONDITIONS[4] = {0x80, 0x2, 0x800, 0x8000};

uint32_t GmAgentStatusDotProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
