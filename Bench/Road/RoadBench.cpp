// The player's road through the client program, timed from outside, headless:
// the client (-fps 60) starts in a home of its own beside the loopback login,
// game and file servers (Tools/Servers/TestServer as a process of its own, so that the
// CPU and memory figures are the client's alone), with the game data of
// Tools/Data/MkData and the portal stand-in in its archive and an install record
// that makes it the installed copy. One warm-up start brings the archive up
// to date from the file server; every later start finds it current.
//
// On every screen the client settles on, nothing changing on it, the idle
// cost is measured: the CPU of all its threads (utime + stime over a few
// seconds, as a share of one core) and its resident memory (VmRSS). A
// screen counts as settled once a second of it costs less than its goal
// (at most 10 s after it appeared; the time it took is printed too).
//
//   LoginScreen      one start without a sign-in per repetition: the time from
//                    the process start to the first frame drawn with the login
//                    dialog, and the idle login screen.
//   CharacterSelect  a sign-in whose start-up character is not on the
//                    account: character select waits for a choice, its
//                    figures and scene animated.
//   LoadScreen       a sign-in that travels to the map beside servers that
//                    never put the player in: the load screen stays up.
//   SignInAndTravel  one start with the e-mail, password and character of a
//                    test account per repetition: the time from the sign-in
//                    (the login dialog's appearance, when the command line's
//                    sign-in is handed to it) to the character list, from the
//                    travel request to the map entered, and the idle world
//                    view (no other agent walks; the player stands still).
// Character creation opens only from character select's Create button, which
// takes a pointer this headless run has not: its row says so.
//
// Each figure is read off the client's "Vy: ..." lines on standard error as
// they arrive. After the usual table the medians over all starts are printed
// beside their goals (login screen within 1.5 s; idle: the login and load
// screens under 2 % and 10 % of one core, character select, creation and the
// still world under 25 %), with the cores the process may use and the load.
//
//   Bench_Road [--starts=N] [--idle-seconds=S] [benchmark options]
#include "Tests/Shell/ChildRun.h"

#include <benchmark/benchmark.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr long kStepTimeoutMs = 60000;  // a step that takes longer hangs

int    g_starts = 5;
double g_idleSeconds = 3.0;

std::string g_home, g_client, g_authsrv, g_holdingSrv, g_failure;

// Every figure of every start, by name, for the summary.
std::map<std::string, std::vector<double>> g_figures;

