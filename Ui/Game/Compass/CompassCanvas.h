// The radar's canvas: what players put on the radar (pings, lines drawn
// with the mouse, the route line, the heroes' flags), the conversions
// between the radar square and the world, and the player's own drawing and
// flag commands to the server through the character client.
//
// Radar points are in frame units: x from the radar rectangle's left edge
// (0), y from its lower edge y0. The disc of radius 0.40625 (fractions of
// the square) covers 4500 world units around the centre.
#pragma once
#include <cstdint>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Engine/Frame/Frame.h"

struct CompassRect {
    float left, y0, right, y1;
    float Width() const { return right - left; }
    float Height() const { return y1 - y0; }
};
struct CompassVec {
    float x, y;
};

constexpr float    COMPASS_DISC_RADIUS = 0.40625f;      // fractions of the square
constexpr float    COMPASS_RANGE = 4500.0f;             // world units the disc covers
constexpr float    COMPASS_SIDE_WORLD = 11076.923f;     // world units across the square
constexpr float    COMPASS_DRAW_RADIUS = 0.375f;        // strokes and pings stay inside this circle
constexpr float    COMPASS_DISC_RADIUS_SQ = 0.1650390625f;
constexpr float    COMPASS_MAP_UNIT = 96.0f;            // world units per map unit
constexpr int32_t  COMPASS_MAP_UNIT_LIMIT = 2097151;    // map units the server takes, either sign
constexpr uint32_t COMPASS_SLOT_ALL = 0, COMPASS_SLOT_NONE = 8, COMPASS_SLOTS = 8;
constexpr uint32_t COMPASS_MAX_PINGS = 8;
constexpr uint32_t COMPASS_COLOR_PING = 0xFFFF0000u, COMPASS_COLOR_STROKE = 0xFFFFFFFFu,
                   COMPASS_COLOR_ROUTE = 0xFFFFFF20u;
// The compass frame's messages the canvas asks: the armed slot (reply the
// slot, 8 none) and whether a slot has a flag (wparam the slot).
constexpr uint32_t COMPASS_MSG_ARMED_SLOT = 76, COMPASS_MSG_SLOT_HAS_FLAG = 77;

// ---------------------------------------------------------------- conversions
// World point p to a radar point around centre c turned by the unit
// orientation d; true when it lies within `limit` (fractions of the square).
bool       CompassCanvasWorldToRadar(const CompassRect& r, CompassVec p, CompassVec c, CompassVec d, float limit,
                                     CompassVec* out);
// The radar point moved onto the circle of radius `limit` around the centre.
CompassVec CompassCanvasClampToCircle(const CompassRect& r, CompassVec radar, float limit);
// A frame point of the radar (y including y0) to the world, around c with d.
CompassVec CompassCanvasRadarToWorldAt(const CompassRect& r, CompassVec framePoint, CompassVec c, CompassVec d);
// As above around the agent the camera follows and the radar's orientation
// (north up with preference flag 92, else the camera's view direction);
// without such an agent around (0, 0) with orientation (1, 0).
CompassVec CompassCanvasRadarToWorld(const CompassRect& r, CompassVec framePoint);
// Rounded to whole map units and held within the range the server takes
// (never wrapped).
void       CompassCanvasWorldToMapUnits(CompassVec p, int32_t* x, int32_t* y);
CompassVec CompassCanvasMapUnitsToWorld(int32_t x, int32_t y);
// The world point held within the map-unit range, for flags sent as floats.
CompassVec CompassCanvasClampWorld(CompassVec p);
// The orientation the radar uses now, the agent the camera follows (the
// agent views' focus agent, else the game camera's agent; 0 without one)
// and that agent's place (false without one).
CompassVec CompassCanvasOrientation();
uint32_t   CompassFollowedAgent();
bool       CompassCanvasFocusCentre(CompassVec* centre);

