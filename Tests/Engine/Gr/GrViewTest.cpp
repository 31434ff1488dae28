/*
 * Exercises the matrix stacks and the camera snapshots built from them. The tests apply operations
 * to numbered stacks and read back the top entry, the saved marks or a snapshot. Stack 0 takes the
 * projection, stack 1 the view, and stack 5 holds the inverse that the library maintains alongside
 * stack 0. GrTransGetView turns stacks 0 and 1 into a cached GrView, from which culling,
 * unprojection and the device callback are checked. The stacks are shared by the whole process, so
 * the fixture resets them around each test, and a snapshot can only be taken while a device
 * exists.
 */
#include "Engine/Gr/GrView.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "Engine/Gr/GrBounds.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

namespace {

// TearDown runs before the member `device` is destroyed, so the stacks and snapshots are cleared
// while the device object still exists.
class GrTrans : public ::testing::Test {
protected:
    void SetUp() override { GrTransResetAll(); }
    void TearDown() override {
        GrTransResetAll();
        GrViewDevicesGone();
    }
    grtest::TestDevice device;  // view snapshots need a device
};

// Compares bit patterns, so 0 and -0 count as different; this suits entries that must be untouched
// or copied, not recomputed ones.
bool SameMatrix(const GrTransMatrix& a, const GrTransMatrix& b) {
    return std::memcmp(a.m, b.m, sizeof a.m) == 0 && a.flags == b.flags;
}

TEST_F(GrTrans, PushTranslatePopCopiesOnWrite) {
    GrTransIdentity(2);
    GrTransTranslate(2, {1, 2, 3});
    // A copy of the values beside a pointer to the live entry: comparing the two later shows
    // whether the entry was written after the push.
    const GrTransMatrix before = *GrTransGetTop(2);
    const GrTransMatrix* kept = GrTransGetTop(2);
    GrTransPush(2);
    GrTransTranslate(2, {10, 0, 0});
    EXPECT_EQ(GrTransGetStack(2)->top, 2u);
    // 1 + 10: translations collect in the fourth column. The entry below keeps its 1.
    EXPECT_EQ(GrTransGetTop(2)->m[0][3], 11.0f);
    EXPECT_TRUE(SameMatrix(*kept, before));  // the pushed entry was not written
    GrTransPop(2, 1);
    EXPECT_TRUE(SameMatrix(*GrTransGetTop(2), before));
    // Entry 0 is never written, even with no identity loaded.
    GrTransResetAll();
    GrTransTranslate(3, {5, 5, 5});
    EXPECT_EQ(GrTransGetStack(3)->entries[0].m[0][3], 0.0f);
    // The translation had to open entry 1 and write there, leaving the base entry as it was.
    EXPECT_EQ(GrTransGetStack(3)->top, 1u);
}

TEST_F(GrTrans, PopAndRevertRestoreSavedLevels) {
    GrTransIdentity(2);
    // Each scale opens a new entry even without a push, whereas a translation changes the top in
    // place as long as that entry has not been pushed.
    GrTransScale(2, 2);  // top 2
    GrTransPush(2);      // saves 2
    GrTransScale(2, 3);  // top 3
    GrTransPush(2);      // saves 3
    GrTransScale(2, 4);  // top 4
    GrTransPush(2);      // saves 4
    GrTransScale(2, 5);
    GrTransPop(2, 2);  // the top saved by the second push
    // Three marks were saved with tops 2, 3 and 4. Popping two uses up the last two and returns to
    // top 3, whose scale is 2 * 3 = 6.
    EXPECT_EQ(GrTransGetStack(2)->top, 3u);
    EXPECT_EQ(GrTransGetStack(2)->markCount, 1u);
    EXPECT_EQ(GrTransGetTop(2)->m[0][0], 6.0f);

    GrTransScale(2, 7);  // abandoned by the revert
    // Goes back to the top stored in the latest mark, 2, but unlike a pop it leaves the mark in
    // place.
    GrTransRevert(2, 1);
    EXPECT_EQ(GrTransGetStack(2)->top, 2u);
    EXPECT_EQ(GrTransGetStack(2)->markCount, 1u);  // still pushed
    GrTransScale(2, 3);
    GrTransRevert(2, 0);  // acts as a push
    EXPECT_EQ(GrTransGetStack(2)->markCount, 2u);
    // With two marks the newest is at index 2, so marks are stored from index 1 on.
    EXPECT_EQ(GrTransGetStack(2)->marks[2], GrTransGetStack(2)->top);
}

TEST_F(GrTrans, InvertLevelOnEveryKindOfLevel) {
    std::mt19937 rng(3);
    // Stack 0 is included because its inverse on stack 5 has to follow each operation; stack 2 is
    // the plain case.
    for (uint32_t s : {0u, 2u}) {
        GrTransResetAll();
        GrTransIdentity(s);
        GrTransTranslate(s, {1, 2, 3});
        const GrTransMatrix x = *GrTransGetTop(s);
        // The push saves X. The identity that follows starts T afresh, so T does not contain X.
        GrTransPush(s);
        GrTransIdentity(s);
        GrTransRotate(s, {0, 0, 1}, 0.7f);
        GrTransScale3(s, {1, 2, 3});
        GrTransTranslate(s, {4, 5, 6});
        const GrTransMatrix t = *GrTransGetTop(s);
        GrTransInvertLevel(s);
        // Now the top is T^-1 X: T times it gives X.
        GrTransMatrix check;
        GrMatrixMultiply(&check, t, *GrTransGetTop(s));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(check.m[i][j], x.m[i][j], 1e-5f) << s;
        // Inverting the level also consumes its mark, as a pop would.
        EXPECT_EQ(GrTransGetStack(s)->markCount, 0u);
    }
}

TEST_F(GrTrans, StackLimits) {
    GrTransIdentity(2);
    // The identity is entry 1 and each rotation adds one, so 94 of them reach 95, the last entry
    // that may be used.
    for (int i = 0; i < 94; ++i) GrTransRotate(2, {0, 0, 1}, 0.01f);
    EXPECT_EQ(GrTransGetStack(2)->top, 95u);
    // EXPECT_DEATH runs its statement in a child process, so the stacks here stay as they were and
    // the test can carry on.
    EXPECT_DEATH(GrTransRotate(2, {0, 0, 1}, 0.01f), "");
    GrTransResetAll();
    for (int i = 0; i < 29; ++i) GrTransPush(3);
    EXPECT_EQ(GrTransGetStack(3)->markCount, 29u);
    EXPECT_DEATH(GrTransPush(3), "");
    // Fails because the reset left stack 2 without marks. The next line fails for its count of 0,
    // although stack 3 has 29 marks.
    EXPECT_DEATH(GrTransPop(2, 1), "");
    EXPECT_DEATH(GrTransPop(3, 0), "");
    // Stack 5 can be read but not operated on directly. The following lines show that scaling and
    // projections are refused on the view stack, and that field-of-view kinds end at 2.
    EXPECT_DEATH(GrTransIdentity(5), "");
    EXPECT_DEATH(GrTransScale(1, 2.0f), "");
    EXPECT_DEATH(GrTransFrustum(1, {-1, -1, 1, 1}, 10), "");
    EXPECT_DEATH(GrTransPerspective(0, 3, 1.0f, 10, 1), "");
}

TEST_F(GrTrans, PerspectiveSplitsTheDiagonalWithTheClampedAspect) {
    GrTransIdentity(0);
    GrTransPerspective(0, GR_FOV_DIAGONAL, 1.2f, 100.0f, 2.0f);
    // Half the diagonal of the far plane, about 68.4.
    const float t = std::tan(1.2f * 0.5f) * 100.0f;
    // The diagonal is split with the aspect limited to 1.777778, but the width then uses the full
    // 2.0. That gives h of about 33.5 and w of about 67.1, so the real diagonal is longer than the
    // angle asked for.
    const float h = t / std::sqrt(1.777778f * 1.777778f + 1.0f);
    const float w = h * 2.0f;
    const GrTransMatrix& p = *GrTransGetTop(0);
    EXPECT_EQ(p.m[0][0], 2.0f / (w - -w));
    EXPECT_EQ(p.m[1][1], 2.0f / (h - -h));
    EXPECT_EQ(p.m[2][2], 1.0f / 100.0f);
    EXPECT_EQ(p.flags, 6u);
    float slopes[2];
    GrTransGetProjectionSlopes(slopes);
    // The slopes are half extents at distance 1, hence the division by the far distance of 100.
    EXPECT_NEAR(slopes[0], w / 100.0f, 1e-6f);
    EXPECT_NEAR(slopes[1], h / 100.0f, 1e-6f);

    // Horizontal and vertical kinds, and the field-of-view conversions between them.
    struct Case {
        uint32_t kind;
        float fov, aspect;
    } cases[] = {{1, 1.0f, 1.5f}, {2, 0.9f, 1.25f}, {0, 1.1f, 1.6f}};
    for (const auto& c : cases) {
        for (uint32_t to = 0; to < 3; ++to) {
            const float f2 = GrTransConvertFov(c.kind, to, c.fov, c.aspect);
            // Converting to any kind and back must return the original angle.
            EXPECT_NEAR(GrTransConvertFov(to, c.kind, f2, c.aspect), c.fov, 1e-5f);
            if (c.kind == 0) continue;  // kind 0 clamps the aspect while building
            GrTransIdentity(0);
            GrTransPerspective(0, c.kind, c.fov, 10.0f, c.aspect);
            // Copied by value, because the identity below starts the stack over.
            const GrTransMatrix a = *GrTransGetTop(0);
            GrTransIdentity(0);
            GrTransPerspective(0, to, f2, 10.0f, c.aspect);
            EXPECT_NEAR(a.m[0][0], GrTransGetTop(0)->m[0][0], 1e-5f);
            EXPECT_NEAR(a.m[1][1], GrTransGetTop(0)->m[1][1], 1e-5f);
        }
    }
}

TEST_F(GrTrans, NearPlaneAtOneThousandTwentyFourthOfTheFarDistance) {
    GrTransIdentity(0);
    GrTransFrustum(0, {-300, -200, 300, 200}, 48000.0f);
    GrTransIdentity(1);
    for (float x : {0.0f, 0.5f, -1.0f}) {
        Vec3 p;
        GrTransUnprojectPoint(&p, false, x, 0.25f);
        // 48000 / 1024 = 46.875. The near distance is not a parameter; it follows from the far
        // one.
        EXPECT_EQ(p.z, 46.875f);
        GrTransUnprojectPoint(&p, true, x, 0.25f);
        EXPECT_EQ(p.z, 48000.0f);
        // The screen position runs from -1 to 1 across the window, so x = 0.5 on the far plane is
        // 150.
        EXPECT_EQ(p.x, x * 300.0f);
    }
    // Device depth of points on both planes.
    Vec4 v[2] = {{0, 0, 46.875f, 1}, {0, 0, 48000.0f, 1}};
    GrTransTransformVec4s(2, v);
    // Dividing by w gives the device depth, 0 on the near plane and 1 on the far plane.
    EXPECT_NEAR(v[0].z / v[0].w, 0.0f, 1e-6f);
    EXPECT_NEAR(v[1].z / v[1].w, 1.0f, 1e-6f);
    Vec3 d;
    GrTransUnprojectDir(&d, 0, 0);
    EXPECT_NEAR(d.z, 1.0f, 0.004f);
}

TEST_F(GrTrans, InverseProjectionMirrorsEverySequence) {
    // A fixed seed, so a failing run repeats with the same operations.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> op(0, 11);
    std::uniform_real_distribution<float> u(0.5f, 2.0f);
    for (int run = 0; run < 40; ++run) {
        GrTransResetAll();
        GrTransIdentity(0);
        GrTransIdentity(1);
        GrTransLookAt(1, {1, 2, 3}, {4, 6, 3.5f}, {0, 0, 1});
        // One projection per run (a product of projections is ill-conditioned
        // beyond any single-precision bound); every other operation at random.
        bool projected = false;
        for (int step = 0; step < 12; ++step) {
            const GrTransStack* st = GrTransGetStack(0);
            int o = op(rng);
            // Once a projection has been applied, further ones turn into translations.
            if (o <= 2 && projected) o = 6;
            if (o <= 2) projected = true;
            switch (o) {
                // The guards keep the random sequence away from the limits tested in StackLimits,
                // where an operation would end the process.
                case 0: if (st->top < 80) GrTransFrustum(0, {-u(rng), -u(rng), u(rng), u(rng)}, 100.0f * u(rng)); break;
                case 1: if (st->top < 80) GrTransPerspective(0, run % 3, u(rng), 50.0f, u(rng)); break;
                case 2: if (st->top < 80) GrTransOrtho(0, {-u(rng), -u(rng), u(rng), u(rng)}, 30.0f); break;
                case 3: if (st->top < 80) GrTransRotate(0, {0, 1, 0}, u(rng)); break;
                case 4: if (st->top < 80) GrTransScale(0, u(rng)); break;
                case 5: if (st->top < 80) GrTransScale3(0, {u(rng), u(rng), u(rng)}); break;
                case 6: GrTransTranslate(0, {u(rng), -u(rng), u(rng)}); break;
                case 7: if (st->markCount < 20) GrTransPush(0); break;
                // Pop and the inversion below both use up a mark, so they are skipped when there
                // is none.
                case 8: if (st->markCount > 0) GrTransPop(0, 1); break;
                case 9: if (st->markCount > 0 && st->top < 80) GrTransInvertLevel(0); break;
                case 10: if (st->top < 80) GrTransLookAt(0, {0, 0, 0}, {1, 1, 1}, {0, 0, 1}); break;
                case 11: {
                    // A quarter turn about z plus a translation along x and z.
                    const float r0[4] = {0, 1, 0, u(rng)}, r1[4] = {-1, 0, 0, 0}, r2[4] = {0, 0, 1, u(rng)};
                    if (st->top < 80) GrTransMultiplyRows(0, r0, r1, r2);
                    break;
                }
            }
        }
        GrTransMatrix id;
        const GrTransStack* inv = GrTransGetStack(5);
        // Stack 5 has a top of its own, so the inverse is taken from there. Inverse times matrix
        // has to be the identity.
        GrMatrixMultiply(&id, inv->entries[inv->top], *GrTransGetTop(0));
        // Bound: a few thousand roundings of the magnitudes the product adds up.
        Eigen::Matrix4d a = Eigen::Matrix4d::Identity(), b = Eigen::Matrix4d::Identity();
        // Only three rows are stored; the fourth stays (0, 0, 0, 1) from the identity, so the
        // translations enter the product too. Absolute values keep large terms of opposite sign
        // from cancelling and hiding the size of the rounding error.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) {
                a(i, j) = std::fabs(inv->entries[inv->top].m[i][j]);
                b(i, j) = std::fabs(GrTransGetTop(0)->m[i][j]);
            }
        const Eigen::Matrix4d mag = a * b;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                ASSERT_NEAR(id.m[i][j], i == j ? 1.0f : 0.0f, 2048 * FLT_EPSILON * (mag(i, j) + 1)) << run << i << j;
    }
}

