// The binding of an outside pathfinding library: when a map carries a mesh
// for it and the library can be loaded, the map sends its altitude queries,
// straight moves and route requests to the library instead of its own path
// maps. The library is loaded only from the absolute path of the setting
// below, which is off by default: without it every world stays inactive and
// the map answers from its own path maps.
//
// Map points become library positions by rounding x and y to whole units
// (clamped to +-2097151 first) with 50000 as the third value.
#pragma once
#include <cstdint>

#include "Engine/Path/PeLibrary.h"
#include "Engine/Path/PathPoint.h"

struct PeWorld;

// The error handler the binding gives the library: it logs what the
// library reports.
struct PeErrorHandler : PeLibErrorHandler {
    PeWorld* world;  // whose handler this is; the library may free it
};

// The binding object of one map's "PathEngine" chunk.
struct PeWorld {
    void*           module = nullptr;
    PeLibEntryFn    entry = nullptr;
    PeLibRoot*      root = nullptr;
    PeErrorHandler* handler = nullptr;
    PeLibShape*     shape = nullptr;
    PeLibMesh*      mesh = nullptr;
};

// The mesh payload the binding hands the library at most; a larger one is
// refused as corrupt.
constexpr uint32_t kPeMeshPayloadLimit = 64u << 20;

// Where the library's file comes from: the machine-wide registry value
// below (REG_SZ, an absolute path), read each time a world is made, unless
// PeSetLibraryPath gave one. Without either the binding is off. A relative
// path is refused with a log and leaves the binding off, and so is a file
// (or folder) that anybody but root could change: the library runs as the
// client's own code.
#define PE_SETTING_KEY u"Software\\Corvane\\PathLibrary"
#define PE_SETTING_VALUE u"File"

// Overrides the registry value for the worlds made later: an absolute path,
// or null to go back to the registry value.
void        PeSetLibraryPath(const char* path);
// The file the next world loads, or null when the binding is off.
const char* PeLibraryPath();
// For tests: the owner the library file and its folder must have (root by
// default).
void        PeSetTrustedOwnerForTests(uint32_t uid);

// A new world with the library loaded when the setting names one, and no mesh.
PeWorld* PeWorldCreate();
// A new world with the mesh of the payload loaded; none (the chunk is then
// corrupt) when the library refuses the mesh or the payload is too large.
// An empty payload, or no library, gives a world without a mesh.
PeWorld* PeWorldImport(uint32_t size, const void* payload);
void     PeWorldDestroy(PeWorld* world);
// True when a mesh is loaded.
bool     PeIsActive(const PeWorld* world);

// False with altitude 0 when the point is off the mesh.
bool PeQueryAltitude(const PeWorld* world, float x, float y, float* altitude);
// Up to n points of the library's shortest route from start to goal
// (smoothed when `smooth` is set), plane 0, no trapezoid; count 0 when
// either end is off the mesh or there is no route. The cost limit is
// passed by the map object and not read.
void PeFindPath(const PeWorld* world, const PathPoint& start, const PathPoint& goal, bool smooth, float costLimit,
                uint32_t n, uint32_t* count, PathPoint* out);
// The straight move from start by `motion` (not made unit): the end point
// when no wall is met; else the contact with the first wall and, unless
// `stopAtWall`, the end of a slide along it. At most n points.
void PeWalkDirection(const PeWorld* world, const PathPoint& start, const float motion[2], bool stopAtWall,
                     uint32_t n, uint32_t* count, PathPoint* out);
