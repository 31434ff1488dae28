// What the player's character does to another agent: the default action of
// the interact command and of a click on an agent, and the entries of the
// action menu of the target status frame. Each action ends in one request
// of the character client, a walk to the agent or a UI notification.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The agent actions.
enum GmCoreActionId : uint32_t {
    GM_CORE_ACTION_ATTACK   = 0,  // client message 44 (explorable instances only)
    GM_CORE_ACTION_APPROACH = 1,  // message 57 to a living character, else a walk to the agent
    GM_CORE_ACTION_TALK     = 2,  // message 63
    GM_CORE_ACTION_OPEN     = 3,  // message 69
    GM_CORE_ACTION_NOTIFY   = 4,  // UI notification 0x1000019f {agent}
    GM_CORE_ACTION_GADGET   = 5,  // message 87
    GM_CORE_ACTION_COUNT    = 6,
    GM_CORE_ACTION_NONE     = 6,
};

// The UI notification action 4 broadcasts, the agent as its payload.
constexpr uint32_t GM_CORE_ACTION_NOTIFY_MSG = 0x1000019Fu;
// Agent view types the actions tell apart.
enum : uint32_t { GM_CORE_VIEW_CHARACTER = 219, GM_CORE_VIEW_GADGET = 512, GM_CORE_VIEW_CHEST = 1024 };
// The input action whose keys, held, turn a click into a team ping.
constexpr uint32_t GM_CORE_CALL_ACTION = 148;

// Menu entry codes: 24 + action for actions 0..5, 3 for the extra entry at
// the end; at most seven codes.
constexpr uint32_t GM_CORE_MENU_ACTION_BASE = 24, GM_CORE_MENU_EXTRA = 3, GM_CORE_MENU_MAX = 7;
// Entry texts.
enum : uint32_t {
    GM_CORE_TEXT_ATTACK = 38887,
    GM_CORE_TEXT_EXTRA = 38888,
    GM_CORE_TEXT_EMPTY = 38889,
    GM_CORE_TEXT_APPROACH_CHARACTER = 38890,
    GM_CORE_TEXT_APPROACH_OTHER = 38891,
    GM_CORE_TEXT_TALK = 38892,
    GM_CORE_TEXT_OPEN = 38893,
    GM_CORE_TEXT_NOTIFY = 38894,
    GM_CORE_TEXT_GADGET = 38895,
};

// The default action 0..5 of the agent, or GM_CORE_ACTION_NONE. The agent
// must be valid.
uint32_t GmCoreActionDefault(uint32_t agent);
// Performs the action on the agent; forbidPing keeps the call key from
// adding a team ping. An action of 6 or more, or an invalid agent, is a
// caller error.
void     GmCoreActionDo(uint32_t action, uint32_t agent, bool forbidPing);
// The menu's entry codes for the agent (at most GM_CORE_MENU_MAX); returns
// their count.
uint32_t GmCoreActionList(uint32_t agent, uint32_t codes[GM_CORE_MENU_MAX]);
// The text id of an entry code for the agent.
uint32_t GmCoreActionEntryText(uint32_t code, uint32_t agent);
// Performs a chosen menu entry on the agent (codes 24..29 and 3; any other
// code is a caller error).
void     GmCoreActionChoose(uint32_t code, uint32_t agent);
// Whether a key bound to the call action (148) is held and the player is not
// observing.
bool     GmCoreActionCallKeyDown();

// The action menu: a frame (created by the target status frame with style
// flags 256) whose child 0 is a drop list of the entries for its subject.
// The entries are built when the list opens; a chosen entry is performed on
// the subject agent. Subjects (setting one clears the others; only the agent
// subject has entries): 70 agent id, 71 name (a UTF-16 text of fewer than
// 20 characters; empty or null clears), 72 value A, 73 value B.
enum : uint32_t {
    GM_CORE_MENU_MSG_AGENT = 70,
    GM_CORE_MENU_MSG_NAME = 71,
    GM_CORE_MENU_MSG_VALUE_A = 72,
    GM_CORE_MENU_MSG_VALUE_B = 73,
    GM_CORE_MENU_STYLE = 256,
    GM_CORE_MENU_LIST_STYLE = 128,
    GM_CORE_MENU_NAME_MAX = 20,
};
uint32_t GmCoreActionMenuProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