TEST_F(GrTrans, SnapshotIsCachedUntilProjectionOrViewChanges) {
    GrTransIdentity(0);
    GrTransPerspective(0, 2, 1.0f, 100.0f, 1.0f);
    GrView* a = GrTransGetView();
    // Kind 3 is a snapshot in use; once released to the free list it reads 12, as checked below.
    EXPECT_EQ(a->kind, 3u);
    GrTransTranslate(2, {1, 1, 1});
    GrTransLoad(1, *GrTransGetTop(2));
    EXPECT_EQ(GrTransGetView(), a);  // stack 2 and loads leave it
    GrViewAddRef(a);                 // a caller keeps it
    // Noted while the snapshot is alive, because its id is given up on release.
    const uint32_t aId = a->id;
    // Even a push on the view stack drops the cached snapshot. Without the extra reference `a`
    // would go to the free list here and could come back as `b`.
    GrTransPush(1);
    GrView* b = GrTransGetView();
    EXPECT_NE(b, a);
    EXPECT_EQ(a->kind, 3u);  // still held by the caller
    GrViewRelease(a);
    // The object may still be read after its last release, since it is kept for reuse and not
    // deleted.
    EXPECT_EQ(a->kind, 12u);
    EXPECT_EQ(GrIdPeek(GR_ID_VIEW, aId), nullptr);  // its id is free again
    EXPECT_EQ(GrViewFreeCount(), 1u);
    GrTransPop(1, 1);  // b goes to the free list too
    EXPECT_EQ(GrViewFreeCount(), 2u);
    GrView* c = GrTransGetView();
    EXPECT_TRUE(c == a || c == b);  // recycled, not allocated
    EXPECT_EQ(GrViewFreeCount(), 1u);
    // This one reference is the cache's own, which is why callers that do not add a reference have
    // nothing to release.
    EXPECT_EQ(c->refcount, 1u);
    // The last device going away takes the snapshots with it; without a
    // device there is none to take.
    device.Close();
    EXPECT_EQ(GrViewFreeCount(), 0u);
    EXPECT_DEATH(GrTransGetView(), "");
}

