// The facade's path services on an installed map with the path fixtures
// (walls: a 300 x 300 square around a 100 x 100 hole at (100..200)^2),
// and their answers without a map.
#include <cmath>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Path/Path.h"
#include "MapTestUtil.h"

using maptest::Fixture;
using maptest::LogLines;

namespace {

MapObject* Load(const char* name) {
    const std::vector<uint8_t> data = Fixture(name);
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    return MapLoadData(0, u"path.map", data.data(), uint32_t(data.size()), &progress);
}

class MapPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        GrLightResetAll();
        MapObject* map = Load("path-walls.map");
        ASSERT_TRUE(map);
        MapInstall(map);
    }
    void TearDown() override {
        MapInstall(nullptr);
        GrLightResetAll();
    }
};

PathPoint P(float x, float y, uint32_t plane = 0) { return PathPoint{x, y, plane, 0}; }

TEST_F(MapPathTest, DistancesAreRoutesAndUnreachableGoalsAreLimitPlusOne) {
    const float aroundHole = 100 + 100 * std::sqrt(2.0f);
    struct Case {
        const char* what;
        PathPoint a, b;
        float limit;
        bool straight;
        float expected, tolerance;
    } cases[] = {
        {"0.9 apart: no search", P(150, 50), P(150, 50.9f), 10, false, 0.9f, 1e-4f},
        {"around the hole", P(150, 50), P(150, 250), 1000, false, aroundHole, 1},
        {"around the hole, reversed", P(150, 250), P(150, 50), 1000, false, aroundHole, 1},
        {"straight flag", P(150, 50), P(150, 250), 1000, true, 200, 1e-3f},
        {"goal in the hole (a walk to the wall does not count)", P(150, 50), P(150, 150), 300, false, 301, 0},
        {"goal off the map", P(150, 50), P(900, 900), 300, false, 301, 0},
        {"route longer than the limit", P(150, 50), P(150, 250), 100, false, 101, 0},
        {"another plane that does not exist", P(150, 50), P(150, 60, 3), 300, false, 301, 0},
    };
    for (const Case& c : cases) {
        const float d = MapGetPathDistance(c.a, c.b, c.limit, c.straight);
        EXPECT_NEAR(d, c.expected, c.tolerance) << c.what;
        // Never below the straight-line distance (or limit + 1), never above limit + 1.
        EXPECT_GE(d + 1e-3f, std::fmin(std::hypot(c.b.x - c.a.x, c.b.y - c.a.y), c.limit + 1)) << c.what;
        EXPECT_LE(d, c.limit + 1) << c.what;
        if (c.a.plane == c.b.plane) {
            EXPECT_EQ(d, MapGetPathDistance(c.b, c.a, c.limit, c.straight)) << c.what;
        }
    }
}

TEST_F(MapPathTest, WalksRoutesAndPointTests) {
    PathPoint points[8];
    uint32_t n = 0;
    const float still[2] = {0, 0};
    MapWalkDirection(P(120, 50), still, true, 8, &n, points);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(points[0].x, 120);
    const float diagonal[2] = {70.71068f, 70.71068f};  // length 100
    MapWalkDirection(P(120, 50), diagonal, true, 8, &n, points);
    ASSERT_EQ(n, 1u);
    EXPECT_NEAR(points[0].x, 170, 0.01f);
    EXPECT_EQ(points[0].y, 100);

    // A clear straight line: the end itself.
    MapFindPath(P(50, 50), P(250, 60), 1000, 8, &n, points);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(points[0].x, 250);
    EXPECT_EQ(points[0].y, 60);
    // Across the hole: the route round it.
    MapFindPath(P(150, 50), P(150, 250), 1000, 8, &n, points);
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(points[2].y, 250);
    // Points closer than 2^-23: the end.
    MapFindPath(P(150, 50), P(150, 50), 1000, 8, &n, points);
    EXPECT_EQ(n, 1u);

    PathPoint off = P(-30, 50);
    EXPECT_TRUE(MapIsOnPath(off));
    EXPECT_FALSE(MapIsPathPointClear(off));
    EXPECT_TRUE(MapIsPathPointClear(P(30, 50)));
    EXPECT_EQ(MapLocatePathPoint(&off), 1);
    EXPECT_EQ(off.x, -30);  // the point keeps its place; only its trapezoid is written
    EXPECT_EQ(off.trapezoid, 1u);
    PathPoint hole = P(150, 150);
    EXPECT_EQ(MapLocatePathPoint(&hole), 0);
    EXPECT_EQ(hole.trapezoid, 0u);
    EXPECT_TRUE(MapIsPathDataInSync());
}