// ---------------------------------------------------------------- canvas
struct CompassStrokePoint {
    uint32_t stamp;  // ms; 0, or when it becomes visible
    float    age;    // seconds
    float    x, y;   // world
};
struct CompassStroke {
    uint32_t sender;  // 0 own, 0xFFFFFFFF the route line, else the party member's id
    uint32_t id;
    uint32_t colour;
    std::vector<CompassStrokePoint> points;
};
struct CompassPing {
    float    age;
    uint32_t agent;  // 0 for a point ping
    uint32_t colour;
    Handle   icon, wave, sound;
    float    x, y;
    uint32_t kind;   // 1 agent ping, 0 point ping
};
struct CompassFlag {
    bool   set;      // the server holds a flag for the slot
    Handle model;    // its picture (null without the flag art)
    float  x, y;
};

struct CompassCanvas;

CompassCanvas* CompassCanvasCreate(FrameId frame, const CompassRect& rect, Handle flagImages);
void           CompassCanvasDestroy(CompassCanvas* c);
void           CompassCanvasSetRect(CompassCanvas* c, const CompassRect& rect);
void           CompassCanvasAddContent(CompassCanvas* c, FrameId frame);
void           CompassCanvasUpdate(CompassCanvas* c, CompassVec centre, CompassVec orientation);
bool           CompassCanvasHitTest(const CompassCanvas* c, CompassVec framePoint);
// Mode 0 begins a stroke at the point, mode 1 places the armed flag there.
void           CompassCanvasMouse(CompassCanvas* c, CompassVec framePoint, FrameId frame, uint32_t mode);
void           CompassCanvasExtendStroke(CompassCanvas* c, CompassVec framePoint);
void           CompassCanvasEndStroke(CompassCanvas* c, CompassVec framePoint);
// The flag drop on the 3-D view: the point in normalised view coordinates
// (-1..1) cast as a ray against the map.
void           CompassCanvasFlagFromView(CompassCanvas* c, FrameId frame, CompassVec viewPoint);
void           CompassCanvasFlagFromMap(CompassCanvas* c, FrameId frame, CompassVec world);
// Sends the unset point for the slot's flag (slot 8: every flagged slot).
void           CompassCanvasClearFlag(CompassCanvas* c, FrameId frame, uint32_t slot);
void           CompassCanvasSetFlagFromServer(CompassCanvas* c, FrameId frame, uint32_t agent, const float point[2],
                                              uint32_t plane, bool onMarker);
void           CompassCanvasRemoteStroke(CompassCanvas* c, uint32_t sender, uint32_t strokeId, uint32_t count,
                                         const int32_t* mapUnitPairs);
void           CompassCanvasRemotePing(CompassCanvas* c, int32_t mapX, int32_t mapY, uint32_t colour);
void           CompassCanvasPingAgent(CompassCanvas* c, uint32_t agent, uint32_t colour);
void           CompassCanvasPingPoint(CompassCanvas* c, CompassVec world, uint32_t colour);
void           CompassCanvasRouteLine(CompassCanvas* c, uint32_t count, const CompassVec* world);
// Sends the flag of the slot (0 all heroes, 1..7 one hero) at the point.
void           CompassSendFlag(uint32_t slot, float x, float y, uint32_t plane);

// Inspection for the radar's own parts and tests.
const std::vector<CompassStroke>& CompassCanvasStrokes(const CompassCanvas* c);
const std::vector<CompassPing>&   CompassCanvasPings(const CompassCanvas* c);
const CompassFlag&                CompassCanvasFlag(const CompassCanvas* c, uint32_t slot);
uint32_t                          CompassCanvasPendingPoints(const CompassCanvas* c);
// The ribbon mesh of the last update: its vertices (x, y, z, colour, u, v)
// and index count.
struct CompassRibbonVertex {
    float    x, y, z;
    uint32_t colour;
    float    u, v;
};
static_assert(sizeof(CompassRibbonVertex) == 24, "vertex format 265");
const std::vector<CompassRibbonVertex>& CompassCanvasRibbon(const CompassCanvas* c, uint32_t* indexCount);
