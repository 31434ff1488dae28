// The player's road through the client program, timed from outside, headless:
// the client (-fps 60) starts in a home of its own beside the loopback login,
// game and file servers (Tools/TestServer as a process of its own, so that the
// CPU and memory figures are the client's alone), with the game data of
// Tools/MkData and the portal stand-in in its archive and an install record
// that makes it the installed copy. One warm-up start brings the archive up
// to date from the file server; every later start finds it current.
//
//   LoginScreen  one start without a sign-in per repetition: the time from the
//                process start to the first frame drawn with the login dialog,
//                the resident memory (VmRSS) on the idle login screen and its
//                CPU (utime + stime of all threads over a few seconds, as a
//                share of one core).
//   Road         one start with the e-mail, password and character of a test
//                account per repetition: the time from the sign-in (the login
//                dialog's appearance, when the command line's sign-in is
//                handed to it) to the character list, from the travel request
//                to the map entered, and the resident memory in the map.
//
// Each figure is read off the client's "Vy: ..." lines on standard error as
// they arrive. After the usual table the medians over all starts are printed
// beside their goals (login screen within 1.5 s, idle login screen under 10 %
// of one core), with the machine's core count and load.
//
//   Bench_Road [--starts=N] [--idle-seconds=S] [benchmark options]
#include "Tests/Shell/ChildRun.h"

#include <benchmark/benchmark.h>
#include <poll.h>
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
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr long kStepTimeoutMs = 60000;  // a step that takes longer hangs

int    g_starts = 5;
double g_idleSeconds = 3.0;

