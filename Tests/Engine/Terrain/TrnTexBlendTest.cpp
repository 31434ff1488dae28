// Blending of a cell's corner textures: the corner order of every key
// combination, the groups a cell's corners form, and the processor bake of
// chunk textures checked block by block against libsquish's decode of the
// tiles blended in floats.
#include "Engine/Terrain/TrnTexBlend.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnTexFile.h"
#include "Tests/Engine/Map/MapTestUtil.h"
#include "TrnLiveHarness.h"

namespace {

// The order byte holds four corner numbers of two bits, lowest bits first. Corners 3, 2, 1, 0 pack
// as 3 + 2 * 4 + 1 * 16 + 0 * 64 = 27 and unpack here to {3, 2, 1, 0}.
std::vector<uint32_t> Corners(uint8_t order) {
    return {uint32_t(order & 3), uint32_t((order >> 2) & 3), uint32_t((order >> 4) & 3), uint32_t(order >> 6)};
}

TEST(TrnTexBlend, CornerOrderSortsEveryKeyCombination) {
    // keys 0..3 at each corner: the order is a permutation with keys
    // ascending
    for (uint32_t combo = 0; combo < 256; ++combo) {
        const uint16_t keys[4] = {uint16_t(combo & 3), uint16_t((combo >> 2) & 3), uint16_t((combo >> 4) & 3),
                                  uint16_t(combo >> 6)};
        const std::vector<uint32_t> c = Corners(TrnTexCornerOrder(keys));
        // The keys alone cannot prove a permutation: with four equal keys an order naming corner 0
        // four times would pass the ascending check. Sorting a copy of the corner numbers catches
        // that.
        std::vector<uint32_t> sorted = c;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, (std::vector<uint32_t>{0, 1, 2, 3})) << combo;
        // Equal neighbours pass here, so this loop leaves the order of ties open; the table below
        // pins it.
        for (int i = 0; i < 3; ++i) ASSERT_LE(keys[c[i]], keys[c[i + 1]]) << combo;
    }
    struct Case {
        uint16_t              keys[4];
        std::vector<uint32_t> order;
    };
    const Case cases[] = {
        {{1, 1, 0, 1}, {2, 1, 0, 3}},  // not 2, 0, 1, 3
        {{5, 5, 5, 5}, {0, 1, 2, 3}},
        {{3, 2, 1, 0}, {3, 2, 1, 0}},
        {{0, 1, 1, 0}, {0, 3, 2, 1}},  // equal keys keep the network's order
    };
    for (const Case& c : cases) EXPECT_EQ(Corners(TrnTexCornerOrder(c.keys)), c.order);
}

