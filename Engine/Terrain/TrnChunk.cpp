/*
 * Hands out chunk records by grid cell and recycles them. Acquiring looks in the cell's slot, then
 * on the free list, and allocates only when both are empty; freeing closes the record's handles,
 * returns its chains to the pool and pushes it on the free list. Reset runs on reuse as well as on
 * a new record and carries the error block and LOD trees across. Chains are linked by 16-bit node
 * index with 0 as the end mark, so the table must be initialised before a node is allocated.
 */
#include "Engine/Terrain/TrnChunk.h"

#include <new>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"

namespace {

constexpr const char* kSource = "TrnChunk";

void CloseHandle(Handle* h) {
    if (*h) HandleClose(*h);
    *h = Handle{};
}

void TrnChunkReset(TerrainChunkTable* table, TerrainChunk* c) {
    // The block and trees are lifted out before the record is overwritten, because a recycled
    // record still owns them. A kept error block is not cleared here; only a new one is requested
    // zeroed.
    uint8_t* block = c->errorBlock;
    ChunkLodTree trees[2] = {c->trees[0], c->trees[1]};
    *c = TerrainChunk{};
    c->errorBlock = block ? block : static_cast<uint8_t*>(MemAlloc(kTrnErrorBlockBytes, MEM_FLAG_ZERO, kSource, __LINE__));
    c->errors = c->errorBlock + kTrnErrorBytesAt;
    c->trees[0] = trees[0];
    c->trees[1] = trees[1];
    ChunkLodTreeInit(&c->trees[0], table);
    ChunkLodTreeInit(&c->trees[1], table);
    c->drawTree = &c->trees[0];
    // 0xA00 does not contain the released bit 0x100, so a recycled record passes the assert in
    // TrnChunkSetCell again.
    c->flags = kTrnChunkResetFlags;
    c->lodTextureLevel = -1;
    c->textureLevel = -1;
}

void TrnChunkRelease(TerrainChunkTable* table, TerrainChunk* c) {
    CloseHandle(&c->lightMap);
    CloseHandle(&c->geoset);
    CloseHandle(&c->pendingGeoset);
    CloseHandle(&c->material);
    CloseHandle(&c->pendingMaterial);
    CloseHandle(&c->model);
    CloseHandle(&c->border);
    MemFree(c->pendingIndices);
    c->pendingIndices = nullptr;
    for (TrnStitchList& s : c->stitches) TrnStitchListClear(&s);
    // The two trees may share one chain while an evaluation is pending.
    if (c->trees[1].chain == c->trees[0].chain) c->trees[1].chain = 0;
    for (ChunkLodTree& t : c->trees) {
        TrnChainFreeList(&table->chain, t.chain);
        t.chain = 0;
    }
    c->flags |= kTrnChunkReleased;
}

void Destroy(TerrainChunkTable* table, TerrainChunk* c) {
    for (TrnStitchList& s : c->stitches) TrnStitchListClear(&s);
    if (c->trees[1].chain == c->trees[0].chain) c->trees[1].chain = 0;
    for (ChunkLodTree& t : c->trees) {
        TrnChainFreeList(&table->chain, t.chain);
        ChunkLodTreeFreeBits(&t);
    }
    MemFree(c->pendingIndices);
    MemFree(c->errorBlock);
    MemFree(c);
}

}  // namespace

// A recycled node comes back with its link cleared but with the 16 values its former chain left;
// an appended node is all zero.
uint16_t TrnChainAlloc(TrnChain* chain) {
    if (chain->freeHead) {
        const uint16_t n = chain->freeHead;
        chain->freeHead = chain->nodes[n].next;
        chain->nodes[n].next = 0;
        return n;
    }
    ASSERT_AT(chain->nodes.count < 0xFFFF, kSource, __LINE__);
    const uint16_t n = uint16_t(chain->nodes.count);
    *ArrayAppend(&chain->nodes, 1) = TrnChainNode{};
    return n;
}

// Pushes node after node at the front, which reverses the chain: 5 -> 9 freed onto a list starting
// at 3 gives 9 -> 5 -> 3. A head of 0 does nothing.
void TrnChainFreeList(TrnChain* chain, uint16_t head) {
    while (head) {
        TrnChainNode* node = ArrayAt(&chain->nodes, head);
        const uint16_t next = node->next;
        node->next = chain->freeHead;
        chain->freeHead = head;
        head = next;
    }
}

// The node appended first takes index 0 and is never handed out, which is what lets 0 mean "none"
// in links and heads.
void TrnChunkTableInit(TerrainChunkTable* table, uint32_t columns, uint32_t rows) {
    *ArrayAppend(&table->chain.nodes, 1) = TrnChainNode{};
    table->chain.freeHead = 0;
    ArrayAdjustSize(&table->slots, columns * rows, columns * rows);
    for (TerrainChunk*& s : table->slots) s = nullptr;
    table->columns = columns;
    table->rows = rows;
    table->freeHead = nullptr;
}

