// 3x4 affine matrices of the graphics engine. Points are column vectors,
// p' = R p + t, and A*B applies B first. The kind-flag word records what a
// matrix may contain so that cheap paths (rigid inverse, unit scale) can be
// chosen and misuse caught.
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"

enum : uint32_t {
    GR_MATRIX_ROTATED = 1,       // off-diagonal terms in the 3x3 part
    GR_MATRIX_SCALED = 2,        // rows not of unit length
    GR_MATRIX_NONUNIFORM = 4,    // rows of different lengths
    GR_MATRIX_PROJECTIVE = 8,    // depth mixed into x and y
    GR_MATRIX_ORTHOGRAPHIC = 16, // an orthographic projection
};

struct GrTransMatrix {
    float m[3][4];
    uint32_t flags;
};
static_assert(sizeof(GrTransMatrix) == 52, "twelve floats and the flag word");

// GrMatrixStrip modes.
enum : uint32_t { GR_STRIP_TRANSLATION = 1, GR_STRIP_ROTATION = 2, GR_STRIP_SCALE = 4 };

void  GrMatrixIdentity(GrTransMatrix* m);
void  GrMatrixCopy(GrTransMatrix* dst, const GrTransMatrix& src);
void  GrMatrixFromRows(GrTransMatrix* dst, const float r0[4], const float r1[4], const float r2[4]);
void  GrMatrixFrom2D(GrTransMatrix* dst, const float a[3], const float b[3]);
void  GrMatrixViewBasis(GrTransMatrix* dst, const Vec3& origin, const Vec3& forward, const Vec3& up);
// dst must not alias an operand.
void  GrMatrixMultiply(GrTransMatrix* dst, const GrTransMatrix& a, const GrTransMatrix& b);
void  GrMatrixMultiplyRows(GrTransMatrix* dst, const GrTransMatrix& a, const float r0[4], const float r1[4],
                           const float r2[4], uint32_t flags);
void  GrMatrixPreMultiplyRows(GrTransMatrix* dst, const float r0[4], const float r1[4], const float r2[4],
                              uint32_t flags, const GrTransMatrix& a);
void  GrMatrixTranslate(GrTransMatrix* dst, const GrTransMatrix& a, const Vec3& v);
void  GrMatrixPreTranslate(GrTransMatrix* dst, const GrTransMatrix& a, const Vec3& v);
void  GrMatrixInvert(GrTransMatrix* m);
void  GrMatrixInvertRigid(GrTransMatrix* m);
float GrMatrixMaxScale(const GrTransMatrix& m);
void  GrMatrixStrip(GrTransMatrix* m, uint32_t mode);
Vec3  GrMatrixTransformPoint(const GrTransMatrix& m, const Vec3& p);
Vec3  GrMatrixTransformVector(const GrTransMatrix& m, const Vec3& v);
// n points at once (out may equal in); the same results as point by point.
void  GrMatrixTransformPoints(const GrTransMatrix& m, uint32_t n, const Vec3* in, Vec3* out);
Vec3  GrMatrixInverseTransformPoint(const GrTransMatrix& m, const Vec3& p);
Vec3  GrMatrixInverseTransformVector(const GrTransMatrix& m, const Vec3& v);
Vec3  GrTriangleNormal(const Vec3& p0, const Vec3& p1, const Vec3& p2);
Vec3  Vec3Negate(const Vec3& v);

// Device forms: 16 floats, rows of four, row vectors (v' = v * M).
void  GrMatrixToDevice(const GrTransMatrix& m, float out[16]);
void  GrMatrixToDeviceProjection(const GrTransMatrix& m, float out[16]);
void  GrMatrixToDeviceTex2D(const GrTransMatrix& m, float out[16]);
void  GrMatrixToDevice2x2(const GrTransMatrix& m, float out[4]);
