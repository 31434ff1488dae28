// The map object's life in the current event context (slot 5 of the context
// slot table): loading from the archive with one re-bloat and a default map
// as the last resort, installation and unloading, and the downloader's entry
// that expands a downloaded client map. Everything runs on the thread of the
// context that owns the slot, without locks.
#pragma once
#include "Engine/Services/MapIter.h"
#include <cstdint>

#include "Base/rtl/RtlMath.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Services/MsProgress.h"

constexpr uint32_t kMapContextSlot = 5;
constexpr float    kMapDefaultSize = 6144.0f;

MapObject* MapGetInstalled();
// Destroys the installed map, if any, and installs `map` (or none).
void MapInstall(MapObject* map);
bool MapIsLoaded();
// Whether the segment from `a` to `b` is blocked by the map's sight blockers
// (filtered by `mask`, swept with `radius`); on a block, *fraction is its
// position along the segment (0..1). Identical points are never blocked.
bool MapTraceSight(const Vec3& a, const Vec3& b, uint32_t mask, float* fraction, float radius);
// Switches the sight blocker with that id to a state (parts that count only
// in state 1 or 2); an unknown id does nothing.
void MapSetSightBlockerState(int32_t id, uint32_t state);
uint32_t MapGetMapId();
void MapSetMapId(uint32_t id);
void MapGetExtents(float rect[4]);

// Loads the named map for kind 0 and installs it; never fails.
bool MapLoad(const char16_t* name, MsProgressFunc report, uintptr_t user);
// Expands a downloaded stripped client map and writes the result to the
// archive entry's second stream.
bool MapBloatFile(uint32_t fileId, const void* image, uint32_t size, Array<uint8_t>* out, MsProgressFunc report,
                  uintptr_t user);
// Expands a downloaded terrain texture file into `out` (the terrain's
// texture file expansion); false when it is not a 256 x 256 DXT3 picture.
// Touches no map or terrain state, so it runs on any thread.
bool MapBloatTerrainTextureFile(const void* data, uint32_t size, Array<uint8_t>* out);
// Stops the sounds (500 ms fade) and installs none.
void MapUnload();

// Whether the context replays a recorded event file. The shell, which owns
// the event records, sets the hook at start-up.
using MapIsPlaybackFn = bool (*)();
void MapSetPlaybackHook(MapIsPlaybackFn hook);
MapIsPlaybackFn MapGetPlaybackHook();

// Per frame, on the installed map: the camera update, the water reflection
// pass and the scene pass, in this order; the time step is the frame's
// elapsed seconds, the same for the three calls.
struct Vec3;
void MapUpdate(const Vec3& eye, const Vec3& target, float dt, const Vec3& up, Vec3* direction);
void MapDrawReflection(uint32_t extraCount, const Handle* extraModels, float dt);
void MapDraw(Array<Handle>* list, Array<Handle>* second, float dt, uint32_t* waterFlag, uint32_t* fogColor);
// Renders the map once from another camera, into the current render target
// (toTexture) or through the post-processing manager.
void MapRenderView(const Vec3& eye, const Vec3& target, const Vec3& up, bool toTexture);
// Loads the view transform: bit 0 recentres x and y on the eye, bit 1 z,
// bit 2 mirrors z about `level`.
void MapSetViewTransform(uint32_t mode, const Vec3& eye, const Vec3& target, const Vec3& up, float level);

// Process-wide display options: 0 visibility debug mode, 1 reflection
// quality (0 to 3), 2 terrain texture quality (0 to 4), 3 high detail.
uint32_t MapGetOption(uint32_t option);
void     MapSetOption(uint32_t option, uint32_t value);
uint32_t MapGetTerrainDetail();
void     MapResetOptionsForTest();

void MapBeginCinematic();
void MapEndCinematic();
bool MapIsCinematic();

