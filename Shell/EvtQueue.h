// Event queues: thread-safe append-only buffers of packed event records that
// any thread may write and the owning context drains; and the handler lists
// with their dispatch.
#pragma once
#include <atomic>
#include <cstdint>

#include "Shell/Evt.h"

// Minimal intrusive doubly linked list with a sentinel head.
struct EvtLink {
    EvtLink* prev;
    EvtLink* next;
};
void EvtLinkInitHead(EvtLink* head);
bool EvtLinkEmpty(const EvtLink* head);
void EvtLinkInsertBefore(EvtLink* link, EvtLink* before);
void EvtLinkUnlink(EvtLink* link);

// Record header in a chunk: bits 0..14 type, bit 15 input mark; then the
// payload size.
constexpr uint32_t EVT_RECORD_INPUT = 0x8000;
constexpr uint32_t EVT_CHUNK_DEFAULT = 8192;
constexpr uint32_t EVT_CHUNK_ROUND = 1024;

struct EvtChunk {
    EvtLink  link;
    uint32_t read;      // offsets from data[0]
    uint32_t write;
    uint32_t capacity;
    uint32_t pad;
    uint8_t  data[];
};

constexpr uint32_t EVT_QUEUE_CLOSED = 0x1;
constexpr uint32_t EVT_QUEUE_MARK_INPUT = 0x2;

// The fields posting threads touch under the lock come first, on one cache
// line of their own.
struct alignas(64) EvtQueue {
    std::atomic<uint32_t> lock;      // 0 free, 1 held
    std::atomic<uint32_t> sleepers;  // threads asleep on `lock` or about to be, and two marks below
    uint32_t  state;
    uint32_t  tailWrite;     // write position of `tail`, stored into it when a reader takes it
    uint32_t  tailCapacity;  // and its capacity
    EvtChunk* tail;          // last of `chunks`, or null when there are none
    alignas(64) EvtLink readers;
    EvtLink   chunks;
    EvtLink   freeChunks;
};

struct EvtQueueReader {
    EvtLink   link;
    EvtQueue* queue;   // null once the queue was destroyed under the reader
    EvtLink   chunks;
    uint32_t  last;    // offset of the header of the record read last
    uint32_t  retiredCount;
    EvtLink   retired; // exhausted chunks not yet given back to the queue
};

void     EvtQueueInit(EvtQueue* queue);
void     EvtQueueDestroy(EvtQueue* queue);
uint32_t EvtQueueAppend(EvtQueue* queue, uint32_t type, uint32_t size, const void* payload,
                        uint32_t size2, const void* payload2, uint32_t input);
uint32_t EvtQueueAppendEvent(EvtQueue* queue, uint32_t type, uint32_t size, const void* payload);
uint32_t EvtQueueAppendEvent2(EvtQueue* queue, uint32_t type, uint32_t size, const void* payload,
                              uint32_t size2, const void* payload2);
uint32_t EvtQueueAppendRecorded(EvtQueue* queue, const void* data, uint32_t* size);
uint32_t EvtQueueIsEmpty(EvtQueue* queue);
uint32_t EvtQueuePendingBytes(EvtQueue* queue);
void     EvtQueueSetMarkInput(EvtQueue* queue, uint32_t on);

