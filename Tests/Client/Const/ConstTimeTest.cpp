// The clock text against Python's datetime (Tools/Refs/Client/Const/
// clock-model) for the same file times, in universal and local time of two
// time zones, each format flag, midnight and noon, and times either side of
// a change of day (local and universal days differ there).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "Base/rtl/Str.h"
#include "Client/Const/ConstTime.h"
#include "Tests/Support/TestScratch.h"

namespace {

// 2027-01-01 00:00:00 UTC as a file time, and seconds in ticks.
constexpr uint64_t kNewYear = (1798761600ull + 11644473600ull) * 10000000ull;
constexpr uint64_t kSecond = 10000000ull, kMinute = 60 * kSecond, kHour = 60 * kMinute;

std::string Utf8(const char16_t* s) {
    char out[64];
    StrToUtf8(out, sizeof out, s);
    return out;
}

struct Zone {
    const char* name;
    Zone(const char* tz) : name(tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    ~Zone() {
        unsetenv("TZ");
        tzset();
    }
};

TEST(ConstTimeFormatClock, AgreesWithPythonsDatetime) {
    const std::vector<uint64_t> times = {
        kNewYear,                                  // midnight UTC
        kNewYear - kMinute,                        // 23:59 the day before
        kNewYear + 12 * kHour,                     // noon UTC
        kNewYear + 12 * kHour - kSecond,           // 11:59:59
        kNewYear + 9 * kHour + 5 * kMinute + 59 * kSecond,
        kNewYear + 13 * kHour + 7 * kMinute,
        kNewYear + 11 * kHour + 30 * kMinute,      // past midnight in Auckland (UTC+13)
        kNewYear + 10 * kHour + 59 * kMinute,      // the day before there
        kNewYear - 5 * kHour,                      // midnight in New York
        kNewYear - 5 * kHour - kMinute,
    };
    const uint32_t flagSets[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13};
    TestScratch scratch("clock");
    const std::string input = scratch.Path("times.txt");
    {
        std::ofstream in(input);
        for (uint32_t flags : flagSets)
            for (uint64_t t : times) in << flags << " " << t << "\n";
    }
    for (const char* tz : {"UTC", "Pacific/Auckland", "America/New_York"}) {
        SCOPED_TRACE(tz);
        Zone zone(tz);
        const std::string cmd = std::string("TZ=") + tz + " " VY_PYTHON3 " '" VY_SOURCE_DIR
                                "/Tools/Refs/Client/Const/clock-model' < '" + input + "'";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::vector<std::string> want;
        char line[128];
        while (std::fgets(line, sizeof line, p)) {
            std::string s(line);
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
            want.push_back(s);
        }
        ASSERT_EQ(pclose(p), 0);
        ASSERT_EQ(want.size(), std::size(flagSets) * times.size());
        size_t k = 0;
        for (uint32_t flags : flagSets)
            for (uint64_t t : times) {
                char16_t got[32];
                ConstTimeFormatClock(flags, t, got, 32);
                EXPECT_EQ(Utf8(got), want[k]) << "flags " << flags << ", file time " << t;
                ++k;
            }
    }
}

TEST(ConstTimeFormatClock, IsCutToItsBufferAndTimesBefore1970ShowMidnightUtc) {
    char16_t out[4];
    ConstTimeFormatClock(1 | 4 | 8, kNewYear + 13 * kHour + 7 * kMinute, out, 4);
    EXPECT_EQ(Utf8(out), "13:");
    char16_t early[16];
    ConstTimeFormatClock(1 | 4 | 8, 5, early, 16);
    EXPECT_EQ(Utf8(early), "00:00");
}

}  // namespace
