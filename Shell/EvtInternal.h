// The event context record and the operations the event modules share.
#pragma once
#include <cstdint>

#include "Base/Os/OsLock.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/PriQ.h"
#include "Shell/EvtQueue.h"
#include "Shell/EvtRec.h"

struct PropBlock;

struct EvtTimer {
    EvtTimerProc           callback;
    uint32_t               user;
    uint32_t               start;  // game time when started
    PriQNode<PriQTick>     node;   // due game time
};

// Who may touch what:
// - `fixed` (EVT_CTX_OS, EVT_CTX_PLAYBACK, EVT_CTX_QUIT_ON_END) is written once
//   while the context is created, before it is scheduled, and only read after
//   that, by any thread.
// - `state` (EVT_CTX_SYNCED, EVT_CTX_QUIT_SEEN, EVT_CTX_REPLAYED, EVT_CTX_INPUT)
//   and the fields up to `reader`, `recorder` and `recordPath` belong to the
//   worker running the context: the scheduler hands a context to one worker at
//   a time (it is out of the heap while it runs), and its lock orders the
//   hand-overs.
// - `sched` and `boundWorker` are guarded by the scheduler's lock.
// - `postedFlags` and `awaitedFlag` are guarded by `flagLock`.
// - `live` and `replay` have their own locks; any thread may append.
// - `frameStart` belongs to the worker the OS context is bound to.
struct EvtContext {
    uint32_t        fixed;
    uint32_t        state;
    PropBlock*      slotTable;
    EvtHandlerLists handlers;
    EvtQueue        live;
    EvtQueue        replay;
    PriQ<PriQTick>  timers;
    PriQNode<PriQTickSeq> sched;  // due tick and sequence number
    uint8_t         timeBase[8];
    uint32_t        maxStep;
    uint32_t        lastRun;
    uint32_t        created;
    uint32_t        gameTime;
    uint32_t        gameTimeAtSync;
    uint64_t        frameStart;
    uint32_t        mapId;
    EvtFileReader*  reader;
    OsLock          flagLock;
    Array<uint32_t> postedFlags{64};
    uint32_t        awaitedFlag;
    uint32_t        boundWorker;
    EvtRecWriter    recorder;
    char16_t        recordPath[EVT_PATH_UNITS];
};


// Creating a context (flags EVT_CTX_*; any argument may be absent) and
// handing it to the scheduler (0 when the program is quitting already). The
// main and playback contexts are made this way; a context without
// EVT_CTX_OS runs on whichever worker holds the tick token.
struct EvtCreateArgs {
    uint32_t        mapId;
    EvtHandler      init;
    uint32_t        initSize;
    const void*     initData;
    EvtFileReader*  reader;
    const char16_t* recordPath;
};
EvtContext* EvtCreateContext(uint32_t flags, const EvtCreateArgs& args);
uint32_t    EvtScheduleContext(EvtContext* context);

// Growable bit arrays of 32-bit words (64-word growth steps): setting a bit
// grows the array, clearing one shrinks it while its last word is 0.
void     EvtBitsSet(Array<uint32_t>* bits, uint32_t n);
void     EvtBitsClear(Array<uint32_t>* bits, uint32_t n);
uint32_t EvtBitsTest(const Array<uint32_t>* bits, uint32_t n);

// The one path by which an event reaches a context's handlers.
void EvtDeliver(EvtContext* context, uint32_t type, uint32_t size, const void* payload,
                uint32_t replayed, uint32_t input);
// The current context; asserts that there is one.
EvtContext* EvtCurrentContext();

// Game timers (EvtTimer).
void     EvtTimerHeapInit(PriQ<PriQTick>* heap);
void     EvtTimerRun(PriQ<PriQTick>* heap, uint32_t gameTime);
uint32_t EvtTimerEarliest(PriQ<PriQTick>* heap, uint32_t* due);
void     EvtTimerFreeAll(PriQ<PriQTick>* heap);

// OS input (EvtOs).
void EvtOsPump(EvtQueue* live);
void EvtOsTrackInput(uint32_t type, uint32_t size, const void* payload);
// Clears both input states (tests; a fresh process starts cleared).
void EvtOsResetInput();
