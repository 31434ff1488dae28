// OS input to events: the OS context's run starts by pumping the window
// messages and converting the translated input records into events of its
// live queue. A second, delivered-side input state follows the events as
// they are delivered, so that queries made during a run agree with the
// events seen, also during a replay.
#include <cstring>

#include "Base/Os/OsInput.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"
#include "Shell/EvtInternal.h"

namespace {

// Buttons are numbered 0 to 4, so the move value 5 can never be mistaken for a pressed button in a
// payload.
enum : uint32_t { kMoveButton = 5, kButtonCount = 5 };

// Input state at conversion time, which runs ahead of g_seen while events wait in the queue.
// `held` and `captured` are masks with one bit per button; a nonzero `captured` turns mouse moves
// into deltas.
struct PumpState {
    Array<uint32_t> keys{64};
    uint32_t modifiers = 0;
    uint32_t held = 0;
    uint32_t captured = 0;
    float    lastX = 0.0f, lastY = 0.0f;
    uint32_t width = 0, height = 0;
    uint32_t imeA = 0, imeB = 0;
};

// Written by EvtOsTrackInput and the reset only, never by Convert, so a key or button query cannot
// see input whose event is still queued.
struct DeliveredState {
    Array<uint32_t> keys{64};
    uint32_t modifiers = 0;
    float    x = 0.0f, y = 0.0f;
    uint32_t held = 0;
    uint32_t width = 0, height = 0;
};

PumpState g_pump;
DeliveredState g_seen;

struct MousePayload {
    uint32_t button;
    uint32_t doubleClick;
    float    x, y;
    uint32_t held;
    uint32_t modifiers;
};
// Payloads go into the queue as raw bytes and come back through memcpy, so their size must stay
// fixed.
static_assert(sizeof(MousePayload) == 24, "mouse event layout");

struct KeyPayload {
    uint32_t code, repeat, modifiers;
};
static_assert(sizeof(KeyPayload) == 12, "key event layout");

struct CharPayload {
    uint16_t unit;
    uint16_t pad;
    uint32_t repeat, modifiers;
};
static_assert(sizeof(CharPayload) == 12, "character event layout");

// Before the first size record the width is 0 and the result is 0, which avoids a division by
// zero. With width 800, pixel 400 gives 0.5.
float NormX(int32_t px) { return g_pump.width ? (float)px / (float)g_pump.width : 0.0f; }
// Flips the axis so that the bottom row is 0: with height 600, row 599 gives 1 - 600/600 = 0 and
// row 0 gives about 0.998.
float NormY(int32_t py) {
    return g_pump.height ? 1.0f - (float)(py + 1) / (float)g_pump.height : 0.0f;
}

void Append(EvtQueue* q, uint32_t type, uint32_t size = 0, const void* payload = nullptr) {
    EvtQueueAppendEvent(q, type, size, payload);
}

void AppendMouse(EvtQueue* q, uint32_t type, uint32_t button, uint32_t dbl, float x, float y,
                 uint32_t held) {
    MousePayload m = {button, dbl, x, y, held, g_pump.modifiers};
    Append(q, type, sizeof m, &m);
}

void AppendChar(EvtQueue* q, uint32_t type, const OsInputRecord& r) {
    CharPayload c = {(uint16_t)r.a, 0, r.b, g_pump.modifiers};
    Append(q, type, sizeof c, &c);
}

// Input-method blocks: a header of words, then data whose length one header
// word gives. The block belongs to the queue once copied.
void AppendBlock(EvtQueue* q, uint32_t type, uintptr_t block, uint32_t headerBytes,
                 uint32_t lengthWord) {
    if (!block) return;
    const auto* words = reinterpret_cast<const uint32_t*>(block);
    EvtQueueAppendEvent2(q, type, headerBytes, words, words[lengthWord],
                         reinterpret_cast<const uint8_t*>(block) + headerBytes);
    // Must follow the append, whose header and data arguments both point into this block.
    MemFree(reinterpret_cast<void*>(block));
}

// The block has an 8-word header, and words 6 and 7 together give the length of the data after it.
// The event header gains a ninth word with that sum: for 10 and 6 it is 16, and 16 bytes are taken
// from offset 32.
void AppendImeRecordE(EvtQueue* q, uintptr_t block) {
    if (!block) return;
    const auto* words = reinterpret_cast<const uint32_t*>(block);
    uint32_t header[9];
    memcpy(header, words, 32);
    header[8] = words[6] + words[7];
    EvtQueueAppendEvent2(q, EVT_IME_RECORD_E, sizeof header, header, header[8],
                         reinterpret_cast<const uint8_t*>(block) + 32);
    MemFree(reinterpret_cast<void*>(block));
}

void KeyDown(EvtQueue* q, uint32_t code, uint32_t repeat) {
    if (code > OS_KEY_MAX) return;
    EvtBitsSet(&g_pump.keys, code);
    // Codes up to OS_KEY_SHIFT double as bit numbers in the modifier mask. It is updated before
    // the payload is built, so a modifier's own press already shows its bit, and its release no
    // longer does.
    if (code <= OS_KEY_SHIFT) g_pump.modifiers |= 1u << code;
    KeyPayload k = {code, repeat, g_pump.modifiers};
    Append(q, EVT_KEY_DOWN, sizeof k, &k);
}

// A release with no recorded press is dropped. This also swallows the real release of a key that
// deactivation has already reported as up.
void KeyUp(EvtQueue* q, uint32_t code, uint32_t repeat) {
    if (code > OS_KEY_MAX) return;
    if (!EvtBitsTest(&g_pump.keys, code)) {
        // Print Screen is reported only as a release.
        if (code != OS_KEY_PRINT_SCREEN) return;
        // Supplies the missing press, so handlers still see a down and up pair.
        KeyDown(q, code, 0);
    }
    EvtBitsClear(&g_pump.keys, code);
    if (code <= OS_KEY_SHIFT) g_pump.modifiers &= ~(1u << code);
    KeyPayload k = {code, repeat, g_pump.modifiers};
    Append(q, EVT_KEY_UP, sizeof k, &k);
}

void Convert(EvtQueue* q, const OsInputRecord& r) {
    switch (r.kind) {
        case OS_INPUT_CHAR: AppendChar(q, EVT_CHAR, r); break;
        case OS_INPUT_DEVICE_CHANGE: break;
        case OS_INPUT_DRIVER_ERROR: Append(q, EVT_DRIVER_ERROR); break;
        case OS_INPUT_DRIVER_NOTICE: Append(q, EVT_DRIVER_NOTICE); break;
        case OS_INPUT_IME_A: AppendBlock(q, EVT_IME_RECORD_A, r.c, 32, 7); break;
        case OS_INPUT_IME_B: AppendBlock(q, EVT_IME_RECORD_B, r.c, 32, 7); break;
        case OS_INPUT_IME_C: Append(q, EVT_IME_NOTICE_A); break;
        case OS_INPUT_IME_CHAR: AppendChar(q, EVT_IME_CHAR, r); break;
        case OS_INPUT_IME_STATE: {
            uint32_t p[3] = {(uint32_t)r.x, r.a, r.b};
            // Stored at conversion, so the EvtGetImeState functions return the new values before
            // the event is delivered.
            g_pump.imeA = r.a;
            g_pump.imeB = r.b;
            Append(q, EVT_IME_STATE, sizeof p, p);
            break;
        }
        case OS_INPUT_IME_D: AppendBlock(q, EVT_IME_RECORD_C, r.c, 16, 3); break;
        case OS_INPUT_IME_E: Append(q, EVT_IME_NOTICE_B); break;
        case OS_INPUT_IME_F: {
            uint32_t p[3] = {(uint32_t)r.x, r.a, r.b};
            Append(q, EVT_IME_RECORD_D, sizeof p, p);
            break;
        }
        case OS_INPUT_IME_G: AppendImeRecordE(q, r.c); break;
        case OS_INPUT_KEY_DOWN: KeyDown(q, r.a, r.b); break;
        case OS_INPUT_KEY_UP: KeyUp(q, r.a, r.b); break;
        case OS_INPUT_KILL_FOCUS: Append(q, EVT_FOCUS_LOST); break;
        case OS_INPUT_BUTTON_DOWN: {
            // A button already held is ignored, so each button gives one press until its release
            // or a lost capture clears the bit.
            if (r.a >= kButtonCount || (g_pump.held & (1u << r.a))) break;
            if (g_pump.captured) {
                // Infinity equals no position that NormX returns, so this stored value cannot make
                // a later absolute move look unchanged.
                g_pump.lastX = __builtin_inff();
            } else {
                g_pump.lastX = NormX(r.x);
                g_pump.lastY = NormY(r.y);
            }
            g_pump.held |= 1u << r.a;
            AppendMouse(q, EVT_MOUSE_DOWN, r.a, r.b, g_pump.lastX, g_pump.lastY, g_pump.held);
            break;
        }
        case OS_INPUT_MOUSE_LEAVE: Append(q, EVT_MOUSE_LEAVE); break;
        case OS_INPUT_MOUSE_MOVE: {
            if (g_pump.captured) {
                // During capture r.x and r.y are used as distances, not positions, so y is only
                // negated, without the one-row offset of NormY. With width 800, r.x = 8 gives
                // 0.01. lastX and lastY keep their values.
                float dx = g_pump.width ? (float)r.x / (float)g_pump.width : 0.0f;
                float dy = g_pump.height ? -(float)r.y / (float)g_pump.height : 0.0f;
                AppendMouse(q, EVT_MOUSE_DELTA, kMoveButton, 0, dx, dy, g_pump.held);
                break;
            }
            float x = NormX(r.x), y = NormY(r.y);
            // Drops a move that ends at the last stored position, including one stored by a button
            // or wheel record.
            if (x == g_pump.lastX && y == g_pump.lastY) break;
            g_pump.lastX = x;
            g_pump.lastY = y;
            AppendMouse(q, EVT_MOUSE_MOVE, kMoveButton, 0, x, y, g_pump.held);
            break;
        }
        case OS_INPUT_BUTTON_UP: {
            if (r.a >= kButtonCount || !(g_pump.held & (1u << r.a))) break;
            // Capture is tracked per button, and the cursor is released only with the last one:
            // with mask 0b101, releasing button 0 leaves 0b100 and the cursor stays captured. The
            // capture event goes in ahead of the button's own release.
            if (g_pump.captured & (1u << r.a)) {
                g_pump.captured &= ~(1u << r.a);
                if (!g_pump.captured) OsCursorRelease();
                uint32_t one = 1;
                Append(q, EVT_MOUSE_CAPTURE, 4, &one);
            } else {
                g_pump.lastX = NormX(r.x);
                g_pump.lastY = NormY(r.y);
            }
            // Cleared before the append, so the payload's mask no longer contains the released
            // button.
            g_pump.held &= ~(1u << r.a);
            AppendMouse(q, EVT_MOUSE_UP, r.a, 0, g_pump.lastX, g_pump.lastY, g_pump.held);
            break;
        }
        case OS_INPUT_CAPTURE_LOST: {
            if (g_pump.captured) {
                OsCursorRelease();
                g_pump.captured = 0;
                uint32_t one = 1;
                Append(q, EVT_MOUSE_CAPTURE, 4, &one);
            }
            // Every held button gets its own release, each with a mask of 0: held 0b101 yields
            // releases for buttons 0 and 2. A button-up record arriving later finds its bit clear
            // and is ignored.
            for (uint32_t b = 0; b < kButtonCount; ++b)
                if (g_pump.held & (1u << b))
                    AppendMouse(q, EVT_MOUSE_UP, b, 0, g_pump.lastX, g_pump.lastY, 0);
            g_pump.held = 0;
            break;
        }
        case OS_INPUT_WHEEL:
            if (g_pump.captured) break;
            g_pump.lastX = NormX(r.x);
            g_pump.lastY = NormY(r.y);
            // The wheel event has no field of its own for r.a and carries it in `button`.
            AppendMouse(q, EVT_MOUSE_WHEEL, r.a, 0, g_pump.lastX, g_pump.lastY, g_pump.held);
            break;
        case OS_INPUT_MOVE: {
            int32_t p[2] = {r.x, r.y};
            Append(q, EVT_WINDOW_MOVED, sizeof p, p);
            break;
        }
        case OS_INPUT_ACTIVATE_APP: {
            uint32_t active = r.a ? 1 : 0;
            Append(q, EVT_APP_ACTIVATE, 4, &active);
            break;
        }
        case OS_INPUT_ACTIVATE:
            if (r.a) break;
            // On deactivation each key recorded as down gets a release with no modifiers, so none
            // stays stuck in the delivered state. The bits are dropped only after the loop, which
            // reads them.
            for (uint32_t code = 0; code <= OS_KEY_MAX; ++code) {
                if (!EvtBitsTest(&g_pump.keys, code)) continue;
                KeyPayload k = {code, 0, 0};
                Append(q, EVT_KEY_UP, sizeof k, &k);
            }
            ArrayTruncate(&g_pump.keys, 0);
            g_pump.modifiers = 0;
            break;
        case OS_INPUT_SET_FOCUS: Append(q, EVT_FOCUS_GAINED); break;
        case OS_INPUT_SIZE: {
            // Takes effect at once for the mouse records that follow in the same pump;
            // EvtGetWindowSize changes only when the event is delivered.
            g_pump.width = (uint32_t)r.x;
            g_pump.height = (uint32_t)r.y;
            int32_t p[2] = {r.x, r.y};
            Append(q, EVT_WINDOW_SIZED, sizeof p, p);
            break;
        }
        default: break;  // WM_TIMER and unknown kinds
    }
}

}  // namespace

