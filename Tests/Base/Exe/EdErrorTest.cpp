/*
 * Checks the crash reports written for failed assertions, hardware faults and a deadlock check.
 * Most tests fail on purpose inside EXPECT_EXIT, which runs the code in a child process; the
 * child's standard error is matched there, and the parent then reads the log the child left on
 * disk. That log file is the state the tests share, so the fixture deletes it before each test.
 * Two tests differ: the password test spawns this program again with its own command line, and the
 * deadlock test writes its report from the test process itself.
 */
#include "Base/Exe/EdError.h"
#include "Base/Exe/ExeThread.h"
#include "Tests/Base/Exe/CrashLogDir.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Platform/Os/PlatCrash.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

// Outside the anonymous namespace so that the trace can name it.
__attribute__((no_sanitize("undefined"), noinline)) void WriteToNull() {
    // The pointer is read at run time, so the compiler cannot drop the store.
    static volatile int* volatile target = nullptr;
    *target = 1;
}

namespace {

// One user data directory per test process; each test starts with no log.
class CrashReport : public ::testing::Test {
protected:
    static std::string Dir() { return CrashLogDir(); }
    // LogPath also sets the user data directory on first use, so a child started later by
    // EXPECT_EXIT inherits it. A missing log is no error here.
    void SetUp() override { unlink(LogPath().c_str()); }
    static std::string LogPath() { return CrashLogPath(); }
    static std::string ReadLog() { return ReadCrashLog(); }
    static size_t Count(const std::string& text, const std::string& what) { return CountOf(text, what); }
};

// With no source file the report puts EdError in its place, followed by the line number. Standard
// error has bare line feeds, the log has CR LF.
TEST_F(CrashReport, AssertionWithNullFileNamesEdErrorAndEndsWithExitCode1) {
    EXPECT_EXIT(EdAssertFail("", nullptr, 12), ::testing::ExitedWithCode(1), "Assertion: \nEdError\\(12\\)");
    std::string log = ReadLog();
    // rfind with position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(log.rfind("*--> Crash <--*\r\nAssertion: \r\nEdError(12)\r\nApp: Vy.exe\r\nProgramId: ", 0), 0u) << log;
    EXPECT_NE(log.find("\r\nBuild: 36859\r\nWhen: "), std::string::npos);
    for (const char* block : {"*--> System <--*\r\nName: ", "\r\neax=", "*--> Code <--*\r\n", "*--> Trace <--*\r\nPc:",
                              "*--> Stack <--*\r\n", "*--> Error Logs <--*\r\n"})
        EXPECT_NE(log.find(block), std::string::npos) << block;
    // The crash log is private to the user.
    struct stat st;
    ASSERT_EQ(stat(LogPath().c_str(), &st), 0);
    // The mask 077 covers the group and other bits: mode 0600 gives 0, mode 0644 would give 044.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(CrashReport, FailedAssertNamesTheSourceFileAndLineAndAppends) {
    // The assertion has to stay on the line directly below this one. A line put between them would
    // make the expected line number wrong.
    const int line = __LINE__ + 1;
    EXPECT_EXIT(ASSERT(1 + 1 == 3), ::testing::ExitedWithCode(1), "1 \\+ 1 == 3");
    EXPECT_EXIT(FATAL("disk %s gone (%d)", "C", 5), ::testing::ExitedWithCode(1), "disk C gone \\(5\\)");
    std::string log = ReadLog();
    // Two reports, one after the other.
    EXPECT_EQ(Count(log, "*--> Crash <--*\r\n"), 2u);
    std::string expected = std::string("Assertion: 1 + 1 == 3\r\n") + __FILE__ + "(" + std::to_string(line) + ")\r\n";
    EXPECT_NE(log.find(expected), std::string::npos) << log.substr(0, 300);
    EXPECT_NE(log.find("Assertion: disk C gone (5)\r\n"), std::string::npos);
    // The trace starts in the assertion entry.
    EXPECT_NE(log.find("*--> Trace <--*\r\nPc:"), std::string::npos);
    size_t trace = log.find("*--> Trace <--*");
    EXPECT_NE(log.find("EdAssertFail", trace), std::string::npos);
    // The inner find ends the heading line and the outer one ends the line after it, so
    // EdAssertFail must appear in the very first trace entry.
    EXPECT_LT(log.find("EdAssertFail", trace), log.find("\r\n", log.find("\r\n", trace) + 2));
}

// The five "same" messages leave one line. Ping and pong alternate, so each repeat is still among
// the last four messages and is dropped as well, though no two neighbours are equal.
TEST_F(CrashReport, ErrorLogsDropRepeatsOfTheLastFourMessagesAndCarryErrorText) {
    EXPECT_EXIT({
        LogReaderOpen(0);  // the client's reader keeps the run's messages
        for (int i = 0; i < 5; ++i) LogMsg(LOG_LEVEL_NOTICE, u"same");
        for (int i = 0; i < 3; ++i) { LogMsg(LOG_LEVEL_ERROR, u"ping"); LogMsg(LOG_LEVEL_DEBUG, u"pong"); }
        LogMsg(LOG_LEVEL_NOTICE, u"");
        LogMsg(LOG_LEVEL_NOTICE, u"line\nbreak");
        EdLogBlock("Open files", "data.dat");
        ASSERT(false);
    }, ::testing::ExitedWithCode(1), "Assertion: false");
    std::string log = ReadLog();
    EXPECT_EQ(Count(log, "(1) same\r\n"), 1u);
    EXPECT_EQ(Count(log, "(2) ping\r\n"), 1u);
    EXPECT_EQ(Count(log, "(0) pong\r\n"), 1u);
    // The empty message leaves no line at all, not a line with only its level.
    EXPECT_EQ(Count(log, "(1) \r\n"), 0u);
    // A bare line feed in a message would break the report's lines.
    EXPECT_NE(log.find("(1) line break\r\n"), std::string::npos);
    EXPECT_NE(log.find("*--> Open files <--*\r\ndata.dat\r\n"), std::string::npos);
}


TEST_F(CrashReport, AccessViolationOnWriteToAddressZero) {
    EXPECT_EXIT(WriteToNull(), ::testing::ExitedWithCode(1), "Exception: c0000005");
    std::string log = ReadLog();
    EXPECT_NE(log.find("*--> Crash <--*\r\nException: c0000005 \r\nMemory at address 00000000 could not be written\r\n"),
              std::string::npos) << log.substr(0, 300);
    EXPECT_NE(log.find("WriteToNull"), std::string::npos);  // the trace starts at the fault
}

// eax holds 0 and ebx 0x10, neither of them readable; the store through ebx is the fault. Only ecx
// points at real memory and gets a dump.
TEST_F(CrashReport, RegisterMemoryIsShownOnlyForReadableAddresses) {
    // ecx is set to element 8, 32 bytes into the buffer, so the dump can show memory below the
    // register too. The row looked for at the end is elements 0 to 3: the two set values and two
    // zeros.
    static uint32_t buffer[32] = {0x11111111, 0x22222222};
    EXPECT_EXIT({
        asm volatile(
            "xor %%eax, %%eax\n\t"
            "mov %0, %%rcx\n\t"
            "mov $0x10, %%rbx\n\t"
            "movl $1, (%%rbx)\n\t"
            :: "r"(&buffer[8]) : "rax", "rbx", "rcx", "memory");
    }, ::testing::ExitedWithCode(1), "Exception");
    std::string log = ReadLog();
    EXPECT_EQ(Count(log, "\r\neax"), 1u);  // the register line only
    EXPECT_EQ(Count(log, "\r\nebx"), 0u);
    EXPECT_EQ(Count(log, "\r\necx"), 6u);  // six memory lines
    EXPECT_NE(log.find("\r\necx +0 "), std::string::npos);
    EXPECT_NE(log.find("11111111 22222222 00000000 00000000"), std::string::npos);
}

// Stays false. Being volatile it must be read on each call, so the compiler cannot take the
// recursion for endless.
volatile bool g_stopRecursion = false;

// Each call keeps at least 512 bytes on the stack, so 8 MiB would last fewer than 16384 calls. The
// addition after the inner call keeps it from becoming a tail call, which would reuse the frame
// and never overflow.
__attribute__((noinline)) int Recurse(volatile char* previous) {
    if (g_stopRecursion) return 0;
    volatile char frame[512];
    frame[0] = previous ? previous[0] : 1;
    return Recurse(frame) + frame[1];
}

// Running out of stack is a memory fault too, but it has to be reported under its own code and not
// as c0000005.
TEST_F(CrashReport, StackOverflowReportHasNoRegisterMemory) {
    EXPECT_EXIT(Recurse(nullptr), ::testing::ExitedWithCode(1), "Exception: c00000fd");
    std::string log = ReadLog();
    EXPECT_NE(log.find("Exception: c00000fd \r\n"), std::string::npos) << log.substr(0, 300);
    EXPECT_EQ(Count(log, "\r\neax-32 "), 0u);
    EXPECT_EQ(Count(log, "\r\neax+0 "), 0u);
}

// Exit code 7 shows that execution went on past the breakpoint, and the empty log that no report
// was written. The empty pattern accepts any error output.
TEST_F(CrashReport, BreakpointOutsideADebuggerIsSteppedOver) {
    EXPECT_EXIT({ asm volatile("int3"); _exit(7); }, ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(ReadLog(), "");
}

// The secret has 12 characters and is replaced by 12 asterisks, both in the failure text and in a
// message logged earlier.
TEST_F(CrashReport, RegisteredSecretsAreMasked) {
    EXPECT_EXIT({
        LogReaderOpen(0);
        EdAddSecret("s3cr3t-token");
        LogMsgA(LOG_LEVEL_NOTICE, "using token s3cr3t-token now");
        FATAL("token s3cr3t-token refused");
    }, ::testing::ExitedWithCode(1), "token \\*{12} refused");
    std::string log = ReadLog();
    EXPECT_EQ(log.find("s3cr3t-token"), std::string::npos);
    EXPECT_NE(log.find("using token ************ now"), std::string::npos);
}

// A child made by EXPECT_EXIT would not have the password on its command line, so the test starts
// its own executable with one and takes the branch below in that child.
TEST_F(CrashReport, PasswordOnTheCommandLineIsMasked) {
    if (getenv("VY_CRASH_CHILD")) {
        // The child, started below with a password on its command line.
        LogReaderOpen(0);
        LogMsgA(LOG_LEVEL_NOTICE, "login: user=alice pass=%s", "hunter2-pw");
        EdLogBlock("Login", "hunter2-pw");
        FATAL("login with %s failed", "hunter2-pw");
    }
    std::string filter = "--gtest_filter=CrashReport.PasswordOnTheCommandLineIsMasked";
    std::string dirEnv = "VY_CRASH_CHILD=1";
    // The password is given once as an argument of its own and once joined to an upper-case switch
    // by a colon.
    for (const char* form : {"-password", "/PASSWORD:hunter2-pw"}) {
        unlink(LogPath().c_str());
        std::string self = "/proc/self/exe";
        std::vector<std::string> args = {"child", filter, form};
        if (std::string(form) == "-password") args.push_back("hunter2-pw");
        std::vector<char*> argv;
        // argv points into the strings of args, so args must not grow after this loop.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (char** e = environ; *e; ++e) envp.push_back(*e);
        envp.push_back(dirEnv.data());
        envp.push_back(nullptr);
        // The child reports into this process's directory.
        std::string dataEnv = "VY_CRASH_DIR=" + Dir();
        // Goes in before the closing null pointer, which has to stay last.
        envp.insert(envp.end() - 1, dataEnv.data());
        // The child's standard error comes back through a pipe.
        int err[2];
        ASSERT_EQ(pipe(err), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        pid_t pid;
        ASSERT_EQ(posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        // While the parent holds the write end open, the read loop below never sees the end of the
        // pipe.
        close(err[1]);
        std::string stderrText;
        char buf[4096];
        // The pipe is drained before waitpid; a child blocked on a full pipe would never exit.
        for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) stderrText.append(buf, size_t(n));
        close(err[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_NE(stderrText.find("login with ********** failed"), std::string::npos) << stderrText;
        EXPECT_EQ(stderrText.find("hunter2-pw"), std::string::npos) << form;
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::string log = ReadLog();
        EXPECT_NE(log.find("Assertion: login with ********** failed"), std::string::npos) << form;
        EXPECT_EQ(log.find("hunter2-pw"), std::string::npos) << form;
        EXPECT_NE(log.find("pass=**********"), std::string::npos) << form;
    }
}

// No child is needed, since the dump does not end the process. A tid of 0 means that the worker
// has not started yet.
TEST_F(CrashReport, CheckDeadlockDumpsNamedThreadsAndTheProcessGoesOn) {
    std::atomic<int> tid{0};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        tid = PlatGetThreadId();
        while (!stop) usleep(1000);
    });
    while (!tid) usleep(100);
    // The section heading joins the name, the word Thread and the second number. The entry with id
    // 999999 stands for a thread that gives no answer.
    EdThreadEntry entries[] = {{tid.load(), 0x1234, u"W9xWorker"}, {999999, 0x99, u"Gone"}};
    EdDumpThreadList(entries, 2);
    // Only now may the worker end: it had to be alive to be dumped with its registers.
    stop = true;
    worker.join();
    std::string log = ReadLog();
    EXPECT_EQ(log.rfind("*--> Crash <--*\r\nCheck Deadlock\r\nApp: Vy.exe\r\n", 0), 0u) << log.substr(0, 200);
    EXPECT_NE(log.find("*--> W9xWorkerThread 0x1234 <--*\r\neax="), std::string::npos);
    EXPECT_NE(log.find("*--> GoneThread 0x99 <--*\r\nno answer\r\n"), std::string::npos);
}

}  // namespace
