// Event contexts and the scheduler. The scheduler is a tick procedure of the
// worker pool: the worker holding the tick token calls it every round, it
// runs the contexts that are due and answers how long that worker may wait.
// The OS context is bound to the first worker that finds it due, so
// everything tied to the game window stays on one thread, and it is paced to
// the frame rate on the performance counter. Between frames that worker
// waits inside the scheduler; anything that makes a context due sooner (a
// post, a wake, a new context) ends that wait, and records posted to the live
// OS context are handled at once in a run without the frame's clock step.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Base/Exe/EdError.h"
#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeTime.h"
#include "Base/Exe/ExeTimer.h"
#include "Base/Os/OsExcept.h"
#include "Base/Os/OsInput.h"
#include "Base/Os/OsLock.h"
#include "Base/Os/OsTime.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Shell/EvtInternal.h"
#include "Engine/Ime/ImeInput.h"
#include "Engine/Ime/ImePlatform.h"

namespace {

// Told when a replay begins to wait for a recorded flag (EvtSetFlagWaitObserver).
std::atomic<EvtFlagWaitObserver> s_flagWaitObserver{nullptr};

enum : uint32_t { kSlotEvents = 3 };

// Every field is guarded by `lock`, except `sequence`, which is atomic.
struct Scheduler {
    OsLock lock = OS_LOCK_STATIC_INIT;
    PriQ<PriQTickSeq> heap;
    std::atomic<uint32_t> sequence{0};
    uint32_t contexts = 0;
    uint32_t quit = 0;
    uint32_t frameRate = 0;
    uint64_t framePeriodUs = 0;
    uint64_t displayPeriodUs = 1000000ull / 60;
    bool     still = false;  // the OS context's last frame drew nothing
    void (*endHook)() = nullptr;
};
Scheduler g_sched;

uint32_t NextSequence() { return g_sched.sequence.fetch_add(1) + 1; }

// The wait of the worker that owns the OS context between frames: a timed
// wait to the next frame's start that ends early when `woken` is set. A wake
// that comes while the worker is still looking at the heap leaves it set, so
// the next wait returns at once and the worker looks again.
struct SchedulerWait {
    std::mutex              lock;
    std::condition_variable cond;
    bool                    woken = false;
};
SchedulerWait& TheWait() {
    static auto* wait = new SchedulerWait;  // lives to the very end of the process
    return *wait;
}

void WakeSchedulerWait() {
    SchedulerWait& w = TheWait();
    {
        std::lock_guard<std::mutex> g(w.lock);
        w.woken = true;
    }
    w.cond.notify_one();
}

void SchedulerWaitFor(int64_t us) {
    SchedulerWait& w = TheWait();
    std::unique_lock<std::mutex> g(w.lock);
    w.cond.wait_for(g, std::chrono::microseconds(us), [&w] { return w.woken; });
    w.woken = false;
}

// A live OS context handles what is posted to it between frames; a playback
// context takes its live records only with the replayed frames.
inline bool RunsBetweenFrames(const EvtContext* c) {
    return (c->fixed & (EVT_CTX_OS | EVT_CTX_PLAYBACK)) == EVT_CTX_OS;
}

inline int32_t Diff(uint32_t a, uint32_t b) { return (int32_t)(a - b); }
inline uint32_t Due(const EvtContext* c) { return (uint32_t)c->sched.prio.due; }
inline void SetDue(EvtContext* c, uint32_t due) { c->sched.prio.due = (int32_t)due; }

// Microseconds of a frame period still to go for a context; negative or
// zero once the period is over. Without a frame rate (period 0): 0.
int64_t FrameRemainingUs(const EvtContext* c, uint64_t periodUs) {
    if (!periodUs) return 0;
    uint32_t elapsed = OsPerfCounterToUs(OsTimeGetPerfCounter() - c->frameStart);
    return (int64_t)periodUs - (int64_t)elapsed;
}
// The OS context's frame period: the frame rate's, and after a frame that
// drew nothing at least the display's (a frame that shows nothing new needs
// no faster pace than the display shows). Called with the scheduler lock held.
uint64_t OsPeriodUs() {
    if (!g_sched.still) return g_sched.framePeriodUs;
    return std::max(g_sched.framePeriodUs, g_sched.displayPeriodUs);
}
// The same with the current frame period. Called with the scheduler lock held.
int64_t FrameRemainingUs(const EvtContext* c) { return FrameRemainingUs(c, OsPeriodUs()); }

// Under the scheduler lock: (re)inserts a context into the heap.
void HeapPut(EvtContext* c) {
    PriQRemove(&g_sched.heap, c);
    PriQAdd(&g_sched.heap, c);
}

void MakeAllDue(uint32_t tick) {
    uint32_t n = PriQCount(&g_sched.heap);
    EvtContext* all[64];
    EvtContext** list = n <= 64 ? all : new EvtContext*[n];
    for (uint32_t i = 0; i < n; ++i) list[i] = static_cast<EvtContext*>(PriQAt(&g_sched.heap, i));
    for (uint32_t i = 0; i < n; ++i) {
        SetDue(list[i], tick);
        HeapPut(list[i]);
    }
    if (list != all) delete[] list;
}

void FreeContext(EvtContext* c) {
    if (c->reader) c->reader->ops->destroy(c->reader);
    c->reader = nullptr;
    EvtRecClose(&c->recorder);
    OsLockDelete(&c->flagLock);
    EvtTimerFreeAll(&c->timers);
    EvtQueueDestroy(&c->live);
    EvtQueueDestroy(&c->replay);
    EvtHandlersFree(&c->handlers);
    delete c;
}

EvtContext* SlotContext(PropBlock* block) {
    return block && block != PROP_BLOCK_BARRED ? static_cast<EvtContext*>(block->slots[kSlotEvents])
                                               : nullptr;
}

}  // namespace

