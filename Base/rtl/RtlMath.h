// Numeric helpers: bit scans, fast float-to-integer rounding with asserted
// ranges, table-driven reciprocal and square-root approximations, small 2D
// and 3D vector operations and a few geometric queries. Single precision
// throughout, as designed.
#pragma once
#include <cmath>
#include <cstdint>

struct Vec2 { float x, y; };
struct Vec3 { float x, y, z; };
struct Vec4 { float x, y, z, w; };
struct Plane { float a, b, c, d; };  // a*x + b*y + c*z + d = 0, (a, b, c) unit length
struct Circle { float x, y, radius; };
struct Int3 { int32_t a, b, c; };
struct Int4 { int32_t a, b, c, d; };

// ---------------------------------------------------------------- bit scans
// v must not be 0.
uint32_t MathHighBit(uint32_t v);
uint32_t MathLowBit(uint32_t v);

// ---------------------------------------------------------------- rounding
// Signed forms: -2,097,151 <= x <= 2,097,151; round-to-nearest uses ties to even.
int32_t  MathRoundToInt(float x);
int32_t  MathFloorToInt(float x);
int32_t  MathCeilToInt(float x);
float    MathRound(float x);
float    MathFloor(float x);
float    MathCeil(float x);
// std::round (halves away from zero, the sign of a zero kept) to the bit,
// without the library call, for any float: the fraction left by truncation
// is exact below 2^23, and larger, infinite or NaN values go to the library.
// Inline for the per-vertex and per-channel loops that round.
inline float MathRoundHalfAway(float x) {
    if (!(std::fabs(x) < 8388608.0f)) return std::round(x);
    const float whole = float(int32_t(x));
    const float rest = x - whole;
    return std::copysign(whole + float(rest >= 0.5f) - float(rest <= -0.5f), x);
}
// Unsigned forms: -0.5 <= x <= 4,194,303 (floor: 0 <= x).
uint32_t MathRoundToUnsigned(float x);
uint32_t MathCeilToUnsigned(float x);
uint32_t MathFloorToUnsigned(float x);

// ---------------------------------------------------------------- approximations
// In place on a float; table lookup only. Reciprocal within 0.2%; inverse
// square root and square root (positive x) within 0.4%.
void MathFastRecip(float* x);
void MathFastInvSqrt(float* x);
void MathFastSqrt(float* x);
float MathFastRecipOf(float x);
float MathFastInvSqrtOf(float x);
float MathFastSqrtOf(float x);

// ---------------------------------------------------------------- vectors
Vec2 Vec2Add(const Vec2& a, const Vec2& b);
Vec2 Vec2Sub(const Vec2& a, const Vec2& b);
Vec3 Vec3Add(const Vec3& a, const Vec3& b);
Vec3 Vec3Sub(const Vec3& a, const Vec3& b);
// In-place forms change the first operand and copy the result to `out`
// (which may be null).
void Vec2AddInPlace(Vec2* a, const Vec2& b, Vec2* out = nullptr);
void Vec2SubInPlace(Vec2* a, const Vec2& b, Vec2* out = nullptr);
void Vec2MulInPlace(Vec2* a, const Vec2& b, Vec2* out = nullptr);
void Vec3AddInPlace(Vec3* a, const Vec3& b, Vec3* out = nullptr);
void Vec3SubInPlace(Vec3* a, const Vec3& b, Vec3* out = nullptr);
void Vec3MulInPlace(Vec3* a, const Vec3& b, Vec3* out = nullptr);
void Vec4AddAssign(Vec4* a, const Vec4& b);
Vec2 Vec2MulScalar(const Vec2& v, float s);
Vec2 Vec2ScalarMul(float s, const Vec2& v);
Vec3 Vec3MulScalar(const Vec3& v, float s);
Vec3 Vec3ScalarMul(float s, const Vec3& v);
void Vec2ScaleInPlace(Vec2* v, float s, Vec2* out = nullptr);
void Vec3ScaleInPlace(Vec3* v, float s, Vec3* out = nullptr);
Vec3 Vec3DivideCopy(const Vec3& v, float s);
Vec3 Vec3Set(float x, float y, float z);
Vec3 Vec3SetAll(float v);
void Int3Init(Int3* r, int32_t a, int32_t b, int32_t c);
void Int4Init(Int4* r, int32_t a, int32_t b, int32_t c, int32_t d);
int  Int3Equal(const Int3& a, const Int3& b);
float Vec3Dot(const Vec3& a, const Vec3& b);
Vec3  Vec3Cross(const Vec3& a, const Vec3& b);
float Vec3LengthSq(const Vec3& v);
// A zero-length vector normalises to the zero vector (in place: result 0).
void Vec2Normalize(Vec2* out, const Vec2& v);
void Vec3Normalize(Vec3* out, const Vec3& v);
int  Vec2NormalizeInPlace(Vec2* v);
int  Vec3NormalizeInPlace(Vec3* v);
void Vec3NormalizeFast(Vec3* out, const Vec3& v);

// ---------------------------------------------------------------- geometry
// The points must not be collinear.
void  PlaneFromPoints(Plane* out, const Vec3& p0, const Vec3& p1, const Vec3& p2);
void  Vec3ClosestOnSegment(Vec3* out, const Vec3& p, const Vec3& a, const Vec3& b);
float Vec2SegmentDistSq(const Vec2& p, const Vec2& a, const Vec2& b);
float Vec2SegmentDistSqParam(const Vec2& p, const Vec2& a, const Vec2& b, float* t);
// Segments p + s*d and q + t*e, s and t in [0, 1] ends included; parallel
// directions never cross.
int Vec2SegmentsCross(const Vec2& p, const Vec2& d, const Vec2& q, const Vec2& e);
int Vec2LineIntersect(const Vec2& p, const Vec2& d, const Vec2& q, const Vec2& e, float* s, float* t);
// Entry and exit parameters of p + t*d against a circle (t1 <= t2).
int Vec2RayCircleIntersect(const Circle& c, const Vec2& p, const Vec2& d, float* t1, float* t2);
int Vec2RayCircleIntersectB(const Circle& c, const Vec2& p, const Vec2& d, float* t1, float* t2);
