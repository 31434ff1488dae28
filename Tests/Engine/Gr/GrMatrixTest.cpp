/*
 * Checks the 3x4 single-precision matrix routines in two ways: small cases with results worked out
 * by hand, and seeded random matrices compared with Eigen in double precision. Rows builds a
 * matrix through GrMatrixFromRows, so its kind flags come from the numbers, and ToEigen widens a
 * matrix to the 4x4 reference form. The flags then steer the checks: they decide which comparisons
 * apply to a random matrix and which calls the death test expects to abort. The tests share no
 * state and can run in any order.
 */
#include "Engine/Gr/GrMatrix.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cfloat>
#include <cstring>
#include <vector>

#include "Tests/Engine/Gr/GrTestUtil.h"

namespace {
using Eigen::Matrix4d;
using grtest::Kind;
using grtest::RandomMatrix;

// Starting from the identity supplies the row (0, 0, 0, 1) that the 3x4 form leaves implicit.
// Float to double is exact, so the reference adds no rounding of its own here.
Matrix4d ToEigen(const GrTransMatrix& m) {
    Matrix4d e = Matrix4d::Identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) e(i, j) = m.m[i][j];
    return e;
}
GrTransMatrix Rows(const float r0[4], const float r1[4], const float r2[4]) {
    GrTransMatrix m;
    GrMatrixFromRows(&m, r0, r1, r2);
    return m;
}

// Bit 1 marks entries off the diagonal, 2 a scale, and 4 a scale that differs between rows, so the
// diagonal (1, 2, 1) gives 2 + 4 = 6. Lengths are judged with a tolerance: a squared length of
// 1.005 still counts as unscaled.
TEST(GrMatrix, FromRowsDerivesKindFlags) {
    struct Case {
        float r[3][4];
        uint32_t flags;
    } cases[] = {
        {{{2, 0, 0, 5}, {0, 2, 0, 6}, {0, 0, 2, 7}}, 2},
        {{{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}}, 6},
        {{{1.0024969f, 0, 0, 0}, {0, 1.0024969f, 0, 0}, {0, 0, 1.0024969f, 0}}, 0},  // squared length 1.005
        {{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}}, 1},
        {{{0, 3, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}}, 7},
        {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Rows(c.r[0], c.r[1], c.r[2]).flags, c.flags) << c.r[0][0] << " " << c.r[1][1];
    // The third number of each row is the translation and lands in column 3. Uniformity is judged
    // on the two given rows: a 2D scale by 2 yields 2, not 6, although the z row keeps its 1.
    struct Case2 {
        float a[3], b[3];
        uint32_t flags;
    } cases2[] = {{{1, 0, 4}, {0, 1, 5}, 0}, {{2, 0, 0}, {0, 2, 0}, 2}, {{1, 0, 0}, {0, 3, 0}, 6},
                  {{0, 1, 0}, {1, 0, 0}, 1}};
    for (const auto& c : cases2) {
        GrTransMatrix m;
        GrMatrixFrom2D(&m, c.a, c.b);
        EXPECT_EQ(m.flags, c.flags);
        EXPECT_EQ(m.m[0][3], c.a[2]);
        EXPECT_EQ(m.m[2][2], 1.0f);
    }
}

