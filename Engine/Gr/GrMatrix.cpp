/*
 * Builds, combines, inverts and applies 3x4 matrices stored as three rows, with the translation in
 * the fourth column and an implied last row of 0 0 0 1 for affine use. Points are column vectors,
 * so in a product a * b the right-hand matrix acts first. Each matrix carries flags that say
 * whether it may rotate or scale; the builders set them, products merge them, and the scale query
 * and inverse transforms choose shortcuts by them. Code that writes elements directly must
 * therefore keep the flags in step. The last group of methods rewrites a matrix column by column
 * into the float layouts handed to the device.
 */
#include "Engine/Gr/GrMatrix.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Base/rtl/Assert.h"

namespace {
inline float Abs(float v) { return v < 0.0f ? -v : v; }
}  // namespace

void GrMatrixIdentity(GrTransMatrix* m) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) m->m[i][j] = i == j ? 1.0f : 0.0f;
    // No flags means neither rotation nor scale, which lets GrMatrixMaxScale return 1 without
    // looking at the elements.
    m->flags = 0;
}

void GrMatrixCopy(GrTransMatrix* dst, const GrTransMatrix& src) { *dst = src; }

void GrMatrixFromRows(GrTransMatrix* dst, const float r0[4], const float r1[4], const float r2[4]) {
    const float* rows[3] = {r0, r1, r2};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) dst->m[i][j] = rows[i][j];
    // The flags are derived from the elements: any non-zero element off the diagonal counts as
    // rotation, without tolerance.
    uint32_t f = 0;
    const auto& m = dst->m;
    if (m[0][1] != 0.0f || m[0][2] != 0.0f || m[1][0] != 0.0f || m[1][2] != 0.0f || m[2][0] != 0.0f ||
        m[2][1] != 0.0f)
        f |= GR_MATRIX_ROTATED;
    float l[3];
    for (int i = 0; i < 3; ++i) l[i] = m[i][0] * m[i][0] + m[i][1] * m[i][1] + m[i][2] * m[i][2];
    // Compares squared row lengths, so the tolerance is about half a percent of length: a row of
    // 1.004 gives 1.008 and passes, 1.01 gives 1.0201 and counts as scaled. The negated test also
    // sends NaN to the scaled side.
    if (!(Abs(l[0] - 1.0f) <= 0.01f && Abs(l[1] - 1.0f) <= 0.01f && Abs(l[2] - 1.0f) <= 0.01f)) {
        f |= GR_MATRIX_SCALED;
        if (Abs(l[0] - l[1]) > 0.01f || Abs(l[0] - l[2]) > 0.01f) f |= GR_MATRIX_NONUNIFORM;
    }
    dst->flags = f;
}

