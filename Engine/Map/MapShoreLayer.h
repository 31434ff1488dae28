// The map object's side of its shore: the layer's operations in the chunk
// table (MapLayers.h) and the calls the frame and the draw make into it
// (MapShoreLayer.cpp).
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Map/MapEnv.h"

struct MapObject;

void ShoreUpdate(MapObject* map, const Vec3& eye, float dt, float waterHeight);
void ShoreSetLight(MapObject* map, const MapEnvLight& light, const Vec3& direction);
void ShoreAppendModels(MapObject* map, Array<Handle>* list);
