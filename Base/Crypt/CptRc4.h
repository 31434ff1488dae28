// RC4 stream cipher state.
#pragma once
#include <cstdint>

struct CptRc4State {
    uint32_t i;
    uint32_t j;
    uint32_t s[256];  // the permutation of 0..255; word entries index and store faster than bytes
};

void CptRc4Init(CptRc4State* state, const uint8_t* key, uint32_t length);
void CptRc4Transform(CptRc4State* state, uint8_t* output, const uint8_t* input, uint32_t length);
