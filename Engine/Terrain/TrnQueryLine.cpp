#include "Engine/Terrain/TrnQueryLine.h"

#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Services/Partition.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnLod.h"
#include "Engine/Terrain/TrnQueryAlt.h"
#include "Engine/Terrain/TrnQueryBasic.h"
#include "Engine/Terrain/TrnScratch.h"
#include "Engine/Terrain/TrnTable.h"
#include "Engine/Terrain/TrnUpdate.h"

namespace {

constexpr const char* kSource = "TrnQueryLine";
constexpr uint32_t kStepLimit = 1000;
constexpr float kMerge = 0.1f;
constexpr float kOnEdge = 0.0001f;

Array<Vec3> gPoints{21};

// The walk's triangle: apex, left and right corner in world units.
struct Triangle {
    uint32_t leaf, node;
    Vec3     p[3];
};

struct ChunkFrame {
    const Terrain*      t;
    const TerrainChunk* chunk;
    const ChunkLodTree* tree;
    float               left, top;  // world position of the chunk's top-left corner
};

bool InBlock(float lx, float ly, float x0, float y0, float side) {
    const float ox = lx - x0, oy = ly - y0;
    return ox >= 0 && oy >= 0 && ox <= side && oy <= side;
}

// The quadtree leaf holding the chunk-local point (world units, y down).
uint32_t FindLeaf(const ChunkLodTree* tree, float lx, float ly) {
    if (!ChunkLodTreeIsSplit(tree, 0)) return 0;
    const TrnTable& tb = TrnTables();
    uint32_t stack[64];
    uint32_t top = 0;
    for (uint32_t n = 1; n <= 4; ++n) stack[top++] = n;
    while (top) {
        const uint32_t n = stack[--top];
        if (!InBlock(lx, ly, 96.0f * tb.quadX[n], 96.0f * tb.quadY[n], 96.0f * tb.quadSize[n])) continue;
        if (n >= kTrnQuadSplittable || !ChunkLodTreeIsSplit(tree, n)) return n;
        for (uint32_t k = 1; k <= 4; ++k) stack[top++] = 4 * n + k;
    }
    ASSERT_AT(false, kSource, __LINE__);
    return 0;
}

Vec3 Corner(const ChunkFrame& f, uint32_t leaf, uint32_t vertex) {
    const TrnTable& tb = TrnTables();
    const uint32_t w = tb.quadSize[leaf];
    const uint32_t sx = tb.quadX[leaf] + tb.vertexX[vertex] * w / 32, sy = tb.quadY[leaf] + tb.vertexY[vertex] * w / 32;
    const uint32_t i = 32 * f.chunk->column + sx, j = 32 * f.chunk->row + sy;
    return Vec3{f.left + kTrnSampleSpacing * float(sx), f.top - kTrnSampleSpacing * float(sy),
                TrnHeightAt(&f.t->map.heights, i, j)};
}

float Cross(const Vec3& a, const Vec3& b, float x, float y) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); }

// Whether (x, y) lies in the triangle, its edges included (with a margin of
// a thousandth of a unit for rounding).
bool Contains(const Vec3 p[3], float x, float y) {
    const float d0 = Cross(p[0], p[1], x, y), d1 = Cross(p[1], p[2], x, y), d2 = Cross(p[2], p[0], x, y);
    const float e = 1e-3f * kTrnSampleSpacing;
    return (d0 >= -e && d1 >= -e && d2 >= -e) || (d0 <= e && d1 <= e && d2 <= e);
}

void Build(const ChunkFrame& f, uint32_t leaf, uint32_t node, Triangle* out) {
    const TrnTable& tb = TrnTables();
    out->leaf = leaf;
    out->node = node;
    for (uint32_t k = 0; k < 3; ++k) out->p[k] = Corner(f, leaf, tb.triangle[node][k]);
}

