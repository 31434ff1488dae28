// The path layer: flat decompositions of a map's walkable ground into
// trapezoids, one path map per walkable surface ("plane"; 0 is the ground,
// higher planes are walkable props), portals between planes, and the
// point-location tree of each plane. The search over the trapezoids
// (location, routes, the funnel pass, direction walks) works on the
// world's scratch state and leaves it empty again. Single-threaded: the
// main context's thread only.
#pragma once
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Engine/Path/PathPoint.h"

struct MsProgress;
struct PathObstacleGrid;


constexpr uint16_t kPathNoPortal = 0xFFFF;
constexpr uint32_t kPathSignature = 0xEEFE704C;
constexpr uint32_t kPathVersion = 12;

struct PathTrapezoid {
    uint32_t       id;
    PathTrapezoid* top[2];
    PathTrapezoid* bottom[2];
    uint16_t       leftPortal;
    uint16_t       rightPortal;
    float          topY;
    float          topLeftX;
    float          topRightX;
    float          bottomY;
    float          bottomLeftX;
    float          bottomRightX;
};

enum : uint32_t { PATH_NODE_LINE = 0, PATH_NODE_POINT = 1, PATH_NODE_LEAF = 2 };

struct PathLookupNode {
    uint32_t        kind;
    uint32_t        id;
    float           x, y;    // line and point splits
    float           dx, dy;  // line splits
    PathLookupNode* a;
    PathLookupNode* b;
    PathTrapezoid*  trapezoid;  // leaves
};

struct PathPortal {
    uint16_t    ownerPlane;
    uint16_t    targetPlane;
    uint8_t     flags;  // bit 2 closes the portal for the search
    PathPortal* linked;
    uint16_t    trapezoidCount;
    uint16_t    firstTrapezoid;
};

struct PathSeed {
    float x, y;
};

struct PathMap {
    int32_t         propIndex = 0;
    int32_t         subMapIndex = 0;
    void*           storage = nullptr;  // one block for every array below
    PathSeed*       seeds = nullptr;
    uint32_t        seedCount = 0;
    PathTrapezoid*  trapezoids = nullptr;
    uint32_t        trapezoidCount = 0;
    PathLookupNode* lines = nullptr;
    uint32_t        lineCount = 0;
    PathLookupNode* points = nullptr;
    uint32_t        pointCount = 0;
    PathLookupNode* leaves = nullptr;
    uint32_t        leafCount = 0;
    PathTrapezoid** list = nullptr;
    uint32_t        listCount = 0;
    PathPortal*     portals = nullptr;
    uint32_t        portalCount = 0;
    PathLookupNode* root = nullptr;
};

struct PathMapSet {
    int32_t                                refs = 0;
    uint32_t                               guid[4] = {};
    std::vector<PathMap>                   maps;
    PathObstacleGrid*                      obstacles = nullptr;
    std::unordered_map<uint32_t, uint32_t> props;  // (prop << 16) | sub-map -> plane
    std::vector<PathSeed>                  seeds;
    uint32_t                               totalTrapezoids = 0;
    bool                                   checksumMismatch = false;
};

namespace IPath {
struct PathNode {
    bool      closed;
    float     cost;
    uint32_t  heapIndex;
    float     key;  // -(cost + estimate)
    PathPoint entry;
    PathNode* parent;
};
}  // namespace IPath

// A plane change queued by the funnel pass.
struct PathCrossing {
    float          x, y;
    float          dx, dy;
    uint32_t       plane;
    PathTrapezoid* trapezoid;
};

struct PathWorld {
    PathMapSet*                  set = nullptr;
    std::vector<uint32_t>        mapFlags;   // bit 0: plane disabled
    std::vector<IPath::PathNode*> nodeTable;  // by trapezoid id
    std::vector<PathTrapezoid*>  byId;       // trapezoid handles (id + 1) resolve here
    std::unordered_set<uint32_t> visited;
    std::vector<IPath::PathNode*> open;      // heap, largest key first
    std::deque<IPath::PathNode>  nodeStore;
    std::vector<IPath::PathNode*> nodeFree;
    std::vector<IPath::PathNode*> nodeList;
    std::vector<PathCrossing>    crossings;
    std::vector<PathLookupNode*> lookupStack;
    std::vector<uint8_t>         walkMarks;
    float                        rect[4] = {-1e30f, -1e30f, 1e30f, 1e30f};  // map extents (x0, y0, x1, y1)
    Handle                       debugModel = nullptr;  // the debug model (HGrModel), or none
};

