// RC4: the standard key schedule and key stream.
#include "Base/Crypt/CptRc4.h"
#include "Base/rtl/Assert.h"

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

void CptRc4Transform(CptRc4State* state, uint8_t* output, const uint8_t* input, uint32_t length) {
    uint32_t i = state->i, j = state->j;
    uint8_t* s = state->s;
    for (uint32_t n = 0; n < length; ++n) {
        i = (i + 1) & 255;
        j = (j + s[i]) & 255;
        uint8_t t = s[i];
        s[i] = s[j];
        s[j] = t;
        output[n] = input[n] ^ s[(s[i] + s[j]) & 255];
    }
    state->i = i;
    state->j = j;
}
