// Bounds records (a sphere about the centre and a box of half extents) and
// the tests run on them: view visibility with a sort depth, rays and cones
// against spheres, and box overlap.
#pragma once
#include <cstdint>

#include "Engine/Gr/GrView.h"

struct GrBounds {
    Vec3 centre;
    float radius;
    Vec3 half;
};
static_assert(sizeof(GrBounds) == 28, "seven floats");

struct GrSphere {
    float x, y, z, r;
};

void  GrBoundClear(GrBounds* b);
void  GrBoundFromBox(GrBounds* b, const Vec3& lo, const Vec3& hi);
void  GrBoundFromPoints(GrBounds* b, uint32_t count, const Vec3* first, uint32_t stride);
void  GrBoundFromSpheres(GrBounds* b, uint32_t count, const GrSphere* spheres);
int   GrBoundOverlapsBox(const GrBounds& b, const Vec3& lo, const Vec3& hi);
int   GrBoundSphereInCone(const GrSphere& s, const Vec3& origin, const Vec3& dir, float slope);
float GrBoundSphereRayDistance(const GrSphere& s, const Vec3& origin, const Vec3& dir);
int   GrBoundIsVisible(const GrBounds& b, const GrPlane4* planes, float depthLength, uint32_t clipCount,
                       const GrPlane4* clipPlanes, float* depth);