EvtContext* EvtCreateContext(uint32_t flags, const EvtCreateArgs& args) {
    PropBlock* table = PropCreate((flags & EVT_CTX_OS) ? (uint32_t)PROP_FLAG_INTERACTIVE : 0u);
    ASSERT(table);
    PropBlock* previous = ExeGetContext();
    ExeSetContext(table);
    EvtContext* c = SlotContext(table);
    ASSERT(c);
    c->maxStep = EVT_MAX_STEP_MS;
    c->fixed = flags;
    c->slotTable = table;
    c->lastRun = c->created = TimeGetRealMs();
    c->mapId = args.mapId;
    EvtQueueSetMarkInput(&c->live, (flags & EVT_CTX_PLAYBACK) ? 0 : 1);
    c->sched.prio.seq = NextSequence();
    SetDue(c, c->lastRun);
    if (args.recordPath) {
        StrCopy(c->recordPath, args.recordPath, EVT_PATH_UNITS);
        c->recorder.limit = EVT_RECORD_LIMIT;
    }
    if (args.reader) {
        c->reader = args.reader;
        c->reader->ops->start(c->reader, c);
    }
    if (args.init) EvtHandlersAdd(&c->handlers, EVT_TIME_SYNC, args.init, 0);
    if (!(flags & EVT_CTX_PLAYBACK)) {
        EvtTimeSync sync = {ExeTimeGetFileTime(), c->lastRun, args.initSize};
        EvtQueueAppendEvent2(&c->live, EVT_TIME_SYNC, sizeof sync, &sync, args.initSize,
                             args.initData);
    }
    if (flags & EVT_CTX_OS) {
        // The input method: the front end over the platform's input-method
        // service (the stand-in the window layer's text events drive).
        ImeUseStandIn();
        ImeInstall();
        OsInputCatchQuitSignals();
    }
    ExeSetContext(previous);
    return c;
}

uint32_t EvtScheduleContext(EvtContext* c) {
    {
        OsLockHold hold(&g_sched.lock);
        if (g_sched.quit) return 0;
        PriQAdd(&g_sched.heap, c);
    }
    // The worker holding the tick token may sleep for a long time asked
    // before this context existed; it must look at the heap again.
    ExeTickWake();
    WakeSchedulerWait();
    return 1;
}

