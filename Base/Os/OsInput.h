// OS input: the bridge between the game window's window procedure and the
// event system. Window messages go, after the input-method module has seen
// them, into a process-wide ring; the event system drains the ring and gets
// translated input records. Keys are translated by position (scan code
// through the United States layout) into layout-independent key codes.
//
// The ring and the input state have no lock: everything runs on the thread
// that owns the game window.
#pragma once
#include <cstdint>

// Window messages the translation knows.
constexpr uint32_t WM_MOVE = 0x3;
constexpr uint32_t WM_SIZE = 0x5;
constexpr uint32_t WM_ACTIVATE = 0x6;
constexpr uint32_t WM_SETFOCUS = 0x7;
constexpr uint32_t WM_KILLFOCUS = 0x8;
constexpr uint32_t WM_CLOSE = 0x10;
constexpr uint32_t WM_QUIT = 0x12;
constexpr uint32_t WM_ACTIVATEAPP = 0x1C;
constexpr uint32_t WM_INPUTLANGCHANGE = 0x51;
constexpr uint32_t WM_KEYDOWN = 0x100;
constexpr uint32_t WM_KEYUP = 0x101;
constexpr uint32_t WM_CHAR = 0x102;
constexpr uint32_t WM_SYSKEYDOWN = 0x104;
constexpr uint32_t WM_SYSKEYUP = 0x105;
constexpr uint32_t WM_IME_STARTCOMPOSITION = 0x10D;
constexpr uint32_t WM_IME_ENDCOMPOSITION = 0x10E;
constexpr uint32_t WM_IME_COMPOSITION = 0x10F;
constexpr uint32_t WM_TIMER = 0x113;
constexpr uint32_t WM_MOUSEMOVE = 0x200;
constexpr uint32_t WM_LBUTTONDOWN = 0x201;
constexpr uint32_t WM_LBUTTONUP = 0x202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x203;
constexpr uint32_t WM_RBUTTONDOWN = 0x204;
constexpr uint32_t WM_RBUTTONUP = 0x205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x206;
constexpr uint32_t WM_MBUTTONDOWN = 0x207;
constexpr uint32_t WM_MBUTTONUP = 0x208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x209;
constexpr uint32_t WM_MOUSEWHEEL = 0x20A;
constexpr uint32_t WM_XBUTTONDOWN = 0x20B;
constexpr uint32_t WM_XBUTTONUP = 0x20C;
constexpr uint32_t WM_XBUTTONDBLCLK = 0x20D;
constexpr uint32_t WM_CAPTURECHANGED = 0x215;
constexpr uint32_t WM_DEVICECHANGE = 0x219;
constexpr uint32_t WM_IME_SETCONTEXT = 0x281;
constexpr uint32_t WM_IME_NOTIFY = 0x282;
constexpr uint32_t WM_MOUSELEAVE = 0x2A3;
// Private messages of the graphics back ends and the input-method module.
constexpr uint32_t OS_MSG_DRIVER_ERROR = 0x8000;
constexpr uint32_t OS_MSG_DRIVER_NOTICE = 0x8001;
constexpr uint32_t OS_MSG_IME_FIRST = 0x8002;
constexpr uint32_t OS_MSG_IME_CHAR = 0x8003;
constexpr uint32_t OS_MSG_IME_RECORD = 0x8004;
constexpr uint32_t OS_MSG_IME_LAST = 0x800A;
constexpr uint32_t DBT_DEVICEARRIVAL = 0x8000;
constexpr uint32_t DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr uint32_t VK_SNAPSHOT = 0x2C;
constexpr uint32_t VK_PROCESSKEY = 0xE5;
constexpr uint32_t VK_CAPITAL = 0x14;
constexpr uint32_t VK_SHIFT = 0x10;

// Key codes that the rest of the program names.
constexpr uint32_t OS_KEY_ALT = 0;
constexpr uint32_t OS_KEY_CTRL = 1;
constexpr uint32_t OS_KEY_SHIFT = 2;
constexpr uint32_t OS_KEY_CAPS_LOCK = 5;
constexpr uint32_t OS_KEY_PRINT_SCREEN = 16;
constexpr uint32_t OS_KEY_ENTER = 20;
constexpr uint32_t OS_KEY_SPACE = 21;
constexpr uint32_t OS_KEY_RIGHT = 30;
constexpr uint32_t OS_KEY_F4 = 35;
constexpr uint32_t OS_KEY_NONE = 116;
constexpr uint32_t OS_KEY_MAX = 116;
constexpr uint32_t OS_KEY_TABLE_ROWS = 111;
constexpr uint32_t OS_KEY_REPEAT = 0x4000;

