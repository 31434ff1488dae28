// Gathering the cells the map's visibility tables see around a point: the
// cell range, where a cell falls in the tables of its level, the marks.
#include "Engine/Services/PartitionView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Engine/Services/Partition.h"

namespace {

struct Obj {
    PartitionEntry entry;
};

PartitionEntry* EntryOf(void* o) { return &static_cast<Obj*>(o)->entry; }

// Tables of one level: 400 >> level cells across, rows of whole words.
struct Tables {
    explicit Tables(uint32_t level) : cells(400u >> level), words((cells + 31) / 32), a(cells * words), b(cells * words) {}
    void Set(std::vector<uint32_t>* t, uint32_t x, uint32_t y) { (*t)[y * words + x / 32] |= 1u << (x % 32); }
    uint32_t cells, words;
    std::vector<uint32_t> a, b;
};

}  // namespace

TEST(PartitionView, CellsInRangeAreSeenWhereTheTablesOfTheirLevelSayAndMarkedByTable) {
    struct Case {
        uint32_t factor;  // cells of factor x 96 units; level log2(factor) - 1
        Vec3 point;
    } cases[] = {{2, {100, -200, 0}}, {8, {-5000, 7000, 0}}, {32, {10000, -10000, 0}}, {4, {-12000, 12000, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        Partition p;
        PartitionConstruct(&p, EntryOf);
        const float rect[4] = {-12288, -12288, 12288, 12288};
        PartitionInit(&p, rect, c.factor);
        uint32_t level = 0;
        while ((2u << level) < c.factor) ++level;
        p.viewLevel = level;
        p.viewRadius = 5;
        // One object in every cell.
        std::vector<Obj> objs(p.columns * p.rows);
        for (uint32_t r = 0; r < p.rows; ++r)
            for (uint32_t col = 0; col < p.columns; ++col) {
                const float x = rect[0] + (float(col) + 0.5f) * p.cellSize, y = rect[3] - (float(r) + 0.5f) * p.cellSize;
                PartitionPlaceCircle(&p, &objs[r * p.columns + col], x, y, 1);
            }
        // The point's cell and block, counted from the top-left corner.
        const int32_t fx = int32_t((c.point.x - rect[0]) / 96), fy = int32_t((rect[3] - c.point.y) / 96);
        const int32_t cx = fx >> (level + 1), cy = fy >> (level + 1);
        const int32_t tx0 = ((fx >> 5) - 12) << (4 - level), ty0 = ((fy >> 5) - 12) << (4 - level);
        Tables t(level);
        // Scene only at the point's cell, water only one cell east, both
        // two cells south; a set bit beyond the range gathers nothing.
        t.Set(&t.a, uint32_t(cx - tx0), uint32_t(cy - ty0));
        t.Set(&t.b, uint32_t(cx + 1 - tx0), uint32_t(cy - ty0));
        t.Set(&t.a, uint32_t(cx - tx0), uint32_t(cy + 2 - ty0));
        t.Set(&t.b, uint32_t(cx - tx0), uint32_t(cy + 2 - ty0));
        if (cx + 6 - tx0 < int32_t(t.cells)) t.Set(&t.a, uint32_t(cx + 6 - tx0), uint32_t(cy - ty0));
        PartitionGatherCells(&p, c.point, t.a.data(), t.b.data());
        std::vector<std::pair<const PartitionCell*, uint32_t>> want;
        auto cell = [&](int32_t col, int32_t row) { return &p.cells.data[uint32_t(row) * p.columns + uint32_t(col)]; };
        want.push_back({cell(cx, cy), 1});
        if (cx + 1 < int32_t(p.columns)) want.push_back({cell(cx + 1, cy), 2});
        if (cy + 2 < int32_t(p.rows)) want.push_back({cell(cx, cy + 2), 3});
        ASSERT_EQ(p.result.count, want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(p.result.data[i], want[i].first) << i;
            EXPECT_EQ(p.result.data[i]->mark, want[i].second) << i;
        }
        // Without tables every filled cell in range counts as seen in both.
        PartitionGatherCells(&p, c.point, nullptr, nullptr);
        uint32_t inRange = 0;
        for (int32_t r = std::max(cy - 5, 0); r < std::min(cy + 5, int32_t(p.rows)); ++r)
            for (int32_t col = std::max(cx - 5, 0); col < std::min(cx + 5, int32_t(p.columns)); ++col) ++inRange;
        EXPECT_EQ(p.result.count, inRange);
        for (uint32_t i = 0; i < p.result.count; ++i) EXPECT_EQ(p.result.data[i]->mark, 3u);
        // The window a gather looks at is that range, cut to the grid.
        const PartitionViewWindow w = PartitionGetViewWindow(&p, c.point);
        EXPECT_EQ(w.x0, std::max(cx - 5, 0));
        EXPECT_EQ(w.y0, std::max(cy - 5, 0));
        EXPECT_EQ(w.x1, std::min(cx + 5, int32_t(p.columns)));
        EXPECT_EQ(w.y1, std::min(cy + 5, int32_t(p.rows)));
        PartitionClear(&p);
    }
}
