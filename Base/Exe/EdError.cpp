// Assertion and fatal-error entry points.
// Interim form: writes the message to standard error and ends the process
// with exit code 1; the crash report replaces this.
#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"

#include <cstdarg>
#include <cstdio>
#include <unistd.h>

void EdAssertFail(const char* message, const char* file, int line) {
    if (!file) file = "EdError";
    std::fprintf(stderr, "Assertion: %s\n%s(%d)\n", message ? message : "", file, line);
    MemDisableLeakReport();
    _exit(1);
}

void EdFatal(const char* file, int line, const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    EdAssertFail(buf, file, line);
}
