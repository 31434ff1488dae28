#include "Base/Exe/ExeHook.h"
#include "Tests/Support/TestScratch.h"
#include "Base/Exe/ExeIo.h"
#include "Platform/Posix/PosixThread.h"
#include "ExeTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <atomic>
#include <barrier>
#include <chrono>
#include <condition_variable>
#include <future>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TEST(ExeIo, MapsOperatingSystemErrorsToProgramCodes) {
    const struct {
        uint32_t os;
        uint32_t code;
    } table[] = {
        {0, 0},   {2, 2},   {3, 3},   {53, 3},   {67, 3},  {123, 3}, {1231, 3}, {1232, 3},
        {1351, 3}, {5, 4},  {80, 4},  {183, 4},  {32, 5},
    };
    LogCapture log;
    for (auto& row : table) {
        PlatSetLastError(row.os);
        EXPECT_EQ(ExeIoMapError(), row.code) << row.os;
    }
    EXPECT_EQ(log.Count("Unexpected Win32 error"), 0);
    PlatSetLastError(0x4D2);
    EXPECT_EQ(ExeIoMapError(), 3u);
    PlatSetLastError(0x4D2);
    EXPECT_EQ(ExeIoMapError(), 3u);
    EXPECT_EQ(log.Count("Unexpected Win32 error [0x4d2]"), 2);  // once per occurrence
}

TEST(ExeIo, HookTableIsFilledAndItsFixedSlotsAnswer) {
    EXE_DEATH_TEST_RERUNS();
    const ExeHookTable* t = ExeHooks();
    const void* const* slots = reinterpret_cast<const void* const*>(t);
    for (int i = 0; i < 30; ++i) EXPECT_NE(slots[i], nullptr) << i;
    EXPECT_EXIT(t->notImplemented(), testing::ExitedWithCode(1), "Assertion: Not implemented");
    EXPECT_EXIT(t->socketNotifyProc(), testing::ExitedWithCode(1), "Assertion: SocketSetNotifyProc");
}

TEST(ExeIo, CounterIndexAbove16AndFormattedFatalErrorsEndTheProcess) {
    EXE_DEATH_TEST_RERUNS();
    EXPECT_EQ(ExeIoGetCounter(16), 0u);
    EXPECT_EXIT(ExeIoGetCounter(17), testing::ExitedWithCode(1), "Assertion: index < EXE_IO_COUNTER_COUNT");
    EXPECT_EXIT(ExeFatal("WSA version %#x", 0x202u), testing::ExitedWithCode(1), "WSA version 0x202");
}

namespace {

// Every fdatasync of this program passes here; a test that arms the gate
// holds the flushes inside it until it lets them go.
std::mutex              s_syncLock;
std::condition_variable s_syncChanged;
bool                    s_holdSyncs = false;
uint32_t                s_syncsHeld = 0;

}  // namespace

extern "C" int fdatasync(int fd) {
    {
        std::unique_lock<std::mutex> g(s_syncLock);
        if (s_holdSyncs) {
            ++s_syncsHeld;
            s_syncChanged.notify_all();
            s_syncChanged.wait(g, [] { return !s_holdSyncs; });
        }
    }
    return int(syscall(SYS_fdatasync, fd));
}

namespace {

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct Done {
    uint32_t op;
    uintptr_t context;
    uint32_t serial;
    uint32_t flushResult;
};

std::mutex s_doneLock;
std::vector<Done> s_done;

void Owner(ExeDiskFile*, uint32_t op, DiskDone* d, uintptr_t* user) {
    std::lock_guard<std::mutex> g(s_doneLock);
    s_done.push_back({op, d->context, d->serial, op == DISK_OP_FLUSH ? d->flush.result : 0});
    ++*user;
}

size_t DoneCount() {
    std::lock_guard<std::mutex> g(s_doneLock);
    return s_done.size();
}

class ExeDisk : public testing::Test {
protected:
    void SetUp() override {
        std::lock_guard<std::mutex> g(s_doneLock);
        s_done.clear();
    }
    std::u16string Path(const char* name) { return scratch_.WPath(name); }
    // The first four bytes of a file of the scratch folder ("" when it
    // cannot be read).
    std::string FirstFour(const char* name) {
        char buf[4];
        const int fd = open((dir_ + "/" + name).c_str(), O_RDONLY);
        const bool read4 = fd >= 0 && read(fd, buf, 4) == 4;
        if (fd >= 0) close(fd);
        return read4 ? std::string(buf, 4) : std::string();
    }
    TestScratch scratch_{"disk"};
    std::string dir_ = scratch_.Dir();
};

}  // namespace