// Bit n is bit n % 32 of word n / 32: for n = 37 the array needs 2 words and bit 5 of word 1 is
// set.
void EvtBitsSet(Array<uint32_t>* bits, uint32_t n) {
    ArrayGrowTo4(bits, n / 32 + 1, true);
    bits->data[n / 32] |= 1u << (n % 32);
}

// A bit past the end already counts as clear. Only trailing zero words are cut: with words {1,
// 0x20}, clearing bit 37 leaves one word, while clearing bit 0 instead leaves both.
void EvtBitsClear(Array<uint32_t>* bits, uint32_t n) {
    if (n / 32 >= bits->count) return;
    bits->data[n / 32] &= ~(1u << (n % 32));
    uint32_t count = bits->count;
    while (count && bits->data[count - 1] == 0) --count;
    ArrayTruncate(bits, count);
}

// The bounds test comes first because clearing may have shrunk the array below n; such a bit reads
// as 0.
uint32_t EvtBitsTest(const Array<uint32_t>* bits, uint32_t n) {
    return n / 32 < bits->count && (bits->data[n / 32] >> (n % 32) & 1) ? 1 : 0;
}

// Works in two passes: messages are pumped until none is left or quit is seen, then all waiting
// records are converted in order.
void EvtOsPump(EvtQueue* live) {
    uint32_t quit = 0;
    while (!quit && OsInputPumpMessage(&quit)) {
    }
    for (;;) {
        OsInputRecord r;
        // Fields that a record kind leaves unset read as 0, so a missing input-method block is a
        // null pointer and is skipped.
        memset(&r, 0, sizeof r);
        if (!OsInputGetRecord(&r)) break;
        Convert(live, r);
    }
    // Appended last, so input gathered before the quit is queued ahead of it.
    if (quit) EvtQueueAppendEvent(live, EVT_QUIT, 0, nullptr);
}

