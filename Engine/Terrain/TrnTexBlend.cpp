// Corner orders, cell groups and the processor bake of chunk textures.
#include "Engine/Terrain/TrnTexBlend.h"

#include <algorithm>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnDxt.h"
#include "Engine/Terrain/TrnTexFile.h"

namespace {

constexpr const char* kSource = "TrnTexBlend";

struct BakeLevel {
    uint32_t rowsPerStep, blocksPerCellRow, factor;
};
constexpr BakeLevel kBake[4] = {{1, 2048, 700}, {4, 512, 748}, {16, 128, 983}, {32, 32, 1147}};
constexpr uint32_t kMipCost = 265;
constexpr uint8_t  kZeroBlock[16] = {};

uint16_t KeyAt(const Terrain* t, uint32_t i, uint32_t j, uint8_t* type) {
    *type = SampleBlockGridGet(&t->map.types, i, j);
    const uint8_t byte = *type < t->map.typeTextures.count ? t->map.typeTextures.data[*type] : 0;
    return TrnTexCornerKey(byte, *type);
}

const TrnTexFile* LayerOf(TrnTexState* tex, uint32_t type) {
    if (type < tex->layers.count) return tex->layers.data[type];
    ++tex->missingLayers;
    if (!tex->solid) tex->solid = TrnTexFileCreateSolid();
    return tex->solid;
}

}  // namespace

uint8_t TrnTexCornerOrder(const uint16_t k[4]) {
    uint32_t a = 0, b = 1, c = 2, u, v;
    if (k[b] < k[a]) std::swap(a, b);
    if (k[c] < k[a]) std::swap(a, c);
    if (k[3] < k[a]) u = a, a = 3;
    else u = 3;
    if (k[c] < k[b]) std::swap(b, c);
    if (k[u] < k[b]) v = b, b = u;
    else v = u;
    const uint32_t third = k[v] < k[c] ? v : c, fourth = k[v] < k[c] ? c : v;
    return uint8_t(a | b << 2 | third << 4 | fourth << 6);
}

void TrnTexCellGroups(uint8_t order, const uint8_t types[4], const uint16_t keys[4], uint8_t variant, uint32_t drawn,
                      TrnTexCellLayers* out) {
    uint32_t corner[4];
    for (uint32_t i = 0; i < 4; ++i) corner[i] = (order >> (2 * i)) & 3;
    *out = TrnTexCellLayers{};
    out->baseType = types[corner[0]];
    out->baseVariant = uint8_t(variant ? variant & 3 : drawn & 3);
    uint32_t i = 1;
    while (i < 4 && keys[corner[i]] == keys[corner[0]]) ++i;
    while (i < 4) {
        const uint16_t key = keys[corner[i]];
        uint8_t mask = 0;
        const uint8_t type = types[corner[i]];
        for (; i < 4 && keys[corner[i]] == key; ++i) mask = uint8_t(mask | 1u << corner[i]);
        if (out->groups == 2) {
            // four different keys: no rule covers a third group; it is left out
            out->extra = true;
            continue;
        }
        out->groupType[out->groups] = type;
        out->groupMask[out->groups] = mask;
        ++out->groups;
    }
}

void TrnTexPrepareChunk(TrnTexState* tex, Terrain* t, uint32_t column, uint32_t row) {
    if (tex->orderColumn == int32_t(column) && tex->orderRow == int32_t(row)) return;
    for (uint32_t b = 0; b < 32; ++b)
        for (uint32_t a = 0; a < 32; ++a) {
            uint16_t keys[4];
            uint8_t  type;
            for (uint32_t k = 0; k < 4; ++k) keys[k] = KeyAt(t, 32 * column + a + (k & 1), 32 * row + b + (k >> 1), &type);
            tex->orders[32 * b + a] = TrnTexCornerOrder(keys);
        }
    tex->orderColumn = int32_t(column);
    tex->orderRow = int32_t(row);
}

