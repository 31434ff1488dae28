/*
 * Decodes a height stream tile by tile into space appended to the output. Each tile reads its
 * header and Huffman table, then 64 blocks whose coefficients pass through the inverse transform.
 * One bit reader runs through all the tiles, and a failure travels up as 0, so the caller's cursor
 * moves only after the last tile has succeeded. Separate helpers reorder samples between row-major
 * and tile-major layout and copy byte planes unchanged.
 */
#include "Engine/Terrain/TrnCodecHeight.h"

#include <cstring>

#include "Base/rtl/AssertAt.h"

namespace {

constexpr const char* kSource = "TrnCodecHeight";
constexpr uint32_t kTile = 32;
constexpr uint32_t kEscape = 1023;

// Sign-extends the low 16 bits: 0xFFFF becomes -1.
int32_t Signed16(uint32_t v) { return int32_t(int16_t(uint16_t(v))); }

// (A - B - C, A - B + C, A + B - D, A + B + D) in wrapping arithmetic.
void Butterfly(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t out[4]) {
    // Unsigned operands make the wrapping well defined, where signed overflow would not be. For
    // (10, 2, 1, 3) the results are 7, 9, 9, 15.
    out[0] = a - b - c;
    out[1] = a - b + c;
    out[2] = a + b - d;
    out[3] = a + b + d;
}

}  // namespace

TrnCodecHeightInfo TrnCodecHeightGetInfo(TrnCodecHeightSize s) {
    ASSERT_AT(s.width % kTile == 0 && s.height % kTile == 0, kSource, __LINE__);
    return {(s.height / kTile) * (s.width / kTile), s.width * s.height, s.width / kTile, s.height / kTile};
}

// Transforms the columns first, then the rows of that result. A block with only c[0] = v comes out
// as 16 samples of v.
void TrnCodecHeightInverse(const int32_t c[16], float* block) {
    uint32_t t[4][4], col[4], row[4];
    for (uint32_t k = 0; k < 4; ++k) {
        Butterfly(uint32_t(c[k]), uint32_t(c[4 + k]), uint32_t(c[8 + k]), uint32_t(c[12 + k]), col);
        for (uint32_t r = 0; r < 4; ++r) t[r][k] = col[r];
    }
    for (uint32_t r = 0; r < 4; ++r) {
        Butterfly(t[r][0], t[r][1], t[r][2], t[r][3], row);
        for (uint32_t k = 0; k < 4; ++k) block[r * kTile + k] = float(int32_t(row[k]));
    }
}

uint32_t TrnCodecHeightDecodeBlock(TrnBitStore* r, const TrnCodecHeightTile& h, const TrnHuffmanDecoder* d,
                                   float* block) {
    int32_t c[16];
    if (TrnBitStoreExhausted(r)) return 0;
    c[0] = int32_t(uint32_t(TrnBitStoreRead(r, h.dcWidth)) + uint32_t(h.dcOffset));
    for (uint32_t k = 1; k < 16; ++k) {
        // The reader supplies zeros past the end, so running out has to be tested before each
        // symbol or a cut-off stream would decode as data.
        if (TrnBitStoreExhausted(r)) return 0;
        const uint32_t s = TrnHuffmanDecode(d, r);
        // Symbols 0..1022 stand for -512..510, so 512 is a zero coefficient. Symbol 1023 says that
        // the value follows as raw bits, to which the tile's escape offset is added.
        c[k] = s == kEscape ? int32_t(TrnBitStoreRead(r, h.escapeWidth) + uint32_t(h.escapeOffset)) : int32_t(s) - 512;
    }
    TrnCodecHeightInverse(c, block);
    return 1;
}

