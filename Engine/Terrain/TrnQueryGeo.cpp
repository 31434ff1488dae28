/*
 * Computes surface normals from the height samples and gathers the terrain triangles under a
 * circle or quadrilateral into a geoset. A geometry query empties one shared triangle list, finds
 * the chunks its bounds touch, walks each chunk's quads and triangles, and finally hashes the list
 * to decide whether the caller's geoset must be replaced. Chunks with a record are brought up to
 * date before their drawing tree is read; the others are walked at full resolution. Because the
 * list is shared, one query must finish before the next begins.
 */
#include "Engine/Terrain/TrnQueryGeo.h"

#include <cmath>

#include "Base/rtl/Array.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnLod.h"
#include "Engine/Terrain/TrnQueryBasic.h"
#include "Engine/Terrain/TrnTable.h"
#include "Engine/Terrain/TrnUpdate.h"

namespace {

constexpr const char* kSource = "TrnQueryGeo";
constexpr float kS = kTrnSampleSpacing;
constexpr float kS2 = kTrnSampleSpacing * kTrnSampleSpacing;  // 9216

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Has no test for a zero vector; its caller passes z = -9216, so the length cannot be zero.
Vec3 FastUnit(const Vec3& v) {
    const float k = MathFastInvSqrtOf(Vec3LengthSq(v));
    return Vec3{v.x * k, v.y * k, v.z * k};
}

}  // namespace

void TrnQueryNormal(const Terrain* t, const Vec2& p, Vec3* normal) {
    ASSERT_AT(t && t->kind == 0 && normal, kSource, __LINE__);
    const float x = Clamp(p.x, t->rect.x0, t->rect.x1), y = Clamp(p.y, t->rect.y0, t->rect.y1);
    // A point on the right edge would give column = columns; the clamp moves it into the last
    // chunk. There the cell quotient is 32, clamped to 31, and fx becomes the full 96, so the edge
    // belongs to the last cell.
    const uint32_t column = uint32_t(Clamp(std::floor((x - t->rect.x0) / kTrnChunkUnits), 0, float(t->columns - 1)));
    const uint32_t row = uint32_t(Clamp(std::floor((t->rect.y1 - y) / kTrnChunkUnits), 0, float(t->rows - 1)));
    const float left = t->rect.x0 + kTrnChunkUnits * float(column), top = t->rect.y1 - kTrnChunkUnits * float(row);
    const uint32_t col = uint32_t(Clamp(std::floor((x - left) / kS), 0, 31));
    const uint32_t r = uint32_t(Clamp(std::floor((top - y) / kS), 0, 31));
    // Offsets from the cell's top-left corner, fy measured downward, so fx + fy = 96 is the
    // dividing diagonal.
    const float fx = x - (left + kS * float(col)), fy = (top - kS * float(r)) - y;
    const uint32_t i = 32 * column + col, j = 32 * row + r;
    const SampleBlockGrid<float>* h = &t->map.heights;
    // The vectors below are (dz/dx, dz/dy, -1) scaled by 9216, which avoids divisions. With h11 =
    // 96 and the other three 0, the lower right triangle gives (9216, -9216, -9216).
    const float h00 = TrnHeightAt(h, i, j), h10 = TrnHeightAt(h, i + 1, j);
    const float h01 = TrnHeightAt(h, i, j + 1), h11 = TrnHeightAt(h, i + 1, j + 1);
    // The cell's two triangles meet on the diagonal from its top-right to
    // its bottom-left corner.
    const Vec3 v = fx + fy > kS ? Vec3{(h11 - h01) * kS, (h10 - h11) * kS, -kS2}
                                : Vec3{(h10 - h00) * kS, (h00 - h01) * kS, -kS2};
    *normal = FastUnit(v);
}

