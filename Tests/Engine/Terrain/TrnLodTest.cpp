// Chunk level of detail: split selection by distance and error, full
// resolution, the leaf list, stitching to a finer neighbour chunk, index
// lists, classification by distance and the LOD scale.
#include "Engine/Terrain/TrnLod.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnTable.h"
#include "Tests/Engine/Terrain/TrnLiveHarness.h"

namespace {

using trnlive::Live;

// A loaded chunk record of the terrain with flat corners and zero errors.
TerrainChunk* Loaded(Live& live, uint32_t c, uint32_t r) {
    TerrainChunk* chunk = TrnChunkAcquire(&live->chunks, c, r);
    TrnChunkSetCell(chunk, c, r, live->rect.x0, live->rect.y1);
    const float corners[4] = {-100, -100, -100, -100};
    TrnChunkSetCornerHeights(chunk, corners);
    chunk->flags = 0x10;
    for (uint32_t k = 0; k < kTrnQuadSplittable; ++k) chunk->errors[k] = 0;
    return chunk;
}

// Errors by node size: 50 for the chunk down to 10 for 2 x 2 nodes, so each
// level is worth refining once the distance asks for it.
void ErrorRamp(TerrainChunk* chunk) {
    const TrnTable& t = TrnTables();
    for (uint32_t n = 0; n < kTrnQuadSplittable; ++n) {
        uint32_t e = 0;
        for (uint32_t w = t.quadSize[n]; w > 1; w /= 2) e += 10;
        chunk->errors[n] = uint8_t(e);
    }
}

void Link(TerrainChunk* a, TerrainChunk* b, uint32_t d) {
    a->neighbours[d] = b;
    b->neighbours[d ^ 1] = a;
}

std::vector<std::pair<uint32_t, uint32_t>> TriangleSamples(const TerrainChunk* chunk) {
    const TrnTable& t = TrnTables();
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t k = 0; k < chunk->indexCount; ++k)
        out.push_back({t.vertexX[chunk->pendingIndices[k]], t.vertexY[chunk->pendingIndices[k]]});
    return out;
}

