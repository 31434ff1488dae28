/*
 * Checks two random number generators, a Lehmer step and a pair of multiply-with-carry streams,
 * and then the generator that belongs to a property block. The first tests hold their own state
 * and compare it with the standard library or with hand-worked steps. The context tests need a
 * block made current first, which ContextScope does, and the death tests show the process exiting
 * when there is no such block or it has no generator.
 */
#include "Base/rtl/Rand.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The Lehmer step differs from the textbook minimal-standard generator only
// where Schrage's intermediate a*(s mod q) - r*(s div q) is negative: there
// the system adds 2^31 where the textbook adds 2^31 - 1.
bool SchrageNegative(uint32_t s) {
    // With k = s / 44488 the intermediate equals 48271 * s - 2147483647 * k, because 48271 * 44488
    // + 3399 = 2147483647. For s = 44488, k is 1 and 2147480248 < 2147483647, so it is negative;
    // below 44488, k is 0 and it cannot be.
    return (int64_t)48271 * s < (int64_t)2147483647 * (s / 44488);
}

TEST(RandLcg, MatchesMinstdExceptOnTheNegativeBranch) {
    int negatives = 0, positives = 0;
    for (uint32_t seed : {1u, 2u, 12345u, 44488u, 987654321u, 2147483646u}) {
        RandLcg l;
        RandLcgSeed(&l, seed);
        uint32_t s = seed;
        for (int i = 0; i < 20000; ++i) {
            // The textbook engine is seeded afresh from the current state at each step, because
            // one deviation would put a long-lived engine on a different sequence for good.
            std::minstd_rand textbook(s);
            uint32_t expected = (uint32_t)textbook();
            if (SchrageNegative(s)) {
                ++expected;
                ++negatives;
            } else {
                ++positives;
            }
            uint32_t got = RandLcgNext(&l);
            ASSERT_EQ(got, expected) << "seed " << seed << " step " << i;
            s = got;
        }
    }
    // Both branches must be taken often, or the loop could pass having tested just one of them.
    EXPECT_GT(negatives, 1000);
    EXPECT_GT(positives, 1000);
}

TEST(RandLcg, KnownSteps) {
    // Stepping 2147483647 gives 48271 * 3399 - 3399 * 48271 = 0, and the default seed is expected
    // in place of a zero state.
    struct Case { uint32_t from, to; } cases[] = {
        {1, 48271},
        {2147483646u, 2147435377u},  // textbook: 2147435376
        {2147483647u, LcgDefaultSeed},  // reachable only through the deviation
    };
    for (const Case& c : cases) {
        RandLcg l{c.from, c.from};
        EXPECT_EQ(RandLcgNext(&l), c.to) << c.from;
    }
    std::minstd_rand textbook(2147483646u);
    EXPECT_EQ((uint32_t)textbook(), 2147435376u);
}

