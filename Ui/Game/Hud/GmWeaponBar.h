// The weapon bar: the player's weapon sets as up to four overlapping
// slots, each showing the set's item icons and the key bound to it; clicks,
// key actions and item drops become weapon-set requests, which the server
// confirms or refuses by notification. The game view makes it as
// "WeaponBar" (child 113) except in explorable areas of chapter-5 maps.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_WEAPON_BAR_CHILD_ID = 113,
    GM_WEAPON_BAR_TITLE = 752,
    GM_WEAPON_BAR_MSG_SELECT = 70,  // set index 0..3
    GM_WEAPON_BAR_MSG_CYCLE = 71,   // non-zero next, zero previous
    GM_WEAPON_SLOT_CHILD = 0x10000000,  // + set index
    GM_WEAPON_SETS = 4,
    GM_WEAPON_PREF_FIRST = 13,       // preference flag 13 + set: the set's slot is shown
    GM_WEAPON_SLOT_FILE = 144758,
    GM_WEAPON_GLYPH_FILE = 143032,
    GM_WEAPON_GLYPH_NONE = 24,
    GM_WEAPON_NOTIFY_SELECT = 6,     // slot to bar: select my set
};
constexpr float GM_WEAPON_SLOT_DESIGN = 52.0f;
constexpr float GM_WEAPON_SCALE_INACTIVE = 0.75f;

uint32_t GmWeaponBarProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmWeaponSlotProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The bar's grid for an available size: columns 1, 2 or 4, the rows they
// leave and the slot size (slots overlap by a quarter).
struct GmWeaponBarGrid {
    uint32_t columns, rows;
    float    size;
};
GmWeaponBarGrid GmWeaponBarGridFor(float width, float height);

// The glyph cell of a key code on the 5-column key sheet (24: no label).
uint32_t GmWeaponSlotGlyph(uint32_t keyCode);

// The bar and its slots as they stand, for inspection.
struct GmWeaponBarState {
    uint32_t active;
    int32_t  pending;  // -1 while no change is outstanding
};
bool GmWeaponBarGet(FrameId bar, GmWeaponBarState* out);
struct GmWeaponSlotState {
    uint32_t set;
    bool     active;
    float    scale;
    uint32_t glyph;
    uint32_t items[2];
    bool     animating;
};
bool GmWeaponSlotGet(FrameId slot, GmWeaponSlotState* out);

// Creates the game view's bar unless the map is an explorable area of a
// chapter-5 map.
void GmViewCreateWeaponBar(FrameId view);
