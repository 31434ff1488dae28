/*
 * Builds and releases the storage of the terrain's per-sample layers and of the per-chunk shadow
 * records. TerrainMapInit sizes everything from one width and height; the shadow table is then
 * filled by ShadowTableRead from bytes or by ShadowTableSetEmpty with a shared blank. Records own
 * nothing: `coded` points into `blobs` and `cellMask` into `cellMasks`, so a change to `blobs`
 * means setting the `coded` pointers again. ShadowTableInit has to come first, since the other
 * calls take the chunk count from the table.
 */
#include "Engine/Terrain/TrnMap.h"

#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Engine/Terrain/TrnCodecShadow.h"

namespace {

constexpr const char* kSource = "TrnMap";
constexpr uint32_t kBlock = kTileGridSize * kTileGridSize;

template <class T>
void GridInit(SampleBlockGrid<T>* grid, uint32_t width, uint32_t height) {
    const uint32_t columns = width / kTileGridSize, rows = height / kTileGridSize;
    // The edge row needs columns + 1 entries because it includes the corner, and 32 entries share
    // one area. Rounding up covers that except at multiples of 32, where the last term adds an
    // area: with 32 columns c reaches 32, and c / 32 = 1 needs a second one.
    const uint32_t stripAreas = (rows + 31) / 32 + (columns + 31) / 32 + (columns % 32 == 0 ? 1 : 0);
    const uint32_t areas = columns * rows + stripAreas;
    T* all = static_cast<T*>(MemAlloc(areas * kBlock * uint32_t(sizeof(T)), MEM_FLAG_ZERO, kSource, __LINE__));
    grid->width = width;
    grid->height = height;
    grid->blockRows = rows + 1;
    grid->blocks.tilesPerRow = columns + 1;
    const uint32_t slots = (columns + 1) * (rows + 1);
    ArrayAdjustSize(&grid->blocks.tiles, slots, slots);
    T* column = all + columns * rows * kBlock;            // edge column areas
    T* row = column + ((rows + 31) / 32) * kBlock;        // edge row areas
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < columns; ++c) grid->blocks.tiles[r * (columns + 1) + c] = all + (r * columns + c) * kBlock;
        // An edge column block is one sample wide, so 32 of them lie side by side in one area. A
        // lookup at i = W adds 32 per sample row and nothing across, which keeps it in its own
        // area column. Chunk row 33 starts at area 1, column 1.
        grid->blocks.tiles[r * (columns + 1) + columns] = column + (r / 32) * kBlock + (r % 32);
    }
    // Edge row blocks are one sample high and take one area row each. The loop includes c =
    // columns for the corner sample (W, H).
    for (uint32_t c = 0; c <= columns; ++c)
        grid->blocks.tiles[rows * (columns + 1) + c] = row + (c / 32) * kBlock + (c % 32) * kTileGridSize;
}

template <class T>
void GridFree(SampleBlockGrid<T>* grid) {
    // Tile 0 is the start of the layer's single allocation, so this releases all blocks and
    // strips. It has to be read before the table is destroyed.
    if (grid->blocks.tiles.count) MemFree(grid->blocks.tiles[0]);
    ArrayDestroy(&grid->blocks.tiles);
}

}  // namespace

void TerrainMapInit(TerrainMap* map, uint32_t width, uint32_t height) {
    // A width of 48 would give one block column and put the edge strip at sample 32 instead of 48.
    ASSERT_AT(width % 32 == 0 && height % 32 == 0 && width && height, kSource, __LINE__);
    const uint32_t columns = width / 32, rows = height / 32, chunks = columns * rows;
    map->width = width;
    map->height = height;
    GridInit(&map->heights, width, height);
    ArrayAdjustSize(&map->bounds, chunks, chunks);
    std::memset(map->bounds.data, 0, chunks * sizeof(TrnHeightBounds));
    GridInit(&map->types, width, height);
    GridInit(&map->intensities, width, height);
    ShadowTableInit(&map->shadows, columns, rows);
    // Four cells share a byte: a 32 x 32 map takes 256 bytes, 8 per row.
    const uint32_t variantBytes = width * height / 4;
    ArrayAdjustSize(&map->variants, variantBytes, variantBytes);
    std::memset(map->variants.data, 0, variantBytes);
}

void TerrainMapFree(TerrainMap* map) {
    GridFree(&map->heights);
    GridFree(&map->types);
    GridFree(&map->intensities);
    ArrayDestroy(&map->bounds);
    ArrayDestroy(&map->typeSurfaces);
    ArrayDestroy(&map->typeTextures);
    ArrayDestroy(&map->variants);
    ShadowTableFree(&map->shadows);
}

