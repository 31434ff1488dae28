#include "Engine/Services/Partition.h"

#include "Base/rtl/Mem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

struct Obj {
    explicit Obj(int i = 0) : id(i) {}
    int id;
    PartitionEntry entry;
};

PartitionEntry* EntryOf(void* o) { return &static_cast<Obj*>(o)->entry; }

struct PartitionFixture : ::testing::Test {
    Partition p;
    void SetUp() override { PartitionConstruct(&p, EntryOf); }
    void Init(float x0, float y0, float x1, float y1, uint32_t n) {
        const float r[4] = {x0, y0, x1, y1};
        PartitionInit(&p, r, n);
    }
    PartitionCellRect Place(Obj& o, float x0, float y0, float x1, float y1) {
        const float r[4] = {x0, y0, x1, y1};
        return PartitionPlaceRect(&p, &o, r);
    }
    // The objects of one cell in filing order, by id.
    std::vector<int> CellIds(uint32_t c, uint32_t r) const {
        std::vector<int> ids;
        const PartitionCell* cell = &p.cells[r * p.columns + c];
        for (auto* t = PartitionCellFirst(cell); t; t = PartitionCellNext(cell, t)) {
            EXPECT_EQ(t->column, c);
            EXPECT_EQ(t->row, r);
            ids.push_back(static_cast<Obj*>(t->object)->id);
        }
        return ids;
    }
    // The tag filing the object in the cell (null for none).
    IPartition::Tag* TagIn(const Obj& o, uint32_t c, uint32_t r) const {
        const PartitionCell* cell = &p.cells[r * p.columns + c];
        for (auto* t = PartitionCellFirst(cell); t; t = PartitionCellNext(cell, t))
            if (t->object == &o) return t;
        return nullptr;
    }
    // Every cell of the grid must hold exactly the objects whose stored cell
    // rectangle covers it, once each, and each object's own tag list must
    // list exactly those tags.
    void ExpectConsistent(const std::vector<Obj*>& objs) const {
        for (uint32_t r = 0; r < p.rows; ++r)
            for (uint32_t c = 0; c < p.columns; ++c) {
                std::multiset<int> have;
                for (int id : CellIds(c, r)) have.insert(id);
                std::multiset<int> want;
                for (const Obj* o : objs)
                    if (c >= o->entry.cells.x0 && c < o->entry.cells.x1 && r >= o->entry.cells.y0 &&
                        r < o->entry.cells.y1)
                        want.insert(o->id);
                EXPECT_EQ(have, want) << "cell " << c << "," << r;
            }
        for (const Obj* o : objs) {
            const auto& e = o->entry.cells;
            EXPECT_EQ(ListCount(&o->entry.tags), uint32_t(e.x1 - e.x0) * uint32_t(e.y1 - e.y0)) << "object " << o->id;
        }
    }
};

PartitionCellRect Cells(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1) {
    PartitionCellRect r;
    r.x0 = x0, r.y0 = y0, r.x1 = x1, r.y1 = y1;
    return r;
}

}  // namespace

// The grid follows the world: cells of n x 96 units, rows counted from the
// top, each cell knowing its own rectangle.
TEST_F(PartitionFixture, InitLaysOutTheGrid) {
    struct Case {
        float w, h;
        uint32_t n, columns, rows;
    } cases[] = {
        {6144, 6144, 16, 4, 4},
        {6144, 3072, 2, 32, 16},
        {1000, 100, 32, 1, 1},   // less than half a cell high still gets one row
        {7066, 1536, 16, 5, 1},  // 4.6 cells round to 5
    };
    for (const Case& c : cases) {
        Init(-100, 50, -100 + c.w, 50 + c.h, c.n);
        EXPECT_EQ(p.columns, c.columns) << c.w;
        EXPECT_EQ(p.rows, c.rows) << c.h;
        EXPECT_EQ(p.cells.count, c.columns * c.rows);
        const float s = float(c.n * 96);
        const PartitionCell& last = p.cells[c.columns * c.rows - 1];
        EXPECT_FLOAT_EQ(last.x0, -100 + float(c.columns - 1) * s);
        EXPECT_FLOAT_EQ(last.y1, 50 + c.h - float(c.rows - 1) * s);
        EXPECT_FLOAT_EQ(last.y0, last.y1 - s);
    }
}

