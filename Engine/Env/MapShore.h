// The shore layer: surf along the coastlines. The map's author places
// chains (polylines); for the terrain chunks in a window around the camera
// each chain becomes a textured strip that runs along it, lifted to the
// water, animated as two layers of waves that roll in and fade, coloured by
// the environment's light. Interactive thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

constexpr float    kShrCellSize = 3072.0f;  // one terrain chunk
constexpr int32_t  kShrStoreSide = 11;
constexpr uint32_t kShrVertexFormat = 0x109;  // position, colour, texture coordinates
constexpr uint32_t kShrMaxPoints = 0x100000;  // points of one chain

struct ShoreChain {
    float            waveRate = 0;
    float            minX = 0, minY = 0, maxX = 0, maxY = 0;
    float            lift = 0;
    uint32_t         closed = 0;
    float            opacity = 0;
    uint32_t         texWidth = 0, texHeight = 0;  // 0 until asked
    Array<char16_t>  texName{16};
    Array<Vec2>      points{16};
};

struct ShrCell {
    uint32_t     partCount = 0;
    Array<float> rates{4};  // per part: 1 / waveRate, or 0 for standing waves
    Handle       model = nullptr;
    Handle       clone = nullptr;
};

enum : uint32_t { SHR_TRY_PROGRAM = 1, SHR_PROGRAM_WORKS = 2 };

struct MapShore {
    Array<ShoreChain*> chains{64};
    float    eye[3] = {};
    uint8_t  colour[3] = {255, 255, 255};  // blue, green, red
    float    extents[4] = {};              // x0, y0, x1, y1
    uint32_t flags = SHR_TRY_PROGRAM;
    Array<Handle> drawList{16};
    ShrCell  cells[kShrStoreSide * kShrStoreSide];
    int32_t  originX = 0, originY = 0;       // chunk held by store slot (0, 0)
    int32_t  wx0 = 0, wx1 = 0, wy0 = 0, wy1 = 0;  // the window in chunks, half-open
    int32_t  countX = 0, countY = 0;
    float    clock = 0;
};

// One strip vertex (format 0x109).
struct ShrVertex {
    float    x, y, z;
    uint32_t colour;  // ARGB word
    float    u, v;
};
static_assert(sizeof(ShrVertex) == 24);

MapShore* ShrCreateDefault(const float extents[4]);
// None when the payload is refused (logged); a non-zero size needs a payload.
MapShore* ShrLoad(const float extents[4], uint32_t size, const void* payload, const char16_t* dependencyNames);
void      ShrDestroy(MapShore* shore);
void      ShrUpdate(MapShore* shore, const Vec3& eye, float dt, float waterHeight);
void      ShrSetLighting(MapShore* shore, const Vec3& sunDirection, const uint8_t diffuse[3], float diffuseIntensity,
                         const uint8_t ambient[3], float ambientIntensity);
// The visibility rows of the map's chunks around the camera's chunk: 25
// words, bit c of word r for chunk column c of row r (rows from the top).
void      ShrDraw(MapShore* shore, const uint32_t* visRows, Array<Handle>* list);

// The strip of a chain inside a cell rectangle (x0, y0, x1, y1) for a
// texture of tw x th; false when no vertex results.
bool ShrBuildStrip(const ShoreChain& chain, const float rect[4], uint32_t tw, uint32_t th, Array<ShrVertex>* vertices,
                   Array<uint16_t>* indices);
// Offset and alpha byte of a wave layer at phase p.
void ShrWave(float p, float* offset, uint8_t* alpha);
// The cell of a chunk in the store, null outside the window.
ShrCell* ShrCellAt(MapShore* shore, int32_t cx, int32_t cy);

// Reads the width and height of an image file; false when it cannot.
using ShrTextureSizeProc = bool (*)(const char16_t* name, uint32_t* width, uint32_t* height);
// Replaces the reader of texture sizes (null: the image file's header).
void ShrSetTextureSizeProc(ShrTextureSizeProc proc);
