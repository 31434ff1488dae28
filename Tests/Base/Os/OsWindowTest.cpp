// Simple windows, headless under SDL's dummy video driver: the pictures of a
// splash window and an error box against committed references, pixel for
// pixel; size, placement, text layout and wrapping, the pump, input,
// timers and the module's storage; and the game window's desktop input
// reaching the main loop's pump with no dialog open.
#include "Base/Os/OsDialog.h"
#include "Base/Os/OsInput.h"
#include "Base/Os/OsWindow.h"
#include "Platform/Window/PlatWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>


namespace {

// Before the window layer starts: no display is needed, except by the cases
// their own CTest entry runs on an X server (VY_OS_TEST_ON_X=1).
const int s_headless = std::getenv("VY_OS_TEST_ON_X") ? 0 : setenv("SDL_VIDEODRIVER", "dummy", 1);

std::string Fixture(const char* name) { return std::string(VY_SOURCE_DIR) + "/Tests/Base/Os/fixtures/" + name; }

// The picture as a binary PPM (RGB); VY_WRITE_REFERENCE=1 writes the
// reference instead of comparing.
void CompareWithReference(OsSimpleWindow* w, const char* name) {
    uint32_t width, height;
    OsWindowGetSize(w, &width, &height);
    const uint8_t* bgr = OsWindowGetPixels(w);
    ASSERT_NE(bgr, nullptr);
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        ppm.push_back(char(bgr[i * 3 + 2]));
        ppm.push_back(char(bgr[i * 3 + 1]));
        ppm.push_back(char(bgr[i * 3 + 0]));
    }
    if (const char* write = std::getenv("VY_WRITE_REFERENCE"); write && std::strcmp(write, "1") == 0) {
        std::ofstream(Fixture(name), std::ios::binary) << ppm;
        return;
    }
    std::ifstream in(Fixture(name), std::ios::binary);
    const std::string reference((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(reference.size(), ppm.size()) << name;
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < ppm.size(); ++i)
        if (ppm[i] != reference[i] && !differ++) first = i;
    EXPECT_EQ(differ, 0u) << name << ": first difference at byte " << first;
}

// A splash window of the kind the downloader shows: a banner, the product
// name, a paragraph, a progress bar and a small version line.
class Splash : public OsSimpleWindow {
public:
    Splash() {
        OsWindowCreate(this, "Velmora", 601, 199, 0);
        title = OsWindowAddFont(this, 32, 1, 0);
        body = OsWindowAddFont(this, 13, 0, 0);
        link = OsWindowAddFont(this, 11, 0, 1);
    }
    ~Splash() override { OsWindowFree(this); }
    void OnPaint(uint8_t* p, uint32_t width) override {
        for (uint32_t y = 0; y < 56; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                uint8_t* d = p + (size_t(y) * width + x) * 3;
                d[0] = 96;
                d[1] = uint8_t(32 + y);
                d[2] = 16;
            }
        const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0}, blue[3] = {200, 80, 0};
        const int32_t banner[4] = {0, 0, int32_t(width), 56};
        OsDrawTextArgs t{this, title, white, banner, OS_TEXT_CENTER | OS_TEXT_VCENTER, "Velmora", nullptr};
        OsWindowDrawText(&t);
        const char* text = "Preparing the game files. This takes a few minutes the first time; later starts only "
                           "fetch what changed.";
        int32_t top = 68;
        while (*text) {
            const int32_t rect[4] = {20, top, 400, top + 16};
            OsDrawTextArgs a{this, body, black, rect, OS_TEXT_WRAP, text, &text};
            OsWindowDrawText(&a);
            top += 16;
        }
        for (uint32_t y = 140; y < 156; ++y)
            for (uint32_t x = 20; x < 584; ++x) {
                uint8_t* d = p + (size_t(y) * width + x) * 3;
                const bool filled = x < 20 + (584 - 20) * 2 / 5, edge = y == 140 || y == 155 || x == 20 || x == 583;
                d[0] = edge ? 80 : filled ? 40 : 255;
                d[1] = edge ? 80 : filled ? 160 : 255;
                d[2] = edge ? 80 : filled ? 40 : 255;
            }
        const int32_t bottom[4] = {20, 160, 584, 196};
        OsDrawTextArgs v{this, body, black, bottom, OS_TEXT_RIGHT | OS_TEXT_BOTTOM, "Build 36859", nullptr};
        OsWindowDrawText(&v);
        OsDrawTextArgs l{this, link, blue, bottom, OS_TEXT_BOTTOM, "Support web site", nullptr};
        OsWindowDrawText(&l);
        measured = OsWindowMeasureText(this, body, "Build 36859");
    }
    void OnIdle() override { ++idles; }
    void OnInput(const OsInputRecord* r) override { records.push_back(*r); }
    uint32_t title = 0, body = 0, link = 0, measured = 0, idles = 0;
    std::vector<OsInputRecord> records;
};

