// Cloth: stepping, resets and jumps, levels, colliders, output, and a
// hanging sheet against an independent numpy integration.
#include "Engine/Gr/GrCloth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One flat record per list: five floats per vertex, two entries of pairs per constraint, and one
// entry of rests for each such pair, so constraint k joins pairs[2k] and pairs[2k + 1] at length
// rests[k]. The sheet has n * n particles.
struct Sheet {
    std::vector<float> vertices;  // position, one texture pair
    std::vector<uint16_t> indices;
    std::vector<uint16_t> pairs;
    std::vector<float> rests;
    uint32_t n;
};

// n x n particles spaced s in the x-y plane, row 0 (the pinned one) first;
// structural and shear constraints; two triangles per cell.
Sheet MakeSheet(uint32_t n, float s) {
    Sheet sh;
    sh.n = n;
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            // Rows run down -y and z stays 0. With n = 3 and s = 10, particle 5 (x 1 step past 1,
            // y 1) lies at (20, -10, 0) with texture pair (1, 0.5). n must be at least 2, or the
            // texture pair divides by zero.
            const float v[5] = {float(x) * s, -float(y) * s, 0, float(x) / float(n - 1), float(y) / float(n - 1)};
            sh.vertices.insert(sh.vertices.end(), v, v + 5);
        }
    // Measures the rest length from the vertices, so they must all be in place before the first
    // call. The z difference is left out because the sheet is flat.
    auto add = [&](uint32_t a, uint32_t b) {
        sh.pairs.push_back(uint16_t(a));
        sh.pairs.push_back(uint16_t(b));
        const float* pa = &sh.vertices[a * 5];
        const float* pb = &sh.vertices[b * 5];
        sh.rests.push_back(std::sqrt((pb[0] - pa[0]) * (pb[0] - pa[0]) + (pb[1] - pa[1]) * (pb[1] - pa[1])));
    };
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            // The tests below skip the right neighbour in the last column and the lower one in the
            // last row. In the first cell of a 3 x 3 sheet the edges are 0-1 and 0-3, the
            // diagonals 0-4 and 1-3, and the triangles (0, 3, 1) and (1, 3, 4).
            const uint32_t i = y * n + x;
            if (x + 1 < n) add(i, i + 1);
            if (y + 1 < n) add(i, i + n);
            if (x + 1 < n && y + 1 < n) {
                add(i, i + n + 1);
                add(i + 1, i + n);
                for (uint32_t q : {i, i + n, i + 1, i + 1, i + n, i + n + 1}) sh.indices.push_back(uint16_t(q));
            }
        }
    return sh;
}

// Pinning counts from particle 0, so passing n pins exactly row 0. The caller owns the handle and
// closes it.
HGrCloth Create(const Sheet& sh, uint32_t pinned, uint32_t flags = 0) {
    HGrCloth h = GrClothCreate(1, sh.n * sh.n, sh.vertices.data(), uint32_t(sh.indices.size()), sh.indices.data(),
                               pinned, nullptr, 1, nullptr, 0, nullptr, flags);
    // The cast reads the flat list as index pairs, which is why the count passed is that of rests
    // and not of pairs.
    GrClothSetConstraints(h, 0, uint32_t(sh.rests.size()), reinterpret_cast<const uint16_t(*)[2]>(sh.pairs.data()),
                          sh.rests.data());
    return h;
}

// Shared by the tests through Bone, which Step hands to the engine. Only the collider test writes
// to it, and it must do so before it steps.
GrTransMatrix g_bones[2];
const GrTransMatrix* Bone(void*, uint32_t b) { return &g_bones[b]; }

// The default acceleration points along -z, at right angles to the sheet, so a fall shows directly
// in z. The root matrix R is passed afresh on each call, which lets a test move or scale the cloth
// between steps.
void Step(HGrCloth h, float dt, const GrTransMatrix& R, uint32_t iterations = 4, Vec3 a = {0, 0, -980},
          float k = 1.0f) {
    GrClothStep(GrClothFromHandle(h), iterations, dt, 0x41424344, &R, 1, Bone, nullptr, a, k);
}

GrTransMatrix Identity() {
    GrTransMatrix m;
    GrMatrixIdentity(&m);
    return m;
}