// A map-sized grid is laid out with one allocation, not one per growth
// step of the cell array, and re-laying it out at the same size allocates
// nothing; its cells still file objects.
TEST_F(PartitionFixture, LargeGridIsBuiltWithoutRegrowing) {
    const uint64_t before = MemGetAllocCount();
    Init(0, 0, 98304, 98304, 16);  // 64 x 64 cells
    EXPECT_LE(MemGetAllocCount() - before, 1u);
    ASSERT_EQ(p.cells.count, 4096u);
    const uint64_t again = MemGetAllocCount();
    Init(0, 0, 98304, 98304, 16);
    EXPECT_EQ(MemGetAllocCount(), again);
    Obj a{1}, b{2};
    EXPECT_EQ(Place(a, 98000, 0, 98300, 100), Cells(63, 63, 64, 64));
    EXPECT_EQ(Place(b, 1000, 97000, 2000, 98000), Cells(0, 0, 2, 1));
    EXPECT_EQ(CellIds(63, 63), std::vector<int>{1});
    ExpectConsistent({&a, &b});
}

// Rectangles on and across cell borders of a 4 x 4 grid of 1536-unit cells
// over (0, 0)-(6144, 6144): a rectangle ending on a border stays out of the
// next cell; rows count down from the top.
TEST_F(PartitionFixture, RectToCellsOnBorders) {
    Init(0, 0, 6144, 6144, 16);
    struct Case {
        float r[4];
        PartitionCellRect want;
    } cases[] = {
        {{0, 4608, 1536, 6144}, Cells(0, 0, 1, 1)},           // exactly the top left cell
        {{1536, 0, 3072, 1536}, Cells(1, 3, 2, 4)},           // exactly a bottom cell
        {{1535, 4608, 1537, 4609}, Cells(0, 0, 2, 1)},        // crosses one border
        {{3072, 3072, 3072.5f, 3073}, Cells(2, 1, 3, 2)},     // starts on a border
        {{-500, -500, 7000, 7000}, Cells(0, 0, 4, 4)},        // clipped to the world
        {{6144, 0, 7000, 100}, Cells(0, 0, 0, 0)},            // touches the world's edge only
        {{-10, 100, -1, 200}, Cells(0, 0, 0, 0)},             // outside
        {{100, 100, 100, 200}, Cells(0, 3, 1, 4)},            // no width: the cell that holds it
        {{1536, 3072, 1536, 3072}, Cells(1, 2, 2, 3)},        // a point on a corner: the cell it starts
        {{6144, 6144, 6144, 6144}, Cells(3, 0, 4, 1)},        // a point on the world's corner
        {{7000, 100, 7000, 100}, Cells(0, 0, 0, 0)},          // a point outside
        {{200, 100, 100, 200}, Cells(0, 0, 0, 0)},            // inverted
        {{NAN, 100, 200, 200}, Cells(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        const PartitionCellRect got = PartitionRectToCells(&p, c.r);
        EXPECT_EQ(got, c.want) << c.r[0] << "," << c.r[1] << "," << c.r[2] << "," << c.r[3] << " -> " << int(got.x0)
                               << "," << int(got.y0) << "," << int(got.x1) << "," << int(got.y1);
    }
}

// A world that is not a whole number of cells wide has a sliver beyond the
// last cell: what lies there is filed in the last cell, never past the grid.
TEST_F(PartitionFixture, WorldSliverBeyondTheLastCellFilesInTheLastCell) {
    Init(0, 0, 4.4f * 1536, 1.4f * 1536, 16);  // 4 x 1 cells
    ASSERT_EQ(p.columns, 4u);
    ASSERT_EQ(p.rows, 1u);
    Obj a{1};
    EXPECT_EQ(Place(a, 6300, 10, 6400, 20), Cells(3, 0, 4, 1));
    Obj b{2};
    EXPECT_EQ(Place(b, 5000, 1600, 6700, 2000), Cells(3, 0, 4, 1));
    ExpectConsistent({&a, &b});
}

// Moves touch only the cells left and entered; tags of the cells kept stay
// where they are.
TEST_F(PartitionFixture, MovesTouchOnlyTheCellsLeftAndEntered) {
    Init(0, 0, 6144, 6144, 16);
    Obj a{1}, b{2};
    Place(b, 0, 0, 6144, 6144);
    EXPECT_EQ(Place(a, 100, 4700, 1600, 6000), Cells(0, 0, 2, 1));
    IPartition::Tag* kept = TagIn(a, 1, 0);
    ASSERT_TRUE(kept);

    // A few units inside the same cells: nothing changes.
    EXPECT_EQ(Place(a, 110, 4710, 1610, 6010), Cells(0, 0, 2, 1));
    EXPECT_EQ(TagIn(a, 1, 0), kept);

    // One cell to the right: column 0 left, column 2 entered, column 1 kept.
    EXPECT_EQ(Place(a, 1636, 4700, 3136, 6000), Cells(1, 0, 3, 1));
    EXPECT_EQ(TagIn(a, 1, 0), kept);
    EXPECT_FALSE(TagIn(a, 0, 0));
    EXPECT_EQ(CellIds(1, 0), (std::vector<int>{2, 1}));
    ExpectConsistent({&a, &b});

    // Growing on every side re-files it: a goes behind b in every cell.
    EXPECT_EQ(Place(a, 1500, 3100, 4700, 6144), Cells(0, 0, 4, 2));
    EXPECT_EQ(CellIds(1, 0), (std::vector<int>{2, 1}));
    EXPECT_EQ(CellIds(0, 1), (std::vector<int>{2, 1}));
    ExpectConsistent({&a, &b});

    // Shrinking on opposite sides leaves both: no tag stays in a cell the
    // object no longer covers.
    EXPECT_EQ(Place(a, 1600, 3100, 3000, 6144), Cells(1, 0, 2, 2));
    EXPECT_FALSE(TagIn(a, 0, 0));
    EXPECT_FALSE(TagIn(a, 2, 0));
    EXPECT_FALSE(TagIn(a, 3, 1));
    ExpectConsistent({&a, &b});

    // Wholly outside the world: out of every cell, entry reset.
    a.entry.stampA = 5;
    EXPECT_EQ(Place(a, 7000, 7000, 8000, 8000), Cells(0, 0, 0, 0));
    EXPECT_FALSE(a.entry.Filed());
    EXPECT_EQ(a.entry.stampA, 0xFFFFFFFFu);
    ExpectConsistent({&a, &b});

    // A circle of radius 0 is filed in the cell that holds its centre.
    EXPECT_EQ(PartitionPlaceCircle(&p, &a, 100, 100, 0), Cells(0, 3, 1, 4));
    EXPECT_EQ(CellIds(0, 3), (std::vector<int>{2, 1}));
    ExpectConsistent({&a, &b});
}

// Random moves, growths and shrinks of several objects against the cells
// each rectangle covers, worked out here independently in double precision.
TEST_F(PartitionFixture, RandomPlacementsKeepEveryCellExact) {
    Init(-3000, -2000, -3000 + 8 * 768, -2000 + 6 * 768, 8);
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> pos(-3500, 3500), size(0, 2500);
    std::vector<Obj> objs(6);  // never resized: the entries stay put
    std::vector<Obj*> all;
    for (int i = 0; i < 6; ++i) objs[i].id = i + 1, all.push_back(&objs[i]);
    for (int step = 0; step < 600; ++step) {
        Obj& o = objs[rng() % objs.size()];
        if (rng() % 10 == 0) {
            PartitionRemove(&p, &o);
            EXPECT_FALSE(o.entry.Filed());
            continue;
        }
        const float x = pos(rng), y = pos(rng), w = size(rng), h = size(rng);
        const PartitionCellRect got = Place(o, x, y, x + w, y + h);
        const double cx0 = std::max<double>(x, -3000), cx1 = std::min<double>(x + w, 3144);
        const double cy0 = std::max<double>(y, -2000), cy1 = std::min<double>(y + h, 2608);
        PartitionCellRect want;
        if (cx0 < cx1 && cy0 < cy1) {
            want.x0 = uint8_t(std::floor((cx0 + 3000) / 768));
            want.x1 = uint8_t(std::ceil((cx1 + 3000) / 768));
            want.y0 = uint8_t(std::floor((2608 - cy1) / 768));
            want.y1 = uint8_t(std::ceil((2608 - cy0) / 768));
        }
        ASSERT_EQ(got, want) << "step " << step;
        ASSERT_EQ(o.entry.cells, want);
    }
    ExpectConsistent(all);
    PartitionClear(&p);
    for (Obj* o : all) {
        EXPECT_FALSE(o->entry.Filed());
        EXPECT_EQ(o->entry.cells, Cells(0, 0, 0, 0));
    }
    for (const PartitionCell& c : p.cells) EXPECT_TRUE(ListIsEmpty(&c.tags));
}

// A query returns the occupied cells of the rectangle clipped to the grid,
// row by row; a query of no cell leaves nothing from an earlier one.
TEST_F(PartitionFixture, QueryReturnsOccupiedCellsInRowOrder) {
    Init(0, 0, 6144, 6144, 16);
    Obj a{1}, b{2};
    Place(a, 1600, 10, 1700, 20);     // cell (1, 3)
    Place(b, 3100, 5000, 6000, 5100); // cells (2, 0), (3, 0)
    PartitionQueryRect(&p, Cells(0, 0, 200, 200));
    ASSERT_EQ(p.result.count, 3u);
    EXPECT_EQ(p.result[0], &p.cells[2]);
    EXPECT_EQ(p.result[1], &p.cells[3]);
    EXPECT_EQ(p.result[2], &p.cells[3 * 4 + 1]);
    PartitionQueryRect(&p, Cells(1, 1, 4, 3));
    EXPECT_EQ(p.result.count, 0u);
    PartitionQueryRect(&p, Cells(0, 0, 4, 4));
    ASSERT_EQ(p.result.count, 3u);
    PartitionQueryRect(&p, Cells(9, 9, 12, 12));  // wholly outside the grid
    EXPECT_EQ(p.result.count, 0u);
}

// Setting up again clears what was filed, and a partition that goes while
// objects are filed leaves their entries reset.
TEST_F(PartitionFixture, ReinitAndDestructionResetEntries) {
    Init(0, 0, 6144, 6144, 16);
    Obj a{1};
    Place(a, 0, 0, 5000, 5000);
    Init(0, 0, 3072, 3072, 4);
    EXPECT_FALSE(a.entry.Filed());
    EXPECT_EQ(p.columns, 8u);
    EXPECT_EQ(Place(a, 0, 0, 400, 400), Cells(0, 6, 2, 8));
    {
        Partition q;
        PartitionConstruct(&q, EntryOf);
        const float r[4] = {0, 0, 1000, 1000};
        PartitionInit(&q, r, 2);
        Obj b{2};
        const float br[4] = {0, 0, 500, 500};
        PartitionPlaceRect(&q, &b, br);
        PartitionRemove(&q, &b);
        PartitionPlaceRect(&q, &b, br);
        PartitionClear(&q);
        EXPECT_FALSE(b.entry.Filed());
    }
    ExpectConsistent({&a});
}

TEST(PartitionDeath, CallerErrors) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const float world[4] = {0, 0, 6144, 6144};
    for (uint32_t n : {0u, 1u, 3u, 12u, 33u, 64u, 128u}) {
        Partition p;
        PartitionConstruct(&p, EntryOf);
        EXPECT_DEATH(PartitionInit(&p, world, n), "Partition") << n;
    }
    for (uint32_t n : {2u, 32u}) {
        Partition p;
        PartitionConstruct(&p, EntryOf);
        PartitionInit(&p, world, n);
        EXPECT_EQ(p.setUp, 1u);
    }
    Partition p;
    PartitionConstruct(&p, EntryOf);
    Obj o{1};
    const float r[4] = {0, 0, 10, 10};
    EXPECT_DEATH(PartitionPlaceRect(&p, &o, r), "Partition");
    EXPECT_DEATH(PartitionRemove(&p, &o), "Partition");
    EXPECT_DEATH(PartitionQueryRect(&p, Cells(0, 0, 1, 1)), "Partition");
    const float huge[4] = {0, 0, 256 * 192, 100};
    EXPECT_DEATH(PartitionInit(&p, huge, 2), "Partition");
    EXPECT_DEATH(PartitionPointInPolygon({0, 0}, nullptr, 0), "Partition");
}

// ---------------------------------------------------------------- walker
namespace {

using CellList = std::vector<std::pair<int, int>>;

// The cells a path crosses over a positive length, in order, clipping the
// path to every cell (double precision); `ambiguous` when it passes within
// a hair of a cell corner, where the order is not defined.
CellList BruteForce(const float area[4], int cols, int rows, Vec2 a, Vec2 dir, double len, bool* ambiguous) {
    const double w = (double(area[2]) - area[0]) / cols, h = (double(area[3]) - area[1]) / rows;
    std::vector<std::pair<double, std::pair<int, int>>> hits;
    *ambiguous = false;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const double x0 = area[0] + c * w, x1 = area[0] + (c + 1) * w;
            const double y1 = area[3] - r * h, y0 = area[3] - (r + 1) * h;
            double t0 = 0, t1 = len;
            auto clip = [&](double p, double d, double lo, double hi) {
                if (d == 0) {
                    if (p < lo || p >= hi) t0 = 1, t1 = 0;
                    return;
                }
                double ta = (lo - p) / d, tb = (hi - p) / d;
                if (ta > tb) std::swap(ta, tb);
                t0 = std::max(t0, ta);
                t1 = std::min(t1, tb);
            };
            clip(a.x, dir.x, x0, x1);
            clip(a.y, dir.y, y0, y1);
            if (t1 - t0 > 1e-3) hits.push_back({t0, {c, r}});
            else if (t1 - t0 > -1e-3 && t1 >= 0 && t0 <= len) *ambiguous = true;
        }
    std::sort(hits.begin(), hits.end());
    for (size_t i = 1; i < hits.size(); ++i)
        if (hits[i].first - hits[i - 1].first < 1e-3) *ambiguous = true;
    CellList out;
    for (auto& h2 : hits) out.push_back(h2.second);
    return out;
}

CellList Walk(PartitionWalker* w, bool started) {
    CellList out;
    if (!started) return out;
    do {
        out.push_back({w->column, w->row});
        if (out.size() > 1000) break;
    } while (PartitionWalkerNext(w));
    return out;
}

}  // namespace