TEST(MapPathNoMap, ServicesAnswerAsOffThePathMaps) {
    MapInstall(nullptr);
    PathPoint p = P(10, 10);
    EXPECT_EQ(MapLocatePathPoint(&p), 0);
    EXPECT_FALSE(MapIsOnPath(p));
    EXPECT_FALSE(MapIsPathPointClear(p));
    EXPECT_NEAR(MapGetPathDistance(p, P(10, 10.5f), 25, false), 0.5f, 1e-5f);
    EXPECT_EQ(MapGetPathDistance(p, P(100, 10), 25, false), 26);
    EXPECT_EQ(MapGetPathDistance(p, P(100, 10), 25, true), 26);  // capped at limit + 1 like every answer
    EXPECT_EQ(MapGetPathDistance(p, P(30, 10), 25, true), 20);
    PathPoint points[4];
    uint32_t n = 9;
    MapFindPath(p, P(100, 10), 300, 4, &n, points);
    EXPECT_EQ(n, 0u);
    const float dir[2] = {1, 0};
    MapWalkDirection(p, dir, false, 4, &n, points);
    EXPECT_EQ(n, 0u);
}

TEST(MapPathLoad, ACorruptPathChunkFailsTheLoadWithALog) {
    LogLines log;
    MapObject* map = Load("path-corrupt.map");
    EXPECT_FALSE(map);
    if (map) MapDestroy(map);
    EXPECT_GE(log.Count("PathDataImport: "), 1);
    // The default map has a path world without planes.
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    MapInstall(MapCreate(0, 3072, 3072, &progress));
    EXPECT_FALSE(MapIsOnPath(P(0, 0)));
    EXPECT_TRUE(MapIsPathDataInSync());
    MapInstall(nullptr);
}

TEST(MapPathLoad, PortalMapRoutesOverTheBridge) {
    MapObject* map = Load("path-portal.map");
    ASSERT_TRUE(map);
    MapInstall(map);
    EXPECT_NEAR(MapGetPathDistance(P(50, 50), P(250, 50), 1000, false), 200, 0.01f);
    PathPoint points[8];
    uint32_t n = 0;
    MapFindPath(P(50, 50), P(250, 50), 1000, 8, &n, points);
    ASSERT_GE(n, 1u);
    EXPECT_EQ(points[n - 1].x, 250);
    EXPECT_EQ(points[n - 1].plane, 0u);
    MapInstall(nullptr);
}

}  // namespace

namespace {

// Pairs over the walls map with their shortest walking distance from an
// independent model (Tools/Data/MkMapFixtures/path_geodesic_model.py; -1 = no
// path): a path distance is never shorter than the true one, and it is
// limit + 1 exactly when there is no path.
TEST_F(MapPathTest, DistancesAgainstTheGeodesicModel) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Map/data/walls-geodesic.txt");
    ASSERT_TRUE(in.good());
    const float limit = 1000;
    float ax, ay, bx, by, model;
    uint32_t pairs = 0, none = 0;
    float worst = 0;
    std::string worstPair;
    while (in >> ax >> ay >> bx >> by >> model) {
        ++pairs;
        const float d = MapGetPathDistance(P(ax, ay), P(bx, by), limit, false);
        if (model < 0) {
            ++none;
            EXPECT_EQ(d, limit + 1) << ax << "," << ay << " -> " << bx << "," << by;
            continue;
        }
        EXPECT_GE(d, model - 0.01f) << ax << "," << ay << " -> " << bx << "," << by;
        EXPECT_LT(d, limit + 1) << ax << "," << ay << " -> " << bx << "," << by;
        if (model > 0 && d / model > worst) {
            worst = d / model;
            worstPair = std::to_string(ax) + "," + std::to_string(ay) + " -> " + std::to_string(bx) + "," +
                        std::to_string(by) + ": " + std::to_string(d) + " for " + std::to_string(model);
        }
    }
    EXPECT_EQ(pairs, 300u);
    EXPECT_GT(none, 0u);
    // The search enters each trapezoid where the line towards the goal
    // crosses its edge, so a route may go round the far side of a wall: its
    // length is kept for the record, not bounded.
    RecordProperty("worst_ratio", std::to_string(worst) + " (" + worstPair + ")");
}

}  // namespace
