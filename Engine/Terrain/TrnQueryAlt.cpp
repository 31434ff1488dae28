/*
 * Finds the smallest z, and on request the normal, of the terrain surface under a disc. Both
 * queries raise the radius to at least 1, clip the disc to the map with TrnDiscRects and pass
 * triangles, shifted so that the disc's centre is the origin, to TrnDiscTriangle, which folds them
 * into a running minimum. TrnQueryAltitude reads full-resolution cells; TrnQueryAltitudeLod walks
 * each chunk's draw tree through LodDisc and uses full cells where there is no chunk. The zero
 * plane's normal is {0, 0, -1}, so a smaller z is higher up.
 */
#include "Engine/Terrain/TrnQueryAlt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Base/rtl/AssertAt.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnLod.h"
#include "Engine/Terrain/TrnQueryBasic.h"
#include "Engine/Terrain/TrnScratch.h"
#include "Engine/Terrain/TrnTable.h"
#include "Engine/Terrain/TrnUpdate.h"

namespace {

constexpr const char* kSource = "TrnQueryAlt";

float Cross2(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// std::fmin and std::fmax without the library call: of two equal values the
// library answers the first (+0 and -0 alike), and a NaN is left to it.
float Lower(float x, float y) { return x <= y ? x : y < x ? y : std::fmin(x, y); }
float Higher(float x, float y) { return x >= y ? x : y > x ? y : std::fmax(x, y); }

// Whether (x, y) lies in the triangle's projection, edges included.
bool InTriangle(const Vec3& a, const Vec3& b, const Vec3& c, float x, float y) {
    const float d0 = Cross2(b.x - a.x, b.y - a.y, x - a.x, y - a.y);
    const float d1 = Cross2(c.x - b.x, c.y - b.y, x - b.x, y - b.y);
    const float d2 = Cross2(a.x - c.x, a.y - c.y, x - c.x, y - c.y);
    // Accepting all signs positive or all negative makes the test independent of the triangle's
    // winding.
    return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
}

// The edge a -> b against the circle: the z values of its ends when both lie
// inside, else the z at each crossing of the circle. True when anything
// counted.
bool DiscEdge(const Vec3& a, const Vec3& b, float r2, float* lowest) {
    const bool aIn = a.x * a.x + a.y * a.y < r2, bIn = b.x * b.x + b.y * b.y < r2;
    if (aIn && bIn) {
        *lowest = Lower(*lowest, Lower(a.z, b.z));
        return true;
    }
    const float dx = b.x - a.x, dy = b.y - a.y;
    // Coefficients of |a + t (b - a)|^2 = r2 in t. For a = (-2, 0), b = (2, 0) and r2 = 1 they are
    // 16, -16 and 3; q becomes 12 and the roots 0.75 and 0.25, which are x = 1 and x = -1.
    const float qa = dx * dx + dy * dy, qb = 2 * (a.x * dx + a.y * dy), qc = a.x * a.x + a.y * a.y - r2;
    // An edge with no extent in the projection has no crossing to solve for, and qa is a divisor
    // below.
    if (qa == 0.0f) return false;
    const float disc = qb * qb - 4 * qa * qc;
    if (disc < 0.0f) return false;
    // The two roots without cancellation.
    const float q = -0.5f * (qb + std::copysign(std::sqrt(disc), qb));
    float roots[2];
    uint32_t n = 0;
    roots[n++] = q / qa;
    // q is 0 only when qb and the discriminant both are; the single root is then 0 and qc / q
    // would divide by zero.
    if (q != 0.0f) roots[n++] = qc / q;
    bool touched = false;
    for (uint32_t k = 0; k < n; ++k) {
        const float t = roots[k];
        // Roots outside 0 to 1 lie on the line beyond the edge's ends. The negated form also drops
        // a NaN.
        if (!(t >= 0.0f && t <= 1.0f)) continue;
        *lowest = Lower(*lowest, a.z + t * (b.z - a.z));
        touched = true;
    }
    return touched;
}

}  // namespace

// The plane is n . p + d = 0, and its extremes on the circle lie along plus and minus the normal's
// xy direction. The caller must rule out a zero n.z and a zero xy part, both divisors here. For n
// = (3, 4, 1), d = 0 and r = 2 the length is 5, zPlus is -10, and the result is (1.2, 1.6, -10).
// Comparing both candidates makes the sign of n.z irrelevant.
Vec3 TrnDiscPlaneLowest(const Vec3& n, float d, float r) {
    const float len = std::sqrt(n.x * n.x + n.y * n.y);
    const float ux = n.x / len, uy = n.y / len;
    const float zPlus = -(d + r * len) / n.z, zMinus = -(d - r * len) / n.z;
    // At (x, y) = s r u the plane's z is -(d + s r |n_xy|) / n_z.
    return zPlus < zMinus ? Vec3{r * ux, r * uy, zPlus} : Vec3{-r * ux, -r * uy, zMinus};
}

// Over the part of a flat triangle inside the disc, the smallest z lies at a vertex, at an edge
// crossing or on the circle itself, and the steps below cover these in turn. With flags 0 this is
// a pure overlap test: `lowest` is not written and `normalSum` may be null.
bool TrnDiscTriangle(const Vec3& a, const Vec3& b, const Vec3& c, float r, uint32_t flags, float* lowest,
                     Vec3* normalSum) {
    const float r2 = r * r;
    float z = std::numeric_limits<float>::infinity();
    bool touched = DiscEdge(a, b, r2, &z);
    touched |= DiscEdge(b, c, r2, &z);
    touched |= DiscEdge(c, a, r2, &z);
    const Vec3* v[3] = {&a, &b, &c};
    bool anyInside = false;
    for (const Vec3* p : v)
        if (p->x * p->x + p->y * p->y < r2) {
            // A vertex inside the circle is part of the surface in the disc,
            // also when both its edges leave the circle.
            anyInside = true;
            z = Lower(z, p->z);
        }
    bool contributed = touched || anyInside;
    // With no edge crossing and no vertex inside, the disc can still lie wholly within the
    // triangle, and then its centre does too.
    if (!contributed) contributed = InTriangle(a, b, c, 0.0f, 0.0f);
    if (!contributed) return false;
    // Left unnormalised on purpose of weighting: its length is twice the triangle's area, so
    // larger, steeper triangles count for more in the sum.
    const Vec3 n = Vec3Cross(Vec3Sub(c, b), Vec3Sub(a, b));
    if (flags & kTrnDiscLowest) {
        if (n.x != 0.0f || n.y != 0.0f) {
            if (n.z != 0.0f) {
                const float d = -Vec3Dot(n, a);
                const Vec3 p = TrnDiscPlaneLowest(n, d, r);
                // The plane's extreme point counts only where the triangle covers it; otherwise
                // the minimum is at a vertex or crossing already taken.
                if (InTriangle(a, b, c, p.x, p.y)) z = Lower(z, p.z);
            }
        } else {
            z = Lower(z, a.z);
        }
        *lowest = Lower(*lowest, z);
    }
    if (flags & kTrnDiscNormal) {
        normalSum->x += n.x;
        normalSum->y += n.y;
        normalSum->z += n.z;
    }
    return true;
}

bool TrnDiscRects(const Terrain* t, const TrnDisc& disc, MapIterRect* cells, MapIterRect* chunks) {
    ASSERT_AT(disc.radius != 0.0f, kSource, __LINE__);
    // Clipping to the terrain first keeps the offsets below from going negative before they are
    // converted to unsigned.
    const float left = Higher(disc.x - disc.radius, t->rect.x0), right = Lower(disc.x + disc.radius, t->rect.x1);
    const float bottom = Higher(disc.y - disc.radius, t->rect.y0), top = Lower(disc.y + disc.radius, t->rect.y1);
    if (!(left <= right && bottom <= top)) return false;
    const float s = kTrnSampleSpacing;
    // Rows count down from y1, so the top edge gives j0. The ranges are half-open: a span from 1.5
    // to 33.2 samples gives cells 1 to 34 and chunks 0 to (34 + 31) / 32 = 2, that is chunks 0 and
    // 1.
    uint32_t i0 = uint32_t(std::floor((left - t->rect.x0) / s)), j0 = uint32_t(std::floor((t->rect.y1 - top) / s));
    uint32_t i1 = uint32_t(std::ceil((right - t->rect.x0) / s)), j1 = uint32_t(std::ceil((t->rect.y1 - bottom) / s));
    // The cells hold samples up to W and H.
    if (i1 > t->width) i1 = t->width;
    if (j1 > t->height) j1 = t->height;
    // Keeps a range empty rather than reversed when the disc only touches the far border.
    if (i0 > i1) i0 = i1;
    if (j0 > j1) j0 = j1;
    *cells = {i0, j0, i1, j1};
    *chunks = {i0 / 32, j0 / 32, (i1 + 31) / 32, (j1 + 31) / 32};
    return true;
}

namespace {

// Both triangles of every cell of [i0, i1) x [j0, j1) against the disc.
bool FullCells(const Terrain* t, const TrnDisc& disc, uint32_t i0, uint32_t j0, uint32_t i1, uint32_t j1,
               uint32_t flags, float* lowest, Vec3* sum) {
    const SampleBlockGrid<float>* h = &t->map.heights;
    const float s = kTrnSampleSpacing;
    bool any = false;
    for (uint32_t j = j0; j < j1; ++j) {
        const float yt = t->rect.y1 - s * float(j) - disc.y, yb = yt - s;
        for (uint32_t i = i0; i < i1; ++i) {
            const float xl = t->rect.x0 + s * float(i) - disc.x, xr = xl + s;
            const Vec3 tl{xl, yt, TrnHeightAt(h, i, j)}, tr{xr, yt, TrnHeightAt(h, i + 1, j)};
            const Vec3 bl{xl, yb, TrnHeightAt(h, i, j + 1)}, br{xr, yb, TrnHeightAt(h, i + 1, j + 1)};
            // The cell is cut along the diagonal from top right to bottom left. On level ground
            // both triangles yield a normal towards -z, matching the zero plane's.
            any |= TrnDiscTriangle(tl, tr, bl, disc.radius, flags, lowest, sum);
            any |= TrnDiscTriangle(tr, br, bl, disc.radius, flags, lowest, sum);
        }
    }
    return any;
}

// Measures one chunk against the disc using the triangles of its draw tree. Walk descends the
// quadtree, Node sorts out quads that are outside or wholly inside, and Leaf descends the triangle
// tree of the quads that are left.
struct LodDisc {
    const Terrain*      t;
    const TerrainChunk* chunk;
    const ChunkLodTree* tree;
    TrnDisc             disc;

