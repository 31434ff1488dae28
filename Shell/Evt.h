// Event contexts: independent strands of game logic, each with its own slot
// table, event queues, handlers, game timers and game clock, run by the
// event scheduler on the worker threads.
#pragma once
#include <cstdint>

// Event types. Handlers can be registered for types 0..38; 40 and 41 are
// never dispatched.
enum EvtType : uint32_t {
    EVT_APP_ACTIVATE      = 0,
    EVT_TIME              = 1,
    EVT_FRAME             = 2,
    EVT_CHAR              = 3,
    EVT_TIME_SYNC         = 4,
    EVT_MOUSE_CAPTURE     = 5,
    EVT_QUIT              = 6,
    EVT_TIME_BASE_CHANGED = 7,
    EVT_DRIVER_ERROR      = 8,
    EVT_DRIVER_NOTICE     = 9,
    EVT_IME_RECORD_A      = 15,
    EVT_IME_NOTICE_A      = 16,
    EVT_IME_RECORD_B      = 17,
    EVT_IME_CHAR          = 18,
    EVT_IME_STATE         = 19,
    EVT_IME_RECORD_C      = 20,
    EVT_IME_NOTICE_B      = 21,
    EVT_IME_RECORD_D      = 22,
    EVT_IME_RECORD_E      = 23,
    EVT_APP_INIT          = 24,
    EVT_KEY_DOWN          = 25,
    EVT_KEY_UP            = 26,
    EVT_FOCUS_LOST        = 27,
    EVT_MOUSE_DELTA       = 28,
    EVT_MOUSE_DOWN        = 29,
    EVT_MOUSE_LEAVE       = 30,
    EVT_MOUSE_MOVE        = 31,
    EVT_MOUSE_UP          = 32,
    EVT_MOUSE_WHEEL       = 33,
    EVT_WINDOW_MOVED      = 34,
    EVT_APP_MSG           = 35,
    EVT_FOCUS_GAINED      = 36,
    EVT_WINDOW_SIZED      = 37,
    EVT_INPUT_END         = 38,
    EVT_WAIT_FLAG         = 40,
    EVT_TIME_BASE         = 41,
};

constexpr uint32_t EVT_TYPE_COUNT = 42; // types 0..41 exist
constexpr uint32_t EVT_HANDLER_LISTS = 40; // one handler list per type 0..39
constexpr uint32_t EVT_HANDLER_TYPE_MAX = 39; // EvtAddHandler accepts types below this
constexpr uint32_t EVT_SIZE_VAR = 0xFFFF;

// Context flag bits: the creation flags, fixed for a context's life...
constexpr uint32_t EVT_CTX_OS = 0x1;
constexpr uint32_t EVT_CTX_PLAYBACK = 0x4;
constexpr uint32_t EVT_CTX_QUIT_ON_END = 0x10;
// ...and the state its worker keeps while running it.
constexpr uint32_t EVT_CTX_SYNCED = 0x40;
constexpr uint32_t EVT_CTX_QUIT_SEEN = 0x80;
constexpr uint32_t EVT_CTX_REPLAYED = 0x100;
constexpr uint32_t EVT_CTX_INPUT = 0x200;

// Dispatch flags handed to handlers.
constexpr uint32_t EVT_DISPATCH_REPLAYED = 0x1;
constexpr uint32_t EVT_DISPATCH_INPUT = 0x2;

constexpr uint32_t EVT_MAX_STEP_MS = 600000;
constexpr uint32_t EVT_SLEEP_CAP_MS = 16;
constexpr uint32_t EVT_RECORD_LIMIT = 0x500000;
constexpr uint32_t EVT_PATH_UNITS = 260;
constexpr uint32_t EVT_APP_MSG_HEADER = 12;
constexpr uint32_t EVT_TIME_SYNC_HEADER = 16;

// Handed to every handler; a handler ends the dispatch by storing a non-zero
// value into *stop.
struct EvtDispatchInfo {
    uint32_t  flags;  // EVT_DISPATCH_*
    uint32_t  type;
    uint32_t  size;   // payload bytes
    uint32_t* stop;
    void*     extra;  // the context's 8-byte time base for EVT_FRAME, else null
};

typedef void (*EvtHandler)(const EvtDispatchInfo* info, const void* payload);

