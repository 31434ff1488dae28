// Placeholder for the map layers that later work builds: terrain, zones,
// props, water, path, environment, shore, sight, sound, visibility data,
// occluders and the outside path library's object. Each layer
// here is an empty object: its default and import make one (an import
// accepts any payload without reading it), its destroy frees it, and its
// bloat step copies the source data. The steps that read other layers from
// the bloat context require them, and the client-only restrictions of the
// terrain, props, path and sight steps hold. Each layer's own module
// replaces its part of this file.
#include <new>

#include "Base/rtl/Assert.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"
#include "Engine/Map/MapLayers.h"

struct Terrain { uint32_t empty; };
struct ZonesLayer { uint32_t empty; };
struct PropsLayer { uint32_t empty; };
struct WaterLayer { uint32_t empty; };
struct PathLayer { uint32_t empty; };
struct EnvLayer { uint32_t empty; };
struct ShoreLayer { uint32_t empty; };
struct SightLayer { uint32_t empty; };
struct SoundLayer { uint32_t empty; };
struct VisData { uint32_t empty; };
struct OccluderLayer { uint32_t empty; };
struct PathEngineLayer { uint32_t empty; };

namespace {

template <class T>
T* Make(const char* source) {
    return new (MemAlloc(sizeof(T), 2, source, __LINE__)) T{};
}

template <class T>
void Free(T** slot) {
    MemFree(*slot);
    *slot = nullptr;
}

void RequireBloated(uint32_t stage, const char* source) { ASSERT_AT(stage == MAP_STAGE_BLOATED, source, __LINE__); }

}  // namespace

// Each empty layer: default, destroy and import into its map object slot.
#define MAP_EMPTY_LAYER(Prefix, Type, field, source, anyStage)          \
    MAP_LAYER_DEFAULT(Prefix##Default) {                                \
        (void)width, (void)height, (void)kind, (void)stage, (void)progress; \
        map->field = Make<Type>(source);                                \
    }                                                                   \
    MAP_LAYER_DESTROY(Prefix##DestroyLayer) {                           \
        (void)stage;                                                    \
        Free(&map->field);                                              \
    }                                                                   \
    MAP_LAYER_IMPORT(Prefix##Import) {                                  \
        (void)name, (void)kind, (void)size, (void)payload, (void)deps, (void)progress; \
        if (!(anyStage)) RequireBloated(stage, source);                 \
        map->field = Make<Type>(source);                                \
        return true;                                                    \
    }

MAP_EMPTY_LAYER(Zones, ZonesLayer, zones, "ZnApi", false)
MAP_EMPTY_LAYER(Water, WaterLayer, water, "Water", true)
MAP_EMPTY_LAYER(Path, PathLayer, path, "Path", false)
MAP_EMPTY_LAYER(Env, EnvLayer, environment, "Env", false)
MAP_EMPTY_LAYER(Shore, ShoreLayer, shore, "Shore", false)
MAP_EMPTY_LAYER(Sight, SightLayer, sight, "Sight", false)
MAP_EMPTY_LAYER(Sound, SoundLayer, sound, "Sound", false)
MAP_EMPTY_LAYER(Occluders, OccluderLayer, occluders, "Occluders", false)
MAP_EMPTY_LAYER(PathEngine, PathEngineLayer, pathEngine, "PathEngine", false)

