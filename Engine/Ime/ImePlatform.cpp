// Wrappers over the input-method platform table: a missing entry answers 0.
#include "Engine/Ime/ImePlatform.h"

#include <cstdarg>
#include <cstdio>

namespace {
const ImePlatform kNone = {};
const ImePlatform* g_platform = &kNone;
char g_lastTrace[256];
}  // namespace

void ImeSetPlatform(const ImePlatform* platform) { g_platform = platform ? platform : &kNone; }
const ImePlatform* ImeGetPlatform() { return g_platform; }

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
uint32_t ImeOsIsTextServicesSystem() {
    return g_platform->isTextServicesSystem ? g_platform->isTextServicesSystem() : 0;
}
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
    rect[0] = rect[1] = rect[2] = rect[3] = 0;
    return g_platform->getClientRect ? g_platform->getClientRect(window, rect) : 0;
}
uint32_t ImeOsClientToScreen(uint32_t window, int32_t* x, int32_t* y) {
    return g_platform->clientToScreen ? g_platform->clientToScreen(window, x, y) : 0;
}

void ImeDebugTrace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_lastTrace, sizeof g_lastTrace, format, args);
    va_end(args);
}
const char* ImeDebugTraceLast() { return g_lastTrace; }
