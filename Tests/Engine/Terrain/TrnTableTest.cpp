/*
 * Checks the lookup tables that describe one terrain chunk of 32 x 32 cells twice over, as a
 * bintree of triangles and as a quadtree of squares. The lookups go through T(), which initialises
 * the tables first, so no test relies on another having run. One test compares nodes, neighbours
 * and squares with a text file of expected values; the others pin down numbering, border masks,
 * visiting order and edge types by hand-worked values.
 */
#include "Engine/Terrain/TrnTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs the initialisation on each call, thousands of times in the loops below, so TrnTablesInit
// has to leave finished tables as they are when called again.
const TrnTable& T() {
    TrnTablesInit();
    return TrnTables();
}

std::pair<int, int> V(uint32_t vertex) { return {T().vertexX[vertex], T().vertexY[vertex]}; }

// The tables against the construction in Tools/Data/MkMapFixtures from the child
// rule: every bintree node's vertices and base neighbour, every quadtree
// node's square and neighbours.
TEST(TrnTable, AgreesWithThePythonConstruction) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Terrain/data/lod-tables.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    uint32_t bin = 0, quad = 0, wrong = 0;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        char kind;
        uint32_t n;
        f >> kind >> n;
        if (kind == 'B') {
            int ax, ay, lx, ly, rx, ry;
            uint32_t base;
            f >> ax >> ay >> lx >> ly >> rx >> ry >> base;
            // Each kind of node must be listed in ascending order from 0, so a skipped or repeated
            // line stops the test here.
            ASSERT_EQ(n, bin++);
            const uint16_t* t = T().triangle[n];
            const bool same = V(t[0]) == std::pair{ax, ay} && V(t[1]) == std::pair{lx, ly} && V(t[2]) == std::pair{rx, ry} &&
                              T().baseNeighbour[n] == base;
            // Mismatches are all counted, but only the first four are named, which keeps the
            // output readable when a whole table is off.
            wrong += !same;
            if (!same && wrong < 5) ADD_FAILURE() << "bintree node " << n;
        } else {
            uint32_t x, y, w, nb[4];
            f >> x >> y >> w >> nb[0] >> nb[1] >> nb[2] >> nb[3];
            ASSERT_EQ(n, quad++);
            bool same = T().quadX[n] == x && T().quadY[n] == y && T().quadSize[n] == w;
            for (int d = 0; d < 4; ++d) same = same && T().neighbour[n][d] == nb[d];
            wrong += !same;
            if (!same && wrong < 5) ADD_FAILURE() << "quadtree node " << n;
        }
    }
    // A file that ends early would agree on the lines it has; the totals catch that.
    EXPECT_EQ(bin, kTrnBinNodes);
    EXPECT_EQ(quad, kTrnQuadNodes);
    EXPECT_EQ(wrong, 0u);
}

TEST(TrnTable, VerticesAreNumberedByFirstUse) {
    // Samples are indexed 33 * y + x. The corners take numbers 0 to 3, so the centre (16, 16) is
    // the first new vertex, 4.
    EXPECT_EQ(T().sampleVertex[33 * 16 + 16], 4);
    EXPECT_EQ(T().sampleVertex[33 * 16 + 0], 5);
    EXPECT_EQ(T().sampleVertex[33 * 16 + 32], 7);
    EXPECT_EQ(V(0), (std::pair{0, 32}));
    EXPECT_EQ(V(3), (std::pair{32, 32}));
    // Nodes down to level k use exactly the vertices 0 to V(k).
    for (uint32_t k = 0; k <= 10; ++k) {
        uint32_t top = 0;
        // Level j has 2 << j nodes, so levels 0 to k hold (4 << k) - 2 of them: 2 for k = 0, 6 for
        // k = 1. The expected entry is the highest vertex number, not a count.
        for (uint32_t n = 0; n < (4u << k) - 2; ++n)
            for (int s = 0; s < 3; ++s) top = std::max<uint32_t>(top, T().triangle[n][s]);
        EXPECT_EQ(top, kTrnBinLevelVertices[k]) << k;
    }
    for (uint32_t v = 0; v < kTrnBinVertices; ++v) ASSERT_EQ(T().sampleVertex[33 * T().vertexY[v] + T().vertexX[v]], v);
    EXPECT_EQ(T().baseNeighbour[0], 1);
    EXPECT_EQ(T().baseNeighbour[2], 4);
    const uint32_t sides[] = {32, 32, 16, 16, 8, 8, 4, 4, 2, 2, 1};
    // Level k starts at node (2 << k) - 2, that is 0, 2, 6, 14 and so on. The side halves only at
    // every second level.
    for (uint32_t k = 0; k <= 10; ++k) EXPECT_EQ(T().sideLength[(2u << k) - 2], sides[k]) << k;
    EXPECT_EQ(T().binBorder[0], 1);
}

