// The input ring and message translation. The window procedure appends every
// window message (after the input-method module has seen it); the event
// system drains the ring once per tick, turning each message into at most one
// input record. Once per presented frame the ring is compacted: read records
// go at once, an unread one survives one full frame.
#include <cstring>

#include "Base/Os/OsInput.h"
#include "Base/Os/OsWindow.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/AssertAt.h"

namespace {

// Queues window messages as raw bytes and turns them into input records on demand.
// OsInputImeMessage shows each message to the input-method module and pushes it; OsInputGetRecord
// pops messages and runs OsInputTranslate until one yields a record; OsDestroyInputWindow compacts
// what is left. Translation keeps state between messages (held buttons, leave tracking, cursor
// capture), so messages must pass through it once and in order. Window-system and input-method
// services are reached through replaceable tables, whose defaults stand in when none is set.
struct Ring {
    Array<uint8_t> bytes{4096};
    uint32_t recordSize = 0;
    uint32_t readPos = 0;
    int32_t  mark = -1;
    uint32_t saved[2] = {0, 0};
    uint32_t toggle = 0;
};
Ring g_ring;

// Input state of the translation.
uint32_t g_buttons = 0;        // bit n: button n held
// False makes the next mouse move ask the platform for a leave message.
bool     g_leaveTracked = false;
bool     g_captured = false;
// Where the pointer was before the capture, for OsCursorRelease to put back.
int32_t  g_savedCursor[2] = {0, 0};
// Screen position from which captured movement is measured; OsCursorRecentre sets it.
int32_t  g_clipCentre[2] = {0, 0};

// Without a platform of its own the translation takes the wheel's position
// and the desktop's pointer (a capture's recentring) from the window layer.
OsInputPlatform DefaultPlatform() {
    // Entries not set below stay null, and their callers test for that.
    OsInputPlatform p{};
    p.screenToClient = OsWindowScreenToClient;
    p.clientToScreen = OsWindowClientToScreen;
    p.getClipCursor = OsWindowPointerClip;
    p.getCursorPos = OsWindowPointerGet;
    p.setCursorPos = OsWindowPointerSet;
    p.showCursor = OsWindowPointerShow;
    return p;
}
const OsInputPlatform kNoPlatform = DefaultPlatform();
// Never null, since OsInputSetPlatform falls back to kNoPlatform; only the entries need a check.
const OsInputPlatform* g_platform = &kNoPlatform;

uint32_t NoImeFilter(const OsInputMsg*) { return 0; }
uint32_t NoImeTranslate(const OsInputMsg*, OsInputRecord*) { return 0; }
// Nothing is eaten without a module, so the caller handles the message itself.
uint32_t NoImeGet(OsInputMsg* msg, uint32_t* eaten) {
    *eaten = 0;
    return OsInputGetThreadMessage(msg);
}
uint32_t NoImeEditRect(int32_t, int32_t, int32_t, int32_t) { return 0; }
void NoImeWindow(uint32_t) {}
void NoImeText(const char16_t*, uint32_t) {}
void NoImeSelection(uint32_t, uint32_t, uint32_t) {}
void NoImeVoid() {}
// Filled by position, so the order must follow OsImeModule. Neighbours of the same type, such as
// the two focus or the two page entries, could be swapped without a compile error.
const OsImeModule kNoIme = {NoImeFilter, NoImeTranslate, OsInputPeekThreadMessage, NoImeGet,
                            NoImeWindow, NoImeWindow, NoImeText, NoImeSelection,
                            NoImeEditRect, NoImeVoid, NoImeVoid, nullptr};
const OsImeModule* g_ime = &kNoIme;

// The first push fixes the record size for all later ones. A marked record's byte offset is
// remembered so that RingCompact can tell when it is dropped; a later marked record replaces an
// earlier one.
void RingPush(uint32_t size, const void* bytes, bool marked) {
    ASSERT_AT(size != 0, "OsInput", 61);
    ASSERT_AT(g_ring.recordSize == 0 || g_ring.recordSize == size, "OsInput", 62);
    g_ring.recordSize = size;
    uint32_t at = g_ring.bytes.count;
    memcpy(ArrayAppend(&g_ring.bytes, size), bytes, size);
    if (marked) g_ring.mark = (int32_t)at;
}

uint32_t RingPop(uint32_t size, void* out) {
    ASSERT_AT(size == g_ring.recordSize, "OsInput", 72);
    if (g_ring.readPos + size > g_ring.bytes.count) return 0;
    memcpy(out, g_ring.bytes.data + g_ring.readPos, size);
    g_ring.readPos += size;
    // Once everything is read, all offsets go back to 0 together; a stale saved size would make a
    // later compaction drop new records.
    if (g_ring.readPos == g_ring.bytes.count) {
        ArrayTruncate(&g_ring.bytes, 0);
        g_ring.readPos = g_ring.saved[0] = g_ring.saved[1] = 0;
        g_ring.mark = -1;
    }
    return 1;
}

// Returns true when the compaction dropped the marked record.
bool RingCompact() {
    g_ring.toggle ^= 1;
    uint32_t& s = g_ring.saved[g_ring.toggle];
    uint32_t drop = g_ring.readPos > s ? g_ring.readPos : s;
    // Must be stored before the early return, and before the reduction below, which rebases it
    // with the other offsets.
    s = g_ring.bytes.count;
    if (drop == 0) return false;
    if (drop > g_ring.bytes.count) drop = g_ring.bytes.count;
    uint32_t keep = g_ring.bytes.count - drop;
    if (keep) memmove(g_ring.bytes.data, g_ring.bytes.data + drop, keep);
    ArrayTruncate(&g_ring.bytes, keep);
    bool droppedMark = false;
    if (g_ring.mark >= 0) {
        // A surviving mark moves down with its record: offset 72 becomes 24 after dropping 48
        // bytes.
        if ((uint32_t)g_ring.mark >= drop) g_ring.mark -= (int32_t)drop;
        else {
            g_ring.mark = -1;
            droppedMark = true;
        }
    }
    auto reduce = [drop](uint32_t& v) { v = v > drop ? v - drop : 0; };
    reduce(g_ring.readPos);
    reduce(g_ring.saved[0]);
    reduce(g_ring.saved[1]);
    return droppedMark;
}

void DestroyWindow(uint32_t window) {
    if (g_platform->destroyWindow) g_platform->destroyWindow(window);
    else OsInputPostQuit();  // no window system: the game window's end quits the loop
}

// The casts keep the sign, as positions left of or above the origin are negative: 0xFFFF gives -1.
inline int32_t LowWord(uint32_t v) { return (int16_t)(v & 0xFFFF); }
inline int32_t HighWord(uint32_t v) { return (int16_t)(v >> 16); }
// Bit 30 of a key message tells that the key was already down before it.
inline uint32_t RepeatFlag(uint32_t lParam) { return (lParam & (1u << 30)) ? OS_KEY_REPEAT : 0; }

// Control codes such as Enter's 0x0D and Backspace's 0x08 give no character record; those keys
// arrive through the key messages.
bool IsTypedChar(uint32_t wParam) {
    uint32_t ch = wParam & 0xFFFF;
    return ch >= 0x20 && ch != 0x7F;
}

// Numbers the buttons 0 left, 1 middle, 2 right. The extra buttons share one message and are told
// apart by the high word of wParam: 1 gives 3, anything else 4.
uint32_t ButtonOf(uint32_t message, uint32_t wParam) {
    switch (message) {
        case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_LBUTTONUP: return 0;
        case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_MBUTTONUP: return 1;
        case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_RBUTTONUP: return 2;
        default: return (wParam >> 16) == 1 ? 3 : 4;
    }
}

bool IsDoubleClick(uint32_t message) {
    return message == WM_LBUTTONDBLCLK || message == WM_MBUTTONDBLCLK ||
           message == WM_RBUTTONDBLCLK || message == WM_XBUTTONDBLCLK;
}

}  // namespace

