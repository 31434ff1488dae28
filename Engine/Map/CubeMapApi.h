// The cube-map layer: environment cube textures sampled at points of the
// map, for reflective materials. The nearest sample serves a position; the
// first sample may serve the character models.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"

constexpr uint32_t kCubeMapSignature = 0x45425543;  // "CUBE"
constexpr uint32_t kCubeMapVersion = 2;
constexpr uint32_t kCubeMapGrey = 0xFF808080;
constexpr uint32_t kCubeMapWhite = 0xFFFFFFFF;

struct CubeMapSample {
    float    x, y, z;
    Handle   texture;  // HGrTextureCube, owned
    uint32_t flags;    // bit 0: usable by the models
};

struct CubeMapLayer {
    Array<CubeMapSample> samples{12};
    Handle               grey = nullptr;  // made on first need
};

CubeMapLayer* CubeMapCreate();
// Reads a CubeMap payload (its sub-chunk headers are one byte at every
// stage); none when it is malformed. An undecodable texture is replaced by a
// white cube and logged.
CubeMapLayer* CubeMapLoad(uint32_t size, const void* payload, const char16_t* deps);
void          CubeMapDestroy(CubeMapLayer* layer);
// The texture of the nearest sample, or the grey default (not a new reference).
Handle        CubeMapGetTexture(CubeMapLayer* layer, const float point[3]);
// Index 1 is sample 0 when the models may use it: a new reference, else none.
Handle        CubeMapGetForModel(const CubeMapLayer* layer, uint32_t index);

// The installed map's cube maps.
Handle MapGetCubeMapTexture(const float point[3]);
Handle MapGetCubeMapForModel(uint32_t index);
