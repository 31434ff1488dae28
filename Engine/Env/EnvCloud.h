// The cloud layers: flat textured discs of cloud or mist at a fixed
// altitude, drawn around the camera. Each parameter set describes one layer
// (its cloud group); up to two layers draw at a time, chosen and weighted by
// the environment's cloud blend list. Where the ground rises into a layer an
// alpha map made once from the terrain heights thins it out, and a layer
// fades as the eye comes near its altitude.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

struct Environment;
struct Terrain;
struct EnvSet;
struct EnvBlendEntry;
struct EnvSkyVertex;

constexpr uint32_t kEnvCloudAlphaSlots = 5;
constexpr uint32_t kEnvCloudRings = 7;
constexpr uint32_t kEnvCloudRingVertices = 24;
constexpr uint32_t kEnvCloudVertices = 1 + kEnvCloudRings * kEnvCloudRingVertices;  // 169
constexpr uint32_t kEnvCloudIndices = 3 * 24 + 6 * 6 * 23;                           // 900
constexpr float    kEnvCloudDiameter = 56144.0f;

struct EnvCloud {
    Handle       alphaTextures[kEnvCloudAlphaSlots] = {};
    float        alphaAltitudes[kEnvCloudAlphaSlots] = {};
    int64_t      comboKey = -2;  // the blended environments the models were made for; -2: stale
    float        scrollU = 0, scrollV = 0;
    Environment* environment = nullptr;
    Handle       disc = nullptr;
    Handle       models[2] = {};
    Array<EnvBlendEntry> blend{32};
    int32_t      hasAlpha[2] = {};
    float        extents[4] = {};  // the map rectangle, for the alpha maps' placement
};

void EnvCloudInit(EnvCloud* cloud, Environment* env);
void EnvCloudBuildAlpha(EnvCloud* cloud, Terrain* terrain);
void EnvCloudUpdate(EnvCloud* cloud, float dt, const Vec3& windBase);
void EnvCloudDraw(EnvCloud* cloud, const Vec3& eye, Array<Handle>* list);
void EnvCloudFree(EnvCloud* cloud);

// The disc: 169 vertices (format 0x109) and 900 indices.
void EnvCloudBuildDisc(EnvSkyVertex* vertices, uint16_t* indices);
// The alpha map's size for a sample rectangle of w x h samples.
void EnvCloudAlphaSize(uint32_t w, uint32_t h, uint32_t* width, uint32_t* height);
// The top level of the alpha map for a layer: white, with the alpha of the
// ground under each pixel (ARGB words, row by row from the map's top).
void EnvCloudAlphaImage(const Terrain* terrain, float altitude, float band, Array<uint32_t>* out, uint32_t* width,
                        uint32_t* height);
// The alpha byte of ground at altitude `ground` for a layer at `altitude`
// with fade band `band`.
uint8_t EnvCloudAlphaOf(float ground, float altitude, float band);
