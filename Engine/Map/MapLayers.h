// The chunk-type table's operations, by layer. Each layer's module defines
// its own; the container (MapData.cpp) only lists them.
#pragma once
#include "Engine/Map/MapData.h"

struct MapEnvLight;
struct Vec3;

#define MAP_LAYER_DEFAULT(fn) void fn(float width, float height, uint32_t kind, uint32_t stage, MsProgress* progress, MapObject* map)
#define MAP_LAYER_DESTROY(fn) void fn(uint32_t stage, MapObject* map)
#define MAP_LAYER_IMPORT(fn)                                                                                   \
    bool fn(uint32_t stage, const char16_t* name, uint32_t kind, uint32_t size, const void* payload,         \
            const char16_t* deps, MsProgress* progress, MapObject* map)
#define MAP_LAYER_BLOAT(fn)                                                                                    \
    bool fn(uint32_t target, uint32_t kind, uint32_t size, const void* payload, const char16_t* deps,         \
            MapBloatContext* context, MsProgress* progress, Array<uint8_t>* out)

// Header (MapData.cpp).
MAP_LAYER_IMPORT(MapHeaderImport);

// Map parameters, mission, light, locations (MapParams.cpp, MapMission.cpp,
// MapLight.cpp, LocApi.cpp).
MAP_LAYER_DEFAULT(MapParamsDefault);
MAP_LAYER_IMPORT(MapParamsImport);
MAP_LAYER_BLOAT(MapParamsBloat);
MAP_LAYER_DEFAULT(MapMissionDefault);
MAP_LAYER_IMPORT(MapMissionImport);
MAP_LAYER_DEFAULT(MapLightDefault);
MAP_LAYER_DESTROY(MapLightDestroyLayer);
MAP_LAYER_IMPORT(MapLightImport);
MAP_LAYER_DEFAULT(LocDefault);
MAP_LAYER_DESTROY(LocDestroyLayer);
MAP_LAYER_IMPORT(LocImport);
MAP_LAYER_BLOAT(LocBloatStep);

// Collision and cube maps (CollApi.cpp, CubeMapApi.cpp).
MAP_LAYER_DEFAULT(CollDefault);
MAP_LAYER_DESTROY(CollDestroyLayer);
MAP_LAYER_IMPORT(CollImport);
MAP_LAYER_BLOAT(CollBloatStep);
void CollDestroyContext(MapBloatContext* context);
MAP_LAYER_DEFAULT(CubeMapDefault);
MAP_LAYER_DESTROY(CubeMapDestroyLayer);
MAP_LAYER_IMPORT(CubeMapImport);

// Terrain (MapTerrain.cpp).
MAP_LAYER_DEFAULT(TerrainDefault);
MAP_LAYER_DESTROY(TerrainDestroyLayer);
MAP_LAYER_IMPORT(TerrainImport);
MAP_LAYER_BLOAT(TerrainBloatStep);
void TerrainDestroyContext(MapBloatContext* context);
// The terrain's models of one pass (0 scene, 1 reflection) for the frame.
void MapTerrainCollectModels(MapObject* map, uint32_t view, Array<Handle>* list);
// The environment's light of the frame as the terrain's light constants on
// the device (the programs of the terrain's materials read them).
void TrnTexSetLightConstants(MapObject* map, const MapEnvLight& light, const Vec3& direction);

// Props (MapProps.cpp).
MAP_LAYER_DEFAULT(PropsDefault);
MAP_LAYER_DESTROY(PropsDestroyLayer);
MAP_LAYER_IMPORT(PropsImport);
MAP_LAYER_BLOAT(PropsBloatStep);
// Environment (MapEnv.cpp).
MAP_LAYER_DEFAULT(EnvDefault);
MAP_LAYER_DESTROY(EnvDestroyLayer);
MAP_LAYER_IMPORT(EnvImport);

// Zones (MapZones.cpp).
MAP_LAYER_DEFAULT(ZonesDefault);
MAP_LAYER_DESTROY(ZonesDestroyLayer);
MAP_LAYER_IMPORT(ZonesImport);
MAP_LAYER_BLOAT(ZonesBloatStep);
// The water, path, shore, sight, ambient sound and visibility layers (each in
// its own Map*.cpp).
MAP_LAYER_DEFAULT(WaterDefault);
MAP_LAYER_DESTROY(WaterDestroyLayer);
MAP_LAYER_IMPORT(WaterImport);
MAP_LAYER_DEFAULT(PathDefault);
MAP_LAYER_DESTROY(PathDestroyLayer);
MAP_LAYER_IMPORT(PathImport);
MAP_LAYER_BLOAT(PathBloatStep);
MAP_LAYER_DEFAULT(ShoreDefault);
MAP_LAYER_DESTROY(ShoreDestroyLayer);
MAP_LAYER_IMPORT(ShoreImport);
MAP_LAYER_DEFAULT(SightDefault);
MAP_LAYER_DESTROY(SightDestroyLayer);
MAP_LAYER_IMPORT(SightImport);
MAP_LAYER_BLOAT(SightBloatStep);
MAP_LAYER_DEFAULT(SoundLayerDefault);
MAP_LAYER_DESTROY(SoundLayerDestroy);
MAP_LAYER_IMPORT(SoundLayerImport);
MAP_LAYER_DEFAULT(VisDataDefault);
MAP_LAYER_DESTROY(VisDataDestroyLayer);
MAP_LAYER_IMPORT(VisDataImport);
// The occluders (MapOccluders.cpp).
MAP_LAYER_DEFAULT(OccludersDefault);
MAP_LAYER_DESTROY(OccludersDestroyLayer);
MAP_LAYER_IMPORT(OccludersImport);
// The outside path library's object (MapPathEngine.cpp).
MAP_LAYER_DEFAULT(PathEngineDefault);
MAP_LAYER_DESTROY(PathEngineDestroyLayer);
MAP_LAYER_IMPORT(PathEngineImport);
MAP_LAYER_BLOAT(PathEngineBloatStep);
// The bloat context's terrain, props and zones, released at the end of a bloat.
void PropsDestroyContext(MapBloatContext* context);
void ZonesDestroyContext(MapBloatContext* context);
