// The sight layer's place in the map: made empty with the map, or read from
// the map's "Sight" chunk, with the map's GUID and rectangle.
#include "Base/rtl/AssertAt.h"
#include "Engine/Map/MapLayers.h"
#include "Engine/Map/SightBuild.h"
#include "Engine/Props/Sight.h"

namespace {
constexpr const char* kSource = "StApi";

void Rect(const MapObject* map, float out[4]) {
    out[0] = map->params.x0, out[1] = map->params.y0, out[2] = map->params.x1, out[3] = map->params.y1;
}
}  // namespace

MAP_LAYER_DEFAULT(SightDefault) {
    (void)width, (void)height, (void)kind, (void)stage, (void)progress;
    float rect[4];
    Rect(map, rect);
    map->sight = StCreateEmpty(map->params.guid, rect);
}

MAP_LAYER_DESTROY(SightDestroyLayer) {
    (void)stage;
    StDestroy(map->sight);
    map->sight = nullptr;
}

MAP_LAYER_IMPORT(SightImport) {
    (void)name, (void)kind, (void)deps, (void)progress;
    ASSERT_AT(stage == MAP_STAGE_BLOATED, kSource, __LINE__);
    float rect[4];
    Rect(map, rect);
    map->sight = StImport(map->params.guid, rect, size, payload);
    return map->sight != nullptr;
}

// The expansion builds the layer's tree, blockers and shapes from the props
// and zone models of the bloat context (SightBuild.cpp).
MAP_LAYER_BLOAT(SightBloatStep) {
    (void)deps, (void)progress;
    if (target != MAP_STAGE_BLOATED) return true;
    if (kind == 2) EdFatal("Sight", __LINE__, "Only servers can bloat server maps");
    return StBloat(size, payload, context, out);
}
