// Runs the client program along the player's road beside the loopback login
// and game servers, with its road shots (pictures and frame trees of every
// screen it settles on) written into a folder of the run.
#pragma once
#include "Tests/Integration/LoopbackHost.h"
#include "Tests/Shell/ChildRun.h"
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace roadrun {

struct Result {
    bool                     ok = false;    // started, reached the last step, ended with status 0
    std::string              err;           // the client's standard error
    std::string              home;          // the run's home (removed by Finish)
    std::string              shots;         // the folder of the road shots
    std::vector<std::string> steps;         // the steps written ("login", "select", "load", "map"), by name
    bool                     reaped = false; // the client ended by itself (not killed after the run's bound)
    int                      status = -1;    // its wait status
};

// Runs a shell command, returning its exit status and its output (standard
// output and error together).
inline int Command(const std::string& command, std::string* out) {
    out->clear();
    std::FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out->append(buffer, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The steps written into `folder`, by name.
inline std::vector<std::string> Steps(const std::string& folder) {
    std::vector<std::string> steps;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".ppm") == 0) steps.push_back(n.substr(0, n.size() - 4));
        }
        closedir(d);
    }
    std::sort(steps.begin(), steps.end());
    return steps;
}

struct Options {
    std::vector<std::string> args;                  // more arguments of the client
    std::vector<std::string> env;                   // more environment of the client
    const char*              character = "Ada Prime"; // null: no start-up sign-in
    std::string              until = "map";         // the step whose shot ends the run
    uint32_t                 salt = 31;             // keeps the loopback address apart from other runs
    uint32_t                 instanceMap = 12;      // the map the game server puts the player in
    // Called with the client's standard error so far, each time more arrives.
    std::function<void(const std::string&)> watch;
    // Whether the run asks the client to quit (SIGTERM) once `atUntil` ran;
    // when not, what `atUntil` did must end it.
    bool                     quitBySignal = true;
    // When set, the run goes on after the shot of `until`: called with the
    // standard error so far and the shots folder at least every 100 ms, it
    // drives the client and returns true once the client may be asked to quit.
    std::function<bool(const std::string&, const std::string&)> drive;
    // How long the client may run before it is stopped (ms).
    int                      limitMs = 120000;
    // The loopback servers' world, when the caller reads what the servers
    // saw while the client runs (null: the run makes its own).
    std::shared_ptr<ts::LoginWorld> world;
};

// Runs the road; waits for the shot of `until`, calls `atUntil` while the
// client still runs, then asks the client to quit.
template <class AtUntil>
Result Run(const Options& o, AtUntil atUntil) {
    Result r;
    std::string client;
    if (!childrun::MakeHome(VY_CLIENT_PATH, "vyroadshot", &r.home, &client)) return r;
    const std::string archive = r.home + "/bin/Vy.dat";
    if (std::system((std::string(VY_PYTHON3) + " '" + VY_MKDATA + "' client '" + archive + "'").c_str()) != 0) return r;
    if (std::system(("'" + std::string(VY_PORTAL_ARCHIVE_TOOL) + "' '" + archive + "' '" + VY_PORTAL_LIB + "'").c_str()) !=
        0)
        return r;
    r.shots = r.home + "/shots";
    if (mkdir(r.shots.c_str(), 0700) != 0) return r;

    const std::shared_ptr<ts::LoginWorld> world = o.world ? o.world : std::make_shared<ts::LoginWorld>();
    world->accountsPath = std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt";
    // The instance the program form of the server describes: map 12 (or the
    // one asked for) of the archive's map file.
    world->instanceMap = o.instanceMap;
    world->instanceMapFile = 65288;
    ts::TestServer server;
    server.SetHandler(ts::Kind::Login, ts::LoginHandler(world));
    server.SetHandler(ts::Kind::Game, ts::GameHandler(world));
    const uint32_t host = loopback::StartOnOwnAddress(server, o.salt, 13);
    if (!host) return r;
    {
        std::lock_guard<std::mutex> g(world->lock);
        world->gameHost = host;
    }
    std::vector<std::string> args = {client, "-nosound", "-nodownload", "-authsrv", loopback::Address(host)};
    if (o.character)
        args.insert(args.end(), {"-email", "ada@example.com", "-password", "correct horse", "-character", o.character});
    args.insert(args.end(), o.args.begin(), o.args.end());
    std::vector<std::string> env = {"VELMORA_ROAD_SHOTS=" + r.shots, "VELMORA_PORTAL_ACCOUNTS=" + world->accountsPath};
    env.insert(env.end(), o.env.begin(), o.env.end());
    int errFd = -1;
    const pid_t pid = childrun::Spawn(args, childrun::Environment(r.home, env), &errFd);
    if (!pid) return r;
    const std::string line = "Vy: road shot " + o.until + " written";
    bool seen = false;
    r.err = childrun::ReadAndStopWhen(pid, errFd, o.limitMs, [&](const std::string& e) {
        if (o.watch) o.watch(e);
        if (!seen) {
            if (e.find(line) == std::string::npos) return false;
            seen = true;
            atUntil();
        }
        return o.drive ? o.drive(e, r.shots) : o.quitBySignal;
    });
    r.reaped = childrun::Reap(pid, &r.status);
    server.Stop();
    r.steps = Steps(r.shots);
    r.ok = r.reaped && seen && WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0;
    return r;
}

// The shell command that clicks Yes in the client's 600 x 200 alert window
// on the X display of the environment (the pointer's move is waited for, so
// the click lands on the button); it fails when no such window is up.
inline const char* AnswerAlertYes() {
    return "for w in $(xdotool search --onlyvisible --name '^Velmora$'); do "
           "if xdotool getwindowgeometry $w | grep -q 'Geometry: 600x200'; then "
           "xdotool mousemove --sync --window $w 258 178 click 1 && exit 0; fi; done; exit 1";
}

// The client's road input (with VELMORA_ROAD_SHOTS set): the lines of one
// input request, handed over once the client took the last. False while
// the last is still there or when the request cannot be written.
inline bool SendInput(const std::string& shots, const std::string& lines) {
    const std::string request = shots + "/input.request", tmp = shots + "/input.tmp";
    if (access(request.c_str(), F_OK) == 0) return false;
    std::FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return false;
    std::fputs(lines.c_str(), f);
    std::fclose(f);
    return std::rename(tmp.c_str(), request.c_str()) == 0;
}
// Lines of an input request: a key (its set-1 scan code) going down or up,
// and a press (down, then up).
inline std::string KeyLine(const char* upOrDown, uint32_t scan) {
    return std::string("key-") + upOrDown + " " + std::to_string(scan) + "\n";
}
inline std::string PressLines(uint32_t scan) { return KeyLine("down", scan) + KeyLine("up", scan); }
// Whether the client wrote the shot of `step`.
inline bool ShotWritten(const std::string& err, const std::string& step) {
    return err.find("Vy: road shot " + step + " written") != std::string::npos;
}
// The game requests of `code` the server has had.
inline uint32_t GameRequests(ts::LoginWorld& world, uint32_t code) {
    std::lock_guard<std::mutex> g(world.lock);
    uint32_t n = 0;
    for (const ts::Request& q : world.game) n += q.code == code;
    return n;
}

inline Result Run(const Options& o) {
    return Run(o, [] {});
}

inline void Finish(const Result& r) {
    if (!r.home.empty() && !std::getenv("VY_ROAD_SHOTS_KEEP")) childrun::RemoveTree(r.home);
}

}  // namespace roadrun
