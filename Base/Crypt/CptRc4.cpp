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

// One step of the key stream for index i. `x` holds s[i] on entry and
// s[next] on return: that byte is read before this step's swap is stored and
// replaced by the swapped-in value when `next` is the j just written, so the
// following step never waits for a reload of a byte this step wrote.
#define VY_RC4_STEP(i, next, k)                            \
    do {                                                   \
        j = (j + x) & 255;                                 \
        const uint32_t y = s[j];                           \
        const uint32_t nx = s[next];                       \
        s[j] = x;                                          \
        s[i] = y;                                          \
        word |= uint64_t(s[(x + y) & 255]) << (8 * (k));   \
        x = (next) == j ? x : nx;                          \
    } while (0)

void CptRc4Transform(CptRc4State* state, uint8_t* output, const uint8_t* input, uint32_t length) {
    if (!length) return;
    uint32_t* const s = state->s;
    // i is the index of the coming step here, one ahead of the stored value.
    uint32_t i = (state->i + 1) & 255, j = state->j;
    uint32_t x = s[i];
    uint32_t n = 0;
    auto single = [&] {
        uint64_t word = 0;
        const uint32_t next = (i + 1) & 255;
        VY_RC4_STEP(i, next, 0);
        output[n] = uint8_t(input[n] ^ word);
        i = next;
        ++n;
    };
    // Single steps up to an i that is a multiple of 8; then eight steps at a
    // time, whose indices i .. i + 7 need no wrapping.
    while (n < length && (i & 7)) single();
    for (; n + 8 <= length; n += 8) {
        uint64_t word = 0;
        VY_RC4_STEP(i, i + 1, 0);
        VY_RC4_STEP(i + 1, i + 2, 1);
        VY_RC4_STEP(i + 2, i + 3, 2);
        VY_RC4_STEP(i + 3, i + 4, 3);
        VY_RC4_STEP(i + 4, i + 5, 4);
        VY_RC4_STEP(i + 5, i + 6, 5);
        VY_RC4_STEP(i + 6, i + 7, 6);
        VY_RC4_STEP(i + 7, (i + 8) & 255, 7);
        i = (i + 8) & 255;
        uint64_t in;
        std::memcpy(&in, input + n, 8);
        in ^= word;
        std::memcpy(output + n, &in, 8);
    }
    while (n < length) single();
    state->i = (i - 1) & 255;
    state->j = j;
}
