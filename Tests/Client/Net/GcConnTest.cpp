// Server connections and the login layer's socket events on a real main
// event context (one child process): the remembered good address chosen
// from a look-up's list, connect retries and their final failure, the
// refused connection's events, and the login status.
#include "Client/Net/GcConn.h"
#include "Client/Net/GcSrv.h"
#include "Base/Exe/ExeIo.h"
#include "Base/rtl/Log.h"
#include "Platform/Posix/PosixLookup.h"
#include "Shell/Evt.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

uint16_t g_port;
int g_step;
std::vector<std::string> g_events;  // "<kind>:<event>" and notes
LogReader* g_logs;
int g_retryAuth, g_retryGame;

void Note(const std::string& s) { g_events.push_back(s); }

void ScanLogs() {
    int32_t level;
    while (const char16_t* t = LogReaderNext(g_logs, &level)) {
        std::string s(t, t + std::char_traits<char16_t>::length(t));
        g_retryAuth += s.find("Retrying auth server connection") != std::string::npos;
        g_retryGame += s.find("Retrying game server connection") != std::string::npos;
    }
}

SockAddr Addr(uint32_t host, uint16_t port) {
    SockAddr a{};
    a.family = SOCK_ADDR_FAMILY_INET;
    a.addr = htonl(host);
    a.port = htons(port);
    return a;
}

void Step();

int Command(uint32_t kind, uint32_t event, const void* data) {
    ScanLogs();
    std::string e = std::to_string(kind) + ":" + std::to_string(event);
    if (event == GC_CMD_CONNECTED) {
        GcConnected c;
        std::memcpy(&c, data, sizeof c);
        e += "@" + std::to_string(ntohl(c.addr.addr) & 0xFF);
        Note(e);
        return 0;  // refused: the socket is shut down, events 2 and 3 follow
    }
    Note(e);
    if (event == GC_CMD_DESTROY || event == GC_CMD_CONNECT_FAILED) Step();
    return 1;
}
int Auth(uint32_t event, SocketRecord*, uint32_t, const void* data, uintptr_t*) { return Command(3, event, data); }
int Game(uint32_t event, SocketRecord*, uint32_t, const void* data, uintptr_t*) { return Command(0, event, data); }

void Step() {
    switch (++g_step) {
    case 1: {
        // A look-up gives three addresses; the remembered one is taken.
        const uint32_t addrs[] = {htonl(0x7F000001), htonl(0x7F000002), htonl(0x7F000003)};
        PlatLookupSetOverride("Auth1.velmora.example", addrs, 3, 0);
        Note("status " + std::to_string(GcConnGetAuthStatus()));
        const SockAddr good = Addr(0x7F000002, g_port);
        GcConnStartAuth(0, &good);
        Note("status " + std::to_string(GcConnGetAuthStatus()));
        break;
    }
    case 2: {
        // Nothing listens on 127.0.0.9: three tries, then failure.
        const uint8_t pre[64] = {0, 5, 12};
        const SockAddr a = Addr(0x7F000009, 1);  // the port becomes the server's
        GcConnStartGame(GC_KIND_GAME, &a, pre, sizeof pre);
        break;
    }
    case 3: {
        const std::string port = std::to_string(g_port);
        const std::u16string fixed = u"127.0.0.9:" + std::u16string(port.begin(), port.end());
        GcConnSetAuthServer(fixed.c_str());
        Note("status " + std::to_string(GcConnGetAuthStatus()));
        GcConnStartAuth(0, nullptr);
        break;
    }
    default: {
        ScanLogs();
        SockAddr good;
        GcConnGetRememberedGood(&good);
        Note("good " + std::to_string(good.addr) + " retries " + std::to_string(g_retryAuth) + "/" +
             std::to_string(g_retryGame) + " status " + std::to_string(GcConnGetAuthStatus()));
        GcConnShutdown();
        EvtQuitContext();
    }
    }
}

void Init(const EvtDispatchInfo*, const void*) {
    g_logs = LogReaderOpen(0);
    GcSrvInit();
    GcSrvSetCommand(GC_KIND_AUTH, Auth);
    GcSrvSetCommand(GC_KIND_GAME, Game);
    GcConnInit(g_port);
    Step();
}

int Listen(uint32_t host, uint16_t port, uint16_t* out) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(host);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) || listen(fd, 4)) return -1;
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    if (out) *out = ntohs(sa.sin_port);
    return fd;
}

// The child: the main context with the three listeners; its events go to
// `out`.
void RunContext(const std::string& out) {
    alarm(60);
    int l1 = Listen(0x7F000001, 0, &g_port);
    int l2 = Listen(0x7F000002, g_port, nullptr);
    int l3 = Listen(0x7F000003, g_port, nullptr);
    if (l1 < 0 || l2 < 0 || l3 < 0) _exit(10);
    if (!EvtCreateMainContext(Init, 0, nullptr, nullptr)) _exit(11);
    ExeWaitForExit();
    GcConnWaitIdle();
    std::ofstream f(out);
    for (const std::string& e : g_events) f << e << "\n";
    f.close();
    _exit(0);
}

}  // namespace

// The context runs in a process of its own that starts afresh (a death
// test's child runs the binary again): a child forked from here would
// inherit the state of the layers earlier tests started, but not their
// threads.
TEST(GcConn, RememberedAddressRetriesAndFailures) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* given = std::getenv("VY_GCCONN_EVENTS");  // set in the child by its parent
    const std::string out = given ? given : "/tmp/gcconn." + std::to_string(getpid());
    setenv("VY_GCCONN_EVENTS", out.c_str(), 1);
    EXPECT_EXIT(RunContext(out), ::testing::ExitedWithCode(0), "");
    unsetenv("VY_GCCONN_EVENTS");
    std::ifstream in(out);
    std::vector<std::string> got;
    for (std::string l; std::getline(in, l);) got.push_back(l);
    unlink(out.c_str());
    const std::vector<std::string> want = {
        "status 26",   // nothing known yet
        "status -1",   // the look-up runs
        "3:1@2",       // connected to the remembered address, refused
        "3:2", "3:3",  // then lost and destroyed, in that order
        "0:0",         // the game server: three tries, then failure
        "status 58",   // a fixed address known, no attempt
        "3:0",         // the login server: two tries, then failure
        "good 0 retries 1/2 status 58",
    };
    EXPECT_EQ(got, want);
}
