// The Terrain chunk type's default and destroy operations, and the facade
// services that read the installed map's terrain.
#include "Base/rtl/Assert.h"
#include "Base/rtl/AssertAt.h"
#include "Engine/Map/CubeMapApi.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapEnv.h"
#include "Engine/Map/MapLayers.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Trn.h"

namespace {

const char kSource[] = "Map";

Terrain* InstalledTerrain() {
    MapObject* map = MapGetInstalled();
    ASSERT_AT(map && map->kind < 2 && map->terrain, kSource, __LINE__);
    return map->terrain;
}

}  // namespace

// The terrain draws the loaded chunks of its window. The visibility of the
// ground around the camera is not consulted yet: every window chunk counts
// as visible.
void MapTerrainCollectModels(MapObject* map, uint32_t view, Array<Handle>* list) {
    // The ground visibility's coarsest level is the 25 x 25 chunk mask around
    // the camera's chunk: plane 0 for the scene, 1 for the reflection.
    if (map->terrain) TrnUpdateCollectModels(map->terrain, view, MapGetIndexTable(view ? 1 : 0, 4, nullptr), list);
}

// The constants are the device's, the same for every map's terrain.
void TrnTexSetLightConstants(MapObject*, const MapEnvLight& light, const Vec3& direction) {
    const float sun[3] = {direction.x, direction.y, direction.z};
    float ambient[4], sum[4];
    TrnTexSetLightConstants(light.diffuseColour, light.diffuseIntensity, light.ambientColour, light.ambientIntensity,
                            sun, ambient, sum);
}

// The client makes only client maps.
MAP_LAYER_DEFAULT(TerrainDefault) {
    (void)width, (void)height, (void)stage, (void)progress;
    if (kind != 0) EdFatal("Terrain", __LINE__, "Client cannot create server maps");
    map->terrain = TrnCreateDefault({map->params.x0, map->params.y0, map->params.x1, map->params.y1}, 0);
    // shiny chunks reflect the installed map's cube maps
    TrnTexSetCubeMapSource(MapGetCubeMapTexture);
}

MAP_LAYER_DESTROY(TerrainDestroyLayer) {
    (void)stage;
    if (map->terrain) TrnDestroy(map->terrain);
    map->terrain = nullptr;
}

MAP_LAYER_IMPORT(TerrainImport) {
    (void)name;
    ASSERT_AT(stage == MAP_STAGE_BLOATED, "Terrain", __LINE__);
    if (kind == 2) EdFatal("Terrain", __LINE__, "Clients cannot create server maps");
    if (kind != 0 || !payload || !size) return false;
    map->terrain = TrnImport({map->params.x0, map->params.y0, map->params.x1, map->params.y1}, 0, payload, size,
                             deps ? deps : u"", progress);
    TrnTexSetCubeMapSource(MapGetCubeMapTexture);
    return map->terrain != nullptr;
}

// The expansion writes the bloated payload and builds the terrain from it
// for the later steps that read it.
MAP_LAYER_BLOAT(TerrainBloatStep) {
    (void)deps;
    if (target != MAP_STAGE_BLOATED) return true;
    if (kind != 0 && kind != 3) EdFatal("Terrain", __LINE__, "Clients cannot bloat server maps");
    if (!payload || !size) return false;
    const TrnRect rect{context->params.x0, context->params.y0, context->params.x1, context->params.y1};
    const uint32_t at = out->count;
    if (!TrnBloat(rect, payload, size, progress, out)) return false;
    MsProgress local;
    MsProgressInit(&local, nullptr, 0);
    if (context->terrain) TrnDestroy(context->terrain);
    context->terrain = TrnImport(rect, 0, out->data + at, out->count - at, u"", &local);
    return context->terrain != nullptr;
}

void TerrainDestroyContext(MapBloatContext* context) {
    if (context->terrain) TrnDestroy(context->terrain);
    context->terrain = nullptr;
}

void MapTerrainIterBegin(MapIter<float>* it, const MapIterRect& rect) { TrnHeightIterBegin(InstalledTerrain(), it, rect); }
void MapTerrainTypeIterBegin(MapIter<uint8_t>* it, const MapIterRect& rect) {
    TrnTypeIterBegin(InstalledTerrain(), it, rect);
}
const uint32_t* MapGetTerrainTypeSurfaces(uint32_t* count) {
    ASSERT_AT(count, kSource, __LINE__);
    return TrnGetTypeSurfaces(InstalledTerrain(), count);
}
