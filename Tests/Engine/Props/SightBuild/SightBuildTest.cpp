// The sight layer's build: what it files where, what it writes once, the
// model files it refuses, and traces on the built layer against the
// generator's brute-force model (Tools/Data/MkMapFixtures/mk_sight_build_fixtures.py).
#include "Engine/Map/SightBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Path/ZnCollectRecord.h"
#include "Engine/Props/Props.h"
#include "Engine/Props/Sight.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestScratch.h"

namespace {

// Handed to StImport by the fixture's Import; nothing in these tests checks its value.
const uint32_t kGuid[4] = {1, 2, 3, 4};

std::string Data(const std::string& name) {
    return std::string(VY_SOURCE_DIR) + "/Tests/Engine/Props/SightBuild/data/" + name;
}

// The smallest input that StBloatPayload accepts: signature and version words, then byte 255 as
// the end mark with no sub-chunk before it. The refusal cases in
// StrippedChunksAreCheckedAndBuildsRepeat each damage a copy of these nine bytes.
std::vector<uint8_t> Stripped() {
    std::vector<uint8_t> s(9);
    const uint32_t head[2] = {kSightSignature, kSightVersion};
    std::memcpy(s.data(), head, 8);
    s[8] = 255;
    return s;
}

// Copies instead of casting the pointer, because offsets need not be aligned: the first
// sub-chunk's length sits at payload byte 9. The caller must keep at + 4 within the buffer, as
// nothing is checked here.
uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The payload's three sub-chunks, read by their stage-2 headers.
struct Built {
    // The payload is an 8-byte head, then per sub-chunk a type byte, a 32-bit length and the data.
    // The three vectors hold the data without those 5-byte headers, so offsets stored in the tree
    // and shape data index them directly.
    std::vector<uint8_t> payload, tree, blockers, shapes;
    struct Node {
        // Byte offsets into the tree sub-chunk. Zero means no child, which is unambiguous because
        // offset 0 is the root. child[1] is the side above the split, child[0] the side below.
        uint32_t              child[2];
        float                 split;
        std::vector<uint32_t> listed;
        // The root has depth 0. Even depths split on x and odd ones on y.
        uint32_t              depth;
    };
    std::map<uint32_t, Node> nodes;  // by offset

    // Cuts the payload up and then walks the tree, which must be filled by that time. The checks
    // are EXPECT because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor. For an empty layer the position runs 8, 29, 34, 39, and the 5-byte end record
    // closes the payload at 44.
    explicit Built(std::vector<uint8_t> bytes) : payload(std::move(bytes)) {
        size_t at = 8;
        // The order matters: the index into this array is also the type byte expected in each
        // header.
        std::vector<uint8_t>* parts[3] = {&tree, &blockers, &shapes};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(payload.at(at), i);
            const uint32_t n = Word(payload, at + 1);
            parts[i]->assign(payload.begin() + long(at + 5), payload.begin() + long(at + 5 + n));
            at += 5 + n;
        }
        EXPECT_EQ(payload.at(at), 255);
        EXPECT_EQ(Word(payload, at + 1), 0u);
        EXPECT_EQ(payload.size(), at + 5);
        Walk(0, 0);
    }
    // Reads one node and recurses into its children. A node is child[0] at 0, child[1] at 4, the
    // split at 8, a count at 12 and that many blocker indices from 16, so a node without blockers
    // takes 16 bytes. The offsets are followed as they stand; a child pointing back to an ancestor
    // would never end.
    void Walk(uint32_t at, uint32_t depth) {
        Node n{{Word(tree, at), Word(tree, at + 4)}, 0, {}, depth};
        std::memcpy(&n.split, tree.data() + at + 8, 4);
        for (uint32_t i = 0; i < Word(tree, at + 12); ++i) n.listed.push_back(Word(tree, at + 16 + 4 * i));
        nodes[at] = n;
        for (uint32_t c : n.child)
            if (c) Walk(c, depth + 1);
    }
    const Node& Root() const { return nodes.at(0); }
    uint32_t BlockerCount() const { return uint32_t(blockers.size() / kSightBlockerSize); }
    // Returns a copy, again because the bytes need not be aligned. The index must be below
    // BlockerCount().
    SightBlocker Blocker(uint32_t i) const {
        SightBlocker b;
        std::memcpy(&b, blockers.data() + i * kSightBlockerSize, sizeof b);
        return b;
    }
    // Whether a swept sphere of radius r along a->c keeps to one side of
    // every split on its way down (each node's split on the axis of its
    // depth, x first): then the query visits every node whose blockers lie
    // within r of the segment, since a blocker is filed in the deepest node
    // whose side holds its whole rectangle.
    bool SphereKeepsToOneSide(const Vec3& a, const Vec3& c, float r) const {
        // Testing the two endpoints is enough: if both are more than r beyond the split, so is
        // every point between them. With a split at 512 and r = 8, x from 530 to 600 gives 18 and
        // 88 and goes to child[1], while an endpoint at x = 520 gives exactly 8 and the answer is
        // false. The lower side does accept equality, so 504 still counts as below.
        uint32_t at = 0;
        for (uint32_t axis = 0;; axis ^= 1) {
            const Node& n = nodes.at(at);
            const float u = (axis ? a.y : a.x) - n.split, v = (axis ? c.y : c.x) - n.split;
            uint32_t next;
            if (u > r && v > r) {
                next = n.child[1];
            } else if (u <= -r && v <= -r) {
                next = n.child[0];
            } else {
                return false;
            }
            // No child on the chosen side: the descent ended without meeting a straddled split.
            if (!next) return true;
            at = next;
        }
    }
    // How many nodes list blocker i.
    uint32_t Listings(uint32_t i) const {
        uint32_t n = 0;
        for (const auto& [at, node] : nodes)
            for (uint32_t b : node.listed) n += b == i;
        return n;
    }
};

