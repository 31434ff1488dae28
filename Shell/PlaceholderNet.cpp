// Placeholder answers of the network sessions and content delivery, until
// that subsystem is built; its own code replaces this file. Without it the
// client has no login server, no downloader and no data archive: every step
// reports success so that the start-up order runs on.
#include "Shell/PlaceholderNet.h"

#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"

namespace {
char16_t s_authServer[260];
}

void GcSetAuthServer(const char16_t* address) {
    StrCopy(s_authServer, address, 260);
}

uint32_t GcInit(uint32_t) {
    LogMsg(1, u"Net: no login layer in this build");
    return 1;
}

void GcShutdown() {}

uint32_t FcGetServerPort() { return 6112; }

void DnSetEnabled(uint32_t) {}

uint32_t DnStartup() { return 1; }

uint32_t DnStartUpdate(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 1; }

uint32_t DnRunInstallPrompt(const char16_t*, uint32_t, const char16_t*) {
    return 1;  // run this copy
}

void DnReleaseSplash() {}

void DnShutdown() {}
