// Placeholder for the map layers that later work builds: the shore. Each
// layer here is an empty object: its default and import make one (an import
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
#include "Engine/Map/PlaceholderLayers.h"
#include "Engine/Props/Sight.h"

#include <cstddef>
#include <cstring>

struct ShoreLayer { uint32_t empty; };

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

MAP_EMPTY_LAYER(Shore, ShoreLayer, shore, "Shore", false)


// Path and sight are built from the props of the bloat context.
MAP_LAYER_BLOAT(PathBloatStep) {
    (void)size, (void)payload, (void)deps, (void)progress, (void)out;
    if (target != MAP_STAGE_BLOATED) return true;
    if (kind == 2) EdFatal("Path", __LINE__, "Only servers can bloat server maps");
    return context->props != nullptr;
}
// Until the sight build exists, a map's sight layer holds no blockers.
MAP_LAYER_BLOAT(SightBloatStep) {
    (void)size, (void)payload, (void)deps, (void)progress;
    if (target != MAP_STAGE_BLOATED) return true;
    if (kind == 2) EdFatal("Sight", __LINE__, "Only servers can bloat server maps");
    if (!context->props) return false;
    StEmptyPayload(ArrayAppend(out, kSightEmptyPayloadSize));
    return true;
}

// ---------------------------------------------------------------- per frame

namespace {
constexpr size_t kMaxCalls = 4096;
bool gRecording = false;
std::vector<const char*> gCalls;

void Record(const char* name) {
    if (gRecording && gCalls.size() < kMaxCalls) gCalls.push_back(name);
}
}  // namespace

void PlaceholderLayersRecordStart() {
    gCalls.clear();
    gRecording = true;
}
void PlaceholderLayersRecordStop() {
    gRecording = false;
    gCalls.clear();
}
const std::vector<const char*>& PlaceholderLayersCalls() { return gCalls; }

void ShoreUpdate(MapObject*, const Vec3&, float, float) { Record("ShoreUpdate"); }
void ShoreSetLight(MapObject*, const MapEnvLight&, const Vec3&) { Record("ShoreSetLight"); }
void ShoreAppendModels(MapObject*, Array<Handle>*) { Record("ShoreAppendModels"); }

void TrnTexSetLightConstants(MapObject*, const MapEnvLight&, const Vec3&) { Record("TrnTexSetLightConstants"); }

void PathToggleTexture(MapObject*) { Record("PathToggleTexture"); }


