// Composition of the terrain's baked DXT1 chunk textures directly from
// compressed blocks: up to three DXT3 layers blended into one DXT1 block, and
// 2 x 2 DXT1 blocks reduced into one for the small mip levels. Everything
// stays in the blocks' 5:6:5 precision and shares one fixed-point encoder.
#pragma once
#include <cstdint>

constexpr uint32_t kTrnDxt1Bytes = 8;
constexpr uint32_t kTrnDxt3Bytes = 16;

// Builds the encoder's reciprocal tables; idempotent. Every other call here
// needs it done once first.
void TrnDxtInitTables();
// The reciprocal tables (C and A for luminance ranges 0..439).
uint16_t TrnDxtScaleOf(uint32_t range);
uint16_t TrnDxtBiasOf(uint32_t range);

// Three DXT3 source blocks (base, overlay 1, overlay 2) into one DXT1 block;
// the overlays' alpha says how much of each covers each texel.
void TrnDxtBlendLayers(const uint8_t* base, const uint8_t* overlay1, const uint8_t* overlay2, uint8_t* out);
// The DXT3 layers [first, end) composed in order over the first layer's
// colours (its alpha is ignored; a later layer with alpha word 0 is skipped).
void TrnDxtComposite(const uint8_t* const* first, const uint8_t* const* end, uint8_t* out);
// The DXT1 block at `topLeft`, its right neighbour and the two blocks below
// them (`blocksPerRow` blocks a source row) reduced into one block.
void TrnDxtReduce(const uint8_t* topLeft, uint32_t blocksPerRow, uint8_t* out);
// The same composition one texel at a time: the reference of the vector
// path above, for its tests.
void TrnDxtCompositeReference(const uint8_t* const* first, const uint8_t* const* end, uint8_t* out);
// Encodes 16 texels (row by row, channels R 0..31, G 0..63, B 0..31) as a
// DXT1 block.
void TrnDxtEncode(const uint8_t r[16], const uint8_t g[16], const uint8_t b[16], uint8_t* out);