TEST(TrnTexBlend, CellGroups) {
    // Corner k is bit k of a group mask, counted top left, top right, bottom left, bottom right.
    // In "two groups" type 3 sits at corners 1 and 3, giving 2 + 8 = 10, and type 4 at corner 2,
    // giving 4.
    struct Case {
        const char* name;
        uint8_t     types[4];
        uint8_t     bytes[4];  // texture byte of each corner's type
        uint8_t     variant;
        // Stands in for the variant when that is 0: a drawn 6 gives base variant 2 and a drawn 1
        // gives 1. A variant of 3 beats a drawn 5.
        uint32_t    drawn;
        uint8_t     baseType, baseVariant, groups;
        uint8_t     groupType[2], groupMask[2];
        // Set when the corners have four different keys. The lowest key becomes the base and the
        // next two the groups, so in that row type 3 at corner 3 gets no layer.
        bool        extra;
    };
    const Case cases[] = {
        {"one key: base layer only", {2, 2, 2, 2}, {7, 7, 7, 7}, 0, 6, 2, 2, 0, {}, {}, false},
        {"a variant wins over the drawn value", {2, 2, 2, 2}, {7, 7, 7, 7}, 3, 5, 2, 3, 0, {}, {}, false},
        {"bottom corners of a higher key", {1, 1, 4, 4}, {2, 2, 9, 9}, 0, 0, 1, 0, 1, {4}, {12}, false},
        {"two groups", {1, 3, 4, 3}, {2, 5, 9, 5}, 1, 0, 1, 1, 2, {3, 4}, {10, 4}, false},
        {"four keys: the third group is left out", {0, 1, 2, 3}, {0, 1, 2, 3}, 0, 1, 0, 1, 2, {1, 2}, {2, 4}, true},
        // two types with different textures that share a texture byte stay
        // apart: the top-right corner keeps its own texture
        {"shared texture byte", {0, 1, 0, 0}, {4, 4, 4, 4}, 0, 0, 0, 0, 1, {1}, {2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t keys[4];
        // The key takes in the type as well as the texture byte; from the byte alone, the "shared
        // texture byte" row would collapse into a single base layer.
        for (int k = 0; k < 4; ++k) keys[k] = TrnTexCornerKey(c.bytes[k], c.types[k]);
        TrnTexCellLayers out;
        TrnTexCellGroups(TrnTexCornerOrder(keys), c.types, keys, c.variant, c.drawn, &out);
        EXPECT_EQ(out.baseType, c.baseType);
        EXPECT_EQ(out.baseVariant, c.baseVariant);
        // An assertion that stops the test, because the count bounds the loop over the two-entry
        // group arrays. Entries past the count are not compared.
        ASSERT_EQ(out.groups, c.groups);
        for (uint32_t g = 0; g < c.groups; ++g) {
            EXPECT_EQ(out.groupType[g], c.groupType[g]) << g;
            EXPECT_EQ(out.groupMask[g], c.groupMask[g]) << g;
        }
        EXPECT_EQ(out.extra, c.extra);
    }
}

// A terrain texture expanded in memory from a random picture whose alpha
// runs as a different ramp in every quadrant.
TrnTexFile* MakeTexture(uint32_t seed) {
    // The seed fixes the picture, so a failure repeats with the same blocks on the next run.
    std::mt19937 rng(seed);
    ImgLevels* bits = GrImageAllocBits(IMG_FMT_DXT3, ImgSize{256, 256}, 1, nullptr);
    for (uint32_t b = 0; b < 64 * 64; ++b) {
        uint8_t* p = bits[0] + b * 16;
        uint64_t a = 0;
        for (uint32_t k = 0; k < 16; ++k) {
            const uint32_t x = 4 * (b % 64) + k % 4, y = 4 * (b / 64) + k / 4;
            // Four bits of alpha per texel, growing along a diagonal and wrapping after 15: x =
            // 30, y = 20 gives 90 / 9 = 10, while x = 144, y = 0 gives 16, which wraps to 0. This
            // alpha later serves as the blend weight of a group's tile.
            a |= uint64_t(((x + 3 * y) / 9) & 15) << (4 * k);
        }
        memcpy(p, &a, 8);
        // The second colour differs from the first in the lowest red bit, the two lowest green
        // bits and the lowest blue bit at most. The 5:6:5 endpoints stay within 1, 3 and 1 steps
        // of each other, so a block is nearly flat while colours still jump from block to block.
        const uint16_t c0 = uint16_t(rng()), c1 = uint16_t(c0 ^ (rng() & 0x0861));
        memcpy(p + 8, &c0, 2), memcpy(p + 10, &c1, 2);
        const uint32_t idx = uint32_t(rng());
        memcpy(p + 12, &idx, 4);
    }
    Array<uint8_t> file;
    GrImageEncode(&file, u"attx", bits, nullptr, IMG_FMT_DXT3, ImgSize{256, 256}, 1);
    GrImageFreeBits(bits);
    auto* tex = new TrnTexFile;
    // A failed load is recorded but the texture is still returned, so the caller has an object to
    // delete either way.
    EXPECT_TRUE(TrnTexFileLoadBytes(tex, file.data, file.count, nullptr));
    return tex;
}

// A live terrain whose layers are replaced by three generated textures. The fixture owns the
// textures; the terrain's layer array merely points at them. Types index both the layers and the
// texture bytes.
struct BakeFixture {
    trnlive::Live live{2, 2};
    std::vector<TrnTexFile*> textures;
    BakeFixture() {
        for (uint32_t k = 0; k < 3; ++k) textures.push_back(MakeTexture(10 + k));
        ArrayTruncate(&live->tex.layers, 0);
        for (TrnTexFile* t : textures) ArrayAdd(&live->tex.layers, t);
        // type textures: types 0 and 1 share a byte, type 2 its own
        ArrayTruncate(&live->map.typeTextures, 0);
        for (uint8_t b : {uint8_t(3), uint8_t(3), uint8_t(8)}) ArrayAdd(&live->map.typeTextures, b);
        std::mt19937 rng(3);
        // The grid holds corners, one more than cells in both directions, hence the inclusive
        // bounds. Corner columns below 40 and rows below 8 are type 0, so in chunk (1, 0), which
        // starts at column 32, the cells of columns 32 to 38 and rows 0 to 6 are uniform: 49 cells
        // for the unchanged-block check. The other corners are random.
        for (uint32_t j = 0; j <= live->height; ++j)
            for (uint32_t i = 0; i <= live->width; ++i)
                *SampleBlockGridAt(&live->map.types, i, j) = uint8_t(i < 40 && j < 8 ? 0 : rng() % 3);
    }
    ~BakeFixture() {
        // The layer array is emptied before the textures are deleted, because the live terrain is
        // a member and is torn down after this body; it must not still point at them.
        ArrayTruncate(&live->tex.layers, 0);
        for (TrnTexFile* t : textures) delete t;
    }
    // Bakes chunk (1, 0) at a texture level; the number of steps of stage 3.
    uint32_t Bake(uint32_t level) {
        TerrainChunk chunk{};
        chunk.column = 1, chunk.row = 0, chunk.textureLevel = int32_t(level);
        uint32_t progress = 0, steps = 0, r = 1;
        live->tex.orderColumn = -1;
        // A step returns 0 when the budget does not cover it, 1 when more steps remain and 2 when
        // the chunk is done. Each round first offers 999, which must be refused, then 1000, which
        // must be spent to 0. Only the paid call is counted, so a refused call that advanced the
        // progress would upset the expected step counts.
        while (r == 1) {
            live->update.budget = 999;
            EXPECT_EQ(TrnTexBakeStep(live.t, &chunk, &progress), 0u);
            live->update.budget = 1000;
            r = TrnTexBakeStep(live.t, &chunk, &progress);
            EXPECT_EQ(live->update.budget, 0);
            ++steps;
        }
        // The loop also ends on a refused step, so this tells a finished bake from one that
        // stopped at 0.
        EXPECT_EQ(r, 2u);
        // The mip stage costs more than 264 and runs at 265. It comes after the last bake step,
        // since it works on the finished image.
        live->update.budget = 264;
        EXPECT_FALSE(TrnTexBakeMips(live.t, &chunk));
        live->update.budget = 265;
        EXPECT_TRUE(TrnTexBakeMips(live.t, &chunk));
        return steps;
    }
    // Copies level l of the bake image, so the bytes outlive TrnTexDropWork. For texture level 0
    // and l = 3 the side is 1024 >> 3 = 128 texels, or 32 blocks, and the copy is 32 * 32 * 8 =
    // 8192 bytes of DXT1. Small levels still take one whole block.
    std::vector<uint8_t> Level(uint32_t level, uint32_t l) const {
        const uint32_t blocks = std::max((1024u >> level >> l) / 4, 1u);
        const uint8_t* p = live->tex.bakeImage[l];
        return std::vector<uint8_t>(p, p + size_t(blocks) * blocks * 8);
    }
};

TEST(TrnTexBlend, BakeStepsCostsAndRepeatability) {
    BakeFixture f;
    struct Case {
        uint32_t level, steps;  // 32 rows at level 0, 8 steps of 4, 2 of 16, 1 of 32 per level baked
    };
    // A coarser texture level leaves out the finer stages, so the counts fall from 43 to 11, 3 and
    // 1. At 1000 a step, the finest chunk costs 43000 of budget before its mips.
    const Case cases[] = {{0, 32 + 8 + 2 + 1}, {1, 8 + 2 + 1}, {2, 2 + 1}, {3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        EXPECT_EQ(f.Bake(c.level), c.steps);
        const std::vector<uint8_t> first = f.Level(c.level, 0);
        // Dropping the work makes the second bake start over instead of finding the first one's
        // image. The results can match only if the random base variants are drawn alike both
        // times.
        TrnTexDropWork(&f.live->tex);
        f.Bake(c.level);
        EXPECT_EQ(f.Level(c.level, 0), first);  // the same chunk baked twice
        TrnTexDropWork(&f.live->tex);
    }
}

TEST(TrnTexBlend, BakedBlocksAgainstAFloatBlendOfTheTiles) {
    BakeFixture f;
    f.Bake(0);
    // Every 128-texel level block against the float blend of libsquish's
    // decode of the same tiles the cell's layers name (recomputed here from
    // the corner types, with the generator reseeded as the bake does).
    TrnChunkSeedRandom(&f.live->tex.random, 1, 0);
    // At this level a cell is exactly one 4 x 4 block: 1024 texels over 32 cells is 32 per cell,
    // and 32 >> 3 is 4. Block (a, b) can therefore be compared with cell (a, b) alone.
    const uint32_t level = 3;
    const std::vector<uint8_t> baked = f.Level(0, 3);
    double err = 0, peer = 0;
    uint32_t exact = 0;
    for (uint32_t b = 0; b < 32; ++b)
        for (uint32_t a = 0; a < 32; ++a) {
            uint16_t keys[4];
            uint8_t  types[4];
            for (uint32_t k = 0; k < 4; ++k) {
                // Chunk column 1 begins at cell 32. Bit 0 of k steps to the right corner and bit 1
                // to the lower one, the same numbering the group masks use.
                types[k] = SampleBlockGridGet(&f.live->map.types, 32 + a + (k & 1), b + (k >> 1));
                keys[k] = TrnTexCornerKey(f.live->map.typeTextures[types[k]], types[k]);
            }
            TrnTexCellLayers cell;
            // One value is drawn per cell, row by row, even where the corners differ. Skipping a
            // draw would shift the variants of all later cells away from the baked ones. The
            // variant argument 0 leaves the choice to the drawn value.
            TrnTexCellGroups(TrnTexCornerOrder(keys), types, keys, 0, RandLcgNext(&f.live->tex.random), &cell);
            const uint8_t* base = f.textures[cell.baseType]->tiles[level] +
                                  TrnTexTileBlock(TrnTexBaseTile(cell.baseVariant), level) * 16;
            // Slot 0 is the base tile and slots 1 and 2 the groups, each 16 texels of RGBA. A
            // group's mask is directly its tile number: mask 12 reads tile 12.
            uint8_t dec[3][64] = {};
            squish::Decompress(dec[0], base, squish::kDxt3);
            for (uint32_t g = 0; g < cell.groups; ++g)
                squish::Decompress(dec[1 + g], f.textures[cell.groupType[g]]->tiles[level] + TrnTexTileBlock(cell.groupMask[g], level) * 16,
                                   squish::kDxt3);
            uint8_t mine[64], model[64];
            squish::Decompress(mine, &baked[size_t(b * 32 + a) * 8], squish::kDxt1);
            float fm[16][3];
            for (uint32_t k = 0; k < 16; ++k)
                for (int ch = 0; ch < 3; ++ch) {
                    float v = dec[0][4 * k + ch];
                    // Groups go over the base in ascending key order, each weighted by its own
                    // alpha, so the second covers the result of the first. A base of 100 under a
                    // group colour of 200 with alpha 136 gives 200 * 0.533 + 100 * 0.467, about
                    // 153.3.
                    for (uint32_t g = 0; g < cell.groups; ++g) {
                        const float w = dec[1 + g][4 * k + 3] / 255.0f;
                        v = dec[1 + g][4 * k + ch] * w + v * (1 - w);
                    }
                    fm[k][ch] = v;
                    model[4 * k + ch] = uint8_t(std::lround(v));
                    // The error is taken against the unrounded blend. The rounded copy in model
                    // serves only as input for libsquish's encoder.
                    const double d = mine[4 * k + ch] - v;
                    err += d * d;
                }
            // A DXT3 block is 8 bytes of alpha followed by 8 of colour, and the colour half has
            // the layout of a DXT1 block, so the two can be compared as bytes from base + 8 on.
            if (!cell.groups) exact += memcmp(&baked[size_t(b * 32 + a) * 8], base + 8, 8) == 0;
            // Opaque alpha keeps libsquish from treating texels as transparent, which in DXT1
            // would cost it a colour of the palette and spoil the comparison.
            for (uint32_t k = 0; k < 16; ++k) model[4 * k + 3] = 255;
            uint8_t theirs[8], back[64];
            squish::Compress(model, theirs, squish::kDxt1 | squish::kColourRangeFit);
            squish::Decompress(back, theirs, squish::kDxt1);
            for (uint32_t k = 0; k < 16; ++k)
                for (int ch = 0; ch < 3; ++ch) {
                    const double d = back[4 * k + ch] - fm[k][ch];
                    peer += d * d;
                }
        }
    // 1024 blocks of 16 texels with 3 channels make 49152 samples, hence 48 per block.
    const double rms = std::sqrt(err / (1024 * 48.0)), peerRms = std::sqrt(peer / (1024 * 48.0));
    // The bound scales with what a plain range fit achieves on the same blocks: a peer error of 4
    // allows anything below 7. The added 1 keeps the limit usable where the peer error is near 0.
    EXPECT_LT(rms, peerRms * 1.5 + 1.0) << "ours " << rms << ", libsquish range fit " << peerRms;
    // cells of one key are their base tile's colour blocks unchanged
    EXPECT_GT(exact, 0u);
}

TEST(TrnTexBlend, UniformGroundKeepsItsColourDownTheChain) {
    trnlive::Live live(2, 2);  // one type, the solid white layer
    TerrainChunk chunk{};
    chunk.column = 0, chunk.textureLevel = 1;
    uint32_t progress = 0;
    for (uint32_t r = 1; r == 1;) {
        // The budget is filled again for every step because a step uses up all 1000.
        live->update.budget = 1000;
        r = TrnTexBakeStep(live.t, &chunk, &progress);
        ASSERT_NE(r, 0u);
    }
    live->update.budget = 265;
    ASSERT_TRUE(TrnTexBakeMips(live.t, &chunk));
    for (uint32_t l = 0; l < GrImageCalcLevelCount(ImgSize{512, 512}); ++l) {
        uint8_t rgba[64];
        squish::Decompress(rgba, live->tex.bakeImage[l], squish::kDxt1);
        // All four channels must be 255, alpha included, so neither a rounding loss in the
        // averaging nor a transparent DXT1 texel can pass. The first block of each level is looked
        // at.
        for (int i = 0; i < 64; ++i) ASSERT_EQ(rgba[i], 255) << "level " << l;
    }
    TrnTexDropWork(&live->tex);
}

TEST(TrnTexBlend, CellsBeyondTheRulesAreCountedAndDrawn) {
    BakeFixture f;
    // four corners of four keys, and a type past the layers
    ArrayAdd(&f.live->map.typeTextures, uint8_t(9));
    // The first cell of chunk (1, 0) gets types 0 to 3 at its corners. Type 3 now has texture byte
    // 9 but no layer, as there are three. The neighbouring cells that share these corners have at
    // most three types, so exactly one cell has four keys.
    for (uint32_t k = 0; k < 4; ++k) *SampleBlockGridAt(&f.live->map.types, 32 + (k & 1), k >> 1) = uint8_t(k);
    f.live->tex.fourKeyCells = f.live->tex.missingLayers = 0;
    maptest::LogLines log;
    f.Bake(3);
    EXPECT_EQ(f.live->tex.fourKeyCells, 1u);
    EXPECT_GE(f.live->tex.missingLayers, 1u);
    // Several cells touch the corner of type 3, yet the message is logged once; the counter above
    // may go higher.
    EXPECT_EQ(log.Count("has corners of types without a texture layer; drawn white"), 1);
    TrnTexDropWork(&f.live->tex);
}

}  // namespace

namespace {

// The atlas texture's pixels once its blits have run.
const ImgLevels* AtlasLevels(const TrnTexAtlas& atlas) {
    // The atlas is filled by blits, so its storage is read only after an update has run them. The
    // throttle is 0 for that update alone and is set to 1 afterwards.
    GrTextureSetThrottle(0);
    GrTextureUpdate();
    GrTextureSetThrottle(1);
    auto* t = static_cast<CIGrTexture2dData*>(GrTextureFromHandle(atlas.texture));
    // The levels still belong to the texture: callers do not free them and must finish reading
    // before TrnTexAtlasFree. A null storage is returned as it is, so callers assert the pointer
    // first.
    EXPECT_NE(t->storage, nullptr);
    return t->storage;
}

TEST(TrnTexAtlas, SizesAndCells) {
    struct Case {
        uint32_t textures, columns, rows;
    };
    // One cell is kept empty, so n textures need n + 1 cells, fitted into power-of-two columns and
    // rows. 7 textures fill 4 x 2 exactly, and the 8th moves the atlas on to 4 x 4.
    const Case cases[] = {{1, 2, 1}, {3, 2, 2}, {4, 4, 2}, {7, 4, 2}, {8, 4, 4}, {63, 8, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textures);
        TrnTexState tex;
        TrnTexAtlasInit(&tex, c.textures);
        EXPECT_EQ(tex.atlas.columns, c.columns);
        EXPECT_EQ(tex.atlas.rows, c.rows);
        // the empty cell decodes transparent at every level
        uint8_t rgba[64];
        const ImgLevels* image = AtlasLevels(tex.atlas);
        ASSERT_TRUE(image);
        for (uint32_t l = 0; l < kTrnTexAtlasLevels; ++l) {
            squish::Decompress(rgba, image[l], squish::kDxt3);
            for (int k = 0; k < 16; ++k) ASSERT_EQ(rgba[4 * k + 3], 0);
        }
        // This is the middle of the empty cell, the first one: with 4 columns it lies at 0.5 / 4 =
        // 0.125.
        EXPECT_FLOAT_EQ(tex.atlas.centreU, 0.5f / float(c.columns));
        EXPECT_FLOAT_EQ(tex.atlas.centreV, 0.5f / float(c.rows));
        TrnTexAtlasFree(&tex.atlas);
    }
}

TEST(TrnTexAtlas, PicturesFillCellsRowByRow) {
    TrnTexState tex;
    TrnTexAtlasInit(&tex, 3);  // 2 x 2: empty, then three pictures
    TrnTexFile* pictures[3];
    for (uint32_t k = 0; k < 3; ++k) {
        pictures[k] = new TrnTexFile;
        TrnTexFileSolid(pictures[k]);
        // mark each picture's first block of every level
        for (uint32_t l = 0; l < 9; ++l) pictures[k]->full[l][15] = uint8_t(0xA0 + k);
        TrnTexAtlasAdd(&tex, pictures[k]);
    }
    // Picture k lands in cell k + 1, because cell 0 is the empty one: the first goes to the right
    // of it and the next two fill the second row.
    const float origins[3][2] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 0.5f}};
    const ImgLevels* image = AtlasLevels(tex.atlas);
    ASSERT_TRUE(image);
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(pictures[k]->atlasU, origins[k][0]) << k;
        EXPECT_FLOAT_EQ(pictures[k]->atlasV, origins[k][1]) << k;
        for (uint32_t l = 0; l < kTrnTexAtlasLevels; ++l) {
            // Sizes in blocks: the atlas is 512 texels wide and a cell 256. At level 2 a row has
            // 32 blocks and a cell 16, so picture 1, at x = 0 and y = 16, has its mark in block 16
            // * 32 = 512, at byte 512 * 16 + 15 = 8207.
            const uint32_t row = (512u >> l) / 4, side = (256u >> l) / 4;
            const uint32_t x = (k + 1) % 2 * side, y = (k + 1) / 2 * side;
            EXPECT_EQ(image[l][(size_t(y) * row + x) * 16 + 15], 0xA0 + k) << k << " level " << l;
        }
        delete pictures[k];
    }
    TrnTexAtlasFree(&tex.atlas);
}

