// Weak stand-ins for the process settings, the build id and the UTF-8
// conversion the crash report uses; the real ones replace them as they land.
#include "Base/Exe/PlaceholderEdDeps.h"

#include <unistd.h>

#define VY_WEAK __attribute__((weak))

namespace {
char16_t s_userDataDir[260];
}

VY_WEAK void ExeSetUserDataDir(const char16_t* dir) {
    if (s_userDataDir[0] || !dir || !dir[0]) return;
    uint32_t i = 0;
    for (; dir[i] && i < 259; ++i) s_userDataDir[i] = dir[i];
    s_userDataDir[i] = 0;
}

VY_WEAK void ExeGetUserDataDir(char16_t* out, uint32_t size) {
    if (!size) return;
    if (!s_userDataDir[0]) {
        char exe[256];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) {
            while (n > 0 && exe[n - 1] != '/') --n;
            for (ssize_t i = 0; i < n && i < 259; ++i) s_userDataDir[i] = char16_t(uint8_t(exe[i]));
        }
    }
    uint32_t i = 0;
    for (; s_userDataDir[i] && i + 1 < size; ++i) out[i] = s_userDataDir[i];
    out[i] = 0;
}

VY_WEAK uint32_t ExeGetProgramId() { return 1; }
VY_WEAK uint32_t GetBuildId() { return 36859; }

VY_WEAK uint32_t StrToUtf8(char* out, uint32_t n, const char16_t* s) {
    uint32_t used = 0;
    for (; *s; ++s) {
        uint32_t u = *s;
        uint32_t need = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (used + need + 1 > n) break;
        if (need == 1) out[used++] = char(u);
        else if (need == 2) { out[used++] = char(0xC0 | (u >> 6)); out[used++] = char(0x80 | (u & 0x3F)); }
        else {
            out[used++] = char(0xE0 | (u >> 12));
            out[used++] = char(0x80 | ((u >> 6) & 0x3F));
            out[used++] = char(0x80 | (u & 0x3F));
        }
    }
    if (n) out[used] = 0;
    return used;
}
