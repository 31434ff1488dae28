// Event queue: records packed into recycled chunks. Appends take the queue
// lock for the whole record, so a record is never visible half-written; the
// owning context drains without the lock except to take and return chunks.
#include "Shell/EvtQueue.h"

#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"
#include "Shell/EvtRec.h"

void EvtLinkInitHead(EvtLink* head) { head->prev = head->next = head; }
bool EvtLinkEmpty(const EvtLink* head) { return head->next == head; }

void EvtLinkInsertBefore(EvtLink* link, EvtLink* before) {
    link->prev = before->prev;
    link->next = before;
    before->prev->next = link;
    before->prev = link;
}

void EvtLinkUnlink(EvtLink* link) {
    link->prev->next = link->next;
    link->next->prev = link->prev;
    link->prev = link->next = link;
}

namespace {

inline EvtChunk* ChunkOf(EvtLink* link) { return reinterpret_cast<EvtChunk*>(link); }
inline uint32_t Align4(uint32_t v) { return (v + 3u) & ~3u; }

uint32_t ChunkCapacityFor(uint32_t need) {
    if (need <= EVT_CHUNK_DEFAULT) return EVT_CHUNK_DEFAULT;
    return (need + EVT_CHUNK_ROUND - 1) / EVT_CHUNK_ROUND * EVT_CHUNK_ROUND;
}

void FreeChunkList(EvtLink* head) {
    while (!EvtLinkEmpty(head)) {
        EvtLink* l = head->next;
        EvtLinkUnlink(l);
        MemFree(l);
    }
}

EvtChunk* NewChunk(uint32_t need) {
    uint32_t cap = ChunkCapacityFor(need);
    auto* c = static_cast<EvtChunk*>(MemAlloc((uint32_t)sizeof(EvtChunk) + cap, 0, __FILE__, __LINE__));
    c->capacity = cap;
    c->pad = 0;
    EvtLinkInitHead(&c->link);
    return c;
}

// Under the lock: a chunk with room for `need` more bytes at the end of the
// queued chunks, taken from the free list or the spare one the caller
// allocated; null when neither fits (the caller allocates one outside the
// lock and tries again).
EvtChunk* ChunkForAppend(EvtQueue* q, uint32_t need, EvtChunk** spare) {
    if (!EvtLinkEmpty(&q->chunks)) {
        EvtChunk* last = ChunkOf(q->chunks.prev);
        if (last->write + need <= last->capacity) return last;
    }
    EvtChunk* c = nullptr;
    for (EvtLink* l = q->freeChunks.next; l != &q->freeChunks; l = l->next) {
        if (ChunkOf(l)->capacity >= need) {
            c = ChunkOf(l);
            EvtLinkUnlink(l);
            break;
        }
    }
    if (!c && *spare) {
        c = *spare;
        *spare = nullptr;
    }
    if (!c) return nullptr;
    c->read = c->write = 0;
    EvtLinkInsertBefore(&c->link, &q->chunks);
    return c;
}

// Appends one record made of up to `count` pieces behind a 4-byte header.
// Chunks are allocated and freed outside the lock, so posting threads hold
// it only to copy.
uint32_t AppendPieces(EvtQueue* q, uint32_t typeWord, uint32_t count, const uint32_t* sizes,
                      const void* const* pieces) {
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT(sizes[i] == 0 || pieces[i] != nullptr);
        total += sizes[i];
    }
    ASSERT(total <= 0xFFFFu);
    const uint16_t header[2] = {(uint16_t)typeWord, (uint16_t)total};
    EvtChunk* spare = nullptr;
    OsLockEnter(&q->lock);
    EvtChunk* c;
    for (;;) {
        if (q->state & EVT_QUEUE_CLOSED) {
            OsLockLeave(&q->lock);
            if (spare) MemFree(spare);
            return 0;
        }
        c = ChunkForAppend(q, 4 + total, &spare);
        if (c) break;
        OsLockLeave(&q->lock);
        spare = NewChunk(4 + total);
        OsLockEnter(&q->lock);
    }
    if ((typeWord & ~EVT_RECORD_INPUT) == EVT_QUIT) q->state |= EVT_QUEUE_CLOSED;
    uint8_t* p = c->data + c->write;
    memcpy(p, header, 4);
    p += 4;
    for (uint32_t i = 0; i < count; ++i) {
        if (sizes[i]) memcpy(p, pieces[i], sizes[i]);
        p += sizes[i];
    }
    c->write = Align4(c->write + 4 + total);
    if (spare) EvtLinkInsertBefore(&spare->link, &q->freeChunks);  // another thread made room
    OsLockLeave(&q->lock);
    return 1;
}

