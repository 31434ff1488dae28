// Crash safety of the data archive against the real kernel: a child process
// fills and commits an archive and is killed at random moments, runs out of
// file space, or sees its writes cut short; after each, every entry that was
// committed must read back intact.
#include "FileTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

// ---- write faults injected below the platform's disk layer ----------------

namespace {
std::atomic<int> s_shortWrites{0};  // every write moves at most half its bytes
std::atomic<int> s_failAfter{-1};   // writes left before they fail with EIO
std::atomic<int> s_recordFd{-1};    // writes to this descriptor are recorded
std::mutex s_recordLock;
std::vector<std::pair<uint64_t, size_t>> s_recorded;

// Records the writes to one descriptor for its lifetime, from an empty
// record: a repeated or later test never sees an earlier test's writes.
struct WriteRecording {
    explicit WriteRecording(int fd) {
        std::lock_guard<std::mutex> hold(s_recordLock);
        s_recorded.clear();
        s_recordFd = fd;
    }
    ~WriteRecording() { s_recordFd = -1; }
    std::vector<std::pair<uint64_t, size_t>> Writes() {
        std::lock_guard<std::mutex> hold(s_recordLock);
        return s_recorded;
    }
};
}  // namespace

extern "C" ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
    using Real = ssize_t (*)(int, const void*, size_t, off_t);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pwrite"));
    if (s_failAfter.load() == 0) {
        errno = EIO;
        return -1;
    }
    if (s_failAfter.load() > 0) s_failAfter.fetch_sub(1);
    if (s_shortWrites.load() && n > 1) n = (n + 1) / 2;
    if (fd == s_recordFd.load()) {
        std::lock_guard<std::mutex> hold(s_recordLock);
        s_recorded.push_back({uint64_t(off), n});
    }
    return real(fd, buf, n, off);
}

