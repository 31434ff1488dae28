// Numeric helpers. The rounding forms add a large constant so that the
// float's mantissa holds the rounded value and read it back; the
// approximations are table lookups on the float's bits.
#include "Base/rtl/RtlMath.h"

#include <cmath>
#include <cstring>

#include "Base/rtl/AssertAt.h"

namespace {

// Works on the bit patterns of floats to round and to approximate reciprocals and roots without
// library calls, and builds plain vector and 2D/3D geometry code beside that. The public rounding
// functions assert their range, then correct the result of RoundSigned or RoundUnsigned by at most
// one. The approximations index tables that are filled once, on first use. The geometry functions
// hold no state and report their results through return values and out pointers.
inline uint32_t Bits(float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}
inline float FromBits(uint32_t b) {
    float f;
    memcpy(&f, &b, 4);
    return f;
}

// Tables of the approximations. Each entry is the value at the middle of
// its interval, which keeps the error within half the interval's spread.
struct Tables {
    // Mantissa bits only; the lookup supplies sign and exponent.
    uint32_t recip[256];
    // Both root tables are stored with an exponent bias that the lookup cancels, so an input with
    // exponent field 126 or 127 gets the entry's own root back.
    uint32_t invSqrt[256];
    uint32_t sqrt[256];
    Tables() {
        for (int i = 0; i < 256; ++i) {
            // Reciprocal: mantissa field of 1 / (1 + (i + 0.5) / 256).
            recip[i] = Bits(float(1.0 / (1.0 + (i + 0.5) / 256.0))) & 0x7FFFFF;
            // Square roots: index = lowest exponent bit and 7 mantissa bits;
            // exponent 126 (i < 128) or 127 (i >= 128) stands for its parity.
            double base = i < 128 ? 0.5 : 1.0;
            double mid = base * (1.0 + ((i & 127) + 0.5) / 128.0);
            invSqrt[i] = Bits(float(1.0 / std::sqrt(mid))) - 0x5E800000u + (63u << 23);
            sqrt[i] = Bits(float(std::sqrt(mid))) - ((63u + 63u) << 23);
        }
    }
};
// Built on the first call, so static constructors elsewhere can already use the approximations.
const Tables& T() {
    static const Tables t;
    return t;
}

// For |x| < 2^21 the sum stays between 2^23 and 2^24, where neighbouring floats are 1 apart, so
// the addition itself rounds, ties to even. The mask leaves x + 0x200000: -3 gives 0x1FFFFD, and
// subtracting 0x200000 gives -3 again.
inline int32_t RoundSigned(float x) {
    // volatile forces the sum to be stored as a real single; extra precision would keep the
    // fraction and spoil the bits read back.
    volatile float sum = x + 14680064.0f;  // 1.75 * 2^23, single precision
    return int32_t(Bits(sum) & 0x3FFFFF) - 0x200000;
}
// Here the masked bits are the value itself, 0 to 0x3FFFFF. An input of -0.5 ties to the even
// neighbour and gives 0.
inline uint32_t RoundUnsigned(float x) {
    volatile float sum = x + 12582912.0f;  // 1.5 * 2^23
    return Bits(sum) & 0x3FFFFF;
}

// One more than either limit would bring the sum to 2^24, where the spacing of floats doubles and
// the masked bits wrap.
constexpr float kSignedMax = 2097151.0f;
constexpr float kUnsignedMax = 4194303.0f;

}  // namespace

// The extra term keeps zero away from the builtin, whose result is undefined there: 0 yields 0
// here and 31 in MathLowBit. For 40 (binary 101000) the two return 5 and 3.
uint32_t MathHighBit(uint32_t v) { return 31u - uint32_t(__builtin_clz(v | (v == 0))); }
uint32_t MathLowBit(uint32_t v) { return uint32_t(__builtin_ctz(v | (v == 0 ? 0x80000000u : 0))); }

