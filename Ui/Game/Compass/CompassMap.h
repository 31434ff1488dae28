// The radar's background: the ground under it, cut out of the world map's
// tile pictures (or the mission's own map picture) into a wrapping DXT1
// picture of 128 x 128 texels (one texel per map unit) that only gets new
// strips when the centre moves far enough; and the compass rose over it,
// whose first texture turns with the radar.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Frame/Frame.h"
#include "Ui/Game/Compass/CompassCanvas.h"

struct CompassMap;
struct CompassModel;

constexpr uint32_t COMPASS_MAP_TEXELS = 128;     // T
constexpr uint32_t COMPASS_TILE_TEXELS = 512;
constexpr uint32_t COMPASS_FILL_PICTURE = 9153;
constexpr uint32_t COMPASS_ROSE_TEXTURES[3] = {143016, 143015, 143017};

CompassMap* CompassMapCreate(const CompassRect& rect);
void        CompassMapDestroy(CompassMap* m);
void        CompassMapSetRect(CompassMap* m, const CompassRect& rect);
void        CompassMapAddContent(CompassMap* m, FrameId frame);
void        CompassMapUpdate(CompassMap* m, CompassVec centre, CompassVec orientation);
// An image file as DXT1 blocks (converted when it is in another format);
// empty when it cannot be loaded.
std::vector<uint8_t> CompassMapLoadDxt1(const char16_t* fileName, uint32_t* width, uint32_t* height);

// Inspection: the rebuild counter, the window the picture holds {x0, y0,
// x1, y1} (map units from the map's x0 and downwards from its y1), the
// regions filled by the last rebuild, the picture's blocks, and whether
// the fill picture is the transparent block.
struct CompassMapRegion {
    int32_t x0, y0, x1, y1;
};
uint32_t                             CompassMapRebuilds(const CompassMap* m);
CompassMapRegion                     CompassMapWindow(const CompassMap* m);
const std::vector<CompassMapRegion>& CompassMapLastFills(const CompassMap* m);
const std::vector<uint8_t>&          CompassMapPicture(const CompassMap* m);
bool                                 CompassMapFillIsTransparent(const CompassMap* m);
// The texel block of map unit (x, y) in the picture.
uint32_t                             CompassMapBlockOf(int32_t x, int32_t y);

CompassModel* CompassModelCreate(const CompassRect& rect);
void          CompassModelDestroy(CompassModel* m);
void          CompassModelSetRect(CompassModel* m, const CompassRect& rect);
void          CompassModelAddContent(CompassModel* m, FrameId frame);
void          CompassModelUpdate(CompassModel* m, CompassVec orientation);
