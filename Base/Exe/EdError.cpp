// Assertions, fatal errors and the crash report.
//
// A report is built in memory taken straight from the operating system (the
// heap may be what failed), appended to "Corvane.log" in the user data
// directory, and the process then ends with exit code 1. Crash signals reach
// the same report through the handlers of the platform layer, which run on
// an alternate stack so that a stack overflow can still be reported.
#include "Base/Exe/EdError.h"
#include "Base/Exe/ExeThread.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Platform/Os/PlatCrash.h"

#include <atomic>
#include <cpuid.h>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// Builds a text report of a crash, a failed check or a suspected deadlock and appends it to the
// log. A static object registers the assertion and signal handlers; both paths claim reporting
// through EdBeginReport, then fill one EdReport in order: header, thread block, logged errors,
// stored error text. EdFinishReport masks secrets before the text reaches the log and then the
// dialog or standard error. Secrets, dialog texts, filters and error blocks must be stored
// beforehand through the public setters. EdDumpThreadList shares the building steps but makes no
// claim and lets the process go on.
constexpr uint32_t kReportBytes = 0x80000;
constexpr uint32_t kPathChars = 260;
const char kSource[] = "EdError";

// Lives in a memory mapping of its own. used counts the text bytes without the terminator, and
// zero directly follows text so that a completely full text still ends in 0.
struct EdReport {
    uint32_t used;
    char16_t path[kPathChars];
    char     text[kReportBytes];
    char     zero;
};

// ------------------------------------------------------------ error text
struct EdErrorText {
    char*    data = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    ~EdErrorText() { MemFree(data); data = nullptr; count = capacity = 0; }
    // Adds n bytes and keeps a terminator behind them that count leaves out. Capacity grows in
    // steps of 256: 10 bytes into an empty buffer need 11 and get 256, while 256 bytes need 257
    // and get 512.
    void Append(const char* s, uint32_t n) {
        if (count + n + 1 > capacity) {
            uint32_t grown = (count + n + 1 + 255) & ~255u;
            data = static_cast<char*>(MemRealloc(data, grown, 0, kSource, 0));
            capacity = grown;
        }
        std::memcpy(data + count, s, n);
        count += n;
        data[count] = 0;
    }
};
EdErrorText s_errorText;

// Crash-dialog texts; the English defaults come with the dialog.
const char* s_dialogTexts[10];
std::atomic<EdCrashDialogProc> s_crashDialog{nullptr};

// ------------------------------------------------------------ secrets
constexpr int kMaxSecrets = 8;
// Room for a 259-unit option text in UTF-8, so a secret is masked whole.
constexpr uint32_t kSecretBytes = 4 * 260;
char s_secrets[kMaxSecrets][kSecretBytes];
int  s_secretCount;

// Reporting state: the thread writing a report, and a thread's own filter.
std::atomic<int> s_reportingThread{0};
thread_local EdFilterProc t_filter;
// Set once this thread has claimed reporting in EdReportException, so that EdCrashHandler does not
// report the same fault twice.
thread_local bool t_reported;

// ------------------------------------------------------------ report text
EdReport* EdReportCreate() {
    // Fresh anonymous pages are zero-filled, so the text starts out empty and terminated. A failed
    // mapping gives null, and the callers then go on without a report.
    void* mem = mmap(nullptr, sizeof(EdReport), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED)
        return nullptr;
    auto* report = static_cast<EdReport*>(mem);
    report->used = 0;
    report->zero = 0;
    char16_t dir[kPathChars];
    dir[0] = 0;
    ExeGetUserDataDir(dir, kPathChars);
    uint32_t n = 0;
    while (dir[n] && n < kPathChars - 1) {
        report->path[n] = dir[n];
        ++n;
    }
    if (n && report->path[n - 1] != u'\\' && report->path[n - 1] != u'/' && n < kPathChars - 1)
        report->path[n++] = u'\\';
    for (const char16_t* s = u"Corvane.log"; *s && n < kPathChars - 1; ++s)
        report->path[n++] = *s;
    report->path[n] = 0;
    return report;
}

