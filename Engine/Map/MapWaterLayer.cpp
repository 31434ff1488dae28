// The water layer of the map object: made from the Water chunk (or by
// default when the map has none), driven by the environment's update, drawn
// by the map's draw and reflection passes, and read by the facade.
#include "Engine/Map/MapWaterLayer.h"

#include "Engine/Env/MapWater.h"
#include "Engine/Map/MapLayers.h"
#include "Engine/Map/MapObject.h"

MAP_LAYER_DEFAULT(WaterDefault) {
    (void)width, (void)height, (void)kind, (void)stage, (void)progress;
    map->water = WaterCreateDefault();
}

MAP_LAYER_DESTROY(WaterDestroyLayer) {
    (void)stage;
    WaterDestroy(map->water);
    map->water = nullptr;
}

// Any stage: the payload is the same in each.
MAP_LAYER_IMPORT(WaterImport) {
    (void)stage, (void)name, (void)kind, (void)progress;
    map->water = WaterLoad(payload ? size : 0, payload, deps);
    return true;
}

float WaterGetHeight(MapObject* map) { return map->water ? WaterGetHeight(map->water) : 0.0f; }

void WaterAppendModel(MapObject* map, Array<Handle>* list) {
    if (map->water) WaterDraw(map->water, list);
}

void WaterRenderReflection(MapObject* map, Array<Handle>* list) {
    if (map->water) WaterRenderReflection(map->water, 0, list);
}
