// Chunk geometry: the texture coordinate table, sample normals at the
// terrain's edges, the low- and high-detail vertices, the error bytes and
// the smallest-z table.
#include "Engine/Terrain/TrnGeo.h"

#include <gtest/gtest.h>

#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnTable.h"
#include "Tests/Engine/Terrain/TrnLiveHarness.h"

namespace {

using trnlive::Live;

TEST(TrnGeo, TextureCoordinatesHaveAHalfTexelInset) {
    const float* t = TrnGeoTexCoords();
    EXPECT_EQ(t[0], 1.0f / 2048.0f);
    EXPECT_EQ(t[32], 2047.0f / 2048.0f);
    EXPECT_FLOAT_EQ(t[16], 0.5f);
}

TEST(TrnGeo, NormalsUseTheSampleItselfAtTheEdges) {
    // Height 10 i + 1000 j: the slope is 10 per column and 1000 per row.
    Live live(2, 2, [](uint32_t i, uint32_t j) { return 10.0f * float(i) + 1000.0f * float(j); });
    struct Case {
        uint32_t i, j;
        TrnNormal n;
    } cases[] = {
        {10, 10, {20.0f / 96, -2000.0f / 96, -2}},  // inside: both neighbours
        {0, 10, {10.0f / 96, -2000.0f / 96, -2}},   // no left neighbour
        {64, 10, {10.0f / 96, -2000.0f / 96, -2}},  // no right neighbour (column W)
        {10, 0, {20.0f / 96, -1000.0f / 96, -2}},   // no upper neighbour
        {10, 64, {20.0f / 96, -1000.0f / 96, -2}},  // no lower neighbour (row H)
    };
    for (const Case& c : cases) {
        const TrnNormal n = TrnGeoSampleNormal(live.t, c.i, c.j);
        EXPECT_FLOAT_EQ(n.x, c.n.x) << c.i << "," << c.j;
        EXPECT_FLOAT_EQ(n.y, c.n.y) << c.i << "," << c.j;
        EXPECT_EQ(n.z, -2.0f);
    }
}

TEST(TrnGeo, LowDetailVerticesSitAtTheirVertexNumbers) {
    Live live(2, 2, [](uint32_t i, uint32_t j) { return -float(i * 7 + j); });
    TerrainUpdate& u = live->update;
    TrnGeoFillLowDetail(&u, live.t, 1, 1);
    const TrnTable& t = TrnTables();
    for (uint32_t v : {0u, 4u, 5u, 7u, 1088u}) {
        const uint32_t a = t.vertexX[v], b = t.vertexY[v];
        const TrnLowVertex& x = u.lowVertices[v];
        EXPECT_EQ(x.x, 3072.0f + 96.0f * float(a)) << v;
        EXPECT_EQ(x.y, live->rect.y1 - 3072.0f - 96.0f * float(b)) << v;
        EXPECT_EQ(x.z, -float((32 + a) * 7 + 32 + b)) << v;
        EXPECT_EQ(x.u, TrnGeoTexCoords()[a]);
        EXPECT_EQ(x.v, TrnGeoTexCoords()[b]);
    }
    EXPECT_EQ(u.cachedColumn, 1);
    EXPECT_EQ(u.cachedRow, 1);
}

TEST(TrnGeo, HighDetailCellsHaveFourVerticesOfTheirOwn) {
    Live live(1, 1, [](uint32_t i, uint32_t j) { return -float(i + 100 * j); });
    TerrainUpdate& u = live->update;
    TrnGeoFillHighDetail(&u, live.t, 0, 0);
    ASSERT_NE(u.highVertices, nullptr);
    // Cell (a, b) = (3, 2): corners top-left, top-right, bottom-left, bottom-right.
    const TrnHighVertex* v = u.highVertices + 4 * (32 * 2 + 3);
    const uint32_t ci[4] = {3, 4, 3, 4}, cj[4] = {2, 2, 3, 3};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v[k].z, -float(ci[k] + 100 * cj[k])) << k;
        EXPECT_EQ(v[k].u, float(ci[k]) / 32.0f);
        EXPECT_EQ(v[k].v, float(cj[k]) / 32.0f);
        EXPECT_EQ(v[k].nz, -2.0f);
    }
}

TEST(TrnGeo, ErrorBytesMeasureTheSamplesOffTheTwoPlanes) {
    // A bump of 90 at sample (1, 1) on a flat chunk: the 2 x 2 node over it
    // reads round(4 x 90 / 9) = 40, the 32 x 32 root round(4 x 90 / 1089) = 0.
    {
    Live live(1, 1, [](uint32_t i, uint32_t j) { return i == 1 && j == 1 ? -90.0f : 0.0f; });
    TerrainChunk* chunk = TrnChunkAcquire(&live->chunks, 0, 0);
    TrnGeoErrorTable(live.t, 0, 0);
    EXPECT_EQ(chunk->errors[85], 40);
    EXPECT_EQ(chunk->errors[0], 0);
    EXPECT_EQ(chunk->errors[21], 14);  // 4 x 4 node: round(360 / 25)
    EXPECT_EQ(chunk->errors[86], 0);   // the next 2 x 2 node is flat
    }
    // A flat chunk has no error at all.
    Live flat(1, 1);
    TerrainChunk* f = TrnChunkAcquire(&flat->chunks, 0, 0);
    TrnGeoErrorTable(flat.t, 0, 0);
    for (uint32_t n = 0; n < kTrnQuadSplittable; ++n) ASSERT_EQ(f->errors[n], 0) << n;
}

TEST(TrnGeo, SmallestZTablePicksTheHighestSampleFirstInRowOrder) {
    // z grows downward: the smallest z is the highest point. Two samples tie
    // at -500 in node 85's block; the first in row order wins.
    Live live(1, 1, [](uint32_t i, uint32_t j) {
        if ((i == 2 && j == 0) || (i == 0 && j == 1)) return -500.0f;
        if (i == 20 && j == 30) return -800.0f;
        return float(i + j);
    });
    TerrainChunk* chunk = TrnChunkAcquire(&live->chunks, 0, 0);
    TrnGeoMinZTable(live.t, 0, 0);
    const uint16_t* vertex = reinterpret_cast<const uint16_t*>(chunk->errorBlock);
    const TrnTable& t = TrnTables();
    EXPECT_EQ(vertex[85], t.sampleVertex[33 * 0 + 2]);
    EXPECT_EQ(vertex[0], t.sampleVertex[33 * 30 + 20]);
    EXPECT_EQ(chunk->minHeight, -800.0f);
    EXPECT_EQ(chunk->maxHeight, 64.0f);
}

}  // namespace
