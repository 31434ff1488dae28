// One ground-cover model placed by the zones layer's collect walk: what path
// and sight building learn of the models standing on the map. The zones
// layer fills an array of these; the obstacle grid keeps the circles of the
// records whose radius is not 0.
#pragma once
#include <cstdint>

struct ZnCollectRecord {
    const char16_t* name;  // the model's file name, owned by the zone definition
    float position[3];
    float forward[3];
    float up[3];
    float radius;  // the model's collision radius x scale
    float scale;
};