void EdReportRelease(EdReport* report) {
    if (report)
        munmap(report, sizeof(EdReport));
}

// Appends formatted text and drops what no longer fits. room leaves out the terminator, so room +
// 1 lets a full text put its 0 into the zero field. Advancing used by n relies on StrPrintfVA
// returning the number of characters stored. A CR LF pair must come within one call, because a
// line feed that opens a piece becomes a space.
__attribute__((format(printf, 2, 3)))
void EdReportPrintf(EdReport* report, const char* format, ...) {
    uint32_t room = kReportBytes - report->used;
    if (room == 0)
        return;
    char* start = report->text + report->used;
    va_list args;
    va_start(args, format);
    int n = StrPrintfVA(start, room + 1, format, args);
    va_end(args);
    if (n <= 0)
        return;
    report->used += uint32_t(n);
    // A line feed without its carriage return would break the line layout.
    for (int i = 0; i < n; ++i) {
        if (start[i] == '\n' && (i == 0 || start[i - 1] != '\r'))
            start[i] = ' ';
    }
}

void EdReportTitle(EdReport* report, const char* title) {
    EdReportPrintf(report, "*--> %s <--*\r\n", title);
}

void WideToUtf8(char* out, uint32_t n, const char16_t* s) {
    StrToUtf8(out, n, s ? s : u"");
}

// ------------------------------------------------------------ header
void EdGetIpAddresses(char* buf, uint32_t n) {
    buf[0] = 0;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return;
    uint32_t used = 0;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        uint32_t ip = ntohl(reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
        if ((ip >> 24) == 127)
            continue;
        int w = StrPrintfA(buf + used, n - used, used ? " %u.%u.%u.%u" : "%u.%u.%u.%u",
                           ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
        used += uint32_t(w);
    }
    freeifaddrs(list);
}

void EdReportHeader(EdReport* report) {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    uint32_t programId = ExeGetProgramId();
    EdReportPrintf(report,
                   "App: %s\r\nProgramId: %u\r\nBuild: %u\r\nWhen: %d/%d/%d %02d:%02d:%02d\r\nFlags: %#x\r\n\r\n",
                   "Vy.exe", programId, GetBuildId(), local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                   local.tm_hour, local.tm_min, local.tm_sec, programId != 0 ? 1u : 0u);

    char name[128];
    if (gethostname(name, sizeof name) != 0)
        StrPrintfA(name, sizeof name, "%s", "*unknown*");
    name[sizeof name - 1] = 0;
    char ips[256];
    EdGetIpAddresses(ips, sizeof ips);
    unsigned a = 0, b = 0, c = 0, d = 0;
    char vendor[13] = {};
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        // CPUID leaf 0 spreads the vendor text over EBX, EDX and ECX in that order, hence b, d, c.
        // It has 12 characters, and the zeroed 13th byte ends it.
        std::memcpy(vendor, &b, 4);
        std::memcpy(vendor + 4, &d, 4);
        std::memcpy(vendor + 8, &c, 4);
    }
    unsigned signature = 0;
    if (__get_cpuid(1, &a, &b, &c, &d))
        signature = a;
    utsname uts{};
    int major = 0, minor = 0;
    if (uname(&uts) == 0) {
        const char* p = uts.release;
        while (*p >= '0' && *p <= '9') major = major * 10 + (*p++ - '0');
        if (*p == '.') ++p;
        while (*p >= '0' && *p <= '9') minor = minor * 10 + (*p++ - '0');
    }
    EdReportTitle(report, "System");
    // The low three groups of 4 bits in the signature are stepping, model and family: 0x906EA
    // prints as 6:14:10. The extended fields above them are not shown.
    EdReportPrintf(report,
                   "Name: %s\r\nIpAddr: %s\r\nProcessors: %u [%.*s:%d:%d:%d]\r\nOSVersion: %d.%d (%s bit)\r\n\r\n",
                   name, ips, unsigned(sysconf(_SC_NPROCESSORS_ONLN)), 12, vendor, int((signature >> 8) & 15),
                   int((signature >> 4) & 15), int(signature & 15), major, minor,
                   sizeof(void*) == 8 ? "64" : "32");
}

