// Frame objects, the id table with its delayed reuse of ids, the three
// lifecycle operations (create, close and destroy), and the frame system's
// start-up with the events that drive it: the time step, the per-frame
// cycle, the screen size and UI scale, and the capture of replayed runs.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Base/Os/OsAnsi.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrPrefetch.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Img/ImgFmt.h"

using namespace IFrame;

namespace IFrame {
Array<CFrame*> g_frameSlots{64};
CSystem        g_sys;
}

namespace {

CFrame* const kDeadMarker = kDeadFrameMarker;

struct IdTable {
    Array<CFrame*>& slots = g_frameSlots;
    Array<FrameId> freeIds{64};
    Array<FrameId> released{64};
    uint32_t       live = 0;
};
IdTable g_ids;

FrameInputQueries g_input{};

bool SlotLive(FrameId id) {
    return id < g_ids.slots.count && g_ids.slots.data[id] && g_ids.slots.data[id] != kDeadMarker;
}

// Step 3 of destruction: the children go one at a time, always the last
// created, until none is left or the frame itself dies meanwhile. Returns
// false when the loop stopped early (the frame is not touched once it died).
bool DestroyChildLoop(CFrame* f, FrameId id, bool forDestroy) {
    ++f->childLoops;
    for (;;) {
        if (!SlotLive(id)) return false;
        CFrame* child = FrRelationLastChild(f);
        if (!child) break;
        if (child->tearingDown) {
            // The last child is in its own teardown further up the stack
            // (this call came from inside it) and cannot be destroyed again.
            // A destroy of this frame waits for that child to be gone; the
            // child's destruction then finishes it.
            if (forDestroy) f->destroyPending = true;
            --f->childLoops;
            return false;
        }
        FrameDestroy(child->messages.id);
    }
    --f->childLoops;
    return true;
}

void DestroyFrame(CFrame* f) {
    const FrameId id = f->messages.id;
    ASSERT(f->state & FRAME_STATE_CREATED);
    if (f->tearingDown) return;  // finished by the destruction under way

    // Step 2: notification 3 once, however often the frame is destroyed.
    const bool again = (f->state & FRAME_STATE_DESTROYING) != 0;
    f->state |= FRAME_STATE_DESTROYING;
    if (!again) {
        FrameNotify(id, FRAME_NOTIFY_DESTROYED, 0, 0);
        if (!SlotLive(id)) return;
    }
    // Step 3.
    if (!DestroyChildLoop(f, id, true)) return;
    f->destroyPending = false;
    f->tearingDown = true;

    // Steps 4 and 5.
    FrRelationUnregisterPopup(f);
    FrSendDestroyToHandlers(f);

    // Step 6: the aspects in their order: keyboard, mouse, tooltip,
    // timers, relation, rectangle, messages (the id goes), the rest of the
    // mouse and keyboard, content, the render cache.
    FrKeyTearDown(f);
    FrMouseTearDown(f);
    FrTipOnDestroy(f);
    FrTimerTearDown(f);
    FrTextOnDestroy(f);
    FrNonclientOnDestroy(f);
    FrCursorOnDestroy(f);
    CFrame* parent = f->relation.parent;
    FrRelationLeave(f);
    FrRectOnDestroy(f, parent);
    FrMessagesTearDown(f);
    FrMouseCheckFreed(f);
    FrKeyCheckFreed(f);
    FrContentOnDestroy(f);
    FrCacheOnDestroy(f);

    // Step 7.
    delete f;

    // A destroy of the parent that waited for this child goes on now.
    if (parent && parent->destroyPending && !parent->childLoops && !parent->tearingDown &&
        SlotLive(parent->messages.id)) {
        DestroyFrame(parent);
    }
}

}  // namespace

namespace IFrame {

CFrame* FrameFromId(FrameId id) {
    ASSERT(id != 0);
    ASSERT(SlotLive(id));
    return g_ids.slots.data[id];
}

FrameId FrIdAlloc(CFrame* frame) {
    if (g_ids.slots.count == 0) ArrayAdd(&g_ids.slots, static_cast<CFrame*>(nullptr));
    FrameId id;
    if (g_ids.freeIds.count) {
        id = ArrayPopBack(&g_ids.freeIds);
        ASSERT(g_ids.slots.data[id] == nullptr);
        g_ids.slots.data[id] = frame;
    } else {
        id = g_ids.slots.count;
        ArrayAdd(&g_ids.slots, frame);
    }
    ++g_ids.live;
    return id;
}

void FrIdRelease(FrameId id) {
    ASSERT(SlotLive(id));
    g_ids.slots.data[id] = kDeadMarker;
    ArrayAdd(&g_ids.released, id);
    --g_ids.live;
}

uint32_t FrLiveFrameCount() { return g_ids.live; }

}  // namespace IFrame