// A window message as queued in the ring. `extra` carries a value or a
// pointer that the input-method module attaches to its private messages.
struct OsInputMsg {
    uint32_t  window;
    uint32_t  message;
    uint32_t  wParam;
    uint32_t  lParam;
    uintptr_t extra;
};
static_assert(sizeof(OsInputMsg) == 24, "ring record layout");

// A translated input record, kinds 0..27. `c` is a value or a pointer.
struct OsInputRecord {
    uint32_t  kind;
    int32_t   x;
    int32_t   y;
    uint32_t  a;
    uint32_t  b;
    uintptr_t c;
};
static_assert(sizeof(OsInputRecord) == 32, "input record layout");

constexpr uint32_t OS_INPUT_CHAR = 0;
constexpr uint32_t OS_INPUT_DEVICE_CHANGE = 1;
constexpr uint32_t OS_INPUT_DRIVER_ERROR = 2;
constexpr uint32_t OS_INPUT_DRIVER_NOTICE = 3;
constexpr uint32_t OS_INPUT_IME_A = 4;
constexpr uint32_t OS_INPUT_IME_B = 5;
constexpr uint32_t OS_INPUT_IME_C = 6;
constexpr uint32_t OS_INPUT_IME_CHAR = 7;
constexpr uint32_t OS_INPUT_IME_STATE = 8;
constexpr uint32_t OS_INPUT_IME_D = 9;
constexpr uint32_t OS_INPUT_IME_E = 10;
constexpr uint32_t OS_INPUT_IME_F = 11;
constexpr uint32_t OS_INPUT_IME_G = 12;
constexpr uint32_t OS_INPUT_KEY_DOWN = 13;
constexpr uint32_t OS_INPUT_KEY_UP = 14;
constexpr uint32_t OS_INPUT_KILL_FOCUS = 15;
constexpr uint32_t OS_INPUT_BUTTON_DOWN = 16;
constexpr uint32_t OS_INPUT_MOUSE_LEAVE = 17;
constexpr uint32_t OS_INPUT_MOUSE_MOVE = 18;
constexpr uint32_t OS_INPUT_BUTTON_UP = 19;
constexpr uint32_t OS_INPUT_CAPTURE_LOST = 20;
constexpr uint32_t OS_INPUT_WHEEL = 21;
constexpr uint32_t OS_INPUT_MOVE = 22;
constexpr uint32_t OS_INPUT_ACTIVATE_APP = 23;
constexpr uint32_t OS_INPUT_ACTIVATE = 24;
constexpr uint32_t OS_INPUT_SET_FOCUS = 25;
constexpr uint32_t OS_INPUT_SIZE = 26;
constexpr uint32_t OS_INPUT_TIMER = 27;

// Ring and pump.
uint32_t OsInputImeMessage(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam);
uint32_t OsInputPostIme(const OsInputMsg* msg);
void     OsDestroyInputWindow(uint32_t window);
uint32_t OsInputPumpMessage(uint32_t* quit);
uint32_t OsInputGetRecord(OsInputRecord* record);
uint32_t OsInputTranslate(const OsInputMsg* msg, OsInputRecord* record);

// Keys and cursor.
uint32_t OsKeyNameFromCode(uint32_t keyCode);
uint32_t OsKeyCodeFromMessage(uint32_t wParam, uint32_t lParam);
uint32_t OsIsKeyDownAsync(uint32_t keyCode);
uint32_t OsIsKeyDown(uint32_t keyCode);
uint32_t OsIsCapsLockOn(uint32_t keyCode);
uint32_t OsCursorCapture();
void     OsCursorRelease();
uint32_t OsCursorRecentre(int32_t* point);

// Forwarders to the input-method module.
void     OsImeSetDocumentText(const char16_t* text, uint32_t count);
void     OsImeCall1(uint32_t a, uint32_t b, uint32_t c);
uint32_t OsImeCall2(int32_t left, int32_t top, int32_t right, int32_t bottom);
void     OsSendPageDown();
void     OsSendPageUp();

