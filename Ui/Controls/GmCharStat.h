// A row showing one character stat: its label and its value (the character
// client's current one) with a tooltip telling more of it; the value and
// the tooltip follow the client's stat notices. The creation value is the
// stat id (0..14). UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t GM_CHAR_STAT_COUNT = 15;
constexpr uint32_t GM_CHAR_STAT_CHILD_ROW = 0;
// The character client's notice of a changed stat (wParam: the stat id).
constexpr uint32_t GM_CHAR_STAT_NOTE = 0x10000066;

uint32_t GmCharStatProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The label text of a stat (text 3 for a stat without a name, logged).
uint32_t        GmCharStatLabelText(uint32_t stat);
// The tooltip's encoded text of a stat (a scratch text of the text service).
const uint16_t* GmCharStatTipText(uint32_t stat);