void FrameReleaseDeadIds() {
    for (FrameId id : g_ids.released) {
        ASSERT(g_ids.slots.data[id] == kDeadMarker);
        g_ids.slots.data[id] = nullptr;
        ArrayAdd(&g_ids.freeIds, id);
    }
    ArrayTruncate(&g_ids.released, 0);
}

// The blocks of destroyed frames, for the frames made next, up to a bound;
// an aligned allocation costs the allocator more than a plain one. Builds
// that check memory give each frame its own block, so that a use of a
// destroyed frame is caught. The store has no destructor: a frame destroyed
// while the process ends still finds it whole, and the process's end gives
// the kept blocks back.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr uint32_t kKeptFrameBlocks = 0;
#else
constexpr uint32_t kKeptFrameBlocks = 4096;
#endif
namespace {
struct KeptFrameBlocks {
    void*    blocks[kKeptFrameBlocks ? kKeptFrameBlocks : 1];
    uint32_t count = 0;
};
KeptFrameBlocks g_keptFrames;
}  // namespace

void* CFrame::operator new(size_t size) {
    ASSERT(size == sizeof(CFrame));
    if (g_keptFrames.count) return g_keptFrames.blocks[--g_keptFrames.count];
    return ::operator new(size, std::align_val_t(alignof(CFrame)));
}

void CFrame::operator delete(void* block, size_t size) {
    if (!block) return;
    if (g_keptFrames.count < kKeptFrameBlocks) {
        g_keptFrames.blocks[g_keptFrames.count++] = block;
        return;
    }
    ::operator delete(block, size, std::align_val_t(alignof(CFrame)));
}

static FrameId CreateFrame(CFrame* parent, uint32_t style, uint32_t childId, FrameProc proc,
                           uintptr_t createParam, const char16_t* name) {
    // Step 2: the aspects in construction order; the relation aspect enters
    // the tree and the lookups, the message aspect takes an id, the text
    // aspect copies the parent's text style.
    CFrame* f = new CFrame;
    f->style = style;
    f->relation.self = f;
    FrRelationEnter(f, parent, childId, name);
    FrRectOnCreate(f);
    f->messages.id = FrIdAlloc(f);
    f->relation.childKey.frame = f;
    f->relation.nameKey.frame = f;
    if (parent) f->textStyle = parent->textStyle;
    FrCursorOnCreate(f);
    FrContentOnCreate(f);
    FrCacheOnCreate(f);
    const FrameId id = f->messages.id;

    // Step 3: handler stack, creation hooks, message 9 to each entry.
    FrameInstallHandlers(f, proc, createParam);
    ASSERT(SlotLive(id));  // a frame may not die before FrameCreate returns
    // Step 4.
    f->state |= FRAME_STATE_CREATED;
    // Steps 5 and 6.
    FrameNotify(id, FRAME_NOTIFY_CREATED, 0, 0);
    ASSERT(SlotLive(id));
    FrDispatch(f, FRAME_MSG_CREATED, 0, 0);
    ASSERT(id != 0);
    return id;
}

FrameId FrameRootCreate() {
    ASSERT(FrRootOrNull() == nullptr);
    return CreateFrame(nullptr, 0, 0, nullptr, 0, nullptr);
}

void FrameRootDestroy() {
    CFrame* root = FrRootOrNull();
    if (root) FrameDestroy(root->messages.id);
}

FrameId FrameGetRoot() {
    CFrame* root = FrRootOrNull();
    ASSERT(root != nullptr);
    return root->messages.id;
}

FrameId FrameCreate(FrameId parent, uint32_t style, uint32_t childId, FrameProc proc,
                    uintptr_t createParam, const char16_t* name) {
    CFrame* p = parent ? FrameFromId(parent) : FrRootOrNull();
    ASSERT(p != nullptr);  // the root exists from the frame system's start-up
    return CreateFrame(p, style, childId, proc, createParam, name);
}