// Prefers the user's current layout and falls back to the United States one.
uint32_t OsInputLayoutVkFromScan(uint32_t scan) {
    return g_platform->layoutVkFromScan ? g_platform->layoutVkFromScan(scan)
                                        : OsInputUsVkFromScan(scan);
}

// The table is kept by pointer, not copied, so it must outlive its use. Null restores the default.
void OsInputSetPlatform(const OsInputPlatform* platform) {
    g_platform = platform ? platform : &kNoPlatform;
}

// Kept by pointer as well; null brings back the table that does nothing.
void OsInputSetImeModule(const OsImeModule* module) { g_ime = module ? module : &kNoIme; }
const OsImeModule* OsInputGetImeModule() { return g_ime; }

namespace {
const OsImeDevice  kNoImeDevice = {};
const OsImeDevice* g_imeDevice = &kNoImeDevice;
}  // namespace

void OsInputSetImeDevice(const OsImeDevice* device) { g_imeDevice = device ? device : &kNoImeDevice; }
// The module is initialised before it is handed the window.
void OsImeDeviceWindowCreated(uint32_t window) {
    if (g_imeDevice->init) g_imeDevice->init();
    if (g_imeDevice->attachWindow) g_imeDevice->attachWindow(window);
}
void OsImeDeviceWindowDestroyed() {
    if (g_imeDevice->shutdown) g_imeDevice->shutdown();
}
void OsImeDeviceSetOwnUi(uint32_t flag) {
    if (g_imeDevice->setOwnUi) g_imeDevice->setOwnUi(flag);
}
void OsImeDeviceCommand(uint32_t request, uint32_t first, uint32_t second) {
    if (g_imeDevice->command) g_imeDevice->command(request, first, second);
}

