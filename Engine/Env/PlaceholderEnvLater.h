// Placeholder for the environment's part that later work builds: the
// fireworks show. It does the least the environment needs (the fireworks
// keep only their start arguments). Its own module replaces this file
// (PlaceholderEnvLater.cpp).
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

struct Environment;
struct Terrain;

struct EnvFireworks {
    uint32_t scheme = 0;
    float    elapsed = 0;
};
EnvFireworks* EnvFireworksCreate(const char16_t* const particles[4], const char16_t* sound, uint32_t scheme);
void          EnvFireworksUpdate(EnvFireworks* fw, const Vec3& lookAt, float dt, const Vec3& viewDirection);
void          EnvFireworksDraw(EnvFireworks* fw, Array<Handle>* list);
void          EnvFireworksDestroy(EnvFireworks* fw);
