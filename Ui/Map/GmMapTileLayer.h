// The map window's ground layers. The tile layer draws the world row's
// tiles through a tiled view fed with the window's visible rectangle, the
// player and the time, passes explored-area and territory changes on and
// shows the active quest's marker. The image layer, for maps that show every
// marker, draws the current map's own DXT1 picture in 256 x 256 tiles
// inside a fading border ring that follows the visible rectangle. UI thread
// only.
#pragma once
#include <cstdint>
#include <vector>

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
    // Shows quest `quest`'s marker at a game point ((+inf, +inf): unset).
    void SetQuestMarker(uint32_t quest, const float point[2]);
    CMapTileView tiles_;
};

enum : uint32_t {
    GM_MAP_IMAGE_TILE = 256,                                    // pixels (map units) per tile side
    GM_MAP_IMAGE_TILE_BYTES = (GM_MAP_IMAGE_TILE / 4) * (GM_MAP_IMAGE_TILE / 4) * 8,  // DXT1 blocks
};

// The DXT1 blocks of tile (column, row) of a `width` x `height` picture
// whose blocks are `source` (row-major, ceil(width / 4) per block row):
// blocks past the picture's right or bottom edge are zero.
void GmMapImageTileFill(const uint8_t* source, uint32_t width, uint32_t height, uint32_t column, uint32_t row,
                        uint8_t out[GM_MAP_IMAGE_TILE_BYTES]);

class CMapImageLayer : public CMapLayer {
public:
    explicit CMapImageLayer(CMapView* view);
    ~CMapImageLayer() override;
    void Update(float elapsed) override;
    void Render() override;
    HGrModel Image() const { return image_; }
    HGrModel Ring() const { return ring_; }
    const GmMapPlaneRect& LastRect() const { return last_; }

private:
    void UpdateRing();
    HGrModel       ring_ = nullptr;
    GmMapPlaneRect last_{0, 0, 0, 0};
    HGrModel       image_ = nullptr;
};