// ------------------------------------------------------------ thread block
void EdReportPrintable(EdReport* report, const unsigned char* bytes, uint32_t n) {
    // All or nothing: a column that does not fit whole is left out, which also keeps used from
    // passing kReportBytes.
    if (report->used + n > kReportBytes)
        return;
    for (uint32_t i = 0; i < n; ++i)
        report->text[report->used++] = (bytes[i] < 32 || bytes[i] > 126) ? '.' : char(bytes[i]);
    report->text[report->used] = 0;
}

// Dumps 96 bytes around the value rounded down to a multiple of 4: 0x1003 gives six lines,
// starting at 0xFE0 and ending with the one at 0x1030.
void EdReportRegisterMemory(EdReport* report, const char* name, uint64_t value) {
    uint64_t base = value & ~uint64_t(3);
    for (int offset = -32; offset <= 48; offset += 16) {
        uint32_t words[4];
        const void* line = reinterpret_cast<const void*>(base + uint64_t(int64_t(offset)));
        // A register may hold any number, not just an address, so memory is read through
        // PlatReadMemory and lines it cannot read are skipped.
        if (!PlatReadMemory(line, words, sizeof words))
            continue;
        EdReportPrintf(report, "%s%+3d %p  %08x %08x %08x %08x ", name, offset, line, words[0], words[1],
                       words[2], words[3]);
        EdReportPrintf(report, "\r\n");
    }
}

void EdReportHexBytes(EdReport* report, uint64_t start, uint32_t lines) {
    for (uint32_t i = 0; i < lines; ++i) {
        unsigned char b[16];
        const void* line = reinterpret_cast<const void*>(start + 16 * i);
        if (!PlatReadMemory(line, b, sizeof b))
            continue;
        EdReportPrintf(report,
                       "%p  %02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x ", line,
                       b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                       b[14], b[15]);
        EdReportPrintable(report, b, 16);
        EdReportPrintf(report, "\r\n");
    }
}

// Unlike EdReportHexBytes, this stops at the first unreadable line, since memory beyond the end of
// a stack is no longer part of it. A length that is not a multiple of 16 is rounded up to whole
// lines.
void EdReportHexDwords(EdReport* report, uint64_t start, uint32_t bytes) {
    for (uint32_t off = 0; off < bytes; off += 16) {
        uint32_t w[4];
        const void* line = reinterpret_cast<const void*>(start + off);
        if (!PlatReadMemory(line, w, sizeof w))
            break;
        EdReportPrintf(report, "%p  %08x %08x %08x %08x ", line, w[0], w[1], w[2], w[3]);
        EdReportPrintable(report, reinterpret_cast<const unsigned char*>(w), 16);
        EdReportPrintf(report, "\r\n");
    }
}

// The return address on each line is simply the next frame's Pc, or 0 on the last. Fr and Arg are
// constant zeros that only keep the line layout.
void EdReportTrace(EdReport* report, void* const* frames, int count) {
    EdReportTitle(report, "Trace");
    for (int i = 0; i < count && i < 100; ++i) {
        char where[256];
        PlatDescribeAddress(frames[i], where, sizeof where);
        unsigned long long pc = uintptr_t(frames[i]);
        unsigned long long rt = i + 1 < count ? uintptr_t(frames[i + 1]) : 0;
        EdReportPrintf(report, "Pc:%08llx Fr:%08llx Rt:%08llx Arg:%08x %08x %08x %08x %s\r\n", pc, 0ull, rt,
                       0u, 0u, 0u, 0u, where);
    }
    EdReportPrintf(report, "\r\n");
}

