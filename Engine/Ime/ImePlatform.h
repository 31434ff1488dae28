// The operating-system services the input-method clients call, as one table
// of function pointers. Every entry may be null; the wrappers below then
// answer 0 and do nothing, so with no table installed both clients stay
// idle. On this system the table is filled by a stand-in (tests) or left
// empty.
#pragma once
#include <cstdint>

struct ImeGuid;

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
    // IMM32, continued: state, strings and lists of a context.
    uint32_t (*immGetOpenStatus)(uint32_t context);
    uint32_t (*immGetConversionStatus)(uint32_t context, uint32_t* conversion, uint32_t* sentence);
    // Bytes copied (no buffer: needed); negative when the index has nothing.
    int32_t  (*immGetCompositionStringW)(uint32_t context, uint32_t index, void* buffer, uint32_t bytes);
    uint32_t (*immGetCandidateListW)(uint32_t context, uint32_t index, void* buffer, uint32_t bytes);
    uint32_t (*immGetIMEFileNameA)(uint32_t layout, char* buffer, uint32_t bytes);
    uint32_t (*immGetVirtualKey)(uint32_t window);
    uint32_t (*immDisableTextFrameService)(uint32_t thread);
    uint32_t (*ctfImmHideToolbarWnd)();
    void     (*ctfImmRestoreToolbarWnd)(uint32_t kept);
    // The input context record, and the IME's memory blocks by handle (the
    // words the IME's private data holds where it points at its blocks).
    const uint8_t* (*immLockIMC)(uint32_t context, uint32_t* bytes);
    uint32_t       (*immUnlockIMC)(uint32_t context);
    uint32_t       (*immGetIMCCSize)(uint32_t block);
    const uint8_t* (*immLockIMCC)(uint32_t block);
    uint32_t       (*immUnlockIMCC)(uint32_t block);
    // The IME file: its version resource and its reading-string exports.
    uint32_t (*getFileVersionInfoSize)(const char* file);
    uint32_t (*getFileVersion)(const char* file, uint32_t* ms, uint32_t* ls);
    uint32_t (*imeHasReadingString)(const char* file);
    uint32_t (*getReadingString)(uint32_t context, uint32_t count, char16_t* buffer, int32_t* errorIndex,
                                 uint32_t* vertical, uint32_t* maxLength);
    uint32_t (*showReadingWindow)(uint32_t context, uint32_t show);
    // Keys, windows, the registry and text.
    uint32_t (*getKeyState)(uint32_t virtualKey);  // bit 15 down, bit 0 toggled
    uint32_t (*getWindowStyle)(uint32_t window);
    uint32_t (*readUserValue)(const char* key, const char* name, uint8_t* buffer, uint32_t bytes);
    uint32_t (*isWin9x)();
    // One character of a code page (one byte, or two for a lead byte).
    char16_t (*ansiToWide)(uint32_t codePage, const uint8_t* bytes, uint32_t count);
    // The component services the text-services framework's objects come
    // from: an object of the class with the interface, one reference.
    int32_t (*coInitialize)();
    void    (*coUninitialize)();
    int32_t (*coCreateInstance)(const ImeGuid& clsid, const ImeGuid& iid, void** out);
    // The ANSI forms the client uses on the 9x family: strings and
    // candidate strings in the layout's code page, positions in bytes.
    int32_t  (*immGetCompositionStringA)(uint32_t context, uint32_t index, void* buffer, uint32_t bytes);
    uint32_t (*immGetCandidateListA)(uint32_t context, uint32_t index, void* buffer, uint32_t bytes);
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
uint32_t ImmGetOpenStatus(uint32_t context);
uint32_t ImmGetConversionStatus(uint32_t context, uint32_t* conversion, uint32_t* sentence);
int32_t  ImmGetCompositionStringW(uint32_t context, uint32_t index, void* buffer, uint32_t bytes);
uint32_t ImmGetCandidateListW(uint32_t context, uint32_t index, void* buffer, uint32_t bytes);
uint32_t ImmGetIMEFileNameA(uint32_t layout, char* buffer, uint32_t bytes);
uint32_t ImmGetVirtualKey(uint32_t window);
uint32_t ImmDisableTextFrameService(uint32_t thread);
uint32_t CtfImmHideToolbarWnd();
void     CtfImmRestoreToolbarWnd(uint32_t kept);
const uint8_t* ImmLockIMC(uint32_t context, uint32_t* bytes);  // null (and 0 bytes) when missing
uint32_t       ImmUnlockIMC(uint32_t context);
uint32_t       ImmGetIMCCSize(uint32_t block);
const uint8_t* ImmLockIMCC(uint32_t block);
uint32_t       ImmUnlockIMCC(uint32_t block);
uint32_t ImeOsGetFileVersionInfoSize(const char* file);
uint32_t ImeOsGetFileVersion(const char* file, uint32_t* ms, uint32_t* ls);
uint32_t ImeOsHasReadingString(const char* file);
uint32_t ImeOsGetReadingString(uint32_t context, uint32_t count, char16_t* buffer, int32_t* errorIndex,
                               uint32_t* vertical, uint32_t* maxLength);
uint32_t ImeOsShowReadingWindow(uint32_t context, uint32_t show);
uint32_t ImeOsGetKeyState(uint32_t virtualKey);
uint32_t ImeOsGetWindowStyle(uint32_t window);
uint32_t ImeOsReadUserValue(const char* key, const char* name, uint8_t* buffer, uint32_t bytes);
uint32_t ImeOsIsWin9x();
char16_t ImeOsAnsiToWide(uint32_t codePage, const uint8_t* bytes, uint32_t count);
int32_t  ImmGetCompositionStringA(uint32_t context, uint32_t index, void* buffer, uint32_t bytes);
uint32_t ImmGetCandidateListA(uint32_t context, uint32_t index, void* buffer, uint32_t bytes);
int32_t  CoInitialize();  // a failure code when missing
void     CoUninitialize();
int32_t  CoCreateInstance(const ImeGuid& clsid, const ImeGuid& iid, void** out);

// Fills the table from the platform's input-method stand-in and installs it.
void ImeUseStandIn();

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
