// The skill card: one skill's icon, name, optional tag line, up to four
// statistics and its description as scrolling markup, worded for an agent's
// attribute rank. The skill list shows one for its selected entry; other
// windows place their own. The skill can be dragged out of the card.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_SK_CARD_CHILD_ICON = 0, GM_SK_CARD_CHILD_STAT2 = 1, GM_SK_CARD_CHILD_STAT3 = 2, GM_SK_CARD_CHILD_STAT4 = 3,
    GM_SK_CARD_CHILD_STAT1 = 4, GM_SK_CARD_CHILD_DESC = 5, GM_SK_CARD_CHILD_TAG = 6, GM_SK_CARD_CHILD_NAME = 7,
};
enum GmSkCardMsg : uint32_t {
    GM_SK_CARD_MSG_SET_AGENT = 70,
    GM_SK_CARD_MSG_SET_FLAGS = 71,  // 1 dimmed, 2 tag 903, 4 tag 904
    GM_SK_CARD_MSG_SET_SKILL = 72,
};
// What the card asks its parent when a drag starts: 7 whether it may (value
// uint32_t* out flag), 6 the cursor icon's size (value FrameSize*).
enum : uint32_t { GM_SK_CARD_NOTIFY_ICON_SIZE = 6, GM_SK_CARD_NOTIFY_MAY_DRAG = 7 };
// Broadcasts the card follows.
enum : uint32_t {
    GM_SK_CARD_NOTIFY_ATTRIBUTE = 0x10000030u,  // {agent, attribute}
    GM_SK_CARD_NOTIFY_TITLE = 0x10000065u,      // title
    GM_SK_CARD_NOTIFY_PREF_FLAG = 0x1000013Eu,  // {flag index, value}
};

uint32_t GmCtlSkCardProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The card's state, for checks: its skill, flags and agent; false for
// another frame.
struct GmSkCardState {
    uint32_t skill, flags, agent;
};
bool GmCtlSkCardGet(FrameId frame, GmSkCardState* out);
