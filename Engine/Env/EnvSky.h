// The sky of the environment: a dome textured with the sky textures of up to
// two blended environments, an optional cloud dome and a sun billboard. The
// environment fills the sky's blend list every frame; the sky keeps the
// materials of the last combination of environments and rebuilds them when
// the combination changes.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/RtlMath.h"

struct Environment;
struct EnvSet;
struct EnvBlendEntry;

struct EnvSkyCacheEntry {
    const char16_t* name;  // owned copy
    HashLink        link;
    Handle          texture;
};

struct EnvSky {
    uint32_t    constBlendWeights = 0, constCloudScroll1 = 0, constCloudScroll2 = 0, constHazeScale = 0;
    int64_t     comboKey = -2;  // the blended environments the materials were built for; -2: stale
    bool        hasCloudTexture = true;
    Environment* environment = nullptr;
    float       domeRadius = 0;
    float       radius = 0;  // given at build time
    bool        built = false;
    Handle      dome = nullptr;
    Handle      cloudDome = nullptr;
    Handle      pixelPrograms[4] = {};
    Handle      vertexPrograms[2] = {};
    Handle      placeholder = nullptr;
    Hash        cache;
    float       phase1 = 0, phase2 = 0;
    Array<EnvBlendEntry> blend{8};
    Handle      sun = nullptr;
    bool        shaderPath = false;
};

// The dome of radius r: 11 rings of 24 vertices (format 0x109, 24 bytes each) and 1380 indices.
constexpr uint32_t kEnvSkyRings = 11;
constexpr uint32_t kEnvSkyRingVertices = 24;
constexpr uint32_t kEnvSkyDomeVertices = kEnvSkyRings * kEnvSkyRingVertices;
constexpr uint32_t kEnvSkyDomeIndices = 1380;
struct EnvSkyVertex {
    float    x, y, z;
    uint32_t colour;  // bytes b, g, r, a
    float    u, v;
};
static_assert(sizeof(EnvSkyVertex) == 24);
void EnvSkyBuildDome(float radius, EnvSkyVertex* vertices, uint16_t* indices);
// The sun's four corners (format 0x109) for the main light direction.
void EnvSkyBuildSun(const Vec3& lightDirection, float domeRadius, float sunSize, EnvSkyVertex out[4]);

void   EnvSkyInit(EnvSky* sky);
void   EnvSkyBuild(EnvSky* sky, float radius, const EnvSet& blended, const Vec3& lightDirection);
void   EnvSkyUpdate(EnvSky* sky, float dt, Environment* env, const EnvSet& blended);
void   EnvSkyDraw(EnvSky* sky, const EnvSet& current, Array<Handle>* list);
Handle EnvSkyLoadTexture(EnvSky* sky, const char16_t* name);
void   EnvSkyDestroy(EnvSky* sky);
// The programs of the shader path (pixel: dome for one and two
// environments, cloud dome for one and two; vertex: cloud dome, dome), the
// material files of devices without programs of their own (dome 1, dome 2,
// cloud 1, cloud 2) and the programs' constant names in register order.
struct EnvSkyProgramData {
    const uint32_t* tokens;
    uint32_t        bytes;
};
constexpr uint32_t kEnvSkyConstantCount = 8;
EnvSkyProgramData  EnvSkyPixelProgram(uint32_t i);
EnvSkyProgramData  EnvSkyVertexProgram(uint32_t i);
EnvSkyProgramData  EnvSkyMaterialFile(uint32_t i);
const char* const* EnvSkyConstantNames();

// The key of a combination of one or two environments (area indices, -1
// the default set): different for every combination, never -2.
int64_t EnvSkyComboKey(uint32_t count, const EnvBlendEntry* entries);
