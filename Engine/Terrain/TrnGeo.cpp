/*
 * Fills a chunk's vertex buffers and detail tables from the terrain's height grid. Low-detail
 * vertices are placed through tab.sampleVertex, the numbering that TrnGeoMinZTable stores and the
 * index builder in TrnLod.cpp emits, so a change to it affects all three. High-detail vertices
 * stand four to a cell and get their texture layers from the blend code. The error bytes made here
 * are what SelectSplits weighs when it picks a chunk's squares. Both table builders need the chunk
 * record to be in its slot already.
 */
#include "Engine/Terrain/TrnGeo.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnTexBlend.h"
#include "Engine/Terrain/TrnTable.h"
#include "Engine/Terrain/TrnUpdate.h"

namespace {

constexpr const char* kSource = "TrnUpdateGeo";

// The coordinates are inset by 1/2048 at both ends, with t[16] at about 0.5. The ends are assigned
// again after the loop because the interpolation may round away from the bounds.
struct TexTable {
    float t[33];
    TexTable() {
        const float lo = 1.0f / 2048.0f, hi = 2047.0f / 2048.0f;
        for (int k = 0; k <= 32; ++k) t[k] = lo + (float(k) / 32.0f) * (hi - lo);
        t[0] = lo;
        t[32] = hi;
    }
};
const TexTable gTex;

float H(const Terrain* t, uint32_t i, uint32_t j) { return SampleBlockGridGet(&t->map.heights, i, j); }

TerrainChunk* ChunkOf(Terrain* t, uint32_t c, uint32_t r) {
    ASSERT_AT(c < t->columns && r < t->rows, kSource, __LINE__);
    TerrainChunk* chunk = t->chunks.slots[r * t->columns + c];
    ASSERT_AT(chunk, kSource, __LINE__);
    return chunk;
}

}  // namespace

const float* TrnGeoTexCoords() { return gTex.t; }

// A central difference spans two cells, 192 units, so dividing by 96 gives twice the slope, which
// the constant -2 in z matches. The result is not unit length. At an edge sample the difference
// covers one cell only: height 0 at i = 0 with 96 to its right gives x = 1, half of what the same
// slope gives inside.
TrnNormal TrnGeoSampleNormal(const Terrain* t, uint32_t i, uint32_t j) {
    const float h = H(t, i, j);
    const float right = i < t->width ? H(t, i + 1, j) : h, left = i > 0 ? H(t, i - 1, j) : h;
    const float up = j > 0 ? H(t, i, j - 1) : h, down = j < t->height ? H(t, i, j + 1) : h;
    return {(right - left) / 96.0f, (up - down) / 96.0f, -2.0f};
}

void TrnGeoFillLowDetail(TerrainUpdate* u, const Terrain* t, uint32_t c, uint32_t r) {
    // The cache key is the chunk's position alone. Changed heights do not show in it, so the
    // cached pair must be reset before the same chunk is refilled with new heights.
    if (u->cachedColumn == int32_t(c) && u->cachedRow == int32_t(r)) return;
    const TrnTable& tab = TrnTables();
    const float x0 = t->rect.x0 + 96.0f * float(32 * c);
    float       y = t->rect.y1 - 96.0f * float(32 * r);
    for (uint32_t b = 0; b <= 32; ++b, y -= 96.0f) {
        float x = x0;
        for (uint32_t a = 0; a <= 32; ++a, x += 96.0f) {
            const uint32_t i = 32 * c + a, j = 32 * r + b;
            TrnLowVertex&  v = u->lowVertices[tab.sampleVertex[33 * b + a]];
            const TrnNormal n = TrnGeoSampleNormal(t, i, j);
            v = {x, y, H(t, i, j), n.x, n.y, n.z, gTex.t[a], gTex.t[b]};
        }
    }
    u->cachedColumn = int32_t(c);
    u->cachedRow = int32_t(r);
}

