// Entry points of the always-on assertions. The report itself belongs to the
// crash reporter of the execution layer, which registers as the handler.
#include "Base/rtl/Assert.h"
#include "Base/rtl/Str.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <unistd.h>

namespace {

std::atomic<EdAssertHandler> s_handler{nullptr};

void WriteAll(const char* text, size_t n) {
    while (n) {
        ssize_t w = write(STDERR_FILENO, text, n);
        if (w <= 0)
            return;
        text += w;
        n -= size_t(w);
    }
}

}  // namespace

void EdSetAssertHandler(EdAssertHandler handler) {
    s_handler.store(handler);
}

__attribute__((noinline)) void EdAssertFail(const char* message, const char* file, int line) {
    if (EdAssertHandler handler = s_handler.load())
        handler(message, file, line);
    // No crash reporter in this program: the summary line alone.
    char summary[1200];
    int n = StrPrintfA(summary, sizeof summary, "Assertion: %s\n%s(%d)\n", message ? message : "",
                       file ? file : "Assert", line);
    if (n > 0)
        WriteAll(summary, size_t(n));
    _exit(1);
}

void EdFatal(const char* file, int line, const char* format, ...) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    StrPrintfVA(buf, sizeof buf, format, args);
    va_end(args);
    EdAssertFail(buf, file, line);
}
