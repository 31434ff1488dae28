// The skill stat control: one statistic of a skill (a cost, a time) as a
// small icon followed by its value, with a tooltip naming the statistic.
// The skill list rows, skill cards and skill tooltips place rows of them.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

struct HandleRecord;

// Stat types: 0 to 9 have an icon and a label; any other type shows text 3.
enum : uint32_t {
    GM_SK_STAT_TYPES       = 10,
    GM_SK_STAT_ICON_FILE   = 9131,  // 16 x 16 cells on a 128 x 32 sheet
    GM_SK_STAT_CHILD_ICON  = 0,
    GM_SK_STAT_CHILD_VALUE = 1,
};

// Creation data (must be present).
struct GmCtlSkStatParams {
    uint32_t skill, type;
};

// The controller object of one control.
struct CSkillStat {
    FrameId  frame;
    uint32_t skill;
    uint32_t type;
};

uint32_t GmCtlSkStatProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The parts a stat shows: its icon cell, its label's text id, and its value
// as an encoded text (a scratch text of the text service).
uint32_t        GmCtlSkStatIconCell(uint32_t type);
uint32_t        GmCtlSkStatLabelText(uint32_t type);
const uint16_t* GmCtlSkStatValueText(uint32_t skill, uint32_t type);
// The tooltip's text: the label with the value as its one parameter.
const uint16_t* GmCtlSkStatTipText(uint32_t skill, uint32_t type);
