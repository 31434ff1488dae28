// The bounded formatting engine for 16-bit and 8-bit text, the printf
// wrappers built on it and the number parsers.
//
// The engine follows the system's printf conventions rather than the C
// library's wide printf: the character width of %s/%c follows the format
// (wide formats take wide text), %S/%C take the other width, h forces 8-bit
// and l/w force wide text; integer conversions take 32 bits unless ll, I64,
// z, I, j or t ask for 64, and in 8-bit formats l does too (long is 64 bits
// here, and the 8-bit printf wrappers are checked by the compiler as
// printf formats); %p prints all 16 hex digits upper-case; %n is
// refused. Floating-point digits come from the C library's snprintf in the
// "C" locale.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "Base/rtl/Array.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"

namespace {

// Bounded sink: counts every unit, stores those that fit.
template <class C>
struct Sink {
    C*       buf;
    uint32_t n;
    uint64_t pos = 0;
    void Put(C c) {
        if (pos < n) buf[pos] = c;
        ++pos;
    }
    void Repeat(C c, int64_t k) {
        for (; k > 0; --k) Put(c);
    }
};

enum class Size { Default, HH, H, L, LL, LongDouble, Ptr, I32, I64, Wide, Max };

struct Conversion {
    bool    left = false, plus = false, space = false, alt = false, zero = false;
    int64_t width = 0;
    int64_t prec = -1;
    Size    size = Size::Default;
};

// Narrow text in a wide format widens byte by byte; wide text in an 8-bit
// format keeps units below 256 and shows the others as '?'.
template <class C>
C FromNarrow(char c) { return C(static_cast<unsigned char>(c)); }
template <class C>
C FromWide(char16_t c) {
    if constexpr (sizeof(C) == 2) return C(c);
    else return c < 256 ? C(c) : C('?');
}

template <class C>
void EmitPadded(Sink<C>& out, const Conversion& sp, int64_t len, auto emitBody) {
    int64_t pad = sp.width > len ? sp.width - len : 0;
    if (!sp.left) out.Repeat(C(' '), pad);
    emitBody();
    if (sp.left) out.Repeat(C(' '), pad);
}

template <class C>
void EmitInteger(Sink<C>& out, Conversion sp, uint64_t mag, bool negative, char conv) {
    char digits[72];
    int nd = 0;
    unsigned base = (conv == 'o') ? 8 : ((conv == 'x' || conv == 'X' || conv == 'p') ? 16 : 10);
    const char* set = (conv == 'x') ? "0123456789abcdef" : "0123456789ABCDEF";
    for (uint64_t v = mag; v; v /= base) digits[nd++] = set[v % base];
    int64_t prec = sp.prec;
    if (prec < 0) prec = 1;
    else sp.zero = false;
    int64_t zeros = prec > nd ? prec - nd : 0;
    if (conv == 'o' && sp.alt && zeros == 0 && (nd == 0 || digits[nd - 1] != '0')) zeros = 1;
    const char* prefix = "";
    if (negative) prefix = "-";
    else if ((conv == 'd' || conv == 'i') && sp.plus) prefix = "+";
    else if ((conv == 'd' || conv == 'i') && sp.space) prefix = " ";
    else if (sp.alt && mag != 0 && conv == 'x') prefix = "0x";
    else if (sp.alt && mag != 0 && conv == 'X') prefix = "0X";
    int64_t plen = (int64_t)strlen(prefix);
    int64_t len = plen + zeros + nd;
    if (sp.zero && !sp.left && sp.width > len) {
        zeros += sp.width - len;
        len = sp.width;
    }
    EmitPadded(out, sp, len, [&] {
        for (const char* p = prefix; *p; ++p) out.Put(C(*p));
        out.Repeat(C('0'), zeros);
        for (int i = nd - 1; i >= 0; --i) out.Put(C(digits[i]));
    });
}

template <class C, class S>
void EmitString(Sink<C>& out, const Conversion& sp, const S* s) {
    static const S kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    if (!s) s = kNull;
    int64_t len = 0;
    while (s[len] && (sp.prec < 0 || len < sp.prec)) ++len;
    EmitPadded(out, sp, len, [&] {
        for (int64_t i = 0; i < len; ++i) {
            if constexpr (sizeof(S) == 1) out.Put(FromNarrow<C>(s[i]));
            else out.Put(FromWide<C>(s[i]));
        }
    });
}

locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return loc;
}

