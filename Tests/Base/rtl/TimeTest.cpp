/*
 * Checks how a number of seconds is split into a unit and a count, how file times convert to and
 * from seconds since 2001, and how a context's own clock differs from the process clock. The
 * context tests build a ContextClockScope first, because TimeSet and TimeAdvance work on the clock
 * of the block it installs.
 */
#include "Base/rtl/Time.h"

#include <gtest/gtest.h>

namespace {

TEST(Time, SplitDuration) {
    // The rows sit on both sides of each threshold. For example, 2629743 seconds still give 4 of
    // unit 4 (4 * 604800 = 2419200), and one second more gives 1 of unit 5.
    struct Case { uint32_t seconds, unit, count; } cases[] = {
        {0, 0, 0},           {59, 0, 59},         {60, 1, 1},          {3599, 1, 59},
        {3600, 2, 1},        {86399, 2, 23},      {86400, 3, 1},       {604799, 3, 6},
        {604800, 4, 1},      {2629743, 4, 4},     {2629744, 5, 1},     {31556925, 5, 11},
        {31556926, 6, 1},    {0xFFFFFFFFu, 6, 136},
    };
    for (const Case& c : cases) {
        // No row expects 99, so a call that leaves the count unwritten fails.
        uint32_t count = 99;
        EXPECT_EQ(TimeSplitDuration(c.seconds, &count), c.unit) << c.seconds;
        EXPECT_EQ(count, c.count) << c.seconds;
    }
}

TEST(Time, Seconds2001) {
    EXPECT_EQ(TimeSeconds2001ToFileTime(0), 126227808000000000ull);
    EXPECT_EQ(TimeFileTimeToSeconds2001(126227808000000000ull), 0u);
    // 2001-01-01 00:01:00 and a second's fraction that is cut.
    EXPECT_EQ(TimeFileTimeToSeconds2001(126227808000000000ull + 600000000ull + 9999999ull), 60u);
    // The last value is the largest that the 32-bit seconds can hold.
    for (uint64_t s : {1ull, 86400ull, 0xFFFFFFFFull})
        EXPECT_EQ(TimeFileTimeToSeconds2001(TimeSeconds2001ToFileTime(s)), s);
}

}  // namespace

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"

namespace {

// Gives a test its own property block and clock mode. The old mode is read in the initialiser
// list, before the body switches to the context clock. The destructor restores the mode while the
// block is still installed, then detaches the block and destroys it last.
struct ContextClockScope {
    PropBlock* block;
    uint32_t oldMode;
    explicit ContextClockScope(uint32_t flags = PROP_FLAG_INTERACTIVE)
        : block(PropCreate(flags)), oldMode(TimeGetMode()) {
        ExeSetContext(block);
        TimeUseContextClock();
    }
    ~ContextClockScope() {
        if (oldMode != TIME_MODE_CONTEXT) TimeUseRealClock();
        ExeSetContext(nullptr);
        PropDestroy(block);
    }
};

TEST(TimeContext, ContextClockRunsOnlyWhenAdvanced) {
    ContextClockScope scope;
    const uint64_t start = TIME_FILETIME_2001 + 600000000ull;  // 2001-01-01 00:01:00
    // The tick starts 16 below the wrap, so advancing by 0x20 ends at 0x10.
    TimeSet(0xFFFFFFF0u, start);
    EXPECT_EQ(TimeGetMs(), 0xFFFFFFF0u);
    EXPECT_EQ(TimeGetFileTime(), start);
    EXPECT_EQ(TimeGetMinutes2001(), 1u);
    EXPECT_EQ(TimeGetSeconds2001(), 60u);
    // The tick wraps; the calendar moves by 10,000 units per millisecond.
    EXPECT_EQ(TimeAdvance(0x20), 0x10u);
    EXPECT_EQ(TimeGetMs(), 0x10u);
    EXPECT_EQ(TimeGetFileTime(), start + 0x20 * 10000ull);
    // The real clock is not the context's.
    uint32_t real = ExeTimeGetMs();
    EXPECT_LT((uint32_t)(TimeGetRealMs() - real), 1000u);

    TimeUseRealClock();
    // Adding 1000 before the unsigned compare accepts a difference of either sign: -1000 to 999
    // maps to 0 to 1999.
    EXPECT_LT((uint32_t)(TimeGetMs() - ExeTimeGetMs() + 1000u), 2000u);
    EXPECT_NE(TimeGetFileTime(), start + 0x20 * 10000ull);
}

TEST(TimeContext, NoClockInTheBlockMeansProcessClock) {
    ContextClockScope scope(PROP_FLAG_NO_CREATORS);
    uint64_t before = ExeTimeGetFileTime();
    uint64_t now = TimeGetFileTime();
    EXPECT_GE(now, before);
    // File times count units of 100 ns, so this allows less than one second between the two reads.
    EXPECT_LT(now - before, 10000000ull);
}

TEST(TimeContextDeathTest, UnsetOrTwiceSetClocks) {
    // Each statement runs in a child process, so the fatal exit ends that child and the next line
    // starts from an unset clock.
    EXPECT_EXIT({ ContextClockScope s; TimeGetMs(); }, ::testing::ExitedWithCode(1), "Time");
    EXPECT_EXIT({ ContextClockScope s; TimeAdvance(1); }, ::testing::ExitedWithCode(1), "Time");
    EXPECT_EXIT({ ContextClockScope s; TimeSet(1, 0); }, ::testing::ExitedWithCode(1), "Time");
    EXPECT_EXIT({ ContextClockScope s; TimeSet(1, 5); TimeSet(1, 5); }, ::testing::ExitedWithCode(1), "Time");
}

}  // namespace
