// The view trigger queue with 100,000 triggers (added at scattered delays,
// then delivered by frame updates until none is left) against
// std::priority_queue over the same due times, popped the same way; and the
// manager's per-frame draw of 2,000 views spread over a 40,000-unit map
// (partition cull, distance fade, the scene list's references) against a
// loop over every view testing each against the same visibility rule, doing
// the same fade and draw: both draw the same views.
#include <cmath>
#include <cstdint>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Bench/BenchRatio.h"
#include "Engine/Agent/agint.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvTrigger.h"
#include "Engine/Services/PartitionView.h"

namespace {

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
struct Later {
    bool operator()(const StdTrigger* a, const StdTrigger* b) const { return a->due > b->due; }
};

void StdPriorityQueue(benchmark::State& state) {
    const std::vector<float> delays = Delays();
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

// ---------------------------------------------------------------- cull
constexpr float kMapHalf = 20000;
// Views on the map: the measured 2,000, a quarter and four times as many.
constexpr int kViewCounts[] = {500, 2000, 8000};

class Thing : public HandleObject {};

// A view that fades with distance and hands its one handle to the draw.
class BenchView : public AgentView {
public:
    explicit BenchView(uint32_t id) : AgentView(id, AV_TYPE_GADGET) { handle = HandleCreate(new Thing, "HBench", 0); }
    ~BenchView() override { HandleClose(handle); }
    int Animate(int culled, float, void* list) override {
        if (culled) return 0;
        AgentViewUpdateFade(this);
        ArrayAdd(static_cast<Array<HandleRecord*>*>(list), handle);
        return 1;
    }
    Handle handle;
};

void NoEvents(const AgEvent&) {}
void Create(AgentId, AgClientKey, uint32_t, AgListener* listener, uintptr_t* record, float*, uint32_t*) {
    *listener = NoEvents;
    *record = 0;
}

// The agent world with `count` agents, the views started and one view each.
struct CullWorld {
    std::vector<BenchView*> views;
    explicit CullWorld(int count) {
        PropSetSlot(AG_WORLD_SLOT, AgWorldCreate());
        AgRegisterClient(AG_CLIENT_CHARACTER, Create);
        float map[4] = {-kMapHalf, -kMapHalf, kMapHalf, kMapHalf};
        AgSetMapBounds(map);
        AvInit();
        std::mt19937 rng(51);
        std::uniform_real_distribution<float> c(-kMapHalf + 100, kMapHalf - 100);
        for (AgentId id = 1; id <= AgentId(count); ++id) {
            AgAddInfo i{};
            i.id = id;
            i.kind = AG_CLIENT_CHARACTER;
            i.radius = 30;
            i.facingX = 1;
            i.position = PathPoint{c(rng), c(rng), 0, 0};
            AgAddAgent(i);
            auto* v = new BenchView(id);
            AvViewRegister(v);
            views.push_back(v);
        }
        AgDeliverEvents();
        AvSetCamera({0, 0, -600}, {1000, 0, 0});
    }
    ~CullWorld() {
        AvShutdown();
        AgWorldDestroy(PropGetSlot(AG_WORLD_SLOT));
        PropSetSlot(AG_WORLD_SLOT, nullptr);
    }
};

void CullSizes(benchmark::internal::Benchmark* b) {
    for (int n : kViewCounts) b->Arg(n);
    b->Complexity(benchmark::oAuto)->Unit(benchmark::kMicrosecond);
}

void PartitionCull(benchmark::State& state) {
    CullWorld w(int(state.range(0)));
    Array<HandleRecord*> scene;
    uint32_t first = 0, count = 0;
    for (auto _ : state) {
        ArrayTruncate(&scene, 0);
        AvDraw(&scene, &first, 0.016f, &count);
        benchmark::DoNotOptimize(count);
    }
    state.counters["drawn"] = double(count);
    state.SetComplexityN(state.range(0));
    ArrayDestroy(&scene);
}
BENCHMARK(PartitionCull)->Apply(CullSizes);

// Every view tested on its own against the same rule as the manager's
// (without a map, a view filed in a cell of the view range around the
// camera is drawn: the cells of its circle against the range's window),
// then the same fade and the same one-frame references in the scene list.
void BruteForceCull(benchmark::State& state) {
    CullWorld w(int(state.range(0)));
    Array<HandleRecord*> scene, held;
    const Partition* p = AvGetManager()->partition;
    for (auto _ : state) {
        for (uint32_t i = 0; i < held.count; ++i) HandleClose(held.data[i]);
        ArrayTruncate(&held, 0);
        ArrayTruncate(&scene, 0);
        const PartitionViewWindow window = PartitionGetViewWindow(p, AvGetCameraPosition());
        for (BenchView* v : w.views) {
            const float r = v->Radius();
            const float rect[4] = {v->position.x - r, v->position.y - r, v->position.x + r, v->position.y + r};
            const PartitionCellRect c = PartitionRectToCells(p, rect);
            const int culled = c.Empty() || c.x1 <= window.x0 || c.x0 >= window.x1 || c.y1 <= window.y0 ||
                               c.y0 >= window.y1;
            v->Animate(culled, 0.016f, &held);
        }
        for (uint32_t i = 0; i < held.count; ++i) {
            held.data[i] = HandleDuplicate(held.data[i]);
            ArrayAdd(&scene, held.data[i]);
        }
        benchmark::DoNotOptimize(scene.count);
    }
    state.counters["drawn"] = double(scene.count);
    state.SetComplexityN(state.range(0));
    for (uint32_t i = 0; i < held.count; ++i) HandleClose(held.data[i]);
    ArrayDestroy(&held);
    ArrayDestroy(&scene);
}
BENCHMARK(BruteForceCull)->Apply(CullSizes);

}  // namespace

BenchRatioPair CompanionPair();

int main(int argc, char** argv) {
    std::vector<BenchRatioPair> pairs = {{"Trigger queue 100,000", "TriggerQueue", "StdPriorityQueue"}};
    for (int n : kViewCounts)
        pairs.push_back({"Cull, fade and draw " + std::to_string(n) + " views", "PartitionCull/" + std::to_string(n),
                         "BruteForceCull/" + std::to_string(n)});
    pairs.insert(pairs.end(), {{"500 fighting characters, 1 s of frames", "CharViewQueues", "StdQueues"},
                               {"Pick among 2,000 views under a moving pointer", "PickOurs", "PickBullet"},
                               {"Pick among 2,000 drawn views under a moving pointer", "PickOursDrawn", "PickBullet"},
                               CompanionPair()});
    return BenchRatioMain(argc, argv, pairs);
}