namespace {

void EvtEndContext(EvtContext* c) {
    if ((c->fixed & EVT_CTX_OS) && c->recordPath[0] && !EvtRecSave(&c->recorder, c->recordPath)) {
        char narrow[EVT_PATH_UNITS * 3];
        StrToUtf8(narrow, sizeof narrow, c->recordPath);
        ExeReportFailure("The record file '%s' could not be written", narrow);
    }
    PropBlock* table = c->slotTable;
    PropDestroy(table);
}

void DrainLive(EvtContext* c, uint32_t replayed) {
    EvtQueueReader r;
    EvtQueueReadBegin(&r, &c->live);
    uint32_t type, size, input;
    while (const void* p = EvtQueueReadNext(&r, &type, &size, &input))
        EvtDeliver(c, type, size, p, replayed, input);
    EvtQueueReadEnd(&r);
}

uint32_t FlagPosted(EvtContext* c, uint32_t id) {
    OsLockHold hold(&c->flagLock);
    return EvtBitsTest(&c->postedFlags, id);
}

// 1 when the record was handled, 0 when the replay must wait for it.
uint32_t ReplayOne(EvtContext* c, uint32_t type, uint32_t size, const void* payload,
                   uint32_t input) {
    switch (type) {
        case EVT_FRAME:
            DrainLive(c, 0);
            if (c->state & EVT_CTX_QUIT_SEEN) return 0;
            break;
        case EVT_QUIT:
        case EVT_APP_INIT:
        case EVT_INPUT_END:
            return 1;
        case EVT_WAIT_FLAG: {
            uint32_t id;
            memcpy(&id, payload, 4);
            bool began;
            {
                OsLockHold hold(&c->flagLock);
                began = c->awaitedFlag != id;
                c->awaitedFlag = id;
            }
            if (!FlagPosted(c, id)) {
                if (began) {
                    if (EvtFlagWaitObserver observer = s_flagWaitObserver.load()) observer(c, id);
                }
                return 0;
            }
            OsLockHold hold(&c->flagLock);
            c->awaitedFlag = 0;
            break;
        }
        default: break;
    }
    EvtDeliver(c, type, size, payload, 1, input);
    return 1;
}

void DrainReplay(EvtContext* c) {
    EvtQueueReader r;
    EvtQueueReadBegin(&r, &c->replay);
    uint32_t type, size, input;
    while (const void* p = EvtQueueReadNext(&r, &type, &size, &input)) {
        if (!ReplayOne(c, type, size, p, input)) {
            EvtQueueReadPushBack(&r, type, size, input);
            break;
        }
        if (type == EVT_FRAME) break;
    }
    EvtQueueReadEnd(&r);
}

// One run of a context. A run between frames (`frame` false, the live OS
// context only) pumps the window input and handles the live queue without
// the frame's events: the clock does not step, so the next frame's time
// advance covers the whole period as if nothing had been posted.
uint32_t EvtRunContext(EvtContext* c, uint32_t now, bool frame) {
    uint32_t a = 0;
    if (frame) {
        int32_t advance = Diff(now, c->lastRun);
        if (advance < 0) advance = 0;
        if (advance > (int32_t)EVT_MAX_STEP_MS) advance = EVT_MAX_STEP_MS;
        a = (uint32_t)advance;
        c->lastRun = now;
    }
    ExeSetContext(c->slotTable);
    if (c->fixed & EVT_CTX_OS) EvtOsPump(&c->live);
    const uint32_t input = (c->fixed & EVT_CTX_PLAYBACK) ? 0 : 1;
    uint32_t quit;
    {
        OsLockHold hold(&g_sched.lock);
        quit = g_sched.quit;
    }
    if (quit) {
        EvtDeliver(c, EVT_QUIT, 0, nullptr, 0, input);
    } else if (c->reader || !EvtQueueIsEmpty(&c->replay)) {
        DrainReplay(c);
        if (c->reader && !c->reader->ops->feed(c->reader, EvtQueuePendingBytes(&c->replay))) {
            c->reader->ops->destroy(c->reader);
            c->reader = nullptr;
        }
    } else if (c->fixed & EVT_CTX_PLAYBACK) {
        EvtDeliver(c, EVT_QUIT, 0, nullptr, 0, input);
    } else if ((c->state & EVT_CTX_SYNCED) && frame) {
        EvtDeliver(c, EVT_TIME, 4, &a, 0, input);
        DrainLive(c, 0);
        if (!(c->state & EVT_CTX_QUIT_SEEN)) {
            EvtDeliver(c, EVT_FRAME, 4, &a, 0, input);
            uint8_t base[8];
            memcpy(base, c->timeBase, 8);
            EvtDeliver(c, EVT_TIME_BASE, 8, base, 0, input);
        }
    } else {
        DrainLive(c, 0);
    }
    if (c->state & EVT_CTX_QUIT_SEEN) {
        EvtEndContext(c);
        return 0;
    }
    return 1;
}

// The OS context's due tick counted from `base`: the start of its next
// frame, or `base` itself when records wait in its live queue that it
// handles between frames. Called with the scheduler lock held.
uint32_t OsNextDue(EvtContext* c, uint32_t base) {
    int64_t remaining = FrameRemainingUs(c);
    if (remaining <= 0) return base;
    if (RunsBetweenFrames(c) && !EvtQueueIsEmpty(&c->live)) return base;
    return base + (uint32_t)(remaining / 1000);
}

// The due tick after a run. Called with the scheduler lock held.
uint32_t EvtNextDue(EvtContext* c) {
    if (c->fixed & EVT_CTX_OS) return OsNextDue(c, c->lastRun);
    if (g_sched.quit) return c->lastRun;
    {
        OsLockHold hold(&c->flagLock);
        if (c->awaitedFlag && !EvtBitsTest(&c->postedFlags, c->awaitedFlag))
            return c->lastRun + EVT_MAX_STEP_MS;
    }
    if (!EvtQueueIsEmpty(&c->replay)) return c->lastRun;
    if (c->reader) return c->lastRun + EVT_MAX_STEP_MS;
    if (!EvtQueueIsEmpty(&c->live)) return c->lastRun;
    uint32_t due;
    if (EvtTimerEarliest(&c->timers, &due)) {
        int32_t wait = Diff(due, c->gameTime);
        if (wait < (int32_t)c->maxStep) return c->lastRun + (wait > 0 ? (uint32_t)wait : 0);
    }
    return c->lastRun + c->maxStep;
}

// Crash filter around a context's run: single embedded breakpoints are
// stepped over; anything else is reported with the OS context's state.
int32_t ContextRunFilter(EdExceptionPointers* pointers) {
    if (OsBreakpointFilter(pointers) == ED_EXCEPTION_CONTINUE_EXECUTION)
        return ED_EXCEPTION_CONTINUE_EXECUTION;
    EvtContext* c = SlotContext(ExeGetContext());
    if (c && (c->fixed & EVT_CTX_OS)) {
        uint32_t ms = c->lastRun - c->created;
        char text[64];
        snprintf(text, sizeof text, "MapId: %u\r\nFlags: 0x%x\r\nElapsedTime: %02u:%02u:%02u\r\n",
                 c->mapId, c->fixed | c->state, ms / 3600000, (ms % 3600000) / 60000, (ms % 60000) / 1000);
        EdLogBlock("Game Context", text);
    }
    return EdExceptionFilter(pointers);
}

const int kSlotRegistered = [] {
    PropRegisterCreate(kSlotEvents, EvtContextConstruct);
    PropRegisterDestroy(kSlotEvents, EvtContextDestruct);
    return 1;
}();

}  // namespace