TEST(GrCloth, StepsThirtyTimesASecondAndInterpolatesBetween) {
    GrClothEnable(true);
    const Sheet sh = MakeSheet(4, 10);
    HGrCloth h = Create(sh, 4);
    CIGrCloth* c = GrClothFromHandle(h);
    const GrTransMatrix I = Identity();
    Step(h, 0.0f, I);  // time 0 right after creation: the reset step
    EXPECT_EQ(c->resetPending, 0u);
    EXPECT_EQ(c->GetOwnerTag(), 0x41424344u);
    // A copy, not a reference: the next call could change the vector in place and the comparison
    // would then prove nothing.
    const std::vector<Vec3> after = c->levels[0].current;
    Step(h, 0.0f, I);  // nothing more
    EXPECT_EQ(memcmp(after.data(), c->levels[0].current.data(), after.size() * sizeof(Vec3)), 0);
    // Updates of 0.01 s from a fresh cloth: steps on the 1st, 4th, 7th call.
    HandleClose(h);
    // A new cloth makes the count start at the reset step. Steps are 1/30 s apart: the updates
    // reach 0.01 s on call 1, 0.04 s on call 4 (past 0.0333) and 0.07 s on call 7 (past 0.0667).
    h = Create(sh, 4);
    c = GrClothFromHandle(h);
    std::vector<int> stepped;
    for (int call = 1; call <= 7; ++call) {
        // Particle 15 is the last corner of the 4 x 4 sheet, far from the pinned row, so each step
        // moves it and a changed position marks a step.
        const Vec3 before = c->levels[0].current[15];
        Step(h, 0.01f, I);
        if (memcmp(&before, &c->levels[0].current[15], sizeof before) != 0) stepped.push_back(call);
    }
    EXPECT_EQ(stepped, (std::vector<int>{1, 4, 7}));
    // One update of 1 s: a single step, and the countdown is left at 0.
    Step(h, 1.0f, I);
    EXPECT_EQ(c->countdown, 0.0f);
    // Between steps the output blends by 1 - 30 x countdown.
    c->countdown = 0.01f;
    // Eight floats per vertex: position at 0 to 2, normal at 3 to 5, texture pair at 6 and 7. The
    // buffers must be sized while cloth is enabled, since the vertex count is 0 when it is off.
    std::vector<float> v(c->GetVertexCount() * 8);
    std::vector<uint16_t> ix(c->GetIndexCount());
    uint32_t world = 0;
    c->OutputVertices(uint32_t(v.size() / 8), v.data(), c->GetVertexFormat(), uint32_t(ix.size()), ix.data(), &I,
                      nullptr, &world, 0);
    EXPECT_EQ(world, 1u);
    const Vec3 p = c->levels[0].previous[15], q = c->levels[0].current[15];
    // With a countdown of 0.01 the blend is 1 - 30 x 0.01 = 0.7 of the way from the previous to
    // the current position.
    EXPECT_NEAR(v[15 * 8 + 2], p.z + 0.7f * (q.z - p.z), 1e-3f);
    EXPECT_EQ(v[15 * 8 + 6], sh.vertices[15 * 5 + 3]);  // texture pair
    EXPECT_EQ(ix, sh.indices);
    // The switch off: no vertices, no steps.
    GrClothEnable(false);
    EXPECT_EQ(c->GetVertexCount(), 0u);
    const Vec3 frozen = c->levels[0].current[15];
    Step(h, 1.0f, I);
    EXPECT_EQ(memcmp(&frozen, &c->levels[0].current[15], sizeof frozen), 0);
    // The switch is global, so it goes back on before the test ends.
    GrClothEnable(true);
    HandleClose(h);
}

TEST(GrCloth, JumpsMoveTheSheetRigidlyAndScaleChangesRestLengths) {
    GrClothEnable(true);
    const Sheet sh = MakeSheet(3, 10);
    struct Case {
        float jump;
        bool rigid;
    };
    // The two jumps lie on either side of the distance at which the engine stops simulating the
    // move and carries the sheet along. Acceleration is zero, so the root's move is the only cause
    // of motion.
    for (Case cs : {Case{41, true}, Case{39, false}}) {
        SCOPED_TRACE(cs.jump);
        HGrCloth h = Create(sh, 3);
        CIGrCloth* c = GrClothFromHandle(h);
        GrTransMatrix R = Identity();
        Step(h, 0, R, 4, {0, 0, 0});
        const std::vector<Vec3> before = c->levels[0].current;
        R.m[0][3] = cs.jump;
        Step(h, 1.0f, R, 4, {0, 0, 0});
        const Vec3& p = c->levels[0].current[8];
        if (cs.rigid) {
            EXPECT_NEAR(p.x, before[8].x + 41, 0.01f);  // translated, and at rest
            // Velocity is the difference between current and previous positions. Both must have
            // been shifted alike, or the jump would turn into speed at the next step.
            EXPECT_EQ(memcmp(c->levels[0].current.data(), c->levels[0].previous.data(), 9 * sizeof(Vec3)), 0);
        } else {
            // The pinned row moves the full 39, but the free corner is only drawn after it through
            // the constraints and must trail by more than 1.
            EXPECT_LT(p.x, before[8].x + 39 - 1);  // the free corner lags: drag
        }
        HandleClose(h);
    }
    HGrCloth h = Create(sh, 3);
    CIGrCloth* c = GrClothFromHandle(h);
    GrTransMatrix R = Identity();
    Step(h, 0, R);
    // Read after the reset step at scale 1, so it is the unscaled length to compare with.
    const float r0 = c->levels[0].constraints[0].rest;
    for (int i = 0; i < 3; ++i) R.m[i][i] = 2;
    // The diagonal was written by hand, so the flag that marks the matrix as scaled has to be set
    // by hand too.
    R.flags = GR_MATRIX_SCALED;
    Step(h, 1.0f, R);
    EXPECT_NEAR(c->levels[0].constraints[0].rest, 2 * r0, 2 * r0 * 0.004f);  // the fast square root's 0.4 %
    HandleClose(h);
}

