// The map's zones layer: the Zones chunk type's operations and the
// per-frame calls into the ground cover.
#include "Base/rtl/AssertAt.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapLayers.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapZonesLayer.h"
#include "Engine/Services/MapStage.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnQueryBasic.h"
#include "Engine/Terrain/TrnTexLight.h"
#include "Engine/Zones/Zones.h"

namespace {
const char kSource[] = "ZnApi";

// Fits the map's index table query to the callback shape the zones take; the third argument is
// passed as null.
const uint32_t* VisTable(uint32_t plane, uint32_t level) { return MapGetIndexTable(plane, level, nullptr); }

// The light map of the installed map's terrain chunk holding the sample.
Handle LightTexture(int32_t i, int32_t j) {
    // The map is looked up on each call, so the callback holds no map pointer. Negative indexes
    // are refused before the casts to unsigned, and an index equal to the width or height is
    // already outside.
    MapObject* map = MapGetInstalled();
    if (!map || !map->terrain || i < 0 || j < 0 || uint32_t(i) >= map->terrain->width ||
        uint32_t(j) >= map->terrain->height)
        return nullptr;
    int32_t level = 0;
    return TrnTexLightGetMap(map->terrain, TrnSample{i, j}, &level);
}

void Rect(const MapParams& p, float out[4]) {
    out[0] = p.x0;
    out[1] = p.y0;
    out[2] = p.x1;
    out[3] = p.y1;
}

// Null passes straight through, so callers can wrap a create or import result without testing it
// first. With a map, its current terrain and environment pointers are handed over again on each
// call.
ZnZones* Prepare(ZnZones* zones, MapObject* map) {
    if (zones) {
        ZnSetVisibility(zones, VisTable);
        ZnSetLightTexture(zones, LightTexture);
        if (map) {
            ZnSetTerrain(zones, map->terrain);
            ZnSetEnvironment(zones, map->environment);
        }
    }
    return zones;
}
}  // namespace

MAP_LAYER_DEFAULT(ZonesDefault) {
    (void)width, (void)height, (void)kind, (void)stage, (void)progress;
    float r[4];
    Rect(map->params, r);
    map->zones = Prepare(ZnCreate(r, map->params.format), map);
}

MAP_LAYER_DESTROY(ZonesDestroyLayer) {
    (void)stage;
    // The pointer is cleared after the destroy because the update and draw calls take null to mean
    // that there are no zones.
    if (map->zones) ZnDestroy(map->zones);
    map->zones = nullptr;
}

MAP_LAYER_IMPORT(ZonesImport) {
    (void)name, (void)kind, (void)progress;
    ASSERT_AT(stage == MAP_STAGE_BLOATED, kSource, __LINE__);
    float r[4];
    Rect(map->params, r);
    map->zones = Prepare(ZnImport(r, map->params.format, size, payload, deps), map);
    return map->zones != nullptr;
}

// The expansion writes the stored form and loads it into the bloat context,
// where the path and sight builds find the ground cover.
MAP_LAYER_BLOAT(ZonesBloatStep) {
    (void)kind, (void)progress;
    if (target != MAP_STAGE_BLOATED) return true;
    float r[4];
    Rect(context->params, r);
    // The output may already hold bytes, so the start is kept as an offset, which stays valid if
    // appending moves the buffer. With a count of 100 before and 340 after, the import reads 240
    // bytes from offset 100.
    const uint32_t at = out->count;
    if (!ZnBloat(r, context->params.format, size, payload, out)) return false;
    // Zones left in the context by an earlier step are released before the pointer is overwritten;
    // a failed expansion returns above and leaves them in place.
    if (context->zones) ZnDestroy(context->zones);
    context->zones = ZnImport(r, context->params.format, out->count - at, out->data + at, deps);
    // Only the terrain is attached here, since the light callback reads the installed map and not
    // this context.
    if (context->zones) ZnSetTerrain(context->zones, context->terrain);
    return context->zones != nullptr;
}

void ZonesDestroyContext(MapBloatContext* context) {
    if (context->zones) ZnDestroy(context->zones);
    context->zones = nullptr;
}

void ZonesUpdate(MapObject* map, const Vec3& eye, const Vec3& target) {
    // Attaching again before each update lets the zones follow a terrain or environment that was
    // replaced on the map.
    if (!Prepare(map->zones, map)) return;
    ZnUpdate(map->zones, eye, target);
}

void ZonesDraw(MapObject* map, uint32_t pass, float dt, float windSway, uint32_t frame, Array<Handle>* list) {
    if (!map->zones) return;
    ZnDraw(map->zones, pass, dt, windSway, frame, list);
}

// Without an installed map that has zones the switch is dropped, as nothing here remembers it.
void ZonesSetOcclusionFade(bool on) {
    if (MapObject* map = MapGetInstalled())
        if (map->zones) ZnSetOcclusionFade(map->zones, on);
}

void ZonesSetQuality(uint32_t quality) { ZnSetQuality(quality); }
