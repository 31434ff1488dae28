// The chunk meshing tables, the same for every chunk and built once at
// start-up: the quadtree of squares over a chunk's 33 x 33 samples (1365
// nodes, sizes 32 down to 1) and the right-triangle bintree that
// triangulates a 32 x 32 square (4094 nodes, levels 0 to 10). Coordinates are
// chunk-local sample columns and rows, row 0 at the chunk's top edge.
#pragma once
#include <cstdint>

constexpr uint32_t kTrnQuadNodes = 1365;
constexpr uint32_t kTrnQuadSplittable = 341;
constexpr uint32_t kTrnBinNodes = 4094;
constexpr uint32_t kTrnBinVertices = 33 * 33;

// Vertices of the nodes down to level k are 0 to kTrnBinLevelVertices[k].
constexpr uint16_t kTrnBinLevelVertices[11] = {3, 4, 8, 12, 24, 40, 80, 144, 288, 544, 1088};

struct TrnTable {
    // Bintree.
    uint8_t  vertexX[kTrnBinVertices], vertexY[kTrnBinVertices];
    uint16_t triangle[kTrnBinNodes][3];  // apex, left, right (the hypotenuse runs left to right)
    uint16_t sampleVertex[kTrnBinVertices];  // index 33 y + x
    uint16_t baseNeighbour[kTrnBinNodes];
    uint8_t  binBorder[kTrnBinNodes];
    uint8_t  sideLength[kTrnBinNodes];
    uint8_t  squareX[kTrnBinNodes], squareY[kTrnBinNodes];
    // Quadtree.
    uint8_t  quadX[kTrnQuadNodes], quadY[kTrnQuadNodes], quadSize[kTrnQuadNodes];
    uint8_t  edgeMask[kTrnQuadNodes];
    uint16_t neighbour[kTrnQuadNodes][4];  // by direction
    uint8_t  neighbourAcross[kTrnQuadNodes];  // bit d: neighbour d lies in the adjacent chunk
    uint16_t splitBitBase[kTrnQuadNodes];
    uint16_t trianglePair[kTrnQuadNodes][2];  // touching the left edge, then the right
    uint16_t firstChild[kTrnQuadSplittable];  // node number
    int16_t  nextSibling[kTrnQuadNodes];      // node number, -1 after the last
};

void            TrnTablesInit();
const TrnTable& TrnTables();  // after TrnTablesInit

// Edge types: (1 << d) | 16 for the vertical edges (left, right), (1 << d) |
// 32 for the horizontal ones; a direction from an edge type.
constexpr uint32_t TrnEdgeType(uint32_t d) { return (1u << d) | (d < 2 ? 16u : 32u); }
uint32_t TrnEdgeDirection(uint32_t edgeType);
