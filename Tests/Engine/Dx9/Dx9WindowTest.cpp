// The game window: placement on the monitor in the three window modes, the
// window procedure's property changes and switches, and the window commands.
#include "Tests/Engine/Dx9/Dx9TestEngine.h"
#include "Base/Os/OsInput.h"

#include "Engine/Dx9/Dx9DevPrivate.h"
#include "Platform/Window/PlatWindow.h"

#include <utility>

namespace {

// Feeds window messages and commands to the device window by hand and checks what comes out in the
// engine's properties, the active property set and the device. The fixture fixes the monitor, work
// area and frame sizes but does not call Create(), so a test can set window properties or install
// hooks first. Property set 0 is full screen, 1 is hidden and 2 is windowed. A size or position
// may travel either way: from the properties to the window on create and apply, or from the window
// back to the properties.
class Dx9WindowTest : public Dx9DeviceTest {
protected:
    void SetUp() override {
        Dx9DeviceTest::SetUp();
        // The work area ends 40 pixels above the monitor's bottom, so the two borderless modes
        // give different rectangles.
        const GfxRect mon{0, 0, 1920, 1080}, work{0, 0, 1920, 1040};
        Dx9WindowSetMonitor(&mon, &work);
        Dx9WindowSetFrameBorder(GfxRect{4, 30, 4, 4});
    }
    Dx9WindowInfo Info() {
        // A failed query is reported but does not stop the test; the record starts zeroed.
        Dx9WindowInfo i{};
        EXPECT_TRUE(Dx9WindowGetInfo(Dx9DeviceWindow(dev), &i));
        return i;
    }
};

TEST_F(Dx9WindowTest, PlacementKeepsAFramedWindowReachable) {
    struct Case {
        const char* what;
        uint32_t    mode;
        int32_t     x, y, w, h;
        GfxRect     client;
    };
    // Framed windows keep 30 pixels of width in reach: x -1000 becomes 30 - 640 = -610, and x 5000
    // becomes 1920 - 30 = 1890. The client top stays at 30 or lower so that the caption fits above
    // it. Size is limited separately from position: 2000 high becomes 1040 - 30 = 1010, and with y
    // still 40 the bottom lies at 1050, past the work area.
    const Case cases[] = {
        {"inside", 0, 100, 100, 640, 480, {100, 100, 740, 580}},
        {"left of the work area", 0, -1000, 100, 640, 480, {30 - 640, 100, 30, 580}},
        {"right of it", 0, 5000, 100, 640, 480, {1890, 100, 2530, 580}},
        {"above", 0, 10, -50, 640, 480, {10, 30, 650, 510}},
        {"too wide and tall", 0, 0, 40, 3000, 2000, {0, 40, 1920, 40 + 1010}},
        {"borderless on the work area", 1, 7, 7, 10, 10, {0, 0, 1920, 1040}},
        {"borderless on the monitor", 2, 7, 7, 10, 10, {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        engine.Set(2, 16, c.mode);
        // Negative positions are stored as their unsigned bit pattern and must come back signed.
        engine.Set(2, 6, uint32_t(c.x));
        engine.Set(2, 7, uint32_t(c.y));
        engine.Set(2, 10, uint32_t(c.w));
        engine.Set(2, 11, uint32_t(c.h));
        // The first case places the window while creating it; the later ones move that same
        // window, so both paths are held to one table.
        if (!created) ASSERT_EQ(Create(), 0u);
        else ASSERT_EQ(Exec(Dx9Rec(DDI_APPLY_PROPS, {0x80})), 0u);
        EXPECT_EQ(dev->windowRect.left, c.client.left) << c.what;
        EXPECT_EQ(dev->windowRect.top, c.client.top) << c.what;
        EXPECT_EQ(dev->windowRect.right, c.client.right) << c.what;
        EXPECT_EQ(dev->windowRect.bottom, c.client.bottom) << c.what;
        const Dx9WindowInfo i = Info();
        EXPECT_EQ(i.style & DX9_WS_OVERLAPPEDWINDOW, c.mode == 0 ? uint32_t(DX9_WS_OVERLAPPEDWINDOW) : 0u) << c.what;
        if (c.mode == 0) {
            EXPECT_EQ(i.rect.left, c.client.left - 4) << c.what;  // the frame around the client area
        }
    }
    // Mask 0x80000 puts the framed window back at the top-left.
    engine.Set(2, 16, 0);
    engine.Set(2, 10, 640);
    engine.Set(2, 11, 480);
    Exec(Dx9Rec(DDI_APPLY_PROPS, {0x80000 | 0x400}));
    // The position properties still hold 7, 7 from the last case, so 0, 30 can only come from the
    // mask.
    EXPECT_EQ(dev->windowRect.left, 0);
    EXPECT_EQ(dev->windowRect.top, 30);
}

TEST_F(Dx9WindowTest, MovesAndSizesBecomeMarkedProperties) {
    ASSERT_EQ(Create(), 0u);
    Dx9Window* w = Dx9DeviceWindow(dev);
    // The low word holds x and the high word y, both 16 bits: 0xFFF6 must be sign-extended to -10,
    // not read as 65526.
    Dx9WindowProc(w, DX9_WM_MOVE, 0, intptr_t(uint32_t(0xFFF6) | uint32_t(20) << 16));  // x -10
    EXPECT_EQ(int32_t(engine.props[2][6]), -10);
    EXPECT_EQ(engine.props[2][7], 20u);
    EXPECT_TRUE(engine.marked[2] >> 6 & 1);
    Dx9WindowProc(w, DX9_WM_SIZE, 0, intptr_t(300 | 200 << 16));
    EXPECT_EQ(engine.props[2][10], 300u);
    EXPECT_EQ(engine.props[2][11], 200u);
    // Minimising reports a size of 0 x 0, which would overwrite the size to return to if it were
    // stored.
    Dx9WindowProc(w, DX9_WM_SIZE, DX9_SIZE_MINIMIZED, 0);
    EXPECT_EQ(engine.props[2][10], 300u);  // minimised: not a size
    EXPECT_TRUE(Info().minimized);
    Dx9WindowProc(w, DX9_WM_SIZE, 0, intptr_t(300 | 200 << 16));
    // Close never destroys the window by itself.
    EXPECT_EQ(Dx9WindowProc(w, DX9_WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(Dx9DeviceWindow(dev), w);
}

TEST_F(Dx9WindowTest, AltEnterSwitchesWindowedAndFullScreenButNotHidden) {
    ASSERT_EQ(Create(), 0u);
    Dx9Window* w = Dx9DeviceWindow(dev);
    // 13 is the Enter key's character code, passed along with the system menu command that Alt
    // produces.
    Dx9WindowProc(w, DX9_WM_SYSCOMMAND, DX9_SC_KEYMENU, 13);
    EXPECT_EQ(dev->activeSet, 0u);
    EXPECT_EQ(dev->d3dDevice->Params().Windowed, 0);
    EXPECT_TRUE(Info().topmost);
    Dx9WindowProc(w, DX9_WM_SYSCOMMAND, DX9_SC_KEYMENU, 13);
    EXPECT_EQ(dev->activeSet, 2u);
    EXPECT_EQ(dev->d3dDevice->Params().Windowed, 1);
    engine.activeSet = 1;
    Exec(Dx9Rec(DDI_APPLY_PROPS, {0x80}));
    // Counted after the switch to the hidden set, so only a reset caused by the key press would
    // show.
    const uint32_t resets = engine.resets;
    Dx9WindowProc(w, DX9_WM_SYSCOMMAND, DX9_SC_KEYMENU, 13);
    EXPECT_EQ(dev->activeSet, 1u);
    EXPECT_EQ(engine.resets, resets);
}

TEST_F(Dx9WindowTest, ActivationTurnsTheStickyKeysShortcutOffAndBack) {
    ASSERT_EQ(Create(), 0u);
    Dx9Window* w = Dx9DeviceWindow(dev);
    Dx9WindowProc(w, DX9_WM_ACTIVATEAPP, 1, 0);
    EXPECT_TRUE(Info().stickyHotkeyOff);
    Dx9WindowProc(w, DX9_WM_ACTIVATEAPP, 0, 0);
    EXPECT_FALSE(Info().stickyHotkeyOff);
    // A clip left in place would hold the cursor inside the game while another program is active.
    EXPECT_FALSE(Info().cursorClipped);
}

TEST_F(Dx9WindowTest, DisplayChangeDuringAnUpdateIsDeferredNotLost) {
    ASSERT_EQ(Create(), 0u);
    // Setting the flag by hand stands for an update in progress when the message arrives.
    g_dx9Busy = 1;
    Dx9WindowProc(Dx9DeviceWindow(dev), DX9_WM_DISPLAYCHANGE, 0, 0);
    g_dx9Busy = 0;
    EXPECT_EQ(dev->pendingMask, 0x2005u);
    const uint32_t resets = engine.resets;
    // The command's own mask is 0, so the one reset must come from the pending mask, which is then
    // cleared.
    Exec(Dx9Rec(DDI_APPLY_PROPS, {0}));
    EXPECT_EQ(dev->pendingMask, 0u);
    EXPECT_EQ(engine.resets, resets + 1);
}


// The input-method hooks the device window calls, recorded.
struct ImeHooks {
    std::vector<std::vector<uint32_t>> calls;  // {what, arguments...}
};
// Global because the hooks are plain function pointers, made from lambdas that cannot capture a
// test's locals.
ImeHooks g_imeHooks;
// Each entry records its own position in the table first, then its arguments.
const OsImeDevice kRecordingIme = {
    [] { g_imeHooks.calls.push_back({0}); },
    [](uint32_t window) { g_imeHooks.calls.push_back({1, window}); },
    [] { g_imeHooks.calls.push_back({2}); },
    [](uint32_t flag) { g_imeHooks.calls.push_back({3, flag}); },
    [](uint32_t request, uint32_t first, uint32_t second) { g_imeHooks.calls.push_back({4, request, first, second}); },
};

// The configuration of a shown window says the game draws the input-method
// windows itself ({3, 1}).
TEST_F(Dx9WindowTest, TheWindowStartsTheInputMethodAndPassesItsCommands) {
    g_imeHooks = {};
    // Installed before Create(), which already makes the first three calls.
    OsInputSetImeDevice(&kRecordingIme);
    ASSERT_EQ(Create(), 0u);
    const uint32_t id = Dx9WindowId(Dx9DeviceWindow(dev));
    EXPECT_EQ(Exec(Dx9Rec(DDI_IME, {4, 2, 9})), 0u);
    EXPECT_EQ(Exec(Dx9Rec(DDI_IME, {0, 0, 0})), 0u);
    EXPECT_EQ(Exec(Dx9Rec(DDI_DESTROY_WINDOW)), 0u);
    EXPECT_EQ(Exec(Dx9Rec(DDI_IME, {1, 0, 0})), 0u);  // no window: not passed on
    OsInputSetImeDevice(nullptr);
    // Creation gives {0}, {1, id} and {3, 1}, the two commands give the {4, ...} entries, and
    // destroying the window gives {2}. The command sent afterwards succeeds but leaves no entry.
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{0}, {1, id}, {3, 1}, {4, 4, 2, 9}, {4, 0, 0, 0}, {2}}), g_imeHooks.calls);
}

TEST_F(Dx9WindowTest, WindowCommands) {
    ASSERT_EQ(Create(), 0u);
    void* handle = nullptr;
    // The command writes the window through the address carried in its record.
    EXPECT_EQ(Exec(Dx9Rec(DDI_GET_WINDOW, {Addr(&handle)})), 0u);
    EXPECT_EQ(handle, Dx9DeviceWindow(dev));
    EXPECT_EQ(Exec(Dx9Rec(DDI_IME, {5, 0, 0})), 0u);
    // The death check runs the command in a child process, so this device carries on unharmed.
    EXPECT_DEATH(Exec(Dx9Rec(DDI_IME, {7, 0, 0})), "");
    EXPECT_EQ(Exec(Dx9Rec(DDI_DESTROY_WINDOW)), 0u);
    EXPECT_EQ(Dx9DeviceWindow(dev), nullptr);
    // Without a window the device falls back to the hidden set.
    EXPECT_EQ(dev->activeSet, 1u);
    EXPECT_EQ(Exec(Dx9Rec(DDI_APPLY_PROPS, {0x80})), uint32_t(DDI_PROPS_FAILED));  // no window
}

}  // namespace

// The person resizes the game's window (a window manager's handles, or any
// client of the X server): after the next present the device has the
// window's size, within the smallest size and the screen, and the window is
// sized back where either cut it; a full-screen window keeps its size.
TEST_F(Dx9WindowTest, AWindowResizedFromOutsideGivesTheDeviceItsSize) {
    engine.Set(2, 16, 0);
    engine.Set(2, 6, 100);
    engine.Set(2, 7, 100);
    engine.Set(2, 10, 1024);
    engine.Set(2, 11, 768);
    ASSERT_EQ(Create(), 0u);
    PlatWindow* plat = Dx9WindowPlat(Dx9DeviceWindow(dev));
    if (!plat) GTEST_SKIP() << "no window layer (no video driver)";
    auto windowSize = [plat] {
        int w = 0, h = 0;
        PlatWindowGetSize(plat, &w, &h);
        return std::make_pair(w, h);
    };
    EXPECT_EQ(windowSize(), std::make_pair(1024, 768)) << "the window is the device's size";
    struct Case {
        const char* what;
        int         w, h;      // the window's new size
        uint32_t    bw, bh;    // the back buffer's afterwards
    } cases[] = {
        {"larger", 1280, 900, 1280, 900},
        {"smaller", 800, 600, 800, 600},
        {"a few pixels", 1, 1, DX9_MIN_WINDOW_WIDTH, DX9_MIN_WINDOW_HEIGHT},
        {"beyond the screen", 8000, 8000, 1920, 1040 - 30},
    };
    for (const Case& c : cases) {
        // Only the platform's window changes here; the device learns the new size during the next
        // present.
        PlatWindowResize(plat, c.w, c.h);
        ASSERT_EQ(Present(), 0u) << c.what;
        EXPECT_EQ(dev->backDesc.Width, c.bw) << c.what;
        EXPECT_EQ(dev->backDesc.Height, c.bh) << c.what;
        // The properties must follow too, or a later apply would work from the old size.
        EXPECT_EQ(engine.props[2][10], c.bw) << c.what;
        EXPECT_EQ(engine.props[2][11], c.bh) << c.what;
        // Where a limit applied, the window itself is resized: 8000 x 8000 ends at 1920 x 1010,
        // the work area less the caption's 30.
        EXPECT_EQ(windowSize(), std::make_pair(int(c.bw), int(c.bh))) << c.what;
    }
    // Full screen: the window's size is the mode's, whatever is done to it.
    engine.activeSet = 0;
    engine.Set(0, 10, 1024);
    engine.Set(0, 11, 768);
    ASSERT_EQ(Exec(Dx9Rec(DDI_APPLY_PROPS, {0x80})), 0u);
    // Read back rather than assumed, since the size in full screen is the mode's.
    const auto full = windowSize();
    EXPECT_EQ(full, std::make_pair(int(dev->backDesc.Width), int(dev->backDesc.Height)));
    PlatWindowResize(plat, 700, 500);
    ASSERT_EQ(Present(), 0u);
    EXPECT_EQ(windowSize(), full);
    EXPECT_EQ(dev->backDesc.Width, uint32_t(full.first));
}