// The test accounts of the portal stand-in and the login server.
std::string Accounts() { return std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt"; }

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The resident memory of a process in MiB (VmRSS), or -1.
double ResidentMiB(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return -1;
}

// The CPU seconds (user + system, all threads) a process has used, or -1.
double CpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces: the fields follow the
    // last closing one (state is field 3, utime 14, stime 15).
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    if (!rest) return -1;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A running client and what it has said so far. Lines are stamped when they
// arrive, in milliseconds since just before the process was spawned.
class Client {
public:
    // Beside the servers at `servers` (the usual ones unless given).
    explicit Client(std::vector<std::string> extra, const std::string& servers = g_authsrv) {
        std::vector<std::string> args = {g_client, "-nosound", "-fps", "60", "-authsrv", servers,
                                         "-filesrv", servers};
        args.insert(args.end(), extra.begin(), extra.end());
        const std::vector<std::string> env =
            childrun::Environment(g_home, {"VELMORA_GFX=headless", "VELMORA_PORTAL_ACCOUNTS=" + Accounts()});
        start_ = NowMs();
        pid_ = childrun::Spawn(args, env, &fd_, g_home + "/bin");
    }

    ~Client() { Stop(); }

    pid_t Pid() const { return pid_; }
    const std::string& Text() const { return text_; }

    // Milliseconds from the start to the first line that begins with "Vy: "
    // + `line`, waiting for it as long as needed; -1 when the client ends or
    // hangs before saying it.
    double WaitFor(const std::string& line) {
        const std::string wanted = "Vy: " + line;
        const double deadline = NowMs() + kStepTimeoutMs;
        for (;;) {
            for (const Line& l : lines_)
                if (l.text.rfind(wanted, 0) == 0) return l.at;
            if (fd_ < 0 || NowMs() > deadline) return -1;
            Read(100);
        }
    }

    // Keeps reading what the client says for `ms` milliseconds (the pipe must
    // not fill while the client idles).
    void Drain(double ms) {
        const double until = NowMs() + ms;
        while (fd_ >= 0 && NowMs() < until) Read(std::max(1, int(until - NowMs())));
    }

    // Asks the client to quit with SIGTERM and waits for it; false when it
    // did not end cleanly.
    bool Stop() {
        if (!pid_) return true;
        kill(pid_, SIGTERM);
        while (fd_ >= 0) Read(100);
        int status = -1;
        const bool reaped = childrun::Reap(pid_, &status);
        pid_ = 0;
        return reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    struct Line {
        std::string text;
        double      at;
    };

    void Read(int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return;
        char buf[4096];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) {
            close(fd_);
            fd_ = -1;
            return;
        }
        const double at = NowMs() - start_;
        text_.append(buf, size_t(n));
        partial_.append(buf, size_t(n));
        for (size_t end; (end = partial_.find('\n')) != std::string::npos; partial_.erase(0, end + 1))
            lines_.push_back({partial_.substr(0, end), at});
    }

    pid_t             pid_ = 0;
    int               fd_ = -1;
    double            start_ = 0;
    std::string       text_, partial_;
    std::vector<Line> lines_;
};

constexpr const char* kLoginDrawn = "login frame drawn with its login dialog";

// The screens of the road, in its order, and each one's idle goal (% of one
// core). Creation cannot be reached headless (see the top).
struct Screen {
    const char* name;
    double      idleGoal;
};
constexpr Screen kScreens[] = {
    {"login screen", 2}, {"character select", 25}, {"character creation", 25}, {"load screen", 10}, {"world", 25},
};

std::string IdleFigure(const std::string& screen) { return "idle " + screen + " CPU (% of one core)"; }
std::string MemoryFigure(const std::string& screen) { return "resident memory, " + screen + " (MiB)"; }
std::string SettleFigure(const std::string& screen) { return "settling, " + screen + " (ms)"; }

// The last lines the client said, for an error message.
std::string Tail(const std::string& text) {
    return text.size() > 600 ? "..." + text.substr(text.size() - 600) : text;
}

// The idle goal of a screen (% of one core).
double IdleGoal(const std::string& screen) {
    for (const Screen& s : kScreens)
        if (screen == s.name) return s.idleGoal;
    return 100;
}

// The idle cost of the screen the client has just reached: first it settles
// (its last loading work, and its animations coming to rest: character
// select's camera closes in on the figures for some five seconds), counted
// as settled after a second whose CPU stays under the screen's goal, or
// after kSettleCapMs; then the idle window. Recorded under the screen's
// figures (the settling time too) and as counters of the benchmark.
constexpr double kSettleCapMs = 10000;
void MeasureIdle(Client& c, benchmark::State& state, const std::string& screen, const char* counter) {
    const double settleStart = NowMs();
    c.Drain(1000);
    for (;;) {
        const double cpu = CpuSeconds(c.Pid()), t = NowMs();
        if (t - settleStart >= kSettleCapMs) break;
        c.Drain(1000);
        if (100.0 * (CpuSeconds(c.Pid()) - cpu) / ((NowMs() - t) / 1000.0) < IdleGoal(screen)) break;
    }
    g_figures[SettleFigure(screen)].push_back(NowMs() - settleStart);
    const double cpu0 = CpuSeconds(c.Pid()), t0 = NowMs();
    c.Drain(g_idleSeconds * 1000);
    const double cpu1 = CpuSeconds(c.Pid()), t1 = NowMs();
    const double rss = ResidentMiB(c.Pid());
    const double idle = 100.0 * (cpu1 - cpu0) / ((t1 - t0) / 1000.0);
    state.counters[std::string("idle_cpu_%_") + counter] = idle;
    state.counters[std::string("rss_MiB_") + counter] = rss;
    g_figures[IdleFigure(screen)].push_back(idle);
    g_figures[MemoryFigure(screen)].push_back(rss);
}

const std::vector<std::string> kSignIn = {"-email", "ada@example.com", "-password", "correct horse"};

std::vector<std::string> SignInAs(const char* character) {
    std::vector<std::string> args = kSignIn;
    args.insert(args.end(), {"-character", character});
    return args;
}

void LoginScreen(benchmark::State& state) {
    if (!g_failure.empty()) return state.SkipWithError(g_failure.c_str());
    for (auto _ : state) {
        Client c({});
        const double drawn = c.WaitFor(kLoginDrawn);
        if (drawn < 0) return state.SkipWithError(("no login screen: " + Tail(c.Text())).c_str());
        MeasureIdle(c, state, "login screen", "login");
        if (!c.Stop()) return state.SkipWithError(("the client did not quit cleanly: " + Tail(c.Text())).c_str());
        state.SetIterationTime(drawn / 1000.0);
        state.counters["login_ms"] = drawn;
        g_figures["start to the login screen's first frame (ms)"].push_back(drawn);
    }
}

// One start per repetition beside `servers`, which settles on `screen` once
// the client has said each of `lines`: the screen's idle cost, and the time
// to the first of them.
void SettledScreen(benchmark::State& state, const std::vector<std::string>& args, const std::string& servers,
                   std::initializer_list<const char*> lines, const char* screen, const char* counter) {
    if (!g_failure.empty()) return state.SkipWithError(g_failure.c_str());
    for (auto _ : state) {
        Client c(args, servers);
        double first = -1;
        for (const char* line : lines) {
            const double at = c.WaitFor(line);
            if (at < 0) return state.SkipWithError(("no " + std::string(screen) + ": " + Tail(c.Text())).c_str());
            if (first < 0) first = at;
        }
        MeasureIdle(c, state, screen, counter);
        if (!c.Stop()) return state.SkipWithError(("the client did not quit cleanly: " + Tail(c.Text())).c_str());
        state.SetIterationTime(first / 1000.0);
    }
}

void CharacterSelect(benchmark::State& state) {
    SettledScreen(state, SignInAs("Nobody"), g_authsrv, {"the start-up character \"Nobody\" is not on this account"},
                  "character select", "select");
}

void LoadScreen(benchmark::State& state) {
    SettledScreen(state, SignInAs("Ada Prime"), g_holdingSrv, {"load screen up for map", "map 12 loaded"},
                  "load screen", "load");
}

void Road(benchmark::State& state) {
    if (!g_failure.empty()) return state.SkipWithError(g_failure.c_str());
    for (auto _ : state) {
        Client c(SignInAs("Ada Prime"));
        const double signIn = c.WaitFor("login frame shows its dialog of kind 1");
        const double listed = c.WaitFor("login frame: signed in,");
        const double travel = c.WaitFor("travel to map");
        const double entered = c.WaitFor("map 12 entered as");
        if (signIn < 0 || listed < 0 || travel < 0 || entered < 0)
            return state.SkipWithError(("the road stopped: " + Tail(c.Text())).c_str());
        MeasureIdle(c, state, "world", "world");
        if (!c.Stop()) return state.SkipWithError(("the client did not quit cleanly: " + Tail(c.Text())).c_str());
        state.SetIterationTime((entered - signIn) / 1000.0);
        state.counters["signin_ms"] = listed - signIn;
        state.counters["travel_ms"] = entered - travel;
        g_figures["sign-in to the character list (ms)"].push_back(listed - signIn);
        g_figures["travel request to the map entered (ms)"].push_back(entered - travel);
    }
}

// The install record that makes the home's client the installed copy: its
// own path (UTF-16LE, with its terminator, in hexadecimal) as the install
// path, so that the start-up update brings it up to date in place.
bool WriteInstallRecord() {
    const std::string dir = g_home + "/config/Velmora";
    if (mkdir((g_home + "/config").c_str(), 0700) != 0 || mkdir(dir.c_str(), 0700) != 0) return false;
    std::string hex;
    char byte[3];
    for (unsigned char ch : g_client + '\0') {
        for (unsigned v : {unsigned(ch), 0u}) {
            std::snprintf(byte, sizeof byte, "%02x", v);
            hex += byte;
        }
    }
    std::ofstream f(dir + "/registry");
    // The record's format escapes the backslash of a key path.
    f << "VelmoraRegistry 1\nK \"Software\"\nK \"Software\\\\Corvane\"\nK \"Software\\\\Corvane\\\\Velmora\"\n"
      << "V \"Path\" 1 " << hex << "\n";
    return bool(f);
}

// The loopback servers: Tools/Servers/TestServer on port 6112 of a loopback address
// of this run's own, running while its standard input stays open. No agent
// walks beside the player's, so that the world view has nothing to show
// moving but its own scenery.
struct Servers {
    pid_t pid = 0;
    int   in = -1, out = -1;  // its standard input and output (left open: it writes there at its end)

    // Starts them with more options of theirs; `salt` keeps the addresses
    // of two sets apart. On success *address is theirs.
    bool Start(std::string* address, const std::vector<std::string>& more = {}, uint32_t salt = 41) {
        for (uint32_t i = 0; i < 32; ++i) {
            const uint32_t h = 0x7F000000u | ((uint32_t(getpid()) * 32 + i + salt) % 0xFFFE + 2) << 8 | 13;
            const std::string addr = std::to_string(h >> 24) + "." + std::to_string((h >> 16) & 255) + "." +
                                     std::to_string((h >> 8) & 255) + "." + std::to_string(h & 255);
            int toServer[2], fromServer[2];
            if (pipe(toServer) != 0) return false;
            if (pipe(fromServer) != 0) return false;
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, toServer[0], 0);
            posix_spawn_file_actions_adddup2(&actions, fromServer[1], 1);
            posix_spawn_file_actions_addclose(&actions, toServer[1]);
            posix_spawn_file_actions_addclose(&actions, fromServer[0]);
            std::vector<std::string> args = {VY_TEST_SERVER, "--address", addr,     "--port", "6112", "--accounts",
                                             Accounts(),     "--startup-files", "--walkers", "0"};
            args.insert(args.end(), more.begin(), more.end());
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            close(toServer[0]);
            close(fromServer[1]);
            if (rc != 0) {
                close(toServer[1]);
                close(fromServer[0]);
                return false;
            }
            in = toServer[1];
            // "port N" once it listens; nothing when it could not.
            std::string said;
            char buf[256];
            pollfd p{fromServer[0], POLLIN, 0};
            while (said.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
                const ssize_t n = read(fromServer[0], buf, sizeof buf);
                if (n <= 0) break;
                said.append(buf, size_t(n));
            }
            out = fromServer[0];
            if (said.rfind("port 6112", 0) == 0) {
                *address = addr + ":6112";
                return true;
            }
            Stop();
        }
        return false;
    }

    void Stop() {
        if (!pid) return;
        close(in);
        int status;
        childrun::Reap(pid, &status, 20000);
        close(out);
        pid = 0;
    }
};