TEST(RandLcg, SeedResetAndRanges) {
    RandLcg a, b;
    RandLcgSeed(&a, 0);
    RandLcgSeed(&b, LcgDefaultSeed);
    EXPECT_EQ(RandLcgNext(&a), RandLcgNext(&b));
    uint32_t second = RandLcgNext(&a);
    RandLcgReset(&a);
    // The first draw after the reset is thrown away so that the next one lines up with the second
    // draw kept above.
    RandLcgNext(&a);
    EXPECT_EQ(RandLcgNext(&a), second);

    for (int i = 0; i < 100; ++i) EXPECT_EQ(RandLcgRange(&a, 5, 5), 5u);
    bool seen[4] = {};
    for (int i = 0; i < 400; ++i) {
        uint32_t v = RandLcgRange(&a, 10, 13);
        ASSERT_GE(v, 10u);
        ASSERT_LE(v, 13u);
        seen[v - 10] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
    RandLcg top{2147483646u, 2147483646u};
    EXPECT_EQ(RandLcgNextFloat(&top), 2147435377.0f / 2147483648.0f);
}

TEST(RandState, ZeroSeedsAreTheDefaults) {
    RandState a, b;
    RandStateSeed(&a, 0, 0);
    RandStateSeed(&b, DefaultSeed1, DefaultSeed2);
    EXPECT_EQ(RandStateNext(&a), RandStateNext(&b));
    EXPECT_EQ(RandStateNext(&a), RandStateNext(&b));
    // Two draws have moved the state, so the reset has to restore the streams as well as the
    // seeds.
    RandStateReset(&a);
    RandStateSeed(&b, 0, 0);
    EXPECT_EQ(RandStateNext(&a), RandStateNext(&b));
}

TEST(RandState, MultiplyWithCarryStep) {
    RandState g;
    // The low 16 bits are multiplied and the high 16 added: 18000 * 3 + 2 = 54002 and 36969 * 7 +
    // 5 = 258788. The shift by 16 then keeps only the low half of 258788, which is 62180.
    RandStateSeed(&g, 0x00020003u, 0x00050007u);
    // state2 = 36969 * 7 + 5, state1 = 18000 * 3 + 2, result = state1 + (state2 << 16).
    uint32_t s2 = 36969u * 7u + 5u, s1 = 18000u * 3u + 2u;
    EXPECT_EQ(RandStateNext(&g), s1 + (s2 << 16));
    EXPECT_EQ(g.state1, s1);
    EXPECT_EQ(g.state2, s2);
    // A stream that falls to zero restarts from its default.
    RandState z{1, 1, 0, 0};
    // The restart values form this draw directly, without a step, and the stored seeds of 1 play
    // no part.
    EXPECT_EQ(RandStateNext(&z), DefaultSeed1 + (DefaultSeed2 << 16));
}

TEST(RandState, FloatStaysBelowOne) {
    // Both streams step to 0xFFFF: the 32-bit result is 0xFFFFFFFF.
    RandState g{1, 1, 0xFFFF0000u, 0xFFFF0000u};
    // Each stream steps to 0 * multiplier + 0xFFFF. Converting 0xFFFFFFFF to float rounds up to
    // 2^32, so a plain division by 2^32 would return exactly 1.
    float f = RandStateNextFloat(&g);
    EXPECT_EQ(g.state1 + (g.state2 << 16), 0xFFFFFFFFu);
    EXPECT_LT(f, 1.0f);
    EXPECT_GT(f, 0.99f);
}

}  // namespace

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"

namespace {

// Makes a fresh context block current for the test's life.
struct ContextScope {
    PropBlock* block;
    explicit ContextScope(uint32_t flags = PROP_FLAG_INTERACTIVE) : block(PropCreate(flags)) {
        ExeSetContext(block);
    }
    ~ContextScope() {
        // This sets no block rather than the previous one, so code after a nested scope must make
        // the outer block current again.
        ExeSetContext(nullptr);
        PropDestroy(block);
    }
};

TEST(RandContext, EachContextHasItsOwnGenerator) {
    RandState expected;
    RandStateSeed(&expected, 0, 0);
    ContextScope a;
    // A new context starts from the defaults.
    EXPECT_EQ(RandGet(), RandStateNext(&expected));
    RandSeed(7, 9);
    RandStateSeed(&expected, 7, 9);
    uint32_t first = RandGet();
    EXPECT_EQ(first, RandStateNext(&expected));
    {
        ContextScope b;
        RandSeed(7, 9);
        EXPECT_EQ(RandGet(), first);
        ExeSetContext(a.block);
    }
    ExeSetContext(a.block);
    // This is the second draw of a's stream, so seeding and drawing in b left a's generator alone.
    EXPECT_EQ(RandGet(), RandStateNext(&expected));
    // The upper bound is excluded here, which leaves 5 as the one possible value; RandLcgRange
    // above includes its upper bound.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(RandRange(5, 6), 5u);
    for (int i = 0; i < 200; ++i) {
        float f = RandFloatRange(2.0f, 3.0f);
        ASSERT_GE(f, 2.0f);
        ASSERT_LT(f, 3.0f);
    }
}

TEST(RandContext, TheDefaultBlockHoldsTheProcessGenerator) {
    ASSERT_EQ(ExeGetContext(), nullptr);
    auto* g = static_cast<RandState*>(PropGetSlot(0));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->seed1, DefaultSeed1);
    EXPECT_EQ(g->seed2, DefaultSeed2);
}

TEST(RandContextDeathTest, NeedsACurrentBlockWithAGenerator) {
    // No block current: the context forms do not use the default block.
    EXPECT_EXIT(RandGet(), ::testing::ExitedWithCode(1), "Random");
    EXPECT_EXIT(
        {
            ContextScope bare(PROP_FLAG_NO_CREATORS);
            RandSeed(1, 2);
        },
        ::testing::ExitedWithCode(1), "Random");
}

}  // namespace