// Random segments, inside, crossing into and passing by a grid of
// non-square cells, visit exactly the cells they cross, in order.
TEST(PartitionWalker, SegmentsVisitTheCellsTheyCross) {
    const float area[4] = {-200, 100, 1200, 700};
    const int cols = 7, rows = 5;
    PartitionWalker w;
    PartitionWalkerInit(&w, area, cols, rows);
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> x(-600, 1600), y(-300, 1100);
    int checked = 0, crossing = 0;
    for (int i = 0; i < 3000; ++i) {
        const Vec2 a{x(rng), y(rng)}, b{x(rng), y(rng)};
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, len = std::sqrt(dx * dx + dy * dy);
        bool ambiguous;
        const CellList want = BruteForce(area, cols, rows, a, {float(dx / len), float(dy / len)}, len, &ambiguous);
        if (ambiguous) continue;
        ++checked;
        crossing += want.size() > 1;
        const CellList got = Walk(&w, PartitionWalkerStartSegment(&w, a, b));
        ASSERT_EQ(got, want) << "segment " << a.x << "," << a.y << " -> " << b.x << "," << b.y;
    }
    EXPECT_GT(checked, 2500);
    EXPECT_GT(crossing, 500);
}

// Axis-parallel paths and the ends of a walk.
TEST(PartitionWalker, AxisPathsAndEnds) {
    const float area[4] = {0, 0, 400, 300};
    PartitionWalker w;
    PartitionWalkerInit(&w, area, 4, 3);
    struct Case {
        Vec2 a, b;
        CellList want;
    } cases[] = {
        {{50, 250}, {350, 250}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},     // along the top row
        {{350, 50}, {350, 299}, {{3, 2}, {3, 1}, {3, 0}}},             // straight up
        {{-100, 150}, {150, 150}, {{0, 1}, {1, 1}}},                   // enters from outside
        {{120, 120}, {120, 120}, {{1, 1}}},                            // zero length inside
        {{-120, 120}, {-120, 120}, {}},                                // zero length outside
        {{-100, 150}, {-200, 150}, {}},                                // outside, pointing away
        {{-100, 150}, {-10, 150}, {}},                                 // outside, ends short
        {{50, 50}, {200, 50}, {{0, 2}, {1, 2}, {2, 2}}},               // ends on a border
        {{399, 150}, {1000, 150}, {{3, 1}}},                           // leaves the grid
        // Through cell corners: up or down first, then across, never ending early.
        {{10, 10}, {290, 290}, {{0, 2}, {0, 1}, {1, 1}, {1, 0}, {2, 0}}},
        {{390, 10}, {110, 290}, {{3, 2}, {3, 1}, {2, 1}, {2, 0}, {1, 0}}},
        {{10, 290}, {290, 10}, {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}}},
    };
    for (const Case& c : cases) {
        const CellList got = Walk(&w, PartitionWalkerStartSegment(&w, c.a, c.b));
        EXPECT_EQ(got, c.want) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
    }
    float r[4];
    ASSERT_TRUE(PartitionWalkerStartSegment(&w, {150, 50}, {150, 60}));
    PartitionWalkerCellRect(&w, r);
    EXPECT_EQ(std::vector<float>(r, r + 4), (std::vector<float>{100, 0, 200, 100}));
}

