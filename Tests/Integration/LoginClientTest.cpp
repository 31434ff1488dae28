// The client program itself on the sign-in road: started with e-mail,
// password and character options beside the loopback login and game
// servers, with the portal stand-in in the data archive beside it, it signs
// in, plays the character and reaches the game server, headless. The
// password shows up nowhere: not on standard error, not in any file the
// client left in its home. A sign-in that is refused, or a login server that
// falls silent, ends the headless client with its reason and a failure
// status; without the interface no window and no login screen is made.
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tests/Integration/LoopbackHost.h"
#include "Tools/Servers/TestServer/TsLogin.h"
#include "Tests/Shell/ChildRun.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Files(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            const std::string p = dir + "/" + n;
            struct stat st;
            if (lstat(p.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                const auto sub = Files(p);
                out.insert(out.end(), sub.begin(), sub.end());
            } else if (S_ISREG(st.st_mode)) {
                out.push_back(p);
            }
        }
        closedir(d);
    }
    return out;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A scratch home with the client, and in its archive the game data (when
// asked: the string files the error texts come from) and the portal
// stand-in; false when that fails.
bool MakeClientHome(const char* prefix, bool gameData, std::string* home, std::string* client) {
    if (!childrun::MakeHome(VY_CLIENT_PATH, prefix, home, client)) return false;
    const std::string archive = *home + "/bin/Vy.dat";
    if (gameData && std::system((std::string(VY_PYTHON3) + " '" + VY_MKDATA + "' client '" + archive + "'").c_str()) != 0)
        return false;
    return std::system(("'" + std::string(VY_PORTAL_ARCHIVE_TOOL) + "' '" + archive + "' '" + VY_PORTAL_LIB + "'").c_str()) ==
           0;
}

// The loopback login server, and with `game` the game server told of its
// address, on a loopback address of this run's own (the game server listens
// on the client's server port like the login server, and the own address
// keeps runs apart): the host, 0 when they did not start.
uint32_t StartServers(ts::TestServer& server, const std::shared_ptr<ts::LoginWorld>& world, bool game) {
    world->accountsPath = std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt";
    server.SetHandler(ts::Kind::Login, ts::LoginHandler(world));
    if (game) server.SetHandler(ts::Kind::Game, ts::GameHandler(world));
    const uint32_t host = loopback::StartOnOwnAddress(server, 0, 7);
    std::lock_guard<std::mutex> g(world->lock);
    world->gameHost = host;
    return host;
}

}  // namespace

TEST(LoginClient, CommandLineSignInReachesTheGameServer) {
    std::string home, client;
    ASSERT_TRUE(MakeClientHome("vylogin", false, &home, &client));
    auto world = std::make_shared<ts::LoginWorld>();
    ts::TestServer server;
    const uint32_t host = StartServers(server, world, true);
    ASSERT_NE(host, 0u);
    const std::string addr = loopback::Address(host);

    int errFd = -1;
    const pid_t pid = childrun::Spawn(
        {client, "-nosound", "-nodownload", "-noui", "-authsrv", addr, "-email", "Ada@Example.com", "-password", "correct horse",
         "-character", "Ada Second"},
        childrun::Environment(home, {"VELMORA_PORTAL_ACCOUNTS=" + world->accountsPath, "SDL_VIDEODRIVER=dummy"}),
        &errFd);
    ASSERT_NE(pid, 0);
    const std::string err = childrun::ReadAndStopWhen(pid, errFd, 60000, [](const std::string& e) {
        return e.find("Vy: game server reached") != std::string::npos ||
               e.find("Vy: sign-in stopped") != std::string::npos;
    });
    int status = -1;
    ASSERT_TRUE(childrun::Reap(pid, &status));
    server.Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
    for (const char* step : {"Vy: signing in through the portal", "Vy: signed in: 2 characters", "Vy: playing Ada Second",
                             "Vy: game server reached"})
        EXPECT_NE(err.find(step), std::string::npos) << step << "\n" << err;
    // Without the interface there is no login screen.
    EXPECT_EQ(err.find("login frame"), std::string::npos) << err;
    {
        std::lock_guard<std::mutex> g(world->lock);
        EXPECT_EQ(world->signedIn, 1u);
        EXPECT_EQ(world->gamePreambleOk, 1u);
        EXPECT_EQ(world->gamePreambleBad, 0u);
    }
    // The password travels as the portal's digest only.
    const std::string password = "correct horse";
    const std::u16string wide = u"correct horse";
    const std::string wideBytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    EXPECT_EQ(err.find(password), std::string::npos);
    for (const std::string& f : Files(home)) {
        if (f.find("/bin/Vy") != std::string::npos && f.find(".dat") == std::string::npos) continue;  // the program
        const std::string bytes = Read(f);
        EXPECT_EQ(bytes.find(password), std::string::npos) << f;
        EXPECT_EQ(bytes.find(wideBytes), std::string::npos) << f;
    }
    childrun::RemoveTree(home);
}