void TrnQueryNormalAvg(const Terrain* t, const Vec2& p, float radius, Vec3* normal) {
    ASSERT_AT(t && t->kind == 0 && normal, kSource, __LINE__);
    ASSERT_AT(radius >= 0.0f, kSource, __LINE__);
    if (radius < kS) {
        TrnQueryNormal(t, p, normal);
        return;
    }
    const float left = std::fmax(p.x - radius, t->rect.x0), right = std::fmin(p.x + radius, t->rect.x1);
    const float bottom = std::fmax(p.y - radius, t->rect.y0), top = std::fmin(p.y + radius, t->rect.y1);
    ASSERT_AT(left <= right && bottom <= top, kSource, __LINE__);
    // First sample inclusive, last exclusive. Leaving out a sample exactly on the disc's far edge
    // loses nothing, since its weight would be 0.
    uint32_t i0 = uint32_t(std::floor((left - t->rect.x0) / kS)), i1 = uint32_t(std::ceil((right - t->rect.x0) / kS));
    uint32_t j0 = uint32_t(std::floor((t->rect.y1 - top) / kS)), j1 = uint32_t(std::ceil((t->rect.y1 - bottom) / kS));
    // Every sample used has its four neighbours.
    if (i0 == 0) i0 = 1;
    if (j0 == 0) j0 = 1;
    // The last sample used is then width - 1, whose right neighbour is the final sample of the
    // row.
    if (i1 >= t->width) i1 = t->width;
    if (j1 >= t->height) j1 = t->height;
    // Happens when the disc covers only the terrain's rim: centred 50 left of x0 with radius 100,
    // it ends at x0 + 50, so i0 and i1 are both 1.
    if (i0 >= i1 || j0 >= j1) {
        TrnQueryNormal(t, p, normal);
        return;
    }
    const SampleBlockGrid<float>* h = &t->map.heights;
    const float r2 = radius * radius;
    Vec3 total{0, 0, 0};
    for (uint32_t j = j0; j < j1; ++j) {
        const float dy = (t->rect.y1 - kS * float(j)) - p.y;
        for (uint32_t i = i0; i < i1; ++i) {
            const float dx = (t->rect.x0 + kS * float(i)) - p.x;
            // With a radius of 192, a sample 96 away weighs 1 - 9216 / 36864 = 0.75. Samples
            // outside the circle come out negative and are skipped.
            const float w = 1.0f - (dx * dx + dy * dy) / r2;
            if (w < 0.0f) continue;
            const float c = TrnHeightAt(h, i, j);
            const float l = TrnHeightAt(h, i - 1, j) - c, rr = TrnHeightAt(h, i + 1, j) - c;
            const float u = TrnHeightAt(h, i, j - 1) - c, d = TrnHeightAt(h, i, j + 1) - c;
            // This is the central difference (rr - l) / 192, and likewise for y, scaled by 4 x
            // 9216. For a slope rising 96 per sample along x, l = -96 and rr = 96, so x = 36864
            // against z = -36864, a tilt of 45 degrees.
            Vec3 s{-l * kS - l * kS + rr * kS + rr * kS, u * kS - d * kS - d * kS + u * kS, -4 * kS2};
            Vec3 n;
            Vec3Normalize(&n, s);
            total.x += n.x * w;
            total.y += n.y * w;
            total.z += n.z * w;
        }
    }
    // Each normal has a negative z and no weight is negative, so contributions cannot cancel out;
    // a zero total means that no sample carried weight.
    if (total.x == 0.0f && total.y == 0.0f && total.z == 0.0f) {
        TrnQueryNormal(t, p, normal);
        return;
    }
    Vec3Normalize(normal, total);
}

uint16_t* TrnQueryGeoIndices(uint32_t n) {
    ASSERT_AT(n >= 1 && n <= 16383, kSource, __LINE__);
    const uint32_t count = (n + 1) & ~1u;
    auto* out = static_cast<uint16_t*>(MemAlloc(count * sizeof(uint16_t), 0, kSource, __LINE__));
    for (uint32_t k = 0; k < n; ++k) out[k] = uint16_t(k);
    if (count > n) out[n] = 0;  // padding past the list
    return out;
}

