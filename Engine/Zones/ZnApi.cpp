// The zones layer's operations, as the map object and its chunk table call
// them. Frame thread only.
#include <new>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"
#include "Engine/Zones/ZnInternal.h"

namespace {
const char kSource[] = "ZnApi";
uint32_t gQuality = 1;
}  // namespace

// Zero is stored as 1, so the getter never returns 0. ZnZonesNew passes the value on when it sets
// up a definition table; changing it here does not touch zones that already exist.
void ZnSetQuality(uint32_t q) { gQuality = q ? q : 1; }
uint32_t ZnGetQuality() { return gQuality; }

// The object is built by placement new in MemAlloc memory, so it must be released through
// ZnZonesFree, never with delete. ZnCreate passes build as true.
ZnZones* ZnZonesNew(const float rect[4], uint32_t mapFlags, bool build) {
    auto* zn = new (MemAlloc(sizeof(ZnZones), 0, kSource, __LINE__)) ZnZones();
    ZnDefTableInit(&zn->defs, gQuality);
    ZnGridInit(zn, rect, mapFlags, build);
    ZnZoneSetInit(&zn->set, rect, build);
    return zn;
}

// The zone set goes first because clearing it takes the definition table, which must still be
// alive then. The destructor is called by hand since MemFree only returns the memory.
void ZnZonesFree(ZnZones* zn) {
    ZnZoneSetClear(&zn->set, &zn->defs);
    ZnGridDestroy(zn);
    ZnModelTablesDestroy(&zn->models);
    ZnDefTableDestroy(&zn->defs);
    zn->~ZnZones();
    MemFree(zn);
}

ZnZones* ZnCreate(const float rect[4], uint32_t mapFlags) { return ZnZonesNew(rect, mapFlags, true); }

// A null payload is accepted only with size 0.
ZnZones* ZnImport(const float rect[4], uint32_t mapFlags, uint32_t size, const void* payload, const char16_t* deps) {
    ASSERT_AT(!size || payload, kSource, __LINE__);
    return ZnDataRead(rect, mapFlags, size, payload, deps);
}

bool ZnBloat(const float rect[4], uint32_t mapFlags, uint32_t size, const void* payload, Array<uint8_t>* out) {
    ASSERT_AT((!size || payload) && out, kSource, __LINE__);
    return ZnDataExpand(rect, mapFlags, size, payload, out);
}

void ZnDestroy(ZnZones* zones) {
    ASSERT_AT(zones, kSource, __LINE__);
    ZnZonesFree(zones);
}

void ZnSetTerrain(ZnZones* zones, const Terrain* terrain) { zones->set.terrain = terrain; }
void ZnSetEnvironment(ZnZones* zones, const void* environment) { zones->set.environment = environment; }

void ZnUpdate(ZnZones* zones, const Vec3& view, const Vec3& target) {
    ASSERT_AT(zones, kSource, __LINE__);
    ZnGridUpdate(zones, view, target);
}

void ZnDraw(ZnZones* zones, uint32_t pass, float dt, float rate, uint32_t frame, Array<Handle>* list) {
    ASSERT_AT(zones && list, kSource, __LINE__);
    ZnGridDraw(zones, pass, dt, rate, frame, list);
}

void ZnSetLightTexture(ZnZones* zones, ZnLightTextureFn fn) { zones->grid.lightTexture = fn; }

// The grid keeps the inverse: on = true stores false in occlusionFadeOff, so a zeroed flag means
// the fade is on.
void ZnSetOcclusionFade(ZnZones* zones, bool on) { zones->grid.occlusionFadeOff = !on; }

// firstLevel must lie in 1 to 4; 0 and 5 both trip the assert.
void ZnCollect(ZnZones* zones, uint32_t firstLevel, bool scaledRadiusOnly, Array<ZnCollectRecord>* out) {
    ASSERT_AT(zones && out && firstLevel >= 1 && firstLevel <= 4, kSource, __LINE__);
    ZnGridCollect(zones, firstLevel, scaledRadiusOnly, out);
}
