// Footprints and the trail on a flat map of 17 x 16 tiles: the spacing of
// prints, the surfaces and planes without prints, the cut along the
// terrain's triangles, the ring of a full tile, the eviction of the least
// recently used tile, the drawn geometry frame after frame and the spacing
// of the trail's points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/AgentView/AvFootprint.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapProps.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Path/PathPoint.h"
#include "Tests/Engine/AgentView/AvTestContext.h"

namespace {

constexpr float kTile = 3072.0f;

class FootprintTest : public ::testing::Test {
protected:
    AvTestContext context_;
    float         rect[4] = {};
    void SetUp() override {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        MapObject* map = MapCreate(0, 17 * kTile, 16 * kTile, &progress);
        ASSERT_TRUE(map);
        MapInstall(map);
        MapGetExtents(rect);
        MapSetSurfaceTypeForTest(4);
        AvFootprintInit();
    }
    void TearDown() override {
        AvFootprintShutdown();
        MapSetSurfaceTypeForTest(-1);
        MapInstall(nullptr);
    }
    // A point so many tiles from the map's corner, at (fx, fy) of the tile.
    Vec3 At(int tx, int ty, float fx = 0.5f, float fy = 0.5f) const {
        return {rect[0] + (float(tx) + fx) * kTile, rect[1] + (float(ty) + fy) * kTile, 0};
    }
    static int32_t TileOf(float v) { return int32_t(std::floor(v / kTile)); }
    static uint32_t Prints(const Vec3& p) {
        AvFootprintTileInfo info{};
        return AvFootprintGetTile(TileOf(p.x), TileOf(p.y), &info) ? info.prints : 0u;
    }
    static void Step(const Vec3& p, uint32_t plane = 0, uint32_t kind = 0, float scale = 1.0f) {
        AvFootprintStamp(Vec3{p.x, p.y, float(plane)}, p, Vec2{1, 0}, scale, kind);
    }
};

TEST_F(FootprintTest, PrintsKeepTheirSpacingAndSkipBridgesAndExcludedGround) {
    const Vec3 o = At(3, 3);
    struct Case {
        float    dx, dy;
        uint32_t plane, surface;
        bool     printed;
    } cases[] = {
        {0, 0, 0, 4, true},
        {2, 2, 0, 4, false},   // within 3 of the last print (another character's)
        {60, 0, 2, 4, false},  // a bridge plane; it still counts as the last print
        {62, 0, 0, 4, false},  // within 3 of the bridge step
        {120, 0, 0, 12, false},
        {160, 0, 0, 40, false},
        {200, 0, 0, 44, true},
        {240, 0, 0, 0, true},
    };
    uint32_t made = 0;
    for (const Case& c : cases) {
        MapSetSurfaceTypeForTest(int32_t(c.surface));
        Step(Vec3{o.x + c.dx, o.y + c.dy, 0}, c.plane);
        made += c.printed ? 1u : 0u;
        EXPECT_EQ(Prints(o), made) << c.dx << " " << c.surface;
    }
    // Outside the map (its reach over the edge) nothing is made either.
    Step(Vec3{rect[0] + 3, o.y, 0});
    EXPECT_EQ(AvFootprintTileCount(), 1u);
}

// Which of a grid cell's two triangles a point lies in (the diagonal runs
// from (96i, 96j) to (96(i + 1), 96(j + 1))).
int Triangle(double x, double y, double cx, double cy) {
    const double d = (x - cx) - (y - cy);
    return d > 1e-3 ? 1 : d < -1e-3 ? -1 : 0;
}

TEST_F(FootprintTest, APrintIsCutIntoPiecesThatEachLieOnOneTerrainTriangle) {
    struct Case {
        float dx, dy;  // from a grid corner
        float scale;
        bool  cut;
    } cases[] = {
        {30, 60, 1.0f, false},  // inside one triangle of a cell
        {40, 42, 1.0f, true},   // inside one cell: split by its diagonal only
        {0, 48, 1.0f, true},    // across a line x = 96i
        {0, 0, 1.0f, true},     // across a corner: both lines and the diagonal
        {80, 20, 2.5f, true},   // large enough to reach the next cell
    };
    const float gx = std::floor(At(5, 5).x / 96.0f) * 96.0f, gy = std::floor(At(5, 5).y / 96.0f) * 96.0f;
    float       shift = 0;
    for (const Case& c : cases) {
        shift += kTile;  // every case in a tile of its own (still on the grid)
        const Vec3 p{gx + shift + c.dx, gy + c.dy, 0};
        Step(p, 0, 0, c.scale);
        const int32_t       tx = TileOf(p.x), ty = TileOf(p.y);
        AvFootprintTileInfo info{};
        ASSERT_TRUE(AvFootprintGetTile(tx, ty, &info));
        const float*    v = nullptr;
        const uint16_t* idx = nullptr;
        AvFootprintGetTileGeometry(tx, ty, &v, &idx);
        ASSERT_NE(idx, nullptr);
        // Only this case's print in the tile.
        ASSERT_EQ(info.prints, 1u);
        double   area = 0;
        uint32_t triangles = 0;
        for (uint32_t i = info.indices; i >= 3 && triangles < info.indices / 3; i -= 3, ++triangles) {
            const float* a = v + 5 * idx[i - 3];
            const float* b = v + 5 * idx[i - 2];
            const float* d = v + 5 * idx[i - 1];
            area += std::fabs((b[0] - a[0]) * (d[1] - a[1]) - (d[0] - a[0]) * (b[1] - a[1])) / 2.0;
            // One cell and one side of its diagonal for the whole triangle.
            const double mx = (a[0] + b[0] + d[0]) / 3.0, my = (a[1] + b[1] + d[1]) / 3.0;
            const double cx = std::floor(mx / 96.0) * 96.0, cy = std::floor(my / 96.0) * 96.0;
            const int    side = Triangle(mx, my, cx, cy);
            for (const float* q : {a, b, d}) {
                EXPECT_GE(q[0], cx - 1e-3);
                EXPECT_LE(q[0], cx + 96 + 1e-3);
                EXPECT_GE(q[1], cy - 1e-3);
                EXPECT_LE(q[1], cy + 96 + 1e-3);
                const int s = Triangle(q[0], q[1], cx, cy);
                EXPECT_TRUE(s == 0 || s == side) << c.dx << " " << c.dy;
                // One unit above the ground (z grows downwards).
                EXPECT_NEAR(q[2], MapGetAltitude(PathPoint{q[0], q[1], 0, 0}, 0) - 1.0f, 1e-3);
            }
        }
        // The pieces cover the whole print: 14 by 7 at scale 1.
        EXPECT_NEAR(area, 14.0 * 7.0 * c.scale * c.scale, 1e-2) << c.dx << " " << c.dy;
        if (c.cut)
            EXPECT_GT(triangles, 2u) << c.dx << " " << c.dy;
        else
            EXPECT_EQ(triangles, 2u) << c.dx << " " << c.dy;
    }
}

TEST_F(FootprintTest, AFullTileDropsItsOldestPrintsFirst) {
    const Vec3 o = At(2, 2, 0.1f, 0.5f);
    // Steps 10 units apart along a row inside one grid cell band.
    const uint32_t n = 200;
    for (uint32_t i = 0; i < n; ++i) Step(Vec3{o.x + 10.0f * float(i), o.y, 0});
    AvFootprintTileInfo info{};
    ASSERT_TRUE(AvFootprintGetTile(TileOf(o.x), TileOf(o.y), &info));
    EXPECT_LE(info.vertices, 512u);
    EXPECT_LT(info.prints, n);
    EXPECT_GT(info.prints, 512u / 16u);
    const float*    v = nullptr;
    const uint16_t* idx = nullptr;
    AvFootprintGetTileGeometry(TileOf(o.x), TileOf(o.y), &v, &idx);
    // The first triangle left belongs to the oldest print kept, the last to
    // the newest.
    const uint32_t oldest = n - info.prints;
    EXPECT_NEAR(v[5 * idx[0]], o.x + 10.0f * float(oldest), 7.5f);
    EXPECT_NEAR(v[5 * idx[info.indices - 1]], o.x + 10.0f * float(n - 1), 7.5f);
    for (uint32_t i = 0; i < info.indices; ++i) EXPECT_LT(idx[i], 512u);
}

// Frames of a crowd walking in one tile, a few prints a frame (none at all
// in some), the tile drawn after each: the geometry drawn always holds the
// ring's vertices as written and the kept prints' triangles, also after the
// ring has wrapped many times and dropped its oldest prints.
TEST_F(FootprintTest, TheDrawnGeometryHoldsTheRingAndTheKeptPrintsEveryFrame) {
    const Vec3 o = At(4, 4, 0.05f, 0.05f);
    AvSetCamera(o, At(4, 4, 0.1f, 0.1f));
    const int32_t tx = TileOf(o.x), ty = TileOf(o.y);
    Array<HandleRecord*> list;
    uint32_t             step = 0, wraps = 0, lastRing = 0;
    for (uint32_t frame = 0; frame < 300; ++frame) {
        // 0 to 6 prints a frame, each its own character's, over a 60 x 40 patch
        // that crosses the grid lines and diagonals.
        for (uint32_t k = 0; k < frame % 7; ++k, ++step)
            Step(Vec3{o.x + 5.0f * float(step % 12) + 0.37f * float(step % 5),
                      o.y + 4.0f * float((step / 12) % 10) + 0.21f * float(step % 3), 0},
                 0, step & 3, 0.8f + 0.1f * float(step % 4));
        ArrayTruncate(&list, 0);
        AvFootprintDraw(&list);
        AvFootprintTileInfo info{};
        if (!AvFootprintGetTile(tx, ty, &info)) continue;
        if (info.ringPosition < lastRing) ++wraps;
        lastRing = info.ringPosition;
        ASSERT_EQ(list.count, 1u) << "frame " << frame;
        auto* d = dynamic_cast<CIGrDynaset*>(GrModelGetPartGeometry(GrModelFromHandle(list.data[0]), 0));
        ASSERT_NE(d, nullptr);
        const float*    v = nullptr;
        const uint16_t* idx = nullptr;
        AvFootprintGetTileGeometry(tx, ty, &v, &idx);
        ASSERT_NE(idx, nullptr);
        ASSERT_EQ(d->indices.count, info.indices) << "frame " << frame;
        ASSERT_EQ(std::memcmp(d->indices.data, idx, size_t(info.indices) * 2), 0) << "frame " << frame;
        // Every vertex a kept triangle uses, as the ring holds it.
        const uint32_t floats = AvFootprintVertexFloats();
        ASSERT_LE(size_t(d->vertexCount) * floats * 4, size_t(d->vertices.count));
        uint32_t differ = 0;
        for (uint32_t i = 0; i < info.indices; ++i) {
            ASSERT_LT(idx[i], d->vertexCount);
            differ += std::memcmp(d->vertices.data + size_t(idx[i]) * floats * 4, v + size_t(idx[i]) * floats,
                                  floats * 4) != 0;
        }
        ASSERT_EQ(differ, 0u) << "frame " << frame;
    }
    EXPECT_GE(wraps, 3u);  // the ring went round, dropping prints, more than once
    ArrayDestroy(&list);
}

TEST_F(FootprintTest, TheTileBeyondTwoHundredFiftySixEvictsTheLeastRecentlyUsed) {
    for (int ty = 0; ty < 16; ++ty)
        for (int tx = 0; tx < 16; ++tx) Step(At(tx, ty));
    ASSERT_EQ(AvFootprintTileCount(), 256u);
    // The camera over tile (0, 0) draws it and its neighbours: they are used.
    AvSetCamera(At(0, 0), At(0, 0, 0.6f, 0.6f));
    Array<HandleRecord*> list;
    AvFootprintDraw(&list);
    EXPECT_EQ(list.count, 4u);  // (0, 0), (1, 0), (0, 1), (1, 1)
    ArrayDestroy(&list);
    Step(At(16, 0));
    EXPECT_EQ(AvFootprintTileCount(), 256u);
    const int32_t x0 = TileOf(At(0, 0).x), y0 = TileOf(At(0, 0).y);
    AvFootprintTileInfo info{};
    EXPECT_TRUE(AvFootprintGetTile(x0, y0, &info));
    EXPECT_TRUE(AvFootprintGetTile(x0 + 1, y0 + 1, &info));
    // (2, 0) was the least recently used: the oldest not drawn since.
    EXPECT_FALSE(AvFootprintGetTile(x0 + 2, y0, &info));
    EXPECT_TRUE(AvFootprintGetTile(x0 + 3, y0, &info));
    std::vector<int32_t> order(2 * 256);
    AvFootprintGetTileOrder(order.data(), 256);
    EXPECT_EQ(order[0], TileOf(At(16, 0).x));  // the new tile is the most recent
}

TEST_F(FootprintTest, AStraightWalkLeavesOneTrailPointPerElevenHundredFiftyTwoUnits) {
    uint32_t columns = 0, rows = 0;
    ASSERT_NE(AvFootprintGetTrail(&columns, &rows), nullptr);
    EXPECT_EQ(columns, uint32_t(std::floor((rect[2] - rect[0]) / 1152.0f)) + 1);
    EXPECT_EQ(rows, uint32_t(std::floor((rect[3] - rect[1]) / 1152.0f)) + 1);
    const Vec3  start = At(1, 1);
    const float walk = 20000.0f;
    for (float d = 0; d <= walk; d += 7.0f) AvFootprintMarkTrail(Vec3{start.x + d, start.y + 0.3f * d, 0});
    AvFootprintMarkTrail(Vec3{rect[0] - 5, start.y, 0});  // outside: ignored
    const uint16_t* cells = AvFootprintGetTrail(&columns, &rows);
    std::vector<Vec2> points;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            if (uint16_t cell = cells[r * columns + c]) {
                EXPECT_TRUE(cell & 0x8000);
                points.push_back(AvFootprintTrailPoint(c, r, cell));
            }
    const float length = walk * std::sqrt(1.0f + 0.09f);
    EXPECT_LE(points.size(), size_t(length / 1152.0f) + 1);
    EXPECT_GE(points.size(), size_t(length / (2 * 1152.0f)));
    for (size_t i = 0; i < points.size(); ++i) {
        // Each point lies on the walk (within a cell's resolution).
        const float d = (points[i].x - start.x), off = points[i].y - (start.y + 0.3f * d);
        EXPECT_NEAR(off, 0.0f, 2 * 1152.0f / 63.0f);
        for (size_t j = i + 1; j < points.size(); ++j) {
            const float dx = points[i].x - points[j].x, dy = points[i].y - points[j].y;
            EXPECT_GE(std::sqrt(dx * dx + dy * dy), 1152.0f - 2 * 1152.0f / 63.0f);
        }
    }
}

// The scripted walk of Tools/Refs/Engine/AgentView/av-footprint-model (its own output, committed):
// each step printed or not as the model says, and at the end the tiles in
// the model's order of use, on a map of 24 x 24 blocks.
TEST(FootprintWalk, TheStepsOfAScriptedWalkMatchTheModelOfSpacingTilesAndEviction) {
    AvTestContext context;
    MsProgress    progress;
    MsProgressInit(&progress, nullptr, 0);
    MapInstall(MapCreate(0, 24 * kTile, 24 * kTile, &progress));
    AvFootprintInit();
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/AgentView/footprint-walk.txt");
    ASSERT_TRUE(in);
    std::string line;
    uint32_t    steps = 0, printed = 0;
    std::string tiles;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string        kind;
        w >> kind;
        if (kind == "map") {
            float want[4], rect[4];
            w >> want[0] >> want[1] >> want[2] >> want[3];
            MapGetExtents(rect);
            for (int i = 0; i < 4; ++i) ASSERT_EQ(rect[i], want[i]);
        } else if (kind == "S") {
            float    x, y, z;
            uint32_t plane, surface, expect;
            w >> x >> y >> z >> plane >> surface >> expect;
            MapSetSurfaceTypeForTest(int32_t(surface));
            const int32_t       tx = int32_t(std::floor(x / kTile)), ty = int32_t(std::floor(y / kTile));
            AvFootprintTileInfo before{}, after{};
            const bool          had = AvFootprintGetTile(tx, ty, &before);
            AvFootprintStamp(Vec3{x, y, float(plane)}, Vec3{x, y, z}, Vec2{0.6f, 0.8f}, 1.0f, steps & 3);
            const bool has = AvFootprintGetTile(tx, ty, &after);
            // A print moves its tile's ring on (a print has 4 to 511 vertices).
            const bool made = has && (!had || after.ringPosition != before.ringPosition);
            EXPECT_EQ(made, expect != 0) << "step " << steps << ": " << line;
            ++steps;
            printed += made ? 1u : 0u;
        } else if (kind == "D") {
            float x, y;
            w >> x >> y;
            AvSetCamera(Vec3{x, y, -600}, Vec3{x, y + 1, 0});
            Array<HandleRecord*> list;
            AvFootprintDraw(&list);
            ArrayDestroy(&list);
        } else if (kind == "T") {
            std::getline(w, tiles);
        }
    }
    EXPECT_EQ(steps, 1500u);
    EXPECT_GT(printed, 900u);
    std::vector<int32_t> order(2 * AvFootprintTileCount());
    AvFootprintGetTileOrder(order.data(), AvFootprintTileCount());
    std::string got;
    for (size_t i = 0; i < order.size(); i += 2) got += " " + std::to_string(order[i]) + "," + std::to_string(order[i + 1]);
    EXPECT_EQ(got, tiles);
    AvFootprintShutdown();
    MapSetSurfaceTypeForTest(-1);
    MapInstall(nullptr);
}

}  // namespace