// Payload of EVT_TIME_SYNC; the init data follows it.
struct EvtTimeSync {
    uint64_t calendar;  // 100-ns units since 1601
    uint32_t tick;      // context tick in ms
    uint32_t initSize;  // bytes of init data that follow
};
static_assert(sizeof(EvtTimeSync) == 16, "time-sync layout");

// Header of EVT_APP_MSG; the data follows it.
struct EvtAppMsgHeader {
    uint32_t code;
    uint32_t key;
    uint32_t size;
};
static_assert(sizeof(EvtAppMsgHeader) == 12, "application message layout");

struct EvtContext;

// Creation and ending (main thread, outside any context). The init callback
// runs as the handler of the context's first EVT_TIME_SYNC; its init data
// starts at offset 16 of that payload.
EvtContext* EvtCreateMainContext(EvtHandler init, uint32_t initSize, const void* initData,
                                 const char16_t* recordPath);
EvtContext* EvtStartPlayback(EvtHandler init, const char16_t* path);
void        EvtRequestQuit();
void        EvtQuitContext();
void        EvtSetOsContextEndHook(void (*hook)());

// The current context (slot 3 of the thread's current slot table).
EvtContext* EvtGetContext();
uint32_t    EvtIsPlayback();
void        EvtSetMapId(uint32_t id);
void        EvtSetFrameRate(uint32_t fps);
// The rate of the display that paces presented frames (default 60 Hz).
// After a frame that drew nothing (EvtSetStillFrame), the OS context's next
// frame waits for the display's next refresh as a present would (or for the
// frame rate, when it is slower). Between frames its worker sleeps to the
// next frame's start in any case; anything posted wakes it at once and ends
// the still pace.
void        EvtSetDisplayRate(uint32_t hz);
void        EvtSetStillFrame(bool still);
void        EvtAddHandler(uint32_t type, EvtHandler handler, int32_t priority);
void        EvtRemoveHandler(uint32_t type, EvtHandler handler);

// Posting from any thread. 1 = posted (or dropped by a playback context),
// 0 = refused (no context, or its live queue closed after EVT_QUIT). A post
// wakes its context: the OS context handles it before its next frame, in a
// run of its own; a playback context takes it with its next replayed frame.
uint32_t EvtPostEvent(EvtContext* context, uint32_t key, uint32_t code, const void* data,
                      uint32_t size);
uint32_t EvtPostAppMessage(EvtContext* context, uint32_t key, uint32_t code, uint32_t count,
                           const void* const* pointers, const uint32_t* sizes);
void     EvtPostFlag(EvtContext* context, uint32_t flagId);
// Told, on the replaying context's thread, when a replay reaches a recorded
// flag that has not been posted yet and begins to wait for it (null: no one).
using EvtFlagWaitObserver = void (*)(EvtContext* context, uint32_t flagId);
void     EvtSetFlagWaitObserver(EvtFlagWaitObserver observer);
uint32_t EvtPostReplayData(EvtContext* context, const void* data, uint32_t* size);
void     EvtWakeAt(EvtContext* context, uint32_t tick);
void     EvtWakeNow(EvtContext* context);

// The scheduler's tick procedure.
uint32_t EvtSchedulerTick(uint32_t now, uint32_t worker);

// Slot 3 constructor and destructor.
void* EvtContextConstruct();
void  EvtContextDestruct(void* context);

// Game timers of the current context (one-shot, on the game clock).
struct EvtTimerInfo {
    uint32_t user;
    float    elapsed;  // seconds since the timer was started
};
typedef void (*EvtTimerProc)(const EvtTimerInfo* info);
void EvtAddTimer(EvtTimerProc callback, uint32_t user, float delaySeconds);
void EvtRemoveTimer(EvtTimerProc callback, uint32_t user);

// Input state as delivered to the current strand of events.
void     EvtBeginRelativeMouse(uint32_t button);
uint32_t EvtIsKeyDown(uint32_t keyCode);
uint32_t EvtIsMouseButtonDown(uint32_t button);
void     EvtGetWindowSize(uint32_t* width, uint32_t* height);
uint32_t EvtGetOsKeyState(uint32_t keyCode);
uint32_t EvtGetImeStateA();
uint32_t EvtGetImeStateB();
void     EvtSetImeState(uint32_t a, uint32_t b);
