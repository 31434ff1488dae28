// Corner orders, cell groups and the processor bake of chunk textures.
#include "Engine/Terrain/TrnTexBlend.h"

#include <algorithm>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnDxt.h"
#include "Engine/Terrain/TrnGeo.h"
#include "Engine/Terrain/TrnTexFile.h"

namespace {

// Turns the texture types at a cell's four corners into drawn layers, along two paths that share
// the corner order and TrnTexCellGroups. The processor path runs TrnTexBakeStep until it returns 2
// and then TrnTexBakeMips, both working on the one bake image in the texturing state. The shader
// path fills a blend atlas, TrnTexAtlasInit first and then TrnTexAtlasAdd for each texture, and
// TrnTexBlendCellLayers writes atlas coordinates into the vertices. Order bytes, random generator
// and counters also live in that state, so work on one chunk can disturb another's.
constexpr const char* kSource = "TrnTexBlend";

struct BakeLevel {
    // blocksPerCellRow counts the 4 x 4 texel blocks in one row of 32 cells: at level 0 a cell has
    // 8 x 8 blocks, so 32 * 64 = 2048. rowsPerStep must divide 32, because a level ends when the
    // row reaches 32.
    uint32_t rowsPerStep, blocksPerCellRow, factor;
};
constexpr BakeLevel kBake[4] = {{1, 2048, 700}, {4, 512, 748}, {16, 128, 983}, {32, 32, 1147}};
constexpr uint32_t kMipCost = 265;
constexpr uint8_t  kZeroBlock[16] = {};

// A type past the texture byte table gets byte 0 but keeps its own index in the low byte, so it
// still forms a group of its own.
uint16_t KeyAt(const Terrain* t, uint32_t i, uint32_t j, uint8_t* type) {
    *type = SampleBlockGridGet(&t->map.types, i, j);
    const uint8_t byte = *type < t->map.typeTextures.count ? t->map.typeTextures.data[*type] : 0;
    return TrnTexCornerKey(byte, *type);
}

// Counts every lookup that fails, not every distinct type, so one cell can add several to
// missingLayers.
const TrnTexFile* LayerOf(TrnTexState* tex, uint32_t type) {
    if (type < tex->layers.count) return tex->layers.data[type];
    ++tex->missingLayers;
    if (!tex->solid) tex->solid = TrnTexFileCreateSolid();
    return tex->solid;
}

constexpr uint32_t kAtlasTextureFlags = 848;

// A 256 x 256 picture (taken over) into the atlas texture at a cell's corner.
void Blit(const TrnTexAtlas& a, ImgLevels* picture, uint32_t x, uint32_t y) {
    HGrTexture source = GrTextureCreate(picture, IMG_FMT_DXT3, ImgSize{256, 256}, kTrnTexAtlasLevels,
                                        GR_TEXTURE_ADOPT | GR_TEXTURE_HONOUR_LEVELS);
    GrTextureBlt(a.texture, ImgPoint{x, y}, source, 0);
    HandleClose(source);
}

}  // namespace

// Sorts corners 0 to 2 far enough to find the smallest, then works corner 3 in as u and v. Equal
// keys need not stay in corner order: keys 5, 5, 3, 5 give corners 2, 1, 0, 3, which is byte 0xC6.
// Four equal keys give 0xE4.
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