// Each input row is x factor, y factor, offset: a = {2, 0, 5} means x' = 2x + 5. The offset goes
// to the fourth column and z passes through unchanged. Only the two given rows decide the flags.
void GrMatrixFrom2D(GrTransMatrix* dst, const float a[3], const float b[3]) {
    const float r0[4] = {a[0], a[1], 0.0f, a[2]};
    const float r1[4] = {b[0], b[1], 0.0f, b[2]};
    const float r2[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    // The rows were copied to locals first, so a and b may point into dst.
    for (int j = 0; j < 4; ++j) {
        dst->m[0][j] = r0[j];
        dst->m[1][j] = r1[j];
        dst->m[2][j] = r2[j];
    }
    uint32_t f = 0;
    if (a[1] != 0.0f || b[0] != 0.0f) f |= GR_MATRIX_ROTATED;
    float l0 = a[0] * a[0] + a[1] * a[1];
    float l1 = b[0] * b[0] + b[1] * b[1];
    if (!(Abs(l0 - 1.0f) <= 0.01f && Abs(l1 - 1.0f) <= 0.01f)) {
        f |= GR_MATRIX_SCALED;
        if (Abs(l0 - l1) > 0.01f) f |= GR_MATRIX_NONUNIFORM;
    }
    dst->flags = f;
}

// Builds a view transform with its origin at o, whose rows are the right, up and forward axes. f
// is used as given and must have unit length; u need not be perpendicular to it but must not be
// parallel, since the cross product would then have length zero and be divided by it.
void GrMatrixViewBasis(GrTransMatrix* dst, const Vec3& o, const Vec3& f, const Vec3& u) {
    Vec3 x = Vec3Cross(u, f);
    x = Vec3DivideCopy(x, std::sqrt(Vec3LengthSq(x)));
    Vec3 y = Vec3Cross(f, x);
    y = Vec3DivideCopy(y, std::sqrt(Vec3LengthSq(y)));
    const Vec3 axes[3] = {x, y, f};
    for (int i = 0; i < 3; ++i) {
        dst->m[i][0] = axes[i].x;
        dst->m[i][1] = axes[i].y;
        dst->m[i][2] = axes[i].z;
        // Chosen so that o itself maps to zero: axis · o minus axis · o.
        dst->m[i][3] = -Vec3Dot(axes[i], o);
    }
    dst->flags = GR_MATRIX_ROTATED;
}

namespace {
// c = a * b on the 12 floats; each element a sum of three products (plus a's
// translation for the fourth column), stored as a float.
inline void Mul(float (&c)[3][4], const float (&a)[3][4], const float (&b)[3][4]) {
    for (int i = 0; i < 3; ++i) {
        const float a0 = a[i][0], a1 = a[i][1], a2 = a[i][2], a3 = a[i][3];
        c[i][0] = a0 * b[0][0] + a1 * b[1][0] + a2 * b[2][0];
        c[i][1] = a0 * b[0][1] + a1 * b[1][1] + a2 * b[2][1];
        c[i][2] = a0 * b[0][2] + a1 * b[1][2] + a2 * b[2][2];
        c[i][3] = a0 * b[0][3] + a1 * b[1][3] + a2 * b[2][3] + a3;
    }
}
inline void Rows(float (&m)[3][4], const float r0[4], const float r1[4], const float r2[4]) {
    for (int j = 0; j < 4; ++j) {
        m[0][j] = r0[j];
        m[1][j] = r1[j];
        m[2][j] = r2[j];
    }
}
}  // namespace

void GrMatrixMultiply(GrTransMatrix* dst, const GrTransMatrix& a, const GrTransMatrix& b) {
    // Mul writes its result while still reading the inputs, so dst must be a separate matrix. The
    // two row variants below go through a temporary instead.
    ASSERT(dst != &a && dst != &b);
    Mul(dst->m, a.m, b.m);
    // The union is cautious: a rotation times its inverse is still marked as rotated.
    dst->flags = a.flags | b.flags;
}

// Computes a times the given rows, so the rows act on a point before a does. The caller states the
// flags of the rows; they are not derived here. dst may be a.
void GrMatrixMultiplyRows(GrTransMatrix* dst, const GrTransMatrix& a, const float r0[4], const float r1[4],
                          const float r2[4], uint32_t flags) {
    float b[3][4];
    Rows(b, r0, r1, r2);
    float c[3][4];
    Mul(c, a.m, b);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) dst->m[i][j] = c[i][j];
    dst->flags = a.flags | flags;
}

// The opposite order: a acts on a point first, then the given rows. dst may be a here too.
void GrMatrixPreMultiplyRows(GrTransMatrix* dst, const float r0[4], const float r1[4], const float r2[4],
                             uint32_t flags, const GrTransMatrix& a) {
    float b[3][4];
    Rows(b, r0, r1, r2);
    float c[3][4];
    Mul(c, b, a.m);
    const uint32_t f = a.flags | flags;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) dst->m[i][j] = c[i][j];
    dst->flags = f;
}

// Moves by v in the space a transforms from, so v is rotated and scaled by a. With a scale of 2,
// an x offset of 1 and v.x = 3, the new offset is 2 * 3 + 1 = 7.
void GrMatrixTranslate(GrTransMatrix* dst, const GrTransMatrix& a, const Vec3& v) {
    float t[3];
    for (int i = 0; i < 3; ++i) t[i] = a.m[i][0] * v.x + a.m[i][1] * v.y + a.m[i][2] * v.z + a.m[i][3];
    if (dst != &a) *dst = a;
    for (int i = 0; i < 3; ++i) dst->m[i][3] = t[i];
}

// Moves by v after a has acted, so v is added as it is: the same numbers as above give 1 + 3 = 4.
void GrMatrixPreTranslate(GrTransMatrix* dst, const GrTransMatrix& a, const Vec3& v) {
    if (dst != &a) *dst = a;
    dst->m[0][3] = a.m[0][3] + v.x;
    dst->m[1][3] = a.m[1][3] + v.y;
    dst->m[2][3] = a.m[2][3] + v.z;
}

