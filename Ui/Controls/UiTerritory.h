// The display names of the login territories, for the pre-game screens and
// the game's windows alike. UI thread only.
#pragma once
#include <cstdint>

// The text id of no name.
constexpr uint32_t UI_TERRITORY_TEXT_NONE = 100298;

// The name text id of a login territory (0..6, -2 international); any
// other number has none.
uint32_t UiTerritoryTextId(int32_t territory);
