// Where maps lie on the world map: a map's rectangle in map units, game
// points of the current map turned into map units (one map unit is 96 game
// units, y downwards from the row's upper-left corner), a map's point on the
// world map and the active quest's map. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Ui/Map/GmMapView.h"

// The map's rectangle {left, top, right, bottom}: the explorable one in an
// explorable instance when it is given, else the town's, and the other way
// round in a town. All zero for a map id past the table.
void       GmMapGetMapRect(uint32_t mapId, uint32_t rect[4]);
// A game point of the map whose extents are {x0, y0, x1, y1} in map units of
// the rectangle; (left, top) when the rectangle is empty.
GmMapPoint GmMapWorldToMapIn(const uint32_t rect[4], const float extents[4], float gx, float gy);
// The same with the current map's extents.
GmMapPoint GmMapWorldToMap(const uint32_t rect[4], float gx, float gy);
// The map's point on the world map of the current continent, unset when
// there is none.
GmMapPoint GmMapGetLocationPos(const uint32_t currentRect[4], uint32_t mapId);
// The map of the character's active quest, 877 when there is none.
uint32_t   GmMapGetActiveQuestMap();

// What the world map shows of a location (a map id; a part of a map answers
// for its parent): travel (it may be chosen as a destination), tag (its
// icon) and name (its label).
enum : uint32_t { GM_MAP_LOCATION_TRAVEL = 1, GM_MAP_LOCATION_TAG = 2, GM_MAP_LOCATION_NAME = 4 };
uint32_t GmMapGetLocationFlags(uint32_t mapId);
// The team tint index of a faction: 0 -> 1, 1 -> 2, any other -> 5.
uint32_t GmMapFactionTint(uint32_t faction);
// The entry ports the character may sail to from continent row `row`
// (0..8): the reached ports of the account's chapters from the last one
// down, then the first chapter's, then map 857 when reached and on the
// continent of one of them. Empty while observing.
void     GmMapGetEntryPorts(uint32_t row, std::vector<uint32_t>* ports);
// Whether the path trail shows: in an explorable instance (type not 0) of a
// map without flag 0x40000.
bool     GmMapShowTrail(uint32_t instanceType, uint32_t mapFlags);