uint32_t OsInputImeMessage(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam) {
    OsInputMsg msg = {window, message, wParam, lParam, 0};
    // The filter must run before takeAttachment, which hands over the block built for this very
    // message. The message is queued even when the filter consumed it; the result only informs the
    // caller.
    uint32_t consumed = g_ime->filterMessage(&msg);
    if (g_ime->takeAttachment) msg.extra = g_ime->takeAttachment();
    // Only a close request is marked, so that it still takes effect if nobody reads it.
    RingPush(sizeof msg, &msg, message == WM_CLOSE);
    return consumed;
}

// Queues a ready message with its `extra` intact, bypassing the filter and never marking it.
uint32_t OsInputPostIme(const OsInputMsg* msg) {
    RingPush(sizeof *msg, msg, false);
    return 1;
}

// Runs the compaction; when that drops the marked close message, the window is destroyed here
// instead of in OsInputTranslate.
void OsDestroyInputWindow(uint32_t window) {
    if (RingCompact()) DestroyWindow(window);
}

uint32_t OsInputGetRecord(OsInputRecord* record) {
    ASSERT_AT(record != nullptr, "OsInput", 150);
    // Before the first push no record size is fixed, and RingPop would assert.
    if (g_ring.recordSize == 0) return 0;
    OsInputMsg msg;
    // Messages that give no record are used up here, so 0 means that the ring is drained.
    while (RingPop(sizeof msg, &msg))
        if (OsInputTranslate(&msg, record)) return 1;
    return 0;
}