uint32_t TrnCodecHeightDecodeTile(TrnBitStore* r, float* tile) {
    TrnCodecHeightTile h;
    h.dcOffset = Signed16(TrnBitStoreRead(r, 16));
    // Four bits hold 0..15, so the widths are 1..16 and stay within the reader's limit of 31 bits.
    h.dcWidth = TrnBitStoreRead(r, 4) + 1;
    h.escapeOffset = Signed16(TrnBitStoreRead(r, 16));
    h.escapeWidth = TrnBitStoreRead(r, 4) + 1;
    TrnBitStoreAlign(r);
    TrnHuffman table;
    TrnHuffmanInit(&table, 1024, kTrnHuffmanMaxLength);
    uint32_t ok = TrnHuffmanRead(&table, r, 8);
    if (ok) {
        TrnHuffmanDecoder decoder;
        TrnHuffmanBuildDecoder(&decoder, &table);
        // Both loops test ok, so decoding stops at the first failed block and still reaches the
        // destroy calls below. Block (1, 2) starts at float 4 * 32 + 8 = 136 of the tile.
        for (uint32_t i = 0; i < 8 && ok; ++i)
            for (uint32_t j = 0; j < 8 && ok; ++j)
                ok = TrnCodecHeightDecodeBlock(r, h, &decoder, tile + 4 * i * kTile + 4 * j);
        TrnHuffmanDecoderDestroy(&decoder);
        if (ok) TrnBitStoreAlign(r);
    }
    TrnHuffmanDestroy(&table);
    return ok;
}

uint32_t TrnCodecHeightDecode(TrnCodecHeightSize size, const uint8_t** cursor, const uint8_t* end,
                              Array<uint8_t>* out) {
    ASSERT_AT(cursor && out && end >= *cursor && (*cursor || end == *cursor), kSource, __LINE__);
    const TrnCodecHeightInfo info = TrnCodecHeightGetInfo(size);
    // Earlier contents of the output are kept; tile t lands 4096 * t bytes after them.
    const uint32_t at = out->count;
    ArrayAppend(out, info.sampleCount * 4);
    TrnBitStore r;
    TrnBitStoreInit(&r, *cursor, end);
    for (uint32_t t = 0; t < info.tileCount; ++t) {
        // Zeroed, so that the blocks a failing tile did not reach come out
        // as 0 rather than whatever the stack held.
        float tile[kTile * kTile] = {};
        const uint32_t ok = TrnCodecHeightDecodeTile(&r, tile);
        std::memcpy(out->data + at + t * sizeof tile, tile, sizeof tile);
        if (!ok) return 0;
    }
    TrnBitStoreAlign(&r);
    *cursor += TrnBitStoreBytesUsed(&r);
    return 1;
}

// The tile pointer simply runs on while the source jumps: in a grid 64 wide, the second tile's
// first row comes from sample 32.
void TrnCodecHeightToTiles(TrnCodecHeightSize s, const float* rows, float* tiles) {
    const TrnCodecHeightInfo info = TrnCodecHeightGetInfo(s);
    for (uint32_t tr = 0; tr < info.tilesDown; ++tr)
        for (uint32_t tc = 0; tc < info.tilesAcross; ++tc)
            for (uint32_t r = 0; r < kTile; ++r, tiles += kTile)
                std::memcpy(tiles, rows + (size_t(tr) * kTile + r) * s.width + tc * kTile, kTile * sizeof(float));
}

void TrnCodecHeightFromTiles(TrnCodecHeightSize s, const float* tiles, float* rows) {
    const TrnCodecHeightInfo info = TrnCodecHeightGetInfo(s);
    for (uint32_t tr = 0; tr < info.tilesDown; ++tr)
        for (uint32_t tc = 0; tc < info.tilesAcross; ++tc)
            for (uint32_t r = 0; r < kTile; ++r, tiles += kTile)
                std::memcpy(rows + (size_t(tr) * kTile + r) * s.width + tc * kTile, tiles, kTile * sizeof(float));
}

uint32_t TrnCodecHeightCopyPlane(TrnCodecHeightSize s, const uint8_t** cursor, Array<uint8_t>* out) {
    const uint32_t n = TrnCodecHeightGetInfo(s).sampleCount;
    std::memcpy(ArrayAppend(out, n), *cursor, n);
    *cursor += n;
    return 1;
}
