#include <gtest/gtest.h>

#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapTerrainGrid.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnQueryBasic.h"

namespace {

// The sample grid read one by one is the terrain's own, from the map's top
// left corner (x0, y1), for maps of every shape.
TEST(MapTerrainGrid, SamplesAreTheTerrainsOwn) {
    MapTerrainGrid grid{};
    EXPECT_FALSE(MapGetTerrainGrid(&grid));  // no map
    struct Case {
        float    width, height;
        uint32_t across, down;
    };
    for (const Case c : {Case{3072, 3072, 33, 33}, Case{9216, 6144, 97, 65}, Case{6144, 3072, 65, 33}}) {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        MapObject* map = MapCreate(0, c.width, c.height, &progress);
        ASSERT_TRUE(map && map->terrain);
        // A slope, so that every sample differs.
        for (uint32_t j = 0; j < c.down; ++j)
            for (uint32_t i = 0; i < c.across; ++i)
                SampleBlockGridAt(&map->terrain->map.heights, i, j)[0] = -100.0f - float(i) - 1000.0f * float(j);
        MapInstall(map);
        ASSERT_TRUE(MapGetTerrainGrid(&grid));
        EXPECT_EQ(grid.across, c.across) << c.width;
        EXPECT_EQ(grid.down, c.down) << c.height;
        EXPECT_EQ(MapGetTerrainSample(0, 0), -100.0f);
        EXPECT_EQ(MapGetTerrainSample(c.across - 1, c.down - 1), -100.0f - float(c.across - 1) - 1000.0f * float(c.down - 1));
        float rect[4];
        MapGetExtents(rect);
        EXPECT_EQ(map->terrain->rect.x0, rect[0]);
        EXPECT_EQ(map->terrain->rect.y1, rect[3]);
        MapInstall(nullptr);
    }
}

}  // namespace
