// The diagnostic's front: a small dialog with the six tests' labels and
// states and one button (Cancel, then View results) while the worker runs.
// Without a display that someone looks at (no video, or the offscreen and
// dummy drivers of headless runs) progress goes to standard error.
#include "Shell/Diag.h"

#include "Base/Os/OsInput.h"
#include "Base/Os/OsWindow.h"
#include "Base/rtl/Path.h"
#include "Platform/Posix/PosixText.h"
#include "Shell/Url.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool s_autoView;

void ShowProgress(void*, uint32_t test, bool done) {
    std::fprintf(stderr, "%-32s %s\n", DiagTestLabel(test), done ? "Complete" : "Testing...");
}

int32_t Dx(int32_t v) { return v * 3 / 2; }
int32_t Dy(int32_t v) { return v * 13 / 8; }

// The worker thread reaches the dialog through Progress, which stores into the atomic m_status;
// drawing, input and state changes belong to the thread that pumps the window. The 50 ms timer
// drives Poll, which turns the stored values into state changes.
class DiagDialog : public OsSimpleWindow {
public:
    enum State { RUNNING = 0, CANCELING = 1, FINISHED = 2 };

    explicit DiagDialog(const char16_t* logPath) : m_logPath(logPath) {
        char title[64];
        const std::string product = PlatToUtf8(GetProductName());
        std::snprintf(title, sizeof title, "%s", product.c_str());
        OsWindowCreate(this, title, uint32_t(Dx(190)), uint32_t(Dy(100)), 1);
        m_font = OsWindowAddFont(this, 13, 0, 0);
        m_bold = OsWindowAddFont(this, 13, 1, 0);
        // Cleared before DiagStart, because the worker may report its first test before the
        // constructor returns.
        for (auto& s : m_status) s = 0;
        OsWindowSetTimer(this, 50);
        m_run = DiagStart(logPath, DiagDefaultHosts(), Progress, this);
        OsWindowRefresh(this);
    }
    ~DiagDialog() override {
        // Still set when the window was closed during a run. The worker holds a pointer to this
        // dialog, so it must have ended before the window and the members go.
        if (m_run) {
            DiagCancel(m_run);
            DiagFinish(m_run);
        }
        OsWindowFree(this);
    }

    // 0: closed without results; 1: the user asked to see the results.
    int Run() {
        while (m_end < 0 && OsWindowGetHandle(this)) OsWindowPump(1);
        return m_end < 0 ? 0 : m_end;
    }

    void OnPaint(uint8_t* p, uint32_t width) override {
        const uint8_t black[3] = {0, 0, 0}, grey[3] = {128, 128, 128}, edge[3] = {112, 112, 112},
                      fill[3] = {225, 225, 225};
        for (uint32_t k = 0; k < 6; ++k) {
            // Row 2, for example, has its top at Dy(30) = 48 and its bottom at Dy(38) = 61.
            const int32_t label[4] = {Dx(10), Dy(10 + 10 * int32_t(k)), Dx(140), Dy(18 + 10 * int32_t(k))};
            OsDrawTextArgs a{this, m_font, black, label, 0, DiagTestLabel(k), nullptr};
            OsWindowDrawText(&a);
            const uint32_t s = m_status[k];
            if (!s) continue;
            const int32_t status[4] = {Dx(140), label[1], int32_t(width), label[3]};
            OsDrawTextArgs b{this, m_font, black, status, 0, s == 1 ? "Testing..." : "Complete", nullptr};
            OsWindowDrawText(&b);
        }
        const int32_t button[4] = {Dx(70), Dy(80), Dx(120), Dy(92)};
        for (int32_t y = button[1]; y < button[3]; ++y)
            for (int32_t x = button[0]; x < button[2]; ++x) {
                const bool border = y == button[1] || y == button[3] - 1 || x == button[0] || x == button[2] - 1;
                // A pixel is three bytes and rows follow each other without padding.
                std::memcpy(p + (size_t(y) * width + size_t(x)) * 3, border ? edge : fill, 3);
            }
        const char* text = m_state == RUNNING ? "Cancel" : m_state == CANCELING ? "Canceling" : "View results";
        OsDrawTextArgs c{this, m_bold, m_state == CANCELING ? grey : black, button, OS_TEXT_CENTER | OS_TEXT_VCENTER,
                         text, nullptr};
        OsWindowDrawText(&c);
    }

