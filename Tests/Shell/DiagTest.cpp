// Network diagnostics: a run against loopback servers through the host-name
// overrides, a run canceled in its first test, the command runner's output
// rules, the answer parser, and the client's "diag" option end to end.
#include "Platform/Os/PlatShell.h"
#include "Platform/Posix/PosixLookup.h"
#include "Shell/Diag.h"

#include <gtest/gtest.h>

#include "Tests/Support/TestScratch.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Tests/Shell/ChildRun.h"

namespace {

// A file that cannot be opened gives an empty string rather than an error, so callers notice a
// missing log only through their checks on the text. Binary mode leaves the bytes as they are for
// Lines.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The log's text with CR LF turned back into LF; fails the test on a line
// end that is not CR LF.
std::string Lines(const std::string& raw) {
    // For "a\r\nb" the CR is checked and skipped and the LF is kept, giving "a\nb". The checks do
    // not stop the loop: a lone CR is dropped and a lone LF stays, so the caller can still compare
    // the rest.
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r') {
            EXPECT_TRUE(i + 1 < raw.size() && raw[i + 1] == '\n') << "CR without LF at " << i;
            continue;
        }
        if (raw[i] == '\n') {
            EXPECT_TRUE(i > 0 && raw[i - 1] == '\r') << "LF without CR at " << i;
        }
        out.push_back(raw[i]);
    }
    return out;
}

// The port in the address stays 0, so bind lets the kernel pick a free one and getsockname reads
// it back. The caller owns the returned socket and closes it.
int Listen(uint16_t* port) {
    // Close-on-exec keeps the listener from being inherited by the commands that the diagnostics
    // start.
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The kernel completes connections into this backlog by itself, so a connect to the open port
    // succeeds although no code here accepts it.
    listen(s, 16);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return s;
}

// Builds the exact banner expected in the log: an empty line, then the label between two rules of
// 78 signs.
std::string Section(const char* label) {
    return "\n" + std::string(78, '=') + "\n= " + label + "\n" + std::string(78, '=') + "\n";
}

std::string TempDir(const char* tag) { return TestScratchMake(tag); }

}  // namespace

