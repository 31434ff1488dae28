// Streak strips: recording, fading, catching up, output and the index reach.
#include "Engine/Gr/GrStreak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Engine/Gr/GrMatrix.h"

namespace {

struct Vtx {
    float x, y, z;
    uint32_t color;
    float u, v;
};

class GrStreak : public ::testing::Test {
protected:
    void SetUp() override { h_ = GrStreakCreate(0); }
    void TearDown() override { HandleClose(h_); }
    CIGrStreak* S() { return GrStreakFromHandle(h_); }
    void Update(uint32_t strip, float dt, Vec3 a, Vec3 b = {0, 0, 1}) {
        GrStreakUpdateStrip(h_, strip, dt, a, {0, 0, 0}, b, {0, 0, 0});
    }
    void Output(std::vector<Vtx>* v, std::vector<uint16_t>* i, uint32_t materialFlags = 0) {
        v->resize(S()->GetVertexCount());
        i->resize(S()->GetIndexCount());
        uint32_t world = 5;
        S()->OutputVertices(uint32_t(v->size()), v->data(), 0x109, uint32_t(i->size()), i->data(), nullptr, nullptr,
                            &world, materialFlags);
        EXPECT_EQ(world, 0u);
    }
    HGrStreak h_;
};

TEST_F(GrStreak, RecordsFallOnTheCurveAtTheirShareOfTheStep) {
    ASSERT_EQ(GrStreakAddStrip(h_, 0, 1.0f, 0.25f, 1.0f), 0);
    Update(0, 0.0f, {0, 0, 0});        // history at the origin, one record
    Update(0, 0.625f, {10, 0, 0});     // two points at s = 0.4 and 0.8
    const GrStreakStrip& s = S()->strips[0];
    ASSERT_EQ(s.count, 4u);
    EXPECT_FLOAT_EQ(s.At(0).fade, 0.375f);  // the first update's point, aged
    auto w0 = [](float t) { return 0.5f * t + 0.75f * t * t - 0.25f * t * t * t; };
    const float fades[2] = {0.625f, 0.875f}, stamps[2] = {0.25f, 0.5f}, shares[2] = {0.4f, 0.8f};
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(s.At(1 + k).fade, fades[k], 1e-6f);
        EXPECT_FLOAT_EQ(s.At(1 + k).time, stamps[k]);
        EXPECT_NEAR(s.At(1 + k).a.x, 10.0f * w0(shares[k]), 1e-5f);
    }
    EXPECT_FLOAT_EQ(s.At(3).time, 0.625f);  // the live point
    EXPECT_FLOAT_EQ(s.At(3).a.x, 10.0f);
    EXPECT_FLOAT_EQ(s.accumulator, 0.125f);
    EXPECT_EQ(S()->recordTotal, 4u);
}

