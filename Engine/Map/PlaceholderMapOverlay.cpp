/*
 * Keeps each overlay as a handle-owned record that the setters write into and a test reads back as
 * a whole. Every call after creation resolves its handle through one keyed lookup and does nothing
 * when that yields no record. A shared counter follows the records' construction and destruction.
 */
#include "Engine/Map/PlaceholderMapOverlay.h"

#include <algorithm>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Engine/Path/PathPoint.h"

namespace {
uint32_t g_live = 0;
struct Overlay : HandleObject {
    MapOverlayPlaceholderInfo info;
    Overlay() { ++g_live; }
    ~Overlay() override { --g_live; }
};
constexpr uint32_t kKey = HandleKey("ovrl");
Overlay* Get(HMapOverlay h) { return h ? HandleGetAs<Overlay>(h, kKey) : nullptr; }
}  // namespace

HMapOverlay MapOverlayCreate(float radius, uint32_t layers, const HGrTexture* textures, const uint32_t* flags) {
    // The record has four texture and flag slots, so the layer count must fit them before the loop
    // below fills them.
    ASSERT(layers >= 1 && layers <= 4);
    Overlay* o = new Overlay;
    // A radius of 0.25 is stored as 1, while 3 stays 3.
    o->info.radius = std::max(radius, 1.0f);
    o->info.layers = layers;
    for (uint32_t i = 0; i < layers; ++i) {
        o->info.textures[i] = textures ? textures[i] : nullptr;
        o->info.flags[i] = flags ? flags[i] : 0;
    }
    return HandleCreate(o, "HMapOverlay", kKey);
}

void MapOverlayUpdate(HMapOverlay h, const PathPoint& p, const Vec2& d) {
    if (Overlay* o = Get(h)) {
        o->info.x = p.x;
        o->info.y = p.y;
        o->info.plane = p.plane;
        o->info.direction = d;
    }
}

void MapOverlaySetColor(HMapOverlay h, const uint8_t c[4]) {
    if (Overlay* o = Get(h)) std::memcpy(o->info.colour, c, 4);
}

void MapOverlaySetLayerParams(HMapOverlay h, uint32_t count, const MapOverlayLayerParam* params) {
    Overlay* o = Get(h);
    if (!o) return;
    for (uint32_t i = 0; i < count; ++i) {
        // Both values index the 4 by 7 parameter table, so they are checked before the write. With
        // two layers, layer 1 and parameter 6 is the last entry accepted; entries not named in the
        // list keep their earlier values.
        ASSERT(params[i].layer < o->info.layers && params[i].parameter <= 6);
        o->info.params[params[i].layer][params[i].parameter] = params[i].value;
    }
}

bool MapOverlayPlaceholderGet(HMapOverlay h, MapOverlayPlaceholderInfo* out) {
    Overlay* o = Get(h);
    if (!o) return false;
    *out = o->info;
    return true;
}
uint32_t MapOverlayPlaceholderLiveCount() { return g_live; }