uint32_t FrameClose(FrameId frame) {
    ASSERT(frame != 0);
    CFrame* f = FrameFromId(frame);
    uint32_t veto = 0;
    FrDispatch(f, FRAME_MSG_CLOSE_QUERY, 0, reinterpret_cast<uintptr_t>(&veto));
    if (!SlotLive(frame)) return 1;
    if (veto) return 0;
    FrameNotify(frame, FRAME_NOTIFY_CLOSE, 0, reinterpret_cast<uintptr_t>(&veto));
    if (SlotLive(frame)) {
        if (veto) return 0;
        FrameDestroy(frame);
    }
    return 1;
}

void FrameDestroy(FrameId frame) {
    ASSERT(frame != 0);
    if (!SlotLive(frame)) return;
    DestroyFrame(g_ids.slots.data[frame]);
}

void FrameDestroyChildren(FrameId frame) {
    ASSERT(frame != 0);
    if (!SlotLive(frame)) return;
    DestroyChildLoop(g_ids.slots.data[frame], frame, false);
}

bool FrameIsDestroying(FrameId frame) { return (FrameFromId(frame)->state & FRAME_STATE_DESTROYING) != 0; }

bool FrameIsValid(FrameId id) { return SlotLive(id); }

uint32_t FrameTestStyle(FrameId frame, uint32_t mask) { return FrameFromId(frame)->style & mask; }

void FrameSetUserData(FrameId frame, uintptr_t value) { FrameFromId(frame)->userData = value; }

uintptr_t FrameGetUserData(FrameId frame) { return FrameFromId(frame)->userData; }

void FramePrefetch(FrameId frame) {
    const CFrame* f = FrameFromIdOrNull(frame);
    if (!f) return;
    __builtin_prefetch(f);
    __builtin_prefetch(reinterpret_cast<const char*>(f) + 64);
    __builtin_prefetch(&f->userData);
}

void FrameCheckId(FrameId frame, uint32_t) {
    ASSERT(frame != 0);
    ASSERT(SlotLive(frame));
}

void FrameSetInputQueries(const FrameInputQueries* queries) { g_input = queries ? *queries : FrameInputQueries{}; }

uint32_t FrameIsKeyDown(uint32_t key) { return g_input.isKeyDown ? g_input.isKeyDown(key) : 0; }

uint32_t FrameGetOsKeyState(uint32_t key) { return g_input.getOsKeyState ? g_input.getOsKeyState(key) : 0; }

uint32_t FrameIsMouseButtonDown(uint32_t button) {
    return g_input.isMouseButtonDown ? g_input.isMouseButtonDown(button) : 0;
}

// ---------------------------------------------------------------- start-up and events

