// Wrappers over the input-method platform table: a missing entry answers 0.
#include "Engine/Ime/ImePlatform.h"

#include <cstdarg>
#include <cstdio>

namespace {
// Forwards each input-method service call to a function in the installed platform table, or
// answers with a fixed fallback when that entry is null. Installing a table replaces the one
// shared pointer that all wrappers read on each call, so a change takes effect at once. Several
// wrappers also clear their output parameters before the call, which gives callers defined values
// when the service is missing. Apart from the services, a small buffer keeps the last debug trace
// text.
const ImePlatform kNone = {};
// Never null: it starts at the empty table and ImeSetPlatform returns it there for null, so the
// wrappers need to check only the entry.
const ImePlatform* g_platform = &kNone;
char g_lastTrace[256];
}  // namespace

// Keeps the pointer and does not copy the table, so later changes to the caller's table show
// through.
void ImeSetPlatform(const ImePlatform* platform) { g_platform = platform ? platform : &kNone; }
// Gives the empty table, not null, when nothing is installed.
const ImePlatform* ImeGetPlatform() { return g_platform; }

// The fallback 0 is a layout that ImeModeFromLayout maps to IME_MODE_NONE.
uint32_t ImeOsGetKeyboardLayout() {
    return g_platform->getKeyboardLayout ? g_platform->getKeyboardLayout() : 0;
}
uint32_t ImeOsGetAnsiCodePage(uint32_t languageId) {
    return g_platform->getAnsiCodePage ? g_platform->getAnsiCodePage(languageId) : 0;
}
uint32_t ImeOsIsLeadByte(uint32_t codePage, uint32_t byte) {
    return g_platform->isLeadByte ? g_platform->isLeadByte(codePage, byte) : 0;
}
void ImeOsKeyDown(uint32_t virtualKey) {
    if (g_platform->keyDown) g_platform->keyDown(virtualKey);
}
// Answering 0 makes ImeInit skip the text-services start-up and load the IMM32 client.
uint32_t ImeOsIsTextServicesSystem() {
    return g_platform->isTextServicesSystem ? g_platform->isTextServicesSystem() : 0;
}
// With 0 returned, TakeWindowContext holds nothing and leaves the window's association as it is.
uint32_t ImmGetContext(uint32_t window) {
    return g_platform->immGetContext ? g_platform->immGetContext(window) : 0;
}
uint32_t ImmReleaseContext(uint32_t window, uint32_t context) {
    return g_platform->immReleaseContext ? g_platform->immReleaseContext(window, context) : 0;
}
uint32_t ImmAssociateContext(uint32_t window, uint32_t context) {
    return g_platform->immAssociateContext ? g_platform->immAssociateContext(window, context) : 0;
}
uint32_t ImmCreateContext() { return g_platform->immCreateContext ? g_platform->immCreateContext() : 0; }
uint32_t ImmDestroyContext(uint32_t context) {
    return g_platform->immDestroyContext ? g_platform->immDestroyContext(context) : 0;
}
uint32_t ImmNotifyIME(uint32_t context, uint32_t action, uint32_t index, uint32_t value) {
    return g_platform->immNotifyIme ? g_platform->immNotifyIme(context, action, index, value) : 0;
}
uint32_t ImeOsGetClientRect(uint32_t window, int32_t rect[4]) {
    // Cleared before the call, so a missing entry leaves an empty rectangle and not stale numbers.
    rect[0] = rect[1] = rect[2] = rect[3] = 0;
    return g_platform->getClientRect ? g_platform->getClientRect(window, rect) : 0;
}
// Leaves x and y as they were when the entry is missing; only the answer 0 tells that nothing was
// mapped.
uint32_t ImeOsClientToScreen(uint32_t window, int32_t* x, int32_t* y) {
    return g_platform->clientToScreen ? g_platform->clientToScreen(window, x, y) : 0;
}

