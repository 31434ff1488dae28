// The ground visibility: the window and its cells, the horizon sweep, the
// pyramid under the view's footprint, when the module sweeps again, the
// VisData chunk and the debug view. The sweep is also checked against an
// independent ray march over the same heights (MapVisMarch.*, with
// Tools/Data/MkMapFixtures/mapvis_march.py).
#include "Engine/Map/MapVis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Terrain/Trn.h"
#include "MapTestUtil.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

namespace {

constexpr uint32_t kN = kMapVisCells;

bool Bit(const uint32_t* rows, uint32_t words, uint32_t x, uint32_t y) {
    return (rows[y * words + x / 32] >> (x % 32)) & 1u;
}

bool SweepBit(uint32_t plane, uint32_t x, uint32_t y) { return Bit(MapVisGetSweepPlane(plane), kMapVisRowWords, x, y); }

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A map of blocksX x blocksY blocks with its flat default terrain; the
// window is forgotten so that nothing of an earlier map counts.
class MapVisTest : public ::testing::Test {
protected:
    void SetUp() override {
        GrTransResetAll();
        MapVisReset();
    }
    void TearDown() override {
        MapVisDebugRelease();
        if (map) MapDestroy(map);
        MapVisReset();
        GrTransResetAll();
        GrViewDevicesGone();
    }
    void Make(uint32_t blocksX, uint32_t blocksY) {
        MsProgress p;
        MsProgressInit(&p, nullptr, 0);
        map = MapCreate(0, 3072.0f * float(blocksX), 3072.0f * float(blocksY), &p);
        ASSERT_NE(map->terrain, nullptr);
    }
    void SetHeight(uint32_t i, uint32_t j, float z) { *SampleBlockGridAt(&map->terrain->map.heights, i, j) = z; }
    // The world point of sample (i, j) of the map.
    float SampleX(float i) const { return map->params.x0 + 96.0f * i; }
    float SampleY(float j) const { return map->params.y1 - 96.0f * j; }
    bool Update(const Vec3& eye, float level = 0, bool* water = nullptr) {
        bool rebuilt = false, w = false;
        MapVisUpdate(map, eye, level, &rebuilt, &w);
        if (water) *water = w;
        return rebuilt;
    }
    grtest::TestDevice device;
    MapObject* map = nullptr;
};

}  // namespace

