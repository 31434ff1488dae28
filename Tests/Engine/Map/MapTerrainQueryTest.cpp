// The facade's ground queries on an installed map whose terrain has known
// heights, their safe answers to outside input (points off the map,
// negative radii, no terrain) and their answers without a map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Path/Path.h"
#include "Engine/Path/PathPoint.h"
#include "Engine/Terrain/TrnQueryAlt.h"
#include "Engine/Terrain/TrnQueryGeo.h"
#include "Tests/Support/GroundFixture.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrProc.h"
#include "MapTestUtil.h"

namespace {

// Keeps each log line with its level while an instance lives. The sink is registered as a plain
// function and carries no instance, so the lines sit in one static list; two instances alive at
// once would share it, and the later one would empty it.
struct Levelled {
    static std::vector<std::pair<int32_t, std::string>>& Lines() {
        static std::vector<std::pair<int32_t, std::string>> lines;
        return lines;
    }
    Levelled() {
        // Cleared before the sink is added, so that lines from an earlier test in the same process
        // are not counted.
        Lines().clear();
        LogAddSink(&Sink);
    }
    ~Levelled() { LogRemoveSink(&Sink); }
    static void Sink(int32_t level, const char16_t* text) {
        std::string s;
        // Each code unit from 0x80 up becomes '?', so Count can only look for ASCII text.
        for (; *text; ++text) s += char(*text < 0x80 ? *text : '?');
        Lines().push_back({level, s});
    }
    // Counts lines of exactly this level that contain the text; a line holding it twice still
    // counts once.
    int Count(int32_t level, const std::string& text) const {
        int n = 0;
        for (const auto& [l, s] : Lines()) n += l == level && s.find(text) != std::string::npos;
        return n;
    }
};

// A 6144 x 6144 map over [-3072, 3072]^2 whose ground rises toward +x and
// +y (z = -0.1 x - 0.2 y).
class MapTerrainQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        // The map is installed first because MapGetExtents names no map and answers for the
        // installed one. It fills x0, y0, x1, y1 in that order.
        MapInstall(MapCreate(0, 6144, 6144, &progress));
        TestSetGround([](float x, float y) { return -0.1f * x - 0.2f * y; });
        float r[4];
        MapGetExtents(r);
        x0 = r[0], y0 = r[1], x1 = r[2], y1 = r[3];
    }
    // Leaves no map behind, which the test without a map asserts before it starts.
    void TearDown() override { MapInstall(nullptr); }
    static Terrain* Ground() { return MapGetInstalled()->terrain; }
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

TEST_F(MapTerrainQueryTest, AltitudesAreTheTerrainsAndPointsOffTheMapAreMovedOnIt) {
    float z = 0, want = 0;
    Vec3 n{};
    ASSERT_TRUE(MapQueryAltitude(PathPoint{100, 200, 0, 0}, &z, 10, &n));
    ASSERT_TRUE(TrnQueryAltitude(Ground(), TrnDisc{100, 200, 10}, &want, nullptr));
    EXPECT_EQ(z, want);
    // Up is -z, so the upward normal of z = -0.1 x - 0.2 y is (-0.1, -0.2, -1) divided by its
    // length sqrt(0.01 + 0.04 + 1), which gives n.x of about -0.0976.
    EXPECT_NEAR(n.x, -0.1f / std::sqrt(1.05f), 1e-4f);
    EXPECT_EQ(MapGetAltitude(PathPoint{100, 200, 0, 0}, 10), want);
    // Off the map: logged once at level 2, answered at (x1 - 1, y0 + 1).
    const Levelled log;
    // With the extents at 3072 this asks at (3082, -3072) and is answered at (3071, -3071): y0
    // lies on the edge itself and is still moved one unit in.
    ASSERT_TRUE(MapQueryAltitude(PathPoint{x1 + 10, y0, 0, 0}, &z, 0, nullptr));
    EXPECT_EQ(log.Count(2, "MapQueryAltitude() invalid params point="), 1);
    ASSERT_TRUE(TrnQueryAltitude(Ground(), TrnDisc{x1 - 1, y0 + 1, 0}, &want, nullptr));
    EXPECT_EQ(z, want);
    // Undefined points land on the map too.
    EXPECT_TRUE(MapQueryAltitude(PathPoint{NAN, NAN, 0, 0}, &z, 0, nullptr));
    EXPECT_TRUE(std::isfinite(z));
    // A negative radius from a caller counts as 0.
    ASSERT_TRUE(MapQueryAltitude(PathPoint{100, 200, 0, 0}, &z, -5, nullptr));
    ASSERT_TRUE(TrnQueryAltitude(Ground(), TrnDisc{100, 200, 0}, &want, nullptr));
    EXPECT_EQ(z, want);
}

TEST_F(MapTerrainQueryTest, APlaneWithoutAPropIsAnsweredLikeTheGround) {
    float z = 0, ground = 0;
    Vec3 n{};
    const Levelled log;
    ASSERT_TRUE(MapQueryAltitude(PathPoint{100, 200, 7, 0}, &z, 0, &n));
    ASSERT_TRUE(MapQueryAltitude(PathPoint{100, 200, 0, 0}, &ground, 0, nullptr));
    EXPECT_EQ(z, ground);
    // The height comes from the sloping ground, but the normal is straight up and not the slope's.
    EXPECT_TRUE(n.x == 0 && n.y == 0 && n.z == -1);
    // One line for both queries: only the one on plane 7 looks for a prop, the one on plane 0 does
    // not.
    EXPECT_EQ(log.Count(1, "PathGetProp: Map=7 "), 1);
}

