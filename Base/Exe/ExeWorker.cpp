/*
 * Answers yes-or-no questions about the system with 1 or 0. The version check gates the other two:
 * at major version 5 or below, elevation control counts as off and the process counts as
 * administrator, with neither the registry nor the effective user id consulted.
 */
#include "Base/Exe/ExeWorker.h"

#include "Base/Os/OsReg.h"
#include "Base/rtl/Log.h"
#include "Platform/Os/PlatVersion.h"
#include "Platform/Posix/PlatThread.h"

#include <unistd.h>

uint32_t OsIsVistaOrLater() { return PLAT_WINDOWS_VERSION_MAJOR > 5 ? 1 : 0; }

uint32_t OsIsUacEnabled() {
    if (!OsIsVistaOrLater()) return 0;
    const char16_t* path = u"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
    OsRegKey key = OsRegOpenKey(HKEY_LOCAL_MACHINE, path, KEY_READ);
    if (!key) {
        LogMsgA(LOG_LEVEL_DEBUG, "Failed to open registry key (%u): %s", PlatGetLastError(),
                "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System");
        return 0;
    }
    uint32_t value = 0;
    // A failed read is only logged, not returned on, so that the key is still closed below.
    if (!OsRegReadDword(key, u"EnableLUA", &value))
        LogMsgA(LOG_LEVEL_DEBUG, "Failed to read registry value(%u): %s", PlatGetLastError(), "EnableLUA");
    OsRegCloseKey(key);
    return value != 0 ? 1 : 0;
}

uint32_t OsIsAdmin() {
    if (!OsIsVistaOrLater()) return 1;
    // Membership of the administrators' group: the effective user is root.
    return geteuid() == 0 ? 1 : 0;
}
