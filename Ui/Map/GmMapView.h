// The world map's tiled view of one continent: the base picture, detail
// tiles streamed around the visible rectangle, the explored-shaded
// overview when zoomed out, decorative clouds, haze and grain, the dark
// border, the player's trail on the current map and the quest markers. The
// world map screen and the map window's tile layer each own one; they set
// the rectangles, zoom blend and opacity and call it every frame. Map units:
// 96 game units, origin at the continent's upper-left corner, y downwards;
// models sit at (x, -y). UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Ui/Map/GmMapFrontier.h"
#include "Ui/Map/GmMapLayers.h"
#include "Ui/Map/GmMapTileCache.h"

using HGrDynaset = Handle;

// An unset world map point: both coordinates +infinity.
struct GmMapPoint {
    float x, y;
};
GmMapPoint GmMapUnsetPoint();
bool       GmMapPointIsSet(const GmMapPoint& p);

struct GmMapMarker {
    GmMapPoint position;
    float      angle = 0;
    HGrModel   model = nullptr;
};

struct CMapTileView {
    uint32_t      baseColumns = 0, baseRows = 0;
    uint32_t      overviewColumns = 0, overviewRows = 0;
    uint32_t      overviewTexels = 0;  // S
    uint32_t      detailColumns = 0, detailRows = 0;
    CMapTileCache cache;
    HGrModel      cloud = nullptr, haze = nullptr, grain = nullptr;
    uint32_t      decorated = 0;
    uint32_t      firstRequest = 1;
    HGrModel      border = nullptr;
    GmMapPlaneRect borderOuter{};
    MapFrontierHolder     frontierHolder;
    std::vector<HGrModel> frontier;  // the frontier lines' models
    uint32_t      visibleColumns = 0, visibleRows = 0;
    HGrDynaset    trailSet = nullptr;
    uint32_t      trailShown = 0;
    HGrModel      trail = nullptr;
    uint32_t      trailCell[2] = {~0u, ~0u};
    HGrModel      base = nullptr;
    GmMapPoint    player{0, 0};
    uint32_t      markerOwner = ~0u;
    GmMapMarker   markers[2];
    uint32_t      selected = 2, selectedAlpha = 0;
    std::vector<uint32_t>   boundaries;
    std::vector<HGrModel>   models;
    std::vector<GmMapPoint> trailDots;
    float         clock = 0;
    float         opacity = 0;
    float         visibleSize[2] = {0, 0};
    float         drawRect[4] = {0, 0, 0, 0};  // left, top, right, bottom
    uint32_t      row = 0;
    std::vector<HGrTexture> overviewTextures;
    HGrModel      overview = nullptr;
    int32_t       firstTile[2] = {0, 0};
    float         origin[2] = {0, 0};
    uint32_t      mapRect[4] = {0, 0, 0, 0};
    GmMapPlaneRect bounds{};
    float         detailBlend = 1;
    float         markerScale = 1;
};

// A one-stage material (flags 0x3E0) of the texture of an image file.
HGrMaterial GmMapFileMaterial(uint32_t fileId, uint32_t textureFlags, int32_t op, uint32_t arg, uint32_t sortOrder);

void GmMapTileViewCreate(CMapTileView* view, uint32_t row, uint32_t decorated, const GmMapTileIo* io = nullptr);
void GmMapTileViewDestroy(CMapTileView* view);
void GmMapTileViewSetViewRect(CMapTileView* view, const float rect[4]);
void GmMapTileViewSetDrawRect(CMapTileView* view, const float rect[4]);
void GmMapTileViewSetBounds(CMapTileView* view, const float rect[4]);
void GmMapTileViewSetMapRect(CMapTileView* view, const uint32_t rect[4]);
void GmMapTileViewSetPlayerPos(CMapTileView* view, GmMapPoint p);
void GmMapTileViewSetMarkers(CMapTileView* view, uint32_t owner, GmMapPoint p0, GmMapPoint p1);
void GmMapTileViewClearMarkers(CMapTileView* view);
void GmMapTileViewSetOpacity(CMapTileView* view, float value);
void GmMapTileViewSetZoomBlend(CMapTileView* view, float value);
void GmMapTileViewSetMarkerScale(CMapTileView* view, float factor);
void GmMapTileViewSetShowTrail(CMapTileView* view, uint32_t shown);
void GmMapTileViewUpdate(CMapTileView* view, float elapsed);
// Colours the layers and lists them in drawing order into the view's model
// list and batch boundaries (what the draw renders).
void GmMapTileViewCollect(CMapTileView* view);
void GmMapTileViewDraw(CMapTileView* view);
// The selected marker's alpha after the proximity fade (0 when none).
uint32_t GmMapTileViewMarkerAlpha(const CMapTileView* view);
void GmMapTileViewDrawMarker(CMapTileView* view);
void GmMapTileViewInvalidateExplored(CMapTileView* view, const float rect[4]);
// The territory owners changed: the frontier models are built again.
void GmMapTileViewRebuildFrontier(CMapTileView* view);
// Rewrites the overview's coverage alpha over a texel rectangle.
void GmMapTileViewShadeOverview(CMapTileView* view, const GmMapTexelRect& texels);
// The dots of the trail grid for the current map rectangle (map units).
void GmMapTrailDots(const uint32_t mapRect[4], uint32_t columns, uint32_t rows, const uint16_t* cells,
                    std::vector<GmMapPoint>* dots);
