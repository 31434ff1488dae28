// Operating-system clocks, calendar conversions and machine identity.
#pragma once
#include <cstdint>

struct OsTimeParts {
    uint32_t year;
    uint32_t month;      // 1..12
    uint32_t day;        // 1..31
    uint32_t dayOfWeek;  // 0 Sunday .. 6
    uint32_t hour;
    uint32_t minute;
    uint32_t second;
};

// Time format flags.
enum : uint32_t {
    OS_TIME_24_HOUR   = 1,  // the format has 'H'
    OS_TIME_AM_PM     = 2,  // the format has 't' (and no 'H')
    OS_TIME_TWO_DIGIT = 4,  // the format has "hh" in any case
};

// The performance counter runs at 10 MHz.
constexpr uint64_t OS_PERF_FREQUENCY = 10000000ull;
// Days from 1601-01-01 to 1900-01-01.
constexpr uint32_t OS_DAYS_1601_TO_1900 = 109207;

uint64_t OsTimeGetPerfCounter();
uint64_t OsTimeGetPerfFrequency();
uint64_t OsPerfCounterToMs(uint64_t delta);
uint32_t OsPerfCounterToUs(uint64_t delta);

uint32_t OsGetTimeFormatFlags();
// The flags of a time format written in the Windows picture form ("HH:mm:ss").
uint32_t OsTimeFormatFlagsOf(const char16_t* format);

uint64_t OsFileTimeFromParts(const OsTimeParts* parts);  // 0 when not a valid date
void     OsFileTimeToParts(OsTimeParts* parts, uint64_t fileTime);
void     OsFileTimeToLocalParts(OsTimeParts* parts, uint64_t fileTime);
uint64_t OsDayMinuteToFileTime(uint32_t packed);

int      OsCreateGuid(uint8_t out[16]);
void     OsGetUserName(uint32_t n, char16_t* out);
void     OsGetComputerName(uint32_t n, char16_t* out);
// Makes a file the program wrote readable and writable by its owner only:
// other users lose any access, so it never becomes writable by them.
void     OsFileGrantAll(const char16_t* path);
