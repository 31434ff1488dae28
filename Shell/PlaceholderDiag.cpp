// Placeholder of the network diagnostics, until they are built; their own
// code replaces this file. The diagnostic run only says that it is missing.
#include "Shell/PlaceholderDiag.h"

#include "Base/rtl/Log.h"

#include <cstdio>

const char16_t* DiagGetLogName() { return u"NetworkDiag.log"; }

void DiagRunDialog(const char16_t*) {
    LogMsg(LOG_LEVEL_ERROR, u"Diag: no network diagnostics in this build");
    std::fprintf(stderr, "Vy: this build has no network diagnostics yet.\n");
}
