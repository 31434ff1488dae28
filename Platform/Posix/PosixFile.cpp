// POSIX binding of disk files: pread/pwrite/ftruncate/fdatasync/futimens, and
// flock for the opens that share nothing (exclusive) or only reading (shared).
#include "Platform/Posix/PosixFile.h"

#include "Base/Exe/ExeTask.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Mem.h"
#include "Platform/Posix/PosixText.h"
#include "Platform/Posix/PosixThread.h"

#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint64_t kNoTruncate = ~0ull;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t kEpochDelta = 11644473600ull;

constexpr uint32_t kNoFlush = ~0u;

enum : uint8_t { kWaiting = 0, kTaken = 1, kDone = 2 };

struct DiskRequest {
    uint32_t operation;
    uint8_t  notify;
    uint8_t  passFlush;  // a write that may run while a flush ahead of it syncs
    uint8_t  state;      // kWaiting, kTaken (its I/O runs), kDone; under the file's order lock
    uint32_t turn;       // its place among the file's requests
    DiskDone done;
};

uint64_t ToFileTime(const timespec& ts) {
    return (static_cast<uint64_t>(ts.tv_sec) + kEpochDelta) * 10000000ull +
           static_cast<uint64_t>(ts.tv_nsec) / 100;
}

}  // namespace

struct ExeDiskFile : ExeTask {
    std::mutex   lock;  // held while a request's I/O runs (but a flush's fdatasync); guards the descriptor and writeError
    int          fd;
    DiskDoneProc owner;
    uintptr_t    userWord;
    uint32_t     writeError = 0;  // first failed write since the last flush (program code)
    // The file's requests run one at a time in the order they were queued:
    // each takes a turn when it is queued and waits for it on a worker. The
    // wait holds neither the pool lock nor the I/O lock, so queueing a
    // request (a write from under the archive's locks) never waits for an
    // fdatasync in progress, and the other workers go on with other files.
    //
    // The one exception: a write queued with DISK_IO_PASS_FLUSH may run while
    // a flush queued before it is in its fdatasync, once every other request
    // between them has finished or is a marker (no I/O; it still completes
    // after the flush). The next flush then finds those bytes in the page
    // cache instead of copying them first. Such writes still run one after
    // another, and every later request waits for them. Since there are only
    // two workers, a worker that waits for its turn behind the flush (a
    // marker, usually) runs the I/O of those writes itself; their own tasks
    // then only report.
    struct Slot {
        DiskRequest* req;  // valid until the slot is kDone
        bool         passFlush, marker;
        uint8_t      state;  // the request's, kept here once it may be freed
    };
    std::mutex              order;  // guards the fields below and the requests' states; never held during I/O
    std::condition_variable turnTaken;
    uint32_t                nextTurn = 0;
    uint32_t                turn = 0;            // the first request not finished
    uint32_t                syncing = kNoFlush;  // the flush in its fdatasync (then `turn`)
    std::deque<Slot>        slots;               // the requests from `turn` on
    // Queued requests whose I/O has not run yet, and whether the owner let
    // go: the descriptor (and its share lock) is closed as soon as both say
    // it is no longer needed, not when the pool drops its last reference,
    // so that the file can be opened again right after its owner closed it.
    uint32_t     queued = 0;
    bool         released = false;

    ExeDiskFile(int f, DiskDoneProc o, uintptr_t u) : fd(f), owner(o), userWord(u) {}
    ~ExeDiskFile() override {
        if (fd >= 0) close(fd);
    }
    void Run(uintptr_t argument, ExePoolLock* poolLock, uint32_t serial) override;
    // With lock held.
    void CloseNow() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    // The turn is taken and the task queued under one lock, so that the
    // pool (which starts tasks in queue order) meets a file's requests in
    // the order of their turns: a worker waiting for its turn waits only for
    // requests already started on other workers.
    uint32_t Queue(DiskRequest* req) {
        std::lock_guard<std::mutex> g(order);
        ++queued;
        req->turn = nextTurn++;
        slots.push_back({req, req->passFlush != 0, req->operation == DISK_OP_MARK, kWaiting});
        turnTaken.notify_all();  // a worker waiting behind a flush may run it
        return ExeTaskQueue(this, reinterpret_cast<uintptr_t>(req));
    }