TEST(TrnTexAtlas, LayerCoordinatesOfACell) {
    TrnTexState tex;
    TrnTexAtlasInit(&tex, 3);
    TrnTexFile pictures[3];
    for (TrnTexFile& p : pictures) {
        TrnTexFileSolid(&p);
        TrnTexAtlasAdd(&tex, &p);
        ArrayAdd(&tex.layers, &p);
    }
    const TrnTexAtlas& a = tex.atlas;
    // texel 1/512, quadrant extent 0.25 - 17/512, offsets 8.5/512 and 0.25 + 8.5/512
    const float tu = 1.0f / 512, su = 0.25f - 17.0f / 512, o0 = 8.5f / 512, o1 = 0.25f + 8.5f / 512;
    EXPECT_FLOAT_EQ(a.su, su);
    EXPECT_FLOAT_EQ(a.offsetU[1], o1);
    struct Case {
        const char* name;
        uint8_t     types[4];
        uint8_t     variant;
        // expected top-left and bottom-right (u, v) of the three words; a
        // negative u means the empty cell
        float       tl[3][2], br[3][2];
    };
    const float e = -1;
    // Types are layer indices here, so type 1 is the picture at (0, 0.5). Variant 2 picks the
    // quadrant at the left and below, which adds o0 to u and o1 to v. For a turned quadrant the
    // top-left vertex takes the far corner and the bottom-right the near one.
    const Case cases[] = {
        {"one key: base word only", {1, 1, 1, 1}, 2, {{0 + o0, 0.5f + o1}, {e, e}, {e, e}}, {{o0 + su, 0.5f + o1 + su}, {e, e}, {e, e}}},
        // top-right corner of type 2 (mask 2: pattern 0x0001, quadrant 1 unturned)
        {"one corner over the base", {0, 2, 0, 0}, 0, {{0.5f + o0, o0}, {0.5f + o1, 0.5f + o0}, {e, e}}, {{0.5f + o0 + su, o0 + su}, {0.5f + o1 + su, 0.5f + o0 + su}, {e, e}}},
        // top-left corner of type 2 (mask 1: pattern 0x8003, quadrant 3 turned: corners exchanged)
        {"a turned pattern", {2, 0, 0, 0}, 0, {{0.5f + o0, o0}, {0.5f + o1 + su, 0.5f + o1 + su}, {e, e}}, {{0.5f + o0 + su, o0 + su}, {0.5f + o1, 0.5f + o1}, {e, e}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t keys[4];
        for (int k = 0; k < 4; ++k) keys[k] = TrnTexCornerKey(c.types[k], c.types[k]);
        TrnHighVertex v[4] = {};
        // drawn value 0: variant 0 gives quadrant 0
        TrnTexBlendCellLayers(&tex, c.types, keys, TrnTexCornerOrder(keys), c.variant, 0, v);
        for (uint32_t w = 0; w < 3; ++w) {
            SCOPED_TRACE(w);
            if (c.tl[w][0] < 0) {
                // An unused word still spans one texel around the centre of the empty cell, rather
                // than collapsing to a point, and samples transparent texels there.
                EXPECT_FLOAT_EQ(v[0].blend[w][0], a.centreU);
                EXPECT_FLOAT_EQ(v[3].blend[w][0], a.centreU + tu);
                EXPECT_FLOAT_EQ(v[3].blend[w][1], a.centreV + 1.0f / 512);
                continue;
            }
            EXPECT_FLOAT_EQ(v[0].blend[w][0], c.tl[w][0]);
            EXPECT_FLOAT_EQ(v[0].blend[w][1], c.tl[w][1]);
            EXPECT_FLOAT_EQ(v[3].blend[w][0], c.br[w][0]);
            EXPECT_FLOAT_EQ(v[3].blend[w][1], c.br[w][1]);
        }
    }
    // The array holds pointers to pictures on the stack, so only the array itself is released
    // here.
    ArrayDestroy(&tex.layers);
    TrnTexAtlasFree(&tex.atlas);
}

}  // namespace