// The home, its archive and install record, the servers and the warm-up
// start; on failure g_failure says why and every benchmark reports it.
bool SetUp(Servers* servers, Servers* holding) {
    if (!childrun::MakeHome(VY_CLIENT_PATH, "road", &g_home, &g_client)) return g_failure = "no home", false;
    const std::string archive = g_home + "/bin/Vy.dat";
    const std::string mkdata = std::string(VY_PYTHON3) + " '" + VY_MKDATA + "' client '" + archive + "' >/dev/null";
    const std::string portal =
        "'" + std::string(VY_PORTAL_ARCHIVE_TOOL) + "' '" + archive + "' '" + VY_PORTAL_LIB + "'";
    if (std::system(mkdata.c_str()) || std::system(portal.c_str()))
        return g_failure = "the archive could not be built", false;
    if (!WriteInstallRecord()) return g_failure = "the install record could not be written", false;
    if (!servers->Start(&g_authsrv) || !holding->Start(&g_holdingSrv, {"--hold-entry"}, 977))
        return g_failure = "the loopback servers did not start", false;
    Client warmUp({});
    if (warmUp.WaitFor(kLoginDrawn) < 0 || !warmUp.Stop())
        return g_failure = "the warm-up start did not reach the login screen: " + Tail(warmUp.Text()), false;
    return true;
}

