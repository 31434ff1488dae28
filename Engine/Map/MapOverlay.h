// Map overlays: textured decals laid on the ground of the installed map (a
// disc or a rotated rectangle), cut from the terrain under them or from the
// walkable part of a prop's model when they stand on a prop's path plane.
// Each texture layer may pulse its alpha, pulse its scale or spin, driven by
// the overlay set's clock. Other modules hold overlays through handles of
// type "HMapOverlay" (access key 'ovrl'); the map object keeps them in its
// overlay set and draws them in its scene pass.
//
// Values that come from other modules' effect data (layer parameters,
// rectangles, radii, texture scales) are checked here: an invalid one is
// logged and refused, leaving the overlay as it was.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Path/PathPoint.h"

struct MapObject;

using HMapOverlay = Handle;
constexpr uint32_t kMapOverlayKey = HandleKey("ovrl");

// Layer flags.
enum : uint32_t {
    MAP_OVERLAY_ALPHA_PULSE = 0x1,
    MAP_OVERLAY_ADDITIVE = 0x2,  // blend word 0x99A instead of 0x980
    MAP_OVERLAY_SCALE_PULSE = 0x4,
    MAP_OVERLAY_STAGE_BIT = 0x8,  // passed into the stage word
    MAP_OVERLAY_SPIN = 0x10,
};

// Layer parameters by number.
enum : uint32_t {
    MAP_OVERLAY_ALPHA_AMPLITUDE = 0,
    MAP_OVERLAY_ALPHA_PHASE = 1,
    MAP_OVERLAY_ALPHA_FREQUENCY = 2,
    MAP_OVERLAY_SCALE_AMPLITUDE = 3,
    MAP_OVERLAY_SCALE_PHASE = 4,
    MAP_OVERLAY_SCALE_FREQUENCY = 5,
    MAP_OVERLAY_SPIN_RATE = 6,
    MAP_OVERLAY_PARAMS = 7,
};

struct MapOverlayParam {
    uint32_t layer;
    uint32_t number;  // 0 to 6
    float    value;
};

// A disc of the radius (1 when the radius does not exceed 1). `flags` may be
// null (every layer 0). One to 16 layers, each with a texture.
HMapOverlay MapOverlayCreate(float radius, uint32_t layerCount, const Handle* textures, const uint32_t* flags);
// A rectangle about the position; x1 is raised to at least x0 + 1 and y1 to
// at least y0 + 1.
HMapOverlay MapOverlayCreateRect(float x0, float y0, float x1, float y1, uint32_t layerCount, const Handle* textures,
                                 const uint32_t* flags);
// Moves and turns the overlay ((c, s) turns the rectangle and the texture);
// nothing changes when position and direction are those stored.
void   MapOverlayUpdate(HMapOverlay overlay, const PathPoint& position, const Vec2& direction);
void   MapOverlaySetRadius(HMapOverlay overlay, float radius);
void   MapOverlaySetRect(HMapOverlay overlay, float x0, float y0, float x1, float y1);
// The texture repeats 1 / v times across the overlay; v at most 1.
void   MapOverlaySetTextureScale(HMapOverlay overlay, float v);
// Colour word 0xAARRGGBB (bytes blue, green, red, alpha in memory).
void   MapOverlaySetColor(HMapOverlay overlay, uint32_t colour);
void   MapOverlaySetAlpha(HMapOverlay overlay, uint8_t alpha);
void   MapOverlaySetLayerTexture(HMapOverlay overlay, uint32_t layer, Handle texture);
// A new reference to the layer's texture (the caller closes it).
Handle MapOverlayGetLayerTexture(HMapOverlay overlay, uint32_t layer);
// Stores each value into its layer's parameter, then checks the layers:
// alpha-pulse layers need an amplitude in (0, 1], a frequency of at least 0
// and the same amplitude, phase and frequency as each other; scale-pulse
// layers an amplitude in (0, 1] and a frequency of at least 0.
void   MapOverlaySetLayerParams(HMapOverlay overlay, uint32_t count, const MapOverlayParam* params);
void   MapOverlayHide(HMapOverlay overlay);
void   MapOverlayShow(HMapOverlay overlay);

// ---------------------------------------------------------------- the map's side
// The scene pass: advances the set's clock, rebuilds the geometry of the
// overlays marked for it (all of them after a camera move), animates their
// layers and appends their models to the list.
void MapOverlaysDraw(MapObject* map, float dt, Array<Handle>* list);
// The camera changed since the last draw: every visible overlay is rebuilt
// at the next one.
void MapOverlaysSetCameraMoved(MapObject* map);
// The map goes: every overlay still in its set releases its graphics and
// leaves the set. The overlays live on, empty, until their handles close.
void MapOverlaysDestroySet(MapObject* map);

// ---------------------------------------------------------------- records
enum : uint32_t {
    MAP_OVERLAY_ROUND = 0x1,
    MAP_OVERLAY_REBUILD = 0x2,
    MAP_OVERLAY_HIDDEN = 0x4,
};

struct MapOverlayLayer {
    Handle   texture;  // owned reference
    uint32_t flags;
    float    params[MAP_OVERLAY_PARAMS];
};

struct MapOverlaySet;

class MapOverlay : public HandleObject {
public:
    ~MapOverlay() override;

    uint32_t               geometryKey = 0;  // the geometry builders' word
    uint32_t               colour = 0xFFFFFFFFu;
    float                  direction[2] = {};  // (c, s)
    uint32_t               flags = 0;
    Handle                 geometry = nullptr;
    Array<MapOverlayLayer> layers{4};
    Handle                 material = nullptr;
    Handle                 model = nullptr;
    PathPoint              position{};
    float                  radius = 1;
    float                  rect[4] = {};  // x0, y0, x1, y1 about the position
    float                  scale[2] = {};
    float                  repeat = 1;
    MapOverlaySet*         set = nullptr;  // none once the map is gone
    uint32_t               builds = 0;     // geometry rebuilds (for checks)
    MapOverlay*            prev = nullptr;
    MapOverlay*            next = nullptr;
};

struct MapOverlaySet {
    double      clock = 0;
    MapOverlay* first = nullptr;
    bool        cameraMoved = false;
    MapObject*  map = nullptr;
};

// The overlay behind a handle (a fatal assertion for another key).
MapOverlay* MapOverlayFromHandle(HMapOverlay overlay);