// Terrain: the client makes only client maps.
MAP_LAYER_DEFAULT(TerrainDefault) {
    (void)width, (void)height, (void)stage, (void)progress;
    if (kind != 0) EdFatal("Terrain", __LINE__, "Client cannot create server maps");
    map->terrain = Make<Terrain>("Terrain");
}
MAP_LAYER_DESTROY(TerrainDestroyLayer) {
    (void)stage;
    Free(&map->terrain);
}
MAP_LAYER_IMPORT(TerrainImport) {
    (void)name, (void)size, (void)payload, (void)deps, (void)progress;
    RequireBloated(stage, "Terrain");
    if (kind == 2) EdFatal("Terrain", __LINE__, "Clients cannot create server maps");
    if (kind != 0) return false;
    map->terrain = Make<Terrain>("Terrain");
    return true;
}
MAP_LAYER_BLOAT(TerrainBloatStep) {
    (void)size, (void)payload, (void)deps, (void)progress, (void)out;
    if (target != MAP_STAGE_BLOATED) return true;
    if (kind != 0 && kind != 3) EdFatal("Terrain", __LINE__, "Clients cannot bloat server maps");
    if (!context->terrain) context->terrain = Make<Terrain>("Terrain");
    return true;
}
void TerrainDestroyContext(MapBloatContext* context) {
    MemFree(context->terrain);
    context->terrain = nullptr;
}

// Zones: the bloat context gets an empty layer.
MAP_LAYER_BLOAT(ZonesBloatStep) {
    (void)kind, (void)size, (void)payload, (void)deps, (void)progress, (void)out;
    if (target != MAP_STAGE_BLOATED) return true;
    if (!context->zones) context->zones = Make<ZonesLayer>("ZnApi");
    return true;
}
void ZonesDestroyContext(MapBloatContext* context) {
    MemFree(context->zones);
    context->zones = nullptr;
}

// Props.
MAP_LAYER_DEFAULT(PropsDefault) {
    (void)width, (void)height, (void)kind, (void)stage, (void)progress;
    map->props = Make<PropsLayer>("PrApi");
}
MAP_LAYER_DESTROY(PropsDestroyLayer) {
    (void)stage;
    Free(&map->props);
}
MAP_LAYER_IMPORT(PropsImport) {
    (void)name, (void)size, (void)payload, (void)deps, (void)progress;
    RequireBloated(stage, "PrApi");
    if (kind != 0) EdFatal("PrApi", __LINE__, "Only clients can bloat client maps");
    map->props = Make<PropsLayer>("PrApi");
    return true;
}
MAP_LAYER_BLOAT(PropsBloatStep) {
    (void)size, (void)payload, (void)deps, (void)progress, (void)out;
    if (target != MAP_STAGE_BLOATED) return true;
    if (kind == 2) EdFatal("PrApi", __LINE__, "Only servers can bloat server maps");
    if (!context->props) context->props = Make<PropsLayer>("PrApi");
    return true;
}
void PropsDestroyContext(MapBloatContext* context) {
    MemFree(context->props);
    context->props = nullptr;
}

// Path and sight are built from the props of the bloat context.
MAP_LAYER_BLOAT(PathBloatStep) {
    (void)size, (void)payload, (void)deps, (void)progress, (void)out;
    if (target != MAP_STAGE_BLOATED) return true;
    if (kind == 2) EdFatal("Path", __LINE__, "Only servers can bloat server maps");
    return context->props != nullptr;
}
MAP_LAYER_BLOAT(SightBloatStep) {
    (void)size, (void)payload, (void)deps, (void)progress, (void)out;
    if (target != MAP_STAGE_BLOATED) return true;
    if (kind == 2) EdFatal("Sight", __LINE__, "Only servers can bloat server maps");
    return context->props != nullptr;
}

MAP_LAYER_BLOAT(PathEngineBloatStep) {
    (void)target, (void)kind, (void)size, (void)payload, (void)deps, (void)context, (void)progress, (void)out;
    return true;
}

// Visibility data: absent by default.
MAP_LAYER_DEFAULT(VisDataDefault) {
    (void)width, (void)height, (void)kind, (void)stage, (void)progress, (void)map;
}
MAP_LAYER_DESTROY(VisDataDestroyLayer) {
    (void)stage;
    Free(&map->visData);
}
MAP_LAYER_IMPORT(VisDataImport) {
    (void)name, (void)kind, (void)size, (void)payload, (void)deps, (void)progress;
    RequireBloated(stage, "MapVis");
    map->visData = Make<VisData>("MapVis");
    return true;
}