// A start with no display and no XDG_RUNTIME_DIR (a service, a CI job)
// ends on the off-screen driver and prints nothing: SDL left to itself
// tries Wayland first, whose library writes "error: XDG_RUNTIME_DIR is
// invalid or not set" on stderr.
TEST(PlatWindowDeathTest, NoDisplayStartsQuietlyOffScreen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"}) unsetenv(v);
            const bool up = PlatWindowInit();
            std::fprintf(stderr, "[%s]", up ? SDL_GetCurrentVideoDriver() : "none");
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::EndsWith("[offscreen]"));
    EXPECT_EXIT(
        {
            for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"}) unsetenv(v);
            PlatWindowInit();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("XDG_RUNTIME_DIR")));
}

}  // namespace

TEST(OsWindow, SplashAndErrorBoxMatchTheirReferences) {
    ASSERT_EQ(s_headless, 0);
    {
        Splash splash;
        ASSERT_NE(OsWindowGetHandle(&splash), 0u);
        ASSERT_EQ(OsWindowRefresh(&splash), 1u);
        CompareWithReference(&splash, "splash.ppm");
        EXPECT_GT(splash.measured, 40u);
    }
    OsMessageDialog box("Error: unable to create folder. The installation folder could not be made; choose another "
                        "one and try again.",
                        "Velmora", true);
    ASSERT_NE(OsWindowGetHandle(&box), 0u);
    CompareWithReference(&box, "error-box.ppm");
}

