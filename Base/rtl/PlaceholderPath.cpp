// Weak stand-in for the build id of the path module, which crash reports and
// event records name; the real one replaces it at link time.
#include "Base/rtl/Path.h"

__attribute__((weak)) uint32_t GetBuildId() {
    return 36859;
}
