// The X server going away under a running client: the client says so, quits
// in order within a few seconds and leaves its data archive closed cleanly.
// Each case runs the client in a real window on an X server of its own
// (Xvfb), which the test kills while the client is at a given point.
#include "Tests/Integration/RoadRun.h"
#include "Tests/Support/ArchiveText.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace {

// A private X server: `Xvfb -displayfd` picks a free display number itself
// and writes it once the server takes connections.
class PrivateXServer {
public:
    PrivateXServer() {
        // Only the writing end goes to the server.
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        fcntl(fds[1], F_SETFD, 0);
        std::string fd = std::to_string(fds[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), fd.data(),
                        const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), const_cast<char*>("-screen"),
                        const_cast<char*>("0"), const_cast<char*>("1024x768x24"), nullptr};
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The number, then a new line, within the bound.
        std::string number;
        timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (pid_ && childrun::ElapsedMs(start) < 30000 && number.find('\n') == std::string::npos) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[16];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, size_t(n));
        }
        close(fds[0]);
        if (number.find('\n') != std::string::npos) display_ = ":" + number.substr(0, number.find('\n'));
    }
    ~PrivateXServer() { Kill(); }
    // ":N", empty when the server did not start.
    const std::string& Display() const { return display_; }
    void Kill() {
        if (!pid_) return;
        kill(pid_, SIGKILL);
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
    }

private:
    pid_t       pid_ = 0;
    std::string display_;
};

struct LostCase {
    const char* name;
    const char* until;        // the road shot at which the server goes; null: at the video card question
    bool        exitsWithZero;  // a quit from the game screens; the question unanswered fails the start
};

void PrintTo(const LostCase& c, std::ostream* os) { *os << c.name; }

class ClientDisplayLost : public testing::TestWithParam<LostCase> {};

TEST_P(ClientDisplayLost, QuitsInOrderAndLeavesTheArchiveClean) {
    const LostCase& c = GetParam();
    PrivateXServer x;
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start (Tools/setup-deps installs it)";
    roadrun::Options o;
    o.env = {"DISPLAY=" + x.Display(), "VELMORA_GFX=window", "SDL_VIDEODRIVER=x11"};
    o.salt = 53;
    o.quitBySignal = false;
    timespec killed{};
    bool gone = false;
    auto killServer = [&] {
        x.Kill();
        clock_gettime(CLOCK_MONOTONIC, &killed);
        gone = true;
    };
    // The X server's renderer is a video card the client does not know: at
    // its first start it asks whether to go on.
    std::string answerOut;
    bool answered = false;
    o.watch = [&](const std::string& err) {
        if (answered || gone || err.find("Vy: an alert window is up") == std::string::npos) return;
        answered = true;
        if (!c.until) {
            killServer();
            return;
        }
        std::FILE* p = popen(("export DISPLAY=" + x.Display() + "; " + roadrun::AnswerAlertYes() + " 2>&1").c_str(), "r");
        char buf[256];
        while (p && std::fgets(buf, sizeof buf, p)) answerOut += buf;
        if (!p || pclose(p) != 0) answerOut += " (no alert window to click)";
    };
    o.until = c.until ? c.until : "never";
    const roadrun::Result r = roadrun::Run(o, killServer);
    ASSERT_TRUE(gone) << answerOut << "\n" << r.err;
    const long tookMs = childrun::ElapsedMs(killed);
    ASSERT_TRUE(r.reaped) << "the client did not end\n" << r.err;
    RecordProperty("quitMs", int(tookMs));
    EXPECT_LT(tookMs, 15000) << r.err;
    EXPECT_NE(r.err.find("Vy: the display closed; quitting"), std::string::npos) << r.err;
    ASSERT_TRUE(WIFEXITED(r.status)) << "ended by signal " << WTERMSIG(r.status) << "\n" << r.err;
    if (c.exitsWithZero) {
        EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.err;
    }
    // Closed in order, the archive opens as it is, with nothing to repair.
    const std::string archive = r.home + "/bin/Vy.dat";
    const ArchiveRead a = ArchiveFilesInChild(std::u16string(archive.begin(), archive.end()), {});
    EXPECT_TRUE(a.opened);
    EXPECT_EQ(a.openedHow, uint32_t(ARCHIVE_OPENED));
    roadrun::Finish(r);
}

INSTANTIATE_TEST_SUITE_P(Points, ClientDisplayLost,
                         testing::Values(LostCase{"GameView", "map", true},
                                         LostCase{"VideoCardQuestion", nullptr, false}),
                         [](const testing::TestParamInfo<LostCase>& i) { return std::string(i.param.name); });

}  // namespace
