/*
 * Routes login-layer calls through one table pointer that starts at a built-in table, so
 * ShellNet() is usable before ShellSetNetHooks runs. The built-in table holds the last uploaded
 * preferences in memory and hands them back on request.
 */
#include "Shell/NetHooks.h"

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"

#include <cstring>

namespace {

Array<uint8_t> s_storedPrefs(256);

uint32_t NoInit(uint32_t) {
    LogMsg(LOG_LEVEL_NOTICE, u"Net: no login layer in this build");
    return 1;
}
void NoShutdown() {}
void NoAuthServer(const char16_t*) {}

int KeepPrefs(uint32_t size, const uint8_t* bytes) {
    ASSERT(size <= 2048 && (bytes || !size));
    ArrayAdjustSizeChunked(&s_storedPrefs, size, size);
    // An empty upload may come with null bytes, so the copy is skipped.
    if (size) std::memcpy(s_storedPrefs.data, bytes, size);
    return 1;
}

void KeptPrefs(Array<uint8_t>* out) {
    ASSERT(out);
    ArrayAdjustSizeChunked(out, s_storedPrefs.count, s_storedPrefs.count);
    if (s_storedPrefs.count) std::memcpy(out->data, s_storedPrefs.data, s_storedPrefs.count);
}

int32_t NoTerritory() { return 0; }
void NoFrame() {}

const ShellNetHooks kNone = {NoInit, NoShutdown, NoAuthServer, KeepPrefs, KeptPrefs, NoTerritory, NoFrame};
const ShellNetHooks* s_hooks = &kNone;

}  // namespace

// Keeps the pointer only, so the caller's table must outlive its use here.
void ShellSetNetHooks(const ShellNetHooks* hooks) { s_hooks = hooks ? hooks : &kNone; }
const ShellNetHooks& ShellNet() { return *s_hooks; }