// The thread's window-message queue (what the window system delivers to the
// thread that owns the game window). Posting may come from any thread.
void     OsInputPostMessage(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam);
// Asks for WM_QUIT once the queue is otherwise empty.
void     OsInputPostQuit();
// Asks to close the game window as the user's close button does: the next
// pump hands a WM_CLOSE to the window procedure. Async-signal-safe.
void     OsInputRequestClose();
// How often the game window was uncovered and wants its picture again.
uint32_t OsInputGameWindowExposes();
// 1 while a close request (OsInputRequestClose or a quit signal) waits for
// the pump; the request stays. For loops that run before the game window
// pumps, such as the start-up update.
uint32_t OsInputCloseRequested();
uint32_t OsInputPeekThreadMessage(OsInputMsg* msg);
// 0 when the message taken is WM_QUIT, else 1.
uint32_t OsInputGetThreadMessage(OsInputMsg* msg);
// SIGINT, SIGTERM and SIGHUP close the game window (OsInputRequestClose), and
// so does losing the display.
void     OsInputCatchQuitSignals();

// The window procedure that DispatchMessage calls; with none set, messages go
// straight to OsInputImeMessage, as the back ends' window procedure does.
typedef void (*OsWindowProc)(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam);
void OsInputSetWindowProc(OsWindowProc proc);
// Sends a message to the window procedure at once, as the window system's
// send does (the input method's messages arrive this way).
void OsInputSendMessage(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam);

// The input-method module (the UI controls' IME), reached only through this
// table. `translateMessage` answers 1 when it filled the record.
struct OsImeModule {
    uint32_t (*filterMessage)(const OsInputMsg* msg);
    uint32_t (*translateMessage)(const OsInputMsg* msg, OsInputRecord* record);
    uint32_t (*peekMessage)(OsInputMsg* msg);
    uint32_t (*getMessage)(OsInputMsg* msg, uint32_t* eaten);
    void     (*onSetFocus)(uint32_t window);
    void     (*onKillFocus)(uint32_t window);
    void     (*setText)(const char16_t* text, uint32_t count);
    void     (*setSelection)(uint32_t a, uint32_t b, uint32_t c);
    uint32_t (*setEditRect)(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void     (*sendPageDown)();
    void     (*sendPageUp)();
    // A block the filter built for the message it has just seen, carried
    // by the queued message in `extra` (0: none). May be null.
    uintptr_t (*takeAttachment)();
};
void OsInputSetImeModule(const OsImeModule* module);
const OsImeModule* OsInputGetImeModule();

// The input-method operations the graphics back ends' device window calls,
// reached through this table (the back ends sit below the module). Every
// entry may be null; with no table nothing happens.
struct OsImeDevice {
    void (*init)();
    void (*attachWindow)(uint32_t window);
    void (*shutdown)();
    void (*setOwnUi)(uint32_t flag);
    void (*command)(uint32_t request, uint32_t first, uint32_t second);
};
void OsInputSetImeDevice(const OsImeDevice* device);
// The device window was created: the module starts and takes the window.
void OsImeDeviceWindowCreated(uint32_t window);
// The device window goes: the module shuts down.
void OsImeDeviceWindowDestroyed();
// 1 while the game draws the input-method windows itself.
void OsImeDeviceSetOwnUi(uint32_t flag);
// Input-method command 0 to 6 of the back ends.
void OsImeDeviceCommand(uint32_t request, uint32_t first, uint32_t second);

// The window-system services the translation and the cursor use. Each entry
// may be null: the call then fails (0) or does nothing. With no window
// system, destroying the game window quits the thread's message loop.
struct OsInputPlatform {
    void     (*destroyWindow)(uint32_t window);
    void     (*setCapture)(uint32_t window);
    void     (*releaseCapture)();
    uint32_t (*trackMouseLeave)(uint32_t window);
    uint32_t (*screenToClient)(uint32_t window, int32_t* point);
    uint32_t (*clientToScreen)(uint32_t window, int32_t* point);
    uint32_t (*getClipCursor)(int32_t* rect);   // left, top, right, bottom
    uint32_t (*getCursorPos)(int32_t* point);
    void     (*setCursorPos)(int32_t x, int32_t y);
    void     (*showCursor)(uint32_t show);
    uint32_t (*asyncKeyDown)(uint32_t virtualKey);
    uint32_t (*keyState)(uint32_t virtualKey);  // bit 15 down, bit 0 toggled
    uint32_t (*layoutVkFromScan)(uint32_t scan);  // the user's current layout
};
void OsInputSetPlatform(const OsInputPlatform* platform);

// The United States layout: scan code (set 1) to virtual key, and back.
uint32_t OsInputUsVkFromScan(uint32_t scan);
uint32_t OsInputUsScanFromVk(uint32_t virtualKey);

// Ring state, for tests and diagnostics.
struct OsInputRingState {
    uint32_t count;
    uint32_t readPos;
    int32_t  mark;
};
void OsInputGetRingState(OsInputRingState* state);
// Forgets every queued message, the input state and the capture (tests).
void OsInputReset();
void OsInputClearThreadQueue();
