// 500 fighting characters: each swings at its neighbour once a second (a
// swing, the strike that causes the damage and the damage on the target),
// every fifth also activates a skill, spread over the 60 frames of a
// second. Ours: the character views' action and effect queues, playback and
// timed events, stepped per frame. The peer: the same workload and timing
// rules through std::deque queues and one std::priority_queue of timed
// events (stale events skipped by generation).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <queue>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Rand.h"
#include "Bench/BenchRatio.h"
#include "Engine/Agent/agint.h"
#include "Engine/AgentView/AnimSet.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvTrigger.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {

constexpr uint32_t kFighters = 500;
constexpr uint32_t kFramesPerSecond = 60;
constexpr float kFrame = 1.0f / kFramesPerSecond;
// Both sides read this value: the body text below carries it into a sequence, and the peer's Swing
// compares it with its own hit time. At 0.45 or more the peer would take its other branch, which
// plays a single slowed sequence.
constexpr float kHitKey = 0.2f;  // the swing sequence's hit at 0.2 s of 1 s

// A negative hit, the default, leaves out the last two numbers, so the line describes a sequence
// without a hit key.
std::string SeqLine(uint32_t id, float duration, float hit = -1) {
    char buf[96];
    if (hit >= 0)
        std::snprintf(buf, sizeof buf, "seq 0x%08X 0x%08X %g 1 %g\n", id, id, double(duration), double(hit));
    else
        std::snprintf(buf, sizeof buf, "seq 0x%08X 0x%08X %g\n", id, id, double(duration));
    return buf;
}

void NoEvents(const AgEvent&) {}
void Create(AgentId, AgClientKey, uint32_t, AgListener* listener, uintptr_t* record, float*, uint32_t*) {
    *listener = NoEvents;
    *record = 0;
}

struct FightWorld {
    PropBlock* block;
    std::vector<CharView*> views;
    // The order matters: the context block is set before the agent world goes into its slot, and
    // the world has its client type and bounds before AvInit and the first agent.
    FightWorld() {
        block = PropCreate(PROP_FLAG_INTERACTIVE | PROP_FLAG_NO_CREATORS);
        auto* g = static_cast<RandState*>(MemAlloc(sizeof(RandState), 0, __FILE__, __LINE__));
        RandStateSeed(g, 0, 0);
        block->slots[0] = g;  // the context's random generator
        ExeSetContext(block);
        PropSetSlot(AG_WORLD_SLOT, AgWorldCreate());
        AgRegisterClient(AG_CLIENT_CHARACTER, Create);
        float map[4] = {-20000, -20000, 20000, 20000};
        AgSetMapBounds(map);
        AvInit();
        const std::string body = "name fighter.dat\n" + SeqLine(AvSeqStanceId(0x33E46F23, 'u'), 2.0f) +
                                 SeqLine(AvSeqStanceId(0x3712868A, 'u'), 1.0f) +
                                 SeqLine(AvSeqStanceId(0x37128598, 'u'), 1.0f) +
                                 SeqLine(AvSeqStanceId(0x337C96C1, 'u'), 1.0f, kHitKey) +
                                 SeqLine(AvSeqStanceId(0x30398267, 'u'), 1.0f, 0.5f);
        for (AgentId id = 1; id <= kFighters; ++id) {
            AgAddInfo i{};
            i.id = id;
            i.kind = AG_CLIENT_CHARACTER;
            i.radius = 30;
            i.facingX = 1;
            // A grid 25 wide with 200 units between neighbours: id 1 stands at (200, 0), id 26 at
            // (200, 200) and id 500 at (0, 4000).
            i.position = PathPoint{float(id % 25) * 200.0f, float(id / 25) * 200.0f, 0, 0};
            AgAddAgent(i);
        }
        AgDeliverEvents();
        // A separate loop, so every agent is in the world and its events are delivered before the
        // first view is created for an id.
        for (AgentId id = 1; id <= kFighters; ++id) {
            CharView* v = CharViewCreate({id, AV_TYPE_CHAR, 0, 3, 0});
            HModel m = ModelCreateFromDescription(body.data(), uint32_t(body.size()));
            AgentViewSetModel(v, m);
            ModelClose(m);
            // The view's own set is for its first model: release it before
            // taking the one of the model just set.
            if (v->animSet) AnimSetRelease(v->animSet);
            v->animSet = AnimSetAcquire(v->model, 0);
            CharViewSetAttackTiming(v, 1.0f, 1.0f);
            views.push_back(v);
        }
    }
    // Undoes the constructor backwards: the views go before the world their agents live in, and
    // the context is detached before its block is destroyed.
    ~FightWorld() {
        AvShutdown();
        AgWorldDestroy(PropGetSlot(AG_WORLD_SLOT));
        PropSetSlot(AG_WORLD_SLOT, nullptr);
        ExeSetContext(nullptr);
        PropDestroy(block);
    }
};

