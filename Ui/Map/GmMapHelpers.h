// Where maps lie on the world map: a map's rectangle in map units, game
// points of the current map turned into map units (one map unit is 96 game
// units, y downwards from the row's upper-left corner), a map's point on the
// world map and the active quest's map. UI thread only.
#pragma once
#include <cstdint>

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
