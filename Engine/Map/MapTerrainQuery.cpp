// The facade's ground queries on the installed map.
#include "Engine/Map/MapTerrainQuery.h"

#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapProps.h"
#include "Engine/Path/Path.h"
#include "Engine/Path/PathPoint.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnQueryAlt.h"
#include "Engine/Terrain/TrnQueryGeo.h"
#include "Engine/Terrain/TrnQueryInt.h"
#include "Engine/Terrain/TrnQueryLine.h"

namespace {

// Null stands for no map, a map of kind 2 or above, and a map without terrain alike, so callers
// need one test.
Terrain* InstalledTerrain() {
    MapObject* map = MapGetInstalled();
    return map && map->kind < 2 ? map->terrain : nullptr;
}

// Radii from other subsystems (server positions, view sizes): a negative
// or undefined one counts as 0.
float SafeRadius(float radius) { return radius >= 0.0f ? radius : 0.0f; }

// NaN fails both comparisons and comes back unchanged, which is why callers test for it after
// clamping.
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

bool MapQueryAltitude(const PathPoint& point, float* altitude, float radius, Vec3* normal) {
    MapObject* map = MapGetInstalled();
    // While the path engine is active it alone answers: neither the map rectangle nor the terrain
    // is consulted, and a failed lookup gives altitude 0.
    if (MapIsPathEngineActive()) {
        if (normal) *normal = Vec3{0, 0, -1};
        float a = 0.0f;
        const bool ok = MapPathEngineAltitude(point, &a);
        if (altitude) *altitude = ok ? a : 0.0f;
        return ok;
    }
    if (!map) {
        if (altitude) *altitude = 0.0f;
        if (normal) *normal = Vec3{0, 0, -1};
        return false;
    }
    float x = point.x, y = point.y;
    const MapParams& p = map->params;
    // Written as a negated inside test so that a NaN coordinate, which fails every comparison,
    // also takes this branch.
    if (!(x >= p.x0 && y >= p.y0 && x <= p.x1 && y <= p.y1)) {
        LogMsgA(LOG_LEVEL_ERROR, "MapQueryAltitude() invalid params point=(%f,%f,%u) mapRect=(%f,%f,%f,%f)", x, y,
                point.plane, p.x0, p.y0, p.x1, p.y1);
        // The point lands one unit inside the edge: with x0 = 0 and x1 = 3072, x = 5000 becomes
        // 3071.
        const float mx = std::fmin(p.x1 - p.x0, 1.0f), my = std::fmin(p.y1 - p.y0, 1.0f);
        x = Clamp(x, p.x0 + mx, p.x1 - mx);
        y = Clamp(y, p.y0 + my, p.y1 - my);
        if (std::isnan(x)) x = p.x0 + mx;
        if (std::isnan(y)) y = p.y0 + my;
    }
    Terrain* terrain = InstalledTerrain();
    float ground = 0.0f;
    bool ok = terrain && TrnQueryAltitude(terrain, TrnDisc{x, y, SafeRadius(radius)}, &ground, normal);
    if (!ok) {
        ground = 0.0f;
        if (normal && !terrain) *normal = Vec3{0, 0, -1};
    }
    if (point.plane != 0 && altitude) {
        if (normal) *normal = Vec3{0, 0, -1};
        int32_t prop = -1, subMap = -1;
        // Without path data prop stays -1 and the ground's answer stands.
        if (map->path) PathGetProp(map->path, point.plane, &prop, &subMap);
        // A plane that names no prop (logged by the path layer) is answered
        // like the ground.
        if (prop >= 0) {
            float surface = 0.0f;
            // From here the result speaks for the prop alone: it turns false where the prop has no
            // surface, even if the ground was found, and the altitude stays the ground's.
            ok = PropsQueryAltitude(map, prop, subMap, Vec3{x, y, ground}, SafeRadius(radius), &surface);
            // The smaller z is the higher one: over ground at -200 a surface at -250 wins, while
            // one at -150 is buried and the ground is kept.
            if (ok && surface < ground) ground = surface;
        }
    }
    if (altitude) *altitude = ground;
    return ok;
}

// The success flag is dropped, so 0 may be real ground or no answer; MapQueryAltitude tells them
// apart.
float MapGetAltitude(const PathPoint& point, float radius) {
    float altitude = 0.0f;
    MapQueryAltitude(point, &altitude, radius, nullptr);
    return altitude;
}

// Unlike MapQueryAltitude, the point is passed on without being moved inside the map, and props
// and the path engine play no part.
float MapGetTerrainAltitude(const Vec2& point, float radius) {
    Terrain* terrain = InstalledTerrain();
    float altitude = 0.0f;
    if (!terrain || !TrnQueryAltitude(terrain, TrnDisc{point.x, point.y, SafeRadius(radius)}, &altitude, nullptr)) {
        LogMsgA(LOG_LEVEL_ERROR, "MapGetTerrainAltitude: no terrain at (%f,%f) radius %f", point.x, point.y, radius);
        return 0.0f;
    }
    return altitude;
}

bool MapIntersectTerrain(const Vec3& a, const Vec3& b, float* fraction) {
    ASSERT_AT(fraction, "Map", __LINE__);
    Terrain* terrain = InstalledTerrain();
    // *fraction is left unwritten here, so it has meaning only after a true result.
    if (!terrain) return false;
    return TrnIntersectSegment(terrain, a, b, fraction);
}

void MapGetSurfaceNormal(const PathPoint& point, Vec3* normal, float radius) {
    ASSERT_AT(normal, "Map", __LINE__);
    Terrain* terrain = InstalledTerrain();
    if (point.plane != 0 || !terrain) {
        *normal = Vec3{0, 0, -1};
        return;
    }
    // Points from other subsystems are moved onto the terrain.
    const TrnRect& r = terrain->rect;
    // The limits are the terrain's own rectangle, edges included, not the map's as in
    // MapQueryAltitude.
    float x = Clamp(point.x, r.x0, r.x1), y = Clamp(point.y, r.y0, r.y1);
    if (std::isnan(x)) x = r.x0;
    if (std::isnan(y)) y = r.y0;
    TrnQueryNormalAvg(terrain, Vec2{x, y}, SafeRadius(radius), normal);
}

bool MapQueryTerrainLine(const Vec2& start, const Vec2& end, Array<Vec3>* out) {
    ASSERT_AT(out, "Map", __LINE__);
    Terrain* terrain = InstalledTerrain();
    if (!terrain) {
        // Old contents are dropped and a flat line at z 0 takes their place, so the caller has
        // both end points even when the result is false.
        ArrayTruncate(out, 0);
        ArrayAdd(out, Vec3{start.x, start.y, 0.0f});
        ArrayAdd(out, Vec3{end.x, end.y, 0.0f});
        return false;
    }
    return TrnQueryLineProfile(terrain, start, end, out);
}
