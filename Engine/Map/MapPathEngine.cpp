// The "PathEngine" chunk's rows of the chunk-type table: its default and
// import make the binding world, its destroy releases it, and its bloat
// keeps the payload as it is (the container copies a payload the step
// leaves unwritten).
#include "Engine/Map/MapPathEngine.h"

#include <new>

#include "Base/rtl/Mem.h"
#include "Engine/Map/MapLayers.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Path/PeApi.h"

namespace {

PathEngineLayer* MakeLayer(PeWorld* world) {
    auto* layer = new (MemAlloc(sizeof(PathEngineLayer), 2, "PeApi", __LINE__)) PathEngineLayer{};
    layer->world = world;
    return layer;
}

}  // namespace

MAP_LAYER_DEFAULT(PathEngineDefault) {
    (void)width, (void)height, (void)kind, (void)stage, (void)progress;
    map->pathEngine = MakeLayer(PeWorldCreate());
}

MAP_LAYER_DESTROY(PathEngineDestroyLayer) {
    (void)stage;
    if (!map->pathEngine) return;
    if (map->pathEngine->world) PeWorldDestroy(map->pathEngine->world);
    MemFree(map->pathEngine);
    map->pathEngine = nullptr;
}

MAP_LAYER_IMPORT(PathEngineImport) {
    (void)stage, (void)name, (void)kind, (void)deps, (void)progress;
    PeWorld* world = PeWorldImport(size, payload);
    if (!world) return false;  // the library refused the mesh: the chunk is corrupt
    map->pathEngine = MakeLayer(world);
    return true;
}

MAP_LAYER_BLOAT(PathEngineBloatStep) {
    (void)target, (void)kind, (void)size, (void)payload, (void)deps, (void)context, (void)progress, (void)out;
    return true;
}
