// The occluders layer: its chunk against the generator's payloads, its
// gather against the generator's brute-force distance test, and the tree's
// rules on small hand-made layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Props/Occluders.h"

namespace {

// A file that can't be opened fails the test but still returns an empty vector, so the caller goes
// on with no bytes.
std::vector<uint8_t> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
std::string Data(const char* name) { return std::string(VY_SOURCE_DIR) + "/Tests/Engine/Props/data/" + name; }
std::string Corpus(const char* name) {
    return std::string(VY_SOURCE_DIR) + "/Tests/Fuzz/OccludersChunk/corpus/" + name;
}

// An empty vector is passed as size 0 with a null pointer, because data() of an empty vector need
// not be null.
Occluders* Import(const std::vector<uint8_t>& bytes) {
    return OccludersImport(uint32_t(bytes.size()), bytes.empty() ? nullptr : bytes.data());
}

// A square quad of side 2 about the centre, in the x = const plane.
void AddQuad(Occluders* layer, const Vec3& c, uint32_t word = 0) {
    // The corners run round the quad in order and lie evenly about c, so the centroid is c itself,
    // and distances in the tests can be worked out from the centres given.
    const Vec3 q[4] = {{c.x, c.y - 1, c.z - 1}, {c.x, c.y + 1, c.z - 1}, {c.x, c.y + 1, c.z + 1}, {c.x, c.y - 1, c.z + 1}};
    OccludersAdd(layer, 4, q, word);
}

// Compares pointers, not contents, so that copies at one place keep separate indices. The index is
// the record's place in the file, which is how the expected answers name it; -1 matches none of
// them.
int32_t IndexOf(const Occluders* layer, const Occluder* o) {
    for (uint32_t i = 0; i < layer->occluders.count; ++i)
        if (layer->occluders.data[i] == o) return int32_t(i);
    return -1;
}

}  // namespace

TEST(OccludersImport, TheGeneratorsChunkKeepsEveryRecordInFileOrder) {
    Occluders* layer = Import(Read(Data("occluders.chunk")));
    ASSERT_NE(layer, nullptr);
    // Records 0 to 239 carry words from 0xA0000000 up, 240 starts the 0xB group, and 246, the
    // last, is the triangle.
    ASSERT_EQ(layer->occluders.count, 247u);
    EXPECT_EQ(layer->occluders[0]->reserved, 0xA0000000u);
    // 0xEF is 239, so the word's low part repeats the record's index and a swapped or lost record
    // shows.
    EXPECT_EQ(layer->occluders[239]->reserved, 0xA00000EFu);
    EXPECT_EQ(layer->occluders[240]->reserved, 0xB0000000u);
    const Occluder* triangle = layer->occluders[246];
    EXPECT_EQ(triangle->reserved, 0xC0000000u);
    ASSERT_EQ(triangle->points.count, 3u);
    EXPECT_FLOAT_EQ(triangle->centroid.x, 100.0f / 3);
    EXPECT_FLOAT_EQ(triangle->centroid.y, 100.0f / 3);
    // The copies at one place: their centroid is the quad's centre.
    const Occluder* copy = layer->occluders[243];
    // Floats near 1000 and 2000 are about 0.0001 apart, so the mean of four corners may be off by
    // a few such steps; 0.001 leaves room for that.
    EXPECT_NEAR(copy->centroid.x, 1000.0f, 1e-3);
    EXPECT_NEAR(copy->centroid.y, 2000.0f, 1e-3);
    EXPECT_NEAR(copy->centroid.z, -100.0f, 1e-3);
    OccludersDestroy(layer);
}

TEST(OccludersImport, DamagedChunksAreRefusedAndEmptyOnesTaken) {
    const struct {
        const char* name;
        bool taken;
    } cases[] = {
        {"good", true},           {"empty", true},          {"triangle-only", true},
        {"bad-signature", false}, {"version-2", false},     {"list-id-1", false},
        {"end-id-254", false},    {"no-end", false},        {"header-cut", false},
        {"record-cut", false},    {"count-past-end", false}, {"nan-point", false},
        {"infinite-point", false},
    };
    for (const auto& c : cases) {
        Occluders* layer = Import(Read(Corpus(c.name)));
        EXPECT_EQ(layer != nullptr, c.taken) << c.name;
        // Runs for the refused chunks too, where layer is null, so the destroy has to accept null.
        OccludersDestroy(layer);
    }
    // No bytes at all are refused, unlike the "empty" chunk above, which is well formed and merely
    // has no records.
    EXPECT_EQ(OccludersImport(0, nullptr), nullptr);
    OccludersDestroy(nullptr);
}

TEST(OccludersGather, EmptyAndNonQuadLayersGatherNothing) {
    for (const char* name : {"empty", "triangle-only"}) {
        Occluders* layer = Import(Read(Corpus(name)));
        ASSERT_NE(layer, nullptr) << name;
        Array<Vec3> points(21);
        // Starts at a stale value, so the gather has to write the zero and can't just leave count
        // alone.
        uint32_t count = 7;
        OccludersGather(layer, {0, 0, 0}, &points, &count);
        EXPECT_EQ(count, 0u) << name;
        EXPECT_EQ(points.count, 0u) << name;
        OccludersDestroy(layer);
    }
}

