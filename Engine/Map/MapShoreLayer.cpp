// The shore layer of the map object: made from the Shore chunk (or empty when
// the map has none), moved and animated by the map's update, lit from the
// environment's light and drawn with the map's scene.
#include "Engine/Env/MapShore.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapLayers.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapShoreLayer.h"

namespace {
void Extents(const MapObject* map, float out[4]) {
    out[0] = map->params.x0;
    out[1] = map->params.y0;
    out[2] = map->params.x1;
    out[3] = map->params.y1;
}
}  // namespace

MAP_LAYER_DEFAULT(ShoreDefault) {
    (void)width, (void)height, (void)kind, (void)stage, (void)progress;
    float r[4];
    Extents(map, r);
    map->shore = ShrCreateDefault(r);
}

MAP_LAYER_DESTROY(ShoreDestroyLayer) {
    (void)stage;
    ShrDestroy(map->shore);
    map->shore = nullptr;
}

// Any stage: the payload is the same in each. A refused payload leaves the
// map without surf.
MAP_LAYER_IMPORT(ShoreImport) {
    (void)stage, (void)name, (void)kind, (void)progress;
    float r[4];
    Extents(map, r);
    map->shore = ShrLoad(r, payload ? size : 0, payload, deps);
    return true;
}

void ShoreUpdate(MapObject* map, const Vec3& eye, float dt, float waterHeight) {
    if (map->shore) ShrUpdate(map->shore, eye, dt, waterHeight);
}

void ShoreSetLight(MapObject* map, const MapEnvLight& light, const Vec3& direction) {
    if (map->shore)
        ShrSetLighting(map->shore, direction, light.diffuseColour, light.diffuseIntensity, light.ambientColour,
                       light.ambientIntensity);
}

void ShoreAppendModels(MapObject* map, Array<Handle>* list) {
    if (map->shore) ShrDraw(map->shore, MapGetIndexTable(0, 4, nullptr), list);
}