uint32_t TrnTexBakeStep(Terrain* t, TerrainChunk* chunk, uint32_t* progress) {
    ASSERT_AT(chunk, kSource, __LINE__);
    TrnTexState*   tex = &t->tex;
    const uint32_t l0 = uint32_t(chunk->textureLevel), offset = *progress >> 16, row0 = *progress & 0xFFFF;
    const uint32_t level = l0 + offset;
    ASSERT_AT(l0 <= 3 && level <= 3, kSource, __LINE__);
    const BakeLevel& bl = kBake[level];
    const uint32_t cost = std::min((bl.factor * bl.blocksPerCellRow * bl.rowsPerStep) >> 10, 1000u);
    if (!TrnUpdateCharge(t, cost)) return 0;
    TrnTexPrepareChunk(tex, t, chunk->column, chunk->row);
    if (*progress == 0) {
        TrnChunkSeedRandom(&tex->random, chunk->column, chunk->row);
        ASSERT_AT(!tex->bakeImage, kSource, __LINE__);
        const ImgSize side{1024u >> l0, 1024u >> l0};
        tex->bakeImage = GrImageAllocBits(IMG_FMT_DXT1, side, GrImageCalcLevelCount(side), nullptr);
        tex->bakeLevel = l0;
    }
    const uint32_t n = 8u >> level, rowBlocks = 32 * n;
    uint8_t* image = tex->bakeImage[offset];
    for (uint32_t b = row0; b < row0 + bl.rowsPerStep; ++b)
        for (uint32_t a = 0; a < 32; ++a) {
            const uint32_t i = 32 * chunk->column + a, j = 32 * chunk->row + b;
            uint16_t keys[4];
            uint8_t  types[4];
            for (uint32_t k = 0; k < 4; ++k) keys[k] = KeyAt(t, i + (k & 1), j + (k >> 1), &types[k]);
            const uint32_t byte = j * (t->width / 4) + i / 4;
            const uint8_t variant = byte < t->map.variants.count ? uint8_t((t->map.variants.data[byte] >> (2 * (i % 4))) & 3) : 0;
            TrnTexCellLayers cell;
            TrnTexCellGroups(tex->orders[32 * b + a], types, keys, variant, RandLcgNext(&tex->random), &cell);
            if (cell.extra) ++tex->fourKeyCells;
            const uint8_t* base = LayerOf(tex, cell.baseType)->tiles[level] +
                                  size_t(TrnTexTileBlock(TrnTexBaseTile(cell.baseVariant), level)) * 16;
            const uint8_t* over[2] = {kZeroBlock, kZeroBlock};
            uint32_t       step[2] = {0, 0};
            for (uint32_t g = 0; g < cell.groups; ++g) {
                over[g] = LayerOf(tex, cell.groupType[g])->tiles[level] + size_t(TrnTexTileBlock(cell.groupMask[g], level)) * 16;
                step[g] = 16;
            }
            for (uint32_t y = 0; y < n; ++y)
                for (uint32_t x = 0; x < n; ++x) {
                    const uint32_t k = y * n + x;
                    TrnDxtBlendLayers(base + 16 * k, over[0] + step[0] * k, over[1] + step[1] * k,
                                      image + (size_t(b * n + y) * rowBlocks + a * n + x) * 8);
                }
        }
    if (row0 + bl.rowsPerStep < 32) {
        *progress += bl.rowsPerStep;
        return 1;
    }
    // every level draws the same variants
    TrnChunkSeedRandom(&tex->random, chunk->column, chunk->row);
    if (level == 3) {
        *progress = 0;
        return 2;
    }
    *progress = (offset + 1) << 16;
    return 1;
}

bool TrnTexBakeMips(Terrain* t, TerrainChunk* chunk) {
    ASSERT_AT(chunk && t->tex.bakeImage, kSource, __LINE__);
    if (!TrnUpdateCharge(t, kMipCost)) return false;
    TrnTexState*   tex = &t->tex;
    const uint32_t side = 1024u >> tex->bakeLevel, levels = GrImageCalcLevelCount(ImgSize{side, side});
    for (uint32_t l = 3 - tex->bakeLevel + 1; l < levels; ++l) {
        const uint32_t srcBlocks = std::max((side >> (l - 1)) / 4, 1u), dstBlocks = std::max((side >> l) / 4, 1u);
        const uint8_t* src = tex->bakeImage[l - 1];
        uint8_t*       dst = tex->bakeImage[l];
        if (srcBlocks == 1) {
            // a level of one block is reduced from four copies of itself
            uint8_t quad[32];
            for (uint32_t q = 0; q < 4; ++q) memcpy(quad + 8 * q, src, 8);
            TrnDxtReduce(quad, 2, dst);
            continue;
        }
        for (uint32_t y = 0; y < dstBlocks; ++y)
            for (uint32_t x = 0; x < dstBlocks; ++x)
                TrnDxtReduce(src + (size_t(2 * y) * srcBlocks + 2 * x) * 8, srcBlocks, dst + (size_t(y) * dstBlocks + x) * 8);
    }
    return true;
}
