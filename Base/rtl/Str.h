// Byte and string primitives of the base library.
//
// Text is UTF-16 (char16_t, zero-terminated); 8-bit strings carry an A in
// their names. Every bounded operation takes the buffer size in units (bytes
// for 8-bit, 16-bit units for wide text), writes at most size - 1 characters
// and always terminates when the size is not 0. Case folding is ASCII-only
// except for StrCharLower.
#pragma once
#include <cstdarg>
#include <cstdint>

template <class T> struct Array;

// ---------------------------------------------------------------- memory
int      MemCmp(const void* a, const void* b, uint32_t n);
uint32_t MemCopy(void* dst, const void* src, uint32_t n);
void     MemCopyBytes(void* dst, const void* src, uint32_t n);
void     MemSet(void* dst, uint8_t value, uint32_t n);
void     MemZero(void* dst, uint32_t n);

// ---------------------------------------------------------------- characters
char     StrHexDigit(uint32_t v);
char16_t StrCharLower(char16_t c);

// ---------------------------------------------------------------- lengths
uint32_t StrLen(const char16_t* s);
uint32_t StrLenA(const char* s);
uint32_t StrBytes(const char16_t* s);
uint32_t StrBytesA(const char* s);

// ---------------------------------------------------------------- search
const char16_t* StrFindCharN(const char16_t* s, char16_t c, uint32_t n);
const char*     StrFindCharNA(const char* s, char c, uint32_t n);
const char16_t* StrFindLastChar(const char16_t* s, char16_t c);
const char*     StrFindLastCharA(const char* s, char c);
const char16_t* StrFind(const char16_t* s, const char16_t* pattern);
const char*     StrFindA(const char* s, const char* pattern);
const char16_t* StrFindI(const char16_t* s, const char16_t* pattern);
const char*     StrFindIA(const char* s, const char* pattern);

inline char16_t* StrFindCharN(char16_t* s, char16_t c, uint32_t n) {
    return const_cast<char16_t*>(StrFindCharN(static_cast<const char16_t*>(s), c, n));
}
inline char* StrFindCharNA(char* s, char c, uint32_t n) {
    return const_cast<char*>(StrFindCharNA(static_cast<const char*>(s), c, n));
}
inline char16_t* StrFindLastChar(char16_t* s, char16_t c) {
    return const_cast<char16_t*>(StrFindLastChar(static_cast<const char16_t*>(s), c));
}
inline char* StrFindLastCharA(char* s, char c) {
    return const_cast<char*>(StrFindLastCharA(static_cast<const char*>(s), c));
}
inline char16_t* StrFind(char16_t* s, const char16_t* p) {
    return const_cast<char16_t*>(StrFind(static_cast<const char16_t*>(s), p));
}
inline char* StrFindA(char* s, const char* p) {
    return const_cast<char*>(StrFindA(static_cast<const char*>(s), p));
}
inline char16_t* StrFindI(char16_t* s, const char16_t* p) {
    return const_cast<char16_t*>(StrFindI(static_cast<const char16_t*>(s), p));
}
inline char* StrFindIA(char* s, const char* p) {
    return const_cast<char*>(StrFindIA(static_cast<const char*>(s), p));
}

// ---------------------------------------------------------------- compare
// 0 equal, 1 when a sorts after b, -1 before. Wide units compare unsigned,
// 8-bit bytes signed. At most n units are compared.
int StrCompareN(const char16_t* a, const char16_t* b, uint32_t n);
int StrCompareAN(const char* a, const char* b, uint32_t n);
int StrCompareNI(const char16_t* a, const char16_t* b, uint32_t n);
int StrCompareNIA(const char* a, const char* b, uint32_t n);

// ---------------------------------------------------------------- copy
void      StrCopy(char16_t* dst, const char16_t* src, uint32_t n);
void      StrCopyA(char* dst, const char* src, uint32_t n);
uint32_t  StrCopyLen(char16_t* dst, const char16_t* src, uint32_t n);
void      StrCopyLower(char16_t* dst, const char16_t* src, uint32_t n);
void      StrToLower(char16_t* s, uint32_t n);
char16_t* StrAppend(char16_t* dst, const char16_t* src, uint32_t n);
char*     StrAppendA(char* dst, const char* src, uint32_t n);

