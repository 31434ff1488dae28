// The ambient sound layer of the map object: made from the Sound chunk (or
// empty when the map has none), run at the start of every frame with the
// camera's target, and muted to its blended channel for a cinematic.
#include "Engine/Map/MapSoundLayer.h"

#include "Base/rtl/AssertAt.h"
#include "Engine/Map/MapLayers.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Props/SoundLayer.h"

MAP_LAYER_DEFAULT(SoundLayerDefault) {
    (void)width, (void)height, (void)kind, (void)stage, (void)progress;
    map->sound = SoundCreateEmpty();
}

MAP_LAYER_DESTROY(SoundLayerDestroy) {
    (void)stage;
    SoundDestroy(map->sound);
    map->sound = nullptr;
}

MAP_LAYER_IMPORT(SoundLayerImport) {
    (void)name, (void)kind, (void)progress;
    ASSERT_AT(stage == MAP_STAGE_BLOATED, "Sound", __LINE__);
    map->sound = SoundImport(payload ? size : 0, payload, deps);
    return map->sound != nullptr;
}

void SoundLayerUpdate(MapObject* map, const Vec3& listener) {
    if (map->sound) SoundUpdate(map->sound, listener);
}

void SoundLayerSetChannels(MapObject* map, bool exclusive, bool blended) {
    if (map->sound) SoundSetChannels(map->sound, exclusive, blended);
}
