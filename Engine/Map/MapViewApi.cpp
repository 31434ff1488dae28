/*
 * Passes view, light and debug requests on to the map object's own functions. The only state kept
 * here is the light-zone gathering flag; camera and mission points are read from the map when
 * asked for. Calls that need a loaded map test for one first and otherwise do nothing.
 */
#include "Engine/Map/MapViewApi.h"

#include "Base/rtl/AssertAt.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapMission.h"
#include "Engine/Map/MapObject.h"

namespace {

const char kSource[] = "MapView";
constexpr uint32_t kFillLightZone = 1;
constexpr uint32_t kGlobalLightZone = 0;

bool g_gathering = false;

}  // namespace

void MapDrawShadows(uint32_t count, const Handle* models, float dt) {
    if (!MapIsLoaded()) return;
    // A null list forces the count to 0, so the pass still runs, just without models.
    MapDrawReflection(models ? count : 0, models, dt);
}

void MapRenderScene(const Vec3& eye, const Vec3& target, const Vec3& up) {
    if (MapIsLoaded()) MapRenderView(eye, target, up, false);
}

void MapSetTerrainViewRange(uint32_t level) {
    ASSERT_AT(level <= kMapTerrainViewWhole, kSource, __LINE__);
    MapSetTerrainUpdateMode(level);
}

bool MapGetViewPoints(Vec3* eye, Vec3* target) {
    const MapObject* map = MapGetInstalled();
    if (!map) return false;
    // Either output may be null when the caller wants just one point.
    if (eye) *eye = Vec3{map->lastEye[0], map->lastEye[1], map->lastEye[2]};
    if (target) *target = Vec3{map->lastTarget[0], map->lastTarget[1], map->lastTarget[2]};
    return true;
}

void MapSetLightZoneGathering(bool on) {
    // The flag is stored even without a map; only the zone change needs one.
    g_gathering = on;
    if (MapIsLoaded()) MapEnvSelectLightZone(on ? kFillLightZone : kGlobalLightZone);
}

bool MapIsLightZoneGathering() { return g_gathering; }

void MapToggleDebugView() { MapToggleTerrainDebug(); }

void MapDevStep() { MapCyclePropDebug(); }

void MapToggleDevFlag() { MapToggleVisDebug(); }

void MapDevAction() {
    if (MapIsLoaded()) MapTogglePathTexture();
}

void MapDevColor(const uint8_t colour[4]) {
    ASSERT_AT(colour, kSource, __LINE__);
    if (!MapIsLoaded()) return;
    // The first byte ends up lowest: {0x10, 0x20, 0x30, 0xFF} gives 0xFF302010. Widening before
    // the shift keeps a high alpha byte out of the sign bit of an int.
    MapTogglePathDebug(uint32_t(colour[0]) | uint32_t(colour[1]) << 8 | uint32_t(colour[2]) << 16 |
                       uint32_t(colour[3]) << 24);
}

void MapReportOcclusion() { MapShowOcclusionPlanes(); }

uint32_t MapGetPointListCount(uint32_t kind) { return MapGetMissionEntryCount(kind); }

bool MapGetListPoint(uint32_t kind, uint32_t index, Vec2* point) {
    ASSERT_AT(point, kSource, __LINE__);
    const MapMissionEntry* entry = MapGetMissionEntry(kind, index);
    if (!entry) return false;
    *point = Vec2{entry->x, entry->y};
    return true;
}