// Flat ground below an eye in the middle of a large map: the sweep sees
// every cell, no water, and the pyramid keeps exactly the cells under the
// view's footprint, each coarser level the OR of the one below.
TEST_F(MapVisTest, FlatGroundIsSeenUnderTheFootprintAndThePyramidOrsItsLevels) {
    Make(32, 32);
    const Vec3 eye{1000, -500, -600};
    GrTransLookAt(GR_STACK_VIEW, eye, {4000, 6000, -100}, {0, 0, -1});
    GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.2f, 15000.0f, 1.33f);
    bool water = true;
    EXPECT_TRUE(Update(eye, 0, &water));
    EXPECT_FALSE(water);
    const MapVisInfo& info = MapVisGetInfo();
    EXPECT_GE(info.eyeColumn, 192u);
    EXPECT_LE(info.eyeColumn, 207u);
    EXPECT_GE(info.eyeRow, 192u);
    EXPECT_LE(info.eyeRow, 207u);
    for (uint32_t y = 1; y + 1 < kN; ++y)
        for (uint32_t x = 1; x + 1 < kN; ++x) {
            ASSERT_TRUE(SweepBit(0, x, y)) << x << "," << y;
            ASSERT_FALSE(SweepBit(1, x, y)) << x << "," << y;
        }

    // The footprint: the hull of the eye and the far corners on the ground.
    const GrPlane4* planes;
    const Vec3* corners;
    GrViewGetPlanes(GrTransGetView(), &planes, &corners);
    std::vector<std::pair<double, double>> hull;
    for (int i = 0; i < 5; ++i) hull.emplace_back(corners[i].x, corners[i].y);
    std::sort(hull.begin(), hull.end());
    auto cross = [](auto o, auto a, auto b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    std::vector<std::pair<double, double>> h(2 * hull.size());
    size_t k = 0;
    for (size_t i = 0; i < hull.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], hull[i]) <= 0) --k;
        h[k++] = hull[i];
    }
    for (size_t i = hull.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], hull[i - 1]) <= 0) --k;
        h[k++] = hull[i - 1];
    }
    h.resize(k - 1);
    double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
    for (auto& p : h) minX = std::min(minX, p.first), maxX = std::max(maxX, p.first), minY = std::min(minY, p.second),
                      maxY = std::max(maxY, p.second);
    const uint32_t* level0 = MapGetIndexTable(0, 0, nullptr);
    uint32_t inside = 0;
    for (uint32_t y = 0; y < kN; ++y)
        for (uint32_t x = 0; x < kN; ++x) {
            const double cx = info.originX + 192.0 * (x + 0.5), cy = info.originY - 192.0 * (y + 0.5);
            bool in = true;
            for (size_t i = 0; i < h.size(); ++i) in = in && cross(h[i], h[(i + 1) % h.size()], std::make_pair(cx, cy)) >= 0;
            if (in) {
                ++inside;
                ASSERT_TRUE(Bit(level0, 13, x, y)) << x << "," << y;
            }
            if (cx < minX - 384 || cx > maxX + 384 || cy < minY - 384 || cy > maxY + 384) {
                ASSERT_FALSE(Bit(level0, 13, x, y)) << x << "," << y;
            }
        }
    EXPECT_GT(inside, 1000u);

    for (uint32_t plane = 0; plane < 2; ++plane)
        for (uint32_t l = 0; l + 1 < kMapVisLevels; ++l) {
            const uint32_t n = kN >> l, w = (n + 31) / 32, wa = ((n / 2) + 31) / 32;
            const uint32_t* below = MapGetIndexTable(plane, l, nullptr);
            const uint32_t* above = MapGetIndexTable(plane, l + 1, nullptr);
            for (uint32_t y = 0; y < n / 2; ++y)
                for (uint32_t x = 0; x < wa * 32; ++x) {
                    const bool want = x < n / 2 && (Bit(below, w, 2 * x, 2 * y) || Bit(below, w, 2 * x + 1, 2 * y) ||
                                                    Bit(below, w, 2 * x, 2 * y + 1) || Bit(below, w, 2 * x + 1, 2 * y + 1));
                    ASSERT_EQ(Bit(above, wa, x, y), want) << plane << " " << l << " " << x << "," << y;
                }
        }
}

// A wall higher than the eye hides the ground behind it; the ground in front
// of it and on the other side of the eye stays visible.
TEST_F(MapVisTest, AWallHigherThanTheEyeHidesTheGroundBehindIt) {
    Make(32, 32);
    // The eye over sample (512, 512); the wall 40 samples to the north (rows
    // count down from the top, so north is the smaller row).
    for (uint32_t j = 468; j <= 472; ++j)
        for (uint32_t i = 0; i <= map->terrain->width; ++i) SetHeight(i, j, -3000);
    const Vec3 eye{SampleX(512.5f), SampleY(512.5f), -400};
    Update(eye);
    const MapVisInfo& info = MapVisGetInfo();
    const uint32_t ec = info.eyeColumn, er = info.eyeRow;
    const uint32_t wallRow = uint32_t((468 - info.windowRow) / 2);
    ASSERT_EQ(er, uint32_t((512 - info.windowRow) / 2));
    for (int32_t dx = -30; dx <= 30; ++dx) {
        const uint32_t x = uint32_t(int32_t(ec) + dx);
        for (uint32_t y = wallRow + 3; y < er; ++y) EXPECT_TRUE(SweepBit(0, x, y)) << x << "," << y;
        for (uint32_t y = 1; y + 2 < wallRow; ++y) EXPECT_FALSE(SweepBit(0, x, y)) << x << "," << y;
        for (uint32_t y = er + 1; y < kN - 1; ++y) EXPECT_TRUE(SweepBit(0, x, y)) << x << "," << y;
    }
    // The wall's own face is seen.
    EXPECT_TRUE(SweepBit(0, ec, wallRow + 2));
}

