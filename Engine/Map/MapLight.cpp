/*
 * Reads a map's light chunk and creates one point light on the graphics side for each record. A
 * layer holds the plain records and the light handles in the same order, and it owns the handles
 * until it is destroyed. The default step makes an empty layer, while the import step creates one,
 * fills it and drops it again if the data is refused.
 */
#include "Engine/Map/MapLight.h"

#include <cstring>
#include <new>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Map/MapLayers.h"

namespace {
const char kSource[] = "MapLight";
}

MapLightLayer* MapLightCreate() { return new (MemAlloc(sizeof(MapLightLayer), 0, kSource, __LINE__)) MapLightLayer; }

void MapLightDestroy(MapLightLayer* layer) {
    if (!layer) return;
    for (Handle h : layer->lights) HandleClose(h);
    layer->~MapLightLayer();
    MemFree(layer);
}

// The header is 7 bytes: signature, version byte and 16-bit count. Records of 24 bytes follow, so
// a 55-byte payload has room for two. Bytes after the last record are ignored.
bool MapLightLoad(MapLightLayer* layer, uint32_t size, const void* payload) {
    ASSERT_AT(layer, kSource, __LINE__);
    const auto* p = static_cast<const uint8_t*>(payload);
    if (!p || size < 7) return false;
    uint32_t signature;
    uint16_t count;
    std::memcpy(&signature, p, 4);
    std::memcpy(&count, p + 5, 2);
    if (signature != kMapLightSignature || p[4] != kMapLightVersion) return false;
    // Dividing the remaining size avoids a product that could overflow and proves that every
    // record lies inside the payload.
    if ((size - 7) / kMapLightRecord < count) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* r = p + 7 + i * kMapLightRecord;
        int32_t xyz[3];
        uint32_t range[2];
        std::memcpy(xyz, r, 12);
        std::memcpy(range, r + 12, 8);
        MapLightRecord rec{{float(xyz[0]), float(xyz[1]), float(xyz[2])}, {r[20], r[21], r[22]},
                           MapLightIntensity(r[23]), float(range[0]), float(range[1])};
        ArrayAdd(&layer->records, rec);
        Handle light = GrLightCreate(1, rec.color, rec.intensity);
        GrLightSetDiffuse(light, rec.color, rec.intensity);
        GrLightSetPosition(light, Vec3{rec.position[0], rec.position[1], rec.position[2]}, 0);
        GrLightSetRange(light, rec.rangeStart, rec.rangeEnd);
        ArrayAdd(&layer->lights, light);
    }
    return true;
}

MAP_LAYER_DEFAULT(MapLightDefault) {
    (void)width, (void)height, (void)kind, (void)stage, (void)progress;
    map->light = MapLightCreate();
}

MAP_LAYER_DESTROY(MapLightDestroyLayer) {
    (void)stage;
    MapLightDestroy(map->light);
    map->light = nullptr;
}

MAP_LAYER_IMPORT(MapLightImport) {
    (void)stage, (void)name, (void)kind, (void)deps, (void)progress;
    map->light = MapLightCreate();
    if (MapLightLoad(map->light, size, payload)) return true;
    MapLightDestroy(map->light);
    map->light = nullptr;
    return false;
}
