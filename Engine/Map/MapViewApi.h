// The map world's services for the game view, its camera, its developer keys
// and the loading screen, over the map object's frame and debug switches:
// the shadow pass and the scene render, the terrain's view range, the
// current camera points, the light-zone gathering around the agent views'
// models, and the developer operations. Every operation reads the installed
// map; without one the operations on it do nothing and the queries answer
// none (the process-wide switches, the props' debug view and the use of
// the visibility data, still change).
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

// The water pass of the frame, between the map update and the map draw:
// the world mirrored in the water surface, with the caller's models (none
// when count is 0) reflected too.
void MapDrawShadows(uint32_t count, const Handle* models, float dt);

// Renders the map world once from this camera with the caller's projection
// (the loading screen's snapshot), through post-processing; the game
// camera's points stay as they were.
void MapRenderScene(const Vec3& eye, const Vec3& target, const Vec3& up);

// The terrain's update range: level 0 3000 units (the game camera), 1 5000
// units (the free-fly camera), 2 the whole map in one run. A level above 2
// is a caller error.
constexpr uint32_t kMapTerrainViewNear = 0;
constexpr uint32_t kMapTerrainViewFar = 1;
constexpr uint32_t kMapTerrainViewWhole = 2;
void MapSetTerrainViewRange(uint32_t level);

// The eye and the look-at point of the map's last update; false (the
// outputs untouched) without a map.
bool MapGetViewPoints(Vec3* eye, Vec3* target);

// While on, the models the agent views add are drawn in the environment's
// fill-light zone (the light that follows the camera); off makes the
// global zone current again.
void MapSetLightZoneGathering(bool on);
bool MapIsLightZoneGathering();

// Developer operations. The point lists are the mission data's (kind 0 to
// 2); a kind above 2 is a caller error, an index past the list answers
// false.
void     MapToggleDebugView();  // the terrain's chunk borders
void     MapDevStep();          // the props' next debug view
void     MapToggleDevFlag();    // the visibility data's use
void     MapDevAction();        // the walkable area laid on the terrain
// The path debug model in the colour bytes {b, g, r, a}; again removes it.
void     MapDevColor(const uint8_t colour[4]);
void     MapReportOcclusion();
uint32_t MapGetPointListCount(uint32_t kind);
bool     MapGetListPoint(uint32_t kind, uint32_t index, Vec2* point);
