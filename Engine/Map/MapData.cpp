/*
 * Drives every map layer through one table: a load turns a chunked image into a MapObject, a
 * create builds one from defaults, a bloat expands an image to a later stage, and a destroy takes
 * a map down. Each walks its kind's list in kKinds and calls the functions in the matching kTypes
 * row, so list order is build order and teardown runs it backwards. Load and create share state
 * between steps through the MapObject, the bloat through a MapBloatContext. A type with neither
 * data nor dependency list gets its row's default at load, and a row without a default makes the
 * chunk required.
 */
#include "Engine/Map/MapData.h"

#include <cstring>
#include <new>

#include "Base/rtl/Array.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Base/util/Riff.h"
#include "Engine/Map/MapLayers.h"
#include "Engine/Map/MapOverlay.h"
#include "Engine/Map/MapParams.h"
#include "Engine/Map/MapPath.h"
#include "Engine/Services/MsProgress.h"

namespace {

const char kSource[] = "MapData";
constexpr uint32_t kBloatGrowStep = 0x20000;
constexpr uint32_t kDisplayChars = 260;
// The stripped client map the downloader hands over carries type byte 5; the
// bloat takes it as a source of kind 0 (the load keeps types 1 and 3).
constexpr uint32_t kRiffTypeStrippedClient = 5;

// Indexed directly by MapChunkType, so row order must match the enum: MAP_CHUNK_WATER is 6 and
// takes the seventh row. A null destroy is skipped, a null default makes the chunk required, and a
// null bloat means the payload is copied unchanged.
const MapChunkTypeDef kTypes[MAP_CHUNK_TYPES] = {
    {nullptr, nullptr, MapHeaderImport, nullptr, "Header"},
    {nullptr, nullptr, nullptr, nullptr, "Editor (old)"},
    {TerrainDefault, TerrainDestroyLayer, TerrainImport, TerrainBloatStep, "Terrain"},
    {ZonesDefault, ZonesDestroyLayer, ZonesImport, ZonesBloatStep, "Zones"},
    {PropsDefault, PropsDestroyLayer, PropsImport, PropsBloatStep, "Props"},
    {nullptr, nullptr, nullptr, nullptr, "Obsolete (1)"},
    {WaterDefault, WaterDestroyLayer, WaterImport, nullptr, "Water"},
    {MapMissionDefault, nullptr, MapMissionImport, nullptr, "Mission"},
    {PathDefault, PathDestroyLayer, PathImport, PathBloatStep, "Path"},
    {EnvDefault, EnvDestroyLayer, EnvImport, nullptr, "Environment"},
    {LocDefault, LocDestroyLayer, LocImport, LocBloatStep, "Locations"},
    {nullptr, nullptr, nullptr, nullptr, "Obsolete (2)"},
    {MapParamsDefault, nullptr, MapParamsImport, MapParamsBloat, "Map Parameters"},
    {nullptr, nullptr, nullptr, nullptr, "Editor"},
    {CollDefault, CollDestroyLayer, CollImport, CollBloatStep, "Collision"},
    {MapLightDefault, MapLightDestroyLayer, MapLightImport, nullptr, "Light"},
    {ShoreDefault, ShoreDestroyLayer, ShoreImport, nullptr, "Shore"},
    {SightDefault, SightDestroyLayer, SightImport, SightBloatStep, "Sight"},
    {SoundLayerDefault, SoundLayerDestroy, SoundLayerImport, nullptr, "Sound"},
    {CubeMapDefault, CubeMapDestroyLayer, CubeMapImport, nullptr, "CubeMap"},
    {VisDataDefault, VisDataDestroyLayer, VisDataImport, nullptr, "VisData"},
    {OccludersDefault, OccludersDestroyLayer, OccludersImport, nullptr, "Occluders"},
    {PathEngineDefault, PathEngineDestroyLayer, PathEngineImport, PathEngineBloatStep, "PathEngine"},
};

// Order matters. Header comes first, so a bad signature refuses the map before any layer is built;
// Parameters follows because later defaults take their size from map->params; Terrain and Water
// come before Environment, whose import reads both from the map.
const MapKindEntry kClientList[] = {
    {MAP_CHUNK_HEADER, 0},  {MAP_CHUNK_PARAMETERS, 0}, {MAP_CHUNK_PROPS, 0},   {MAP_CHUNK_ZONES, 0},
    {MAP_CHUNK_COLLISION, 0}, {MAP_CHUNK_CUBEMAP, 0},  {MAP_CHUNK_TERRAIN, 0}, {MAP_CHUNK_MISSION, 0},
    {MAP_CHUNK_WATER, 0},   {MAP_CHUNK_PATH, 0},       {MAP_CHUNK_ENVIRONMENT, 0}, {MAP_CHUNK_LOCATIONS, 0},
    {MAP_CHUNK_LIGHT, 0},   {MAP_CHUNK_SHORE, 0},      {MAP_CHUNK_SIGHT, 0},   {MAP_CHUNK_SOUND, 0},
    {MAP_CHUNK_VISDATA, 0}, {MAP_CHUNK_OCCLUDERS, 0},  {MAP_CHUNK_PATHENGINE, 0},
};
// The client order with two additions: the old editor chunk after Parameters and the editor chunk
// at the end, 19 + 2 = 21 entries.
const MapKindEntry kEditorList[] = {
    {MAP_CHUNK_HEADER, 0},  {MAP_CHUNK_PARAMETERS, 0}, {MAP_CHUNK_EDITOR_OLD, 0}, {MAP_CHUNK_PROPS, 0},
    {MAP_CHUNK_ZONES, 0},   {MAP_CHUNK_COLLISION, 0},  {MAP_CHUNK_CUBEMAP, 0},    {MAP_CHUNK_TERRAIN, 0},
    {MAP_CHUNK_MISSION, 0}, {MAP_CHUNK_WATER, 0},      {MAP_CHUNK_PATH, 0},       {MAP_CHUNK_ENVIRONMENT, 0},
    {MAP_CHUNK_LOCATIONS, 0}, {MAP_CHUNK_LIGHT, 0},    {MAP_CHUNK_SHORE, 0},      {MAP_CHUNK_SIGHT, 0},
    {MAP_CHUNK_SOUND, 0},   {MAP_CHUNK_VISDATA, 0},    {MAP_CHUNK_OCCLUDERS, 0},  {MAP_CHUNK_PATHENGINE, 0},
    {MAP_CHUNK_EDITOR, 0},
};
// Props and Terrain carry flag 1: the bloat ignores their source dependency lists and writes none
// for them.
const MapKindEntry kServerList[] = {
    {MAP_CHUNK_HEADER, 0}, {MAP_CHUNK_PARAMETERS, 0}, {MAP_CHUNK_PROPS, 1},  {MAP_CHUNK_TERRAIN, 1},
    {MAP_CHUNK_MISSION, 0}, {MAP_CHUNK_PATH, 0},      {MAP_CHUNK_LOCATIONS, 0}, {MAP_CHUNK_SIGHT, 0},
    {MAP_CHUNK_PATHENGINE, 0},
};
// The counts in kKinds are typed by hand; these checks stop a list from changing length without
// its count being looked at.
static_assert(sizeof(kClientList) / sizeof(kClientList[0]) == 19);
static_assert(sizeof(kEditorList) / sizeof(kEditorList[0]) == 21);
static_assert(sizeof(kServerList) / sizeof(kServerList[0]) == 9);

// Indexed by map kind. The stage picks which chunk ids a load looks up, and the riff type is what
// MapBloat stamps on its result; a load accepts type 1 or 3 without comparing it to the kind.
const MapKindDef kKinds[kMapKinds] = {
    {MAP_STAGE_BLOATED, 3, 19, kClientList},
    {MAP_STAGE_RAW, 1, 21, kEditorList},
    {MAP_STAGE_BLOATED, 1, 9, kServerList},
    {MAP_STAGE_BLOATED, 1, 21, kEditorList},
};

// Indexed by stage number, for log text only.
const char* const kStageNames[MAP_STAGES] = {"Raw", "Stripped", "Bloated"};

bool gDiskPathsAllowed = false;
MapTableTraceFn gTrace = nullptr;

// Called just before the table function runs, so a step that then fails is still reported.
void Trace(uint32_t type, char op) {
    if (gTrace) gTrace(type, op);
}

enum class Part { Data, Dependencies };

// Type and stage index the name tables unchecked, so both must be in range. Type 2, stage 2 and
// Part::Data with missing false ends as "corrupt chunk 'Terrain Bloated Data'".
void LogChunkFailure(const char16_t* name, bool missing, uint32_t type, uint32_t stage, Part part) {
    char16_t display[kDisplayChars];
    MapDisplayName(name, display, kDisplayChars);
    LogMsg(LOG_LEVEL_ERROR, u"Map '%s' %S chunk '%S %S %S'", display, missing ? "missing" : "corrupt",
           kTypes[type].name, kStageNames[stage], part == Part::Data ? "Data" : "Dependencies");
}

// The visibility data and the occluders only add culling to what the map
// draws anyway: a damaged chunk of either is dropped (the layer's default
// stands in) and the map loads. Damage to any other layer refuses the map.
bool Optional(uint32_t type) { return type == MAP_CHUNK_VISDATA || type == MAP_CHUNK_OCCLUDERS; }

void LogChunkDropped(const char16_t* name, uint32_t type, uint32_t stage) {
    char16_t display[kDisplayChars];
    MapDisplayName(name, display, kDisplayChars);
    LogMsg(LOG_LEVEL_ERROR, u"Map '%s' chunk '%S %S Data' is damaged and was left out; the map loads without it",
           display, kTypes[type].name, kStageNames[stage]);
}

void LogInvalidType(const char16_t* name) {
    char16_t display[kDisplayChars];
    MapDisplayName(name, display, kDisplayChars);
    LogMsg(LOG_LEVEL_ERROR, u"Map '%s' is not a valid riff type", display);
}

// Reads the dependency list chunk of (type, stage) into `deps` as the loaded
// form (names, then one 0 unit). Returns false when the chunk exists and is
// bad; `present` tells whether it exists.
bool ReadDependencies(Handle riff, uint32_t type, uint32_t stage, Array<char16_t>* deps, bool* present) {
    // Callers reuse one array for all types, so the names of the previous type must go first.
    ArrayTruncate(deps, 0);
    uint32_t size = 0;
    const uint32_t id = MapDependencyId(type, stage);
    const void* data = RiffGetChunk(riff, id, &size);
    *present = data != nullptr;
    // An absent list is no error. `deps` is then left empty, without even the final 0 unit, so a
    // caller that needs a valid empty list must add it.
    if (!data) return true;
    const bool ok = MapPathRead(size, data, deps);
    RiffReleaseChunk(riff, id);
    ArrayAdd(deps, char16_t(0));
    return ok;
}

// Built by placement new on MemAlloc memory, so it must be released through FreeMap and not with
// delete.
MapObject* NewMap(uint32_t kind) {
    auto* map = new (MemAlloc(sizeof(MapObject), 2, kSource, __LINE__)) MapObject();
    map->kind = kind;
    map->drawFlags = 0xFFFFFFFFu;
    return map;
}

// Releases the map object's own containers and the object.
void FreeMap(MapObject* map) {
    // The overlay set is reached through the map, so it goes before the destructor runs.
    MapOverlaysDestroySet(map);
    map->~MapObject();
    MemFree(map);
}

// `loaded` is the number of list entries to undo, counted from the front. With 3 the loop visits
// 2, 1, 0, and with 0 it visits nothing; testing before the decrement keeps the unsigned index
// from wrapping into the body.
void DestroyLayers(MapObject* map, const MapKindDef& kind, uint32_t loaded) {
    for (uint32_t i = loaded; i-- > 0;) {
        const uint32_t type = kind.list[i].type;
        if (kTypes[type].destroyFn) {
            Trace(type, 'd');
            kTypes[type].destroyFn(kind.stage, map);
        }
    }
}

bool RiffTypeIsMap(uint32_t type) { return type == 1 || type == 3; }

}  // namespace