int32_t MathRoundToInt(float x) {
    ASSERT_AT(x >= -kSignedMax, "Math", 241);
    ASSERT_AT(x <= kSignedMax, "Math", 242);
    return RoundSigned(x);
}
// Rounds to nearest, then steps down if that went above x: -2.5 rounds to -2, and since -2.5 < -2
// the result is -3. The comparison is exact because integers of this size fit a float.
int32_t MathFloorToInt(float x) {
    ASSERT_AT(x >= -kSignedMax, "Math", 260);
    ASSERT_AT(x <= kSignedMax, "Math", 261);
    int32_t r = RoundSigned(x);
    return x < float(r) ? r - 1 : r;
}
int32_t MathCeilToInt(float x) {
    ASSERT_AT(x >= -kSignedMax, "Math", 250);
    ASSERT_AT(x <= kSignedMax, "Math", 251);
    int32_t r = RoundSigned(x);
    return x > float(r) ? r + 1 : r;
}
float MathRound(float x) {
    ASSERT_AT(x >= -kSignedMax, "Math", 310);
    ASSERT_AT(x <= kSignedMax, "Math", 311);
    return float(RoundSigned(x));
}
float MathFloor(float x) {
    ASSERT_AT(x >= -kSignedMax, "Math", 231);
    ASSERT_AT(x <= kSignedMax, "Math", 232);
    int32_t r = RoundSigned(x);
    return float(x < float(r) ? r - 1 : r);
}
float MathCeil(float x) {
    ASSERT_AT(x >= -kSignedMax, "Math", 221);
    ASSERT_AT(x <= kSignedMax, "Math", 222);
    int32_t r = RoundSigned(x);
    return float(x > float(r) ? r + 1 : r);
}
uint32_t MathRoundToUnsigned(float x) {
    ASSERT_AT(x >= -0.5f, "Math", 270);
    ASSERT_AT(x <= kUnsignedMax, "Math", 271);
    return RoundUnsigned(x);
}
uint32_t MathCeilToUnsigned(float x) {
    ASSERT_AT(x >= -0.5f, "Math", 279);
    ASSERT_AT(x <= kUnsignedMax, "Math", 280);
    uint32_t r = RoundUnsigned(x);
    return x > float(r) ? r + 1 : r;
}
uint32_t MathFloorToUnsigned(float x) {
    ASSERT_AT(x >= 0.0f, "Math", 289);
    ASSERT_AT(x <= kUnsignedMax, "Math", 290);
    uint32_t r = RoundUnsigned(x);
    // x is at least 0, so r is at least 1 whenever it exceeds x and the subtraction cannot wrap.
    return x < float(r) ? r - 1 : r;
}

// The top 8 mantissa bits pick the entry. Subtracting the sign and exponent modulo 2^32 keeps the
// sign and turns exponent field E into 253 - E: 4.0 has E = 129, so the result has 124 and is
// about 0.2495.
float MathFastRecipOf(float x) {
    uint32_t b = Bits(x);
    uint32_t i = (b >> 15) & 0xFF;
    return FromBits(T().recip[i] - ((b & 0xFF800000u) + 0x817FFFFFu));
}
// b >> 24 is half the exponent field for a positive x, so each factor of 4 in x lowers the
// result's exponent by one. 4.0 uses entry 128 and gives about 0.499. Zero gives a large finite
// number, not infinity.
float MathFastInvSqrtOf(float x) {
    uint32_t b = Bits(x);
    uint32_t i = (b >> 16) & 0xFF;
    return FromBits(T().invSqrt[i] - ((b >> 24) << 23) + 0x5E800000u);
}
// As above, but the halved exponent is added: 4.0 gives about 2.004. Zero gives a tiny positive
// number, not 0.
float MathFastSqrtOf(float x) {
    uint32_t b = Bits(x);
    uint32_t i = (b >> 16) & 0xFF;
    return FromBits(T().sqrt[i] + (((b >> 24) + 63u) << 23));
}
void MathFastRecip(float* x) { *x = MathFastRecipOf(*x); }
void MathFastInvSqrt(float* x) { *x = MathFastInvSqrtOf(*x); }
void MathFastSqrt(float* x) { *x = MathFastSqrtOf(*x); }

// ---------------------------------------------------------------- vectors
Vec2 Vec2Add(const Vec2& a, const Vec2& b) { return {a.x + b.x, a.y + b.y}; }
Vec2 Vec2Sub(const Vec2& a, const Vec2& b) { return {a.x - b.x, a.y - b.y}; }
Vec3 Vec3Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Vec3Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

namespace {
// Shared tail of the in-place forms; it runs after the operand has its final value.
template <class V>
void Done(V* a, V* out) {
    if (out) *out = *a;
}
}  // namespace