// Works from a saved context, so it serves the calling thread and suspended threads alike. With
// registerMemory false the memory around the register values is left out, as happens for a stack
// overflow.
void EdReportThread(EdReport* report, const char16_t* threadName, uint64_t handle, const void* context,
                    bool registerMemory, void* const* frames, int frameCount) {
    PlatRegisters r;
    PlatRegistersFromContext(context, &r);
    char name[64];
    WideToUtf8(name, sizeof name, threadName);
    using u64 = unsigned long long;
    // Register values are 64 bits wide; the labels stay those of the report.
    EdReportPrintf(report,
                   "*--> %sThread %#llx <--*\r\neax=%08llx ebx=%08llx ecx=%08llx edx=%08llx esi=%08llx edi=%08llx\r\n"
                   "eip=%08llx esp=%08llx ebp=%08llx\r\n"
                   "r8=%08llx r9=%08llx r10=%08llx r11=%08llx r12=%08llx r13=%08llx r14=%08llx r15=%08llx\r\n"
                   "cs=%04llx fs=%04llx gs=%04llx efl=%08llx\r\n\r\n",
                   name, u64(handle), u64(r.rax), u64(r.rbx), u64(r.rcx), u64(r.rdx), u64(r.rsi), u64(r.rdi),
                   u64(r.rip), u64(r.rsp), u64(r.rbp), u64(r.r8), u64(r.r9), u64(r.r10), u64(r.r11), u64(r.r12),
                   u64(r.r13), u64(r.r14), u64(r.r15), u64(r.cs), u64(r.fs), u64(r.gs), u64(r.eflags));
    if (registerMemory) {
        const struct { const char* name; uint64_t value; } regs[] = {
            {"eax", r.rax}, {"ebx", r.rbx}, {"ecx", r.rcx}, {"edx", r.rdx}, {"esi", r.rsi}, {"edi", r.rdi},
        };
        for (const auto& reg : regs)
            EdReportRegisterMemory(report, reg.name, reg.value);
    }
    EdReportPrintf(report, "\r\n");
    EdReportTitle(report, "Code");
    EdReportHexBytes(report, r.rip - 32, 6);
    EdReportPrintf(report, "\r\n");
    EdReportTrace(report, frames, frameCount);
    EdReportTitle(report, "Stack");
    // The stack grows downward, so the 1024 bytes from the stack pointer up, 64 lines, hold the
    // most recent frames.
    EdReportHexDwords(report, r.rsp, 1024);
    EdReportPrintf(report, "\r\n");
}

// ------------------------------------------------------------ logs and text
bool SameText(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) { ++a; ++b; }
    return *a == *b;
}

void EdReportErrorLogs(EdReport* report) {
    EdReportTitle(report, "Error Logs");
    // The last four texts written; empty texts are never written.
    static char16_t ring[4][1024];
    // Being static, the ring and the narrow buffer keep 11 KB off what may be the alternate signal
    // stack. Sharing them works because both callers have passed EdBeginReport, which admits one
    // thread.
    for (auto& t : ring) t[0] = 0;
    uint32_t next = 0;
    LogReader* reader = LogReaderOpen(1);
    int32_t level = 0;
    while (const char16_t* text = LogReaderNext(reader, &level)) {
        bool repeat = false;
        for (auto& t : ring)
            repeat = repeat || SameText(t, text);
        if (repeat)
            continue;
        uint32_t n = 0;
        for (; text[n] && n < 1023; ++n) ring[next][n] = text[n];
        ring[next][n] = 0;
        // Moves on to the oldest slot. For texts A B A C D E A, the second A is skipped, E
        // overwrites the first, and the last A is written again.
        next = (next + 1) & 3;
        static char narrow[3 * 1024];
        WideToUtf8(narrow, sizeof narrow, text);
        EdReportPrintf(report, "(%u) %s\r\n", unsigned(level), narrow);
    }
    LogReaderClose(reader);
    EdReportPrintf(report, "\r\n");
}