TEST_F(ExeDisk, WritesReadsAndZeroFillsPastTheEnd) {
    uint32_t error = 99;
    uint64_t size = 1;
    auto path = Path("a.bin");
    ExeDiskFile* f = ExeDiskOpen(path.c_str(), Owner, &error, DISK_OPEN_WRITE, 0, &size, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(size, 0u);
    const char text[] = "0123456789";
    ExeDiskWrite(f, text, 0, 0, 10, 0, 1);
    uint32_t s2 = ExeDiskWrite(f, text, 20, 0, 10, 0, 2);
    // The marker calls back only after both writes were done.
    uint32_t mark = ExeDiskMark(f, 1, 3);
    EXPECT_EQ(ExeTaskWait(f, mark, 5000), 1u);
    ASSERT_TRUE(WaitFor([] { return DoneCount() == 1; }));
    // The second write's data are in the file by now; its record may still be
    // on its way off the running list on the other worker.
    EXPECT_EQ(ExeTaskWait(f, s2, 5000), 1u);
    struct stat st;
    ASSERT_EQ(stat((dir_ + "/a.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 30);

    char buf[40];
    std::memset(buf, 'x', sizeof buf);
    uint32_t r = ExeDiskRead(f, buf, 25, 0, 15, DISK_IO_NOTIFY, 4);
    EXPECT_EQ(ExeTaskWait(f, r, 5000), 1u);
    ASSERT_TRUE(WaitFor([] { return DoneCount() == 2; }));
    EXPECT_EQ(std::memcmp(buf, "56789", 5), 0);
    for (int i = 5; i < 15; ++i) EXPECT_EQ(buf[i], 0) << i;
    EXPECT_EQ(buf[15], 'x');

    // Synchronous form: no serial, no callback.
    char sync[4];
    EXPECT_EQ(ExeDiskRead(f, sync, 1, 0, 4, DISK_IO_SYNC, 0), 0u);
    EXPECT_EQ(std::memcmp(sync, "1234", 4), 0);

    uint32_t fl = ExeDiskFlush(f, 1, 12, 0, 5);
    EXPECT_EQ(ExeTaskWait(f, fl, 5000), 1u);
    ASSERT_TRUE(WaitFor([] { return DoneCount() == 3; }));
    {
        std::lock_guard<std::mutex> g(s_doneLock);
        EXPECT_EQ(s_done[0].op, DISK_OP_MARK);
        EXPECT_EQ(s_done[0].context, 3u);
        EXPECT_EQ(s_done[0].serial, mark);
        EXPECT_EQ(s_done[1].op, DISK_OP_READ);
        EXPECT_EQ(s_done[2].op, DISK_OP_FLUSH);
        EXPECT_EQ(s_done[2].flushResult, 0u);
    }
    ASSERT_EQ(stat((dir_ + "/a.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 12);
    ExeDiskRelease(f, 4, 0);
    ASSERT_EQ(stat((dir_ + "/a.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4);
    EXPECT_TRUE(ExeDiskDelete(path.c_str()));
    EXPECT_FALSE(ExeDiskDelete(path.c_str()));
}

TEST_F(ExeDisk, OpenRulesAndSharing) {
    uint32_t error = 99;
    auto path = Path("b.bin");
    // Missing file: opening for reading fails with "not found".
    EXPECT_EQ(ExeDiskOpen(path.c_str(), Owner, &error, 0, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(error, EXE_IO_NOT_FOUND);
    EXPECT_EQ(ExeDiskOpen(path.c_str(), Owner, &error, DISK_OPEN_WRITE | DISK_OPEN_EXISTING, 0, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(error, EXE_IO_NOT_FOUND);
    EXPECT_EQ(ExeDiskOpen(Path("none/b.bin").c_str(), Owner, &error, DISK_OPEN_WRITE, 0, nullptr, nullptr), nullptr);
    EXPECT_NE(error, 0u);

    ExeDiskFile* w = ExeDiskOpen(path.c_str(), Owner, &error, DISK_OPEN_WRITE, 0, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    // Held for writing: no second open at all.
    EXPECT_EQ(ExeDiskOpen(path.c_str(), Owner, &error, DISK_OPEN_WRITE, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(error, EXE_IO_SHARING);
    EXPECT_EQ(ExeDiskOpen(path.c_str(), Owner, &error, DISK_OPEN_READONLY, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(error, EXE_IO_SHARING);
    ExeDiskRelease(w, 0xFFFFFFFFu, 0xFFFFFFFFu);

    // Held for reading: write access is refused; without bit 0 the file
    // opens read-only and the error word says why.
    ExeDiskFile* r1 = ExeDiskOpen(path.c_str(), Owner, &error, DISK_OPEN_READONLY, 0, nullptr, nullptr);
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(error, EXE_IO_SHARING);  // read-only by request
    EXPECT_EQ(ExeDiskOpen(path.c_str(), Owner, &error, DISK_OPEN_WRITE, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(error, EXE_IO_SHARING);
    ExeDiskFile* r2 = ExeDiskOpen(path.c_str(), Owner, &error, 0, 0, nullptr, nullptr);
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(error, EXE_IO_SHARING);
    ExeDiskRelease(r1, 0xFFFFFFFFu, 0xFFFFFFFFu);
    ExeDiskRelease(r2, 0xFFFFFFFFu, 0xFFFFFFFFu);

    // A directory is not a disk file.
    ExeDiskFile* d = ExeDiskOpen(Wide(dir_).c_str(), Owner, &error, DISK_OPEN_READONLY, 0, nullptr, nullptr);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(error, EXE_IO_NOT_FOUND);
}

TEST_F(ExeDisk, SizeAndLastWriteTime) {
    uint32_t error;
    auto path = Path("c.bin");
    ExeDiskFile* f = ExeDiskOpen(path.c_str(), Owner, &error, DISK_OPEN_WRITE, 0, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    ExeDiskWrite(f, "abc", 0, 0, 3, DISK_IO_SYNC, 0);
    // 2001-09-09 01:46:40 UTC (Unix time 1e9) as a file time.
    const uint64_t fileTime = (1000000000ull + 11644473600ull) * 10000000ull;
    ExeDiskSetTime(f, fileTime);
    ExeDiskRelease(f, 0xFFFFFFFFu, 0xFFFFFFFFu);
    uint64_t size = 0, time = 0;
    f = ExeDiskOpen(path.c_str(), Owner, &error, DISK_OPEN_READONLY, 0, &size, &time);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(time, fileTime);
    ExeDiskRelease(f, 0xFFFFFFFFu, 0xFFFFFFFFu);
}

// Writes report no error of their own; a write that did not reach the file
// is reported by the next flush, so that whoever flushes to make data durable
// learns of it, and only by that flush.
TEST_F(ExeDisk, AFailedWriteIsReportedByTheNextFlushOnly) {
    uint32_t error;
    auto path = Path("e.bin");
    ExeDiskFile* f = ExeDiskOpen(path.c_str(), Owner, &error, DISK_OPEN_WRITE, 0, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    ExeDiskWrite(f, "abcd", 0, 0, 4, DISK_IO_SYNC, 0);
    ExeDiskRelease(f, 0xFFFFFFFFu, 0xFFFFFFFFu);

    // Opened read-only: every write on it is refused by the kernel.
    f = ExeDiskOpen(path.c_str(), Owner, &error, DISK_OPEN_READONLY, 0, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    LogCapture log;
    auto flushResult = [&](uintptr_t context) {
        size_t before = DoneCount();
        uint32_t s = ExeDiskFlush(f, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, context);
        EXPECT_EQ(ExeTaskWait(f, s, 5000), 1u);
        EXPECT_TRUE(WaitFor([before] { return DoneCount() == before + 1; }));
        std::lock_guard<std::mutex> g(s_doneLock);
        EXPECT_EQ(s_done.back().op, DISK_OP_FLUSH);
        EXPECT_EQ(s_done.back().context, context);
        return s_done.back().flushResult;
    };
    EXPECT_EQ(flushResult(1), 0u);  // nothing failed yet
    uint32_t w = ExeDiskWrite(f, "wxyz", 0, 0, 4, 0, 2);
    EXPECT_EQ(ExeTaskWait(f, w, 5000), 1u);
    EXPECT_EQ(flushResult(3), EXE_IO_BAD_PATH);  // the write's error, as the mapping gives it
    EXPECT_EQ(flushResult(4), 0u);               // reported once
    ExeDiskWrite(f, "wxyz", 0, 0, 4, DISK_IO_SYNC, 0);  // the synchronous form counts too
    EXPECT_NE(flushResult(5), 0u);
    EXPECT_EQ(flushResult(6), 0u);
    EXPECT_GE(log.Count("Unexpected Win32 error"), 2);
    ExeDiskRelease(f, 0xFFFFFFFFu, 0xFFFFFFFFu);

    EXPECT_EQ(FirstFour("e.bin"), "abcd");  // what the writable open put there
}

// A request is queued at once even while the file's flush is inside
// fdatasync (the archive queues its writes under its locks, and a socket
// thread may wait for those), and the file's requests still run one at a
// time in the order they were queued.
TEST_F(ExeDisk, RequestsQueuedDuringAFlushAreQueuedAtOnceAndRunAfterItInOrder) {
    uint32_t error;
    auto path = Path("q.bin");
    ExeDiskFile* f = ExeDiskOpen(path.c_str(), Owner, &error, DISK_OPEN_WRITE, 0, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    const size_t before = DoneCount();
    auto release = [] {
        {
            std::lock_guard<std::mutex> g(s_syncLock);
            s_holdSyncs = false;
        }
        s_syncChanged.notify_all();
    };
    {
        std::lock_guard<std::mutex> g(s_syncLock);
        s_holdSyncs = true;
        s_syncsHeld = 0;
    }
    const uint32_t flush = ExeDiskFlush(f, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 1);
    {
        std::unique_lock<std::mutex> g(s_syncLock);
        const bool held = s_syncChanged.wait_for(g, std::chrono::seconds(10), [] { return s_syncsHeld == 1; });
        g.unlock();
        if (!held) release();
        ASSERT_TRUE(held) << "the flush never reached fdatasync";
    }
    // Queued from another thread, so that a queue that waited for the flush
    // shows as a failure here rather than as a hang.
    auto queued = std::async(std::launch::async, [f] {
        uint32_t a = ExeDiskWrite(f, "abcd", 0, 0, 4, DISK_IO_NOTIFY, 2);
        uint32_t b = ExeDiskFlush(f, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 3);
        uint32_t c = ExeDiskWrite(f, "wx", 0, 0, 2, DISK_IO_NOTIFY, 4);
        return std::vector<uint32_t>{a, b, c};
    });
    const bool atOnce = queued.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(atOnce) << "queueing waited for the flush in progress";
    {
        std::lock_guard<std::mutex> g(s_syncLock);
        EXPECT_EQ(s_syncsHeld, 1u);  // the second flush has not overtaken the first
    }
    EXPECT_EQ(DoneCount(), before);  // nothing behind the held flush ran
    release();
    const std::vector<uint32_t> serials = queued.get();
    EXPECT_EQ(ExeTaskWait(f, flush, 5000), 1u);
    for (uint32_t serial : serials) EXPECT_EQ(ExeTaskWait(f, serial, 5000), 1u);
    ASSERT_TRUE(WaitFor([before] { return DoneCount() == before + 4; }));
    {
        // Each notice is sent by its request's worker after its I/O, so two
        // requests in a row may report in either order: the order they ran
        // in shows in the file (below) and in the held flush above.
        std::lock_guard<std::mutex> g(s_doneLock);
        std::vector<Done> done(s_done.begin() + long(before), s_done.end());
        std::sort(done.begin(), done.end(), [](const Done& a, const Done& b) { return a.context < b.context; });
        const uint32_t ops[] = {DISK_OP_FLUSH, DISK_OP_WRITE, DISK_OP_FLUSH, DISK_OP_WRITE};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(done[i].op, ops[i]) << i;
            EXPECT_EQ(done[i].context, i + 1) << i;
        }
    }
    ExeDiskRelease(f, 0xFFFFFFFFu, 0xFFFFFFFFu);
    EXPECT_EQ(FirstFour("q.bin"), "wxcd");  // the later write landed last
}

namespace {

// Holds every fdatasync from now on, queues a flush and waits until it is
// held in its fdatasync (letting go again if it never gets there).
bool FlushHeld(ExeDiskFile* f, uintptr_t context) {
    {
        std::lock_guard<std::mutex> g(s_syncLock);
        s_holdSyncs = true;
        s_syncsHeld = 0;
    }
    ExeDiskFlush(f, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, context);
    std::unique_lock<std::mutex> g(s_syncLock);
    const bool held = s_syncChanged.wait_for(g, std::chrono::seconds(10), [] { return s_syncsHeld >= 1; });
    if (!held) {
        s_holdSyncs = false;
        s_syncChanged.notify_all();
    }
    return held;
}

void ReleaseSyncs() {
    std::lock_guard<std::mutex> g(s_syncLock);
    s_holdSyncs = false;
    s_syncChanged.notify_all();
}

uint32_t SyncsHeld() {
    std::lock_guard<std::mutex> g(s_syncLock);
    return s_syncsHeld;
}

bool Reported(uintptr_t context) {
    std::lock_guard<std::mutex> g(s_doneLock);
    return std::any_of(s_done.begin(), s_done.end(), [context](const Done& d) { return d.context == context; });
}

}  // namespace

// Writes queued with DISK_IO_PASS_FLUSH behind a flush run while its
// fdatasync is held, past a marker (which still waits for the flush), but
// not past a plain write; a later flush waits for all of them.
TEST_F(ExeDisk, WritesThatMayPassAFlushRunWhileItSyncs) {
    uint32_t error;
    auto path = Path("pass.bin");
    ExeDiskFile* f = ExeDiskOpen(path.c_str(), Owner, &error, DISK_OPEN_WRITE, 0, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(FlushHeld(f, 1)) << "the flush never reached fdatasync";
    ExeDiskMark(f, 1, 2);
    ExeDiskWrite(f, "ab", 0, 0, 2, DISK_IO_NOTIFY | DISK_IO_PASS_FLUSH, 3);
    ExeDiskWrite(f, "cd", 2, 0, 2, DISK_IO_NOTIFY | DISK_IO_PASS_FLUSH, 4);
    ExeDiskWrite(f, "zz", 0, 0, 2, DISK_IO_NOTIFY, 5);
    ExeDiskWrite(f, "ef", 4, 0, 2, DISK_IO_NOTIFY | DISK_IO_PASS_FLUSH, 6);
    ExeDiskFlush(f, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 7);
    // Both workers are taken (the flush, and the marker waiting for it):
    // the marker's worker runs the writes, and their reports follow later.
    const bool passed = WaitFor([this] { return FirstFour("pass.bin") == "abcd"; });
    struct stat st;
    const bool sized = stat((dir_ + "/pass.bin").c_str(), &st) == 0;
    const uint32_t syncsDuring = SyncsHeld();
    const bool early = Reported(1) || Reported(2) || Reported(5) || Reported(6) || Reported(7);
    ReleaseSyncs();
    EXPECT_TRUE(passed) << "the writes behind the marker waited for the flush";
    ASSERT_TRUE(sized);
    EXPECT_EQ(st.st_size, 4) << "a write behind a plain write passed the flush";
    EXPECT_EQ(syncsDuring, 1u) << "the second flush overtook the first";
    EXPECT_FALSE(early) << "a request that may not pass the flush ran during it";
    ASSERT_TRUE(WaitFor([] { return DoneCount() == 7; }));
    ExeDiskRelease(f, 0xFFFFFFFFu, 0xFFFFFFFFu);
    std::string all(6, '\0');
    const int fd = open((dir_ + "/pass.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(read(fd, all.data(), 6), 6);
    close(fd);
    EXPECT_EQ(all, "zzcdef");
}

// A write that fails while a flush ahead of it syncs belongs to the next
// flush: the flush it passed reports success, the next one the error.
TEST_F(ExeDisk, AWriteThatPassedAFlushReportsToTheNextFlush) {
    uint32_t error;
    auto path = Path("passfail.bin");
    ExeDiskFile* f = ExeDiskOpen(path.c_str(), Owner, &error, DISK_OPEN_WRITE, 0, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    ExeDiskRelease(f, 0xFFFFFFFFu, 0xFFFFFFFFu);
    f = ExeDiskOpen(path.c_str(), Owner, &error, DISK_OPEN_READONLY, 0, nullptr, nullptr);  // writes fail
    ASSERT_NE(f, nullptr);
    LogCapture log;
    ASSERT_TRUE(FlushHeld(f, 1)) << "the flush never reached fdatasync";
    ExeDiskWrite(f, "ab", 0, 0, 2, DISK_IO_NOTIFY | DISK_IO_PASS_FLUSH, 2);
    const bool failedDuring = WaitFor([] { return Reported(2); });
    ReleaseSyncs();
    EXPECT_TRUE(failedDuring);
    ExeDiskFlush(f, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 3);
    ASSERT_TRUE(WaitFor([] { return DoneCount() == 3; }));
    {
        std::lock_guard<std::mutex> g(s_doneLock);
        for (const Done& d : s_done) {
            if (d.context == 1) {
                EXPECT_EQ(d.flushResult, 0u);
            } else if (d.context == 3) {
                EXPECT_EQ(d.flushResult, EXE_IO_BAD_PATH);
            }
        }
    }
    ExeDiskRelease(f, 0xFFFFFFFFu, 0xFFFFFFFFu);
}

TEST_F(ExeDisk, PathsNotInFullFormAreFatal) {
    EXE_DEATH_TEST_RERUNS();
    uint32_t error;
    const char16_t* bad[] = {u"relative.bin", u"/tmp/../tmp/x.bin", u"/tmp/./x.bin"};
    for (const char16_t* p : bad)
        EXPECT_EXIT(ExeDiskOpen(p, Owner, &error, DISK_OPEN_WRITE, 0, nullptr, nullptr), testing::ExitedWithCode(1), "Assertion: OsPathFull\\(full, path, 260\\) && SameIgnoringCase\\(full, path\\)");
    auto path = Path("d.bin");
    EXPECT_EXIT(ExeDiskOpen(path.c_str(), Owner, &error, DISK_OPEN_WRITE | DISK_OPEN_READONLY, 0, nullptr, nullptr),
                testing::ExitedWithCode(1), "Assertion: !\\(write && readOnly\\)");
}

TEST_F(ExeDisk, AFileHeldByAnotherProcessOpensReadOnlyOrNotAtAll) {
    auto path = Path("held.bin");
    std::string native = dir_ + "/held.bin";
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another process reading the file, sharing reads only.
        int fd = open(native.c_str(), O_RDWR | O_CREAT, 0644);
        flock(fd, LOCK_SH);
        char c = 1;
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    uint32_t error = 99;
    EXPECT_EQ(ExeDiskOpen(path.c_str(), Owner, &error, DISK_OPEN_WRITE, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(error, EXE_IO_SHARING);
    ExeDiskFile* f = ExeDiskOpen(path.c_str(), Owner, &error, 0, 0, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(error, EXE_IO_SHARING);  // opened, but read-only
    ExeDiskRelease(f, 0xFFFFFFFFu, 0xFFFFFFFFu);
    (void)!write(release[1], &c, 1);
    int status = 0;
    waitpid(child, &status, 0);
    // Released by the other process: full access again.
    f = ExeDiskOpen(path.c_str(), Owner, &error, DISK_OPEN_WRITE, 0, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(error, 0u);
    ExeDiskRelease(f, 0xFFFFFFFFu, 0xFFFFFFFFu);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// Two opens of one file racing: whatever the interleaving, one of them gets
// the file (at most one is refused), for every mix of write and read opens.
TEST_F(ExeDisk, OfTwoOpensRacingForOneFileAtMostOneIsRefused) {
    auto path = Path("race.bin");
    uint32_t error = 0;
    ExeDiskFile* made = ExeDiskOpen(path.c_str(), Owner, &error, DISK_OPEN_WRITE, 0, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    ExeDiskRelease(made, 0xFFFFFFFFu, 0xFFFFFFFFu);
    const struct {
        uint32_t a, b;
    } mixes[] = {{DISK_OPEN_WRITE, DISK_OPEN_WRITE}, {0, 0}, {0, DISK_OPEN_WRITE}, {DISK_OPEN_WRITE | DISK_OPEN_EXISTING, 0}};
    constexpr int kRounds = 1500;
    for (const auto& mix : mixes) {
        SCOPED_TRACE(testing::Message() << "flags " << mix.a << " and " << mix.b);
        std::barrier<> together(2);
        ExeDiskFile* got[2][kRounds] = {};
        auto opener = [&](int side, uint32_t flags) {
            for (int round = 0; round < kRounds; ++round) {
                uint32_t e = 0;
                together.arrive_and_wait();  // both open at once
                got[side][round] = ExeDiskOpen(path.c_str(), Owner, &e, flags, 0, nullptr, nullptr);
                together.arrive_and_wait();  // both have an answer
                if (got[side][round]) ExeDiskRelease(got[side][round], 0xFFFFFFFFu, 0xFFFFFFFFu);
            }
        };
        std::thread other(opener, 1, mix.b);
        opener(0, mix.a);
        other.join();
        int bothRefused = 0;
        for (int round = 0; round < kRounds; ++round) bothRefused += !got[0][round] && !got[1][round];
        EXPECT_EQ(bothRefused, 0) << "of " << kRounds << " rounds";
    }
}