// When the module gathers the window and sweeps again.
TEST_F(MapVisTest, SweepsOnlyWhenTheEyeChangesCellRisesOrTheLevelChanges) {
    Make(32, 32);
    const float x = SampleX(512.5f), y = SampleY(512.5f);
    struct Step {
        Vec3 eye;
        float level;
        uint32_t sweeps, gathers;  // added by the step
        const char* what;
    } steps[] = {
        {{x, y, -400}, 0, 1, 1, "first update"},
        {{x + 40, y - 40, -400}, 0, 0, 0, "same cell, same height"},
        {{x, y, -300}, 0, 0, 0, "lower"},
        {{x, y, -449}, 0, 0, 0, "49 above the swept eye"},
        {{x, y, -451}, 0, 1, 0, "51 above"},
        {{x, y, -451}, 50, 1, 0, "another level"},
        {{x + 192, y, -451}, 50, 1, 0, "the next cell"},
        {{x + 3072, y, -451}, 50, 1, 1, "the next block"},
    };
    for (const Step& s : steps) {
        const uint32_t sweeps = MapVisGetInfo().sweeps, gathers = MapVisGetInfo().gathers;
        const bool rebuilt = Update(s.eye, s.level);
        EXPECT_EQ(MapVisGetInfo().sweeps - sweeps, s.sweeps) << s.what;
        EXPECT_EQ(MapVisGetInfo().gathers - gathers, s.gathers) << s.what;
        EXPECT_EQ(rebuilt, s.sweeps + s.gathers > 0) << s.what;
    }
    // A camera that is not a point changes nothing.
    {
        const uint32_t sweeps = MapVisGetInfo().sweeps, gathers = MapVisGetInfo().gathers;
        bool water = true;
        EXPECT_FALSE(Update({NAN, y, -451}, 50, &water));
        EXPECT_FALSE(Update({x, y, INFINITY}, 50, &water));
        EXPECT_FALSE(water);
        EXPECT_EQ(MapVisGetInfo().sweeps, sweeps);
        EXPECT_EQ(MapVisGetInfo().gathers, gathers);
    }
    // A reset, and a map object other than the last one's, gather again.
    MapVisReset();
    const uint32_t gathers = MapVisGetInfo().gathers;
    Update({x, y, -451}, 50);
    EXPECT_EQ(MapVisGetInfo().gathers, gathers + 1);
    MapObject* other = nullptr;
    {
        MsProgress p;
        MsProgressInit(&p, nullptr, 0);
        other = MapCreate(0, 3072.0f * 32, 3072.0f * 32, &p);
    }
    bool rebuilt = false, water = false;
    MapVisUpdate(other, {x, y, -451}, 50, &rebuilt, &water);
    EXPECT_TRUE(rebuilt);
    EXPECT_EQ(MapVisGetInfo().gathers, gathers + 2);
    MapDestroy(other);
}

