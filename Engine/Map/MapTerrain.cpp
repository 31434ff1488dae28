// The Terrain chunk type's default and destroy operations, and the facade
// services that read the installed map's terrain.
#include "Base/rtl/Assert.h"
#include "Base/rtl/AssertAt.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapLayers.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Terrain/Trn.h"

namespace {

const char kSource[] = "Map";

Terrain* InstalledTerrain() {
    MapObject* map = MapGetInstalled();
    ASSERT_AT(map && map->kind < 2 && map->terrain, kSource, __LINE__);
    return map->terrain;
}

}  // namespace

// The client makes only client maps.
MAP_LAYER_DEFAULT(TerrainDefault) {
    (void)width, (void)height, (void)stage, (void)progress;
    if (kind != 0) EdFatal("Terrain", __LINE__, "Client cannot create server maps");
    map->terrain = TrnCreateDefault({map->params.x0, map->params.y0, map->params.x1, map->params.y1}, 0);
}

MAP_LAYER_DESTROY(TerrainDestroyLayer) {
    (void)stage;
    if (map->terrain) TrnDestroy(map->terrain);
    map->terrain = nullptr;
}

void MapTerrainIterBegin(MapIter<float>* it, const MapIterRect& rect) { TrnHeightIterBegin(InstalledTerrain(), it, rect); }
void MapTerrainTypeIterBegin(MapIter<uint8_t>* it, const MapIterRect& rect) {
    TrnTypeIterBegin(InstalledTerrain(), it, rect);
}
const uint32_t* MapGetTerrainTypeSurfaces(uint32_t* count) {
    ASSERT_AT(count, kSource, __LINE__);
    return TrnGetTypeSurfaces(InstalledTerrain(), count);
}
