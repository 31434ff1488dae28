// Diagnostic log. Messages carry a level from 0 to 3 and go to up to four
// registered sinks; the in-memory log is the one sink the program uses, kept
// alive by its readers. The report form adds the caller's source location and
// drops an identical message from the same place repeated within 10 seconds.
#pragma once
#include <cstdarg>
#include <cstdint>

enum : int32_t {
    LOG_LEVEL_DEBUG = 0,     // detail of an expected failure, e.g. a missing registry value
    LOG_LEVEL_NOTICE = 1,    // something worth knowing happened, the work goes on
    LOG_LEVEL_ERROR = 2,     // a call or an input failed
    LOG_LEVEL_CRITICAL = 3,
    LOG_LEVEL_MIN = LOG_LEVEL_DEBUG,
    LOG_LEVEL_MAX = LOG_LEVEL_CRITICAL,
    LOG_LEVEL_NONE = 4,  // returned by LogReaderNext when no message is left
};

using LogSink = void (*)(int32_t level, const char16_t* text);
struct LogReader;

void LogAddSink(LogSink sink);
void LogRemoveSink(LogSink sink);

void LogMsg(int32_t level, const char16_t* format, ...);
void LogMsgV(int32_t level, const char16_t* format, va_list args);
void LogMsgA(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogMsgVA(int32_t level, const char* format, va_list args);
void LogDispatch(int32_t level, const char16_t* text);

void LogReport(int32_t level, const char* file, int32_t line, const char16_t* format, ...);
void LogReportA(int32_t level, const char* file, int32_t line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Flag bit 0: start before the oldest kept message, else after the newest.
LogReader*      LogReaderOpen(uint32_t flags);
const char16_t* LogReaderNext(LogReader* reader, int32_t* level);
void            LogReaderClose(LogReader* reader);

// Report forms that pass the caller's location.
#define LOG_REPORT(level, ...)  LogReport((level), __FILE__, __LINE__, __VA_ARGS__)
#define LOG_REPORTA(level, ...) LogReportA((level), __FILE__, __LINE__, __VA_ARGS__)

// Replaces the repeat filter's clock (the context millisecond time); null
// restores it. For tests.
void LogSetClock(uint32_t (*clock)());
