// Where maps lie on the world map: the map rectangle a town or an
// explorable instance uses, a map's point on the current continent, and the
// game-to-map conversion with its tiles and plane points against a numpy
// model on random points of every world row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

#include "Client/Const/ConstWorld.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Tests/Ui/Map/MapFixture.h"
#include "Ui/Map/GmMapHelpers.h"

namespace {
// The mission table, instance type and current map are set through free functions and outlive a
// single test, so TearDown puts all three back; without it a row set by one test would still
// answer in the next.
class GmMapHelpersTest : public ::testing::Test {
protected:
    void TearDown() override {
        ConstMissionPlaceholderReset();
        MsCliTestSetInstanceType(0);
        MsCliTestSetMap(0);
    }
};
}  // namespace

// Instance type 0 asks for the outpost rectangle and type 1 for the explorable one. Map 6 has only
// an outpost rectangle, so type 1 falls back to it and still gets 10, 20, 30, 40.
TEST_F(GmMapHelpersTest, TownsAndInstancesEachPreferTheirOwnRectangle) {
    MissionDef both{};
    const uint32_t town[4] = {10, 20, 30, 40}, wild[4] = {50, 60, 70, 80};
    std::copy(town, town + 4, both.outpostRect);
    std::copy(wild, wild + 4, both.explorableRect);
    MissionDef townOnly{};
    std::copy(town, town + 4, townOnly.outpostRect);
    ConstMissionPlaceholderSet(5, both);
    ConstMissionPlaceholderSet(6, townOnly);
    // Map 7 has no row set, 877 is the first id past the table and 0xFFFFFFFF is far beyond it;
    // each must give four zeros.
    struct Case {
        uint32_t map, instanceType;
        uint32_t want[4];
    } cases[] = {
        {5, 0, {10, 20, 30, 40}}, {5, 1, {50, 60, 70, 80}}, {6, 1, {10, 20, 30, 40}},
        {6, 0, {10, 20, 30, 40}}, {7, 0, {0, 0, 0, 0}},     {877, 0, {0, 0, 0, 0}},
        {0xFFFFFFFF, 1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.map << " type " << c.instanceType);
        MsCliTestSetInstanceType(c.instanceType);
        // Starting from ones shows that the zeros are written by the call and not left over from
        // the caller.
        uint32_t r[4] = {1, 1, 1, 1};
        GmMapGetMapRect(c.map, r);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i], c.want[i]);
    }
}

TEST_F(GmMapHelpersTest, ALocationIsItsPointOrItsRectanglesCentreOnTheSameContinent) {
    MissionDef here{};
    here.continent = 0;
    here.mapPoint[0] = 400;
    here.mapPoint[1] = 300;
    MissionDef centre{};
    // Odd sums tell integer halving from float: (100 + 301) / 2 is 200 and (200 + 401) / 2 is 300,
    // where floats would give 200.5 and 300.5.
    const uint32_t r[4] = {100, 200, 301, 401};
    std::copy(r, r + 4, centre.outpostRect);
    // Keeps the point 400, 300, so the continent alone makes map 3 unset.
    MissionDef elsewhere = here;
    elsewhere.continent = 2;
    ConstMissionPlaceholderSet(1, here);
    ConstMissionPlaceholderSet(2, centre);
    ConstMissionPlaceholderSet(3, elsewhere);
    ConstMissionPlaceholderSet(4, MissionDef{});
    // Locations are compared with the current map's continent, so this must come after row 1 is in
    // the table.
    MsCliTestSetMap(1);
    ASSERT_EQ(MsCliGetMapContinent(), 0u);
    // The second rectangle has height 4 but no width, which is enough to leave even map 1 without
    // a position.
    const uint32_t current[4] = {0, 0, 10, 10}, empty[4] = {5, 5, 5, 9};
    GmMapPoint p = GmMapGetLocationPos(current, 1);
    EXPECT_EQ(p.x, 400);
    EXPECT_EQ(p.y, 265);  // 35 above the point, where the tag stands
    p = GmMapGetLocationPos(current, 2);
    EXPECT_EQ(p.x, 200);  // integer halves
    EXPECT_EQ(p.y, 300);
    EXPECT_FALSE(GmMapPointIsSet(GmMapGetLocationPos(current, 3)));
    EXPECT_FALSE(GmMapPointIsSet(GmMapGetLocationPos(current, 4)));
    EXPECT_FALSE(GmMapPointIsSet(GmMapGetLocationPos(current, 877)));
    EXPECT_FALSE(GmMapPointIsSet(GmMapGetLocationPos(empty, 1)));
    // One infinite coordinate beside a finite one still counts as set.
    EXPECT_TRUE(GmMapPointIsSet({INFINITY, 0}));
    EXPECT_FALSE(GmMapPointIsSet(GmMapUnsetPoint()));
}

TEST_F(GmMapHelpersTest, GamePointsBecomeMapPointsTilesAndPlanePointsAsNumpyHasThem) {
    const std::string path = testing::TempDir() + "/gm_map_coords.txt";
    {
        // The inner block closes the stream, so all lines are on disk before the model opens the
        // file.
        std::ofstream                         out(path);
        std::mt19937                          rng(1144);
        std::uniform_real_distribution<float> u(-1, 1);
        for (uint32_t row = 0; row < CONST_WORLD_ROWS; ++row) {
            const WorldDef& w = *ConstWorldGet(row);
            for (int k = 0; k < 64; ++k) {
                // A map somewhere inside the row, an empty rectangle now and then.
                uint32_t rect[4] = {w.boundsLeft + uint32_t(k * 37) % 200, w.boundsTop + uint32_t(k * 53) % 100, 0,
                                    0};
                // For k = 15, 31, 47 and 63 right equals left: zero width with a height above
                // zero, so the conversion has to cope with an empty map rectangle.
                rect[2] = k % 16 == 15 ? rect[0] : rect[0] + 50 + uint32_t(k) * 7;
                rect[3] = rect[1] + 40 + uint32_t(k) * 5;
                // Half the width lies between 20000 and 40000, and the height is three quarters of
                // the width. Scaling the draws by the same values keeps each game point inside the
                // extents.
                const float half = 20000 * (1 + std::fabs(u(rng)));
                const float e[4] = {-half, -half * 0.75f, half, half * 0.75f};
                const float gx = u(rng) * half, gy = u(rng) * half * 0.75f;
                const GmMapPoint m = GmMapWorldToMapIn(rect, e, gx, gy);
                char line[512];
                // Nine significant digits bring a float back exactly, so the model starts from the
                // same inputs. Floor puts a negative coordinate in the tile below zero, and the
                // plane point is the map point with y negated.
                snprintf(line, sizeof line, "%u %u %u %u %u %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n",
                         row, rect[0], rect[1], rect[2], rect[3], double(e[0]), double(e[1]), double(e[2]),
                         double(e[3]), double(gx), double(gy), double(m.x), double(m.y),
                         double(std::floor(m.x / float(GM_MAP_TILE_UNITS))),
                         double(std::floor(m.y / float(GM_MAP_TILE_UNITS))), double(m.x), double(-m.y));
                out << line;
            }
        }
    }
    const maptest::ModelRun run = maptest::RunModel("map_coords.py", path);
    EXPECT_EQ(run.status, 0) << run.out;
    // 576 is 9 world rows of 64 points; a change to either count has to change this text too.
    EXPECT_NE(run.out.find("576 points, 0 differences"), std::string::npos) << run.out;
}