void TrnChunkTableFree(TerrainChunkTable* table) {
    for (TerrainChunk*& s : table->slots)
        if (s) Destroy(table, s), s = nullptr;
    while (TerrainChunk* c = table->freeHead) {
        // The link is read before Destroy frees the record holding it.
        table->freeHead = c->freeNext;
        Destroy(table, c);
    }
    ArrayDestroy(&table->slots);
    // The pool goes last, since Destroy still returns each record's chains to it.
    ArrayDestroy(&table->chain.nodes);
}

// An occupied cell returns its record untouched, without a reset. A record placed in an empty cell
// has column, row and origin 0 until TrnChunkSetCell is called. Slots are row-major: with 4
// columns, column 1 of row 2 is slot 9.
TerrainChunk* TrnChunkAcquire(TerrainChunkTable* table, uint32_t column, uint32_t row) {
    ASSERT_AT(column < table->columns && row < table->rows, kSource, __LINE__);
    TerrainChunk*& slot = table->slots[row * table->columns + column];
    if (slot) return slot;
    TerrainChunk* c = table->freeHead;
    if (c) {
        ASSERT_AT(c->flags & kTrnChunkReleased, kSource, __LINE__);
        table->freeHead = c->freeNext;
        if (table->freeHead) table->freeHead->freePrev = nullptr;
    } else {
        c = new (MemAlloc(sizeof(TerrainChunk), MEM_FLAG_ZERO, kSource, __LINE__)) TerrainChunk{};
    }
    TrnChunkReset(table, c);
    slot = c;
    return c;
}

void TrnChunkFree(TerrainChunkTable* table, uint32_t column, uint32_t row) {
    ASSERT_AT(column < table->columns && row < table->rows, kSource, __LINE__);
    TerrainChunk*& slot = table->slots[row * table->columns + column];
    ASSERT_AT(slot, kSource, __LINE__);
    TerrainChunk* c = slot;
    TrnChunkRelease(table, c);
    c->freePrev = nullptr;
    c->freeNext = table->freeHead;
    if (table->freeHead) table->freeHead->freePrev = c;
    table->freeHead = c;
    slot = nullptr;
}

void TrnChunkSetCell(TerrainChunk* chunk, uint32_t column, uint32_t row, float x0, float y1) {
    ASSERT_AT(chunk && !(chunk->flags & kTrnChunkReleased), kSource, __LINE__);
    chunk->column = column;
    chunk->row = row;
    // 3072 is 32 samples of 96 units. Rows run toward smaller y: with y1 = 6144, row 1 starts at
    // 3072.
    chunk->originX = x0 + 3072.0f * float(column);
    chunk->originY = y1 - 3072.0f * float(row);
}

void TrnChunkSetCornerHeights(TerrainChunk* chunk, const float heights[4]) {
    for (int k = 0; k < 4; ++k) chunk->corners[k] = heights[k];
}

namespace {
// A null value just empties the slot.
void Keep(Handle* slot, Handle value) {
    if (*slot) HandleClose(*slot);
    *slot = value ? HandleDuplicate(value) : nullptr;
}
void SetFlag(TerrainChunk* c, uint32_t flag, bool on) { c->flags = on ? c->flags | flag : c->flags & ~flag; }
}  // namespace

void TrnChunkSetPendingGeoset(TerrainChunk* chunk, Handle geoset) {
    ASSERT_AT(chunk, kSource, __LINE__);
    Keep(&chunk->pendingGeoset, geoset);
    SetFlag(chunk, kTrnChunkPendingGeosetHigh, chunk->flags & kTrnChunkHighDetail);
}

void TrnChunkSetPendingMaterial(TerrainChunk* chunk, Handle material) {
    ASSERT_AT(chunk, kSource, __LINE__);
    Keep(&chunk->pendingMaterial, material);
    SetFlag(chunk, kTrnChunkPendingMaterialHigh, chunk->flags & kTrnChunkHighDetail);
}

void TrnChunkSetLightMap(TerrainChunk* chunk, Handle texture) {
    ASSERT_AT(chunk, kSource, __LINE__);
    Keep(&chunk->lightMap, texture);
}

void TrnChunkSeedRandom(RandLcg* generator, uint32_t column, uint32_t row) {
    ASSERT_AT(generator, kSource, __LINE__);
    // The seed depends on the cell alone, so a chunk that leaves and returns gets the same
    // sequence; column 2, row 3 gives 0x20003.
    RandLcgSeed(generator, (column << 16) ^ row);
}