// Sizes are checked before each copy because a payload may come from a record file; one that is
// too short changes nothing. EVT_MOUSE_DELTA is not handled, so its distances never overwrite the
// stored position.
void EvtOsTrackInput(uint32_t type, uint32_t size, const void* payload) {
    switch (type) {
        case EVT_KEY_DOWN:
        case EVT_KEY_UP: {
            if (size < sizeof(KeyPayload)) return;
            KeyPayload k;
            memcpy(&k, payload, sizeof k);
            if (k.code > OS_KEY_MAX) return;  // only a foreign record file has these
            if (type == EVT_KEY_DOWN) EvtBitsSet(&g_seen.keys, k.code);
            else EvtBitsClear(&g_seen.keys, k.code);
            g_seen.modifiers = k.modifiers;
            return;
        }
        case EVT_MOUSE_DOWN:
        case EVT_MOUSE_MOVE:
        case EVT_MOUSE_UP:
        case EVT_MOUSE_WHEEL: {
            if (size < sizeof(MousePayload)) return;
            MousePayload m;
            memcpy(&m, payload, sizeof m);
            g_seen.x = m.x;
            g_seen.y = m.y;
            g_seen.held = m.held;
            return;
        }
        case EVT_WINDOW_SIZED: {
            if (size < 8) return;
            uint32_t p[2];
            memcpy(p, payload, sizeof p);
            g_seen.width = p[0];
            g_seen.height = p[1];
            return;
        }
        default: return;
    }
}

