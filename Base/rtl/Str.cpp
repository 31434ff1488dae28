// Byte and string primitives: lengths, compares, copies, search, hash,
// tokens and UTF-8.
#include "Base/rtl/Str.h"

#include <cstring>

#include "Base/rtl/Array.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"

namespace {

inline char16_t FoldLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }
inline char     FoldLowerA(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

template <class C>
uint32_t Len(const C* s) {
    const C* p = s;
    while (*p) ++p;
    return uint32_t(p - s);
}

template <class C, class U, class Fold>
int CompareN(const C* a, const C* b, uint32_t n, Fold fold) {
    for (uint32_t i = 0; i < n; ++i) {
        U x = U(fold(a[i]));
        U y = U(fold(b[i]));
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) break;
    }
    return 0;
}

template <class C, class Fold>
const C* Find(const C* s, const C* pattern, Fold fold) {
    if (!*pattern) return s;
    for (; *s; ++s) {
        uint32_t i = 0;
        while (pattern[i] && s[i] && fold(s[i]) == fold(pattern[i])) ++i;
        if (!pattern[i]) return s;
    }
    return nullptr;
}

template <class C>
void Copy(C* dst, const C* src, uint32_t n, uint32_t* copied) {
    uint32_t i = 0;
    if (n) {
        for (; i + 1 < n && src[i]; ++i) dst[i] = src[i];
        dst[i] = 0;
    }
    if (copied) *copied = i;
}

template <class C>
C* Append(C* dst, const C* src, uint32_t n) {
    if (!n) return dst;
    uint32_t i = 0;
    while (i + 1 < n && dst[i]) ++i;
    for (; i + 1 < n && *src; ++i, ++src) dst[i] = *src;
    dst[i] = 0;
    return dst + i;
}

const uint32_t kStrHashK[16] = {
    0x92B9A528, 0x25D4FC88, 0xEDCBEFB8, 0x51063A80, 0x91341C61, 0x0261229D, 0x726F48ED, 0xCE1C088C,
    0x76253EB5, 0x31E3A0DE, 0xA2AAD215, 0xCA7D6D27, 0xA5F98970, 0x0541C365, 0x3C14FF04, 0x5056AF4F,
};

// Units are widened to 32 bits first: wide units as unsigned values, 8-bit
// bytes sign-extended.
template <class C, class Map>
uint32_t Hash(const C* s, uint32_t n, Map map) {
    uint32_t h = STR_HASH_SEED, x = 0xE2C15C9D, a = 0x2170A28A;
    for (uint32_t i = 0; i < n && s[i]; ++i) {
        uint32_t u = map(s[i]);
        x = u ^ (x << 3);
        a += kStrHashK[x & 15];
        h ^= a + x;
    }
    return h;
}

}  // namespace

// ---------------------------------------------------------------- memory
int MemCmp(const void* a, const void* b, uint32_t n) {
    int r = n ? memcmp(a, b, n) : 0;
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
uint32_t MemCopy(void* dst, const void* src, uint32_t n) {
    if (n) memcpy(dst, src, n);
    return n;
}
void MemCopyBytes(void* dst, const void* src, uint32_t n) { if (n) memmove(dst, src, n); }
void MemSet(void* dst, uint8_t value, uint32_t n) { if (n) memset(dst, value, n); }
void MemZero(void* dst, uint32_t n) { if (n) memset(dst, 0, n); }

// ---------------------------------------------------------------- characters
char StrHexDigit(uint32_t v) { return "0123456789ABCDEF"[v & 15]; }

char16_t StrCharLower(char16_t c) {
    if ((c >= 65 && c <= 90) || (c >= 192 && c <= 214) || (c >= 217 && c <= 221)) return char16_t(c + 32);
    return c;
}

// ---------------------------------------------------------------- lengths
uint32_t StrLen(const char16_t* s) { return Len(s); }
uint32_t StrLenA(const char* s) { return Len(s); }
uint32_t StrBytes(const char16_t* s) { return (Len(s) + 1) * 2; }
uint32_t StrBytesA(const char* s) { return Len(s) + 1; }

// ---------------------------------------------------------------- search
const char16_t* StrFindCharN(const char16_t* s, char16_t c, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        if (s[i] == c) return s + i;
        if (!s[i]) break;
    }
    return nullptr;
}
const char* StrFindCharNA(const char* s, char c, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        if (s[i] == c) return s + i;
        if (!s[i]) break;
    }
    return nullptr;
}
const char16_t* StrFindLastChar(const char16_t* s, char16_t c) {
    const char16_t* last = nullptr;
    for (; *s; ++s) if (*s == c) last = s;
    return last;
}
const char* StrFindLastCharA(const char* s, char c) {
    const char* last = nullptr;
    for (; *s; ++s) if (*s == c) last = s;
    return last;
}
const char16_t* StrFind(const char16_t* s, const char16_t* p) { return Find(s, p, [](char16_t c) { return c; }); }
const char* StrFindA(const char* s, const char* p) { return Find(s, p, [](char c) { return c; }); }
const char16_t* StrFindI(const char16_t* s, const char16_t* p) { return Find(s, p, FoldLower); }
const char* StrFindIA(const char* s, const char* p) { return Find(s, p, FoldLowerA); }

