// Weak stand-ins for the ANSI text conversion, the context time and the
// build id the log and the crash report use; the real ones replace them.
#include "Base/rtl/PlaceholderLogDeps.h"

__attribute__((weak)) uint32_t OsStrToWide(char16_t* out, const char* text, uint32_t n) {
    uint32_t i = 0;
    for (; text[i] && i + 1 < n; ++i) out[i] = char16_t(uint8_t(text[i]));
    if (n) out[i] = 0;
    return i;
}

// Context time: the process clock until the context clocks are in the tree.
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Time.h"
__attribute__((weak)) uint32_t TimeGetMs() {
    return ExeTimeGetMs();
}

// Build id named in crash reports, until the path module is in the tree.
#include "Base/rtl/Path.h"
__attribute__((weak)) uint32_t GetBuildId() {
    return 36859;
}
