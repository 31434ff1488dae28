// The light layer: static point lights placed in the world.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"

constexpr uint32_t kMapLightSignature = 0x4554494C;  // "LITE"
constexpr uint32_t kMapLightVersion = 2;
constexpr uint32_t kMapLightRecord = 24;

struct MapLightRecord {
    float   position[3];
    uint8_t color[3];
    float   intensity;
    float   rangeStart, rangeEnd;
};

struct MapLightLayer {
    Array<MapLightRecord> records{9};
    Array<Handle>         lights{64};  // HGrLight, one per record
};

MapLightLayer* MapLightCreate();
bool           MapLightLoad(MapLightLayer* layer, uint32_t size, const void* payload);
void           MapLightDestroy(MapLightLayer* layer);
// Intensity = code * 0.234375 - 30.
inline float   MapLightIntensity(uint8_t code) { return float(code) * 0.234375f - 30.0f; }
