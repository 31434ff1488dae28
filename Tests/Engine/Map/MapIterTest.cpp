#include "Engine/Map/MapIter.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A grid of `across` x `down` tiles whose element at (x, y) holds x + 1000 y.
struct Grid {
    TileGrid<float> grid{};
    std::vector<std::vector<float>> storage;
    Grid(uint32_t across, uint32_t down) {
        grid.tilesPerRow = across;
        storage.resize(across * down, std::vector<float>(kTileGridSize * kTileGridSize));
        ArrayAdjustSize(&grid.tiles, across * down, across * down);
        for (uint32_t t = 0; t < across * down; ++t) {
            grid.tiles[t] = storage[t].data();
            for (uint32_t j = 0; j < 32; ++j)
                for (uint32_t i = 0; i < 32; ++i)
                    storage[t][j * 32 + i] = float((t % across) * 32 + i + 1000 * ((t / across) * 32 + j));
        }
    }
    TileGridIter<float> Iter(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        TileGridIter<float> it{};
        it.grid = &grid;
        it.x0 = x0; it.y0 = y0; it.x1 = x1; it.y1 = y1;
        return it;
    }
};

struct RunSpec { uint32_t x, y, length; };

void ExpectRun(const TileGridIter<float>& it, RunSpec want) {
    EXPECT_EQ(it.x, want.x);
    EXPECT_EQ(it.y, want.y);
    ASSERT_EQ(it.run, want.length);
    EXPECT_EQ(it.last, it.cur + want.length - 1);
    if (want.length) {
        // The run's elements are the grid's elements (x .. x + length - 1, y).
        for (uint32_t k = 0; k < want.length; ++k) EXPECT_EQ(it.cur[k], float(want.x + k + 1000 * want.y));
    }
}

}  // namespace

TEST(TileGridIter, RunsFollowTileEdgesAndRectangleRows) {
    struct Case { uint32_t across, down, x0, x1; std::vector<RunSpec> runs; } cases[] = {
        {2, 2, 0, 64, {{0, 0, 32}, {32, 0, 32}, {0, 1, 32}}},
        {3, 1, 32, 65, {{32, 0, 32}, {64, 0, 1}, {32, 1, 32}, {64, 1, 1}}},
        {2, 1, 40, 50, {{40, 0, 10}, {40, 1, 10}}},
        {2, 1, 7, 7, {{7, 0, 0}, {7, 1, 0}, {7, 2, 0}}},
    };
    for (auto& c : cases) {
        Grid g(c.across, c.down);
        auto it = g.Iter(c.x0, 0, c.x1, 32 * c.down);
        TileGridIterSeek(&it, c.x0, 0);
        for (size_t i = 0; i < c.runs.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectRun(it, c.runs[i]);
            TileGridIterNext(&it);
        }
    }
}

TEST(TileGridIter, WrapsToTheFirstElementPastTheGrid) {
    Grid g(2, 2);
    auto it = g.Iter(40, 60, 50, 64);
    TileGridIterSeek(&it, 40, 63);
    ExpectRun(it, {40, 63, 10});
    TileGridIterNext(&it);
    ExpectRun(it, {0, 0, 32});  // min(x1, 32)

    TileGridIterSeek(&it, 5, 70);
    ExpectRun(it, {0, 0, 32});
}

TEST(TileGridIter, SeekBeyondTheEndColumnRunsToTheTileEdge) {
    Grid g(3, 1);
    auto it = g.Iter(0, 0, 10, 32);
    TileGridIterSeek(&it, 20, 3);
    ExpectRun(it, {20, 3, 12});
    TileGridIterNext(&it);
    ExpectRun(it, {0, 4, 10});
}

// Stepping element by element over a rectangle that crosses tile edges visits
// exactly the rectangle's elements in row order; skipping runs counts them.
TEST(MapIter, StepAndSkipRunCoverTheRectangleInRowOrder) {
    Grid g(3, 3);
    const MapIterRect rect{20, 30, 90, 66};
    MapIter<float> it{};
    MapIterBegin(&it, &g.grid, rect);
    std::vector<uint32_t> runLengths;
    for (uint32_t y = rect.y0; y < rect.y1; ++y) {
        for (uint32_t x = rect.x0; x < rect.x1; ++x) {
            ASSERT_EQ(*it.cur, float(x + 1000 * y)) << x << "," << y;
            if (y == rect.y0 && it.cur == it.last) runLengths.push_back(it.run);
            MapIterStep(&it);
        }
    }
    EXPECT_EQ(runLengths, (std::vector<uint32_t>{12, 32, 26}));

    MapIterRestart(&it);
    MapIterStep(&it);  // one element into the first run
    int32_t counter = 100;
    MapIterSkipRun(&it, &counter);
    EXPECT_EQ(counter, 100 - 11);
    EXPECT_EQ(*it.cur, float(32 + 1000 * 30));
    MapIterSkipRun(&it, &counter);
    MapIterSkipRun(&it, &counter);
    EXPECT_EQ(counter, 100 - 11 - 32 - 26);
    EXPECT_EQ(*it.cur, float(20 + 1000 * 31));
}

// Stepping past the grid's last element wraps to element (0, 0).
TEST(MapIter, StepPastTheLastRowWrapsToTheOrigin) {
    Grid g(2, 2);
    MapIter<float> it{};
    MapIterBegin(&it, &g.grid, {60, 63, 64, 64});
    for (int i = 0; i < 4; ++i) MapIterStep(&it);
    EXPECT_EQ(it.x, 0u);
    EXPECT_EQ(it.y, 0u);
    EXPECT_EQ(*it.cur, 0.0f);
}

// The four neighbours of elements inside a tile and on each tile edge equal
// the grid's elements next to them.
TEST(MapIter, NeighboursAreReadAcrossTileEdges) {
    Grid g(3, 3);
    const uint32_t points[][2] = {{40, 40}, {32, 40}, {63, 40}, {40, 32}, {40, 63}, {32, 32}, {63, 63}, {31, 31}};
    for (const auto& p : points) {
        const uint32_t x = p[0], y = p[1];
        SCOPED_TRACE(testing::Message() << x << "," << y);
        MapIter<float> it{};
        // Seek to the run start, then step to the element so that the
        // current element need not be the first of its run.
        MapIterBegin(&it, &g.grid, {x & ~kTileGridMask, y, 96, 96});
        while (*it.cur != float(x + 1000 * y)) MapIterStep(&it);
        EXPECT_EQ(MapIterLeft(&it), float(x - 1 + 1000 * y));
        EXPECT_EQ(MapIterRight(&it), float(x + 1 + 1000 * y));
        EXPECT_EQ(MapIterAbove(&it), float(x + 1000 * (y - 1)));
        EXPECT_EQ(MapIterBelow(&it), float(x + 1000 * (y + 1)));
    }
}

TEST(MapIterDeathTest, ANeighbourPastTheTileArrayIsFatal) {
    Grid g(2, 2);
    MapIter<float> it{};
    MapIterBegin(&it, &g.grid, {0, 63, 64, 64});
    MapIterSeek(&it, 40, 63);
    EXPECT_DEATH(MapIterBelow(&it), "Array");
    MapIterSeek(&it, 0, 0);
    EXPECT_DEATH(MapIterLeft(&it), "Array");
}