TEST_F(MapTerrainQueryTest, TerrainAltitudeWithoutATerrainIsZeroAndLogged) {
    // The unit disc reaches one unit up the slope (gradient length sqrt(0.05)).
    EXPECT_NEAR(MapGetTerrainAltitude(Vec2{0, 0}, 0), -std::sqrt(0.05f), 1e-3f);
    // The terrain is only unhooked here and must be back before TearDown. The checks up to the
    // restore are all EXPECTs, since a failing ASSERT would return early and leave the map without
    // it.
    Terrain* kept = MapGetInstalled()->terrain;
    MapGetInstalled()->terrain = nullptr;
    const Levelled log;
    EXPECT_EQ(MapGetTerrainAltitude(Vec2{0, 0}, 5), 0.0f);
    EXPECT_EQ(log.Count(2, "MapGetTerrainAltitude"), 1);
    // Starts away from 0 to show that the failing query still writes its result.
    float z = 3;
    EXPECT_FALSE(MapQueryAltitude(PathPoint{0, 0, 0, 0}, &z, 0, nullptr));
    EXPECT_EQ(z, 0.0f);
    MapGetInstalled()->terrain = kept;
}

TEST_F(MapTerrainQueryTest, SegmentsNormalsAndLines) {
    // Straight down onto the ground at (0, 0), z = 0.
    float f = 0;
    // The answer is the fraction along the segment: the ground is met after 100 of 200 units, so
    // 0.5.
    ASSERT_TRUE(MapIntersectTerrain(Vec3{0, 0, -100}, Vec3{0, 0, 100}, &f));
    EXPECT_NEAR(f, 0.5f, 1e-5f);
    Vec3 n{};
    // Plane 3 has no prop either, so the normal is straight up whatever the slope.
    MapGetSurfaceNormal(PathPoint{0, 0, 3, 0}, &n, 200);
    EXPECT_TRUE(n.x == 0 && n.y == 0 && n.z == -1);
    MapGetSurfaceNormal(PathPoint{0, 0, 0, 0}, &n, 200);
    const float len = std::sqrt(0.01f + 0.04f + 1);
    EXPECT_NEAR(n.x, -0.1f / len, 1e-4f);
    EXPECT_NEAR(n.y, -0.2f / len, 1e-4f);
    // A point from far off the terrain is moved onto it.
    MapGetSurfaceNormal(PathPoint{1e9f, -1e9f, 0, 0}, &n, 500);
    EXPECT_NEAR(n.x, -0.1f / len, 1e-4f);
    Array<Vec3> line;
    // Both ends lie left of the map's edge at -3072. The query fails, yet the line still holds the
    // two end points at height 0.
    EXPECT_FALSE(MapQueryTerrainLine(Vec2{-9000, 0}, Vec2{-8000, 0}, &line));
    ASSERT_EQ(line.count, 2u);
    EXPECT_TRUE(line[0].x == -9000 && line[1].x == -8000 && line[0].z == 0);
}

// The path layer's debug walls stand on the map's ground.
TEST(MapTerrainQueryPathDebug, WallsStandOnTheGround) {
    const std::vector<uint8_t> data = maptest::Fixture("path-walls.map");
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    MapObject* map = MapLoadData(0, u"path.map", data.data(), uint32_t(data.size()), &progress);
    ASSERT_TRUE(map && map->path);
    MapInstall(map);
    // Level ground gives every wall the same foot and top, so the lowest and highest z of the
    // first part are enough to check.
    TestSetFlatGround(-300.0f);
    MapTogglePathDebug(0xFF00FF00u);
    ASSERT_TRUE(map->path->debugModel);
    const GrModel* model = GrModelFromHandle(map->path->debugModel);
    ASSERT_TRUE(model && model->parts.count > 0);
    const GrGeoset* g = model->parts.data[0]->geoset;
    const auto* v = reinterpret_cast<const GrBuildVertex*>(g->vertexData->bytes);
    float lo = 1e9f, hi = -1e9f;
    for (uint32_t i = 0; i < g->vertexCount; ++i) lo = std::min(lo, v[i].z), hi = std::max(hi, v[i].z);
    EXPECT_EQ(lo, -400.0f);  // 100 above and below the ground (z grows downward)
    EXPECT_EQ(hi, -200.0f);
    MapTogglePathDebug(0);
    MapInstall(nullptr);
}

TEST(MapTerrainQueryNoMap, QueriesAnswerNothingFound) {
    ASSERT_FALSE(MapIsLoaded());
    float z = 4;
    Vec3 n{};
    EXPECT_FALSE(MapQueryAltitude(PathPoint{1, 2, 0, 0}, &z, 0, &n));
    EXPECT_EQ(z, 0.0f);
    EXPECT_EQ(n.z, -1.0f);
    EXPECT_EQ(MapGetAltitude(PathPoint{1, 2, 0, 0}, 5), 0.0f);
    float f = 0.5f;
    EXPECT_FALSE(MapIntersectTerrain(Vec3{0, 0, 0}, Vec3{0, 0, 1}, &f));
    MapGetSurfaceNormal(PathPoint{1, 2, 0, 0}, &n, 0);
    EXPECT_EQ(n.z, -1.0f);
    Array<Vec3> line;
    // As with a line off the map, failure still leaves the two end points in the array.
    EXPECT_FALSE(MapQueryTerrainLine(Vec2{0, 0}, Vec2{5, 5}, &line));
    EXPECT_EQ(line.count, 2u);
}

}  // namespace