void* EvtContextConstruct() {
    bool first;
    {
        OsLockHold hold(&g_sched.lock);
        first = g_sched.contexts++ == 0;
    }
    if (first) {
        TimeUseContextClock();
        ExeTickProcAdd(EvtSchedulerTick);
    }
    auto* c = new EvtContext();
    {
        OsLockHold hold(&g_sched.lock);
        if (g_sched.heap.offset == PRIQ_OFFSET_UNSET) {
            PriQSetNodeOffset(&g_sched.heap, (uint32_t)(reinterpret_cast<uintptr_t>(&c->sched) -
                                                        reinterpret_cast<uintptr_t>(c)));
            g_sched.heap.items.step = 64;  // the heap grows in chunks of 64
        }
    }
    c->fixed = 0;
    c->state = 0;
    c->slotTable = nullptr;
    EvtHandlersInit(&c->handlers);
    EvtQueueInit(&c->live);
    EvtQueueInit(&c->replay);
    EvtTimerHeapInit(&c->timers);
    memset(c->timeBase, 0, sizeof c->timeBase);
    c->maxStep = EVT_MAX_STEP_MS;
    c->lastRun = c->created = c->gameTime = c->gameTimeAtSync = 0;
    c->frameStart = OsTimeGetPerfCounter();
    c->mapId = 0;
    c->reader = nullptr;
    OsLockInit(&c->flagLock);
    c->awaitedFlag = 0;
    c->boundWorker = 0;
    EvtRecInit(&c->recorder);
    c->recordPath[0] = 0;
    return c;
}

