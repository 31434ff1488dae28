// The pump: takes the game window thread's messages one at a time through
// the input-method module and dispatches them to the window procedure. The
// thread's message queue stands in for the window system's: the window layer
// and other threads post to it, WM_QUIT comes once nothing else is waiting,
// and a close request (the window's close button, SIGINT, SIGTERM, SIGHUP, the
// display going away) arrives
// as WM_CLOSE to the window procedure.
#include <atomic>
#include <csignal>
#include <deque>
#include <mutex>

#include "Base/Os/OsInput.h"
#include "Base/Os/OsWindow.h"
#include "Platform/Window/PlatWindow.h"

namespace {

std::mutex g_queueLock;
std::deque<OsInputMsg>* g_queue;  // created on first post, kept for the process
std::atomic<uint32_t> g_quitPosted{0};
// Set from the SIGINT/SIGTERM handler, which may run on any thread, and read
// by the pump's thread: a lock-free atomic (safe in a signal handler).
std::atomic<int> g_closeRequested{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
OsWindowProc g_windowProc = nullptr;

std::deque<OsInputMsg>& Queue() {
    if (!g_queue) g_queue = new std::deque<OsInputMsg>();
    return *g_queue;
}

void OnQuitSignal(int) { g_closeRequested = 1; }

}  // namespace

void OsInputPostMessage(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam) {
    std::lock_guard<std::mutex> hold(g_queueLock);
    Queue().push_back(OsInputMsg{window, message, wParam, lParam, 0});
}

void OsInputPostQuit() { g_quitPosted.store(1); }

void OsInputRequestClose() { g_closeRequested = 1; }

uint32_t OsInputCloseRequested() { return g_closeRequested ? 1 : 0; }

uint32_t OsInputPeekThreadMessage(OsInputMsg* msg) {
    if (g_closeRequested) {
        *msg = OsInputMsg{0, WM_CLOSE, 0, 0, 0};
        return 1;
    }
    {
        std::lock_guard<std::mutex> hold(g_queueLock);
        if (g_queue && !g_queue->empty()) {
            *msg = g_queue->front();
            return 1;
        }
    }
    if (g_quitPosted.load()) {
        *msg = OsInputMsg{0, WM_QUIT, 0, 0, 0};
        return 1;
    }
    return 0;
}

uint32_t OsInputGetThreadMessage(OsInputMsg* msg) {
    if (g_closeRequested) {
        g_closeRequested = 0;
        *msg = OsInputMsg{0, WM_CLOSE, 0, 0, 0};
        return 1;
    }
    {
        std::lock_guard<std::mutex> hold(g_queueLock);
        if (g_queue && !g_queue->empty()) {
            *msg = g_queue->front();
            g_queue->pop_front();
            return 1;
        }
    }
    if (g_quitPosted.exchange(0)) {
        *msg = OsInputMsg{0, WM_QUIT, 0, 0, 0};
        return 0;
    }
    // Callers peek first; with nothing waiting this answers a timer tick.
    *msg = OsInputMsg{0, WM_TIMER, 0, 0, 0};
    return 1;
}

void OsInputClearThreadQueue() {
    std::lock_guard<std::mutex> hold(g_queueLock);
    if (g_queue) g_queue->clear();
    g_quitPosted.store(0);
    g_closeRequested = 0;
}

void OsInputSetWindowProc(OsWindowProc proc) { g_windowProc = proc; }

void OsInputSendMessage(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam) {
    if (g_windowProc) g_windowProc(window, message, wParam, lParam);
    else OsInputImeMessage(window, message, wParam, lParam);
}

uint32_t OsInputPumpMessage(uint32_t* quit) {
    const OsImeModule* ime = OsInputGetImeModule();
    OsInputMsg msg;
    // The desktop's events are taken once the queue runs dry, so that a
    // turn of the main loop reads them once, after what was posted before.
    if (!ime->peekMessage(&msg)) {
        OsWindowPollDesktop();
        if (!ime->peekMessage(&msg)) return 0;
    }
    uint32_t eaten = 0;
    if (!ime->getMessage(&msg, &eaten)) {
        *quit = 1;
        return 1;
    }
    if (eaten) return 1;
    // x86-64 arithmetic runs on SSE, whose precision the window procedure
    // cannot change, so there is no precision-control word to keep here.
    if (g_windowProc) g_windowProc(msg.window, msg.message, msg.wParam, msg.lParam);
    else OsInputImeMessage(msg.window, msg.message, msg.wParam, msg.lParam);
    return 1;
}

void OsInputCatchQuitSignals() {
    struct sigaction sa = {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // The terminal that started the client went away: quit as cleanly as for
    // SIGTERM, so that preferences and the archive are saved.
    sigaction(SIGHUP, &sa, nullptr);
    // So did the display the windows were on.
    PlatWindowOnDisplayLost(OsInputRequestClose);
}
