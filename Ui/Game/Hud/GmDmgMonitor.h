// The damage monitor: for the controlled character, one row per skill that
// recently damaged it, with the skill's icon, a hit counter and its name. A
// further hit of the same skill refreshes the row; a row fades out 4.75 s
// after its last hit and is reused. The game view makes it as
// "DamageMonitor" (child 14). The agent views announce each damage the
// controlled character takes (0x1000000B: amount as the first word by
// value, skill as the second). UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_DMG_MONITOR_CHILD_ID = 14,
    GM_DMG_MONITOR_TITLE = 51742,
    GM_DMG_MONITOR_CHILD_LIST = 0,
    GM_DMG_HIT_TEXT = 55319,  // the hit count
    // Row messages.
    GM_DMG_ROW_MSG_RESET = 70,     // hits = 1, the count hidden
    GM_DMG_ROW_MSG_AGE = 71,       // wParam float*: the seconds since the last hit
    GM_DMG_ROW_MSG_QUERY = 72,     // wParam uint32_t[2]*: {amount, skill}
    GM_DMG_ROW_MSG_MORE = 73,      // one more hit
    GM_DMG_ROW_MSG_SET = 74,       // wParam const uint32_t[2]*: {amount, skill}
    // Row children.
    GM_DMG_ROW_CHILD_ICON = 0,
    GM_DMG_ROW_CHILD_NAME = 1,
    GM_DMG_ROW_CHILD_COUNT = 2,
    GM_DMG_ROW_CHILD_IMAGE = 3,  // the hidden skill image the icon's model comes from
};
constexpr float GM_DMG_ROW_ICON = 32.0f;
constexpr float GM_DMG_FADE_AFTER = 4.75f;
constexpr float GM_DMG_FADE_SECONDS = 0.25f;

uint32_t GmDmgMonitorProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmDmgMonitorRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// A row as it stands, for inspection.
struct GmDmgRowState {
    uint32_t skill, amount, hits;
    float    age;
    bool     countShown;
};
bool GmDmgRowGet(FrameId row, GmDmgRowState* out);
// The monitor's rows in list order (none for a frame that is no monitor).
std::vector<FrameId> GmDmgMonitorRows(FrameId monitor);

void GmViewCreateDamageMonitor(FrameId view);