void EvtContextDestruct(void* value) {
    auto* c = static_cast<EvtContext*>(value);
    if (c->fixed & EVT_CTX_OS) {
        void (*hook)() = nullptr;
        {
            OsLockHold hold(&g_sched.lock);
            hook = g_sched.endHook;
            g_sched.endHook = nullptr;
        }
        if (hook) hook();
        OsLockHold hold(&g_sched.lock);
        if (!g_sched.quit) {
            g_sched.quit = 1;
            MakeAllDue(c->lastRun);
        }
    }
    {
        OsLockHold hold(&g_sched.lock);
        PriQRemove(&g_sched.heap, c);
    }
    FreeContext(c);
    bool last;
    {
        OsLockHold hold(&g_sched.lock);
        ASSERT(g_sched.contexts > 0);
        last = --g_sched.contexts == 0;
    }
    if (last) {
        ExeTickProcRemove(EvtSchedulerTick);
        TimeUseRealClock();
        ExeRequestExit();
    }
}

EvtContext* EvtCreateMainContext(EvtHandler init, uint32_t initSize, const void* initData,
                                 const char16_t* recordPath) {
    ASSERT(ExeGetContext() == nullptr);
    ASSERT(init);
    EvtCreateArgs args = {0, init, initSize, initData, nullptr,
                       recordPath && recordPath[0] ? recordPath : nullptr};
    EvtContext* c = EvtCreateContext(EVT_CTX_OS, args);
    if (!EvtScheduleContext(c)) {  // quitting already
        EvtEndContext(c);
        return nullptr;
    }
    return c;
}

EvtContext* EvtStartPlayback(EvtHandler init, const char16_t* path) {
    ASSERT(ExeGetContext() == nullptr);
    ASSERT(init && path);
    EvtCreateArgs args = {0, init, 0, nullptr, EvtFileReaderCreate(path), nullptr};
    EvtContext* c = EvtCreateContext(EVT_CTX_OS | EVT_CTX_PLAYBACK | EVT_CTX_QUIT_ON_END, args);
    if (!EvtScheduleContext(c)) {
        EvtEndContext(c);
        return nullptr;
    }
    return c;
}

void EvtRequestQuit() {
    EvtContext* current = SlotContext(ExeGetContext());
    if (current && (current->fixed & EVT_CTX_PLAYBACK)) return;
    {
        OsLockHold hold(&g_sched.lock);
        g_sched.quit = 1;
        if (g_sched.contexts) MakeAllDue(TimeGetRealMs());
        else ExeRequestExit();
    }
    // The OS context's worker may be waiting for its next frame.
    WakeSchedulerWait();
}

EvtContext* EvtCurrentContext() {
    EvtContext* c = SlotContext(ExeGetContext());
    ASSERT(c);
    return c;
}

void EvtQuitContext() {
    EvtContext* c = EvtCurrentContext();
    EvtQueueAppendEvent(&c->live, EVT_QUIT, 0, nullptr);
    EvtWakeNow(c);
}

void EvtSetOsContextEndHook(void (*hook)()) {
    OsLockHold hold(&g_sched.lock);
    g_sched.endHook = hook;
}

