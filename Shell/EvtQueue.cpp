// Event queue: records packed into recycled chunks. Appends take the queue
// lock for the whole record, so a record is never visible half-written; the
// owning context drains without the lock except to take and return chunks.
//
// Posting threads meet at the lock, so what they touch under it is kept to
// the queue's first cache line (the lock, the state and the write position
// of the last chunk) and the bytes of the record itself: the last chunk's
// own write position is brought up to date only when the chunk stops being
// the last one or a reader takes it.
#include "Shell/EvtQueue.h"

#include <cstring>
#include <linux/futex.h>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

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

std::atomic<bool> g_evtQueueFencedRelease{false};

namespace {

// A thread that finds the queue lock held waits for the holder to finish its
// copy (a hold is a record copy, far shorter than a futex sleep and
// wake-up), looking at the word after growing runs of pauses: each look
// pulls the word's cache line away from the holder, so rare looks let a
// holder that posts again and again keep it and its records' lines, instead
// of the two threads passing them back and forth record by record. After a
// few microseconds held throughout (the holder was most likely preempted),
// or when others sleep already or did lately (the contended mark), it
// sleeps until a release wakes it.
constexpr uint32_t kSpinBudget = 256;  // pauses in all
constexpr uint32_t kSpinStepMax = 32;  // pauses between two looks at most

// The process-wide barrier of a thread going to sleep on a queue lock, on
// every processor that runs one of the process's threads. It is registered
// when the first queue is set up, before any thread can release a lock;
// where the kernel refuses it, releases fence themselves instead.
bool s_processBarrier = false;

void RegisterProcessBarrier() {
    static const bool registered = [] {
        s_processBarrier = syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
        if (!s_processBarrier) g_evtQueueFencedRelease.store(true, std::memory_order_relaxed);
        return true;
    }();
    (void)registered;
}

void ProcessBarrier() {
    if (s_processBarrier) syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
    else std::atomic_thread_fence(std::memory_order_seq_cst);
}

inline bool TryTake(EvtQueue* q) {
    uint32_t seen = 0;
    return q->lock.compare_exchange_strong(seen, 1, std::memory_order_seq_cst);
}

}  // namespace

void EvtQueueLockWait(EvtQueue* q) {
    std::atomic<uint32_t>& sleepers = q->sleepers;
    if (sleepers.load(std::memory_order_relaxed) == 0) {
        for (uint32_t step = 1, spent = 0; spent < kSpinBudget; spent += step) {
            for (uint32_t i = 0; i < step; ++i) __builtin_ia32_pause();
            if (step < kSpinStepMax) step *= 2;
            if (q->lock.load(std::memory_order_relaxed) == 0 && TryTake(q)) return;
        }
    }
    // A thread that finds the contended mark counts itself without the
    // barrier: the word has been nonzero since a thread that passed the
    // barrier counted itself (the mark is set only by a sleeper leaving and
    // counted off only with nobody counted, and whoever counts itself on a
    // marked word extends that run), so any
    // release that read it as zero has its store seen already, and every
    // later release reads it nonzero and fences itself in EvtQueueWakeOne.
    if (!(sleepers.fetch_add(1, std::memory_order_seq_cst) & EVT_QUEUE_CONTENDED)) ProcessBarrier();
    // Every release from here on sees the count, and any earlier one has
    // made its store seen. A sleeper that finds a wake-up sent takes it
    // (whoever it was meant for, each woken thread tries the lock again) and
    // tries again; the futex wait returns at once when the word changed
    // since it was read, so a wake-up sent meanwhile is not missed.
    for (;;) {
        if (TryTake(q)) break;
        const uint32_t seen = sleepers.load(std::memory_order_relaxed);
        if (seen & EVT_QUEUE_WAKE_SENT) {
            sleepers.fetch_and(~EVT_QUEUE_WAKE_SENT, std::memory_order_seq_cst);
            continue;
        }
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&sleepers), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
    }
    // Leaving, the thread also takes any wake-up still marked, so that the
    // next release wakes one of the others, and marks the lock contended
    // for the next EVT_QUEUE_CONTENDED_RELEASES releases that find nobody
    // asleep: meanwhile threads that find it held sleep at once rather than
    // spin (where they share processors with the holder or other work, a
    // spin only takes the time the holder needs to finish, and the lock
    // would otherwise go back to spinning the moment its sleeper left).
    uint32_t seen = sleepers.load(std::memory_order_relaxed);
    while (!sleepers.compare_exchange_weak(seen, ((seen - 1) & ~(EVT_QUEUE_WAKE_SENT | EVT_QUEUE_CONTENDED)) |
                                               EVT_QUEUE_CONTENDED_RELEASES * EVT_QUEUE_CONTENDED_ONE,
                                           std::memory_order_release, std::memory_order_relaxed)) {
    }
}

