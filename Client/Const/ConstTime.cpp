/*
 * Turns file times into clock and date text, and second counts into durations, in buffers the
 * caller owns. The clock and date functions drop the fraction of a second and move the origin from
 * 1601 to 1970 before the C library splits the time. Durations need only division.
 */
#include "Client/Const/ConstTime.h"

#include <cstdio>
#include <ctime>

#include "Base/rtl/Str.h"

namespace {
constexpr uint64_t kTicksPerSecond = 10000000u;
constexpr uint64_t kUnixEpoch = 11644473600ull;  // seconds from 1601 to 1970
}  // namespace

void ConstTimeFormatClock(uint32_t flags, uint64_t fileTime, char16_t* out, uint32_t size) {
    const uint64_t seconds = fileTime / kTicksPerSecond;
    // Comparing first keeps the unsigned subtraction from wrapping for times before 1970.
    const std::time_t t = std::time_t(seconds > kUnixEpoch ? seconds - kUnixEpoch : 0);
    std::tm tm{};
    if (flags & CONST_TIME_UTC) gmtime_r(&t, &tm);
    else localtime_r(&t, &tm);
    uint32_t hour = uint32_t(tm.tm_hour);
    const char16_t* marker = u"";
    if (!(flags & CONST_TIME_24_HOUR)) {
        if (flags & CONST_TIME_AM_PM) marker = hour < 12 ? u" AM" : u" PM";
        // Hours 0 and 12 both show as 12, and 13 shows as 1; the marker is picked first because it
        // needs the 24-hour value.
        hour = hour % 12 ? hour % 12 : 12;
    }
    StrPrintf(out, size, (flags & CONST_TIME_TWO_DIGIT) ? u"%02u:%02u%s" : u"%u:%02u%s", hour, uint32_t(tm.tm_min),
              marker);
}

void ConstTimeFormatHms(uint32_t seconds, char16_t* out, uint32_t size) {
    if (!size) return;
    const uint32_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    char           text[24];
    const int      n = h ? std::snprintf(text, sizeof text, "%u:%02u:%02u", h, m, s)
                         : std::snprintf(text, sizeof text, "%u:%02u", m, s);
    uint32_t i = 0;
    // Stopping one short leaves room for the terminator: size 4 cuts "1:02:03" to "1:0".
    for (; i < uint32_t(n) && i + 1 < size; ++i) out[i] = char16_t(text[i]);
    out[i] = 0;
}

void ConstTimeFormatDate(uint64_t fileTime, uint32_t style, char16_t* out, uint32_t size) {
    (void)style;
    const uint64_t seconds = fileTime / kTicksPerSecond;
    const std::time_t t = std::time_t(seconds > kUnixEpoch ? seconds - kUnixEpoch : 0);
    std::tm tm{};
    localtime_r(&t, &tm);
    StrPrintf(out, size, u"%04u-%02u-%02u", uint32_t(tm.tm_year + 1900), uint32_t(tm.tm_mon + 1),
              uint32_t(tm.tm_mday));
}
