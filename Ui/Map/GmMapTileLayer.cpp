#include "Ui/Map/GmMapTileLayer.h"

#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Ui/Map/GmMapHelpers.h"

namespace {
constexpr uint32_t kNotifyExplored = 0x1000008D, kNotifyTerritory = 0x100000CA;
// 5000 game units in map units.
constexpr float kExploredReach = 52.083332f;
}  // namespace

CMapTileLayer::CMapTileLayer(CMapView* view) : CMapLayer(view) {
    GmMapTileViewCreate(&tiles_, uint32_t(view->worldRow), 0);
    uint32_t rect[4];
    for (int i = 0; i < 4; ++i) rect[i] = uint32_t(view->mapRect[i]);
    GmMapTileViewSetMapRect(&tiles_, rect);
    const float bounds[4] = {float(view->bounds[0]), float(view->bounds[1]), float(view->bounds[2]),
                             float(view->bounds[3])};
    GmMapTileViewSetBounds(&tiles_, bounds);
    const uint32_t map = MsCliGetMapId();
    const uint32_t flags = map < MISSION_MAP_COUNT ? ConstMissionGet(map)->flags : 0;
    GmMapTileViewSetShowTrail(&tiles_, GmMapShowTrail(MsCliGetInstanceType(), flags) ? 1 : 0);
    GmMapTileViewSetZoomBlend(&tiles_, 1.0f);
    GmMapTileViewSetOpacity(&tiles_, 1.0f);
}

CMapTileLayer::~CMapTileLayer() { GmMapTileViewDestroy(&tiles_); }

void CMapTileLayer::Update(float elapsed) {
    float rect[4];
    GmMapWindowVisibleRect(view_, rect);
    GmMapTileViewSetViewRect(&tiles_, rect);
    GmMapTileViewSetDrawRect(&tiles_, rect);
    GmMapTileViewSetPlayerPos(&tiles_, GmMapGetPlayerPos(view_));
    GmMapTileViewUpdate(&tiles_, elapsed);
}

void CMapTileLayer::OnNotify(uint32_t code, uintptr_t) {
    if (code == kNotifyExplored) {
        const GmMapPoint p = GmMapGetPlayerPos(view_);
        const float      rect[4] = {p.x - kExploredReach, p.y - kExploredReach, p.x + kExploredReach,
                                    p.y + kExploredReach};
        GmMapTileViewInvalidateExplored(&tiles_, rect);
    } else if (code == kNotifyTerritory) {
        GmMapTileViewRebuildFrontier(&tiles_);
    }
}

void CMapTileLayer::Render() {
    GmMapWindowSetView(view_);
    GmMapTileViewDraw(&tiles_);
}

void CMapTileLayer::RenderOver() {
    GmMapWindowSetView(view_);
    GmMapTileViewDrawMarker(&tiles_);
}
