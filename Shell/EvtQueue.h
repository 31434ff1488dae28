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
    std::atomic<uint32_t> lock;  // 0 free, 1 held, 2 held with threads waiting
    uint32_t  pad;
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
uint32_t EvtQueueAppendAppMessage(EvtQueue* queue, uint32_t code, uint32_t key, uint32_t count,
                                  const uint32_t* sizes, const void* const* pointers);
uint32_t EvtQueueAppendRecorded(EvtQueue* queue, const void* data, uint32_t* size);
uint32_t EvtQueueIsEmpty(EvtQueue* queue);
uint32_t EvtQueuePendingBytes(EvtQueue* queue);
void     EvtQueueSetMarkInput(EvtQueue* queue, uint32_t on);
// The queue's own lock, for callers that must hold off every poster for a
// moment (the queue never holds it across a call out).
void     EvtQueueLock(EvtQueue* queue);
void     EvtQueueUnlock(EvtQueue* queue);

void        EvtQueueReadBegin(EvtQueueReader* reader, EvtQueue* queue);
const void* EvtQueueReadNext(EvtQueueReader* reader, uint32_t* type, uint32_t* size,
                             uint32_t* input);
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