    float Height(uint32_t sx, uint32_t sy) const {
        return TrnHeightAt(&t->map.heights, 32 * chunk->column + sx, 32 * chunk->row + sy);
    }
    // A sample relative to the disc's centre.
    Vec3 At(uint32_t sx, uint32_t sy) const {
        return Vec3{chunk->originX + kTrnSampleSpacing * float(sx) - disc.x,
                    chunk->originY - kTrnSampleSpacing * float(sy) - disc.y, Height(sx, sy)};
    }
    // The node's lowest sample: from the chunk's table, or found here.
    float NodeLowest(uint32_t node) const {
        const TrnTable& tb = TrnTables();
        const uint32_t x = tb.quadX[node], y = tb.quadY[node], n = tb.quadSize[node];
        // The table holds a 16-bit vertex index per splittable node, copied out with memcpy so
        // that alignment does not matter. Other nodes are scanned over (n + 1) x (n + 1) samples,
        // both borders included.
        if (n > 1 && node < kTrnQuadSplittable && chunk->errorBlock) {
            uint16_t v;
            std::memcpy(&v, chunk->errorBlock + 2 * node, 2);
            return Height(tb.vertexX[v], tb.vertexY[v]);
        }
        float z = std::numeric_limits<float>::infinity();
        for (uint32_t dy = 0; dy <= n; ++dy)
            for (uint32_t dx = 0; dx <= n; ++dx) z = Lower(z, Height(x + dx, y + dy));
        return z;
    }
    // 0 outside, 1 crossing, 2 wholly inside.
    uint32_t Node(uint32_t node) const {
        const TrnTable& tb = TrnTables();
        const uint32_t x = tb.quadX[node], y = tb.quadY[node], n = tb.quadSize[node];
        const float r2 = disc.radius * disc.radius;
        uint32_t inside = 0;
        for (uint32_t k = 0; k < 4; ++k) {
            const Vec3 p = At(x + (k & 1) * n, y + (k >> 1) * n);
            inside += p.x * p.x + p.y * p.y < r2;
        }
        // A disc is convex, so four corners inside mean the whole quad is inside.
        if (inside == 4) return 2;
        if (inside) return 1;
        const Vec3 a = At(x, y), b = At(x + n, y + n);  // top-left, bottom-right
        // This compares bounding boxes and may report a crossing that is not there: with radius 5
        // and the nearest corner at (4, 4) the boxes overlap although the circle misses. Leaf's
        // triangle tests settle such cases.
        const bool overlap = !(disc.radius < a.x || -disc.radius > b.x || disc.radius < b.y || -disc.radius > a.y);
        return overlap ? 1 : 0;
    }
    Vec3 Corner(uint32_t leaf, uint32_t vertex) const {
        const TrnTable& tb = TrnTables();
        const uint32_t w = tb.quadSize[leaf];
        // The vertex table is laid out for a quad 32 wide and scaled down to the leaf: in a leaf
        // of 8, coordinate 16 becomes 4.
        return At(tb.quadX[leaf] + tb.vertexX[vertex] * w / 32, tb.quadY[leaf] + tb.vertexY[vertex] * w / 32);
    }
    bool Leaf(uint32_t leaf, float* lowest) const {
        const TrnTable& tb = TrnTables();
        const uint32_t w = tb.quadSize[leaf];
        bool any = false;
        uint32_t stack[64];
        uint32_t top = 0;
        stack[top++] = 1;
        stack[top++] = 0;
        while (top) {
            const uint32_t m = stack[--top];
            const Vec3 a = Corner(leaf, tb.triangle[m][0]), b = Corner(leaf, tb.triangle[m][1]),
                       c = Corner(leaf, tb.triangle[m][2]);
            // Triangles 0 and 1 are the roots and m has children 2m + 2 and 2m + 3. The finest
            // level starts at 2w^2 - 2, so for w = 2 only 0 to 5 can split. Both children must be
            // present, or the parent itself is the surface.
            const bool split = m < 2 * w * w - 2 && ChunkLodTreeBinPresent(tree, leaf, 2 * m + 2) &&
                               ChunkLodTreeBinPresent(tree, leaf, 2 * m + 3);
            if (!split) {
                any |= TrnDiscTriangle(a, b, c, disc.radius, kTrnDiscLowest, lowest, nullptr);
                continue;
            }
            float unused = 0;
            // The children cover the same ground as their parent, so a parent clear of the disc
            // ends the descent. Each split adds one net entry, and a leaf of 32 splits at most ten
            // times, so the stack stays at 12 or fewer.
            if (!TrnDiscTriangle(a, b, c, disc.radius, 0, &unused, nullptr)) continue;
            stack[top++] = 2 * m + 3;
            stack[top++] = 2 * m + 2;
        }
        return any;
    }
    bool Walk(float* lowest) const {
        if (!ChunkLodTreeIsSplit(tree, 0)) return Leaf(0, lowest);
        bool any = false;
        uint32_t stack[64];
        uint32_t top = 0;
        // Pushed in reverse so that node 1 is popped first; the children 4n + 1 to 4n + 4 below
        // follow the same pattern.
        for (uint32_t n = 4; n >= 1; --n) stack[top++] = n;
        while (top) {
            const uint32_t n = stack[--top];
            const uint32_t where = Node(n);
            if (where == 0) continue;
            // A quad wholly inside needs no triangle tests, so its lowest sample answers for it
            // without going deeper.
            if (where == 2) {
                *lowest = Lower(*lowest, NodeLowest(n));
                any = true;
            } else if (n < kTrnQuadSplittable && ChunkLodTreeIsSplit(tree, n)) {
                for (uint32_t k = 4; k >= 1; --k) stack[top++] = 4 * n + k;
            } else {
                any |= Leaf(n, lowest);
            }
        }
        return any;
    }
};

}  // namespace

bool TrnQueryAltitudeLod(Terrain* t, const TrnDisc& in, float* altitude) {
    ASSERT_AT(t && t->kind == 0 && altitude, kSource, __LINE__);
    ASSERT_AT(in.radius >= 0.0f, kSource, __LINE__);
    TrnDisc disc = in;
    // A smaller radius, zero included, becomes 1, which also meets TrnDiscRects' demand for a
    // non-zero radius.
    if (!(disc.radius >= 1.0f)) disc.radius = 1.0f;
    float lowest = std::numeric_limits<float>::infinity();
    bool any = false;
    MapIterRect cells, chunks;
    if (TrnDiscRects(t, disc, &cells, &chunks)) {
        // The two scratch areas span the whole chunk loop and are released in reverse order; a
        // return added inside the loop would skip that.
        TrnScratchCreate(0);
        TrnScratchCreate(1);
        for (uint32_t r = chunks.y0; r < chunks.y1; ++r)
            for (uint32_t c = chunks.x0; c < chunks.x1; ++c) {
                TerrainChunk* chunk = TrnUpdateChunk(t, c, r);
                if (!chunk) {
                    // The cell range is cut to this chunk so that neighbouring chunks are not
                    // counted here: cells 1 to 34 in chunk column 1 become 32 to 34.
                    const uint32_t i0 = std::max(cells.x0, 32 * c), i1 = std::min(cells.x1, 32 * c + 32);
                    const uint32_t j0 = std::max(cells.y0, 32 * r), j1 = std::min(cells.y1, 32 * r + 32);
                    any |= FullCells(t, disc, i0, j0, i1, j1, kTrnDiscLowest, &lowest, nullptr);
                    continue;
                }
                // This has to run before drawTree is read for the walk.
                TrnUpdateEnsureChunk(t, chunk, 3);
                any |= LodDisc{t, chunk, chunk->drawTree, disc}.Walk(&lowest);
            }
        TrnScratchDestroy(1);
        TrnScratchDestroy(0);
    }
    if (!any) {
        *altitude = 0.0f;
        return false;
    }
    *altitude = (t->flags & kTrnFlagZeroPlane) && lowest > 0.0f ? 0.0f : lowest;
    return true;
}

// Either output may be null. The terrain is const here: this query reads heights only and does not
// bring chunks up to date as TrnQueryAltitudeLod does.
bool TrnQueryAltitude(const Terrain* t, const TrnDisc& in, float* altitude, Vec3* normal) {
    ASSERT_AT(t && t->kind == 0, kSource, __LINE__);
    ASSERT_AT(in.radius >= 0.0f, kSource, __LINE__);
    TrnDisc disc = in;
    if (!(disc.radius >= 1.0f)) disc.radius = 1.0f;
    float lowest = std::numeric_limits<float>::infinity();
    Vec3  sum{0, 0, 0};
    bool  any = false;
    MapIterRect cells, chunks;
    if (TrnDiscRects(t, disc, &cells, &chunks)) {
        // The smallest z is always found: the sea plane caps the normal too.
        const uint32_t flags = kTrnDiscLowest | (normal ? kTrnDiscNormal : 0);
        any = FullCells(t, disc, cells.x0, cells.y0, cells.x1, cells.y1, flags, &lowest, &sum);
    }
    if (!any) {
        if (altitude) *altitude = 0.0f;
        if (normal) *normal = Vec3{0, 0, 0};
        return false;
    }
    // Normalising comes before the zero plane check, which replaces the result when the whole
    // surface under the disc has z above 0.
    if (normal) Vec3Normalize(normal, sum);
    if ((t->flags & kTrnFlagZeroPlane) && lowest > 0.0f) {
        lowest = 0.0f;
        if (normal) *normal = Vec3{0, 0, -1};
    }
    if (altitude) *altitude = lowest;
    return true;
}
