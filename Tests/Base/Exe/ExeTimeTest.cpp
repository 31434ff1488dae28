#include "Base/Exe/ExeTime.h"

#include <gtest/gtest.h>

namespace {

TEST(ExeTime, OffsetPlacesTheFirstReadingShortlyBeforeAWrap) {
    struct Case { uint32_t osMs; uint32_t upper; };
    const Case cases[] = {
        {0x00000000u, 0xFFFFu},  // bit 7 clear
        {0x12345600u, 0xFFFFu},
        {0x00000080u, 0x7FFFu},  // bit 7 set
        {0xDEADBEEFu, 0x7FFFu},
        {0x0000FFFFu, 0x8000u},  // low half all ones: the +1 carries into the upper half
    };
    for (const Case& c : cases) {
        uint32_t offset = ExeTimeComputeOffset(c.osMs);
        EXPECT_EQ(offset & 1u, 1u) << std::hex << c.osMs;
        uint32_t first = c.osMs + offset;
        EXPECT_EQ((c.osMs + 1) & 0xFFFFu, first & 0xFFFFu) << std::hex << c.osMs;
        EXPECT_EQ(first >> 16, c.upper) << std::hex << c.osMs;
    }
}

TEST(ExeTime, ReadingsCompareBySignedDifferenceAcrossTheWrap) {
    EXPECT_GT(ExeTimeDiff(0x00000005u, 0xFFFFFFFBu), 0);
    EXPECT_EQ(ExeTimeDiff(0x00000005u, 0xFFFFFFFBu), 10);
    EXPECT_LT(ExeTimeDiff(0x80000001u, 0x7FFFFFFFu) * -1, 0);
    uint32_t a = ExeTimeGetMs();
    uint32_t b = ExeTimeGetMs();
    EXPECT_GE(ExeTimeDiff(b, a), 0);
}

TEST(ExeTime, FileTimeIsOnThe1601Scale) {
    uint64_t ft = ExeTimeGetFileTime();
    // 2020-01-01 and 2100-01-01 as file times.
    EXPECT_GT(ft, 132223104000000000ull);
    EXPECT_LT(ft, 157469184000000000ull);
}

TEST(ExeClock, FollowsTheCounterAndSnapsBackWhenTheClocksDrift) {
    ExeClock clock{10000000u, 1000000000u, 0xFFFFFF00u, 0xFFFFFF00u};
    // 50 ms on both clocks: the counter's finer value is used.
    EXPECT_EQ(ExeClockStep(&clock, 1000000000u + 500000u, 0xFFFFFF00u + 40u), 0xFFFFFF00u + 50u);
    // 1.5 s on both: result from the counter, anchor moves one second on.
    EXPECT_EQ(ExeClockStep(&clock, 1000000000u + 15000000u, 0xFFFFFF00u + 1500u), 0xFFFFFF00u + 1500u);
    EXPECT_EQ(clock.anchorTime, 0xFFFFFF00u + 1000u);
    EXPECT_EQ(clock.anchorCount, 1000000000u + 10000000u);
    // The counter jumps 300 ms ahead of the millisecond clock: snap to the
    // millisecond clock... unless that goes back behind the last result.
    uint32_t last = clock.lastResult;
    EXPECT_EQ(ExeClockStep(&clock, clock.anchorCount + 8000000u, clock.anchorTime + 500u), last);
    EXPECT_EQ(clock.anchorTime, last);
    // Now the millisecond clock runs ahead by far: it is taken.
    uint32_t ms = last + 5000u;
    EXPECT_EQ(ExeClockStep(&clock, clock.anchorCount + 10000u, ms), ms);
    EXPECT_EQ(clock.lastResult, ms);
}

TEST(ExeClock, RealClockAdvances) {
    ExeClock clock;
    ExeClockInit(&clock);
    uint32_t a = ExeClockRead(&clock);
    uint32_t b = ExeClockRead(&clock);
    EXPECT_GE(ExeTimeDiff(b, a), 0);
    EXPECT_LE(ExeTimeDiff(b, a), 100);
}

}  // namespace
