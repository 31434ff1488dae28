#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "Base/rtl/Log.h"

#include "Engine/Path/Path.h"
#include "PathFixture.h"

using pathtest::Import;

namespace {

struct WorldDeleter {
    void operator()(PathWorld* w) const {
        if (w) PathWorldDestroy(w);
    }
};
using WorldPtr = std::unique_ptr<PathWorld, WorldDeleter>;

// walls.path: trapezoid 0 = [0,300]x[0,100], 1 = [0,100]x[100,200],
// 2 = [200,300]x[100,200], 3 = [0,300]x[200,300] around the hole
// [100,200]x[100,200]; 4 = a slanted cap over 3 (bottom 100..250, top 150..200, y 300..400).
class WallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.reset(Import("walls"));
        ASSERT_TRUE(world);
        const float rect[4] = {0, 0, 1024, 1024};
        PathWorldSetExtents(world.get(), rect);
    }
    int32_t IdAt(float x, float y) {
        PathPoint out;
        PathTrapezoid* t = PathLocatePoint(world.get(), PathPoint{x, y, 0, 0}, &out);
        return t ? int32_t(t->id) : -1;
    }
    void ExpectEmptyState() {
        EXPECT_TRUE(world->open.empty());
        EXPECT_TRUE(world->nodeList.empty());
        EXPECT_TRUE(world->visited.empty());
        for (IPath::PathNode* n : world->nodeTable) EXPECT_EQ(n, nullptr);
    }
    WorldPtr world;
};

TEST_F(WallsTest, LocatesPointsExactlyAndWithinTheBuffer) {
    struct Case {
        float x, y;
        int32_t id;       // -1: none
        float ox, oy;     // the located point
    } cases[] = {
        {150, 50, 0, 150, 50},          // inside
        {50, 150, 1, 50, 150},
        {250, 150, 2, 250, 150},
        {175, 350, 4, 175, 350},        // slanted cap
        {150, 120, 0, 150, 100},        // in the hole, 20 above the bottom strip
        {-30, 50, 0, 0.01f, 50},        // 30 outside: onto the side, pulled in
        {150, -30, 0, 150, 0},
        {-60, 50, -1, -60, 50},         // 60 outside: not located
        {150, 150, -1, 150, 150},       // the hole's centre is 50 from every wall
        {110, 380, 4, 0, 0},            // beside the slanted side: moved onto it
    };
    for (const Case& c : cases) {
        PathPoint out;
        PathTrapezoid* t = PathLocatePoint(world.get(), PathPoint{c.x, c.y, 0, 0}, &out);
        ASSERT_EQ(t ? int32_t(t->id) : -1, c.id) << c.x << "," << c.y;
        EXPECT_EQ(out.trapezoid, t ? t->id + 1 : 0u);
        if (c.id == 4 && c.x == 110) {
            // Onto the slanted left side, from (100.01, 300) to (150.01, 400).
            EXPECT_NEAR(out.x, 100.01f + (out.y - 300) / 2, 0.01f);
            EXPECT_NEAR(std::hypot(out.x - 110, out.y - 380), 60 / std::sqrt(5.0f), 0.05f);
            continue;
        }
        EXPECT_FLOAT_EQ(out.x, c.ox) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(out.y, c.oy) << c.x << "," << c.y;
    }
    ExpectEmptyState();
    // Point tests: on the map when located, clear only when not moved.
    EXPECT_TRUE(PathIsOnMap(world.get(), PathPoint{-30, 50, 0, 0}));
    const float rect[4] = {0, 0, 1024, 1024};
    EXPECT_TRUE(PathIsPointClear(world.get(), rect, PathPoint{150, 50, 0, 0}));
    EXPECT_FALSE(PathIsPointClear(world.get(), rect, PathPoint{-30, 50, 0, 0}));
    EXPECT_FALSE(PathIsOnMap(world.get(), PathPoint{150, 50, 1, 0}));  // no such plane
}

// Length of start -> points.
float Length(const PathPoint& s, const PathPoint* p, uint32_t n) {
    float total = 0;
    PathPoint at = s;
    for (uint32_t i = 0; i < n; ++i) {
        total += std::hypot(p[i].x - at.x, p[i].y - at.y);
        at = p[i];
    }
    return total;
}

// Whether the segment a-b passes through the open hole (100,200)^2.
bool CrossesHole(const PathPoint& a, const PathPoint& b) {
    for (int i = 1; i < 100; ++i) {
        const float t = i / 100.0f, x = a.x + t * (b.x - a.x), y = a.y + t * (b.y - a.y);
        if (x > 100.5f && x < 199.5f && y > 100.5f && y < 199.5f) return true;
    }
    return false;
}

