// Random numbers: a two-stream multiply-with-carry generator kept per event
// context (context slot 0), and a Lehmer generator that modules seed
// themselves when they need a reproducible sequence.
#pragma once
#include <cstdint>

struct RandState {
    uint32_t seed1;
    uint32_t seed2;
    uint32_t state1;
    uint32_t state2;
};

struct RandLcg {
    uint32_t seed;
    uint32_t state;
};

// Multiply-with-carry defaults, used when a seed of 0 is given and when a
// stream falls into the zero state.
constexpr uint32_t DefaultSeed1 = 0x159A55E5u;
constexpr uint32_t DefaultSeed2 = 0x1F123BB5u;
// Lehmer default (1 .. 2^31 - 2); also stirred into the key agreement.
constexpr uint32_t LcgDefaultSeed = 0x3C6EF35Fu;

void     RandStateSeed(RandState* g, uint32_t s1, uint32_t s2);
void     RandStateReset(RandState* g);
uint32_t RandStateNext(RandState* g);
float    RandStateNextFloat(RandState* g);

void     RandLcgSeed(RandLcg* l, uint32_t s);
void     RandLcgReset(RandLcg* l);
uint32_t RandLcgNext(RandLcg* l);        // 1 .. 2^31 - 1
float    RandLcgNextFloat(RandLcg* l);    // next state * 2^-31
uint32_t RandLcgRange(RandLcg* l, uint32_t a, uint32_t b);  // a .. b inclusive

// The generator of the current context (slot 0 of the current slot block).
void     RandSeed(uint32_t s1, uint32_t s2);
uint32_t RandGet();
uint32_t RandRange(uint32_t a, uint32_t b);                  // a .. b - 1
float    RandFloat();
float    RandFloatRange(float lo, float hi);