TEST(GrMatrix, ExamplesExactly) {
    // A mirror inverts to all zeros, flags kept.
    const float r0[4] = {-1, 0, 0, 3}, r1[4] = {0, 1, 0, 4}, r2[4] = {0, 0, 1, 5};
    GrTransMatrix m = Rows(r0, r1, r2);
    // Taken before the call because the inversion overwrites its argument.
    const uint32_t flags = m.flags;
    GrMatrixInvert(&m);
    for (auto& row : m.m)
        for (float v : row) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(m.flags, flags);

    // Rigid inverse of a rotation scaled by 2: R^T/2 with translation -R^T t/2.
    const float q0[4] = {0, -2, 0, 4}, q1[4] = {2, 0, 0, 6}, q2[4] = {0, 0, 2, 8};
    GrTransMatrix s = Rows(q0, q1, q2);
    EXPECT_EQ(s.flags, 3u);
    GrMatrixInvertRigid(&s);
    // R^T/2 has the rows (0, 0.5, 0), (-0.5, 0, 0) and (0, 0, 0.5). With t = (4, 6, 8) the
    // translation is -(0.5 * 6) = -3, -(-0.5 * 4) = 2 and -(0.5 * 8) = -4. These values are exact
    // in float, so equality can be demanded.
    const float want[3][4] = {{0, 0.5f, 0, -3}, {-0.5f, 0, 0, 2}, {0, 0, 0.5f, -4}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(s.m[i][j], want[i][j]) << i << j;

    // Strip 6 leaves an identity 3x3 and clears 1, 2, 4; strip 1 keeps flags.
    const float n0[4] = {0, 3, 0, 1}, n1[4] = {1, 0, 0, 2}, n2[4] = {0, 0, 1, 3};
    GrTransMatrix t = Rows(n0, n1, n2);
    EXPECT_EQ(t.flags, 7u);
    // The strip mask has its own meaning, apart from the kind flags: 1 drops the translation, 2
    // the rotation, 4 the scale. Stripping works in place, so each mask gets a fresh copy of t.
    GrTransMatrix u = t;
    GrMatrixStrip(&u, 6);
    EXPECT_EQ(u.flags, 0u);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(u.m[i][j], i == j ? 1.0f : 0.0f);
    EXPECT_EQ(u.m[1][3], 2.0f);
    GrTransMatrix v = t;
    GrMatrixStrip(&v, 1);
    EXPECT_EQ(v.flags, 7u);
    EXPECT_EQ(v.m[0][3], 0.0f);
    EXPECT_EQ(v.m[0][1], 3.0f);
    // Strip 2 alone keeps the per-row scale on the diagonal.
    GrTransMatrix w = t;
    GrMatrixStrip(&w, 2);
    // Row 0 is (0, 3, 0), of length 3; that length moves to the diagonal and the 3 at column 1
    // disappears. Flag 1 goes with the rotation, leaving 7 - 1 = 6.
    EXPECT_NEAR(w.m[0][0], 3.0f, 3.0f * 0.004f);
    EXPECT_EQ(w.m[0][1], 0.0f);
    EXPECT_EQ(w.flags, 6u);

    // Max scale without bit 2 is exactly 1, whatever the rows hold.
    GrTransMatrix big = t;
    // Overriding the flags by hand leaves the row of length 3 in place, which shows that the
    // answer comes from the flags before the rows are looked at.
    big.flags = 1;
    EXPECT_EQ(GrMatrixMaxScale(big), 1.0f);
    EXPECT_NEAR(GrMatrixMaxScale(t), 3.0f, 3.0f * 0.004f);

    // The normal follows (b - a) x (c - a): (0, 1, 0) x (1, 0, 0) = (0, 0, -1). Swapping the last
    // two points would flip its sign.
    const Vec3 n = GrTriangleNormal({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_NEAR(n.z, -1.0f, 0.004f);
}

TEST(GrMatrix, DeviceForms) {
    const float r0[4] = {1, 2, 3, 4}, r1[4] = {5, 6, 7, 8}, r2[4] = {9, 10, 11, 12};
    const GrTransMatrix m = Rows(r0, r1, r2);
    float d[16], t[16], q[4];
    GrMatrixToDevice(m, d);
    // The device multiplies row vectors, so the matrix is transposed: m[i][j] lands at d[4 * j +
    // i], and the translation (4, 8, 12) fills d[12] to d[14]. The memcmp compares bits, so even a
    // negative zero would fail.
    const float wantD[16] = {1, 5, 9, 0, 2, 6, 10, 0, 3, 7, 11, 0, 4, 8, 12, 1};
    EXPECT_EQ(0, std::memcmp(d, wantD, sizeof d));
    GrMatrixToDeviceTex2D(m, t);
    // Texture coordinates enter as (u, v, 1), so the translation (4, 8) moves up to the third row
    // and the z column (3, 7) is dropped. The first output is u + 2v + 4.
    const float wantT[16] = {1, 5, 0, 0, 2, 6, 0, 0, 4, 8, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(0, std::memcmp(t, wantT, sizeof t));
    GrMatrixToDevice2x2(m, q);
    const float wantQ[4] = {1, 5, 2, 6};
    EXPECT_EQ(0, std::memcmp(q, wantQ, sizeof q));

    // A symmetric frustum at d = 100: depth/w is 0 at W = 1/1024 and 1 at W = 1.
    const float p0[4] = {0.5f, 0, 0, 0}, p1[4] = {0, 0.75f, 0, 0}, p2[4] = {0, 0, 0.01f, 0};
    GrTransMatrix p = Rows(p0, p1, p2);
    float dp[16];
    GrMatrixToDeviceProjection(p, dp);
    EXPECT_EQ(dp[11], 1.0f);
    // The two ends of the depth range and a point between them: z = 50 gives W = 0.5 and an
    // expected depth of 1024/1023 * 511/512 = 1022/1023, about 0.999.
    for (double z : {100.0 / 1024.0, 100.0, 50.0}) {
        // Row vector (0, 0, z, 1) times the device matrix.
        const double zc = z * dp[10] + dp[14], wc = z * dp[11] + dp[15];
        const double W = z / 100.0;
        EXPECT_NEAR(zc / wc, 1024.0 / 1023.0 * (1.0 - 1.0 / (1024.0 * W)), 1e-5) << z;
    }
}

// Error bounds of the single-precision paths against Eigen in double:
//  - products: each element within 4 * FLT_EPSILON * (|A| |B|) of that element;
//  - general and rigid inverses: within 64 * FLT_EPSILON * cond(R) * (|R^-1| |t| + |R^-1|) per element;
//  - point transforms and inverse transforms: as products.
TEST(GrMatrix, AgreesWithEigenOverRandomMatricesOfEveryKind) {
    std::mt19937 rng(7);
    for (int kind = 0; kind < grtest::KindCount; ++kind) {
        for (int iter = 0; iter < 300; ++iter) {
            const GrTransMatrix a = RandomMatrix(rng, Kind(kind));
            // As iter advances, b steps through the kinds in turn, beginning with a's own, so
            // mixed products are covered as well.
            const GrTransMatrix b = RandomMatrix(rng, Kind((kind + iter) % grtest::KindCount));
            const Matrix4d ea = ToEigen(a), eb = ToEigen(b);

            GrTransMatrix c;
            GrMatrixMultiply(&c, a, b);
            // The product's flags are the union of the operands' flags and are not derived again
            // from its rows: a scale by 2 times a scale by 0.5 still counts as scaled.
            EXPECT_EQ(c.flags, a.flags | b.flags);
            const Matrix4d ec = ea * eb;
            // The sum of absolute products measures the size of the terms before they cancel, so
            // an element that comes out near zero is not held to an impossible relative error.
            const Matrix4d bound = ea.cwiseAbs() * eb.cwiseAbs();
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 4; ++j)
                    ASSERT_LE(std::fabs(c.m[i][j] - ec(i, j)), 4 * FLT_EPSILON * bound(i, j) + 1e-30)
                        << "kind " << kind << " at " << i << j;

            GrTransMatrix rowsProduct;
            GrMatrixMultiplyRows(&rowsProduct, a, b.m[0], b.m[1], b.m[2], 16);
            EXPECT_EQ(0, std::memcmp(rowsProduct.m, c.m, sizeof c.m));
            // The flags of the row operand are the ones the caller passes, here an arbitrary 16;
            // b's own flags play no part.
            EXPECT_EQ(rowsProduct.flags, a.flags | 16u);
            GrTransMatrix pre;
            GrMatrixPreMultiplyRows(&pre, a.m[0], a.m[1], a.m[2], 0, b);
            EXPECT_EQ(0, std::memcmp(pre.m, c.m, sizeof c.m));

            const Matrix4d inv = ea.inverse();
            const Eigen::Matrix3d r = ea.topLeftCorner<3, 3>();
            // Frobenius condition number, an upper bound of the spectral one.
            const double cond = r.norm() * r.inverse().norm();
            // The inverse translation is -R^-1 t, so its error grows with t. Adding 1 keeps the
            // bound useful for the 3x3 part when the translation is zero.
            const double tl = ea.topRightCorner<3, 1>().cwiseAbs().maxCoeff() + 1.0;
            const double invMax = inv.topLeftCorner<3, 3>().cwiseAbs().maxCoeff();
            const double invBound = 64 * FLT_EPSILON * cond * invMax * tl;
            GrTransMatrix g = a;
            GrMatrixInvert(&g);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 4; ++j) ASSERT_LE(std::fabs(g.m[i][j] - inv(i, j)), invBound) << kind;
            // The rigid path refuses these two kinds by aborting, as the death test shows, so the
            // guard keeps the whole run alive.
            if (!(a.flags & (GR_MATRIX_NONUNIFORM | GR_MATRIX_PROJECTIVE))) {
                GrTransMatrix rr = a;
                GrMatrixInvertRigid(&rr);
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 4; ++j) ASSERT_LE(std::fabs(rr.m[i][j] - inv(i, j)), invBound) << kind;
                // Inverse transforms with the scale correction agree with the inverse.
                const Vec3 p = {float(iter) - 40.0f, 3.5f, -7.25f};
                const Vec3 q = GrMatrixInverseTransformPoint(a, p);
                const Eigen::Vector4d eq = inv * Eigen::Vector4d(p.x, p.y, p.z, 1);
                const double pb = 16 * FLT_EPSILON * cond * invMax * (60.0 + tl);
                EXPECT_NEAR(q.x, eq(0), pb);
                EXPECT_NEAR(q.y, eq(1), pb);
                EXPECT_NEAR(q.z, eq(2), pb);
            }

            // Max scale: the largest row length (the fast square root is within 0.4%).
            const double rowMax = ea.topLeftCorner<3, 3>().rowwise().norm().maxCoeff();
            // Without this flag the function returns exactly 1, even for rows whose lengths are
            // off by less than the tolerance.
            if (a.flags & GR_MATRIX_SCALED) {
                EXPECT_NEAR(GrMatrixMaxScale(a), rowMax, rowMax * 0.004);
            }
            // Strip 4 leaves rows of unit length (fast inverse square root, 0.4%).
            GrTransMatrix st = a;
            GrMatrixStrip(&st, 4);
            const Matrix4d es = ToEigen(st);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(es.row(i).head<3>().norm(), 1.0, 0.004);
            // Strip 2 leaves diag(row lengths).
            GrTransMatrix sd = a;
            GrMatrixStrip(&sd, 2);
            const Eigen::Vector3d rl = ea.topLeftCorner<3, 3>().rowwise().norm();
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(sd.m[i][i], rl(i), rl(i) * 0.004);
        }
    }
}

TEST(GrMatrix, ViewBasisAgreesWithEigen) {
    std::mt19937 rng(11);
    for (int iter = 0; iter < 500; ++iter) {
        const Vec3 f = grtest::RandomUnit(rng);
        // Picks an axis well away from f. The component of f along the chosen axis has a square of
        // at most 1/2, so up x f has a length of at least about 0.7 and can be normalized.
        const Vec3 up = std::fabs(f.y) > std::fabs(f.x) ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 o = {float(iter % 17) * 3.0f - 20.0f, -5.5f, float(iter) * 0.25f};
        GrTransMatrix m;
        GrMatrixViewBasis(&m, o, f, up);
        EXPECT_EQ(m.flags, 1u);
        const Eigen::Vector3d ef(f.x, f.y, f.z), eu(up.x, up.y, up.z), eo(o.x, o.y, o.z);
        // The order of the cross products fixes the handedness: f = (0, 0, 1) with up = (0, 1, 0)
        // gives x = (1, 0, 0) and y = (0, 1, 0), the identity.
        const Eigen::Vector3d x = eu.cross(ef).normalized(), y = ef.cross(x).normalized();
        const Eigen::Vector3d axes[3] = {x, y, ef};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) ASSERT_NEAR(m.m[i][j], axes[i](j), 4 * FLT_EPSILON);
            ASSERT_NEAR(m.m[i][3], -axes[i].dot(eo), 8 * FLT_EPSILON * (eo.norm() + 1));
        }
        // The origin maps to 0 and origin + f to (0, 0, 1).
        const Vec3 z = GrMatrixTransformPoint(m, Vec3Add(o, f));
        // The translation cancels against the rotated origin, so the error left over grows with
        // the distance of o from zero.
        const float tol = 8 * FLT_EPSILON * (float(eo.norm()) + 1);
        EXPECT_NEAR(z.z, 1.0f, tol);
        EXPECT_NEAR(z.x, 0.0f, tol);
    }
}