    // The rest runs under `order`.
    Slot& SlotOf(const DiskRequest* req) { return slots[req->turn - turn]; }
    // Whether the request's I/O may run now.
    bool MayStart(const DiskRequest* req) const {
        if (req->turn == turn) return true;
        if (!req->passFlush || syncing != turn) return false;
        for (uint32_t t = turn + 1; t != req->turn; ++t) {
            const Slot& s = slots[t - turn];
            if (s.state != kDone && !s.marker) return false;
        }
        return true;
    }
    // The write behind `waiting` that may pass the flush now and that no
    // worker runs yet, or null.
    DiskRequest* PassingWrite(const DiskRequest* waiting) const {
        if (syncing != turn) return nullptr;
        for (size_t k = waiting->turn - turn + 1; k < slots.size(); ++k) {
            const Slot& s = slots[k];
            if (s.state == kDone || s.marker) continue;
            return s.state == kWaiting && s.passFlush && MayStart(s.req) ? s.req : nullptr;
        }
        return nullptr;
    }
    void SetState(DiskRequest* req, uint8_t state) { req->state = SlotOf(req).state = state; }
    // Runs the I/O of a request that may start: takes it, runs it without
    // `order` and with `lock`, and finishes it. Called and returns with
    // `order` held (through g).
    void RunTaken(DiskRequest* req, std::unique_lock<std::mutex>& g) {
        SetState(req, kTaken);
        g.unlock();
        lock.lock();
        RunIo(req);
        lock.unlock();
        g.lock();
        SetState(req, kDone);
        if (req->turn == syncing) syncing = kNoFlush;
        while (!slots.empty() && slots.front().state == kDone) {
            slots.pop_front();
            ++turn;
        }
        turnTaken.notify_all();
    }
    // Runs the request's I/O; with `lock` held (a flush lets go of it while
    // it syncs, and takes `order` to say so).
    void RunIo(DiskRequest* req);
    void Complete(uintptr_t argument) override { MemFree(reinterpret_cast<DiskRequest*>(argument)); }
};

static void ReadAt(int fd, void* buffer, uint64_t offset, uint32_t size) {
    auto* p = static_cast<uint8_t*>(buffer);
    uint32_t got = 0;
    while (got < size) {
        ssize_t n = pread(fd, p + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<uint32_t>(n);
    }
    if (got < size) std::memset(p + got, 0, size - got);  // end of file or error
}

[[noreturn]] static void DiskFull() {
    std::fprintf(stderr, "Error: Disk full!\n");
    LogMsgA(LOG_LEVEL_ERROR, "Disk full!");
    MemDisableLeakReport();
    _exit(1);
}

// A failed write is kept on the file and reported by the next flush, so that
// whoever flushes to make data durable learns that some did not arrive.
static void WriteAt(ExeDiskFile* file, const void* buffer, uint64_t offset, uint32_t size) {
    auto* p = static_cast<const uint8_t*>(buffer);
    uint32_t put = 0;
    while (put < size) {
        ssize_t n = pwrite(file->fd, p + put, size - put, static_cast<off_t>(offset + put));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            if (PlatSetLastErrorFromErrno() == PLAT_ERROR_DISK_FULL) DiskFull();
            uint32_t error = ExeIoMapError();
            if (!file->writeError) file->writeError = error ? error : EXE_IO_BAD_PATH;
            return;
        }
        put += static_cast<uint32_t>(n);
    }
}

static uint32_t Truncate(int fd, uint64_t at) {
    if (at == kNoTruncate) return 0;
    if (ftruncate(fd, static_cast<off_t>(at)) != 0) return PlatSetLastErrorFromErrno();
    return 0;
}

