// Wrappers over the input-method platform table: a missing entry answers 0.
#include "Engine/Ime/ImePlatform.h"

namespace {
const ImePlatform kNone = {};
const ImePlatform* g_platform = &kNone;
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