const MapChunkTypeDef& MapGetChunkType(uint32_t type) {
    ASSERT_AT(type < MAP_CHUNK_TYPES, kSource, __LINE__);
    return kTypes[type];
}

const MapKindDef& MapGetKind(uint32_t kind) {
    ASSERT_AT(kind < kMapKinds, kSource, __LINE__);
    return kKinds[kind];
}

void MapDisplayName(const char16_t* name, char16_t* out, uint32_t outChars) {
    ASSERT_AT(name && out && outChars >= 12, kSource, __LINE__);
    // An id of 0 means the name encodes none, and the name itself is shown.
    if (const uint32_t id = FileIdFromName(name)) {
        StrPrintf(out, outChars, u"%#08x", id);
        return;
    }
    StrCopy(out, name, outChars);
}

void MapSetDiskPathsAllowed(bool allowed) { gDiskPathsAllowed = allowed; }
bool MapDiskPathsAllowed() { return gDiskPathsAllowed; }
void MapSetTableTrace(MapTableTraceFn trace) { gTrace = trace; }

// Only validates: nothing is stored in the map. Bytes past the first 8 are ignored.
MAP_LAYER_IMPORT(MapHeaderImport) {
    (void)stage, (void)name, (void)kind, (void)deps, (void)progress, (void)map;
    const auto* p = static_cast<const uint8_t*>(payload);
    uint32_t words[2];
    if (!p || size < 8) return false;
    // Copied out rather than read through a cast, so the payload needs no particular alignment.
    std::memcpy(words, p, 8);
    if (words[0] != kMapHeaderSignature) return false;
    // The version must match exactly. This message comes in addition to the general corrupt-chunk
    // one that MapLoadData logs for the false return.
    if (words[1] != kMapHeaderVersion) {
        LogMsgA(LOG_LEVEL_ERROR, "Map incorrect header version (found %u, expected %u)", words[1], kMapHeaderVersion);
        return false;
    }
    return true;
}

