// The operating-system services the input-method clients call, as one table
// of function pointers. Every entry may be null; the wrappers below then
// answer 0 and do nothing, so with no table installed both clients stay
// idle. On this system the table is filled by a stand-in (tests) or left
// empty.
#pragma once
#include <cstdint>

struct ImePlatform {
    // Keyboard and locale.
    uint32_t (*getKeyboardLayout)();
    uint32_t (*getAnsiCodePage)(uint32_t languageId);
    uint32_t (*isLeadByte)(uint32_t codePage, uint32_t byte);
    void     (*keyDown)(uint32_t virtualKey);
    uint32_t (*isTextServicesSystem)();  // 1 on systems that carry the framework
    // IMM32, from "ImmGetContext" on.
    uint32_t (*immGetContext)(uint32_t window);
    uint32_t (*immReleaseContext)(uint32_t window, uint32_t context);
    uint32_t (*immAssociateContext)(uint32_t window, uint32_t context);
    uint32_t (*immCreateContext)();
    uint32_t (*immDestroyContext)(uint32_t context);
    uint32_t (*immNotifyIme)(uint32_t context, uint32_t action, uint32_t index, uint32_t value);
    // Windows: the client rectangle {left, top, right, bottom} and a client
    // point mapped to the screen.
    uint32_t (*getClientRect)(uint32_t window, int32_t rect[4]);
    uint32_t (*clientToScreen)(uint32_t window, int32_t* x, int32_t* y);
};

// Installs the table (null: no services). The table must outlive its use.
void               ImeSetPlatform(const ImePlatform* platform);
const ImePlatform* ImeGetPlatform();

// The wrappers: each answers 0 when its entry is missing.
uint32_t ImeOsGetKeyboardLayout();
uint32_t ImeOsGetAnsiCodePage(uint32_t languageId);
uint32_t ImeOsIsLeadByte(uint32_t codePage, uint32_t byte);
void     ImeOsKeyDown(uint32_t virtualKey);
uint32_t ImeOsIsTextServicesSystem();
uint32_t ImmGetContext(uint32_t window);
uint32_t ImmReleaseContext(uint32_t window, uint32_t context);
uint32_t ImmAssociateContext(uint32_t window, uint32_t context);
uint32_t ImmCreateContext();
uint32_t ImmDestroyContext(uint32_t context);
uint32_t ImmNotifyIME(uint32_t context, uint32_t action, uint32_t index, uint32_t value);
uint32_t ImeOsGetClientRect(uint32_t window, int32_t rect[4]);  // all zero when missing
uint32_t ImeOsClientToScreen(uint32_t window, int32_t* x, int32_t* y);

// The debug trace of the clients' diagnostics: it prints nothing; the last
// text is kept for checks.
void        ImeDebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* ImeDebugTraceLast();

// Actions and values of ImmNotifyIME.
constexpr uint32_t NI_COMPOSITIONSTR = 0x15;
constexpr uint32_t NI_CLOSECANDIDATE = 0x11;
constexpr uint32_t NI_SELECTCANDIDATESTR = 0x12;
constexpr uint32_t NI_SETCANDIDATE_PAGESTART = 0x16;
constexpr uint32_t CPS_COMPLETE = 1;
constexpr uint32_t CPS_CANCEL = 4;
constexpr uint32_t VK_NEXT = 0x22;
constexpr uint32_t VK_PRIOR = 0x21;
