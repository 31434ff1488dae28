/*
 * Builds one static set of lookup tables and serves it read-only. TrnTablesInit fills the bintree
 * first, splitting two root triangles down to level 10, then the quadtree, whose triangle pairs
 * are found by searching the finished bintree. Neighbour links wrap around the chunk's border, so
 * one chunk's tables also name nodes of the adjacent one. Geometry that does not fit together ends
 * in an assertion or EdFatal, and TrnTables asserts that the build has run.
 */
#include "Engine/Terrain/TrnTable.h"

#include <cstring>
#include <map>
#include <utility>

#include "Base/rtl/Assert.h"
#include "Base/rtl/AssertAt.h"

namespace {

constexpr const char* kSource = "TrnTable";
TrnTable gTable;
bool gReady = false;

// Level k starts at node 2^(k+1) - 2: nodes 0 and 1, then 2 to 5, then 6 to 13. Node 6 passes the
// tests against 2 and 6, fails the one against 14, and gives 2.
uint32_t Level(uint32_t node) {
    uint32_t k = 0;
    while ((2u << (k + 1)) - 2 <= node) ++k;
    return k;
}

using Segment = std::pair<uint32_t, uint32_t>;  // two sample indices, ordered

// The ends are sorted because the triangles on either side of a hypotenuse can hold it in opposite
// directions, yet must give the same key. dx and dy move the segment into the adjacent chunk's
// coordinates.
Segment Hypotenuse(const TrnTable& t, uint32_t n, int dx = 0, int dy = 0) {
    const uint32_t l = t.triangle[n][1], r = t.triangle[n][2];
    const uint32_t a = (t.vertexY[l] + dy) * 33 + t.vertexX[l] + dx, b = (t.vertexY[r] + dy) * 33 + t.vertexX[r] + dx;
    return a < b ? Segment{a, b} : Segment{b, a};
}

bool OnBorder(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    return (x0 == x1 && (x0 == 0 || x0 == 32)) || (y0 == y1 && (y0 == 0 || y0 == 32));
}

void BuildBintree(TrnTable& t) {
    std::map<uint32_t, uint16_t> vertexAt;  // sample index -> vertex
    uint16_t vertices = 0;
    // Numbers a sample on first use and returns that number afterwards, so triangles share
    // vertices and coarser levels hold the lower numbers.
    auto vertex = [&](uint32_t x, uint32_t y) {
        auto [it, added] = vertexAt.emplace(y * 33 + x, vertices);
        if (added) {
            t.vertexX[vertices] = uint8_t(x);
            t.vertexY[vertices] = uint8_t(y);
            ++vertices;
        }
        return it->second;
    };
    // The roots below name these corners by number, so the order is fixed: bottom-left, top-left,
    // top-right, bottom-right. Both roots have the diagonal between 0 and 2 as hypotenuse.
    vertex(0, 32), vertex(0, 0), vertex(32, 0), vertex(32, 32);
    const uint16_t first[2][3] = {{1, 2, 0}, {3, 0, 2}};
    std::memcpy(t.triangle, first, sizeof first);
    for (uint32_t n = 2; n < kTrnBinNodes; ++n) {
        const uint32_t p = (n - 2) >> 1;
        const uint16_t a = t.triangle[p][0], l = t.triangle[p][1], r = t.triangle[p][2];
        // The midpoint of the parent's hypotenuse becomes the child's apex, and one parent leg its
        // hypotenuse. Which leg the first child takes alternates by level: under root 0, {1, 2,
        // 0}, node 2 is {4, 0, 1} and node 3 is {4, 1, 2}.
        const uint16_t m = vertex((t.vertexX[l] + t.vertexX[r]) / 2, (t.vertexY[l] + t.vertexY[r]) / 2);
        const bool even = Level(p) % 2 == 0, firstChild = n == 2 * p + 2;
        const bool mra = even == firstChild;
        t.triangle[n][0] = m;
        t.triangle[n][1] = mra ? r : a;
        t.triangle[n][2] = mra ? a : l;
    }
    ASSERT_AT(vertices == kTrnBinVertices, kSource, __LINE__);
    for (uint32_t v = 0; v < kTrnBinVertices; ++v) t.sampleVertex[t.vertexY[v] * 33 + t.vertexX[v]] = uint16_t(v);
    // Base neighbours: the other node of the same level with the same
    // hypotenuse, or, for a hypotenuse on the chunk border, the node whose
    // hypotenuse is that segment in the adjacent chunk.
    std::map<std::pair<uint32_t, Segment>, std::pair<uint32_t, uint32_t>> byHypotenuse;  // two nodes at most
    for (uint32_t n = 0; n < kTrnBinNodes; ++n) {
        auto [it, added] = byHypotenuse.emplace(std::pair{Level(n), Hypotenuse(t, n)}, std::pair{n, kTrnBinNodes});
        if (!added) it->second.second = n;
    }
    for (uint32_t n = 0; n < kTrnBinNodes; ++n) {
        const uint32_t k = Level(n);
        const uint16_t* v = t.triangle[n];
        const uint32_t lx = t.vertexX[v[1]], ly = t.vertexY[v[1]], rx = t.vertexX[v[2]], ry = t.vertexY[v[2]];
        int dx = 0, dy = 0;
        // Node 2's hypotenuse runs along x = 0; moved by 32 it matches node 4's at x = 32, so
        // those two are base neighbours.
        if (lx == rx && lx == 0) dx = 32;
        else if (lx == rx && lx == 32) dx = -32;
        else if (ly == ry && ly == 0) dy = 32;
        else if (ly == ry && ly == 32) dy = -32;
        const auto it = byHypotenuse.find({k, Hypotenuse(t, n, dx, dy)});
        uint32_t found = kTrnBinNodes;
        // A moved segment has a single node on the opposite border. An unmoved one has two, of
        // which the one other than n is taken; a missing partner leaves kTrnBinNodes for the check
        // below.
        if (it != byHypotenuse.end()) found = (dx || dy) ? it->second.first : it->second.first == n ? it->second.second : it->second.first;
        if (found >= kTrnBinNodes) EdFatal(kSource, __LINE__, "No hypotenuse found\n");
        t.baseNeighbour[n] = uint16_t(found);
        bool border = false;
        for (int s = 0; s < 3; ++s) {
            const uint16_t p = v[s], q = v[(s + 1) % 3];
            border = border || OnBorder(t.vertexX[p], t.vertexY[p], t.vertexX[q], t.vertexY[q]);
        }
        t.binBorder[n] = border;
        // The side halves every second level: 32 at levels 0 and 1, 16 at 2 and 3, 1 at 10.
        const uint32_t side = 32u >> (k / 2);
        t.sideLength[n] = uint8_t(side);
        uint32_t minX = 32, minY = 32;
        for (int s = 0; s < 3; ++s) {
            minX = t.vertexX[v[s]] < minX ? t.vertexX[v[s]] : minX;
            minY = t.vertexY[v[s]] < minY ? t.vertexY[v[s]] : minY;
        }
        // Rounds down to the grid of that side, since an odd level's triangle may start halfway
        // into its square: node 4 has minX 16 and side 32, giving 0.
        t.squareX[n] = uint8_t(minX / side * side);
        t.squareY[n] = uint8_t(minY / side * side);
    }
}

// Child visiting orders as child positions (0 top-left, 1 top-right,
// 2 bottom-left, 3 bottom-right), and the order each visited child takes.
enum Order { kRoot, kA, kB, kC, kD };
constexpr uint8_t kOrders[5][4] = {{0, 1, 3, 2}, {2, 0, 1, 3}, {1, 3, 2, 0}, {2, 3, 1, 0}, {1, 0, 2, 3}};
constexpr Order kChildOrders[5][4] = {
    {kA, kA, kB, kB}, {kC, kA, kA, kD}, {kD, kB, kB, kC}, {kA, kC, kC, kB}, {kB, kD, kD, kA}};

void BuildQuadtree(TrnTable& t) {
    t.quadX[0] = t.quadY[0] = 0;
    t.quadSize[0] = 32;
    t.splitBitBase[0] = 0;
    for (uint32_t n = 1; n < kTrnQuadNodes; ++n) {
        const uint32_t p = (n - 1) >> 2, k = (n - 1) & 3, w = t.quadSize[p] / 2u;
        t.quadSize[n] = uint8_t(w);
        t.quadX[n] = uint8_t(t.quadX[p] + (k & 1) * w);
        t.quadY[n] = uint8_t(t.quadY[p] + (k >> 1) * w);
        // Four children divide the parent's range exactly: those of size 16 start at 0, 1024, 2048
        // and 3072 of the root's 4096.
        t.splitBitBase[n] = uint16_t(t.splitBitBase[p] + k * 4 * w * w);
    }
    // The size is part of the key because nested squares share corners: nodes 0, 1 and 5 all start
    // at (0, 0).
    std::map<std::pair<uint32_t, uint32_t>, uint16_t> at;  // (size, 33 y + x) -> node
    for (uint32_t n = 0; n < kTrnQuadNodes; ++n) at[{t.quadSize[n], t.quadY[n] * 33u + t.quadX[n]}] = uint16_t(n);
    for (uint32_t n = 0; n < kTrnQuadNodes; ++n) {
        const int w = t.quadSize[n], x = t.quadX[n], y = t.quadY[n];
        t.edgeMask[n] = uint8_t((x == 0) | (x + w == 32) << 1 | (y == 0) << 2 | (y + w == 32) << 3);
        const int dx[4] = {-w, w, 0, 0}, dy[4] = {0, 0, -w, w};
        t.neighbourAcross[n] = 0;
        for (uint32_t d = 0; d < 4; ++d) {
            // Adding 32 keeps the remainder from going negative: a square of size 16 at x = 0
            // finds its left neighbour at x = 16.
            const int nx = (x + dx[d] + 32) % 32, ny = (y + dy[d] + 32) % 32;
            if (w == 32) {
                t.neighbour[n][d] = 0;
            } else {
                t.neighbour[n][d] = at.at({uint32_t(w), uint32_t(ny * 33 + nx)});
            }
            if (t.edgeMask[n] & (1u << d)) t.neighbourAcross[n] |= uint8_t(1u << d);
        }
    }
    // Triangle pairs: the two bintree nodes of level 2 L that cover the square.
    for (uint32_t n = 0; n < kTrnQuadNodes; ++n) {
        // Each halving of the square is two bintree levels, so size 16 searches level 2, nodes 6
        // to 13.
        uint32_t level = 0;
        for (uint32_t w = t.quadSize[n]; w < 32; w *= 2) level += 2;
        uint32_t found = 0;
        for (uint32_t m = (2u << level) - 2; m < (4u << level) - 2; ++m) {
            const uint16_t* v = t.triangle[m];
            uint32_t minX = 32, minY = 32, maxX = 0, maxY = 0, onLeft = 0;
            for (int s = 0; s < 3; ++s) {
                const uint32_t vx = t.vertexX[v[s]], vy = t.vertexY[v[s]];
                minX = vx < minX ? vx : minX, maxX = vx > maxX ? vx : maxX;
                minY = vy < minY ? vy : minY, maxY = vy > maxY ? vy : maxY;
                onLeft += vx == t.quadX[n];
            }
            if (minX != t.quadX[n] || minY != t.quadY[n] || maxX - minX != t.quadSize[n] || maxY - minY != t.quadSize[n])
                continue;
            // Half a square has one vertical leg. Two vertices in the left column put that leg on
            // the left edge, slot 0; otherwise it is on the right.
            t.trianglePair[n][onLeft == 2 ? 0 : 1] = uint16_t(m);
            ++found;
        }
        if (found != 2) EdFatal(kSource, __LINE__, "Invalid branch path\n");
    }
    // Leaf order along the closed curve.
    Order order[kTrnQuadSplittable];
    order[0] = kRoot;
    for (uint32_t n = 0; n < kTrnQuadNodes; ++n) t.nextSibling[n] = -1;
    for (uint32_t n = 0; n < kTrnQuadSplittable; ++n) {
        const uint8_t* seq = kOrders[order[n]];
        // The root's order 0, 1, 3, 2 links nodes 1, 2, 4, 3. Parents have lower numbers than
        // their children, so order[n] is set before it is read.
        t.firstChild[n] = uint16_t(4 * n + 1 + seq[0]);
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t child = 4 * n + 1 + seq[i];
            if (i < 3) t.nextSibling[child] = int16_t(4 * n + 1 + seq[i + 1]);
            if (child < kTrnQuadSplittable) order[child] = kChildOrders[order[n]][i];
        }
    }
}

}  // namespace

void TrnTablesInit() {
    if (gReady) return;
    // The bintree must come first: BuildQuadtree reads its triangles and vertices.
    BuildBintree(gTable);
    BuildQuadtree(gTable);
    gReady = true;
}

const TrnTable& TrnTables() {
    ASSERT_AT(gReady, kSource, __LINE__);
    return gTable;
}

// Inverts TrnEdgeType by trying the four directions, whose types are 17, 18, 36 and 40; 36 gives
// 2.
uint32_t TrnEdgeDirection(uint32_t type) {
    for (uint32_t d = 0; d < 4; ++d)
        if (TrnEdgeType(d) == type) return d;
    EdFatal(kSource, __LINE__, "Unknown edge type.");
}