void ShadowTableInit(TerrainShadowTable* s, uint32_t columns, uint32_t rows) {
    const uint32_t chunks = columns * rows;
    s->columns = columns;
    s->rows = rows;
    ArrayAdjustSize(&s->records, chunks, chunks);
    ArrayTruncate(&s->blobs, 0);
    s->cellMasks = static_cast<uint8_t*>(MemAlloc(chunks * kTrnCellMaskBytes, MEM_FLAG_ZERO, kSource, __LINE__));
    for (uint32_t k = 0; k < chunks; ++k) s->records[k] = {0, nullptr, s->cellMasks + k * kTrnCellMaskBytes};
}

void ShadowTableFree(TerrainShadowTable* s) {
    ArrayDestroy(&s->records);
    ArrayDestroy(&s->blobs);
    MemFree(s->cellMasks);
    s->cellMasks = nullptr;
}

bool ShadowTableRead(TerrainShadowTable* s, const uint8_t** cursor, const uint8_t* end) {
    const uint32_t chunks = s->columns * s->rows;
    const uint8_t* at = *cursor;
    // First pass: every length and mask lies inside the range.
    uint64_t total = 0;
    for (uint32_t k = 0; k < chunks; ++k) {
        uint32_t length;
        if (end - at < 4) return false;
        std::memcpy(&length, at, 4);
        at += 4;
        // The sum is taken in 64 bits because it could wrap in 32: a length of 0xFFFFFFFF plus 128
        // would become 127 and pass.
        if (uint64_t(end - at) < uint64_t(length) + kTrnCellMaskBytes) return false;
        at += length + kTrnCellMaskBytes;
        total += length;
    }
    // Nothing in the table has changed before this point, so a false return leaves the old records
    // intact.
    ArrayTruncate(&s->blobs, 0);
    ArrayReserve(&s->blobs, uint32_t(total));
    at = *cursor;
    uint32_t offset = 0;
    for (uint32_t k = 0; k < chunks; ++k) {
        uint32_t length;
        std::memcpy(&length, at, 4);
        at += 4;
        if (length) std::memcpy(ArrayAppend(&s->blobs, length), at, length);
        s->records[k].length = length;
        at += length;
        std::memcpy(s->records[k].cellMask, at, kTrnCellMaskBytes);
        at += kTrnCellMaskBytes;
    }
    // The pointers are taken after the last append, when `blobs` no longer moves. Lengths 10, 0
    // and 6 give offsets 0, 10 and 10.
    for (uint32_t k = 0; k < chunks; ++k) {
        s->records[k].coded = s->blobs.data + offset;
        offset += s->records[k].length;
    }
    *cursor = at;
    return true;
}

void ShadowTableWrite(const TerrainShadowTable* s, Array<uint8_t>* out) {
    const uint32_t chunks = s->columns * s->rows;
    for (uint32_t k = 0; k < chunks; ++k) {
        const TrnShadowRecord& r = *ArrayAtConst(&s->records, k);
        std::memcpy(ArrayAppend(out, 4), &r.length, 4);
        // Records that share a blob, as after ShadowTableSetEmpty, are each written with a full
        // copy of it.
        if (r.length) std::memcpy(ArrayAppend(out, r.length), r.coded, r.length);
        std::memcpy(ArrayAppend(out, kTrnCellMaskBytes), r.cellMask, kTrnCellMaskBytes);
    }
}

bool TrnGetChunkShadow(const TerrainShadowTable* table, uint32_t column, uint32_t row, uint8_t* out) {
    ASSERT_AT(table && out && column < table->columns && row < table->rows, kSource, __LINE__);
    const TrnShadowRecord& rec = *ArrayAtConst(&table->records, row * table->columns + column);
    return TrnCodecShadowDecode(rec.coded, rec.length, out, kTrnShadowSize, kTrnShadowStride, kTrnShadowSize) == 1;
}

void ShadowTableSetEmpty(TerrainShadowTable* table) {
    static const uint8_t kClear[kTrnShadowBytes] = {};
    uint8_t coded[kTrnShadowSize * 2];
    uint32_t written = 0;
    TrnCodecShadowEncode(kClear, kTrnShadowSize, kTrnShadowStride, kTrnShadowSize, coded, sizeof coded, &written);
    // Resizing comes before the records take the address, since it may move the bytes.
    ArrayAdjustSize(&table->blobs, written, written);
    std::memcpy(table->blobs.data, coded, written);
    const uint32_t chunks = table->columns * table->rows;
    for (uint32_t k = 0; k < chunks; ++k) table->records[k].length = written, table->records[k].coded = table->blobs.data;
    std::memset(table->cellMasks, 0, chunks * kTrnCellMaskBytes);
}