// What the path layer needs of the map object: the map's id for log lines
// and whether the context replays a recorded event file. The map layer sets
// them at start-up; both may stay unset.
using PathMapIdFn = uint32_t (*)();
using PathIsPlaybackFn = bool (*)();
void PathSetHooks(PathMapIdFn mapId, PathIsPlaybackFn isPlayback);
uint32_t PathCurrentMapId();
bool PathIsPlayback();

// What the debug model needs of the map: its altitude at a ground point over
// a disc of the radius. Unset, the altitude is 0.
using PathAltitudeFn = float (*)(float x, float y, float radius);
void PathSetAltitudeHook(PathAltitudeFn altitude);

// Path maps.
PathWorld* PathWorldCreate(const uint32_t guid[4], uint32_t seedCount, const PathSeed* seeds);
// None when the payload is corrupt (logged).
PathWorld* PathWorldImport(const uint32_t guid[4], uint32_t size, const void* payload, MsProgress* progress);
void PathWorldDestroy(PathWorld* world);
void PathWorldSetExtents(PathWorld* world, const float rect[4]);
uint32_t PathFindMapByProp(const PathWorld* world, int32_t prop, int32_t subMap);
void PathGetProp(const PathWorld* world, uint32_t plane, int32_t* prop, int32_t* subMap);
bool PathIsDataInSync(const PathWorld* world);
void PathMapDisable(PathWorld* world, uint32_t plane);
void PathMapEnable(PathWorld* world, uint32_t plane);
bool PathMapIsDisabled(const PathWorld* world, uint32_t plane);
// The trapezoid a point's handle names, or null.
PathTrapezoid* PathTrapezoidOf(const PathWorld* world, uint32_t handle);
inline uint32_t PathHandleOf(const PathTrapezoid* t) { return t ? t->id + 1 : 0; }

// The debug model: the walls of the ground plane as vertical quads 200 units
// high about the map's altitude, and each obstacle circle as a cylinder of
// its radius reaching 100 units above the ground, in one solid-colour
// material. Turning it on again only replaces the colour; turning it off
// closes the model. A world without planes or obstacles gets no model.
void PathDebugToggle(PathWorld* world, bool on, uint32_t colour);
void PathDebugAddToDrawList(const PathWorld* world, Array<Handle>* list);
// The walls of the ground plane the debug model shows: each side without a
// portal, and the parts of the top and bottom edges no neighbour covers;
// none of zero length.
struct PathWallSegment {
    float x0, y0, x1, y1;
};
void PathDebugCollectWalls(const PathWorld* world, std::vector<PathWallSegment>* out);

// Point location and tests.
PathTrapezoid* FindTrapezoid(PathWorld* world, const PathPoint& p);
PathTrapezoid* FindBufferTrapezoid(PathWorld* world, const PathPoint& p);
PathTrapezoid* PathLocatePoint(PathWorld* world, const PathPoint& in, PathPoint* out);
bool PathIsOnMap(PathWorld* world, const PathPoint& p);
bool PathIsPointClear(PathWorld* world, const float rect[4], const PathPoint& p);
// Squared distance from (x, y) to the trapezoid (0 inside).
float PathTrapezoidDistanceSq(const PathTrapezoid& t, float x, float y);

// Routes: at most `n` points after the start into `out`; count 0 = no route.
void PathFindRoute(PathWorld* world, const PathPoint& start, const PathPoint& goal, float limit, uint32_t n,
                   uint32_t* count, PathPoint* out);
// The direction walk from `start` along the unit direction for `distance`:
// to the first wall with `stopAtWall`, else sliding along walls.
void PathWalkDirection(PathWorld* world, const PathPoint& start, const float direction[2], float distance,
                       bool stopAtWall, uint32_t n, uint32_t* count, PathPoint* out);
