// The view trigger queue with 100,000 triggers (added at scattered delays,
// then delivered by frame updates until none is left) against
// std::priority_queue over the same due times, popped the same way.
#include <cstdint>
#include <functional>
#include <queue>
#include <random>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Engine/AgentView/AvTrigger.h"

namespace {

// Both sides draw the same delays from a fixed seed, queue them all, then move a clock forward in
// steps of 0.016 until nothing is left. Filling and draining are both timed, while the delays are
// made before the loop. The two names given to BenchRatioMain pair the results.
constexpr int kTriggers = 100000;

std::vector<float> Delays() {
    std::mt19937 rng(51);
    std::uniform_real_distribution<float> d(0.0f, 10.0f);
    std::vector<float> out(kTriggers);
    for (float& v : out) v = d(rng);
    return out;
}

uint64_t g_delivered = 0;
void Count(IAgentView::CTrigger*) { ++g_delivered; }

void TriggerQueue(benchmark::State& state) {
    const std::vector<float> delays = Delays();
    for (auto _ : state) {
        // No update runs between the adds. The delays stay below 10, so about 625 updates drain
        // the queue, some 160 triggers in each.
        for (float d : delays) AvTriggerAddCallback(0, Count, d, 0, 0);
        while (AvTriggerPending()) AvTriggerUpdate(0.016);
        AvTriggerShutdown();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTriggers);
}
BENCHMARK(TriggerQueue)->Unit(benchmark::kMillisecond);

struct StdTrigger {
    double due;
    uint32_t data;
};
// std::priority_queue keeps the greatest element on top, so the comparison is turned round to
// bring out the earliest due time: 0.5 before 2.0.
struct Later {
    bool operator()(const StdTrigger* a, const StdTrigger* b) const { return a->due > b->due; }
};

void StdPriorityQueue(benchmark::State& state) {
    const std::vector<float> delays = Delays();
    // The queue holds pointers into this vector, so it is sized up front and does not grow while
    // they are queued.
    std::vector<StdTrigger> records(kTriggers);
    for (auto _ : state) {
        std::priority_queue<StdTrigger*, std::vector<StdTrigger*>, Later> q;
        double clock = 0;
        for (int i = 0; i < kTriggers; ++i) {
            records[i] = {clock + double(delays[i]), uint32_t(i)};
            q.push(&records[i]);
        }
        while (!q.empty()) {
            clock += 0.016;
            while (!q.empty() && q.top()->due <= clock) {
                benchmark::DoNotOptimize(q.top()->data);
                ++g_delivered;
                q.pop();
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTriggers);
}
BENCHMARK(StdPriorityQueue)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv, {{"Trigger queue 100,000", "TriggerQueue", "StdPriorityQueue"}});
}
