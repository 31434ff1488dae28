// Placeholder for the environment's parts that later work builds: the cloud
// layers and the fireworks show. Each does the least the environment needs
// (the cloud layers draw nothing, the fireworks keep only their start
// arguments). Each part's own module replaces its piece of this file
// (PlaceholderEnvLater.cpp).
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

struct Environment;
struct Terrain;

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
