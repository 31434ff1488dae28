// The obstacle grid: its build against the generator's independent grid,
// the sub-chunk's reader on damaged bodies, the point test against a brute
// force over the fixture's circles, and the circle sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Tests/Support/LogLines.h"
#include "Base/rtl/Log.h"
#include "Engine/Path/PathObstacle.h"
#include "Engine/Path/ZnCollectRecord.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string DataPath(const std::string& name) { return std::string(VY_SOURCE_DIR) + "/Tests/Engine/Path/data/" + name; }

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // This failure isn't fatal: the caller goes on with an empty vector, and its own comparisons
    // then fail too.
    EXPECT_TRUE(in.good()) << path;
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using Lines = LogLines;

// Fields not set here are zero. The name points to a literal, so records can be copied freely and
// outlive this call.
ZnCollectRecord Record(float x, float y, float r) {
    ZnCollectRecord rec{};
    rec.name = u"tree";
    rec.position[0] = x;
    rec.position[1] = y;
    rec.radius = r;
    rec.scale = 1;
    return rec;
}

struct Input {
    float rect[4];
    std::vector<ZnCollectRecord> records;
};

// The text is a run of words: "rect" is followed by four numbers, and any other word starts a
// record of x, y and radius. The word itself isn't kept.
Input ReadInput() {
    Input in{};
    std::ifstream f(DataPath("obstacles-input.txt"));
    EXPECT_TRUE(f.good());
    std::string word;
    while (f >> word) {
        if (word == "rect") {
            f >> in.rect[0] >> in.rect[1] >> in.rect[2] >> in.rect[3];
        } else {
            float x, y, r;
            f >> x >> y >> r;
            in.records.push_back(Record(x, y, r));
        }
    }
    return in;
}

// Serialised bytes serve as the equality test for grids: two grids count as the same when they
// write the same bytes.
Bytes Write(const PathObstacleGrid& g) {
    Array<uint8_t> out;
    PathObstacleWrite(&g, &out);
    return Bytes(out.begin(), out.end());
}

// The cells (column, row) that hold an entry with this centre.
std::set<std::pair<uint32_t, uint32_t>> CellsOf(const PathObstacleGrid& g, float x, float y) {
    // A set merges several entries with one centre in the same cell, so callers that care about
    // duplicates also check the entry count.
    std::set<std::pair<uint32_t, uint32_t>> cells;
    for (uint32_t r = 0; r < g.rows; ++r)
        for (uint32_t c = 0; c < g.columns; ++c) {
            // Cells are stored row by row, and each one names a run of `count` entries beginning
            // at `first` in the shared entry array. The centres are compared exactly, which works
            // because the build stores them unrounded.
            const PathObstacleCell& cell = g.cells[r * g.columns + c];
            for (uint32_t i = 0; i < cell.count; ++i)
                if (g.entries[cell.first + i].x == x && g.entries[cell.first + i].y == y) cells.insert({c, r});
        }
    return cells;
}

TEST(PathObstacleBuild, GivesTheGeneratorsGridAndReadsBackToTheSameBytes) {
    const Input in = ReadInput();
    ASSERT_GT(in.records.size(), 200u);
    PathObstacleGrid grid;
    // The build returns how many circles it left out, so 0 means that every record was accepted.
    EXPECT_EQ(PathObstacleBuild(in.rect, uint32_t(in.records.size()), in.records.data(), &grid), 0u);
    EXPECT_EQ(grid.columns, 8u);
    EXPECT_EQ(grid.rows, 5u);
    const Bytes expected = ReadBytes(DataPath("obstacles.bin"));
    EXPECT_EQ(Write(grid), expected);

    PathObstacleGrid back;
    const uint8_t* cursor = expected.data();
    ASSERT_TRUE(PathObstacleRead(&back, &cursor, expected.data() + expected.size()));
    // The reader must move the cursor exactly to the end of the body, since the next sub-chunk
    // would be read from there.
    EXPECT_EQ(cursor, expected.data() + expected.size());
    EXPECT_EQ(Write(back), expected);
}

