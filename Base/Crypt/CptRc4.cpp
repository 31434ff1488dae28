// RC4: the standard key schedule and key stream.
#include "Base/Crypt/CptRc4.h"
#include "Base/rtl/Assert.h"

#include <cstring>

void CptRc4Init(CptRc4State* state, const uint8_t* key, uint32_t length) {
    if (!length) EdAssertFail("length", "CptRc4", 101);
    if (!key) EdAssertFail("key", "CptRc4", 102);
    for (int n = 0; n < 256; ++n) state->s[n] = uint8_t(n);
    uint32_t j = 0;
    for (uint32_t n = 0; n < 256; ++n) {
        j = (j + state->s[n] + key[n % length]) & 255;
        uint8_t t = state->s[n];
        state->s[n] = state->s[j];
        state->s[j] = t;
    }
    state->i = 0;
    state->j = 0;
}

// One step of the key stream. `x` holds s[i] on entry and s[i + 1] on return:
// that byte is read before this step's swap is stored, and replaced by the
// swapped-in value when i + 1 is the j just written, so the next step never
// waits for a reload of a byte this step wrote.
#define VY_RC4_STEP(k)                                     \
    do {                                                   \
        j = (j + x) & 255;                                 \
        const uint32_t y = s[j];                           \
        const uint32_t ni = (i + 1) & 255;                 \
        const uint32_t nx = s[ni];                         \
        s[j] = uint8_t(x);                                 \
        s[i] = uint8_t(y);                                 \
        word |= uint64_t(s[(x + y) & 255]) << (8 * (k));   \
        x = ni == j ? x : nx;                              \
        i = ni;                                            \
    } while (0)

void CptRc4Transform(CptRc4State* state, uint8_t* output, const uint8_t* input, uint32_t length) {
    if (!length) return;
    uint8_t* const s = state->s;
    // i runs one ahead of the stored value inside the loop.
    uint32_t i = (state->i + 1) & 255, j = state->j;
    uint32_t x = s[i];
    uint32_t n = 0;
    for (; n + 8 <= length; n += 8) {
        uint64_t word = 0;
        VY_RC4_STEP(0); VY_RC4_STEP(1); VY_RC4_STEP(2); VY_RC4_STEP(3);
        VY_RC4_STEP(4); VY_RC4_STEP(5); VY_RC4_STEP(6); VY_RC4_STEP(7);
        uint64_t in;
        std::memcpy(&in, input + n, 8);
        in ^= word;
        std::memcpy(output + n, &in, 8);
    }
    for (; n < length; ++n) {
        uint64_t word = 0;
        VY_RC4_STEP(0);
        output[n] = uint8_t(input[n] ^ word);
    }
    state->i = (i - 1) & 255;
    state->j = j;
}
