// The map window's camera: a centre in map units that springs to its
// target, clamped to the bounds at the current scale (pixels per map unit),
// and the conversions between the frame's view space (-1..1, y up), map
// units and game units of the current map. The registry window zooms (the
// zoom lives in the game UI context, 1.0 to 3.5); the world map screen's
// inset does not and always shows the current map's middle. UI thread only.
#pragma once
#include <cstdint>

#include "Ui/Map/GmMapView.h"

// A critically damped spring of period T per axis.
struct MapSpring {
    float period = 1.0f;
    float current[2] = {0, 0};
    float target[2] = {0, 0};
    float velocity[2] = {0, 0};
};
void MapSpringStep(MapSpring* spring, float dt);

struct CMapView {
    GmMapPoint mapCentre{0, 0};
    float      viewport[2] = {0, 0};  // frame width and height in pixels
    MapSpring  spring;
    int32_t    bounds[4] = {0, 0, 0, 0};   // left, top, right, bottom
    int32_t    worldRow = 0;
    int32_t    mapRect[4] = {0, 0, 0, 0};
    bool       zoomable = true;            // false: the inset of the world map screen
    GmMapPoint lastPlayer{0, 0};
};

// Builds the view for the current map: `showMapAlone` (every marker shown,
// observer mode) bounds it to the map's own extents; otherwise to the world
// row, or to the map's rectangle when that lies outside the row.
void       GmMapViewInit(CMapView* view, bool zoomable, bool showMapAlone);
float      GmMapViewGetScale(const CMapView* view);
// Stores the zoom clamped to 1.0..3.5 (anything else, NaN too, becomes the
// nearest end or 1.0) and re-centres on the target at once.
void       GmMapSetZoom(CMapView* view, float zoom);
GmMapPoint GmMapViewClamp(const CMapView* view, GmMapPoint p);
void       GmMapViewSetCenter(CMapView* view, GmMapPoint p, bool immediate);
void       GmMapViewSetSize(CMapView* view, float width, float height);
bool       GmMapViewIsInside(const CMapView* view, GmMapPoint p, float margin);
GmMapPoint GmMapScreenToMap(const CMapView* view, float nx, float ny);
// Map units of the current map's rectangle back to its game units.
void       GmMapMapToGame(const CMapView* view, const float extents[4], GmMapPoint p, float* gx, float* gy);
