// The facade's path services on an installed map built from the walls
// fixture (a 300 x 300 square around a 100 x 100 hole at (100..200)^2):
// the circle sweep over the obstacles of its Path chunk, and the walk, route
// and altitude services that go to the outside library (the stand-in of
// PeDouble) when the map's "PathEngine" chunk gives it a mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "Engine/Gr/GrLight.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Path/Path.h"
#include "Engine/Path/PeApi.h"
#include "Engine/Services/MsProgress.h"
#include "Platform/Portal/PlatPortal.h"

namespace {

constexpr uint32_t kPathChunk = 8u | 2u << 28;
constexpr uint32_t kPathEngineChunk = 22u | 2u << 28;

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The walls map with the given chunks' payloads replaced.
std::vector<uint8_t> WallsMap(const std::map<uint32_t, std::vector<uint8_t>>& replace) {
    const std::vector<uint8_t> file = ReadFile(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Map/data/path-walls.map");
    std::vector<uint8_t> out(file.begin(), file.begin() + 5);
    size_t replaced = 0;
    for (size_t at = 5; at + 8 <= file.size();) {
        uint32_t id, size;
        std::memcpy(&id, &file[at], 4);
        std::memcpy(&size, &file[at + 4], 4);
        std::vector<uint8_t> payload(&file[at + 8], &file[at + 8] + size);
        if (auto it = replace.find(id); it != replace.end()) {
            payload = it->second;
            ++replaced;
        }
        const uint32_t n = uint32_t(payload.size());
        out.insert(out.end(), reinterpret_cast<const uint8_t*>(&id), reinterpret_cast<const uint8_t*>(&id) + 4);
        out.insert(out.end(), reinterpret_cast<const uint8_t*>(&n), reinterpret_cast<const uint8_t*>(&n) + 4);
        out.insert(out.end(), payload.begin(), payload.end());
        at += 8 + size;
    }
    EXPECT_EQ(replaced, replace.size());
    return out;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

bool Install(const std::vector<uint8_t>& image) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    MapObject* map = MapLoadData(0, u"maps/facade.map", image.data(), uint32_t(image.size()), &progress);
    if (!map) return false;
    MapInstall(map);
    return true;
}

PathPoint P(float x, float y, uint32_t plane = 0) { return PathPoint{x, y, plane, 0}; }

class MapPathFacadeTest : public ::testing::Test {
protected:
    void SetUp() override { GrLightResetAll(); }
    void TearDown() override {
        MapInstall(nullptr);
        PeSetLibraryPath(nullptr);
        PeSetTrustedOwnerForTests(0);
        GrLightResetAll();
    }
};

// Obstacles (x, y, r): (150, 50, 10) and (250, 250, 20) in the walls' cell,
// (1500, 50, 20) in the next column of cells east.
TEST_F(MapPathFacadeTest, SweepMeetsTheObstaclesOfThePathChunk) {
    const std::vector<uint8_t> path =
        ReadFile(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Path/data/walls-obstacles.path");
    ASSERT_TRUE(Install(WallsMap({{kPathChunk, path}})));
    const float kNone = 1e30f;
    const float everywhere[4] = {-3072, -3072, 6144, 3072};
    const float westCells[4] = {0, 0, 1000, 100};
    struct Case {
        const char*  what;
        PathPoint    start;
        float        vx, vy, radius;
        const float* bounds;
        float        time;      // kNone: no contact
        float        cx, cy, r;  // the obstacle touched
    } cases[] = {
        {"head on: touches at 20 units from the centre", P(50, 50), 100, 0, 10, everywhere, 0.8f, 150, 50, 10},
        {"the first obstacle the motion meets", P(50, 50), 2000, 0, 10, everywhere, 0.04f, 150, 50, 10},
        {"past the first, on to the next cell's", P(200, 50), 2000, 0, 10, everywhere, 0.635f, 1500, 50, 20},
        {"the next cell outside the bounds", P(200, 50), 2000, 0, 10, westCells, kNone, 0, 0, 0},
        {"diagonal onto the second", P(200, 200), 100, 100, 10, everywhere,
         (std::sqrt(2.0f) * 50 - 30) / (std::sqrt(2.0f) * 100), 250, 250, 20},
        {"the one far beyond the motion: seconds, not a fraction of it", P(50, 71), 300, 0, 10, everywhere,
         (1500 - std::sqrt(30.0f * 30 - 21 * 21) - 50) / 300, 1500, 50, 20},
        {"already touching and moving towards it", P(135, 50), 100, 0, 10, everywhere, 0, 150, 50, 10},
        {"passing beside both", P(50, 85), 300, 0, 10, everywhere, kNone, 0, 0, 0},
        {"standing still", P(50, 50), 0, 0, 10, everywhere, kNone, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PathPoint contact{};
        float distance = -1;
        const float t = MapSweepCircle(c.start, c.vx, c.vy, c.radius, c.bounds, &contact, &distance);
        if (c.time == kNone) {
            EXPECT_GE(t, kNone);
            EXPECT_TRUE(std::isinf(contact.x));
            EXPECT_EQ(distance, 0);
            continue;
        }
        EXPECT_NEAR(t, c.time, 1e-5f);
        EXPECT_EQ(contact.x, c.cx);
        EXPECT_EQ(contact.y, c.cy);
        EXPECT_EQ(contact.plane, c.start.plane);
        EXPECT_EQ(distance, c.r);
    }
    // The walls fixture without obstacles: nothing to meet.
    MapInstall(nullptr);
    ASSERT_TRUE(Install(WallsMap({})));
    PathPoint contact{};
    float distance = -1;
    EXPECT_GE(MapSweepCircle(P(50, 50), 100, 0, 10, everywhere, &contact, &distance), kNone);
}

// The stand-in's own exports, for looking at what it was asked.
struct Double {
    void*        lib = PlatLibLoad(VY_PATH_DOUBLE);
    const char* (*log)() = reinterpret_cast<const char* (*)()>(PlatLibSymbol(lib, "VyPathDoubleLog"));
    void (*reset)() = reinterpret_cast<void (*)()>(PlatLibSymbol(lib, "VyPathDoubleReset"));
    ~Double() { PlatLibFree(lib); }
    bool Has(const std::string& line) const { return ("\n" + std::string(log())).find("\n" + line + "\n") != std::string::npos; }
    bool HasPrefix(const std::string& start) const {
        return ("\n" + std::string(log())).find("\n" + start) != std::string::npos;
    }
};

// A mesh over the walls' square with a wall at x = 100 that the path maps do
// not have, a route through (400, 400) and the height 25.
const char kMesh[] = "area -1000 -1000 1000 1000\nwall 100 -500 100 500\nvia 400 400\nheight 25\n";

TEST_F(MapPathFacadeTest, WithTheLibraryActiveItsAnswersDecide) {
    Double d;
    ASSERT_TRUE(d.lib) << PlatLibLastError();
    d.reset();
    PeSetTrustedOwnerForTests(getuid());
    PeSetLibraryPath(VY_PATH_DOUBLE);
    ASSERT_TRUE(Install(WallsMap({{kPathEngineChunk, Bytes(kMesh)}})));
    ASSERT_TRUE(MapIsPathEngineActive());

    PathPoint points[8];
    uint32_t n = 0;
    // The walk: the motion as given (not made unit) and the library's wall.
    const float east[2] = {300, 0};
    MapWalkDirection(P(50, 50), east, true, 8, &n, points);
    EXPECT_TRUE(d.Has("collide 50 50 -> 350 50 cell -1"));
    ASSERT_EQ(n, 1u);
    EXPECT_GE(points[0].x, 98);
    EXPECT_LE(points[0].x, 100);
    EXPECT_EQ(points[0].y, 50);
    // Without the stop the library slides along its wall: the motion is
    // square to it, so the slide ends where it started.
    MapWalkDirection(P(50, 50), east, false, 8, &n, points);
    EXPECT_GE(n, 1u);
    EXPECT_LE(points[n - 1].x, 100);
    // A zero motion is the library's too: the start rounded to whole units.
    const float still[2] = {0, 0};
    MapWalkDirection(P(50.4f, 49.6f), still, true, 8, &n, points);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(points[0].x, 50);
    EXPECT_EQ(points[0].y, 50);

    // The route: the library's unsmoothed shortest path, for the points it has room for.
    d.reset();
    MapFindPath(P(50, 50), P(250, 60), 1000, 8, &n, points);
    EXPECT_TRUE(d.Has("shortest 50 50 -> 250 60"));
    EXPECT_FALSE(d.HasPrefix("smoothed"));
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(points[1].x, 400);
    EXPECT_EQ(points[1].y, 400);
    EXPECT_EQ(points[2].x, 250);
    MapFindPath(P(50, 50), P(250, 60), 1000, 2, &n, points);
    EXPECT_EQ(n, 2u);
    // Points closer than 2^-23 are the end without asking the library.
    d.reset();
    MapFindPath(P(50, 50), P(50, 50), 1000, 8, &n, points);
    EXPECT_EQ(n, 1u);
    EXPECT_FALSE(d.HasPrefix("shortest"));
    // Off the mesh: no route.
    MapFindPath(P(50, 50), P(5000, 60), 1000, 8, &n, points);
    EXPECT_EQ(n, 0u);

    // The altitude: the negated height, or false and 0 off the mesh.
    float altitude = 7;
    EXPECT_TRUE(MapPathEngineAltitude(P(50, 50), &altitude));
    EXPECT_EQ(altitude, -25);
    EXPECT_FALSE(MapPathEngineAltitude(P(5000, 50), &altitude));
    EXPECT_EQ(altitude, 0);
}

TEST_F(MapPathFacadeTest, WithoutTheLibraryTheMapsOwnPathMapsAnswer) {
    struct Case {
        const char* what;
        const char* library;
        const char* mesh;
    } cases[] = {
        {"a mesh but no library", nullptr, kMesh},
        {"the library but an empty chunk", VY_PATH_DOUBLE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeSetTrustedOwnerForTests(getuid());
        PeSetLibraryPath(c.library);
        ASSERT_TRUE(Install(WallsMap({{kPathEngineChunk, Bytes(c.mesh)}})));
        EXPECT_FALSE(MapIsPathEngineActive());
        PathPoint points[8];
        uint32_t n = 0;
        // No wall at x = 100 here: the walk ends at the square's east side.
        const float east[2] = {300, 0};
        MapWalkDirection(P(50, 50), east, true, 8, &n, points);
        ASSERT_GE(n, 1u);
        EXPECT_NEAR(points[n - 1].x, 300, 0.5f);
        MapFindPath(P(50, 50), P(250, 60), 1000, 8, &n, points);
        ASSERT_EQ(n, 1u);
        EXPECT_EQ(points[0].x, 250);
        float altitude = 7;
        EXPECT_FALSE(MapPathEngineAltitude(P(50, 50), &altitude));
        EXPECT_EQ(altitude, 0);
        MapInstall(nullptr);
    }
}

}  // namespace
