// RC4: the standard key schedule and key stream.
#include "Base/Crypt/CptRc4.h"
#include "Base/rtl/Assert.h"

#include <cstring>

void CptRc4Init(CptRc4State* state, const uint8_t* key, uint32_t length) {
    if (!length) EdAssertFail("length", "CptRc4", 101);
    if (!key) EdAssertFail("key", "CptRc4", 102);
    for (uint32_t n = 0; n < 256; ++n) state->s[n] = n;
    uint32_t j = 0;
    for (uint32_t n = 0; n < 256; ++n) {
        j = (j + state->s[n] + key[n % length]) & 255;
        const uint32_t t = state->s[n];
        state->s[n] = state->s[j];
        state->s[j] = t;
    }
    state->i = 0;
    state->j = 0;
}

// The key stream, one step: i moves on, j moves by s[i], the two entries
// swap, and the entry at s[i] + s[j] is the key byte. The sum comes from the
// values in registers, not from reloading the two entries just written, so
// the case i == j (both values equal) needs nothing of its own. `x` holds
// s[i] on entry and s[i + 1] on return, read after this step's swap.
void CptRc4Transform(CptRc4State* state, uint8_t* output, const uint8_t* input, uint32_t length) {
    if (!length) return;
    uint32_t* const s = state->s;
    // i is the index of the coming step here, one ahead of the stored value.
    uint64_t i = (state->i + 1) & 255, j = state->j;
    uint64_t x = s[i];
    uint32_t n = 0;
    auto single = [&] {
        j = (j + x) & 255;
        const uint32_t y = s[j];
        s[j] = uint32_t(x);
        s[i] = y;
        output[n] = uint8_t(input[n] ^ s[(x + y) & 255]);
        i = (i + 1) & 255;
        x = s[i];
        ++n;
    };
    // Single steps up to an i that is a multiple of 8; then eight steps at a
    // time, whose indices i .. i + 7 need no wrapping.
    while (n < length && (i & 7)) single();
#if defined(__x86_64__)
    // Byte additions wrap j and the key-byte index at 256 without a mask
    // (their upper bits stay zero), which keeps each step to eight
    // instructions; the compiler's own code takes about half as many again.
    for (; n + 8 <= length; n += 8) {
        uint32_t* const si = s + i;
        const uint64_t i8 = (i + 8) & 255;
        uint64_t y, t, word;
        asm("xorl %k[word], %k[word]\n\t"
#define VY_RC4_STEP(k, next)                       \
            "addb %b[x], %b[j]\n\t"                \
            "movl (%[s],%[j],4), %k[y]\n\t"        \
            "movl %k[x], (%[s],%[j],4)\n\t"        \
            "movl %k[y], " #k "*4(%[si])\n\t"      \
            "addb %b[x], %b[y]\n\t"                \
            "movl " next ", %k[x]\n\t"             \
            "movzbl %b[y], %k[y]\n\t"              \
            "movzbl (%[s],%[y],4), %k[t]\n\t"      \
            "shlq $" #k "*8, %[t]\n\t"             \
            "orq %[t], %[word]\n\t"
            VY_RC4_STEP(0, "4(%[si])") VY_RC4_STEP(1, "8(%[si])") VY_RC4_STEP(2, "12(%[si])")
            VY_RC4_STEP(3, "16(%[si])") VY_RC4_STEP(4, "20(%[si])") VY_RC4_STEP(5, "24(%[si])")
            VY_RC4_STEP(6, "28(%[si])") VY_RC4_STEP(7, "(%[s],%[i8],4)")
#undef VY_RC4_STEP
            : [x] "+&r"(x), [j] "+&r"(j), [y] "=&r"(y), [t] "=&r"(t), [word] "=&r"(word),
              "+m"(*reinterpret_cast<uint32_t(*)[256]>(s))
            : [s] "r"(s), [si] "r"(si), [i8] "r"(i8)
            : "cc");
        i = i8;
        uint64_t in;
        std::memcpy(&in, input + n, 8);
        in ^= word;
        std::memcpy(output + n, &in, 8);
    }
#endif
    while (n < length) single();
    state->i = uint32_t((i - 1) & 255);
    state->j = uint32_t(j);
}
