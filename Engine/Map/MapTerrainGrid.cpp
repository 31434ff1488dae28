/*
 * Hands out the size of the installed terrain's sample grid and single heights from it, looking
 * the terrain up afresh on each call.
 */
#include "Engine/Map/MapTerrainGrid.h"

#include "Base/rtl/AssertAt.h"
#include "Engine/Map/Map.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnQueryBasic.h"

namespace {
const Terrain* Installed() {
    const MapObject* map = MapGetInstalled();
    return map && map->kind < 2 ? map->terrain : nullptr;
}
}  // namespace

bool MapGetTerrainGrid(MapTerrainGrid* out) {
    const Terrain* terrain = Installed();
    if (!terrain) return false;
    const MapIterRect r = TrnGetSampleRect(terrain);
    out->across = r.x1;
    out->down = r.y1;
    return true;
}

float MapGetTerrainSample(uint32_t i, uint32_t j) {
    const Terrain* terrain = Installed();
    // Both bounds are inclusive, as samples sit on cell corners: width 64 has columns 0 to 64.
    ASSERT_AT(terrain && i <= terrain->width && j <= terrain->height, "Map", __LINE__);
    return TrnHeightAt(&terrain->map.heights, i, j);
}
