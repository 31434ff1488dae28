// The props layer's place in the map: the chunk-table entries, the per-frame
// calls of the map object and the facade's prop services. The facade's
// operations on single props are keyed by prop id and do nothing for an id
// that names no prop.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Props/Props.h"

struct MapObject;
struct PathPoint;

// Per frame (the map object's update and its two passes).
void PropsUpdate(MapObject* map, const Vec3& eye, const Vec3& target, float fogDistance);
void PropsDraw(MapObject* map, uint32_t pass, float dt, uint32_t frame, Array<Handle>* list, Array<Handle>* second);
// The installed map's props fade (off during cinematics).
void PropsSetOcclusionFade(bool on);
// Steps the map's props debug view until it shows `view` (0..6).
void PropsSetDebugView(MapObject* map, uint32_t view);
// The altitude of the prop surface (part `part`, 0-based) at (x, y), the
// point's z being the terrain's altitude; false when the prop has no model.
bool PropsQueryAltitude(MapObject* map, int32_t prop, int32_t part, const Vec3& point, float radius, float* result);

// Facade.
// Every prop, bounds first and then model: the last that reports a hit, the
// fraction the nearest model hit along a -> b.
bool MapPickProp(const Vec3& a, const Vec3& b, float* fraction, int32_t* prop);
// From the origin along the unit direction, up to 25000 units: the props,
// then the terrain. On a hit the point and the plane (the path map of the
// prop surface hit, 0 for the terrain).
bool MapRayCast(const Vec3& origin, const Vec3& direction, Vec3* hit, uint32_t* plane);
// The surface code of a path point: from the prop model's file flags on a
// prop plane (0x100: 28, 0x10: 40, 0x80: 12), from the terrain's surface
// bits at the nearest sample on the ground (masked with 0x3C, 4 for none).
uint32_t MapGetSurfaceType(const PathPoint& point);
// For tests of the ground's users: every point answers this surface code
// (a negative code ends it).
void     MapSetSurfaceTypeForTest(int32_t code);
// The model file name of a prop (index below the count).
const char16_t* MapGetPropName(uint32_t index);
uint32_t MapGetPropCount();
void MapSetPropPathEnabled(uint32_t id, int32_t subMap, bool enable);
int  MapPropResetTexture(uint32_t id, uint32_t slot);
void MapPropPlaySequence(uint32_t id, uint32_t sequence, uint32_t flags);
void MapPropSetColorAdjust(uint32_t id, const uint32_t values[5]);
void MapPropSetTextureProc(uint32_t id, uint32_t context, PropTextureProcFn procedure);