namespace {

FrameEventServices g_evt{};

constexpr uint32_t kCaptureWidth = 640, kCaptureHeight = 480;
const char16_t     kCaptureFolder[] = u"Capture";

// The event types FrameInit subscribes to.
constexpr uint32_t kEvents[] = {
    FRAME_EVT_TIME,        FRAME_EVT_FRAME,         FRAME_EVT_CHAR,         FRAME_EVT_MOUSE_CAPTURE,
    FRAME_EVT_IME_RECORD_A, FRAME_EVT_IME_NOTICE_A, FRAME_EVT_IME_RECORD_B, FRAME_EVT_IME_CHAR,
    FRAME_EVT_INPUT_MODE,  FRAME_EVT_IME_RECORD_C, FRAME_EVT_IME_NOTICE_B, FRAME_EVT_IME_RECORD_D,
    FRAME_EVT_IME_RECORD_E, FRAME_EVT_KEY_DOWN,    FRAME_EVT_KEY_UP,       FRAME_EVT_MOUSE_DELTA,
    FRAME_EVT_MOUSE_DOWN,  FRAME_EVT_MOUSE_LEAVE,  FRAME_EVT_MOUSE_MOVE,   FRAME_EVT_MOUSE_UP,
    FRAME_EVT_MOUSE_WHEEL, FRAME_EVT_APP_MSG,      FRAME_EVT_WINDOW_SIZED,
};

std::vector<uint8_t> g_captureArgb, g_captureRgb;

void WindowSize(uint32_t* w, uint32_t* h) {
    *w = *h = 0;
    if (g_evt.getWindowSize) g_evt.getWindowSize(w, h);
}

// Capture mode needs a folder named "Capture" in the working folder. A file
// of that name cannot take the frames: capture is refused with a log line
// instead of failing at every frame.
bool CaptureFolderUsable() {
    const uint32_t a = OsGetFileAttributes(kCaptureFolder);
    if (a == OS_INVALID_FILE_ATTRIBUTES) return false;
    if (!(a & OS_FILE_ATTRIBUTE_DIRECTORY)) {
        LogMsg(LOG_LEVEL_ERROR, u"Frame: \"Capture\" is a file, not a folder: frames of this replay are not captured");
        return false;
    }
    return true;
}

void PutLe(uint8_t* p, uint32_t v, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The RGB 888 image as a bottom-up 24-bit BMP file.
void SaveBmp(const char16_t* path, const uint8_t* rgb, uint32_t w, uint32_t h) {
    const uint32_t row = (w * 3 + 3) & ~3u;
    std::vector<uint8_t> file(54 + size_t(row) * h, 0);
    uint8_t* p = file.data();
    p[0] = 'B';
    p[1] = 'M';
    PutLe(p + 2, uint32_t(file.size()), 4);
    PutLe(p + 10, 54, 4);
    PutLe(p + 14, 40, 4);
    PutLe(p + 18, w, 4);
    PutLe(p + 22, h, 4);
    PutLe(p + 26, 1, 2);
    PutLe(p + 28, 24, 2);
    PutLe(p + 34, row * h, 4);
    for (uint32_t y = 0; y < h; ++y) {
        // The image's first row is the top one; a BMP stores the bottom first.
        memcpy(p + 54 + size_t(row) * (h - 1 - y), rgb + size_t(y) * w * 3, size_t(w) * 3);
    }
    uint32_t error = 0;
    HFile f = FileOpen(path, FILE_FLAG_WRITE, &error);
    if (!f) {
        LogMsg(LOG_LEVEL_ERROR, u"Frame: cannot write the capture file %s (error %u)", path, error);
        return;
    }
    FileWrite(f, file.data(), uint32_t(file.size()));
    HandleClose(f);
}

void CaptureFrame() {
    char16_t name[16], path[64];
    StrPrintf(name, 16, u"%08u.bmp", g_sys.captured++);
    StrPrintf(path, 64, u"%s/%s", kCaptureFolder, name);
    const uint32_t size[2] = {kCaptureWidth, kCaptureHeight};
    GrDeviceReadPixels(g_sys.device, IMG_FMT_ARGB8888, size, g_captureArgb.data());
    // ARGB 8888 is {b, g, r, a} in memory; RGB 888 is {b, g, r}.
    for (uint32_t i = 0; i < kCaptureWidth * kCaptureHeight; ++i) memcpy(&g_captureRgb[i * 3], &g_captureArgb[i * 4], 3);
    SaveBmp(path, g_captureRgb.data(), kCaptureWidth, kCaptureHeight);
}

void TimeStep(uint32_t size, const void* payload) {
    ASSERT(size == 4);
    uint32_t ms;
    memcpy(&ms, payload, 4);
    const float raw = float(ms) * 0.001f;
    float smoothed;
    if (raw < 0.25f) {
        g_sys.average = g_sys.average + (raw - g_sys.average) * 0.125f;
        smoothed = g_sys.average + g_sys.carry * 0.125f;
        g_sys.carry = g_sys.carry + raw - smoothed;
    } else {
        smoothed = raw + g_sys.carry;
        g_sys.carry = 0.0f;
    }
    g_sys.raw = raw;
    g_sys.smoothed = smoothed;
    if (smoothed > 0.0f) {
        FrameReleaseDeadIds();
        FrameTimeRecord rec{smoothed, raw};
        FrameDeliverBroadcast(FRAME_MSG_TIME_ADVANCED, reinterpret_cast<uintptr_t>(&rec), 0);
    }
}

// A frame not drawn whole for this long is drawn whole anyway: the last
// line of defence for a change that reaches the picture by a way nobody
// counts.
constexpr uint32_t kStillRefreshMs = 5000;

enum class FrameDraw { Whole, Area, None };

// What the frame about to be drawn needs: nothing when it would draw the
// picture already on the screen (nothing counted changed since the last
// drawn frame: events, the frame tree and its content, layout, models,
// textures, device resets; nothing opened the device's frame before the
// draw; every frame that draws by itself says when its drawing changes),
// only the changed area when the only changes since lie there.
FrameDraw FrameNeeds() {
    if (!g_sys.stillFrames || !g_sys.device || g_sys.resetPending || g_sys.capture) return FrameDraw::Whole;
    if (g_sys.changes != g_sys.drawnChanges || GrPictureChangeCount() != g_sys.drawnPicture) return FrameDraw::Whole;
    if (g_sys.stillMs >= kStillRefreshMs) return FrameDraw::Whole;
    if (GrDeviceFrameOpen(g_sys.device) || GrDeviceGetResetCount(g_sys.device) != g_sys.drawnResets)
        return FrameDraw::Whole;
    if (!FrCacheNoticesStill()) return FrameDraw::Whole;
    return g_sys.areaChanges != g_sys.drawnAreaChanges ? FrameDraw::Area : FrameDraw::None;
}

// ---------------------------------------------------------------- one frame
//
// What one frame of the main context does, in order. The event system ticks
// the context: EVT_TIME first (TimeStep above: the smoothed frame time and
// its broadcast; the shell's time handler runs the login layer's frame),
// then EVT_FRAME, which runs these steps. Each step is a call into the
// module that owns it; a step returning false ends the frame there.
struct FrameTick {
    uint32_t ms;  // milliseconds since the last frame
    float    t;   // the seconds this frame draws (pending time included, at most 1)
};

// The frame update: timed windows, the character creation scene and the game
// view advance the world they show (message 60).
bool StepFrameUpdate(FrameTick& tick) {
    FrameUpdateRecord update{g_sys.smoothed, g_sys.raw, tick.ms};
    FrameDeliverBroadcast(FRAME_MSG_FRAME_UPDATE, reinterpret_cast<uintptr_t>(&update), 0);
    return true;
}

bool StepTimers(FrameTick&) {
    FrameRunTimers(g_sys.raw);
    return true;
}

// Without a usable screen size nothing draws; the time waits for the first
// frame that can.
bool StepDrawTime(FrameTick& tick) {
    if (!g_sys.hasSize) {
        g_sys.pendingRender += g_sys.smoothed;
        return false;
    }
    tick.t = g_sys.smoothed;
    if (g_sys.pendingRender != 0.0f) {
        tick.t = g_sys.pendingRender;
        g_sys.pendingRender = 0.0f;
    }
    ASSERT(tick.t >= 0.0f);
    if (tick.t > 1.0f) tick.t = 1.0f;
    return true;
}

bool StepLayout(FrameTick&) {
    FrameRunLayout();
    return true;
}

bool StepMouse(FrameTick&) {
    FrMouseFrameUpdate();
    return true;
}

// The graphics engine checks the device (a lost device is reset here).
bool StepValidateDevice(FrameTick&) {
    GrDeviceValidate(g_sys.device);
    return true;
}

// The cursor's update before message 67: the world draws then and keeps its
// scene open for the UI, and the device takes a hardware cursor only outside
// a scene.
bool StepCursorUpdate(FrameTick&) {
    FrameCursorFrameUpdate();
    return true;
}

// Before the render (message 67): the game view builds the world scene from
// the map, the terrain and the agent views and draws it; the pre-game and
// character creation scenes draw theirs.
bool StepBeforeRender(FrameTick& tick) {
    FrameRenderRecord render{tick.t};
    FrameDeliverBroadcast(FRAME_MSG_BEFORE_RENDER, reinterpret_cast<uintptr_t>(&render), 0);
    return true;
}

// The frames' content layers advance (models, animated art).
bool StepContent(FrameTick& tick) {
    FrameContentPass(tick.t);
    g_sys.stillMs += tick.ms;
    return true;
}

// The picture on the screen is the one this frame would draw: the frame is
// left out, its listeners still hear that it ended and the engine still
// keeps its caches.
bool StepStillFrame(FrameTick&) {
    const FrameDraw need = FrameNeeds();
    g_sys.clipped = need == FrameDraw::Area;
    if (need != FrameDraw::None) return true;
    ++g_sys.stillFrameCount;
    FrameDeliverBroadcast(FRAME_MSG_AFTER_RENDER, 0, 0);
    GrDeviceUpkeep();
    return false;
}

// What changes from here on (while drawing too) draws the next frame.
// A frame drawn only in the changed area clips the device to it (the
// frames' viewports are fractions of the screen, y up); a device that
// cannot clip draws it whole.
bool StepMarkDrawn(FrameTick&) {
    g_sys.drawnChanges = g_sys.changes;
    g_sys.drawnPicture = GrPictureChangeCount();
    g_sys.drawnResets = GrDeviceGetResetCount(g_sys.device);
    g_sys.drawnAreaChanges = g_sys.areaChanges;
    if (g_sys.clipped) {
        const float* a = g_sys.area;
        const GrViewport area{std::fmax(a[0] / g_sys.W, 0.0f), std::fmax(a[1] / g_sys.H, 0.0f),
                              std::fmin(a[2] / g_sys.W, 1.0f), std::fmin(a[3] / g_sys.H, 1.0f)};
        g_sys.clipped = area.x0 < area.x1 && area.y0 < area.y1 && GrDeviceSetFrameClip(g_sys.device, &area);
    }
    if (g_sys.clipped) ++g_sys.partialFrameCount;
    else g_sys.stillMs = 0;
    ++g_sys.drawnFrames;
    if (g_sys.resetPending) {
        GrDeviceClear(g_sys.device, 2, 0);
        g_sys.resetPending = false;
    }
    return true;
}

// The UI renders in frame order through the render cache; the graphics
// engine sorts what it is given into its render queues and appends the
// device commands.
bool StepRenderUi(FrameTick& tick) {
    FrCacheDraw(tick.t);
    FrameCursorDraw();
    if (g_sys.capture) CaptureFrame();
    return true;
}

bool StepAfterRender(FrameTick&) {
    FrameDeliverBroadcast(FRAME_MSG_AFTER_RENDER, 0, 0);
    return true;
}

// The engine ends the frame: the back end executes the command buffer and
// presents; the engine's per-frame upkeep follows.
bool StepPresent(FrameTick&) {
    GrDeviceEndFrame(g_sys.device);
    if (g_sys.clipped) GrDeviceSetFrameClip(g_sys.device, nullptr);
    g_sys.clipped = false;
    return true;
}

struct FrameStepEntry {
    const char* name;
    bool (*run)(FrameTick&);
};

constexpr FrameStepEntry kFrameSteps[] = {
    {"frame update broadcast", StepFrameUpdate},
    {"frame timers", StepTimers},
    {"draw time", StepDrawTime},
    {"layout", StepLayout},
    {"mouse", StepMouse},
    {"device check", StepValidateDevice},
    {"cursor update", StepCursorUpdate},
    {"before-render broadcast: world scene", StepBeforeRender},
    {"content layers", StepContent},
    {"still frame", StepStillFrame},
    {"mark drawn", StepMarkDrawn},
    {"render the UI", StepRenderUi},
    {"after-render broadcast", StepAfterRender},
    {"execute and present", StepPresent},
};

void FrameStep(uint32_t size, const void* payload) {
    if (!(g_sys.smoothed > 0.0f)) return;
    ASSERT(size == 4);
    FrameTick tick{0, 0.0f};
    memcpy(&tick.ms, payload, 4);
    // The scheduler runs a context again within the same millisecond when
    // input wakes it; a tick that advanced no time has no frame to run.
    if (tick.ms == 0) return;
    for (const FrameStepEntry& step : kFrameSteps)
        if (!step.run(tick)) return;
}

void ScreenSizeStep(uint32_t size, const void* payload) {
    ASSERT(size == 8);
    uint32_t wh[2];
    memcpy(wh, payload, 8);
    const uint32_t w = wh[0], h = wh[1];
    const bool usable = w != 0 && h != 0 && float(w) / float(h) > 0.0f;
    if (g_sys.hasSize && !usable) g_sys.pendingRender = 0.0f;
    g_sys.hasSize = usable;
    if (!usable) return;
    FrameComputeScreen(w, h);
    FrameResetAllRects();
    FrameCursorAdaptToScreen();
    g_sys.resetPending = true;
}

bool Sized(uint32_t type, uint32_t size, uint32_t need) {
    if (size >= need) return true;
    LogMsg(LOG_LEVEL_ERROR, u"Frame: event %u of %u bytes (at least %u expected) ignored", type, size, need);
    return false;
}

void InputModeStep(uint32_t size, const void* payload) {
    if (!Sized(FRAME_EVT_INPUT_MODE, size, 12)) return;
    uint32_t p[3];
    memcpy(p, payload, 12);
    if (p[2] == 3 && p[0] == 0 && g_sys.device && GrDeviceGetProp(g_sys.device, 0, 2) == 0) {
        GrDeviceSetProp(g_sys.device, 0, 2, 1);
        GrDeviceSetProp(g_sys.device, 0, 5, 0);
    }
    const uint32_t previous = FrKeyGetInputMode();
    FrKeyEvent(FRAME_EVT_INPUT_MODE, size, payload);
    if (p[2] != previous) {
        FrameInputModeRecord rec{previous, p[2]};
        FrameDeliverBroadcast(FRAME_MSG_INPUT_MODE, reinterpret_cast<uintptr_t>(&rec), 0);
    }
}

void AppMessageStep(uint32_t size, const void* payload) {
    if (!Sized(FRAME_EVT_APP_MSG, size, 12)) return;
    uint32_t header[3];
    memcpy(header, payload, 12);
    if (header[2] > size - 12) {
        LogMsg(LOG_LEVEL_ERROR, u"Frame: application message %u claims %u bytes of its %u ignored", header[0], header[2], size - 12);
        return;
    }
    // The event system's message header: {code, key, data size}.
    FrameAppMsgRecord rec{header[1], header[0], header[2], static_cast<const uint8_t*>(payload) + 12};
    FrameDeliverBroadcast(FRAME_MSG_APP_MESSAGE, reinterpret_cast<uintptr_t>(&rec), 0);
}

}  // namespace

const FrameEventServices& IFrame::FrEventServices() { return g_evt; }

void FrameSetEventServices(const FrameEventServices* services) { g_evt = services ? *services : FrameEventServices{}; }

void FrameComputeScreen(uint32_t w, uint32_t h) {
    float s = FrameFontTierScale(FrameFontGetTier());
    float sw = float(w), sh = float(h);
    if (w < 792 || h < 536) {
        const float m = std::min(float(w) * 0.0012626263f, float(h) * 0.0018656716f);
        if (m > 0.0f) {
            sw = float(w) / m;
            sh = float(h) / m;
        }
    } else if (double(w) * w + double(h) * h < 1638400.0) {
        s = s * 0.9f;
    }
    // The viewports snap to pixels and are checked against the screen.
    if (g_sys.P != 1.0f / s || g_sys.W != sw / s || g_sys.H != sh / s) FrCacheDropCommands();
    g_sys.P = 1.0f / s;
    g_sys.W = sw / s;
    g_sys.H = sh / s;
    if (w != g_sys.lastWidth || h != g_sys.lastHeight) {
        g_sys.lastWidth = w;
        g_sys.lastHeight = h;
        FrameDeliverBroadcast(FRAME_MSG_SCREEN_SIZE, 0, 0);
    }
}

void FrameOnEvent(uint32_t type, uint32_t size, const void* payload) {
    // Every event but the clock's may change what the screen shows.
    if (type != FRAME_EVT_TIME && type != FRAME_EVT_FRAME) FrNoteChange();
    switch (type) {
    case FRAME_EVT_TIME: TimeStep(size, payload); return;
    case FRAME_EVT_FRAME: FrameStep(size, payload); return;
    case FRAME_EVT_MOUSE_CAPTURE: {
        if (!Sized(type, size, 4)) return;
        uint32_t v;
        memcpy(&v, payload, 4);
        FrameCursorShow(v);
        return;
    }
    case FRAME_EVT_INPUT_MODE: InputModeStep(size, payload); return;
    case FRAME_EVT_APP_MSG: AppMessageStep(size, payload); return;
    case FRAME_EVT_WINDOW_SIZED: ScreenSizeStep(size, payload); return;
    case FRAME_EVT_MOUSE_DELTA:
    case FRAME_EVT_MOUSE_DOWN:
    case FRAME_EVT_MOUSE_LEAVE:
    case FRAME_EVT_MOUSE_MOVE:
    case FRAME_EVT_MOUSE_UP:
    case FRAME_EVT_MOUSE_WHEEL: FrMouseEvent(type, size, payload); return;
    default: FrKeyEvent(type, size, payload); return;
    }
}

void FrameInit(HandleRecord* device) {
    ASSERT(device != nullptr);
    ASSERT(!g_sys.initialized);
    g_sys = CSystem{};
    g_sys.device = device;
    // Step 1: a replayed run hides the cursor and, with a "Capture" folder,
    // saves every frame at 640 x 480.
    if (g_evt.isPlayback && g_evt.isPlayback()) {
        FrameCursorHide();
        if (CaptureFolderUsable()) {
            g_sys.capture = true;
            GrDeviceSetProp(device, 1, 10, kCaptureWidth);
            GrDeviceSetProp(device, 1, 11, kCaptureHeight);
            GrDeviceSetActivePropSet(device, 1);
            g_captureArgb.assign(size_t(kCaptureWidth) * kCaptureHeight * 4, 0);
            g_captureRgb.assign(size_t(kCaptureWidth) * kCaptureHeight * 3, 0);
        }
    }
    // Step 2.
    if (g_evt.setGrDevice) g_evt.setGrDevice(device);
    // Step 3.
    if (g_evt.subscribe)
        for (uint32_t type : kEvents) g_evt.subscribe(type);
    // Step 4.
    uint32_t w, h;
    WindowSize(&w, &h);
    if (w && h) {
        FrameComputeScreen(w, h);
        g_sys.hasSize = true;
    } else {
        FrameComputeScreen(1024, 768);
    }
    // Step 5.
    FrameRootCreate();
    g_sys.initialized = true;
}

void FrameShutdown() {
    if (!g_sys.initialized) return;
    FrameRootDestroy();
    if (g_evt.unsubscribe)
        for (uint32_t type : kEvents) g_evt.unsubscribe(type);
    std::vector<uint8_t>().swap(g_captureArgb);
    std::vector<uint8_t>().swap(g_captureRgb);
    FrameFontFlushCache();
    FrameModelFlushCache();
    FrameResetRouting();
    g_sys.initialized = false;
    g_sys.device = nullptr;
}

void FrameResetRouting() {
    FrMouseReset();
    FrKeyReset();
}

bool FrameIsInitialized() { return g_sys.initialized; }

void FrameSetStillFrames(bool on) {
    g_sys.stillFrames = on;
    FrNoteChange();
}

void FrameNoteChange() { FrNoteChange(); }

void FrameNoteChangeIn(FrameId frame, uint64_t pictureBefore) {
    FrNoteChangeIn(FrRectSnappedClip(FrameFromId(frame)), pictureBefore);
}

FrameDrawCounts FrameGetDrawCounts() { return {g_sys.drawnFrames, g_sys.stillFrameCount, g_sys.partialFrameCount}; }

void IFrame::FrNoteChangeIn(const float r[4], uint64_t pictureBefore) {
    float* a = g_sys.area;
    if (g_sys.areaChanges == g_sys.drawnAreaChanges) {
        std::copy(r, r + 4, a);
    } else {
        a[0] = std::fmin(a[0], r[0]), a[1] = std::fmin(a[1], r[1]);
        a[2] = std::fmax(a[2], r[2]), a[3] = std::fmax(a[3], r[3]);
    }
    ++g_sys.areaChanges;
    g_sys.drawnPicture += GrPictureChangeCount() - pictureBefore;
}

void FrameSetStillNotice(FrameId frame, bool still) {
    FrameFromId(frame)->renderCache.stillNotice = still;
    FrNoteChange();
}
bool FrameIsCapturing() { return g_sys.capture; }

void FrameSetFontSizeTier(int32_t tier) {
    FrameFontSetTier(tier);
    uint32_t w, h;
    WindowSize(&w, &h);
    if (w && h) FrameComputeScreen(w, h);
    else FrameComputeScreen(g_sys.lastWidth ? g_sys.lastWidth : 1024, g_sys.lastHeight ? g_sys.lastHeight : 768);
    FrameResetAllRects();
}

int32_t FrameGetFontSizeTier() { return FrameFontGetTier(); }
bool    FrameIsFontTierAutomatic() { return false; }
float   FrameGetPixelSize() { return g_sys.P; }
FrameSize FrameGetScreenSize() { return {g_sys.W, g_sys.H}; }
