// The map context of the agent views: two facts about the current map that
// the character views ask for every frame, kept from the views' start to
// their shutdown, and map points turned into ground points.
#pragma once
#include <cstdint>

struct PathPoint;
struct Vec3;

// Reads the mission client's instance type and the map's definition (at
// the views' start); the shutdown puts both back (instance type 2).
void     AvMapContextInit();
void     AvMapContextShutdown();
// 0 outpost or town, 1 explorable or combat area, 2 after a reset.
uint32_t AvMapGetInstanceType();
// The region and the flags word of the map's definition; 0 for a map without one.
uint32_t AvMapGetRegion();
uint32_t AvMapGetFlags();
// (x, y, the map altitude at (x, y) on the plane, searched within 1.0).
void     AvGroundPoint(Vec3* out, float x, float y, uint32_t plane);
