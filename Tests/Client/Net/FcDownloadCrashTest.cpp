// Downloads into the archive killed at any moment: a child receives new
// versions of twenty files (each a delta against the version before, some
// with a bad checksum), parks, reads back, decodes, checks and writes each,
// and journals every file whose commit completed. The parent kills it at a
// different point each round and checks, after reopening the archive, that
// every committed file is intact and no bad download was ever kept.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Base/Exe/ExeFile.h"
#include "Base/compress/CmpIo.h"
#include "Base/rtl/Mem.h"
#include "Client/Net/FcArchive.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Support/ArchiveText.h"

extern char** environ;

namespace {

constexpr uint32_t kBases = 20;

uint32_t Base(uint32_t k) { return 0x2000 + (k % kBases) * 0x100; }
uint32_t Version(uint32_t k) { return k / kBases; }
uint32_t FileId(uint32_t k) { return Base(k) + 1 + Version(k); }
bool Bad(uint32_t k) { return k % 7 == 3; }

std::string Content(uint32_t base, uint32_t version) {
    std::string s;
    for (uint32_t i = 0; i < 300; ++i)
        s += "file " + std::to_string(base) + " line " + std::to_string(i) +
             (i % 50 == version % 50 ? " changed in version " + std::to_string(version) : "") + "\n";
    return s;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Read(ArchiveFile* a, uint32_t id) { return ArchiveFileText(a, id, ""); }

uint32_t Journaled(const std::string& journal) {
    int fd = open(journal.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    off_t size = lseek(fd, 0, SEEK_END);
    uint32_t n = 0;
    if (size >= 4 && pread(fd, &n, 4, (size / 4 - 1) * 4) != 4) n = 0;
    close(fd);
    return n;  // the number of files handled so far
}

[[noreturn]] void ChildMain(const std::string& archive, const std::string& journal) {
    uint32_t err = 0;
    ArchiveFile* a = ExeFileOpenArchive(Wide(archive).c_str(), FILE_OPEN_WRITE, &err, nullptr);
    if (!a) _exit(4);
    FcArchiveStartup(a);
    int j = open(journal.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    for (uint32_t k = Journaled(journal);; ++k) {
        uint32_t base = Base(k), id = FileId(k), ref = 0, busy = 0;
        if (FcArchiveQuery(nullptr, 2, id, base, &ref, &busy) == 0) {
            FcPendingFile* f = FcArchiveFindPending(id);
            std::string text = Content(base, Version(k));
            std::string old = ref ? Read(a, ref | FC_OLD_COPY) : "";
            std::vector<uint8_t> packed(text.size());
            uint32_t packedSize = 0;
            CmpCompress(packed.data(), &packedSize, text.data(), (uint32_t)text.size(), old.empty() ? nullptr : old.data(),
                        (uint32_t)old.size(), 0);
            f->data = MemAlloc(packedSize, 0, __FILE__, __LINE__);
            std::memcpy(f->data, packed.data(), packedSize);
            f->packedSize = packedSize;
            f->size = (uint32_t)text.size();
            f->checksum = FcChecksum(text.data(), f->size, id) ^ (Bad(k) ? 1u : 0u);
            FcArchivePark(f);
            if (!FcArchiveReadParked(f)) _exit(6);
            if (FcArchiveDecodeCheck(f) != !Bad(k)) _exit(7);
            if (!Bad(k)) FcArchiveWriteFile(f, nullptr, 0);
            else ExeFileDeleteId(a, id);  // the parked copy goes; the file would be fetched again
            FcArchiveDropPending(f);
        }
        if (ExeFileCommitWait(a)) _exit(3);
        uint32_t done = k + 1;
        if (write(j, &done, 4) != 4 || fdatasync(j) != 0) _exit(5);
    }
}

pid_t Spawn(const std::string& archive, const std::string& journal) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back("VY_FC_CRASH_CHILD=" + archive + "|" + journal);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--gtest_filter=FcDownloadCrashChild.Run";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    return pid;
}

void Verify(const std::string& archive, uint32_t done, int round) {
    uint32_t err = 0;
    std::u16string path = Wide(archive);
    ArchiveFile* a = ExeFileOpenArchive(path.c_str(), FILE_OPEN_READ_ONLY, &err, nullptr);
    if (!a && done == 0) return;
    ASSERT_NE(a, nullptr) << "round " << round;
    uint32_t bad = 0;
    for (uint32_t b = 0; b < kBases; ++b) {
        // The newest good version committed for this base.
        int last = -1;
        for (uint32_t k = b; k < done; k += kBases)
            if (!Bad(k)) last = (int)k;
        if (last < 0) continue;
        uint32_t base = Base(b);
        // The base id names it (or a later version, written after the last
        // journal record); while a newer version was on its way in, the base
        // id may have been retired to its old copy.
        std::string got = Read(a, base);
        if (got.empty()) got = Read(a, base | FC_OLD_COPY);
        bool ok = false;
        for (uint32_t k = (uint32_t)last; k < done + 2 * kBases && !ok; k += kBases)
            ok = !Bad(k) && got == Content(base, Version(k));
        if (!ok) ++bad;
    }
    for (uint32_t k = 0; k < done; ++k)
        if (Bad(k) && ExeFileHasStream(a, FileId(k), 0)) ++bad;
    EXPECT_EQ(bad, 0u) << "round " << round << " after " << done << " files";
    ExeFileCloseArchive(a);
    ASSERT_TRUE(ExeFileWaitClosed(path.c_str(), 10000));
}

}  // namespace

TEST(FcDownloadCrashChild, Run) {
    const char* args = std::getenv("VY_FC_CRASH_CHILD");
    if (!args) GTEST_SKIP() << "runs only as the child of the download kill test";
    std::string s = args;
    size_t bar = s.find('|');
    ChildMain(s.substr(0, bar), s.substr(bar + 1));
}

TEST(FcDownloadCrash, KilledAtAnyMomentKeepsEveryCommittedFile) {
    const int rounds = std::getenv("VY_LONG_TESTS") ? 60 : 6;
    std::string dir = TestScratchForProcess("fccrash");
    std::string archive = dir + "/Vy.dat", journal = dir + "/journal";
    std::mt19937 rng{uint32_t(getpid())};
    uint32_t previous = 0;
    for (int round = 0; round < rounds; ++round) {
        pid_t pid = Spawn(archive, journal);
        ASSERT_GT(pid, 0);
        // Kill once the child got 1 to 40 files further: the moment falls at
        // a different step of a file's way in each round. The last round
        // goes on until every file has had two new versions at least, so
        // that retired copies are always checked, whatever the draws.
        uint32_t target = previous + 1 + rng() % 40;
        if (round == rounds - 1) target = std::max(target, 2 * kBases + 1);
        while (Journaled(journal) < target) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the child ended early: " << status;
            std::this_thread::yield();
        }
        for (uint32_t spin = rng() % 2000000; spin; --spin) asm volatile("");
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        uint32_t done = Journaled(journal);
        EXPECT_GE(done, target);
        previous = done;
        Verify(archive, done, round);
        if (HasFatalFailure() || HasFailure()) return;
    }
    EXPECT_GT(previous, 2 * kBases) << "versions changed at least twice";
}
