// Frame message benchmarks, each beside its bound in the same run:
// - FrameBroadcast of one id to 1,000 subscribers against a plain loop of
//   indirect calls over the same 1,000 receivers;
// - FrameSendMessage through a chain of 8 handlers (each passes on with
//   FrameCallNext) against a plain chain of 8 indirect calls.
// Calls per second; the ratio of each pair is printed at the end (goal:
// within 3 times the bound).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"

namespace {

// Each benchmark reports its calls as items per second, and Reporter stores those rates by name
// while still printing the usual table. After the run, main divides the rates of each pair. It
// also prints ratios for the UI benchmarks linked into the same program, and leaves out a pair
// when one side did not run. The frames are made once, on first use, and shared through TheScene.
constexpr uint32_t kSubscribers = 1000;
constexpr uint32_t kChain = 8;
constexpr uint32_t kMsg = FRAME_MSG_UI_NOTIFY + 1;

uint32_t g_sink;

// Counts only kMsg, so other messages a frame receives leave the sum alone.
uint32_t Listener(FrameMsgRecord* rec, uintptr_t w, uintptr_t) {
    if (rec->msg == kMsg) g_sink += uint32_t(w);
    return 0;
}

// Each link adds 1 to the answer of the next, so the result depends on the whole chain. Messages
// below FRAME_MSG_FIRST_USER stop here with 0 and go no further.
uint32_t ChainLink(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg < FRAME_MSG_FIRST_USER) return 0;
    return FrameCallNext(rec, w, l) + 1;
}

// The bound: the same receivers reached through a table of function pointers.
using Plain = uint32_t (*)(uint32_t* data, uintptr_t w);
// Kept out of line so that the bound pays for a real call per receiver.
__attribute__((noinline)) uint32_t PlainListener(uint32_t* data, uintptr_t w) {
    *data += uint32_t(w);
    return 0;
}
struct PlainLink {
    uint32_t (*fn)(const PlainLink* links, uint32_t i, uintptr_t w);
};
// Counts down to link 0, which returns 1. Started at i = 7 it makes 8 calls in all and returns 8.
__attribute__((noinline)) uint32_t PlainChain(const PlainLink* links, uint32_t i, uintptr_t w) {
    return i ? links[i - 1].fn(links, i - 1, w) + 1 : 1;
}

}  // namespace

// Starts the frame system once for every benchmark of this run.
void BenchEnsureFrameSystem();