namespace {

uint32_t SizeOf(uint32_t id) { return 200 + (id * 7919u) % 30000; }
bool Compressible(uint32_t id) { return id % 3 == 0; }
std::vector<uint8_t> Content(uint32_t id, uint8_t key) { return Pattern(id * 4 + key, SizeOf(id) / (key + 1), Compressible(id)); }

void Put(ArchiveFile* a, uint32_t id, uint8_t key) {
    auto data = Content(id, key);
    uint32_t handle = 0;
    ExeFileStreamWrite(a, id, key, data.data(), uint32_t(data.size()), 0, &handle);
    ExeFileStreamClose(a, id, key, &handle);
}

bool Check(ArchiveFile* a, uint32_t id, uint8_t key) {
    uint32_t handle = 0;
    if (!ExeFileStreamOpen(a, id, key, FILE_STREAM_READ, &handle)) return false;
    uint32_t size = 0;
    auto* p = static_cast<uint8_t*>(ExeFileStreamRead(a, id, key, &size));
    bool ok = std::vector<uint8_t>(p, p + size) == Content(id, key);
    ExeFileFreeData(p);
    ExeFileStreamClose(a, id, key, &handle);
    return ok;
}

// The journal holds the highest id whose commit completed, as 4-byte records.
uint32_t LastCommitted(const std::string& journal) {
    auto bytes = ReadFileBytes(journal);
    uint32_t last = 0;
    if (bytes.size() >= 4) std::memcpy(&last, &bytes[(bytes.size() / 4 - 1) * 4], 4);
    return last;
}

// The child: writes ids from the last committed one on, a second stream on
// every other id, and records each completed commit. Exits 3 when a commit
// fails, 0 after `limit` ids.
[[noreturn]] void ChildMain(const std::string& archive, const std::string& journal, uint32_t limit) {
    uint32_t err;
    ArchiveFile* a = ExeFileOpenArchive(Wide(archive).c_str(), FILE_OPEN_WRITE, &err, nullptr);
    if (!a) _exit(4);
    int j = open(journal.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    uint32_t id = LastCommitted(journal);
    for (uint32_t n = 0; n < limit; ++n) {
        ++id;
        Put(a, id, 0);
        if (id % 2) Put(a, id, 1);
        if (id % 4 == 0) ExeFileDeleteId(a, id - 2);  // freed space gets reused
        if (id % 3 == 0) {
            if (ExeFileCommitWait(a)) _exit(3);
            if (write(j, &id, 4) != 4 || fdatasync(j) != 0) _exit(5);
        }
    }
    _exit(0);
}

pid_t Spawn(const std::string& archive, const std::string& journal, const char* extra = "") {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back("VY_ARCHIVE_CRASH_CHILD=" + archive + "|" + journal + "|" + extra);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--gtest_filter=ArchiveCrashChild.Run";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    return pid;
}

// Opens the archive in this process and checks every committed entry; the
// entries the child deletes (id - 2 for ids divisible by 4) may be absent.
void Verify(const std::string& archive, uint32_t last, const char* when) {
    uint32_t err;
    std::u16string path = Wide(archive);
    ArchiveFile* a = ExeFileOpenArchive(path.c_str(), FILE_OPEN_READ_ONLY, &err, nullptr);
    // Killed before its first commit, the child may leave no archive at all
    // (or one it had not finished creating): nothing was committed then.
    if (!a && last == 0) return;
    ASSERT_NE(a, nullptr) << when;
    EXPECT_NE(ExeFileArchiveOpenedHow(a), uint32_t(ARCHIVE_CREATED)) << when;
    uint32_t bad = 0;
    for (uint32_t id = 1; id <= last; ++id) {
        // An id the child deletes later may be gone, or still there if that
        // delete was not committed; when there it must be intact.
        bool mayBeDeleted = (id + 2) % 4 == 0;
        if (mayBeDeleted && !ExeFileHasStream(a, id, 0)) continue;
        if (!Check(a, id, 0) || (id % 2 && !Check(a, id, 1))) ++bad;
    }
    EXPECT_EQ(bad, 0u) << when << ": of " << last << " committed ids";
    ExeFileCloseArchive(a);
    ASSERT_TRUE(WaitClosed(path));
}

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

}  // namespace

TEST(ArchiveCrashChild, Run) {
    const char* childArgs = std::getenv("VY_ARCHIVE_CRASH_CHILD");
    if (!childArgs) GTEST_SKIP() << "runs only as the child of the crash tests";
    std::string s = childArgs;
    size_t a = s.find('|'), b = s.find('|', a + 1);
    std::string extra = s.substr(b + 1);
    if (extra.rfind("fsize=", 0) == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{rlim_t(std::atoll(extra.c_str() + 6)), rlim_t(std::atoll(extra.c_str() + 6))};
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ChildMain(s.substr(0, a), s.substr(a + 1, b - a - 1), 1000000);
}

// A handful of kills in the default run; 200 in the long run
// (VY_LONG_TESTS=1); VY_ARCHIVE_CRASH_KILLS sets any other count.
TEST(ArchiveCrash, KilledAtRandomMomentsLosesNothingCommitted) {
    const int kills = EnvInt("VY_ARCHIVE_CRASH_KILLS", std::getenv("VY_LONG_TESTS") ? 200 : 6);
    std::string dir = ScratchDir("crash");
    std::string archive = dir + "/Vy.dat", journal = dir + "/journal";
    std::mt19937 rng{uint32_t(getpid())};
    uint32_t previous = 0;
    for (int round = 0; round < kills; ++round) {
        pid_t pid = Spawn(archive, journal);
        ASSERT_GT(pid, 0);
        // The first child is let run until it committed once, so that there is
        // something to lose however slow the machine is.
        for (int ms = 0; round == 0 && LastCommitted(journal) == 0 && ms < 30000; ++ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 200));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << " status " << status;
        uint32_t last = LastCommitted(journal);
        EXPECT_GE(last, previous);
        previous = last;
        Verify(archive, last, ("after kill " + std::to_string(round)).c_str());
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(previous, 0u) << "no commit completed before any kill";
}

TEST(ArchiveCrash, RunningOutOfFileSpaceKeepsTheCommittedState) {
    std::string dir = ScratchDir("fsize");
    std::string archive = dir + "/Vy.dat", journal = dir + "/journal";
    // The file may not grow past 3 MB: writes beyond fail (some only in part),
    // the commit that needed them fails, and the child stops.
    pid_t pid = Spawn(archive, journal, "fsize=3000000");
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);  // told that the commit failed
    uint32_t last = LastCommitted(journal);
    EXPECT_GT(last, 0u);
    Verify(archive, last, "after the file filled up");
}

TEST(ArchiveCrash, AFullDiskEndsTheProcessAndKeepsTheCommittedState) {
    std::string dir = ScratchDir("tmpfs");
    std::string mnt = dir + "/mnt";
    std::system(("mkdir -p '" + mnt + "'").c_str());
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{mnt};
    std::string archive = mnt + "/Vy.dat", journal = dir + "/journal";
    pid_t pid = Spawn(archive, journal);
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;  // "Disk full!"
    uint32_t last = LastCommitted(journal);
    EXPECT_GT(last, 0u);
    Verify(archive, last, "after the disk filled up");
}

TEST(ArchiveCrash, ShortAndFailedWritesNeverPassForACommit) {
    std::string dir = ScratchDir("short");
    std::u16string path = Wide(dir + "/Vy.dat");
    uint32_t err;
    ArchiveFile* a = ExeFileOpenArchive(path.c_str(), FILE_OPEN_WRITE, &err, nullptr);
    ASSERT_NE(a, nullptr);
    // Short writes are carried on until every byte is written.
    s_shortWrites = 1;
    for (uint32_t id = 1; id <= 20; ++id) Put(a, id, 0);
    EXPECT_EQ(ExeFileCommitWait(a), 0u);
    s_shortWrites = 0;
    // A write that fails fails the commit that depends on it.
    s_failAfter = 3;
    for (uint32_t id = 21; id <= 30; ++id) Put(a, id, 0);
    EXPECT_NE(ExeFileCommitWait(a), 0u);
    s_failAfter = -1;
    Put(a, 31, 0);  // later changes never reach the header either
    EXPECT_NE(ExeFileCommitWait(a), 0u);
    ExeFileCloseArchive(a);
    ASSERT_TRUE(WaitClosed(path));

    a = ExeFileOpenArchive(path.c_str(), FILE_OPEN_READ_ONLY, &err, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ExeFileArchiveOpenedHow(a), uint32_t(ARCHIVE_OPENED));
    for (uint32_t id = 1; id <= 20; ++id) EXPECT_TRUE(Check(a, id, 0)) << id;
    ExeFileCloseArchive(a);
    ASSERT_TRUE(WaitClosed(path));
}

TEST(ArchiveCrash, AGrowingSafeWriteLandsTheNewTailBeforeTheOldBytes) {
    std::string dir = ScratchDir("order");
    std::string path = dir + "/f.bin";
    WriteFileBytes(path, Pattern(1, 100));
    uint32_t err;
    DiskFile* f = ExeFileOpenDisk(Wide(path).c_str(), FILE_OPEN_WRITE, &err);
    ASSERT_NE(f, nullptr);
    // The descriptor the platform opened for the file.
    int fd = -1;
    for (int i = 3; i < 1024 && fd < 0; ++i) {
        char link[512];
        ssize_t n = readlink(("/proc/self/fd/" + std::to_string(i)).c_str(), link, sizeof(link) - 1);
        if (n > 0 && std::string(link, size_t(n)) == path) fd = i;
    }
    ASSERT_GE(fd, 0);
    std::vector<std::pair<uint64_t, size_t>> writes;
    auto data = Pattern(2, 150);
    {
        WriteRecording recording(fd);
        ExeFileDiskWrite(f, data.data(), 150, true);
        ExeFileCloseDisk(f);
        ASSERT_TRUE(WaitClosed(Wide(path)));
        writes = recording.Writes();
    }
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], std::make_pair(uint64_t(100), size_t(50)));
    EXPECT_EQ(writes[1], std::make_pair(uint64_t(0), size_t(100)));
    EXPECT_EQ(ReadFileBytes(path), data);
}
