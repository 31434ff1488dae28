// The map's walkability overlay: see MapPathTexture.h.
#include "Engine/Map/MapPathTexture.h"

#include <cstring>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Img/ImgMem.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Path/PathFlood.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnTex.h"

namespace {

constexpr uint16_t kWalkable = 0xF800;  // red
constexpr uint16_t kBlocked = 0x0000;   // black

// With no terrain there is nothing to undo. Otherwise the display mode goes back to 0 before the
// overlay is taken away.
void Remove(MapObject* map) {
    if (!map->terrain) return;
    TrnTexSetMode(map->terrain, 0);
    TrnTexSetOverlay(map->terrain, nullptr);
}

}  // namespace

uint32_t MapPathTextureImage(const uint8_t* grid, uint32_t columns, uint32_t rows, Array<uint16_t>* pixels) {
    ArrayTruncate(pixels, 0);
    if (!columns || !rows) return 0;
    const uint32_t larger = columns > rows ? columns : rows;
    // Doubles from 1 until it reaches the larger dimension, so a 5 x 3 grid gives 8, and an exact
    // power of two such as 8 stays 8.
    uint32_t side = 1;
    while (side < larger) side <<= 1;
    uint16_t* out = ArrayAppend(pixels, side * side);
    for (uint32_t y = 0; y < side; ++y) {
        // Rounds down, and y stays below side, so the row stays below rows: 3 rows on a side of 4
        // give rows 0, 0, 1, 2. The 64-bit product keeps the multiplication from overflowing.
        const uint32_t row = uint32_t(uint64_t(y) * rows / side);
        for (uint32_t x = 0; x < side; ++x) {
            const uint32_t column = uint32_t(uint64_t(x) * columns / side);
            out[y * side + x] = grid[row * columns + column] ? kBlocked : kWalkable;
        }
    }
    return side;
}

void PathToggleTexture(MapObject* map) {
    if (!map->pathTexture) return Remove(map);
    if (!map->terrain || !map->path) {
        LogMsgA(LOG_LEVEL_ERROR, "The path texture needs a terrain and a path map");
        // Clearing the switch on each failure keeps it from claiming an overlay that was not made.
        map->pathTexture = 0;
        return;
    }
    Array<uint8_t> grid(1024);
    uint32_t size[2];
    if (!PathRasterize(map->path, size, &grid)) {
        map->pathTexture = 0;
        return;
    }
    Array<uint16_t> pixels(1024);
    const uint32_t side = MapPathTextureImage(grid.data, size[0], size[1], &pixels);
    if (!side) {
        LogMsgA(LOG_LEVEL_ERROR, "The path texture of an empty map rectangle is not shown");
        map->pathTexture = 0;
        return;
    }
    const ImgSize extent{side, side};
    ImgLevels* levels = ImgMemAlloc(IMG_FMT_RGB565, extent, 1, nullptr);
    std::memcpy(levels[0], pixels.data, size_t(side) * side * sizeof(uint16_t));
    // The adopt flag hands the pixel memory to the texture, which is why levels is not freed here.
    const HGrTexture texture =
        GrTextureCreate(levels, IMG_FMT_RGB565, extent, 1, GR_TEXTURE_ADOPT | GR_TEXTURE_SINGLE_LEVEL);
    TrnTexSetOverlay(map->terrain, texture);
    // Closed only after the overlay has been set from it; this function keeps no handle of its
    // own.
    HandleClose(texture);
    TrnTexSetMode(map->terrain, 1);
}
