// Random matrices of every kind for the geometry tests.
#pragma once
#include <cmath>
#include <random>

#include "Engine/Gr/GrMatrix.h"

namespace grtest {

// Normalising three independent normal draws favours no direction, which draws from a cube would.
// Lengths of 0.1 or less are drawn again, so the division never blows up rounding errors.
inline Vec3 RandomUnit(std::mt19937& rng) {
    std::normal_distribution<float> n(0.0f, 1.0f);
    for (;;) {
        Vec3 v = {n(rng), n(rng), n(rng)};
        const float l = std::sqrt(Vec3LengthSq(v));
        if (l > 0.1f) return {v.x / l, v.y / l, v.z / l};
    }
}

// Rotation about a random axis (column-vector convention), built in double
// and rounded to float.
inline void RandomRotation(std::mt19937& rng, double r[3][3]) {
    std::uniform_real_distribution<double> ang(-3.14159, 3.14159);
    const Vec3 a = RandomUnit(rng);
    const double t = ang(rng), c = std::cos(t), s = std::sin(t), k = 1 - c;
    const double x = a.x, y = a.y, z = a.z;
    // This is cos t on the diagonal, plus (1 - cos t) times the axis' outer product, plus sin t
    // times its cross-product matrix. About z with t at 90 degrees the first column becomes (0, 1,
    // 0), so x turns to y.
    const double m[3][3] = {{c + k * x * x, k * x * y - s * z, k * x * z + s * y},
                            {k * x * y + s * z, c + k * y * y, k * y * z - s * x},
                            {k * x * z - s * y, k * y * z + s * x, c + k * z * z}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
}

// KindCount must stay last: it equals the number of kinds before it.
enum Kind { KindTranslation, KindRotation, KindUniform, KindNonUniform, KindGeneral, KindCount };

// A matrix of the given kind with its flags set as the engine would.
inline GrTransMatrix RandomMatrix(std::mt19937& rng, Kind kind) {
    std::uniform_real_distribution<float> t(-50.0f, 50.0f), s(0.25f, 4.0f), g(-2.0f, 2.0f);
    double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    GrTransMatrix m;
    uint32_t flags = 0;
    if (kind != KindTranslation) {
        RandomRotation(rng, r);
        flags |= GR_MATRIX_ROTATED;
    }
    double sc[3] = {1, 1, 1};
    if (kind == KindUniform) {
        sc[0] = sc[1] = sc[2] = s(rng);
        flags |= GR_MATRIX_SCALED;
    } else if (kind == KindNonUniform) {
        sc[0] = s(rng);
        sc[1] = s(rng);
        sc[2] = s(rng);
        flags |= GR_MATRIX_SCALED | GR_MATRIX_NONUNIFORM;
    }
    for (int i = 0; i < 3; ++i) {
        // Each factor multiplies a whole row, so the scale acts after the rotation. The rows stay
        // perpendicular even when the three factors differ; the columns in general do not.
        for (int j = 0; j < 3; ++j) m.m[i][j] = float(sc[i] * r[i][j]);
        m.m[i][3] = t(rng);
    }
    if (kind == KindGeneral) {
        // Any well-conditioned matrix with a positive determinant.
        for (;;) {
            // Diagonal entries fall in 0.5 to 4.5 and the others in -2 to 2. The scaled rotation
            // written above is replaced, while the translation in column 3 stays.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) m.m[i][j] = g(rng) + (i == j ? 2.5f : 0.0f);
            const auto& a = m.m;
            const double d = double(a[0][0]) * (double(a[1][1]) * a[2][2] - double(a[1][2]) * a[2][1]) -
                             double(a[0][1]) * (double(a[1][0]) * a[2][2] - double(a[1][2]) * a[2][0]) +
                             double(a[0][2]) * (double(a[1][0]) * a[2][1] - double(a[1][1]) * a[2][0]);
            // The determinant is computed in double; mirrored and nearly singular draws are thrown
            // away and drawn again.
            if (d > 0.5) break;
        }
        flags = GR_MATRIX_ROTATED | GR_MATRIX_SCALED | GR_MATRIX_NONUNIFORM | GR_MATRIX_PROJECTIVE;
    }
    m.flags = flags;
    return m;
}

}  // namespace grtest