// ---------------------------------------------------------------- geometry
namespace {

// 16383 is 3 x 5461, so cutting the list here leaves whole triangles. It is also the largest count
// TrnQueryGeoIndices accepts.
constexpr uint32_t kMaxVertices = 16383;
constexpr Fvf kPositionFvf = 1;

// Three consecutive entries form one triangle. Query empties the list at its start, and Finish
// reads it.
Array<Vec3> gTriangles{21};

// The shape a query collects under: a circle or a convex quadrilateral.
struct Shape {
    // Selects the valid fields: cx, cy and r when true, the corners q when false. The box is
    // filled for both, and ChunkRange uses it to choose chunks.
    bool  circle;
    float cx, cy, r;
    Vec2  q[4];
    float box[4];  // x0, y0, x1, y1
};

// Positive when p lies to the left of the line from a to b, with y upward.
float Cross2(const Vec2& a, const Vec2& b, const Vec2& p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Inside means that p is never on opposite sides of two edges, so either winding works. A point on
// an edge gives 0 there and does not count against it.
bool InConvex(const Vec2* poly, uint32_t n, const Vec2& p) {
    bool pos = false, neg = false;
    for (uint32_t k = 0; k < n; ++k) {
        const float c = Cross2(poly[k], poly[(k + 1) % n], p);
        pos |= c > 0;
        neg |= c < 0;
    }
    return !(pos && neg);
}

// Whether the segment p -> p + d meets the box (parametric clip).
bool SegmentMeetsBox(const Vec2& p, const Vec2& d, float x0, float y0, float x1, float y1) {
    float t0 = 0, t1 = 1;
    const float dd[2] = {d.x, d.y}, pp[2] = {p.x, p.y}, lo[2] = {x0, y0}, hi[2] = {x1, y1};
    for (int a = 0; a < 2; ++a) {
        // A segment with no extent on this axis cannot be divided through; it is either within the
        // limits for its whole length or outside them.
        if (dd[a] == 0) {
            if (pp[a] < lo[a] || pp[a] > hi[a]) return false;
            continue;
        }
        // From p = 0 with d = 10 against limits 5..20, the parameters are 0.5 and 2, leaving
        // 0.5..1 of the segment. An empty interval after either axis means a miss.
        float ta = (lo[a] - pp[a]) / dd[a], tb = (hi[a] - pp[a]) / dd[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::fmax(t0, ta);
        t1 = std::fmin(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

bool SquareOverlaps(const Shape& s, float x0, float y0, float x1, float y1) {
    if (s.circle) {
        if (s.r == 0) return s.cx >= x0 && s.cx <= x1 && s.cy >= y0 && s.cy <= y1;
        // The circle is tested by its bounding square, so a box near one of that square's corners
        // may pass although the circle misses it. For drawn chunks, TriangleOverlaps settles it
        // afterwards.
        return !(s.cx + s.r < x0 || s.cx - s.r > x1 || s.cy + s.r < y0 || s.cy - s.r > y1);
    }
    for (uint32_t k = 0; k < 4; ++k) {
        const Vec2& a = s.q[k];
        const Vec2& b = s.q[(k + 1) % 4];
        if (SegmentMeetsBox(a, Vec2{b.x - a.x, b.y - a.y}, x0, y0, x1, y1)) return true;
    }
    // With no edge touching the box, the box is either wholly inside the quadrilateral or wholly
    // outside, so one corner decides. A quadrilateral inside the box was already found by its
    // edges.
    return InConvex(s.q, 4, Vec2{x1, y1});
}

// Compares in x and y only; heights play no part. The circle case tries the vertices, then the
// centre, then the edges, and each later step relies on the earlier ones having failed.
bool TriangleOverlaps(const Shape& s, const Vec3& a3, const Vec3& b3, const Vec3& c3) {
    const Vec2 t[3] = {{a3.x, a3.y}, {b3.x, b3.y}, {c3.x, c3.y}};
    if (s.circle) {
        const float r2 = s.r * s.r;
        Vec2 o[3];
        for (uint32_t k = 0; k < 3; ++k) {
            o[k] = {t[k].x - s.cx, t[k].y - s.cy};
            if (o[k].x * o[k].x + o[k].y * o[k].y <= r2) return true;
        }
        // Relies on vertices running clockwise with y upward: a centre inside such a triangle lies
        // to the right of each edge, so no product is positive.
        bool positive = false;
        for (uint32_t k = 0; k < 3; ++k) {
            const Vec2& p = o[k];
            const Vec2 d{o[(k + 1) % 3].x - p.x, o[(k + 1) % 3].y - p.y};
            positive |= p.x * d.y - p.y * d.x > 0;
        }
        if (!positive) return true;  // the centre lies inside
        for (uint32_t k = 0; k < 3; ++k) {
            const Vec2& p = o[k];
            const Vec2 d{o[(k + 1) % 3].x - p.x, o[(k + 1) % 3].y - p.y};
            // Solves |p + t d| = r for the edge; a root within 0..1 is a crossing. For p = (-10,
            // 5), d = (20, 0) and r = 6, qa = 400, qb = -400 and qc = 89, so t0 is about 0.33. An
            // edge of zero length is skipped because it would divide by 0.
            const float qa = d.x * d.x + d.y * d.y, qb = 2 * (p.x * d.x + p.y * d.y), qc = p.x * p.x + p.y * p.y - r2;
            const float disc = qb * qb - 4 * qa * qc;
            if (qa == 0 || disc < 0) continue;
            const float root = std::sqrt(disc);
            const float t0 = (-qb - root) / (2 * qa), t1 = (-qb + root) / (2 * qa);
            if ((t0 >= 0 && t0 <= 1) || (t1 >= 0 && t1 <= 1)) return true;
        }
        return false;
    }
    for (uint32_t k = 0; k < 4; ++k) {
        const Vec2& p = s.q[k];
        const Vec2 d{s.q[(k + 1) % 4].x - p.x, s.q[(k + 1) % 4].y - p.y};
        for (uint32_t e = 0; e < 3; ++e) {
            const Vec2& q = t[e];
            const Vec2 f{t[(e + 1) % 3].x - q.x, t[(e + 1) % 3].y - q.y};
            if (Vec2SegmentsCross(p, d, q, f)) return true;
        }
    }
    // Without crossing edges, one shape contains the other or they are apart, so testing one
    // corner of each is enough.
    return InConvex(t, 3, s.q[0]) || InConvex(s.q, 4, t[0]);
}

void Emit(const Vec3& a, const Vec3& b, const Vec3& c) {
    ArrayAdd(&gTriangles, a);
    ArrayAdd(&gTriangles, b);
    ArrayAdd(&gTriangles, c);
}

// Walks a single chunk and emits its triangles under the shape. The pointers are borrowed for the
// duration of the walk; tree may be null only when Full is used, because Drawn and Leaf read it.
struct ChunkWalk {
    const Terrain*      t;
    const TerrainChunk* chunk;
    const ChunkLodTree* tree;
    const Shape*        shape;

    // sx and sy run from 0 to 32; at 32 the height comes from the next chunk's first column or
    // row, so neighbouring chunks share their border vertices.
    Vec3 Sample(uint32_t sx, uint32_t sy) const {
        return Vec3{chunk->originX + kS * float(sx), chunk->originY - kS * float(sy),
                    TrnHeightAt(&t->map.heights, 32 * chunk->column + sx, 32 * chunk->row + sy)};
    }
    bool SquareOf(uint32_t node) const {
        const TrnTable& tb = TrnTables();
        // Quad positions are in samples from the chunk's top-left corner, so quadY gives the upper
        // edge and the side is subtracted to reach the lower one.
        const float x0 = chunk->originX + kS * tb.quadX[node], y1 = chunk->originY - kS * tb.quadY[node];
        const float side = kS * tb.quadSize[node];
        return SquareOverlaps(*shape, x0, y1 - side, x0 + side, y1);
    }
    Vec3 Corner(uint32_t leaf, uint32_t vertex) const {
        const TrnTable& tb = TrnTables();
        const uint32_t w = tb.quadSize[leaf];
        // Vertex coordinates are stored on a 32-unit square and scaled to the leaf: 16 in a leaf 8
        // samples wide becomes 16 x 8 / 32 = 4.
        return Sample(tb.quadX[leaf] + tb.vertexX[vertex] * w / 32, tb.quadY[leaf] + tb.vertexY[vertex] * w / 32);
    }
    // Descends the leaf's binary triangle tree, whose roots are 0 and 1 and where f has the
    // children 2f + 2 and 2f + 3. Missing the shape drops a triangle with its whole subtree. Each
    // split adds just one net entry to the stack, so its depth follows the number of levels.
    void Leaf(uint32_t leaf) const {
        const TrnTable& tb = TrnTables();
        const uint32_t d = tb.quadSize[leaf];
        uint32_t stack[64];
        uint32_t top = 0;
        stack[top++] = 1;
        stack[top++] = 0;
        while (top) {
            const uint32_t f = stack[--top];
            const Vec3 a = Corner(leaf, tb.triangle[f][0]), b = Corner(leaf, tb.triangle[f][1]),
                       c = Corner(leaf, tb.triangle[f][2]);
            if (!TriangleOverlaps(*shape, a, b, c)) continue;
            // Triangles from 2d² - 2 on are the finest level, two per sample cell, and have no
            // children to ask about: for d = 2 that is 6 to 13, eight triangles over four cells.
            // One present child is enough to split, since both halves are needed to cover the
            // parent.
            const bool split = f < 2 * d * d - 2 && (ChunkLodTreeBinPresent(tree, leaf, 2 * f + 2) ||
                                                     ChunkLodTreeBinPresent(tree, leaf, 2 * f + 3));
            if (!split) {
                Emit(a, b, c);
                continue;
            }
            stack[top++] = 2 * f + 3;
            stack[top++] = 2 * f + 2;
        }
    }
    void Drawn() const {
        if (!ChunkLodTreeIsSplit(tree, 0)) {
            Leaf(0);
            return;
        }
        uint32_t stack[64];
        uint32_t top = 0;
        // Pushed in reverse so that the children are visited from 1 to 4. The visiting order sets
        // the vertex order, which the key in Finish depends on.
        for (uint32_t n = 4; n >= 1; --n) stack[top++] = n;
        while (top) {
            const uint32_t n = stack[--top];
            if (!SquareOf(n)) continue;
            // The bound comes first, so the tree is asked about a split only for nodes below
            // kTrnQuadSplittable.
            if (n < kTrnQuadSplittable && ChunkLodTreeIsSplit(tree, n)) {
                for (uint32_t k = 4; k >= 1; --k) stack[top++] = 4 * n + k;
            } else {
                Leaf(n);
            }
        }
    }
    // Without a record: every overlapping sample cell as two triangles.
    void Full(uint32_t node) const {
        if (!SquareOf(node)) return;
        const TrnTable& tb = TrnTables();
        if (tb.quadSize[node] > 1) {
            for (uint32_t k = 1; k <= 4; ++k) Full(4 * node + k);
            return;
        }
        // A quad one sample wide is one cell. Its triangles share the edge b-c, the same top-right
        // to bottom-left diagonal that TrnQueryNormal uses, and both are emitted without a further
        // test against the shape.
        const uint32_t sx = tb.quadX[node], sy = tb.quadY[node];
        const Vec3 a = Sample(sx, sy), b = Sample(sx + 1, sy), c = Sample(sx, sy + 1), d = Sample(sx + 1, sy + 1);
        Emit(a, b, c);
        Emit(d, b, c);
    }
};

void Collect(Terrain* t, const Shape& shape, uint32_t c0, uint32_t r0, uint32_t c1, uint32_t r1) {
    for (uint32_t r = r0; r < r1; ++r)
        for (uint32_t c = c0; c < c1; ++c) {
            TerrainChunk* chunk = TrnUpdateChunk(t, c, r);
            if (chunk) {
                // Must come before drawTree is read, since the pending work can change what the
                // chunk draws.
                TrnUpdateEnsureChunk(t, chunk, 3);
                ChunkWalk{t, chunk, chunk->drawTree, &shape}.Drawn();
            } else {
                // A temporary chunk supplies the origin and cell that Sample and SquareOf read. It
                // has no tree, so only Full may walk it.
                TerrainChunk frame{};
                TrnChunkSetCell(&frame, c, r, t->rect.x0, t->rect.y1);
                ChunkWalk{t, &frame, nullptr, &shape}.Full(0);
            }
        }
}

void Finish(Handle* geoset, uint32_t* key, uint32_t* changed) {
    uint32_t n = gTriangles.count;
    if (n == 0) {
        *key = 0;
        if (*geoset) HandleClose(*geoset);
        *geoset = nullptr;
        *changed = 1;
        return;
    }
    if (n > kMaxVertices) {
        LogMsgA(LOG_LEVEL_NOTICE, "TrnQueryGeo: %u vertices under the shape, the first %u kept", n, kMaxVertices);
        n = kMaxVertices;
    }
    // The key mixes the vertex count with a hash of the position bytes, after any cut, so
    // triangles beyond the limit do not affect it.
    const uint32_t k = n ^ HashBytes(gTriangles.data, n * uint32_t(sizeof(Vec3)));
    // A matching key is not enough by itself: if the caller holds no geoset, one still has to be
    // built.
    if (k == *key && *geoset) {
        *changed = 0;
        return;
    }
    *key = k;
    // The caller's old handle is released before its slot is overwritten. The new index array is
    // handed over with the adopt flag and is not freed here.
    if (*geoset) HandleClose(*geoset);
    *geoset = GrGeosetCreate(n, kPositionFvf, gTriangles.data, n, TrnQueryGeoIndices(n), GR_GEOSET_ADOPT_INDICES);
    *changed = 1;
}

// The chunk range of a world box clipped to the terrain, then to the
// update's window; false when nothing is left.
bool ChunkRange(const Terrain* t, const float box[4], uint32_t* c0, uint32_t* r0, uint32_t* c1, uint32_t* r1) {
    const float x0 = std::fmax(box[0], t->rect.x0), x1 = std::fmin(box[2], t->rect.x1);
    const float y0 = std::fmax(box[1], t->rect.y0), y1 = std::fmin(box[3], t->rect.y1);
    // Written as a negation so that NaN bounds are refused along with empty ones.
    if (!(x0 <= x1 && y0 <= y1)) return false;
    const float u = kTrnChunkUnits;
    // Start rounds down and end rounds up, giving a half-open range: 3000 to 6200 from the left
    // edge gives 0 to 3, that is chunks 0, 1 and 2.
    int64_t a = int64_t(std::floor((x0 - t->rect.x0) / u)), b = int64_t(std::ceil((x1 - t->rect.x0) / u));
    int64_t e = int64_t(std::floor((t->rect.y1 - y1) / u)), f = int64_t(std::ceil((t->rect.y1 - y0) / u));
    // A point on a chunk edge still collects that chunk.
    if (b == a) ++b;
    if (f == e) ++f;
    const IntRect& w = t->update.window;
    // Chunks outside the update window are left out, so the same shape can yield different
    // geometry after the window moves.
    a = std::max<int64_t>(a, w.x0), b = std::min<int64_t>(b, w.x1);
    e = std::max<int64_t>(e, w.y0), f = std::min<int64_t>(f, w.y1);
    if (a >= b || e >= f) return false;
    *c0 = uint32_t(a), *c1 = uint32_t(b), *r0 = uint32_t(e), *r1 = uint32_t(f);
    return true;
}

void Query(Terrain* t, const Shape& s, Handle* geoset, uint32_t* key, uint32_t* changed) {
    ASSERT_AT(t && t->kind == 0 && geoset && key && changed, kSource, __LINE__);
    ArrayTruncate(&gTriangles, 0);
    uint32_t c0, r0, c1, r1;
    // A zero radius or an empty range skips collecting but still reaches Finish with an empty
    // list, which closes the caller's geoset.
    if (!(s.circle && s.r == 0) && ChunkRange(t, s.box, &c0, &r0, &c1, &r1)) Collect(t, s, c0, r0, c1, r1);
    Finish(geoset, key, changed);
}

}  // namespace

void TrnQueryGeoCircle(Terrain* t, float x, float y, float radius, Handle* geoset, uint32_t* key, uint32_t* changed) {
    Shape s{true, x, y, radius, {}, {x - radius, y - radius, x + radius, y + radius}};
    Query(t, s, geoset, key, changed);
}

void TrnQueryGeoQuad(Terrain* t, const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d, Handle* geoset,
                     uint32_t* key, uint32_t* changed) {
    // The corners must go around the outline, in either direction, because consecutive ones are
    // taken as edges.
    Shape s{false, 0, 0, 0, {a, b, c, d}, {}};
    s.box[0] = std::fmin(std::fmin(a.x, b.x), std::fmin(c.x, d.x));
    s.box[1] = std::fmin(std::fmin(a.y, b.y), std::fmin(c.y, d.y));
    s.box[2] = std::fmax(std::fmax(a.x, b.x), std::fmax(c.x, d.x));
    s.box[3] = std::fmax(std::fmax(a.y, b.y), std::fmax(c.y, d.y));
    Query(t, s, geoset, key, changed);
}

// Only the list is freed; geoset handles and keys stay with their callers.
void TrnQueryGeoRelease() { ArrayDestroy(&gTriangles); }
