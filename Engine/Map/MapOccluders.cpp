// The occluders layer's place in the map: made empty with the map, or read
// from the map's "Occluders" chunk.
#include "Engine/Map/MapLayers.h"
#include "Engine/Props/Occluders.h"

MAP_LAYER_DEFAULT(OccludersDefault) {
    (void)width, (void)height, (void)kind, (void)stage, (void)progress;
    map->occluders = OccludersCreateEmpty();
}

MAP_LAYER_DESTROY(OccludersDestroyLayer) {
    (void)stage;
    OccludersDestroy(map->occluders);
    map->occluders = nullptr;
}

MAP_LAYER_IMPORT(OccludersImport) {
    (void)stage, (void)name, (void)kind, (void)deps, (void)progress;
    map->occluders = OccludersImport(size, payload);
    return map->occluders != nullptr;
}
