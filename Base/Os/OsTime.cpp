// Operating-system clocks, calendar conversions and machine identity.
#include "Base/Os/OsTime.h"

#include "Base/Os/OsStr.h"
#include "Base/rtl/Assert.h"
#include "Platform/Posix/PosixText.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// File times count 100-nanosecond units from 1601-01-01, so ten million of them make one second.
constexpr uint64_t kUnitsPerSecond = 10000000ull;
constexpr uint64_t kSecondsPerDay = 86400ull;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kSeconds1601To1970 = 11644473600ll;

// Days since 0000-03-01 style civil arithmetic, counted from 1601-01-01.
int64_t DaysFromCivil(int64_t y, uint32_t m, uint32_t d) {
    // The year is taken to start in March, so January and February count with the year before and
    // a leap day falls at the very end. For 1601-01-01, y becomes 1600, era 4 and doy 306, and 4 *
    // 146097 + 306 - 584694 gives day 0.
    y -= m <= 2;
    // Division truncates toward zero; taking off 399 first makes it round down for negative years,
    // which keeps yoe within 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const uint32_t yoe = (uint32_t)(y - era * 400);
    // Months count from March as 0, and (153 * month + 2) / 5 gives the days before each: 0 for
    // March, 31 for April, 61 for May.
    const uint32_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const uint32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 584694 = days from 0000-03-01 to 1601-01-01.
    return era * 146097 + (int64_t)doe - 584694;
}

void CivilFromDays(int64_t days, uint32_t* y, uint32_t* m, uint32_t* d) {
    days += 584694;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const uint32_t doe = (uint32_t)(days - era * 146097);
    // Leap days are taken out before dividing by 365. The last term matters on the final day of an
    // era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    const uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const uint32_t mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = (uint32_t)(yoe + era * 400 + (*m <= 2));
}

bool IsLeap(uint32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

uint32_t DaysInMonth(uint32_t y, uint32_t m) {
    static const uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1..12, as it indexes the table; OsFileTimeFromParts tests it before
    // calling here.
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

uint64_t OsTimeGetPerfCounter() {
    timespec ts;
    // The monotonic clock doesn't jump when the wall clock is set, so differences between two
    // readings stay meaningful.
    int rc = clock_gettime(CLOCK_MONOTONIC, &ts);
    if (rc != 0) EdAssertFail("OsTime", __FILE__, __LINE__);
    return (uint64_t)ts.tv_sec * OS_PERF_FREQUENCY + (uint64_t)ts.tv_nsec / 100u;
}

uint64_t OsTimeGetPerfFrequency() { return OS_PERF_FREQUENCY; }

uint64_t OsPerfCounterToMs(uint64_t delta) {
    return delta * 1000ull / OsTimeGetPerfFrequency();
}

uint32_t OsPerfCounterToUs(uint64_t delta) {
    // The 32-bit result wraps after 2^32 microseconds, about 71 minutes.
    return (uint32_t)(delta * 1000000ull / OsTimeGetPerfFrequency());
}

uint32_t OsTimeFormatFlagsOf(const char16_t* format) {
    uint32_t flags = 0;
    bool hasH = false, hasT = false;
    for (const char16_t* p = format; *p; ++p) {
        // Reading p[1] stays within the string, since at the last character it is the terminator.
        if ((p[0] == u'h' || p[0] == u'H') && (p[1] == u'h' || p[1] == u'H')) flags |= OS_TIME_TWO_DIGIT;
        if (*p == u'H') hasH = true;
        if (*p == u't') hasT = true;
    }
    // An 'H' outranks a 't', so the two flags exclude each other: "HH:mm:ss" gives 1 + 4 = 5 and
    // "hh:mm:ss tt" gives 2 + 4 = 6.
    if (hasH) flags |= OS_TIME_24_HOUR;
    else if (hasT) flags |= OS_TIME_AM_PM;
    return flags;
}

uint32_t OsGetTimeFormatFlags() {
    // The locale's time format is a strftime pattern; it is rewritten into
    // the picture form the flags are defined on (at most 80 characters).
    const char* fmt = "%H:%M:%S";
    // The empty name selects the locale set in the environment, in an object of its own, so the
    // process's current locale is unchanged. If that fails, the 24-hour default pattern stands.
    locale_t loc = newlocale(LC_TIME_MASK, "", (locale_t)0);
    if (loc) {
        const char* t = nl_langinfo_l(T_FMT, loc);
        if (t && *t) fmt = t;
    }
    char16_t picture[81];
    uint32_t n = 0;
    auto put = [&](const char* s) {
        for (; *s && n < 80; ++s) picture[n++] = (char16_t)*s;
    };
    for (const char* p = fmt; *p && n < 80; ++p) {
        if (*p != '%') {
            // Letters outside conversions are literal text, not pattern letters.
            if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))) picture[n++] = (char16_t)*p;
            continue;
        }
        ++p;
        while (*p == '-' || *p == '_' || *p == '0' || *p == '^' || *p == '#' || *p == 'E' || *p == 'O') ++p;
        switch (*p) {
            case 'H': put("HH"); break;
            case 'k': put("H"); break;
            case 'I': put("hh"); break;
            case 'l': put("h"); break;
            case 'M': put("mm"); break;
            case 'S': put("ss"); break;
            case 'p': case 'P': put("tt"); break;
            case 'r': put("hh:mm:ss tt"); break;
            case 'R': put("HH:mm"); break;
            case 'T': put("HH:mm:ss"); break;
            // A pattern ending in '%' leaves p on the terminator; stepping back lets the loop's
            // ++p land on it again and stop.
            case 0: --p; break;
            default: break;
        }
    }
    picture[n] = 0;
    // The pattern may point into the locale's data, so the locale is freed only after the loop has
    // read it.
    if (loc) freelocale(loc);
    return OsTimeFormatFlagsOf(picture);
}