// A ray runs until it leaves the cells of its bounds; one outside the grid
// pointing away yields no cell.
TEST(PartitionWalker, RaysStayInTheirBounds) {
    const float area[4] = {0, 0, 800, 800};
    PartitionWalker w;
    PartitionWalkerInit(&w, area, 8, 8);
    const float all[4] = {-1e6f, -1e6f, 1e6f, 1e6f};
    CellList row;
    for (int c = 0; c < 8; ++c) row.push_back({c, 3});
    EXPECT_EQ(Walk(&w, PartitionWalkerStartRay(&w, {-50, 450}, {1, 0}, all)), row);
    EXPECT_EQ(Walk(&w, PartitionWalkerStartRay(&w, {-50, 450}, {-1, 0}, all)), CellList{});
    EXPECT_EQ(Walk(&w, PartitionWalkerStartRay(&w, {50, 450}, {0, 0}, all)), (CellList{{0, 3}}));
    const float bounds[4] = {150, 420, 450, 480};
    EXPECT_EQ(Walk(&w, PartitionWalkerStartRay(&w, {150, 450}, {1, 0}, bounds)),
              (CellList{{1, 3}, {2, 3}, {3, 3}, {4, 3}}));
    // The first cell the ray meets lies outside the bounds.
    EXPECT_EQ(Walk(&w, PartitionWalkerStartRay(&w, {-50, 450}, {1, 0}, bounds)), CellList{});
    // A diagonal ray from outside, against the brute-force list.
    bool ambiguous;
    const Vec2 d{0.6f, 0.8f};
    const CellList want = BruteForce(area, 8, 8, {-130, -310}, d, 5000, &ambiguous);
    ASSERT_FALSE(ambiguous);
    EXPECT_EQ(Walk(&w, PartitionWalkerStartRay(&w, {-130, -310}, d, all)), want);
}