void TrnGeoFillHighDetail(TerrainUpdate* u, Terrain* t, uint32_t c, uint32_t r) {
    MemFree(u->highVertices);
    u->highVertices = static_cast<TrnHighVertex*>(
        MemAlloc(kTrnHighDetailVertices * sizeof(TrnHighVertex), MEM_FLAG_ZERO, kSource, __LINE__));
    TrnTexPrepareChunk(&t->tex, t, c, r);
    // The loop below draws one random number for each cell in row order, so the seeding has to
    // come before it, and skipping a cell would shift the numbers of the cells after it.
    TrnChunkSeedRandom(&t->tex.random, c, r);
    TrnNormal normals[33 * 33];
    for (uint32_t b = 0; b <= 32; ++b)
        for (uint32_t a = 0; a <= 32; ++a) normals[33 * b + a] = TrnGeoSampleNormal(t, 32 * c + a, 32 * r + b);
    const float x0 = t->rect.x0 + 96.0f * float(32 * c), y1 = t->rect.y1 - 96.0f * float(32 * r);
    for (uint32_t b = 0; b < 32; ++b) {
        for (uint32_t a = 0; a < 32; ++a) {
            TrnHighVertex* v = u->highVertices + 4 * (32 * b + a);
            const uint32_t i = 32 * c + a, j = 32 * r + b;
            uint8_t types[4];
            for (uint32_t k = 0; k < 4; ++k) {
                // Bit 0 of k steps right and bit 1 steps down, which gives top left, top right,
                // bottom left, bottom right. TrnBuildQuadIndexTable relies on this order.
                const uint32_t di = k & 1, dj = k >> 1;
                v[k].x = x0 + 96.0f * float(a + di);
                v[k].y = y1 - 96.0f * float(b + dj);
                v[k].z = H(t, i + di, j + dj);
                v[k].u = float(a + di) / 32.0f;
                v[k].v = float(b + dj) / 32.0f;
                const TrnNormal& n = normals[33 * (b + dj) + a + di];
                v[k].nx = n.x, v[k].ny = n.y, v[k].nz = n.z;
                types[k] = SampleBlockGridGet(&t->map.types, i + di, j + dj);
            }
            // Variants are packed two bits a cell, four cells a byte. With width 128, cell (5, 2)
            // is in byte 2 * 32 + 1 = 65 at shift 2. A cell beyond the array gets variant 0.
            const uint32_t byte = j * (t->width / 4) + i / 4;
            const uint8_t  variant = byte < t->map.variants.count ? uint8_t((t->map.variants[byte] >> (2 * (i % 4))) & 3) : 0;
            uint16_t keys[4];
            for (uint32_t k = 0; k < 4; ++k)
                keys[k] = TrnTexCornerKey(types[k] < t->map.typeTextures.count ? t->map.typeTextures[types[k]] : 0, types[k]);
            TrnTexBlendCellLayers(&t->tex, types, keys, t->tex.orders[32 * b + a], variant, RandLcgNext(&t->tex.random), v);
        }
    }
}