void ExeDiskFile::RunIo(DiskRequest* req) {
    DiskDone& d = req->done;
    switch (req->operation) {
    case DISK_OP_READ:
        ReadAt(fd, d.rw.buffer, d.rw.offset, d.rw.size);
        break;
    case DISK_OP_WRITE:
        WriteAt(this, d.rw.buffer, d.rw.offset, d.rw.size);
        break;
    case DISK_OP_FLUSH: {
        // The failed writes this flush reports are those queued before it:
        // a write that runs during the fdatasync below reports to the next.
        const uint32_t failedWrite = writeError;
        writeError = 0;
        PlatSetLastError(Truncate(fd, d.flush.truncate));
        if (PlatGetLastError() == 0) {
            {
                std::lock_guard<std::mutex> g(order);
                syncing = req->turn;
                turnTaken.notify_all();
            }
            lock.unlock();  // for the writes that pass
            const int synced = fdatasync(fd);
            const int syncErrno = errno;
            lock.lock();
            if (synced != 0) {
                errno = syncErrno;
                PlatSetLastErrorFromErrno();
            }
        }
        d.flush.result = ExeIoMapError();
        if (!d.flush.result && failedWrite) d.flush.result = failedWrite;
        break;
    }
    default:  // marker: no I/O
        break;
    }
}

void ExeDiskFile::Run(uintptr_t argument, ExePoolLock* poolLock, uint32_t serial) {
    auto* req = reinterpret_cast<DiskRequest*>(argument);
    ExePoolLockLeave(poolLock);
    std::unique_lock<std::mutex> g(order);
    for (;;) {
        if (req->state == kDone) break;  // run by a worker that waited behind a flush
        if (req->state == kWaiting && MayStart(req)) {
            RunTaken(req, g);
            break;
        }
        if (DiskRequest* write = PassingWrite(req)) {
            RunTaken(write, g);
            continue;
        }
        turnTaken.wait(g);
    }
    const bool last = --queued == 0 && released;
    g.unlock();
    if (last) {
        std::lock_guard<std::mutex> io(lock);
        CloseNow();
    }
    if (req->notify) {
        DiskDone& d = req->done;
        d.serial = serial;
        owner(this, req->operation, &d, &userWord);
    }
}

void* PosixAlloc(uint32_t size) { return MemAlloc(size, 0, __FILE__, __LINE__); }
void PosixFree(void* block) { MemFree(block); }

// Steps shared by both opens once a descriptor exists.
static ExeDiskFile* FinishOpen(int fd, DiskDoneProc owner, uint32_t* outError, uintptr_t userWord,
                               uint64_t* outSize, uint64_t* outTime, bool plainOnly = false) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        PlatSetLastErrorFromErrno();
        *outError = ExeIoMapError();
        close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode) || (plainOnly && st.st_nlink != 1)) {
        *outError = plainOnly ? EXE_IO_DENIED : EXE_IO_NOT_FOUND;
        close(fd);
        return nullptr;
    }
    // Opened without blocking (a FIFO would wait for a peer in open); a
    // regular file reads and writes the same either way, but clear it.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (outSize) *outSize = static_cast<uint64_t>(st.st_size);
    if (outTime) *outTime = ToFileTime(st.st_mtim);
    return new ExeDiskFile(fd, owner, userWord);
}

// Opens and takes the share lock: exclusive for a no-sharing open, shared
// for an open that lets others read. -1 with the last error on failure.
static int OpenLocked(const std::string& path, int oflags, int lockOp) {
    int fd = open(path.c_str(), oflags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) {
        PlatSetLastErrorFromErrno();
        return -1;
    }
    if (flock(fd, lockOp | LOCK_NB) != 0) {
        PlatSetLastError(errno == EWOULDBLOCK ? PLAT_ERROR_SHARING_VIOLATION : PlatFileError(errno));
        close(fd);
        return -1;
    }
    return fd;
}

ExeDiskFile* PosixDiskOpen(const char16_t* path, DiskDoneProc owner, uint32_t* outError, uint32_t flags,
                           uintptr_t userWord, uint64_t* outSize, uint64_t* outTime) {
    const bool write = flags & DISK_OPEN_WRITE;
    const bool readOnly = flags & DISK_OPEN_READONLY;
    ASSERT(!(write && readOnly));
    const bool existingOnly = (flags & DISK_OPEN_EXISTING) || !write;
    const bool plainOnly = flags & DISK_OPEN_PLAIN_ONLY;
    const int noLinks = plainOnly ? O_NOFOLLOW : 0;
    const std::string native = PlatPathToNative(path);
    int fd = -1;
    if (readOnly) {
        *outError = EXE_IO_SHARING;
    } else {
        fd = OpenLocked(native, O_RDWR | noLinks | (existingOnly ? 0 : O_CREAT), LOCK_EX);
        *outError = ExeIoMapError();
        if (fd >= 0) *outError = 0;
        else if (write) return nullptr;
    }
    if (fd < 0) {
        fd = OpenLocked(native, O_RDONLY | noLinks, LOCK_SH);
        if (fd < 0) {
            *outError = ExeIoMapError();
            return nullptr;
        }
    }
    return FinishOpen(fd, owner, outError, userWord, outSize, outTime, plainOnly);
}