// A release that saw sleepers or the contended mark: with a full fence
// after its store it looks again, and sends one wake-up unless one is on
// its way; with nobody asleep it counts one off the contended mark. A sleeper that takes a
// wake-up marked before this look then finds the lock released.
void EvtQueueWakeOne(EvtQueue* q) {
    constexpr uint32_t kCount = ~(EVT_QUEUE_WAKE_SENT | EVT_QUEUE_CONTENDED);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    uint32_t seen = q->sleepers.load(std::memory_order_relaxed);
    for (;;) {
        if (seen & kCount) {
            if (seen & EVT_QUEUE_WAKE_SENT) return;
            if (q->sleepers.compare_exchange_weak(seen, seen | EVT_QUEUE_WAKE_SENT, std::memory_order_seq_cst)) {
                syscall(SYS_futex, reinterpret_cast<uint32_t*>(&q->sleepers), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
                        0);
                return;
            }
        } else {
            if (!(seen & EVT_QUEUE_CONTENDED)) return;
            if (q->sleepers.compare_exchange_weak(seen, seen - EVT_QUEUE_CONTENDED_ONE, std::memory_order_seq_cst))
                return;
        }
    }
}

namespace {

inline void QueueLock(EvtQueue* q) { EvtQueueLock(q); }
inline void QueueUnlock(EvtQueue* q) { EvtQueueUnlock(q); }

static_assert(std::atomic<uint32_t>::is_always_lock_free && sizeof(std::atomic<uint32_t>) == 4);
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

// Under the lock: stores the write position kept in the queue into the last
// chunk, which readers and other chunk walks read.
inline void PublishTail(EvtQueue* q) {
    if (q->tail) q->tail->write = q->tailWrite;
}

// Under the lock: a chunk with room for `need` more bytes at the end of the
// queued chunks, taken from the free list or the spare one the caller
// allocated; null when neither fits (the caller allocates one outside the
// lock and tries again).
EvtChunk* NextChunkForAppend(EvtQueue* q, uint32_t need, EvtChunk** spare);
inline EvtChunk* ChunkForAppend(EvtQueue* q, uint32_t need, EvtChunk** spare) {
    if (q->tail && q->tailWrite + need <= q->tailCapacity) return q->tail;
    return NextChunkForAppend(q, need, spare);
}

__attribute__((noinline)) EvtChunk* NextChunkForAppend(EvtQueue* q, uint32_t need, EvtChunk** spare) {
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
    PublishTail(q);
    c->read = c->write = 0;
    EvtLinkInsertBefore(&c->link, &q->chunks);
    q->tail = c;
    q->tailWrite = 0;
    q->tailCapacity = c->capacity;
    return c;
}

// Appends one record of `total` payload bytes: its lead (the 4-byte record
// header, or that and an application message's 12-byte header: leadSize 4
// or 16, given as two words that are stored as they are, low bytes first),
// then `count` pieces. Chunks are allocated and freed outside the lock, so
// posting threads hold it only to copy. With `markFromQueue` the record
// takes the queue's input mark, read under the lock: the state shares the
// lock's cache line, which a read before the lock would pull over from the
// poster holding it once more.
__attribute__((always_inline)) inline uint32_t AppendRecord(EvtQueue* q, uint32_t typeWord, uint64_t lead0,
                                                            uint64_t lead1, uint32_t leadSize, uint32_t count,
                                                            const uint32_t* sizes, const void* const* pieces,
                                                            uint32_t total, bool markFromQueue) {
    const uint32_t bytes = 4 + total;
    EvtChunk* spare = nullptr;
    QueueLock(q);
    EvtChunk* c;
    for (;;) {
        if (q->state & EVT_QUEUE_CLOSED) {
            QueueUnlock(q);
            if (spare) MemFree(spare);
            return 0;
        }
        c = ChunkForAppend(q, bytes, &spare);
        if (c) break;
        QueueUnlock(q);
        spare = NewChunk(bytes);
        QueueLock(q);
    }
    if (markFromQueue && (q->state & EVT_QUEUE_MARK_INPUT)) {
        typeWord |= EVT_RECORD_INPUT;
        lead0 |= EVT_RECORD_INPUT;
    }
    if ((typeWord & ~EVT_RECORD_INPUT) == EVT_QUIT) q->state |= EVT_QUEUE_CLOSED;
    uint8_t* p = c->data + q->tailWrite;
    if (leadSize == 16) {
        memcpy(p, &lead0, 8);
        memcpy(p + 8, &lead1, 8);
    } else {
        const uint32_t header = uint32_t(lead0);
        memcpy(p, &header, 4);
    }
    p += leadSize;
    for (uint32_t i = 0; i < count; ++i) {
        EvtCopySmall(p, pieces[i], sizes[i]);
        p += sizes[i];
    }
    q->tailWrite = Align4(q->tailWrite + bytes);
    if (spare) EvtLinkInsertBefore(&spare->link, &q->freeChunks);  // another thread made room
    QueueUnlock(q);
    return 1;
}

// The sum of the pieces' sizes, each checked to have data.
inline uint32_t PiecesSize(uint32_t count, const uint32_t* sizes, const void* const* pieces) {
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT(sizes[i] == 0 || pieces[i] != nullptr);
        total += sizes[i];
    }
    return total;
}

