// Temporary stand-ins; see PlaceholderRtlsys.h.
#include "Base/Exe/PlaceholderRtlsys.h"

#include <cstdarg>
#include <cstdio>
#include <time.h>

void PhLog(int level, const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    std::fprintf(stderr, "[%d] %s\n", level, buf);
}

uint32_t PhTimeGetMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

void PhClockInit(PhClock* clock) { clock->start = PhTimeGetMs(); }
uint32_t PhClockRead(PhClock*) { return PhTimeGetMs(); }

static thread_local void* s_context;
void PhSetContext(void* block) { s_context = block; }
void* PhGetContext() { return s_context; }

int PhPathFull(char16_t* out, const char16_t* in, uint32_t n) {
    // Absolute paths without "." or ".." components and without repeated
    // separators are their own full form.
    if (!in || in[0] != u'/') {
        if (n) out[0] = 0;
        return 0;
    }
    uint32_t o = 0;
    for (uint32_t i = 0; in[i]; ++i) {
        if (o + 1 >= n) {
            out[0] = 0;
            return 0;
        }
        bool sep = in[i] == u'/';
        if (sep && o > 0 && out[o - 1] == u'/') continue;
        if (in[i] == u'.' && out[o - 1] == u'/' &&
            (in[i + 1] == 0 || in[i + 1] == u'/' ||
             (in[i + 1] == u'.' && (in[i + 2] == 0 || in[i + 2] == u'/')))) {
            out[0] = 0;  // not resolved here: the caller sees a mismatch
            return 0;
        }
        out[o++] = in[i];
    }
    out[o] = 0;
    return 1;
}

void PhDumpThreads(ThreadRegistry*) { std::fprintf(stderr, "Check Deadlock\n"); }
