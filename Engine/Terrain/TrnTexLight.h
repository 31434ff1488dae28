// The terrain's light maps. A chunk's light map is a DXT5 texture whose
// alpha holds how dark the ground is (255 minus its light) with the shadow
// colour as its colour. It is built in two stages of the chunk's Texture
// task: the shadow step decodes the chunk's one-bit shadow bitmap, and the
// light step fills the light texels from the sample intensities, darkened by
// the bitmap, and encodes them with their mip chain.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Engine/Img/ImgMem.h"

struct Terrain;
struct TerrainChunk;
struct TrnSample;

constexpr uint32_t kTrnLightTexelBytes = 65536;
constexpr uint32_t kTrnLightRowsDone = 0x10000;  // progress word after the last rows step

// Work state of the light steps inside the texturing state.
struct TrnTexLightWork {
    uint8_t*   shadow = nullptr;  // 272 x 272 bits, 34 bytes a row, bit 7 first
    uint8_t*   texels = nullptr;  // 65536 bytes, row stride 256 >> level
    ImgLevels* image = nullptr;   // DXT5, (256 >> level) square, full chain
    uint32_t   level = 0;         // level of the image
};

void TrnTexLightWorkFree(TrnTexLightWork* work);

// Texture stage 1: decodes the chunk's shadow bitmap (300 units). False when
// the budget refuses it. A shadow that does not decode gives no shadow.
bool TrnTexShadowStep(Terrain* terrain, TerrainChunk* chunk, uint32_t* progress);
// Texture stage 2: light rows while the progress word is below 0x10000,
// then the encode. 0 when the budget refuses the step, 1 when a rows step
// was done, 2 when the light image is made (progress back to 0).
uint32_t TrnTexLightStep(Terrain* terrain, TerrainChunk* chunk, uint32_t* progress);

// The light texels of cell rows [row0, row0 + rows) of a chunk at `level`
// (0 to 3; n = 8 >> level texels a cell side): `intensity` is the chunk's
// 33 x 33 samples row by row, `cellMask` its 128-byte cell mask, `shadow`
// the decoded 272 x 272 bitmap; `texels` has the row stride 256 >> level.
void TrnTexLightRows(uint32_t level, uint32_t row0, uint32_t rows, const uint8_t* intensity, const uint8_t* cellMask,
                     const uint8_t* shadow, uint8_t* texels);
// One DXT5 block from the 4 x 4 texels at column 4 bx, row 4 by of the
// buffer (row stride `stride`); their 2 x 2 averages are written back at
// column 2 bx, rows 2 by and 2 by + 1.
void TrnTexEncodeLightBlock(uint8_t* texels, uint32_t stride, uint32_t bx, uint32_t by, uint32_t colourWord,
                            uint8_t out[16]);
// Encodes every level of a light image of (256 >> level) texels from the
// buffer (which it overwrites with the averages).
void TrnTexLightEncode(uint8_t* texels, uint32_t level, uint32_t colourWord, ImgLevels* image);

// The light-map texture of the chunk holding sample (i, j) as a new handle,
// and its texture level; none and level 0 when the chunk has no record or no
// light map.
Handle TrnTexLightGetMap(const Terrain* terrain, const TrnSample& sample, int32_t* level);
