// The player's road through the client program itself, headless: beside the
// loopback login and game servers, with the game data of Tools/Data/MkData and
// the portal stand-in in its data archive, the start-up e-mail, password
// and character sign in, the character list arrives, the start-up
// character is played, the game server's instance brings the load screen,
// the map world loads the archive's map and the player's agent brings the
// game view. A start-up character the account does not list stops at
// character select. The client then quits cleanly on SIGTERM.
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

// The lines of the road, in the order the client prints them.
std::vector<std::string> RoadLines(const std::string& err) {
    static const char* const kSteps[] = {
        "Vy: login frame shows its dialog of kind 1",
        "Vy: login frame drawn with its login dialog",
        "Vy: login frame: signed in",
        "Vy: character select plays",
        "Vy: the start-up character",
        "Vy: travel to map",
        "Vy: load screen up",
        "Vy: map 12 ",
        "Vy: the map world ended",
        "Vy: UI shut down",
    };
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < err.size()) {
        size_t end = err.find('\n', at);
        if (end == std::string::npos) end = err.size();
        const std::string line = err.substr(at, end - at);
        for (const char* s : kSteps)
            if (line.rfind(s, 0) == 0) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

TEST(ClientRoad, TheStartUpSignInPlaysTheCharacterIntoTheArchivesMap) {
    struct Case {
        const char*              name;
        const char*              character;
        const char*              until;  // the standard-error line the run waits for
        std::vector<std::string> road;
    };
    const Case cases[] = {
        {"the account's character", "Ada Prime", "the game view is up",
         {"Vy: login frame shows its dialog of kind 1 (\"Login\")",
          "Vy: login frame drawn with its login dialog",
          "Vy: login frame: signed in, 2 characters listed; handing over to character select",
          "Vy: character select plays the start-up character \"Ada Prime\"",
          "Vy: travel to map 0 requested (kind 1)",
          "Vy: load screen up for map 12",
          "Vy: map 12 loaded (file 65288)",
          "Vy: map 12 entered as \"Ada Prime\"; the game view is up",
          "Vy: UI shut down; frame system stopped, game view context gone, impostors stopped, agent views stopped"}},
        {"a character the account lacks", "Nobody", "waits for a choice",
         {"Vy: login frame shows its dialog of kind 1 (\"Login\")",
          "Vy: login frame drawn with its login dialog",
          "Vy: login frame: signed in, 2 characters listed; handing over to character select",
          "Vy: the start-up character \"Nobody\" is not on this account; character select waits for a choice",
          "Vy: UI shut down; frame system stopped, game view context gone, impostors stopped, agent views stopped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string home, client;
        ASSERT_TRUE(childrun::MakeHome(VY_CLIENT_PATH, "vyclientroad", &home, &client));
        const std::string archive = home + "/bin/Vy.dat";
        ASSERT_EQ(std::system((std::string(VY_PYTHON3) + " '" + VY_MKDATA + "' client '" + archive + "'").c_str()), 0);
        ASSERT_EQ(std::system(("'" + std::string(VY_PORTAL_ARCHIVE_TOOL) + "' '" + archive + "' '" + VY_PORTAL_LIB + "'")
                                  .c_str()),
                  0);

        auto world = std::make_shared<ts::LoginWorld>();
        world->accountsPath = std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt";
        // The instance the program form of the server describes: map 12 of
        // the archive's map file.
        world->instanceMap = 12;
        world->instanceMapFile = 65288;
        ts::TestServer server;
        server.SetHandler(ts::Kind::Login, ts::LoginHandler(world));
        server.SetHandler(ts::Kind::Game, ts::GameHandler(world));
        // A loopback address of this run's own keeps runs apart on port 6112.
        uint32_t host = loopback::StartOnOwnAddress(server, 29, 11);
        ASSERT_NE(host, 0u);
        {
            std::lock_guard<std::mutex> g(world->lock);
            world->gameHost = host;
        }
        const std::string addr = loopback::Address(host);

        int errFd = -1;
        const std::string until = c.until;
        const pid_t pid = childrun::Spawn({client, "-nosound", "-nodownload", "-authsrv", addr, "-email",
                                           "ada@example.com", "-password", "correct horse", "-character", c.character},
                                          childrun::Environment(home, {"VELMORA_GFX=headless",
                                                                       "VELMORA_PORTAL_ACCOUNTS=" + world->accountsPath}),
                                          &errFd);
        ASSERT_NE(pid, 0);
        const std::string err = childrun::ReadAndStopWhen(pid, errFd, 90000, [&](const std::string& e) {
            return e.find(until) != std::string::npos;
        });
        int status = -1;
        const bool reaped = childrun::Reap(pid, &status);
        server.Stop();
        ASSERT_TRUE(reaped) << err;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
        EXPECT_EQ(RoadLines(err), c.road) << err;
        EXPECT_EQ(err.find("correct horse"), std::string::npos) << err;
        {
            std::lock_guard<std::mutex> g(world->lock);
            EXPECT_EQ(world->signedIn, 1u);
        }
        childrun::RemoveTree(home);
    }
}

}  // namespace