TEST(Diag, RunAgainstLoopbackServers) {
    const std::string dir = TempDir("diag");
    ASSERT_FALSE(dir.empty());
    uint16_t webPort, openPort, closedPort;
    // All three sockets are open at the same time before one is closed, so the kernel must give
    // three different ports and closedPort cannot equal one of the others.
    int web = Listen(&webPort), open = Listen(&openPort), closed = Listen(&closedPort);
    close(closed);  // nothing listens there now
    std::string request;
    // Serves a single connection. The thread appends to request without a lock, so the test may
    // read it only after the join.
    std::thread server([&] {
        int c = accept4(web, nullptr, nullptr, SOCK_CLOEXEC);
        char buf[1024];
        // The request may arrive in pieces; the empty line ends its header. End of stream or a
        // read error also ends the loop.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t got = read(c, buf, sizeof buf);
            if (got <= 0) break;
            request.append(buf, size_t(got));
        }
        // The hex escape stops at '<', which is no hex digit, so the body ends in the single
        // control byte 1.
        const std::string answer = "HTTP/1.1 200 OK\r\n\r\n<html><body>203.0.113.7\x01</body></html>";
        if (write(c, answer.data(), answer.size()) < 0) {}
        // The answer carries no Content-Length, so closing the connection is what marks its end.
        close(c);
    });
    const uint32_t loopback = htonl(INADDR_LOOPBACK);
    PlatLookupSetOverride("checkip.test", &loopback, 1, 0);
    PlatLookupSetOverride("open.test", &loopback, 1, 0);
    // Zero addresses make the look-up of this name fail, while the run must still go on to
    // open.test.
    PlatLookupSetOverride("missing.test", nullptr, 0, 0);
    PlatLookupSetOverride("trace.test", &loopback, 1, 0);
    DiagHosts hosts;
    hosts.externalAddress = "checkip.test";
    hosts.webPort = webPort;
    hosts.servers = {"missing.test", "open.test"};
    hosts.ports = {openPort, closedPort};
    hosts.traceHost = "trace.test";
    const std::string path = dir + "/NetworkDiag.log";
    std::u16string wpath(path.begin(), path.end());
    std::vector<std::pair<uint32_t, bool>> progress;
    // The callback fills progress from the run's own thread without a lock, so the vector must
    // outlive the run and is read only after DiagFinish.
    DiagRun* run = DiagStart(wpath.c_str(), hosts,
                             [](void* user, uint32_t test, bool done) {
                                 static_cast<std::vector<std::pair<uint32_t, bool>>*>(user)->push_back({test, done});
                             },
                             &progress);
    EXPECT_TRUE(DiagFinish(run));
    server.join();
    close(web);
    close(open);
    PlatLookupClearOverrides();

    EXPECT_EQ(request, "GET /index.html HTTP/1.1\r\nHost: checkip.test\r\n\r\n");
    // Six tests report a start and an end each; test 2, for example, fills entries 4 and 5.
    ASSERT_EQ(progress.size(), 12u);
    for (uint32_t t = 0; t < 6; ++t) {
        EXPECT_EQ(progress[2 * t], std::make_pair(t, false));
        EXPECT_EQ(progress[2 * t + 1], std::make_pair(t, true));
    }
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask keeps the group and other bits: mode 0600 gives 0, while 0640 would leave 040 and
    // fail.
    EXPECT_EQ(st.st_mode & 077, 0u);
    const std::string log = Lines(ReadAll(path));
    EXPECT_EQ(log.rfind("Corvane diagnostic utility [", 0), 0u);
    size_t at = 0;
    for (uint32_t t = 0; t < 6; ++t) {
        // Each search begins at the section found before it, so the sections must also come in
        // test order.
        size_t next = log.find(Section(DiagTestLabel(t)), at);
        ASSERT_NE(next, std::string::npos) << DiagTestLabel(t);
        at = next;
    }
    EXPECT_NE(log.find("*--> /usr/sbin/ip addr <--*\n"), std::string::npos);
    EXPECT_NE(log.find("*--> /usr/sbin/ip route <--*\n"), std::string::npos);
    EXPECT_NE(log.find("\n203.0.113.7\n\n"), std::string::npos);  // the body, control character dropped
    EXPECT_NE(log.find("missing.test - address lookup failed\n"), std::string::npos);
    char line[96];
    // The address is right-aligned in 20 columns: with a five-digit port it has 15 characters and
    // gets five spaces in front.
    std::snprintf(line, sizeof line, "%20s - connect succeeded\n", ("127.0.0.1:" + std::to_string(openPort)).c_str());
    EXPECT_NE(log.find(line), std::string::npos) << log;
    std::snprintf(line, sizeof line, "%20s - connect failed\n", ("127.0.0.1:" + std::to_string(closedPort)).c_str());
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_NE(log.find("DirectX level: 0x9020\n"), std::string::npos);
    const std::string end = Section("Result") + "Test complete\n<EOF>\n";
    // Must hold before the substr below, because the unsigned subtraction would wrap for a shorter
    // log.
    ASSERT_GE(log.size(), end.size());
    EXPECT_EQ(log.substr(log.size() - end.size()), end);
    TestScratchRemove(dir);
}

TEST(Diag, CancelDuringTheFirstTest) {
    const std::string dir = TempDir("diagcancel");
    const std::string path = dir + "/NetworkDiag.log";
    std::u16string wpath(path.begin(), path.end());
    // The callback can run before DiagStart has returned the handle it needs. It therefore spins
    // until ready is set, which happens only after run is stored.
    struct Ctx {
        DiagRun* run = nullptr;
        std::atomic<bool> ready{false};
    } ctx;
    DiagHosts hosts = DiagDefaultHosts();
    ctx.run = DiagStart(wpath.c_str(), hosts,
                        [](void* user, uint32_t test, bool done) {
                            auto* c = static_cast<Ctx*>(user);
                            while (!c->ready) std::this_thread::yield();
                            // Cancels on the start notice of test 0, so that test's banner is in
                            // the log but the banner of test 1 must not be.
                            if (test == 0 && !done) DiagCancel(c->run);
                        },
                        &ctx);
    ctx.ready = true;
    EXPECT_FALSE(DiagFinish(ctx.run));
    const std::string log = Lines(ReadAll(path));
    EXPECT_NE(log.find(Section(DiagTestLabel(0))), std::string::npos);
    EXPECT_EQ(log.find(Section(DiagTestLabel(1))), std::string::npos);
    const std::string end = Section("Result") + "Test canceled\n<EOF>\n";
    ASSERT_GE(log.size(), end.size());
    EXPECT_EQ(log.substr(log.size() - end.size()), end);
    TestScratchRemove(dir);
}

