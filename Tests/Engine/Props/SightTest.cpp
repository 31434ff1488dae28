// The sight layer against the generator's chunk and the answers of its
// independent brute-force model, and against small hand-made parts for the
// rules of a single clip.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Props/Sight.h"

namespace {

// A file that cannot be opened comes back as an empty vector, not as an error. Tests that expect a
// refusal therefore assert that the bytes are there first, or a missing file could pass for a
// damaged chunk.
std::vector<uint8_t> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

const uint32_t kGuid[4] = {1, 2, 3, 4};
const float kRect[4] = {0, 0, 4096, 4096};

std::string Data(const char* name) { return std::string(VY_SOURCE_DIR) + "/Tests/Engine/Props/data/" + name; }
std::string Corpus(const char* name) { return std::string(VY_SOURCE_DIR) + "/Tests/Fuzz/SightChunk/corpus/" + name; }

// The unit cube [-1, 1]^3.
const float kCube[6 * 4] = {1, 0, 0, -1, -1, 0, 0, -1, 0, 1, 0, -1, 0, -1, 0, -1, 0, 0, 1, -1, 0, 0, -1, -1};

// A plane is a normal and an offset, and a point is inside where normal · p + offset <= 0: {1, 0,
// 0, -1} holds x <= 1. A sphere is traced as a segment against planes pushed out by its radius.
TEST(SightClip, SegmentsAndSpheresAgainstOnePart) {
    struct Case {
        const char* what;
        Vec3 a, b;
        float radius;
        bool hit;
        // The part of the way from a to b at which the shape is entered. From x = -3 to 3 the face
        // x = -1 is met after 2 of 6 units; with radius 1 that face moves to x = -2 and is met
        // after 1 of 6. In the corner case the segment leaves y >= -2 at 7/15 and enters x >= -2
        // only at 8/15, so it is never inside both.
        float fraction;
    } cases[] = {
        {"through the middle", {-3, 0, 0}, {3, 0, 0}, 0, true, 2.0f / 6},
        {"passing beside", {-3, 2, 0}, {3, 2, 0}, 0, false, 0},
        {"starting inside is not blocked", {0, 0, 0}, {3, 0, 0}, 0, false, 0},
        {"ending short", {-3, 0, 0}, {-2, 0, 0}, 0, false, 0},
        {"ending inside", {-3, 0, 0}, {0, 0, 0}, 0, true, 2.0f / 3},
        {"a sphere beside reaches it", {-3, 1.5f, 0}, {3, 1.5f, 0}, 1, true, 1.0f / 6},
        {"a sphere too far does not", {-3, 2.5f, 0}, {3, 2.5f, 0}, 1, false, 0},
        {"a sphere starting inside hits at once", {0, 0, 0}, {3, 0, 0}, 1, true, 0},
        // Past a corner, 2.1 units from it: the grown planes are each
        // crossed, but the segment leaves one before it enters another.
        {"a sphere swept past a corner well clear of it", {-10, 5, 0}, {5, -10, 0}, 1, false, 0},
    };
    for (const Case& c : cases) {
        float f = -1;
        // Radius 0 takes the segment routine, which differs in its rule for the start: a segment
        // that begins inside is not blocked, a sphere that begins inside hits at fraction 0.
        const bool hit = c.radius ? StSphereConvex(kCube, 6, c.a, c.b, c.radius, &f) : StSegmentConvex(kCube, 6, c.a, c.b, &f);
        EXPECT_EQ(hit, c.hit) << c.what;
        // The fraction in a row that expects a miss is not compared.
        if (c.hit) {
            EXPECT_NEAR(f, c.fraction, 1e-5) << c.what;
        }
    }
    // With no plane to cut it, the whole sweep counts as inside, so the hit comes at the start.
    float f;
    EXPECT_TRUE(StSphereConvex(kCube, 0, {5, 5, 5}, {6, 6, 6}, 1, &f)) << "a part without planes holds everything";
    EXPECT_EQ(f, 0);
}

class SightFixture : public ::testing::Test {
protected:
    // The fatal assertions stop a test body from running without a layer. TearDown still runs then
    // and passes null to StDestroy, which accepts it.
    void SetUp() override {
        const std::vector<uint8_t> chunk = Read(Data("sight.chunk"));
        ASSERT_FALSE(chunk.empty());
        layer = StImport(kGuid, kRect, uint32_t(chunk.size()), chunk.data());
        ASSERT_NE(layer, nullptr);
    }
    void TearDown() override { StDestroy(layer); }
    Sight* layer = nullptr;
};

TEST_F(SightFixture, TracesAgreeWithTheBruteForceModel) {
    std::ifstream in(Data("sight-cases.txt"));
    std::string line;
    uint32_t traces = 0, blocked = 0, spheres = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string op;
        s >> op;
        // A state line changes the layer for all the trace lines after it, so the file must be
        // replayed in order on one layer.
        if (op == "state") {
            int32_t id;
            uint32_t value;
            s >> id >> value;
            StSetBlockerState(layer, id, value);
            continue;
        }
        Vec3 a, b;
        uint32_t mask, want;
        float radius, wantFraction;
        std::string arrow;
        // Fields in order: start, end, mask, radius, a separator word, then the expected result
        // and fraction.
        s >> a.x >> a.y >> a.z >> b.x >> b.y >> b.z >> mask >> radius >> arrow >> want >> wantFraction;
        // No valid fraction is negative, so a trace that fails to write one is caught.
        float fraction = -7;
        const uint32_t got = StTrace(layer, a, b, mask, &fraction, radius);
        ASSERT_EQ(got, want) << line;
        // A miss must report exactly the full length, 1, whatever the file's last column says.
        EXPECT_NEAR(fraction, want ? wantFraction : 1.0f, 1e-4) << line;
        ++traces;
        blocked += got;
        spheres += radius > 0;
    }
    // The floors keep the test from passing on a missing or shortened case file, where the loop
    // would compare little or nothing.
    EXPECT_GT(traces, 700u);
    EXPECT_GT(blocked, 200u);
    EXPECT_GT(spheres, 150u);
}

