// The zones layer: polygons on the map that grow ground cover. The client
// never stores the placed models; it places them afresh, cell by cell, from
// each zone's seed, in single precision and a fixed order, so every machine
// shows the same ground cover. Used only on the frame thread.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

struct ZnZones;
struct Terrain;
struct ZnCollectRecord;

// The global quality (1 by default; 0 stores 1). A layer copies it when it is
// created.
void     ZnSetQuality(uint32_t q);
uint32_t ZnGetQuality();

// rect = {x0, y0, x1, y1} of the map.
ZnZones* ZnCreate(const float rect[4], uint32_t mapFlags);
// A layer read from a stored Zones payload, or null (logged) when the payload
// is refused. `deps` is the chunk's dependency names: terminated names ended
// by an empty one; the definitions take their model names from it in order.
ZnZones* ZnImport(const float rect[4], uint32_t mapFlags, uint32_t size, const void* payload, const char16_t* deps);
// Expands a raw payload into the stored form at the end of `out`.
bool ZnBloat(const float rect[4], uint32_t mapFlags, uint32_t size, const void* payload, Array<uint8_t>* out);
void ZnDestroy(ZnZones* zones);

void ZnSetTerrain(ZnZones* zones, const Terrain* terrain);
void ZnSetEnvironment(ZnZones* zones, const void* environment);
void ZnUpdate(ZnZones* zones, const Vec3& view, const Vec3& target);
// pass 0 the view, 1 the water reflection.
void ZnDraw(ZnZones* zones, uint32_t pass, float dt, float rate, uint32_t frame, Array<Handle>* list);
void ZnSetOcclusionFade(ZnZones* zones, bool on);
// Places the ground cover of the whole map at levels firstLevel..4 without
// creating models and appends one record per placed model.
void ZnCollect(ZnZones* zones, uint32_t firstLevel, bool scaledRadiusOnly, Array<ZnCollectRecord>* out);

// The map's visibility bit tables: plane 0 drawing, 1 the water reflection;
// the table of index `level` holds 400 >> level rows of 400 >> level bits in
// whole 32-bit words. Without them nothing is drawn.
using ZnVisTableFn = const uint32_t* (*)(uint32_t plane, uint32_t level);
void ZnSetVisibility(ZnZones* zones, ZnVisTableFn fn);

// The light-map texture of the terrain chunk holding sample (i, j) (columns
// from the map's left edge, rows from its top), a new handle or null.
using ZnLightTextureFn = HandleRecord* (*)(int32_t i, int32_t j);
void ZnSetLightTexture(ZnZones* zones, ZnLightTextureFn fn);
