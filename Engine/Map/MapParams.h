// The map parameters: the map rectangle, the format word and the map GUID.
#pragma once
#include <cstdint>

#include "Engine/Map/MapObject.h"

constexpr uint32_t kMapParamsSignature = 0x5943EEEF;
constexpr uint32_t kMapParamsVersion = 2;
constexpr uint32_t kMapParamsPayloadSize = 41;
constexpr float    kMapBlockSize = 3072.0f;
// Rectangles the later layers can size grids from: coordinates that round to
// integers within +-2097151, and at most 255 blocks to a side.
constexpr float    kMapCoordLimit = 2097151.0f;
constexpr uint32_t kMapMaxBlocks = 255;

// The parameters of a default map: the rectangle centred on the origin (an
// odd block count puts the extra block on the positive side), level 3.
void MapParamsSetDefault(MapParams* params, float width, float height);
// Reads a Map Parameters payload of the map file `name`. A rectangle that is
// not finite, inverted, off the block grid or too large is refused.
bool MapParamsLoad(MapParams* params, const char16_t* name, uint32_t size, const void* payload);
void MapParamsSetLevel(MapParams* params, uint32_t level);
uint32_t MapParamsGetLevel(const MapParams* params);
// The models' global material mode follows the format level.
void MapParamsApplyModelMode(const MapParams* params);
void MapParamsSetModelMode(uint32_t mode);