    void OnInput(const OsInputRecord* r) override {
        if (r->kind == OS_INPUT_TIMER) {
            Poll();
            return;
        }
        const bool enter = r->kind == OS_INPUT_KEY_DOWN && (r->a == OS_KEY_ENTER || r->a == OS_KEY_SPACE);
        // The same rectangle OnPaint fills, x 105 to 179 and y 130 to 148; the right and bottom
        // limits are excluded.
        const bool click = r->kind == OS_INPUT_BUTTON_UP && r->x >= Dx(70) && r->x < Dx(120) && r->y >= Dy(80) &&
                           r->y < Dy(92);
        if (enter || click) Press();
    }

private:
    static void Progress(void* user, uint32_t test, bool done) {
        static_cast<DiagDialog*>(user)->m_status[test] = done ? 2 : 1;
    }
    // While running, a press just asks for the cancel and Poll completes it on a later tick. In
    // CANCELING a press does nothing, so DiagCancel is not repeated.
    void Press() {
        if (m_state == RUNNING) {
            m_state = CANCELING;
            DiagCancel(m_run);
            OsWindowRefresh(this);
        } else if (m_state == FINISHED) {
            m_end = 1;
        }
    }
    void Poll() {
        bool finished = true;
        for (uint32_t k = 0; k < 6; ++k) finished &= m_status[k] == 2;
        OsWindowRefresh(this);
        if (m_state == CANCELING || finished) {
            // The worker ends by itself now; its log is written on return.
            if (!m_run) return;
            // DiagFinish blocks here until the worker has ended; m_end = 0 then ends Run without
            // opening the results.
            if (m_state == CANCELING) {
                DiagFinish(m_run);
                m_run = nullptr;
                m_end = 0;
                return;
            }
            // The worker reports the last test done before it writes the log, so the wait for its
            // end must come before FINISHED offers the log to the user.
            DiagFinish(m_run);
            m_run = nullptr;
            m_state = FINISHED;
            OsWindowKillTimer(this);
            OsWindowRefresh(this);
            if (s_autoView) Press();
        }
    }

    std::u16string        m_logPath;
    DiagRun*              m_run = nullptr;
    std::atomic<uint32_t> m_status[6];
    State                 m_state = RUNNING;
    int                   m_end = -1;
    uint32_t              m_font = 0, m_bold = 0;
};

bool HeadlessDisplay() { return !OsWindowOnDisplay(); }

}  // namespace

void DiagSetAutoView(bool on) { s_autoView = on; }

void DiagRunDialog(const char16_t* logPath) {
    // Auto view takes the dialog even on a headless display, as long as windows are available.
    if ((!HeadlessDisplay() || s_autoView) && OsWindowAvailable()) {
        int result = 0;
        {
            // The inner block destroys the dialog before the log is opened or another run starts.
            // Without a window handle, its destructor cancels and ends the run the constructor
            // began, and the run below starts afresh with console progress.
            DiagDialog dialog(logPath);
            if (OsWindowGetHandle(&dialog)) {
                result = dialog.Run();
            } else {
                result = -1;
            }
        }
        if (result == 1) UrlLaunchFileW(logPath);
        if (result >= 0) return;
    }
    DiagRun* run = DiagStart(logPath, DiagDefaultHosts(), ShowProgress, nullptr);
    DiagFinish(run);
    std::fprintf(stderr, "Results: %s\n", PlatPathToNative(logPath).c_str());
}
