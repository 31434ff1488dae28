/*
 * Checks time conversion, GUIDs, user and computer names and file permissions, using the C library
 * as the reference for dates. A table of edge dates is converted in both directions and compared
 * with timegm and gmtime_r, and the reading direction also gets 2000 pseudo-random values. The
 * tests that change TZ or LC_ALL save the old setting and restore it, because the environment
 * belongs to the whole process. The permission test works on a file in a scratch directory that it
 * creates anew for each case.
 */
#include "Base/Os/OsTime.h"
#include "Tests/Support/TestScratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 369 years with 89 leap days are 134774 days of 86400 seconds.
constexpr int64_t kSeconds1601To1970 = 11644473600ll;

// The C library's view of a FILETIME.
uint64_t FileTimeFromTimegm(int year, int month, int day, int hour, int minute, int second) {
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // timegm reads the fields as UTC, so the machine's time zone has no influence.
    time_t unix = timegm(&t);
    // Dates before 1970 are negative until the offset is added, so the conversion to unsigned
    // comes after the sum: 1 January 1601 gives exactly 0.
    return (uint64_t)((int64_t)unix + kSeconds1601To1970) * 10000000ull;
}

void ExpectPartsLikeGmtime(uint64_t fileTime) {
    // The fraction of a second is dropped while the value is still unsigned. After the shift,
    // dates before 1970 are negative, and division would round them towards zero, up to a second
    // late.
    time_t unix = (time_t)((int64_t)(fileTime / 10000000ull) - kSeconds1601To1970);
    tm g;
    ASSERT_TRUE(gmtime_r(&unix, &g));
    OsTimeParts p;
    OsFileTimeToParts(&p, fileTime);
    EXPECT_EQ(p.year, (uint32_t)(g.tm_year + 1900)) << fileTime;
    EXPECT_EQ(p.month, (uint32_t)(g.tm_mon + 1)) << fileTime;
    EXPECT_EQ(p.day, (uint32_t)g.tm_mday) << fileTime;
    EXPECT_EQ(p.dayOfWeek, (uint32_t)g.tm_wday) << fileTime;
    EXPECT_EQ(p.hour, (uint32_t)g.tm_hour) << fileTime;
    EXPECT_EQ(p.minute, (uint32_t)g.tm_min) << fileTime;
    EXPECT_EQ(p.second, (uint32_t)g.tm_sec) << fileTime;
}

struct Date { uint32_t year, month, day, hour, minute, second; };

// 1700, 1900 and 2100 have no 29 February, 2000 and 2400 do. The 2038 entry is 2^31 seconds after
// 1970, one more than a signed 32-bit count can hold.
const Date kDates[] = {
    {1601, 1, 1, 0, 0, 0},    {1601, 12, 31, 23, 59, 59}, {1700, 2, 28, 12, 0, 0},
    {1700, 3, 1, 0, 0, 0},    {1899, 12, 31, 23, 59, 59}, {1900, 1, 1, 0, 0, 0},
    {1900, 2, 28, 1, 2, 3},   {1900, 3, 1, 0, 0, 0},      {1969, 12, 31, 23, 59, 59},
    {1970, 1, 1, 0, 0, 0},    {1996, 2, 29, 6, 30, 0},    {2000, 2, 29, 0, 0, 0},
    {2000, 12, 31, 23, 59, 59}, {2001, 1, 1, 0, 0, 0},    {2001, 1, 1, 0, 1, 0},
    {2004, 2, 29, 23, 59, 59}, {2038, 1, 19, 3, 14, 8},   {2100, 2, 28, 0, 0, 0},
    {2100, 3, 1, 0, 0, 0},    {2400, 2, 29, 0, 0, 0},     {9999, 12, 31, 23, 59, 59},
};