// A map smaller than the window: the cells past its edges end every sight
// line, and a descending line that ends there marks it in the water plane.
TEST_F(MapVisTest, CellsOutsideASmallMapEndTheSightLines) {
    Make(4, 4);
    // Looking east, over the map's edge 6144 units away.
    GrTransLookAt(GR_STACK_VIEW, {0, 0, -400}, {5000, 0, -100}, {0, 0, -1});
    GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.2f, 20000.0f, 1.33f);
    bool water = false;
    Update({0, 0, -400}, 0, &water);
    const MapVisInfo& info = MapVisGetInfo();
    const int32_t firstIn = (0 - info.windowColumn) / 2;  // first cell column inside the map
    ASSERT_GT(firstIn, 1);
    uint32_t marked = 0;
    for (uint32_t y = 0; y < kN; ++y)
        for (uint32_t x = 0; x < kN; ++x) {
            float top, bottom;
            MapVisGetCell(x, y, &top, &bottom);
            const bool ring = x == 0 || y == 0 || x == kN - 1 || y == kN - 1;
            const bool in = int32_t(x) >= firstIn && int32_t(x) < firstIn + 64 && int32_t(y) >= (0 - info.windowRow) / 2 &&
                            int32_t(y) < (0 - info.windowRow) / 2 + 64;
            if (ring) {
                ASSERT_EQ(bottom, -INFINITY) << x << "," << y;
            } else if (in) {
                ASSERT_EQ(bottom, -100.0f) << x << "," << y;
                ASSERT_EQ(top, -340.0f) << x << "," << y;
                ASSERT_FALSE(SweepBit(1, x, y)) << x << "," << y;
            } else {
                ASSERT_EQ(bottom, kMapVisOutside) << x << "," << y;
                ASSERT_EQ(top, kMapVisOutside) << x << "," << y;
                marked += SweepBit(1, x, y);
            }
        }
    EXPECT_GT(marked, 0u);
    EXPECT_TRUE(water);  // the view reaches past the edge
}