// Returns 1 when the record was filled. Most cases write just the fields their kind uses and leave
// the others as the caller passed them, so read a field only for kinds that set it.
uint32_t OsInputTranslate(const OsInputMsg* msg, OsInputRecord* r) {
    const uint32_t w = msg->wParam, l = msg->lParam;
    switch (msg->message) {
        case WM_CHAR:
            if (!IsTypedChar(w)) return 0;
            r->kind = OS_INPUT_CHAR;
            r->a = w & 0xFFFF;
            r->b = RepeatFlag(l);
            return 1;
        case WM_DEVICECHANGE:
            // Other device events are ignored; a is 1 for arrival and 0 for removal.
            if (w != DBT_DEVICEARRIVAL && w != DBT_DEVICEREMOVECOMPLETE) return 0;
            r->kind = OS_INPUT_DEVICE_CHANGE;
            r->a = w == DBT_DEVICEARRIVAL ? 1 : 0;
            return 1;
        case OS_MSG_DRIVER_ERROR: r->kind = OS_INPUT_DRIVER_ERROR; return 1;
        case OS_MSG_DRIVER_NOTICE: r->kind = OS_INPUT_DRIVER_NOTICE; return 1;
        case OS_MSG_IME_CHAR:
            if (!IsTypedChar(w)) return 0;
            r->kind = OS_INPUT_IME_CHAR;
            r->a = w & 0xFFFF;
            r->b = RepeatFlag(l);
            return 1;
        case WM_KEYDOWN: case WM_SYSKEYDOWN: case WM_KEYUP: case WM_SYSKEYUP: {
            // The input method has taken this key; its text comes through other messages.
            if (w == VK_PROCESSKEY) return 0;
            uint32_t code = OsKeyCodeFromMessage(w, l);
            // Only the key-down is held back; the release still gives a key-up record.
            if (msg->message == WM_SYSKEYDOWN && (code == OS_KEY_ENTER || code == OS_KEY_F4))
                return 0;  // Alt+Enter and Alt+F4 never reach the game
            bool down = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
            r->kind = down ? OS_INPUT_KEY_DOWN : OS_INPUT_KEY_UP;
            r->a = code;
            r->b = RepeatFlag(l);
            return 1;
        }
        case WM_KILLFOCUS:
            g_ime->onKillFocus(msg->window);
            r->kind = OS_INPUT_KILL_FOCUS;
            return 1;
        case WM_SETFOCUS:
            g_ime->onSetFocus(msg->window);
            r->kind = OS_INPUT_SET_FOCUS;
            return 1;
        case WM_LBUTTONDOWN: case WM_MBUTTONDOWN: case WM_RBUTTONDOWN: case WM_XBUTTONDOWN:
        case WM_LBUTTONDBLCLK: case WM_MBUTTONDBLCLK: case WM_RBUTTONDBLCLK:
        case WM_XBUTTONDBLCLK: {
            uint32_t button = ButtonOf(msg->message, w);
            // The first button held takes the capture, so a drag keeps reporting outside the
            // window.
            if (g_buttons == 0 && g_platform->setCapture) g_platform->setCapture(msg->window);
            g_buttons |= 1u << button;
            r->kind = OS_INPUT_BUTTON_DOWN;
            r->x = LowWord(l);
            r->y = HighWord(l);
            r->a = button;
            r->b = IsDoubleClick(msg->message) ? 1 : 0;
            return 1;
        }
        case WM_LBUTTONUP: case WM_MBUTTONUP: case WM_RBUTTONUP: case WM_XBUTTONUP: {
            uint32_t button = ButtonOf(msg->message, w);
            // With left and right held the bits are 5; releasing left leaves 4, and the capture
            // stays until right goes up too. The bit is cleared before the release, so a
            // WM_CAPTURECHANGED caused by it finds no buttons and is ignored.
            g_buttons &= ~(1u << button);
            if (g_buttons == 0 && g_platform->releaseCapture) g_platform->releaseCapture();
            r->kind = OS_INPUT_BUTTON_UP;
            r->x = LowWord(l);
            r->y = HighWord(l);
            r->a = button;
            r->b = 0;
            return 1;
        }
        case WM_MOUSELEAVE:
            memset(r, 0, sizeof *r);
            r->kind = OS_INPUT_MOUSE_LEAVE;
            // Leave tracking ends with its message, so the next move has to ask again.
            g_leaveTracked = false;
            return 1;
        case WM_MOUSEMOVE: {
            // Stays false when the platform cannot track, and is then tried again on the next
            // move.
            if (!g_leaveTracked)
                g_leaveTracked = g_platform->trackMouseLeave &&
                                 g_platform->trackMouseLeave(msg->window) != 0;
            int32_t p[2] = {LowWord(l), HighWord(l)};
            if (g_captured) {
                if (!g_platform->clientToScreen || !g_platform->clientToScreen(msg->window, p))
                    return 0;
                // While captured, x and y are a distance, not a position: with the centre at 400,
                // 300 a pointer at 410, 297 gives 10, -3. Both sides must be screen coordinates,
                // hence the conversion, and the subtraction comes before recentring, which may
                // change the centre.
                r->x = p[0] - g_clipCentre[0];
                r->y = p[1] - g_clipCentre[1];
                OsCursorRecentre(nullptr);
            } else {
                r->x = p[0];
                r->y = p[1];
            }
            r->kind = OS_INPUT_MOUSE_MOVE;
            return 1;
        }
        case WM_CAPTURECHANGED:
            // With no button held this is the echo of our own release. Otherwise the capture was
            // taken away: all buttons count as released, and this one record stands for their
            // missing button-ups.
            if (g_buttons == 0) return 0;
            g_buttons = 0;
            r->kind = OS_INPUT_CAPTURE_LOST;
            return 1;
        case WM_MOUSEWHEEL: {
            // The wheel message carries screen coordinates, unlike the other mouse messages, so
            // they are converted to match.
            int32_t p[2] = {LowWord(l), HighWord(l)};
            if (!g_platform->screenToClient || !g_platform->screenToClient(msg->window, p))
                return 0;
            r->kind = OS_INPUT_WHEEL;
            r->x = p[0];
            r->y = p[1];
            // The signed turn is stored in an unsigned field: one notch back, -120, becomes
            // 0xFFFFFF88. Readers must cast it back to int32_t.
            r->a = (uint32_t)HighWord(w);
            return 1;
        }
        case WM_MOVE:
            r->kind = OS_INPUT_MOVE;
            r->x = LowWord(l);
            r->y = HighWord(l);
            return 1;
        case WM_ACTIVATEAPP:
            r->kind = OS_INPUT_ACTIVATE_APP;
            r->a = w;
            return 1;
        case WM_ACTIVATE:
            r->kind = OS_INPUT_ACTIVATE;
            // The low word is 0 for deactivation and nonzero for either way of activation.
            r->a = (w & 0xFFFF) ? 1 : 0;
            return 1;
        case WM_SIZE:
            r->kind = OS_INPUT_SIZE;
            r->x = LowWord(l);
            r->y = HighWord(l);
            return 1;
        case WM_TIMER: r->kind = OS_INPUT_TIMER; return 1;
        case WM_CLOSE:
            // Gives no record: the close is carried out here.
            DestroyWindow(msg->window);
            return 0;
        case WM_INPUTLANGCHANGE: case WM_IME_STARTCOMPOSITION: case WM_IME_ENDCOMPOSITION:
        case WM_IME_COMPOSITION: case WM_IME_SETCONTEXT: case WM_IME_NOTIFY:
            return g_ime->translateMessage(msg, r);
        default:
            // The module's private range leaves out OS_MSG_IME_CHAR, which has its own case above.
            if (msg->message == OS_MSG_IME_FIRST ||
                (msg->message >= OS_MSG_IME_RECORD && msg->message <= OS_MSG_IME_LAST))
                return g_ime->translateMessage(msg, r);
            return 0;
    }
}

