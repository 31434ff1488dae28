// Event system benchmarks.
//
// Frame pacing: the main event context at 60 fps on the worker threads; the
// error of each frame start against the previous start plus the period
// (median and 99th percentile, microseconds) and the CPU time the process
// uses per second while the context does nothing. Beside it, a plain
// absolute-deadline sleep loop at the same rate. A process has one
// scheduler, so each pacing run happens in a child process.
//
// Event queue: two threads post small application messages as fast as they
// can while the benchmark thread drains once per 60 Hz frame; events per
// second, against a std::deque guarded by a std::mutex, the two taking turns
// in rounds of ten frames (the ratio is the median of the rounds'). The
// "Queue1" pair does the same from one thread without contention (100000
// posts, then one drain), which shows the cost of a record by itself.
// The table at the end gives our speed over the peer's for each pair.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Base/Exe/ExeIo.h"
#include "Shell/Evt.h"
#include "Shell/EvtQueue.h"
#include "Bench/BenchRatio.h"

namespace {

constexpr double kPeriodUs = 1e6 / 60.0;
constexpr int kFrames = 240;

double NowUs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

double CpuUs() {
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e6 + ru.ru_utime.tv_usec + ru.ru_stime.tv_usec;
}

struct PacingResult {
    double medianUs, p99Us, cpuPerSecondMs;
};

PacingResult Summarise(const std::vector<double>& starts, double cpuUs, double wallUs) {
    std::vector<double> err;
    for (size_t i = 1; i < starts.size(); ++i)
        err.push_back(std::fabs(starts[i] - starts[i - 1] - kPeriodUs));
    std::sort(err.begin(), err.end());
    PacingResult r;
    r.medianUs = err[err.size() / 2];
    r.p99Us = err[std::min(err.size() - 1, err.size() * 99 / 100)];
    r.cpuPerSecondMs = cpuUs / wallUs * 1000.0;
    return r;
}

// Runs fn in a child process and reads its result back through a pipe.
PacingResult InChild(PacingResult (*fn)()) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        PacingResult r = fn();
        ssize_t n = write(fds[1], &r, sizeof r);
        (void)n;
        close(fds[1]);
        exit(0);
    }
    close(fds[1]);
    PacingResult r = {};
    ssize_t n = read(fds[0], &r, sizeof r);
    (void)n;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

std::vector<double> g_starts;
double g_cpu0, g_wall0, g_cpu1, g_wall1;

void OnFrame(const EvtDispatchInfo*, const void*) {
    double now = NowUs();
    if (g_starts.empty()) {
        g_cpu0 = CpuUs();
        g_wall0 = now;
    }
    g_starts.push_back(now);
    if ((int)g_starts.size() == kFrames + 1) {
        g_cpu1 = CpuUs();
        g_wall1 = NowUs();
        EvtQuitContext();
    }
}

void OnInit(const EvtDispatchInfo*, const void*) {
    EvtSetFrameRate(60);
    EvtAddHandler(EVT_FRAME, OnFrame, 0);
}

PacingResult SchedulerRun() {
    ExeIoStart();
    EvtCreateMainContext(OnInit, 0, nullptr, nullptr);
    ExeWaitForExit();
    return Summarise(g_starts, g_cpu1 - g_cpu0, g_wall1 - g_wall0);
}