namespace {

// Nothing here destroys these frames; they stay for the rest of the run.
struct Scene {
    FrameId chainFrame = 0;
    Scene() {
        BenchEnsureFrameSystem();
        for (uint32_t i = 0; i < kSubscribers; ++i) {
            FrameId f = FrameCreate(0, 0, i, Listener, 0, nullptr);
            FrameRegisterBroadcast(f, kMsg);
        }
        chainFrame = FrameCreate(0, 0, 0, nullptr, 0, nullptr);
        // The same function is added 8 times, so one message can pass through it 8 times.
        for (uint32_t i = 0; i < kChain; ++i) FrameAddHandler(chainFrame, ChainLink, 0);
    }
};
// The static is built by the first caller. Callers fetch it before their timed loop, so the set-up
// is not measured.
Scene& TheScene() {
    static Scene s;
    return s;
}

void BM_FrameBroadcast(benchmark::State& state) {
    TheScene();
    for (auto _ : state) FrameBroadcast(kMsg, 1, 0);
    benchmark::DoNotOptimize(g_sink);
    // One broadcast counts as 1,000 items, one per receiver, to match the plain loop.
    state.SetItemsProcessed(state.iterations() * kSubscribers);
}
BENCHMARK(BM_FrameBroadcast);

void BM_PlainBroadcastBound(benchmark::State& state) {
    std::vector<Plain> fns(kSubscribers, PlainListener);
    std::vector<uint32_t> data(kSubscribers);
    for (auto _ : state) {
        for (uint32_t i = 0; i < kSubscribers; ++i) fns[i](&data[i], 1);
        // Makes the compiler treat the written sums as read, so the stores can't be dropped or
        // merged across iterations.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSubscribers);
}
BENCHMARK(BM_PlainBroadcastBound);

void BM_FrameSendMessage8(benchmark::State& state) {
    const FrameId f = TheScene().chainFrame;
    uint32_t r = 0;
    for (auto _ : state) r += FrameSendMessage(f, 100, 1, 0);
    benchmark::DoNotOptimize(r);
    state.SetItemsProcessed(state.iterations() * kChain);
}
BENCHMARK(BM_FrameSendMessage8);

void BM_PlainChainBound(benchmark::State& state) {
    std::vector<PlainLink> links(kChain, PlainLink{PlainChain});
    // The pointer itself is volatile and is read again for each use in the loop, so the compiler
    // can't work out the target and fold the chain into a constant.
    PlainLink* volatile table = links.data();
    uint32_t r = 0;
    for (auto _ : state) r += table[kChain - 1].fn(table, kChain - 1, 1);
    benchmark::DoNotOptimize(r);
    state.SetItemsProcessed(state.iterations() * kChain);
}
BENCHMARK(BM_PlainChainBound);

// Collects the calls per second of every run to print the ratios.
class Reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rate;
    std::map<std::string, double> counter;
    // May be called several times in a run; a later result under the same name replaces the
    // earlier one. Counters are stored as the benchmark's name, a slash and the counter's name.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end()) rate[r.benchmark_name()] = it->second;
            for (const auto& [name, value] : r.counters) counter[r.benchmark_name() + "/" + name] = value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With repetitions the medians are compared.
    auto rate = [&](const std::string& name) {
        // Falls back to the plain name without repetitions, and to 0 when a filter left the
        // benchmark out.
        auto it = reporter.rate.find(name + "_median");
        if (it == reporter.rate.end()) it = reporter.rate.find(name);
        return it == reporter.rate.end() ? 0.0 : it->second;
    };
    // Divides the bound's rate by ours: 300 million against 100 million calls per second prints
    // 3.00x.
    auto ratio = [&](const char* bound, const char* ours) {
        const double b = rate(bound), o = rate(ours);
        if (b <= 0 || o <= 0) return;
        std::printf("%-24s %.2fx slower than %s (goal: within 3x)\n", ours, b / o, bound);
    };
    ratio("BM_PlainBroadcastBound", "BM_FrameBroadcast");
    ratio("BM_PlainChainBound", "BM_FrameSendMessage8");
    // The same quotient read as time, since time per item is the inverse of the rate. The goal is
    // only printed; missing it does not change the exit code.
    auto ratioGoal = [&](const char* bound, const char* ours, const char* goal) {
        const double b = rate(bound), o = rate(ours);
        if (b <= 0 || o <= 0) return;
        std::printf("%-24s %.2fx the time of %s (goal: %s)\n", ours, b / o, bound, goal);
    };
    ratioGoal("BM_UiFlatBound", "BM_UiFrameUnchanged", "at most 1.1x");
    ratioGoal("BM_UiFlatBound", "BM_UiFrameOneWindowMoves", "at most 2x");
    ratioGoal("BM_UiEngineCacheBatches", "BM_UiFrameUnchanged", "what the frame system adds to its own batches");
    ratioGoal("BM_UiFlatBound", "BM_UiEngineCacheBatches", "what the split by depth costs the engine");
    // The interleaved rounds' counters (their median when repeated).
    auto counter = [&](const std::string& name) {
        double found = 0;
        for (const auto& [key, value] : reporter.counter) {
            // Compares just the start and the end of the key, because the library adds settings
            // such as the minimum time to the name in between.
            if (key.rfind("BM_UiInterleaved", 0) != 0 || key.size() < name.size() + 1 ||
                key.compare(key.size() - name.size() - 1, std::string::npos, "/" + name) != 0)
                continue;
            // A median wins at once. Otherwise the other aggregates are skipped and the last plain
            // run found is used, or 0 if there is none.
            if (key.find("_median") != std::string::npos) return value;
            if (key.find("_mean") == std::string::npos && key.find("_stddev") == std::string::npos &&
                key.find("_cv") == std::string::npos)
                found = value;
        }
        return found;
    };
    // A bound of 0 means the interleaved benchmark did not run, so there is nothing to print.
    if (counter("bound_us") > 0)
        std::printf("interleaved rounds: unchanged %.2fx, one window moving %.2fx the bound's %.0f us "
                    "(goals: at most 1.1x and 2x)\n",
                    counter("unchanged_x"), counter("moving_x"), counter("bound_us"));
    benchmark::Shutdown();
    return 0;
}