// Gives the raw bytes of the floats, so Pack({0}) is four zero bytes.
std::vector<uint8_t> Pack(std::initializer_list<float> words) {
    std::vector<uint8_t> out;
    for (float w : words) out.insert(out.end(), reinterpret_cast<uint8_t*>(&w), reinterpret_cast<uint8_t*>(&w) + 4);
    return out;
}

// A model file with chunk 4011: per volume {type, planes}.
using Planes = std::vector<std::vector<float>>;
// `cut` bytes come off the chunk's end.
std::vector<uint8_t> ModelBytes(const std::vector<std::pair<uint32_t, Planes>>& volumes, int32_t count = -1,
                                uint32_t cut = 0) {
    // The body is a leading word 1, the volume count, then per volume its type, its plane count
    // and four floats per plane. One box therefore takes 8 + 8 + 6 * 16 = 112 bytes.
    std::vector<uint8_t> body;
    auto u32 = [&](uint32_t v) { body.insert(body.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
    u32(1);
    // A non-negative count overrides the real one, which lets a case announce more volumes than it
    // writes.
    u32(count < 0 ? uint32_t(volumes.size()) : uint32_t(count));
    for (const auto& [type, planes] : volumes) {
        u32(type);
        u32(uint32_t(planes.size()));
        for (const auto& p : planes)
            for (float f : p) body.insert(body.end(), reinterpret_cast<uint8_t*>(&f), reinterpret_cast<uint8_t*>(&f) + 4);
    }
    // The cut comes before the chunk head is made, so the head's size matches the shortened body
    // and just the volume data inside runs out. Cutting 8 from a one-box body leaves 104 bytes,
    // with half of the last plane missing. The cut must not exceed the body.
    body.resize(body.size() - cut);
    // The file is sized once and filled in place: inserting into the
    // five-byte head trips a false -Warray-bounds in g++ 12's vector.
    const uint8_t  magic[5] = {'f', 'f', 'c', 'v', 2};
    const uint32_t head[2] = {4011, uint32_t(body.size())};
    std::vector<uint8_t> file(sizeof magic + sizeof head + body.size());
    std::memcpy(file.data(), magic, sizeof magic);
    std::memcpy(file.data() + sizeof magic, head, sizeof head);
    if (!body.empty()) std::memcpy(file.data() + sizeof magic + sizeof head, body.data(), body.size());
    return file;
}

// Each plane is a normal and a distance d, with n . p + d zero on the face and negative inside.
// {1, 0, 0, -hx} is the face x = hx. The arguments are half extents, so Box(10, 10, 10) is 20
// wide.
Planes Box(float hx, float hy, float hz) {
    return {{1, 0, 0, -hx}, {-1, 0, 0, -hx}, {0, 1, 0, -hy}, {0, -1, 0, -hy}, {0, 0, 1, -hz}, {0, 0, -1, -hz}};
}

// Tests fill props and zones through the helpers, then call Build and Import. Both use rect, so a
// test that changes it must do so before the first of them.
class SightBuildTest : public ::testing::Test {
protected:
    // Writes a model file and answers its name.
    const char16_t* Model(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The file is closed before the name is handed out, so its bytes are on disk by the time a
        // build opens it.
        const std::string path = scratch.Path(name);
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return Name(path);
    }
    const char16_t* Name(const std::string& path) {
        // Widens byte by byte, which is right for ASCII paths.
        names.emplace_back(path.begin(), path.end());
        return names.back().c_str();
    }
    void Prop(const char16_t* name, float x, float y, float scale = 1, int32_t id = -1, uint32_t flags = 0) {
        // Forward +y with up -z is the placement whose rotation is the identity, so model axes are
        // world axes and expected hits can be read off the box sizes. The last field is the prop's
        // own index at the time it is added.
        PropSightInput p{name, x, y, -10, {0, 1, 0}, {0, 0, -1}, scale, id, flags, props.count};
        ArrayAdd(&props, p);
    }
    Built Build() {
        // Props and zones stay in place, so a test can build, add more and build again over the
        // larger set.
        Array<uint8_t> out;
        const std::vector<uint8_t> in = Stripped();
        EXPECT_TRUE(StBloatPayload(uint32_t(in.size()), in.data(), rect, &props, &zones, &out));
        return Built(std::vector<uint8_t>(out.begin(), out.end()));
    }
    // The caller owns the returned layer and releases it with StDestroy.
    Sight* Import(const Built& b) { return StImport(kGuid, rect, uint32_t(b.payload.size()), b.payload.data()); }

    TestScratch scratch{"sightbuild"};
    // The inputs keep bare pointers into these strings. A deque leaves its elements where they are
    // when it grows at the end; a vector would move them and could leave earlier names dangling.
    std::deque<std::u16string> names;
    Array<PropSightInput> props;
    Array<ZnCollectRecord> zones;
    // Minimum x and y, then maximum x and y. The root splits x halfway, here at 512.
    float rect[4] = {0, 0, 1024, 1024};
};

}  // namespace

TEST(SightBuildMath, PlacementAndCorners) {
    float r[3][4];
    // With the identity rotation, the scale 2 shows on the diagonal and the position in the last
    // column. The values are small whole numbers, so exact comparison holds.
    ModelComputeTransform({1, 2, 3}, {0, 1, 0}, {0, 0, -1}, 2, r[0], r[1], r[2]);
    const float want[3][4] = {{2, 0, 0, 1}, {0, 2, 0, 2}, {0, 0, 2, 3}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(r[i][j], want[i][j]) << i << "," << j;
    // Forward x, up -z: R = F x U = (0, 1, 0); row 0 is (-R.x, R.y, -R.z), row 1 (-F.x, F.y, -F.z).
    ModelComputeTransform({0, 0, 0}, {1, 0, 0}, {0, 0, -1}, 1, r[0], r[1], r[2]);
    EXPECT_EQ(r[0][1], 1.0f);
    EXPECT_EQ(r[1][0], -1.0f);

    // A corner needs three planes meeting in one point that lies inside all the others. The open
    // box lacks its y = -5 face and keeps the four corners at y = 5. The pyramid has four base
    // corners, and its apex is found once for each of the four triples of side planes; repeats are
    // not merged, hence 8.
    struct Case {
        const char* what;
        Planes      planes;
        uint32_t    corners;
    } cases[] = {
        {"a box: 8 corners", Box(1, 2, 3), 8},
        {"two planes: none", {{1, 0, 0, -1}, {-1, 0, 0, -1}}, 0},
        {"an open box: 4 corners, none far away", {{1, 0, 0, -5}, {-1, 0, 0, -5}, {0, 1, 0, -5}, {0, 0, 1, -5}, {0, 0, -1, -5}}, 4},
        {"a pyramid's apex met by four triples", {{0, 0, -1, 0}, {1, 0, 1, -1}, {-1, 0, 1, -1}, {0, 1, 1, -1}, {0, -1, 1, -1}}, 8},
    };
    for (const Case& c : cases) {
        std::vector<float> flat;
        for (const auto& p : c.planes) flat.insert(flat.end(), p.begin(), p.end());
        Array<Vec3> out;
        StBuildCorners(flat.data(), uint32_t(c.planes.size()), &out);
        EXPECT_EQ(out.count, c.corners) << c.what;
    }
}

TEST_F(SightBuildTest, WithoutBlockersTheTreeIsTheRootAlone) {
    Prop(Name("/nonexistent/model.mdl"), 100, 100);
    const Built b = Build();
    // One bare node: two zero child offsets, the split and a count of zero.
    ASSERT_EQ(b.tree.size(), 16u);
    EXPECT_EQ(Word(b.tree, 0), 0u);
    EXPECT_EQ(Word(b.tree, 4), 0u);
    EXPECT_EQ(b.Root().split, 512.0f);
    EXPECT_TRUE(b.Root().listed.empty());
    EXPECT_TRUE(b.blockers.empty());
    EXPECT_TRUE(b.shapes.empty());
    Sight* layer = Import(b);
    ASSERT_NE(layer, nullptr);
    float f = 0.5f;
    EXPECT_EQ(StTrace(layer, {0, 0, -10}, {1000, 1000, -10}, 8, &f, 0), 0u);
    StDestroy(layer);
}

TEST_F(SightBuildTest, LeavesSplitAtTheSixthAndBigOrStraddlingBlockersAreKeptWhole) {
    const char16_t* crate = Model("crate.mdl", ModelBytes({{0, Box(10, 10, 10)}}));
    const char16_t* hall = Model("hall.mdl", ModelBytes({{0, Box(300, 300, 10)}}));
    // Crates at x = 600 to 800, all in the right half. Five still fit in one leaf; the next
    // blocker forces a split.
    for (int i = 0; i < 5; ++i) Prop(crate, 600 + 50 * i, 100, 1, 10 + i);
    {
        const Built five = Build();
        EXPECT_EQ(five.nodes.size(), 1u);
        EXPECT_EQ(five.Root().listed.size(), 5u);
    }
    Prop(crate, 512, 700, 1, 20);  // the sixth, across the root's split
    // The hall covers 600 x 600 = 360000 of the root's 1024 x 1024, whose quarter is 262144.
    Prop(hall, 600, 600, 1, 21);   // more than a quarter of the root
    const Built b = Build();
    // Seven records but eight listings: the straddler spans x 502 to 522, so both halves list it
    // by the same index.
    ASSERT_EQ(b.BlockerCount(), 7u);
    ASSERT_EQ(b.nodes.size(), 5u);
    // Written once each, in walk order (root, then child 1 before child 0):
    // the hall, the straddler, then the five.
    EXPECT_EQ(b.Blocker(0).id, 21);
    EXPECT_EQ(b.Blocker(1).id, 20);
    for (uint32_t i = 2; i < 7; ++i) EXPECT_EQ(b.Blocker(i).id, int32_t(8 + i)) << i;
    EXPECT_EQ(b.Root().listed, std::vector<uint32_t>{0}) << "the big one stays at the root";
    ASSERT_NE(b.Root().child[0], 0u);
    ASSERT_NE(b.Root().child[1], 0u);
    EXPECT_EQ(b.nodes.at(b.Root().child[0]).listed, std::vector<uint32_t>{1});
    // The right half held five when the straddler came, so it split on y.
    const Built::Node& right = b.nodes.at(b.Root().child[1]);
    EXPECT_TRUE(right.listed.empty());
    EXPECT_EQ(right.split, 512.0f);
    EXPECT_EQ(b.nodes.at(right.child[1]).listed, std::vector<uint32_t>{1});
    EXPECT_EQ(b.nodes.at(right.child[0]).listed, (std::vector<uint32_t>{2, 3, 4, 5, 6}));
    // All crates share one shape list; the hall has its own.
    std::map<uint32_t, int> lists;
    for (uint32_t i = 0; i < b.BlockerCount(); ++i) ++lists[b.Blocker(i).shapes];
    EXPECT_EQ(lists.size(), 2u);
    // Each list is a count word, one volume offset, 8 bytes of volume head and six planes of 16
    // bytes: 112 bytes, twice.
    EXPECT_EQ(b.shapes.size(), 2 * (4 + 4 + 8 + 6 * 16u));

    Sight* layer = Import(b);
    ASSERT_NE(layer, nullptr);
    float f = 1;
    // The hall spans 300 to 900 on both axes, so the segment starts inside it and is not stopped
    // by it. The straddling crate begins at y = 690: 40 / 100 = 0.4.
    EXPECT_EQ(StTrace(layer, {512, 650, -10}, {512, 750, -10}, 4, &f, 0), 1u) << "from inside the hall";
    EXPECT_NEAR(f, 0.4f, 1e-5);
    // The hall's face at x = 300 is 100 along a segment of 800.
    EXPECT_EQ(StTrace(layer, {200, 800, -10}, {1000, 800, -10}, 4, &f, 0), 1u) << "the hall from the root";
    EXPECT_NEAR(f, 0.125f, 1e-5);
    // The third crate stands at x = 700 and its near face is at y = 90, of 200.
    EXPECT_EQ(StTrace(layer, {700, 0, -10}, {700, 200, -10}, 4, &f, 0), 1u) << "a crate in a leaf";
    EXPECT_NEAR(f, 0.45f, 1e-5);
    StDestroy(layer);
}

TEST_F(SightBuildTest, WhatBecomesABlocker) {
    const char16_t* crate = Model("crate.mdl", ModelBytes({{2, Box(10, 10, 10)}, {3, Box(5, 5, 20)}}));
    // Another letter case names the same file: one model, one shape list.
    std::u16string upper(crate);
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    Prop(crate, 100, 100, 1, 7);
    Prop(Name(std::string(upper.begin(), upper.end())), 300, 100, 2, 8);
    Prop(crate, 500, 100, 1, 9, 0x80);  // never blocks sight
    Prop(crate, 700, 100, NAN, 10);     // no usable bounds
    ZnCollectRecord zone{crate, {900, 100, -10}, {1, 0, 0}, {0, 0, -1}, 3, 0.5f};
    ArrayAdd(&zones, zone);
    // Created before Build so that the build's log lines are caught.
    LogLines log;
    const Built b = Build();
    ASSERT_EQ(b.BlockerCount(), 3u);
    EXPECT_EQ(log.Count("no usable bounds"), 1);
    std::map<int32_t, SightBlocker> byId;
    for (uint32_t i = 0; i < 3; ++i) byId[b.Blocker(i).id] = b.Blocker(i);
    // Zone models carry id -1. This check has to precede the lookups below, since operator[] would
    // insert an empty blocker for a missing id.
    ASSERT_EQ(byId.count(7) + byId.count(8) + byId.count(-1), 3u);
    EXPECT_EQ(byId[7].shapes, byId[8].shapes);
    EXPECT_EQ(byId[7].shapes, byId[-1].shapes);
    // Volume types 2 and 3 give parts 0xE and 0x4.
    const uint32_t list = byId[7].shapes;
    // A list holds its volume count and then one offset per volume, counted from the start of the
    // shapes sub-chunk; the first word found there is the parts mask.
    ASSERT_EQ(Word(b.shapes, list), 2u);
    EXPECT_EQ(Word(b.shapes, Word(b.shapes, list + 4)), 0xEu);
    EXPECT_EQ(Word(b.shapes, Word(b.shapes, list + 8)), 0x4u);
    // The zone model stands with forward (0, 1, 0) whatever its record says:
    // world to model is (p - position) / scale.
    const SightBlocker& z = byId[-1];
    // Scale 0.5 gives 2 on the diagonal, and the last column is -900 * 2, -100 * 2 and 10 * 2.
    const float want[3][4] = {{2, 0, 0, -1800}, {0, 2, 0, -200}, {0, 0, 2, 20}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(z.m[i][j], want[i][j], 1e-3) << i << "," << j;
}

TEST_F(SightBuildTest, TheWrittenRowsUndoThePlacement) {
    const char16_t* crate = Model("crate.mdl", ModelBytes({{0, Box(10, 10, 10)}}));
    const float s = 0.70710678f;
    // Forward and up are not perpendicular here (their dot product is about 0.42), so the round
    // trip is not limited to tidy axes.
    PropSightInput turned{crate, 300, 400, -50, {s, s, 0}, {0, 0.6f, -0.8f}, 1.5f, 1, 0, 0};
    ArrayAdd(&props, turned);
    PropSightInput mirrored{crate, 600, 400, -50, {0, 1, 0}, {0, 0, -1}, -2, 2, 0, 1};
    ArrayAdd(&props, mirrored);
    const Built b = Build();
    ASSERT_EQ(b.BlockerCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const SightBlocker bl = b.Blocker(i);
        // The ids were given as index + 1.
        const PropSightInput& p = props[uint32_t(bl.id - 1)];
        float t[3][4];
        ModelComputeTransform({p.x, p.y, p.z}, {p.forward[0], p.forward[1], p.forward[2]},
                              {p.up[0], p.up[1], p.up[2]}, p.scale, t[0], t[1], t[2]);
        if (bl.id == 2) {
            // A placement that cannot be inverted is written as it is.
            EXPECT_EQ(std::memcmp(bl.m, t, sizeof t), 0);
            continue;
        }
        // Three different coordinates of mixed sign, so a swapped row or a lost sign changes the
        // result. The point goes to world space through the placement and must come back through
        // the written rows.
        const float v[3] = {3, -4, 5};
        float w[3], back[3];
        for (int r = 0; r < 3; ++r) w[r] = t[r][0] * v[0] + t[r][1] * v[1] + t[r][2] * v[2] + t[r][3];
        for (int r = 0; r < 3; ++r) back[r] = bl.m[r][0] * w[0] + bl.m[r][1] * w[1] + bl.m[r][2] * w[2] + bl.m[r][3];
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(back[r], v[r], 1e-3) << r;
    }
}

TEST_F(SightBuildTest, BrokenModelFilesBlockNothingAndAreLogged) {
    const char16_t* good = Model("good.mdl", ModelBytes({{0, Box(10, 10, 10)}}));
    const Planes slab = {{1, 0, 0, -5}, {-1, 0, 0, -5}};
    Planes nan = Box(10, 10, 10);
    nan[0][3] = NAN;
    // One bad volume costs the whole model: several cases pair a sound box with the bad volume,
    // and still no blocker comes from that file.
    struct Case {
        const char*          what;
        std::vector<uint8_t> bytes;
        const char*          logged;
    } cases[] = {
        {"volume type 5", ModelBytes({{0, Box(10, 10, 10)}, {5, Box(20, 20, 20)}}), "sight volumes refused"},
        {"more volumes than the chunk holds", ModelBytes({{0, Box(10, 10, 10)}}, 2), "sight volumes refused"},
        {"planes past the chunk", ModelBytes({{0, Box(10, 10, 10)}}, -1, 8), "sight volumes refused"},
        {"one volume without corners", ModelBytes({{0, Box(10, 10, 10)}, {0, slab}}), "has no corners"},
        {"corners out of range", ModelBytes({{0, nan}}), "out of range"},
        {"a volume of too many planes", ModelBytes({{0, Box(10, 10, 10)}, {0, Planes(kSightBuildMaxPlanes + 1, Box(5, 5, 5)[0])}}), "planes; it blocks"},
        {"no sight chunk", {'f', 'f', 'c', 'v', 2}, nullptr},
        {"not a chunked file", {'t', 'e', 'x', 't'}, "sight volumes refused"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture lives through all the cases, so the previous case's props have to go first.
        // Each case also gets a file name of its own.
        ArrayTruncate(&props, 0);
        const char16_t* broken = Model("broken" + std::to_string(n++) + ".mdl", c.bytes);
        // Two props share the broken model, which is what makes the count of one log line
        // meaningful. The good one shows that the rest of the build goes on.
        Prop(broken, 200, 200, 1, 1);
        Prop(broken, 700, 700, 1, 2);
        Prop(good, 400, 400, 1, 3);
        LogLines log;
        const Built b = Build();
        ASSERT_EQ(b.BlockerCount(), 1u);
        EXPECT_EQ(b.Blocker(0).id, 3);
        if (c.logged) {
            EXPECT_EQ(log.Count(c.logged), 1) << "logged once per model";
        }
        Sight* layer = Import(b);
        ASSERT_NE(layer, nullptr);
        float f = 1;
        // The segment runs straight through the place of the first broken prop and misses the good
        // crate, which starts at x = 390.
        EXPECT_EQ(StTrace(layer, {200, 0, -10}, {200, 400, -10}, 8, &f, 0), 0u);
        StDestroy(layer);
    }
}

TEST_F(SightBuildTest, BlockersWithoutAreaStopTheTreeAtItsDepthLimit) {
    // Flat walls (no width in x) all at one place: each fits a quarter of
    // any node, so only the depth limit ends the splitting.
    const char16_t* wall = Model("wall.mdl", ModelBytes({{0, Box(0, 10, 10)}}));
    for (int i = 0; i < 12; ++i) Prop(wall, 300, 300, 1, i);
    const Built b = Build();
    uint32_t deepest = 0;
    for (const auto& [at, node] : b.nodes) deepest = std::max(deepest, node.depth);
    // Depth counts from 0 at the root, so a limit of N levels puts the deepest node at N - 1.
    EXPECT_EQ(deepest, kSightBuildMaxDepth - 1);
    EXPECT_LE(b.nodes.size(), kSightBuildMaxNodes);
    EXPECT_EQ(b.BlockerCount(), 12u);
    Sight* layer = Import(b);
    ASSERT_NE(layer, nullptr);
    // A segment passes a wall without thickness; a sphere of radius 1 meets it.
    float f = 1;
    EXPECT_EQ(StTrace(layer, {250, 300, -10}, {350, 300, -10}, 8, &f, 0), 0u);
    EXPECT_EQ(StTrace(layer, {250, 300, -10}, {350, 300, -10}, 8, &f, 1), 1u);
    // The sphere's centre stops one unit before the wall, at x = 299: 49 / 100.
    EXPECT_NEAR(f, 0.49f, 1e-5);
    StDestroy(layer);
}

TEST_F(SightBuildTest, StrippedChunksAreCheckedAndBuildsRepeat) {
    struct Case {
        const char*          what;
        std::vector<uint8_t> bytes;
        bool                 ok;
    } cases[] = {
        {"good", Stripped(), true},
        {"short", [] { auto s = Stripped(); s.resize(6); return s; }(), false},
        {"four bytes", Pack({0}), false},
        {"signature", [] { auto s = Stripped(); s[0] ^= 1; return s; }(), false},
        {"no end", [] { auto s = Stripped(); s.resize(8); return s; }(), false},
        {"sub-chunk before the end", [] { auto s = Stripped(); s[8] = 0; return s; }(), false},
        {"version 1", [] { auto s = Stripped(); s[4] = 1; return s; }(), false},
    };
    for (const Case& c : cases) {
        Array<uint8_t> out;
        // A byte already in the output shows that a good build appends to it and a refused one
        // leaves the count at 1.
        ArrayAdd(&out, uint8_t(0xAB));
        EXPECT_EQ(StBloatPayload(uint32_t(c.bytes.size()), c.bytes.data(), rect, nullptr, nullptr, &out), c.ok) << c.what;
        // After the old byte: the head 8, the tree 5 + 16, two empty sub-chunks of 5 each and the
        // end record 5, so 45 in all. Null prop and zone arrays build like empty ones.
        EXPECT_EQ(out.count, c.ok ? 1u + 8 + 5 + 16 + 5 + 5 + 5 : 1u) << c.what;
    }
    // A maximum below its minimum, a NaN and an infinity.
    const float bad[][4] = {{10, 0, 0, 10}, {0, NAN, 10, 10}, {0, 0, INFINITY, 10}};
    for (const auto& r : bad) {
        Array<uint8_t> out;
        const std::vector<uint8_t> s = Stripped();
        EXPECT_FALSE(StBloatPayload(uint32_t(s.size()), s.data(), r, nullptr, nullptr, &out));
    }

    const char16_t* crate = Model("crate.mdl", ModelBytes({{0, Box(10, 10, 10)}}));
    // The steps 97 and 61 share no factor with 980, so the 40 positions differ in both x and y.
    // They lie between 20 and 999, which keeps each crate within the rectangle.
    for (int i = 0; i < 40; ++i) Prop(crate, float(20 + (i * 97) % 980), float(20 + (i * 61) % 980), 1, i);
    // Two separate builds of the same input must match byte for byte.
    EXPECT_EQ(Build().payload, Build().payload);
}

TEST_F(SightBuildTest, TracesOnTheBuiltLayerAgreeWithTheBruteForceModel) {
    std::ifstream in(Data("props.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string kind, model;
        float v[10];
        s >> kind >> model;
        // Position, forward, up and scale, in that order for both kinds; a prop line goes on with
        // its id and flags.
        for (float& x : v) s >> x;
        const char16_t* name = Name(Data("models/" + model));
        if (kind == "prop") {
            int32_t id;
            uint32_t flags;
            s >> id >> flags;
            PropSightInput p{name, v[0], v[1], v[2], {v[3], v[4], v[5]}, {v[6], v[7], v[8]}, v[9], id, flags, props.count};
            ArrayAdd(&props, p);
        } else {
            ZnCollectRecord z{name, {v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}, 0, v[9]};
            ArrayAdd(&zones, z);
        }
    }
    // A data file that fails to open simply yields no lines, so without these counts the test
    // could pass having compared nothing.
    ASSERT_GT(props.count, 40u);
    ASSERT_GT(zones.count, 5u);
    rect[2] = rect[3] = 4096;
    const Built b = Build();
    EXPECT_GT(b.nodes.size(), 8u);
    Sight* layer = Import(b);
    ASSERT_NE(layer, nullptr);

    std::ifstream cases(Data("cases.txt"));
    uint32_t rays = 0, blocked = 0, spheres = 0, exactSpheres = 0, exactBlocked = 0;
    while (std::getline(cases, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string op;
        s >> op;
        // State lines change the layer for the traces after them, so the file must be played in
        // order on one layer.
        if (op == "state") {
            int32_t id;
            uint32_t value;
            s >> id >> value;
            StSetBlockerState(layer, id, value);
            continue;
        }
        Vec3 a, c;
        uint32_t mask, want;
        float radius, wantFraction;
        std::string arrow;
        s >> a.x >> a.y >> a.z >> c.x >> c.y >> c.z >> mask >> radius >> arrow >> want >> wantFraction;
        // A value no trace can give: a clear trace passes just when it has written 1 over it.
        float fraction = -7;
        const uint32_t got = StTrace(layer, a, c, mask, &fraction, radius);
        if (radius == 0) {
            ASSERT_EQ(got, want) << line;
            EXPECT_NEAR(fraction, want ? wantFraction : 1.0f, 1e-4) << line;
            ++rays;
            blocked += got;
        } else if (b.SphereKeepsToOneSide(a, c, radius)) {
            // Every blocker within reach is searched: the model's answer.
            ASSERT_EQ(got, want) << line;
            EXPECT_NEAR(fraction, want ? wantFraction : 1.0f, 1e-4) << line;
            ++exactSpheres;
            exactBlocked += got;
        } else {
            // A swept sphere looks only in the nodes its segment crosses
            // below the first split it straddles, so it finds no more than
            // the model, and what it finds is no nearer.
            EXPECT_LE(got, want) << line;
            EXPECT_GE(fraction, (want ? wantFraction : 1.0f) - 1e-4) << line;
            ++spheres;
        }
    }
    // Minimum counts for each branch above, so that the data really exercises rays, hits and both
    // kinds of sphere.
    EXPECT_GT(rays, 400u);
    EXPECT_GT(blocked, 150u);
    EXPECT_GT(spheres, 150u);
    EXPECT_GT(exactSpheres, 100u);
    EXPECT_GT(exactBlocked, 30u);
    StDestroy(layer);
}