void GrMatrixInvert(GrTransMatrix* mat) {
    auto& m = mat->m;
    const float d = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * m[2][2] -
                    (m[0][0] * m[2][1] - m[0][1] * m[2][0]) * m[1][2] +
                    m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // Singular matrices, mirrored ones (negative determinant) and NaN all end here and become
    // zero. The limit applies to volume: a uniform scale of 0.01 gives 1e-6 and is inverted, 0.002
    // gives 8e-9 and is not. The flags stay as they were.
    if (!(d > 1e-8f)) {
        for (auto& row : m)
            for (float& v : row) v = 0.0f;
        return;
    }
    const float k = 1.0f / d;
    // The cofactors are collected apart from m, since each one reads elements that the final loop
    // overwrites.
    float r[3][3];
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * k;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * k;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * k;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
    const float t0 = m[0][3], t1 = m[1][3], t2 = m[2][3];
    for (int i = 0; i < 3; ++i) {
        m[i][0] = r[i][0];
        m[i][1] = r[i][1];
        m[i][2] = r[i][2];
        // The new offset is the old one, negated and run through the inverse: scale 2 with offset
        // 6 becomes scale 0.5 with offset -3.
        m[i][3] = -(r[i][0] * t0 + r[i][1] * t1 + r[i][2] * t2);
    }
}

// For a rotation times a uniform scale s, the inverse is the transpose divided by s squared, so
// one row gives the factor for all. With s = 2, k is 1/4 and an element of 2 becomes 0.5. Uneven
// scale would need a different factor per row, hence the assertion.
void GrMatrixInvertRigid(GrTransMatrix* mat) {
    ASSERT((mat->flags & (GR_MATRIX_NONUNIFORM | GR_MATRIX_PROJECTIVE)) == 0);
    auto& m = mat->m;
    const float k = 1.0f / (m[0][0] * m[0][0] + m[0][1] * m[0][1] + m[0][2] * m[0][2]);
    float r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
    const float t0 = m[0][3], t1 = m[1][3], t2 = m[2][3];
    for (int i = 0; i < 3; ++i) {
        m[i][0] = r[i][0] * k;
        m[i][1] = r[i][1] * k;
        m[i][2] = r[i][2] * k;
        m[i][3] = -(r[i][0] * t0 + r[i][1] * t1 + r[i][2] * t2) * k;
    }
}

float GrMatrixMaxScale(const GrTransMatrix& mat) {
    // Trusts the flag rather than the elements. Without the non-uniform flag the first row stands
    // for all three; otherwise the longest row is taken.
    if (!(mat.flags & GR_MATRIX_SCALED)) return 1.0f;
    const auto& m = mat.m;
    float l = m[0][0] * m[0][0] + m[0][1] * m[0][1] + m[0][2] * m[0][2];
    if (mat.flags & GR_MATRIX_NONUNIFORM) {
        for (int i = 1; i < 3; ++i) {
            const float li = m[i][0] * m[i][0] + m[i][1] * m[i][1] + m[i][2] * m[i][2];
            if (li > l) l = li;
        }
    }
    return MathFastSqrtOf(l);
}

void GrMatrixStrip(GrTransMatrix* mat, uint32_t mode) {
    auto& m = mat->m;
    // Removing rotation alone leaves the row lengths on the diagonal, so a row of (0, 2, 0) in
    // first place becomes (2, 0, 0). Removing scale as well leaves the identity, and removing
    // scale alone shortens that row to (0, 1, 0).
    if (mode & GR_STRIP_ROTATION) {
        float len[3];
        for (int i = 0; i < 3; ++i)
            len[i] = (mode & GR_STRIP_SCALE) ? 1.0f
                                             : MathFastSqrtOf(m[i][0] * m[i][0] + m[i][1] * m[i][1] + m[i][2] * m[i][2]);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = i == j ? len[i] : 0.0f;
    } else if (mode & GR_STRIP_SCALE) {
        for (int i = 0; i < 3; ++i) {
            const float k = MathFastInvSqrtOf(m[i][0] * m[i][0] + m[i][1] * m[i][1] + m[i][2] * m[i][2]);
            for (int j = 0; j < 3; ++j) m[i][j] *= k;
        }
    }
    if (mode & GR_STRIP_TRANSLATION) m[0][3] = m[1][3] = m[2][3] = 0.0f;
    if (mode & GR_STRIP_SCALE) mat->flags &= ~(GR_MATRIX_SCALED | GR_MATRIX_NONUNIFORM);
    if (mode & GR_STRIP_ROTATION) mat->flags &= ~GR_MATRIX_ROTATED;
}

