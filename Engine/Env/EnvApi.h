// The environment of a map: how the world looks around the camera. A map
// holds a default parameter set and any number of areas (circles or
// polygons), each with its own set. Every frame the areas around the look-at
// point are weighed by how deep the point lies inside them and their sets
// are blended with the default one into fog, haze, post-processing, light,
// sky, water and wind values that go to the graphics engine, the models, the
// sky, the cloud layers, the lights and the water. Tagged sets can be
// replaced at run time (EnvFade); a fireworks show puts night values into the
// default set while it runs.
//
// Colours are bytes in the order blue, green, red (the memory order of an
// ARGB word). Interactive thread only; the name pool, the fog scale and the
// wind clock are process-wide and unguarded.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Env/EnvCloud.h"
#include "Engine/Env/EnvFireworks.h"
#include "Engine/Env/EnvLight.h"
#include "Engine/Env/EnvSky.h"
#include "Engine/Env/MapWater.h"
#include "Engine/Services/Partition.h"

struct Terrain;
struct EnvTag;

// Bits of EnvSet::present: the groups a set overrides (bit 4 belongs to no group).
enum : uint32_t {
    ENV_GROUP_CLOUD = 1u << 0,
    ENV_GROUP_POST  = 1u << 1,
    ENV_GROUP_FOG   = 1u << 2,
    ENV_GROUP_LIGHT = 1u << 3,
    ENV_GROUP_EXTRA = 1u << 5,
    ENV_GROUP_SKY   = 1u << 6,
    ENV_GROUP_WATER = 1u << 7,
    ENV_GROUP_WIND  = 1u << 8,
};

// One parameter set. Names point into the name pool (one reference each) or are null.
struct EnvSet {
    // area
    float    centreX, centreY;
    float    innerRadiusSq;  // polygons: the square of the fade band width
    float    outerRadiusSq;  // polygons: the largest squared corner distance from the centre
    uint32_t present;
    // cloud
    float    cloudOpacity, cloudFadeBand, cloudAltitude, cloudTiling, cloudScroll;
    const char16_t* cloudTexture;
    // post
    float    bloomBase, tintSaturation, tintAmount;
    uint8_t  tintColour[3];
    // fog
    uint8_t  fogColour[3];
    float    fogStart, fogEnd, hazeStart, hazeEnd;
    // light
    uint8_t  ambientColour[3];
    float    ambientIntensity;
    uint8_t  diffuseColour[3];
    float    diffuseIntensity;
    float    sunAngle;  // read from the default set only
    // extra
    const char16_t* extraName;
    // sky
    float    cloudDomeSize, hazeOffset, hazeHeight;
    const char16_t* skyTexture1;
    const char16_t* skyTexture2;
    const char16_t* skyTexture3;
    float    cloudScroll1, cloudScroll2, sunSize;
    const char16_t* sunTexture;
    // water
    uint32_t waterKind;     // 0 to 3
    uint32_t reflectFlags;  // bits 0 to 2
    float    waterLevel;
    float    waveHeight, detailScale, bumpScale, detailSpeed, baseScale, baseSpeed, fresnel, specular, glowSize;
    uint32_t absorptionColour, patternColour;  // ARGB words
    const char16_t* waterTexture;
    const char16_t* waterBump;
    // wind
    float    windAzimuth, windElevation, gustiness, windStrength;
};

// Every field from the cloud group to the end of the wind group.
constexpr size_t kEnvSetGroupsBegin = offsetof(EnvSet, cloudOpacity);
constexpr size_t kEnvSetGroupsEnd = sizeof(EnvSet);

struct EnvArea {
    EnvSet         set{};
    int32_t        index = -1;  // position in the areas array; -1 for the default
    PartitionEntry partition;
    EnvTag*        tag = nullptr;
    Array<Vec2>    polygon{8};  // empty for a circle
};

struct EnvTag {
    uint32_t tag;       // key: the first word
    HashLink link;
    int32_t  area;      // -1 the default set
    uint32_t disabled;  // bit 0 of the file's flag byte
};