// The queue lock: a word that is 0 when free and 1 when held, taken with one
// compare-and-swap and released with a plain store, and a second word that
// counts the threads asleep on it or about to be (the futex they sleep on;
// its top bit tells that a wake-up was sent and not yet taken by a
// sleeper; the six bits below, EVT_QUEUE_CONTENDED, that a sleeper left it
// lately: threads that find the lock held then sleep at once, until that
// many releases have found nobody asleep). The release reads the word after its store
// and, when there are sleepers, wakes one unless a wake-up is on its way
// already. A processor
// may let that read pass the store still waiting in its buffer, so a thread
// that goes to sleep first counts itself and then has every running thread
// of the process pass a full barrier (EvtQueueLockWait): any release whose
// read could have missed its count has its store seen by then, and every
// later release sees the count. Without that barrier the release fences
// itself (g_evtQueueFencedRelease). The waits and wake-ups are out of line.
// The queue never enters the lock again while holding it, and callers that
// must hold off every poster for a moment may take it too (the queue never
// holds it across a call out).
constexpr uint32_t EVT_QUEUE_WAKE_SENT = 0x80000000u;
constexpr uint32_t EVT_QUEUE_CONTENDED = 0x3F000000u;  // releases left in contended mode
constexpr uint32_t EVT_QUEUE_CONTENDED_ONE = 0x01000000u;
constexpr uint32_t EVT_QUEUE_CONTENDED_RELEASES = 4;
extern std::atomic<bool> g_evtQueueFencedRelease;
void EvtQueueLockWait(EvtQueue* queue);
void EvtQueueWakeOne(EvtQueue* queue);
inline void EvtQueueLock(EvtQueue* queue) {
    uint32_t seen = 0;
    if (__builtin_expect(queue->lock.compare_exchange_strong(seen, 1, std::memory_order_acquire), 1)) return;
    EvtQueueLockWait(queue);
}
inline void EvtQueueUnlock(EvtQueue* queue) {
    queue->lock.store(0, std::memory_order_release);
    if (__builtin_expect(g_evtQueueFencedRelease.load(std::memory_order_relaxed), 0))
        std::atomic_thread_fence(std::memory_order_seq_cst);
    else
        std::atomic_signal_fence(std::memory_order_seq_cst);  // the read stays after the store
    if (__builtin_expect(queue->sleepers.load(std::memory_order_relaxed) != 0, 0)) EvtQueueWakeOne(queue);
}

// Copies n bytes. Records are mostly a few dozen bytes long, where a call
// into the library's memcpy costs more than the copy: up to 64 bytes move in
// overlapping 16-, 8- or 4-byte steps from both ends.
inline void EvtCopySmall(uint8_t* d, const void* source, uint32_t n) {
    auto* s = static_cast<const uint8_t*>(source);
    auto move = [d, s](uint32_t at, auto word) {
        __builtin_memcpy(&word, s + at, sizeof word);
        __builtin_memcpy(d + at, &word, sizeof word);
    };
    struct W16 {
        uint64_t a, b;
    };
    if (n > 64) {
        __builtin_memcpy(d, s, n);
    } else if (n > 32) {
        move(0, W16{});
        move(16, W16{});
        move(n - 32, W16{});
        move(n - 16, W16{});
    } else if (n > 16) {
        move(0, W16{});
        move(n - 16, W16{});
    } else if (n >= 8) {
        move(0, uint64_t{});
        move(n - 8, uint64_t{});
    } else if (n >= 4) {
        move(0, uint32_t{});
        move(n - 4, uint32_t{});
    } else {
        for (uint32_t i = 0; i < n; ++i) d[i] = s[i];
    }
}

// Application messages are the records posting threads append most, so the
// common case (an open queue whose last chunk has room) is taken inline,
// where the caller's piece count and sizes are often known: the poster holds
// the lock only for the copy. Every other case (a new chunk, a closed queue,
// a caller error to assert) is EvtQueueAppendAppMessageSlow's, which
// appends the same record.
uint32_t EvtQueueAppendAppMessageSlow(EvtQueue* queue, uint32_t code, uint32_t key, uint32_t count,
                                      const uint32_t* sizes, const void* const* pointers);
