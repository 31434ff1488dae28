// Always-on assertions. A failed check ends the process with a crash report
// that names the source file and line; a fatal error carries a formatted
// message in place of the expression text.
#pragma once

[[noreturn]] void EdAssertFail(const char* message, const char* file, int line);
[[noreturn]] void EdFatal(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The crash report installs itself here; until it does (a program built
// without the execution layer), a failure writes its summary to standard
// error and ends the process with exit code 1. The handler does not return.
using EdAssertHandler = void (*)(const char* message, const char* file, int line);
void EdSetAssertHandler(EdAssertHandler handler);

#define ASSERT(expr) \
    ((expr) ? (void)0 : EdAssertFail(#expr, __FILE__, __LINE__))
#define FATAL(...) EdFatal(__FILE__, __LINE__, __VA_ARGS__)
