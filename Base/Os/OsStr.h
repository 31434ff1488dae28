// Conversions between UTF-16 and narrow text in a code page, the atomic
// helpers and the runtime's bounded vprintf.
//
// The ANSI code page is 1252 (our own table) unless the user's locale names
// another character set (LC_ALL, LC_CTYPE, LANG), for example UTF-8.
// Capacities count bytes for narrow and units for wide output. Text that
// does not fit is cut (never inside a character) and terminated; n = 0
// writes nothing and returns the length the whole conversion would have.
#pragma once
#include <cstdarg>
#include <cstdint>

enum : uint32_t {
    OS_CP_ACP    = 0,      // the ANSI code page
    OS_CP_OEMCP  = 1,      // treated as the ANSI code page
    OS_CP_1252   = 1252,
    OS_CP_ASCII  = 20127,
    OS_CP_LATIN1 = 28591,
    OS_CP_UTF8   = 65001,
};

// The code page OS_CP_ACP stands for, read once from the locale.
uint32_t OsStrAnsiCodePage();
// The code page of a locale name such as "de_DE.ISO-8859-15@euro"; 1252
// when it names no character set or one we do not know.
uint32_t OsStrCodePageOfLocale(const char* locale);

uint32_t OsStrToNarrow(char* out, const char16_t* text, uint32_t n);
uint32_t OsStrToNarrowCp(char* out, const char16_t* text, uint32_t n, uint32_t codePage);
uint32_t OsStrToWide(char16_t* out, const char* text, uint32_t n);
uint32_t OsStrToWideCp(char16_t* out, const char* text, uint32_t n, uint32_t codePage);

// Atomic add and exchange; both return the previous value.
int32_t OsInterlockedAdd(volatile int32_t* target, int32_t value);
int32_t OsInterlockedExchange(volatile int32_t* target, int32_t value);

// The bounded vprintf of the runtime (see StrVFormat): at most `size` units,
// -1 when the output was cut, `size` when it filled the buffer exactly.
int OsVsnprintfA(char* buffer, uint32_t size, const char* format, va_list args);
int OsVsnwprintf(char16_t* buffer, uint32_t size, const char16_t* format, va_list args);