EvtContext* EvtGetContext() {
    PropBlock* block = ExeGetContext();
    ASSERT(block);
    return SlotContext(block);
}

uint32_t EvtIsPlayback() { return (EvtCurrentContext()->fixed & EVT_CTX_PLAYBACK) ? 1 : 0; }
void EvtSetMapId(uint32_t id) { EvtCurrentContext()->mapId = id; }

void EvtSetFrameRate(uint32_t fps) {
    EvtCurrentContext();
    OsLockHold hold(&g_sched.lock);
    g_sched.frameRate = fps;
    g_sched.framePeriodUs = fps ? 1000000ull / fps : 0;
}

void EvtSetDisplayRate(uint32_t hz) {
    OsLockHold hold(&g_sched.lock);
    g_sched.displayPeriodUs = 1000000ull / (hz ? hz : 60);
}

void EvtSetStillFrame(bool still) {
    OsLockHold hold(&g_sched.lock);
    g_sched.still = still;
}

void EvtAddHandler(uint32_t type, EvtHandler handler, int32_t priority) {
    EvtContext* c = EvtCurrentContext();
    ASSERT(type < EVT_HANDLER_TYPE_MAX);
    ASSERT(handler);
    if (type >= EVT_HANDLER_TYPE_MAX || !handler) return;
    EvtHandlersAdd(&c->handlers, type, handler, priority);
}

void EvtRemoveHandler(uint32_t type, EvtHandler handler) {
    EvtContext* c = EvtCurrentContext();
    ASSERT(type < EVT_HANDLER_TYPE_MAX);
    ASSERT(handler);
    if (type >= EVT_HANDLER_TYPE_MAX || !handler) return;
    EvtHandlersRemove(&c->handlers, type, handler);
}

uint32_t EvtPostAppMessage(EvtContext* context, uint32_t key, uint32_t code, uint32_t count,
                           const void* const* pointers, const uint32_t* sizes) {
    ASSERT(context);
    if (!context) return 0;
    if ((context->fixed & EVT_CTX_PLAYBACK) && key == 0) return 1;
    uint64_t total = EVT_APP_MSG_HEADER;
    for (uint32_t i = 0; i < count; ++i) total += sizes[i];
    if (total > 0xFFFF) {
        // A record's size field has 16 bits; a bigger message would corrupt
        // the queue, so it is refused.
        LogMsgA(LOG_LEVEL_ERROR, "EvtPostAppMessage: message %u of %llu bytes refused", code,
                (unsigned long long)total);
        return 0;
    }
    if (!EvtQueueAppendAppMessage(&context->live, code, key, count, sizes, pointers)) return 0;
    // A playback context takes live messages with its replayed frames only.
    if (!(context->fixed & EVT_CTX_PLAYBACK)) EvtWakeNow(context);
    return 1;
}

uint32_t EvtPostEvent(EvtContext* context, uint32_t key, uint32_t code, const void* data,
                      uint32_t size) {
    return EvtPostAppMessage(context, key, code, 1, &data, &size);
}

void EvtPostFlag(EvtContext* context, uint32_t flagId) {
    ASSERT(context);
    if (!context) return;
    if (!(context->fixed & EVT_CTX_PLAYBACK)) {
        EvtQueueAppendEvent(&context->live, EVT_WAIT_FLAG, 4, &flagId);
        return;
    }
    bool wake;
    {
        OsLockHold hold(&context->flagLock);
        EvtBitsSet(&context->postedFlags, flagId);
        wake = context->awaitedFlag == flagId;
    }
    if (wake) EvtWakeNow(context);
}

void EvtSetFlagWaitObserver(EvtFlagWaitObserver observer) { s_flagWaitObserver.store(observer); }

uint32_t EvtPostReplayData(EvtContext* context, const void* data, uint32_t* size) {
    if (!context || !data || !size) return 0;
    uint32_t ok = EvtQueueAppendRecorded(&context->replay, data, size);
    EvtWakeNow(context);
    return ok;
}