TEST(OsTime, FileTimeFromPartsMatchesTimegm) {
    for (const Date& d : kDates) {
        // The weekday is passed as 0 for every date, so the result must not depend on it.
        OsTimeParts p{d.year, d.month, d.day, 0, d.hour, d.minute, d.second};
        EXPECT_EQ(OsFileTimeFromParts(&p),
                  FileTimeFromTimegm(d.year, d.month, d.day, d.hour, d.minute, d.second))
            << d.year << "-" << d.month << "-" << d.day;
    }
    OsTimeParts epoch{1601, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(OsFileTimeFromParts(&epoch), 0u);
    OsTimeParts y2001{2001, 1, 1, 0, 0, 0, 0};
    // 400 years are 146097 days, each of 864000000000 units of 100 ns.
    EXPECT_EQ(OsFileTimeFromParts(&y2001), 126227808000000000ull);
}

TEST(OsTime, FileTimeToPartsMatchesGmtime) {
    for (const Date& d : kDates)
        ExpectPartsLikeGmtime(FileTimeFromTimegm(d.year, d.month, d.day, d.hour, d.minute, d.second));
    // A fixed seed, so a failing value turns up again on the next run.
    std::mt19937_64 rng(7);
    const uint64_t limit = FileTimeFromTimegm(9999, 12, 31, 23, 59, 59);
    for (int i = 0; i < 2000; ++i) ExpectPartsLikeGmtime(rng() % limit);
}

TEST(OsTime, InvalidPartsGiveZero) {
    // Each row has one field out of range. 29 February 1900 fails by the century rule, 1600 lies
    // before the first year, and a second of 60 is refused.
    const OsTimeParts bad[] = {
        {2024, 13, 1, 0, 0, 0, 0}, {2024, 0, 1, 0, 0, 0, 0},  {1900, 2, 29, 0, 0, 0, 0},
        {2023, 2, 29, 0, 0, 0, 0}, {2024, 4, 31, 0, 0, 0, 0}, {2024, 1, 0, 0, 0, 0, 0},
        {1600, 12, 31, 0, 0, 0, 0}, {2024, 1, 1, 0, 24, 0, 0}, {2024, 1, 1, 0, 0, 60, 0},
        {2024, 1, 1, 0, 0, 0, 60},
    };
    for (const OsTimeParts& p : bad) EXPECT_EQ(OsFileTimeFromParts(&p), 0u) << p.year << "-" << p.month;
}

TEST(OsTime, DayMinute) {
    EXPECT_EQ(OsDayMinuteToFileTime(0), FileTimeFromTimegm(1900, 1, 1, 0, 0, 0));
    // The low 16 bits count days from 1 January 1900 and the high 16 bits minutes of the day: day
    // 1 and minute 60 are 2 January, 01:00.
    EXPECT_EQ(OsDayMinuteToFileTime((60u << 16) | 1u), FileTimeFromTimegm(1900, 1, 2, 1, 0, 0));
    // 101 years of 365 days plus 25 leap days make 36890.
    EXPECT_EQ(OsDayMinuteToFileTime((1439u << 16) | 36890u), FileTimeFromTimegm(2001, 1, 1, 23, 59, 0));
}

TEST(OsTime, LocalPartsFollowTheTimeZone) {
    const char* old = getenv("TZ");
    // Copied because the setenv below may invalidate the pointer from getenv.
    std::string saved = old ? old : "";
    setenv("TZ", "UTC-2", 1);  // two hours east of UTC
    tzset();
    OsTimeParts p;
    // 23:30 UTC is 01:30 on the next day at this offset, so the date has to carry over as well.
    OsFileTimeToLocalParts(&p, FileTimeFromTimegm(2001, 1, 1, 23, 30, 0));
    EXPECT_EQ(p.year, 2001u);
    EXPECT_EQ(p.day, 2u);
    EXPECT_EQ(p.hour, 1u);
    EXPECT_EQ(p.minute, 30u);
    // A variable that was not set is removed again, which is not the same as setting it to an
    // empty text.
    if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
}

TEST(OsTime, TimeFormatFlags) {
    // The results add up from bits: 1 for H, 2 for h, and 4 when the hour has two letters. HH
    // gives 5 and hh gives 6; the mixed hH counts as two letters with H.
    EXPECT_EQ(OsTimeFormatFlagsOf(u"HH:mm:ss"), 5u);
    EXPECT_EQ(OsTimeFormatFlagsOf(u"h:mm:ss tt"), 2u);
    EXPECT_EQ(OsTimeFormatFlagsOf(u"hh:mm tt"), 6u);
    EXPECT_EQ(OsTimeFormatFlagsOf(u"H:mm tt"), 1u);
    EXPECT_EQ(OsTimeFormatFlagsOf(u"hH:mm"), 5u);
    // The C locale's "%H:%M:%S".
    const char* old = getenv("LC_ALL");
    std::string saved = old ? old : "";
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(OsGetTimeFormatFlags(), 5u);
    if (old) setenv("LC_ALL", saved.c_str(), 1); else unsetenv("LC_ALL");
}

TEST(OsTime, PerfCounter) {
    uint64_t a = OsTimeGetPerfCounter();
    usleep(20000);
    uint64_t b = OsTimeGetPerfCounter();
    // One millisecond below the sleep leaves room for rounding down; the upper limit is loose so
    // that a busy machine does not fail it.
    EXPECT_GE(OsPerfCounterToMs(b - a), 19u);
    EXPECT_LT(OsPerfCounterToMs(b - a), 5000u);
    EXPECT_EQ(OsPerfCounterToMs(OS_PERF_FREQUENCY * 3), 3000u);
    // The microsecond form wraps at 2^32 (about 71.6 minutes).
    EXPECT_EQ(OsPerfCounterToUs((4294967296ull + 5) * 10), 5u);
}

TEST(OsTime, GuidsAreFreshVersion4) {
    uint8_t a[16], b[16];
    ASSERT_EQ(OsCreateGuid(a), 1);
    ASSERT_EQ(OsCreateGuid(b), 1);
    EXPECT_NE(std::memcmp(a, b, 16), 0);
    // The third GUID field is stored low byte first, so the version digit is in byte 7 and not in
    // byte 6.
    EXPECT_EQ(a[7] >> 4, 4);
    EXPECT_EQ(a[8] & 0xC0, 0x80);
}

TEST(OsTime, UserAndComputerNames) {
    char16_t name[64];
    OsGetUserName(64, name);
    EXPECT_NE(name[0], 0);
    // Filled with ones, so the zero in the last place must have been written by the call.
    char16_t tiny[3] = {1, 1, 1};
    OsGetUserName(3, tiny);
    EXPECT_EQ(tiny[2], 0);
    char16_t host[64];
    OsGetComputerName(64, host);
    uint32_t len = 0;
    while (host[len]) ++len;
    // The limit of 15 holds although the buffer has room for more.
    EXPECT_LE(len, 15u);
}

TEST(OsTime, GrantAllLeavesTheOwnerAlone) {
    TestScratch scratch("osgrant");
    const char* dir = scratch.Dir().c_str();
    // Group and others lose everything and the owner gains read and write. The owner's execute bit
    // stays as it was (0777 becomes 0700), and the set-user-ID bit goes (04755 becomes 0700).
    struct Case { mode_t before, after; } cases[] = {
        {0666, 0600}, {0622, 0600}, {0400, 0600}, {0644, 0600}, {0600, 0600}, {0777, 0700},
        {04755, 0700}, {0000, 0600},
    };
    for (const Case& c : cases) {
        std::string path = std::string(dir) + "/f";
        int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
        // The mode given to open is reduced by the umask, so the starting mode is set explicitly.
        ASSERT_EQ(chmod(path.c_str(), c.before), 0);
        std::u16string wide;
        for (char ch : path) wide += (char16_t)(ch == '/' ? '\\' : ch);  // either separator works
        OsFileGrantAll(wide.c_str());
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << c.before;
        unlink(path.c_str());
    }
    OsFileGrantAll(u"/tmp/vy-no-such-file-here");  // nothing to do, no failure
}

}  // namespace