// ---------------------------------------------------------------- compare
int StrCompareN(const char16_t* a, const char16_t* b, uint32_t n) {
    return CompareN<char16_t, uint16_t>(a, b, n, [](char16_t c) { return c; });
}
int StrCompareAN(const char* a, const char* b, uint32_t n) {
    return CompareN<char, signed char>(a, b, n, [](char c) { return c; });
}
int StrCompareNI(const char16_t* a, const char16_t* b, uint32_t n) {
    return CompareN<char16_t, uint16_t>(a, b, n, FoldLower);
}
int StrCompareNIA(const char* a, const char* b, uint32_t n) {
    return CompareN<char, signed char>(a, b, n, FoldLowerA);
}

// ---------------------------------------------------------------- copy
void StrCopy(char16_t* dst, const char16_t* src, uint32_t n) { Copy(dst, src, n, nullptr); }
void StrCopyA(char* dst, const char* src, uint32_t n) { Copy(dst, src, n, nullptr); }
uint32_t StrCopyLen(char16_t* dst, const char16_t* src, uint32_t n) {
    uint32_t copied;
    Copy(dst, src, n, &copied);
    return copied;
}
void StrCopyLower(char16_t* dst, const char16_t* src, uint32_t n) {
    if (!n) return;
    uint32_t i = 0;
    for (; i + 1 < n && src[i]; ++i) dst[i] = FoldLower(src[i]);
    dst[i] = 0;
}
void StrToLower(char16_t* s, uint32_t n) {
    for (uint32_t i = 0; i + 1 < n && s[i]; ++i) s[i] = FoldLower(s[i]);
}
char16_t* StrAppend(char16_t* dst, const char16_t* src, uint32_t n) { return Append(dst, src, n); }
char* StrAppendA(char* dst, const char* src, uint32_t n) { return Append(dst, src, n); }

char16_t* StrClone(const char16_t* s) {
    uint32_t bytes = StrBytes(s);
    auto* p = static_cast<char16_t*>(MemAlloc(bytes, 0, "Str", 213));
    memcpy(p, s, bytes);
    return p;
}
char* StrCloneA(const char* s) {
    uint32_t bytes = StrBytesA(s);
    auto* p = static_cast<char*>(MemAlloc(bytes, 0, "Str", 213));
    memcpy(p, s, bytes);
    return p;
}
void OwnedStrSet(char16_t** field, const char16_t* s) {
    char16_t* copy = s ? StrClone(s) : nullptr;  // s may be the owned string itself
    if (*field) MemFree(*field);
    *field = copy;
}