TEST_F(GrTrans, DeviceCallbackGivesViewProjectionAndEye) {
    GrTransIdentity(0);
    GrTransFrustum(0, {-1, -1, 1, 1}, 10.0f);
    GrTransIdentity(1);
    // The eye looks along +y with z up, and its position must be recovered from the view matrix.
    GrTransLookAt(1, {5, -3, 2}, {5, 10, 2}, {0, 0, 1});
    GrView* v = GrTransGetView();
    float view[16], proj[16];
    Vec3 eye;
    DdiTransGetView(v->id, view, proj, &eye);
    EXPECT_NEAR(eye.x, 5.0f, 1e-5f);
    EXPECT_NEAR(eye.y, -3.0f, 1e-5f);
    EXPECT_NEAR(eye.z, 2.0f, 1e-5f);
    EXPECT_EQ(view[15], 1.0f);
    // In the perspective matrix w is taken from the depth, so element 11 is 1 and element 15 is 0.
    // The orthographic one below leaves w at 1.
    EXPECT_EQ(proj[11], 1.0f);
    EXPECT_EQ(proj[15], 0.0f);
    GrTransIdentity(0);
    GrTransOrtho(0, {0, 0, 4, 2}, 8.0f);
    v = GrTransGetView();
    DdiTransGetView(v->id, view, proj, &eye);
    // 2 / (4 - 0) = 0.5 for a window 4 wide.
    EXPECT_EQ(proj[0], 0.5f);
    EXPECT_EQ(proj[15], 1.0f);
}

