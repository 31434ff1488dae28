// Blending of the terrain textures of a cell's four corners: the corner
// order by texture key, the groups of corners that lay a transition tile
// over the cell's base texture, and the processor bake that composes a
// chunk's DXT1 colour texture from the textures' DXT3 tiles.
//
// Corners of a cell: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
// A corner's key orders and groups the corners. Two types whose texture
// bytes are equal but which draw different textures would fall into one
// group and one texture would vanish at the seam, so the key is the texture
// byte with the type index below it: equal bytes stay together in the order,
// and a group never holds two drawn textures.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Engine/Img/ImgMem.h"

struct Terrain;
struct TerrainChunk;
struct TrnTexState;
struct TrnTexFile;
struct TrnHighVertex;

// The blend atlas of the shader path: every texture's 256 x 256 picture in
// one cell of a grid, after a fully transparent empty cell.
struct TrnTexAtlas {
    // DXT3, columns x 256 by rows x 256, 6 levels; made only on the
    // interactive context
    Handle     texture = nullptr;
    float      u = 0, v = 0;     // next free cell
    uint32_t   column = 0, row = 0;
    float      emptyU = 0, emptyV = 0;
    uint32_t   columns = 0, rows = 0;
    float      cellU = 0, cellV = 0;
    float      texelU = 0, texelV = 0;
    float      centreU = 0, centreV = 0;  // of the empty cell
    float      su = 0, sv = 0;            // quadrant extent
    float      offsetU[4] = {}, offsetV[4] = {};
};
constexpr uint32_t kTrnTexAtlasLevels = 6;
constexpr uint32_t kTrnTexAtlasMax = 63;

void TrnTexAtlasFree(TrnTexAtlas* atlas);
// A new atlas for n textures (at most 63) and the empty cell.
void TrnTexAtlasInit(TrnTexState* tex, uint32_t count);
// The texture's picture into the next cell (the texture keeps its own, for a
// later atlas that reuses it); its origin goes to the texture.
void TrnTexAtlasAdd(TrnTexState* tex, TrnTexFile* texture);
// The three layer texture coordinates of a cell's four high-detail vertices
// (top-left, top-right, bottom-left, bottom-right) from its corner types,
// order byte and variant; `drawn` is the generator's value for the cell.
void TrnTexBlendCellLayers(TrnTexState* tex, const uint8_t types[4], const uint16_t keys[4], uint8_t order,
                           uint8_t variant, uint32_t drawn, TrnHighVertex* vertices);

constexpr uint32_t kTrnTexBakeRowsDone = 0xFFFFFFFFu;

// Four 2-bit corner numbers in ascending key order, first corner in bits
// 0-1, by the strict sorting network.
uint8_t TrnTexCornerOrder(const uint16_t keys[4]);
inline uint16_t TrnTexCornerKey(uint8_t textureByte, uint8_t type) { return uint16_t(textureByte << 8 | type); }

// The layers of a cell: the base texture (the type of the first corner in
// order) with its variant quadrant, and up to two groups of corners after it
// (type and corner mask). `extra` is set when a third group was dropped.
struct TrnTexCellLayers {
    uint8_t  baseType;
    uint8_t  baseVariant;  // 0 to 3: tile 12, 2, 5 or 8
    uint8_t  groups;
    uint8_t  groupType[2];
    uint8_t  groupMask[2];
    bool     extra;
};
// `drawn` is the generator's value for the cell (its low 2 bits stand in
// for a variant of 0).
void TrnTexCellGroups(uint8_t order, const uint8_t types[4], const uint16_t keys[4], uint8_t variant, uint32_t drawn,
                      TrnTexCellLayers* out);
// The base tile of a variant.
inline uint32_t TrnTexBaseTile(uint32_t variant) {
    static constexpr uint8_t kTiles[4] = {12, 2, 5, 8};
    return kTiles[variant & 3];
}

// The 1024 corner order bytes of chunk (column, row) in the texturing state,
// unless they are already that chunk's.
void TrnTexPrepareChunk(TrnTexState* tex, Terrain* terrain, uint32_t column, uint32_t row);

// Texture stage 3: bake steps of at most 1000 units. 0 when the budget
// refuses the step, 1 when more steps follow, 2 when every level from the
// chunk's texture level to the 128-texel one is baked.
uint32_t TrnTexBakeStep(Terrain* terrain, TerrainChunk* chunk, uint32_t* progress);
// Texture stage 4: the levels below 128 texels by 2 x 2 block reduction
// (265 units; refused at 264 or less).
bool TrnTexBakeMips(Terrain* terrain, TerrainChunk* chunk);