// Relies on the order byte matching the keys, since a group is a run of equal neighbours. With
// keys 1, 1, 2, 3 and order 0xE4, corners 0 and 1 are the base, corner 2 gives mask 4 and corner 3
// gives mask 8. The base always holds a corner, so a mask is never 15.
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
        // Moves i past the whole run before the test for a third group, so the continue below
        // cannot loop forever.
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
    // Compares only the chunk's numbers. After a change of types in the same chunk the old order
    // bytes stay in use until orderColumn or orderRow is changed.
    if (tex->orderColumn == int32_t(column) && tex->orderRow == int32_t(row)) return;
    for (uint32_t b = 0; b < 32; ++b)
        for (uint32_t a = 0; a < 32; ++a) {
            uint16_t keys[4];
            uint8_t  type;
            // Bit 0 of k steps right and bit 1 steps down, which gives the corner numbering. The
            // last cells of a row or column read sample 32, the first one of the next chunk.
            for (uint32_t k = 0; k < 4; ++k) keys[k] = KeyAt(t, 32 * column + a + (k & 1), 32 * row + b + (k >> 1), &type);
            tex->orders[32 * b + a] = TrnTexCornerOrder(keys);
        }
    tex->orderColumn = int32_t(column);
    tex->orderRow = int32_t(row);
}

