// The terrain update: task list order, the window following the camera on
// both sides of each axis, budgets and boosts, releases of chunks with work
// in progress, the bounded wait for a chunk, model collection, and a dump of
// the committed meshes after random camera paths for the crack check.
#include "Engine/Terrain/TrnUpdate.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnTable.h"
#include "Tests/Engine/Terrain/TrnLiveHarness.h"

namespace {

using trnlive::Live;

TEST(TrnTask, GenerationsRunInKeyOrderAndListOrderWithin) {
    TerrainTaskLists l;
    TrnTaskInit(&l);
    EXPECT_EQ(TrnTaskNextKey(&l), 0u);
    EXPECT_EQ(l.current, 5u);
    TrnTaskAdd(&l, kTrnTaskTexture, 1, 0, 0);
    TrnTaskAdd(&l, kTrnTaskPredecimate, 1, 0, 0);
    TrnTaskAdd(&l, kTrnTaskPredecimate, 2, 0, 0);
    TrnTaskAddDecimate(&l, 1);
    TrnTaskAdd(&l, kTrnTaskBuild, 2, 0, 0);
    // Key 1 first: Predecimate, Decimate, then Texture; then key 2 with Build
    // before Predecimate.
    const std::pair<uint32_t, uint32_t> order[] = {{1, 1}, {1, 2}, {1, 4}, {2, 0}, {2, 1}};
    for (const auto& [key, list] : order) {
        EXPECT_EQ(TrnTaskNextKey(&l), key);
        EXPECT_EQ(l.current, list);
        TrnTaskPop(&l, l.current);
    }
    EXPECT_EQ(l.total, 0u);
    EXPECT_EQ(TrnTaskNextKey(&l), 0u);
    // Removing a chunk's nodes keeps the others and the order.
    TrnTaskAdd(&l, kTrnTaskLight, 3, 1, 1);
    TrnTaskAdd(&l, kTrnTaskLight, 3, 2, 1);
    TrnTaskAdd(&l, kTrnTaskLight, 4, 1, 1);
    TrnTaskRemoveChunk(&l, kTrnTaskLight, 1, 1);
    EXPECT_EQ(l.total, 1u);
    EXPECT_EQ(l.lists[kTrnTaskLight].headKey, 3u);
    EXPECT_DEATH(TrnTaskAdd(&l, 7, 0, 0, 0), "TrnTask");
    TrnTaskDestroy(&l);
    EXPECT_EQ(l.total, 0u);
}

bool WindowLoaded(const Live& live, const IntRect& w) {
    for (uint32_t r = 0; r < live->rows; ++r) {
        for (uint32_t c = 0; c < live->columns; ++c) {
            const bool inside = c >= w.x0 && c < w.x1 && r >= w.y0 && r < w.y1;
            const TerrainChunk* chunk = live.Chunk(c, r);
            if (inside != (chunk != nullptr)) return false;
            if (inside && (!(chunk->flags & 0x10) || !chunk->model || chunk->pendingIndices)) return false;
        }
    }
    return true;
}

// The window grows on both sides of both axes when the radius doubles, and
// shrinks on both sides when it goes back: every chunk of the new window is
// made and every chunk that left it is released.
TEST(TrnUpdate, WindowFillsAndEmptiesOnBothSidesOfEachAxis) {
    Live live(24, 24, trnlive::Hills);
    float eye[3];
    live.At(12, 12, 16, 16, -3000, eye);
    live.Settle(eye);
    EXPECT_EQ(live->update.window.x0, 4u);
    EXPECT_EQ(live->update.window.x1, 21u);
    EXPECT_TRUE(WindowLoaded(live, live->update.window));
    EXPECT_EQ(live->update.generation, 0u);  // back to 0 once every list ran empty

    TrnUpdateSetRadiusScale(2);  // applied at the next chunk change
    live.At(13, 12, 16, 16, -3000, eye);
    live.Settle(eye);
    const IntRect wide{1, 0, 24, 24};  // radius 12 around (13, 12), limited to the grid
    EXPECT_EQ(live->update.window.x0, wide.x0);
    EXPECT_EQ(live->update.window.y0, wide.y0);
    EXPECT_EQ(live->update.window.x1, wide.x1);
    EXPECT_TRUE(WindowLoaded(live, wide));

    TrnUpdateSetRadiusScale(1);
    live.At(12, 12, 16, 16, -3000, eye);
    live.Settle(eye);
    EXPECT_TRUE(WindowLoaded(live, IntRect{4, 4, 21, 21}));

    // The models of the window: one per loaded chunk, and a border model
    // each with the debug switch on.
    Array<Handle> models;
    TrnUpdateCollectModels(live.t, 0, nullptr, &models);
    EXPECT_EQ(models.count, 17u * 17u);
    ArrayTruncate(&models, 0);
    live->debugBorder = 1;
    TrnUpdateCollectModels(live.t, 0, nullptr, &models);
    EXPECT_EQ(models.count, 2u * 17u * 17u);
    live->debugBorder = 0;
    // Only the chunks the visibility mask shows: the camera chunk's row.
    uint32_t mask[25] = {};
    mask[12] = 0x1FFFFFF;
    ArrayTruncate(&models, 0);
    TrnUpdateCollectModels(live.t, 0, mask, &models);
    EXPECT_EQ(models.count, 17u);
    TrnUpdateCollectModels(live.t, 0, nullptr, &models);  // border models of the switch are gone
}

TEST(TrnUpdate, JumpBoostsOneRunAndRefusedStepsStayCurrent) {
    Live live(8, 8, trnlive::Hills);
    float eye[3];
    live.At(2, 2, 0, 0, -2000, eye);
    TrnUpdateCamera(live.t, eye, 1);
    EXPECT_EQ(live->update.boost, 5000u);  // the first update is a jump
    // Runs of 1000 units: a step that does not fit is refused, and its task
    // stays at the head of its list for the next run.
    bool refused = false;
    for (int k = 0; k < 100000 && live->tasks.total; ++k) {
        if (TrnUpdateRun(live.t, 1) == 0) {
            refused = true;
            const uint32_t now = live->tasks.current;
            ASSERT_LT(now, 5u);
            ASSERT_NE(TrnTaskHead(&live->tasks, now), nullptr);
        }
        EXPECT_EQ(live->update.boost, 3u);  // one run took the jump's boost
    }
    eye[0] += 100;
    TrnUpdateCamera(live.t, eye, 1);
    EXPECT_EQ(live->update.boost, 3u);
    eye[0] += 2000, eye[1] += 2000;
    TrnUpdateCamera(live.t, eye, 0);  // a jump without a run keeps the larger boost for the next update
    eye[0] += 10;
    TrnUpdateCamera(live.t, eye, 1);
    EXPECT_EQ(live->update.boost, 5000u);
    EXPECT_TRUE(refused);
    EXPECT_EQ(live->tasks.total, 0u);
    EXPECT_TRUE(WindowLoaded(live, live->update.window));
}

TEST(TrnUpdate, ReleasingAChunkDropsItsWorkInProgress) {
    Live live(4, 4);
    TrnUpdateQueueRect(live.t, IntRect{1, 1, 2, 2}, 0);
    // 1000 units: the load (120) fits, the mesh with its error tables (970)
    // does not, so the Build task waits at stage 1.
    EXPECT_EQ(TrnUpdateRun(live.t, 1), 0u);
    TerrainChunk* chunk = live.Chunk(1, 1);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->flags & 0x30u, 0x30u);
    TrnUpdateReleaseRect(live.t, IntRect{1, 1, 2, 2});
    EXPECT_EQ(live.Chunk(1, 1), nullptr);
    EXPECT_EQ(live->tasks.lists[kTrnTaskBuild].count, 0u);
    EXPECT_EQ(live->tasks.lists[kTrnTaskPredecimate].count, 0u);
    EXPECT_EQ(live->tasks.lists[kTrnTaskTexture].count, 0u);
    // The Decimate task of the generation is what remains; it finds nothing.
    TrnUpdateRun(live.t, 10);
    EXPECT_EQ(live->tasks.total, 0u);
    EXPECT_DEATH(TrnUpdateQueueRect(live.t, IntRect{3, 0, 5, 1}, 0), "TrnUpdate");  // outside the grid
}

