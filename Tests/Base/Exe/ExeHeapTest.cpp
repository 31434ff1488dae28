/*
 * Exercises the Mem* allocation calls: zero filling, duplication, resizing, size queries, system
 * status and the fatal paths. Most tests fill a block with a known byte pattern, run one operation
 * and then compare the bytes. Calls expected to end the process run inside EXPECT_EXIT, which
 * executes them in a child process so that the test itself can go on. What such a child leaves
 * behind is checked through its exit code, its stderr text and, for running out of memory, the
 * files it wrote.
 */
#include "Base/rtl/Mem.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

TEST(MemFront, ZeroFillAndDup) {
    auto* p = static_cast<unsigned char*>(MemAlloc(64, MEM_FLAG_ZERO, __FILE__, __LINE__));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
    EXPECT_GE(MemSize(p), 64u);
    // A nonzero pattern makes the comparison below meaningful: a duplicate that was merely zeroed
    // would not match.
    std::memset(p, 0xAB, 64);
    auto* q = static_cast<unsigned char*>(MemDup(p, 64, 0, __FILE__, __LINE__));
    EXPECT_EQ(std::memcmp(p, q, 64), 0);
    MemFree(p);
    MemFree(q);
    MemFree(nullptr);
}

// A zeroed block comes back zero whether the heap reuses memory a freed
// block dirtied or hands over fresh pages, at the sizes of both kinds.
TEST(MemFront, ZeroFillAfterReuseOfDirtyMemory) {
    for (uint32_t size : {24u, 4096u, 300000u, 5u << 20}) {
        for (int round = 0; round < 3; ++round) {
            auto* dirty = static_cast<unsigned char*>(MemAlloc(size, 0, __FILE__, __LINE__));
            std::memset(dirty, 0xC3, size);
            MemFree(dirty);
            auto* p = static_cast<unsigned char*>(MemAlloc(size, MEM_FLAG_ZERO, __FILE__, __LINE__));
            ASSERT_TRUE(std::all_of(p, p + size, [](unsigned char b) { return b == 0; })) << size;
            // Dirties the block again before it is freed, so the next of the three rounds may also
            // be handed used memory.
            std::memset(p, 0x5A, size);
            MemFree(p);
        }
    }
}

TEST(MemFront, ReallocOfNoBlockZeroFills) {
    auto* p = static_cast<unsigned char*>(MemRealloc(nullptr, 100, MEM_FLAG_ZERO, __FILE__, __LINE__));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(p[i], 0);
    MemFree(p);
}

TEST(MemFront, InPlaceGrowthThatCannotHappenKeepsTheBlock) {
    auto* p = static_cast<unsigned char*>(MemAlloc(16, 0, __FILE__, __LINE__));
    std::memset(p, 7, 16);
    // Growing 16 bytes to 1 MiB in place is expected to return null; p then still belongs to the
    // caller, with its contents intact.
    EXPECT_EQ(MemRealloc(p, 1 << 20, MEM_FLAG_INPLACE, __FILE__, __LINE__), nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 7);
    // Within its usable size the block grows where it is.
    EXPECT_EQ(MemRealloc(p, MemSize(p), MEM_FLAG_INPLACE, __FILE__, __LINE__), p);
    MemFree(p);
}

TEST(MemFrontDeathTest, OversizedRequestFailsTheAssertion) {
    EXPECT_EXIT(MemAlloc(0x7FFFFFFF, 0, __FILE__, __LINE__), ::testing::ExitedWithCode(1), "ExeHeapCliRelease");
}

#include "Tests/Base/Exe/CrashLogDir.h"

#include <sys/sysinfo.h>
#include <thread>
#include <unistd.h>

TEST(MemFrontDeathTest, OutOfMemoryReportsTheCallerOnceAndWritesNoLeakReport) {
    // Files outlive the child process, so leftovers go first: an old crash log could upset the
    // count below, and an old report the absence checks.
    unlink(CrashLogPath().c_str());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string leak = std::string(cwd) + "/MemLeak.log";
    std::string err = std::string(cwd) + "/MemErr.log";
    unlink(leak.c_str());
    unlink(err.c_str());
    // Two threads run out together: one report, exit code 1.
    EXPECT_EXIT({
        std::thread other([] { MemFatalOutOfMemory("Other.cpp", 7); });
        MemFatalOutOfMemory("Caller.cpp", 42);
    }, ::testing::ExitedWithCode(1), "Out of memory");
    std::string log = ReadCrashLog();
    EXPECT_EQ(CountOf(log, "*--> Crash <--*"), 1u);
    // Either thread may win the race to report, so both callers are accepted, each with its own
    // file and line.
    EXPECT_TRUE(log.find("Assertion: Out of memory\r\nCaller.cpp(42)\r\n") != std::string::npos ||
                log.find("Assertion: Out of memory\r\nOther.cpp(7)\r\n") != std::string::npos) << log.substr(0, 200);
    EXPECT_NE(access(leak.c_str(), F_OK), 0);
    EXPECT_NE(access(err.c_str(), F_OK), 0);
}

TEST(MemFront, SystemStatusAgreesWithSysinfo) {
    MemSystemStatus status{};
    MemGetSystemStatus(&status);
    struct sysinfo si {};
    ASSERT_EQ(sysinfo(&si), 0);
    // Widened to 64 bits before the multiplication, then shifted from bytes to MiB: 8589934592
    // bytes give 8192.
    uint32_t totalMb = uint32_t((uint64_t(si.totalram) * si.mem_unit) >> 20);
    EXPECT_NEAR(double(status.totalPhysMb), double(totalMb), 64.0);
    EXPECT_LE(status.availPhysMb, status.totalPhysMb);
    EXPECT_GE(status.totalPageFileMb, status.totalPhysMb);
    EXPECT_LE(status.availVirtualMb, status.totalVirtualMb);
    // In MiB, 1 << 27 is 134217728, which is 2^47 bytes or 128 TiB.
    EXPECT_EQ(status.totalVirtualMb, 1u << 27);
    EXPECT_LE(status.memoryLoadPercent, 100u);
}

TEST(MemFront, ReallocKeepsContentsWhenItMoves) {
    auto* p = static_cast<unsigned char*>(MemAlloc(32, 0, __FILE__, __LINE__));
    for (int i = 0; i < 32; ++i) p[i] = (unsigned char)i;
    p = static_cast<unsigned char*>(MemRealloc(p, 1 << 16, 0, __FILE__, __LINE__));
    for (int i = 0; i < 32; ++i) ASSERT_EQ(p[i], i);
    EXPECT_GE(MemSize(p), 1u << 16);
    // A resize to zero bytes keeps a valid block.
    p = static_cast<unsigned char*>(MemRealloc(p, 0, 0, __FILE__, __LINE__));
    EXPECT_NE(p, nullptr);
    MemFree(p);
    // The pattern includes the number in parentheses, so the test also fails if the message
    // carries a different one.
    EXPECT_EXIT(MemRealloc(nullptr, 0x7FFFFFFF, 0, __FILE__, __LINE__), ::testing::ExitedWithCode(1),
                "ExeHeapCliRelease\\(121\\)");
}

// Blocks from every form of new go back through the same front (a mismatch
// is an allocator error under the sanitizers).
TEST(MemFront, NoThrowNewPairsWithDelete) {
    auto* a = new (std::nothrow) int[100];
    ASSERT_NE(a, nullptr);
    delete[] a;
    auto* b = new (std::nothrow) long(5);
    ASSERT_NE(b, nullptr);
    delete b;
    std::vector<int> v(1000);
    std::stable_sort(v.begin(), v.end());  // uses the no-throw form for its buffer
}
