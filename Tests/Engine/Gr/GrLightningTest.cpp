// Lightning bolts: firing, ageing, jagging, output and the random sequence.
#include "Engine/Gr/GrLightning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Engine/Gr/GrMatrix.h"

namespace {

// The output call fills these 24 bytes per vertex through a plain pointer, so the order of the
// fields matters. There is no padding, which lets the replay test compare whole buffers with
// memcmp.
struct Vtx {
    float x, y, z;
    uint32_t color;
    float u, v;
};

struct Drawn {
    std::vector<Vtx> v;
    std::vector<uint16_t> i;
};

// Sizes both buffers from the object's own counts, then has it fill them exactly. The transforms
// are identity, and world starts at 7 so that the 0 expected afterwards proves the call wrote it.
Drawn Output(CIGrLightning* l, uint32_t materialFlags = 0) {
    Drawn d;
    d.v.resize(l->GetVertexCount());
    d.i.resize(l->GetIndexCount());
    GrTransMatrix T, V;
    GrMatrixIdentity(&T);
    GrMatrixIdentity(&V);
    uint32_t world = 7;
    l->OutputVertices(uint32_t(d.v.size()), d.v.data(), 0x109, uint32_t(d.i.size()), d.i.data(), &T, &V, &world,
                      materialFlags);
    EXPECT_EQ(world, 0u);
    for (uint16_t i : d.i) EXPECT_LT(i, d.v.size());
    return d;
}

class GrLightning : public ::testing::Test {
protected:
    // Passes life as both lifetime arguments, so bolts last just that long. The handle is kept in
    // h_ for TearDown; a test that closes it itself must clear h_, or it would be closed twice.
    HGrLightning Make(uint32_t n, float jag = 0.0f, float life = 10.0f) {
        h_ = GrLightningCreate(0, life, life, 0.0f, n, 0.0f, 1.0f, 0.25f, jag, 0);
        return h_;
    }
    void TearDown() override {
        if (h_) HandleClose(h_);
    }
    HGrLightning h_ = nullptr;
};

TEST_F(GrLightning, EmittersFireWhenTheirTimerPassesThePeriod) {
    struct Case {
        float timer, dt;
        size_t bolts;
        float timerAfter;
    };
    // With a period of 0.5, 0.25 + 0.375 = 0.625 fires once and leaves 0.125. The 3 s step is held
    // to 1 s: 1.25 fires twice and leaves 0.25.
    const Case cases[] = {
        {0.25f, 0.25f, 0, 0.5f},    // 0.5 is not greater than the period
        {0.25f, 0.375f, 1, 0.125f},
        {0.25f, 3.0f, 2, 0.25f},    // counts as 1 s
    };
    for (const Case& c : cases) {
        HGrLightning h = Make(2);
        GrLightningAddSource(h, GR_END_BALL, 0, 0, {10, 0, 0});
        GrLightningAddEmitter(h, GR_END_BALL, 0.5f, 0, 0, {0, 0, 0}, 1);
        CIGrLightning* l = GrLightningFromHandle(h);
        // Set by hand after the emitter is added, so the sums in the table start from a known
        // value.
        l->emitters[0].timer = c.timer;
        EXPECT_EQ(GrLightningUpdate(h, 1, c.dt, 1), c.bolts > 0);
        EXPECT_EQ(l->bolts.size(), c.bolts);
        EXPECT_FLOAT_EQ(l->emitters[0].timer, c.timerAfter);
        HandleClose(h);
        h_ = nullptr;
    }
}

TEST_F(GrLightning, NoCommonSourceFiresNothingAndTheBoundsOutliveTheBolts) {
    HGrLightning h = Make(2, 0.0f, 0.5f);
    GrLightningAddSource(h, GR_END_BALL, 0, 0, {10, 0, 0});
    GrLightningAddSource(h, GR_END_BALL, 0, 0, {0, 10, 0});
    GrLightningAddEmitter(h, GR_END_BALL, 0.1f, 0, 0, {0, 0, 0}, 2);
    CIGrLightning* l = GrLightningFromHandle(h);
    l->emitters[0].timer = 0;
    GrLightningUpdate(h, 1, 0.15f, 1);  // only source 0 is active, the emitter hits only 1
    EXPECT_TRUE(l->bolts.empty());
    // The period passed earlier was spent although nothing was hit: 0.15 left 0.05, and 0.05 + 0.1
    // passes 0.1 once, hence one bolt.
    GrLightningUpdate(h, 1, 0.1f, 3);
    ASSERT_EQ(l->bolts.size(), 1u);
    EXPECT_EQ(l->bolts[0].source, 1u);
    GrLightningUpdate(h, 0, 0.01f, 0);  // the box of the living bolt
    // A copy, so the later check compares with the box as it was while the bolt lived.
    const GrBounds b = l->bounds;
    EXPECT_FLOAT_EQ(b.centre.y, 5.0f);
    EXPECT_FALSE(GrLightningUpdate(h, 0, 0.6f, 0));  // past its lifetime
    EXPECT_TRUE(l->bolts.empty());
    EXPECT_EQ(l->bounds.centre.y, b.centre.y);
    EXPECT_EQ(l->freeOffsets.size(), 1u);
    // Two sources exist already and 38 more are asked for. Only 32 fit, one for each bit of
    // sourceBits.
    for (int i = 2; i < 40; ++i) GrLightningAddSource(h, GR_END_BALL, 0, 0, {0, 0, 0});
    EXPECT_EQ(l->sources.size(), 32u);  // the 33rd and later are refused
    EXPECT_EQ(l->sourceBits, 0xFFFFFFFFu);
}

TEST_F(GrLightning, OneInteriorPointMakesTwoTrianglesAndNoneIsDrawnAsOne) {
    // No interior points would index before the bolt's first vertex; such a
    // bolt is drawn with one.
    for (uint32_t n : {1u, 0u}) {
        SCOPED_TRACE(n);
        HGrLightning h = Make(n);
        GrLightningAddSource(h, GR_END_BALL, 0, 0, {5, 0, 10});  // vertical: no jag directions
        GrLightningAddEmitter(h, GR_END_BALL, 0.1f, 0, 0, {5, 0, 0}, 1);
        CIGrLightning* l = GrLightningFromHandle(h);
        // 0.05 + 0.1 passes the period of 0.1 once, so there is exactly one bolt to draw.
        l->emitters[0].timer = 0.05f;
        GrLightningUpdate(h, 1, 0.1f, 1);
        ASSERT_EQ(l->bolts.size(), 1u);
        Drawn d = Output(l);
        ASSERT_EQ(d.v.size(), 4u);
        // Vertex 0 is the start, 1 and 2 are the interior pair and 3 is the end, so the two
        // triangles share the edge from 1 to 2.
        EXPECT_EQ(d.i, (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
        // The interior pair lies on the bolt, across it as seen from the eye.
        EXPECT_FLOAT_EQ(d.v[1].z, 5.0f);
        EXPECT_FLOAT_EQ(d.v[1].x, 5.0f);
        EXPECT_FLOAT_EQ(d.v[2].x, 5.0f);
        EXPECT_NEAR(d.v[1].y - d.v[2].y, 0.5f, 0.005f);
        EXPECT_FLOAT_EQ(d.v[0].v, 0.5f);
        EXPECT_FLOAT_EQ(d.v[3].z, 10.0f);
        HandleClose(h);
        h_ = nullptr;
    }
}

TEST_F(GrLightning, RibbonFacesTheEyeAndColoursHalveUnderTheFlag) {
    HGrLightning h = Make(3, 0.1f);
    GrLightningAddSource(h, GR_END_BALL, 0, 0, {20, 0, 5});
    GrLightningAddEmitter(h, GR_END_BALL, 0.1f, 0, 0, {0, 0, 5}, 1);
    const float times[2] = {0, 10};
    const uint32_t colors[2] = {0xFF8040FFu, 0x00000000u};
    GrLightningSetColorKeys(h, 2, times, colors);
    CIGrLightning* l = GrLightningFromHandle(h);
    EXPECT_EQ(l->colors.size(), 16u);  // 601 entries held to 16
    l->emitters[0].timer = 0.05f;
    GrLightningUpdate(h, 1, 0.1f, 1);
    Drawn d = Output(l);
    ASSERT_EQ(d.v.size(), 8u);
    ASSERT_EQ(d.i.size(), 18u);
    // Three interior points give 2 + 2 * 3 = 8 vertices and six triangles. Pair k sits at 1 + 2k
    // and 2 + 2k, between the single end vertices 0 and 7.
    for (int k = 0; k < 3; ++k) {
        const Vtx& a = d.v[1 + 2 * k];
        const Vtx& b = d.v[2 + 2 * k];
        // The pair straddles the jagged point along the side vector, which is
        // perpendicular to the bolt (x) and to the view from the eye.
        EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y, a.z - b.z), 0.5f, 0.005f);
        EXPECT_NEAR(a.x, b.x, 1e-4f);
    }
    EXPECT_EQ(d.v[0].color, 0xFF8040FFu);
    Drawn half = Output(l, 0x2000);
    // Each byte is halved and rounded down, alpha included: FF becomes 7F, 80 becomes 40 and 40
    // becomes 20.
    EXPECT_EQ(half.v[0].color, 0x7F40207Fu);
}

TEST_F(GrLightning, ManyBoltsStayWithinTheReachOfSixteenBitIndices) {
    HGrLightning h = Make(100);
    GrLightningAddSource(h, GR_END_BALL, 0, 1, {50, 0, 0});
    GrLightningAddEmitter(h, GR_END_BALL, 0.01f, 0, 1, {0, 0, 0}, 1);
    CIGrLightning* l = GrLightningFromHandle(h);
    // Each step adds about a hundred bolts, and none dies because they live 10 s.
    for (int i = 0; i < 5; ++i) GrLightningUpdate(h, 1, 1.0f, 1);
    ASSERT_GT(l->bolts.size() * 202, 65536u);
    // A bolt of 100 interior points takes 202 vertices, so 324 whole bolts (65448 vertices) are
    // drawn and the rest are left out.
    EXPECT_EQ(l->DrawnBolts(), 65536u / 202);
    EXPECT_LE(l->GetVertexCount(), 65536u);
    Drawn d = Output(l);  // every index within the vertices written
    EXPECT_EQ(d.i.back(), d.v.size() - 1);
}

TEST_F(GrLightning, SeededSessionsReplayTheSameBolts) {
    // Reseeds before creating anything, so both runs draw the same random sequence. The 40 frames
    // cover 1.33 s, longer than the longest lifetime of 0.6 s, so dying bolts are part of what is
    // replayed.
    auto run = [&] {
        GrRandSeed(2026);
        HGrLightning h = GrLightningCreate(0, 0.2f, 0.6f, 8.0f, 5, 2.0f, 3.0f, 0.2f, 0.3f, 1);
        GrLightningAddSource(h, GR_END_RING, 1, 2, {10, 0, 0});
        GrLightningAddSource(h, GR_END_HEMISPHERE, 0, 1, {0, 10, 0});
        GrLightningAddEmitter(h, GR_END_BALL, 0.05f, 0, 0.5f, {0, 0, 0}, 3);
        std::vector<Vtx> all;
        for (int f = 0; f < 40; ++f) {
            GrLightningUpdate(h, 1, 1.0f / 30, 3);
            Drawn d = Output(GrLightningFromHandle(h));
            all.insert(all.end(), d.v.begin(), d.v.end());
        }
        HandleClose(h);
        return all;
    };
    std::vector<Vtx> a = run(), b = run();
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    // Compares bits, not values, so even a difference in the last place of one float fails.
    EXPECT_EQ(memcmp(a.data(), b.data(), a.size() * sizeof(Vtx)), 0);
}

}  // namespace