// Needs at least one argument and a value to return, so entries without arguments and those
// returning void are written out by hand. The fallback is given with the entry's return type in
// mind.
#define IME_CALL(entry, none, ...) (g_platform->entry ? g_platform->entry(__VA_ARGS__) : none)
uint32_t ImmGetOpenStatus(uint32_t c) { return IME_CALL(immGetOpenStatus, 0u, c); }
uint32_t ImmGetConversionStatus(uint32_t c, uint32_t* conversion, uint32_t* sentence) {
    *conversion = 0;
    // The sentence pointer may be null and is then passed on as null; the conversion pointer must
    // be valid.
    if (sentence) *sentence = 0;
    return IME_CALL(immGetConversionStatus, 0u, c, conversion, sentence);
}
// A missing entry reads as zero bytes, which differs from the negative answer for an index that
// has nothing.
int32_t ImmGetCompositionStringW(uint32_t c, uint32_t index, void* buffer, uint32_t bytes) {
    return IME_CALL(immGetCompositionStringW, 0, c, index, buffer, bytes);
}
uint32_t ImmGetCandidateListW(uint32_t c, uint32_t index, void* buffer, uint32_t bytes) {
    return IME_CALL(immGetCandidateListW, 0u, c, index, buffer, bytes);
}
uint32_t ImmGetIMEFileNameA(uint32_t layout, char* buffer, uint32_t bytes) {
    // Leaves an empty string when the entry is missing; with a size of 0 the buffer is not
    // touched.
    if (bytes) buffer[0] = 0;
    return IME_CALL(immGetIMEFileNameA, 0u, layout, buffer, bytes);
}
uint32_t ImmGetVirtualKey(uint32_t window) { return IME_CALL(immGetVirtualKey, 0u, window); }
uint32_t ImmDisableTextFrameService(uint32_t thread) { return IME_CALL(immDisableTextFrameService, 0u, thread); }
uint32_t CtfImmHideToolbarWnd() { return g_platform->ctfImmHideToolbarWnd ? g_platform->ctfImmHideToolbarWnd() : 0; }
void CtfImmRestoreToolbarWnd(uint32_t kept) {
    if (g_platform->ctfImmRestoreToolbarWnd) g_platform->ctfImmRestoreToolbarWnd(kept);
}
// The size pointer must be valid. A missing entry gives null together with a size of 0.
const uint8_t* ImmLockIMC(uint32_t c, uint32_t* bytes) {
    *bytes = 0;
    return IME_CALL(immLockIMC, nullptr, c, bytes);
}
uint32_t       ImmUnlockIMC(uint32_t c) { return IME_CALL(immUnlockIMC, 0u, c); }
uint32_t       ImmGetIMCCSize(uint32_t block) { return IME_CALL(immGetIMCCSize, 0u, block); }
const uint8_t* ImmLockIMCC(uint32_t block) { return IME_CALL(immLockIMCC, nullptr, block); }
uint32_t       ImmUnlockIMCC(uint32_t block) { return IME_CALL(immUnlockIMCC, 0u, block); }
uint32_t ImeOsGetFileVersionInfoSize(const char* file) { return IME_CALL(getFileVersionInfoSize, 0u, file); }
uint32_t ImeOsGetFileVersion(const char* file, uint32_t* ms, uint32_t* ls) {
    *ms = *ls = 0;
    return IME_CALL(getFileVersion, 0u, file, ms, ls);
}
uint32_t ImeOsHasReadingString(const char* file) { return IME_CALL(imeHasReadingString, 0u, file); }
// None of the outputs is cleared here, so after a 0 from a missing entry they still hold the
// caller's values.
uint32_t ImeOsGetReadingString(uint32_t c, uint32_t count, char16_t* buffer, int32_t* errorIndex,
                               uint32_t* vertical, uint32_t* maxLength) {
    return IME_CALL(getReadingString, 0u, c, count, buffer, errorIndex, vertical, maxLength);
}
uint32_t ImeOsShowReadingWindow(uint32_t c, uint32_t show) { return IME_CALL(showReadingWindow, 0u, c, show); }
uint32_t ImeOsGetKeyState(uint32_t vk) { return IME_CALL(getKeyState, 0u, vk); }
uint32_t ImeOsGetWindowStyle(uint32_t window) { return IME_CALL(getWindowStyle, 0u, window); }
// The buffer is left unwritten when the entry is missing.
uint32_t ImeOsReadUserValue(const char* key, const char* name, uint8_t* buffer, uint32_t bytes) {
    return IME_CALL(readUserValue, 0u, key, name, buffer, bytes);
}
uint32_t ImeOsIsWin9x() { return g_platform->isWin9x ? g_platform->isWin9x() : 0; }
char16_t ImeOsAnsiToWide(uint32_t codePage, const uint8_t* bytes, uint32_t count) {
    // The cast keeps both branches of the conditional char16_t; a plain 0 would promote the result
    // to int.
    return IME_CALL(ansiToWide, char16_t(0), codePage, bytes, count);
}
int32_t ImmGetCompositionStringA(uint32_t c, uint32_t index, void* buffer, uint32_t bytes) {
    return IME_CALL(immGetCompositionStringA, 0, c, index, buffer, bytes);
}
uint32_t ImmGetCandidateListA(uint32_t c, uint32_t index, void* buffer, uint32_t bytes) {
    return IME_CALL(immGetCandidateListA, 0u, c, index, buffer, bytes);
}
// Zero means success for these calls, so the fallback has to be a failure code, here the general
// one, E_FAIL.
int32_t CoInitialize() { return g_platform->coInitialize ? g_platform->coInitialize() : int32_t(0x80004005u); }
void    CoUninitialize() {
    if (g_platform->coUninitialize) g_platform->coUninitialize();
}
int32_t CoCreateInstance(const ImeGuid& clsid, const ImeGuid& iid, void** out) {
    *out = nullptr;
    // The code for a class that is not registered. The output pointer is already null by then, so
    // a caller finds no object to release.
    return g_platform->coCreateInstance ? g_platform->coCreateInstance(clsid, iid, out) : int32_t(0x80040154u);
}
#undef IME_CALL

void ImeDebugTrace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Each trace overwrites the previous one, and text beyond 255 characters is cut off to leave
    // room for the terminator.
    std::vsnprintf(g_lastTrace, sizeof g_lastTrace, format, args);
    va_end(args);
}
// Points into the shared buffer, so the next trace changes the text behind a pointer obtained
// earlier.
const char* ImeDebugTraceLast() { return g_lastTrace; }
