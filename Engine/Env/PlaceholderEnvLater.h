// Placeholder for the environment's parts that later work builds: the cloud
// layers, the fireworks show and the water's per-frame calls. Each does the
// least the environment needs (the cloud layers draw nothing, the fireworks
// keep only their start arguments, the water asks for no reflection) and the
// water calls are recorded while a test asks. Each part's own module replaces
// its piece of this file (PlaceholderEnvLater.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

struct Environment;
struct Terrain;
struct MapWater;

struct EnvCloudLayer {
    uint32_t alphaBuilt = 0;
};
void EnvCloudBuildAlpha(Environment* env, Terrain* terrain);
void EnvCloudUpdate(Environment* env, const Vec3& windBase, float dt);
void EnvCloudDraw(Environment* env, const Vec3& eye, Array<Handle>* list);
void EnvCloudFree(Environment* env);

struct EnvFireworks {
    uint32_t scheme = 0;
    float    elapsed = 0;
};
EnvFireworks* EnvFireworksCreate(const char16_t* const particles[4], const char16_t* sound, uint32_t scheme);
void          EnvFireworksUpdate(EnvFireworks* fw, const Vec3& lookAt, float dt, const Vec3& viewDirection);
void          EnvFireworksDraw(EnvFireworks* fw, Array<Handle>* list);
void          EnvFireworksDestroy(EnvFireworks* fw);

// The water record the environment hands to the water every frame.
struct EnvWaterParams {
    float    waterLevel;
    float    radius;
    float    params[9];
    float    windX, windY;
    uint32_t absorptionColour, patternColour;
};
void WaterSetTextureName(MapWater* water, const char16_t* name);
void WaterSetBumpName(MapWater* water, const char16_t* name);
// Returns the water's wish for a reflection pass this frame.
int32_t WaterUpdate(MapWater* water, const Vec3& lookAt, float dt, const Vec3& lightDirection,
                    const uint8_t lightColour[3], const EnvWaterParams& params);

// Recording of the water calls, for tests: bounded, off until started.
struct EnvWaterCall {
    std::string    name;
    std::u16string text;
    EnvWaterParams params;
    uint8_t        lightColour[3];
};
void PlaceholderEnvWaterRecordStart();
void PlaceholderEnvWaterRecordStop();
const std::vector<EnvWaterCall>& PlaceholderEnvWaterCalls();
