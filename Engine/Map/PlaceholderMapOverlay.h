// Placeholder for the map's ground overlays (textured decals laid on the
// ground) until the map builds them: an overlay here is a record that keeps
// what its users gave it (radius, layers, colour, placement and the layer
// parameters) so that callers and their tests see the same calls the real
// overlays get. Nothing is drawn.
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"

struct PathPoint;
struct HandleRecord;
using HMapOverlay = HandleRecord*;    // type name "HMapOverlay", access key 'ovrl'
using HGrTexture = HandleRecord*;

struct MapOverlayLayerParam {
    uint32_t layer, parameter;  // parameter 0 to 6
    float    value;
};

// A disc overlay of the radius (at least 1) with `layers` texture layers;
// `flags` may be null (all 0). Closed with HandleClose.
HMapOverlay MapOverlayCreate(float radius, uint32_t layers, const HGrTexture* textures, const uint32_t* flags);
void        MapOverlayUpdate(HMapOverlay overlay, const PathPoint& point, const Vec2& direction);
void        MapOverlaySetColor(HMapOverlay overlay, const uint8_t colour[4]);
void        MapOverlaySetLayerParams(HMapOverlay overlay, uint32_t count, const MapOverlayLayerParam* params);

// What a test reads of an overlay.
struct MapOverlayPlaceholderInfo {
    float    radius = 0;
    uint32_t layers = 0;
    uint32_t flags[4] = {};
    HGrTexture textures[4] = {};
    float    params[4][7] = {};
    uint8_t  colour[4] = {};
    float    x = 0, y = 0;
    uint32_t plane = 0;
    Vec2     direction{0, 0};
};
bool     MapOverlayPlaceholderGet(HMapOverlay overlay, MapOverlayPlaceholderInfo* out);
uint32_t MapOverlayPlaceholderLiveCount();
