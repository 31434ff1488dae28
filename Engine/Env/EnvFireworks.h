// A fireworks show over the map: rockets rise, leave trails and burst into
// spheres or rings of coloured sparks, distant flashes light the sky, and a
// flash light tints the world while one spark drives it. The particles live
// in four arrays, one per texture, drawn as camera-facing billboards from
// four dynasets of one model. Launchers (flashes and the two rockets) sit in
// an intrusive list; at most 19 live at a time.
//
// Random draws come from one seeded generator of the base runtime, so that
// a show repeats under test with a seed (EnvFireworksSeed).
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

struct EnvParticle {
    Vec3     position, velocity, acceleration;
    float    age, lifetime;
    float    sizeStart, sizeEnd;  // billboard half-size at age 0 and at the end of life
    uint32_t colour;              // bytes blue, green, red, alpha
    int32_t  flash;               // drives the flash light
    float    fadeIn, hold;        // fractions of the lifetime
};
static_assert(sizeof(EnvParticle) == 17 * 4);

struct EnvFireworks;

// A launcher: deleted through its base, updated once a frame until it
// answers false.
class EnvLauncher {
public:
    EnvLauncher();
    virtual ~EnvLauncher();
    virtual bool Update(float dt) = 0;
    EnvLauncher* next = nullptr;
};
// The number of live launchers (constructed, not yet deleted).
uint32_t EnvLauncherCount();

constexpr uint32_t kEnvFireworksLiveLimit = 20;
constexpr float    kEnvFireworksSkyRadius = 14036.0f;

struct EnvFireworks {
    Handle       dynasets[4] = {};
    EnvLauncher* launchers = nullptr;
    Handle       flashLight = nullptr;
    bool         flashActive = false;
    Handle       model = nullptr;
    float        timers[3] = {};
    Array<EnvParticle> particles[4] = {Array<EnvParticle>(3), Array<EnvParticle>(3), Array<EnvParticle>(3),
                                       Array<EnvParticle>(3)};
    HandleRecord* sound = nullptr;
    uint32_t     scheme = 0;
};

EnvFireworks* EnvFireworksCreate(const char16_t* const textures[4], const char16_t* sound, uint32_t scheme);
void          EnvFireworksUpdate(EnvFireworks* fw, float dt, const Vec3& lookAt, const Vec3& viewDirection);
void          EnvFireworksAddModel(EnvFireworks* fw, Array<Handle>* list);
void          EnvFireworksDestroy(EnvFireworks* fw);

// Appends a particle to array k; a flash candidate takes the flash light
// when no other particle holds it.
void EnvFireworksAddParticle(EnvFireworks* fw, uint32_t k, const EnvParticle& p, bool flashCandidate);
// Links a launcher into the list while fewer than 20 live (the new one
// counted), else deletes it.
void EnvFireworksAddLauncher(EnvFireworks* fw, EnvLauncher* launcher);
// Launchers of the three kinds (flash, ring rocket, sphere rocket).
EnvLauncher* EnvFireworksNewLauncher(EnvFireworks* fw, uint32_t kind);
// The opacity of a particle at fraction f of its life.
float EnvFireworksFade(float f, float fadeIn, float hold);

// The show's generator: seeded with a fixed value at start, and by tests.
void EnvFireworksSeed(uint32_t seed);
