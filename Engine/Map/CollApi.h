// The collision layer: polygons drawn by the map's author that block
// movement. Only the path build needs them, so the client parses them during
// the bloat and keeps an empty layer in the loaded map.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Props/Props.h"

constexpr uint32_t kCollSignature = 0xFA9A8550;
constexpr uint32_t kCollVersion = 0;

struct CollShape {
    uint32_t index;
    uint32_t count;
    uint32_t first;  // position in the shared point array
    uint32_t one;
};

struct CollPoint {
    float    x, y;
    uint32_t flags;  // bits 0 and 1 mark the edge starting here as a link
};

struct CollLayer {
    Array<CollShape> shapes{64};
    Array<CollPoint> points{21};
};


struct CollLinkPoint {
    float x, y;
};

CollLayer* CollCreate();
// With `parse` the payload is read (the bloat step); without it the result is
// an empty layer (the map import). None when a parsed payload is malformed.
CollLayer* CollLoad(uint32_t size, const void* payload, bool parse);
void       CollDestroy(CollLayer* layer);
void       CollGatherEdges(const CollLayer* layer, Array<PropOutlinePoint>* outline, Array<CollLinkPoint>* links);