void EdReportErrorText(EdReport* report) {
    if (!s_errorText.count)
        return;
    uint32_t n = s_errorText.count;
    // The copy is cut to the room left. It is a raw copy, so single line feeds inside the blocks
    // survive, unlike in EdReportPrintf.
    if (n > kReportBytes - report->used)
        n = kReportBytes - report->used;
    std::memcpy(report->text + report->used, s_errorText.data, n);
    report->used += n;
    report->text[report->used] = 0;
}

// ------------------------------------------------------------ secrets
void MaskAll(char* text, uint32_t used, const char* secret) {
    size_t n = std::strlen(secret);
    // memmem finds an empty needle at once and p would never advance, so an empty secret has to
    // leave here.
    if (n == 0)
        return;
    // Stars replace the match byte for byte, so the length in used stays right; the search goes on
    // behind the match.
    for (char* p = text; (p = static_cast<char*>(memmem(p, used - uint32_t(p - text), secret, n))); p += n)
        std::memset(p, '*', n);
}

// Takes '-' or '/' and any letter case. "/Password:abc" gives true and the inline value "abc"; a
// bare "-password" gives true and null, meaning the value is the next argument; "-passwords" gives
// false.
bool IsPasswordOption(const char* arg, const char** inlineValue) {
    *inlineValue = nullptr;
    if (arg[0] != '-' && arg[0] != '/')
        return false;
    static const char kName[] = "password";
    const char* p = arg + 1;
    for (const char* q = kName; *q; ++q, ++p) {
        char ch = *p >= 'A' && *p <= 'Z' ? char(*p + 32) : *p;
        if (ch != *q)
            return false;
    }
    if (*p == ':' || *p == '=') {
        *inlineValue = p + 1;
        return true;
    }
    return *p == 0;
}

// Masks, in text, the password option's value from the process command
// line and every registered secret.
void MaskSecrets(char* text, uint32_t used) {
    static char cmdline[65536];
    int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ssize_t n = read(fd, cmdline, sizeof cmdline - 1);
        close(fd);
        if (n > 0) {
            // The arguments in this file are separated by zero bytes. The extra one ends an
            // argument cut off by the buffer, so strlen stays inside it.
            cmdline[n] = 0;
            for (const char* arg = cmdline; arg < cmdline + n; arg += std::strlen(arg) + 1) {
                const char* value = nullptr;
                if (!IsPasswordOption(arg, &value))
                    continue;
                if (!value) {
                    const char* following = arg + std::strlen(arg) + 1;
                    value = following < cmdline + n ? following : "";
                }
                MaskAll(text, used, value);
            }
        }
    }
    for (int i = 0; i < s_secretCount; ++i)
        MaskAll(text, used, s_secrets[i]);
}

void EdScrubSecrets(EdReport* report) {
    MaskSecrets(report->text, report->used);
}

// ------------------------------------------------------------ finishing
void EdAppendReportToLog(EdReport* report) {
    char path[3 * kPathChars];
    WideToUtf8(path, sizeof path, report->path);
    for (char* p = path; *p; ++p)
        if (*p == '\\') *p = '/';
    // A newly created log is open to its owner alone, and O_APPEND puts each write at the current
    // end of the file. If opening fails, the report goes on to the dialog or standard error
    // without a log entry.
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const char* p = report->text;
    uint32_t left = report->used;
    while (left) {
        // write may take only part of the text, so the loop continues from where it stopped. An
        // error ends it and leaves a partial report in the log.
        ssize_t w = write(fd, p, left);
        if (w <= 0)
            break;
        p += w;
        left -= uint32_t(w);
    }
    close(fd);
}

