// The character creation road's host: the loopback login and game servers
// and a home with the test program as the client, whose
// ClientRoadCreate.Child (Tests/Integration/ClientRoadCreateTest.cpp) runs
// the client's own entry with a script of pushed SDL input for one phase:
// "create" (logs out, signs in by typing, creates a character and plays it),
// "play" (plays the created character into the map) or "shots" (with the
// road shots on, signs in, opens creation and goes through its steps, each
// once its shot is taken, ending at the name step).
#pragma once
#include "Tests/Integration/LoopbackHost.h"
#include "Tests/Shell/ChildRun.h"
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace createroadrun {

// The child's phase, the login server's address, and more options of the
// client (e.g. "-dx8").
constexpr char kPhaseVar[] = "VY_CREATE_ROAD";
constexpr char kAddrVar[] = "VY_CREATE_ROAD_AUTHSRV";
constexpr char kArgsVar[] = "VY_CREATE_ROAD_ARGS";

// The loopback servers and a home with the running test program as the
// client; Run starts the client's entry in it for one phase of the script.
struct Host {
    std::string                     home, program;
    std::shared_ptr<ts::LoginWorld> world = std::make_shared<ts::LoginWorld>();
    ts::TestServer                  server;
    uint32_t                        host = 0;
    // The test case of this program that runs the client's entry.
    std::string                     child = "ClientRoadCreate.Child";

    // False when the home, the data or the servers could not be made.
    bool Start(uint32_t salt) {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) return false;
        self[n] = 0;
        if (!childrun::MakeHome(self, "vycreateroad", &home, &program)) return false;
        const std::string archive = home + "/bin/Vy.dat";
        if (std::system((std::string(VY_PYTHON3) + " '" + VY_MKDATA + "' client '" + archive + "'").c_str()) != 0)
            return false;
        if (std::system(("'" + std::string(VY_PORTAL_ARCHIVE_TOOL) + "' '" + archive + "' '" + VY_PORTAL_LIB + "'")
                            .c_str()) != 0)
            return false;
        world->accountsPath = std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt";
        world->instanceMap = 12;
        world->instanceMapFile = 65288;
        server.SetHandler(ts::Kind::Login, ts::LoginHandler(world));
        server.SetHandler(ts::Kind::Game, ts::GameHandler(world));
        host = loopback::StartOnOwnAddress(server, salt, 17);
        if (!host) return false;
        std::lock_guard<std::mutex> g(world->lock);
        world->gameHost = host;
        return true;
    }
    ~Host() {
        server.Stop();
        // VY_ROAD_SHOTS_KEEP keeps the shots, as the other road tests do.
        if (!home.empty() && !getenv("VY_ROAD_SHOTS_KEEP")) childrun::RemoveTree(home);
    }

    // The client's standard error; its exit status 0 and no password in it
    // are checked.
    std::string Run(const char* phase, std::vector<std::string> more = {}) {
        std::vector<std::string> env = {std::string(kPhaseVar) + "=" + phase,
                                        std::string(kAddrVar) + "=" + loopback::Address(host),
                                        "VELMORA_GFX=headless", "SDL_VIDEODRIVER=dummy",
                                        "VELMORA_PORTAL_ACCOUNTS=" + world->accountsPath,
                                        std::string("VY_CREATE_ROAD_LOG=") + (getenv("VY_CREATE_ROAD_LOG") ? "1" : "")};
        env.insert(env.end(), more.begin(), more.end());
        int errFd = -1;
        const pid_t pid = childrun::Spawn({program, "--gtest_filter=" + child},
                                          childrun::Environment(home, env, "GTEST_"), &errFd);
        EXPECT_NE(pid, 0);
        if (!pid) return std::string();
        std::string err;
        childrun::ReadOutput(errFd, err, 150000, [] {});
        close(errFd);
        int status = -1;
        EXPECT_TRUE(childrun::Reap(pid, &status)) << err;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << phase << "\n" << err;
        EXPECT_EQ(err.find("correct horse"), std::string::npos) << err;
        return err;
    }
};

}  // namespace createroadrun
