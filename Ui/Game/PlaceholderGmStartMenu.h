// Placeholder of the start menu's slot queries that the window registry and
// the input actions use, until the start menu is built: the slots' hot-key
// actions and names are the menu's fixed ones; every slot is usable unless a test
// says otherwise; the toggle of the bar only counts its calls. UI thread
// only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t GM_START_MENU_SLOTS = 17;  // slots 0..16; 17 none

// The n-th slot (from 0) whose hot-key action is `action`, n advanced by
// one; 17 when there is no further one.
uint32_t GmStartMenuFindSlotByAction(uint32_t action, uint32_t* n);
// The text id of a slot's name (below 17).
uint32_t GmStartMenuSlotTextId(uint32_t slot);
// 1 when the slot (below 17) is shown and enabled.
uint32_t GmStartMenuIsSlotUsable(uint32_t slot);
// Opens or closes the list of the bar button.
void     GmStartMenuToggle(FrameId bar);

// Test seams: a slot's usability (all usable again after the reset), and
// how often the bar was toggled.
void     GmStartMenuPlaceholderSetUsable(uint32_t slot, bool usable);
void     GmStartMenuPlaceholderReset();
uint32_t GmStartMenuPlaceholderToggles();