// Masking comes first because the later steps let the text leave the process. A nonzero answer
// from the dialog means it was shown, and the summary is skipped.
void EdFinishReport(EdReport* report, const char* title, const char* message, const char* file, int line) {
    EdScrubSecrets(report);
    EdAppendReportToLog(report);
    MemHideTopmostPopup();
    if (EdCrashDialogProc dialog = s_crashDialog.load()) {
        char exe[64];
        StrCopyA(exe, ExeGetAppName(), sizeof exe);
        if (!exe[0]) StrCopyA(exe, "Velmora", sizeof exe);
        // The dialog needs a terminated text; a completely full report gives up its last character
        // for that.
        report->text[report->used < kReportBytes ? report->used : kReportBytes - 1] = 0;
        if (dialog(exe, title, file, line, kReportBytes, report->text)) return;
    }
    char summary[1200];
    int n = StrPrintfA(summary, sizeof summary, "%s: %s\n%s(%d)\n", title, message, file, line);
    if (n > 0) {
        MaskSecrets(summary, uint32_t(n));
        ssize_t ignored = write(STDERR_FILENO, summary, size_t(n));
        (void)ignored;
    }
}

// Claims the right to report; false when a report is already being written
// (a second fault on the reporting thread ends the process at once).
bool EdBeginReport() {
    // Comes back only with true. The claim is never released, so it stays with the first reporting
    // thread until the process ends. A failed exchange leaves the owner's id in expected.
    int self = PlatGetThreadId();
    int expected = 0;
    if (s_reportingThread.compare_exchange_strong(expected, self))
        return true;
    if (expected == self)
        _exit(1);
    // Another thread reports and will end the process.
    for (;;) pause();
}

__attribute__((noinline)) void EdAssertReport(const char* message, const char* file, int line, void* context,
                                               void* const* frames, int frameCount) {
    EdReport* report = EdReportCreate();
    if (report) {
        EdReportTitle(report, "Crash");
        EdReportPrintf(report, "%s: %s\r\n%s(%d)\r\n", "Assertion", message, file, line);
        EdReportHeader(report);
        EdReportThread(report, u"", uint64_t(PlatGetThreadId()), context, true, frames, frameCount);
        EdReportErrorLogs(report);
        EdReportErrorText(report);
        EdFinishReport(report, "Assertion", message, file, line);
        EdReportRelease(report);
    }
}

// Turns a signal into an exception record and asks the thread's own filter, or else the top-level
// one, for a verdict. True tells the platform layer to resume the interrupted code.
bool EdCrashHandler(PlatCrashInfo* info) {
    EdExceptionRecord record{};
    record.signal = info->signal;
    PlatRegisters regs;
    PlatRegistersFromContext(info->context, &regs);
    record.address = reinterpret_cast<void*>(regs.rip);
    switch (info->signal) {
    case SIGSEGV:
        record.code = info->stackOverflow ? ED_EXCEPTION_STACK_OVERFLOW : ED_EXCEPTION_ACCESS_VIOLATION;
        record.numberParameters = 2;
        // 1 stands for a write and 0 for a read; with the address in the next slot,
        // EdReportException forms its "Memory at address" line.
        record.information[0] = info->write ? 1 : 0;
        record.information[1] = uintptr_t(info->faultAddress);
        break;
    case SIGBUS: record.code = ED_EXCEPTION_IN_PAGE_ERROR; break;
    case SIGILL: record.code = ED_EXCEPTION_ILLEGAL_INSTRUCTION; break;
    case SIGFPE:
        record.code = info->code == FPE_INTDIV ? ED_EXCEPTION_INT_DIVIDE_BY_ZERO : ED_EXCEPTION_FLT_INVALID;
        break;
    case SIGTRAP:
        record.code = ED_EXCEPTION_BREAKPOINT;
        // The trap leaves the instruction pointer behind the breakpoint byte.
        record.address = reinterpret_cast<void*>(regs.rip - 1);
        break;
    default: record.code = ED_EXCEPTION_ABORT; break;
    }
    EdExceptionPointers pointers{&record, info->context};
    int32_t verdict = t_filter ? t_filter(&pointers) : EdTopLevelFilter(&pointers);
    if (verdict == ED_EXCEPTION_CONTINUE_EXECUTION)
        return true;
    // A thread's own filter may return without reporting, so the report is written here. After a
    // report by this thread, a second call would meet its own claim in EdBeginReport and end the
    // process at once.
    if (!t_reported)
        EdReportException(&pointers);
    return false;
}

