// Stand-in declarations of the string, text and context-time operations the
// log uses, until their own headers are in the tree.
#pragma once
#include <cstdarg>
#include <cstdint>

uint32_t StrLen(const char16_t* s);
int      StrCompareN(const char16_t* a, const char16_t* b, uint32_t n);
int      StrPrintfV(char16_t* buf, uint32_t n, const char16_t* format, va_list args);
int      StrPrintfVA(char* buf, uint32_t n, const char* format, va_list args);
int      StrPrintfA(char* buf, uint32_t n, const char* format, ...);
uint32_t OsStrToWide(char16_t* out, const char* text, uint32_t n);
uint32_t TimeGetMs();