std::string LoadAverage() {
    std::ifstream f("/proc/loadavg");
    std::string one, five, fifteen;
    f >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The cores this process may run on (its affinity mask, which a pinned run
// narrows), not the machine's.
int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return int(std::thread::hardware_concurrency());
    return CPU_COUNT(&set);
}

void Summary(const std::string& loadBefore) {
    struct Row {
        std::string name;
        double      goal;  // 0: none
        const char* absent = "n/a";
    };
    std::vector<Row> rows = {
        {"start to the login screen's first frame (ms)", 1500},
        {"sign-in to the character list (ms)", 0},
        {"travel request to the map entered (ms)", 0},
    };
    for (const Screen& screen : kScreens) {
        const bool creation = std::string(screen.name) == "character creation";
        rows.push_back({IdleFigure(screen.name), screen.idleGoal, creation ? "n/a (needs a pointer)" : "n/a"});
        rows.push_back({MemoryFigure(screen.name), 0, creation ? "n/a (needs a pointer)" : "n/a"});
        rows.push_back({SettleFigure(screen.name), 0, creation ? "n/a (needs a pointer)" : "n/a"});
    }
    std::printf("\nThe road, medians of %d starts each (cores %d, load %s before, %s after)\n", g_starts,
                UsableCores(), loadBefore.c_str(), LoadAverage().c_str());
    std::printf("%-48s %10s %10s %10s %8s\n", "figure", "median", "min", "max", "goal");
    for (const Row& r : rows) {
        const std::vector<double>& v = g_figures[r.name];
        if (v.empty()) {
            std::printf("%-48s %10s\n", r.name.c_str(), r.absent);
            continue;
        }
        const double m = Median(v);
        char goal[32] = "";
        if (r.goal > 0) std::snprintf(goal, sizeof goal, "< %g %s", r.goal, m < r.goal ? "met" : "MISSED");
        std::printf("%-48s %10.1f %10.1f %10.1f %8s\n", r.name.c_str(), m, *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()), goal);
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--starts=", 9) == 0) g_starts = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--idle-seconds=", 15) == 0)
            g_idleSeconds = std::max(0.5, std::atof(argv[i] + 15));
        else rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    const std::string loadBefore = LoadAverage();
    Servers servers, holding;
    SetUp(&servers, &holding);
    for (auto* b : {benchmark::RegisterBenchmark("Road/LoginScreen", LoginScreen),
                    benchmark::RegisterBenchmark("Road/CharacterSelect", CharacterSelect),
                    benchmark::RegisterBenchmark("Road/LoadScreen", LoadScreen),
                    benchmark::RegisterBenchmark("Road/SignInAndTravel", Road)})
        b->Iterations(1)->Repetitions(g_starts)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    servers.Stop();
    holding.Stop();
    childrun::RemoveTree(g_home);
    Summary(loadBefore);
    return g_failure.empty() ? 0 : 1;
}