// The high half of progress is the level's offset from the chunk's texture level, the low half the
// next cell row. For texture level 1, progress 0x10010 means level 2 from row 16, written to level
// 1 of the bake image.
uint32_t TrnTexBakeStep(Terrain* t, TerrainChunk* chunk, uint32_t* progress) {
    ASSERT_AT(chunk, kSource, __LINE__);
    TrnTexState*   tex = &t->tex;
    const uint32_t l0 = uint32_t(chunk->textureLevel), offset = *progress >> 16, row0 = *progress & 0xFFFF;
    const uint32_t level = l0 + offset;
    ASSERT_AT(l0 <= 3 && level <= 3, kSource, __LINE__);
    const BakeLevel& bl = kBake[level];
    // With the present table every level comes out above the cap, for example 700 * 2048 * 1 >> 10
    // = 1400, so each step is charged 1000.
    const uint32_t cost = std::min((bl.factor * bl.blocksPerCellRow * bl.rowsPerStep) >> 10, 1000u);
    // The charge comes before any change of state, so a refused step can be repeated with the same
    // progress.
    if (!TrnUpdateCharge(t, cost)) return 0;
    // Repeated at each step because the order bytes may have been replaced by another chunk's
    // since the last one.
    TrnTexPrepareChunk(tex, t, chunk->column, chunk->row);
    if (*progress == 0) {
        tex->bakeMissing = tex->missingLayers;
        TrnChunkSeedRandom(&tex->random, chunk->column, chunk->row);
        // There is room for one bake at a time: the previous image must have been taken out of the
        // state before a new chunk starts.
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
            // Four cells share a byte, 2 bits each, lowest first: cell i = 5 is in byte 1 of its
            // row at bits 2 and 3. Cells past the end of the data get 0, which leaves the choice
            // to the drawn value.
            const uint8_t variant = byte < t->map.variants.count ? uint8_t((t->map.variants.data[byte] >> (2 * (i % 4))) & 3) : 0;
            TrnTexCellLayers cell;
            // The generator is advanced once for each cell even when the map gives a variant.
            // Skipping it, or drawing from it elsewhere between steps, would shift the variants of
            // all later cells and make the levels differ.
            TrnTexCellGroups(tex->orders[32 * b + a], types, keys, variant, RandLcgNext(&tex->random), &cell);
            if (cell.extra) ++tex->fourKeyCells;
            const uint8_t* base = LayerOf(tex, cell.baseType)->tiles[level] +
                                  size_t(TrnTexTileBlock(TrnTexBaseTile(cell.baseVariant), level)) * 16;
            const uint8_t* over[2] = {kZeroBlock, kZeroBlock};
            // A step of 0 keeps an unused layer on the single zero block; a step of 16 would read
            // past its 16 bytes.
            uint32_t       step[2] = {0, 0};
            for (uint32_t g = 0; g < cell.groups; ++g) {
                over[g] = LayerOf(tex, cell.groupType[g])->tiles[level] + size_t(TrnTexTileBlock(cell.groupMask[g], level)) * 16;
                step[g] = 16;
            }
            for (uint32_t y = 0; y < n; ++y)
                for (uint32_t x = 0; x < n; ++x) {
                    const uint32_t k = y * n + x;
                    // A tile's blocks lie together, row by row, while the output rows run across
                    // the whole chunk. At level 2 (n = 2, 64 blocks to a row), cell a = 3, b = 1
                    // with x = 1, y = 0 goes to block 2 * 64 + 7 = 135, byte 1080.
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
        // Compared once at the end, so a chunk logs one line however many cells and levels were
        // affected.
        if (tex->missingLayers != tex->bakeMissing)
            LogMsgA(LOG_LEVEL_ERROR, "Terrain: chunk (%u, %u) has corners of types without a texture layer; drawn white",
                    chunk->column, chunk->row);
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
    // Starts at the first level below 128 texels, which is image level 4 for a bake level of 0.
    // Each level is reduced from the one before it, so the order must be ascending and the bake
    // steps must have finished.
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

void TrnTexAtlasFree(TrnTexAtlas* atlas) {
    if (atlas->texture) HandleClose(atlas->texture);
    *atlas = TrnTexAtlas{};
}

void TrnTexAtlasInit(TrnTexState* tex, uint32_t count) {
    ASSERT_AT(count <= kTrnTexAtlasMax, kSource, __LINE__);
    TrnTexAtlas& a = tex->atlas;
    TrnTexAtlasFree(&a);
    uint32_t c = 0;
    while ((1u << c) < count + 1) ++c;
    a.columns = 1u << (c - c / 2);
    a.rows = 1u << (c / 2);
    a.cellU = 1.0f / float(a.columns), a.cellV = 1.0f / float(a.rows);
    a.texelU = 1.0f / float(256 * a.columns), a.texelV = 1.0f / float(256 * a.rows);
    // A quadrant is 128 texels wide; 8.5 are left out on each side and 111 are used. The margin
    // keeps bilinear filtering off the neighbouring quadrant down to level 4, where half a texel
    // is 8 texels of level 0.
    a.su = 0.5f / float(a.columns) - 17.0f / float(256 * a.columns);
    a.sv = 0.5f / float(a.rows) - 17.0f / float(256 * a.rows);
    for (uint32_t q = 0; q < 4; ++q) {
        a.offsetU[q] = 8.5f / float(256 * a.columns) + ((q & 1) ? 0.5f / float(a.columns) : 0.0f);
        a.offsetV[q] = 8.5f / float(256 * a.rows) + ((q & 2) ? 0.5f / float(a.rows) : 0.0f);
    }
    // Without the interactive context the texture stays none, but the grid and all coordinates are
    // still set, so adding textures and blending cells work the same.
    if (PropIsInteractive()) {
        const ImgSize size{256 * a.columns, 256 * a.rows};
        a.texture = GrTextureCreateEmpty(IMG_FMT_DXT3, size, kTrnTexAtlasLevels, kAtlasTextureFlags);
        // the empty cell: fully transparent, both colours 0x8410, indices 0
        static const uint8_t kEmpty[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x84, 0x10, 0x84, 0, 0, 0, 0};
        const ImgSize cell{256, 256};
        ImgLevels*    empty = GrImageAllocBits(IMG_FMT_DXT3, cell, kTrnTexAtlasLevels, nullptr);
        for (uint32_t l = 0; l < kTrnTexAtlasLevels; ++l) {
            const uint32_t side = (256u >> l) / 4;
            for (uint32_t b = 0; b < side * side; ++b) memcpy(empty[l] + size_t(b) * 16, kEmpty, 16);
        }
        Blit(a, empty, 0, 0);
    }
    a.emptyU = a.emptyV = 0;
    a.centreU = 0.5f * a.cellU, a.centreV = 0.5f * a.cellV;
    // Cell 0 is the empty one, so textures start at cell 1. With a count of 0 the grid is 1 x 1
    // and row becomes 1, which marks the atlas as full.
    a.column = 1 % a.columns, a.row = 1 / a.columns;
    a.u = float(a.column) * a.cellU, a.v = float(a.row) * a.cellV;
}

void TrnTexAtlasAdd(TrnTexState* tex, TrnTexFile* texture) {
    TrnTexAtlas& a = tex->atlas;
    ASSERT_AT(a.columns && a.row < a.rows && texture->full, kSource, __LINE__);
    if (a.texture) {
        const ImgSize cell{256, 256};
        // Blit takes its picture over, so it gets a copy and the texture keeps its own levels.
        ImgLevels*    copy = GrImageAllocBits(IMG_FMT_DXT3, cell, kTrnTexAtlasLevels, nullptr);
        for (uint32_t l = 0; l < kTrnTexAtlasLevels; ++l) memcpy(copy[l], texture->full[l], ImgCalcLevelBytes(IMG_FMT_DXT3, cell, l));
        Blit(a, copy, 256 * a.column, 256 * a.row);
    }
    texture->atlasU = a.u, texture->atlasV = a.v;
    if (++a.column == a.columns) a.column = 0, ++a.row;
    a.u = float(a.column) * a.cellU, a.v = float(a.row) * a.cellV;
}

// Unlike the bake, a type without a layer gets the transparent empty cell here, not the solid
// texture, though it is counted in the same missingLayers.
void TrnTexBlendCellLayers(TrnTexState* tex, const uint8_t types[4], const uint16_t keys[4], uint8_t order,
                           uint8_t variant, uint32_t drawn, TrnHighVertex* v) {
    const TrnTexAtlas& a = tex->atlas;
    TrnTexCellLayers cell;
    TrnTexCellGroups(order, types, keys, variant, drawn, &cell);
    if (cell.extra) ++tex->fourKeyCells;
    struct Word {
        uint32_t type;
        uint16_t pattern;
    } words[3];
    uint32_t count = 0;
    words[count++] = {cell.baseType, cell.baseVariant};
    for (uint32_t g = 0; g < cell.groups; ++g) {
        const TrnTexPattern& p = kTrnTexPatterns[cell.groupMask[g]];
        // A group may need two patterns, and the vertices have room for three layers with the
        // base. Patterns are taken in key order and those after the third layer are left out.
        for (uint16_t pattern : {p.first, p.second})
            if (pattern != kTrnTexNoPattern && count < 3) words[count++] = {cell.groupType[g], pattern};
    }
    for (uint32_t w = 0; w < 3; ++w) {
        float uv[4][2];
        const TrnTexFile* texture = w < count && words[w].type < tex->layers.count ? tex->layers.data[words[w].type] : nullptr;
        if (w < count && !texture) ++tex->missingLayers;
        if (!texture) {
            // none: the transparent empty cell
            const float cu = a.centreU, cv = a.centreV;
            uv[0][0] = cu, uv[0][1] = cv;
            uv[1][0] = cu + a.texelU, uv[1][1] = cv;
            uv[2][0] = cu, uv[2][1] = cv + a.texelV;
            uv[3][0] = cu + a.texelU, uv[3][1] = cv + a.texelV;
        } else {
            const uint32_t q = words[w].pattern & 3;
            const float ua = texture->atlasU + a.offsetU[q], va = texture->atlasV + a.offsetV[q];
            uv[0][0] = ua, uv[0][1] = va;
            uv[1][0] = ua + a.su, uv[1][1] = va;
            uv[2][0] = ua, uv[2][1] = va + a.sv;
            uv[3][0] = ua + a.su, uv[3][1] = va + a.sv;
            if (words[w].pattern & kTrnTexTurned) {
                // Swapping opposite corners turns the quadrant by half a turn, so one picture
                // serves two corner arrangements.
                for (int k = 0; k < 2; ++k) std::swap(uv[0][k], uv[3][k]), std::swap(uv[1][k], uv[2][k]);
            }
        }
        // All three layers are written for every cell, unused ones included, so no earlier
        // coordinates remain in the vertices.
        for (uint32_t k = 0; k < 4; ++k) v[k].blend[w][0] = uv[k][0], v[k].blend[w][1] = uv[k][1];
    }
}