namespace {

// A client started with the loopback login server and the portal stand-in:
// its standard error once it ended by itself (or was stopped after
// `limitMs`), and its wait status.
struct Ended {
    std::string err;
    int         status = -1;
    bool        byItself = false;
};

Ended RunToTheEnd(const std::vector<std::string>& options, long limitMs, ts::LoginFault fault = ts::LoginFault::None,
                  const std::vector<std::string>& env = {}) {
    Ended out;
    std::string home, client;
    if (!MakeClientHome("vyrefused", true, &home, &client)) return out;
    auto world = std::make_shared<ts::LoginWorld>();
    world->fault = fault;
    ts::TestServer server;
    const uint32_t host = StartServers(server, world, false);
    if (!host) return out;
    std::vector<std::string> argv = {client, "-nosound", "-nodownload", "-noui", "-authsrv", loopback::Address(host)};
    argv.insert(argv.end(), options.begin(), options.end());
    int errFd = -1;
    std::vector<std::string> vars = {"VELMORA_PORTAL_ACCOUNTS=" + world->accountsPath, "SDL_VIDEODRIVER=dummy"};
    vars.insert(vars.end(), env.begin(), env.end());
    const pid_t pid = childrun::Spawn(argv, childrun::Environment(home, vars), &errFd);
    if (!pid) return out;
    // The output ends when the client does; past the limit it is stopped.
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    childrun::ReadOutput(errFd, out.err, limitMs, [] {});
    out.byItself = childrun::ElapsedMs(start) < limitMs;
    close(errFd);
    if (!out.byItself) kill(pid, SIGTERM);
    childrun::Reap(pid, &out.status);
    server.Stop();
    childrun::RemoveTree(home);
    return out;
}

}  // namespace

// A sign-in the portal or the login server refuses ends the headless client:
// the last line gives the reason in words and the code, and the process
// ends by itself with a failure status, as nothing more would happen. The
// words are the error table's text in the game data where the table lists
// the code, else the road's own.
TEST(LoginClient, ARefusedCommandLineSignInEndsTheClientWithItsReason) {
    struct Case {
        const char* name;
        const char* email;
        const char* password;
        const char* code;
        const char* words;
    } cases[] = {
        {"wrong password", "Ada@Example.com", "not the password", "(code 3)",
         "The request could not be completed. Please check your details and try again."},
        {"no game account", "none@example.com", "pw-none-1", "(code 244)",
         "no game account belongs to this portal account"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ended r = RunToTheEnd({"-email", c.email, "-password", c.password}, 60000);
        EXPECT_TRUE(r.byItself) << r.err;
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) != 0) << r.status << "\n" << r.err;
        const size_t at = r.err.find("Vy: sign-in stopped at the sign-in: ");
        ASSERT_NE(at, std::string::npos) << r.err;
        const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
        EXPECT_NE(line.find(std::string(": ") + c.words + " " + c.code), std::string::npos) << line;
        EXPECT_EQ(r.err.find("game server reached"), std::string::npos) << r.err;
    }
}

// A login server that falls silent in the middle of its hello or of its
// reply, leaving the connection open, is dropped once it has been silent for
// the login road's limit (shortened here): the road ends with the link's
// error in the error table's words, and the headless client ends with a
// failure status.
TEST(LoginClient, ALoginServerSilentMidMessageIsDroppedAndTheRoadEnds) {
    struct Case {
        const char*    name;
        ts::LoginFault fault;
        const char*    what;
        const char*    words;
    } cases[] = {
        {"mid-hello", ts::LoginFault::SilentMidHello, "while the connection opened",
         "The login server could not be reached. Please check your network connection and try again. (code 58)"},
        {"mid-reply", ts::LoginFault::SilentMidReply, "while a reply was awaited",
         "The connection to the server was lost. (code 7)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        const Ended r = RunToTheEnd({"-email", "Ada@Example.com", "-password", "correct horse"}, 60000, c.fault,
                                    {"VELMORA_LOGIN_SILENCE_MS=400"});
        EXPECT_TRUE(r.byItself) << r.err;
        EXPECT_LT(childrun::ElapsedMs(start), 30000) << "ended only by the default limit";
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) != 0) << r.status << "\n" << r.err;
        const size_t at = r.err.find("Vy: login server dropped: silent for ");
        ASSERT_NE(at, std::string::npos) << r.err;
        EXPECT_NE(r.err.substr(at, r.err.find('\n', at) - at).find(c.what), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string("Vy: sign-in stopped at the sign-in: ") + c.words), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("signed in:"), std::string::npos) << r.err;
    }
}

// Without the interface the client opens no window even where a display is
// there: run under a private X server (xvfb-run, see CMakeLists.txt), the
// sign-in reaches the game server while no window of the client exists on
// the display, and no login screen is made.
TEST(LoginClientNoUiOnDisplay, CTEST_NoWindowAndNoLoginScreen) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
    std::string home, client;
    ASSERT_TRUE(MakeClientHome("vynouix", false, &home, &client));
    auto world = std::make_shared<ts::LoginWorld>();
    ts::TestServer server;
    const uint32_t host = StartServers(server, world, true);
    ASSERT_NE(host, 0u);
    // The display's own video driver, as a person's run would have it.
    int errFd = -1;
    const pid_t pid = childrun::Spawn(
        {client, "-nosound", "-nodownload", "-noui", "-authsrv", loopback::Address(host), "-email", "Ada@Example.com",
         "-password", "correct horse"},
        childrun::Environment(home, {"VELMORA_PORTAL_ACCOUNTS=" + world->accountsPath}, "SDL_VIDEODRIVER"), &errFd);
    ASSERT_NE(pid, 0);
    // The windows on the display are counted once the game server is
    // reached (the game window, when there is one, is up long before).
    int windows = -1;
    std::string err;
    bool stopped = false;
    childrun::ReadOutput(errFd, err, 60000, [&] {
        if (stopped || err.find("Vy: game server reached") == std::string::npos) return;
        windows = std::system("xdotool search --name '^Velmora$' >/dev/null 2>&1") == 0 ? 1 : 0;
        kill(pid, SIGTERM);
        stopped = true;
    });
    close(errFd);
    int status = -1;
    ASSERT_TRUE(childrun::Reap(pid, &status));
    server.Stop();
    childrun::RemoveTree(home);
    ASSERT_TRUE(stopped) << err;
    EXPECT_EQ(windows, 0) << "a window of the client is on the display\n" << err;
    EXPECT_EQ(err.find("login frame"), std::string::npos) << err;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
}