// Returns null on failure, with everything built so far released. On success the caller owns the
// map and ends it with MapDestroy.
MapObject* MapLoadData(uint32_t kind, const char16_t* name, const void* image, uint32_t size, MsProgress* progress) {
    ASSERT_AT(kind < kMapKinds, kSource, __LINE__);
    ASSERT_AT(name && image && size, kSource, __LINE__);
    ASSERT_AT(progress, kSource, __LINE__);
    // A damaged image is refused here, before it is parsed: the container
    // check is the whole test the chunked-file parser asks of its callers, and
    // past it the parser keeps what it can read and drops a truncated tail.
    if (!RiffTypeIsMap(RiffGetType(size, image))) {
        LogInvalidType(name);
        return nullptr;
    }
    Handle riff = RiffOpen(RIFF_MODE_BORROWED, size, image);
    const MapKindDef& def = kKinds[kind];
    MapObject* map = NewMap(kind);
    Array<char16_t> deps(256);
    const float inverse = 1.0f / float(def.count);
    // The size comes from the map's own parameters: x0 = -1000 and x1 = 3000 give a width of 4000.
    // Callers must check that the row has a default function first.
    auto makeDefault = [&](uint32_t type) {
        Trace(type, 'c');
        kTypes[type].defaultFn(map->params.x1 - map->params.x0, map->params.y1 - map->params.y0, kind, def.stage,
                               progress, map);
    };
    bool ok = true;
    for (uint32_t i = 0; i < def.count; ++i) {
        const uint32_t type = def.list[i].type;
        ASSERT_AT(type < MAP_CHUNK_TYPES, kSource, __LINE__);
        const MapChunkTypeDef& row = kTypes[type];
        ASSERT_AT(row.importFn, kSource, __LINE__);
        MsProgressPush(progress, inverse);
        bool hasDeps = false;
        // A bad dependency list refuses the map even for the optional types; the leniency below
        // covers only a failed import.
        if (!ReadDependencies(riff, type, def.stage, &deps, &hasDeps)) {
            LogChunkFailure(name, false, type, def.stage, Part::Dependencies);
            ok = false;
        } else {
            uint32_t dataSize = 0;
            const uint32_t id = MapChunkId(type, def.stage);
            const void* data = RiffGetChunk(riff, id, &dataSize);
            // A dependency list alone is enough to run the import, which then receives a null
            // payload and must cope with it.
            if (!data && !hasDeps) {
                if (row.defaultFn) {
                    makeDefault(type);
                } else {
                    LogChunkFailure(name, true, type, def.stage, Part::Data);
                    ok = false;
                }
            } else {
                Trace(type, 'i');
                // Without a list the import gets null, whereas a bloat step gets an empty list.
                const bool imported = row.importFn(def.stage, name, kind, dataSize, data,
                                                   hasDeps ? deps.data : nullptr, progress, map);
                if (data) RiffReleaseChunk(riff, id);
                // `ok` stays true on this path, so the loop goes on to the next layer.
                if (!imported && Optional(type)) {
                    LogChunkDropped(name, type, def.stage);
                    if (row.defaultFn) makeDefault(type);
                } else if (!imported) {
                    LogChunkFailure(name, false, type, def.stage, Part::Data);
                    ok = false;
                }
            }
        }
        if (!ok) {
            // The failing step's range stays open until the earlier layers are gone.
            DestroyLayers(map, def, i);
            // Entry i itself gets no destroy call. If Terrain, entry 6 of the client list, fails,
            // then CubeMap, Collision, Zones and Props are destroyed in that order; Parameters and
            // Header have no destroy function.
            FreeMap(map);
            map = nullptr;
            // The break skips the pop at the end of the loop, so this one balances the push.
            MsProgressPop(progress);
            break;
        }
        MsProgressPop(progress);
    }
    HandleClose(riff);
    // Runs only once all layers are in. The mode is not kept per map: MapDestroy sets it back to 0
    // without naming a map.
    if (map) MapParamsApplyModelMode(&map->params);
    return map;
}