TEST_F(WallsTest, RouteAroundTheHoleHasOneCornerPerWallEnd) {
    const PathPoint s{150, 50, 0, 0}, g{150, 250, 0, 0};
    PathPoint out[8];
    uint32_t n = 0;
    PathFindRoute(world.get(), s, g, 1000, 8, &n, out);
    ASSERT_EQ(n, 3u);
    // Two corners of the hole on one side, then the goal.
    EXPECT_TRUE((out[0].x == 100 || out[0].x == 200) && out[0].y == 100) << out[0].x << "," << out[0].y;
    EXPECT_EQ(out[1].x, out[0].x);
    EXPECT_EQ(out[1].y, 200);
    EXPECT_EQ(out[2].x, 150);
    EXPECT_EQ(out[2].y, 250);
    EXPECT_NEAR(Length(s, out, n), 100 + 2 * std::sqrt(50.0f * 50 + 100 * 0) + 2 * 50 * std::sqrt(2.0f) - 100, 1);
    PathPoint at = s;
    for (uint32_t i = 0; i < n; ++i) {
        EXPECT_FALSE(CrossesHole(at, out[i])) << i;
        EXPECT_EQ(out[i].plane, 0u);
        at = out[i];
    }
    ExpectEmptyState();
    // A budget of 1 gives the first point only.
    PathFindRoute(world.get(), s, g, 1000, 1, &n, out);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(out[0].y, 100);
    ExpectEmptyState();
}

TEST_F(WallsTest, RouteFallbacks) {
    PathPoint out[8];
    uint32_t n = 9;
    // Same trapezoid: the goal alone.
    PathFindRoute(world.get(), PathPoint{10, 10, 0, 0}, PathPoint{290, 90, 0, 0}, 1000, 8, &n, out);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(out[0].x, 290);
    // The start 60 units off the map: no route.
    PathFindRoute(world.get(), PathPoint{-60, 10, 0, 0}, PathPoint{290, 90, 0, 0}, 1000, 8, &n, out);
    EXPECT_EQ(n, 0u);
    // A goal that cannot be located: the straight walk to the first wall.
    PathFindRoute(world.get(), PathPoint{150, 50, 0, 0}, PathPoint{150, 150, 0, 0}, 1000, 8, &n, out);
    ASSERT_EQ(n, 1u);
    EXPECT_NEAR(out[0].x, 150, 0.1f);
    EXPECT_EQ(out[0].y, 100);
    // A cost limit below the first step: nothing entered, the straight walk.
    PathFindRoute(world.get(), PathPoint{150, 50, 0, 0}, PathPoint{150, 250, 0, 0}, 10, 8, &n, out);
    ASSERT_EQ(n, 1u) << "the walk of 10 units ends inside the start trapezoid";
    EXPECT_NEAR(out[0].y, 60, 0.01f);
    ExpectEmptyState();
}

TEST_F(WallsTest, DirectionWalks) {
    const float kRight[2] = {1, 0}, kUp[2] = {0, 1}, kDiagonal[2] = {std::sqrt(0.5f), std::sqrt(0.5f)};
    struct Case {
        const char* what;
        float x, y;
        const float* dir;
        float distance;
        bool straight;
        uint32_t count;
        float lastX, lastY;
    } cases[] = {
        {"ends inside the start trapezoid", 50, 50, kRight, 100, false, 1, 150, 50.1f},
        {"straight stops at the hole", 120, 50, kDiagonal, 200, true, 1, 170, 100},
        {"slides to the corner and goes on", 120, 50, kDiagonal, 200, false, 3, 270.2f, 170.2f},
        {"slides along the map's edge through a neighbour", 250, 50, kRight, 180, false, 2, 300, 180},
        {"up into the hole's wall, round its corner", 150, 50, kUp, 150, false, 3, 200.05f, 150},
    };
    for (const Case& c : cases) {
        PathPoint out[8];
        uint32_t n = 0;
        PathWalkDirection(world.get(), PathPoint{c.x, c.y, 0, 0}, c.dir, c.distance, c.straight, 8, &n, out);
        ASSERT_EQ(n, c.count) << c.what;
        EXPECT_NEAR(out[n - 1].x, c.lastX, 0.2f) << c.what;
        EXPECT_NEAR(out[n - 1].y, c.lastY, 0.2f) << c.what;
        for (uint32_t i = 1; i < n; ++i)
            EXPECT_FALSE(out[i].x == out[i - 1].x && out[i].y == out[i - 1].y) << c.what;
    }
    // Off the map: no points.
    PathPoint out[4];
    uint32_t n = 5;
    PathWalkDirection(world.get(), PathPoint{-100, 50, 0, 0}, kRight, 50, false, 4, &n, out);
    EXPECT_EQ(n, 0u);
}