TEST(Diag, CommandOutputRules) {
    struct Case {
        // Paths to try in order, ended by a null pointer.
        std::vector<const char*> candidates;
        std::vector<std::string> args;
        // The banner names the command, then comes its output with stderr included. A line with
        // the exit code follows only when the code is not 0, as with 3 below.
        std::string              expected;
    };
    const std::vector<Case> cases = {
        {{"/nonexistent/tool", nullptr}, {"x"}, "*--> /nonexistent/tool x <--*\ntool is not installed\n"},
        // A last line without LF keeps its text and gets its line end.
        {{"/bin/sh", nullptr}, {"-c", "printf 'a\\nb'"}, "*--> /bin/sh -c printf 'a\\nb' <--*\na\nb\n"},
        {{"/bin/sh", nullptr}, {"-c", "echo err >&2; exit 3"},
         "*--> /bin/sh -c echo err >&2; exit 3 <--*\nerr\n'/bin/sh -c echo err >&2; exit 3' exit code 3\n"},
        // The first installed candidate runs.
        {{"/nonexistent/sh", "/bin/sh", nullptr}, {"-c", "true"}, "*--> /bin/sh -c true <--*\n"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> candidates = c.candidates;
        std::string out;
        DiagRunCommand(candidates.data(), c.args, &out, -1);
        EXPECT_EQ(out, c.expected);
    }
}

// The body runs from the first opening tag to the closing tag after it, and both must be present
// in that order. Control characters are dropped except tab and LF, so an escape sequence loses
// only its ESC byte and "[31m" stays.
TEST(Diag, AnswerBody) {
    struct Case {
        const char* response;
        bool        ok;
        const char* body;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n<body>1.2.3.4</body>", true, "1.2.3.4"},
        {"<body>a</body><body>b</body>", true, "a"},
        {"<body>open", false, ""},
        {"</body><body>", false, ""},
        {"<body>\x1b[31mred\ttab\n</body>", true, "[31mred\ttab\n"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        std::string body;
        EXPECT_EQ(DiagExtractBody(c.response, std::strlen(c.response), &body), c.ok) << c.response;
        if (c.ok) {
            EXPECT_EQ(body, c.body);
        }
    }
}

TEST(Diag, ClientDiagOptionWritesTheLog) {
    std::string home, client;
    ASSERT_TRUE(childrun::MakeHome(VY_CLIENT_PATH, "vydiag", &home, &client));
    int errFd = -1;
    const pid_t pid = childrun::Spawn({client, "-diag"}, childrun::Environment(home, {"SDL_VIDEODRIVER=dummy"}), &errFd);
    ASSERT_GT(pid, 0);
    std::string err;
    char buf[4096];
    // Stderr is drained to its end before waitpid, because a child that fills the stream's buffer
    // would block and never exit.
    ssize_t got;
    while ((got = read(errFd, buf, sizeof buf)) > 0) err.append(buf, size_t(got));
    close(errFd);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Any exit code passes here; only an end by a signal fails.
    EXPECT_TRUE(WIFEXITED(status)) << err;
    const std::string log = Lines(ReadAll(home + "/Documents/Velmora/NetworkDiag.log"));
    ASSERT_FALSE(log.empty()) << err;
    for (uint32_t t = 0; t < 6; ++t) {
        EXPECT_NE(log.find(Section(DiagTestLabel(t))), std::string::npos) << DiagTestLabel(t);
        EXPECT_NE(err.find(std::string(DiagTestLabel(t))), std::string::npos);
    }
    EXPECT_NE(log.find("Auth1.velmora.example\n"), std::string::npos);
    EXPECT_NE(log.find("Test complete\n<EOF>\n"), std::string::npos);
    childrun::RemoveTree(home);
}

TEST(Diag, DialogRunsTheTestsAndOpensTheLog) {
    // Headless: the dialog is driven by itself and "View results" is pressed
    // once every test is done; a recorder stands in for the viewer.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const std::string dir = TempDir("diagdialog");
    const std::string recorder = dir + "/viewer", record = dir + "/opened";
    {
        // The inner scope closes the script before it is run, since Linux refuses to execute a
        // file that is still open for writing.
        std::ofstream s(recorder);
        // The path is written under a temporary name and then renamed, so once the record exists
        // it is complete.
        s << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record << ".part'\nmv '" << record << ".part' '" << record
          << "'\n";
    }
    chmod(recorder.c_str(), 0700);
    PlatSetWebOpener(recorder.c_str());
    const std::string path = dir + "/NetworkDiag.log";
    std::u16string wpath(path.begin(), path.end());
    DiagSetAutoView(true);
    DiagRunDialog(wpath.c_str());
    DiagSetAutoView(false);
    // The viewer may still be running when the dialog returns, so the record is polled for. On a
    // timeout ReadAll gives an empty string and the comparison below fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    struct stat st;
    while (stat(record.c_str(), &st) != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    PlatSetWebOpener(nullptr);
    // The script prints its first argument without a line end, so the record must equal the path
    // exactly.
    EXPECT_EQ(ReadAll(record), path);
    const std::string log = Lines(ReadAll(path));
    EXPECT_NE(log.find("Test complete\n<EOF>\n"), std::string::npos);
    TestScratchRemove(dir);
}
