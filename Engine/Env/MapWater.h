// The water layer: the map's sea or lake surface, one round mesh under the
// camera at a height that rises and falls with three waves, drawn by one of
// five techniques chosen from what the device can do and what the
// environment's water group asks for:
//   0 environment texture only
//   1 animated: reflection, absorption colour, environment, 32 frames
//   2 bump: the bump map perturbs the reflection and the environment
//   3 shader: bump, reflection, fresnel falloff and environment in programs
//   4 shader with glow: technique 3 and a second pass with the sun's glow
// Techniques 1 to 4 sample a reflection of the scene that the map renders
// each frame into the water's render target (WaterRenderReflection).
// Interactive thread only; the wave phases, the texture drifts and the frame
// clock are process-wide.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

// The look of the water, given by the environment every frame.
struct EnvWaterParams {
    float    waterLevel;  // altitude of the rest level (up positive)
    float    radius;      // the mesh radius the environment wants
    // waveHeight, detailScale, bumpScale, detailSpeed, baseScale, baseSpeed,
    // fresnel, specular, glowSize
    float    params[9];
    float    windX, windY;  // unit horizontal wind direction
    uint32_t absorptionColour, patternColour;  // ARGB words
};
enum : uint32_t {
    WATER_WAVE_HEIGHT = 0, WATER_DETAIL_SCALE, WATER_BUMP_SCALE, WATER_DETAIL_SPEED, WATER_BASE_SCALE,
    WATER_BASE_SPEED, WATER_FRESNEL, WATER_SPECULAR, WATER_GLOW_SIZE,
};

constexpr uint32_t kWaterTechniques = 5;
constexpr uint32_t kWaterNoTechnique = 5;
constexpr uint32_t kWaterFrames = 32;
constexpr uint32_t kWaterRingCount = 16;
constexpr uint32_t kWaterRingVertices = 24;
constexpr uint32_t kWaterMeshVertices = 1 + kWaterRingCount * kWaterRingVertices;  // 385
constexpr uint32_t kWaterMeshIndices = 2142;
constexpr float    kWaterInitialRadius = 28072.0f;

// Device capability bits the techniques need (device property 19).
enum : uint32_t {
    WATER_CAP_PROGRAMS = 0x200,       // programs of our own, else the embedded material file
    WATER_CAP_PIXEL = 0x8000,
    WATER_CAP_REFLECTION = 0x80000,
    WATER_CAP_VERTEX = 0x800000,
};

struct MapWater {
    uint32_t constAbsorption = 0, constFresnel = 0, constPattern = 0, constSpecular = 0;
    bool     constantsLooked = false;
    uint8_t  available[kWaterTechniques] = {1, 1, 1, 1, 1};
    uint32_t lastAbsorption = 0xC0C0C0C0u;
    float    meshRadius = kWaterInitialRadius;
    Handle   materials[kWaterFrames] = {};
    Handle   model = nullptr;
    Array<char16_t> frameNames{64};  // 32 names, each terminated, then one more terminator
    Array<char16_t> textureName{32};
    Array<char16_t> bumpName{32};
    Handle   pixelPrograms[2] = {};
    Handle   vertexPrograms[2] = {};
    uint32_t reflectionQuality = 0;
    float    height = 0;
    uint32_t technique = kWaterNoTechnique;
    Handle   absorptionTexture = nullptr;
    Handle   falloffTexture = nullptr;
    Handle   frameTextures[kWaterFrames] = {};
    Handle   environmentTexture = nullptr;
    Handle   bumpTexture = nullptr;
    Handle   reflectionTarget = nullptr;
    uint32_t targetWidth = 0, targetHeight = 0;
    Handle   glowTexture = nullptr;
    bool     drawn = false;
    int32_t  lastFrame = -1;
};

MapWater* WaterCreateDefault();
// Never fails: a payload it cannot read leaves normal-quality reflection.
MapWater* WaterLoad(uint32_t size, const void* payload, const char16_t* dependencyNames);
void      WaterDestroy(MapWater* water);
void      WaterSetTextureName(MapWater* water, const char16_t* name);
void      WaterSetBumpName(MapWater* water, const char16_t* name);
void      WaterSetReflectionQuality(MapWater* water, uint32_t quality);
// The per-frame step; true when the scene should be rendered into the
// reflection target this frame.
int32_t   WaterUpdate(MapWater* water, const Vec3& lookAt, float dt, const Vec3& lightDirection,
                      const uint8_t lightColour[3], const EnvWaterParams& params);
float     WaterGetHeight(const MapWater* water);
void      WaterDraw(MapWater* water, Array<Handle>* list);
void      WaterRenderReflection(MapWater* water, uint32_t layerMask, Array<Handle>* models);

// The mesh: a centre vertex and 16 rings of 24 (position and normal).
struct WaterVertex {
    float x, y, z;
    float nx, ny, nz;
};
static_assert(sizeof(WaterVertex) == 24);
void WaterBuildMesh(float radius, WaterVertex* vertices, uint16_t* indices);

// The generated texture levels (one level of the given size; k the bump
// level's factor).
void WaterFalloffLevel(uint32_t width, uint32_t height, uint8_t* out);
void WaterBumpLevel(uint32_t width, uint32_t height, float k, int8_t* out);  // (u, v) pairs
void WaterGlowLevel(uint32_t width, uint32_t height, uint8_t* out);
// The reflection target's size for a device size, quality and video memory;
// the quality drops to 0 for good on a device with under 64 MiB.
void WaterReflectionSize(uint32_t width, uint32_t height, uint32_t quality, uint32_t* outWidth, uint32_t* outHeight);

// The process-wide wave phases, drifts and frame clock back to their start
// (tests, and a new process state).
void WaterResetClocks();
// The drifts of texture slots 0 and 2 so far.
void WaterGetScrolls(float base[2], float detail[2]);

// The programs of techniques 3 and 4 (token streams) and the embedded
// material file.
struct WaterProgramData {
    const uint32_t* tokens;
    uint32_t        bytes;
};
WaterProgramData WaterPixelProgram(uint32_t pass);
WaterProgramData WaterVertexProgram(uint32_t pass);
const char* const* WaterConstantNames();  // 25 names in register order
constexpr uint32_t kWaterConstantCount = 25;
WaterProgramData WaterMaterialFile();
