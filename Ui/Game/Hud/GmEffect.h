// The effect monitor: an icon panel showing the effects (buffs) on one
// agent, or those the agent keeps up on others, one child frame per item,
// kept in fixed sort groups; new items pop in with an icon floater and
// timed icons blink before they run out. The game view makes two for the
// controlled agent ("Effects", child 75, and "SkillUpkeep", child 103); the
// commanders embed further ones. It mirrors the character client's buff
// lists through their notifications. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_EFFECT_CHILD_ID = 75,
    GM_EFFECT_UPKEEP_CHILD_ID = 103,
    GM_EFFECT_TITLE = 737,
    GM_EFFECT_UPKEEP_TITLE = 748,
    // Panel style bits.
    GM_EFFECT_STYLE_FILL = 0x1000,        // the size query takes all the room offered
    GM_EFFECT_STYLE_MAINTAINED = 0x2000,  // the buffs the agent maintains on others
    GM_EFFECT_STYLE_SMALL_POP = 0x4000,   // items made with style 0x1300: text style 0, pop-in to 1.6
    // Panel messages.
    GM_EFFECT_MSG_SET_AGENT = 70,      // agent id
    GM_EFFECT_MSG_SET_ICON_SIZE = 71,  // const float* max icon size
    // Item messages.
    GM_EFFECT_ITEM_MSG_APPEAR = 70,  // play the appear animation
    GM_EFFECT_ITEM_MSG_ORIENT = 71,  // orientation bits (below)
    GM_EFFECT_ICON_MSG_ADD = 72,     // const CharCliBuffTarget*: one more instance
    // Item child ids; ids from GM_EFFECT_ITEM_END on are not items.
    GM_EFFECT_ITEM_COUNTER = 1,
    GM_EFFECT_ITEM_VALUE = 2,
    GM_EFFECT_ITEM_MORALE = 3,
    GM_EFFECT_ITEM_BUFF = 4,              // + skill id (at most 0xFFFFFF)
    GM_EFFECT_ITEM_MAINTAINED = 0x1000004,  // + buff id
    GM_EFFECT_ITEM_END = 0x2000004,
    GM_EFFECT_GROUP_UNSET = 14,
    GM_EFFECT_COUNTER_SKILL = 1912,
    // Notification codes of items to the panel.
    GM_EFFECT_NOTIFY_SORT = 6,
    GM_EFFECT_NOTIFY_DESTROY = 7,
    // Orientation bits.
    GM_EFFECT_ORIENT_RIGHT = 0x1,  // the panel's centre is at or right of the screen's middle
    GM_EFFECT_ORIENT_UP = 0x2,     // it is above the middle
    GM_EFFECT_ORIENT_TALL = 0x4,   // the panel is taller than wide
};
constexpr float GM_EFFECT_ICON_SIZE = 52.0f;

// Archive files of the items' art.
enum : uint32_t {
    GM_EFFECT_VALUE_ICON_FILE = 193167,
    GM_EFFECT_MORALE_DOWN_FILE = 32745,  // cell 0: morale above 100
    GM_EFFECT_MORALE_UP_FILE = 32746,    // cell 1: morale below 100
    GM_EFFECT_COUNTER_FILE = 293028,     // the counter item's two cells: 0 open, 1 complete
};
// The counter item's bar colours.
constexpr uint32_t GM_EFFECT_COUNTER_DONE = 0xFFCCAA00u, GM_EFFECT_COUNTER_OPEN = 0xFFCC0000u;

uint32_t GmEffectPanelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The sort group of an item by its child id: 0 counter, 1 morale, 2 value,
// 3 maintained buffs, 4..13 buffs by their skill's type; a skill type
// outside 1..29 is logged and gives 14 (the end). Ids 0 and from
// GM_EFFECT_ITEM_END on are caller errors.
uint32_t GmEffectSortGroup(uint32_t childId);

// The two tooltip anchor words of an item for the panel's orientation.
void GmEffectTooltipAnchors(uint32_t orientation, uint32_t* first, uint32_t* second);

// A buff icon as it stands, for inspection.
struct GmEffectIconState {
    uint32_t skill;
    int32_t  level;      // the shown level (the highest key, less 100 from 100 on)
    uint32_t instances;
    float    total, elapsed, end, nextBlink;
    bool     ticking;
};
// False for a frame that is no buff icon.
bool GmEffectIconGet(FrameId icon, GmEffectIconState* out);
// The counter item as it stands (false for a frame that is no counter item).
struct GmEffectCounterState {
    uint32_t count, remaining;
    bool     complete, barShown;
    uint32_t tooltipText;  // the text id of its tooltip (0: none)
};
bool GmEffectCounterGet(FrameId item, GmEffectCounterState* out);
// The panel's orientation bits (0 for a frame that is no panel).
uint32_t GmEffectPanelOrientation(FrameId panel);

// Creates the game view's two panels for the controlled agent.
void GmViewCreateEffects(FrameId view);