uint32_t TypeWord(uint32_t type, uint32_t input) {
    ASSERT(type < 0x8000);
    return type | (input ? EVT_RECORD_INPUT : 0);
}

}  // namespace

void EvtQueueInit(EvtQueue* queue) {
    RegisterProcessBarrier();
    queue->state = 0;
    EvtLinkInitHead(&queue->readers);
    EvtLinkInitHead(&queue->chunks);
    EvtLinkInitHead(&queue->freeChunks);
    queue->lock.store(0, std::memory_order_relaxed);
    queue->sleepers.store(0, std::memory_order_relaxed);
    queue->tail = nullptr;
    queue->tailWrite = 0;
    queue->tailCapacity = 0;
}

void EvtQueueDestroy(EvtQueue* queue) {
    QueueLock(queue);
    FreeChunkList(&queue->freeChunks);
    FreeChunkList(&queue->chunks);
    while (!EvtLinkEmpty(&queue->readers)) {
        EvtQueueReader* r = reinterpret_cast<EvtQueueReader*>(queue->readers.next);
        EvtLinkUnlink(&r->link);
        r->queue = nullptr;
    }
    QueueUnlock(queue);
}

namespace {
inline uint32_t AppendPieces(EvtQueue* queue, uint32_t type, uint32_t size, const void* payload, uint32_t size2,
                             const void* payload2, uint32_t input, bool markFromQueue) {
    const uint32_t sizes[2] = {size, size2};
    const void* pieces[2] = {payload, payload2};
    const uint32_t total = PiecesSize(2, sizes, pieces);
    ASSERT(total <= 0xFFFFu);
    const uint32_t typeWord = TypeWord(type, input);
    return AppendRecord(queue, typeWord, typeWord | total << 16, 0, 4, 2, sizes, pieces, total, markFromQueue);
}
}  // namespace

uint32_t EvtQueueAppend(EvtQueue* queue, uint32_t type, uint32_t size, const void* payload,
                        uint32_t size2, const void* payload2, uint32_t input) {
    return AppendPieces(queue, type, size, payload, size2, payload2, input, false);
}

uint32_t EvtQueueAppendEvent(EvtQueue* queue, uint32_t type, uint32_t size, const void* payload) {
    return AppendPieces(queue, type, size, payload, 0, nullptr, 0, true);
}

uint32_t EvtQueueAppendEvent2(EvtQueue* queue, uint32_t type, uint32_t size, const void* payload,
                              uint32_t size2, const void* payload2) {
    return AppendPieces(queue, type, size, payload, size2, payload2, 0, true);
}

uint32_t EvtQueueAppendAppMessageSlow(EvtQueue* queue, uint32_t code, uint32_t key, uint32_t count,
                                      const uint32_t* sizes, const void* const* pointers) {
    enum { kMaxPieces = 15 };
    ASSERT(count <= kMaxPieces);
    const uint32_t data = PiecesSize(count, sizes, pointers);
    const uint32_t total = sizeof(EvtAppMsgHeader) + data;
    ASSERT(total <= 0xFFFFu);
    const uint32_t typeWord = TypeWord(EVT_APP_MSG, 0);
    // The record header {type word, size} and the message header {code,
    // key, data size}, as they are stored, put together in registers.
    static_assert(sizeof(EvtAppMsgHeader) == 12);
    const uint64_t lead0 = typeWord | uint64_t(total) << 16 | uint64_t(code) << 32;
    const uint64_t lead1 = key | uint64_t(data) << 32;
    return AppendRecord(queue, typeWord, lead0, lead1, 16, count, sizes, pointers, total, true);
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
    QueueLock(queue);
    uint32_t empty = EvtLinkEmpty(&queue->chunks);
    QueueUnlock(queue);
    return empty;
}