TEST_F(GrTrans, ClipQuadHidesWhatLiesBehindIt) {
    GrTransIdentity(0);
    // The half width is a tenth of the depth, so at depth 100 the view reaches from -10 to 10.
    GrTransFrustum(0, {-100, -100, 100, 100}, 1000.0f);
    GrTransIdentity(1);
    // Both windings: the quad's plane is turned to face the eye.
    const Vec3 quads[2][4] = {{{-2, -2, 50}, {2, -2, 50}, {2, 2, 50}, {-2, 2, 50}},
                              {{-2, 2, 50}, {2, 2, 50}, {2, -2, 50}, {-2, -2, 50}}};
    for (const auto& q : quads) {
        // The quad has to be set before the cull info is fetched, as its planes are delivered
        // there.
        GrViewSetClipQuads(1, &q);
        GrViewCullInfo info;
        GrViewGetCullInfo(GrTransGetView(), &info);
        // One plane for each of the four edges and one for the quad itself.
        ASSERT_EQ(info.clipCount, 5u);
        // Seen from the eye, the quad of half size 2 at depth 50 covers 4 at depth 100. The sphere
        // at x = 0 is hidden, the one at x = 8 is past the edge but inside the frustum, and the
        // one at depth 20 is in front of the quad.
        GrBounds behind = {{0, 0, 100}, 1, {0.5f, 0.5f, 0.5f}}, beside = {{8, 0, 100}, 1, {0.5f, 0.5f, 0.5f}},
                 before = {{0, 0, 20}, 1, {0.5f, 0.5f, 0.5f}};
        float depth;
        EXPECT_EQ(GrBoundIsVisible(behind, info.planes, info.depthLength, info.clipCount, info.clipPlanes, &depth), 0);
        EXPECT_EQ(GrBoundIsVisible(beside, info.planes, info.depthLength, info.clipCount, info.clipPlanes, &depth), 1);
        EXPECT_EQ(GrBoundIsVisible(before, info.planes, info.depthLength, info.clipCount, info.clipPlanes, &depth), 1);
    }
}

