// The Path chunk's expansion: the distributed payloads it takes or refuses,
// the build inputs it gathers (seed records, outline walls, portals), the
// planes and prop table it writes, the checksum accumulator and the mismatch
// byte, and the expansion of the fixture map through the map file's bloat.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Base/rtl/Crc.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Path/Path.h"
#include "Engine/Path/PathData.h"
#include "Engine/Path/ZnCollectRecord.h"
#include "Engine/Props/Props.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Services/MsProgress.h"
#include "Tests/Support/LogLines.h"

namespace {

const float kRect[4] = {-3072, -3072, 6144, 3072};

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> Stripped(const std::string& name) {
    return ReadFile(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Path/Bloat/data/" + name + ".stripped");
}

// A level terrain over kRect (97 x 65 samples) and nothing else.
struct Sources {
    std::vector<float> heights = std::vector<float>(97 * 65, -100.0f);
    std::vector<PropOutlinePoint> outline;
    std::vector<Vec2> links;
    std::vector<uint16_t> owners;
    std::vector<ZnCollectRecord> obstacles;
    PathBloatSources Get() const {
        PathBloatSources s;
        s.heights = heights.data(), s.across = 97, s.down = 65;
        s.outline = outline.data(), s.outlineCount = uint32_t(outline.size());
        s.links = links.data(), s.linkCount = uint32_t(links.size());
        s.owners = owners.data(), s.ownerCount = uint32_t(owners.size());
        s.obstacles = obstacles.data(), s.obstacleCount = uint32_t(obstacles.size());
        return s;
    }
};

bool Bloat(const std::vector<uint8_t>& payload, const Sources& sources, std::vector<uint8_t>* result) {
    Array<uint8_t> out(1024);
    const bool ok = PathWorldBloat(0, kRect, uint32_t(payload.size()), payload.data(), sources.Get(), nullptr, &out);
    result->assign(out.begin(), out.end());
    return ok;
}

// The expanded chunk's sub-chunks after its 12-byte header, by id.
std::map<uint8_t, std::vector<uint8_t>> Subs(const std::vector<uint8_t>& chunk) {
    std::map<uint8_t, std::vector<uint8_t>> out;
    for (size_t at = 12; at + 5 <= chunk.size();) {
        uint32_t size;
        std::memcpy(&size, &chunk[at + 1], 4);
        out[chunk[at]] = std::vector<uint8_t>(chunk.begin() + at + 5, chunk.begin() + at + 5 + size);
        at += 5 + size;
    }
    return out;
}

PropOutlinePoint Point(float x, float y, uint32_t region, uint32_t flags, uint16_t link = 0, uint16_t region2 = 0) {
    return PropOutlinePoint{x, y, 0, region, flags, link, region2};
}

struct Gathered {
    bool ok;
    Array<PathBuildSegment> segments{64};
    Array<PathBuildPortal> portals{8};
    Array<PathSeedRecord> seeds{8};
    Array<uint16_t> props{8};
};

void Gather(const std::vector<Vec2>& seeds, const Sources& sources, Gathered* g) {
    g->ok = PathBloatGather(0, kRect, uint32_t(seeds.size()), seeds.data(), sources.Get(), nullptr, &g->segments,
                            &g->portals, &g->seeds, &g->props);
}

}  // namespace

// Every generated distributed payload: taken or refused as its case says.
// A taken one writes a chunk the import reads, with the seed points copied
// and the expected checksum kept; a refused one leaves its reason in the log.
TEST(PathBloat, DistributedPayloadsAreTakenOrRefused) {
    std::ifstream cases(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Path/Bloat/data/cases.txt");
    std::string name;
    int ok = 0, count = 0;
    while (cases >> name >> ok) {
        SCOPED_TRACE(name);
        ++count;
        const auto payload = Stripped(name);
        ASSERT_FALSE(payload.empty());
        LogLines log;
        std::vector<uint8_t> out;
        EXPECT_EQ(Bloat(payload, Sources(), &out), ok != 0);
        if (!ok) {
            EXPECT_EQ(log.Count("PathData: "), 1);
            continue;
        }
        const uint32_t guid[4] = {};
        PathWorld* world = PathWorldImport(guid, uint32_t(out.size()), out.data(), nullptr);
        ASSERT_TRUE(world);
        EXPECT_EQ(world->set->maps.size(), 1u);
        PathWorldDestroy(world);
        // Header {signature, 12, stamp}; seeds copied from the payload.
        uint32_t head[3];
        std::memcpy(head, out.data(), 12);
        EXPECT_EQ(head[0], 0xEEFE704Cu);
        EXPECT_EQ(head[1], 12u);
        EXPECT_EQ(std::memcmp(&head[2], payload.data() + 5, 4), 0);
        const auto subs = Subs(out);
        uint16_t n;
        std::memcpy(&n, payload.data() + 10, 2);
        ASSERT_EQ(subs.at(7).size(), 2u + 8 * n);
        EXPECT_EQ(std::memcmp(subs.at(7).data(), payload.data() + 10, 2 + 8 * n), 0);
        ASSERT_EQ(subs.at(14).size(), 5u);
        EXPECT_EQ(std::memcmp(subs.at(14).data(), payload.data() + payload.size() - 6, 4), 0);
        EXPECT_TRUE(subs.count(255));
    }
    EXPECT_EQ(count, 15);
}

// Seed records sit on multiples of 4, rounded and then truncated towards
// zero; a seed of 131071 or more in magnitude refuses the expansion.
TEST(PathBloat, SeedRecordsAreRoundedAndTruncatedToMultiplesOfFour) {
    struct Case {
        Vec2 seed;
        double x, y;
    } cases[] = {
        {{13.7f, -6.2f}, 12, -4},
        {{-13.7f, 6.2f}, -12, 4},
        {{1.9f, -1.9f}, 0, 0},
        {{-2501.6f, 2498.0f}, -2500, 2496},
        {{4095.0f, -3071.0f}, 4092, -3068},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seed.x << "," << c.seed.y);
        Gathered g;
        Gather({c.seed}, Sources(), &g);
        ASSERT_TRUE(g.ok);
        ASSERT_EQ(g.seeds.count, 1u);
        EXPECT_EQ(g.seeds[0].x, c.x);
        EXPECT_EQ(g.seeds[0].y, c.y);
        EXPECT_EQ(g.seeds[0].plane, 0);
        EXPECT_GT(g.segments.count, 0u);
    }
    for (Vec2 far : {Vec2{131071, 0}, Vec2{0, -131071.5f}, Vec2{-200000, 5}}) {
        LogLines log;
        Gathered g;
        Gather({far}, Sources(), &g);
        EXPECT_FALSE(g.ok);
        EXPECT_EQ(log.Count("PathData: seed point beyond 131071 units"), 1);
    }
}

// The outline points after the flood's walls: one wall per point and its
// successor unless the point ends a chain or is a seed; degenerate walls
// dropped with one line; portals numbered from their plane's first, with
// their side bits swapped when the wall is stored reversed.
TEST(PathBloat, OutlinePointsBecomeWallsPortalsAndSeeds) {
    Sources s;
    s.outline = {
        Point(100, 100, 0, 0), Point(300, 100, 0, 2),                   // plane 0: one wall
        Point(500, 500, 1, 1),                                           // plane 1: a seed
        Point(0, 0, 1, 4 | 8 | 0x10, 7, 2), Point(0, 200, 1, 4 | 8, 8, 2),  // portals, both stored reversed
        Point(200, 400, 1, 4 | 0x10, 9, 0), Point(100, 100, 1, 0),      // a portal stored as it stands
        Point(100, 100, 1, 2),                                           // degenerate, then chain end
        Point(10, 10, 2, 4 | 8, 3, 1), Point(20, 5, 2, 2),               // plane 2: its first portal is 0
    };
    LogLines log;
    Gathered g;
    Gather({Vec2{0, 0}}, s, &g);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(log.Count("Degenerate pathing segment at (100, 100)"), 1);
    // The outline's walls follow the flood's.
    ASSERT_GT(g.segments.count, 5u);
    const std::vector<PathBuildSegment> walls(g.segments.end() - 5, g.segments.end());
    struct Want {
        uint16_t plane;
        int16_t portal;
        double ux, uy, lx, ly;
    } want[] = {
        {0, -1, 300, 100, 100, 100},
        {1, 0, 0, 200, 0, 0},
        {1, 1, 200, 400, 0, 200},
        {1, 2, 200, 400, 100, 100},
        {2, 0, 10, 10, 20, 5},
    };
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(walls[i].plane, want[i].plane);
        EXPECT_EQ(walls[i].portal, want[i].portal);
        EXPECT_EQ(walls[i].ux, want[i].ux);
        EXPECT_EQ(walls[i].uy, want[i].uy);
        EXPECT_EQ(walls[i].lx, want[i].lx);
        EXPECT_EQ(walls[i].ly, want[i].ly);
        EXPECT_EQ(walls[i].dx, want[i].lx - want[i].ux);
        EXPECT_EQ(walls[i].dy, want[i].ly - want[i].uy);
    }
    ASSERT_EQ(g.portals.count, 4u);
    struct Portal {
        uint16_t plane, target, id;
        uint8_t sides;
    } portals[] = {{1, 2, 7, 3}, {1, 2, 8, 2}, {1, 0, 9, 2}, {2, 1, 3, 1}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g.portals[i].plane, portals[i].plane);
        EXPECT_EQ(g.portals[i].target, portals[i].target);
        EXPECT_EQ(g.portals[i].id, portals[i].id);
        EXPECT_EQ(g.portals[i].sides, portals[i].sides);
        EXPECT_EQ(g.portals[i].f0, 0.0f);
    }
    ASSERT_EQ(g.seeds.count, 2u);
    EXPECT_EQ(g.seeds[1].x, 500.0);
    EXPECT_EQ(g.seeds[1].plane, 1);
}

