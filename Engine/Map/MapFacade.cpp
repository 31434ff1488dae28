// Facade services of the installed map that forward to its layers.
#include "Base/rtl/AssertAt.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapWaterLayer.h"
#include "Engine/Map/MapZonesLayer.h"
#include "Engine/Terrain/Trn.h"

namespace {

const char kSource[] = "Map";

// Most services here go through this and so need an installed map. The two terrain setters at the
// end look the map up themselves and do nothing when there is none.
MapObject* Installed() {
    MapObject* map = MapGetInstalled();
    ASSERT_AT(map, kSource, __LINE__);
    return map;
}

}  // namespace

// Mode 0 reads the environment's light and discards the direction that comes with it. Mode 1 reads
// the default light, and a higher mode asserts.
void MapGetEnvLight(uint32_t mode, MapEnvLight* light) {
    ASSERT_AT(light, kSource, __LINE__);
    MapObject* map = Installed();
    if (mode == 0) {
        Vec3 direction;
        EnvGetLight(map, light, &direction);
        return;
    }
    ASSERT_AT(mode == 1, kSource, __LINE__);
    EnvGetDefaultLight(map, light);
}

uint32_t MapGetWaterKind() { return EnvGetWaterKind(Installed()); }
float MapGetWaterHeight() { return WaterGetHeight(Installed()); }
// The tags and seconds go to EnvFade unchanged; nothing is clamped on the way.
void MapEnvFade(uint32_t fromTag, uint32_t toTag, float seconds) { EnvFade(Installed(), fromTag, toTag, seconds); }
void MapEnvBeginFireworks(const char16_t* const particles[4], const char16_t* skyTexture, const char16_t* sound,
                          uint32_t scheme) {
    EnvBeginFireworks(Installed(), particles, skyTexture, sound, scheme);
}
void MapEnvEndFireworks() { EnvEndFireworks(Installed()); }
void MapEnvSelectLightZone(uint32_t zone) { EnvSelectLightZone(Installed(), zone); }
// A missing map or a map without terrain is accepted: the request is dropped and not remembered
// for a map installed later.
void MapSetTerrainUpdateEnabled(bool enabled) {
    MapObject* map = MapGetInstalled();
    if (map && map->terrain) TrnUpdateSetEnabled(map->terrain, enabled);
}
void MapSetTerrainUpdateMode(uint32_t mode) {
    MapObject* map = MapGetInstalled();
    if (map && map->terrain) TrnUpdateSetMode(map->terrain, mode);
}