uint32_t TypeWord(uint32_t type, uint32_t input) {
    ASSERT(type < 0x8000);
    return type | (input ? EVT_RECORD_INPUT : 0);
}

}  // namespace

void EvtQueueInit(EvtQueue* queue) {
    queue->state = 0;
    EvtLinkInitHead(&queue->readers);
    EvtLinkInitHead(&queue->chunks);
    EvtLinkInitHead(&queue->freeChunks);
    OsLockInit(&queue->lock);
}

void EvtQueueDestroy(EvtQueue* queue) {
    OsLockEnter(&queue->lock);
    FreeChunkList(&queue->freeChunks);
    FreeChunkList(&queue->chunks);
    while (!EvtLinkEmpty(&queue->readers)) {
        EvtQueueReader* r = reinterpret_cast<EvtQueueReader*>(queue->readers.next);
        EvtLinkUnlink(&r->link);
        r->queue = nullptr;
    }
    OsLockLeave(&queue->lock);
    OsLockDelete(&queue->lock);
}

uint32_t EvtQueueAppend(EvtQueue* queue, uint32_t type, uint32_t size, const void* payload,
                        uint32_t size2, const void* payload2, uint32_t input) {
    const uint32_t sizes[2] = {size, size2};
    const void* pieces[2] = {payload, payload2};
    return AppendPieces(queue, TypeWord(type, input), 2, sizes, pieces);
}

uint32_t EvtQueueAppendEvent(EvtQueue* queue, uint32_t type, uint32_t size, const void* payload) {
    return EvtQueueAppend(queue, type, size, payload, 0, nullptr,
                          queue->state & EVT_QUEUE_MARK_INPUT);
}

uint32_t EvtQueueAppendEvent2(EvtQueue* queue, uint32_t type, uint32_t size, const void* payload,
                              uint32_t size2, const void* payload2) {
    return EvtQueueAppend(queue, type, size, payload, size2, payload2,
                          queue->state & EVT_QUEUE_MARK_INPUT);
}

uint32_t EvtQueueAppendAppMessage(EvtQueue* queue, uint32_t code, uint32_t key, uint32_t count,
                                  const uint32_t* sizes, const void* const* pointers) {
    enum { kMaxPieces = 15 };
    ASSERT(count <= kMaxPieces);
    EvtAppMsgHeader header = {code, key, 0};
    uint32_t allSizes[kMaxPieces + 1];
    const void* allPieces[kMaxPieces + 1];
    allSizes[0] = sizeof header;
    allPieces[0] = &header;
    for (uint32_t i = 0; i < count; ++i) {
        allSizes[i + 1] = sizes[i];
        allPieces[i + 1] = pointers[i];
        header.size += sizes[i];
    }
    return AppendPieces(queue, TypeWord(EVT_APP_MSG, queue->state & EVT_QUEUE_MARK_INPUT),
                        count + 1, allSizes, allPieces);
}

uint32_t EvtQueueAppendRecorded(EvtQueue* queue, const void* data, uint32_t* size) {
    const uint8_t* cursor = static_cast<const uint8_t*>(data);
    const uint8_t* end = cursor + *size;
    uint32_t ok = 1;
    for (;;) {
        const uint8_t* at = cursor;
        uint32_t type, psize, input;
        const void* payload = EvtRecParse(&cursor, end, &type, &psize, &input);
        if (!payload) break;
        if (!EvtQueueAppend(queue, type, psize, payload, 0, nullptr, input)) {
            cursor = at;
            ok = 0;
            break;
        }
    }
    *size = (uint32_t)(cursor - static_cast<const uint8_t*>(data));
    return ok;
}

uint32_t EvtQueueIsEmpty(EvtQueue* queue) {
    OsLockEnter(&queue->lock);
    uint32_t empty = EvtLinkEmpty(&queue->chunks);
    OsLockLeave(&queue->lock);
    return empty;
}