template <class C>
void EmitFloat(Sink<C>& out, const Conversion& sp, char conv, long double v, bool isLong) {
    char pattern[48];
    char* q = pattern;
    *q++ = '%';
    if (sp.left) *q++ = '-';
    if (sp.plus) *q++ = '+';
    if (sp.space) *q++ = ' ';
    if (sp.alt) *q++ = '#';
    if (sp.zero) *q++ = '0';
    q += snprintf(q, 20, "%lld", (long long)(sp.width > 100000 ? 100000 : sp.width));
    if (sp.prec >= 0) q += snprintf(q, 20, ".%lld", (long long)(sp.prec > 100000 ? 100000 : sp.prec));
    if (isLong) *q++ = 'L';
    *q++ = conv;
    *q = 0;
    char local[512];
    char* text = local;
    locale_t old = uselocale(CLocale());
    int len = isLong ? snprintf(local, sizeof local, pattern, v) : snprintf(local, sizeof local, pattern, (double)v);
    if (len >= (int)sizeof local) {
        text = static_cast<char*>(MemAlloc(uint32_t(len) + 1, 0, "Str", 300));
        if (isLong) snprintf(text, size_t(len) + 1, pattern, v);
        else snprintf(text, size_t(len) + 1, pattern, (double)v);
    }
    uselocale(old);
    for (int i = 0; i < len; ++i) out.Put(C(text[i]));
    if (text != local) MemFree(text);
}

template <class C>
int Format(C* buf, uint32_t n, const C* fmt, va_list args) {
    constexpr bool kWide = sizeof(C) == 2;
    Sink<C> out{buf, n};
    for (const C* f = fmt; *f;) {
        if (*f != C('%')) {
            out.Put(*f++);
            continue;
        }
        const C* start = f++;
        Conversion sp;
        for (;; ++f) {
            if (*f == C('-')) sp.left = true;
            else if (*f == C('+')) sp.plus = true;
            else if (*f == C(' ')) sp.space = true;
            else if (*f == C('#')) sp.alt = true;
            else if (*f == C('0')) sp.zero = true;
            else break;
        }
        if (*f == C('*')) {
            int w = va_arg(args, int);
            if (w < 0) {
                sp.left = true;
                sp.width = -(int64_t)w;
            } else {
                sp.width = w;
            }
            ++f;
        } else {
            while (*f >= C('0') && *f <= C('9')) {
                if (sp.width < 100000000) sp.width = sp.width * 10 + (*f - C('0'));
                ++f;
            }
        }
        if (*f == C('.')) {
            ++f;
            sp.prec = 0;
            if (*f == C('*')) {
                int p = va_arg(args, int);
                sp.prec = p < 0 ? -1 : p;
                ++f;
            } else {
                while (*f >= C('0') && *f <= C('9')) {
                    if (sp.prec < 100000000) sp.prec = sp.prec * 10 + (*f - C('0'));
                    ++f;
                }
            }
        }
        switch (*f) {
            case C('h'):
                ++f;
                sp.size = Size::H;
                if (*f == C('h')) { ++f; sp.size = Size::HH; }
                break;
            case C('l'):
                ++f;
                sp.size = Size::L;
                if (*f == C('l')) { ++f; sp.size = Size::LL; }
                break;
            case C('L'): ++f; sp.size = Size::LongDouble; break;
            case C('w'): ++f; sp.size = Size::Wide; break;
            case C('j'): ++f; sp.size = Size::Max; break;
            case C('z'):
            case C('t'): ++f; sp.size = Size::Ptr; break;
            case C('q'): ++f; sp.size = Size::LL; break;
            case C('I'):
                ++f;
                if (f[0] == C('6') && f[1] == C('4')) { f += 2; sp.size = Size::I64; }
                else if (f[0] == C('3') && f[1] == C('2')) { f += 2; sp.size = Size::I32; }
                else sp.size = Size::Ptr;
                break;
            default: break;
        }
        C conv = *f;
        if (!conv) {
            // A lone '%' (or an unfinished conversion) at the end is printed as written.
            for (const C* p = start; p < f; ++p) out.Put(*p);
            break;
        }
        ++f;
        // 8-bit formats carry the compiler's printf check, so 'l' there means
        // long as on this platform (64 bits); wide formats keep 32 bits.
        bool is64 = sp.size == Size::LL || sp.size == Size::I64 || sp.size == Size::Ptr || sp.size == Size::Max ||
                    sp.size == Size::LongDouble || (!kWide && sp.size == Size::L);
        switch (conv) {
            case C('d'):
            case C('i'): {
                int64_t v;
                if (is64) v = va_arg(args, long long);
                else {
                    int x = va_arg(args, int);
                    v = sp.size == Size::H ? (short)x : (sp.size == Size::HH ? (signed char)x : x);
                }
                uint64_t mag = v < 0 ? 0 - (uint64_t)v : (uint64_t)v;
                EmitInteger(out, sp, mag, v < 0, 'd');
                break;
            }
            case C('u'):
            case C('o'):
            case C('x'):
            case C('X'): {
                uint64_t v;
                if (is64) v = va_arg(args, unsigned long long);
                else {
                    unsigned x = va_arg(args, unsigned);
                    v = sp.size == Size::H ? (unsigned short)x : (sp.size == Size::HH ? (unsigned char)x : x);
                }
                EmitInteger(out, sp, v, false, char(conv));
                break;
            }
            case C('p'): {
                uint64_t v = (uintptr_t)va_arg(args, void*);
                Conversion ps = sp;
                ps.prec = 2 * sizeof(void*);
                ps.alt = false;
                EmitInteger(out, ps, v, false, 'p');
                break;
            }
            case C('c'):
            case C('C'): {
                int x = va_arg(args, int);
                bool wideArg = sp.size == Size::L || sp.size == Size::Wide
                                   ? true
                                   : (sp.size == Size::H ? false : ((conv == C('c')) == kWide));
                C c = wideArg ? FromWide<C>(char16_t(x)) : FromNarrow<C>(char(x));
                EmitPadded(out, sp, 1, [&] { out.Put(c); });
                break;
            }
            case C('s'):
            case C('S'): {
                bool wideArg = sp.size == Size::L || sp.size == Size::Wide
                                   ? true
                                   : (sp.size == Size::H ? false : ((conv == C('s')) == kWide));
                if (wideArg) EmitString(out, sp, va_arg(args, const char16_t*));
                else EmitString(out, sp, va_arg(args, const char*));
                break;
            }
            case C('e'):
            case C('E'):
            case C('f'):
            case C('F'):
            case C('g'):
            case C('G'):
            case C('a'):
            case C('A'): {
                bool isLong = sp.size == Size::LongDouble;
                long double v = isLong ? va_arg(args, long double) : (long double)va_arg(args, double);
                EmitFloat(out, sp, char(conv), v, isLong);
                break;
            }
            case C('n'):
                // Writing through an argument is refused; the pointer is consumed.
                (void)va_arg(args, void*);
                break;
            case C('%'): out.Put(C('%')); break;
            default:
                // Unknown conversions are printed as written.
                for (const C* p = start; p < f; ++p) out.Put(*p);
                break;
        }
    }
    if (out.pos < n) {
        buf[out.pos] = 0;
        return int(out.pos);
    }
    if (out.pos == n) return int(n);
    return -1;
}