// The right triangle of the leaf's bintree holding the point (world).
bool FindTriangle(const ChunkFrame& f, uint32_t leaf, float x, float y, Triangle* out) {
    const uint32_t w = TrnTables().quadSize[leaf];
    const uint32_t last = 2 * w * w - 2;  // nodes from here on have no children
    uint32_t stack[64];
    uint32_t top = 0;
    stack[top++] = 0;
    stack[top++] = 1;
    while (top) {
        const uint32_t m = stack[--top];
        Triangle t;
        Build(f, leaf, m, &t);
        if (!Contains(t.p, x, y)) continue;
        if (m >= last ||
            (!ChunkLodTreeBinPresent(f.tree, leaf, 2 * m + 2) && !ChunkLodTreeBinPresent(f.tree, leaf, 2 * m + 3))) {
            *out = t;
            return true;
        }
        stack[top++] = 2 * m + 3;
        stack[top++] = 2 * m + 2;
    }
    return false;
}

bool Locate(const ChunkFrame& f, float x, float y, Triangle* out) {
    const float lx = std::fmin(std::fmax(x - f.left, 0.0f), kTrnChunkUnits);
    const float ly = std::fmin(std::fmax(f.top - y, 0.0f), kTrnChunkUnits);
    const uint32_t leaf = FindLeaf(f.tree, lx, ly);
    return FindTriangle(f, leaf, f.left + lx, f.top - ly, out);
}

// The segment cur + s rem against the edge a + u (b - a), both in [0, 1].
bool CrossEdge(const Vec2& cur, const Vec2& rem, const Vec3& a, const Vec3& b, float* s, float* u) {
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float denom = rem.x * ey - rem.y * ex;
    const float qx = a.x - cur.x, qy = a.y - cur.y;
    if (denom == 0.0f) {
        // Parallel: only a segment lying on the edge counts, up to where
        // the edge ends along it.
        const float len = std::sqrt(ex * ex + ey * ey);
        if (len == 0.0f || std::fabs(qx * ey - qy * ex) / len > kOnEdge) return false;
        const float rr = rem.x * rem.x + rem.y * rem.y;
        if (rr == 0.0f) return false;
        const float sa = (qx * rem.x + qy * rem.y) / rr, sb = ((b.x - cur.x) * rem.x + (b.y - cur.y) * rem.y) / rr;
        if (std::fmax(sa, sb) < 0.0f) return false;
        // Where the segment leaves the edge: the edge's far end, or the
        // segment's own end when that comes first.
        const float far = std::fmin(std::fmax(sa, sb), 1.0f);
        const float px = cur.x + rem.x * far - a.x, py = cur.y + rem.y * far - a.y;
        *s = far;
        *u = std::fmin(std::fmax((px * ex + py * ey) / (len * len), 0.0f), 1.0f);
        return true;
    }
    const float ss = (qx * ey - qy * ex) / denom, uu = (qx * rem.y - qy * rem.x) / denom;
    if (!(ss >= 0.0f && ss <= 1.0f && uu >= 0.0f && uu <= 1.0f)) return false;
    *s = ss;
    *u = uu;
    return true;
}

float PlaneZ(const Vec3 p[3], float x, float y) {
    const Vec3 n = Vec3Cross(Vec3Sub(p[1], p[0]), Vec3Sub(p[2], p[0]));
    if (n.z == 0.0f) return p[0].z;
    return p[0].z - (n.x * (x - p[0].x) + n.y * (y - p[0].y)) / n.z;
}

enum class Walk { kDone, kStepLimit };

