// Diagnostic log: sinks, the repeat filter of the report form, and the
// in-memory log with its readers.
#include "Base/rtl/Log.h"
#include "Base/Os/OsLock.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"
#include "Base/Os/OsStr.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"

#include <cstddef>
#include <cstring>

namespace {

const char kSource[] = "Log";
constexpr uint32_t kTextUnits = 1024;
constexpr uint32_t kRepeatMs = 10000;
constexpr int32_t kMarkerLevel = LOG_LEVEL_NONE;

OsLock s_lock = OS_LOCK_STATIC_INIT;
LogSink s_sinks[4];
uint32_t s_readerCount;
uint32_t (*s_clock)() = nullptr;

// Repeat-filter entry, oldest first.
struct RepeatEntry {
    RepeatEntry* next;
    const char*  file;
    int32_t      line;
    uint32_t     time;
    char16_t     text[1];
};
RepeatEntry* s_repeatHead;
// Addresses the pointer that the next append fills: the head while the list is empty, else the
// last entry's next.
RepeatEntry** s_repeatTail = &s_repeatHead;

// Message list node: a message, or a reader's marker (level 4, empty text).
struct LogNode {
    LogNode* prev;
    LogNode* next;
    int32_t  level;
    uint32_t pending;  // markers: 1 while the message after it was the last one returned
    char16_t text[1];
};
// Circular list with a sentinel; oldest message first.
LogNode s_list = {&s_list, &s_list, kMarkerLevel, 0, {0}};

void CheckLevel(int32_t level, int line) {
    if (level < LOG_LEVEL_MIN || level > LOG_LEVEL_MAX)
        EdAssertFail("level >= 0 && level <= 3", kSource, line);
}

// The caller errors every formatting entry point checks, with its own lines.
void CheckCall(const void* format, int formatLine, int32_t level, int levelLine) {
    if (!format)
        EdAssertFail("format", kSource, formatLine);
    CheckLevel(level, levelLine);
}

uint32_t Now() {
    return s_clock ? s_clock() : TimeGetMs();
}

void Unlink(LogNode* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
}

void InsertBefore(LogNode* at, LogNode* node) {
    node->next = at;
    node->prev = at->prev;
    at->prev->next = node;
    at->prev = node;
}

// Frees messages that every reader has passed.
void Trim() {
    // Stops at the first marker, the slowest reader. In A B m1 C m2, A and B go and C waits for
    // m1; with no marker left the whole list goes.
    while (s_list.next != &s_list && s_list.next->level != kMarkerLevel) {
        LogNode* node = s_list.next;
        Unlink(node);
        MemFree(node);
    }
}

void LogMemorySink(int32_t level, const char16_t* text) {
    uint32_t len = StrLen(text);
    auto* node = static_cast<LogNode*>(
        MemAlloc(uint32_t(offsetof(LogNode, text) + 2 * (len + 1)), 0, kSource, 104));
    node->level = level;
    node->pending = 0;
    std::memcpy(node->text, text, 2 * (len + 1));
    OsLockHold hold(&s_lock);
    InsertBefore(&s_list, node);
}

// Under the log lock: 1 when the same message from the same place was
// delivered less than 10 s ago.
bool LogSuppressRepeat(const char* file, int32_t line, const char16_t* text) {
    uint32_t now = Now();
    // Entries are oldest first, so the expired ones sit at the head. The unsigned difference
    // survives a clock wrap: from 0xFFFFFF00 to 0x100 is 512 ms.
    while (s_repeatHead && now - s_repeatHead->time >= kRepeatMs) {
        RepeatEntry* old = s_repeatHead;
        s_repeatHead = old->next;
        // An emptied list must point the tail back at the head, or the next append would write
        // into the freed entry.
        if (!s_repeatHead)
            s_repeatTail = &s_repeatHead;
        MemFree(old);
    }
    for (RepeatEntry* e = s_repeatHead; e; e = e->next) {
        // The file is compared by address, the text by content, and the level not at all. A hit
        // leaves the entry's time alone, so a message repeated nonstop gets through again once 10
        // s have passed.
        if (e->file == file && e->line == line && StrCompareN(e->text, text, 0xFFFFFFFFu) == 0)
            return true;
    }
    uint32_t len = StrLen(text);
    auto* entry = static_cast<RepeatEntry*>(
        MemAlloc(uint32_t(offsetof(RepeatEntry, text) + 2 * (len + 1)), 0, kSource, 177));
    entry->next = nullptr;
    entry->file = file;
    entry->line = line;
    entry->time = now;
    std::memcpy(entry->text, text, 2 * (len + 1));
    *s_repeatTail = entry;
    s_repeatTail = &entry->next;
    return false;
}

void ReportText(int32_t level, const char* file, int32_t line, const char16_t* text) {
    bool suppress;
    {
        // The lock ends with this block, because LogMemorySink takes it during the dispatch.
        OsLockHold hold(&s_lock);
        suppress = LogSuppressRepeat(file, line, text);
    }
    if (!suppress)
        LogDispatch(level, text);
}

void NarrowToWide(char16_t* out, const char* text) {
    OsStrToWide(out, text, kTextUnits);
}

}  // namespace

