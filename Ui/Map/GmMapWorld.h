// The world map screen: one world row full-screen (the game view's child
// 133) through a tiled view with the explored shading, frontier bands and
// the active quest's marker. The player pans by dragging; on rows larger
// than 2048 map units a press held for 0.2 s zooms out to an overview of
// the whole row and a click there zooms back in on the clicked point. A
// travel request asks the game to move the party to a map and closes the
// screen half a second later. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Ui/Map/GmMapView.h"
#include "Ui/Map/GmMapWindowView.h"

// The screen's camera: a centre springing to its target, the frame's size
// and the blend between the overview (0: the whole row fits) and the
// zoomed-in view (1: a map unit a pixel).
struct MapZoomView {
    MapSpring spring;
    float     frame[2] = {1, 1};
    float     blend = 1;
    float     rect[4] = {0, 0, 0, 0};  // left, top, right, bottom
    bool      valid = false;
    int32_t   rowSize[2] = {0, 0};
    int32_t   bounds[4] = {0, 0, 0, 0};
};

void       MapZoomViewInit(MapZoomView* z, uint32_t row);
// The visible rectangle {left, top, right, bottom} in map units.
const float* MapZoomViewRect(MapZoomView* z);
// A centre the zoomed-in view may take: inside the bounds by half the frame,
// or the bounds' middle on an axis the frame is wider than.
GmMapPoint MapZoomViewClamp(const MapZoomView* z, GmMapPoint target);
void       MapZoomViewSetCenter(MapZoomView* z, GmMapPoint target, bool immediate);
void       MapZoomViewSetSize(MapZoomView* z, float width, float height);
void       MapZoomViewSetBlend(MapZoomView* z, float blend);
// Pixels (y upwards from the frame's bottom) and map units over a visible
// rectangle and frame size.
GmMapPoint GmMapWorldPixelToMap(const float rect[4], const float frame[2], float px, float py);
GmMapPoint GmMapWorldMapToPixel(const float rect[4], const float frame[2], GmMapPoint m);

enum : int32_t {
    GM_MAP_WORLD_PANNING = 0,
    GM_MAP_WORLD_ZOOMED_IN = 2,
    GM_MAP_WORLD_OVERVIEW = 3,
    GM_MAP_WORLD_ZOOMING_IN = 4,
    GM_MAP_WORLD_ZOOMING_OUT = 5,
    GM_MAP_WORLD_INITIAL = 6,
};

enum : uint32_t {
    GM_MAP_WORLD_CHILD_CLOSE = 0,
    GM_MAP_WORLD_CHILD_ARROW = 4,
    GM_MAP_WORLD_CHILD_CAPTION = 7,
    GM_MAP_WORLD_CAPTION_TEXT = 688,           // %str1%: the current map's name
    GM_MAP_WORLD_CAPTION_OBSERVER_TEXT = 689,  // observers, or a map without a name
    GM_MAP_WORLD_ARROW_FILE = 23867,
    GM_MAP_WORLD_CLOSE_TEXT = 40,
    GM_MAP_WORLD_NOTIFY_CLOSE = 6,
    GM_MAP_WORLD_TRAVEL = 0x10000179,      // {map id, region, language, district number}
    GM_MAP_WORLD_HALL_TRAVEL = 0x10000176,  // {map id}
    GM_MAP_WORLD_CURSOR_ZOOM_OUT = 52795,  // a large row zoomed in: hold to zoom out
    GM_MAP_WORLD_CURSOR_ZOOM_IN = 52793,   // the overview: click to zoom in
    GM_MAP_WORLD_CURSOR_PAN = 89821,
};

struct CMapWorld {
    FrameId      frame = 0;
    int32_t      row = 0;
    bool         largeRow = false;
    float        pressPoint[2];
    MapZoomView  zoom;
    float        lastPoint[2];
    CMapTileView tiles;
    bool         outsideRow = false;
    int32_t      state = GM_MAP_WORLD_INITIAL;
    float        progress = 1;
    int32_t      mapRect[4] = {0, 0, 0, 0};
    int32_t      phase = 3;
    bool         timerArmed = false;  // the hold-to-zoom-out timer runs
};

// The arrow picture's texture rows for a look direction (x, y) of length 1:
// turned about the picture's centre so that its up points along the look.
void       GmMapWorldArrowRows(float x, float y, float rows[3][4]);
// Where the arrow child stands: the player's point in pixels less half the
// arrow; false (and the arrow disabled) while the map rectangle is empty.
bool       GmMapWorldArrowPlace(CMapWorld* world, FramePoint* at);

uint32_t   GmMapWorldProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// What the procedure does with a message for a live screen: 1 when it ends
// there.
uint32_t   GmMapWorldHandle(CMapWorld* world, uint32_t msg, uintptr_t wparam, uintptr_t lparam);
CMapWorld* GmMapWorldGet(FrameId frame);
// Asks the game to take the party to a map (a part of a map goes by its
// parent; a hidden map is refused) and closes the screen half a second
// later. False when nothing was asked.
bool       GmMapWorldTravel(CMapWorld* world, uint32_t map, uint32_t region, uint32_t language, uint32_t district);
// The player's point on the row: the current map's location point when it
// lies outside the row, else the focus agent's position, the last one
// while the agent has no valid view; (0, 0) in observer mode.
GmMapPoint GmMapWorldPlayerPoint(const CMapWorld* world);