// A chunk whose edges stay to be refreshed although nothing queued can do
// it: the wait ends within its bound, logs, and the chunk keeps its detail.
TEST(TrnUpdate, WaitingForAChunkIsBounded) {
    Live live(4, 4, trnlive::Hills);
    float eye[3];
    live.At(1, 1, 16, 16, -2000, eye);
    live.Settle(eye);
    TerrainChunk* chunk = live.Chunk(1, 1);
    ASSERT_NE(chunk, nullptr);
    live->update.boost = 3;
    struct Case {
        const char* what;
        bool        lightTask;
    } cases[] = {{"nothing queued", false}, {"a Light task, which cannot clear the bit", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chunk->flags |= 0x800;
        if (c.lightTask) TrnTaskAdd(&live->tasks, kTrnTaskLight, live->update.generation, 1, 1);
        const uint32_t hits = live->update.boundHits;
        live->update.flags |= kTrnUpdateDisabled;
        trnlive::LogLines log;
        TrnUpdateEnsureChunk(live.t, chunk, 3);
        EXPECT_EQ(live->update.boundHits, hits + 1);
        EXPECT_EQ(log.Count("before its edges are refreshed"), 1);
        EXPECT_EQ(live->update.flags & kTrnUpdateDisabled, kTrnUpdateDisabled);  // flags restored
        EXPECT_EQ(live->tasks.total, 0u);
        chunk->flags &= ~0x800u;
    }
    // A chunk whose edges a queued evaluation refreshes is ready after the wait.
    chunk->flags |= 0x800 | 0x1000;  // a new mesh: the evaluation counts it as changed
    TrnTaskAdd(&live->tasks, kTrnTaskPredecimate, 1, 1, 1);
    chunk->flags |= 0x80000;
    TrnTaskAddDecimate(&live->tasks, 1);
    const uint32_t hits = live->update.boundHits;
    TrnUpdateEnsureChunk(live.t, chunk, 3);
    EXPECT_EQ(chunk->flags & 0x800u, 0u);
    EXPECT_EQ(live->update.boundHits, hits);
}

TEST(TrnUpdate, SettersAndWindowRectangles) {
    Live live(8, 4);
    // Nothing queued: a pending rescan of the empty window finds nothing and
    // the run reports no work.
    live->update.flags |= kTrnUpdateRescan;
    EXPECT_EQ(TrnUpdateRun(live.t, 0), 0u);
    EXPECT_EQ(live->update.flags & kTrnUpdateRescan, 0u);
    EXPECT_EQ(TrnTaskNextKey(&live->tasks), 0u);
    struct Case {
        float distance;
        uint32_t radius;
    } cases[] = {{25000, 8}, {1000, 3}, {30720, 10}, {0, 3}};
    for (const Case& c : cases) {
        TrnUpdateSetViewDistance(live.t, c.distance);
        EXPECT_EQ(live->update.viewRadius, c.radius) << c.distance;
    }
    TrnUpdateSetMode(live.t, 2);
    EXPECT_EQ(live->update.modeAmount, 5000000u);
    EXPECT_DEATH(TrnUpdateSetMode(live.t, 3), "TrnUpdate");
    TrnUpdateSetRadiusScale(0);
    EXPECT_EQ(TrnUpdateRadiusScale(), 1u);
    const IntRect r = TrnUpdateWindowRect(live.t, -2, 3, 3);
    EXPECT_EQ(r.x0, 0u);
    EXPECT_EQ(r.x1, 2u);
    EXPECT_EQ(r.y0, 0u);
    EXPECT_EQ(r.y1, 4u);
    TrnUpdateSetEnabled(live.t, 0);
    float eye[3];
    live.At(1, 1, 0, 0, -1000, eye);
    EXPECT_EQ(TrnUpdateFrame(live.t, eye, eye, 1), 0u);  // disabled: no work
    EXPECT_GT(live->tasks.total, 0u);
    TrnUpdateSetEnabled(live.t, 1);
    live.Settle(eye);
}

// Random camera paths over a hilly fixture; after each settled position the
// committed index lists of the window go to the file named by
// VY_TRN_MESH_DUMP for the crack check (Tools/Data/MkMapFixtures/trn_mesh_check.py).
TEST(TrnUpdate, CTEST_DumpCommittedMeshes) {
    const char* path = std::getenv("VY_TRN_MESH_DUMP");
    ASSERT_NE(path, nullptr);
    FILE* out = std::fopen(path, "wb");
    ASSERT_NE(out, nullptr);
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint16_t>> committed;
    TrnLodSetDumpSink(
        [](void* context, const TerrainChunk* chunk, const uint16_t* indices, uint32_t count) {
            auto* m = static_cast<std::map<std::pair<uint32_t, uint32_t>, std::vector<uint16_t>>*>(context);
            (*m)[{chunk->column, chunk->row}].assign(indices, indices + count);
        },
        &committed);
    TrnTablesInit();
    const TrnTable& tab = TrnTables();
    std::mt19937 random(58);
    for (uint32_t path_ = 0; path_ < 3; ++path_) {
        Live live(12, 12, trnlive::Hills);
        committed.clear();
        for (uint32_t step = 0; step < 6; ++step) {
            std::uniform_real_distribution<float> along(0.0f, 12.0f * 32.0f), height(-4000.0f, -300.0f);
            float eye[3] = {96.0f * along(random), live->rect.y1 - 96.0f * along(random), height(random)};
            if (path_ == 2) TrnUpdateSetRadiusScale(step % 2 ? 2 : 1);
            live.Settle(eye);
            // One record per settled window: chunk count, then per chunk its
            // cell, triangle count and the triangles' global samples.
            const IntRect w = live->update.window;
            std::vector<uint32_t> record;
            uint32_t chunks = 0;
            record.push_back(0);
            for (uint32_t r = w.y0; r < w.y1; ++r) {
                for (uint32_t c = w.x0; c < w.x1; ++c) {
                    const TerrainChunk* chunk = live.Chunk(c, r);
                    ASSERT_TRUE(chunk && (chunk->flags & 0x10));
                    std::vector<uint32_t> samples;  // (i, j) per corner
                    if (chunk->flags & 0x400) {
                        // High detail: two triangles per cell, as the quad table draws them.
                        for (uint32_t b = 0; b < 32; ++b)
                            for (uint32_t a = 0; a < 32; ++a) {
                                const uint32_t q[4][2] = {{a, b}, {a + 1, b}, {a, b + 1}, {a + 1, b + 1}};
                                for (uint32_t k : {0u, 1u, 2u, 2u, 1u, 3u})
                                    samples.push_back(32 * c + q[k][0]), samples.push_back(32 * r + q[k][1]);
                            }
                    } else {
                        auto it = committed.find({c, r});
                        ASSERT_NE(it, committed.end()) << c << "," << r;
                        for (uint16_t v : it->second)
                            samples.push_back(32 * c + tab.vertexX[v]), samples.push_back(32 * r + tab.vertexY[v]);
                    }
                    record.push_back(c), record.push_back(r), record.push_back(uint32_t(samples.size() / 6));
                    record.insert(record.end(), samples.begin(), samples.end());
                    ++chunks;
                }
            }
            record[0] = chunks;
            const uint32_t header[4] = {w.x0, w.y0, w.x1, w.y1};
            std::fwrite(header, 4, 4, out);
            std::fwrite(record.data(), 4, record.size(), out);
        }
    }
    TrnLodSetDumpSink(nullptr, nullptr);
    std::fclose(out);
}

}  // namespace