inline uint32_t EvtQueueAppendAppMessage(EvtQueue* queue, uint32_t code, uint32_t key, uint32_t count,
                                         const uint32_t* sizes, const void* const* pointers) {
    uint32_t data = 0;
    bool plain = count <= 15;
    for (uint32_t i = 0; i < count && plain; ++i) {
        plain = sizes[i] == 0 || pointers[i] != nullptr;
        data += sizes[i];
    }
    const uint32_t total = 12 + data;  // the message header and the data
    if (!plain || total > 0xFFFFu) return EvtQueueAppendAppMessageSlow(queue, code, key, count, sizes, pointers);
    const uint32_t bytes = 4 + total;
    EvtQueueLock(queue);
    const uint32_t at = queue->tailWrite;
    if ((queue->state & EVT_QUEUE_CLOSED) || !queue->tail || at + bytes > queue->tailCapacity) {
        EvtQueueUnlock(queue);
        return EvtQueueAppendAppMessageSlow(queue, code, key, count, sizes, pointers);
    }
    // The record header {type word, size} and the message header {code,
    // key, data size}, as they are stored; the input mark is read under the
    // lock, whose cache line the state shares.
    const uint32_t typeWord = EVT_APP_MSG | ((queue->state & EVT_QUEUE_MARK_INPUT) ? EVT_RECORD_INPUT : 0);
    const uint64_t lead0 = typeWord | uint64_t(total) << 16 | uint64_t(code) << 32;
    const uint64_t lead1 = key | uint64_t(data) << 32;
    uint8_t* p = queue->tail->data + at;
    __builtin_memcpy(p, &lead0, 8);
    __builtin_memcpy(p + 8, &lead1, 8);
    p += 16;
    for (uint32_t i = 0; i < count; ++i) {
        EvtCopySmall(p, pointers[i], sizes[i]);
        p += sizes[i];
    }
    queue->tailWrite = (at + bytes + 3u) & ~3u;
    EvtQueueUnlock(queue);
    return 1;
}

void        EvtQueueReadBegin(EvtQueueReader* reader, EvtQueue* queue);
// The next record, or null at the end. The common case, a record in the
// reader's first chunk, is taken inline; the rest (an exhausted chunk to
// give back, the end of the records) is EvtQueueReadNextSlow's.
const void* EvtQueueReadNextSlow(EvtQueueReader* reader, uint32_t* type, uint32_t* size,
                                 uint32_t* input);
inline const void* EvtQueueReadNext(EvtQueueReader* reader, uint32_t* type, uint32_t* size,
                                    uint32_t* input) {
    EvtLink* const l = reader->chunks.next;
    if (l != &reader->chunks) {
        EvtChunk* const c = reinterpret_cast<EvtChunk*>(l);
        const uint32_t at = c->read, end = c->write;
        if (at < end) {
            // Records start at multiples of 4 and so do the ends, so a whole
            // header lies before `end`; one whose payload passes it is the
            // slow path's to refuse.
            uint32_t header;
            __builtin_memcpy(&header, c->data + at, 4);
            const uint32_t bytes = header >> 16;
            if (at + 4 + bytes <= end) {
                reader->last = at;
                *type = header & 0xFFFFu & ~EVT_RECORD_INPUT;
                *input = (header & EVT_RECORD_INPUT) ? 1 : 0;
                *size = bytes;
                const uint32_t next = (at + 4 + bytes + 3u) & ~3u;
                c->read = next < end ? next : end;
                return c->data + at + 4;
            }
        }
    }
    return EvtQueueReadNextSlow(reader, type, size, input);
}
void        EvtQueueReadPushBack(EvtQueueReader* reader, uint32_t type, uint32_t size,
                                 uint32_t input);
void        EvtQueueReadEnd(EvtQueueReader* reader);

// Handler lists: one per type 0..39.
struct EvtHandlerNode {
    EvtLink    link;
    uint32_t   kind;      // 0 handler, 1 dispatch marker
    EvtHandler function;
    int32_t    priority;
};

struct EvtHandlerLists {
    EvtLink lists[EVT_HANDLER_LISTS];
};

void EvtHandlersInit(EvtHandlerLists* lists);
void EvtHandlersFree(EvtHandlerLists* lists);
void EvtHandlersAdd(EvtHandlerLists* lists, uint32_t type, EvtHandler function, int32_t priority);
void EvtHandlersRemove(EvtHandlerLists* lists, uint32_t type, EvtHandler function);
void EvtDispatchEvent(EvtHandlerLists* lists, uint32_t flags, uint32_t type, uint32_t size,
                      const void* payload, void* extra);