// Asks for the key's state now rather than as of the last message. Only the keys listed have a
// virtual key here; others assert and give 0.
uint32_t OsIsKeyDownAsync(uint32_t keyCode) {
    uint32_t vk;
    switch (keyCode) {
        case OS_KEY_ALT: vk = 0x12; break;
        case OS_KEY_CTRL: vk = 0x11; break;
        case OS_KEY_SHIFT: vk = 0x10; break;
        case OS_KEY_SPACE: vk = 0x20; break;
        case OS_KEY_RIGHT: vk = 0x27; break;
        default: ASSERT_AT(!"unsupported key code", "OsInput", 330); return 0;
    }
    return g_platform->asyncKeyDown && g_platform->asyncKeyDown(vk) ? 1 : 0;
}

uint32_t OsIsKeyDown(uint32_t keyCode) {
    ASSERT_AT(keyCode == OS_KEY_SHIFT, "OsInput", 340);
    // Bit 15 tells that the key is held.
    return g_platform->keyState && (g_platform->keyState(VK_SHIFT) & 0x8000) ? 1 : 0;
}

uint32_t OsIsCapsLockOn(uint32_t keyCode) {
    ASSERT_AT(keyCode == OS_KEY_CAPS_LOCK, "OsInput", 346);
    // Bit 0 is the toggle, so this tells whether the lock is on, not whether the key is held.
    return g_platform->keyState && (g_platform->keyState(VK_CAPITAL) & 1) ? 1 : 0;
}