// Has no failure path: types without a default, such as Header, are skipped rather than reported.
// The size comes from the caller, not from map->params.
MapObject* MapCreate(uint32_t kind, float width, float height, MsProgress* progress) {
    ASSERT_AT(kind < kMapKinds, kSource, __LINE__);
    ASSERT_AT(progress, kSource, __LINE__);
    const MapKindDef& def = kKinds[kind];
    MapObject* map = NewMap(kind);
    const float inverse = 1.0f / float(def.count);
    for (uint32_t i = 0; i < def.count; ++i) {
        const uint32_t type = def.list[i].type;
        MsProgressPush(progress, inverse);
        if (kTypes[type].defaultFn) {
            Trace(type, 'c');
            kTypes[type].defaultFn(width, height, kind, def.stage, progress, map);
        }
        MsProgressPop(progress);
    }
    return map;
}

void MapDestroy(MapObject* map) {
    ASSERT_AT(map, kSource, __LINE__);
    MapParamsSetModelMode(0);
    // The stored kind selects the same list that built the map, so teardown mirrors it exactly.
    const MapKindDef& def = kKinds[map->kind];
    DestroyLayers(map, def, def.count);
    FreeMap(map);
}

// Expands the image by one stage. `out` receives the finished file only on success; on failure
// just its growth step has changed.
bool MapBloat(const char16_t* name, const void* image, uint32_t size, uint32_t kind, uint32_t target,
              MsProgress* progress, Array<uint8_t>* out) {
    ASSERT_AT(name && image && size, kSource, __LINE__);
    ASSERT_AT(kind < kMapKinds && target <= MAP_STAGE_BLOATED, kSource, __LINE__);
    ASSERT_AT(kind != 1 || target == MAP_STAGE_RAW, kSource, __LINE__);
    ASSERT_AT(out && progress, kSource, __LINE__);
    out->step = kBloatGrowStep;
    const uint32_t riffType = RiffGetType(size, image);
    if (!RiffTypeIsMap(riffType) && !(kind == 0 && riffType == kRiffTypeStrippedClient)) {
        LogInvalidType(name);
        return false;
    }
    // Target 2 reads stage 1, target 1 reads stage 0, and target 0 rewrites stage 0 in place of
    // itself. For Terrain with target 2, chunk 0x10000002 becomes 0x20000002.
    const uint32_t source = target ? target - 1 : 0;
    const MapKindDef& def = kKinds[kind];
    Handle in = RiffOpen(RIFF_MODE_BORROWED, size, image);
    Handle result = RiffCreate(def.riffType);
    // Zeroed so that the destroy calls after the loop find null pointers for layers no step has
    // built.
    MapBloatContext context{};
    Array<char16_t> deps(256);
    Array<uint8_t> depsOut(256);
    const float inverse = 1.0f / float(def.count);
    bool ok = true;
    for (uint32_t i = 0; i < def.count && ok; ++i) {
        const uint32_t type = def.list[i].type;
        const MapChunkTypeDef& row = kTypes[type];
        MsProgressPush(progress, inverse);
        bool hasDeps = false;
        if (!(def.list[i].flags & 1) && !ReadDependencies(in, type, source, &deps, &hasDeps)) {
            LogChunkFailure(name, false, type, source, Part::Dependencies);
            ok = false;
        } else {
            // Steps always get a terminated list, here a single 0 unit. The truncation also
            // matters for flagged types, which skip ReadDependencies and would otherwise see the
            // previous type's names.
            if (!hasDeps) {
                ArrayTruncate(&deps, 0);
                ArrayAdd(&deps, char16_t(0));
            }
            uint32_t dataSize = 0;
            const uint32_t sourceId = MapChunkId(type, source);
            const void* data = RiffGetChunk(in, sourceId, &dataSize);
            if (!data && !hasDeps) {
                // Left out: the load makes the default.
                if (!row.defaultFn) {
                    LogChunkFailure(name, true, type, source, Part::Data);
                    ok = false;
                }
            } else {
                const uint32_t targetId = MapChunkId(type, target);
                Array<uint8_t>* chunk = RiffBeginChunk(result, targetId);
                chunk->step = kBloatGrowStep;
                bool stepOk = true;
                if (row.bloatFn) {
                    Trace(type, 'b');
                    stepOk = row.bloatFn(target, kind, dataSize, data, deps.data, &context, progress, chunk);
                }
                // Covers rows without a bloat function and steps that succeed without writing:
                // both pass the source through unchanged. A step therefore cannot turn a non-empty
                // payload into an empty chunk.
                if (stepOk && chunk->count == 0 && data) {
                    std::memcpy(ArrayAppend(chunk, dataSize), data, dataSize);
                }
                // Released only now because the copy above still reads from it.
                if (data) RiffReleaseChunk(in, sourceId);
                // Ended on failure too; the partial result is simply never written out.
                RiffEndChunk(result, targetId);
                if (!stepOk) {
                    LogChunkFailure(name, false, type, source, Part::Data);
                    ok = false;
                } else if (hasDeps) {
                    // The list is carried over under the target's id, for Terrain at target 2 that
                    // is 0x21000002.
                    const uint32_t depsId = MapDependencyId(type, target);
                    Array<uint8_t>* list = RiffBeginChunk(result, depsId);
                    MapPathWrite(deps.data, list);
                    RiffEndChunk(result, depsId);
                }
            }
        }
        MsProgressPop(progress);
    }
    // Reached on success and failure alike, since steps before a failing one may have filled the
    // context.
    TerrainDestroyContext(&context);
    PropsDestroyContext(&context);
    ZonesDestroyContext(&context);
    CollDestroyContext(&context);
    if (ok) RiffWrite(result, out);
    HandleClose(result);
    HandleClose(in);
    return ok;
}