template <class C>
int Bounded(C* buf, uint32_t n, const C* format, va_list args) {
    if (n == 0) return 0;
    int r = Format(buf, n, format, args);
    if (r < 0 || uint32_t(r) == n) {
        buf[n - 1] = 0;
        return int(n - 1);
    }
    ASSERT_AT(uint32_t(r) <= n, "Str", 351);
    return r;
}

template <class C>
void ArrayPrintf(Array<C>* text, const C* format, va_list args) {
    if (text->count && text->data[text->count - 1] == 0) --text->count;
    uint32_t base = text->count;
    for (uint32_t w = 128;; w *= 2) {
        ArrayAdjustSizeChunked(text, base + w, base + w);
        va_list copy;
        va_copy(copy, args);
        int r = Format(text->data + base, w, format, copy);
        va_end(copy);
        if (r >= 0 && uint32_t(r) < w) {
            text->count = base + uint32_t(r) + 1;
            ASSERT_AT(text->data[text->count - 1] == 0, "Str", 342);
            return;
        }
        ASSERT_AT(w < 0x40000000u, "Str", 340);
    }
}

// ---------------------------------------------------------------- parsing
inline bool IsBlank(uint32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline int DigitValue(uint32_t c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'z') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'Z') return int(c - 'A' + 10);
    return 99;
}

// Parses the magnitude with strtoul-style rules; `limit` is where it
// saturates. Sets *overflow when the magnitude exceeded it.
template <class C>
uint64_t ParseMagnitude(const C* s, const C** end, int radix, bool* negative, bool* overflow, uint64_t limit) {
    const C* p = s;
    *negative = false;
    *overflow = false;
    while (IsBlank(uint32_t(*p))) ++p;
    if (*p == C('+') || *p == C('-')) *negative = *p++ == C('-');
    if ((radix == 0 || radix == 16) && p[0] == C('0') && (p[1] == C('x') || p[1] == C('X')) &&
        DigitValue(uint32_t(p[2])) < 16) {
        p += 2;
        radix = 16;
    } else if (radix == 0) {
        radix = p[0] == C('0') ? 8 : 10;
    }
    uint64_t v = 0;
    const C* digits = p;
    if (radix >= 2 && radix <= 36) {
        for (int d; (d = DigitValue(uint32_t(*p))) < radix; ++p) {
            v = v * unsigned(radix) + unsigned(d);
            if (v > limit) {
                *overflow = true;
                v = limit + 1;
            }
        }
    }
    if (end) *end = p == digits ? s : p;
    return v;
}