// Frustum planes, unprojected points and depth lengths of cameras computed
// with numpy from the camera geometry (Tools/Data/gr-view-fixture).
TEST_F(GrTrans, PlanesAndUnprojectionAgreeWithNumpyFixture) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Gr/fixtures/views.txt");
    ASSERT_TRUE(in) << "fixture missing";
    std::string line;
    // Set by a camera line and used by the check lines after it, so each group in the fixture has
    // to begin with its camera.
    GrView* view = nullptr;
    double scale = 1;
    int cameras = 0, checks = 0;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "persp" || tag == "ortho") {
            float a[5] = {}, e[9];
            // Four projection values for a perspective and five for an orthographic camera,
            // followed by nine floats: eye, target and up vector.
            const int n = tag == "persp" ? 4 : 5;
            for (int i = 0; i < n; ++i) ls >> a[i];
            for (float& v : e) ls >> v;
            GrTransIdentity(0);
            if (tag == "persp") {
                GrTransPerspective(0, uint32_t(a[0]), a[1], a[2], a[3]);
                scale = a[2];
            } else {
                GrTransOrtho(0, {a[0], a[1], a[2], a[3]}, a[4]);
                scale = std::fmax(a[4], std::fmax(std::fabs(a[2] - a[0]), std::fabs(a[3] - a[1])));
            }
            GrTransIdentity(1);
            GrTransLookAt(1, {e[0], e[1], e[2]}, {e[3], e[4], e[5]}, {e[6], e[7], e[8]});
            view = GrTransGetView();
            // The tolerances grow with the projection's size plus the eye's distance from the
            // origin, because rounding errors grow with the coordinates. At a scale of 100 a plane
            // distance may be off by 0.02.
            scale += std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
            ++cameras;
        } else if (tag == "plane") {
            int k;
            double n[3], d;
            ls >> k >> n[0] >> n[1] >> n[2] >> d;
            const GrPlane4& p = view->planes[k];
            // Normals by the fast inverse square root: within 0.4% of unit length.
            const double len = std::sqrt(double(p.nx) * p.nx + double(p.ny) * p.ny + double(p.nz) * p.nz);
            EXPECT_NEAR(len, 1.0, 0.004);
            // Both normal and distance are divided by the measured length, so the error in length
            // is judged once above and not again here.
            EXPECT_NEAR(p.nx / len, n[0], 2e-4) << line;
            EXPECT_NEAR(p.ny / len, n[1], 2e-4) << line;
            EXPECT_NEAR(p.nz / len, n[2], 2e-4) << line;
            EXPECT_NEAR(p.d / len, d, 2e-4 * scale) << line;
            ++checks;
        } else if (tag == "unproject") {
            float x, y;
            int far;
            double w[3];
            ls >> x >> y >> far >> w[0] >> w[1] >> w[2];
            Vec3 p;
            GrTransUnprojectPoint(&p, far != 0, x, y);
            const double tol = 8 * FLT_EPSILON * scale;
            EXPECT_NEAR(p.x, w[0], tol) << line;
            EXPECT_NEAR(p.y, w[1], tol) << line;
            EXPECT_NEAR(p.z, w[2], tol) << line;
            ++checks;
        } else if (tag == "depth") {
            double d;
            ls >> d;
            EXPECT_NEAR(view->depthLength, d, 8 * FLT_EPSILON * scale) << line;
        }
    }
    // Lines with an unknown tag are skipped silently, so these counts are what catches a shortened
    // fixture. Depth lines are not included in `checks`.
    EXPECT_EQ(cameras, 6);
    EXPECT_GT(checks, 80);
}

}  // namespace