// The chunk's part of the profile, from the grid walk's current point.
Walk WalkChunk(Terrain* t, TerrainChunk* chunk, const PartitionWalker& w) {
    TrnUpdateEnsureChunk(t, chunk, 3);
    const ChunkFrame f{t, chunk, chunk->drawTree, chunk->originX, chunk->originY};
    Vec2 cur = w.point;
    Vec2 rem{w.dir.x * w.remaining, w.dir.y * w.remaining};
    Triangle tri;
    if (!Locate(f, cur.x, cur.y, &tri)) return Walk::kDone;
    for (uint32_t step = 0; rem.x * rem.x + rem.y * rem.y >= 10.0f; ++step) {
        if (step + 1 == kStepLimit) {
            LogMsgA(LOG_LEVEL_ERROR, "TrnQueryLine: chunk %u,%u not left after %u steps; the profile ends there",
                    chunk->column, chunk->row, kStepLimit);
            return Walk::kStepLimit;
        }
        // The walk leaves the triangle at its last crossing. (A walk that
        // starts on an edge, as at every chunk's entry, crosses that edge
        // first, at its own point; the point it leaves by is the one the
        // profile needs.)
        float lastS = -1, lastU = 0;
        uint32_t lastEdge = 0;
        for (uint32_t e = 0; e < 3; ++e) {
            float s, u;
            if (!CrossEdge(cur, rem, tri.p[e], tri.p[(e + 1) % 3], &s, &u)) continue;
            if (s > lastS) lastS = s, lastU = u, lastEdge = e;
        }
        if (lastS < 0.0f) {
            const float x = cur.x + rem.x, y = cur.y + rem.y;
            ArrayAdd(&gPoints, Vec3{x, y, PlaneZ(tri.p, x, y)});
            return Walk::kDone;
        }
        const Vec3& a = tri.p[lastEdge];
        const Vec3& b = tri.p[(lastEdge + 1) % 3];
        ArrayAdd(&gPoints, Vec3{a.x + lastU * (b.x - a.x), a.y + lastU * (b.y - a.y), a.z + lastU * (b.z - a.z)});
        cur = {cur.x + rem.x * lastS, cur.y + rem.y * lastS};
        rem = {rem.x * (1 - lastS), rem.y * (1 - lastS)};
        // One unit on, into the next triangle.
        const float len = std::sqrt(rem.x * rem.x + rem.y * rem.y);
        if (len > 0.0f) {
            const float k = (len > 1.0f ? 1.0f : len) / len;
            cur = {cur.x + rem.x * k, cur.y + rem.y * k};
            rem = {rem.x * (1 - k), rem.y * (1 - k)};
        }
        if (cur.x < f.left || cur.x > f.left + kTrnChunkUnits || cur.y > f.top || cur.y < f.top - kTrnChunkUnits)
            return Walk::kDone;
        Triangle next;
        if (Locate(f, cur.x, cur.y, &next) && (next.leaf != tri.leaf || next.node != tri.node)) {
            tri = next;
            continue;
        }
        return Walk::kDone;
    }
    return Walk::kDone;
}

}  // namespace

bool TrnQueryLineProfile(const Terrain* terrain, const Vec2& start, const Vec2& end, Array<Vec3>* out) {
    ASSERT_AT(terrain && terrain->kind == 0 && out, kSource, __LINE__);
    Terrain* t = const_cast<Terrain*>(terrain);  // the walk may run the chunks' pending work
    ArrayTruncate(&gPoints, 0);
    ArrayTruncate(out, 0);
    const float area[4] = {t->rect.x0, t->rect.y0, t->rect.x1, t->rect.y1};
    PartitionWalker w;
    PartitionWalkerInit(&w, area, t->columns, t->rows);
    bool ok = PartitionWalkerStartSegment(&w, start, end);
    if (ok) {
        float z = 0.0f;
        TrnQueryAltitude(t, TrnDisc{w.point.x, w.point.y, 0.0f}, &z, nullptr);
        ArrayAdd(&gPoints, Vec3{w.point.x, w.point.y, z});
        TrnScratchCreate(0);
        do {
            TerrainChunk* chunk = TrnUpdateChunk(t, uint32_t(w.column), uint32_t(w.row));
            if (chunk && WalkChunk(t, chunk, w) == Walk::kStepLimit) {
                ok = false;
                break;
            }
        } while (PartitionWalkerNext(&w));
        TrnScratchDestroy(0);
        const uint32_t n = gPoints.count;
        for (uint32_t k = 0; k < n; ++k) {
            const Vec3& p = gPoints[k];
            if (n > 2 && k + 1 < n) {
                const Vec3& q = gPoints[k + 1];
                if (!(std::fabs(p.x - q.x) > kMerge || std::fabs(p.y - q.y) > kMerge || std::fabs(p.z - q.z) > kMerge))
                    continue;
            }
            ArrayAdd(out, p);
        }
    }
    if (out->count < 2) {
        ArrayTruncate(out, 0);
        ArrayAdd(out, Vec3{start.x, start.y, 0.0f});
        ArrayAdd(out, Vec3{end.x, end.y, 0.0f});
    }
    return ok;
}

void TrnQueryLineRelease() { ArrayDestroy(&gPoints); }
