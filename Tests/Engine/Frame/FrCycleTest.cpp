// Start-up, the time step with its smoothing, the per-frame cycle, the
// screen size and UI scale, application messages and the capture of
// replayed runs.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "Base/Exe/ExeFile.h"
#include "Base/rtl/Log.h"
#include "Engine/Frame/FrCursor.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

using Log = std::vector<std::string>;

class FrCycle : public CycleTest {};

// A frame subscribed to the cycle's broadcasts, logging what they carry.
struct Listener {
    FrameId id;
    std::vector<float> smoothed, raw, renderTimes;
    Log order;
};

// The frame procedure is handed no pointer to its listener, so it finds the listener here. There
// is one slot, so one listener is recorded at a time.
Listener* g_listener;

// Logs each message under its number and copies out the time that 61 and 67 carry, because the
// records are reached through w during the call. Handled messages end here with 0; the rest go on
// through FrameCallNext.
uint32_t ListenProc(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    Listener& L = *g_listener;
    switch (r->msg) {
    case FRAME_MSG_TIME_ADVANCED: {
        auto* t = reinterpret_cast<FrameTimeRecord*>(w);
        L.smoothed.push_back(t->smoothedSeconds);
        L.raw.push_back(t->rawSeconds);
        L.order.push_back("61");
        return 0;
    }
    case FRAME_MSG_FRAME_UPDATE: L.order.push_back("60"); return 0;
    case FRAME_MSG_BEFORE_RENDER:
        L.renderTimes.push_back(reinterpret_cast<FrameRenderRecord*>(w)->frameTime);
        L.order.push_back("67");
        return 0;
    case FRAME_MSG_AFTER_RENDER: L.order.push_back("68"); return 0;
    case FRAME_MSG_SCREEN_SIZE: L.order.push_back("69"); return 0;
    case FRAME_MSG_TIMER: L.order.push_back("55"); return 0;
    case FRAME_MSG_CLIENT_RECT: L.order.push_back("51"); return 0;
    case FRAME_MSG_MOVED: L.order.push_back("48"); return 0;
    default: return FrameCallNext(r, w, l);
    }
}

// The global is set before FrameCreate because ListenProc dereferences it for every message it
// gets, whatever the number.
FrameId MakeListener(Listener* L) {
    g_listener = L;
    L->id = FrameCreate(0, 0, 0, ListenProc, 0, nullptr);
    // These five are broadcasts and need a subscription. 55, 51 and 48 are logged without one:
    // they come from the frame's own timer and from its layout.
    for (uint32_t m : {60u, 61u, 67u, 68u, 69u}) FrameRegisterBroadcast(L->id, m);
    FrameSetRect(L->id, {10, 10}, {20, 20});
    return L->id;
}

TEST_F(FrCycle, StartUpSubscribesTheEventTableAndMakesTheRoot) {
    // Sorted on a copy, so the test fixes the set of subscribed event types and not the order in
    // which they were subscribed.
    std::vector<uint32_t> types = Evt().subscribed;
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<uint32_t>{1, 2, 3, 5, 15, 16, 17, 18, 19, 20, 21, 22, 23, 25, 26, 28, 29, 30,
                                             31, 32, 33, 35, 37}));
    EXPECT_EQ(Evt().devicesBound, 1u);
    EXPECT_EQ(root, 1u);
    EXPECT_TRUE(FrameIsInitialized());
    EXPECT_FALSE(FrameIsCapturing());
    EXPECT_FALSE(FrameIsFontTierAutomatic());
    EXPECT_DEATH(FrameInit(device->handle), "initialized");
}