TEST(TrnTable, QuadtreeSquaresPairsAndBits) {
    EXPECT_EQ(T().edgeMask[0], 15);
    // Bit d is set when the side in direction d lies on the chunk's border. Node 1 has 5, bits 0
    // and 2; its directions 1 and 3 lead to its siblings 2 and 3.
    const uint8_t masks[4] = {5, 6, 9, 10};
    const uint16_t bases[4] = {0, 1024, 2048, 3072};
    for (uint32_t n = 1; n <= 4; ++n) {
        EXPECT_EQ(T().edgeMask[n], masks[n - 1]);
        EXPECT_EQ(T().splitBitBase[n], bases[n - 1]);
    }
    EXPECT_EQ(T().trianglePair[0][0], 0);
    EXPECT_EQ(T().trianglePair[0][1], 1);
    EXPECT_EQ(T().trianglePair[1][0], 7);
    EXPECT_EQ(T().trianglePair[1][1], 8);
    EXPECT_EQ(T().trianglePair[3][0], 6);
    EXPECT_EQ(T().trianglePair[3][1], 13);
    // Node 1's left neighbour is across the border: the top-right square of
    // the chunk to the left.
    EXPECT_EQ(T().neighbour[1][0], 2);
    EXPECT_EQ(T().neighbourAcross[1], 5);
    EXPECT_EQ(T().neighbour[1][1], 2);
    EXPECT_EQ(T().neighbour[1][3], 3);
}

// Walking the leaves of one size in the visiting order.
std::vector<uint32_t> Leaves(uint32_t size) {
    std::vector<uint32_t> out;
    struct F {
        static void Walk(uint32_t n, uint32_t size, std::vector<uint32_t>* out) {
            if (T().quadSize[n] == size) {
                out->push_back(n);
                return;
            }
            // Children form a linked list ended by -1, and following it in order is what gives the
            // leaves their visiting order.
            for (int32_t c = T().firstChild[n]; c != -1; c = T().nextSibling[c]) Walk(uint32_t(c), size, out);
        }
    };
    F::Walk(0, size, &out);
    return out;
}

TEST(TrnTable, LeavesFollowAClosedCurve) {
    std::vector<std::pair<int, int>> eight;
    for (uint32_t n : Leaves(8)) eight.push_back({T().quadX[n], T().quadY[n]});
    EXPECT_EQ(eight, (std::vector<std::pair<int, int>>{{0, 8}, {0, 0}, {8, 0}, {8, 8}, {16, 8}, {16, 0}, {24, 0},
                                                       {24, 8}, {24, 16}, {24, 24}, {16, 24}, {16, 16}, {8, 16},
                                                       {8, 24}, {0, 24}, {0, 16}}));
    // At every size, consecutive leaves share an edge, the last with the first.
    for (uint32_t size = 16; size >= 1; size /= 2) {
        const std::vector<uint32_t> leaves = Leaves(size);
        ASSERT_EQ(leaves.size(), (32 / size) * (32 / size));
        for (size_t k = 0; k < leaves.size(); ++k) {
            const uint32_t a = leaves[k], b = leaves[(k + 1) % leaves.size()];
            // Squares of equal size that share an edge differ by exactly that size in x or y
            // alone. Diagonal neighbours would give twice the size, and the same square 0.
            const int d = std::abs(T().quadX[a] - T().quadX[b]) + std::abs(T().quadY[a] - T().quadY[b]);
            ASSERT_EQ(d, int(size)) << "size " << size << " leaf " << k;
        }
    }
}

TEST(TrnTable, EdgeTypes) {
    // The low four bits are 1 << d, with 16 added for directions 0 and 1 and 32 for 2 and 3: 18 =
    // 16 + 2, 36 = 32 + 4.
    const uint32_t types[4] = {17, 18, 36, 40};
    for (uint32_t d = 0; d < 4; ++d) {
        EXPECT_EQ(TrnEdgeType(d), types[d]);
        EXPECT_EQ(TrnEdgeDirection(types[d]), d);
    }
    // 20 is 16 + 4, a direction bit paired with the wrong group, so it matches none of the four
    // types.
    EXPECT_DEATH(TrnEdgeDirection(20), "Unknown edge type.");
}

}  // namespace
