// Playback reader: reads a whole record file and hands its records to the
// playback context. A record file is outside input: a missing, unreadable or
// foreign file is reported (standard error, log, a failing exit status) and
// replays nothing, so the playback context ends on its first runs.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Base/Exe/ExeIo.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Shell/EvtRec.h"

namespace {

enum : uint32_t { kMaxFileBytes = 0x7FFFFFFFu };

void ReaderFail(EvtFileReader* r, const char* format, uint32_t found = 0, uint32_t expected = 0) {
    char narrow[EVT_PATH_UNITS * 3];
    StrToUtf8(narrow, sizeof narrow, r->path);
    char message[sizeof narrow + 128];  // the whole path and the longest of the formats below
    snprintf(message, sizeof message, format, narrow, found, expected);
    ExeReportFailure("%s", message);
    r->cursor = r->end;  // nothing to replay
}

bool ReadWhole(EvtFileReader* r, uint32_t* size) {
    struct stat st;
    if (fstat(r->file, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes)
        return false;
    uint32_t total = (uint32_t)st.st_size;
    r->data = static_cast<uint8_t*>(MemAlloc(total ? total : 1, 0, __FILE__, __LINE__));
    uint32_t got = 0;
    while (got < total) {
        ssize_t n = read(r->file, r->data + got, total - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += (uint32_t)n;
    }
    *size = got;
    return true;
}

void ReaderStart(EvtFileReader* r, EvtContext* context) {
    ASSERT(!r->started);
    r->started = 1;
    r->context = context;
    char narrow[EVT_PATH_UNITS * 3];
    StrToUtf8(narrow, sizeof narrow, r->path);
    // Not blocking: a FIFO under the name would wait for a writer forever;
    // it is refused below like every other file that is not a regular one.
    r->file = open(narrow, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (r->file < 0) {
        ReaderFail(r, "Failed to open playback file '%s'");
        return;
    }
    uint32_t size = 0;
    if (!ReadWhole(r, &size)) {
        ReaderFail(r, "Failed to open playback file '%s' (not a regular file, or unreadable)");
        return;
    }
    r->cursor = r->data;
    r->end = r->data + size;
    uint32_t build = 0;
    if (!EvtRecCheckHeader(&r->cursor, r->end, &build)) {
        ReaderFail(r, "Invalid playback file '%s'");
        return;
    }
    if (build != GetBuildId())
        ReaderFail(r, "Incorrect build id for playback file '%s': found %u, expected %u", build,
                   GetBuildId());
}

uint32_t ReaderFeed(EvtFileReader* r, uint32_t) {
    ASSERT(r->started);
    if (r->cursor >= r->end) return 0;
    uint32_t size = (uint32_t)(r->end - r->cursor);
    // Takes every complete record; the size comes back as the bytes taken.
    // A record that cannot be parsed ends the replay before it: the next
    // feed takes nothing and the context drops the reader.
    EvtPostReplayData(r->context, r->cursor, &size);
    ASSERT(size <= (uint32_t)(r->end - r->cursor));
    r->cursor += size;
    return size ? 1 : 0;
}

void ReaderDestroy(EvtFileReader* r) {
    if (r->data) MemFree(r->data);
    if (r->file >= 0) close(r->file);
    MemFree(r);
}

const EvtFileReaderOps kOps = {ReaderDestroy, ReaderStart, ReaderFeed};

}  // namespace

EvtFileReader* EvtFileReaderCreate(const char16_t* path) {
    auto* r = static_cast<EvtFileReader*>(MemAlloc(sizeof(EvtFileReader), MEM_FLAG_ZERO, __FILE__, __LINE__));
    r->ops = &kOps;
    r->file = -1;
    StrCopy(r->path, path, EVT_PATH_UNITS);
    return r;
}
