// The terrain flood: its walkable set against the numpy model on the
// procedural terrain, the slope and step rules on made-up ramps, the link
// protection, the walls it hands on and its refusals of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Path/Path.h"
#include "Engine/Path/PathFlood.h"
#include "Tests/Support/LogLines.h"

namespace {

struct Grid {
    uint32_t nx, ny;
    std::vector<float> h;
    float& At(uint32_t i, uint32_t j) { return h[j * nx + i]; }
};

Grid Level(uint32_t nx, uint32_t ny, float z = -100) { return Grid{nx, ny, std::vector<float>(nx * ny, z)}; }

constexpr Vec2 kCorner{0, 0};  // (x0, y1): the map lies below y = 0

// World point of the centre of sample cell (c, r) of the flood grid.
Vec2 CellCentre(uint32_t c, uint32_t r) { return {-96.0f + 96.0f * c + 48.0f, 96.0f - 96.0f * r - 48.0f}; }

std::set<uint32_t> FloodedSet(const PathFlood& f) {
    std::set<uint32_t> out;
    for (uint32_t i = 0; i < f.triangles.count; ++i)
        if (f.triangles[i].flags & PATH_FLOOD_FLOODED) out.insert(i);
    return out;
}

bool Prepare(PathFlood* f, uint32_t word, const Grid& g, const std::vector<Vec2>& seeds,
             const std::vector<Vec2>& links = {}) {
    return PathFloodPrepare(f, word, g.nx, g.ny, g.h.data(), kCorner, uint32_t(seeds.size()), seeds.data(),
                            uint32_t(links.size()), links.data());
}

std::vector<PathBuildSegment> Flood(uint32_t word, const Grid& g, const std::vector<Vec2>& seeds,
                                  const std::vector<Vec2>& links = {}, bool* ok = nullptr) {
    Array<PathBuildSegment> out(64);
    const uint32_t size[2] = {g.nx, g.ny};
    const bool done = PathFloodRun(word, size, g.h.data(), kCorner, uint32_t(seeds.size()), seeds.data(),
                                   uint32_t(links.size()), links.data(), &out);
    if (ok) *ok = done;
    return std::vector<PathBuildSegment>(out.begin(), out.end());
}

// Each wall end is shared by an even number of walls when the walls form
// closed loops.
bool Closed(const std::vector<PathBuildSegment>& walls) {
    std::map<std::pair<double, double>, int> ends;
    for (const auto& s : walls) ++ends[{s.ux, s.uy}], ++ends[{s.lx, s.ly}];
    for (const auto& [p, n] : ends)
        if (n % 2) return false;
    return !walls.empty();
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The procedural fixture terrain's heights (Tests/Engine/Terrain/data).
bool ProceduralTerrain(Grid* g) {
    const auto terrain = ReadFile(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Terrain/data/terrain-expect.bin");
    if (terrain.size() < 8) return false;
    std::memcpy(&g->nx, terrain.data(), 4);
    std::memcpy(&g->ny, terrain.data() + 4, 4);
    if (terrain.size() < 8u + 4ull * g->nx * g->ny) return false;
    g->h.resize(size_t(g->nx) * g->ny);
    std::memcpy(g->h.data(), terrain.data() + 8, 4ull * g->nx * g->ny);
    return true;
}

}  // namespace

// The numpy model's flooded triangles over the procedural terrain, for every
// case of its fixture: seeds in one and in several regions, both threshold
// rows, the flat-above-zero option and link segments.
TEST(PathFloodModel, TheFloodedTrianglesMatchTheNumpyModelOnTheProceduralTerrain) {
    Grid g;
    ASSERT_TRUE(ProceduralTerrain(&g));
    const uint32_t nx = g.nx, ny = g.ny;

    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Path/Flood/data/flood-procedural.txt");
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        SCOPED_TRACE(line.substr(0, 40));
        std::istringstream head(line.substr(0, line.find('|')));
        std::string name, word;
        float cx, cy;
        head >> name >> word >> cx >> cy;
        std::vector<std::string> parts;
        for (size_t at = line.find('|'); at != std::string::npos;) {
            const size_t next = line.find('|', at + 1);
            parts.push_back(line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
            at = next;
        }
        ASSERT_EQ(parts.size(), 3u);
        auto numbers = [](std::string s) {
            for (char& ch : s)
                if (ch == ',') ch = ' ';
            std::istringstream is(s);
            std::vector<float> v;
            for (float x; is >> x;) v.push_back(x);
            return v;
        };
        const auto seedValues = numbers(parts[0]);
        const auto linkValues = numbers(parts[1]);
        std::vector<Vec2> seeds, links;
        for (size_t i = 0; i + 1 < seedValues.size(); i += 2) seeds.push_back({seedValues[i], seedValues[i + 1]});
        for (size_t i = 0; i + 3 < linkValues.size(); i += 4) {
            links.push_back({linkValues[i], linkValues[i + 1]});
            links.push_back({linkValues[i + 2], linkValues[i + 3]});
        }
        std::set<uint32_t> want;
        std::istringstream runs(parts[2]);
        size_t count;
        runs >> count;
        for (std::string run; runs >> run;) {
            const size_t dash = run.find('-');
            for (uint32_t i = std::stoul(run.substr(0, dash)); i <= std::stoul(run.substr(dash + 1)); ++i) want.insert(i);
        }
        ASSERT_EQ(want.size(), count);

        PathFlood f;
        ASSERT_TRUE(PathFloodPrepare(&f, uint32_t(std::stoul(word, nullptr, 16)), nx, ny, g.h.data(), Vec2{cx, cy},
                                     uint32_t(seeds.size()), seeds.data(), uint32_t(links.size()), links.data()));
        for (const Vec2& s : seeds) ASSERT_TRUE(PathFloodFill(&f, s));
        EXPECT_EQ(FloodedSet(f), want);
        // The rest of the run traces what was flooded into closed walls.
        Array<PathBuildSegment> walls(64);
        ASSERT_TRUE(PathFloodTrace(&f, &walls)) << f.failure;
        EXPECT_TRUE(Closed(std::vector<PathBuildSegment>(walls.begin(), walls.end())));
        ++cases;
    }
    EXPECT_EQ(cases, 4);
}

// Level ground and one seed: every interior triangle, one loop inside the
// blocked border (its corners cut inwards by the simplification), and walls
// ordered upper end first.
TEST(PathFlood, LevelGroundFloodsTheInteriorAndGivesOneLoopInsideTheBorder) {
    const Grid g = Level(12, 9);
    PathFlood f;
    ASSERT_TRUE(Prepare(&f, 0, g, {CellCentre(5, 5)}));
    ASSERT_TRUE(PathFloodFill(&f, CellCentre(5, 5)));
    EXPECT_EQ(FloodedSet(f).size(), 2u * 12 * 9);
    for (uint32_t i : FloodedSet(f)) {
        const uint32_t cell = i / 2, c = cell % f.columns, r = cell / f.columns;
        EXPECT_TRUE(c >= 1 && c <= 12 && r >= 1 && r <= 9) << i;
    }
    const auto walls = Flood(0, g, {CellCentre(5, 5)});
    ASSERT_TRUE(Closed(walls));
    EXPECT_GE(walls.size(), 4u);
    EXPECT_LE(walls.size(), 8u);
    for (const auto& s : walls) {
        EXPECT_TRUE(s.uy > s.ly || (s.uy == s.ly && s.ux > s.lx));
        EXPECT_EQ(s.dx, s.lx - s.ux);
        EXPECT_EQ(s.dy, s.ly - s.uy);
        EXPECT_EQ(s.plane, 0);
        EXPECT_EQ(s.portal, -1);
        for (double x : {s.ux, s.lx}) EXPECT_TRUE(x >= 0 && x <= 96 * 12) << x;
        for (double y : {s.uy, s.ly}) EXPECT_TRUE(y <= 0 && y >= -96 * 9) << y;
    }
    // The same input gives the same walls in the same order.
    const auto again = Flood(0, g, {CellCentre(5, 5)});
    ASSERT_EQ(again.size(), walls.size());
    for (size_t i = 0; i < walls.size(); ++i) EXPECT_EQ(std::memcmp(&again[i], &walls[i], sizeof walls[i]), 0);
}

// A blocked ridge (a tall column of samples) splits the map in two. A second
// seed in a traced region traces it again; a seed beyond the ridge adds its
// own loop once.
TEST(PathFlood, EachSeedTracesEverythingFloodedSoFar) {
    Grid g = Level(14, 8);
    for (uint32_t j = 0; j < 8; ++j) g.At(7, j) = 5000;
    const Vec2 west = CellCentre(3, 4), westToo = CellCentre(4, 2), east = CellCentre(11, 4);
    PathFlood f;
    ASSERT_TRUE(Prepare(&f, 0, g, {west}));
    ASSERT_TRUE(PathFloodFill(&f, west));
    const size_t westCount = FloodedSet(f).size();
    const size_t one = Flood(0, g, {west}).size();
    ASSERT_GT(one, 0u);
    EXPECT_EQ(Flood(0, g, {west, westToo}).size(), 2 * one);
    const size_t eastOnly = Flood(0, g, {east}).size();
    EXPECT_EQ(Flood(0, g, {west, east}).size(), 2 * one + eastOnly);
    // The second seed in the same region adds no flooded triangle.
    ASSERT_TRUE(PathFloodFill(&f, westToo));
    EXPECT_EQ(FloodedSet(f).size(), westCount);
}

// Two ramps side by side, tilted along x: the seed on the first. A steep
// neighbour is flooded only within the step limit of the triangle it is
// reached from; a flat one always; a blocked one never.
TEST(PathFlood, SteepGroundIsEnteredOnlyWithinTheStepLimit) {
    struct Case {
        const char* name;
        uint32_t word;
        float first, second;  // degrees
        bool secondFlooded;
    } cases[] = {
        {"flat to steep within 15 degrees", 0, 20, 32, true},
        {"flat to steep beyond 15 degrees", 0, 10, 32, false},
        {"steep to flat", 0, 32, 10, true},
        {"flat to blocked", 0, 20, 40, false},
        {"wider thresholds: steep within 10", 0x02000000, 33, 42, true},
        {"wider thresholds: steep beyond 10", 0x02000000, 20, 42, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g = Level(16, 6, 0);
        const float t1 = std::tan(c.first * float(M_PI) / 180) * 96, t2 = std::tan(c.second * float(M_PI) / 180) * 96;
        for (uint32_t j = 0; j < 6; ++j) {
            float z = -3000;
            for (uint32_t i = 0; i < 16; ++i) {
                g.At(i, j) = z;
                z += i < 8 ? t1 : t2;
            }
        }
        PathFlood f;
        ASSERT_TRUE(Prepare(&f, c.word, g, {CellCentre(3, 3)}));
        ASSERT_TRUE(PathFloodFill(&f, CellCentre(3, 3)));
        const uint32_t far = f.Index(12, 3, 0);
        EXPECT_EQ((f.triangles[far].flags & PATH_FLOOD_FLOODED) != 0, c.secondFlooded);
        EXPECT_TRUE(f.triangles[f.Index(5, 3, 1)].flags & PATH_FLOOD_FLOODED);
    }
}

// A link segment across a blocked ridge protects the cells it crosses: the
// flood goes through them, and no wall cuts into them.
TEST(PathFlood, ALinkSegmentKeepsANarrowCrossingWalkable) {
    Grid g = Level(14, 10);
    for (uint32_t j = 0; j < 10; ++j) g.At(7, j) = 5000;
    const Vec2 seed = CellCentre(3, 5), beyond = CellCentre(11, 5);
    const std::vector<Vec2> link = {CellCentre(5, 5), CellCentre(10, 5)};
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked);
        PathFlood f;
        ASSERT_TRUE(Prepare(&f, 0, g, {seed}, linked ? link : std::vector<Vec2>{}));
        ASSERT_TRUE(PathFloodFill(&f, seed));
        const uint32_t b = f.Index(11, 5, 0);
        EXPECT_EQ((f.triangles[b].flags & PATH_FLOOD_FLOODED) != 0, linked);
        if (!linked) continue;
        Array<PathBuildSegment> walls(64);
        ASSERT_TRUE(PathFloodTrace(&f, &walls));
        ASSERT_TRUE(Closed(std::vector<PathBuildSegment>(walls.begin(), walls.end())));
        for (uint32_t r = 0; r < f.rows; ++r)
            for (uint32_t c = 0; c < f.columns; ++c) {
                if (!(f.triangles[f.Index(c, r, 0)].flags & PATH_FLOOD_PROTECTED)) continue;
                const float x0 = -96.0f + 96 * c, y1 = 96.0f - 96 * r;
                for (const auto& s : walls)
                    for (int k = 1; k < 16; ++k) {
                        const double x = s.ux + s.dx * k / 16, y = s.uy + s.dy * k / 16;
                        EXPECT_FALSE(x > x0 + 1 && x < x0 + 95 && y < y1 - 1 && y > y1 - 95)
                            << "wall through protected cell " << c << "," << r;
                    }
            }
    }
    EXPECT_GT(Flood(0, g, {beyond}, link).size(), 0u);
}

// Loops the simplification keeps or drops: a loop of three points or fewer
// gives nothing, a large square keeps its corners, a spur one triangle wide
// walked out and back loses its tip. A pit of one walkable cell about its
// seed folds onto a line and adds no wall.
TEST(PathFlood, ShortAndFoldedLoopsGiveNoWalls) {
    PathFlood f;
    ASSERT_TRUE(Prepare(&f, 0, Level(4, 4), {}));
    struct Case {
        const char* name;
        std::vector<PathFloodPoint> in;
        std::vector<std::pair<float, float>> out;
    } cases[] = {
        {"two points", {{0, 0, 0}, {96, 0, 0}}, {}},
        {"a triangle", {{0, 0, 0}, {96, 0, 0}, {0, -96, 0}, {0, 0, 0}}, {}},
        {"a square of side 960",
         {{0, 0, 0}, {960, 0, 0}, {960, -960, 0}, {0, -960, 0}, {0, 0, 0}},
         {{0, 0}, {960, 0}, {960, -960}, {0, -960}, {0, 0}}},
        {"a square with a spur out of its top side and back",
         {{0, 0, 0}, {960, 0, 0}, {960, 960, 0}, {960, 0, 0}, {1920, 0, 0}, {1920, -960, 0}, {0, -960, 0}, {0, 0, 0}},
         {{0, 0}, {1920, 0}, {1920, -960}, {0, -960}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Array<PathFloodPoint> loop(16);
        for (const auto& p : c.in) ArrayAdd(&loop, p);
        PathFloodSimplify(&f, &loop);
        std::vector<std::pair<float, float>> got;
        for (const auto& p : loop) got.push_back({p.x, p.y});
        EXPECT_EQ(got, c.out);
    }
    // A single walkable cell in a blocked field.
    Grid g = Level(9, 9, 0);
    for (uint32_t j = 0; j < 9; ++j)
        for (uint32_t i = 0; i < 9; ++i) g.At(i, j) = float((i * 7 + j * 13) % 5) * 2000;
    for (uint32_t j = 3; j <= 4; ++j)
        for (uint32_t i = 3; i <= 4; ++i) g.At(i, j) = 0;
    bool ok = false;
    EXPECT_TRUE(Flood(0, g, {CellCentre(4, 4)}, {}, &ok).empty());
    EXPECT_TRUE(ok);
}

// The fixed shuffle: the generator seeded with 0 (its default seed), each
// position from the last down swapped with one drawn modulo the whole count.
TEST(PathFlood, TheShuffleIsFixed) {
    const std::vector<std::vector<int>> want = {{1, 3, 0, 2, 4}, {6, 2, 1, 0, 5, 3, 4}};
    for (const auto& w : want) {
        Array<PathBuildSegment> s(8);
        for (size_t i = 0; i < w.size(); ++i) ArrayAdd(&s, PathBuildSegment{double(i), 0, 0, 0, 0, 0, 0, -1});
        PathFloodShuffle(&s);
        std::vector<int> got;
        for (const auto& x : s) got.push_back(int(x.ux));
        EXPECT_EQ(got, w);
    }
}

// Downloaded data that cannot be flooded fails the run with the reason
// logged; the process goes on.
TEST(PathFlood, BadInputFailsTheRunWithTheReasonLogged) {
    struct Case {
        const char* name;
        uint32_t nx, ny;
        std::vector<Vec2> seeds, links;
        const char* message;
    } cases[] = {
        {"odd link point count", 8, 8, {CellCentre(3, 3)}, {{10, -10}, {200, -300}, {5, -5}}, "odd number of link points"},
        {"seed off the map", 8, 8, {{5000, 5000}}, {}, "seed point off the map"},
        {"seed not a number", 8, 8, {{NAN, -10}}, {}, "seed point off the map"},
        {"terrain of one sample", 1, 1, {{10, -10}}, {}, "terrain smaller than one cell"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines log;
        bool ok = true;
        const auto walls = Flood(0, Level(c.nx, c.ny), c.seeds, c.links, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(log.Count(std::string("PathFlood: ") + c.message), 1);
    }
}

// The overlay grid: 96-unit cells over the map rectangle, 0 under plane 0's
// trapezoids; parts of a trapezoid outside the rectangle are clipped.
TEST(PathRasterize, CellsUnderTheGroundPlaneAreClearedAndOutsidePartsClipped) {
    const uint32_t guid[4] = {1, 2, 3, 4};
    PathWorld* world = PathWorldCreate(guid, 0, nullptr);
    const float rect[4] = {0, -960, 960, 0};
    PathWorldSetExtents(world, rect);
    Array<uint8_t> grid(64);
    uint32_t size[2] = {};
    {
        LogLines log;
        EXPECT_FALSE(PathRasterize(world, size, &grid));
        EXPECT_EQ(log.Count("no plane"), 1);
    }
    PathTrapezoid t[4] = {};
    // Cells 2..4 of rows 1..2; a trapezoid reaching past the left, top and
    // bottom; a flat one that covers nothing.
    t[0] = {0, {}, {}, kPathNoPortal, kPathNoPortal, -96, 192, 480, -288, 192, 480};
    t[1] = {1, {}, {}, kPathNoPortal, kPathNoPortal, 500, -400, 100, -1500, -400, 100};
    t[2] = {2, {}, {}, kPathNoPortal, kPathNoPortal, -500, 0, 960, -500, 0, 960};
    // Corners far out (finite): clipped to the grid without walking to them.
    t[3] = {3, {}, {}, kPathNoPortal, kPathNoPortal, 1e30f, 1e30f, 2e30f, -1e30f, 1e30f, 2e30f};
    world->set->maps.emplace_back();
    world->set->maps[0].trapezoids = t;
    world->set->maps[0].trapezoidCount = 4;
    ASSERT_TRUE(PathRasterize(world, size, &grid));
    ASSERT_EQ(size[0], 10u);
    ASSERT_EQ(size[1], 10u);
    for (uint32_t r = 0; r < 10; ++r)
        for (uint32_t c = 0; c < 10; ++c) {
            const bool first = r >= 1 && r <= 2 && c >= 2 && c <= 5;
            const bool second = c == 0;
            EXPECT_EQ(grid[r * 10 + c], first || second ? 0 : 1) << r << "," << c;
        }
    world->set->maps[0].trapezoids = nullptr;
    world->set->maps[0].trapezoidCount = 0;
    PathWorldDestroy(world);
}

// The flood's walls over the procedural terrain make a plane the builder
// takes, for every case: a seed whose pocket is too small for walls (the
// second seed of "two-seeds") is left out with a log line, not the plane.
TEST(PathFloodModel, TheWallsOfEveryCaseBuildAPlane) {
    Grid g;
    ASSERT_TRUE(ProceduralTerrain(&g));
    const uint32_t nx = g.nx, ny = g.ny;
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Path/Flood/data/flood-procedural.txt");
    int cases = 0, leftOut = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream head(line.substr(0, line.find('|')));
        std::string name, word;
        float cx, cy;
        head >> name >> word >> cx >> cy;
        SCOPED_TRACE(name);
        std::string seedText = line.substr(line.find('|') + 1);
        seedText = seedText.substr(0, seedText.find('|'));
        for (char& ch : seedText)
            if (ch == ',') ch = ' ';
        std::istringstream is(seedText);
        std::vector<Vec2> seeds;
        for (float x, y; is >> x >> y;) seeds.push_back({x, y});
        Array<PathBuildSegment> walls(64);
        const uint32_t size[2] = {nx, ny};
        ASSERT_TRUE(PathFloodRun(uint32_t(std::stoul(word, nullptr, 16)), size, g.h.data(), Vec2{cx, cy},
                                 uint32_t(seeds.size()), seeds.data(), 0, nullptr, &walls));
        std::vector<PathSeedRecord> records;
        for (const Vec2& v : seeds) records.push_back({v.x, v.y, 0});
        PathPortalRegistry* registry = PathPortalRegistryCreate();
        Array<uint8_t> bytes(64);
        LogLines log;
        EXPECT_TRUE(PathBuildPlane(2, 0, walls.count, walls.data, 0, nullptr, uint32_t(records.size()), records.data(),
                                   nullptr, registry, &bytes));
        PathPortalRegistryDestroy(registry);
        leftOut += log.Count("lies outside every wall; left out");
        ++cases;
    }
    EXPECT_EQ(cases, 4);
    EXPECT_EQ(leftOut, 1);
}
