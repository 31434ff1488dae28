// Simple windows over the window layer: see OsWindow.h.
#include "Base/Os/OsWindow.h"

#include "Base/Exe/ExeTime.h"
#include "Base/Os/OsInput.h"
#include "Base/Os/OsPath.h"
#include "Base/Os/OsStr.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Platform/Ime/PlatIme.h"
#include "Platform/Window/PlatWindow.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace {
std::atomic<uint32_t> s_gameExposes{0};
}  // namespace

uint32_t OsInputGameWindowExposes() { return s_gameExposes.load(std::memory_order_relaxed); }

namespace {

struct FontEntry {
    PlatFont* font;
    uint32_t  height;
};

struct Record {
    std::vector<uint8_t>   bitmap;  // empty before the first paint
    std::vector<FontEntry> fonts;
    bool                   painting = false;
    OsSimpleWindow*        owner = nullptr;
    uint32_t               width = 0, height = 0;
    PlatWindow*            window = nullptr;
    uint32_t               handle = 0;
    uint32_t               timerMs = 0, timerDue = 0;
};

std::vector<Record>   s_records;
std::vector<uint32_t> s_free;
uint32_t              s_current;
std::deque<OsInputMsg> s_posted;
// Desktop input a driver pushed, waiting for the next poll of the desktop.
std::mutex             s_pushedLock;
std::deque<PlatEvent>  s_pushed;

// The button-face colour of the dialogs (blue, green, red).
constexpr uint8_t kButtonFace[3] = {240, 240, 240};

Record* RecordOf(OsSimpleWindow* self) {
    ASSERT_AT(self && self->slot < s_records.size(), "OsWindow", 0);
    return &s_records[self->slot];
}

Record* RecordByHandle(uint32_t handle) {
    if (!handle) return nullptr;
    for (Record& r : s_records)
        if (r.handle == handle) return &r;
    return nullptr;
}

uint32_t RoundUp4(uint32_t v) { return (v + 3) & ~3u; }

// The narrow text as code points: through the ANSI code page.
std::vector<uint32_t> CodePoints(const char* text, size_t bytes) {
    std::string part(text, bytes);
    std::u16string wide(OsStrToWide(nullptr, part.c_str(), 0) + 1, u'\0');
    OsStrToWide(wide.data(), part.c_str(), uint32_t(wide.size()));
    std::vector<uint32_t> out;
    for (size_t i = 0; i < wide.size() && wide[i]; ++i) {
        uint32_t c = wide[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

// The next character boundary in narrow text of the ANSI code page.
const char* CharNext(const char* p, const char* end) {
    if (p >= end) return end;
    if (OsStrAnsiCodePage() != OS_CP_UTF8) return p + 1;
    const unsigned char c = (unsigned char)*p;
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    return std::min(p + n, end);
}

bool IsCjkLocale() {
    const int32_t cp = OsGetCodePageClass(), lang = OsGetUserLanguage();
    return (cp == 5 && lang == 8) || (cp == 2 && lang == 1) || (cp == 3 && lang == 6) || (cp == 4 && lang == 7);
}

int Measure(PlatFont* font, const char* text, size_t bytes) {
    const std::vector<uint32_t> cps = CodePoints(text, bytes);
    return PlatFontMeasure(font, cps.data(), cps.size());
}

// How many bytes of the line fit in width (whole characters only).
uint32_t FitBytes(PlatFont* font, const char* line, const char* end, int width) {
    const char* fit = line;
    for (const char* p = line; p < end;) {
        const char* next = CharNext(p, end);
        if (Measure(font, line, size_t(next - line)) > width) break;
        fit = p = next;
    }
    return uint32_t(fit - line);
}

void Paint(Record* r) {
    if (r->painting || !r->window) return;
    r->painting = true;
    if (r->bitmap.empty()) r->bitmap.resize(size_t(r->width) * r->height * 3);
    for (size_t i = 0; i < r->bitmap.size(); i += 3) std::copy(kButtonFace, kButtonFace + 3, &r->bitmap[i]);
    r->owner->OnPaint(r->bitmap.data(), r->width);
    PlatWindowPresent(r->window, r->bitmap.data(), int(r->width), int(r->height), int(r->width * 3));
    r->painting = false;
}

void ReleaseAllIfFree() {
    for (const Record& r : s_records)
        if (r.owner) return;
    std::vector<Record>().swap(s_records);
    std::vector<uint32_t>().swap(s_free);
}

void DestroyRecordWindow(Record* r) {
    if (!r->window) return;
    if (s_current == r->handle) s_current = 0;
    PlatWindowDestroy(r->window);
    r->window = nullptr;
    r->handle = 0;
}

// One window message for a simple window: what the window procedure does.
void Dispatch(const OsInputMsg& msg) {
    Record* r = RecordByHandle(msg.window);
    if (!r) return;
    if (msg.message == WM_CLOSE) {
        DestroyRecordWindow(r);
        return;
    }
    if (msg.message == 0x000F /* WM_PAINT */) {
        Paint(r);
        return;
    }
    OsInputRecord record{};
    if (OsInputTranslate(&msg, &record)) r->owner->OnInput(&record);
}

// One desktop event as a window message. A simple window's comes back for
// its dialog's pump; the game window's goes to the input layer's ring, which
// the main loop reads, and false comes back, as for events that make no
// message.
bool FromDesktop(const PlatEvent& e, OsInputMsg* msg) {
    const bool simple = RecordByHandle(e.window) != nullptr;
    // A composition the input method emptied without a commit is dropped
    // once a key it passed on, a button or the focus going comes for the
    // game window.
    if ((e.kind == PLAT_EVENT_KEY_DOWN || e.kind == PLAT_EVENT_BUTTON_DOWN || e.kind == PLAT_EVENT_FOCUS_LOST) && !simple)
        PlatImeFeedSettle(e.window);
    const uint32_t pos = uint32_t(uint16_t(e.x)) | uint32_t(uint16_t(e.y)) << 16;
    OsInputMsg m{e.window, 0, 0, 0, 0};
    switch (e.kind) {
    case PLAT_EVENT_CLOSE: m.message = WM_CLOSE; break;
    case PLAT_EVENT_EXPOSE: m.message = 0x000F; break;
    case PLAT_EVENT_MOUSE_MOVE: m = OsInputMsg{e.window, WM_MOUSEMOVE, 0, pos, 0}; break;
    case PLAT_EVENT_BUTTON_DOWN:
    case PLAT_EVENT_BUTTON_UP: {
        const bool down = e.kind == PLAT_EVENT_BUTTON_DOWN;
        // The second press of a quick pair is a double click (a third
        // starts a new pair), as a window that asks for double clicks gets.
        const bool twice = down && e.key >= 2 && e.key % 2 == 0;
        const uint32_t b = e.button == 3 ? (twice ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP)
                         : e.button == 2 ? (twice ? WM_MBUTTONDBLCLK : down ? WM_MBUTTONDOWN : WM_MBUTTONUP)
                                         : (twice ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP);
        m = OsInputMsg{e.window, b, down ? 1u : 0u, pos, 0};
        break;
    }
    case PLAT_EVENT_KEY_DOWN:
    case PLAT_EVENT_KEY_UP: {
        if (!e.key) return false;
        // The scan code and the 0xE0 prefix (bit 24) in the message word;
        // bit 30 says the key was down before (a repeat, and every release).
        const uint32_t vk = OsInputUsVkFromScan(e.key & 0xFF);
        const uint32_t l = 1 | (e.key & 0x1FF) << 16 | (e.kind == PLAT_EVENT_KEY_UP ? 0xC0000000u : 0) |
                           (e.kind == PLAT_EVENT_KEY_DOWN && e.button ? 0x40000000u : 0);
        m = OsInputMsg{e.window, e.kind == PLAT_EVENT_KEY_DOWN ? WM_KEYDOWN : WM_KEYUP, vk, l, 0};
        break;
    }
    case PLAT_EVENT_WHEEL: {
        // The wheel message carries the pointer in screen coordinates and
        // 120 a notch in the high word of its first parameter.
        if (simple) return false;
        int wx = 0, wy = 0;
        PlatWindowGetPosition(PlatWindowFromId(e.window), &wx, &wy);
        const int32_t delta = std::clamp(int32_t(e.key) * 120, -32768, 32767);
        const uint32_t screen = uint32_t(uint16_t(e.x + wx)) | uint32_t(uint16_t(e.y + wy)) << 16;
        m = OsInputMsg{e.window, WM_MOUSEWHEEL, uint32_t(uint16_t(delta)) << 16, screen, 0};
        break;
    }
    case PLAT_EVENT_SIZE:
        // The game's device reads its window's new size when it draws the
        // next frame: one is asked for as for an uncovered window.
        if (simple) return false;
        s_gameExposes.fetch_add(1, std::memory_order_relaxed);
        return false;
    case PLAT_EVENT_FOCUS_GAINED: m.message = WM_SETFOCUS; break;
    case PLAT_EVENT_FOCUS_LOST: m.message = WM_KILLFOCUS; break;
    // The game window's input method: a composition drives the input-method
    // service, which sends the window its messages, and committed text ends
    // it. Text typed with no composition is characters for the window; the
    // simple windows take no compositions.
    case PLAT_EVENT_TEXT_EDITING:
        if (!simple) PlatImeFeedEditing(e.window, e.text, e.x);
        return false;
    case PLAT_EVENT_TEXT_INPUT: {
        if (!simple && PlatImeComposing(e.window)) {
            PlatImeFeedCommit(e.window, e.text);
            return false;
        }
        char16_t units[32];
        const uint32_t n = PlatImeUtf8ToUtf16(e.text, units, 32);
        for (uint32_t i = 0; i < n; ++i) {
            if (simple) s_posted.push_back(OsInputMsg{e.window, WM_CHAR, units[i], 1, 0});
            else OsInputPostMessage(e.window, WM_CHAR, units[i], 1);
        }
        return false;
    }
    default: return false;
    }
    if (simple) {
        *msg = m;
        return true;
    }
    // The game window is drawn by the frame loop, which counts the times
    // it was uncovered so that a frame left undrawn is drawn again then;
    // closing it asks the client to quit, as the quit signals do.
    if (m.message == 0x000F) {
        s_gameExposes.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    if (m.message == WM_CLOSE) {
        OsInputRequestClose();
        return false;
    }
    OsInputPostMessage(m.window, m.message, m.wParam, m.lParam);
    return false;
}

// The longest a waiting pump goes without looking for a quit request.
constexpr uint32_t kQuitLookMs = 50;

bool NextMessage(OsInputMsg* msg, uint32_t waitMs) {
    if (!s_posted.empty()) {
        *msg = s_posted.front();
        s_posted.pop_front();
        return true;
    }
    // Timers that are due.
    const uint32_t now = ExeTimeGetMs();
    for (Record& r : s_records)
        if (r.window && r.timerMs && int32_t(now - r.timerDue) >= 0) {
            r.timerDue = now + r.timerMs;
            *msg = OsInputMsg{r.handle, WM_TIMER, 1, 0, 0};
            return true;
        }
    // With the display gone no event comes any more: each simple window is
    // closed as by its close box, so that a dialog waiting for an answer
    // ends (with none).
    if (PlatWindowDisplayLost()) {
        for (const Record& r : s_records)
            if (r.window) {
                *msg = OsInputMsg{r.handle, WM_CLOSE, 0, 0, 0};
                return true;
            }
        return false;
    }
    PlatEvent e;
    if (!PlatWindowPollEvent(&e, waitMs)) return false;
    return FromDesktop(e, msg);
}

}  // namespace

OsSimpleWindow::~OsSimpleWindow() {
    if (slot != 0xFFFFFFFFu) OsWindowFree(this);
}

void OsWindowCreate(OsSimpleWindow* self, const char* title, uint32_t width, uint32_t height, uint32_t withCloseBox) {
    ASSERT(self && title);
    uint32_t slot;
    if (!s_free.empty()) {
        slot = s_free.back();
        s_free.pop_back();
    } else {
        slot = uint32_t(s_records.size());
        s_records.emplace_back();
    }
    self->slot = slot;
    Record& r = s_records[slot];
    r = Record{};
    r.owner = self;
    r.width = RoundUp4(width);
    r.height = RoundUp4(height);
    int sw = 0, sh = 0;
    PlatWindowScreenSize(&sw, &sh);
    const int x = std::max(0, (sw - int(r.width)) >> 1), y = std::max(0, (sh - int(r.height)) >> 1);
    // The title is narrow text of the ANSI code page; the window layer takes UTF-8.
    std::u16string wide(OsStrToWide(nullptr, title, 0) + 1, u'\0');
    OsStrToWide(wide.data(), title, uint32_t(wide.size()));
    char utf8[1024];
    OsStrToNarrowCp(utf8, wide.c_str(), sizeof utf8, OS_CP_UTF8);
    // A dialog can be up before the game window's loop runs (the start-up
    // update): losing the display asks for the quit from then on as well.
    PlatWindowOnDisplayLost(OsInputRequestClose);
    r.window = PlatWindowCreate(utf8, x, y, int(r.width), int(r.height), withCloseBox ? uint32_t(PLAT_WINDOW_CLOSE_BOX) : 0u);
    r.handle = PlatWindowId(r.window);
    if (r.handle) s_current = r.handle;
}

void OsWindowFree(OsSimpleWindow* self) {
    Record* r = RecordOf(self);
    ASSERT_AT(!r->painting, "OsWindow", 0);
    DestroyRecordWindow(r);
    for (auto it = r->fonts.rbegin(); it != r->fonts.rend(); ++it) PlatFontClose(it->font);
    *r = Record{};
    s_free.push_back(self->slot);
    self->slot = 0xFFFFFFFFu;
    ReleaseAllIfFree();
}

uint32_t OsWindowDestroy(OsSimpleWindow* self) {
    Record* r = RecordOf(self);
    if (!r->window) return 0;
    DestroyRecordWindow(r);
    return 1;
}

void OsWindowPushDesktopInput(uint32_t window, OsDesktopInputKind kind, int32_t x, int32_t y, uint32_t button,
                              uint32_t key) {
    static constexpr PlatEventKind kKinds[] = {PLAT_EVENT_MOUSE_MOVE, PLAT_EVENT_BUTTON_DOWN, PLAT_EVENT_BUTTON_UP,
                                               PLAT_EVENT_KEY_DOWN,   PLAT_EVENT_KEY_UP,      PLAT_EVENT_WHEEL};
    ASSERT(kind <= OS_DESKTOP_WHEEL);
    std::lock_guard<std::mutex> g(s_pushedLock);
    s_pushed.push_back(PlatEvent{kKinds[kind], window, x, y, button, key, {}});
}

void OsWindowPushDesktopText(uint32_t window, const char* utf8) {
    std::lock_guard<std::mutex> g(s_pushedLock);
    for (const char* p = utf8; p && *p;) {
        const uint8_t lead = uint8_t(*p);
        const size_t n = lead < 0x80             ? 1
                         : (lead & 0xE0) == 0xC0 ? 2
                         : (lead & 0xF0) == 0xE0 ? 3
                         : (lead & 0xF8) == 0xF0 ? 4
                                                 : 0;
        bool whole = n != 0 && !(n == 2 && lead < 0xC2) && !(n == 4 && lead > 0xF4);
        for (size_t i = 1; whole && i < n; ++i) whole = (uint8_t(p[i]) & 0xC0) == 0x80;
        if (!whole) {
            LogMsgA(LOG_LEVEL_ERROR, "Window: pushed text is not UTF-8 at byte %zu; the rest is left out", size_t(p - utf8));
            return;
        }
        PlatEvent e{PLAT_EVENT_TEXT_INPUT, window, 0, 0, 0, 0, {}};
        std::memcpy(e.text, p, n);
        s_pushed.push_back(e);
        p += n;
    }
}

void OsWindowPollDesktop() {
    OsInputMsg msg;
    for (;;) {
        PlatEvent e;
        {
            std::lock_guard<std::mutex> g(s_pushedLock);
            if (s_pushed.empty()) break;
            e = s_pushed.front();
            s_pushed.pop_front();
        }
        if (FromDesktop(e, &msg)) s_posted.push_back(msg);
    }
    if (!PlatWindowAnyOpen()) return;
    PlatEvent e;
    while (PlatWindowPollEvent(&e, 0))
        if (FromDesktop(e, &msg)) s_posted.push_back(msg);
}

uint32_t OsWindowDisplayLost() { return PlatWindowDisplayLost() ? 1 : 0; }

uint32_t OsWindowPump(uint32_t wait) {
    bool any = false;
    for (const Record& r : s_records) any |= r.window != nullptr;
    if (!any) return 0;
    // A quit request (a quit signal, the game window's close) ends the
    // windows' modal loops: nothing more is pumped.
    if (OsInputCloseRequested()) return 0;
    OsInputMsg msg;
    if (NextMessage(&msg, 0)) {
        Dispatch(msg);
        return 1;
    }
    for (size_t i = 0; i < s_records.size(); ++i)
        if (s_records[i].window) s_records[i].owner->OnIdle();
    if (!wait) return 1;
    // Block until a message comes (or the next timer is due). A quit signal
    // only sets a flag (nothing else is safe in its handler), so the wait
    // goes in short slices with a look at the flag between them.
    uint32_t waitMs = kQuitLookMs;
    const uint32_t now = ExeTimeGetMs();
    for (const Record& r : s_records)
        if (r.window && r.timerMs) waitMs = std::min<uint32_t>(waitMs, std::max<int32_t>(1, int32_t(r.timerDue - now)));
    while (!NextMessage(&msg, waitMs)) {
        if (OsInputCloseRequested()) return 0;
        bool open = false;
        for (const Record& r : s_records) open |= r.window != nullptr;
        if (!open) return 1;
    }
    Dispatch(msg);
    return 1;
}

void OsWindowSetTimer(OsSimpleWindow* self, uint32_t ms) {
    Record* r = RecordOf(self);
    r->timerMs = std::max<uint32_t>(ms, 1);
    r->timerDue = ExeTimeGetMs() + r->timerMs;
}

void OsWindowKillTimer(OsSimpleWindow* self) { RecordOf(self)->timerMs = 0; }

uint32_t OsWindowRefresh(OsSimpleWindow* self) {
    Record* r = RecordOf(self);
    if (!r->window) return 0;
    Paint(r);
    return 1;
}

uint32_t OsWindowAddFont(OsSimpleWindow* self, int32_t height, uint32_t bold, uint32_t underline) {
    Record* r = RecordOf(self);
    const uint32_t abs = uint32_t(height < 0 ? -height : height);
    // "MS Shell Dlg" below 21 pixels, else the default face.
    const PlatFontFace face = abs < 21 ? PLAT_FACE_DIALOG : PLAT_FACE_DEFAULT;
    PlatFont* font = PlatFontOpen(face, int(abs), bold != 0, underline != 0);
    r->fonts.push_back({font, abs});
    return uint32_t(r->fonts.size() - 1);
}

uint32_t OsWindowGetFontHeight(OsSimpleWindow* self, uint32_t font) {
    Record* r = RecordOf(self);
    return font < r->fonts.size() ? r->fonts[font].height : 0;
}

uint32_t OsWindowGetFontClass(OsSimpleWindow* self, uint32_t font) {
    if (OsGetCodePageClass() == 0 || OsGetUserLanguage() == 0) return 0;
    const uint32_t h = OsWindowGetFontHeight(self, font);
    return h <= 11 ? 1 : h <= 17 ? 2 : 3;
}

const char* OsWindowWrapCut(const char* line, const char* end, uint32_t fitBytes, bool cjk) {
    // The first character boundary beyond what fits.
    const char* cut = line;
    while (cut < end && uint32_t(cut - line) <= fitBytes) cut = CharNext(cut, end);
    if (cjk) return cut;
    // Back to a space: stop where the character or the one before is a
    // space, at the latest one character after the start.
    const char* second = CharNext(line, end);
    const char* p = cut;
    while (p > second && p[0] != ' ' && p[-1] != ' ') --p;
    if (p > second && p < end + 1) return p;
    return cut;
}

void OsWindowDrawText(const OsDrawTextArgs* a) {
    ASSERT(a && a->self && a->text && a->rect && a->color);
    if (a->next) *a->next = a->text;
    Record* r = RecordOf(a->self);
    if (!r->painting || a->font >= r->fonts.size() || !r->fonts[a->font].font) return;
    PlatFont* font = r->fonts[a->font].font;
    const char* line = a->text;
    const char* end = line;
    while (*end && *end != '\n') ++end;
    const int32_t left = a->rect[0], top = a->rect[1], right = a->rect[2], bottom = a->rect[3];
    const char* cut = end;
    if (a->flags & OS_TEXT_WRAP) {
        const uint32_t fit = FitBytes(font, line, end, right - left);
        if (line + fit < end) cut = OsWindowWrapCut(line, end, fit, IsCjkLocale());
    }
    const std::vector<uint32_t> cps = CodePoints(line, size_t(cut - line));
    const int width = PlatFontMeasure(font, cps.data(), cps.size());
    const int fh = PlatFontHeight(font);
    int x = left;
    if (a->flags & OS_TEXT_RIGHT) x = right - width;
    else if (a->flags & OS_TEXT_CENTER) x = (left + right) / 2 - width / 2;
    int y = top;
    if (a->flags & OS_TEXT_BOTTOM) y = bottom - fh;
    else if ((a->flags & OS_TEXT_VCENTER) && fh < bottom - top) y = top + (bottom - top - fh) / 2;
    const int whole[4] = {0, 0, int(r->width), int(r->height)};
    const int clip[4] = {left, top, right, bottom};
    PlatFontDraw(font, r->bitmap.data(), int(r->width), int(r->height), int(r->width * 3), x, y, cps.data(),
                 cps.size(), a->color, (a->flags & OS_TEXT_WRAP) ? whole : clip);
    if (a->next) {
        const char* n = cut;
        while (*n == ' ') ++n;
        if (*n == '\n') ++n;
        *a->next = n;
    }
}

uint32_t OsWindowMeasureText(OsSimpleWindow* self, uint32_t font, const char* text) {
    Record* r = RecordOf(self);
    if (!r->painting || font >= r->fonts.size() || !r->fonts[font].font) return 0;
    const int w = Measure(r->fonts[font].font, text, StrLenA(text));
    return uint32_t(std::min<int>(w, int(r->width)));
}

uint32_t OsWindowGetCurrent() { return s_current; }

void OsCenterWindow(uint32_t window) {
    Record* r = RecordByHandle(window);
    int sw, sh;
    if (!r || !PlatWindowScreenSize(&sw, &sh)) return;
    PlatWindowMove(r->window, std::max(0, (sw - int(r->width)) / 2), std::max(0, (sh - int(r->height)) / 2));
}

uint32_t OsMinimizeWindow(uint32_t window) {
    Record* r = RecordByHandle(window);
    if (!r) return 0;
    if (PlatWindowIsMinimized(r->window)) return 1;
    PlatWindowMinimize(r->window);
    return 0;
}

void OsRestoreWindow(uint32_t window) {
    if (Record* r = RecordByHandle(window)) PlatWindowRestore(r->window);
}

uint32_t OsWindowGetHandle(OsSimpleWindow* self) { return RecordOf(self)->handle; }

void OsWindowGetSize(OsSimpleWindow* self, uint32_t* width, uint32_t* height) {
    Record* r = RecordOf(self);
    *width = r->width;
    *height = r->height;
}

const uint8_t* OsWindowGetPixels(OsSimpleWindow* self) {
    Record* r = RecordOf(self);
    return r->bitmap.empty() ? nullptr : r->bitmap.data();
}

void OsWindowGetPosition(OsSimpleWindow* self, int32_t* x, int32_t* y) {
    int px, py;
    PlatWindowGetPosition(RecordOf(self)->window, &px, &py);
    *x = px;
    *y = py;
}

void OsWindowPostMessage(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam) {
    s_posted.push_back(OsInputMsg{window, message, wParam, lParam, 0});
}

void OsWindowGetStorage(uint32_t* records, uint32_t* freeSlots) {
    *records = uint32_t(s_records.size());
    *freeSlots = uint32_t(s_free.size());
}

uint32_t OsWindowAvailable() { return PlatWindowInit() ? 1 : 0; }

uint32_t OsWindowOnDisplay() { return PlatWindowOnDisplay() ? 1 : 0; }
void     OsWindowUseNoDisplay() { PlatWindowUseNoDisplay(); }

uint32_t OsWindowClientToScreen(uint32_t window, int32_t* point) {
    if (window == 0) return 1;  // no window: the screen's points (as above)
    PlatWindow* w = PlatWindowFromId(window);
    if (!w) return 0;
    int x = 0, y = 0;
    PlatWindowGetPosition(w, &x, &y);
    point[0] += x;
    point[1] += y;
    return 1;
}

uint32_t OsWindowPointerClip(int32_t* rect) {
    int w = 0, h = 0;
    if (!PlatWindowScreenSize(&w, &h) || w <= 0 || h <= 0) return 0;
    rect[0] = rect[1] = 0;
    rect[2] = w;
    rect[3] = h;
    return 1;
}

uint32_t OsWindowPointerGet(int32_t* point) {
    int x = 0, y = 0;
    if (!PlatPointerGet(&x, &y)) return 0;
    point[0] = x;
    point[1] = y;
    return 1;
}

void OsWindowPointerSet(int32_t x, int32_t y) { PlatPointerWarp(x, y); }
void OsWindowPointerShow(uint32_t show) { PlatPointerShow(show != 0); }

uint32_t OsWindowScreenToClient(uint32_t window, int32_t* point) {
    // A run with no window (a headless device) has its picture at the
    // screen's origin: its points are the screen's.
    if (window == 0) return 1;
    PlatWindow* w = PlatWindowFromId(window);
    if (!w) return 0;
    int x = 0, y = 0;
    PlatWindowGetPosition(w, &x, &y);
    point[0] -= x;
    point[1] -= y;
    return 1;
}