void EvtWakeAt(EvtContext* context, uint32_t tick) {
    {
        OsLockHold hold(&g_sched.lock);
        if (Diff(tick, Due(context)) > 0) return;
        context->sched.prio.seq = NextSequence();
        SetDue(context, tick);
        if (context->sched.queue) HeapPut(context);
    }
    // The sleep the token holder asked for was computed for the old due
    // tick: without this a context with nothing else to do waits out its
    // maximum step (600 s) before it sees what was posted to it.
    ExeTickWake();
    WakeSchedulerWait();
}

void EvtWakeNow(EvtContext* context) { EvtWakeAt(context, TimeGetRealMs()); }

uint32_t EvtSchedulerTick(uint32_t now, uint32_t worker) {
    ASSERT(worker != 0);
    const uint32_t snapshot = NextSequence();
    uint32_t result = 0xFFFFFFFFu;
    uint32_t noted = 0;
    bool haveNoted = false;
    bool osMine = false;
    uint32_t current = now;
    // The OS context when it is mine and lives on, and whether the loop
    // stopped at it because its next frame has not begun: its worker then
    // waits for that frame asleep.
    EvtContext* os = nullptr;
    bool stoppedAtOs = false;
    OsLockEnter(&g_sched.lock);
    for (;;) {
        auto* top = static_cast<EvtContext*>(PriQTop(&g_sched.heap));
        if (!top) break;
        const bool isOs = (top->fixed & EVT_CTX_OS) != 0;
        if (isOs) {
            if (top->boundWorker && top->boundWorker != worker) {
                result = 1;
                break;
            }
            top->boundWorker = worker;
            osMine = true;
            os = top;
            result = 0;
            current = now;
        } else {
            current = TimeGetRealMs();
        }
        const bool runnable = Diff(snapshot, top->sched.prio.seq) > 0 &&
                              Diff(current, Due(top)) >= 0;
        const uint64_t periodUs = isOs ? OsPeriodUs() : 0;
        if (!runnable) {
            if (Diff(Due(top), current) <= 0) result = 0;
            else {
                result = Due(top) - current;
                if (osMine && periodUs == 0) result = 0;
            }
            break;
        }
        bool frame = true;
        if (periodUs) {
            const int64_t remaining = FrameRemainingUs(top, periodUs);
            if (remaining > 0) {
                // Before its frame the OS context runs only for what was posted.
                if (!RunsBetweenFrames(top) || EvtQueueIsEmpty(&top->live)) {
                    result = (uint32_t)((remaining + 999) / 1000);
                    stoppedAtOs = true;
                    break;
                }
                frame = false;
            }
        }
        PriQRemoveAt(&g_sched.heap, 0);
        OsLockLeave(&g_sched.lock);
        // A frame that starts late makes the next one no earlier: the
        // period counts from the start itself.
        if (isOs && frame) top->frameStart = OsTimeGetPerfCounter();
        EdFilterProc previous = EdSetThreadFilter(ContextRunFilter);
        const uint32_t alive = EvtRunContext(top, current, frame);
        EdSetThreadFilter(previous);
        OsLockEnter(&g_sched.lock);
        // What was posted between frames may change the picture: the next
        // frame keeps the frame rate's pace again.
        if (isOs && !frame) g_sched.still = false;
        if (alive) {
            top->sched.prio.seq = NextSequence();
            SetDue(top, frame ? EvtNextDue(top) : OsNextDue(top, current));
            HeapPut(top);
        }
        if (isOs && !alive) os = nullptr;
        if (osMine) {
            int64_t remaining = alive && isOs ? FrameRemainingUs(top) : 0;
            if (remaining > 0) {
                result = (uint32_t)(remaining / 1000);
            } else if (auto* next = static_cast<EvtContext*>(PriQTop(&g_sched.heap))) {
                noted = Due(next);
                haveNoted = true;
            }
        }
    }
    // The worker owning the OS context never waits in the pool: it waits
    // here, asleep, for the start of the OS context's next frame, or for the
    // due tick of another context when that comes first; any post or wake
    // ends the wait early.
    int64_t waitUs = 0;
    if (osMine && result != 0) {
        // A due tick counts whole milliseconds: the wait covers the rest of
        // its millisecond, and ends at the frame's start when that is sooner.
        waitUs = stoppedAtOs ? 0 : (int64_t)std::min<uint32_t>(result, EVT_SLEEP_CAP_MS) * 1000 + 999;
        if (os && OsPeriodUs()) {
            const int64_t frameUs = FrameRemainingUs(os);
            if (stoppedAtOs || frameUs < waitUs) waitUs = frameUs;
        }
    }
    OsLockLeave(&g_sched.lock);
    ExeSetContext(nullptr);
    if (osMine && result != 0) {
        if (waitUs > 0) SchedulerWaitFor(waitUs);
        result = 0;
    }
    if (haveNoted) {
        if (Diff(noted, current) > 0) {
            uint32_t wait = noted - current;
            if (wait > EVT_SLEEP_CAP_MS) wait = EVT_SLEEP_CAP_MS;
            if (wait < result) result = wait;
        } else {
            result = 0;
        }
    }
    ASSERT(!osMine || result == 0);
    return result;
}

