// Particle clouds: emission along the path, ageing, planes, key tables,
// output, and replay of a seeded session.
#include "Engine/Gr/GrCloud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Engine/Gr/GrView.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

namespace {

// OutputVertices fills this as raw memory, so the field order and sizes must match the vertex
// format that Output passes. Six 4-byte fields make 24 bytes with no padding, which the memcmp in
// the replay test relies on.
struct Vtx {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// Holds one cloud at a time in h_. TearDown closes whatever handle is left, so a test that closes
// the cloud itself must either null h_ or call Make again before it ends. The transform stacks are
// shared state and are reset on both sides of each test.
class GrCloud : public ::testing::Test {
protected:
    void SetUp() override { GrTransResetAll(); }
    void TearDown() override {
        if (h_) HandleClose(h_);
        GrTransResetAll();
    }
    // The same life is passed for both lifetime arguments, so a test can predict when particles
    // die. h_ is overwritten without being closed: close the previous cloud first.
    HGrCloud Make(float life = 1.0f, uint32_t flags = 0, Vec3 gravity = {0, 0, 0}) {
        h_ = GrCloudCreate(0, {0, 0, 0}, 1.0f, gravity, 0.0f, life, life, 0.0f, nullptr, flags);
        return h_;
    }
    CIGrCloud* C() { return GrCloudFromHandle(h_); }
    // The emitter takes its placement from the model stack, not from an argument, so the stack has
    // to be reset and translated before the last call. Without the identity, successive moves
    // would add up.
    void MoveEmitter(uint32_t e, Vec3 to) {
        GrTransIdentity(GR_STACK_MODEL);
        GrTransTranslate(GR_STACK_MODEL, to);
        GrCloudSetEmitterTransform(h_, e);
    }
    // Passes one on/off word for one emitter; a cloud with two emitters needs its own
    // GrCloudUpdate call, as in the replay test.
    bool Update(float dt, uint32_t on = 1) { return GrCloudUpdate(h_, {0, 0, 0}, dt, 1, &on); }
    // The counts are read first because the buffers must already have their final size when
    // OutputVertices writes to them. world starts at 0, so the check proves that the call set it.
    void Output(std::vector<Vtx>* v, std::vector<uint16_t>* i, uint32_t materialFlags = 0) {
        v->resize(C()->GetVertexCount());
        i->resize(C()->GetIndexCount());
        GrTransMatrix T, V;
        GrMatrixIdentity(&T);
        GrMatrixIdentity(&V);
        uint32_t world = 0;
        C()->OutputVertices(uint32_t(v->size()), v->data(), 0x109, uint32_t(i->size()), i->data(), &T, &V, &world,
                            materialFlags);
        EXPECT_EQ(world, 1u);
    }
    HGrCloud h_ = nullptr;
};

TEST_F(GrCloud, EmitsOnItsIntervalAlongTheTravelledPath) {
    Make(10.0f);
    ASSERT_EQ(GrCloudAddEmitter(h_, GR_EMIT_LINE, 0.25f, 0, 0, {0, 0, 0}, 0, 0, 0, 0, 0, 0, 1, 1), 0);
    MoveEmitter(0, {0, 0, 0});
    // With an interval of 0.25 s and updates of 0.125 s, the first update has 0.375 s to spend:
    // one particle, 0.125 left. The second reaches 0.25 and emits again, leaving 0; from there
    // every other update emits. These fractions are exact in binary, so the counts don't hinge on
    // rounding.
    const size_t expected[6] = {1, 2, 2, 3, 3, 4};  // the accumulator starts full
    for (int u = 0; u < 6; ++u) {
        MoveEmitter(0, {float(u + 1), 0, 0});  // one unit per update
        Update(0.125f);
        EXPECT_EQ(C()->particles.size(), expected[u]) << u;
    }
    // Two particles in one update of 0.5 s from x 6 to x 8 lie on the Hermite
    // path at s = 0.5 and s = 1. Its start tangent is the velocity of the last
    // emission (x 4 to 6 over that update's 0.125 s: 16) times 0.5 s, its end
    // tangent (8 - 6) / 0.5 x 0.5: H(0.5) = 3 + 1 + 4 - 0.25.
    MoveEmitter(0, {8, 0, 0});
    Update(0.5f);
    ASSERT_EQ(C()->particles.size(), 6u);
    // A straight path would put this particle at x 7, so the value also proves that the start
    // tangent was carried over from the earlier emission.
    EXPECT_NEAR(C()->particles[4].position.x, 7.75f, 1e-4f);
    EXPECT_FLOAT_EQ(C()->particles[5].position.x, 8.0f);
}

TEST_F(GrCloud, ALongPauseMakesOnlyParticlesStillAlive) {
    Make(1.0f);
    GrCloudAddEmitter(h_, GR_EMIT_BALL, 0.1f, 0, 1, {0, 0, 0}, 0, 0, 0, 0, 0, 0, 1, 2);
    MoveEmitter(0, {0, 0, 0});
    // 300 intervals pass, but a particle lives 1 s, so only the last 1 / 0.1 = 10 or so can still
    // be alive. The bounds allow one either way for rounding at the ends.
    Update(30.0f);
    EXPECT_LE(C()->particles.size(), 11u);
    EXPECT_GE(C()->particles.size(), 9u);
    float oldest = 0;
    for (const auto& p : C()->particles) oldest = std::max(oldest, p.age);
    EXPECT_LE(oldest, 1.0f);
    const float left = GrCloudStop(h_);
    // GrCloudStop returns the time until the last particle dies, which is the lifetime less the
    // youngest age. The search starts at 10, above any age possible here.
    EXPECT_NEAR(left, 1.0f - [&] {
        float y = 10;
        for (const auto& p : C()->particles) y = std::min(y, p.age);
        return y;
    }(), 1e-6f);
    EXPECT_TRUE(C()->emitters.empty());
    // Update returns true while particles remain. The youngest is about one interval old at most,
    // so it survives 0.5 s more, but not the further 0.6 s.
    EXPECT_TRUE(Update(0.5f));
    EXPECT_FALSE(Update(0.6f));  // all aged out
    EXPECT_GT(C()->bounds.radius, 0.0f);  // the box starts at the first particle before its move
    EXPECT_FALSE(Update(0.1f));
    EXPECT_EQ(C()->bounds.radius, 0.0f);  // no particles: cleared
}

TEST_F(GrCloud, PlanesBounceStopAndKill) {
    struct Case {
        uint32_t type;
        bool alive;
        float z, vz;
    };
    const Case cases[] = {
        {GR_PLANE_BOUNCE, true, 1.0f, 10.0f},  // mirrored, same speed
        {GR_PLANE_STOP, true, 0.0f, 0.0f},     // stays at the crossing
        {GR_PLANE_KILL, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Make(10.0f);
        // The plane z = 0 with its normal up. A particle starting at z 1 with velocity -10 would
        // reach 1 - 10 x 0.2 = -1 in the long update below, so it must cross.
        const float plane[1][4] = {{0, 0, 1, 0}};
        const float coefficient = 0;
        GrCloudSetPlanes(h_, 1, plane, &c.type, &coefficient);
        GrCloudAddEmitter(h_, GR_EMIT_LINE, 1.0f, 0, 0, {0, 0, -10}, 0, 0, 0, 0, 0, 0, 1, 1);
        MoveEmitter(0, {0, 0, 1});
        // The accumulator starts full, so even this tiny step emits. It moves the particle by 1e-5
        // at most, well inside the 1e-4 tolerance used below.
        Update(1e-6f);  // emits at z 1, moving down
        ASSERT_EQ(C()->particles.size(), 1u);
        // The emitter is off here; a new particle would otherwise spoil the count.
        Update(0.2f, 0);
        ASSERT_EQ(C()->particles.size(), c.alive ? 1u : 0u);
        if (c.alive) {
            EXPECT_NEAR(C()->particles[0].position.z, c.z, 1e-4f);
            EXPECT_NEAR(C()->particles[0].velocity.z, c.vz, 1e-4f);
        }
        HandleClose(h_);
        h_ = nullptr;
    }
}

TEST_F(GrCloud, KeyTablesColourAndSizeParticlesByAge) {
    Make(2.0f);
    const float t1[1] = {0};
    const uint32_t c1[1] = {0xFF00FF00u};
    GrCloudSetColorKeys(h_, 1, t1, c1);
    // A single key is constant over the whole life, so one entry at rate 0 is enough until another
    // table needs more.
    EXPECT_EQ(C()->colors.size(), 1u);
    EXPECT_EQ(C()->tableRate, 0.0f);
    const float ts[2] = {0, 2};
    const float sz[2] = {1, 3};
    // Both tables share one rate and length, so setting size keys also stretches the one-entry
    // colour table to 121 equal entries.
    GrCloudSetSizeKeys(h_, 2, ts, sz);
    ASSERT_EQ(C()->sizes.size(), 121u);  // floor(60 x 2) + 1
    EXPECT_EQ(C()->colors, std::vector<uint32_t>(121, 0xFF00FF00u));
    // Entry 60 stands for 60 / 60 = 1 s, halfway between sizes 1 and 3.
    EXPECT_FLOAT_EQ(C()->sizes[60], 2.0f);
    EXPECT_FLOAT_EQ(C()->particleSize, 3.0f);
    const uint32_t c2[2] = {0xFF000000u, 0x00FFFFFFu};
    GrCloudSetColorKeys(h_, 2, ts, c2);
    // Alpha falls from 255 to 0 while the other bytes rise from 0 to 255, so all four meet at
    // 127.5. Rounding up would give 0x80.
    EXPECT_EQ(C()->colors[60], 0x7F7F7F7Fu);  // halfway, each byte truncated
}

TEST_F(GrCloud, OutputQuadsTrianglesSortingAndHalving) {
    Make(10.0f, GR_CLOUD_QUADS);
    GrCloudAddEmitter(h_, GR_EMIT_LINE, 0.5f, 0, 0, {0, 0, 0}, 0, 0, 0, 0, 0, 0, 1, 1);
    MoveEmitter(0, {0, 0, 1});
    Update(1e-6f);
    MoveEmitter(0, {0, 0, 5});
    Update(0.5f);
    ASSERT_EQ(C()->particles.size(), 2u);
    std::vector<Vtx> v;
    std::vector<uint16_t> i;
    Output(&v, &i);
    ASSERT_EQ(v.size(), 8u);
    // Six indices per quad, the second group being the first plus 4.
    EXPECT_EQ(i, (std::vector<uint16_t>{0, 1, 3, 3, 1, 2, 4, 5, 7, 7, 5, 6}));
    EXPECT_FLOAT_EQ(v[0].x, -0.5f);  // camera-facing corner (-1/2, 1/2) of a unit quad
    EXPECT_FLOAT_EQ(v[0].y, 0.5f);
    EXPECT_EQ(v[2].u, 1.0f);
    EXPECT_EQ(v[0].color, 0xFFFFFFFFu);
    // Sorting reorders the cloud's own particle list, not just the output, so the old front
    // particle has to be noted before the second Output.
    const float firstZ = C()->particles[0].position.z;
    Output(&v, &i, 0x40000 | 0x2000);  // sorted back to front, colours halved
    EXPECT_EQ(v[0].color, 0x7F7F7F7Fu);
    EXPECT_GE(C()->particles[0].position.z, C()->particles[1].position.z);
    EXPECT_NE(firstZ, C()->particles[0].position.z);
    HandleClose(h_);
    // Without the quad flag a particle is one unindexed triangle that reaches past the unit quad.
    // Texture coordinates keep the quad's scale: at y 1.5, v is 0.5 - 1.5 = -1.
    Make(10.0f, 0);
    GrCloudAddEmitter(h_, GR_EMIT_LINE, 0.5f, 0, 0, {0, 0, 0}, 0, 0, 0, 0, 0, 0, 1, 1);
    MoveEmitter(0, {0, 0, 0});
    Update(1e-6f);
    Output(&v, &i);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_TRUE(i.empty());
    EXPECT_FLOAT_EQ(v[0].y, 1.5f);
    EXPECT_FLOAT_EQ(v[0].v, -1.0f);
    EXPECT_FLOAT_EQ(v[2].u, -0.5f);
}

TEST_F(GrCloud, RefusesBadDescriptionsWithALoggedError) {
    EXPECT_EQ(GrCloudCreate(0, {0, 0, 0}, 1, {0, 0, 0}, 0, 0.0f, 1.0f, 0, nullptr, 0), nullptr);
    // Differs from what Make passes only by the 0.5 before the null pointer, so that combination
    // alone is refused.
    EXPECT_EQ(GrCloudCreate(0, {0, 0, 0}, 1, {0, 0, 0}, 0, 1.0f, 1.0f, 0.5f, nullptr, 0), nullptr);
    Make();
    // A good call returns the emitter's index, 0 for the first; refusal is -1. The three calls try
    // a zero interval, a zero next-to-last number and an unknown shape.
    EXPECT_EQ(GrCloudAddEmitter(h_, GR_EMIT_BALL, 0.0f, 0, 0, {0, 0, 0}, 0, 0, 0, 0, 0, 0, 1, 1), -1);
    EXPECT_EQ(GrCloudAddEmitter(h_, GR_EMIT_BALL, 0.1f, 0, 0, {0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 1), -1);
    EXPECT_EQ(GrCloudAddEmitter(h_, 9, 0.1f, 0, 0, {0, 0, 0}, 0, 0, 0, 0, 0, 0, 1, 1), -1);
}

TEST_F(GrCloud, SeededSessionsReplayTheSameParticles) {
    auto run = [&] {
        // Seeding comes before the cloud is made, so that every random draw of a run starts from
        // the same state.
        GrRandSeed(77);
        Make(1.5f, GR_CLOUD_FLAT, {0, 0, -9.8f});
        GrCloudAddEmitter(h_, GR_EMIT_DISC, 0.02f, 0.5f, 2, {0, 0, 3}, 0, 1, 0.5f, 1, 0, 1, 1, 3);
        GrCloudAddEmitter(h_, GR_EMIT_RECTANGLE, 0.05f, 1, 2, {1, 0, 0}, 0, 0, 0, 0, 2, 1, 1, 1);
        std::vector<Vtx> all, v;
        std::vector<uint16_t> i;
        // 60 frames of 1/30 s cover 2 s, longer than the 1.5 s lifetime, so the replay includes
        // particles dying as well as being born.
        for (int f = 0; f < 60; ++f) {
            MoveEmitter(0, {std::cos(f * 0.1f), std::sin(f * 0.1f), 0});
            MoveEmitter(1, {0, float(f) * 0.1f, 0});
            const uint32_t on[2] = {1, 1};
            GrCloudUpdate(h_, {0, 0, 0}, 1.0f / 30, 2, on);
            Output(&v, &i);
            all.insert(all.end(), v.begin(), v.end());
        }
        HandleClose(h_);
        h_ = nullptr;
        return all;
    };
    std::vector<Vtx> a = run(), b = run();
    ASSERT_GT(a.size(), 100u);
    ASSERT_EQ(a.size(), b.size());
    // Compares bits, not values within a tolerance: the slightest difference in the arithmetic or
    // in the order of random draws fails.
    EXPECT_EQ(memcmp(a.data(), b.data(), a.size() * sizeof(Vtx)), 0);
}

}  // namespace
