// A started frame system on a test device: FrameInit with stand-ins of the
// event system's services, events fed to FrameOnEvent as the event system
// would deliver them, FrameShutdown at tear-down.
#pragma once
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Tests/Engine/Frame/FrameHarness.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

namespace frtest {

// The log lines written while a capture is alive, as UTF-8.
struct LogCapture {
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> l;
        return l;
    }
    static void Sink(int32_t, const char16_t* text) {
        char utf8[512];
        StrToUtf8(utf8, sizeof utf8, text);
        Lines().push_back(utf8);
    }
    LogCapture() {
        Lines().clear();
        LogAddSink(Sink);
    }
    ~LogCapture() { LogRemoveSink(Sink); }
    static bool Has(const std::string& part) {
        for (const std::string& l : Lines())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

struct EventStub {
    std::vector<uint32_t> subscribed;
    uint32_t playback = 0;
    uint32_t width = 1024, height = 768;
    uint32_t devicesBound = 0;
    std::vector<uint32_t> relativeButtons;
};
inline EventStub& Evt() {
    static EventStub e;
    return e;
}

inline const FrameEventServices* StubServices() {
    static const FrameEventServices s{
        [](uint32_t type) { Evt().subscribed.push_back(type); },
        [](uint32_t) {},
        [] { return Evt().playback; },
        [](uint32_t* w, uint32_t* h) {
            *w = Evt().width;
            *h = Evt().height;
        },
        [](HandleRecord*) { ++Evt().devicesBound; },
        [](uint32_t b) { Evt().relativeButtons.push_back(b); },
    };
    return &s;
}

inline void Send(uint32_t type, const void* payload, uint32_t size) { FrameOnEvent(type, size, payload); }
inline void TimeEvent(uint32_t ms) { Send(FRAME_EVT_TIME, &ms, 4); }
inline void FrameEvent(uint32_t ms) { Send(FRAME_EVT_FRAME, &ms, 4); }
// One tick of the main context: the time event, then the frame event.
inline void Tick(uint32_t ms = 16) {
    TimeEvent(ms);
    FrameEvent(ms);
}
// Ticks until the screen has settled: a run of frames left undrawn, no
// texture file being read, longer than two of the texture pump's retry
// intervals. One undrawn frame does not say the screen is still: the pump
// reads a file whose data is already there in the step that opens it,
// after that frame's drawing, and tries a texture not opened yet only every
// few frames. False when the screen is still drawn after `maxTicks` (ticks
// spent waiting for a file thread on a busy machine do not count, up to a
// minute).
inline bool TickUntilSettled(int maxTicks = 3000) {
    const auto reading = [] {
        for (TexLoadRequest* q = GrTexRegistry2d()->pending.Head(); q; q = GrTexRegistry2d()->pending.Next(q))
            if (q->file) return true;
        return false;
    };
    constexpr int kQuietFrames = 25;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int quiet = 0;
    for (int ticks = 0; ticks < maxTicks && std::chrono::steady_clock::now() < until;) {
        const uint32_t drawn = FrameGetDrawCounts().drawn;
        Tick();
        const bool busy = reading();
        if (!busy) ++ticks;
        quiet = (!busy && FrameGetDrawCounts().drawn == drawn) ? quiet + 1 : 0;
        if (quiet >= kQuietFrames) return true;
    }
    return false;
}
inline void WindowSized(uint32_t w, uint32_t h) {
    const uint32_t p[2] = {w, h};
    Send(FRAME_EVT_WINDOW_SIZED, p, 8);
}

struct MouseEvt {
    uint32_t button, doubleClick;
    float    x, y;
    uint32_t mask, modifiers;
};
// Pointer events at a point in UI units (the event system reports fractions).
inline void Mouse(uint32_t type, uint32_t button, float x, float y, uint32_t mask, uint32_t mods = 0,
                  uint32_t dbl = 0) {
    const FrameSize s = FrameGetScreenSize();
    MouseEvt e{button, dbl, std::isinf(x) ? x : x / s.width, std::isinf(y) ? y : y / s.height, mask, mods};
    Send(type, &e, sizeof e);
}
inline void Move(float x, float y, uint32_t mask = 0) { Mouse(FRAME_EVT_MOUSE_MOVE, 5, x, y, mask); }
inline void Down(uint32_t b, float x, float y, uint32_t mask) { Mouse(FRAME_EVT_MOUSE_DOWN, b, x, y, mask); }
inline void Up(uint32_t b, float x, float y, uint32_t mask) { Mouse(FRAME_EVT_MOUSE_UP, b, x, y, mask); }
inline void Click(uint32_t b, float x, float y) {
    Down(b, x, y, 1u << b);
    Up(b, x, y, 0);
}
inline void Key(uint32_t type, uint32_t code, uint32_t word2 = 0, uint32_t mods = 0) {
    const uint32_t p[3] = {code, word2, mods};
    Send(type, p, 12);
}
inline void KeyDown(uint32_t code, uint32_t mods = 0, uint32_t repeat = 0) { Key(FRAME_EVT_KEY_DOWN, code, repeat, mods); }
inline void KeyUp(uint32_t code, uint32_t mods = 0) { Key(FRAME_EVT_KEY_UP, code, 0, mods); }
inline void Char(char16_t c, uint32_t repeat = 0, uint32_t mods = 0) {
    const uint32_t p[3] = {uint32_t(c), repeat, mods};
    Send(FRAME_EVT_CHAR, p, 12);
}

class CycleTest : public ::testing::Test {
protected:
    grtest::TestDevice* device = nullptr;
    HandleRecord* gr = nullptr;
    FrameId root = 0;
    void SetUp() override {
        S() = State{};
        Evt() = EventStub{};
        gr = OpenDevice();
        FrameSetEventServices(StubServices());
        Start();
    }
    // The device the frame system draws on: the recording test back end
    // unless a fixture brings a real one.
    virtual HandleRecord* OpenDevice() {
        device = new grtest::TestDevice;
        return device->handle;
    }
    virtual void CloseDevice() {
        delete device;
        device = nullptr;
    }
    virtual void Start() {
        FrameInit(gr);
        root = FrameGetRoot();
        S().names[root] = "root";
    }
    void TearDown() override {
        S().hooks.clear();
        FrameShutdown();
        FrameReleaseDeadIds();
        FrameSetEventServices(nullptr);
        CloseDevice();
        gr = nullptr;
        S() = State{};
    }
    // A frame with the test procedure placed at {x, y} with size {w, h}
    // relative to its parent's client origin.
    FrameId Box(const std::string& name, FrameId parent, float x, float y, float w, float h, uint32_t style = 0,
                int proc = 0) {
        const FrameId f = Make(name, parent, proc, style);
        FrameSetRect(f, {x, y}, {w, h});
        return f;
    }
};

}  // namespace frtest