PacingResult SleepLoopRun() {
    std::vector<double> starts;
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    double cpu0 = CpuUs(), wall0 = NowUs();
    for (int i = 0; i <= kFrames; ++i) {
        starts.push_back(NowUs());
        long ns = next.tv_nsec + (long)(kPeriodUs * 1000);
        next.tv_sec += ns / 1000000000;
        next.tv_nsec = ns % 1000000000;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    return Summarise(starts, CpuUs() - cpu0, NowUs() - wall0);
}

void Report(benchmark::State& state, PacingResult (*fn)()) {
    PacingResult r = {};
    for (auto _ : state) r = InChild(fn);
    state.counters["err_median_us"] = r.medianUs;
    state.counters["err_p99_us"] = r.p99Us;
    state.counters["cpu_ms_per_s"] = r.cpuPerSecondMs;
}

void BM_FramePacing_Scheduler(benchmark::State& state) { Report(state, SchedulerRun); }
void BM_FramePacing_SleepLoop(benchmark::State& state) { Report(state, SleepLoopRun); }
BENCHMARK(BM_FramePacing_Scheduler)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FramePacing_SleepLoop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------- queue

constexpr int kQueueFrames = 10;

struct Msg {
    uint32_t code, key, size;
    uint8_t data[8];
};

// Two posting threads and one drain per frame for kQueueFrames frames;
// returns events drained per second.
template <class Post, class Drain>
double RunQueue(Post post, Drain drain) {
    std::atomic<bool> stop{false};
    auto producer = [&](uint32_t id) {
        uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        while (!stop.load(std::memory_order_relaxed)) post(id, data);
    };
    uint64_t drained = 0;
    const double t0 = NowUs();
    std::thread a(producer, 1), b(producer, 2);
    double next = t0;
    for (int f = 0; f < kQueueFrames; ++f) {
        next += kPeriodUs;
        while (NowUs() < next) std::this_thread::sleep_for(std::chrono::microseconds(200));
        drained += drain();
    }
    stop = true;
    a.join();
    b.join();
    drained += drain();
    return double(drained) / ((NowUs() - t0) / 1e6);
}

double QueueRoundOurs() {
    EvtQueue q;
    EvtQueueInit(&q);
    const double rate = RunQueue(
        [&](uint32_t id, const uint8_t* data) {
            uint32_t size = 8;
            const void* piece = data;
            EvtQueueAppendAppMessage(&q, 7, id, 1, &size, &piece);
        },
        [&]() {
            uint64_t n = 0;
            EvtQueueReader r;
            EvtQueueReadBegin(&r, &q);
            uint32_t type, size, input;
            while (const void* p = EvtQueueReadNext(&r, &type, &size, &input)) {
                benchmark::DoNotOptimize(p);
                ++n;
            }
            EvtQueueReadEnd(&r);
            return n;
        });
    EvtQueueDestroy(&q);
    return rate;
}

double QueueRoundPeer() {
    std::mutex lock;
    std::deque<Msg> q;
    return RunQueue(
        [&](uint32_t id, const uint8_t* data) {
            Msg m = {7, id, 8, {}};
            memcpy(m.data, data, 8);
            std::lock_guard<std::mutex> hold(lock);
            q.push_back(m);
        },
        [&]() {
            std::deque<Msg> taken;
            {
                std::lock_guard<std::mutex> hold(lock);
                taken.swap(q);
            }
            uint64_t n = 0;
            for (const Msg& m : taken) {
                benchmark::DoNotOptimize(&m);
                ++n;
            }
            return n;
        });
}

double MedianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Contended throughput swings with whatever else the machine runs, so our
// queue and the peer take turns in short rounds (the one going first
// alternates) and each round gives its own ratio: slow drift in the load
// then falls on both sides of a ratio alike. Reported: the median rate of
// each side and the median of the per-round ratios.
void BM_Queue_Pair(benchmark::State& state) {
    const int rounds = int(state.range(0));
    std::vector<double> ours, peer, ratio;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            double o, p;
            if (r % 2) {
                p = QueueRoundPeer();
                o = QueueRoundOurs();
            } else {
                o = QueueRoundOurs();
                p = QueueRoundPeer();
            }
            ours.push_back(o);
            peer.push_back(p);
            ratio.push_back(o / p);
        }
    }
    state.counters["ours"] = MedianOf(ours);
    state.counters["peer"] = MedianOf(peer);
    state.counters["ratio"] = MedianOf(ratio);
}

BENCHMARK(BM_Queue_Pair)->Arg(12)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kPosts = 100000;

void BM_Queue1_EvtQueue(benchmark::State& state) {
    EvtQueue q;
    EvtQueueInit(&q);
    uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (auto _ : state) {
        for (int i = 0; i < kPosts; ++i) {
            uint32_t size = 8;
            const void* piece = data;
            EvtQueueAppendAppMessage(&q, 7, 1, 1, &size, &piece);
        }
        EvtQueueReader r;
        EvtQueueReadBegin(&r, &q);
        uint32_t type, size, input;
        while (const void* p = EvtQueueReadNext(&r, &type, &size, &input)) benchmark::DoNotOptimize(p);
        EvtQueueReadEnd(&r);
    }
    EvtQueueDestroy(&q);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPosts);
}

void BM_Queue1_MutexDeque(benchmark::State& state) {
    std::mutex lock;
    std::deque<Msg> q;
    uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (auto _ : state) {
        for (int i = 0; i < kPosts; ++i) {
            Msg m = {7, 1, 8, {}};
            memcpy(m.data, data, 8);
            std::lock_guard<std::mutex> hold(lock);
            q.push_back(m);
        }
        std::deque<Msg> taken;
        {
            std::lock_guard<std::mutex> hold(lock);
            taken.swap(q);
        }
        for (const Msg& m : taken) benchmark::DoNotOptimize(&m);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPosts);
}

BENCHMARK(BM_Queue1_EvtQueue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Queue1_MutexDeque)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv,
                          {{"queue, 2 posters + 1 drain a frame", "BM_Queue_Pair/12/iterations:1/real_time", ""},
                           {"queue, one thread, no contention", "BM_Queue1_EvtQueue", "BM_Queue1_MutexDeque"}});
}
