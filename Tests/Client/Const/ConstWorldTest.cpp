// The world rows: the grids the map code relies on fit each other on every
// row, the tile counts are the designed ones, and file queries answer no file
// outside rows 0..6 and outside a grid, for any row a server may name.
#include <gtest/gtest.h>

#include <set>

#include "Client/Const/ConstWorld.h"

TEST(ConstWorld, EveryRowsGridsFitTheShadingAndTheTileSets) {
    const uint32_t detailTiles[7] = {512, 32, 192, 32, 192, 32, 128};
    const uint32_t baseTiles[7] = {32, 2, 12, 8, 12, 8, 8};
    for (uint32_t r = 0; r < CONST_WORLD_ROWS; ++r) {
        SCOPED_TRACE(r);
        const WorldDef& w = *ConstWorldGet(r);
        EXPECT_EQ(w.id, r);
        if (r < CONST_WORLD_ROWS_WITH_FILES) {
            EXPECT_EQ(w.detailColumns * w.detailRows, detailTiles[r]);
            EXPECT_EQ(w.baseColumns * w.baseRows, baseTiles[r]);
        }
        // The explored mask (16 cells a tile) is whole words wide, and the
        // overview's texels per tile S make S x columns = mask width x 4.
        EXPECT_EQ(w.detailColumns * 16 % 32, 0u);
        ASSERT_NE(w.overviewColumns, 0u);
        EXPECT_EQ(w.detailColumns * 64 % w.overviewColumns, 0u);
        const uint32_t s = w.detailColumns * 64 / w.overviewColumns;
        EXPECT_EQ(s & (s - 1), 0u) << "S = " << s;
        EXPECT_GE(s, 4u);
        // Overview tiles of 8 x 8 detail tiles cover the continent.
        EXPECT_GE(w.overviewColumns * 8, w.detailColumns);
        EXPECT_GE(w.overviewRows * 8, w.detailRows);
        EXPECT_EQ(w.baseTexels, 512u);
        EXPECT_LT(w.boundsLeft, w.boundsRight);
        EXPECT_LT(w.boundsTop, w.boundsBottom);
        EXPECT_LE(w.boundsRight, w.detailColumns * 512);
        EXPECT_LE(w.boundsBottom, w.detailRows * 512);
    }
}

TEST(ConstWorld, FilesAreDistinctAndOnlyInsideTheGridsOfRowsWithFiles) {
    // Each tile set: its grid and its two queries.
    struct Set {
        const char* what;
        uint32_t WorldDef::*columns;
        uint32_t WorldDef::*rows;
        uint32_t (*id)(uint32_t, uint32_t, uint32_t);
        bool (*name)(uint32_t, uint32_t, uint32_t, char16_t*);
    } sets[] = {
        {"base", &WorldDef::baseColumns, &WorldDef::baseRows, ConstWorldMapGetBaseFileId, ConstWorldMapGetBaseFile},
        {"overview", &WorldDef::overviewColumns, &WorldDef::overviewRows, ConstWorldMapGetOverviewFileId,
         ConstWorldMapGetOverviewFile},
        {"detail", &WorldDef::detailColumns, &WorldDef::detailRows, ConstWorldMapGetTileFileId,
         ConstWorldMapGetTileFile},
    };
    std::set<uint32_t> seen;
    char16_t           name[4];
    for (uint32_t r : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(r);
        const WorldDef& w = *ConstWorldGet(r);
        const bool      files = r < CONST_WORLD_ROWS_WITH_FILES;
        if (r >= CONST_WORLD_ROWS) {
            EXPECT_EQ(&w, ConstWorldGet(8));
        }
        for (const Set& set : sets) {
            SCOPED_TRACE(set.what);
            const uint32_t columns = w.*set.columns, rows = w.*set.rows;
            for (uint32_t y = 0; y <= rows; ++y)
                for (uint32_t x = 0; x <= columns; ++x) {
                    const uint32_t id = set.id(r, x, y);
                    const bool     inside = files && x < columns && y < rows;
                    EXPECT_EQ(id != 0, inside) << x << "," << y;
                    EXPECT_EQ(set.name(r, x, y, name), inside);
                    if (inside) {
                        EXPECT_TRUE(seen.insert(id).second) << id;
                    }
                }
        }
    }
    for (uint32_t id : seen) EXPECT_GE(id, uint32_t(CONST_WORLD_FILE_TILES));
}
