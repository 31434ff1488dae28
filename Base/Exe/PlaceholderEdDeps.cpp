// Weak stand-ins for the process settings the crash report uses; the real
// ones replace them at link time.
#include "Base/Exe/PlaceholderEdDeps.h"

#include <unistd.h>

#define VY_WEAK __attribute__((weak))

namespace {
char16_t s_userDataDir[260];
}

VY_WEAK void ExeSetUserDataDir(const char16_t* dir) {
    // The first non-empty directory wins; null, empty and later ones change nothing.
    if (s_userDataDir[0] || !dir || !dir[0]) return;
    uint32_t i = 0;
    for (; dir[i] && i < 259; ++i) s_userDataDir[i] = dir[i];
    s_userDataDir[i] = 0;
}

VY_WEAK void ExeGetUserDataDir(char16_t* out, uint32_t size) {
    if (!size) return;
    // With nothing set, the executable's folder is stored for good, up to and including its last
    // slash: "/opt/app/run" gives "/opt/app/". A set call after that is ignored.
    if (!s_userDataDir[0]) {
        char exe[256];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) {
            while (n > 0 && exe[n - 1] != '/') --n;
            for (ssize_t i = 0; i < n && i < 259; ++i) s_userDataDir[i] = char16_t(uint8_t(exe[i]));
        }
    }
    // Copies at most size - 1 units, which leaves room for the terminator.
    uint32_t i = 0;
    for (; s_userDataDir[i] && i + 1 < size; ++i) out[i] = s_userDataDir[i];
    out[i] = 0;
}

VY_WEAK uint32_t ExeGetProgramId() { return 1; }

#include "Base/rtl/Path.h"
VY_WEAK uint32_t GetBuildId() { return 36859; }
