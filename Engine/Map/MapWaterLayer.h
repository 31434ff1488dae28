// The map object's side of its water: the layer's operations in the chunk
// table (MapLayers.h) and the calls the frame, the draw and the facade make
// into it (MapWaterLayer.cpp).
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"

struct MapObject;

float WaterGetHeight(MapObject* map);
void  WaterAppendModel(MapObject* map, Array<Handle>* list);
void  WaterRenderReflection(MapObject* map, Array<Handle>* list);