TEST_F(SightFixture, EachBlockerIsTestedOncePerQuery) {
    // Every blocker is listed at a leaf of the tree, most at several; one
    // trace across the whole map stamps each blocker it met with the query.
    float f;
    StTrace(layer, {-150, 2000, -100}, {4250, 2100, -100}, 0x1C, &f, 0);
    uint32_t stamped = 0;
    for (uint32_t s : layer->stamps) {
        // A stamp holds the number of the last query that met the blocker, so none can be ahead of
        // the layer's query count.
        EXPECT_LE(s, layer->queries);
        stamped += s == layer->queries;
    }
    EXPECT_GT(stamped, 2u);
    // A mask that selects no kind blocks nothing and leaves the fraction at 1.
    f = -1;
    // The fraction was reset to -1 just before, so the 1 has to be written by this trace.
    EXPECT_EQ(StTrace(layer, {-150, 2000, -100}, {4250, 2100, -100}, 0x10, &f, 0), 0u);
    EXPECT_EQ(f, 1.0f);
}

TEST(SightImport, DamagedChunksAreRefusedAndAnEmptyTreeBlocksNothing) {
    for (const char* name : {"bad-signature", "bad-version", "blockers-not-56", "blocker-index-past-count",
                             "node-is-its-own-child", "shape-list-past-blob", "part-past-blob",
                             "plane-count-past-blob", "cut-short", "no-end"}) {
        const std::vector<uint8_t> chunk = Read(Corpus(name));
        ASSERT_FALSE(chunk.empty()) << name;
        EXPECT_EQ(StImport(kGuid, kRect, uint32_t(chunk.size()), chunk.data()), nullptr) << name;
    }
    const std::vector<uint8_t> chunk = Read(Corpus("empty-tree"));
    Sight* layer = StImport(kGuid, kRect, uint32_t(chunk.size()), chunk.data());
    ASSERT_NE(layer, nullptr);
    // An odd start value shows whether the trace writes at all. A miss in a tree with nodes sets
    // the fraction to 1, but an empty tree returns without touching it, so callers must give it a
    // value beforehand.
    float f = 0.25f;
    EXPECT_EQ(StTrace(layer, {0, 0, 0}, {4096, 4096, -100}, 8, &f, 0), 0u);
    EXPECT_EQ(f, 0.25f) << "the caller's fraction is left alone";
    StSetBlockerState(layer, 12345, 1);  // an unknown id does nothing
    StDestroy(layer);
    Sight* empty = StCreateEmpty(kGuid, kRect);
    EXPECT_EQ(StTrace(empty, {0, 0, 0}, {1, 1, 1}, 0, &f, 0), 0u);
    EXPECT_EQ(empty->data->rect[2], 4096.0f);
    StDestroy(empty);
    StDestroy(nullptr);
}

