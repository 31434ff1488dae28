// Sign-in to the character list on loopback: the wall time from the portal
// sign-in call to the login's account data (after the last character
// summary), and the client's CPU time per login, for 1 and 100 sequential
// logins on one login connection; beside the mean, the median and the
// longest single sign-in. The loopback login server runs as its
// own process (Tools/Servers/TestServer), so the CPU figure is the client's alone
// (all of its threads: the event context, the socket and file threads).
// A regression figure: there is no peer to compare with.
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcPortal.h"
#include "Base/Exe/ExeIo.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Shell/Evt.h"
#include "Tests/Support/LoginLoopback.h"

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr uint32_t kStartLogin = 9001;  // application message of this program

std::mutex              g_lock;
std::condition_variable g_changed;
bool                    g_ready;
uint32_t                g_logins;  // answered
uint32_t                g_failed;
EvtContext*             g_context;
uint16_t                g_port;

void Quit(const EvtDispatchInfo*, const void*) {
    GcShutdown();
    EvtQuitContext();
}

void Ui(const EvtDispatchInfo*, const void* payload) {
    EvtAppMsgHeader h;
    std::memcpy(&h, payload, sizeof h);
    if (h.code == kStartLogin + 1) return Quit(nullptr, nullptr);
    if (h.code == kStartLogin) {
        GcPortalLogin(u"ada@example.com", u"correct horse", nullptr, u"");
        GcFlushSends();
    } else if (h.code == GC_APP_LOGIN) {
        uint32_t result;
        std::memcpy(&result, static_cast<const uint8_t*>(payload) + sizeof h, 4);
        std::lock_guard<std::mutex> g(g_lock);
        ++g_logins;
        g_failed += result != 0;
        g_changed.notify_all();
    }
}

void Frame(const EvtDispatchInfo*, const void*) { GcFlushSends(); }

void Init(const EvtDispatchInfo*, const void*) {
    loginloop::StartMainContext(Ui, Frame, g_port);
    GcInit(g_port);
    std::lock_guard<std::mutex> g(g_lock);
    g_context = EvtGetContext();
    g_ready = true;
    g_changed.notify_all();
}


double CpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_SignInToCharacterList(benchmark::State& state) {
    const auto n = uint32_t(state.range(0));
    double cpu = 0;
    std::vector<double> each;
    for (auto _ : state) {
        const double c0 = CpuSeconds();
        for (uint32_t i = 0; i < n; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            uint32_t before;
            {
                std::lock_guard<std::mutex> g(g_lock);
                before = g_logins;
            }
            EvtPostEvent(g_context, 0, kStartLogin, nullptr, 0);
            std::unique_lock<std::mutex> g(g_lock);
            if (!g_changed.wait_for(g, std::chrono::seconds(10), [&] { return g_logins > before; })) {
                state.SkipWithError("no answer from the login server");
                return;
            }
            each.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
        cpu += CpuSeconds() - c0;
    }
    std::sort(each.begin(), each.end());
    if (g_failed) state.SkipWithError("a login failed");
    state.counters["logins"] = n;
    state.counters["cpu_us_per_login"] = 1e6 * cpu / double(state.iterations() * n);
    state.counters["wall_us_median"] = each[each.size() / 2];
    state.counters["wall_us_max"] = each.back();
    state.counters["wall_us_per_login"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}
// One pass each: the first sign-in, then 100 in a row. Every sign-in opens
// a login connection of its own, so the send limiter (12 deferred flushes
// per 3000 ms per connection) never holds one back. The login layer's
// network events are posted to the main context, which handles them between
// its frames as they come, so a sign-in takes the time of its round trips
// and of its own work. The first sign-in of a process also gathers the
// system-information record, whose clock rate is measured over the
// process's life so far (no busy window): within 2 times a later one.
BENCHMARK(BM_SignInToCharacterList)->Arg(1)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    char dir[] = "/tmp/loginbench.XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string home = dir;
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    const std::string accounts = std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt";
    setenv("VELMORA_PORTAL_ACCOUNTS", accounts.c_str(), 1);

    // The loopback login server, as its own process.
    int out[2], in[2];
    if (pipe(out) || pipe(in)) return 1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::string server = VY_TEST_SERVER;
    std::vector<char*> args = {server.data(), const_cast<char*>("--accounts"), const_cast<char*>(accounts.c_str()),
                               nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, server.c_str(), &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (spawned != 0) return 1;
    close(in[0]);
    close(out[1]);
    char line[64] = {};
    for (size_t n = 0; n + 1 < sizeof line && read(out[0], line + n, 1) == 1 && line[n] != '\n'; ++n) {
    }
    if (std::sscanf(line, "port %hu", &g_port) != 1) return 1;

    HArchive a = loginloop::OpenHome(home);
    if (!a || !loginloop::StorePortal(a, VY_PORTAL_LIB)) return 1;

    if (!EvtCreateMainContext(Init, 0, nullptr, nullptr)) return 1;
    {
        std::unique_lock<std::mutex> g(g_lock);
        g_changed.wait(g, [] { return g_ready; });
    }
    benchmark::RunSpecifiedBenchmarks();
    EvtPostEvent(g_context, 0, kStartLogin + 1, nullptr, 0);
    // The context ends itself on the message above.
    ExeWaitForExit();
    close(in[1]);  // the server ends with its standard input
    waitpid(pid, nullptr, 0);
    std::system(("rm -rf " + home).c_str());
    return 0;
}