// With the window size back at 0, mouse positions convert to 0 until the next size record.
void EvtOsResetInput() {
    ArrayTruncate(&g_pump.keys, 0);
    ArrayTruncate(&g_seen.keys, 0);
    g_pump.modifiers = g_pump.held = g_pump.captured = 0;
    g_pump.lastX = g_pump.lastY = 0.0f;
    g_pump.width = g_pump.height = 0;
    g_pump.imeA = g_pump.imeB = 0;
    g_seen.modifiers = g_seen.held = 0;
    g_seen.x = g_seen.y = 0.0f;
    g_seen.width = g_seen.height = 0;
}

// Consults both states: the assertion wants a press already delivered, while g_pump tells whether
// the button is still down now. If its release has been converted but not yet delivered, no
// capture starts, since no further release would come to end it.
void EvtBeginRelativeMouse(uint32_t button) {
    EvtContext* ctx = EvtCurrentContext();
    if (!ctx || (ctx->fixed & EVT_CTX_PLAYBACK)) return;
    ASSERT(g_seen.held != 0);
    if (button >= kButtonCount || !(g_pump.held & (1u << button))) return;
    if (!OsCursorCapture()) return;
    // Set only once the cursor is captured; from here Convert turns mouse moves into deltas.
    g_pump.captured |= 1u << button;
    uint32_t zero = 0;
    // Payload 0 announces the start of a capture, 1 its release. Going through the live queue
    // keeps it behind input that was queued earlier.
    EvtQueueAppendEvent(&ctx->live, EVT_MOUSE_CAPTURE, 4, &zero);
}