struct EdInstall {
    EdInstall() {
        EdInstallAssertReport();
        EdInstallExceptionFilter();
    }
} s_install;

}  // namespace

// ------------------------------------------------------------ public entry points
// The assertion handler: the crash report of a failed check or fatal error.
[[noreturn]] __attribute__((noinline)) static void EdAssertCrash(const char* message, const char* file, int line) {
    if (!file)
        file = kSource;
    if (!message)
        message = "";
    EdBeginReport();
    PlatContext storage;
    void* context = PlatCaptureContext(&storage);
    void* frames[100];
    int frameCount = PlatBacktrace(frames, 100);
    // The trace starts in the assertion entry that called this handler.
    int first = frameCount > 1 ? 1 : 0;
    EdAssertReport(message, file, line, context, frames + first, frameCount - first);
    MemDisableLeakReport();
    _exit(1);
}

void EdInstallAssertReport() {
    EdSetAssertHandler(EdAssertCrash);
}

int32_t EdTopLevelFilter(EdExceptionPointers* pointers) {
    return EdReportException(pointers);
}

int32_t EdExceptionFilter(EdExceptionPointers* pointers) {
    return EdReportException(pointers);
}

// Writes the full report and returns the verdict for the handler. A breakpoint is answered before
// any claim is made, so it leaves no report: for one at 0x1000, execution goes on at 0x1001.
int32_t EdReportException(EdExceptionPointers* pointers) {
    EdExceptionRecord* record = pointers->record;
    if (record->code == ED_EXCEPTION_BREAKPOINT) {
        // Resume behind the one-byte breakpoint instruction.
        PlatSetInstructionPointer(pointers->context, uint64_t(uintptr_t(record->address)) + 1);
        return ED_EXCEPTION_CONTINUE_EXECUTION;
    }
    EdBeginReport();
    t_reported = true;
    EdReport* report = EdReportCreate();
    if (report) {
        EdReportTitle(report, "Crash");
        EdReportPrintf(report, "%s: %08x %s\r\n", "Exception", record->code, "");
        if (record->code == ED_EXCEPTION_ACCESS_VIOLATION || record->code == ED_EXCEPTION_STACK_OVERFLOW) {
            if (record->code == ED_EXCEPTION_ACCESS_VIOLATION)
                EdReportPrintf(report, "Memory at address %08llx could not be %s\r\n",
                               (unsigned long long)record->information[1],
                               record->information[0] ? "written" : "read");
        }
        EdReportHeader(report);
        void* frames[100];
        int frameCount = PlatBacktrace(frames, 100);
        // Start the trace at the faulting instruction, above the handler's frames.
        int first = 0;
        // The handler's own frames come ahead of the fault: if it is found at index 2, two entries
        // are skipped. Without a match the whole trace is printed.
        for (int i = 0; i < frameCount; ++i) {
            if (uintptr_t(frames[i]) == uintptr_t(record->address) ||
                uintptr_t(frames[i]) == uintptr_t(record->address) + 1) {
                first = i;
                break;
            }
        }
        EdReportThread(report, u"", uint64_t(PlatGetThreadId()), pointers->context,
                       record->code != ED_EXCEPTION_STACK_OVERFLOW, frames + first, frameCount - first);
        EdReportErrorLogs(report);
        EdReportErrorText(report);
        char message[32];
        StrPrintfA(message, sizeof message, "%08x", record->code);
        EdFinishReport(report, "Exception", message, kSource, 1084);
        EdReportRelease(report);
    }
    MemDisableLeakReport();
    return ED_EXCEPTION_EXECUTE_HANDLER;
}

// Stores a titled block that every later crash report repeats. The text, which must not be null,
// is copied to the heap now, so reporting only has to read it.
void EdLogBlock(const char* title, const char* text) {
    char line[512];
    int n = StrPrintfA(line, sizeof line, "*--> %s <--*\r\n", title);
    s_errorText.Append(line, uint32_t(n));
    s_errorText.Append(text, uint32_t(std::strlen(text)));
    s_errorText.Append("\r\n", 2);
}