uint32_t EvtQueuePendingBytes(EvtQueue* queue) {
    uint32_t n = 0;
    QueueLock(queue);
    PublishTail(queue);
    for (EvtLink* l = queue->chunks.next; l != &queue->chunks; l = l->next)
        n += ChunkOf(l)->write - ChunkOf(l)->read;
    QueueUnlock(queue);
    return n;
}

void EvtQueueSetMarkInput(EvtQueue* queue, uint32_t on) {
    QueueLock(queue);
    if (on) queue->state |= EVT_QUEUE_MARK_INPUT;
    else queue->state &= ~EVT_QUEUE_MARK_INPUT;
    QueueUnlock(queue);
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
    EvtLinkInitHead(&reader->retired);
    reader->retiredCount = 0;
    // Memory goes back whenever a drain starts with records pending; the free
    // chunks are freed after the lock is released.
    EvtLink spareChunks;
    EvtLinkInitHead(&spareChunks);
    QueueLock(queue);
    if (!EvtLinkEmpty(&queue->chunks)) SpliceFront(&queue->freeChunks, &spareChunks);
    EvtLinkInsertBefore(&reader->link, &queue->readers);
    PublishTail(queue);
    queue->tail = nullptr;
    SpliceFront(&queue->chunks, &reader->chunks);
    QueueUnlock(queue);
    FreeChunkList(&spareChunks);
}

// Exhausted chunks go back to the queue's free list a few at a time, so that
// a long drain does not take the lock from busy posting threads once per
// chunk; the ones still held go back when the drain ends.
constexpr uint32_t kRetireBatch = 8;

// Gives the reader's exhausted chunks back to the queue's free list (the lock
// held), or frees them when the queue is gone.
static void GiveBackLocked(EvtQueueReader* reader, EvtQueue* q) {
    while (!EvtLinkEmpty(&reader->retired)) {
        EvtLink* l = reader->retired.next;
        EvtLinkUnlink(l);
        EvtLinkInsertBefore(l, &q->freeChunks);
    }
    reader->retiredCount = 0;
}

static void RetireChunk(EvtQueueReader* reader, EvtChunk* c) {
    EvtLinkUnlink(&c->link);
    EvtQueue* q = reader->queue;
    if (!q) {
        MemFree(c);
        return;
    }
    EvtLinkInsertBefore(&c->link, &reader->retired);
    if (++reader->retiredCount < kRetireBatch) return;
    QueueLock(q);
    GiveBackLocked(reader, q);
    QueueUnlock(q);
}

const void* EvtQueueReadNextSlow(EvtQueueReader* reader, uint32_t* type, uint32_t* size,
                                 uint32_t* input) {
    EvtLink* const head = &reader->chunks;
    for (;;) {
        EvtLink* const l = head->next;
        if (l == head) return nullptr;
        EvtChunk* const c = ChunkOf(l);
        const uint32_t at = c->read, end = c->write;
        if (at >= end) {
            RetireChunk(reader, c);
            continue;
        }
        // Records start at multiples of 4 and so do the ends, so a whole
        // header lies before `end`.
        uint32_t header;
        memcpy(&header, c->data + at, 4);
        const uint32_t bytes = header >> 16;
        ASSERT(at + 4 + bytes <= end);
        reader->last = at;
        *type = header & 0xFFFFu & ~EVT_RECORD_INPUT;
        *input = (header & EVT_RECORD_INPUT) ? 1 : 0;
        *size = bytes;
        const uint32_t next = Align4(at + 4 + bytes);
        c->read = next < end ? next : end;
        return c->data + at + 4;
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
        FreeChunkList(&reader->retired);
        return;
    }
    QueueLock(q);
    GiveBackLocked(reader, q);
    SpliceFront(&reader->chunks, &q->chunks);
    if (!q->tail && !EvtLinkEmpty(&q->chunks)) {
        // Nothing was appended during the drain: the last unread chunk is the
        // last one again and takes the next records.
        q->tail = ChunkOf(q->chunks.prev);
        q->tailWrite = q->tail->write;
        q->tailCapacity = q->tail->capacity;
    }
    EvtLinkUnlink(&reader->link);
    QueueUnlock(q);
    reader->queue = nullptr;
}
