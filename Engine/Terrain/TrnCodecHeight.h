// The terrain's height stream: tiles of 32 x 32 samples, each a small header,
// a canonical Huffman table and 64 blocks of 4 x 4 integer coefficients under
// a two-level integer transform. The decoder writes one float per sample in
// tile-major order (tile by tile in row order, each tile row-major), the
// order of the terrain's sample blocks.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Terrain/TrnBitStore.h"
#include "Engine/Terrain/TrnHuffman.h"

struct TrnCodecHeightSize {
    uint32_t width;   // samples; a multiple of 32
    uint32_t height;  // samples; a multiple of 32
};

struct TrnCodecHeightInfo {
    uint32_t tileCount;
    uint32_t sampleCount;
    uint32_t tilesAcross;
    uint32_t tilesDown;
};

struct TrnCodecHeightTile {
    int32_t  dcOffset;
    uint32_t dcWidth;
    int32_t  escapeOffset;
    uint32_t escapeWidth;
};

TrnCodecHeightInfo TrnCodecHeightGetInfo(TrnCodecHeightSize size);

// Appends width x height floats decoded from the stream at `*cursor` (which
// may be followed by other data up to `end`). On success the cursor moves to
// the byte after the stream and the result is 1; on failure it is 0, the
// cursor stays and the appended region holds what was decoded.
uint32_t TrnCodecHeightDecode(TrnCodecHeightSize size, const uint8_t** cursor, const uint8_t* end, Array<uint8_t>* out);
uint32_t TrnCodecHeightDecodeTile(TrnBitStore* reader, float* tile);
uint32_t TrnCodecHeightDecodeBlock(TrnBitStore* reader, const TrnCodecHeightTile& header,
                                   const TrnHuffmanDecoder* decoder, float* block);
// 16 coefficients to 4 rows of 4 samples, rows 32 floats apart.
void TrnCodecHeightInverse(const int32_t c[16], float* block);

void TrnCodecHeightToTiles(TrnCodecHeightSize size, const float* rowMajor, float* tiles);
void TrnCodecHeightFromTiles(TrnCodecHeightSize size, const float* tiles, float* rowMajor);
// Appends width x height bytes from the cursor unchanged and advances it;
// the caller guarantees they are there.
uint32_t TrnCodecHeightCopyPlane(TrnCodecHeightSize size, const uint8_t** cursor, Array<uint8_t>* out);