// A hand-made chunk: one blocker whose only part counts in state 1, listed
// at a root without children.
TEST(SightStates, APartOfState1BlocksOnlyInState1) {
    std::vector<uint8_t> p;
    auto put = [&](const void* v, size_t n) { p.insert(p.end(), static_cast<const uint8_t*>(v), static_cast<const uint8_t*>(v) + n); };
    auto word = [&](uint32_t v) { put(&v, 4); };
    // Appends one record: an id byte, the payload size in four bytes, then the payload.
    auto sub = [&](uint8_t id, const std::vector<uint8_t>& data) {
        put(&id, 1);
        word(uint32_t(data.size()));
        put(data.data(), data.size());
    };
    // The root node in 20 bytes: the first eight stay zero for no children, then come the split, a
    // list count of 1 and the index 0 of the only blocker.
    std::vector<uint8_t> tree(20, 0);
    const float split = 0;
    const uint32_t one = 1, zero = 0;
    std::memcpy(&tree[8], &split, 4);
    std::memcpy(&tree[12], &one, 4);
    std::memcpy(&tree[16], &zero, 4);
    // The identity transform leaves the cube at the origin, so the expected fraction is the one
    // from the single-part test. 77 is the id that StSetBlockerState looks up.
    SightBlocker b{0, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 77};
    std::vector<uint8_t> blocker(sizeof b);
    std::memcpy(blocker.data(), &b, sizeof b);
    std::vector<uint8_t> shapes;
    // The list names one part, 8 bytes in, which is just past the list itself. The part's head
    // gives its flags and its plane count, 6, and the cube's planes must follow directly.
    const uint32_t list[2] = {1, 8}, head[2] = {SIGHT_PART_KIND8 | SIGHT_PART_STATE1, 6};
    shapes.insert(shapes.end(), reinterpret_cast<const uint8_t*>(list), reinterpret_cast<const uint8_t*>(list) + 8);
    shapes.insert(shapes.end(), reinterpret_cast<const uint8_t*>(head), reinterpret_cast<const uint8_t*>(head) + 8);
    shapes.insert(shapes.end(), reinterpret_cast<const uint8_t*>(kCube), reinterpret_cast<const uint8_t*>(kCube) + sizeof kCube);
    word(kSightSignature);
    word(kSightVersion);
    sub(0, tree);
    sub(1, blocker);
    sub(2, shapes);
    // The closing record has no payload; a chunk that lacks it is refused on import.
    sub(255, {});
    Sight* layer = StImport(kGuid, kRect, uint32_t(p.size()), p.data());
    ASSERT_NE(layer, nullptr);
    float f;
    EXPECT_EQ(StTrace(layer, {-3, 0, 0}, {3, 0, 0}, 0, &f, 0), 0u) << "state 0";
    StSetBlockerState(layer, 77, 1);
    EXPECT_EQ(StTrace(layer, {-3, 0, 0}, {3, 0, 0}, 0, &f, 0), 1u) << "state 1, mask 0 as 8";
    EXPECT_NEAR(f, 2.0f / 6, 1e-5);
    // The blocker is still in state 1 here, so the mask alone causes the miss.
    EXPECT_EQ(StTrace(layer, {-3, 0, 0}, {3, 0, 0}, 4, &f, 0), 0u) << "mask 4 selects no kind-8 part";
    // State 2 shows that the part needs exactly state 1, not just any state other than 0.
    StSetBlockerState(layer, 77, 2);
    EXPECT_EQ(StTrace(layer, {-3, 0, 0}, {3, 0, 0}, 8, &f, 0), 0u) << "state 2";
    StDestroy(layer);
}

}  // namespace