// portal.path: plane 0 fields A [0,100]x[0,100] and B [200,300]x[0,100],
// plane 1 a bridge [100,200]x[20,80] joined to both by portals.
TEST(PathPortal, RoutesAndWalksCrossOntoTheBridge) {
    WorldPtr world(Import("portal"));
    ASSERT_TRUE(world);
    const float rect[4] = {0, 0, 1024, 1024};
    PathWorldSetExtents(world.get(), rect);
    PathPoint out[8];
    uint32_t n = 0;
    PathFindRoute(world.get(), PathPoint{50, 50, 0, 0}, PathPoint{250, 50, 0, 0}, 1000, 8, &n, out);
    ASSERT_EQ(n, 3u);
    const uint32_t planes[3] = {1, 0, 0};
    const float xs[3] = {100, 200, 250};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(out[i].x, xs[i], 0.01f) << i;
        EXPECT_NEAR(out[i].y, 50, 0.01f) << i;
        EXPECT_EQ(out[i].plane, planes[i]) << i;
    }
    const float kRight[2] = {1, 0};
    PathWalkDirection(world.get(), PathPoint{50, 50, 0, 0}, kRight, 200, true, 8, &n, out);
    ASSERT_GE(n, 3u);
    EXPECT_EQ(out[0].plane, 1u);
    EXPECT_EQ(out[n - 1].plane, 0u);
    EXPECT_NEAR(out[n - 1].x, 250, 0.1f);

    // With the bridge disabled the goal is out of reach: the walk to the wall.
    PathMapDisable(world.get(), 1);
    PathFindRoute(world.get(), PathPoint{50, 50, 0, 0}, PathPoint{250, 50, 0, 0}, 1000, 8, &n, out);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(out[0].x, 100);
    EXPECT_EQ(out[0].plane, 0u);
}

}  // namespace

namespace {

bool LoggedSince(LogReader* reader, const char16_t* needle) {
    const std::u16string want(needle);
    int32_t level;
    bool found = false;
    while (const char16_t* text = LogReaderNext(reader, &level))
        if (std::u16string(text).find(want) != std::u16string::npos) found = true;
    return found;
}

// A lookup tree that loops: the exact location gives up after its pass limit
// with its message, the tolerant one never visits a node twice.
TEST(PathLookup, ALoopingTreeEndsAtThePassLimit) {
    WorldPtr world(Import("cyclic-tree"));
    ASSERT_TRUE(world);
    LogReader* reader = LogReaderOpen(0);
    EXPECT_EQ(FindTrapezoid(world.get(), PathPoint{150, -80, 0, 0}), nullptr);
    EXPECT_TRUE(LoggedSince(reader, u"Path: FindTrapezoid loop count exceeded"));
    PathPoint out;
    EXPECT_EQ(PathLocatePoint(world.get(), PathPoint{150, -80, 0, 0}, &out), nullptr);
    PathTrapezoid* t = PathLocatePoint(world.get(), PathPoint{150, -30, 0, 0}, &out);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id, 0u);
    EXPECT_EQ(out.y, 0);
    EXPECT_TRUE(world->visited.empty());
    EXPECT_TRUE(world->lookupStack.empty());
    LogReaderClose(reader);
}

}  // namespace

namespace {

// Locations against an independent point-in-trapezoid test
// (Tools/Data/MkMapFixtures/path_locate_model.py): the trapezoid that holds a
// point, else the nearest within 50 units, else none.
TEST_F(WallsTest, LocationsAgainstThePointInTrapezoidModel) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Path/data/walls-locate.txt");
    ASSERT_TRUE(in.good());
    float x, y;
    int32_t exact, nearest;
    uint32_t points = 0;
    while (in >> x >> y >> exact >> nearest) {
        ++points;
        PathTrapezoid* t = FindTrapezoid(world.get(), PathPoint{x, y, 0, 0});
        EXPECT_EQ(t ? int32_t(t->id) : -1, exact) << x << "," << y;
        EXPECT_EQ(IdAt(x, y), nearest) << x << "," << y;
    }
    EXPECT_EQ(points, 1500u);
    ExpectEmptyState();
}

}  // namespace

namespace {

// A portal whose partner is missing from every plane keeps no link; the
// search skips it and the direction walk stops at it as at a wall.
TEST(PathPortal, AnUnlinkedPortalIsAWall) {
    WorldPtr world(Import("portal-unlinked"));
    ASSERT_TRUE(world);
    EXPECT_EQ(world->set->maps[1].portals[1].linked, nullptr);
    EXPECT_EQ(world->set->maps[0].portals[1].linked, nullptr);
    EXPECT_NE(world->set->maps[0].portals[0].linked, nullptr);
    const float rect[4] = {0, 0, 1024, 1024};
    PathWorldSetExtents(world.get(), rect);
    PathPoint out[8];
    uint32_t n = 0;
    const float right[2] = {1, 0};
    PathWalkDirection(world.get(), PathPoint{50, 50, 0, 0}, right, 300, true, 8, &n, out);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(out[0].plane, 1u);  // onto the bridge
    EXPECT_EQ(out[1].x, 200);     // and stopped at its far end
    EXPECT_EQ(out[1].plane, 1u);
    // The route cannot reach field B: limit-bound straight walk to the same wall.
    PathFindRoute(world.get(), PathPoint{50, 50, 0, 0}, PathPoint{250, 50, 0, 0}, 1000, 8, &n, out);
    ASSERT_GE(n, 1u);
    EXPECT_EQ(out[n - 1].x, 200);
    EXPECT_EQ(out[n - 1].plane, 1u);
}

}  // namespace
