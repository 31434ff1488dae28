// One plane's build through its public entry: pruning to the seeds' region,
// portal runs and their matching across planes, the written sub-chunks as
// the path layer reads them, and the refusal of unusable input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Tests/Engine/Path/Build/BuildFixture.h"

namespace {
using namespace buildtest;
using Trap = IPath::IBuild::Trapezoid;

PlaneInput Room(double x0, double y0, double x1, double y1) {
    PlaneInput p;
    AddPolygon(&p.segments, Box(x0, y0, x1, y1));
    p.seeds.push_back({(x0 + x1) / 2, (y0 + y1) / 2, 0});
    return p;
}

TEST(PathBuildPlane, AClosedRoomIsWrittenAndReadBack) {
    PlaneInput p = Room(0, 0, 100, 50);
    AddPolygon(&p.segments, {{20, 10}, {40, 10}, {30, 30}});  // a pillar
    Array<uint8_t> bytes(64);
    ErrorLog log;
    ASSERT_TRUE(Build(p, 0, nullptr, &bytes));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(bytes.step, 131072u);
    PathWorld* world = Import(Wrap(bytes, 1));
    ASSERT_TRUE(world);
    const PathMap& m = world->set->maps[0];
    EXPECT_EQ(m.seedCount, 1u);
    EXPECT_EQ(m.portalCount, 0u);
    EXPECT_EQ(m.listCount, 0u);
    EXPECT_GT(m.trapezoidCount, 3u);
    struct Probe {
        float x, y;
        bool  inside;
    };
    for (const Probe& q : {Probe{50, 25, true}, Probe{5, 45, true}, Probe{30, 20, false}, Probe{-5, 25, false},
                           Probe{50, 60, false}, Probe{99, 1, true}}) {
        EXPECT_EQ(FindTrapezoid(world, PathPoint{q.x, q.y, 0, 0}) != nullptr, q.inside) << q.x << ", " << q.y;
    }
    // The sides of the room: no written bound is infinite, and the summed
    // area is the room's less the pillar's.
    double area = 0;
    for (uint32_t i = 0; i < m.trapezoidCount; ++i) {
        const PathTrapezoid& t = m.trapezoids[i];
        ASSERT_TRUE(std::isfinite(t.topLeftX) && std::isfinite(t.bottomRightX) && std::isfinite(t.topY));
        area += ((t.topRightX - t.topLeftX) + (t.bottomRightX - t.bottomLeftX)) / 2.0 * (t.topY - t.bottomY);
    }
    EXPECT_NEAR(area, 100 * 50 - 200, 1e-3);
    PathWorldDestroy(world);
}

TEST(PathBuildPlane, FailuresOfTheBuildAreLoggedAndRefused) {
    struct Case {
        const char* name;
        PlaneInput  input;
        const char* message;
    };
    PlaneInput outside = Room(0, 0, 10, 10);
    outside.seeds = {{20, 5, 0}};
    PlaneInput none = Room(0, 0, 10, 10);
    none.seeds.clear();
    PlaneInput open;
    AddPolygon(&open.segments, {{0, 0}, {10, 0}, {10, 10}});
    open.segments.pop_back();  // the triangle is left open
    open.seeds = {{8, 2, 0}};
    const Case cases[] = {
        // A seed no wall closes in is left out: with no other seed the plane
        // has nothing to keep.
        {"seed outside every room", outside, "Failure: No seed reaches"},
        {"no seed", none, "Failure: No seed reaches"},
        {"an open outline", open, "Failure: No seed reaches"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorLog log;
        Array<uint8_t> bytes(64);
        EXPECT_FALSE(Build(c.input, 0, nullptr, &bytes));
        EXPECT_TRUE(log.Has(c.message));
    }
}

TEST(PathBuildPlane, UnusableInputIsRefusedBeforeTheBuild) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char*      name;
        PathBuildSegment segment;
        uint32_t         portals;
    };
    const Case cases[] = {
        {"a coordinate not a number", {nan, 5, 0, 0, 0 - nan, -5, 0, -1}, 0},
        {"an infinite coordinate", {std::numeric_limits<double>::infinity(), 5, 0, 0, 0, -5, 0, -1}, 0},
        {"beyond the vertex keys' range", {3e7, 5, 0, 0, -3e7, -5, 0, -1}, 0},
        {"the upper end below", {0, 0, 0, 5, 0, 5, 0, -1}, 0},
        {"a direction not lower - upper", {0, 5, 0, 0, 0, -4, 0, -1}, 0},
        {"zero length", {1, 1, 1, 1, 0, 0, 0, -1}, 0},
        {"another plane", {0, 5, 0, 0, 0, -5, 1, -1}, 0},
        {"a portal without a description", {0, 5, 0, 0, 0, -5, 0, 1}, 1},
        {"a portal number below -1", {0, 5, 0, 0, 0, -5, 0, -2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaneInput p = Room(-10, -10, 10, 10);
        p.segments.push_back(c.segment);
        p.portals.assign(c.portals, PathBuildPortal{0, 0, 7, 1, 0, 0});
        ErrorLog log;
        Array<uint8_t> bytes(64);
        EXPECT_FALSE(Build(p, 0, nullptr, &bytes));
        EXPECT_EQ(bytes.count, 0u);
        EXPECT_TRUE(log.Has("PathBuildPlane: segment 4 of plane 0"));
    }
    PlaneInput seed = Room(0, 0, 1, 1);
    seed.seeds[0].x = nan;
    ErrorLog log;
    Array<uint8_t> bytes(64);
    EXPECT_FALSE(Build(seed, 0, nullptr, &bytes));
    EXPECT_TRUE(log.Has("seed 0 of plane 0"));
}

TEST(PathBuildPlane, FlatTrapezoidsGoAndTheirLineLocatesBelow) {
    // The shelf's two ends share a y, which leaves a zero-height trapezoid
    // beside them until pruning.
    PlaneInput p = Room(0, 0, 20, 20);
    p.segments.push_back(Seg(5, 10, 15, 10));
    p.seeds = {{2, 2, 0}};
    Built built(p);
    ASSERT_TRUE(built.ok);
    for (const Trap* t : built.Trapezoids()) EXPECT_NE(t->topY, t->bottomY) << t->id;
    const Trap* on = PathBuildLocate(built.b, 2, 10);
    ASSERT_TRUE(on);
    EXPECT_LE(on->bottomY, 10);
    EXPECT_GT(on->topY, on->bottomY);
}

// A room cut by the line x = 5: portal edges (number 0) from y 10 to 6 and 4
// to 0, a wall between.
PlaneInput CutRoom(uint16_t plane, uint16_t target, uint8_t sides, double seedX) {
    PlaneInput p;
    AddPolygon(&p.segments, Box(0, 0, 10, 10), plane);
    p.segments.push_back(Seg(5, 10, 5, 6, 0, plane));
    p.segments.push_back(Seg(5, 6, 5, 4, -1, plane));
    p.segments.push_back(Seg(5, 4, 5, 0, 0, plane));
    p.portals.push_back(PathBuildPortal{plane, target, 3, sides, 0, 0});
    p.seeds.push_back({seedX, 5, plane});
    return p;
}

TEST(PathBuildPlane, APortalRunKeepsItsUpperStretchAndIsRegistered) {
    PathPortalRegistry* registry = PathPortalRegistryCreate();
    {
        Built built(CutRoom(0, 1, 1, 2), 0, registry);
        ASSERT_TRUE(built.ok);
        ASSERT_EQ(built.b->portals.count, 1u);
        const PathBuildSide& side = built.b->portals.data[0].side[0];  // the right sides
        ASSERT_GE(side.count, 1u);
        const Trap* first = built.b->runList.data[side.first];
        const Trap* last = built.b->runList.data[side.first + side.count - 1];
        EXPECT_EQ(first->topY, 10);
        EXPECT_EQ(last->bottomY, 6);
        EXPECT_EQ(built.b->runList.count, side.first + side.count);
    }
    // Plane 1's portal 3 leads to plane 0 over y 12 to 2: only the stretch
    // plane 0 registered (10 to 6) keeps the portal.
    PlaneInput upper;
    AddPolygon(&upper.segments, {{0, 0}, {5, 0}}, 1);
    upper.segments.clear();
    for (auto s : {Seg(0, 14, 5, 14), Seg(0, 0, 5, 0), Seg(0, 14, 0, 0), Seg(5, 14, 5, 12), Seg(5, 2, 5, 0)}) {
        s.plane = 1;
        upper.segments.push_back(s);
    }
    PathBuildSegment gate = Seg(5, 12, 5, 2, 0, 1);
    upper.segments.push_back(gate);
    upper.portals.push_back(PathBuildPortal{1, 0, 3, 1, 0, 0});
    upper.seeds.push_back({2, 7, 1});
    {
        Built built(upper, 1, registry);
        ASSERT_TRUE(built.ok);
        double top = -1, bottom = 100;
        for (const Trap* t : built.Trapezoids()) {
            if (t->rightPortal == 0xFFFF) continue;
            top = std::max(top, t->topY);
            bottom = std::min(bottom, t->bottomY);
        }
        EXPECT_EQ(top, 10);
        EXPECT_EQ(bottom, 6);
        // Both planes written one after the other read back as a pair.
        Array<uint8_t> bytes(64);
        PathPortalRegistry* fresh = PathPortalRegistryCreate();
        ASSERT_TRUE(Build(CutRoom(0, 1, 1, 2), 0, fresh, &bytes));
        ASSERT_TRUE(Build(upper, 1, fresh, &bytes));
        PathPortalRegistryDestroy(fresh);
        PathWorld* world = Import(Wrap(bytes, 2));
        ASSERT_TRUE(world);
        ASSERT_EQ(world->set->maps[1].portalCount, 1u);
        EXPECT_EQ(world->set->maps[1].portals[0].linked, &world->set->maps[0].portals[0]);
        PathWorldDestroy(world);
    }
    PathPortalRegistryDestroy(registry);
}

TEST(PathBuildPlane, APortalWithTrapezoidsOnBothSides) {
    struct Case {
        const char* name;
        uint16_t    target;
        uint8_t     sides;
        uint8_t     firstBits, copyBits;
    };
    const Case cases[] = {
        {"own plane, side bit 1: the copy closes", 0, 1, 1, 4},
        {"own plane, side bit 2: the first closes", 0, 2, 4, 2},
        {"own plane, both bits: both stay open", 0, 3, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded on both sides of the cut, so that both sides have trapezoids.
        PlaneInput p = CutRoom(0, c.target, c.sides, 2);
        p.seeds.push_back({8, 5, 0});
        Built built(p);
        ASSERT_TRUE(built.ok);
        ASSERT_EQ(built.b->portals.count, 2u);
        EXPECT_EQ(built.b->portals.data[0].sides, c.firstBits);
        EXPECT_EQ(built.b->portals.data[1].sides, c.copyBits);
        EXPECT_GT(built.b->portals.data[0].side[0].count, 0u);
        EXPECT_EQ(built.b->portals.data[0].side[1].count, 0u);
        EXPECT_GT(built.b->portals.data[1].side[1].count, 0u);
        for (const Trap* t : built.Trapezoids()) EXPECT_TRUE(t->leftPortal == 0xFFFF || t->leftPortal == 1);
    }
    PlaneInput other = CutRoom(0, 2, 1, 2);
    other.seeds.push_back({8, 5, 0});
    ErrorLog log;
    Array<uint8_t> bytes(64);
    EXPECT_FALSE(Build(other, 0, nullptr, &bytes));
    // Named by the head of the side's tags: the last trapezoid tagged, the
    // lower portal edge's.
    EXPECT_TRUE(log.Has("Failure: Dual-sided portal singleton at (5.000000, 4.000000)"));
}

TEST(PathBuildPlane, TheSameInputWritesTheSameBytes) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> pos(5, 95);
    PlaneInput p = Room(0, 0, 100, 100);
    p.seeds = {{1, 1, 0}};
    for (int i = 0; i < 30; ++i) {
        const double x = pos(rng), y = pos(rng);
        AddPolygon(&p.segments, {{x, y}, {x + 3, y + 1}, {x + 1, y + 4}});
    }
    Array<uint8_t> a(64), b(64);
    ASSERT_TRUE(Build(p, 0, nullptr, &a));
    ASSERT_TRUE(Build(p, 0, nullptr, &b));
    ASSERT_EQ(a.count, b.count);
    EXPECT_EQ(memcmp(a.data, b.data, a.count), 0);
}

}  // namespace

namespace {
using namespace buildtest;

// A field of rotated four-sided outlines in a grid of 100-unit cells, some
// close enough to cross their neighbours, seeded in the open ground: with
// the corners' y values on multiples of 0.02 (two of them either share a y
// or lie further apart than the build's tolerance), and with arbitrary
// corners, some of whose y values lie within the tolerance of each other
// (the plane is then built again with those made level).
TEST(PathBuildPlane, AFieldOfOutlinesBuildsAndReadsBack) {
    for (const bool grid : {true, false}) {
        SCOPED_TRACE(grid ? "corners' y on a 0.02 grid" : "arbitrary corners");
        std::mt19937 rng(11126);
        std::uniform_real_distribution<double> jitter(-8, 8), angle(0, 6.283185307179586), radius(15, 45);
        constexpr int kCells = 60;
        PlaneInput p;
        AddPolygon(&p.segments, Box(0, 0, 100.0 * kCells, 100.0 * kCells));
        for (int r = 0; r < kCells; ++r)
            for (int c = 0; c < kCells; ++c) {
                const double cx = 100.0 * c + 50 + jitter(rng), cy = 100.0 * r + 50 + jitter(rng), a = angle(rng);
                Poly q;
                for (int k = 0; k < 4; ++k) {
                    const double rad = radius(rng);
                    const double y = cy + rad * std::sin(a + k * 1.5707963267948966);
                    q.push_back({cx + rad * std::cos(a + k * 1.5707963267948966), grid ? std::round(y / 0.02) * 0.02 : y});
                }
                AddPolygon(&p.segments, q);
            }
        p.seeds = {{1, 1, 0}};
        ErrorLog log;
        Array<uint8_t> bytes(64);
        ASSERT_TRUE(Build(p, 0, nullptr, &bytes)) << (log.Lines().empty() ? "" : log.Lines()[0]);
        // On the grid the first build succeeds; the arbitrary corners' first
        // build loses its way (logged), and the walls made level build.
        EXPECT_EQ(log.Lines().empty(), grid);
        PathWorld* world = Import(Wrap(bytes, 1));
        ASSERT_TRUE(world);
        EXPECT_TRUE(FindTrapezoid(world, PathPoint{1, 99, 0, 0}));
        PathWorldDestroy(world);
    }
}
}  // namespace

namespace {
using namespace buildtest;

// Two wall ends less than the tolerance apart in y but far apart in x can
// leave the insertion without a way up through the map. The plane is then
// built again with those ends made level: it is written and read back, the
// walls still bound the room (the snapped ends moved by less than 0.01), and
// the log says what happened.
TEST(PathBuildPlane, WallEndsWithinTheToleranceAreMadeLevelAndThePlaneBuilds) {
    PlaneInput p = Room(3800, 1900, 4200, 2200);
    p.segments.push_back(Seg(3971.8542874796321, 2087.7189584136354, 3911.1819579218595, 2087.0920146551784));
    p.segments.push_back(Seg(4030.0354011642012, 2087.7090985429945, 4079.2239471151279, 2072.883912503698));
    p.segments.push_back(Seg(4030.0354011642012, 2087.7090985429945, 4031.8915033791172, 2043.5388865041587));
    p.seeds = {{3810, 1910, 0}};
    ErrorLog log;
    Array<uint8_t> bytes(64);
    ASSERT_TRUE(Build(p, 0, nullptr, &bytes));
    EXPECT_TRUE(log.Has("Failure: Wall at (4030.035401, 2087.709099) leaves the trapezoid map"));
    PathWorld* world = Import(Wrap(bytes, 1));
    ASSERT_TRUE(world);
    struct Probe {
        float x, y;
        bool  inside;
    };
    for (const Probe& q : {Probe{3810, 1910, true}, Probe{4190, 2190, true}, Probe{3950, 2087.4f, true},
                           Probe{3790, 2000, false}, Probe{4000, 2210, false}})
        EXPECT_EQ(FindTrapezoid(world, PathPoint{q.x, q.y, 0, 0}) != nullptr, q.inside) << q.x << ", " << q.y;
    const PathMap& m = world->set->maps[0];
    double area = 0;
    for (uint32_t i = 0; i < m.trapezoidCount; ++i) {
        const PathTrapezoid& t = m.trapezoids[i];
        area += ((t.topRightX - t.topLeftX) + (t.bottomRightX - t.bottomLeftX)) / 2.0 * (t.topY - t.bottomY);
    }
    // The three walls inside enclose nothing: the room's whole area.
    EXPECT_NEAR(area, 400.0 * 300.0, 1e-2);
    PathWorldDestroy(world);
    // Walls whose ends are level or further apart than the tolerance build
    // at the first attempt, unchanged.
    PlaneInput q = Room(3800, 1900, 4200, 2200);
    q.segments.push_back(Seg(3971.8542874796321, 2087.7289584136354, 3911.1819579218595, 2087.0920146551784));
    q.segments.push_back(Seg(4030.0354011642012, 2087.7090985429945, 4079.2239471151279, 2072.883912503698));
    q.segments.push_back(Seg(4030.0354011642012, 2087.7090985429945, 4031.8915033791172, 2043.5388865041587));
    q.seeds = p.seeds;
    ErrorLog clean;
    Array<uint8_t> first(64);
    ASSERT_TRUE(Build(q, 0, nullptr, &first));
    EXPECT_TRUE(clean.Lines().empty());
}
}  // namespace