Vec3 GrMatrixTransformPoint(const GrTransMatrix& mat, const Vec3& p) {
    const auto& m = mat.m;
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

void GrMatrixTransformPoints(const GrTransMatrix& mat, uint32_t n, const Vec3* in, Vec3* out) {
    const auto& m = mat.m;
    uint32_t i = 0;
#if defined(__SSE2__)
    // Four points at a time: their twelve floats are read as three vectors
    // before anything of them is written (so an in-place call works), each
    // point is computed in four lanes (rows 0-2 of the columns) and the
    // three results are packed back into three vectors. The sums keep the
    // scalar order, so the results are the same bit for bit.
    const __m128 c0 = _mm_setr_ps(m[0][0], m[1][0], m[2][0], 0.0f);
    // The column vectors carry 0 in the fourth lane, which has no meaning in the results.
    const __m128 c1 = _mm_setr_ps(m[0][1], m[1][1], m[2][1], 0.0f);
    const __m128 c2 = _mm_setr_ps(m[0][2], m[1][2], m[2][2], 0.0f);
    const __m128 c3 = _mm_setr_ps(m[0][3], m[1][3], m[2][3], 0.0f);
    const auto one = [&](__m128 x, __m128 y, __m128 z) {
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, x), _mm_mul_ps(c1, y)), _mm_mul_ps(c2, z)), c3);
    };
#define VY_LANE(v, k) _mm_shuffle_ps(v, v, _MM_SHUFFLE(k, k, k, k))
    // Reads and writes the arrays as plain floats, so Vec3 must be exactly three packed floats.
    // With n = 10 this loop handles eight points and the scalar loop the last two.
    for (; i + 4 <= n; i += 4) {
        float* o = reinterpret_cast<float*>(out + i);
        const float* p = reinterpret_cast<const float*>(in + i);
        const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4), c = _mm_loadu_ps(p + 8);
        // Point 0 lies in a[0..2], point 1 in a[3], b[0..1], point 2 in b[2..3], c[0], and point 3
        // in c[1..3].
        const __m128 r0 = one(VY_LANE(a, 0), VY_LANE(a, 1), VY_LANE(a, 2));
        const __m128 r1 = one(VY_LANE(a, 3), VY_LANE(b, 0), VY_LANE(b, 1));
        const __m128 r2 = one(VY_LANE(b, 2), VY_LANE(b, 3), VY_LANE(c, 0));
        const __m128 r3 = one(VY_LANE(c, 1), VY_LANE(c, 2), VY_LANE(c, 3));
        // Each store's fourth lane spills into the next point and is
        // written over by the next store; the last one, [z2 x3 y3 z3],
        // ends at the block's end.
        const __m128 t2 = _mm_shuffle_ps(r2, r3, _MM_SHUFFLE(0, 0, 2, 2));
        _mm_storeu_ps(o, r0);
        _mm_storeu_ps(o + 3, r1);
        _mm_storeu_ps(o + 6, r2);
        // t2 holds [z2 z2 x3 x3]; taking its lanes 0 and 2 and then lanes 1 and 2 of r3 gives the
        // last four floats, 8 to 11. A plain store of r3 at o + 9 would write one float past the
        // block.
        _mm_storeu_ps(o + 8, _mm_shuffle_ps(t2, r3, _MM_SHUFFLE(2, 1, 2, 0)));
    }
#undef VY_LANE
#endif
    // Copies the point before writing, so that in and out may be the same array here as well.
    for (; i < n; ++i) {
        const Vec3 p = in[i];
        out[i].x = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3];
        out[i].y = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3];
        out[i].z = m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3];
    }
}

