// Placeholder for the per-frame and switch calls the map object makes into
// the layers that later work builds (see PlaceholderLayers.cpp). Each call
// does the least its caller needs (the empty layers draw nothing, see no
// water and hold no light) and is recorded by name while a test asks, so the
// order of the layers in a frame can be checked. Each layer's own module
// replaces its part of this file.
#pragma once
#include <cstdint>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Map/MapEnv.h"

struct MapObject;



// Terrain.
void TrnTexSetLightConstants(MapObject* map, const MapEnvLight& light, const Vec3& direction);

// Zones (MapZones.cpp).
void ZonesUpdate(MapObject* map, const Vec3& eye, const Vec3& target);
void ZonesDraw(MapObject* map, uint32_t pass, float dt, float windSway, uint32_t frame, Array<Handle>* list);
void ZonesSetOcclusionFade(bool on);
void ZonesSetQuality(uint32_t quality);

// Recording, for tests: bounded, off until started.
void PlaceholderLayersRecordStart();
void PlaceholderLayersRecordStop();
const std::vector<const char*>& PlaceholderLayersCalls();