uint32_t EvtQueuePendingBytes(EvtQueue* queue) {
    uint32_t n = 0;
    OsLockEnter(&queue->lock);
    for (EvtLink* l = queue->chunks.next; l != &queue->chunks; l = l->next)
        n += ChunkOf(l)->write - ChunkOf(l)->read;
    OsLockLeave(&queue->lock);
    return n;
}

void EvtQueueSetMarkInput(EvtQueue* queue, uint32_t on) {
    OsLockEnter(&queue->lock);
    if (on) queue->state |= EVT_QUEUE_MARK_INPUT;
    else queue->state &= ~EVT_QUEUE_MARK_INPUT;
    OsLockLeave(&queue->lock);
}

// Moves all chunks of `from` in front of the chunks of `to`.
static void SpliceFront(EvtLink* from, EvtLink* to) {
    if (EvtLinkEmpty(from)) return;
    EvtLink* first = from->next;
    EvtLink* last = from->prev;
    last->next = to->next;
    to->next->prev = last;
    to->next = first;
    first->prev = to;
    EvtLinkInitHead(from);
}

void EvtQueueReadBegin(EvtQueueReader* reader, EvtQueue* queue) {
    reader->queue = queue;
    reader->last = 0;
    EvtLinkInitHead(&reader->chunks);
    // Memory goes back whenever a drain starts with records pending; the free
    // chunks are freed after the lock is released.
    EvtLink spareChunks;
    EvtLinkInitHead(&spareChunks);
    OsLockEnter(&queue->lock);
    if (!EvtLinkEmpty(&queue->chunks)) SpliceFront(&queue->freeChunks, &spareChunks);
    EvtLinkInsertBefore(&reader->link, &queue->readers);
    SpliceFront(&queue->chunks, &reader->chunks);
    OsLockLeave(&queue->lock);
    FreeChunkList(&spareChunks);
}

// Gives an exhausted chunk back to the queue's free list, or frees it when
// the queue is gone.
static void RetireChunk(EvtQueueReader* reader, EvtChunk* c) {
    EvtLinkUnlink(&c->link);
    EvtQueue* q = reader->queue;
    if (!q) {
        MemFree(c);
        return;
    }
    OsLockEnter(&q->lock);
    EvtLinkInsertBefore(&c->link, &q->freeChunks);
    OsLockLeave(&q->lock);
}

const void* EvtQueueReadNext(EvtQueueReader* reader, uint32_t* type, uint32_t* size,
                             uint32_t* input) {
    for (;;) {
        if (EvtLinkEmpty(&reader->chunks)) return nullptr;
        EvtChunk* c = ChunkOf(reader->chunks.next);
        if (c->read >= c->write) {
            RetireChunk(reader, c);
            continue;
        }
        ASSERT(c->read + 4 <= c->write);
        uint16_t header[2];
        memcpy(header, c->data + c->read, 4);
        ASSERT(c->read + 4 + header[1] <= c->write);
        reader->last = c->read;
        *type = header[0] & ~EVT_RECORD_INPUT;
        *input = (header[0] & EVT_RECORD_INPUT) ? 1 : 0;
        *size = header[1];
        const void* payload = c->data + c->read + 4;
        c->read = Align4(c->read + 4 + header[1]);
        if (c->read > c->write) c->read = c->write;
        return payload;
    }
}

void EvtQueueReadPushBack(EvtQueueReader* reader, uint32_t, uint32_t, uint32_t) {
    ASSERT(!EvtLinkEmpty(&reader->chunks));
    ChunkOf(reader->chunks.next)->read = reader->last;
}

void EvtQueueReadEnd(EvtQueueReader* reader) {
    if (!EvtLinkEmpty(&reader->chunks)) {
        EvtChunk* c = ChunkOf(reader->chunks.next);
        if (c->read >= c->write) RetireChunk(reader, c);
    }
    EvtQueue* q = reader->queue;
    if (!q) {
        FreeChunkList(&reader->chunks);
        return;
    }
    OsLockEnter(&q->lock);
    SpliceFront(&reader->chunks, &q->chunks);
    EvtLinkUnlink(&reader->link);
    OsLockLeave(&q->lock);
    reader->queue = nullptr;
}
