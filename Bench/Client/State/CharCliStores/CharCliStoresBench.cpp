// 1,000 agents with pools, buffs and skill bars; one second of game traffic
// is 10,000 value events and buff changes (pool events, buff adds and
// removes, adrenaline gains). The character client's stores against a flat
// std::unordered_map store making the same updates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Bench/BenchRatio.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliBuff.h"
#include "Client/State/CharCliPool.h"
#include "Client/State/CharCliSkillBar.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Frame/FrSystem.h"
#include "Tests/Client/Const/SkillEdit.h"

namespace {

constexpr uint32_t kAgents = 1000, kEvents = 10000;

struct Event {
    uint32_t kind;  // 0 pool event, 1 buff add, 2 buff remove, 3 adrenaline
    uint32_t agent, a, b;
};

uint32_t Bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// One second of traffic: per agent a rotating set of ten buff ids, so that
// adds and removes pair up and the lists stay a few entries long.
const std::vector<Event>& Traffic() {
    static const std::vector<Event> events = [] {
        std::vector<Event> v;
        uint32_t seed = 12345;
        auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
        std::vector<uint32_t> live(kAgents, 0);
        for (uint32_t i = 0; i < kEvents; ++i) {
            uint32_t agent = 1 + next() % kAgents, r = next() % 4;
            if (r == 0) v.push_back({0, agent, (next() % 2) ? 43u : 33u, Bits(float(next() % 100) / 100.0f)});
            else if (r == 1 || r == 2) {
                uint32_t& n = live[agent - 1];
                if (n < 6 && (r == 1 || n == 0)) v.push_back({1, agent, 1 + next() % 3000, agent * 16 + n++});
                else v.push_back({2, agent, 0, agent * 16 + --n});
            } else {
                v.push_back({3, agent, 5 + next() % 20, 0});
            }
        }
        return v;
    }();
    return events;
}

struct Context {
    PropBlock* block;
    Context() {
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        CharCliGet();
        FrameRootCreate();
        for (uint32_t s = 1; s <= 8; ++s) SetSkillAdrenaline(s, 100 + s);
    }
    void Fill() {
        CharCliReset();
        CharCliSkillBarStore* bars = CharCliGet()->skillBars;
        const uint32_t skills[8] = {1, 2, 3, 4, 5, 6, 7, 8}, copies[8] = {};
        // Every agent already has its records, one lasting buff among them,
        // as after the first seconds of a game.
        for (AgentId a = 1; a <= kAgents; ++a) {
            CharCliPoolGet(a);
            bars->SetBar(a, 8, skills, copies, 1);
            BuffTargetAdd(a, a, 1, 1, 0);
        }
    }
};

Context& Ctx() {
    static Context c;
    return c;
}

void Ours(benchmark::State& state) {
    Context& c = Ctx();
    const std::vector<Event>& ev = Traffic();
    for (auto _ : state) {
        state.PauseTiming();
        c.Fill();
        state.ResumeTiming();
        CharCliSkillBarStore* bars = CharCliGet()->skillBars;
        for (const Event& e : ev) {
            switch (e.kind) {
            case 0: CharCliPoolRecordEvent(CharCliPoolGet(e.agent), e.a, e.b); break;
            case 1: BuffTargetAddTimed(e.agent, e.a, 1, e.b, 5000); break;
            case 2: BuffTargetRemove(e.agent, e.b); break;
            case 3: bars->AddAdrenaline(e.agent, e.a); break;
            }
        }
        // The catch-up queue empties as the deferred steps run.
        benchmark::DoNotOptimize(CharCliGet()->adrenalineQueue.count);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

// The peer: every agent in a hash map, buffs in a per-agent hash map.
struct FlatPool {
    float value = 1, maximum = 1, rate = 0;
    uint32_t time = 0;
};
struct FlatBuff {
    uint32_t skill, value, duration, start;
};
struct FlatAgent {
    FlatPool                               pools[3];
    std::unordered_map<uint32_t, FlatBuff> buffs;
    uint32_t                               skills[8], adrenaline[8], shown[8];
};

void Peer(benchmark::State& state) {
    const std::vector<Event>& ev = Traffic();
    for (auto _ : state) {
        state.PauseTiming();
        std::unordered_map<uint32_t, FlatAgent> agents;
        for (uint32_t a = 1; a <= kAgents; ++a) {
            FlatAgent& f = agents[a];
            f.buffs.emplace(0u, FlatBuff{1, 1, 0, 0});
            for (uint32_t s = 0; s < 8; ++s) f.skills[s] = s + 1, f.adrenaline[s] = f.shown[s] = 0;
        }
        state.ResumeTiming();
        uint32_t now = 0;
        for (const Event& e : ev) {
            FlatAgent& f = agents[e.agent];
            switch (e.kind) {
            case 0: {
                float x;
                std::memcpy(&x, &e.b, 4);
                FlatPool& p = f.pools[0];
                if (e.a == 43) {
                    float v = std::min(p.maximum, p.value + (float)(int32_t)(now - p.time) * 0.001f * p.rate);
                    p.value = std::max(v, p.value <= 0 ? p.value : 0.0f);
                    p.time = now;
                    p.rate = x * p.maximum;
                } else {
                    p.value = x * p.maximum;
                    p.time = now;
                }
                break;
            }
            case 1: f.buffs.emplace(e.b, FlatBuff{e.a, 1, 5000, now}); break;
            case 2: f.buffs.erase(e.b); break;
            case 3:
                for (uint32_t s = 0; s < 8; ++s) {
                    uint32_t cost = 100 + f.skills[s];
                    f.adrenaline[s] = std::min(cost, f.adrenaline[s] + e.a);
                    f.shown[s] = f.adrenaline[s];
                }
                break;
            }
        }
        benchmark::DoNotOptimize(agents);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

BENCHMARK(Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(Peer)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    int rc = BenchRatioMain(argc, argv, {{"10,000 events on 1,000 agents / unordered_map", "Ours", "Peer"}});
    FrameRootDestroy();
    ExeSetContext(nullptr);
    PropDestroy(Ctx().block);
    return rc;
}
