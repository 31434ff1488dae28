// The map window's ground layer: the world row's tiles through a tiled view
// fed with the window's visible rectangle, the player and the time, with
// explored-area and territory changes passed on. UI thread only.
#pragma once
#include "Ui/Map/GmMapView.h"
#include "Ui/Map/GmMapWindow.h"

class CMapTileLayer : public CMapLayer {
public:
    explicit CMapTileLayer(CMapView* view);
    ~CMapTileLayer() override;
    void Update(float elapsed) override;
    void OnNotify(uint32_t code, uintptr_t data) override;
    void Render() override;
    void RenderOver() override;
    CMapTileView& Tiles() { return tiles_; }

private:
    CMapTileView tiles_;
};
