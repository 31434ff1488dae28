#include "Base/Exe/ExeAddr.h"
#include "Tests/Support/TestScratch.h"
#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeSocket.h"
#include "Base/Exe/ExeThread.h"
#include "Base/Exe/ExeTimer.h"
#include "ExeTestSupport.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Written by the thread before it sets s_started, read by the test after.
std::u16string s_seenName;
uintptr_t s_seenParam;
std::atomic<bool> s_started{false};
std::atomic<bool> s_release{false};

uint32_t NamedProc(ThreadRecord* r) {
    s_seenName = r->name;
    s_seenParam = r->param;
    s_started = true;
    while (!s_release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
}

bool Registered(const std::u16string& name) {
    ExeThreadRegistryLock();
    bool found = false;
    for (ThreadRecord* r = ExeThreadRegistry()->head; r; r = r->next) found |= name == r->name;
    ExeThreadRegistryUnlock();
    return found;
}

}  // namespace

TEST(ExeThread, NamesAreCutTo15CharactersAndThreadsLeaveTheRegistryWhenDone) {
    // The counters are the process's: threads an earlier test left (the
    // disk thread of an archive it opened) stop first, so that only this
    // test's thread moves them.
    ExeIoShutdown();
    s_started = false;
    s_release = false;
    uint32_t started = ExeIoGetCounter(EXE_IO_COUNTER_THREADS_STARTED);
    uint32_t running = ExeIoGetCounter(EXE_IO_COUNTER_THREADS_RUNNING);
    ExeThreadHandle h = ExeThreadCreate(NamedProc, 42, u"ABCDEFGHIJKLMNOPQRST");
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(WaitFor([] { return s_started.load(); }));
    EXPECT_EQ(s_seenName, u"ABCDEFGHIJKLMNO");
    EXPECT_EQ(s_seenParam, 42u);
    EXPECT_TRUE(Registered(u"ABCDEFGHIJKLMNO"));
    EXPECT_EQ(ExeIoGetCounter(EXE_IO_COUNTER_THREADS_STARTED), started + 1);
    EXPECT_EQ(ExeIoGetCounter(EXE_IO_COUNTER_THREADS_RUNNING), running + 1);
    EXPECT_FALSE(ExeThreadWait(h, 20));
    s_release = true;
    ExeWaitThreadHandle(h);
    EXPECT_FALSE(Registered(u"ABCDEFGHIJKLMNO"));
    EXPECT_EQ(ExeIoGetCounter(EXE_IO_COUNTER_THREADS_RUNNING), running);
}

namespace {

std::atomic<uint32_t> s_lookups{0};
void LookupDone(uintptr_t, const char16_t*, uint32_t, const SockAddr*) { ++s_lookups; }
int32_t TimerProc(uintptr_t) { return 1000; }
uint32_t TickProc(uint32_t, uint32_t) { return 5; }
uint32_t SocketOwner(SocketRecord*, uint32_t, void*, uintptr_t*) { return 1; }

}  // namespace

TEST(ExeThread, ShutdownJoinsEveryNamedThreadWithoutADeadlockReport) {
    LogCapture log;
    s_lookups = 0;
    ExeTickProcAdd(TickProc);  // the two workers
    ExeTimer* timer = nullptr;
    ExeTimerCreate(&timer, TimerProc, 0, 0, nullptr);  // "ExeTimer"
    uint32_t key;
    ExeAddrLookupAsync(&key, LookupDone, u"127.0.0.1", 80, 0);  // "ExeLookup"
    SockAddr addr;
    ASSERT_EQ(ExeAddrParse(&addr, u"127.0.0.1:1", 0), 1);
    uint32_t id;
    ExeSocketConnect(&id, &addr, SocketOwner, 0, 0, nullptr, 0, 0, 0, 0, 0);  // "W9xSock"
    for (const char16_t* name : {u"W9xWorker", u"ExeTimer", u"ExeLookup", u"W9xSock"})
        EXPECT_TRUE(Registered(name)) << "thread missing";
    ASSERT_TRUE(WaitFor([] { return s_lookups == 1; }));
    ExeTickProcRemove(TickProc);
    ExeTimerDelete(timer, EXE_TIMER_WAIT);
    auto t0 = std::chrono::steady_clock::now();
    ExeIoShutdown();
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_EQ(ExeIoGetCounter(EXE_IO_COUNTER_THREADS_RUNNING), 0u);
    EXPECT_EQ(ExeThreadRegistry()->head, nullptr);
    EXPECT_EQ(log.Count("Deadlock on shutdown"), 0);
}

TEST(ExeThread, AThreadThatDoesNotEndIsReportedAsADeadlock) {
    if (!std::getenv("VY_LONG_TESTS")) GTEST_SKIP() << "takes 10 s; set VY_LONG_TESTS=1";
    LogCapture log;
    s_release = false;
    s_started = false;
    ExeThreadHandle h = ExeThreadCreate(NamedProc, 0, u"Stuck");
    ASSERT_TRUE(WaitFor([] { return s_started.load(); }));
    auto t0 = std::chrono::steady_clock::now();
    ExeThreadShutdown(EXE_INFINITE);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    EXPECT_EQ(log.Count("Deadlock on shutdown"), 1);
    s_release = true;
    ExeWaitThreadHandle(h);
}