TEST(TrnLod, SplitSelectionFollowsDistanceAndError) {
    Live live(4, 4);
    struct Case {
        const char* what;
        float       height;  // camera above the chunk centre, or far away
        bool        far;
        uint8_t     rootError;
        uint32_t    leaves;
    } cases[] = {
        {"far away: the root alone", 0, true, 0, 1},
        {"far away, root error 41: split once", 0, true, 41, 4},
        {"far away, root error 40: not split", 0, true, 40, 1},
        {"close above the centre: refined", -300, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerrainChunk* chunk = Loaded(live, 1, 1);
        if (!c.far) ErrorRamp(chunk);
        chunk->errors[0] = c.far ? c.rootError : chunk->errors[0];
        float camera[3];
        live.At(1, 1, 16, 16, c.height, camera);
        if (c.far) camera[0] += 1e7f;
        Array<TrnChunkCell> cand;
        TrnChunkPredecimate(chunk, camera, &cand);
        if (c.leaves) EXPECT_EQ(chunk->trees[0].leafCount, c.leaves);
        else EXPECT_GT(chunk->trees[0].leafCount, 64u);
        // Node leaves are 1 + 3 per split and the hash follows the splits.
        EXPECT_EQ(chunk->trees[0].hash == 0, chunk->trees[0].leafCount == 1);
        TrnChunkFree(&live->chunks, 1, 1);
    }
}

TEST(TrnLod, FarChunkIsTwoTrianglesOverFourVertices) {
    Live live(2, 2);
    TerrainChunk* chunk = Loaded(live, 0, 0);
    chunk->flags |= 0x1000;  // a new mesh always counts as changed
    float camera[3] = {1e7f, 0, 0};
    Array<TrnChunkCell> cand;
    Array<TrnStitchItem> items;
    TrnChunkPredecimate(chunk, camera, &cand);
    ASSERT_EQ(cand.count, 1u);
    EXPECT_EQ(chunk->drawTree, &chunk->trees[1]);  // drawn with the old state until decimated
    TrnChunkDecimate(chunk, 2, 2, &cand, &items);
    EXPECT_EQ(chunk->drawTree, &chunk->trees[0]);
    EXPECT_EQ(chunk->flags & 0x802u, 0u);
    chunk->flags |= 0x4;
    TrnChunkBuildIndices(chunk);
    EXPECT_EQ(chunk->indexCount, 6u);
    EXPECT_EQ(chunk->vertexCount, 4u);
    EXPECT_DEATH(TrnChunkBuildIndices(chunk), "TrnChunkLod");  // without 0x4, and over a pending list
    EXPECT_TRUE(items.count == 0);  // nothing loaded around it
}

TEST(TrnLod, FullResolutionListsEveryCellAlongOneClosedCurve) {
    Live live(2, 2);
    TerrainChunk* chunk = Loaded(live, 0, 0);
    chunk->flags |= 0x4000;
    float camera[3] = {0, 0, 0};
    Array<TrnChunkCell> cand;
    Array<TrnStitchItem> items;
    TrnChunkPredecimate(chunk, camera, &cand);
    EXPECT_EQ(chunk->trees[0].leafCount, 1024u);
    EXPECT_EQ(chunk->trees[0].hash, -1);
    ASSERT_EQ(cand.count, 1u);
    TrnChunkDecimate(chunk, 2, 2, &cand, &items);
    // The leaf list (4 inline, the rest in pooled chains) walks every cell,
    // each next to the one before, back to the first.
    const ChunkLodTree* tree = &chunk->trees[0];
    ASSERT_EQ(tree->leafTotal, 1024u);
    const TrnTable& t = TrnTables();
    std::set<uint32_t> cells;
    for (uint32_t i = 0; i < 1024; ++i) {
        const uint32_t a = ChunkLodTreeLeaf(tree, i), b = ChunkLodTreeLeaf(tree, (i + 1) % 1024);
        cells.insert(a);
        const int dx = std::abs(int(t.quadX[a]) - int(t.quadX[b])), dy = std::abs(int(t.quadY[a]) - int(t.quadY[b]));
        EXPECT_EQ(dx + dy, 1) << i;
    }
    EXPECT_EQ(cells.size(), 1024u);
    // The sequential reader gives the same list.
    ChunkLodTree copy = *tree;
    ChunkLodTreeRewind(&copy);
    uint16_t leaf;
    uint32_t n = 0;
    while (ChunkLodTreeNext(&copy, &leaf)) EXPECT_EQ(leaf, ChunkLodTreeLeaf(tree, n++));
    EXPECT_EQ(n, 1024u);
    // A second evaluation changes nothing.
    const uint32_t before = cand.count;
    TrnChunkPredecimate(chunk, camera, &cand);
    EXPECT_EQ(cand.count, before);
    EXPECT_EQ(chunk->trees[0].leafTotal, 1024u);
    chunk->flags |= 0x4;
    TrnChunkBuildIndices(chunk);
    EXPECT_EQ(chunk->indexCount, 6u * 1024);
    EXPECT_EQ(chunk->vertexCount, 1089u);
}

std::set<uint32_t> EdgeSamples(const TerrainChunk* chunk, bool column, uint32_t at) {
    std::set<uint32_t> out;
    for (const auto& [x, y] : TriangleSamples(chunk))
        if ((column ? x : y) == at) out.insert(column ? y : x);
    return out;
}

// Chunk (0, 0) split into 16 x 16 leaves with a finer corner beside a
// coarse chunk (1, 0): refining its top-right leaf toward the finer square
// below it splits a triangle on the chunk's right border, so the neighbour
// is asked once (one stitch item for that direction) to take the new
// vertex, and the shared edge ends with the same samples on both sides.
// The map's outer edges make no requests.
TEST(TrnLod, StitchingAcrossAChunkBorderMatchesBothSides) {
    Live live(2, 1);
    TerrainChunk* a = Loaded(live, 0, 0);
    TerrainChunk* b = Loaded(live, 1, 0);
    Link(a, b, 1);
    a->flags |= 0x1000;
    b->flags |= 0x1000;
    float camera[3] = {1e7f, 0, 0};
    Array<TrnChunkCell> cand;
    Array<TrnStitchItem> items;
    TrnChunkPredecimate(a, camera, &cand);
    TrnChunkPredecimate(b, camera, &cand);
    for (uint32_t n : {0u, 4u, 18u, 76u}) ChunkLodTreeSplit(&a->trees[0], n);
    for (uint32_t i = 0; i < cand.count; ++i) {
        TerrainChunk* c = TrnUpdateChunk(live.t, cand[i].column, cand[i].row);
        if (!c) c = cand[i].column ? b : a;
        if (c->flags & 0x2) TrnChunkDecimate(c, 2, 1, &cand, &items);
    }
    ASSERT_EQ(items.count, 1u);
    EXPECT_EQ(items[0].column, 0u);
    EXPECT_EQ(items[0].direction, 1u);
    EXPECT_EQ(a->pendingStitchMask, 2u);
    EXPECT_EQ(b->edgeMask, 1u);  // the chunk to b's left has requests for it
    for (uint32_t i = 0; i < items.count; ++i) {
        const TrnStitchItem it = items[i];
        TerrainChunk* c = it.column ? b : a;
        TrnChunkStitchEdge(c, 2, 1, c->neighbours[it.direction], it.direction, &items);
    }
    EXPECT_EQ(a->pendingStitchMask, 0u);
    for (TerrainChunk* c : {a, b}) {
        c->flags |= 0x4;
        TrnChunkBuildIndices(c);
    }
    const std::set<uint32_t> right = EdgeSamples(a, true, 32), left = EdgeSamples(b, true, 0);
    EXPECT_EQ(right, left);
    EXPECT_GT(right.size(), 3u);
    EXPECT_EQ(EdgeSamples(a, true, 0), (std::set<uint32_t>{0, 16, 32}));  // the map's left edge
}

TEST(TrnLod, ClassificationByDistanceAndQuality) {
    Live live(8, 1);
    struct Case {
        uint32_t quality;
        float    dx;      // camera's distance right of the chunk (0: above it)
        uint32_t before;  // flags before
        uint32_t answer, flags;
        int32_t  level;
    } cases[] = {
        {2, 0, 0, 1, 0x6001, 0},              // close: high detail, full resolution, upgrade pending
        {2, 0, 0x6000, 0, 0x6000, 0},         // already high detail
        {2, 4000, 0x6000, 1, 0, 1},           // leaving high detail
        {2, 3000, 0, 1, 0x6001, 0},           // within the threshold: still level 0
        {1, 0, 0, 2, 0x4000, 0},              // quality 1 never sets 0x2000
        {1, 2000, 0x4000, 2, 0, 1},           // past 1535.69: level 1
        {4, 3072 * 5, 0, 2, 0, 3},            // limited to 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.quality << " " << c.dx);
        live->tex.quality = c.quality;
        TerrainChunk* chunk = Loaded(live, 0, 0);
        chunk->flags = 0x10 | c.before;
        chunk->lodTextureLevel = c.before ? 0 : -1;
        float camera[3];
        live.At(0, 0, 16, 16, -500, camera);
        if (c.dx) camera[0] = chunk->originX + 3072.0f + c.dx;
        const uint32_t answer = TrnChunkClassify(chunk, live.t, camera);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(chunk->flags & 0x6001u, c.flags);
        EXPECT_EQ(chunk->lodTextureLevel, c.level);
        TrnChunkFree(&live->chunks, 0, 0);
    }
}

TEST(TrnLod, LodScaleHasAFloorAndAsksForARescan) {
    Live live(1, 1);
    struct Case {
        float scale, reciprocal;
    } cases[] = {{0.01f, 10.0f}, {0.1f, 10.0f}, {2.0f, 0.5f}, {10.0f, 0.1f}};
    for (const Case& c : cases) {
        live->update.flags = 0;
        TrnSetLodScale(live.t, c.scale);
        EXPECT_NEAR(TrnLodReciprocalScale(), c.reciprocal, c.reciprocal * 0.003f) << c.scale;
        EXPECT_EQ(live->update.flags & 4u, 4u);
    }
    // The metric grows with the scale: (1e-13 D^4 + D) x scale / 5000.
    const float camera[3] = {0, 0, 0};
    TrnSetLodScale(nullptr, 1.0f);
    const float one = TrnLodMetric(camera, 20000, 0, 0);
    EXPECT_NEAR(one, (1e-13f * 1.6e17f + 20000.0f) / 5000.0f, 0.04f);  // fast square root and reciprocal
    TrnSetLodScale(nullptr, 2.0f);
    EXPECT_NEAR(TrnLodMetric(camera, 20000, 0, 0), 2 * one, 0.08f);
    TrnSetLodScale(nullptr, 1.0f);
}

TEST(TrnLod, HighDetailChunkDrawsTheQuadTable) {
    Live live(1, 1);
    TerrainChunk* chunk = Loaded(live, 0, 0);
    chunk->flags |= 0x2000 | 0x4;
    TrnChunkBuildIndices(chunk);
    EXPECT_EQ(chunk->indexCount, 4096u);
    EXPECT_EQ(chunk->pendingIndices, nullptr);
    uint16_t table[kTrnQuadIndexCount];
    TrnBuildQuadIndexTable(table);
    const uint16_t first[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    EXPECT_TRUE(std::equal(first, first + 12, table));
    EXPECT_EQ(table[kTrnQuadIndexCount - 1], 4095);
}

}  // namespace
