// The map object's side of its ambient sound layer: the layer's operations
// in the chunk table (MapLayers.h) and the frame's calls (MapSoundLayer.cpp).
#pragma once
#include "Base/rtl/RtlMath.h"

struct MapObject;

void SoundLayerUpdate(MapObject* map, const Vec3& listener);
void SoundLayerSetChannels(MapObject* map, bool exclusive, bool blended);