TEST(GrCloth, CollidersPushParticlesOutStrictly) {
    GrClothEnable(true);
    const Sheet sh = MakeSheet(3, 10);
    struct Case {
        uint32_t type;
        Vec3 centre, axis;
        float radius;
        Vec3 at;      // particle 8 before the pass
        Vec3 expect;  // after
    };
    // The expected 5 / 3.4 * 3 = 4.41 is short of the radius because the length is one Newton step
    // from the radius: (3 * 3 + 5 * 5) / 10 = 3.4 instead of 3. On the surface the same step gives
    // exactly 5, so nothing moves. The cylinder does the same with the distance from its axis, but
    // only ahead of its start.
    const Case cases[] = {
        {GR_COLLIDE_SPHERE, {0, 0, 0}, {0, 0, 1}, 5, {0, 0, 5}, {0, 0, 5}},        // on the surface: not moved
        {GR_COLLIDE_SPHERE, {0, 0, 0}, {0, 0, 1}, 5, {0, 0, 3}, {0, 0, 5 / (34.0f / 10 + 1e-8f) * 3}},
        {GR_COLLIDE_PLANE, {0, 0, 1}, {0, 0, 1}, 0, {2, 2, -3}, {2, 2, 1}},
        {GR_COLLIDE_CYLINDER, {0, 0, 0}, {0, 0, 1}, 5, {0, 3, -1}, {0, 3, -1}},     // behind its start
        {GR_COLLIDE_CYLINDER, {0, 0, 0}, {0, 0, 1}, 5, {0, 3, 2}, {0, 5 / (34.0f / 10 + 1e-8f) * 3, 2}},
    };
    for (const Case& cs : cases) {
        // Eight of nine particles are pinned and no constraints are set, so particle 8 is alone in
        // moving and nothing but the collider acts on it.
        HGrCloth h = GrClothCreate(1, 9, sh.vertices.data(), 0, nullptr, 8, nullptr, 1, nullptr, 0, nullptr, 0);
        GrClothAddCollider(h, cs.type, 0, cs.centre, cs.axis, cs.radius);
        CIGrCloth* c = GrClothFromHandle(h);
        const GrTransMatrix I = Identity();
        // An identity bone leaves the collider where the table puts it.
        g_bones[0] = I;
        Step(h, 0, I, 1, {0, 0, 0});
        // The first Step has used up the pending reset, so this position is what the next one
        // starts from. Writing previous as well keeps the particle at rest; otherwise the move
        // would count as velocity.
        c->levels[0].current[8] = c->levels[0].previous[8] = cs.at;
        Step(h, 1.0f, I, 1, {0, 0, 0});
        const Vec3& p = c->levels[0].current[8];
        // Within the table inverse square root that makes the axis unit.
        EXPECT_NEAR(p.x, cs.expect.x, 0.02f) << cs.type;
        EXPECT_NEAR(p.y, cs.expect.y, 0.02f) << cs.type;
        EXPECT_NEAR(p.z, cs.expect.z, 0.02f) << cs.type;
        HandleClose(h);
    }
}