TEST(PathObstacleBuild, EachCircleGoesIntoTheCellsOfItsWidenedSquare) {
    // 4096 units give 4 x 4 cells of 1024. Row 0 is the top one, with the largest y: y 3500 lies
    // (4096 - 3500) / 1024 = 0.58 rows down, so in row 0, while y 100 is in row 3.
    const float rect[4] = {0, 0, 4096, 4096};
    struct Case {
        const char* what;
        float x, y, r;
        // The square's half side is the radius plus 100, as the touching case shows: -300 + 200 +
        // 100 = 0. At x 1084 with radius 50 the square begins at 934, left of the border at 1024,
        // so column 0 gets the circle too. At x 1184 it begins at 1034 and stays in column 1.
        std::set<std::pair<uint32_t, uint32_t>> cells;
        // Counts refused records only. A circle outside the map or with radius 0 is stored
        // nowhere, yet it isn't counted or logged; a negative or non-finite value is both.
        uint32_t leftOut;
    } cases[] = {
        {"60 units right of a column border: both sides", 1084, 3500, 50, {{0, 0}, {1, 0}}, 0},
        {"160 units right of a column border: its own cell", 1184, 3500, 50, {{1, 0}}, 0},
        {"60 units below a row border: both rows", 500, 3012, 50, {{0, 0}, {0, 1}}, 0},
        {"near a corner: four cells", 2000, 2000, 30, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}, 0},
        {"over the map's left edge: clipped", -100, 100, 150, {{0, 3}}, 0},
        {"wholly outside the map", -500, 100, 150, {}, 0},
        {"touching the map's edge without area inside", -300, 100, 200, {}, 0},
        {"radius 0", 500, 500, 0, {}, 0},
        {"negative radius", 500, 500, -5, {}, 1},
        {"radius not a number", 500, 500, NAN, {}, 1},
        {"position not finite", INFINITY, 500, 10, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lines lines;
        const ZnCollectRecord rec = Record(c.x, c.y, c.r);
        PathObstacleGrid grid;
        EXPECT_EQ(PathObstacleBuild(rect, 1, &rec, &grid), c.leftOut);
        EXPECT_EQ(grid.columns, 4u);
        EXPECT_EQ(grid.rows, 4u);
        EXPECT_EQ(CellsOf(grid, c.x, c.y), c.cells);
        // One entry for each cell reached: this catches a circle stored twice in the same cell,
        // which the set above would hide.
        EXPECT_EQ(grid.entries.count, uint32_t(c.cells.size()));
        EXPECT_EQ(lines.Count("PathObstacle"), c.leftOut ? 1 : 0);
    }
}

TEST(PathObstacleBuild, CirclesBeyondTheFilesLimitsAreLeftOutWhole) {
    Lines lines;
    // 300 circles in one cell: a cell holds 255.
    {
        const float rect[4] = {0, 0, 2048, 2048};
        std::vector<ZnCollectRecord> recs;
        for (int i = 0; i < 300; ++i) recs.push_back(Record(500, 1500, 10));
        // A circle is stored in all of its cells or in none. This one would fit in three of its
        // four, but is dropped whole because cell 0 is full.
        recs.push_back(Record(1024, 1024, 10));  // four cells, one of them full
        recs.push_back(Record(1500, 500, 10));   // another cell: still stored
        PathObstacleGrid grid;
        // 300 - 255 = 45 from the crowded cell, plus the one on the corner.
        EXPECT_EQ(PathObstacleBuild(rect, uint32_t(recs.size()), recs.data(), &grid), 46u);
        EXPECT_EQ(grid.cells[0].count, 255u);
        EXPECT_EQ(grid.entries.count, 256u);
        EXPECT_EQ(CellsOf(grid, 1500, 500), (std::set<std::pair<uint32_t, uint32_t>>{{1, 1}}));
        EXPECT_TRUE(CellsOf(grid, 1024, 1024).empty());
    }
    // 17 circles in each of 64 x 64 cells: the grid holds 65 535 entries.
    {
        const float rect[4] = {0, 0, 65536, 65536};
        std::vector<ZnCollectRecord> recs;
        // The outer loop over k spreads the circles evenly, so a cell holds at most 16 entries and
        // its own limit of 255 isn't reached; the limit of the whole grid is what stops the build.
        // Each widened square is 210 units across in the middle of its cell, so a circle costs one
        // entry.
        for (int k = 0; k < 17; ++k)
            for (int r = 0; r < 64; ++r)
                for (int c = 0; c < 64; ++c) recs.push_back(Record(512.0f + 1024.0f * c, 512.0f + 1024.0f * r, 5));
        PathObstacleGrid grid;
        // 17 x 4096 = 69632 circles less the 65535 stored leaves 4097 out.
        EXPECT_EQ(PathObstacleBuild(rect, uint32_t(recs.size()), recs.data(), &grid), 17u * 4096u - 65535u);
        EXPECT_EQ(grid.entries.count, 65535u);
        const Bytes bytes = Write(grid);
        PathObstacleGrid back;
        const uint8_t* cursor = bytes.data();
        ASSERT_TRUE(PathObstacleRead(&back, &cursor, bytes.data() + bytes.size()));
        EXPECT_EQ(Write(back), bytes);
    }
    // Each build logs once however many circles it drops, so the two builds above give two lines.
    EXPECT_EQ(lines.Count("cells are full"), 2);

    // A rectangle too large for a grid, or without area, gets none.
    const ZnCollectRecord rec = Record(500, 500, 10);
    // The first would need about 2930 cells each way, the second has no width, and the third has a
    // border that isn't a number.
    const float rects[3][4] = {{0, 0, 3e6f, 3e6f}, {0, 0, 0, 100}, {0, NAN, 100, 100}};
    for (const auto& rect : rects) {
        PathObstacleGrid grid;
        EXPECT_EQ(PathObstacleBuild(rect, 1, &rec, &grid), 1u);
        // The counts are unsigned, so a sum of 0 stands for an entirely empty grid.
        EXPECT_EQ(grid.columns * grid.rows + grid.cells.count + grid.entries.count, 0u);
    }
    EXPECT_EQ(lines.Count("cannot hold an obstacle grid"), 3);
}