// Leaves out the fourth column, as directions do not move with the origin.
Vec3 GrMatrixTransformVector(const GrTransMatrix& mat, const Vec3& v) {
    const auto& m = mat.m;
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// Multiplies by the transpose, which is already the inverse for a pure rotation.
Vec3 GrMatrixInverseTransformVector(const GrTransMatrix& mat, const Vec3& v) {
    ASSERT((mat.flags & (GR_MATRIX_SCALED | GR_MATRIX_NONUNIFORM)) !=
           (GR_MATRIX_SCALED | GR_MATRIX_NONUNIFORM));
    const auto& m = mat.m;
    Vec3 r = {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
              m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
    if (mat.flags & GR_MATRIX_SCALED) {
        // With uniform scale the transpose applies the scale a second time instead of undoing it,
        // so the result is divided by its square: scale 2 and v.x = 4 give 8, then 8 / 4 = 2.
        const float k = 1.0f / (m[0][0] * m[0][0] + m[1][0] * m[1][0] + m[2][0] * m[2][0]);
        r = {r.x * k, r.y * k, r.z * k};
    }
    return r;
}

Vec3 GrMatrixInverseTransformPoint(const GrTransMatrix& mat, const Vec3& p) {
    const auto& m = mat.m;
    // The offset was added last on the way forward, so it must come off first.
    return GrMatrixInverseTransformVector(mat, {p.x - m[0][3], p.y - m[1][3], p.z - m[2][3]});
}

// For (0,0,0), (1,0,0), (0,1,0) the normal is +z, so it points to the side from which the corners
// run counter-clockwise. The triangle must have an area, or there is no length to normalise.
Vec3 GrTriangleNormal(const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    const Vec3 n = Vec3Cross(Vec3Sub(p2, p1), Vec3Sub(p0, p1));
    return Vec3MulScalar(n, MathFastInvSqrtOf(Vec3LengthSq(n)));
}

Vec3 Vec3Negate(const Vec3& v) { return {-v.x, -v.y, -v.z}; }

// Writes column after column, so the translation lands in o[12] to o[14], and adds the implied
// last row.
void GrMatrixToDevice(const GrTransMatrix& mat, float o[16]) {
    const auto& m = mat.m;
    for (int j = 0; j < 4; ++j) {
        o[j * 4 + 0] = m[0][j];
        o[j * 4 + 1] = m[1][j];
        o[j * 4 + 2] = m[2][j];
        o[j * 4 + 3] = j == 3 ? 1.0f : 0.0f;
    }
}

// The third source row supplies both depth and w. With that row equal to z, depth is k * (z -
// 1/1024) and w is z, so z = 1/1024 gives 0 and z = 1 gives 1 after the divide.
void GrMatrixToDeviceProjection(const GrTransMatrix& mat, float o[16]) {
    const auto& p = mat.m;
    const float k = 1024.0f / 1023.0f;
    for (int j = 0; j < 3; ++j) {
        o[j * 4 + 0] = p[0][j];
        o[j * 4 + 1] = p[1][j];
        o[j * 4 + 2] = k * p[2][j];
        o[j * 4 + 3] = p[2][j];
    }
    o[12] = p[0][3];
    o[13] = p[1][3];
    o[14] = k * (p[2][3] - 1.0f / 1024.0f);
    o[15] = p[2][3];
    // Scaling all sixteen values by the same factor leaves the ratios to w unchanged, so the
    // matrix can be brought to the form where w is exactly z.
    if (o[11] != 1.0f) {
        const float w = o[11];
        ASSERT(w != 0.0f);
        for (int i = 0; i < 16; ++i) o[i] /= w;
        o[11] = 1.0f;
    }
    // w must depend on z alone, which means the third source row has to be zero except for its z
    // element.
    ASSERT(o[3] == 0.0f && o[7] == 0.0f && o[15] == 0.0f);
}

// Moves the offset from the fourth column to the third, o[8] and o[9], so a coordinate (u, v, 1)
// picks it up. The source's z row and z column are dropped.
void GrMatrixToDeviceTex2D(const GrTransMatrix& mat, float o[16]) {
    const auto& m = mat.m;
    const float r[16] = {m[0][0], m[1][0], 0, 0, m[0][1], m[1][1], 0, 0, m[0][3], m[1][3], 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) o[i] = r[i];
}

// Column order again: o[1] is the second row's x factor. Offsets are left out.
void GrMatrixToDevice2x2(const GrTransMatrix& mat, float o[4]) {
    o[0] = mat.m[0][0];
    o[1] = mat.m[1][0];
    o[2] = mat.m[0][1];
    o[3] = mat.m[1][1];
}