void LogAddSink(LogSink sink) {
    if (!sink)
        EdAssertFail("sink", kSource, 209);
    OsLockHold hold(&s_lock);
    // Takes the first free slot. A sink added twice is called twice per message, and LogRemoveSink
    // clears one of the two.
    for (LogSink& entry : s_sinks) {
        if (!entry) {
            entry = sink;
            return;
        }
    }
}

void LogRemoveSink(LogSink sink) {
    OsLockHold hold(&s_lock);
    for (LogSink& entry : s_sinks) {
        if (entry == sink) {
            entry = nullptr;
            return;
        }
    }
}

// Sinks run in slot order on the caller's thread. The formatting functions pass a stack buffer, so
// a sink that keeps the text has to copy it, as LogMemorySink does.
void LogDispatch(int32_t level, const char16_t* text) {
    for (LogSink entry : s_sinks) {
        if (entry)
            entry(level, text);
    }
}

void LogMsgV(int32_t level, const char16_t* format, va_list args) {
    CheckCall(format, 278, level, 280);
    char16_t text[kTextUnits];
    StrPrintfV(text, kTextUnits, format, args);
    LogDispatch(level, text);
}

void LogMsg(int32_t level, const char16_t* format, ...) {
    CheckCall(format, 252, level, 253);
    va_list args;
    va_start(args, format);
    LogMsgV(level, format, args);
    va_end(args);
}

void LogMsgVA(int32_t level, const char* format, va_list args) {
    CheckCall(format, 263, level, 265);
    char narrow[kTextUnits];
    StrPrintfVA(narrow, kTextUnits, format, args);
    char16_t text[kTextUnits];
    NarrowToWide(text, narrow);
    LogDispatch(level, text);
}

void LogMsgA(int32_t level, const char* format, ...) {
    CheckCall(format, 241, level, 242);
    va_list args;
    va_start(args, format);
    LogMsgVA(level, format, args);
    va_end(args);
}

void LogReport(int32_t level, const char* file, int32_t line, const char16_t* format, ...) {
    CheckCall(format, 336, level, 337);
    char16_t text[kTextUnits];
    va_list args;
    va_start(args, format);
    StrPrintfV(text, kTextUnits, format, args);
    va_end(args);
    // ReportText runs StrLen and StrCompareN over this buffer, so its last unit is forced to be a
    // terminator.
    text[kTextUnits - 1] = 0;
    ReportText(level, file, line, text);
}

void LogReportA(int32_t level, const char* file, int32_t line, const char* format, ...) {
    CheckCall(format, 314, level, 315);
    char narrow[kTextUnits];
    va_list args;
    va_start(args, format);
    StrPrintfVA(narrow, kTextUnits, format, args);
    va_end(args);
    narrow[kTextUnits - 1] = 0;
    char16_t text[kTextUnits];
    NarrowToWide(text, narrow);
    ReportText(level, file, line, text);
}

// A reader is a marker node in the message list, and its place there is its reading position. Flag
// bit 0 starts it before the oldest stored message; otherwise it sees only messages stored later.
LogReader* LogReaderOpen(uint32_t flags) {
    auto* marker = static_cast<LogNode*>(MemAlloc(sizeof(LogNode), 0, kSource, 364));
    marker->level = kMarkerLevel;
    marker->pending = 0;
    marker->text[0] = 0;
    bool first;
    {
        OsLockHold hold(&s_lock);
        InsertBefore((flags & 1) ? s_list.next : &s_list, marker);
        // Decided under the lock, so that of several openers one alone sees zero. LogAddSink takes
        // the lock itself and runs after the block.
        first = s_readerCount++ == 0;
    }
    if (first)
        LogAddSink(LogMemorySink);
    return reinterpret_cast<LogReader*>(marker);
}

// The returned text stays valid until this reader's next call or its close: the marker sits before
// that message, and Trim never passes a marker.
const char16_t* LogReaderNext(LogReader* reader, int32_t* level) {
    auto* marker = reinterpret_cast<LogNode*>(reader);
    OsLockHold hold(&s_lock);
    LogNode* node = marker->next;
    for (; node != &s_list; node = node->next) {
        if (node->level == kMarkerLevel)
            continue;
        // The first message after the marker was already returned. With marker, A, B and pending
        // 1, A is skipped and the marker moves in front of B; Trim can then free A unless another
        // reader still holds it.
        if (marker->pending) {
            marker->pending = 0;
            continue;
        }
        break;
    }
    Unlink(marker);
    InsertBefore(node, marker);
    Trim();
    if (node == &s_list) {
        marker->pending = 0;
        if (level)
            *level = LOG_LEVEL_NONE;
        return nullptr;
    }
    marker->pending = 1;
    if (level)
        *level = node->level;
    return node->text;
}

void LogReaderClose(LogReader* reader) {
    if (!reader)
        EdAssertFail("reader", kSource, 385);
    auto* marker = reinterpret_cast<LogNode*>(reader);
    bool last;
    {
        OsLockHold hold(&s_lock);
        Unlink(marker);
        MemFree(marker);
        // The closed reader may have been the slowest, holding back messages the others have
        // passed; after the last reader the list ends up empty.
        Trim();
        last = --s_readerCount == 0;
    }
    if (last)
        LogRemoveSink(LogMemorySink);
}

// Null goes back to TimeGetMs. The repeat filter calls the clock with the log lock held, so a
// clock must not log through here.
void LogSetClock(uint32_t (*clock)()) {
    OsLockHold hold(&s_lock);
    s_clock = clock;
}