std::string g_home, g_client, g_authsrv, g_failure;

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
    explicit Client(std::vector<std::string> extra) {
        std::vector<std::string> args = {g_client, "-nosound", "-fps", "60", "-authsrv", g_authsrv,
                                         "-filesrv", g_authsrv};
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

// The last lines the client said, for an error message.
std::string Tail(const std::string& text) {
    return text.size() > 600 ? "..." + text.substr(text.size() - 600) : text;
}

void LoginScreen(benchmark::State& state) {
    if (!g_failure.empty()) return state.SkipWithError(g_failure.c_str());
    for (auto _ : state) {
        Client c({});
        const double drawn = c.WaitFor(kLoginDrawn);
        if (drawn < 0) return state.SkipWithError(("no login screen: " + Tail(c.Text())).c_str());
        // A second to settle (the start-up's last work), then the idle window.
        c.Drain(1000);
        const double cpu0 = CpuSeconds(c.Pid()), t0 = NowMs();
        c.Drain(g_idleSeconds * 1000);
        const double cpu1 = CpuSeconds(c.Pid()), t1 = NowMs();
        const double rss = ResidentMiB(c.Pid());
        if (!c.Stop()) return state.SkipWithError(("the client did not quit cleanly: " + Tail(c.Text())).c_str());
        const double idle = 100.0 * (cpu1 - cpu0) / ((t1 - t0) / 1000.0);
        state.SetIterationTime(drawn / 1000.0);
        state.counters["login_ms"] = drawn;
        state.counters["idle_cpu_%"] = idle;
        state.counters["rss_login_MiB"] = rss;
        g_figures["start to the login screen's first frame (ms)"].push_back(drawn);
        g_figures["idle login screen CPU (% of one core)"].push_back(idle);
        g_figures["resident memory at the login screen (MiB)"].push_back(rss);
    }
}

void Road(benchmark::State& state) {
    if (!g_failure.empty()) return state.SkipWithError(g_failure.c_str());
    for (auto _ : state) {
        Client c({"-email", "ada@example.com", "-password", "correct horse", "-character", "Ada Prime"});
        const double signIn = c.WaitFor("login frame shows its dialog of kind 1");
        const double listed = c.WaitFor("login frame: signed in,");
        const double travel = c.WaitFor("travel to map");
        const double entered = c.WaitFor("map 12 entered as");
        if (signIn < 0 || listed < 0 || travel < 0 || entered < 0)
            return state.SkipWithError(("the road stopped: " + Tail(c.Text())).c_str());
        const double rss = ResidentMiB(c.Pid());
        if (!c.Stop()) return state.SkipWithError(("the client did not quit cleanly: " + Tail(c.Text())).c_str());
        state.SetIterationTime((entered - signIn) / 1000.0);
        state.counters["signin_ms"] = listed - signIn;
        state.counters["travel_ms"] = entered - travel;
        state.counters["rss_map_MiB"] = rss;
        g_figures["sign-in to the character list (ms)"].push_back(listed - signIn);
        g_figures["travel request to the map entered (ms)"].push_back(entered - travel);
        g_figures["resident memory in the map (MiB)"].push_back(rss);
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

// The loopback servers: Tools/TestServer on port 6112 of a loopback address
// of this run's own, running while its standard input stays open.
struct Servers {
    pid_t pid = 0;
    int   in = -1, out = -1;  // its standard input and output (left open: it writes there at its end)

    bool Start() {
        for (uint32_t i = 0; i < 32; ++i) {
            const uint32_t h = 0x7F000000u | ((uint32_t(getpid()) * 32 + i + 41) % 0xFFFE + 2) << 8 | 13;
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
            std::vector<std::string> args = {VY_TEST_SERVER, "--address", addr, "--port", "6112", "--accounts",
                                             Accounts(), "--startup-files"};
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
                g_authsrv = addr + ":6112";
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
bool SetUp(Servers* servers) {
    if (!childrun::MakeHome(VY_CLIENT_PATH, "road", &g_home, &g_client)) return g_failure = "no home", false;
    const std::string archive = g_home + "/bin/Vy.dat";
    const std::string mkdata = std::string(VY_PYTHON3) + " '" + VY_MKDATA + "' client '" + archive + "' >/dev/null";
    const std::string portal =
        "'" + std::string(VY_PORTAL_ARCHIVE_TOOL) + "' '" + archive + "' '" + VY_PORTAL_LIB + "'";
    if (std::system(mkdata.c_str()) || std::system(portal.c_str()))
        return g_failure = "the archive could not be built", false;
    if (!WriteInstallRecord()) return g_failure = "the install record could not be written", false;
    if (!servers->Start()) return g_failure = "the loopback servers did not start", false;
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

void Summary(const std::string& loadBefore) {
    struct Row {
        const char* name;
        double      goal;  // 0: none
    };
    const Row rows[] = {
        {"start to the login screen's first frame (ms)", 1500},
        {"sign-in to the character list (ms)", 0},
        {"travel request to the map entered (ms)", 0},
        {"resident memory at the login screen (MiB)", 0},
        {"resident memory in the map (MiB)", 0},
        {"idle login screen CPU (% of one core)", 10},
    };
    std::printf("\nThe road, medians of %d starts each (cores %u, load %s before, %s after)\n", g_starts,
                std::thread::hardware_concurrency(), loadBefore.c_str(), LoadAverage().c_str());
    std::printf("%-48s %10s %10s %10s %8s\n", "figure", "median", "min", "max", "goal");
    for (const Row& r : rows) {
        const std::vector<double>& v = g_figures[r.name];
        if (v.empty()) {
            std::printf("%-48s %10s\n", r.name, "n/a");
            continue;
        }
        const double m = Median(v);
        char goal[32] = "";
        if (r.goal > 0) std::snprintf(goal, sizeof goal, "< %g %s", r.goal, m < r.goal ? "met" : "MISSED");
        std::printf("%-48s %10.1f %10.1f %10.1f %8s\n", r.name, m, *std::min_element(v.begin(), v.end()),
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
    Servers servers;
    SetUp(&servers);
    for (auto* b : {benchmark::RegisterBenchmark("Road/LoginScreen", LoginScreen),
                    benchmark::RegisterBenchmark("Road/SignInAndTravel", Road)})
        b->Iterations(1)->Repetitions(g_starts)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    servers.Stop();
    childrun::RemoveTree(g_home);
    Summary(loadBefore);
    return g_failure.empty() ? 0 : 1;
}
