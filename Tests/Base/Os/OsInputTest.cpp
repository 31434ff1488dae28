// Input ring, message translation, key codes and cursor capture, driven with
// synthetic window messages and a recording stand-in for the window system.
#include <gtest/gtest.h>

#include <vector>

#include "Base/Os/OsInput.h"
#include "Base/Os/OsWindow.h"
#include "Platform/Window/PlatWindow.h"

namespace {

// Records what the translation asks of the window system.
struct FakeWindowSystem {
    // Calls in the order they were made. Tests mostly compare the whole list, so an extra call or
    // a changed order fails them.
    std::vector<std::string> calls;
    bool clipOk = true;
    bool pointOk = true;
    int32_t cursor[2] = {500, 400};
} g_ws;

// The entries are matched by position, so they must keep the field order of OsInputPlatform. The
// two point conversions act as if the client area began at screen (100, 50): screen (300, 200)
// becomes client (200, 150). Tests that need key states or a keyboard layout set those entries by
// name in a copy.
const OsInputPlatform kFake = {
    [](uint32_t w) { g_ws.calls.push_back("destroy " + std::to_string(w)); },
    [](uint32_t) { g_ws.calls.push_back("capture"); },
    [] { g_ws.calls.push_back("release"); },
    [](uint32_t) -> uint32_t { g_ws.calls.push_back("track"); return 1; },
    [](uint32_t, int32_t* p) -> uint32_t { p[0] -= 100; p[1] -= 50; return g_ws.pointOk; },
    [](uint32_t, int32_t* p) -> uint32_t { p[0] += 100; p[1] += 50; return g_ws.pointOk; },
    [](int32_t* r) -> uint32_t { r[0] = 100; r[1] = 50; r[2] = 901; r[3] = 651; return g_ws.clipOk; },
    [](int32_t* p) -> uint32_t { p[0] = g_ws.cursor[0]; p[1] = g_ws.cursor[1]; return 1; },
    [](int32_t x, int32_t y) {
        // The move is carried out as well as logged, so a later query sees the new position.
        g_ws.cursor[0] = x;
        g_ws.cursor[1] = y;
        g_ws.calls.push_back("setpos " + std::to_string(x) + "," + std::to_string(y));
    },
    [](uint32_t show) { g_ws.calls.push_back(show ? "show" : "hide"); },
    nullptr,
    nullptr,
    nullptr,
};

// Packs a key message's lParam: a repeat count of 1 in the low bits, the scan code from bit 16,
// the extended flag in bit 24 and the was-already-down flag in bit 30. Right Ctrl, scan code 0x1D
// and extended, gives 0x011D0001.
uint32_t KeyLParam(uint32_t scan, bool extended = false, bool repeat = false) {
    return 1u | (scan << 16) | (extended ? 1u << 24 : 0) | (repeat ? 1u << 30 : 0);
}
// Each coordinate is cut to 16 bits first, so the sign bits of a negative x cannot spill into y:
// (-3, 20) packs to 0x0014FFFD.
uint32_t Point(int32_t x, int32_t y) { return (uint32_t)(uint16_t)x | ((uint32_t)(uint16_t)y << 16); }

class OsInputTest : public ::testing::Test {
protected:
    // Input state lives outside the fixture and would carry over from one test to the next. The
    // call log starts empty for the same reason.
    void SetUp() override {
        OsInputReset();
        g_ws = FakeWindowSystem();
        OsInputSetPlatform(&kFake);
    }
    void TearDown() override {
        // Released while the test's platform table is still installed, so a cursor left captured
        // is given back through the same window system that captured it.
        OsCursorRelease();
        OsInputSetPlatform(nullptr);
        OsInputSetImeModule(nullptr);
        OsInputReset();
    }
    // Translates one message; returns false when it gives no record.
    bool Translate(uint32_t message, uint32_t wParam, uint32_t lParam, OsInputRecord* r) {
        // The record is filled with 0xEE and -1 beforehand, so a test can tell a field that the
        // translation wrote from one it left alone. Window 7 is the sender throughout.
        OsInputMsg m = {7, message, wParam, lParam, 0};
        *r = OsInputRecord{0xEE, -1, -1, 0xEE, 0xEE, 0xEE};
        return OsInputTranslate(&m, r) != 0;
    }
};

// The scan code and the extended flag decide the key, not the letter the layout gives it: scan
// code 0x1E yields 65 whether the virtual key says A or Q. The extended flag separates keys that
// share a scan code, so 0x50 is keypad 2 without it and arrow Down with it. Print Screen is the
// row found by its virtual key, and 116 is the answer for a key without a code.
TEST_F(OsInputTest, KeysTranslateByPositionThroughTheUsLayout) {
    struct Case {
        uint32_t vk, scan;
        bool ext;
        uint32_t code;
        const char* what;
    } cases[] = {
        {0x41, 0x1E, false, 65, "key left of S"},
        {0x51, 0x1E, false, 65, "same key on a layout that calls it Q"},
        {0x41, 0x10, false, 81, "a French layout's A key"},
        {0x11, 0x1D, false, 1, "left Ctrl"},
        {0x11, 0x1D, true, 115, "right Ctrl"},
        {0x12, 0x38, true, 114, "right Alt"},
        {0x0D, 0x1C, false, 20, "Enter"},
        {0x0D, 0x1C, true, 105, "keypad Enter"},
        {0x62, 0x50, false, 97, "keypad 2, Num Lock on"},
        {0x28, 0x50, false, 97, "keypad 2, Num Lock off"},
        {0x28, 0x50, true, 28, "arrow Down"},
        {0x2E, 0x53, false, 92, "keypad decimal point"},
        {0x2E, 0x53, true, 19, "Delete"},
        {0x6F, 0x35, true, 93, "keypad divide"},
        {0x90, 0x45, true, 11, "Num Lock"},
        {0x73, 0x3E, false, 35, "F4"},
        {0x7B, 0x58, false, 43, "F12"},
        {0x2C, 0x00, false, 16, "Print Screen, scan code ignored"},
        {0x91, 0x46, false, 116, "Scroll Lock has no row"},
        {0x00, 0x00, false, 116, "no scan code"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, OsKeyCodeFromMessage(c.vk, KeyLParam(c.scan, c.ext))) << c.what;
}

TEST_F(OsInputTest, KeyAndCharacterRecords) {
    OsInputRecord r;
    ASSERT_TRUE(Translate(WM_KEYDOWN, 0x41, KeyLParam(0x1E, false, true), &r));
    EXPECT_EQ(OS_INPUT_KEY_DOWN, r.kind);
    EXPECT_EQ(65u, r.a);
    EXPECT_EQ(OS_KEY_REPEAT, r.b);
    EXPECT_EQ(0xEEu, r.c);  // fields a kind does not use are left alone
    // The system variant of the message gives the same kind of record as a plain key release, with
    // no flag in b.
    ASSERT_TRUE(Translate(WM_SYSKEYUP, 0x0D, KeyLParam(0x1C), &r));
    EXPECT_EQ(OS_INPUT_KEY_UP, r.kind);
    EXPECT_EQ(20u, r.a);
    EXPECT_EQ(0u, r.b);
    // Alt+Enter and Alt+F4 never reach the game; their releases do.
    EXPECT_FALSE(Translate(WM_SYSKEYDOWN, 0x0D, KeyLParam(0x1C), &r));
    EXPECT_FALSE(Translate(WM_SYSKEYDOWN, 0x73, KeyLParam(0x3E), &r));
    EXPECT_TRUE(Translate(WM_SYSKEYDOWN, 0x41, KeyLParam(0x1E), &r));
    // This virtual key marks a press that the input method has already taken, so it must not
    // arrive as a key as well.
    EXPECT_FALSE(Translate(WM_KEYDOWN, VK_PROCESSKEY, KeyLParam(0x1E), &r));

    // Backspace, Enter, Delete and Escape give no character record.
    for (uint32_t ch : {0x08u, 0x0Du, 0x7Fu, 0x1Bu})
        EXPECT_FALSE(Translate(WM_CHAR, ch, 1, &r)) << ch;
    // Just the low 16 bits are the character: 0x100E9 gives 0xE9. Bit 30 marks a repeat here as it
    // does for keys.
    ASSERT_TRUE(Translate(WM_CHAR, 0x10000 | 0x00E9, 1u << 30, &r));
    EXPECT_EQ(OS_INPUT_CHAR, r.kind);
    EXPECT_EQ(0xE9u, r.a);
    EXPECT_EQ(OS_KEY_REPEAT, r.b);
    ASSERT_TRUE(Translate(OS_MSG_IME_CHAR, u'가', 0, &r));
    EXPECT_EQ(OS_INPUT_IME_CHAR, r.kind);
}

TEST_F(OsInputTest, MessageTable) {
    // Where x and y are -1, or a and b are 0xEE, the row expects the field to keep its prefilled
    // value. In rows without a record the remaining columns are not looked at. The high word of an
    // extra button message picks the button, so 1 and 2 become 3 and 4, and a double click is a
    // button press with b set to 1. Activation looks at the low word alone: 0x30000 gives 0 and 2
    // gives 1.
    struct Case {
        uint32_t message, wParam, lParam;
        bool record;
        uint32_t kind;
        int32_t x, y;
        uint32_t a, b;
    } cases[] = {
        {WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0, true, OS_INPUT_DEVICE_CHANGE, -1, -1, 1, 0xEE},
        {WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0, true, OS_INPUT_DEVICE_CHANGE, -1, -1, 0, 0xEE},
        {WM_DEVICECHANGE, 7, 0, false, 0, 0, 0, 0, 0},
        {OS_MSG_DRIVER_ERROR, 0, 0, true, OS_INPUT_DRIVER_ERROR, -1, -1, 0xEE, 0xEE},
        {OS_MSG_DRIVER_NOTICE, 0, 0, true, OS_INPUT_DRIVER_NOTICE, -1, -1, 0xEE, 0xEE},
        {WM_LBUTTONDBLCLK, 0, Point(-3, 20), true, OS_INPUT_BUTTON_DOWN, -3, 20, 0, 1},
        {WM_XBUTTONDOWN, 0x10000, Point(1, 2), true, OS_INPUT_BUTTON_DOWN, 1, 2, 3, 0},
        {WM_XBUTTONUP, 0x20000, Point(1, 2), true, OS_INPUT_BUTTON_UP, 1, 2, 4, 0},
        {WM_MOVE, 0, Point(-20, 30), true, OS_INPUT_MOVE, -20, 30, 0xEE, 0xEE},
        {WM_ACTIVATEAPP, 5, 0, true, OS_INPUT_ACTIVATE_APP, -1, -1, 5, 0xEE},
        {WM_ACTIVATE, 0x30000, 0, true, OS_INPUT_ACTIVATE, -1, -1, 0, 0xEE},
        {WM_ACTIVATE, 2, 0, true, OS_INPUT_ACTIVATE, -1, -1, 1, 0xEE},
        {WM_SIZE, 0, Point(800, 600), true, OS_INPUT_SIZE, 800, 600, 0xEE, 0xEE},
        {WM_TIMER, 0, 0, true, OS_INPUT_TIMER, -1, -1, 0xEE, 0xEE},
        {WM_SETFOCUS, 0, 0, true, OS_INPUT_SET_FOCUS, -1, -1, 0xEE, 0xEE},
        {WM_KILLFOCUS, 0, 0, true, OS_INPUT_KILL_FOCUS, -1, -1, 0xEE, 0xEE},
        {WM_MOUSEWHEEL, (uint32_t)(-120) << 16, Point(300, 200), true, OS_INPUT_WHEEL, 200, 150,
         (uint32_t)-120, 0xEE},
        {0x0400, 0, 0, false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Some rows press a button without releasing it, so the state is cleared to keep the rows
        // independent.
        OsInputReset();
        OsInputRecord r;
        bool got = Translate(c.message, c.wParam, c.lParam, &r);
        ASSERT_EQ(c.record, got) << std::hex << c.message;
        if (!got) continue;
        EXPECT_EQ(c.kind, r.kind) << std::hex << c.message;
        EXPECT_EQ(c.x, r.x) << std::hex << c.message;
        EXPECT_EQ(c.y, r.y) << std::hex << c.message;
        EXPECT_EQ(c.a, r.a) << std::hex << c.message;
        EXPECT_EQ(c.b, r.b) << std::hex << c.message;
    }
    OsInputRecord r;
    ASSERT_TRUE(Translate(WM_MOUSELEAVE, 1, 2, &r));
    EXPECT_EQ(OS_INPUT_MOUSE_LEAVE, r.kind);
    EXPECT_EQ(0, r.x);
    EXPECT_EQ(0u, r.c);  // mouse leave clears the whole record
    // The wheel message carries a screen position, which has to be converted to client coordinates
    // before there is anything to report.
    g_ws.pointOk = false;
    EXPECT_FALSE(Translate(WM_MOUSEWHEEL, 0, 0, &r));  // no client point: no record
}

// The held buttons are kept as a mask. The first press captures the mouse, the second adds to the
// mask without capturing again, and the release that empties the mask ends the capture.
TEST_F(OsInputTest, MouseStaysCapturedUntilTheLastButtonIsReleased) {
    OsInputRecord r;
    ASSERT_TRUE(Translate(WM_LBUTTONDOWN, 0, Point(1, 1), &r));
    ASSERT_TRUE(Translate(WM_RBUTTONDOWN, 0, Point(1, 1), &r));
    ASSERT_TRUE(Translate(WM_LBUTTONUP, 0, Point(1, 1), &r));
    EXPECT_EQ(std::vector<std::string>({"capture"}), g_ws.calls);
    ASSERT_TRUE(Translate(WM_RBUTTONUP, 0, Point(1, 1), &r));
    EXPECT_EQ(std::vector<std::string>({"capture", "release"}), g_ws.calls);

    EXPECT_FALSE(Translate(WM_CAPTURECHANGED, 0, 0, &r));  // no button held
    // With a button held, losing the capture from outside is worth a record, since the release may
    // now go to another window.
    ASSERT_TRUE(Translate(WM_MBUTTONDOWN, 0, 0, &r));
    ASSERT_TRUE(Translate(WM_CAPTURECHANGED, 0, 0, &r));
    EXPECT_EQ(OS_INPUT_CAPTURE_LOST, r.kind);
    EXPECT_FALSE(Translate(WM_CAPTURECHANGED, 0, 0, &r));  // the mask was cleared
}

TEST_F(OsInputTest, RelativeMouseMeasuresFromTheClipCentreAndRecentres) {
    OsInputRecord r;
    // Without cursor capture the client position passes through unchanged.
    ASSERT_TRUE(Translate(WM_MOUSEMOVE, 0, Point(10, 20), &r));
    EXPECT_EQ(OS_INPUT_MOUSE_MOVE, r.kind);
    EXPECT_EQ(10, r.x);
    EXPECT_EQ(20, r.y);
    ASSERT_TRUE(Translate(WM_MOUSEMOVE, 0, Point(11, 20), &r));
    EXPECT_EQ(1, std::count(g_ws.calls.begin(), g_ws.calls.end(), "track"));  // armed once

    g_ws.calls.clear();
    // The clip rectangle runs from (100, 50) to (901, 651), so integer halving puts the centre at
    // (500, 350). The pointer is moved there before it is hidden, and its old place is remembered
    // for the release.
    ASSERT_EQ(1u, OsCursorCapture());
    EXPECT_EQ(std::vector<std::string>({"setpos 500,350", "hide"}), g_ws.calls);
    EXPECT_EQ(1u, OsCursorCapture());  // already captured
    // Client (410, 310) is screen (510, 360): 10 right of and 10 below the centre.
    ASSERT_TRUE(Translate(WM_MOUSEMOVE, 0, Point(410, 310), &r));
    EXPECT_EQ(10, r.x);
    EXPECT_EQ(10, r.y);
    // Drops what the relative move logged, so that the release is compared on its own.
    g_ws.calls.clear();
    OsCursorRelease();
    // The pointer returns to (500, 400), where it was before the capture, and not to the centre.
    EXPECT_EQ(std::vector<std::string>({"setpos 500,400", "show"}), g_ws.calls);

    g_ws.clipOk = false;
    EXPECT_EQ(0u, OsCursorCapture());  // no clip rectangle: nothing changes
}

TEST_F(OsInputTest, RingDropsUnreadRecordsLateAndNeverLosesAClose) {
    // Each compaction drops up to the position saved two compactions before,
    // so a record queued between two compactions outlives the next two.
    OsInputImeMessage(7, WM_SETFOCUS, 0, 0);
    OsInputRingState st;
    // Called here for the compaction it runs. It asks nothing of the window system by itself,
    // which is why the log can still be checked as empty further down.
    OsDestroyInputWindow(7);
    OsDestroyInputWindow(7);
    OsInputGetRingState(&st);
    // The count is in bytes, so one message still queued is the size of one OsInputMsg.
    EXPECT_EQ(sizeof(OsInputMsg), st.count);
    OsDestroyInputWindow(7);
    OsInputGetRingState(&st);
    EXPECT_EQ(0u, st.count);

    OsInputImeMessage(9, WM_CLOSE, 0, 0);
    OsInputGetRingState(&st);
    // The mark shows where an unread close sits, here the very start of the ring. It reads -1 once
    // the close has been dropped and dealt with.
    EXPECT_EQ(0, st.mark);
    OsDestroyInputWindow(9);
    OsDestroyInputWindow(9);
    EXPECT_TRUE(g_ws.calls.empty());
    OsDestroyInputWindow(9);  // the close nobody read destroys the window
    EXPECT_EQ(std::vector<std::string>({"destroy 9"}), g_ws.calls);
    OsInputGetRingState(&st);
    EXPECT_EQ(-1, st.mark);

    // Read records go at the next compaction; draining all resets the ring.
    OsInputImeMessage(7, WM_SETFOCUS, 0, 0);
    OsInputImeMessage(7, WM_KILLFOCUS, 0, 0);
    OsInputRecord r;
    ASSERT_EQ(1u, OsInputGetRecord(&r));
    EXPECT_EQ(OS_INPUT_SET_FOCUS, r.kind);
    OsDestroyInputWindow(7);
    OsInputGetRingState(&st);
    EXPECT_EQ(sizeof(OsInputMsg), st.count);
    // Of the two messages the read one is gone, so the unread one moved to the front and the read
    // position moved back with it.
    EXPECT_EQ(0u, st.readPos);
    ASSERT_EQ(1u, OsInputGetRecord(&r));
    EXPECT_EQ(OS_INPUT_KILL_FOCUS, r.kind);
    OsInputGetRingState(&st);
    EXPECT_EQ(0u, st.count);
    EXPECT_EQ(0u, OsInputGetRecord(&r));
}

TEST_F(OsInputTest, CloseTranslatesToWindowDestructionAndNoRecord) {
    OsInputImeMessage(3, WM_CLOSE, 0, 0);
    OsInputImeMessage(3, WM_SETFOCUS, 0, 0);
    OsInputRecord r;
    // One call goes on past messages that give no record: the close is translated first and
    // destroys window 3, then the focus message fills the record.
    ASSERT_EQ(1u, OsInputGetRecord(&r));
    EXPECT_EQ(OS_INPUT_SET_FOCUS, r.kind);
    EXPECT_EQ(std::vector<std::string>({"destroy 3"}), g_ws.calls);
}

TEST_F(OsInputTest, KeyNamesFollowTheCurrentLayout) {
    EXPECT_EQ(u'A', OsKeyNameFromCode(65));
    EXPECT_EQ(u'7', OsKeyNameFromCode(55));
    EXPECT_EQ(u';', OsKeyNameFromCode(14));
    EXPECT_EQ(0u, OsKeyNameFromCode(44));   // no row
    EXPECT_EQ(0u, OsKeyNameFromCode(116));
    // A layout that swaps A and Q (as the French one does).
    static OsInputPlatform french = kFake;
    // Scan code 0x10 now yields virtual key 0x41 and 0x1E yields 0x51; the other scan codes keep
    // the US table. The name for code 81 is found from its key position, 0x10, and so becomes A,
    // while 65 becomes Q.
    french.layoutVkFromScan = [](uint32_t scan) -> uint32_t {
        if (scan == 0x10) return 0x41;
        if (scan == 0x1E) return 0x51;
        return OsInputUsVkFromScan(scan);
    };
    OsInputSetPlatform(&french);
    EXPECT_EQ(u'A', OsKeyNameFromCode(81));
    EXPECT_EQ(u'Q', OsKeyNameFromCode(65));
}

TEST_F(OsInputTest, KeyStateQueriesAcceptOnlyTheirKeys) {
    // Static because TearDown still works through the installed table after the test body has
    // returned.
    static OsInputPlatform keys = kFake;
    // Caps Lock is read from the toggle bit, the lowest one, while a key held down shows in bit
    // 0x8000. Each query has to look at its own bit.
    keys.keyState = [](uint32_t vk) -> uint32_t { return vk == VK_CAPITAL ? 1 : 0x8000; };
    keys.asyncKeyDown = [](uint32_t vk) -> uint32_t { return vk == 0x20; };
    OsInputSetPlatform(&keys);
    EXPECT_EQ(1u, OsIsCapsLockOn(OS_KEY_CAPS_LOCK));
    EXPECT_EQ(1u, OsIsKeyDown(OS_KEY_SHIFT));
    EXPECT_EQ(1u, OsIsKeyDownAsync(OS_KEY_SPACE));
    // Alt is a key this query accepts, so it answers 0 for not pressed. A key outside its set ends
    // the process, as checked below.
    EXPECT_EQ(0u, OsIsKeyDownAsync(OS_KEY_ALT));
    EXPECT_DEATH(OsIsCapsLockOn(OS_KEY_SHIFT), "Assertion: keyCode == OS_KEY_CAPS_LOCK");
    EXPECT_DEATH(OsIsKeyDownAsync(65), "Assertion: !\"unsupported key code\"");
}

// The input-method module sees every message first and translates its own.
uint32_t g_filtered;
// The entries are matched by position here too. The filter claims composition messages, and the
// translator handles the notify message alone.
const OsImeModule kTestIme = {
    [](const OsInputMsg* m) -> uint32_t { ++g_filtered; return m->message == WM_IME_COMPOSITION; },
    [](const OsInputMsg* m, OsInputRecord* r) -> uint32_t {
        // Zero leaves the message to the ordinary translation.
        if (m->message != WM_IME_NOTIFY) return 0;
        r->kind = OS_INPUT_IME_STATE;
        r->a = 1;
        r->b = 9;
        r->c = m->extra;
        return 1;
    },
    OsInputPeekThreadMessage,
    [](OsInputMsg* m, uint32_t* eaten) -> uint32_t {
        // The message is fetched first, because whether it is eaten depends on what it holds. The
        // fetch result is returned unchanged, so an eaten message still counts as one that was
        // pumped.
        uint32_t r = OsInputGetThreadMessage(m);
        *eaten = m->message == WM_KEYUP;
        return r;
    },
    [](uint32_t) {}, [](uint32_t) {}, [](const char16_t*, uint32_t) {},
    [](uint32_t, uint32_t, uint32_t) {},
    [](int32_t, int32_t, int32_t, int32_t) -> uint32_t { return 77; },
    [] {}, [] {},
    // What the filter built for each message travels with it: its count.
    []() -> uintptr_t { return 0x500 + g_filtered; },
};

TEST_F(OsInputTest, InputMethodHandOff) {
    OsInputSetImeModule(&kTestIme);
    g_filtered = 0;
    // A result of 1 means that the input method took the message and it was not queued; 0 means
    // that it went into the ring.
    EXPECT_EQ(1u, OsInputImeMessage(7, WM_IME_COMPOSITION, 0, 0));
    EXPECT_EQ(0u, OsInputImeMessage(7, WM_IME_NOTIFY, 0, 0));
    EXPECT_EQ(2u, g_filtered);
    OsInputRecord r;
    ASSERT_EQ(1u, OsInputGetRecord(&r));  // the composition message gives nothing
    EXPECT_EQ(OS_INPUT_IME_STATE, r.kind);
    EXPECT_EQ(9u, r.b);
    // The notify message was the second one filtered, so its extra value is 0x500 + 2. The value
    // is taken when the message is queued, after the filter has run on it.
    EXPECT_EQ(0x502u, r.c);
    EXPECT_EQ(77u, OsImeCall2(0, 0, 1, 1));

    // The pump: an eaten key message never reaches the window procedure.
    static std::vector<uint32_t> seen;
    // The list is static so that the handler below needs no capture and can be passed as a plain
    // function. It outlives the test, hence the clearing.
    seen.clear();
    OsInputSetWindowProc([](uint32_t, uint32_t m, uint32_t, uint32_t) { seen.push_back(m); });
    OsInputPostMessage(7, WM_KEYDOWN, 0x41, KeyLParam(0x1E));
    OsInputPostMessage(7, WM_KEYUP, 0x41, KeyLParam(0x1E));
    OsInputPostQuit();
    OsInputPostMessage(7, WM_CHAR, 'a', 0);  // quit comes after everything else
    uint32_t quit = 0;
    int pumped = 0;
    while (!quit && OsInputPumpMessage(&quit)) ++pumped;
    EXPECT_EQ(1u, quit);
    // Four messages were pumped: the key press, the eaten release, the character and the quit.
    EXPECT_EQ(4, pumped);
    EXPECT_EQ(std::vector<uint32_t>({WM_KEYDOWN, WM_CHAR}), seen);
    EXPECT_EQ(0u, OsInputPumpMessage(&quit));
    OsInputSetWindowProc(nullptr);
}

TEST_F(OsInputTest, CloseRequestGoesThroughTheWindowProcedureToQuit) {
    OsInputSetPlatform(nullptr);  // no window system: destroying the window quits
    OsInputRequestClose();
    uint32_t quit = 0;
    // The first pump only moves the close into the ring. Nothing is destroyed until the record is
    // asked for, and the quit that follows needs a second pump.
    ASSERT_EQ(1u, OsInputPumpMessage(&quit));  // WM_CLOSE into the ring
    EXPECT_EQ(0u, quit);
    OsInputRecord r;
    EXPECT_EQ(0u, OsInputGetRecord(&r));  // translating it destroys the window
    ASSERT_EQ(1u, OsInputPumpMessage(&quit));
    EXPECT_EQ(1u, quit);
}

}  // namespace

namespace {

// Without a window system of its own the translation finds the wheel's
// position in the window layer's window: the wheel turned over the game's
// window gives a record at the window's own coordinates; over no open
// window it gives none.
TEST(OsInputWindowLayer, TheWheelLandsAtThePointerInTheWindow) {
    if (!OsWindowAvailable()) GTEST_SKIP() << "no video driver";
    OsInputReset();
    OsInputSetPlatform(nullptr);
    PlatWindow* w = PlatWindowCreate("wheel", 120, 80, 320, 240, 0);
    ASSERT_NE(w, nullptr);
    int x = 0, y = 0;
    // The window may not be placed exactly where it was asked to be, so its real position is read
    // back.
    PlatWindowGetPosition(w, &x, &y);
    const uint32_t screen = uint32_t(uint16_t(x + 30)) | uint32_t(uint16_t(y + 20)) << 16;
    // The wheel turn sits in the high word as a signed 16-bit number: -240 is stored as 0xFF10 and
    // has to come out sign-extended.
    OsInputMsg m = {PlatWindowId(w), WM_MOUSEWHEEL, uint32_t(uint16_t(-240)) << 16, screen, 0};
    OsInputRecord r{};
    ASSERT_TRUE(OsInputTranslate(&m, &r));
    EXPECT_EQ(r.kind, OS_INPUT_WHEEL);
    EXPECT_EQ(r.x, 30);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(int32_t(r.a), -240);
    // An id that no open window has, so there is no window in which to place the point.
    m.window = PlatWindowId(w) + 1000;
    EXPECT_FALSE(OsInputTranslate(&m, &r));
    PlatWindowDestroy(w);
    OsInputReset();
}

}  // namespace