TEST(GrMatrix, BatchTransformMatchesPointByPoint) {
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> u(-1000, 1000);
    for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 1000u}) {  // every remainder of the four-point blocks
        const GrTransMatrix m = RandomMatrix(rng, grtest::KindGeneral);
        std::vector<Vec3> in(n), out(n), same;
        for (auto& p : in) p = {u(rng), u(rng), u(rng)};
        same = in;
        // For n = 0 the vectors may hand over null pointers, so a count of zero must not touch
        // them.
        GrMatrixTransformPoints(m, n, in.data(), out.data());
        GrMatrixTransformPoints(m, n, same.data(), same.data());  // in place
        for (uint32_t i = 0; i < n; ++i) {
            const Vec3 want = GrMatrixTransformPoint(m, in[i]);
            // Bit equality, not closeness: the four-point blocks must round exactly as the
            // single-point function does, so a change to the order of operations in one has to be
            // made in both.
            ASSERT_EQ(0, std::memcmp(&out[i], &want, sizeof want)) << n << " " << i;
            ASSERT_EQ(0, std::memcmp(&same[i], &want, sizeof want)) << n << " " << i;
        }
    }
}

TEST(GrMatrixDeathTest, RefusesMisuse) {
    const float r0[4] = {1, 0, 0, 0}, r1[4] = {0, 2, 0, 0}, r2[4] = {0, 0, 1, 0};
    GrTransMatrix m = Rows(r0, r1, r2);
    // The diagonal (1, 2, 1) carries the nonuniform flag, for which a scaled transpose is no
    // inverse. The call runs in a child process, so m is unchanged for the next check.
    EXPECT_DEATH(GrMatrixInvertRigid(&m), "");
    EXPECT_DEATH(GrMatrixInverseTransformPoint(m, {1, 2, 3}), "");
    GrTransMatrix p;
    GrMatrixIdentity(&p);
    // The rows are still the identity, so the refusal rests on the flag alone.
    p.flags = GR_MATRIX_PROJECTIVE;
    EXPECT_DEATH(GrMatrixInvertRigid(&p), "");
}

}  // namespace