ExeDiskFile* PosixDiskOpenEx(const char16_t* path, DiskDoneProc owner, uint32_t* outError, uint32_t openFlags,
                             uint32_t mode, uintptr_t userWord, uint64_t* outSize, uint64_t* outTime) {
    int fd = open(PlatPathToNative(path).c_str(), static_cast<int>(openFlags) | O_CLOEXEC, static_cast<mode_t>(mode));
    PlatSetLastError(fd < 0 ? PlatFileError(errno) : 0);
    *outError = ExeIoMapError();
    if (fd < 0) return nullptr;
    return FinishOpen(fd, owner, outError, userWord, outSize, outTime);
}

void PosixDiskRelease(ExeDiskFile* file, uint64_t truncate) {
    {
        std::lock_guard<std::mutex> g(file->lock);
        Truncate(file->fd, truncate);
        uint32_t queued;
        {
            std::lock_guard<std::mutex> o(file->order);
            file->released = true;
            queued = file->queued;
        }
        // The owner is done with the file: an open of the same file right
        // after the release must not find it still held. With nothing queued
        // the descriptor closes now; otherwise its share lock goes now and
        // the descriptor closes after the last queued request.
        if (queued == 0) file->CloseNow();
        else flock(file->fd, LOCK_UN);
    }
    ExeTaskRelease(file);
}

static DiskRequest* NewRequest(uint32_t operation, uint32_t notify, uintptr_t context) {
    auto* req = static_cast<DiskRequest*>(MemAlloc(sizeof(DiskRequest), MEM_FLAG_ZERO, __FILE__, __LINE__));
    req->operation = operation;
    req->notify = notify ? 1 : 0;
    req->done.context = context;
    return req;
}

static uint32_t Transfer(ExeDiskFile* file, uint32_t operation, void* buffer, uint64_t offset, uint32_t size,
                         uint32_t flags, uintptr_t context) {
    if (flags & DISK_IO_SYNC) {
        if (operation == DISK_OP_READ) ReadAt(file->fd, buffer, offset, size);
        else WriteAt(file, buffer, offset, size);
        return 0;
    }
    DiskRequest* req = NewRequest(operation, flags & DISK_IO_NOTIFY, context);
    req->passFlush = operation == DISK_OP_WRITE && (flags & DISK_IO_PASS_FLUSH) ? 1 : 0;
    req->done.rw.offset = offset;
    req->done.rw.buffer = buffer;
    req->done.rw.size = size;
    return file->Queue(req);
}

uint32_t PosixDiskRead(ExeDiskFile* file, void* buffer, uint64_t offset, uint32_t size, uint32_t flags,
                       uintptr_t context) {
    return Transfer(file, DISK_OP_READ, buffer, offset, size, flags, context);
}

uint32_t PosixDiskWrite(ExeDiskFile* file, const void* buffer, uint64_t offset, uint32_t size, uint32_t flags,
                        uintptr_t context) {
    return Transfer(file, DISK_OP_WRITE, const_cast<void*>(buffer), offset, size, flags, context);
}

uint32_t PosixDiskFlush(ExeDiskFile* file, uint32_t notify, uint64_t truncate, uintptr_t context) {
    DiskRequest* req = NewRequest(DISK_OP_FLUSH, notify, context);
    req->done.flush.truncate = truncate;
    return file->Queue(req);
}

uint32_t PosixDiskMark(ExeDiskFile* file, uint32_t notify, uintptr_t context) {
    return file->Queue(NewRequest(DISK_OP_MARK, notify, context));
}

void PosixDiskSetTime(ExeDiskFile* file, uint64_t fileTime) {
    uint64_t sinceUnix = fileTime - kEpochDelta * 10000000ull;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(sinceUnix / 10000000ull);
    times[1].tv_nsec = static_cast<long>(sinceUnix % 10000000ull) * 100;
    if (futimens(file->fd, times) != 0) PlatSetLastErrorFromErrno();
}