// Measures how badly two flat triangles would stand in for each splittable square. Each sample's
// perpendicular distance to its triangle's plane is squared and summed, and the root is scaled
// into a byte.
void TrnGeoErrorTable(Terrain* t, uint32_t c, uint32_t r) {
    TerrainChunk* chunk = ChunkOf(t, c, r);
    const TrnTable& tab = TrnTables();
    for (uint32_t node = 0; node < kTrnQuadSplittable; ++node) {
        const uint32_t n = tab.quadSize[node];
        const float    s = 96.0f * float(n);
        const uint32_t i0 = 32 * c + tab.quadX[node], j0 = 32 * r + tab.quadY[node];
        const float h00 = H(t, i0, j0), h10 = H(t, i0 + n, j0), h01 = H(t, i0, j0 + n), h11 = H(t, i0 + n, j0 + n);
        // Plane through three points: unit normal and offset.
        auto plane = [](const float p[3], const float q[3], const float w[3], float out[4]) {
            const float e1[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
            const float e2[3] = {w[0] - p[0], w[1] - p[1], w[2] - p[2]};
            float nrm[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            const float len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
            for (float& x : nrm) x /= len;
            out[0] = nrm[0], out[1] = nrm[1], out[2] = nrm[2];
            out[3] = -(nrm[0] * p[0] + nrm[1] * p[1] + nrm[2] * p[2]);
        };
        // Positions are relative to the square's top-left sample, with y running downward as
        // negative values. The edges differ in x and y, so the plane's normal cannot have length
        // zero.
        const float pa[3] = {0, 0, h00}, pb[3] = {s, 0, h10}, pc[3] = {0, -s, h01}, pd[3] = {s, -s, h11};
        float A[4], B[4];
        plane(pa, pb, pc, A);
        plane(pc, pb, pd, B);
        float sum = 0.0f;
        for (uint32_t j = 0; j <= n; ++j) {
            for (uint32_t i = 0; i <= n; ++i) {
                // Samples on the shared diagonal, i + j == n, lie on both planes and are measured
                // against A.
                const float* P = i + j > n ? B : A;
                const float  x = 96.0f * float(i), y = -96.0f * float(j), h = H(t, i0 + i, j0 + j);
                const float  d = P[0] * x + P[1] * y + P[2] * h + P[3];
                sum += d * d;
            }
        }
        // The root is divided by the sample count, not by the count's root. A 2 x 2 square with
        // flat corners and its centre 9 too high gives 4 * 9 / 9 = 4. Larger results saturate at
        // 255.
        const float e = std::round(4.0f * std::sqrt(sum) / float((n + 1) * (n + 1)));
        chunk->errors[node] = uint8_t(e > 255.0f ? 255.0f : e);
    }
}

void TrnGeoMinZTable(Terrain* t, uint32_t c, uint32_t r) {
    TerrainChunk* chunk = ChunkOf(t, c, r);
    const TrnTable& tab = TrnTables();
    uint16_t* vertex = reinterpret_cast<uint16_t*>(chunk->errorBlock);
    float     lowest[kTrnQuadSplittable];
    float     maxH = -std::numeric_limits<float>::infinity(), minH = std::numeric_limits<float>::infinity();
    // Nodes 85..340 are the 2 x 2 squares. Their 3 x 3 samples together cover the whole chunk, so
    // the height bounds are complete after this loop.
    for (uint32_t node = 85; node < kTrnQuadSplittable; ++node) {
        const uint32_t x = tab.quadX[node], y = tab.quadY[node];
        float    best = std::numeric_limits<float>::infinity();
        uint16_t at = 0;
        for (uint32_t dy = 0; dy <= 2; ++dy) {
            for (uint32_t dx = 0; dx <= 2; ++dx) {
                const float h = H(t, 32 * c + x + dx, 32 * r + y + dy);
                // The first sample is taken unconditionally so that `at` names a vertex of this
                // square. On a tie the earlier sample stays.
                if (h < best || dx + dy == 0) best = h, at = tab.sampleVertex[33 * (y + dy) + x + dx];
                maxH = h > maxH ? h : maxH;
                minH = h < minH ? h : minH;
            }
        }
        lowest[node] = best;
        uint16_t v = at;
        std::memcpy(vertex + node, &v, 2);
    }
    // Counting down guarantees that the children 4n + 1..4n + 4 are finished before their parent
    // takes the lowest of them.
    for (int32_t node = 84; node >= 0; --node) {
        uint32_t pick = 4 * uint32_t(node) + 1;
        for (uint32_t k = 2; k <= 4; ++k)
            if (lowest[4 * node + k] < lowest[pick]) pick = 4 * uint32_t(node) + k;
        lowest[node] = lowest[pick];
        uint16_t v;
        std::memcpy(&v, vertex + pick, 2);
        std::memcpy(vertex + node, &v, 2);
    }
    chunk->maxHeight = maxH;
    chunk->minHeight = minH;
}