// The expected values fit a running average of the raw times that starts at 0.03 and takes 1/8 of
// each new one, plus 1/8 of the time still owed. First frame: 0.03 * 7/8 + 0.016 / 8 = 0.02825,
// which leaves 0.016 - 0.02825 = -0.01225 owed. Second: 0.02671875 - 0.01225 / 8 = 0.0251875,
// which leaves -0.0214375.
TEST_F(FrCycle, SmoothingCarriesTheDifferenceAndPassesLongFramesThrough) {
    Listener L;
    MakeListener(&L);
    for (uint32_t ms : {16u, 16u, 300u, 16u}) TimeEvent(ms);
    ASSERT_EQ(L.smoothed.size(), 4u);
    // The 300 ms frame skips the average and settles the debt: 0.3 - 0.0214375 = 0.2785625, so the
    // first three smoothed times add up to the same 0.332 s as the raw ones. The fourth continues
    // from the average before the long frame: 0.02671875 * 7/8 + 0.002 = 0.0253789.
    const float expected[4] = {0.02825f, 0.0251875f, 0.2785625f, 0.0253789f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(L.smoothed[i], expected[i], 1e-6f) << i;
    EXPECT_FLOAT_EQ(L.raw[2], 0.3f);
}

TEST_F(FrCycle, AFrameEventBeforeAnyTimeEventDoesNothing) {
    Listener L;
    MakeListener(&L);
    // The number of device commands so far; an unchanged count at the end shows that neither frame
    // event reached the device.
    const size_t ends = grtest::executed.size();
    FrameEvent(16);
    EXPECT_TRUE(L.order.empty());
    EXPECT_EQ(grtest::executed.size(), ends);
    // A tick of no time (the scheduler woken twice in one millisecond) runs
    // no frame either, also while the smoothed time is positive.
    TimeEvent(16);
    // A zero time event still broadcasts 61, hence two of them in the log; it is the frame event
    // after it that must add nothing.
    TimeEvent(0);
    FrameEvent(0);
    EXPECT_EQ(L.order, (Log{"61", "61"}));
    EXPECT_EQ(grtest::executed.size(), ends);
}

TEST_F(FrCycle, StepsRunInTheirOrderAndTheFrameEnds) {
    Listener L;
    MakeListener(&L);
    // With a time of 0 the timer is due in the very next tick. It fires once: 55 is in the first
    // tick's log and missing from the second's.
    FrameSetTimer(L.id, 7, 0);
    Tick();
    EXPECT_EQ(L.order, (Log{"61", "60", "55", "51", "48", "67", "68"}));
    // The graphics frame ends last: the device's end-of-frame command.
    ASSERT_FALSE(grtest::executed.empty());
    EXPECT_EQ(grtest::executed.back().opcode, uint32_t(DDI_END_FRAME));
    L.order.clear();
    Tick();
    EXPECT_EQ(L.order, (Log{"61", "60", "67", "68"}));  // nothing moved: no layout messages
}

TEST_F(FrCycle, AMinimisedWindowAddsUpItsTimeForTheFirstDrawnFrameAtMostOneSecond) {
    Listener L;
    MakeListener(&L);
    Tick();
    // Drops the time of the frame drawn before minimising, so that index 0 below is the first
    // frame after the window is restored.
    L.renderTimes.clear();
    WindowSized(0, 0);
    for (int i = 0; i < 20; ++i) Tick(100);  // two seconds without drawing
    EXPECT_TRUE(L.renderTimes.empty());
    WindowSized(1024, 768);
    Tick(16);
    Tick(16);
    ASSERT_EQ(L.renderTimes.size(), 2u);
    // About 2 s have added up over the twenty ticks, and the frame gets 1 s of it. The excess is
    // dropped, not carried over: the next frame gets just its own smoothed time.
    EXPECT_FLOAT_EQ(L.renderTimes[0], 1.0f);
    EXPECT_FLOAT_EQ(L.renderTimes[1], L.smoothed.back());
}

// A window of w x h pixels and what it must give: a screen of W x H units and the pixel size P.
struct ScreenCase {
    uint32_t w, h;
    float    W, H, P;
};

TEST_F(FrCycle, ScreenSizeAndPixelSizeFromTheWindow) {
    // The minimum scales both sides by one factor, so the shape of the window is kept. 640 x 480
    // needs 792 / 640 = 1.2375, and 480 * 1.2375 = 594. 792 x 300 is short in height instead: 536
    // / 300 = 1.78667, and 792 * 1.78667 = 1415.04. P stays 1 in both. For 800 x 600 each side is
    // multiplied by P itself, and the result is already above the minimum.
    const ScreenCase cases[] = {
        {1024, 768, 1024, 768, 1},           // the diagonal is exactly 1280
        {800, 600, 888.889f, 666.667f, 1.11111f},
        {640, 480, 792, 594, 1},             // small windows keep at least 792 x 536 units
        {1920, 1080, 1920, 1080, 1},
        {792, 300, 1415.04f, 536, 1},
    };
    for (const ScreenCase& c : cases) {
        WindowSized(c.w, c.h);
        const FrameSize s = FrameGetScreenSize();
        EXPECT_NEAR(s.width, c.W, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(s.height, c.H, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(FrameGetPixelSize(), c.P, 1e-4f) << c.w << "x" << c.h;
    }
}

TEST_F(FrCycle, ScreenSizeChangesBroadcastOnceButReplaceEveryTime) {
    Listener L;
    MakeListener(&L);
    // Moves to another size first, so that 1024 x 768 below is a real change whatever size the
    // window started with.
    WindowSized(800, 600);
    Tick();
    L.order.clear();
    WindowSized(1024, 768);
    Tick();
    EXPECT_EQ(std::count(L.order.begin(), L.order.end(), "69"), 1);
    EXPECT_EQ(std::count(L.order.begin(), L.order.end(), "48"), 1);  // re-placed
    L.order.clear();
    WindowSized(1024, 768);
    Tick();
    EXPECT_EQ(std::count(L.order.begin(), L.order.end(), "69"), 0);
    EXPECT_EQ(std::count(L.order.begin(), L.order.end(), "51"), 1);  // the rectangles were reset again
    // A new font tier with the same window: re-placed, no 69.
    L.order.clear();
    FrameSetFontSizeTier(2);
    Tick();
    EXPECT_EQ(std::count(L.order.begin(), L.order.end(), "69"), 0);
    EXPECT_EQ(std::count(L.order.begin(), L.order.end(), "51"), 1);
    FrameSetFontSizeTier(0);
}

TEST_F(FrCycle, ADeviceResetIsClearedBeforeTheUiIsDrawn) {
    Tick();
    // Forgets the commands of the first tick, so that a clear found below belongs to the size
    // change or the frame after it.
    grtest::executed.clear();
    WindowSized(1280, 1024);
    Tick();
    std::vector<uint32_t> ops;
    for (const auto& e : grtest::executed) ops.push_back(e.opcode);
    const auto clear = std::find(ops.begin(), ops.end(), uint32_t(DDI_CLEAR));
    ASSERT_NE(clear, ops.end());
    EXPECT_LT(clear - ops.begin(), std::find(ops.begin(), ops.end(), uint32_t(DDI_END_FRAME)) - ops.begin());
    grtest::executed.clear();
    Tick();
    for (const auto& e : grtest::executed) EXPECT_NE(e.opcode, uint32_t(DDI_CLEAR));
}

struct AppMsgSeen {
    uint32_t flags = 0, code = 0, size = 0;
    std::string data;
};
// Filled by the hook with a copy of the payload, so the checks after Send do not depend on the
// record's data pointer.
AppMsgSeen g_app;

TEST_F(FrCycle, ApplicationMessagesReachEverySubscriberOf66) {
    const FrameId a = Make("a", 0), b = Make("b", 0);
    FrameRegisterBroadcast(a, FRAME_MSG_APP_MESSAGE);
    FrameRegisterBroadcast(b, FRAME_MSG_APP_MESSAGE);
    int seen = 0;
    Hook h = [&](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
        auto* r = reinterpret_cast<const FrameAppMsgRecord*>(w);
        // The string is built from pointer and size because the payload has no terminator: the
        // 32-byte event is filled exactly by 12 bytes of header and 20 of text.
        g_app = {r->flags, r->code, r->size, std::string(static_cast<const char*>(r->data), r->size)};
        ++seen;
        return 0;
    };
    On(a, FRAME_MSG_APP_MESSAGE, h);
    On(b, FRAME_MSG_APP_MESSAGE, h);
    uint8_t event[32];
    const uint32_t header[3] = {0x1234, 3, 20};  // as the event system stores it: code, key, size
    memcpy(event, header, 12);
    memcpy(event + 12, "twenty bytes of data", 20);
    Send(FRAME_EVT_APP_MSG, event, sizeof event);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(g_app.flags, 3u);
    EXPECT_EQ(g_app.code, 0x1234u);
    EXPECT_EQ(g_app.size, 20u);
    EXPECT_EQ(g_app.data, "twenty bytes of data");
}

TEST_F(FrCycle, InputModeChangesAreBroadcastAndGoToTheFocus) {
    const FrameId edit = Box("edit", 0, 0, 0, 10, 10);
    Tick();
    FrameSetFocus(edit);
    std::vector<uint32_t> changes;
    FrameRegisterBroadcast(edit, FRAME_MSG_INPUT_MODE);
    On(edit, FRAME_MSG_INPUT_MODE, [&](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
        auto* r = reinterpret_cast<FrameInputModeRecord*>(w);
        // Packs both modes into one number: 0 to 2 gives 2, while a needless broadcast from 2 to 2
        // would show up as 22.
        changes.push_back(r->previous * 10 + r->current);
        return 0;
    });
    TakeLog();
    // The events differ in the second word alone; the mode is the third, 2 in both. The second
    // event therefore changes no mode and must not be broadcast, yet the focus frame still gets 25
    // for each event.
    const uint32_t a[3] = {1, 7, 2}, b[3] = {1, 8, 2};
    Send(FRAME_EVT_INPUT_MODE, a, 12);
    Send(FRAME_EVT_INPUT_MODE, b, 12);
    EXPECT_EQ(changes, (std::vector<uint32_t>{2}));  // 0 -> 2 once
    EXPECT_EQ(Only(TakeLog(), {25}), (Log{"edit 25", "edit 25"}));
}

TEST_F(FrCycle, TheMouseCaptureEventReachesTheCursorSwitch) {
    const uint32_t zero = 0, one = 1;
    // A value of 0 counts as one hide and 1 as one show, on the same counter that FrameShowCursor
    // moves.
    Send(FRAME_EVT_MOUSE_CAPTURE, &zero, 4);
    EXPECT_EQ(FrameCursorGetInfo().counter, -1);
    Send(FRAME_EVT_MOUSE_CAPTURE, &one, 4);
    EXPECT_EQ(FrameCursorGetInfo().counter, 0);
}

// Capture runs in a folder of its own: "Capture" is looked up in the
// working folder.
class FrCapture : public CycleTest {
protected:
    std::string dir, home;
    // Takes the place of CycleTest::SetUp, which is not called, because the order matters: the
    // working folder and its "Capture" entry must exist before Start, where capture is decided.
    // playback is set after the stub is reset, since the reset would wipe it.
    void SetUp() override {
        char buf[4096];
        home = getcwd(buf, sizeof buf);
        char tmpl[] = "/tmp/frcapture-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        Prepare();
        S() = State{};
        Evt() = EventStub{};
        Evt().playback = 1;
        gr = OpenDevice();
        FrameSetEventServices(StubServices());
        Start();
    }
    // Puts "Capture" into the new working folder, as a folder or as a file. Runs before the engine
    // starts.
    virtual void Prepare() = 0;
    void TearDown() override {
        // The engine is shut down while its folder still exists, and the process steps out of the
        // folder before it is deleted.
        CycleTest::TearDown();
        ASSERT_EQ(chdir(home.c_str()), 0);
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
};

class FrCaptureFolder : public FrCapture {
    void Prepare() override { ASSERT_EQ(mkdir("Capture", 0700), 0); }
};
class FrCaptureFile : public FrCapture {
    void Prepare() override {
        std::ofstream("Capture") << "not a folder";
        // The refusal is logged during Start, before the test body runs, so the capture of the log
        // has to begin here.
        log = std::make_unique<LogCapture>();
    }

protected:
    std::unique_ptr<LogCapture> log;
};

TEST_F(FrCaptureFolder, EveryDrawnFrameIsSavedAsANumberedBitmap) {
    EXPECT_TRUE(FrameIsCapturing());
    EXPECT_EQ(FrameCursorGetInfo().counter, -1);  // hidden
    EXPECT_EQ(GrDeviceGetProp(device->handle, 1, 10), 640u);
    EXPECT_EQ(GrDeviceGetProp(device->handle, 1, 11), 480u);
    EXPECT_EQ(GrDeviceGetActivePropSet(device->handle), 1u);
    Tick();
    Tick();
    for (const char* name : {"Capture/00000000.bmp", "Capture/00000001.bmp"}) {
        // The frame hands the bitmap to the disk thread; it is whole once
        // the file layer has closed it.
        const std::string full = dir + "/" + name;
        ASSERT_EQ(ExeFileWaitClosed(std::u16string(full.begin(), full.end()).c_str(), 10000), 1) << name;
        std::ifstream in(name, std::ios::binary);
        ASSERT_TRUE(in.good()) << name;
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A 54-byte header and three bytes per pixel. A row is 640 * 3 = 1920 bytes, already a
        // multiple of 4, so the bitmap format adds no padding.
        ASSERT_EQ(bytes.size(), 54u + 640u * 480u * 3u);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        uint32_t w, h;
        uint16_t bpp;
        // Width, height and bits per pixel sit at offsets 18, 22 and 28 of a bitmap file; memcpy
        // reads them without regard to alignment.
        memcpy(&w, &bytes[18], 4);
        memcpy(&h, &bytes[22], 4);
        memcpy(&bpp, &bytes[28], 2);
        EXPECT_EQ(w, 640u);
        EXPECT_EQ(h, 480u);
        EXPECT_EQ(bpp, 24u);
    }
    // Two ticks give two files, numbered from 0; set-up must not have saved a frame of its own.
    EXPECT_FALSE(std::ifstream("Capture/00000002.bmp").good());
}

TEST_F(FrCaptureFile, ACaptureFileInsteadOfAFolderRefusesCaptureWithALogLine) {
    EXPECT_FALSE(FrameIsCapturing());
    EXPECT_TRUE(LogCapture::Has("\"Capture\" is a file, not a folder"));
    EXPECT_NE(GrDeviceGetActivePropSet(device->handle), 1u);
    Tick();  // the run goes on without capture
    std::ifstream in("Capture");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "not a folder");  // untouched
}

}  // namespace