// The VisData payloads of the generator, loaded for its 3 x 2-block
// rectangle: which load, and what the good one's record lowers.
TEST_F(MapVisTest, VisDataPayloadsAreCheckedWholeAtTheLoad) {
    Make(3, 2);
    std::ifstream cases(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Map/data/visdata-cases.txt");
    std::string name;
    int loads = 0, count = 0;
    while (cases >> name >> loads) {
        SCOPED_TRACE(name);
        ++count;
        const std::vector<uint8_t> file = ReadFile(std::string(VY_SOURCE_DIR) + "/Tests/Fuzz/MapVisData/corpus/" + name);
        ASSERT_EQ(file.at(0), 3 | 2 << 4);
        const std::vector<uint8_t> payload(file.begin() + 1, file.end());
        MapVisReset();
        VisData* d = MapVisDataLoad(map->params, uint32_t(payload.size()), payload.data());
        EXPECT_EQ(d != nullptr, loads == 1);
        EXPECT_EQ(MapVisGetInfo().margin, name == "good" ? 300.0f : 240.0f);
        if (d && name == "good") {
            float tops[256];
            std::fill(tops, tops + 256, -100.0f);
            EXPECT_FALSE(MapVisDataApply(d, 0, 0, tops));
            EXPECT_FALSE(MapVisDataApply(d, 3, 0, tops));  // past the blocks across
            ASSERT_TRUE(MapVisDataApply(d, 1, 0, tops));
            // 3, 3, 2: the first cell, its repeat and two more.
            for (int c = 0; c < 4; ++c) EXPECT_EQ(tops[c], -5030.0f) << c;
            EXPECT_EQ(tops[4], -100.0f);
            EXPECT_EQ(tops[6 * 16 + 6], -7000.0f);
            EXPECT_EQ(tops[9 * 16 + 9], -7000.0f);
            EXPECT_EQ(tops[10 * 16 + 10], -100.0f);
            // Only lowered: a higher top stays.
            std::fill(tops, tops + 256, -9000.0f);
            MapVisDataApply(d, 1, 0, tops);
            EXPECT_EQ(tops[0], -9000.0f);
        }
        if (d) MapVisDataDestroy(d);
    }
    EXPECT_GE(count, 12);
}

// The VisData raise the cells' tops in the gathered window while the flag
// is on; switching it rebuilds the window.
TEST_F(MapVisTest, VisDataTopsEnterTheWindowAndTheFlagRebuildsIt) {
    Make(3, 2);
    const std::vector<uint8_t> file = ReadFile(std::string(VY_SOURCE_DIR) + "/Tests/Fuzz/MapVisData/corpus/good");
    map->visData = MapVisDataLoad(map->params, uint32_t(file.size() - 1), file.data() + 1);
    ASSERT_NE(map->visData, nullptr);
    const Vec3 eye{0, 0, -400};
    Update(eye);
    const MapVisInfo& info = MapVisGetInfo();
    // Block (1, 0), its cell (6, 6).
    const uint32_t x = uint32_t((32 * 1 - info.windowColumn) / 2 + 6), y = uint32_t((0 - info.windowRow) / 2 + 6);
    float top, bottom;
    MapVisGetCell(x, y, &top, &bottom);
    EXPECT_EQ(top, -7000.0f);
    EXPECT_EQ(bottom, -100.0f);
    EXPECT_EQ(info.windowTop, -7000.0f);
    const uint32_t gathers = info.gathers;
    MapVisToggleUseData();
    EXPECT_FALSE(MapVisGetInfo().useData);
    Update(eye);
    EXPECT_EQ(MapVisGetInfo().gathers, gathers + 1);
    MapVisGetCell(x, y, &top, &bottom);
    EXPECT_EQ(top, -340.0f);
    MapVisToggleUseData();
    Update(eye);
    EXPECT_EQ(MapVisGetInfo().gathers, gathers + 2);
    MapVisGetCell(x, y, &top, &bottom);
    EXPECT_EQ(top, -7000.0f);
}

// A map whose VisData chunk is damaged loads without visibility data and
// says so once, with the line of a chunk left out (the "corrupt chunk" line
// means the whole map was refused); the good chunk of the fixture loads.
TEST_F(MapVisTest, AMapWithCorruptVisDataLoadsWithoutThem) {
    struct Case {
        const char* file;
        bool data;
        int corrupt;
    } cases[] = {{"bloated.map", true, 0}, {"visdata-corrupt.map", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> image = maptest::Fixture(c.file);
        maptest::LogLines log;
        MsProgress p;
        MsProgressInit(&p, nullptr, 0);
        MapObject* loaded = MapLoadData(0, u"maps/test.map", image.data(), uint32_t(image.size()), &p);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->visData != nullptr, c.data);
        EXPECT_EQ(log.Count("Map 'maps/test.map' chunk 'VisData Bloated Data' is damaged and was left out"),
                  c.corrupt);
        EXPECT_EQ(log.Count("corrupt chunk"), 0);
        EXPECT_EQ(log.Count("chunk '"), c.corrupt);
        MapDestroy(loaded);
    }
}

TEST_F(MapVisTest, IndexTablesAndEverythingVisible) {
    Make(4, 4);
    const uint32_t sizes[kMapVisLevels] = {400 * 13, 200 * 7, 100 * 4, 50 * 2, 25 * 1};
    for (uint32_t plane = 0; plane < 2; ++plane)
        for (uint32_t l = 0; l < kMapVisLevels; ++l) {
            const uint32_t* end = nullptr;
            const uint32_t* first = MapGetIndexTable(plane, l, &end);
            EXPECT_EQ(uint32_t(end - first), sizes[l]);
        }
    Update({0, 0, -400});
    MapVisSetAllVisible(map);
    for (uint32_t plane = 0; plane < 2; ++plane)
        for (uint32_t l = 0; l < kMapVisLevels; ++l) {
            const uint32_t* end = nullptr;
            for (const uint32_t* w = MapGetIndexTable(plane, l, &end); w < end; ++w) ASSERT_EQ(*w, ~0u);
        }
    EXPECT_DEATH(MapGetIndexTable(2, 0, nullptr), "MapVis");
    EXPECT_DEATH(MapGetIndexTable(0, 5, nullptr), "MapVis");
}

TEST_F(MapVisTest, TheDebugViewIsMadeAfterAnUpdateAndReleased) {
    Make(4, 4);
    const uint32_t live = HandleLiveCount();
    MapVisDebugUpdate(map);  // no window yet: nothing
    EXPECT_FALSE(MapVisDebugExists());
    Update({0, 0, -400});
    MapVisDebugUpdate(map);
    EXPECT_TRUE(MapVisDebugExists());
    Array<Handle> list;
    MapVisDebugAppendBoxes(map, &list);
    MapVisDebugAppendQuad(map, &list);
    EXPECT_EQ(list.count, 2u);
    MapVisDebugRelease();
    EXPECT_FALSE(MapVisDebugExists());
    EXPECT_EQ(HandleLiveCount(), live);
}

// ------------------------------------------------------------- ray march

namespace {

// A rolling terrain with ridges and pits, the same on every machine.
void RollingHeights(MapObject* map, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    struct Bump {
        float i, j, r, h;
    };
    std::vector<Bump> bumps;
    for (int b = 0; b < 120; ++b) bumps.push_back({u(rng) * 1024, u(rng) * 1024, 4 + 40 * u(rng), -1800 * u(rng)});
    const float a = u(rng) * 6.28f, c = u(rng) * 6.28f;
    for (uint32_t j = 0; j <= map->terrain->height; ++j)
        for (uint32_t i = 0; i <= map->terrain->width; ++i) {
            float z = -600 + 300 * std::sin(float(i) * 0.031f + a) * std::cos(float(j) * 0.023f + c);
            for (const Bump& b : bumps) {
                const float d2 = ((float(i) - b.i) * (float(i) - b.i) + (float(j) - b.j) * (float(j) - b.j)) / (b.r * b.r);
                if (d2 < 1) z += b.h * (1 - d2);
            }
            *SampleBlockGridAt(&map->terrain->map.heights, i, j) = std::min(z, -20.0f);
        }
}

}  // namespace

// Writes, for a few eyes over rolling ground, the window's heights and the
// sweep's visible cells for the ray march to check (run by MapVis.RayMarch).
TEST_F(MapVisTest, CTEST_MarchDump) {
    const char* dir = std::getenv("VY_MAPVIS_MARCH");
    ASSERT_NE(dir, nullptr);
    Make(32, 32);
    struct Eye {
        uint32_t seed;
        float i, j, lift;
    } eyes[] = {{7, 512.3f, 500.8f, 150}, {8, 300.6f, 700.1f, 900}, {9, 640.9f, 420.4f, 40}, {10, 520.0f, 515.0f, 3000}};
    int n = 0;
    for (const Eye& e : eyes) {
        RollingHeights(map, e.seed);
        MapVisReset();
        const float ground = SampleBlockGridGet(&map->terrain->map.heights, uint32_t(e.i), uint32_t(e.j));
        const Vec3 eye{SampleX(e.i), SampleY(e.j), ground - e.lift};
        Update(eye);
        const MapVisInfo& info = MapVisGetInfo();
        std::ostringstream path;
        path << dir << "/eye-" << n++ << ".bin";
        FILE* f = std::fopen(path.str().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const int32_t head[4] = {info.windowColumn, info.windowRow, int32_t(map->terrain->width),
                                 int32_t(map->terrain->height)};
        const float fhead[4] = {(eye.x - map->params.x0) / 96.0f, (map->params.y1 - eye.y) / 96.0f, eye.z, info.margin};
        std::fwrite(head, sizeof head, 1, f);
        std::fwrite(fhead, sizeof fhead, 1, f);
        // The window's 801 x 801 samples (NaN off the terrain).
        std::vector<float> z(801 * 801);
        for (int32_t j = 0; j < 801; ++j)
            for (int32_t i = 0; i < 801; ++i) {
                const int32_t si = info.windowColumn + i, sj = info.windowRow + j;
                z[size_t(j) * 801 + size_t(i)] =
                    si >= 0 && sj >= 0 && si <= int32_t(map->terrain->width) && sj <= int32_t(map->terrain->height)
                        ? SampleBlockGridGet(&map->terrain->map.heights, uint32_t(si), uint32_t(sj))
                        : NAN;
            }
        std::fwrite(z.data(), sizeof(float), z.size(), f);
        std::vector<uint8_t> seen(kN * kN);
        for (uint32_t y = 0; y < kN; ++y)
            for (uint32_t x = 0; x < kN; ++x) seen[y * kN + x] = SweepBit(0, x, y);
        std::fwrite(seen.data(), 1, seen.size(), f);
        std::fclose(f);
    }
}