// What is wrong with setting the user data folder twice in a fresh
// process (empty when nothing is).
static std::string UserDataDirFaults() {
    std::string why;
    TestScratch scratch("udd");
    const std::string first = scratch.Path("one/two");
    const std::string second = scratch.Path("other");
    const std::u16string first16(first.begin(), first.end());
    ExeSetUserDataDir(u"");  // empty settings do not count
    ExeSetUserDataDir(first16.c_str());
    ExeSetUserDataDir(std::u16string(second.begin(), second.end()).c_str());
    char16_t out[260];
    ExeGetUserDataDir(out, 260);
    struct stat st;
    if (std::u16string(out) != first16) why += " not the first setting;";
    if (stat(first.c_str(), &st) != 0) why += " not created with its parents;";
    if (stat(second.c_str(), &st) == 0) why += " the second setting created;";
    char16_t small[5];
    ExeGetUserDataDir(small, 5);
    if (std::u16string(small) != first16.substr(0, 4)) why += " not cut to the buffer;";
    return why;
}

// The folder is the process's and is set once, so an earlier test of the
// process (the crash log's) may have set it: the check runs in a process of
// its own, a death test's child, which starts afresh.
TEST(ExeThread, UserDataDirIsSetOnceAndCreatedWithItsParents) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string why = UserDataDirFaults();
            std::fprintf(stderr, "user data folder:%s\n", why.empty() ? " as set first" : why.c_str());
            std::exit(why.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "user data folder: as set first");
}

TEST(ExeThread, AppNameProgramIdCommandLineAndFpuPrecision) {
    EXPECT_STREQ(ExeGetAppName(), "The application");
    ExeSetAppName("Velmora", 7);
    struct Restore {
        ~Restore() { ExeSetAppName("The application", 0); }
    } restore;
    EXPECT_STREQ(ExeGetAppName(), "Velmora");
    EXPECT_EQ(ExeGetProgramId(), 7u);
    std::u16string line = ExeGetCommandLine();
    EXPECT_NE(line.find(u"Test_Base_Exe"), std::u16string::npos);
    uint32_t old = OsFpuGetPrecision();
    EXPECT_EQ(OsFpuSetPrecision(0x000), old);  // single precision
    EXPECT_EQ(OsFpuGetPrecision(), 0x000u);
    EXPECT_EQ(OsFpuSetPrecision(old), 0x000u);
    EXPECT_EQ(OsFpuGetPrecision(), old);
}

namespace {

std::atomic<int> s_probes;
std::atomic<bool> s_chordHeld{false};

bool Probe() {
    ++s_probes;
    return s_chordHeld;
}

std::string CrashLog() {
    char16_t dir[260];
    ExeGetUserDataDir(dir, 260);
    std::string path;
    for (const char16_t* p = dir; *p; ++p) path += *p == u'\\' ? '/' : static_cast<char>(*p);
    if (!path.empty() && path.back() != '/') path += '/';
    path += "Corvane.log";
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

size_t CountOf(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(ExeThread, WatchdogStartsOnceAndStopsAtShutdown) {
    // The thread shut-down also waits for every thread of ours still running;
    // an earlier test may have left some (the disk thread of an archive it
    // opened), so they stop first and only the watchdog's stop is timed.
    ExeIoShutdown();
    ASSERT_EQ(ExeIoGetCounter(EXE_IO_COUNTER_THREADS_RUNNING), 0u);
    ExeWatchdogSetKeyProbe(Probe);
    ExeWatchdogStart(0, 0);  // nothing set: no thread
    ExeWatchdogStart(EXE_WATCHDOG_KEY_DUMP, 0);
    ExeWatchdogStart(EXE_WATCHDOG_KEY_DUMP, 0);
    auto t0 = std::chrono::steady_clock::now();
    ExeThreadShutdown(EXE_INFINITE);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    ExeWatchdogSetKeyProbe(nullptr);
}

TEST(ExeThread, HeldKeyChordWritesAHangDumpEveryFiveSeconds) {
    if (!std::getenv("VY_LONG_TESTS")) GTEST_SKIP() << "takes 6 s; set VY_LONG_TESTS=1";
    size_t before = CountOf(CrashLog(), "Check Deadlock");
    s_release = false;
    ExeThreadHandle h = ExeThreadCreate(NamedProc, 0, u"Dumped");
    s_chordHeld = true;
    ExeWatchdogSetKeyProbe(Probe);
    ExeWatchdogStart(EXE_WATCHDOG_KEY_DUMP, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5600));
    s_chordHeld = false;
    ExeThreadShutdown(EXE_INFINITE);  // stops the watchdog; "Dumped" still runs
    std::string log = CrashLog();
    EXPECT_EQ(CountOf(log, "Check Deadlock"), before + 2);  // the chord's dump and the shutdown's
    EXPECT_NE(log.find("Dumped"), std::string::npos);
    s_release = true;
    ExeWaitThreadHandle(h);
    ExeWatchdogSetKeyProbe(nullptr);
}

#include "Base/Exe/ExeWorker.h"
#include "Base/Os/OsReg.h"

TEST(ExeWorkerQueries, ElevationAnswers) {
    EXPECT_EQ(OsIsVistaOrLater(), 1u);
    EXPECT_EQ(OsIsAdmin(), geteuid() == 0 ? 1u : 0u);
    LogCapture log;
    uint32_t uac = OsIsUacEnabled();
    // With no key in the machine hive the answer is 0 and the failure is logged.
    OsRegKey key = OsRegOpenKey(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                                KEY_READ);
    if (!key) {
        EXPECT_EQ(uac, 0u);
        EXPECT_EQ(log.Count("Failed to open registry key"), 1);
    } else {
        OsRegCloseKey(key);
    }
}