template <class C>
int32_t ParseInt(const C* s, const C** end, int radix) {
    bool neg, ovf;
    uint64_t m = ParseMagnitude(s, end, radix, &neg, &ovf, 0x80000000ull);
    if (neg) return m >= 0x80000000ull ? INT32_MIN : -int32_t(m);
    return m > 0x7FFFFFFFull ? INT32_MAX : int32_t(m);
}

template <class C>
uint32_t ParseUnsigned(const C* s, const C** end, int radix) {
    bool neg, ovf;
    uint64_t m = ParseMagnitude(s, end, radix, &neg, &ovf, 0xFFFFFFFFull);
    if (ovf) return 0xFFFFFFFFu;
    return neg ? uint32_t(0 - uint32_t(m)) : uint32_t(m);
}

template <class C>
bool NumberFits(const C* s, int radix, bool isSigned) {
    bool neg, ovf;
    const uint64_t m = ParseMagnitude(s, static_cast<const C**>(nullptr), radix, &neg, &ovf,
                                      isSigned ? 0x80000000ull : 0xFFFFFFFFull);
    if (ovf) return false;
    if (!isSigned) return !neg;
    return neg || m <= 0x7FFFFFFFull;
}

}  // namespace

int StrVFormat(char16_t* buf, uint32_t n, const char16_t* format, va_list args) { return Format(buf, n, format, args); }
int StrVFormatA(char* buf, uint32_t n, const char* format, va_list args) { return Format(buf, n, format, args); }

int StrPrintfV(char16_t* buf, uint32_t n, const char16_t* format, va_list args) { return Bounded(buf, n, format, args); }
int StrPrintfVA(char* buf, uint32_t n, const char* format, va_list args) { return Bounded(buf, n, format, args); }

int StrPrintf(char16_t* buf, uint32_t n, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    int r = Bounded(buf, n, format, args);
    va_end(args);
    return r;
}
int StrPrintfA(char* buf, uint32_t n, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int r = Bounded(buf, n, format, args);
    va_end(args);
    return r;
}

void StrArrayPrintfVA(Array<char>* text, const char* format, va_list args) { ArrayPrintf(text, format, args); }
void StrArrayPrintf(Array<char16_t>* text, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    ArrayPrintf(text, format, args);
    va_end(args);
}
void StrArrayPrintfA(Array<char>* text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ArrayPrintf(text, format, args);
    va_end(args);
}

int32_t StrParseInt(const char16_t* s, const char16_t** end, int radix) { return ParseInt(s, end, radix); }
int32_t StrParseIntA(const char* s, const char** end, int radix) { return ParseInt(s, end, radix); }
uint32_t StrParseUnsigned(const char16_t* s, const char16_t** end, int radix) { return ParseUnsigned(s, end, radix); }
uint32_t StrParseUnsignedA(const char* s, const char** end, int radix) { return ParseUnsigned(s, end, radix); }
bool StrNumberFits(const char16_t* s, int radix, bool isSigned) { return NumberFits(s, radix, isSigned); }

double StrParseFloatA(const char* s, const char** end) {
    char* e = nullptr;
    double v = strtod_l(s, &e, CLocale());
    if (end) *end = e;
    return v;
}

double StrParseFloat(const char16_t* s, const char16_t** end) {
    // Only ASCII can belong to a number: copy the ASCII prefix and map the
    // end position back one to one.
    char local[256];
    uint32_t len = 0;
    while (s[len] && s[len] < 0x80 && len + 1 < sizeof local) ++len;
    char* text = local;
    if (len + 1 >= sizeof local) {
        len = 0;
        while (s[len] && s[len] < 0x80) ++len;
        text = static_cast<char*>(MemAlloc(len + 1, 0, "Str", 380));
    }
    for (uint32_t i = 0; i < len; ++i) text[i] = char(s[i]);
    text[len] = 0;
    const char* e = text;
    double v = StrParseFloatA(text, &e);
    if (end) *end = s + (e - text);
    if (text != local) MemFree(text);
    return v;
}
