// The map's path layer (the Path chunk's create-default, expansion, import
// and destroy) and the facade's path services on the installed map.
#include <algorithm>
#include <cmath>

#include "Base/rtl/Assert.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapLayers.h"
#include "Engine/Map/MapPathEngine.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Map/CollApi.h"
#include "Engine/Path/Path.h"
#include "Engine/Path/PathData.h"
#include "Engine/Path/PathObstacle.h"
#include "Engine/Path/PeApi.h"
#include "Engine/Path/ZnCollectRecord.h"
#include "Engine/Props/Props.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Zones/Zones.h"

namespace {

const char kSource[] = "Map";
// The most route points MapGetPathDistance can receive; its buffer has this size.
constexpr uint32_t kDistanceBudget = 20;

// The path debug view stands its walls on the ground.
float GroundAltitude(float x, float y, float radius) { return MapGetAltitude(PathPoint{x, y, 0, 0}, radius); }

// Connects a new path world to the map. The path must already be set and the parameters loaded,
// because the extents come from the map rectangle. The hooks are set without naming a world, so
// they are not tied to this one.
void Bind(MapObject* map) {
    PathSetHooks(MapGetMapId, MapGetPlaybackHook());
    PathSetAltitudeHook(GroundAltitude);
    const float rect[4] = {map->params.x0, map->params.y0, map->params.x1, map->params.y1};
    PathWorldSetExtents(map->path, rect);
}

PathWorld* World() {
    MapObject* map = MapGetInstalled();
    return map ? map->path : nullptr;
}

// The installed map's outside-library world when the library answers for it.
const PeWorld* ActiveEngine() {
    // The layer and its world can each be absent, so both are checked before the library is asked
    // whether it is active.
    const MapObject* map = MapGetInstalled();
    const PeWorld* w = map && map->pathEngine ? map->pathEngine->world : nullptr;
    return PeIsActive(w) ? w : nullptr;
}

// Needs an installed map and does not check for one; callers first make sure that World() returned
// a path world.
void Rect(float rect[4]) {
    const MapObject* map = MapGetInstalled();
    rect[0] = map->params.x0, rect[1] = map->params.y0, rect[2] = map->params.x1, rect[3] = map->params.y1;
}

// Measures in x and y only; the plane numbers and the ground's height do not count.
float PlaneDistance(const PathPoint& a, const PathPoint& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// Uses the map's GUID and rectangle, so the parameters must be filled in before this step runs.
MAP_LAYER_DEFAULT(PathDefault) {
    (void)width, (void)height, (void)kind, (void)stage, (void)progress;
    const PathSeed seed{0, 0};
    map->path = PathWorldCreate(map->params.guid, 1, &seed);
    Bind(map);
}

// The expansion rebuilds the path maps from the layers the map bloat has
// loaded before it: the terrain's heights, the collision layer's and the
// props' outlines and links, the props' outline owners and the zones' models.
MAP_LAYER_BLOAT(PathBloatStep) {
    (void)deps;
    // Other targets succeed with nothing written to the output.
    if (target != MAP_STAGE_BLOATED) return true;
    if (kind == 2) EdFatal("Path", __LINE__, "Only servers can bloat server maps");
    // Terrain and props are required, whereas a map without zones merely contributes no obstacles.
    if (!context->terrain || !context->props) return false;
    Array<float> heights(1024);
    uint32_t across = 0, down = 0;
    TrnCopyHeights(context->terrain, &heights, &across, &down);
    Array<PropOutlinePoint> outline(64);
    Array<CollLinkPoint> collLinks(16);
    Array<PropPoint> propLinks(16);
    // Collision and props share one outline array but return links in different point types, which
    // are reduced below to a single list of x, y pairs.
    CollGatherEdges(context->collision, &outline, &collLinks);
    PropsGetPathInputs(context->props, &outline, &propLinks);
    Array<Vec2> links(32);
    for (const CollLinkPoint& p : collLinks) ArrayAdd(&links, Vec2{p.x, p.y});
    for (const PropPoint& p : propLinks) ArrayAdd(&links, Vec2{p.x, p.y});
    uint32_t ownerCount = 0;
    const uint16_t* owners = PropsGetPathOwners(context->props, &ownerCount);
    Array<ZnCollectRecord> obstacles(64);
    if (context->zones) {
        // The zones are given this context's terrain before their models are collected.
        ZnSetTerrain(context->zones, context->terrain);
        ZnCollect(context->zones, 2, true, &obstacles);
    }
    PathBloatSources sources;
    // The sources only point into the local arrays, so those must neither grow nor go out of scope
    // before PathWorldBloat returns.
    sources.heights = heights.data, sources.across = across, sources.down = down;
    sources.outline = outline.data, sources.outlineCount = outline.count;
    sources.links = links.data, sources.linkCount = links.count;
    sources.owners = owners, sources.ownerCount = ownerCount;
    sources.obstacles = obstacles.data, sources.obstacleCount = obstacles.count;
    const MapParams& p = context->params;
    const float rect[4] = {p.x0, p.y0, p.x1, p.y1};
    return PathWorldBloat(p.format, rect, size, payload, sources, progress, out);
}

MAP_LAYER_DESTROY(PathDestroyLayer) {
    (void)stage;
    if (map->path) PathWorldDestroy(map->path);
    map->path = nullptr;
}

MAP_LAYER_IMPORT(PathImport) {
    (void)name, (void)kind, (void)deps;
    ASSERT_AT(stage == MAP_STAGE_BLOATED, "Path", __LINE__);
    // On failure the path stays null and the hooks are left alone, because Bind runs only for a
    // world that was made.
    map->path = PathWorldImport(map->params.guid, size, payload, progress);
    if (!map->path) return false;
    Bind(map);
    return true;
}

bool MapIsPathEngineActive() { return ActiveEngine() != nullptr; }

bool MapPathEngineAltitude(const PathPoint& point, float* altitude) {
    ASSERT_AT(altitude, kSource, __LINE__);
    return PeQueryAltitude(ActiveEngine(), point.x, point.y, altitude);
}

bool MapIsPathDataInSync() {
    MapObject* map = MapGetInstalled();
    ASSERT_AT(map, kSource, __LINE__);
    return PathIsDataInSync(map->path);
}

// Writes back just the trapezoid handle. The located point is dropped, so the caller's x, y and
// plane stay as passed, and the handle is written even when nothing was found.
int MapLocatePathPoint(PathPoint* point) {
    ASSERT_AT(point, kSource, __LINE__);
    PathWorld* world = World();
    PathPoint located;
    PathTrapezoid* t = world ? PathLocatePoint(world, *point, &located) : nullptr;
    point->trapezoid = PathHandleOf(t);
    return t != nullptr;
}

bool MapIsPathPointClear(const PathPoint& point) {
    PathWorld* world = World();
    if (!world) return false;
    float rect[4];
    Rect(rect);
    return PathIsPointClear(world, rect, point);
}

bool MapIsOnPath(const PathPoint& point) {
    PathWorld* world = World();
    return world && PathIsOnMap(world, point);
}

// Returns the length of the walk from one point to the other, capped at limit + 1, which also
// stands for no route and no map. With a limit of 1000, a route of 1200 gives 1001, so a caller
// can test for a result above the limit.
float MapGetPathDistance(const PathPoint& a, const PathPoint& b, float limit, bool straight) {
    // Ordered so that the search is the same both ways.
    const bool swap = a.plane < b.plane || (a.plane == b.plane && a.y < b.y);
    const PathPoint& first = swap ? b : a;
    const PathPoint& second = swap ? a : b;
    const float d = PlaneDistance(first, second);
    // Points on one plane within a unit of each other skip the search, as does a caller who wants
    // only the straight distance.
    if ((first.plane == second.plane && d * d <= 1) || straight) return d < limit + 1 ? d : limit + 1;
    PathWorld* world = World();
    if (!world) return limit + 1;
    PathPoint points[kDistanceBudget];
    uint32_t count = 0;
    // The search may run 500 past the limit; the cap on the returned length still applies.
    PathFindRoute(world, first, second, limit + 500, kDistanceBudget, &count, points);
    if (count == 0) return limit + 1;
    // Only a route that reaches the goal measures it: a partial route, a walk
    // to a wall or a route cut short by the budget ends elsewhere, and its
    // closing leg to the goal would cross the walls.
    PathPoint goal;
    PathLocatePoint(world, second, &goal);
    const PathPoint& last = points[count - 1];
    if (last.x != goal.x || last.y != goal.y || last.plane != second.plane) return limit + 1;
    // The first leg is zero if the route begins at the starting point itself, so it can be added
    // without checking.
    float length = PlaneDistance(first, points[0]);
    for (uint32_t i = 1; i < count; ++i) length += PlaneDistance(points[i - 1], points[i]);
    // The last route point equals the located goal, so this leg covers only what separates that
    // from the point requested.
    length += PlaneDistance(last, second);
    return length < limit + 1 ? length : limit + 1;
}

void MapWalkDirection(const PathPoint& start, const float direction[2], bool stopAtWall, uint32_t n,
                      uint32_t* count, PathPoint* points) {
    ASSERT_AT(n && count && points && direction, kSource, __LINE__);
    // The outside library takes the direction unnormalised, and it handles a zero direction itself
    // because this branch comes first.
    if (const PeWorld* engine = ActiveEngine()) {
        PeWalkDirection(engine, start, direction, stopAtWall, n, count, points);
        ASSERT_AT(*count <= n, kSource, __LINE__);
        return;
    }
    const float lengthSq = direction[0] * direction[0] + direction[1] * direction[1];
    // A zero direction would divide by zero below; the answer is the start alone, even with no map
    // installed.
    if (lengthSq == 0) {
        points[0] = start;
        *count = 1;
        return;
    }
    PathWorld* world = World();
    if (!world) {
        *count = 0;
        return;
    }
    const float length = std::sqrt(lengthSq);
    const float unit[2] = {direction[0] / length, direction[1] / length};
    // The direction's length is the distance to walk, plus half a unit: (3, 4) gives the unit
    // vector (0.6, 0.8) and a reach of 5.5.
    PathWalkDirection(world, start, unit, length + 0.5f, stopAtWall, n, count, points);
    ASSERT_AT(*count <= n, kSource, __LINE__);
}

// Tries the cheap straight walk before the full route search. Both write to the same points and
// count, so a failed walk is simply overwritten by the search.
void MapFindPath(const PathPoint& start, const PathPoint& end, float limit, uint32_t n, uint32_t* count,
                 PathPoint* points) {
    ASSERT_AT(n && count && points, kSource, __LINE__);
    const float dx = end.x - start.x, dy = end.y - start.y;
    const float distSq = dx * dx + dy * dy;
    // Start and end practically coincide, and returning here also keeps the later division by the
    // length away from zero.
    if (distSq <= 1.0f / 8388608.0f) {
        points[0] = end;
        *count = 1;
        return;
    }
    if (const PeWorld* engine = ActiveEngine()) {
        PeFindPath(engine, start, end, false, limit, n, count, points);
        return;
    }
    PathWorld* world = World();
    if (!world) {
        *count = 0;
        return;
    }
    // First the straight walk towards the end, stopping at the first wall.
    const float length = std::sqrt(distSq);
    const float unit[2] = {dx / length, dy / length};
    PathWalkDirection(world, start, unit, length + 0.5f, true, n, count, points);
    if (*count > 0) {
        PathPoint& last = points[*count - 1];
        const float lx = last.x - start.x, ly = last.y - start.y;
        // The walk succeeds only if it got as far as the end, on the end's plane, and the end
        // itself is clear. From (0, 0) to (30, 40) the squared distance is 2500; a wall met after
        // 49 units gives 2401, so the route search runs.
        if (lx * lx + ly * ly >= distSq && last.plane == end.plane && MapIsPathPointClear(end)) {
            // The walk may overshoot by up to half a unit, so its last point is replaced by the
            // exact end.
            last = end;
            // Earlier points already at the end's x and y would now be duplicates; each takes the
            // end's plane and the one after it is dropped, leaving a single final point.
            while (*count >= 2 && points[*count - 2].x == end.x && points[*count - 2].y == end.y) {
                points[*count - 2].plane = end.plane;
                --*count;
            }
            return;
        }
    }
    PathFindRoute(world, start, end, limit, n, count, points);
}

// Returns the time in seconds until the moving circle touches an obstacle, or 1e30 for none. The
// contact is overwritten before the start's position is read, so it must not point at the start.
// Without a hit it holds infinite coordinates and a zero distance.
float MapSweepCircle(const PathPoint& start, float vx, float vy, float radius, const float rect[4],
                     PathPoint* contact, float* contactDistance) {
    *contact = PathPoint{__builtin_inff(), __builtin_inff(), start.plane, 0};
    *contactDistance = 0;
    PathWorld* world = World();
    if (!world) return 1e30f;
    float mapRect[4];
    Rect(mapRect);
    // The motion of one second: the fraction of it is the time.
    Vec2  centre{0, 0};
    float obstacleRadius = 0;
    const float t = PathSweepCircle(world->set->obstacles, mapRect, Vec2{start.x, start.y}, Vec2{vx, vy}, radius, rect,
                                    &centre, &obstacleRadius);
    // Written as a negated comparison so that a NaN also counts as no hit.
    if (!(t < 1e30f)) return 1e30f;
    *contact = PathPoint{centre.x, centre.y, start.plane, 0};
    *contactDistance = obstacleRadius;
    // A negative time is raised to zero, meaning contact at once.
    return std::max(t, 0.0f);
}
