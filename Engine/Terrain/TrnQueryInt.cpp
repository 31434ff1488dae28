#include "Engine/Terrain/TrnQueryInt.h"

#include <cmath>
#include <utility>

#include "Base/rtl/AssertAt.h"
#include "Engine/Services/Partition.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnQueryBasic.h"

namespace {

constexpr const char* kSource = "TrnQueryInt";

// Plain comparisons (the library's fmin and fmax are calls).
inline float Min(float a, float b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a < b ? b : a; }
// The vector helpers of the cell tests, inline here.
inline float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Sub(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr float kRayLimit = 40000.0f;

struct Segment {
    Vec3 p0, p1, delta, dir;
    float inv[2];  // 1 / delta.x, 1 / delta.y (infinite for 0)
};

// The part [t0, t1] of the segment whose projection lies in the box; false
// when none does.
bool ClipToBox(const Segment& s, float x0, float y0, float x1, float y1, float* t0, float* t1) {
    float a = 0.0f, b = 1.0f;
    const float p[2] = {s.p0.x, s.p0.y}, d[2] = {s.delta.x, s.delta.y}, lo[2] = {x0, y0}, hi[2] = {x1, y1};
    for (int k = 0; k < 2; ++k) {
        if (d[k] == 0.0f) {
            if (p[k] < lo[k] || p[k] > hi[k]) return false;
            continue;
        }
        float ta = (lo[k] - p[k]) * s.inv[k], tb = (hi[k] - p[k]) * s.inv[k];
        if (ta > tb) std::swap(ta, tb);
        a = ta > a ? ta : a;
        b = tb < b ? tb : b;
    }
    *t0 = a;
    *t1 = b;
    return a <= b;
}

// Whether the segment's part over the box stays wholly above (smaller z)
// or wholly below the heights [lo, hi]; it cannot cross the surface there.
// A margin of a unit keeps the test on the safe side of rounding.
bool ZRangeMisses(const Segment& s, float x0, float y0, float x1, float y1, float lo, float hi) {
    float t0, t1;
    if (!ClipToBox(s, x0, y0, x1, y1, &t0, &t1)) return true;
    const float za = s.p0.z + s.delta.z * t0, zb = s.p0.z + s.delta.z * t1;
    const float zmin = za < zb ? za : zb, zmax = za < zb ? zb : za;
    return zmax < lo - 1.0f || zmin > hi + 1.0f;
}

// The plane through a, b, c (vertex order of the cell's triangles): normal
// normalise((c - b) x (a - b)), offset -(n . a).
void TrianglePlane(const Vec3& a, const Vec3& b, const Vec3& c, Vec3* n, float* d) {
    const Vec3 v = Cross(Sub(c, b), Sub(a, b));
    const float k = MathFastInvSqrtOf(Dot(v, v));
    *n = Vec3{v.x * k, v.y * k, v.z * k};
    *d = -Dot(*n, a);
}

// Cell (i, j) against the segment: the first triangle, then the second.
// The height blocks a chunk's cells read: its own, the right, the lower
// and the lower right one (samples 32 of the chunk's cells lie in them).
struct ChunkHeights {
    const float* blocks[2][2];
    float At(uint32_t li, uint32_t lj) const {
        return blocks[lj >> 5][li >> 5][((lj & 31) << 5) | (li & 31)];
    }
};

ChunkHeights HeightsOf(const Terrain* t, uint32_t column, uint32_t row) {
    SampleBlockGrid<float>* h = const_cast<SampleBlockGrid<float>*>(&t->map.heights);
    ChunkHeights c;
    for (uint32_t b = 0; b < 2; ++b)
        for (uint32_t a = 0; a < 2; ++a) c.blocks[b][a] = SampleBlockGridBlock(h, column + a, row + b);
    return c;
}

bool IntersectCell(const Terrain* t, const ChunkHeights& heights, const Segment& s, uint32_t column, uint32_t row,
                   uint32_t li, uint32_t lj, float tIn, float tOut, float* fraction) {
    const uint32_t i = 32 * column + li, j = 32 * row + lj;
    const float xl = t->rect.x0 + kTrnSampleSpacing * float(i), yt = t->rect.y1 - kTrnSampleSpacing * float(j);
    const float xr = xl + kTrnSampleSpacing, yb = yt - kTrnSampleSpacing;
    const Vec3 tl{xl, yt, heights.At(li, lj)}, tr{xr, yt, heights.At(li + 1, lj)};
    const Vec3 bl{xl, yb, heights.At(li, lj + 1)}, br{xr, yb, heights.At(li + 1, lj + 1)};
    // Most cells are passed high above or far below.
    const float lo = Min(Min(tl.z, tr.z), Min(bl.z, br.z));
    const float hi = Max(Max(tl.z, tr.z), Max(bl.z, br.z));
    const float za = s.p0.z + s.delta.z * tIn, zb = s.p0.z + s.delta.z * tOut;
    if ((za < lo - 1.0f && zb < lo - 1.0f) || (za > hi + 1.0f && zb > hi + 1.0f)) return false;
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
    const float lo = Max(Min(a0, a1), b0), hi = Min(Max(a0, a1), b1);
    return !(lo > hi);
}

bool IntersectChunk(const Terrain* t, const Segment& s, uint32_t column, uint32_t row, float* fraction) {
    const TrnBox box = TrnGetChunkBox(t, column, row);
    if (!RangesMeet(s.p0.x, s.p1.x, box.x0, box.x1) || !RangesMeet(s.p0.y, s.p1.y, box.y0, box.y1) ||
        !RangesMeet(s.p0.z, s.p1.z, box.z0, box.z1))
        return false;
    // The same over the part of the segment above the chunk.
    if (ZRangeMisses(s, box.x0, box.y0, box.x1, box.y1, box.z0, box.z1)) return false;
    // The chunk's 32 x 32 cells crossed by the segment, in order (a step
    // across a corner goes up or down first), each with the part of the
    // segment above it.
    float t0, t1;
    if (!ClipToBox(s, box.x0, box.y0, box.x1, box.y1, &t0, &t1)) return false;
    // Only where the segment lies between the chunk's height bounds can it
    // meet the surface: the walk starts and ends there.
    if (s.delta.z != 0.0f) {
        float za = (box.z0 - 1.0f - s.p0.z) / s.delta.z, zb = (box.z1 + 1.0f - s.p0.z) / s.delta.z;
        if (za > zb) std::swap(za, zb);
        t0 = Max(t0, za);
        t1 = Min(t1, zb);
        if (t0 > t1) return false;
    }
    const ChunkHeights heights = HeightsOf(t, column, row);
    const float cell = kTrnSampleSpacing;
    const float x = s.p0.x + s.delta.x * t0, y = s.p0.y + s.delta.y * t0;
    int32_t ci = int32_t(std::floor((x - box.x0) / cell)), cj = int32_t(std::floor((box.y1 - y) / cell));
    ci = ci < 0 ? 0 : (ci > 31 ? 31 : ci);
    cj = cj < 0 ? 0 : (cj > 31 ? 31 : cj);
    const float inf = INFINITY;
    const int32_t stepI = s.delta.x > 0 ? 1 : (s.delta.x < 0 ? -1 : 0);
    const int32_t stepJ = s.delta.y > 0 ? -1 : (s.delta.y < 0 ? 1 : 0);
    float nextX = inf, nextY = inf;
    if (stepI) nextX = (box.x0 + cell * float(ci + (stepI > 0)) - s.p0.x) * s.inv[0];
    if (stepJ) nextY = (box.y1 - cell * float(cj + (stepJ > 0)) - s.p0.y) * s.inv[1];
    const float deltaX = stepI ? cell * std::fabs(s.inv[0]) : inf, deltaY = stepJ ? cell * std::fabs(s.inv[1]) : inf;
    float tIn = t0;
    for (;;) {
        const float tOut = Min(Min(nextX, nextY), t1);
        if (IntersectCell(t, heights, s, column, row, uint32_t(ci), uint32_t(cj), tIn, tOut, fraction)) return true;
        if (tOut >= t1) return false;
        if (nextY <= nextX) {
            cj += stepJ;
            tIn = nextY;
            nextY += deltaY;
        } else {
            ci += stepI;
            tIn = nextX;
            nextX += deltaX;
        }
        if (ci < 0 || ci > 31 || cj < 0 || cj > 31) return false;
    }
}

}  // namespace

bool TrnIntersectPlane(const Vec3& n, float d, const Vec3& p0, const Vec3& p1, const Vec3& dir, float minimum,
                       float* fraction) {
    if (Dot(n, dir) > 0.0f) return false;
    const float s0 = Dot(n, p0) + d, s1 = Dot(n, p1) + d;
    if ((s0 > 0.0f && s1 > 0.0f) || (s0 < 0.0f && s1 < 0.0f)) return false;
    const float f = s0 == s1 ? 0.0f : s0 / (s0 - s1);
    if (f < minimum) return false;
    *fraction = f;
    return true;
}

bool TrnIntersectSegment(const Terrain* t, const Vec3& p0, const Vec3& p1, float* fraction) {
    ASSERT_AT(t && t->kind == 0 && fraction, kSource, __LINE__);
    Segment s{p0, p1, Vec3Sub(p1, p0), {}, {}};
    Vec3Normalize(&s.dir, s.delta);
    s.inv[0] = 1.0f / s.delta.x;
    s.inv[1] = 1.0f / s.delta.y;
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