TEST_F(GrStreak, ALongStepSkipsWholeIntervalsBeyondTheLifetime) {
    GrStreakAddStrip(h_, 0, 1.0f, 0.25f, 1.0f);
    Update(0, 3.0f, {1, 2, 3});
    const GrStreakStrip& s = S()->strips[0];
    // 8 intervals skipped, four points recorded, the last exactly at A.
    ASSERT_EQ(s.count, 5u);
    const float fades[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(s.At(k).fade, fades[k]);
    EXPECT_FLOAT_EQ(s.At(3).a.y, 2.0f);
    EXPECT_FLOAT_EQ(s.runningTime, 1.0f);
    EXPECT_FLOAT_EQ(s.accumulator, 0.0f);
    EXPECT_EQ(s.ring.size(), 7u);
    GrStreakAddStrip(h_, 0, 1.0f, 0.1f, 1.0f);
    EXPECT_EQ(S()->strips[1].ring.size(), 13u);
}

TEST_F(GrStreak, QuadsBetweenRecordsAndStripsFollowEachOther) {
    GrStreakAddStrip(h_, 0, 1.0f, 0.25f, 1.0f);
    GrStreakAddStrip(h_, GR_STREAK_CONSTANT_ALPHA, 1.0f, 0.25f, 1.0f);
    GrStreakSetStripColor(h_, 0, 0x80112233u);
    GrStreakSetStripColor(h_, 1, 0x10445566u);
    Update(0, 0.1f, {0, 0, 0});  // first update below the interval: one record
    Update(0, 0.1f, {1, 0, 0});  // kept, plus the live point: one quad
    Update(0, 0.35f, {2, 0, 0}); // one more point: three records
    Update(1, 0.1f, {5, 0, 0});  // one record: no quad
    ASSERT_EQ(S()->strips[0].count, 4u);
    std::vector<Vtx> v;
    std::vector<uint16_t> i;
    Output(&v, &i);
    ASSERT_EQ(v.size(), 10u);
    EXPECT_EQ(i, (std::vector<uint16_t>{0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3, 4, 6, 7, 4, 7, 5}));
    EXPECT_EQ(v[8].x, 5.0f);  // the next strip's vertices start after 2n
    EXPECT_EQ(v[6].color, 0x80112233u);  // live point: fade 1
    EXPECT_EQ(v[6].u, 1.0f);
    EXPECT_EQ(v[8].color, 0xFF445566u);  // constant alpha
    EXPECT_EQ(v[7].v, 1.0f);
    // A record half a lifetime old has u = 0.5 (texture rate 1).
    const GrStreakStrip& s = S()->strips[0];
    for (uint32_t k = 0; k < s.count; ++k) {
        const float age = s.runningTime + s.accumulator - s.At(k).time;
        EXPECT_NEAR(v[2 * k].u, 1.0f - age, 1e-6f);
        EXPECT_EQ(v[2 * k].color >> 24, uint32_t(128 * s.At(k).fade));
    }
    Output(&v, &i, 0x2000);
    EXPECT_EQ(v[6].color, 0x40081119u);
}

TEST_F(GrStreak, StandingStillByDistanceRemovesOnlyFullyFadedRecords) {
    GrStreakAddStrip(h_, GR_STREAK_BY_DISTANCE, 1.0f, 0.25f, 1.0f);
    Update(0, 0.0f, {0, 0, 0});
    Update(0, 0.0f, {1, 0, 0});  // 1 unit: four intervals, fades 0.25 .. 1
    const uint32_t before = S()->strips[0].count;
    Update(0, 5.0f, {1, 0, 0});  // no progress: nothing fades
    EXPECT_EQ(S()->strips[0].count, before);
    EXPECT_FLOAT_EQ(S()->strips[0].At(1).fade, 0.25f);
}

// A strip long enough to pass 65,536 vertices draws its newest records only,
// so that the 16-bit indices never wrap.
TEST_F(GrStreak, VertexCountNeverPassesTheReachOfSixteenBitIndices) {
    GrStreakAddStrip(h_, 0, 40.0f, 0.001f, 1.0f);
    GrStreakAddStrip(h_, 0, 10.0f, 1.0f, 1.0f);
    Update(0, 0.0f, {0, 0, 0});
    Update(0, 40.0f, {1, 0, 0});  // some 40,000 points in one step
    Update(1, 1.0f, {0, 0, 0});
    ASSERT_GT(2 * S()->recordTotal, 65536u);
    EXPECT_EQ(S()->GetVertexCount(), 65536u);
    EXPECT_EQ(S()->DrawnRecords(1), 0u);
    std::vector<Vtx> v;
    std::vector<uint16_t> i;
    Output(&v, &i);
    EXPECT_EQ(i.size(), 6u * (32768 - 1));
    EXPECT_EQ(*std::max_element(i.begin(), i.end()), 65535u);
    EXPECT_FLOAT_EQ(v[v.size() - 2].x, 1.0f);  // the newest record is drawn
}

TEST_F(GrStreak, BoundsSkipStripsNeverUpdated) {
    GrStreakUpdateBounds(h_);
    EXPECT_EQ(S()->bounds.radius, 0.0f);  // no strips: cleared
    GrStreakAddStrip(h_, 0, 1.0f, 0.25f, 1.0f);
    GrStreakAddStrip(h_, 0, 1.0f, 0.25f, 1.0f);
    Update(1, 0.1f, {4, 0, 0}, {6, 0, 0});
    GrStreakUpdateBounds(h_);
    EXPECT_FLOAT_EQ(S()->bounds.centre.x, 5.0f);
    EXPECT_DEATH(GrStreakAddStrip(h_, 0, 1.0f, 0.0f, 1.0f), "streak strip");
}

}  // namespace
