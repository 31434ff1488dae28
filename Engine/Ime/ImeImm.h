// The IMM32 client of the input-method front end: it keeps the IME's own
// windows hidden, reads compositions, clause attributes, candidate lists
// and reading strings out of the IME and turns them into the front end's
// records. Several older Chinese IMEs are recognised by file and version,
// and their reading string is read out of their private context data.
#pragma once
#include <cstdint>

#include "Base/Os/OsInput.h"

// What the client knows of the current layout's IME.
struct ImeInfo {
    uint32_t layout;
    uint32_t id;          // ((major & 0xFF) << 24) | ((minor & 0xFF) << 16) | language
    uint32_t versionLs;   // low word of the file version
    uint32_t kind;
    uint32_t recognised;
};

// Window messages and notifications the client handles.
constexpr uint32_t IMN_CLOSESTATUSWINDOW = 1;
constexpr uint32_t IMN_OPENSTATUSWINDOW = 2;
constexpr uint32_t IMN_CHANGECANDIDATE = 3;
constexpr uint32_t IMN_CLOSECANDIDATE = 4;
constexpr uint32_t IMN_OPENCANDIDATE = 5;
constexpr uint32_t IMN_SETCONVERSIONMODE = 6;
constexpr uint32_t IMN_SETOPENSTATUS = 8;
constexpr uint32_t IMN_PRIVATE = 0xE;
constexpr uint32_t GCS_COMPSTR = 0x8;
constexpr uint32_t GCS_COMPATTR = 0x10;
constexpr uint32_t GCS_COMPCLAUSE = 0x20;
constexpr uint32_t GCS_CURSORPOS = 0x80;
constexpr uint32_t GCS_RESULTSTR = 0x800;
constexpr uint32_t IME_CMODE_NATIVE = 1;
constexpr uint32_t WS_POPUP = 0x80000000u;

// Loading and unloading (start-up or a switch to an IMM IME; shutdown or a
// switch to a text service). `textServices` is the framework's availability.
void ImmLoad(uint32_t textServices);
void ImmUnload();
uint32_t ImmLoaded();
// The reading-string exports of the layout's IME file.
void ImmLoadReadingExports(uint32_t layout);

// The IME of a layout (cached with the layout).
const ImeInfo* ImmGetInfo(uint32_t layout);
// The IME index of the status word in modes 2 and 3.
uint32_t ImmImeIndex(uint32_t layout);
// The status word for a layout (0 closed).
uint32_t ImmStatus(uint32_t window, uint32_t layout);

// The window-message hook; 1 keeps the message from the default procedure.
uint32_t ImmMessage(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam);
// The block the hook built for the message it has just seen (0: none),
// carried by the queued message.
uintptr_t ImmTakeAttachment();
// The conversions of queued IME messages outside text-services mode.
uint32_t ImmConvert(const OsInputMsg* msg, OsInputRecord* out);
// 1 when a key-down of VK_PROCESSKEY is one of the pass-through keys.
uint32_t ImmIsPassKey(const OsInputMsg* msg);
// 1 when a typed character in mode 3 goes to the game as an IME character.
uint32_t ImmCharGoesToGame(uint32_t character);

// The language bar as the window gains and loses the focus.
void ImmFocusGained();
void ImmFocusLost();

// The candidate page of a list in the window system's layout, as the hook
// builds it; a heap block (MemFree), or null when the list is malformed.
void* ImmBuildCandidatePage(const uint8_t* list, uint32_t bytes);
// The same of a list whose strings are in the layout's code page.
void* ImmBuildCandidatePageAnsi(const uint8_t* list, uint32_t bytes);
// The reading record from the IME's private context data; null when
// nothing can be read.
void* ImmReadPrivateReading(uint32_t context);
