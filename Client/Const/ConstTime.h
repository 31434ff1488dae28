// Times of day as the game shows them: hours and minutes of a file time
// (100-ns units since 1601-01-01 UTC), in the user's time format.
#pragma once
#include <cstdint>

enum : uint32_t {
    CONST_TIME_24_HOUR = 0x1,    // a 24-hour clock, else 12 hours
    CONST_TIME_AM_PM = 0x2,      // a 12-hour clock says " AM" / " PM"
    CONST_TIME_TWO_DIGIT = 0x4,  // hours of one digit get a leading zero
    CONST_TIME_UTC = 0x8,        // universal time, else the local time zone's
};

// Writes the time of day into out (cut and terminated to `size`
// characters); a file time before 1970 shows the time of day of 1970-01-01
// 00:00 UTC.
void ConstTimeFormatClock(uint32_t flags, uint64_t fileTime, char16_t* out, uint32_t size);

// A span of seconds as hours, minutes and seconds ("1:02:03"), or as
// minutes and seconds under an hour ("2:03"), cut and terminated to `size`
// characters.
void ConstTimeFormatHms(uint32_t seconds, char16_t* out, uint32_t size);

// The local date of a file time, style 1 "YYYY-MM-DD" (the only style),
// cut and terminated to `size` characters; a file time before 1970 shows
// 1970-01-01.
void ConstTimeFormatDate(uint64_t fileTime, uint32_t style, char16_t* out, uint32_t size);