TEST(GrCloth, TwoSidedLevelsAndBadRecords) {
    GrClothEnable(true);
    const Sheet sh = MakeSheet(3, 10);
    HGrCloth h = Create(sh, 3, GR_CLOTH_TWO_SIDED);
    CIGrCloth* c = GrClothFromHandle(h);
    EXPECT_EQ(c->GetVertexCount(), 18u);
    EXPECT_EQ(c->GetIndexCount(), 2 * sh.indices.size());
    // The back of triangle (0, 3, 1) starts with its last index plus the 9 front vertices: 1 + 9 =
    // 10.
    EXPECT_EQ(c->indices[0][sh.indices.size()], uint16_t(sh.indices[2] + 9));  // reversed, back copies
    const GrTransMatrix I = Identity();
    Step(h, 0, I);
    Step(h, 1, I);
    std::vector<float> v(18 * 8);
    std::vector<uint16_t> ix(c->GetIndexCount());
    uint32_t world;
    c->OutputVertices(18, v.data(), 0x105, uint32_t(ix.size()), ix.data(), &I, nullptr, &world, 0);
    for (int i = 0; i < 9; ++i) {
        // Float 5 is the normal's z, float 1 the position's y: the two sides coincide and differ
        // in facing.
        EXPECT_EQ(v[i * 8 + 5], -v[(9 + i) * 8 + 5]);  // negated normals behind
        EXPECT_EQ(v[i * 8 + 1], v[(9 + i) * 8 + 1]);
    }
    // Level 1 of the first 6 particles; back to level 0 rebuilds 6..8 at rest.
    const uint16_t idx1[3] = {0, 1, 3};
    // One row for each of the 3 particles that level 1 lacks. Particle 8 uses weights 0.5 and 0.5
    // on level 1's particles 4 and 5.
    const float w[3][3] = {{1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0}};
    const uint16_t tri[3][3] = {{3, 0, 0}, {4, 0, 0}, {4, 5, 0}};
    GrClothAddLevel(h, 6, 3, idx1, w, tri);
    GrClothSetLevel(h, 1);
    EXPECT_EQ(c->active, 1u);
    // Six particles, doubled because the cloth is two-sided.
    EXPECT_EQ(c->GetVertexCount(), 12u);
    Step(h, 1, I);
    GrClothSetLevel(h, 0);
    const auto& l1 = c->levels[1].current;
    EXPECT_FLOAT_EQ(c->levels[0].current[8].x, 0.5f * (l1[4].x + l1[5].x));
    // Equal current and previous positions mean the rebuilt particles come back without velocity.
    EXPECT_EQ(memcmp(&c->levels[0].current[6], &c->levels[0].previous[6], 3 * sizeof(Vec3)), 0);
    HandleClose(h);
    // Records that would index past the particles are refused.
    const uint16_t bad[3] = {0, 1, 9};
    // Nine particles allow indices 0 to 8, so 9 is the first bad one; the next call pins 10 of 9.
    // Both return null, so there is no handle to close.
    EXPECT_EQ(GrClothCreate(1, 9, sh.vertices.data(), 3, bad, 3, nullptr, 1, nullptr, 0, nullptr, 0), nullptr);
    EXPECT_EQ(GrClothCreate(1, 9, sh.vertices.data(), 0, nullptr, 10, nullptr, 1, nullptr, 0, nullptr, 0), nullptr);
}

TEST(GrCloth, BlendWeightsMixSimulatedAndSkinnedPositions) {
    GrClothEnable(true);
    const Sheet sh = MakeSheet(3, 10);
    const std::vector<uint32_t> bones(9, 0);
    HGrCloth h = GrClothCreate(1, 9, sh.vertices.data(), uint32_t(sh.indices.size()), sh.indices.data(), 3,
                               bones.data(), 1, nullptr, 0, nullptr, GR_CLOTH_BLEND);
    CIGrCloth* c = GrClothFromHandle(h);
    GrTransMatrix I = Identity();
    Step(h, 0, I);
    Step(h, 1, I);  // the free particles fell
    // One weight per unpinned particle, 3 to 8, so entry k belongs to particle 3 + k. Weight 1
    // gives the skinned position, 0 the simulated one.
    std::vector<float> w(6, 1.0f);
    w[5] = 0.0f;  // particle 8 stays simulated
    GrClothSetBlendWeights(h, 6, w.data());
    GrTransMatrix T = Identity();
    T.m[0][3] = 100;  // the part's transform moves the skinned positions
    std::vector<float> v(9 * 8);
    std::vector<uint16_t> ix(c->GetIndexCount());
    uint32_t world;
    c->OutputVertices(9, v.data(), 0x105, uint32_t(ix.size()), ix.data(), &T, nullptr, &world, 0);
    // Particle 4 rests at x = 10, so it comes out at 110, with z still 0 although its simulated
    // position fell.
    EXPECT_FLOAT_EQ(v[4 * 8 + 0], sh.vertices[4 * 5] + 100);  // fully skinned: rest position moved
    EXPECT_FLOAT_EQ(v[4 * 8 + 2], 0.0f);
    EXPECT_LT(v[8 * 8 + 2], -0.5f);  // simulated: it fell
    // A count other than the unpinned particles is refused.
    GrClothSetBlendWeights(h, 5, w.data());
    // The refused call must leave the earlier six weights in place.
    EXPECT_EQ(c->blendWeights.size(), 6u);
    HandleClose(h);
}