// ---------------------------------------------------------------- polygons
TEST(PartitionPolygon, PointInPolygonByWinding) {
    const Vec2 square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Vec2 clockwise[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    // A star whose centre is wound twice.
    const Vec2 star[] = {{0, 100}, {59, -81}, {-95, 31}, {95, 31}, {-59, -81}};
    struct Case {
        const Vec2* poly;
        uint32_t n;
        Vec2 p;
        bool in;
    } cases[] = {
        {square, 4, {5, 5}, true},
        {clockwise, 4, {5, 5}, true},
        {square, 4, {15, 5}, false},
        {square, 4, {5, -1}, false},
        // Within one unit of an edge's line the cross value truncates to 0:
        // the edge does not count, whichever side the point is on.
        {square, 4, {-0.05f, 5}, true},
        {square, 4, {9.95f, 5}, false},
        {square, 4, {10.05f, 5}, false},
        {square, 4, {-1.5f, 5}, false},
        {star, 5, {0, 0}, true},
        {star, 5, {0, 60}, true},
        {star, 5, {80, 80}, false},
        {square, 1, {0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(PartitionPointInPolygon(c.p, c.poly, c.n), c.in) << c.p.x << "," << c.p.y;
}

TEST(PartitionPolygon, BoundingCircleIsMeanAndFarthestSquare) {
    const Vec2 pts[] = {{0, 0}, {4, 0}, {4, 2}, {0, 2}, {2, 7}};
    Vec2 c;
    float r2;
    PartitionBoundingCircle(pts, 5, &c, &r2);
    EXPECT_FLOAT_EQ(c.x, 2.0f);
    EXPECT_FLOAT_EQ(c.y, 2.2f);
    EXPECT_FLOAT_EQ(r2, 4.8f * 4.8f);
}

// The window spans 12 coarse cells on each side of the centre; the fine bits
// below the level are kept.
TEST(PartitionWindow, TranslatesIntoTheWindowAroundTheCentre) {
    struct Case {
        PartitionCellRect cells;
        uint32_t cc, cr, level;
        PartitionWindow want;
    } cases[] = {
        {Cells(20, 30, 22, 33), 20, 30, 4, {12, 12, 14, 15}},      // the centre cell at the coarse level
        {Cells(5, 40, 6, 41), 20, 30, 4, {0, 22, 1, 23}},          // beyond the window's left: clamped to 0
        // Level 2: four fine cells per coarse one; 37 is coarse 9, fine 1.
        {Cells(37, 19, 40, 20), 2, 1, 2, {1 + (9 - 2 + 12) * 4, 3 + (4 - 1 + 12) * 4, 80, 64}},
    };
    for (const Case& c : cases) {
        const PartitionWindow w = PartitionWindowRect(c.cells, c.cc, c.cr, c.level);
        EXPECT_EQ(std::vector<int>({w.x0, w.y0, w.x1, w.y1}),
                  std::vector<int>({c.want.x0, c.want.y0, c.want.x1, c.want.y1}));
    }
}