void CharViewQueues(benchmark::State& state) {
    FightWorld w;
    uint64_t frame = 0;
    for (auto _ : state) {
        for (uint32_t f = 0; f < kFramesPerSecond; ++f, ++frame) {
            // Each fighter acts in one frame of the second. Frame 0 takes 0, 60, ... 480 (nine
            // fighters) and frame 20 takes 20, 80, ... 440 (eight), so 20 frames of nine and 40 of
            // eight make up the 500.
            for (uint32_t i = uint32_t(frame % kFramesPerSecond); i < kFighters; i += kFramesPerSecond) {
                CharView* v = w.views[i];
                CharView* target = w.views[(i + 1) % kFighters];
                if (i % 5 == 0) CharViewQueueSkillActivation(v, target->agentId, 7);
                CharViewQueueSwing(v, target->agentId, 0);
                CharViewQueueStrikeCause(v);
                CharViewQueueHealthChange(target, v->agentId, -0.001f, 0, 0);
            }
            // Timed events run first, then each view's effects, its queue and its sequence
            // restart. The peer steps in the same order; change both together or the two stop
            // measuring the same work.
            AvTriggerUpdate(kFrame);
            for (CharView* v : w.views) {
                CharViewApplyEffects(v);
                CharViewRunQueue(v);
                if (v->viewFlags & (CVF_RESTART_SEQ | CVF_RESCHEDULE_SEQ)) CharViewRestartSequence(v);
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFramesPerSecond);
}
BENCHMARK(CharViewQueues)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the peer
struct PeerAction {
    uint32_t kind;  // 0 strike, 3 swing, 25 activation
    uint32_t target;
    double   time;
    uint32_t id;
};
struct PeerEffect {
    float    delta;
    int64_t  cause;  // action id, -1 none
};
// std::priority_queue keeps the largest element on top, so the comparison is reversed to bring the
// earliest due time there. gen is compared only for kinds 1 and 3, which a later event of the same
// kind can make stale.
struct PeerEvent {
    double   due;
    uint32_t view, kind, gen;
    int64_t  action;
    bool operator<(const PeerEvent& o) const { return due > o.due; }
};
struct PeerChar {
    std::deque<PeerAction> actions;
    std::deque<PeerEffect> effects;
    std::vector<int64_t> waitingImpact, waitingHit;
    bool     blocked = false, combat = false;
    uint32_t combatGen = 0, seqGen = 0;
    int32_t  current = 63;
    float    health = 1.0f, scale = 1.0f, seqDuration = 1.0f;
    bool     restart = false;
};

struct PeerFight {
    // The braces give the element count here, as a number does not convert to a PeerChar.
    std::vector<PeerChar> chars{kFighters};
    std::priority_queue<PeerEvent> events;
    // One byte per queued action, indexed by its id. Queue grows it in step with nextId, so every
    // id handed out has an entry; it is not trimmed during the run.
    std::vector<uint8_t> released;
    double clock = 0;
    uint32_t nextId = 0;

    void Add(uint32_t view, float delay, uint32_t kind, int64_t action = -1, uint32_t gen = 0) {
        events.push({clock + double(std::max(0.0f, delay)), view, kind, gen, action});
    }
    void Play(uint32_t v, int32_t action, float wanted) {
        PeerChar& c = chars[v];
        c.current = action;
        c.seqDuration = 1.0f;
        // The wanted length in seconds becomes a speed: 2.5 s for a 1 s sequence gives 0.4. A
        // value that is not finite means natural speed.
        c.scale = std::isfinite(wanted) ? c.seqDuration / wanted : 1.0f;
        c.restart = true;
    }
    void EnterCombat(uint32_t v) {
        PeerChar& c = chars[v];
        c.combat = true;
        // Every entry raises the generation, so of all pending end events only the newest can
        // clear the flag, 4 s after the last entry.
        Add(v, 4.0f, 1, -1, ++c.combatGen);
    }
    void ApplyEffects(uint32_t v) {
        PeerChar& c = chars[v];
        while (!c.effects.empty()) {
            const PeerEffect& e = c.effects.front();
            // Effects apply strictly in order: one whose strike has not been released holds back
            // those behind it. A negative cause waits for nothing.
            if (e.cause >= 0 && !released[size_t(e.cause)]) break;
            c.health = std::max(0.0f, c.health + e.delta);
            EnterCombat(v);
            c.effects.pop_front();
        }
    }
    // With the hit key at 0.2 s and the hit due at 0.5 s, 0.25 < 0.5 holds: 35 plays first and
    // event 4 starts 41 after 0.3 s, so its key falls on 0.5 s. In the other branch 41 is
    // stretched to 2.5 s, which also puts the key at 0.5 s.
    void Swing(uint32_t v, const PeerAction& a) {
        const float T = 1.0f, h = kHitKey, hit = 0.5f * T;
        if (h + 0.05f < hit) {
            Play(v, 35, CV_NATURAL_SPEED);
            Add(v, hit - h, 4);
        } else {
            Play(v, 41, hit / h);
        }
        Add(v, hit - 0.1f, 18);
        Add(v, hit - 0.05f, 8);
        Add(v, hit, 6);
        EnterCombat(a.target);
    }
    void Activation(uint32_t v) {
        Add(v, 0.0f, 6);  // an activation time below 0.1 s: only the hit
    }
    void Handle(uint32_t v, const PeerAction& a) {
        PeerChar& c = chars[v];
        if (a.kind == 0) {
            c.waitingImpact.push_back(int64_t(a.id));
            c.blocked = true;
            EnterCombat(v);
        } else if (a.kind == 3) {
            Swing(v, a);
        } else {
            Activation(v);
        }
    }
    // Takes actions until a strike blocks the character. Strikes directly behind it join the same
    // wait, so one hit releases them together; anything else stays queued until event 6 unblocks.
    void Run(uint32_t v) {
        PeerChar& c = chars[v];
        if (c.blocked) return;
        while (!c.actions.empty()) {
            PeerAction a = c.actions.front();
            c.actions.pop_front();
            Handle(v, a);
            if (c.blocked) {
                while (!c.actions.empty() && c.actions.front().kind == 0) {
                    c.waitingImpact.push_back(int64_t(c.actions.front().id));
                    c.actions.pop_front();
                }
                break;
            }
        }
    }
    void Event(const PeerEvent& e) {
        PeerChar& c = chars[e.view];
        switch (e.kind) {
        case 1:
            if (e.gen == c.combatGen) c.combat = false;
            break;
        case 3:
            // Returns to 3 only if 41 is still the current action and no newer sequence has been
            // scheduled since this end event was added.
            if (e.gen == c.seqGen && c.current == 41) Play(e.view, 3, CV_NATURAL_SPEED);
            break;
        case 4:
            Play(e.view, 41, CV_NATURAL_SPEED);
            break;
        // Strikes pass through two stages: event 8, at 0.45 s of a swing, moves them from impact
        // to hit, and event 6, at 0.5 s, releases them. An event 6 that comes earlier, such as an
        // activation's, unblocks the character but finds no strike to release.
        case 8:
            for (int64_t id : c.waitingImpact) c.waitingHit.push_back(id);
            c.waitingImpact.clear();
            break;
        case 6:
            c.blocked = false;
            for (int64_t id : c.waitingHit) {
                released[size_t(id)] = 1;
                // The target is not stored in the event; this relies on everyone striking the next
                // index, as StdQueues sets up.
                ApplyEffects((e.view + 1) % kFighters);
            }
            c.waitingHit.clear();
            break;
        default:
            break;
        }
    }
    void Queue(uint32_t v, uint32_t kind, uint32_t target) {
        chars[v].actions.push_back({kind, target, clock, nextId++});
        released.push_back(0);
    }
};

void StdQueues(benchmark::State& state) {
    PeerFight p;
    uint64_t frame = 0;
    for (auto _ : state) {
        for (uint32_t f = 0; f < kFramesPerSecond; ++f, ++frame) {
            for (uint32_t i = uint32_t(frame % kFramesPerSecond); i < kFighters; i += kFramesPerSecond) {
                const uint32_t target = (i + 1) % kFighters;
                if (i % 5 == 0) p.Queue(i, 25, target);
                p.Queue(i, 3, target);
                // Read before Queue advances nextId, so this is the id the strike is about to get
                // and the damage waits on it.
                const uint32_t strike = p.nextId;
                p.Queue(i, 0, target);
                p.chars[target].effects.push_back({-0.001f, int64_t(strike)});
            }
            p.clock += kFrame;
            while (!p.events.empty() && p.events.top().due <= p.clock) {
                // Copied, not referenced: pop removes the element, and Event may push new ones
                // into the same storage.
                const PeerEvent e = p.events.top();
                p.events.pop();
                p.Event(e);
            }
            for (uint32_t v = 0; v < kFighters; ++v) {
                p.ApplyEffects(v);
                p.Run(v);
                PeerChar& c = p.chars[v];
                // Checked after both events and actions, so several Play calls in one frame
                // schedule a single end event, for the last of them.
                if (c.restart) {
                    c.restart = false;
                    p.Add(v, c.seqDuration / c.scale, 3, -1, ++c.seqGen);
                }
            }
        }
    }
    benchmark::DoNotOptimize(p.chars[0].health);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFramesPerSecond);
}
BENCHMARK(StdQueues)->Unit(benchmark::kMillisecond);

}  // namespace