struct EnvBlendEntry {
    int32_t area;  // -1 the default set
    float   weight;
};
using EnvBlendList = Array<EnvBlendEntry>;
// The sky and the clouds blend their two strongest environments: the list
// sorted by weight (ties keep their order), cut to two, the two weights
// scaled to add up to 1 (EnvSky.cpp).
void EnvBlendKeepStrongest(EnvBlendList* list);

struct Environment {
    EnvCloud      cloud;
    EnvFireworks* fireworks = nullptr;
    EnvLight      light;
    EnvSky        sky;
    EnvSet        currentSet{};
    int32_t       waterNeedsReflection = 0;
    float         appliedFogScale = 1;
    Vec3          windBase{1, 0, 0};
    EnvArea       defaultArea;
    Array<EnvArea*> areas{64};
    EnvSet        savedDefault{};
    Partition     partition;
    Hash          tags;
    bool          bound = false;
};

// ---------------------------------------------------------------- name pool
// One process-wide table of wide strings, keyed case-insensitively, each
// entry reference counted. Intern returns the pooled copy with one more
// reference (null for null); Release drops one (a name that is not pooled is
// a caller error).
const char16_t* EnvNameIntern(const char16_t* name);
void            EnvNameRelease(const char16_t* name);
uint32_t        EnvNamePoolCount();
uint32_t        EnvNameRefCount(const char16_t* name);  // 0 when not pooled
// Frees the pool's table at map-system shutdown; names still held (a live
// environment) are kept and logged.
void            EnvNamePoolShutdown();
// The eight names of a set.
void EnvSetInternNames(EnvSet* set);
void EnvSetReleaseNames(EnvSet* set);

// ---------------------------------------------------------------- object
void         EnvSetBuiltInDefault(EnvSet* set);
// A zeroed, unbound environment with empty sub-objects (the reader fills it).
Environment* EnvAllocate();
// Frees an environment that was never bound (names released, areas, tags).
void         EnvFreeUnbound(Environment* env);
Environment* EnvCreateDefault(const float extents[4]);
void         EnvBind(Environment* env, const float extents[4], Terrain* terrain, MapWater* water);
void         EnvDestroy(Environment* env);
void         EnvUpdate(Environment* env, MapWater* water, float dt, const Vec3& lookAt, const Vec3& viewDirection);
void         EnvDraw(Environment* env, const Vec3& eye, Array<Handle>* list);
void         EnvFade(Environment* env, uint32_t fromTag, uint32_t toTag, float seconds);
void         EnvBeginFireworks(Environment* env, const char16_t* const particles[4], const char16_t* skyTexture,
                               const char16_t* sound, uint32_t scheme);
void         EnvEndFireworks(Environment* env);

// The weight of a point for an area: false when the point lies outside.
bool EnvAreaWeight(const EnvArea* area, float x, float y, float* weight);
// The area a tag is bound to (null when the tag binds the default set).
EnvTag* EnvFindTag(const Environment* env, uint32_t tag);

void  EnvSetFogScale(float scale);
float EnvGetFogScale();
float EnvGetFogDistance(const Environment* env);
void  EnvGetFogColor(const Environment* env, uint8_t colour[3]);
void  EnvGetLight(const Environment* env, EnvLightBlock* light);
void  EnvGetDefaultLight(const Environment* env, EnvLightBlock* light);
Vec3  EnvGetLightDirection(const Environment* env);
float    EnvGetWaterLevel(const Environment* env);
uint32_t EnvGetWaterKind(const Environment* env);
uint32_t EnvGetWaterFlags(const Environment* env);
int32_t  EnvNeedsWaterReflection(const Environment* env);
float    EnvGetWindSway(const Environment* env);
// Selects one of the three light zones for the following model drawing.
HGrLightZone EnvSelectLightZone(Environment* env, uint32_t zone);

// The set of an area index (-1 the default).
const EnvSet* EnvSetOfIndex(const Environment* env, int32_t index);

// Resets the wind clock (tests, and a new process state).
void EnvResetWindClock();