// The planes written: one per plane run; the map count in front. A prop
// table no longer than the planes is fine; a longer one fails with the long
// message; planes out of order fail.
TEST(PathBloat, PlanesAreWrittenInOrderAndCountedAgainstThePropTable) {
    // A square room on the plane, and a seed inside it.
    auto room = [](uint16_t plane, Array<PathBuildSegment>* walls, Array<PathSeedRecord>* seeds) {
        ArrayAdd(walls, PathBuildSegment{0, 100, 0, 0, 0, -100, plane, -1});
        ArrayAdd(walls, PathBuildSegment{100, 100, 100, 0, 0, -100, plane, -1});
        ArrayAdd(walls, PathBuildSegment{100, 100, 0, 100, -100, 0, plane, -1});
        ArrayAdd(walls, PathBuildSegment{100, 0, 0, 0, -100, 0, plane, -1});
        ArrayAdd(seeds, PathSeedRecord{50, 50, plane});
    };
    struct Case {
        const char* name;
        std::vector<uint16_t> planes;
        uint32_t props;
        bool ok;
        uint32_t built;
        const char* message;
    } cases[] = {
        {"one plane, prop table of 1", {0}, 1, true, 1, nullptr},
        {"three planes", {0, 1, 2}, 3, true, 3, nullptr},
        {"one plane, prop table of 2", {0}, 2, false, 1,
         "This map has 2 pathable props but only 1 pathing maps were built. This can happen when there are props "
         "that have nothing but degenerate pathing segments. Check for props that have been placed in ways that "
         "would invalidate their pathing.  For example a horizontal walkable plane that has been rotated making it "
         "vertical would cause this error.Check DadEdiv.log for the locations of the degenerate pathing data."},
        {"a gap", {0, 2}, 0, false, 1, "PathData: path planes out of order"},
        {"out of order", {0, 1, 0}, 0, false, 2, "PathData: path planes out of order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Array<PathBuildSegment> segments(16);
        Array<PathBuildPortal> portals(4);
        Array<PathSeedRecord> seeds(4);
        for (uint16_t p : c.planes) room(p, &segments, &seeds);
        Array<uint8_t> out(256);
        LogLines log;
        EXPECT_EQ(PathBloatWriteMaps(MAP_STAGE_BLOATED, c.props, segments, portals, seeds, nullptr, &out), c.ok);
        uint32_t built;
        std::memcpy(&built, out.data, 4);
        EXPECT_EQ(built, c.built);
        if (c.message) {
            EXPECT_EQ(log.Count(c.message), 1);
        }
    }
}

// The accumulator XORs CRC-32s (0 start, the standard check value), and the
// mismatch byte says whether the expected checksum equals what was written:
// sub-chunk 8 from its map count on, and sub-chunk 13.
TEST(PathBloat, TheChecksumIsTheXorOfTheWrittenSubChunksCrcs) {
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(PathChecksumAdd(0, digits, 9), 0xCBF43926u);
    EXPECT_EQ(PathChecksumAdd(PathChecksumAdd(0, digits, 9), digits, 9), 0u);
    EXPECT_EQ(PathChecksumAdd(0x12345678, digits, 0), 0x12345678u);

    Sources s;
    s.obstacles = {ZnCollectRecord{u"rock", {500, 500, 0}, {1, 0, 0}, {0, 0, 1}, 40, 1}};
    std::vector<uint8_t> out;
    ASSERT_TRUE(Bloat(Stripped("good"), s, &out));
    auto subs = Subs(out);
    const uint32_t sum = CrcCompute(0, subs.at(8).data(), uint32_t(subs.at(8).size())) ^
                         CrcCompute(0, subs.at(13).data(), uint32_t(subs.at(13).size()));
    EXPECT_EQ(subs.at(14)[4], 1) << "expected 0, written otherwise";
    auto payload = Stripped("good");
    std::memcpy(payload.data() + payload.size() - 6, &sum, 4);
    ASSERT_TRUE(Bloat(payload, s, &out));
    subs = Subs(out);
    EXPECT_EQ(subs.at(14)[4], 0);
    const uint32_t guid[4] = {};
    PathWorld* world = PathWorldImport(guid, uint32_t(out.size()), out.data(), nullptr);
    ASSERT_TRUE(world);
    EXPECT_TRUE(PathIsDataInSync(world));
    PathWorldDestroy(world);
    // Another obstacle changes the build: the same checksum now mismatches.
    s.obstacles.push_back(ZnCollectRecord{u"rock", {-500, 500, 0}, {1, 0, 0}, {0, 0, 1}, 40, 1});
    ASSERT_TRUE(Bloat(payload, s, &out));
    EXPECT_EQ(Subs(out).at(14)[4], 1);
}

// Through the map file: the fixture maps' expansion rebuilds their Path
// chunks (on level ground, and on the procedural terrain's slopes), the
// result loads, and the map reports the mismatch byte (the fixtures'
// checksum is 0, which no rebuild gives).
TEST(PathBloat, TheFixtureMapsExpandAndReportTheirChecksumMismatch) {
    for (const char* name : {"stripped.map", "procedural-stripped.map"}) {
        SCOPED_TRACE(name);
        const auto stripped = ReadFile(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Map/data/" + name);
        ASSERT_FALSE(stripped.empty());
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        Array<uint8_t> out;
        LogLines log;
        std::string lines;
        const bool ok = MapBloat(u"maps/test.map", stripped.data(), uint32_t(stripped.size()), 0, MAP_STAGE_BLOATED,
                                 &progress, &out);
        for (const auto& l : LogLines::All()) lines += l + "\n";
        ASSERT_TRUE(ok) << lines;
        MapObject* map = MapLoadData(0, u"maps/test.map", out.data, out.count, &progress);
        ASSERT_TRUE(map);
        MapInstall(map);
        EXPECT_FALSE(MapIsPathDataInSync());
        MapInstall(nullptr);
    }
}

// Writes the expansion of the procedural fixture map (VY_PATH_BLOAT_OUT names
// the file),
// for the byte comparison of two runs in separate processes, and of the
// distributed payload named by VY_PATH_BLOAT_IN, for the zlib check.
TEST(PathBloat, CTEST_WriteExpansion) {
    const char* outName = std::getenv("VY_PATH_BLOAT_OUT");
    ASSERT_TRUE(outName);
    Array<uint8_t> out;
    if (const char* in = std::getenv("VY_PATH_BLOAT_IN")) {
        const auto payload = ReadFile(in);
        Sources s;
        s.obstacles = {ZnCollectRecord{u"rock", {500, 500, 0}, {1, 0, 0}, {0, 0, 1}, 40, 1}};
        std::vector<uint8_t> result;
        ASSERT_TRUE(Bloat(payload, s, &result));
        std::ofstream(outName, std::ios::binary).write(reinterpret_cast<const char*>(result.data()), result.size());
        return;
    }
    const auto stripped = ReadFile(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Map/data/procedural-stripped.map");
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    ASSERT_TRUE(MapBloat(u"maps/test.map", stripped.data(), uint32_t(stripped.size()), 0, MAP_STAGE_BLOATED,
                         &progress, &out));
    std::ofstream(outName, std::ios::binary).write(reinterpret_cast<const char*>(out.data), out.count);
}