TEST(PathObstacleRead, RefusesBodiesThatRunPastTheSubChunkOrHoldNoCircles) {
    struct Case {
        const char* file;
        bool ok;
    } cases[] = {
        {"small", true},           {"empty", true},          {"no-entries", true},
        {"nothing", false},        {"short-counts", false},   {"short-cells", false},   {"short-entries", false},
        {"run-past-entries", false}, {"huge-grid", false},   {"nan-radius", false},
        {"negative-radius", false},  {"infinite-x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Lines lines;
        Bytes body = ReadBytes(std::string(VY_SOURCE_DIR) + "/Tests/Fuzz/PathObstacle/corpus/" + c.file);
        const size_t size = body.size();
        // Good bodies are read with this byte inside the range, so the reader must stop at its own
        // end and not at the range's. Damaged ones are given their exact size, so that the extra
        // byte can't complete a body that was cut short.
        body.push_back(0xAB);  // the next sub-chunk's first byte
        PathObstacleGrid grid;
        const uint8_t* cursor = body.data();
        EXPECT_EQ(PathObstacleRead(&grid, &cursor, body.data() + (c.ok ? body.size() : size)), c.ok);
        if (c.ok) {
            EXPECT_EQ(cursor, body.data() + size);
            EXPECT_EQ(Write(grid), Bytes(body.begin(), body.begin() + long(size)));
        } else {
            // A refusal leaves the cursor where it was and the grid empty, with one line logged.
            EXPECT_EQ(cursor, body.data());
            EXPECT_EQ(grid.columns * grid.rows + grid.entries.count + grid.cells.count, 0u);
            EXPECT_EQ(lines.Count("PathObstacle:"), 1);
        }
    }
}

TEST(PathObstacleHitPoint, AgreesWithEveryCircleOfTheFixture) {
    const Input in = ReadInput();
    PathObstacleGrid grid;
    PathObstacleBuild(in.rect, uint32_t(in.records.size()), in.records.data(), &grid);
    std::ifstream f(DataPath("obstacles-hits.txt"));
    float x, y;
    int inside;
    int n = 0, hits = 0;
    while (f >> x >> y >> inside) {
        EXPECT_EQ(PathObstacleHitPoint(&grid, in.rect, x, y), inside != 0) << x << ", " << y;
        ++n;
        hits += inside;
    }
    // The exact count shows that the whole file was parsed. The lower bound on hits keeps the test
    // from passing on points that all lie outside.
    EXPECT_EQ(n, 400);
    EXPECT_GT(hits, 20);
}

TEST(PathObstacleHitPoint, BordersOfTheMapAndOfTheCircleAreOutside) {
    const float rect[4] = {0, 0, 2048, 2048};
    // Two centres lie on the map's border, so a point can be deep inside a circle and still be
    // refused for being on the edge: (0, 1000) is the first circle's centre and answers false,
    // while (0.5, 1000) answers true.
    const ZnCollectRecord recs[] = {Record(0, 1000, 100), Record(1000, 1000, 100), Record(2048, 2048, 50)};
    PathObstacleGrid grid;
    PathObstacleBuild(rect, 3, recs, &grid);
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {
        {0, 1000, false},    {0.5f, 1000, true},  {1000, 1000, true},  {1100, 1000, false}, {1099.9f, 1000, true},
        {1000, 900, false},  {2048, 2040, false}, {2040, 2040, true},  {-1, 1000, false},   {1000, 2048, false},
        {NAN, 1000, false},
    };
    for (const Case& c : cases) EXPECT_EQ(PathObstacleHitPoint(&grid, rect, c.x, c.y), c.inside) << c.x << ", " << c.y;
    // A grid smaller than the rectangle asked about answers outside its cells.
    const float wider[4] = {0, 0, 8192, 8192};
    // In the wider rectangle the point falls in column 4 (5000 / 1024) and row 3 (3192 / 1024),
    // but the grid has only 2 x 2 cells. The lookup must check both against the grid's size before
    // it indexes.
    EXPECT_FALSE(PathObstacleHitPoint(&grid, wider, 5000, 5000));
}

// Time is in multiples of the motion vector, so it can exceed 1. With no contact, time and centre
// are infinite and the radius is 0.
struct Sweep {
    float time;
    Vec2 centre;
    float radius;
};

// Without bounds of its own, the sweep is limited by the map's rectangle.
Sweep DoSweep(const PathObstacleGrid& g, const float rect[4], Vec2 p, Vec2 d, float r, const float* bounds = nullptr) {
    Sweep s{};
    s.time = PathSweepCircle(&g, rect, p, d, r, bounds ? bounds : rect, &s.centre, &s.radius);
    return s;
}

TEST(PathSweepCircle, ContactsOfTheEdgeCases) {
    const float rect[4] = {0, 0, 4096, 4096};
    struct Case {
        const char* what;
        std::vector<ZnCollectRecord> obstacles;
        Vec2 start, motion;
        float radius;
        // In the first case the centres are 500 apart and the radii add up to 50, so contact comes
        // after 450 of 1000 units: 0.45. The motion gives a direction and a unit, not an end: the
        // diagonal case moves by (1, 1) and still meets its circle at about 2857.6.
        float time;  // +inf: none
        // The centre is that of the obstacle met, not of the moving circle. Where cells decide the
        // answer it tells which circle won: the large one at (1300, 800) reaches into the start
        // column and is reported at about 1.122, although the small one in the next column would
        // be met at about 1.085.
        Vec2 centre;
    } cases[] = {
        {"meets one ahead", {Record(1000, 500, 40)}, {500, 500}, {1000, 0}, 10, 0.45f, {1000, 500}},
        {"two in one cell: the earlier", {Record(900, 500, 40), Record(700, 510, 40)}, {500, 500}, {1000, 0}, 10,
         (200 - std::sqrt(2500.0f - 100.0f)) / 1000, {700, 510}},
        {"starts inside while approaching: 0, though another lies nearer in a later cell",
         {Record(1300, 500, 40), Record(560, 530, 100)}, {500, 500}, {1000, 0}, 10, 0, {560, 530}},
        {"starts inside moving away: skipped", {Record(480, 500, 100)}, {500, 500}, {1000, 0}, 10, INFINITY, {}},
        {"starts touching, moving towards it: 0", {Record(550, 500, 40)}, {500, 500}, {1000, 0}, 10, 0, {550, 500}},
        {"starts touching, a later entry overlaps: that one",
         {Record(550, 500, 40), Record(505, 500, 20)}, {500, 500}, {1000, 0}, 10, 0, {505, 500}},
        {"starts touching, moving away", {Record(450, 500, 40)}, {500, 500}, {1000, 0}, 10, INFINITY, {}},
        {"starts touching, along the tangent", {Record(500, 550, 40)}, {500, 500}, {1000, 0}, 10, INFINITY, {}},
        {"passes beside", {Record(1000, 600, 40)}, {500, 500}, {1000, 0}, 10, INFINITY, {}},
        {"no motion", {Record(505, 500, 40)}, {500, 500}, {0, 0}, 10, INFINITY, {}},
        {"in a later cell along the diagonal", {Record(3000, 3000, 50)}, {100, 100}, {1, 1}, 10,
         3000 - 60 / std::sqrt(2.0f) - 100, {3000, 3000}},
        {"stops after the first cell that gives a contact, though a later cell's comes sooner",
         {Record(1300, 800, 300), Record(1200, 500, 5)}, {100, 500}, {1000, 0}, 10,
         (1200 - std::sqrt(6100.0f)) / 1000, {1300, 800}},
        {"starts outside the map and enters it", {Record(200, 2000, 50)}, {-1000, 2000}, {100, 0}, 10, 11.4f,
         {200, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PathObstacleGrid grid;
        PathObstacleBuild(rect, uint32_t(c.obstacles.size()), c.obstacles.data(), &grid);
        const Sweep s = DoSweep(grid, rect, c.start, c.motion, c.radius);
        if (std::isinf(c.time)) {
            EXPECT_TRUE(std::isinf(s.time)) << s.time;
            EXPECT_TRUE(std::isinf(s.centre.x) && std::isinf(s.centre.y));
            EXPECT_EQ(s.radius, 0.0f);
        } else {
            // The tolerance grows with the time, because a float result near 2857 can't be held to
            // 0.001.
            EXPECT_NEAR(s.time, c.time, 1e-3f * std::max(1.0f, c.time));
            // Exact comparison is right here: the centre is copied from the stored entry, not
            // computed.
            EXPECT_EQ(s.centre.x, c.centre.x);
            EXPECT_EQ(s.centre.y, c.centre.y);
            EXPECT_GT(s.radius, 0.0f);
        }
    }
}

TEST(PathSweepCircle, WalksWhole1024UnitCellsOnAMapOfOtherSizeAndKeepsToTheBounds) {
    // 2500 units: three columns, the last one cut. The circle lies in column
    // 1 only; the walk must look there, not in a third of the map.
    const float rect[4] = {0, 0, 2500, 2500};
    // Widened by 100, the circle covers x 1780 to 2020, all within column 1 (1024 to 2048).
    // Dividing the map into equal thirds of about 833 units would put it in column 2, where no
    // entry is stored.
    const ZnCollectRecord rec = Record(1900, 1200, 20);
    PathObstacleGrid grid;
    PathObstacleBuild(rect, 1, &rec, &grid);
    ASSERT_EQ(CellsOf(grid, 1900, 1200), (std::set<std::pair<uint32_t, uint32_t>>{{1, 1}}));
    Sweep s = DoSweep(grid, rect, {1700, 1200}, {1000, 0}, 10);
    // The centres are 200 apart and the radii add up to 30: 170 / 1000.
    EXPECT_NEAR(s.time, 0.17f, 1e-4f);

    // Bounds that leave the circle's cell out: nothing is met.
    const float left[4] = {0, 0, 1000, 2500};
    // These bounds end at x 1000, inside column 0, so the walk stops before the circle's cell.
    s = DoSweep(grid, rect, {100, 1200}, {1000, 0}, 10, left);
    EXPECT_TRUE(std::isinf(s.time));
    const float both[4] = {0, 0, 2000, 2500};
    s = DoSweep(grid, rect, {100, 1200}, {1000, 0}, 10, both);
    // The bounds now reach into column 1. The centres are 1800 apart, so contact comes at (1800 -
    // 30) / 1000.
    EXPECT_NEAR(s.time, 1.77f, 1e-4f);
}

// Against a brute force over every circle of the fixture (in doubles): the
// sweep never reports a contact before the first real one, what it reports
// is a real contact, it finds the first one when that happens in the start
// cell, and it finds none only when no circle is met inside the map.
TEST(PathSweepCircle, RandomSweepsAgreeWithABruteForceOverTheFixture) {
    const Input in = ReadInput();
    PathObstacleGrid grid;
    PathObstacleBuild(in.rect, uint32_t(in.records.size()), in.records.data(), &grid);
    const float* rect = in.rect;
    // A fixed seed repeats the same sweeps on each run with a given standard library, so a failing
    // index can be reproduced.
    std::mt19937 rng(11919);
    std::uniform_real_distribution<float> ux(rect[0] + 10, rect[2] - 10), uy(rect[1] + 10, rect[3] - 10);
    // The radii stop at 100, the margin by which the build widens each square. A larger moving
    // circle could touch an obstacle from a cell that doesn't list it.
    std::uniform_real_distribution<float> ud(-3000, 3000), ur(5, 100);
    // Rows count down from the top edge, as in the grid. Floor, unlike a plain cast, keeps points
    // just outside the map apart from column or row 0.
    auto cellOf = [&](double x, double y) {
        return std::make_pair(int(std::floor((x - rect[0]) / 1024)), int(std::floor((rect[3] - y) / 1024)));
    };
    int met = 0, firstInStartCell = 0;
    for (int i = 0; i < 3000; ++i) {
        // Braces evaluate their elements from left to right, so the random numbers are drawn in a
        // fixed order.
        const Vec2 p = {ux(rng), uy(rng)}, d = {ud(rng), ud(rng)};
        const float r = ur(rng);
        const Sweep s = DoSweep(grid, rect, p, d, r);
        const double len = std::hypot(double(d.x), double(d.y));
        double best = INFINITY;
        bool inMap = false;
        for (const ZnCollectRecord& c : in.records) {
            // Written as a negation so that a radius that isn't a number is skipped along with 0
            // and negative ones, none of which the grid stores.
            if (!(c.radius > 0)) continue;
            // (ox, oy) points from the obstacle to the start, so its dot product t with the motion
            // is negative while the circle approaches. Moving away, along a tangent or not at all
            // gives t >= 0 and no contact.
            const double ox = double(p.x) - c.position[0], oy = double(p.y) - c.position[1];
            const double t = ox * d.x + oy * d.y, R = double(r) + c.radius, a = len * len;
            if (t >= 0) continue;
            // Negative when the circles already overlap at the start, which counts as contact at
            // time 0. Otherwise the contact time is the smaller root of a s^2 + 2 t s + gap = 0,
            // and a mere graze, with a discriminant of 0, isn't counted.
            const double gap = ox * ox + oy * oy - R * R;
            double time = INFINITY;
            if (gap < 0) time = 0;
            else if (t * t - a * gap > 0) time = (-t - std::sqrt(t * t - a * gap)) / a;
            if (!(time >= 0) || std::isinf(time)) continue;
            const double qx = p.x + time * d.x, qy = p.y + time * d.y;
            // The walk looks only at cells of the map, so a contact made with the moving centre
            // outside it may be missed. One made inside must be found.
            if (qx >= rect[0] && qx < rect[2] && qy >= rect[1] && qy < rect[3]) inMap = true;
            best = std::min(best, time);
        }
        SCOPED_TRACE(::testing::Message() << "sweep " << i << " from " << p.x << ", " << p.y << " by " << d.x << ", "
                                          << d.y << " radius " << r);
        if (std::isinf(s.time)) {
            EXPECT_FALSE(inMap);
            continue;
        }
        ++met;
        // Compared as distances, so the slack is half a unit whatever the motion's length. The
        // sweep may report a later contact than the brute force, since it stops at the first cell
        // that yields one, but not an earlier one.
        EXPECT_GE(s.time * len, best * len - 0.5);
        const double qx = p.x + double(s.time) * d.x, qy = p.y + double(s.time) * d.y;
        const double dist = std::hypot(qx - s.centre.x, qy - s.centre.y);
        // At a later contact the circles just touch, so the centres are the sum of the radii
        // apart. At time 0 they may already overlap, and only the upper limit holds.
        if (s.time > 0) EXPECT_NEAR(dist, double(r) + s.radius, 0.5);
        else EXPECT_LE(dist, double(r) + s.radius + 0.5);
        // The start cell is searched first, so if the earliest contact happens there, no other
        // cell can hide it and the times must agree.
        if (cellOf(p.x + best * d.x, p.y + best * d.y) == cellOf(p.x, p.y)) {
            ++firstInStartCell;
            EXPECT_NEAR(s.time * len, best * len, 0.5);
        }
    }
    // Both lower bounds make sure that enough sweeps reached the checks above.
    EXPECT_GT(met, 1000);
    EXPECT_GT(firstInStartCell, 100);
}

}  // namespace