void EvtDeliver(EvtContext* c, uint32_t type, uint32_t size, const void* payload,
                uint32_t replayed, uint32_t input) {
    // Replayed records come from a file: malformed inner layouts are refused.
    if (replayed && !EvtRecPayloadValid(type, size, payload)) return;
    EvtOsTrackInput(type, size, payload);
    void* extra = nullptr;
    switch (type) {
        case EVT_TIME: {
            if (!(c->state & EVT_CTX_SYNCED)) {
                LogMsgA(LOG_LEVEL_ERROR, "Event log file invalid: time advance before the clock setting");
                return;
            }
            uint32_t ms;
            memcpy(&ms, payload, 4);
            c->gameTime = TimeAdvance(ms);
            break;
        }
        case EVT_FRAME:
            EvtTimerRun(&c->timers, c->gameTime);
            c->maxStep = EVT_MAX_STEP_MS;
            memset(c->timeBase, 0, sizeof c->timeBase);
            extra = c->timeBase;
            break;
        case EVT_TIME_SYNC:
            {
                EvtTimeSync sync;
                memcpy(&sync, payload, sizeof sync);
                if ((c->state & EVT_CTX_SYNCED) || sync.calendar == 0) {
                    // Only a record file brings a second or an empty clock setting.
                    LogMsgA(LOG_LEVEL_ERROR, "Event log file invalid: clock setting refused");
                    return;
                }
                TimeSet(sync.tick, sync.calendar);
                c->gameTime = c->gameTimeAtSync = sync.tick;
                c->state |= EVT_CTX_SYNCED;
            }
            break;
        case EVT_QUIT:
            c->state |= EVT_CTX_QUIT_SEEN;
            break;
        case EVT_TIME_BASE:
            if (memcmp(payload, c->timeBase, 8) != 0) {
                uint8_t both[16];
                memcpy(both, payload, 8);
                memcpy(both + 8, c->timeBase, 8);
                EvtDispatchEvent(&c->handlers, 0, EVT_TIME_BASE_CHANGED, sizeof both, both, nullptr);
            }
            break;
        default: break;
    }
    if (c->recordPath[0] && !EvtRecWrite(&c->recorder, type, size, payload, input)) {
        EvtRecClose(&c->recorder);
        c->recordPath[0] = 0;
    }
    if (type < EVT_HANDLER_LISTS) {
        c->state &= ~(EVT_CTX_REPLAYED | EVT_CTX_INPUT);
        if (replayed) c->state |= EVT_CTX_REPLAYED;
        if (input) c->state |= EVT_CTX_INPUT;
        uint32_t flags = (replayed ? EVT_DISPATCH_REPLAYED : 0) | (input ? EVT_DISPATCH_INPUT : 0);
        EvtDispatchEvent(&c->handlers, flags, type, size, payload, extra);
    }
}

// Test and diagnostic view of the scheduler.
uint32_t EvtGetContextCount() {
    OsLockHold hold(&g_sched.lock);
    return g_sched.contexts;
}

uint32_t EvtGetFrameRate() {
    OsLockHold hold(&g_sched.lock);
    return g_sched.frameRate;
}
