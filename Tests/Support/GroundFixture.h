// A fixture ground for tests of the map's callers: the heights of the
// installed map's terrain set from a function of the sample's world
// position (z grows downward), with the chunk bounds brought up to date.
#pragma once
#include <functional>

#include "Engine/Map/Map.h"
#include "Engine/Terrain/Trn.h"

inline void TestSetGround(const std::function<float(float x, float y)>& height) {
    Terrain* t = MapGetInstalled()->terrain;
    for (uint32_t j = 0; j <= t->height; ++j)
        for (uint32_t i = 0; i <= t->width; ++i)
            *SampleBlockGridAt(&t->map.heights, i, j) = height(t->rect.x0 + 96.0f * float(i), t->rect.y1 - 96.0f * float(j));
    TrnUpdateAllBounds(t);
}
inline void TestSetFlatGround(float z) {
    TestSetGround([z](float, float) { return z; });
}
