// The game view's input actions: which actions the view binds, the fixed
// order in which a press is offered to the developer keys, the free-fly
// camera, the cinematic gate, the start menu, the full-screen map and
// walking before the view's own action switch, what every action does, and
// the default interaction with an agent that clicks and notifications
// reuse. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Input action ids (the key table maps a key to one; 128 and up).
enum GmViewAction : uint32_t {
    GM_ACTION_FIRST = 128,
    GM_ACTION_INTERACT = 128,
    GM_ACTION_WEAPON_SET1 = 129,  // ..132
    GM_ACTION_CLOSE_ALL = 133,
    GM_ACTION_WEAPON_CYCLE = 134,
    GM_ACTION_CHAT = 136,
    GM_ACTION_MARK_A = 137,
    GM_ACTION_ATTRIBUTES = 138,
    GM_ACTION_INVENTORY = 139,
    GM_ACTION_WORLD_MAP = 140,
    GM_ACTION_QUEST = 142,
    GM_ACTION_DECK_BUILDER = 143,
    GM_ACTION_LOOK_BACK = 144,
    GM_ACTION_NEAREST_B = 147,
    GM_ACTION_CALL = 148,
    GM_ACTION_NEXT_B = 149,
    GM_ACTION_PARTY_MEMBER1 = 150,  // ..157: members 0..7
    GM_ACTION_PREVIOUS_B = 158,
    GM_ACTION_NEWEST_MEMBER = 159,
    GM_ACTION_TARGET_SELF = 160,
    GM_ACTION_CHAT_REPLY = 161,
    GM_ACTION_SKILL1 = 164,  // ..171
    GM_ACTION_CANCEL = 175,
    GM_ACTION_FREE_LOOK = 176,
    GM_ACTION_BAG1 = 178,  // ..181
    GM_ACTION_MAP_WINDOW = 182,
    GM_ACTION_INV_AGGREGATE = 184,
    GM_ACTION_FRIENDS = 185,
    GM_ACTION_GUILD = 186,
    GM_ACTION_NEAREST_A = 188,
    GM_ACTION_SCORE_CHART = 189,
    GM_ACTION_WHISPER = 190,
    GM_ACTION_PARTY = 191,
    GM_ACTION_OBSERVE = 194,
    GM_ACTION_NEAREST_C = 195,
    GM_ACTION_NEXT_C = 196,
    GM_ACTION_PREVIOUS_C = 197,
    GM_ACTION_PARTY_MEMBER9 = 198,  // ..201: members 8..11
    GM_ACTION_CYCLE_PARTY = 202,
    GM_ACTION_CYCLE_PARTY_BACK = 203,
    GM_ACTION_INTERACT_RUN = 204,
    GM_ACTION_DROP_BUNDLE = 205,
    GM_ACTION_ZOOM_IN = 206,
    GM_ACTION_ZOOM_OUT = 207,
    GM_ACTION_HOLD_NO_INTERACT = 208,
    GM_ACTION_TEMPLATE_LOAD_EQUIP = 209,  // ..213
    GM_ACTION_TEMPLATE_LOAD_SKILL = 210,
    GM_ACTION_TEMPLATE_MANAGE = 211,
    GM_ACTION_TEMPLATE_SAVE_EQUIP = 212,
    GM_ACTION_TEMPLATE_SAVE_SKILL = 213,
    GM_ACTION_RADAR0 = 214,  // ..217
    GM_ACTION_PVP_ITEMS = 218,
    GM_ACTION_RADAR_CLEAR = 219,
    GM_ACTION_HERO_COMMANDER0 = 220,  // ..222, then 294..297
    GM_ACTION_PET_PLAYER = 223,
    GM_ACTION_PET_HERO0 = 224,  // ..226, then 254..257
    GM_ACTION_CLEAR_TARGET = 227,
    GM_ACTION_HELP_GUIDE = 228,
    GM_ACTION_HERO0_SKILL1 = 229,  // heroes 0..2: 229, 237, 245; 3..6: 262, 270, 278, 286
    GM_ACTION_PARTY_MINIONS = 253,
    GM_ACTION_PET_HERO3 = 254,  // ..257
    GM_ACTION_RADAR4 = 258,     // ..261
    GM_ACTION_HERO3_SKILL1 = 262,
    GM_ACTION_HERO_COMMANDER3 = 294,  // ..297
    GM_ACTION_NONE = 298,
    GM_ACTION_CYCLE_TARGET_B = 300,
    GM_ACTION_LOOK_AT_TARGET = 301,
    GM_ACTION_CLEAR_OR_CLOSE = 302,
    GM_ACTION_START_MENU = 303,
    GM_ACTION_MARK_BOTH = 304,
    GM_ACTION_SCREEN_NEXT = 305,
    GM_ACTION_SCREEN_PREVIOUS = 306,
    GM_ACTION_LAST = 306,
};

// Modifier flags of the action messages.
enum : uint32_t {
    GM_ACTION_MOD_REPLY = 0x2,    // the chat key replies to the target
    GM_ACTION_MOD_REVERSE = 0x4,  // cycling actions go the other way
};

// Flags of GmViewInteract: 2 the interaction comes from a click, 1 (only
// with 2) a repeated click. 4, and 1 without 2, are caller errors.
enum : uint32_t {
    GM_INTERACT_REPEAT = 0x1,
    GM_INTERACT_CLICK = 0x2,
};

// Binds the view's actions (binding flag 4): the player-only ones unless
// observing, the ones bound always, then walking's. Called at creation and
// again after FrameUnbindAllKeys when the instance flags change.
void GmViewBindActions(FrameId view);
// Frame message 30 of the view: offers the press in the fixed order and
// then to the action switch. Returns 1 when a step consumed it.
uint32_t GmViewActionDown(FrameId view, const FrameKeyRecord* key);
// Frame message 32 of the view.
void GmViewActionUp(FrameId view, const FrameKeyRecord* key);

// The view's messages of this module, for GmViewProc: 30 and 32 (actions
// down and up), 63 (the key table changed: window titles and hotkey labels),
// the window-moved notification 0x10000083 (the view subscribes to 63 and
// 0x10000083) and the customisation page's question 0x10000168, answered
// with the view's panes and then the registry's windows (the view subscribes
// to it when it reopens its windows). True when the message was one of them, with the result for the
// procedure to return in *result.
bool GmViewInputMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);

// The default action on an agent (`flags` as above).
void GmViewInteract(uint32_t agent, uint32_t run, uint32_t flags);

// The own party's member of an index (0..11) becomes the target request
// (broadcast 0x100000b1 {4, player} or 0x100000b0 {4, agent}).
void GmViewSelectPartyMember(uint32_t index);
// The next (forward) or previous member of the own party.
void GmViewCyclePartyMember(bool forward);
// Hero 0..6 uses skill slot 0..7.
void GmViewHeroUseSkill(uint32_t hero, uint32_t slot);
// Toggles the hero commander window of a commander slot 0..6.
void GmViewHeroCommander(uint32_t slot);
// Toggles a pet commander window (actions 223..226, 254..257).
void GmViewPetCommanderByAction(uint32_t action);

// What the action switch does for an action (no modifiers), without the
// checks a key press passes first; the start menu carries out some of its
// slots' commands so.
void GmViewRunAction(FrameId view, uint32_t code);
