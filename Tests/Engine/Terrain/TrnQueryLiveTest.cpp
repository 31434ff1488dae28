// The drawn-mesh queries on a live terrain: after the update has settled
// around a camera, line profiles and drawn-mesh altitudes lie on the
// triangles the chunks committed (their index lists, taken as they are
// handed to the engine), and a coarse chunk answers differently from the
// full-resolution surface.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "Engine/Terrain/TrnLod.h"
#include "Engine/Terrain/TrnQueryAlt.h"
#include "Engine/Terrain/TrnQueryLine.h"
#include "Engine/Terrain/TrnTable.h"
#include "Engine/Terrain/TrnUpdate.h"
#include "Tests/Engine/Terrain/TrnLiveHarness.h"

namespace {

using Cell = std::pair<uint32_t, uint32_t>;

struct Meshes {
    std::map<Cell, std::vector<uint16_t>> lists;
    static void Sink(void* context, const TerrainChunk* chunk, const uint16_t* indices, uint32_t count) {
        static_cast<Meshes*>(context)->lists[{chunk->column, chunk->row}].assign(indices, indices + count);
    }
};

float FullResolution(const Terrain* t, float x, float y) {
    const float fi = (x - t->rect.x0) / 96, fj = (t->rect.y1 - y) / 96;
    const uint32_t i = std::min(uint32_t(fi), t->width - 1), j = std::min(uint32_t(fj), t->height - 1);
    const float u = fi - float(i), v = fj - float(j);
    const auto h = [&](uint32_t a, uint32_t b) { return SampleBlockGridGet(&t->map.heights, a, b); };
    if (u + v <= 1) return h(i, j) + u * (h(i + 1, j) - h(i, j)) + v * (h(i, j + 1) - h(i, j));
    return h(i + 1, j + 1) + (1 - u) * (h(i, j + 1) - h(i + 1, j + 1)) + (1 - v) * (h(i + 1, j) - h(i + 1, j + 1));
}

// The height of the drawn mesh at (x, y): the committed triangle holding
// it, or the full-resolution surface where a chunk draws all its cells (a
// high-detail chunk) or has no record.
bool DrawnHeight(const trnlive::Live& live, const Meshes& meshes, float x, float y, float* z) {
    const Terrain* t = live.t;
    const uint32_t c = std::min(uint32_t((x - t->rect.x0) / 3072), t->columns - 1);
    const uint32_t r = std::min(uint32_t((t->rect.y1 - y) / 3072), t->rows - 1);
    const TerrainChunk* chunk = live.Chunk(c, r);
    const auto found = meshes.lists.find({c, r});
    if (!chunk || (chunk->flags & kTrnChunkHighDetail) || found == meshes.lists.end()) {
        *z = FullResolution(t, x, y);
        return true;
    }
    const TrnTable& tb = TrnTables();
    const std::vector<uint16_t>& list = found->second;
    for (size_t k = 0; k + 2 < list.size(); k += 3) {
        float p[3][3];
        for (int v = 0; v < 3; ++v) {
            const uint32_t sx = tb.vertexX[list[k + v]], sy = tb.vertexY[list[k + v]];
            p[v][0] = chunk->originX + 96.0f * float(sx);
            p[v][1] = chunk->originY - 96.0f * float(sy);
            p[v][2] = SampleBlockGridGet(&t->map.heights, 32 * c + sx, 32 * r + sy);
        }
        const float d = (p[1][1] - p[2][1]) * (p[0][0] - p[2][0]) + (p[2][0] - p[1][0]) * (p[0][1] - p[2][1]);
        if (d == 0) continue;
        const float a = ((p[1][1] - p[2][1]) * (x - p[2][0]) + (p[2][0] - p[1][0]) * (y - p[2][1])) / d;
        const float b = ((p[2][1] - p[0][1]) * (x - p[2][0]) + (p[0][0] - p[2][0]) * (y - p[2][1])) / d;
        const float e = 1 - a - b, tol = -1e-4f;
        if (a < tol || b < tol || e < tol) continue;
        *z = a * p[0][2] + b * p[1][2] + e * p[2][2];
        return true;
    }
    return false;
}

TEST(TrnQueryLive, ProfilesAndAltitudesLieOnTheCommittedMesh) {
    Meshes meshes;
    TrnLodSetDumpSink(&Meshes::Sink, &meshes);
    trnlive::Live live(8, 8, trnlive::Hills);
    float eye[3];
    live.At(2, 2, 16, 16, -2500, eye);
    live.Settle(eye);
    TrnLodSetDumpSink(nullptr, nullptr);
    ASSERT_FALSE(meshes.lists.empty());

    std::mt19937 rng(113);
    const IntRect w = live->update.window;
    const float x0 = live->rect.x0 + 3072.0f * float(w.x0), x1 = live->rect.x0 + 3072.0f * float(w.x1);
    const float y1 = live->rect.y1 - 3072.0f * float(w.y0), y0 = live->rect.y1 - 3072.0f * float(w.y1);
    std::uniform_real_distribution<float> ux(x0 + 1, x1 - 1), uy(y0 + 1, y1 - 1);
    uint32_t points = 0, coarse = 0;
    for (int k = 0; k < 40; ++k) {
        const Vec2 a{ux(rng), uy(rng)}, b{ux(rng), uy(rng)};
        Array<Vec3> out;
        ASSERT_TRUE(TrnQueryLineProfile(live.t, a, b, &out));
        for (uint32_t n = 1; n < out.count; ++n, ++points) {
            float z = 0;
            ASSERT_TRUE(DrawnHeight(live, meshes, out[n].x, out[n].y, &z)) << k << " " << n;
            EXPECT_NEAR(out[n].z, z, 0.05f) << k << " point " << n << " at " << out[n].x << " " << out[n].y;
            coarse += std::fabs(z - FullResolution(live.t, out[n].x, out[n].y)) > 1.0f;
        }
    }
    EXPECT_GT(points, 400u);
    EXPECT_GT(coarse, 20u);  // the far chunks are drawn coarser than the samples
    // Altitudes on the drawn mesh over unit discs: never below the drawn
    // surface at the centre, and within the slope's reach of it.
    for (int k = 0; k < 300; ++k) {
        const Vec2 p{ux(rng), uy(rng)};
        float got = 0, z = 0;
        ASSERT_TRUE(TrnQueryAltitudeLod(live.t, TrnDisc{p.x, p.y, 0}, &got));
        ASSERT_TRUE(DrawnHeight(live, meshes, p.x, p.y, &z));
        EXPECT_LE(got, z + 1e-2f) << p.x << " " << p.y;
        EXPECT_GE(got, z - 15.0f) << p.x << " " << p.y;
    }
}

}  // namespace