TEST(OsWindow, SizeAndPlacement) {
    Splash splash;
    uint32_t w, h;
    OsWindowGetSize(&splash, &w, &h);
    EXPECT_EQ(w, 604u);
    EXPECT_EQ(h, 200u);
    int32_t x, y;
    OsWindowGetPosition(&splash, &x, &y);
    EXPECT_EQ(x, (1024 - 604) / 2);  // the dummy screen is 1024 x 768
    EXPECT_EQ(y, (768 - 200) / 2);
    EXPECT_EQ(OsWindowGetCurrent(), OsWindowGetHandle(&splash));
    EXPECT_EQ(OsWindowGetFontHeight(&splash, splash.title), 32u);

    struct Wide : OsSimpleWindow {
        Wide() { OsWindowCreate(this, "wide", 2000, 900, 1); }
        ~Wide() override { OsWindowFree(this); }
    } wide;
    OsWindowGetPosition(&wide, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    OsCenterWindow(OsWindowGetHandle(&wide));
    OsWindowGetPosition(&wide, &x, &y);
    EXPECT_EQ(x, 0);
}

TEST(OsWindow, WrapRule) {
    struct Case {
        const char* text;
        uint32_t    fit;
        bool        cjk;
        size_t      cut;
    };
    const Case cases[] = {
        {"aaaaa bbbbb ccccc", 13, false, 12},  // back to after the second space
        {"aaaaa bbbbb ccccc", 13, true, 14},   // one character beyond what fits
        {"aaaaa bbbbb ccccc", 11, false, 12},  // the space itself is the boundary
        {"abcdefghij", 4, false, 5},           // no space: the cut stays
        {"a bcdefghij", 4, false, 2},          // two characters after the start: moved
        {" abcdefghij", 4, false, 5},          // only one character after the start: not moved
        {"ab cdefghij", 4, false, 3},
    };
    for (const Case& c : cases) {
        const char* end = c.text + std::strlen(c.text);
        EXPECT_EQ(size_t(OsWindowWrapCut(c.text, end, c.fit, c.cjk) - c.text), c.cut) << c.text << " " << c.fit;
    }
}

TEST(OsWindow, TextOutsideAPaintAndTheNextLine) {
    Splash splash;
    const uint8_t black[3] = {0, 0, 0};
    const int32_t rect[4] = {0, 0, 600, 20};
    const char* text = "fits";
    const char* next = nullptr;
    OsDrawTextArgs a{&splash, splash.body, black, rect, 0, text, &next};
    OsWindowDrawText(&a);  // not painting: only the next pointer is set
    EXPECT_EQ(next, text);
    EXPECT_EQ(OsWindowMeasureText(&splash, splash.body, "fits"), 0u);
    EXPECT_EQ(OsWindowGetPixels(&splash), nullptr);

    // During a paint: a fitting text ends at its NUL; a line break and the
    // blanks before it are passed.
    struct Probe : OsSimpleWindow {
        Probe() {
            OsWindowCreate(this, "probe", 200, 40, 0);
            font = OsWindowAddFont(this, 13, 0, 0);
        }
        ~Probe() override { OsWindowFree(this); }
        void OnPaint(uint8_t*, uint32_t) override {
            const uint8_t c[3] = {0, 0, 0};
            const int32_t r[4] = {0, 0, 200, 20};
            OsDrawTextArgs a{this, font, c, r, OS_TEXT_WRAP, "short", &first};
            OsWindowDrawText(&a);
            OsDrawTextArgs b{this, font, c, r, OS_TEXT_WRAP, "one  \ntwo", &second};
            OsWindowDrawText(&b);
            OsDrawTextArgs bad{this, 7, c, r, 0, "bad font", &third};
            OsWindowDrawText(&bad);
        }
        uint32_t    font = 0;
        const char* first = nullptr;
        const char* second = nullptr;
        const char* third = nullptr;
    } probe;
    ASSERT_EQ(OsWindowRefresh(&probe), 1u);
    EXPECT_STREQ(probe.first, "");
    EXPECT_STREQ(probe.second, "two");
    EXPECT_STREQ(probe.third, "bad font");
}

TEST(OsWindow, PumpInputTimerAndStorage) {
    uint32_t records, freeSlots;
    EXPECT_EQ(OsWindowPump(0), 0u);  // no window: nothing runs
    {
        Splash a;
        EXPECT_EQ(a.slot, 0u);
        {
            Splash b;
            EXPECT_EQ(b.slot, 1u);
        }
        Splash c;
        EXPECT_EQ(c.slot, 1u);  // the freed slot is used again
        // Pump until the queue is empty: then every owner gets its idle call.
        while (a.idles == 0) ASSERT_EQ(OsWindowPump(0), 1u);
        EXPECT_GE(c.idles, 1u);

        const uint32_t handle = OsWindowGetHandle(&a);
        OsWindowPostMessage(handle, WM_LBUTTONDOWN, 1, 30u | 40u << 16);
        OsWindowPostMessage(handle, WM_LBUTTONUP, 0, 30u | 40u << 16);
        while (a.records.size() < 2) ASSERT_EQ(OsWindowPump(1), 1u);
        EXPECT_EQ(a.records[0].kind, OS_INPUT_BUTTON_DOWN);
        EXPECT_EQ(a.records[0].x, 30);
        EXPECT_EQ(a.records[0].y, 40);
        EXPECT_EQ(a.records[1].kind, OS_INPUT_BUTTON_UP);

        OsWindowSetTimer(&a, 1);
        a.records.clear();
        while (a.records.empty()) ASSERT_EQ(OsWindowPump(1), 1u);
        EXPECT_EQ(a.records[0].kind, OS_INPUT_TIMER);
        OsWindowKillTimer(&a);

        OsWindowPostMessage(handle, WM_CLOSE, 0, 0);
        while (OsWindowGetHandle(&a)) OsWindowPump(1);
        EXPECT_EQ(OsWindowDestroy(&a), 0u);
        EXPECT_EQ(OsWindowRefresh(&a), 0u);
    }
    OsWindowGetStorage(&records, &freeSlots);
    EXPECT_EQ(records, 0u);
    EXPECT_EQ(freeSlots, 0u);
    Splash again;
    EXPECT_EQ(again.slot, 0u);
}

// A quit request that comes while the pump waits for a message ends the
// wait (a quit signal's handler only sets the request's flag, as
// OsInputRequestClose does; the disc install tests send the signal itself),
// and the pump answers 0 while the request waits, so that the windows' modal
// loops end; nothing is dispatched. The window's timer, 20 s away, is what a
// pump that missed the request would wake for.
TEST(OsWindow, AQuitRequestEndsAWaitingPumpAndTheModalLoops) {
    struct Waiting : OsSimpleWindow {
        Waiting() { OsWindowCreate(this, "Velmora", 64, 64, 1); }
        ~Waiting() override { OsWindowFree(this); }
        void OnPaint(uint8_t*, uint32_t) override {}
        void OnIdle() override {
            std::lock_guard<std::mutex> g(lock);
            idle = true;
            changed.notify_all();
        }
        void OnInput(const OsInputRecord* r) override { records.push_back(*r); }
        std::mutex                 lock;
        std::condition_variable    changed;
        bool                       idle = false;
        std::vector<OsInputRecord> records;
    };
    OsInputClearThreadQueue();
    Waiting w;
    OsWindowSetTimer(&w, 20000);
    // The request comes once the pump has run dry and is about to wait, or waits.
    std::thread requester([&w] {
        {
            std::unique_lock<std::mutex> g(w.lock);
            w.changed.wait(g, [&w] { return w.idle; });
        }
        OsInputRequestClose();
    });
    while (!OsInputCloseRequested() && w.records.empty() && OsWindowPump(1)) {}
    requester.join();
    EXPECT_TRUE(w.records.empty());  // no timer came
    EXPECT_EQ(OsInputCloseRequested(), 1u);
    EXPECT_EQ(OsWindowPump(1), 0u);
    EXPECT_EQ(OsWindowPump(0), 0u);
    OsInputClearThreadQueue();
    EXPECT_EQ(OsWindowPump(0), 1u);  // once taken, the windows run again
}

TEST(OsWindow, ErrorBoxEndsOnEnter) {
    OsMessageDialog box("Done.", "Velmora", false);
    OsWindowPostMessage(OsWindowGetHandle(&box), WM_KEYDOWN, 0x0D, 1u | 0x1Cu << 16);
    box.RunModal();
    EXPECT_TRUE(box.Done());
    EXPECT_EQ(OsWindowGetHandle(&box), 0u);
}

// A window that waits for an answer opens only where a person sees it: an
// X11 or Wayland window with its display named. SDL's windows without a
// screen (offscreen, its pick when no display is reachable; dummy; evdev)
// and a driver whose display variable is unset or empty do not count.
TEST(OsWindow, OnlyAWindowOnARealDisplayCountsAsSeen) {
    struct Case {
        const char* driver;
        const char* display;
        const char* wayland;
        bool seen;
    } cases[] = {
        {"x11", ":0", nullptr, true},
        {"wayland", nullptr, "wayland-0", true},
        {"x11", nullptr, "wayland-0", false},
        {"x11", "", nullptr, false},
        {"wayland", ":0", nullptr, false},
        {"wayland", ":0", "", false},
        {"offscreen", ":0", "wayland-0", false},
        {"dummy", ":0", "wayland-0", false},
        {"evdev", ":0", "wayland-0", false},
        {"KMSDRM", nullptr, nullptr, false},
        {nullptr, ":0", "wayland-0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatWindowDriverOnDisplay(c.driver, c.display, c.wayland), c.seen)
            << (c.driver ? c.driver : "(none)") << " " << (c.display ? c.display : "(unset)") << " "
            << (c.wayland ? c.wayland : "(unset)");
    // With no display named SDL is sent straight to its off-screen driver
    // (no Wayland attempt to print its failure); a named driver or display
    // leaves SDL its own choice.
    struct Choice {
        const char* sdl;
        const char* display;
        const char* wayland;
        const char* chosen;
    } choices[] = {
        {nullptr, nullptr, nullptr, "offscreen"}, {"", "", "", "offscreen"},  {nullptr, ":0", nullptr, nullptr},
        {nullptr, nullptr, "wayland-0", nullptr}, {"dummy", nullptr, nullptr, nullptr}, {"x11", ":0", "", nullptr},
    };
    for (const Choice& c : choices) {
        const char* chosen = PlatWindowVideoDriverChoice(c.sdl, c.display, c.wayland);
        EXPECT_STREQ(chosen, c.chosen) << (c.sdl ? c.sdl : "(unset)") << " " << (c.display ? c.display : "(unset)")
                                       << " " << (c.wayland ? c.wayland : "(unset)");
    }
    // This run's windows go to SDL's dummy driver: they can be opened, and
    // nobody sees them.
    EXPECT_EQ(OsWindowAvailable(), 1u);
    EXPECT_EQ(OsWindowOnDisplay(), 0u);
}

namespace {

// The window messages the main loop's pump hands the window procedure, kept
// from now on (the list starts empty).
struct PumpedMessage {
    uint32_t message, wParam, lParam;
    bool operator==(const PumpedMessage&) const = default;
};
std::vector<PumpedMessage>& RecordPumpedMessages() {
    static std::vector<PumpedMessage> got;
    got.clear();
    OsInputSetWindowProc([](uint32_t, uint32_t m, uint32_t w, uint32_t l) { got.push_back({m, w, l}); });
    return got;
}

}  // namespace

// The game window (any window that is not a simple one) takes the desktop's
// keys, buttons and close through the main loop's pump alone: the keys as
// their set-1 scan codes with the 0xE0 prefix in bit 24 and the US virtual
// keys (a held key's repeats with bit 30, the key down before), the close as
// the client's close request (the thread's WM_CLOSE).
TEST(OsWindow, TheGameWindowsDesktopInputReachesTheMainLoopsPump) {
    ASSERT_TRUE(PlatWindowInit());
    OsInputClearThreadQueue();
    PlatWindow* game = PlatWindowCreate("game", 0, 0, 64, 64, 0);
    ASSERT_NE(game, nullptr);
    const uint32_t id = PlatWindowId(game);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // its own showing
    auto key = [id](SDL_Scancode code, bool down, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = id;
        e.key.keysym.scancode = code;
        e.key.repeat = repeat ? 1 : 0;
        ASSERT_EQ(1, SDL_PushEvent(&e));
    };
    key(SDL_SCANCODE_W, true);
    key(SDL_SCANCODE_W, true, true);  // held: the desktop repeats it
    key(SDL_SCANCODE_LEFT, true);
    key(SDL_SCANCODE_RCTRL, true);
    key(SDL_SCANCODE_F12, true);
    key(SDL_SCANCODE_W, false);
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.windowID = id;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.x = 30;
    b.button.y = 40;
    b.button.clicks = 1;
    ASSERT_EQ(1, SDL_PushEvent(&b));
    // A quick second press in the same place is a double click; a third
    // is a plain press again.
    SDL_Event u = b;
    u.type = SDL_MOUSEBUTTONUP;
    for (uint8_t clicks : {2, 3}) {
        ASSERT_EQ(1, SDL_PushEvent(&u));
        b.button.clicks = clicks;
        ASSERT_EQ(1, SDL_PushEvent(&b));
    }
    std::vector<PumpedMessage>& got = RecordPumpedMessages();
    uint32_t quit = 0;
    for (int i = 0; i < 64 && got.size() < 11 && OsInputPumpMessage(&quit); ++i) {}
    EXPECT_EQ((std::vector<PumpedMessage>{{WM_KEYDOWN, 'W', 1u | 0x11u << 16},
                                {WM_KEYDOWN, 'W', 1u | 0x11u << 16 | 0x40000000u},  // a repeat: down before
                                {WM_KEYDOWN, 0x25, 1u | 0x14Bu << 16},  // left arrow: prefixed
                                {WM_KEYDOWN, 0x11, 1u | 0x11Du << 16},  // right control
                                {WM_KEYDOWN, 0x7B, 1u | 0x58u << 16},
                                {WM_KEYUP, 'W', 1u | 0x11u << 16 | 0xC0000000u},
                                {WM_LBUTTONDOWN, 1, 30u | 40u << 16},
                                {WM_LBUTTONUP, 0, 30u | 40u << 16},
                                {WM_LBUTTONDBLCLK, 1, 30u | 40u << 16},
                                {WM_LBUTTONUP, 0, 30u | 40u << 16},
                                {WM_LBUTTONDOWN, 1, 30u | 40u << 16}}),
              got);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(1, SDL_PushEvent(&close));
    got.clear();
    for (int i = 0; i < 64 && got.empty() && OsInputPumpMessage(&quit); ++i) {}
    EXPECT_EQ((std::vector<PumpedMessage>{{WM_CLOSE, 0, 0}}), got) << "closing the game window asks the client to close";
    OsInputSetWindowProc(nullptr);
    PlatWindowDestroy(game);
    OsInputClearThreadQueue();
}

// A held button that turns the camera captures the desktop's pointer: the
// window layer gives the translation the screen to move in and the pointer
// to recentre, so that each move after the capture is measured from the
// screen's middle (on the old code the capture had no platform and failed,
// and no drag turned anything).
TEST(OsWindow, TheWindowLayerCapturesThePointerForARelativeDrag) {
    ASSERT_TRUE(PlatWindowInit());
    int w = 0, h = 0;
    ASSERT_TRUE(PlatWindowScreenSize(&w, &h));
    ASSERT_EQ(1u, OsCursorCapture());
    OsInputMsg m{0, WM_MOUSEMOVE, 0, uint32_t(w / 2 + 30) | uint32_t(h / 2 - 20) << 16, 0};
    OsInputRecord r{};
    ASSERT_EQ(1u, OsInputTranslate(&m, &r));
    EXPECT_EQ(OS_INPUT_MOUSE_MOVE, r.kind);
    EXPECT_EQ(30, r.x);
    EXPECT_EQ(-20, r.y);
    OsCursorRelease();
}

// Input a driver pushes (the road shots' scripted input) comes out of the
// pump as the desktop's would, in order, also in a run with no window at all
// (a headless device): keys with their scan codes, buttons and moves at
// their points, the wheel with 120 a notch at its point, which with no
// window is the screen's.
TEST(OsWindow, PushedDesktopInputReachesThePumpInOrderWithNoWindow) {
    ASSERT_TRUE(PlatWindowInit());
    OsInputClearThreadQueue();
    ASSERT_FALSE(PlatWindowAnyOpen());
    OsWindowPushDesktopInput(0, OS_DESKTOP_KEY_DOWN, 0, 0, 0, 0x11);
    OsWindowPushDesktopInput(0, OS_DESKTOP_MOVE, 30, 40, 0, 0);
    OsWindowPushDesktopInput(0, OS_DESKTOP_BUTTON_DOWN, 30, 40, 3, 0);
    OsWindowPushDesktopInput(0, OS_DESKTOP_BUTTON_UP, 31, 41, 3, 0);
    OsWindowPushDesktopInput(0, OS_DESKTOP_WHEEL, 50, 60, 0, uint32_t(-2));
    OsWindowPushDesktopInput(0, OS_DESKTOP_KEY_UP, 0, 0, 0, 0x11);
    std::vector<PumpedMessage>& got = RecordPumpedMessages();
    uint32_t quit = 0;
    for (int i = 0; i < 64 && got.size() < 6 && OsInputPumpMessage(&quit); ++i) {}
    EXPECT_EQ((std::vector<PumpedMessage>{{WM_KEYDOWN, 'W', 1u | 0x11u << 16},
                                {WM_MOUSEMOVE, 0, 30u | 40u << 16},
                                {WM_RBUTTONDOWN, 1, 30u | 40u << 16},
                                {WM_RBUTTONUP, 0, 31u | 41u << 16},
                                {WM_MOUSEWHEEL, uint32_t(uint16_t(-240)) << 16, 50u | 60u << 16},
                                {WM_KEYUP, 'W', 1u | 0x11u << 16 | 0xC0000000u}}),
              got);
    OsInputSetWindowProc(nullptr);
    OsInputClearThreadQueue();
}

// Pushed text comes out as the window layer's typed characters, one UTF-16
// unit a message (a character beyond the first plane as its pair), between
// the keys pushed around it; text that stops being UTF-8 is cut there.
TEST(OsWindow, PushedTextReachesThePumpAsCharactersBetweenTheKeys) {
    ASSERT_TRUE(PlatWindowInit());
    struct Case {
        const char*           name;
        const char*           text;
        std::vector<uint32_t> units;
    };
    const Case kCases[] = {
        {"plain", "hi you", {'h', 'i', ' ', 'y', 'o', 'u'}},
        {"two- to four-byte characters", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0xE9, 0x20AC, 0xD83D, 0xDE00}},
        {"a stray continuation byte", "ok\x80no", {'o', 'k'}},
        {"a lead byte cut short", "a\xE2\x82", {'a'}},
        {"an overlong lead", "b\xC0\xAF" "c", {'b'}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OsInputClearThreadQueue();
        OsWindowPushDesktopInput(0, OS_DESKTOP_KEY_DOWN, 0, 0, 0, 0x1C);
        OsWindowPushDesktopText(0, c.text);
        OsWindowPushDesktopInput(0, OS_DESKTOP_KEY_UP, 0, 0, 0, 0x1C);
        std::vector<PumpedMessage>& got = RecordPumpedMessages();
        const size_t want = c.units.size() + 2;
        uint32_t quit = 0;
        for (int i = 0; i < 64 && got.size() < want && OsInputPumpMessage(&quit); ++i) {}
        std::vector<PumpedMessage> expected{{WM_KEYDOWN, 0x0D, 1u | 0x1Cu << 16}};
        for (uint32_t u : c.units) expected.push_back({WM_CHAR, u, 1});
        expected.push_back({WM_KEYUP, 0x0D, 1u | 0x1Cu << 16 | 0xC0000000u});
        EXPECT_EQ(expected, got);
        OsInputSetWindowProc(nullptr);
    }
    OsInputClearThreadQueue();
}

// On a real X display (the test's own CTest entry runs it under xvfb-run):
// a click that comes while the window takes the keyboard (the click that
// brings a window forward, or one right after the window took the focus
// back) reaches it, as it does on the desktop the client was made for. The
// window layer's toolkit drops a click it reads within a few milliseconds of
// the focus arriving, so a client slow to read its events (a long frame)
// lost such clicks.
TEST(OsWindowOnX, CTEST_AClickThatComesWithTheKeyboardReachesTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
    ASSERT_TRUE(PlatWindowInit());
    ASSERT_TRUE(PlatWindowOnDisplay());
    PlatWindow* game = PlatWindowCreate("game", 0, 0, 300, 200, 0);
    PlatWindow* other = PlatWindowCreate("other", 400, 0, 100, 100, 0);
    ASSERT_TRUE(game && other);
    // Waits (up to 10 s) for an event of `kind` on `window`.
    auto await = [](PlatEventKind kind, PlatWindow* window) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        PlatEvent e;
        while (std::chrono::steady_clock::now() < until)
            if (PlatWindowPollEvent(&e, 50) && e.kind == kind && e.window == PlatWindowId(window)) return true;
        return false;
    };
    PlatWindowRestore(other);
    ASSERT_TRUE(await(PLAT_EVENT_FOCUS_GAINED, other)) << "the other window never took the keyboard";
    // The focus comes back and the click follows before the events are read.
    PlatWindowRestore(game);
    int x = 0, y = 0;
    PlatWindowGetPosition(game, &x, &y);
    const std::string click =
        "xdotool mousemove --sync " + std::to_string(x + 100) + " " + std::to_string(y + 80) + " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0) << click;
    EXPECT_TRUE(await(PLAT_EVENT_BUTTON_DOWN, game)) << "the click was dropped";
    PlatWindowDestroy(other);
    PlatWindowDestroy(game);
}
