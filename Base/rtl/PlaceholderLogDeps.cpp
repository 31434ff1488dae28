// Weak stand-ins for the string, text and context-time operations the log
// uses; the real ones replace them at link time as they land.
#include "Base/rtl/PlaceholderLogDeps.h"
#include "Base/Exe/ExeTime.h"

#include <cstdio>
#include <cstring>

#define VY_WEAK __attribute__((weak))

VY_WEAK uint32_t StrLen(const char16_t* s) {
    uint32_t n = 0;
    while (s[n]) ++n;
    return n;
}

VY_WEAK int StrCompareN(const char16_t* a, const char16_t* b, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        if (!a[i]) break;
    }
    return 0;
}

VY_WEAK int StrPrintfVA(char* buf, uint32_t n, const char* format, va_list args) {
    if (n == 0) return 0;
    int r = std::vsnprintf(buf, n, format, args);
    if (r < 0 || uint32_t(r) >= n) return int(n - 1);
    return r;
}

VY_WEAK int StrPrintfA(char* buf, uint32_t n, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int r = StrPrintfVA(buf, n, format, args);
    va_end(args);
    return r;
}

// Wide formatting: %s takes wide text, %S 8-bit text; other conversions go
// through the C library one by one.
VY_WEAK int StrPrintfV(char16_t* buf, uint32_t n, const char16_t* format, va_list args) {
    if (n == 0) return 0;
    uint32_t out = 0;
    auto put = [&](char16_t c) { if (out + 1 < n) buf[out++] = c; };
    for (const char16_t* p = format; *p; ++p) {
        if (*p != '%') { put(*p); continue; }
        char spec[32];
        uint32_t k = 0;
        spec[k++] = '%';
        ++p;
        while (*p && std::strchr("-+ #0123456789.*hlLqjzt", char(*p)) && k < 28) {
            if (*p == '*') {
                k += uint32_t(std::snprintf(spec + k, sizeof spec - k, "%d", va_arg(args, int)));
            } else {
                spec[k++] = char(*p);
            }
            ++p;
        }
        if (!*p) break;
        char16_t conv = *p;
        if (conv == 's' || conv == 'S') {
            if (conv == 's') {
                const char16_t* s = va_arg(args, const char16_t*);
                if (!s) s = u"(null)";
                while (*s) put(*s++);
            } else {
                const char* s = va_arg(args, const char*);
                if (!s) s = "(null)";
                while (*s) put(char16_t(uint8_t(*s++)));
            }
            continue;
        }
        if (conv == '%') { put('%'); continue; }
        spec[k++] = char(conv);
        spec[k] = 0;
        char tmp[128];
        bool isLong = std::strstr(spec, "ll") || std::strchr(spec, 'z') || std::strchr(spec, 'j');
        if (conv == 'p') std::snprintf(tmp, sizeof tmp, spec, va_arg(args, void*));
        else if (std::strchr("eEfFgGaA", char(conv))) std::snprintf(tmp, sizeof tmp, spec, va_arg(args, double));
        else if (isLong) std::snprintf(tmp, sizeof tmp, spec, va_arg(args, long long));
        else if (std::strchr("dicuxXo", char(conv))) std::snprintf(tmp, sizeof tmp, spec, va_arg(args, int));
        else tmp[0] = 0;
        for (const char* s = tmp; *s; ++s) put(char16_t(uint8_t(*s)));
    }
    buf[out] = 0;
    return int(out);
}

VY_WEAK uint32_t OsStrToWide(char16_t* out, const char* text, uint32_t n) {
    uint32_t i = 0;
    for (; text[i] && i + 1 < n; ++i) out[i] = char16_t(uint8_t(text[i]));
    if (n) out[i] = 0;
    return i;
}

VY_WEAK uint32_t TimeGetMs() {
    return ExeTimeGetMs();
}
