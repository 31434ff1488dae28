// Random number generators.
#include "Base/rtl/Rand.h"

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"

void RandStateSeed(RandState* g, uint32_t s1, uint32_t s2) {
    ASSERT(g);
    g->seed1 = s1 ? s1 : DefaultSeed1;
    g->seed2 = s2 ? s2 : DefaultSeed2;
    RandStateReset(g);
}

void RandStateReset(RandState* g) {
    ASSERT(g);
    g->state1 = g->seed1;
    g->state2 = g->seed2;
}

uint32_t RandStateNext(RandState* g) {
    uint32_t s2 = 36969u * (g->state2 & 0xFFFFu) + (g->state2 >> 16);
    g->state2 = s2 ? s2 : DefaultSeed2;
    uint32_t s1 = 18000u * (g->state1 & 0xFFFFu) + (g->state1 >> 16);
    g->state1 = s1 ? s1 : DefaultSeed1;
    return g->state1 + (g->state2 << 16);
}

float RandStateNextFloat(RandState* g) {
    // The largest single-precision value below 2^-32, so that the product of
    // any 32-bit value stays below 1.
    constexpr float kScale = 0x1.fffffep-33f;  // 2^-32 - 2^-56
    static_assert(kScale < 1.0f / 4294967296.0f);
    return (float)RandStateNext(g) * kScale;
}

void RandLcgSeed(RandLcg* l, uint32_t s) {
    ASSERT(l);
    l->seed = s ? s : LcgDefaultSeed;
    RandLcgReset(l);
}

void RandLcgReset(RandLcg* l) {
    ASSERT(l);
    l->state = l->seed;
}

uint32_t RandLcgNext(RandLcg* l) {
    uint32_t s = l->state;
    uint32_t q = s / 44488u;
    uint32_t r = s % 44488u;
    uint32_t t = 48271u * r - 3399u * q;
    // A negative intermediate gains 2^31 (not 2^31 - 1): the sequences built
    // from seeds depend on this exact step.
    if (t > 0x7FFFFFFFu) t += 0x80000000u;
    if (t == 0) t = LcgDefaultSeed;
    l->state = t;
    return t;
}

float RandLcgNextFloat(RandLcg* l) {
    return (float)RandLcgNext(l) * (1.0f / 2147483648.0f);
}

uint32_t RandLcgRange(RandLcg* l, uint32_t a, uint32_t b) {
    return a + RandLcgNext(l) % (b - a + 1);
}

// ---------------------------------------------------------------- context forms

namespace {

const char kRandomSource[] = "Random";
constexpr uint32_t kRandSlot = 0;  // context slot of the generator

// The process-wide generator, in the default block's slot 0.
RandState s_defaultGenerator;

void* RandSlotCreate() {
    auto* g = static_cast<RandState*>(MemAlloc(sizeof(RandState), 0, kRandomSource, 48));
    RandStateSeed(g, 0, 0);
    return g;
}

void RandSlotDestroy(void* value) {
    if (value != &s_defaultGenerator) MemFree(value);
}

struct RandSlotRegistration {
    RandSlotRegistration() {
        RandStateSeed(&s_defaultGenerator, 0, 0);
        PropGetDefaultBlock()->slots[kRandSlot] = &s_defaultGenerator;
        PropRegisterCreate(kRandSlot, RandSlotCreate);
        PropRegisterDestroy(kRandSlot, RandSlotDestroy);
    }
} s_randSlotRegistration;

// The current block's generator; these forms do not fall back to the default
// block.
RandState* RandCurrent(int line) {
    PropBlock* block = ExeGetContext();
    RandState* g = nullptr;
    if (block && block != PROP_BLOCK_BARRED) g = static_cast<RandState*>(block->slots[kRandSlot]);
    ASSERT_AT(g, kRandomSource, line);
    return g;
}

}  // namespace

void RandSeed(uint32_t s1, uint32_t s2) { RandStateSeed(RandCurrent(391), s1, s2); }

uint32_t RandGet() { return RandStateNext(RandCurrent(400)); }

uint32_t RandRange(uint32_t a, uint32_t b) {
    return a + RandStateNext(RandCurrent(409)) % (b - a);
}

float RandFloat() { return RandStateNextFloat(RandCurrent(419)); }

float RandFloatRange(float lo, float hi) {
    float f = RandStateNextFloat(RandCurrent(441));
    return lo + f * (hi - lo);
}
