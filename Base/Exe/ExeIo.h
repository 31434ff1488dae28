// The portable face of the execution layer: start and ordered shutdown of the
// I/O threads, error mapping, statistics, the exit signal, and disk files
// whose requests run as tasks on the worker threads.
#pragma once
#include <cstdint>

// Program error codes (results of ExeIoMapError).
enum : uint32_t {
    EXE_IO_OK          = 0,
    EXE_IO_NOT_FOUND   = 2,
    EXE_IO_BAD_PATH    = 3,  // bad path or network
    EXE_IO_DENIED      = 4,  // access denied or already exists
    EXE_IO_SHARING     = 5,  // sharing violation
};

// Statistics counters (17, index 0..16).
enum : uint32_t {
    EXE_IO_COUNTER_THREADS_RUNNING = 1,
    EXE_IO_COUNTER_THREADS_STARTED = 2,
    EXE_IO_COUNTER_LOOKUPS_ACTIVE  = 14,
    EXE_IO_COUNTER_LOOKUPS_STARTED = 15,
    EXE_IO_COUNTER_COUNT           = 17,
};

enum : uint32_t { EXE_INFINITE = 0xFFFFFFFFu };

void     ExeIoInit();
void     ExeIoStart();
void     ExeIoShutdown();
uint32_t ExeIoMapError();
[[noreturn]] void ExeFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
uint32_t ExeIoGetCounter(uint32_t index);
void     ExeIoCounterAdd(uint32_t index, int32_t delta);

void     ExeRequestExit();
void     ExeWaitForExit();
// A failure the user must hear of: one line "Vy: <message>" on standard
// error, the same text in the log, and a non-zero exit status for the
// process. Safe from any thread; the first failure's status is kept.
void     ExeReportFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));
// 0 until a failure was reported, then the status the process ends with.
int      ExeGetExitStatus();
void     ExeSleep(uint32_t ms);

// Disk files ---------------------------------------------------------------

struct ExeDiskFile;

enum : uint32_t {
    DISK_OPEN_WRITE    = 1,  // write access wanted; the file is created when missing
    DISK_OPEN_EXISTING = 4,  // the file must exist
    DISK_OPEN_READONLY = 8,  // no write access attempted
    // Only a regular file of one name: a symbolic link, a file with other
    // hard links, a folder, a device or a FIFO is refused (the data archive,
    // which is truncated and rebuilt when damaged, must never be another
    // file reached through a link).
    DISK_OPEN_PLAIN_ONLY = 16,
};

enum : uint32_t {
    DISK_IO_NOTIFY = 1,  // call the owner callback when done
    DISK_IO_SYNC   = 2,  // perform at once on the calling thread
    // A queued write that may run while a flush queued before it is still
    // syncing the file. Only for bytes that nothing durable refers to yet
    // (so it does not matter whether they become durable with that flush or
    // only with a later one): it still runs after every other request
    // queued before it, and a later request still waits for it. Its error
    // goes to the next flush queued after it.
    DISK_IO_PASS_FLUSH = 4,
};

enum : uint32_t { DISK_OP_FLUSH = 0, DISK_OP_READ = 1, DISK_OP_MARK = 2, DISK_OP_WRITE = 3 };

// The part of a request that the owner callback sees; valid during the call.
struct DiskDone {
    uintptr_t context;
    uint32_t  serial;
    union {
        struct { uint64_t offset; void* buffer; uint32_t size; } rw;
        struct { uint32_t result; uint32_t unused; uint64_t truncate; } flush;
    };
};

typedef void (*DiskDoneProc)(ExeDiskFile* file, uint32_t operation, DiskDone* done,
                             uintptr_t* userWord);

// A non-null result with a non-zero *outError means "opened read-only".
// path must be absolute and in its full form. outTime: 100-ns units since 1601.
ExeDiskFile* ExeDiskOpen(const char16_t* path, DiskDoneProc owner, uint32_t* outError,
                         uint32_t flags, uintptr_t userWord, uint64_t* outSize,
                         uint64_t* outTime);
uint32_t ExeDiskRead(ExeDiskFile* file, void* buffer, uint32_t offsetLow, uint32_t offsetHigh,
                     uint32_t size, uint32_t flags, uintptr_t context);
uint32_t ExeDiskWrite(ExeDiskFile* file, const void* buffer, uint32_t offsetLow,
                      uint32_t offsetHigh, uint32_t size, uint32_t flags, uintptr_t context);
// Truncation offset all ones = no truncation.
uint32_t ExeDiskFlush(ExeDiskFile* file, uint32_t notify, uint32_t truncateLow,
                      uint32_t truncateHigh, uintptr_t context);
uint32_t ExeDiskMark(ExeDiskFile* file, uint32_t notify, uintptr_t context);
void     ExeDiskRelease(ExeDiskFile* file, uint32_t truncateLow, uint32_t truncateHigh);
void     ExeDiskSetTime(ExeDiskFile* file, uint64_t fileTime);
bool     ExeDiskDelete(const char16_t* path);
// 1 when the request has finished (or is unknown), 0 on time-out.
uint32_t ExeTaskWait(ExeDiskFile* file, uint32_t serial, uint32_t timeoutMs);