// The hanging sheet of Tools/Refs/Engine/Gr/cloth-reference (numpy, exact square roots)
// against the engine's steps (one Newton step and table reciprocals).
TEST(GrCloth, HangingSheetStaysWithinTheReferenceIntegration) {
    GrClothEnable(true);
    const uint32_t n = 8, iterations = 4, steps = 300;
    const float spacing = 10, g = 980;
    std::ostringstream cmd;
    cmd << "/usr/bin/python3 " << VY_SOURCE_DIR << "/Tools/Refs/Engine/Gr/cloth-reference " << n << " " << spacing
        << " " << iterations << " " << steps << " " << g;
    FILE* f = popen(cmd.str().c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::vector<double> refEnergy, refError;
    double e, err;
    // The script prints an energy and a constraint error per step; reading ends at the first line
    // that does not give both.
    while (fscanf(f, "%lf %lf", &e, &err) == 2) {
        refEnergy.push_back(e);
        refError.push_back(err);
    }
    // Closing waits for the script and returns its exit status, so a script that fails stops the
    // test here, before any cloth exists.
    ASSERT_EQ(pclose(f), 0);
    ASSERT_EQ(refEnergy.size(), steps);

    const Sheet sh = MakeSheet(n, spacing);
    HGrCloth h = Create(sh, n);
    CIGrCloth* c = GrClothFromHandle(h);
    const GrTransMatrix I = Identity();
    Step(h, 0, I, iterations, {0, 0, -g});  // the reset: at rest
    // Energy is compared only from step 30, one second in. The sheet starts at rest at z = 0,
    // where its energy is close to 0 and a relative difference would mean little.
    double worstEnergy = 0, worstError = 0, refWorstError = 0;
    for (uint32_t s = 1; s < steps; ++s) {
        // Exactly one step per call, which keeps s in line with the reference's index; the reset
        // above stands for entry 0.
        Step(h, 1.0f / 30, I, iterations, {0, 0, -g});
        const auto& cur = c->levels[0].current;
        const auto& prev = c->levels[0].previous;
        double energy = 0;
        for (uint32_t i = 0; i < n * n; ++i) {
            // The distance covered in one step times 30 steps a second gives the velocity; each
            // particle counts with mass 1.
            const double vx = (cur[i].x - prev[i].x) * 30, vy = (cur[i].y - prev[i].y) * 30,
                         vz = (cur[i].z - prev[i].z) * 30;
            energy += 0.5 * (vx * vx + vy * vy + vz * vz) + g * cur[i].z;
        }
        double error = 0;
        for (size_t k = 0; k < sh.rests.size(); ++k) {
            const Vec3 d = Vec3Sub(cur[sh.pairs[2 * k + 1]], cur[sh.pairs[2 * k]]);
            // Stretch relative to the rest length, taken with the exact square root so that the
            // engine's approximate one does not colour the measurement.
            error = std::max(error, std::fabs(std::sqrt(double(Vec3LengthSq(d))) - sh.rests[k]) / sh.rests[k]);
        }
        // The engine's step s matches the reference's step s (its first
        // step only lost the reset's velocity).
        if (s >= 30) worstEnergy = std::max(worstEnergy, std::fabs(energy - refEnergy[s]) / std::fabs(refEnergy[s]));
        worstError = std::max(worstError, error);
        refWorstError = std::max(refWorstError, refError[s]);
    }
    // Properties are recorded as integers, hence thousandths: a difference of 0.012 is reported as
    // 12.
    RecordProperty("energy_difference_permille", int(1000 * worstEnergy));
    RecordProperty("constraint_error_permille", int(1000 * worstError));
    RecordProperty("reference_constraint_error_permille", int(1000 * refWorstError));
    EXPECT_LT(worstEnergy, 0.05);
    // The limit follows the reference's own worst error, since a few iterations per step leave
    // some stretch there too.
    EXPECT_LT(worstError, refWorstError * 1.25);
    HandleClose(h);
}

}  // namespace
