// Always-on assertions. A failed check ends the process with a crash report
// that names the source file and line; a fatal error carries a formatted
// message in place of the expression text.
#pragma once

[[noreturn]] void EdAssertFail(const char* message, const char* file, int line);
[[noreturn]] void EdFatal(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#define ASSERT(expr) \
    ((expr) ? (void)0 : EdAssertFail(#expr, __FILE__, __LINE__))
#define FATAL(...) EdFatal(__FILE__, __LINE__, __VA_ARGS__)
