// The client program with its interface, headless, beside the loopback
// login and game servers, with the game data of Tools/Data/MkData and the portal
// stand-in in its data archive: the login frame shows the login dialog,
// the start-up e-mail and password sign in through it, and the account's
// login result brings the hand-over to character select; an account the
// server asks a matrix-card answer of stops at the matrix card instead, one
// whose address is not validated at the validation dialog and one that
// accepted an older agreement at the agreement. The
// client then quits cleanly on SIGTERM and the password shows up nowhere on
// its standard error.
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tests/Integration/LoopbackHost.h"
#include "Tools/Servers/TestServer/TsLogin.h"
#include "Tests/Shell/ChildRun.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

TEST(UiLoginFrame, TheStartUpSignInReachesCharacterSelectThroughTheLoginFrame) {
    struct Case {
        const char* name;
        bool        matrixCard;
        const char* until;  // the standard-error line the run waits for
        uint32_t    status = 0;  // the account's validation state
        int32_t     eula = -1;   // the agreement version it accepted; -1 the current one
    };
    const Case cases[] = {
        {"plain account", false, "handing over to character select"},
        {"matrix card asked", true, "dialog of kind 2 (\"MatrixCard\")"},
        {"address not validated", false, "dialog of kind 4 (\"ValidationError\")", 2},
        {"older agreement accepted", false, "dialog of kind 0 (\"Eula\")", 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string home, client;
        ASSERT_TRUE(childrun::MakeHome(VY_CLIENT_PATH, "vyloginframe", &home, &client));
        const std::string archive = home + "/bin/Vy.dat";
        ASSERT_EQ(std::system((std::string(VY_PYTHON3) + " '" + VY_MKDATA + "' client '" + archive + "'").c_str()), 0);
        ASSERT_EQ(std::system(("'" + std::string(VY_PORTAL_ARCHIVE_TOOL) + "' '" + archive + "' '" + VY_PORTAL_LIB + "'")
                                  .c_str()),
                  0);

        auto world = std::make_shared<ts::LoginWorld>();
        world->accountsPath = std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt";
        {
            ts::LoginAccountSettings s;
            s.matrixCard = c.matrixCard;
            s.cells[0] = 3, s.cells[1] = 41, s.cells[2] = 80;
            s.status = c.status;
            s.eula = c.eula;
            world->accounts["ada@example.com"] = s;
        }
        ts::TestServer server;
        server.SetHandler(ts::Kind::Login, ts::LoginHandler(world));
        server.SetHandler(ts::Kind::Game, ts::GameHandler(world));
        // A loopback address of this run's own keeps runs apart on port 6112.
        uint32_t host = loopback::StartOnOwnAddress(server, 17, 9);
        ASSERT_NE(host, 0u);
        {
            std::lock_guard<std::mutex> g(world->lock);
            world->gameHost = host;
        }
        const std::string addr = loopback::Address(host);

        int errFd = -1;
        const std::string until = c.until;
        const pid_t pid = childrun::Spawn({client, "-nosound", "-nodownload", "-authsrv", addr, "-email",
                                           "ada@example.com", "-password", "correct horse", "-character", "Ada Prime"},
                                          childrun::Environment(home, {"VELMORA_GFX=headless",
                                                                       "VELMORA_PORTAL_ACCOUNTS=" + world->accountsPath}),
                                          &errFd);
        ASSERT_NE(pid, 0);
        const std::string err = childrun::ReadAndStopWhen(pid, errFd, 60000, [&](const std::string& e) {
            return e.find(until) != std::string::npos;
        });
        int status = -1;
        const bool reaped = childrun::Reap(pid, &status);
        server.Stop();
        ASSERT_TRUE(reaped) << err;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
        EXPECT_NE(err.find("Vy: login frame shows its dialog of kind 1 (\"Login\")"), std::string::npos) << err;
        EXPECT_NE(err.find(until), std::string::npos) << err;
        const bool stops = c.matrixCard || c.status || c.eula >= 0;
        if (!stops)
            EXPECT_NE(err.find("Vy: login frame: signed in, 2 characters listed"), std::string::npos) << err;
        else
            EXPECT_EQ(err.find("handing over to character select"), std::string::npos) << err;
        EXPECT_NE(err.find("Vy: UI shut down; frame system stopped"), std::string::npos) << err;
        EXPECT_EQ(err.find("correct horse"), std::string::npos) << err;
        {
            std::lock_guard<std::mutex> g(world->lock);
            EXPECT_EQ(world->signedIn, 1u);
        }
        childrun::RemoveTree(home);
    }
}

}  // namespace
