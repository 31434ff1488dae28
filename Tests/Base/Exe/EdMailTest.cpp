// The crash dialog's send road and the report mail against a local SMTP
// sink (aiosmtpd): a child that fails an assertion on purpose sends its
// report; the sink's copy is checked header by header. A sink that rejects
// the data or closes before answering the final dot is a failed send.
#include "Base/Exe/EdMail.h"

#include <gtest/gtest.h>

#include "Tests/Support/TestScratch.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool WaitForFile(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Exists(path))
        if (std::chrono::steady_clock::now() > deadline) return false;
        else std::this_thread::yield();
    return true;
}

std::string Unix(std::string s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out.push_back(s[i]);
    return out;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, int* errFd) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envText(extraEnv);
    for (char** e = environ; *e; ++e) envText.push_back(*e);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int fds[2] = {-1, -1};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (errFd) {
        if (pipe2(fds, O_CLOEXEC) != 0) return 0;
        posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    }
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (errFd) {
        close(fds[1]);
        *errFd = fds[0];
    }
    return rc == 0 ? pid : 0;
}

// The SMTP sink in one of its modes, on a port of its own.
class Sink {
public:
    Sink(const std::string& dir, const char* mode) : m_out(dir + "/message-" + mode) {
        const std::string portFile = dir + "/port-" + mode;
        m_pid = Spawn({"/usr/bin/python3", std::string(VY_SOURCE_DIR) + "/Tests/Base/Exe/smtp_sink.py", mode, m_out,
                       portFile},
                      {}, nullptr);
        if (m_pid && WaitForFile(portFile)) m_port = std::stoi(ReadAll(portFile));
    }
    ~Sink() {
        if (m_pid) {
            kill(m_pid, SIGTERM);
            int status;
            waitpid(m_pid, &status, 0);
        }
    }
    int         Port() const { return m_port; }
    std::string Relay() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string Message() const { return ReadAll(m_out); }
    bool        Received() const { return Exists(m_out); }

private:
    std::string m_out;
    pid_t       m_pid = 0;
    int         m_port = 0;
};

class EdMailTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = TestScratchMake("edmail");
        ASSERT_FALSE(m_dir.empty());
    }
    void TearDown() override { TestScratchRemove(m_dir); }

    // Runs the crashing child against the relay; its exit status and what it
    // wrote to standard error.
    int Crash(const std::string& relay, const std::string& notes, std::string* err) {
        int errFd = -1;
        pid_t pid = Spawn({VY_CRASH_PROBE, relay, notes, m_dir}, {"SDL_VIDEODRIVER=dummy"}, &errFd);
        if (!pid) return -1;
        char buf[4096];
        ssize_t got;
        while ((got = read(errFd, buf, sizeof buf)) > 0) err->append(buf, size_t(got));
        close(errFd);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string m_dir;
};

const char kSent[] = "Your error log has been sent to Corvane. Your help is appreciated!";
const char kFailed[] = "An error prevented your email from being sent to Corvane!";

}  // namespace

TEST_F(EdMailTest, CrashedChildSendsItsReport) {
    Sink sink(m_dir, "ok");
    ASSERT_NE(sink.Port(), 0);
    std::string err;
    EXPECT_EQ(Crash(sink.Relay(), "It broke while loading.", &err), 1) << err;
    EXPECT_NE(err.find(kSent), std::string::npos) << err;
    ASSERT_TRUE(sink.Received()) << err;
    const std::string m = Unix(sink.Message());
    EXPECT_EQ(m.rfind("MAIL FROM:client@corvane.example\nRCPT TO:first@reports.example\n"
                      "RCPT TO:second@reports.example\n\n",
                      0),
              0u)
        << m;
    EXPECT_NE(m.find("\nFrom: client@corvane.example <client@corvane.example>\n"), std::string::npos) << m;
    EXPECT_NE(m.find("\nTo: first@reports.example; second@reports.example\n"), std::string::npos);
    EXPECT_NE(m.find("\nSubject: Error:Assertion CrashProbe (CrashProbe.cpp:"), std::string::npos) << m;
    EXPECT_NE(m.find(") (notes)\nContent-Type: text/plain; charset=\"utf-8\"\n\n"), std::string::npos) << m;
    // The report itself, as the crash log has it, then the reply address and
    // the user's notes.
    EXPECT_NE(m.find("Assertion: broken == 1\n"), std::string::npos) << m;
    EXPECT_NE(m.find("\n*--> Email from <--*\nplayer@example.org\n\nUser notes:\nIt broke while loading.\n"),
              std::string::npos)
        << m;
    const std::string log = Unix(ReadAll(m_dir + "/Corvane.log"));
    EXPECT_NE(log.find("Assertion: broken == 1\n"), std::string::npos);
}

TEST_F(EdMailTest, RejectedOrCutOffMailIsNotSent) {
    for (const char* mode : {"reject", "close"}) {
        Sink sink(m_dir, mode);
        ASSERT_NE(sink.Port(), 0);
        std::string err;
        EXPECT_EQ(Crash(sink.Relay(), "", &err), 1) << mode;
        EXPECT_NE(err.find(kFailed), std::string::npos) << mode << ": " << err;
        EXPECT_EQ(err.find(kSent), std::string::npos) << mode;
        // A relay that closed after the final dot may have kept the data,
        // but without its answer the report does not count as sent.
        if (std::string(mode) == "reject") {
            EXPECT_FALSE(sink.Received()) << mode;
        }
    }
    // Nobody listening: failed as well.
    std::string err;
    EXPECT_EQ(Crash("127.0.0.1:1", "", &err), 1);
    EXPECT_NE(err.find(kFailed), std::string::npos) << err;
}

TEST_F(EdMailTest, LinesOfDotsAndEmptyNotes) {
    Sink sink(m_dir, "ok");
    ASSERT_NE(sink.Port(), 0);
    EdSetMailAddresses("one@reports.example", "client@corvane.example", "corvane.example");
    const char* report = "first\r\n.\r\n..two\nlast";
    EXPECT_EQ(EdMailRunHere("Vy", sink.Relay().c_str(), "Crash", "C:\\src\\Main.cpp", 7, "", report, 0), 0u);
    ASSERT_TRUE(sink.Received());
    const std::string m = Unix(sink.Message());
    EXPECT_NE(m.find("\nSubject: Error:Crash Vy (Main.cpp:7)\n"), std::string::npos) << m;
    // A line of the report that is a lone dot does not end the message.
    EXPECT_NE(m.find("\n\nfirst\n.\n..two\nlast\n*--> Email from <--*\nclient@corvane.example\n\n"), std::string::npos)
        << m;
    EXPECT_EQ(m.find("User notes:"), std::string::npos);

    struct Case {
        const char* pattern;
        const char* text;
        bool        match;
    };
    const Case cases[] = {{"2?? ", "250 ok", true}, {"2?? ", "250-more", false}, {"354 ", "354 go", true},
                          {"2?? ", "554 no", false}, {"2?? ", "220 hi", true}};
    for (const Case& c : cases) EXPECT_EQ(EdMailMatch(c.pattern, c.text), c.match) << c.text;
}