void Vec2AddInPlace(Vec2* a, const Vec2& b, Vec2* out) { *a = Vec2Add(*a, b); Done(a, out); }
void Vec2SubInPlace(Vec2* a, const Vec2& b, Vec2* out) { *a = Vec2Sub(*a, b); Done(a, out); }
void Vec2MulInPlace(Vec2* a, const Vec2& b, Vec2* out) { a->x *= b.x; a->y *= b.y; Done(a, out); }
void Vec3AddInPlace(Vec3* a, const Vec3& b, Vec3* out) { *a = Vec3Add(*a, b); Done(a, out); }
void Vec3SubInPlace(Vec3* a, const Vec3& b, Vec3* out) { *a = Vec3Sub(*a, b); Done(a, out); }
void Vec3MulInPlace(Vec3* a, const Vec3& b, Vec3* out) { a->x *= b.x; a->y *= b.y; a->z *= b.z; Done(a, out); }
void Vec4AddAssign(Vec4* a, const Vec4& b) { a->x += b.x; a->y += b.y; a->z += b.z; a->w += b.w; }
Vec2 Vec2MulScalar(const Vec2& v, float s) { return {v.x * s, v.y * s}; }
Vec2 Vec2ScalarMul(float s, const Vec2& v) { return {s * v.x, s * v.y}; }
Vec3 Vec3MulScalar(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
Vec3 Vec3ScalarMul(float s, const Vec3& v) { return {s * v.x, s * v.y, s * v.z}; }
void Vec2ScaleInPlace(Vec2* v, float s, Vec2* out) { *v = Vec2MulScalar(*v, s); Done(v, out); }
void Vec3ScaleInPlace(Vec3* v, float s, Vec3* out) { *v = Vec3MulScalar(*v, s); Done(v, out); }
Vec3 Vec3DivideCopy(const Vec3& v, float s) { return {v.x / s, v.y / s, v.z / s}; }
Vec3 Vec3Set(float x, float y, float z) { return {x, y, z}; }
Vec3 Vec3SetAll(float v) { return {v, v, v}; }
void Int3Init(Int3* r, int32_t a, int32_t b, int32_t c) { *r = {a, b, c}; }
void Int4Init(Int4* r, int32_t a, int32_t b, int32_t c, int32_t d) { *r = {a, b, c, d}; }
int Int3Equal(const Int3& a, const Int3& b) { return a.a == b.a && a.b == b.b && a.c == b.c; }
float Vec3Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Vec3Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Vec3LengthSq(const Vec3& v) { return Vec3Dot(v, v); }

// The result is built in full before it is stored, so out may be the same object as v, which
// Vec2NormalizeInPlace relies on. Components so small that their squares underflow to 0 also count
// as zero length.
void Vec2Normalize(Vec2* out, const Vec2& v) {
    float len2 = v.x * v.x + v.y * v.y;
    if (len2 == 0.0f) {
        *out = {0.0f, 0.0f};
        return;
    }
    float inv = 1.0f / std::sqrt(len2);
    *out = {v.x * inv, v.y * inv};
}
void Vec3Normalize(Vec3* out, const Vec3& v) {
    float len2 = Vec3LengthSq(v);
    if (len2 == 0.0f) {
        *out = {0.0f, 0.0f, 0.0f};
        return;
    }
    float inv = 1.0f / std::sqrt(len2);
    *out = Vec3MulScalar(v, inv);
}
int Vec2NormalizeInPlace(Vec2* v) {
    Vec2Normalize(v, *v);
    return v->x != 0.0f || v->y != 0.0f;
}
int Vec3NormalizeInPlace(Vec3* v) {
    Vec3Normalize(v, *v);
    return v->x != 0.0f || v->y != 0.0f || v->z != 0.0f;
}
// Needs no zero test: the approximate inverse root of 0 is finite, so a zero vector stays zero.
void Vec3NormalizeFast(Vec3* out, const Vec3& v) { *out = Vec3MulScalar(v, MathFastInvSqrtOf(Vec3LengthSq(v))); }

// ---------------------------------------------------------------- geometry
void PlaneFromPoints(Plane* out, const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    // The order of the points sets the normal's direction: (0,0,0), (1,0,0), (0,1,0) gives +z.
    // Reversing the order flips it.
    Vec3 n = Vec3Cross(Vec3Sub(p2, p1), Vec3Sub(p0, p1));
    n = Vec3DivideCopy(n, std::sqrt(Vec3LengthSq(n)));
    *out = {n.x, n.y, n.z, -Vec3Dot(n, p0)};
}

// t is compared before it is divided by the squared length, so the division runs only when uu is
// positive. With a equal to b, t is 0 and the result is a.
void Vec3ClosestOnSegment(Vec3* out, const Vec3& p, const Vec3& a, const Vec3& b) {
    Vec3 u = Vec3Sub(b, a);
    float t = Vec3Dot(Vec3Sub(p, a), u);
    float uu = Vec3Dot(u, u);
    if (t <= 0.0f) *out = a;
    else if (t >= uu) *out = b;
    else *out = Vec3Add(a, Vec3MulScalar(u, t / uu));
}

// Projects p onto the segment and clamps: p (1,5) against (0,0)-(4,0) gives t = 0.25 and returns
// 25, the squared distance.
float Vec2SegmentDistSqParam(const Vec2& p, const Vec2& a, const Vec2& b, float* tOut) {
    Vec2 ab = Vec2Sub(b, a), ap = Vec2Sub(p, a);
    float t = (ap.x * ab.x + ap.y * ab.y) / (ab.x * ab.x + ab.y * ab.y);
    if (t < 0.0f) t = 0.0f;
    else if (!(t <= 1.0f)) t = 1.0f;  // also a zero-length segment's undefined quotient
    Vec2 c = Vec2Add(a, Vec2MulScalar(ab, t));
    Vec2 dp = Vec2Sub(p, c);
    if (tOut) *tOut = t;
    return dp.x * dp.x + dp.y * dp.y;
}
float Vec2SegmentDistSq(const Vec2& p, const Vec2& a, const Vec2& b) {
    return Vec2SegmentDistSqParam(p, a, b, nullptr);
}

// Solves p + s*d = q + t*e for endless lines. For p (0,0), d (2,0), q (1,-1), e (0,2), cross is 4
// and s and t are both 0.5. Parallel lines, coincident ones included, return 0 and leave s and t
// unset.
int Vec2LineIntersect(const Vec2& p, const Vec2& d, const Vec2& q, const Vec2& e, float* s, float* t) {
    float cross = d.x * e.y - d.y * e.x;
    if (cross == 0.0f) return 0;
    float dx = p.x - q.x, dy = p.y - q.y;
    *s = (e.x * dy - e.y * dx) / cross;
    *t = (d.x * dy - d.y * dx) / cross;
    return 1;
}

int Vec2SegmentsCross(const Vec2& p, const Vec2& d, const Vec2& q, const Vec2& e) {
    float s, t;
    if (!Vec2LineIntersect(p, d, q, e, &s, &t)) return 0;
    return s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f;
}

namespace {
// Solves |p + t*d - centre|^2 = radius^2 as a quadratic in t, in double because D is a difference
// of large products. A unit circle at the origin with p (-2,0), d (4,0) gives cc = 16, A = 16, D =
// 64, so t1 = 0.25 and t2 = 0.75. A false return leaves both outputs unwritten.
bool CircleParams(const Circle& c, const Vec2& p, const Vec2& d, float* t1, float* t2) {
    double cc = double(d.x) * d.x + double(d.y) * d.y;
    if (cc == 0.0) return false;
    double wx = double(p.x) - c.x, wy = double(p.y) - c.y;
    double A = -2.0 * (double(d.x) * wx + double(d.y) * wy);
    double D = A * A - 4.0 * cc * (wx * wx + wy * wy - double(c.radius) * c.radius);
    if (D < 0.0) return false;
    double r = std::sqrt(D);
    *t1 = float((A - r) / (2.0 * cc));
    *t2 = float((A + r) / (2.0 * cc));
    return true;
}
}  // namespace

// Tests the stretch from p to p + d only. The last case is a stretch wholly inside the circle,
// which counts as a hit. t1 and t2 are also written when the line meets the circle outside the
// stretch and the result is 0.
int Vec2RayCircleIntersect(const Circle& c, const Vec2& p, const Vec2& d, float* t1, float* t2) {
    if (!CircleParams(c, p, d, t1, t2)) return 0;
    bool in1 = *t1 >= 0.0f && *t1 <= 1.0f, in2 = *t2 >= 0.0f && *t2 <= 1.0f;
    return in1 || in2 || (*t1 < 0.0f && *t2 > 1.0f);
}
// Accepts a hit anywhere on the endless line, so t1 and t2 may lie outside 0 to 1.
int Vec2RayCircleIntersectB(const Circle& c, const Vec2& p, const Vec2& d, float* t1, float* t2) {
    return CircleParams(c, p, d, t1, t2) ? 1 : 0;
}