// Moves the pointer to the middle of the clip rectangle: 100, 50, 500, 350 gives 300, 200. Returns
// 0 and keeps the old centre when there is no rectangle; point may be null.
uint32_t OsCursorRecentre(int32_t* point) {
    int32_t rect[4];
    if (!g_platform->getClipCursor || !g_platform->getClipCursor(rect)) return 0;
    g_clipCentre[0] = (rect[0] + rect[2]) / 2;
    g_clipCentre[1] = (rect[1] + rect[3]) / 2;
    if (point) {
        point[0] = g_clipCentre[0];
        point[1] = g_clipCentre[1];
    }
    if (g_platform->setCursorPos) g_platform->setCursorPos(g_clipCentre[0], g_clipCentre[1]);
    return 1;
}

uint32_t OsCursorCapture() {
    // A second capture must not overwrite the saved position with the centre.
    if (g_captured) return 1;
    int32_t saved[2];
    int32_t rect[4];
    // Both queries come before any change, so a failure leaves pointer and state as they were.
    if (!g_platform->getCursorPos || !g_platform->getCursorPos(saved)) return 0;
    if (!g_platform->getClipCursor || !g_platform->getClipCursor(rect)) return 0;
    g_savedCursor[0] = saved[0];
    g_savedCursor[1] = saved[1];
    OsCursorRecentre(nullptr);
    if (g_platform->showCursor) g_platform->showCursor(0);
    g_captured = true;
    return 1;
}

void OsCursorRelease() {
    if (!g_captured) return;
    // The pointer is put back before it is shown, so it does not appear at the centre first.
    if (g_platform->setCursorPos) g_platform->setCursorPos(g_savedCursor[0], g_savedCursor[1]);
    g_captured = false;
    if (g_platform->showCursor) g_platform->showCursor(1);
}

void OsImeSetDocumentText(const char16_t* text, uint32_t count) { g_ime->setText(text, count); }
void OsImeCall1(uint32_t a, uint32_t b, uint32_t c) { g_ime->setSelection(a, b, c); }
uint32_t OsImeCall2(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return g_ime->setEditRect(left, top, right, bottom);
}
void OsSendPageDown() { g_ime->sendPageDown(); }
void OsSendPageUp() { g_ime->sendPageUp(); }

void OsInputGetRingState(OsInputRingState* state) {
    // These are byte offsets, not record counts: one waiting message gives a count of 24. A mark
    // of -1 means none.
    state->count = g_ring.bytes.count;
    state->readPos = g_ring.readPos;
    state->mark = g_ring.mark;
}

// The platform, module and device tables stay set. Clearing recordSize lets the next push fix the
// size anew.
void OsInputReset() {
    ArrayTruncate(&g_ring.bytes, 0);
    g_ring.recordSize = 0;
    g_ring.readPos = g_ring.saved[0] = g_ring.saved[1] = 0;
    g_ring.mark = -1;
    g_ring.toggle = 0;
    g_buttons = 0;
    g_leaveTracked = false;
    g_captured = false;
    OsInputClearThreadQueue();
}