// Keeps the pointer, not a copy, so the text must last as long as the dialog may use it. An index
// of 10 or more is ignored, and null brings back the dialog's default.
void EdSetText(uint32_t index, const char* text) {
    if (index < 10)
        s_dialogTexts[index] = text;
}

const char* EdGetText(uint32_t index) {
    return index < 10 ? s_dialogTexts[index] : nullptr;
}

void EdInstallExceptionFilter() {
    PlatCrashInstall(EdCrashHandler);
}

// An alternate signal stack belongs to a single thread, so each thread has to call this for
// itself.
void EdThreadInstallSignalStack() {
    PlatCrashThreadStack();
}

// Affects the calling thread only. The previous filter is returned so that the caller can put it
// back, and null hands the decision to EdTopLevelFilter.
EdFilterProc EdSetThreadFilter(EdFilterProc filter) {
    EdFilterProc previous = t_filter;
    t_filter = filter;
    return previous;
}

// Copies the text into a fixed slot. Null, empty texts and anything after the eighth secret are
// ignored; the "%s" format keeps percent signs in a secret literal.
void EdAddSecret(const char* text) {
    if (!text || !*text || s_secretCount == kMaxSecrets)
        return;
    StrPrintfA(s_secrets[s_secretCount++], kSecretBytes, "%s", text);
}

void EdDumpThreads(ThreadRegistry* registry) {
    constexpr uint32_t kMax = 64;
    EdThreadEntry entries[kMax];
    uint32_t count = 0;
    for (ThreadRecord* r = registry->head; r && count < kMax; r = r->next)
        entries[count++] = {r->osThreadId, uintptr_t(r->handle), r->name};
    EdDumpThreadList(entries, count);
}

// Logs up to 64 threads and returns to the caller, with no dialog and no exit. If the thread
// states cannot be mapped, the report holds only its header.
void EdDumpThreadList(const EdThreadEntry* threads, uint32_t count) {
    EdReport* report = EdReportCreate();
    if (!report)
        return;
    EdReportTitle(report, "Crash");
    EdReportPrintf(report, "%s\r\n", "Check Deadlock");
    EdReportHeader(report);
    constexpr uint32_t kMaxThreads = 64;
    if (count > kMaxThreads)
        count = kMaxThreads;
    // Mapped before the threads are stopped: a stopped thread may hold the heap's lock, and a heap
    // allocation would then wait for it forever.
    auto* states = static_cast<PlatThreadState*>(
        mmap(nullptr, sizeof(PlatThreadState) * kMaxThreads, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (states != MAP_FAILED) {
        for (uint32_t i = 0; i < count; ++i)
            states[i].osThreadId = threads[i].osThreadId;
        PlatSuspendThreads(states, int(count));
        for (uint32_t i = 0; i < count; ++i) {
            if (states[i].captured) {
                EdReportThread(report, threads[i].name, threads[i].handle, states[i].context.bytes, true,
                               states[i].frames, states[i].frameCount);
            } else {
                char name[64];
                WideToUtf8(name, sizeof name, threads[i].name);
                EdReportPrintf(report, "*--> %sThread %#llx <--*\r\nno answer\r\n\r\n", name,
                               (unsigned long long)threads[i].handle);
            }
        }
        // Until here the threads stand still, so the stacks just read match the saved contexts.
        // They run again before the slower masking and log writing.
        PlatResumeThreads();
        munmap(states, sizeof(PlatThreadState) * kMaxThreads);
    }
    EdScrubSecrets(report);
    EdAppendReportToLog(report);
    EdReportRelease(report);
}

// The pointer is atomic, so it may be changed while another thread reports; null leads back to the
// summary on standard error.
void EdSetCrashDialog(EdCrashDialogProc proc) { s_crashDialog = proc; }
