#include "Engine/Terrain/TrnQueryInt.h"

#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Engine/Services/Partition.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnQueryBasic.h"

namespace {

constexpr const char* kSource = "TrnQueryInt";
constexpr float kRayLimit = 40000.0f;

struct Segment {
    Vec3 p0, p1, delta, dir;
};

// The plane through a, b, c (vertex order of the cell's triangles): normal
// normalise((c - b) x (a - b)), offset -(n . a).
void TrianglePlane(const Vec3& a, const Vec3& b, const Vec3& c, Vec3* n, float* d) {
    Vec3 v = Vec3Cross(Vec3Sub(c, b), Vec3Sub(a, b));
    Vec3NormalizeFast(n, v);
    *d = -Vec3Dot(*n, a);
}

// Cell (i, j) against the segment: the first triangle, then the second.
bool IntersectCell(const Terrain* t, const Segment& s, uint32_t i, uint32_t j, float* fraction) {
    const SampleBlockGrid<float>* h = &t->map.heights;
    const float xl = t->rect.x0 + kTrnSampleSpacing * float(i), yt = t->rect.y1 - kTrnSampleSpacing * float(j);
    const float xr = xl + kTrnSampleSpacing, yb = yt - kTrnSampleSpacing;
    const Vec3 tl{xl, yt, TrnHeightAt(h, i, j)}, tr{xr, yt, TrnHeightAt(h, i + 1, j)};
    const Vec3 bl{xl, yb, TrnHeightAt(h, i, j + 1)}, br{xr, yb, TrnHeightAt(h, i + 1, j + 1)};
    Vec3  n;
    float d, f;
    TrianglePlane(tl, tr, bl, &n, &d);
    if (TrnIntersectPlane(n, d, s.p0, s.p1, s.dir, 0.0f, &f)) {
        const float x = s.p0.x + s.delta.x * f, y = s.p0.y + s.delta.y * f;
        if (x >= xl && y <= yt && (x - tr.x) <= (y - tr.y)) {
            *fraction = f;
            return true;
        }
    }
    TrianglePlane(tr, br, bl, &n, &d);
    if (TrnIntersectPlane(n, d, s.p0, s.p1, s.dir, 0.0f, &f)) {
        const float x = s.p0.x + s.delta.x * f, y = s.p0.y + s.delta.y * f;
        if (x <= xr && y >= yb && (x - bl.x) >= (y - bl.y)) {
            *fraction = f;
            return true;
        }
    }
    return false;
}

bool RangesMeet(float a0, float a1, float b0, float b1) {
    const float lo = std::fmax(std::fmin(a0, a1), b0), hi = std::fmin(std::fmax(a0, a1), b1);
    return !(lo > hi);
}

bool IntersectChunk(const Terrain* t, const Segment& s, uint32_t column, uint32_t row, float* fraction) {
    const TrnBox box = TrnGetChunkBox(t, column, row);
    if (!RangesMeet(s.p0.x, s.p1.x, box.x0, box.x1) || !RangesMeet(s.p0.y, s.p1.y, box.y0, box.y1) ||
        !RangesMeet(s.p0.z, s.p1.z, box.z0, box.z1))
        return false;
    // The chunk's 32 x 32 cells crossed by the segment, in order.
    const float area[4] = {box.x0, box.y0, box.x1, box.y1};
    PartitionWalker w;
    PartitionWalkerInit(&w, area, 32, 32);
    if (!PartitionWalkerStartSegment(&w, Vec2{s.p0.x, s.p0.y}, Vec2{s.p1.x, s.p1.y})) return false;
    do {
        if (IntersectCell(t, s, 32 * column + uint32_t(w.column), 32 * row + uint32_t(w.row), fraction)) return true;
    } while (PartitionWalkerNext(&w));
    return false;
}

}  // namespace

bool TrnIntersectPlane(const Vec3& n, float d, const Vec3& p0, const Vec3& p1, const Vec3& dir, float minimum,
                       float* fraction) {
    if (Vec3Dot(n, dir) > 0.0f) return false;
    const float s0 = Vec3Dot(n, p0) + d, s1 = Vec3Dot(n, p1) + d;
    if ((s0 > 0.0f && s1 > 0.0f) || (s0 < 0.0f && s1 < 0.0f)) return false;
    const float f = s0 == s1 ? 0.0f : s0 / (s0 - s1);
    if (f < minimum) return false;
    *fraction = f;
    return true;
}

bool TrnIntersectSegment(const Terrain* t, const Vec3& p0, const Vec3& p1, float* fraction) {
    ASSERT_AT(t && t->kind == 0 && fraction, kSource, __LINE__);
    Segment s{p0, p1, Vec3Sub(p1, p0), {}};
    Vec3Normalize(&s.dir, s.delta);
    bool  planeHit = false;
    float planeFraction = 0.0f;
    if (t->flags & kTrnFlagZeroPlane) {
        float f;
        if (TrnIntersectPlane(Vec3{0, 0, -1}, 0.0f, p0, p1, s.dir, 0.0f, &f)) {
            const float x = p0.x + s.delta.x * f, y = p0.y + s.delta.y * f;
            if (x >= t->rect.x0 && x < t->rect.x1 && y >= t->rect.y0 && y < t->rect.y1) {
                planeHit = true;
                planeFraction = f;
            }
        }
    }
    const float area[4] = {t->rect.x0, t->rect.y0, t->rect.x1, t->rect.y1};
    PartitionWalker w;
    PartitionWalkerInit(&w, area, t->columns, t->rows);
    if (!PartitionWalkerStartSegment(&w, Vec2{p0.x, p0.y}, Vec2{p1.x, p1.y})) return false;
    bool  chunkHit = false;
    float chunkFraction = 0.0f;
    do {
        chunkHit = IntersectChunk(t, s, uint32_t(w.column), uint32_t(w.row), &chunkFraction);
    } while (!chunkHit && PartitionWalkerNext(&w));
    if (chunkHit && planeHit) *fraction = chunkFraction < planeFraction ? chunkFraction : planeFraction;
    else if (chunkHit) *fraction = chunkFraction;
    else if (planeHit) *fraction = planeFraction;
    else *fraction = 0.0f;
    return chunkHit || planeHit;
}

bool TrnIntersectSegmentTo(const Terrain* t, const Vec3& p0, const Vec3& p1, float* fraction) {
    return TrnIntersectSegment(t, p0, p1, fraction);
}

bool TrnIntersectRay(const Terrain* t, const Vec3& origin, const Vec3& direction, float* length) {
    ASSERT_AT(t && length, kSource, __LINE__);
    const float l = *length < kRayLimit ? *length : kRayLimit;
    const Vec3 p1{origin.x + direction.x * l, origin.y + direction.y * l, origin.z + direction.z * l};
    float f = 0.0f;
    if (!TrnIntersectSegment(t, origin, p1, &f)) return false;
    *length = l * f;
    return true;
}
