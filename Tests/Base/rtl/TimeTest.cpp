#include "Base/rtl/Time.h"

#include <gtest/gtest.h>

namespace {

TEST(Time, SplitDuration) {
    struct Case { uint32_t seconds, unit, count; } cases[] = {
        {0, 0, 0},           {59, 0, 59},         {60, 1, 1},          {3599, 1, 59},
        {3600, 2, 1},        {86399, 2, 23},      {86400, 3, 1},       {604799, 3, 6},
        {604800, 4, 1},      {2629743, 4, 4},     {2629744, 5, 1},     {31556925, 5, 11},
        {31556926, 6, 1},    {0xFFFFFFFFu, 6, 136},
    };
    for (const Case& c : cases) {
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
    for (uint64_t s : {1ull, 86400ull, 0xFFFFFFFFull})
        EXPECT_EQ(TimeFileTimeToSeconds2001(TimeSeconds2001ToFileTime(s)), s);
}

}  // namespace
