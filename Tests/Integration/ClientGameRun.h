// One run of the client program itself, headless, beside in-process
// loopback login and game servers: a scratch home with the game data of
// Tools/Data/MkData and the portal stand-in in its data archive, a loopback
// address of the run's own on port 6112, and the client's standard error.
#pragma once
#include "Tests/Integration/LoopbackHost.h"
#include "Tests/Shell/ChildRun.h"
#include "Tests/Support/ArchiveText.h"
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace clientgame {

struct Run {
    std::string                     home, client, archive, addr;
    std::shared_ptr<ts::LoginWorld> world = std::make_shared<ts::LoginWorld>();
    ts::TestServer                  server;

    Run() {
        world->accountsPath = std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt";
        world->instanceMap = 12;
        world->instanceMapFile = 65288;
    }
    ~Run() {
        server.Stop();
        if (!home.empty()) childrun::RemoveTree(home);
    }

    // The home, its archive and the servers; false when one of them fails.
    bool Prepare(const char* prefix) {
        if (!childrun::MakeHome(VY_CLIENT_PATH, prefix, &home, &client)) return false;
        archive = home + "/bin/Vy.dat";
        if (std::system((std::string(VY_PYTHON3) + " '" + VY_MKDATA + "' client '" + archive + "'").c_str()) != 0)
            return false;
        if (std::system(("'" + std::string(VY_PORTAL_ARCHIVE_TOOL) + "' '" + archive + "' '" + VY_PORTAL_LIB + "'")
                            .c_str()) != 0)
            return false;
        server.SetHandler(ts::Kind::Login, ts::LoginHandler(world));
        server.SetHandler(ts::Kind::Game, ts::GameHandler(world));
        uint32_t host = loopback::StartOnOwnAddress(server, 37, 13);
        if (!host) return false;
        {
            std::lock_guard<std::mutex> g(world->lock);
            world->gameHost = host;
        }
        addr = loopback::Address(host);
        return true;
    }

    // Starts the client with the start-up sign-in (`password` and
    // `character`), asks it to quit with `signal` once `done`(standard error
    // so far) holds (or after timeoutMs) and reaps it. *status is its wait
    // status (-1 when it had to be killed); returns its standard error.
    std::string Client(const std::string& password, const std::string& character,
                       const std::function<bool(const std::string&)>& done, int* status, int signal = SIGTERM,
                       long timeoutMs = 90000) {
        *status = -1;
        int errFd = -1;
        const pid_t pid = childrun::Spawn({client, "-nosound", "-nodownload", "-authsrv", addr, "-email",
                                           "ada@example.com", "-password", password, "-character", character},
                                          childrun::Environment(home, {"VELMORA_GFX=headless",
                                                                       "VELMORA_PORTAL_ACCOUNTS=" + world->accountsPath}),
                                          &errFd);
        if (!pid) return "the client did not start";
        std::string err;
        bool        signalled = false;
        childrun::ReadOutput(errFd, err, timeoutMs, [&] {
            if (!signalled && done(err)) {
                kill(pid, signal);
                signalled = true;
            }
        });
        close(errFd);
        int s = -1;
        if (childrun::Reap(pid, &s)) *status = s;
        return err;
    }
};

inline bool ExitedCleanly(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The preferences profile the client keeps in its archive (file 3), as
// plain text ("<none>" when the archive or the file is missing), read in a
// child so that the test process's file layer stays untouched.
inline std::string Profile(const std::string& archivePath) {
    const ArchiveRead r = ArchiveFilesInChild(std::u16string(archivePath.begin(), archivePath.end()), {3});
    if (!r.opened || r.files.at(3) == "<none>") return "<none>";
    const std::string& utf16 = r.files.at(3);
    std::string text;
    for (size_t i = 0; i + 1 < utf16.size(); i += 2) text.push_back(utf16[i + 1] ? '?' : utf16[i]);
    return text;
}

}  // namespace clientgame
