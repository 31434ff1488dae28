// The shore layer: its chunk payload and the refusals, the strips along
// chains (ends, normals, cell crossings, bounding boxes), the waves, the
// light colour, the cell window around the camera and the visible cells'
// models. Models are made on the engine's test back end.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Dx/Ddi.h"
#include "Engine/Env/MapShore.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrModel.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

namespace {

// Map of 4 x 3 chunks.
const float kExtents[4] = {-3072, -3072, 9216, 6144};

struct Chain {
    uint32_t flags = 0;
    float    lift = 3, opacity = 0.5f, waveRate = 0.25f;
    std::vector<Vec2> points;
    uint32_t name = 0;
    int32_t  countOverride = -1;  // a point count that lies about the points
};

struct Builder {
    std::vector<uint8_t> b;
    void Word(uint32_t v) { b.insert(b.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); }
    void Float(float v) { Word([&] { uint32_t w; std::memcpy(&w, &v, 4); return w; }()); }
};

std::vector<uint8_t> Payload(const std::vector<Chain>& chains, uint32_t magic = 0x53484F52u, uint32_t version = 3,
                             bool end = true) {
    Builder o;
    o.Word(magic);
    o.Word(version);
    o.Word(uint32_t(chains.size()));
    for (const Chain& c : chains) {
        o.Word(c.flags);
        o.Float(c.lift);
        o.Float(c.opacity);
        o.Float(c.waveRate);
        o.Word(c.countOverride >= 0 ? uint32_t(c.countOverride) : uint32_t(c.points.size()));
        for (const Vec2& p : c.points) o.Float(p.x), o.Float(p.y);
        o.Word(c.name);
    }
    if (end) {
        o.b.push_back(255);
        o.Word(0);
    }
    return o.b;
}

const std::u16string kNames = std::u16string(u"surf.tga\0foam.tga\0", 18) + u'\0';

ShoreChain MakeChain(std::vector<Vec2> pts, bool closed, float lift = 3, float opacity = 1) {
    ShoreChain c;
    c.closed = closed;
    c.lift = lift;
    c.opacity = opacity;
    for (const Vec2& p : pts) ArrayAdd(&c.points, p);
    return c;
}

uint32_t gAsked = 0;
bool FixedSize(const char16_t*, uint32_t* w, uint32_t* h) {
    ++gAsked;
    *w = 256, *h = 70;
    return true;
}
bool NoSize(const char16_t*, uint32_t*, uint32_t*) { return false; }

class ShoreTest : public ::testing::Test {
protected:
    ShoreTest() { ShrSetTextureSizeProc(FixedSize), gAsked = 0; }
    ~ShoreTest() override {
        ShrDestroy(shore);
        ShrSetTextureSizeProc(nullptr);
    }
    MapShore* Load(const std::vector<Chain>& chains) {
        const std::vector<uint8_t> p = Payload(chains);
        return ShrLoad(kExtents, uint32_t(p.size()), p.data(), kNames.c_str());
    }
    uint32_t BuiltCells() {
        uint32_t n = 0;
        for (const ShrCell& c : shore->cells) n += c.model != nullptr;
        return n;
    }
    grtest::TestDevice device;
    MapShore* shore = nullptr;
};

TEST_F(ShoreTest, ThePayloadGivesChainsWithTheirBoxesAndNames) {
    Chain a;
    a.flags = 1, a.lift = 4, a.opacity = 1, a.waveRate = 0;
    a.points = {{10, 20}, {-5, 40}, {30, 35}};
    a.name = 1;
    Chain b;
    b.opacity = 0;
    b.points = {{0, 0}};
    shore = Load({a, b});
    ASSERT_NE(shore, nullptr);
    ASSERT_EQ(shore->chains.count, 2u);
    const ShoreChain& c = *shore->chains[0];
    EXPECT_EQ(c.closed, 1u);
    EXPECT_EQ(c.lift, 4.0f);
    EXPECT_EQ(c.points.count, 3u);
    EXPECT_EQ(c.minX, -5.0f);
    EXPECT_EQ(c.maxX, 30.0f);
    EXPECT_EQ(c.minY, 20.0f);
    EXPECT_EQ(c.maxY, 40.0f);
    EXPECT_EQ(std::u16string(c.texName.data), u"foam.tga");
    EXPECT_EQ(std::u16string(shore->chains[1]->texName.data), u"surf.tga");
    EXPECT_EQ(shore->countX, 4);
    EXPECT_EQ(shore->countY, 3);
}

TEST_F(ShoreTest, CorruptPayloadsAreRefused) {
    Chain ok;
    ok.points = {{0, 0}, {100, 0}};
    auto with = [&](auto f) {
        Chain c = ok;
        f(c);
        return Payload({c});
    };
    struct Case {
        const char*          what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"magic", Payload({ok}, 0x53484F53u)},
        {"version", Payload({ok}, 0x53484F52u, 2)},
        {"no end record", Payload({ok}, 0x53484F52u, 3, false)},
        {"opacity below 0", with([](Chain& c) { c.opacity = -0.01f; })},
        {"opacity above 1", with([](Chain& c) { c.opacity = 1.01f; })},
        {"opacity NaN", with([](Chain& c) { c.opacity = std::nanf(""); })},
        {"no points", with([](Chain& c) { c.points.clear(); })},
        {"points past the end", with([](Chain& c) { c.countOverride = 0x7FFFFFFF; })},
        {"one point too many", with([](Chain& c) { c.countOverride = 3; })},
        {"name index", with([](Chain& c) { c.name = 2; })},
        {"cut in the header", [&] {
             std::vector<uint8_t> b = Payload({ok});
             b.resize(10);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShrLoad(kExtents, uint32_t(c.bytes.size()), c.bytes.data(), kNames.c_str()), nullptr) << c.what;
    }
    // A chain count far beyond the bytes is refused before any chain is read.
    std::vector<uint8_t> many = Payload({ok});
    many[8] = many[9] = many[10] = 0xFF;
    EXPECT_EQ(ShrLoad(kExtents, uint32_t(many.size()), many.data(), kNames.c_str()), nullptr);
    // No payload: an empty shore.
    MapShore* empty = ShrLoad(kExtents, 0, nullptr, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->chains.count, 0u);
    ShrDestroy(empty);
}

const float kCell[4] = {0, 0, 3072, 3072};

TEST(ShoreStrip, AnOpenChainOfTwoPointsIsOneQuadWithClearEnds) {
    const ShoreChain c = MakeChain({{100, 100}, {400, 100}}, false, 3, 1);
    Array<ShrVertex> v{8};
    Array<uint16_t>  idx{8};
    ASSERT_TRUE(ShrBuildStrip(c, kCell, 256, 70, &v, &idx));
    ASSERT_EQ(v.count, 4u);
    ASSERT_EQ(idx.count, 6u);
    // All four clear: both ends of an open chain fade out.
    for (const ShrVertex& x : v) EXPECT_EQ(x.colour, 0x00FFFFFFu);
    // The normal points left of the direction (+y), the strip is 60 wide.
    EXPECT_FLOAT_EQ(v[1].x, 100);
    EXPECT_FLOAT_EQ(v[1].z, 2);
    EXPECT_FLOAT_EQ(v[0].z, 1);
    EXPECT_NEAR(v[3].u, 300.0f * 7 / 6 / 256, 3e-3);  // the length is the table square root's
    EXPECT_EQ(v[0].v, 1.0f);
    EXPECT_EQ(v[1].v, 0.0f);
    EXPECT_FLOAT_EQ(v[0].y, 160);
    // A quad that is not folded keeps its outer vertices in chain order.
    EXPECT_FLOAT_EQ(v[0].x, 100);
    EXPECT_FLOAT_EQ(v[2].x, 400);
}

TEST(ShoreStrip, ClosedChainsAverageTheNormalsOverOneOrTwoSegments) {
    // A closed square-ish chain of 5 and of 8 points: the outer vertex of
    // point 1 lies along the average of the left normals of the segments
    // around it (one on each side, or two).
    struct Case {
        std::vector<Vec2> pts;
        Vec2              expected;  // the normal at point 1
    };
    const Case cases[] = {
        {{{1000, 1000}, {1100, 1000}, {1100, 1100}, {1050, 1150}, {1000, 1100}},
         {-0.70710677f, 0.70710677f}},  // segments 0 (+x) and 1 (+y)
        {{{1000, 1000}, {1100, 1000}, {1200, 1000}, {1200, 1100}, {1200, 1200}, {1100, 1200}, {1000, 1200},
          {1000, 1100}},
         {0, 1}},  // segments 7 (-y), 0, 1 (+x) and 2 (+y)
    };
    for (const Case& cs : cases) {
        const ShoreChain c = MakeChain(cs.pts, true);
        Array<ShrVertex> v{8};
        Array<uint16_t>  idx{8};
        ASSERT_TRUE(ShrBuildStrip(c, kCell, 256, 70, &v, &idx));
        ASSERT_EQ(v.count, 2 * cs.pts.size() + 2);  // one quad per segment and the end pair
        const float k = 60;
        // Outer vertices are 2j (perhaps swapped with 2j + 2 by the fold test).
        bool found = false;
        for (uint32_t j = 0; j < v.count; j += 2)
            found |= std::fabs(v[j].x - (1100 + cs.expected.x * k)) < 0.01f &&
                     std::fabs(v[j].y - (1000 + cs.expected.y * k)) < 0.01f;
        EXPECT_TRUE(found) << cs.pts.size();
    }
}

TEST(ShoreStrip, ACellBoundaryEndsTheStripAndTheNextCellStartsAnew) {
    // An open chain along y = 100 crossing x = 3072.
    const ShoreChain c = MakeChain({{2800, 100}, {3000, 100}, {3200, 100}, {3400, 100}}, false);
    Array<ShrVertex> v{8};
    Array<uint16_t>  idx{8};
    ASSERT_TRUE(ShrBuildStrip(c, kCell, 256, 70, &v, &idx));
    // Starts at 2800 and 3000, then the end pair at 3200 (outside the cell).
    ASSERT_EQ(v.count, 6u);
    EXPECT_FLOAT_EQ(v[5].x, 3200);
    EXPECT_EQ(v[5].colour, 0xFFFFFFFFu);  // not the chain's last point: opaque
    const float next[4] = {3072, 0, 6144, 3072};
    ASSERT_TRUE(ShrBuildStrip(c, next, 256, 70, &v, &idx));
    ASSERT_EQ(v.count, 4u);
    EXPECT_FLOAT_EQ(v[1].x, 3200);
    EXPECT_EQ(v[1].colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(v[3].x, 3400);
    EXPECT_EQ(v[3].colour, 0x00FFFFFFu);  // the last point of an open chain
    EXPECT_EQ(v[1].u, 0.0f);              // the texture restarts in each cell
    // A chain of one point makes nothing.
    EXPECT_FALSE(ShrBuildStrip(MakeChain({{10, 10}}, false), kCell, 256, 70, &v, &idx));
}

TEST(ShoreWave, PhasesGiveOffsetsAndAlphas) {
    struct Case {
        float   p, offset;
        uint8_t alpha;
    } cases[] = {
        {0.5f, 0.0625f, 229},     // standing waves
        {0.0f, -1.0f, 127},
        {0.25f, -0.2486990f, 127},
        {0.75f, -0.0183780f, 162},
        {0.999f, -0.2475198f, 0},  // the crest has faded out
    };
    for (const Case& c : cases) {
        float   off;
        uint8_t a;
        ShrWave(c.p, &off, &a);
        EXPECT_NEAR(off, c.offset, 1e-5) << c.p;
        EXPECT_EQ(a, c.alpha) << c.p;
    }
}

TEST_F(ShoreTest, LightingGivesTheStripColourClampedToBytes) {
    shore = ShrCreateDefault(kExtents);
    struct Case {
        float   dz, diffuseI, ambientI;
        uint8_t diffuse, ambient, expected;
    } cases[] = {
        {1, 0.5f, 0.5f, 255, 0, 127},
        {0.5f, 1, 0.25f, 204, 255, 165},
        {1, 1, 1, 255, 255, 255},    // above one: white
        {-1, 1, 0.1f, 255, 128, 0},  // sun from below, weak ambient: black
    };
    for (const Case& c : cases) {
        const uint8_t d[3] = {c.diffuse, c.diffuse, c.diffuse}, a[3] = {c.ambient, c.ambient, c.ambient};
        ShrSetLighting(shore, Vec3{0, 0, c.dz}, d, c.diffuseI, a, c.ambientI);
        EXPECT_EQ(shore->colour[0], c.expected) << c.dz << " " << c.diffuseI;
        EXPECT_EQ(shore->colour[2], c.expected);
    }
}

TEST_F(ShoreTest, TheWindowFollowsTheCameraAndKeepsTheCellsBothHold) {
    // One chain along y = 100 to 150 (chunks y = 1) over four chunks, and
    // one whose points share one x: an empty box, never built.
    Chain row;
    for (float x = -3000; x < 9216; x += 500) row.points.push_back({x, row.points.size() % 2 ? 150.0f : 100.0f});
    Chain flat;
    flat.points = {{500, 100}, {500, 900}};
    // A wider map, 16 chunks across, for the window's edges.
    const float wide[4] = {-3072, -3072, 46080, 6144};
    const std::vector<uint8_t> p = Payload({row, flat});
    shore = ShrLoad(wide, uint32_t(p.size()), p.data(), kNames.c_str());
    ASSERT_NE(shore, nullptr);
    EXPECT_EQ(shore->countX, 16);
    // The west edge: the camera's column and four after it.
    ShrUpdate(shore, Vec3{-5000, 0, 50}, 0.1f, 0);
    EXPECT_EQ(shore->wx0, 0);
    EXPECT_EQ(shore->wx1, 5);
    EXPECT_EQ(shore->wy0, 0);
    EXPECT_EQ(shore->wy1, 3);
    EXPECT_EQ(BuiltCells(), 4u);  // row y = 1 of chunks 0..3 holds the chain
    EXPECT_EQ(gAsked, 1u);        // the texture size is asked once per chain
    ASSERT_NE(ShrCellAt(shore, 1, 1), nullptr);
    EXPECT_EQ(ShrCellAt(shore, 1, 0)->model, nullptr);
    EXPECT_EQ(ShrCellAt(shore, 1, 1)->partCount, 1u);
    EXPECT_FLOAT_EQ(ShrCellAt(shore, 1, 1)->rates[0], 4.0f);
    const Handle kept = ShrCellAt(shore, 3, 1)->model;
    // Two chunks east: columns 0..7; the kept cell keeps its model.
    ShrUpdate(shore, Vec3{3072 + 100, 0, 50}, 0.1f, 0);
    EXPECT_EQ(shore->wx0, 0);
    EXPECT_EQ(shore->wx1, 7);
    EXPECT_EQ(ShrCellAt(shore, 3, 1)->model, kept);
    // Far east: no overlap, the chain ends at x 9216, nothing built.
    ShrUpdate(shore, Vec3{40000, 0, 50}, 0.1f, 0);
    EXPECT_EQ(shore->wx0, 9);
    EXPECT_EQ(shore->wx1, 16);
    EXPECT_EQ(BuiltCells(), 0u);
    EXPECT_EQ(ShrCellAt(shore, 3, 1), nullptr);
    // Back: built afresh.
    ShrUpdate(shore, Vec3{0, 0, 50}, 0.1f, 0);
    EXPECT_EQ(BuiltCells(), 4u);
}

TEST_F(ShoreTest, OnlyTheCellsTheVisibilityRowsShowAreDrawn) {
    Chain row;
    for (float x = -3000; x < 9216; x += 500) row.points.push_back({x, row.points.size() % 2 ? 150.0f : 100.0f});
    shore = Load({row});
    ASSERT_NE(shore, nullptr);
    ShrUpdate(shore, Vec3{100, 100, 50}, 0.1f, -2);
    // The camera's chunk is column 1 and row 1 from the top; the chunks of
    // row 1 sit in visibility row 12, columns 11 to 14.
    uint32_t rows[25] = {};
    Array<Handle> list{8};
    ShrDraw(shore, rows, &list);
    EXPECT_EQ(list.count, 0u);
    rows[12] = 1u << 11 | 1u << 13;
    ShrDraw(shore, rows, &list);
    ASSERT_EQ(list.count, 4u);
    EXPECT_EQ(list[0], ShrCellAt(shore, 0, 1)->model);
    EXPECT_EQ(list[1], ShrCellAt(shore, 0, 1)->clone);
    EXPECT_EQ(list[2], ShrCellAt(shore, 2, 1)->model);
    // The object's list is emptied each time; the caller's grows.
    ShrDraw(shore, rows, &list);
    EXPECT_EQ(list.count, 8u);
    EXPECT_EQ(shore->drawList.count, 4u);
}

// Two chains in one chunk: waves at 0.25 per second and standing waves.
TEST_F(ShoreTest, TheTwoWaveLayersRunHalfAPeriodApart) {
    Chain moving;
    moving.points = {{100, 100}, {400, 150}};
    Chain standing = moving;
    standing.waveRate = 0;
    shore = Load({moving, standing});
    ASSERT_NE(shore, nullptr);
    const uint8_t white[3] = {255, 255, 255}, none[3] = {0, 0, 0};
    ShrSetLighting(shore, Vec3{0, 0, 1}, white, 0.5f, none, 0);  // colour 127 grey
    ShrUpdate(shore, Vec3{100, 100, 0}, 1.0f, 5);
    ShrCell* cell = ShrCellAt(shore, 1, 1);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->partCount, 2u);
    GrModel* model = GrModelFromHandle(cell->model);
    GrModel* clone = GrModelFromHandle(cell->clone);
    // Clock 1, period 4: the model at phase 0.25, the clone at 0.75.
    struct Case {
        GrModel* m;
        uint32_t part;
        uint32_t alpha;
        float    u, offset;
    } cases[] = {
        {model, 0, 127, 0, -0.2486990f},
        {clone, 0, 162, -0.65f, -0.0183780f},
        {model, 1, 229, 0, 0.0625f},
        {clone, 1, 229, -0.65f, 0.0625f},
    };
    for (const Case& c : cases) {
        ASSERT_GT(c.m->texTransforms.count, c.part);
        const GrTransMatrix& t = c.m->texTransforms[c.part];
        EXPECT_NEAR(t.m[0][3], c.u, 1e-6) << c.part;
        EXPECT_NEAR(t.m[1][3], c.offset, 1e-5) << c.part;
        EXPECT_EQ(c.m->parts[c.part]->colour, c.alpha << 24 | 0x7F7F7Fu) << c.part;
    }
}

// The program material is tried once per shore: kept when the device takes
// it, never asked again when it does not.
TEST_F(ShoreTest, TheProgramMaterialIsTestedOnce) {
    Chain row;
    row.points = {{100, 100}, {400, 150}};
    for (const bool accepts : {true, false}) {
        grtest::answer[DDI_PREPARE_PROGRAM] = accepts ? DDI_OK : DDI_OK + 1;
        shore = Load({row});
        ASSERT_NE(shore, nullptr);
        EXPECT_EQ(shore->flags, uint32_t(SHR_TRY_PROGRAM));
        ShrUpdate(shore, Vec3{100, 100, 0}, 0.1f, 0);
        EXPECT_EQ(shore->flags, accepts ? uint32_t(SHR_PROGRAM_WORKS) : 0u) << accepts;
        ASSERT_NE(ShrCellAt(shore, 1, 1)->model, nullptr);
        ShrDestroy(shore);
        shore = nullptr;
    }
    grtest::answer[DDI_PREPARE_PROGRAM] = DDI_OK;
}

TEST_F(ShoreTest, AnUnreadableTextureIsTakenAs128Square) {
    ShrSetTextureSizeProc(NoSize);
    Chain row;
    row.points = {{100, 100}, {400, 150}};
    shore = Load({row});
    ASSERT_NE(shore, nullptr);
    ShrUpdate(shore, Vec3{100, 100, 0}, 0.1f, 0);
    EXPECT_EQ(shore->chains[0]->texWidth, 128u);
    EXPECT_EQ(shore->chains[0]->texHeight, 128u);
}

// Writes fixture chains, their cells and the strips built, for the numpy
// model of the strip (run by CTest).
TEST(ShoreStrip, CTEST_StripDump) {
    const char* path = std::getenv("VY_SHORE_DUMP");
    ASSERT_NE(path, nullptr);
    FILE* f = std::fopen(path, "w");
    ASSERT_NE(f, nullptr);
    struct Fixture {
        std::vector<Vec2> pts;
        bool  closed;
        float lift, opacity;
        uint32_t tw, th;
    } fixtures[] = {
        // A bay with a sharp inner bend, crossing from chunk (0, 0) to (1, 0).
        {{{2500, 300}, {2800, 420}, {2950, 800}, {2990, 300}, {3300, 350}, {3500, 900}, {3400, 1500}}, false,
         3, 0.8f, 256, 70},
        // An island: closed, 9 points.
        {{{1000, 1000}, {1400, 900}, {1800, 1100}, {1900, 1500}, {1700, 1900}, {1300, 2000}, {900, 1800},
          {800, 1400}, {850, 1150}},
         true, -2, 1, 128, 128},
        // A small closed rock of 5 points.
        {{{200, 200}, {260, 210}, {280, 260}, {230, 300}, {190, 250}}, true, 0.5f, 0.3f, 512, 64},
    };
    const float cells[2][4] = {{0, 0, 3072, 3072}, {3072, 0, 6144, 3072}};
    for (const Fixture& fx : fixtures) {
        const ShoreChain c = MakeChain(fx.pts, fx.closed, fx.lift, fx.opacity);
        for (const auto& r : cells) {
            Array<ShrVertex> v{8};
            Array<uint16_t>  idx{8};
            ShrBuildStrip(c, r, fx.tw, fx.th, &v, &idx);
            std::fprintf(f, "chain %d %.9g %.9g %u %u %.9g %.9g %.9g %.9g %zu", fx.closed ? 1 : 0, fx.lift,
                         fx.opacity, fx.tw, fx.th, r[0], r[1], r[2], r[3], fx.pts.size());
            for (const Vec2& p : fx.pts) std::fprintf(f, " %.9g %.9g", p.x, p.y);
            std::fprintf(f, "\nvertices %u", v.count);
            for (const ShrVertex& x : v)
                std::fprintf(f, " %.9g %.9g %.9g %u %.9g %.9g", x.x, x.y, x.z, x.colour, x.u, x.v);
            std::fprintf(f, "\nindices %u", idx.count);
            for (uint16_t i : idx) std::fprintf(f, " %u", i);
            std::fprintf(f, "\n");
        }
    }
    std::fclose(f);
}

}  // namespace