// ---------------------------------------------------------------- hash
uint32_t StrHash(const char16_t* s, uint32_t n) { return Hash(s, n, [](char16_t c) { return uint32_t(c); }); }
uint32_t StrHashA(const char* s, uint32_t n) {
    return Hash(s, n, [](char c) { return uint32_t(int32_t(static_cast<signed char>(c))); });
}
uint32_t StrHashI(const char16_t* s, uint32_t n) {
    return Hash(s, n, [](char16_t c) { return uint32_t((c >= u'a' && c <= u'z') ? c - 32 : c); });
}

// ---------------------------------------------------------------- tokens
namespace {
// Shared tokeniser: `put` receives each unit of the token.
template <class Put>
int Token(const char16_t** cursor, const char16_t* separators, Put put) {
    const char16_t* p = *cursor;
    auto isSep = [separators](char16_t c) {
        for (const char16_t* s = separators; *s; ++s) if (*s == c) return true;
        return false;
    };
    bool quoted = false;
    while (*p && isSep(*p)) {
        char16_t c = *p++;
        if (c == u'"') {
            quoted = true;
            break;
        }
    }
    bool copied = false;
    while (*p) {
        if (quoted ? *p == u'"' : isSep(*p)) break;
        put(*p++);
        copied = true;
    }
    if (quoted && *p == u'"') ++p;
    *cursor = p;
    return (copied || quoted) ? 1 : 0;
}
}  // namespace

int StrToken(const char16_t** cursor, char16_t* buf, uint32_t n, const char16_t* separators) {
    uint32_t len = 0;
    int r = Token(cursor, separators, [&](char16_t c) {
        if (len + 1 < n) buf[len++] = c;
    });
    if (n) {
        ASSERT_AT(len < n, "Str", 434);
        buf[len] = 0;
    }
    return r;
}

int StrTokenArray(const char16_t** cursor, Array<char16_t>* text, const char16_t* separators) {
    ASSERT_AT(text->count == 0, "Str", 449);
    int r = Token(cursor, separators, [&](char16_t c) { ArrayAdd(text, c); });
    ArrayAdd(text, char16_t(0));
    return r;
}

// ---------------------------------------------------------------- UTF-8
uint32_t StrToUtf8(char* out, uint32_t n, const char16_t* s) {
    uint32_t w = 0;
    for (; *s; ++s) {
        uint32_t u = *s;
        uint32_t need = u < 0x80 ? 1 : (u < 0x800 ? 2 : 3);
        if (w + need + 1 > n) break;
        if (need == 1) {
            out[w++] = char(u);
        } else if (need == 2) {
            out[w++] = char(0xC0 | (u >> 6));
            out[w++] = char(0x80 | (u & 0x3F));
        } else {
            out[w++] = char(0xE0 | (u >> 12));
            out[w++] = char(0x80 | ((u >> 6) & 0x3F));
            out[w++] = char(0x80 | (u & 0x3F));
        }
    }
    if (w < n) out[w] = 0;
    return w;
}

uint32_t StrFromUtf8(char16_t* out, uint32_t n, const char* s) {
    uint32_t w = 0;
    auto* p = reinterpret_cast<const uint8_t*>(s);
    while (*p && w + 1 < n) {
        uint8_t b = *p++;
        uint32_t need, cp;
        if ((b & 0xF0) == 0xE0) {
            need = 2;
            cp = b & 0x0F;
        } else if ((b & 0xE0) == 0xC0) {
            need = 1;
            cp = b & 0x1F;
        } else if (b < 0x80) {
            need = 0;
            cp = b;
        } else {
            continue;
        }
        bool ended = false;
        for (uint32_t k = 0; k < need; ++k) {
            uint8_t c = *p;
            if (!c) {
                ended = true;
                break;
            }
            ++p;
            if ((c & 0xC0) == 0x80) cp = (cp << 6) | (c & 0x3F);
        }
        if (ended) break;
        out[w++] = char16_t(cp);
    }
    if (n) out[w] = 0;
    return w;
}

uint32_t StrUtf8Size(const char16_t* s, uint32_t n) {
    uint32_t size = 1;
    for (uint32_t i = 0; i < n && s[i]; ++i) size += s[i] < 0x80 ? 1 : (s[i] < 0x800 ? 2 : 3);
    return size;
}
