// Weak stand-ins for the context time and the build id that the log and the
// crash report use; the real ones replace them at link time.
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