// The brute-force answers of the generator: every quad whose centroid lies
// within 20000 of the camera, and no other.
TEST(OccludersGather, AgreesWithTheBruteForceDistanceTest) {
    Occluders* layer = Import(Read(Data("occluders.chunk")));
    ASSERT_NE(layer, nullptr);
    std::ifstream in(Data("occluders-gather.txt"));
    std::string line;
    int cameras = 0, gathered = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        Vec3 cam;
        char colon;
        // A line reads "x y z : i j k ...", the camera and then the indices expected; the colon is
        // read as a character and dropped.
        s >> cam.x >> cam.y >> cam.z >> colon;
        std::vector<int32_t> expected;
        // Ends when no number is left on the line; a camera that sees nothing gives an empty list,
        // which is compared like the others.
        for (int32_t i; s >> i;) expected.push_back(i);
        Array<Vec3> points(21);
        uint32_t count = 0;
        OccludersGather(layer, cam, &points, &count);
        Array<const Occluder*> found(64);
        // The gather gives only points and a count, so the same search is repeated as a query to
        // learn which occluders they belong to. Both must use the same radius and visit in the
        // same order for the comparison below to hold.
        OccludersQuery(layer, cam, kOccludersGatherRadius, &found);
        std::vector<int32_t> got;
        for (uint32_t i = 0; i < found.count; ++i) got.push_back(IndexOf(layer, found[i]));
        ASSERT_EQ(count, found.count) << line;
        // Has to stop the test on failure, since the loop below indexes points up to 4 * count -
        // 1.
        ASSERT_EQ(points.count, 4 * count) << line;
        // The points come in gather order, four per occluder.
        for (uint32_t i = 0; i < found.count; ++i)
            for (uint32_t k = 0; k < 4; ++k)
                EXPECT_EQ(std::memcmp(&points[4 * i + k], &found[i]->points[k], sizeof(Vec3)), 0) << line;
        // The tree yields occluders in its own visiting order, while the answers are listed by
        // rising index.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << line;
        ++cameras;
        gathered += int(count);
    }
    // A missing or cut answer file would otherwise pass with few or no cameras compared.
    EXPECT_EQ(cameras, 60);
    EXPECT_GT(gathered, 200) << "the cameras must see a good part of the chunk";
    EXPECT_EQ(layer->builds, 1u) << "the tree is built once and reused";
    OccludersDestroy(layer);
}

TEST(OccludersGather, TheGatherDistanceIncludesItsBound) {
    // The next float above 20000, about 0.002 further, so the pair of cases pins the comparison to
    // "not greater than" with no gap between them.
    const float beyond = std::nextafter(20000.0f, 30000.0f);
    const struct {
        float x;
        uint32_t count;
    } cases[] = {{20000.0f, 1}, {beyond, 0}, {-20000.0f, 1}, {-beyond, 0}};
    for (const auto& c : cases) {
        Occluders* layer = OccludersCreateEmpty();
        // Only this quad can be counted: the five added after it lie near x = 40000 or -40000, far
        // past the radius, and serve just to give the tree depth.
        AddQuad(layer, {c.x, 0, 0});
        // Items deeper in the tree are reached through the covering radii.
        for (int i = 0; i < 5; ++i) AddQuad(layer, {c.x * 2 + float(i) * 10, 500, 0});
        Array<Vec3> points(21);
        uint32_t count = 9;
        OccludersGather(layer, {0, 0, 0}, &points, &count);
        EXPECT_EQ(count, c.count) << c.x;
        OccludersDestroy(layer);
    }
}

TEST(OccludersTree, BuiltOnceUntilAnAdditionAndEquidistantGoesRight) {
    Occluders* layer = OccludersCreateEmpty();
    AddQuad(layer, {-10, 0, 0}, 0);
    AddQuad(layer, {10, 0, 0}, 1);
    AddQuad(layer, {0, 5, 0}, 2);   // as far from both items: the right child
    AddQuad(layer, {-12, 0, 0}, 3); // nearer item 0: the left child
    Array<Vec3> points(21);
    uint32_t count = 0;
    OccludersGather(layer, {0, 0, 0}, &points, &count);
    // The second gather finds the tree already built and must not build it again.
    OccludersGather(layer, {0, 0, 0}, &points, &count);
    EXPECT_EQ(layer->builds, 1u);
    const OccluderTreeNode& root = layer->root;
    ASSERT_NE(root.children[1], nullptr);
    ASSERT_NE(root.children[0], nullptr);
    // The word given to AddQuad comes back as reserved and tells which quad landed in which child.
    EXPECT_EQ(root.children[1]->items[0]->reserved, 2u);
    EXPECT_EQ(root.children[0]->items[0]->reserved, 3u);
    // The radius covers the distance from the root's item to what hangs below it: from (10, 0, 0)
    // to (0, 5, 0) is the root of 100 + 25.
    EXPECT_FLOAT_EQ(root.radius[1], std::sqrt(125.0f));
    // From item 0 at x = -10 to the quad at x = -12 is 2.
    EXPECT_FLOAT_EQ(root.radius[0], 2.0f);
    // An addition makes the built tree stale; the next gather rebuilds it, and the new quad is
    // then found with the other four.
    AddQuad(layer, {0, -5, 0}, 4);
    OccludersGather(layer, {0, 0, 0}, &points, &count);
    EXPECT_EQ(layer->builds, 2u);
    EXPECT_EQ(count, 5u);
    OccludersDestroy(layer);
}

// Occluders at one point make a chain as deep as their number: the walks
// are iterative, and every one of them is gathered.
TEST(OccludersTree, ACopiesChainIsGatheredWhole) {
    Occluders* layer = OccludersCreateEmpty();
    for (uint32_t i = 0; i < 3000; ++i) AddQuad(layer, {100, 100, 0}, i);
    Array<const Occluder*> found(64);
    // No gather has run on this layer, so the query itself must cope with fresh additions. The
    // copies are about 141 from the origin, well within 1000.
    OccludersQuery(layer, {0, 0, 0}, 1000, &found);
    EXPECT_EQ(found.count, 3000u);
    OccludersDestroy(layer);
}