uint64_t OsFileTimeFromParts(const OsTimeParts* parts) {
    ASSERT(parts);
    const OsTimeParts& p = *parts;
    // The upper year keeps the result within a signed 64-bit value. 1601-01-01 00:00:00 also
    // yields 0, the same as a rejected date.
    if (p.year < 1601 || p.year > 30827 || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > DaysInMonth(p.year, p.month) || p.hour > 23 || p.minute > 59 || p.second > 59)
        return 0;
    const uint64_t days = (uint64_t)DaysFromCivil(p.year, p.month, p.day);
    const uint64_t seconds = days * kSecondsPerDay + p.hour * 3600u + p.minute * 60u + p.second;
    return seconds * kUnitsPerSecond;
}

void OsFileTimeToParts(OsTimeParts* parts, uint64_t fileTime) {
    ASSERT(parts);
    // Fractions of a second are dropped.
    const uint64_t seconds = fileTime / kUnitsPerSecond;
    const uint64_t days = seconds / kSecondsPerDay;
    const uint32_t inDay = (uint32_t)(seconds % kSecondsPerDay);
    CivilFromDays((int64_t)days, &parts->year, &parts->month, &parts->day);
    parts->dayOfWeek = (uint32_t)((days + 1) % 7);  // 1601-01-01 was a Monday
    parts->hour = inDay / 3600;
    parts->minute = inDay / 60 % 60;
    parts->second = inDay % 60;
}

void OsFileTimeToLocalParts(OsTimeParts* parts, uint64_t fileTime) {
    ASSERT(parts);
    const time_t t = (time_t)((int64_t)(fileTime / kUnitsPerSecond) - kSeconds1601To1970);
    tm local;
    int64_t offset = 0;
    // The offset is the one in force at that moment, daylight saving included, not today's. If the
    // lookup fails, it stays 0 and the parts come out in UTC.
    if (localtime_r(&t, &local)) offset = local.tm_gmtoff;
    int64_t shifted = (int64_t)fileTime + offset * (int64_t)kUnitsPerSecond;
    // West of UTC, the first hours of 1601 would go negative; they are held at the epoch.
    OsFileTimeToParts(parts, shifted < 0 ? 0 : (uint64_t)shifted);
}

uint64_t OsDayMinuteToFileTime(uint32_t packed) {
    // The low half counts days from 1900-01-01, the high half minutes: 0x003C0001 is day 1, minute
    // 60, or 1900-01-02 01:00. Minutes beyond 1439 run on into the following days.
    const uint64_t days = packed & 0xFFFFu;
    const uint64_t minute = packed >> 16;
    return ((days + OS_DAYS_1601_TO_1900) * 1440u + minute) * 600000000ull;
}

int OsCreateGuid(uint8_t out[16]) {
    ASSERT(out);
    uint32_t got = 0;
    while (got < 16) {
        // A call may be interrupted or deliver fewer bytes than asked, so the loop resumes at the
        // first unfilled byte.
        ssize_t r = getrandom(out + got, 16 - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            // On failure no partly random bytes are left behind: the caller gets all zeros and a 0
            // result.
            std::memset(out, 0, 16);
            return 0;
        }
        got += (uint32_t)r;
    }
    // A random (version 4) GUID: the version in the high nibble of the third
    // field, the variant in the top bits of the fourth.
    out[7] = (uint8_t)((out[7] & 0x0F) | 0x40);
    out[8] = (uint8_t)((out[8] & 0x3F) | 0x80);
    return 1;
}

void OsGetUserName(uint32_t n, char16_t* out) {
    if (!n || !out) return;
    // Emptied first, so each early return below leaves a valid empty string.
    out[0] = 0;
    char buf[1024];
    passwd pw, *found = nullptr;
    // A user without an entry gives a zero result with found still null, so both are tested. The
    // name points into buf, which must outlive its use.
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) != 0 || !found || !found->pw_name) return;
    char name[257];
    std::strncpy(name, found->pw_name, sizeof name - 1);
    name[sizeof name - 1] = 0;
    OsStrToWide(out, name, n);
}

void OsGetComputerName(uint32_t n, char16_t* out) {
    if (!n || !out) return;
    out[0] = 0;
    char host[256];
    if (gethostname(host, sizeof host) != 0) return;
    host[sizeof host - 1] = 0;
    host[15] = 0;  // the computer name holds at most 15 characters
    OsStrToWide(out, host, n);
}

void OsFileGrantAll(const char16_t* path) {
    if (!path || !*path) return;
    // The system call's form: UTF-8 with '/' separators.
    std::string native = PlatToUtf8(path);
    for (char& c : native)
        if (c == '\\') c = '/';
    struct stat st;
    if (stat(native.c_str(), &st) != 0) return;
    // Owner-only: the owner may read and write (and keeps its execute bit);
    // other users get no access, so nothing becomes writable by them.
    mode_t mode = st.st_mode & 07777;
    // Mode 0755 becomes 0700 and 0644 becomes 0600; the set-user and set-group bits are cleared as
    // well.
    mode_t wanted = (mode & ~(mode_t)(S_IRWXG | S_IRWXO | S_ISUID | S_ISGID)) | S_IRUSR | S_IWUSR;
    if (wanted != mode) chmod(native.c_str(), wanted);
}
