// The environment layer of the map object: created from the Environment
// chunk (or the built-in default set when the map has none), driven by the
// map's frame and draw, and read by the facade.
#include "Engine/Map/MapEnv.h"

#include "Base/rtl/AssertAt.h"
#include "Engine/Env/EnvApi.h"
#include "Engine/Env/EnvDataImport.h"
#include "Engine/Map/MapLayers.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Props/SoundLayer.h"

namespace {
const char kSource[] = "Env";

// Corner order is x0, y0, x1, y1.
void Extents(const MapObject* map, float out[4]) {
    out[0] = map->params.x0, out[1] = map->params.y0, out[2] = map->params.x1, out[3] = map->params.y1;
}

MapWater* WaterOf(MapObject* map) { return map->water; }
}  // namespace

// Takes the extents from map->params instead of width and height, which keeps the map's position
// as well as its size. Parameters must therefore be handled earlier in the list.
MAP_LAYER_DEFAULT(EnvDefault) {
    (void)width, (void)height, (void)kind, (void)stage, (void)progress;
    float extents[4];
    Extents(map, extents);
    map->environment = EnvCreateDefault(extents);
}

MAP_LAYER_DESTROY(EnvDestroyLayer) {
    (void)stage;
    EnvDestroy(map->environment);
    map->environment = nullptr;
}

// Terrain and water are read from the map, so their steps must have run already.
MAP_LAYER_IMPORT(EnvImport) {
    (void)name, (void)kind, (void)progress;
    ASSERT_AT(stage == MAP_STAGE_BLOATED, kSource, __LINE__);
    float extents[4];
    Extents(map, extents);
    // With only a dependency list present the payload is null, and the size is forced to 0 to
    // match.
    map->environment = EnvLoad(extents, payload ? size : 0, payload, deps, map->terrain, WaterOf(map));
    // A null environment makes MapLoadData refuse the whole map.
    return map->environment != nullptr;
}

void EnvUpdate(MapObject* map, float dt, const Vec3& target, const Vec3& direction) {
    // Picks the overload that takes the environment, not this function again; the other forwarders
    // here work the same way.
    EnvUpdate(map->environment, WaterOf(map), dt, target, direction);
}

float EnvGetWaterLevel(MapObject* map) { return EnvGetWaterLevel(map->environment); }

void EnvGetLight(MapObject* map, MapEnvLight* light, Vec3* direction) {
    EnvGetLight(map->environment, light);
    *direction = EnvGetLightDirection(map->environment);
}

float EnvGetFogDistance(MapObject* map) { return EnvGetFogDistance(map->environment); }

uint32_t EnvGetFogColor(MapObject* map) {
    uint8_t c[3];
    EnvGetFogColor(map->environment, c);
    // The first byte lands in the lowest bits and the top byte stays 0: bytes 0x10, 0x20, 0x30
    // give 0x00302010.
    return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16;
}

float EnvGetWindSway(MapObject* map) { return EnvGetWindSway(map->environment); }

bool EnvWantsReflection(MapObject* map, uint32_t* reflectFlags) {
    *reflectFlags = EnvGetWaterFlags(map->environment);
    // The flags are written whatever the answer is.
    return EnvNeedsWaterReflection(map->environment) != 0;
}

void EnvDraw(MapObject* map, uint32_t pass, Array<Handle>* list) {
    (void)pass;
    // Draws from the eye position stored in the map, so lastEye must be current before this call.
    EnvDraw(map->environment, Vec3{map->lastEye[0], map->lastEye[1], map->lastEye[2]}, list);
}

void EnvSelectLightZone(MapObject* map, uint32_t zone) { EnvSelectLightZone(map->environment, zone); }

void EnvSetFogScale(MapObject* map, float scale) {
    (void)map;
    // The scale goes in without an environment, so it is not tied to this map.
    EnvSetFogScale(scale);
}

void EnvGetDefaultLight(MapObject* map, MapEnvLight* light) { EnvGetDefaultLight(map->environment, light); }
uint32_t EnvGetWaterKind(MapObject* map) { return EnvGetWaterKind(map->environment); }

void EnvFade(MapObject* map, uint32_t fromTag, uint32_t toTag, float seconds) {
    EnvFade(map->environment, fromTag, toTag, seconds);
}

void EnvBeginFireworks(MapObject* map, const char16_t* const particles[4], const char16_t* skyTexture,
                       const char16_t* sound, uint32_t scheme) {
    EnvBeginFireworks(map->environment, particles, skyTexture, sound, scheme);
}

void EnvEndFireworks(MapObject* map) { EnvEndFireworks(map->environment); }

// Works on the name pools rather than on one map, hence no map argument.
void MapShutdown() {
    EnvNamePoolShutdown();
    SoundNamePoolShutdown();
}
