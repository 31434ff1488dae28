// The per-frame and switch calls the map object makes into the zones layer
// (MapZones.cpp).
#pragma once
#include <cstdint>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Map/MapEnv.h"

struct MapObject;

// Zones (MapZones.cpp).
void ZonesUpdate(MapObject* map, const Vec3& eye, const Vec3& target);
void ZonesDraw(MapObject* map, uint32_t pass, float dt, float windSway, uint32_t frame, Array<Handle>* list);
void ZonesSetOcclusionFade(bool on);
void ZonesSetQuality(uint32_t quality);