// Debug switches.
void MapTogglePathDebug(uint32_t color);
void MapTogglePathTexture();
void MapToggleVisDebug();
void MapToggleTerrainDebug();
void MapCyclePropDebug();
uint32_t MapGetPropDebug();
void MapShowOcclusionPlanes();

// Facade services that forward to the environment, water, terrain and path
// layers of the installed map.
struct MapEnvLight;
void     MapGetEnvLight(uint32_t mode, MapEnvLight* light);  // 0 current set, 1 default set
uint32_t MapGetWaterKind();
float    MapGetWaterHeight();
// Releases the map world's process-wide pools (the environment's names) at
// program exit, after the last map went with its context.
void     MapShutdown();
// Replaces the set bound to the from tag by the to tag's (the seconds are not used).
void     MapEnvFade(uint32_t fromTag, uint32_t toTag, float seconds);
// Four particle textures, the sky texture, the sound and the colour scheme (0 or 1).
void     MapEnvBeginFireworks(const char16_t* const particles[4], const char16_t* skyTexture, const char16_t* sound,
                              uint32_t scheme);
void     MapEnvEndFireworks();
void     MapEnvSelectLightZone(uint32_t zone);
void     MapSetTerrainUpdateEnabled(bool enabled);
void     MapSetTerrainUpdateMode(uint32_t mode);
bool     MapIsPathDataInSync();

// Path services of the installed map. Without a map no point is on a path
// map: locations and point tests fail, a distance that needs a route is
// limit + 1, a route has no points and a walk only its start when it does
// not move.
struct PathPoint;
// Fills the point's trapezoid (a tolerant hit leaves x and y as they are);
// 0 when the point lies on no path map.
int   MapLocatePathPoint(PathPoint* point);
float MapGetPathDistance(const PathPoint& a, const PathPoint& b, float limit, bool straight);
void  MapWalkDirection(const PathPoint& start, const float direction[2], bool stopAtWall, uint32_t n,
                       uint32_t* count, PathPoint* points);
void  MapFindPath(const PathPoint& start, const PathPoint& end, float limit, uint32_t n, uint32_t* count,
                  PathPoint* points);
bool  MapIsPathPointClear(const PathPoint& point);
bool  MapIsOnPath(const PathPoint& point);
// Seconds (at least 0) until a circle of `radius` moving from `start` with
// the velocity touches an obstacle of the path maps inside `rect` (world
// {x0, y0, x1, y1}); very large when none. The contact point is the
// obstacle's centre and the contact distance its radius (the caller adds its
// own radius to judge whether a destination lies at the contact).
float MapSweepCircle(const PathPoint& start, float vx, float vy, float radius, const float rect[4],
                     PathPoint* contact, float* contactDistance);
// True when the installed map's outside path library answers its altitude
// queries, straight moves and routes (the walk and route services above
// then go to it). Its altitude at the point: false with 0 off its mesh (or
// when it is not active).
bool  MapIsPathEngineActive();
bool  MapPathEngineAltitude(const PathPoint& point, float* altitude);

// The ground visibility around the camera (computed by the map's update):
// one level (0..4) of a pyramid plane (0 the scene, 1 the water
// reflection), 400 >> level rows of ((400 >> level) + 31) / 32 words over
// the 25 x 25 blocks around the eye's block; cell c of a row is bit c % 32 of
// word c / 32. *end, when asked, is one past the level's last word.
const uint32_t* MapGetIndexTable(uint32_t plane, uint32_t level, const uint32_t** end);

// The installed map's terrain samples: iterators over a sample rectangle
// (x1 and y1 exclusive, at most W + 1 and H + 1) and the type surfaces.
void            MapTerrainIterBegin(MapIter<float>* it, const MapIterRect& rect);
void            MapTerrainTypeIterBegin(MapIter<uint8_t>* it, const MapIterRect& rect);
const uint32_t* MapGetTerrainTypeSurfaces(uint32_t* count);