uint32_t EvtIsKeyDown(uint32_t keyCode) {
    ASSERT(keyCode <= OS_KEY_MAX);
    return keyCode <= OS_KEY_MAX ? EvtBitsTest(&g_seen.keys, keyCode) : 0;
}

uint32_t EvtIsMouseButtonDown(uint32_t button) {
    ASSERT(button < kButtonCount);
    // The range is tested again after the assertion, so a large button number never reaches the
    // shift.
    return button < kButtonCount ? (g_seen.held >> button & 1) : 0;
}

// Both values are 0 until a size event has been delivered.
void EvtGetWindowSize(uint32_t* width, uint32_t* height) {
    *width = g_seen.width;
    *height = g_seen.height;
}

uint32_t EvtGetOsKeyState(uint32_t keyCode) {
    ASSERT(keyCode <= OS_KEY_MAX);
    // Asks the OS layer at the moment of the call, so unlike EvtIsKeyDown the answer does not
    // follow delivered events.
    return keyCode <= OS_KEY_MAX ? OsIsCapsLockOn(keyCode) : 0;
}

// Reads the conversion-side state, which may be ahead of the EVT_IME_STATE events delivered so
// far.
uint32_t EvtGetImeStateA() { return g_pump.imeA; }
uint32_t EvtGetImeStateB() { return g_pump.imeB; }
// Changes the stored pair without queuing an event; the next input-method state record overwrites
// it.
void EvtSetImeState(uint32_t a, uint32_t b) {
    g_pump.imeA = a;
    g_pump.imeB = b;
}
