// The map file container: a chunked file ("ffcv") with one data chunk and one
// optional dependency list per layer and stage, the table of chunk types that
// creates, imports, expands and destroys every layer, the map kinds, and the
// four procedures that drive the layers through the table.
#pragma once
#include <cstdint>

#include "Engine/Map/MapObject.h"
#include "Engine/Services/MapStage.h"

struct MsProgress;

enum MapChunkType : uint32_t {
    MAP_CHUNK_HEADER = 0,
    MAP_CHUNK_EDITOR_OLD = 1,
    MAP_CHUNK_TERRAIN = 2,
    MAP_CHUNK_ZONES = 3,
    MAP_CHUNK_PROPS = 4,
    MAP_CHUNK_OBSOLETE_1 = 5,
    MAP_CHUNK_WATER = 6,
    MAP_CHUNK_MISSION = 7,
    MAP_CHUNK_PATH = 8,
    MAP_CHUNK_ENVIRONMENT = 9,
    MAP_CHUNK_LOCATIONS = 10,
    MAP_CHUNK_OBSOLETE_2 = 11,
    MAP_CHUNK_PARAMETERS = 12,
    MAP_CHUNK_EDITOR = 13,
    MAP_CHUNK_COLLISION = 14,
    MAP_CHUNK_LIGHT = 15,
    MAP_CHUNK_SHORE = 16,
    MAP_CHUNK_SIGHT = 17,
    MAP_CHUNK_SOUND = 18,
    MAP_CHUNK_CUBEMAP = 19,
    MAP_CHUNK_VISDATA = 20,
    MAP_CHUNK_OCCLUDERS = 21,
    MAP_CHUNK_PATHENGINE = 22,
    MAP_CHUNK_TYPES = 23,
};

constexpr uint32_t kMapChunkDependencies = 0x01000000;
constexpr uint32_t kMapKinds = 4;
constexpr uint32_t kMapHeaderSignature = 0x39871124;
constexpr uint32_t kMapHeaderVersion = 3;

constexpr uint32_t MapChunkId(uint32_t type, uint32_t stage) { return type | stage << 28; }
constexpr uint32_t MapDependencyId(uint32_t type, uint32_t stage) {
    return type | stage << 28 | kMapChunkDependencies;
}

// The expansion's scratch: the layers later steps build from.
struct ZnZones;
struct MapBloatContext {
    MapParams   params;
    Props*      props;
    ZnZones*    zones;
    Terrain*    terrain;
    CollLayer*  collision;
};

// The operations of one chunk type. Dependency lists are the loaded form:
// names with their terminators, then one more 0 unit.
using MapLayerDefaultFn = void (*)(float width, float height, uint32_t kind, uint32_t stage, MsProgress* progress,
                                   MapObject* map);
using MapLayerDestroyFn = void (*)(uint32_t stage, MapObject* map);
using MapLayerImportFn = bool (*)(uint32_t stage, const char16_t* name, uint32_t kind, uint32_t size,
                                  const void* payload, const char16_t* deps, MsProgress* progress, MapObject* map);
using MapLayerBloatFn = bool (*)(uint32_t target, uint32_t kind, uint32_t size, const void* payload,
                                 const char16_t* deps, MapBloatContext* context, MsProgress* progress,
                                 Array<uint8_t>* out);

struct MapChunkTypeDef {
    MapLayerDefaultFn defaultFn;
    MapLayerDestroyFn destroyFn;
    MapLayerImportFn  importFn;
    MapLayerBloatFn   bloatFn;
    const char*       name;
};

struct MapKindEntry {
    uint32_t type;
    uint32_t flags;  // bit 0: the bloat does not read the type's source dependency list
};

struct MapKindDef {
    uint32_t            stage;
    uint32_t            riffType;
    uint32_t            count;
    const MapKindEntry* list;
};

const MapChunkTypeDef& MapGetChunkType(uint32_t type);
const MapKindDef&      MapGetKind(uint32_t kind);

MapObject* MapLoadData(uint32_t kind, const char16_t* name, const void* image, uint32_t size, MsProgress* progress);
MapObject* MapCreate(uint32_t kind, float width, float height, MsProgress* progress);
void       MapDestroy(MapObject* map);
bool       MapBloat(const char16_t* name, const void* image, uint32_t size, uint32_t kind, uint32_t target,
                    MsProgress* progress, Array<uint8_t>* out);

// A map file's name in messages: the archive file id as "%#08x" when the name
// encodes one, else the name itself (cut to the buffer).
void MapDisplayName(const char16_t* name, char16_t* out, uint32_t outChars);

// Names that do not encode an archive file id name disk files. Map data (map
// names from game data, the names in dependency lists) may only name archive
// entries unless a developer allows disk paths.
void MapSetDiskPathsAllowed(bool allowed);
bool MapDiskPathsAllowed();

// Test observation of the table's operations, in call order: the chunk type
// and 'c' default, 'i' import, 'b' bloat step, 'd' destroy.
using MapTableTraceFn = void (*)(uint32_t type, char op);
void MapSetTableTrace(MapTableTraceFn trace);