// New allocations, freed with MemFree.
char16_t* StrClone(const char16_t* s);
char*     StrCloneA(const char* s);
// Frees the wide string *field owns and stores a clone of s (null stores null).
void      OwnedStrSet(char16_t** field, const char16_t* s);

// ---------------------------------------------------------------- hash
// n = (uint32_t)-1 hashes up to the terminator; StrHashI folds a-z to A-Z.
constexpr uint32_t STR_HASH_SEED = 0x325D1EAE;
uint32_t StrHash(const char16_t* s, uint32_t n = 0xFFFFFFFFu);
uint32_t StrHashA(const char* s, uint32_t n = 0xFFFFFFFFu);
uint32_t StrHashI(const char16_t* s, uint32_t n = 0xFFFFFFFFu);

// ---------------------------------------------------------------- formatting
// Bounded printf-style formatting with the system's conventions: in wide
// formats %s and %c take wide text, %S and %C 8-bit text; in 8-bit formats it
// is the other way round (%hs/%hc are always 8-bit, %ls/%ws/%lc/%wc always
// wide). %d, %i, %u, %x, %o take 32 bits; 64 bits with ll or I64; size_t
// with z or I, intmax_t with j, ptrdiff_t with t. 'l' is 32 bits in wide
// formats as on the system, and long (64 bits) in 8-bit formats, so that
// these agree with the compiler's printf check. %p prints the pointer as 16 upper-case hex digits.
// %n is refused (printed literally). Output that does not fit is cut and
// terminated; the result is then n - 1, otherwise the length written. n = 0
// writes nothing and returns 0.
int StrPrintf(char16_t* buf, uint32_t n, const char16_t* format, ...);
int StrPrintfA(char* buf, uint32_t n, const char* format, ...);
int StrPrintfV(char16_t* buf, uint32_t n, const char16_t* format, va_list args);
int StrPrintfVA(char* buf, uint32_t n, const char* format, va_list args);

// The formatting engine itself (the runtime's bounded vprintf): writes at
// most n units without adding a terminator of its own; returns the length
// when the whole output (and its terminator) fit, n when the output fills the
// buffer exactly, -1 when it was cut.
int StrVFormat(char16_t* buf, uint32_t n, const char16_t* format, va_list args);
int StrVFormatA(char* buf, uint32_t n, const char* format, va_list args);

// Appends formatted text to a growable text whose count includes the
// terminator.
void StrArrayPrintf(Array<char16_t>* text, const char16_t* format, ...);
void StrArrayPrintfA(Array<char>* text, const char* format, ...);
void StrArrayPrintfVA(Array<char>* text, const char* format, va_list args);

// ---------------------------------------------------------------- parsing
// The C library's rules (leading blanks, sign, radix 0 = by prefix, 32-bit
// results saturating on overflow); *end receives the position after the
// number, or s when there was none.
int32_t  StrParseInt(const char16_t* s, const char16_t** end, int radix);
int32_t  StrParseIntA(const char* s, const char** end, int radix);
uint32_t StrParseUnsigned(const char16_t* s, const char16_t** end, int radix);
uint32_t StrParseUnsignedA(const char* s, const char** end, int radix);
// Whether the number at s fits a 32-bit integer of the kind (the parsers
// above saturate or wrap what does not): no sign for unsigned, and the
// magnitude within range, by the same radix rules.
bool     StrNumberFits(const char16_t* s, int radix, bool isSigned);
double   StrParseFloat(const char16_t* s, const char16_t** end);
double   StrParseFloatA(const char* s, const char** end);

// ---------------------------------------------------------------- tokens
// Next token at *cursor into buf (n units); a double quote among the
// separators starts a quoted token. Returns 1 when a token was found (an empty
// quoted one counts), 0 when nothing is left.
int StrToken(const char16_t** cursor, char16_t* buf, uint32_t n, const char16_t* separators);
// As StrToken, appending the token to an empty growable text (always terminated).
int StrTokenArray(const char16_t** cursor, Array<char16_t>* text, const char16_t* separators);

// ---------------------------------------------------------------- UTF-8
// Units are taken as code points below 0x10000: surrogate halves are encoded
// one by one (three bytes each).
uint32_t StrToUtf8(char* out, uint32_t n, const char16_t* s);
uint32_t StrFromUtf8(char16_t* out, uint32_t n, const char* s);
uint32_t StrUtf8Size(const char16_t* s, uint32_t n);
