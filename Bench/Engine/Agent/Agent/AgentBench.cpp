// 2,000 agents moving among each other: one frame of the agent world (a
// server tick and the per-frame advance of 16 ms: tracking, grid refreshes,
// contact predictions, side-steps, collision stops and new moves) against a broad phase of the same circles
// and motion in a dynamic AABB tree, with the same contact test per pair.
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Bench/BenchRatio.h"
#include "Engine/Agent/agint.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Path/Path.h"
#include "Net/Msg/MsgDesc.h"

#ifdef VY_BENCH_BOX2D
#include <box2d/b2_dynamic_tree.h>
#endif

namespace {

// Steps 2,000 moving agents through the real agent world and, when VY_BENCH_BOX2D is defined, the
// same number of circles through a Box2D tree. The agent side needs a map installed and a world in
// its property slot before agents are added; stops reported to Listener are queued in g_stopped
// and turned into new moves by the frame loop. The tree side moves its bodies itself and then
// queries around each one. Both draw coordinates from g_rng, so the values depend on the order of
// the draws.
constexpr int   kAgents = 2000;
constexpr float kSize = 20000;
constexpr float kSpeed = 200;
std::mt19937    g_rng(7);

float Coord() { return std::uniform_real_distribution<float>(200, kSize - 200)(g_rng); }

// Filled by Listener and emptied by the frame loop. Stops reported by the delivery at the end of a
// frame wait here until the next one.
std::vector<AgentId> g_stopped;
void Listener(const AgEvent& e) {
    // Every stop or arrival sends the agent somewhere else in the next frame,
    // as a client would.
    if (e.kind == AG_NOTIFY_ARRIVED || e.kind == AG_NOTIFY_MOVE_ENDED) g_stopped.push_back(e.idA);
}
void Create(AgentId, AgClientKey, uint32_t, AgListener* listener, uintptr_t* record, float*, uint32_t*) {
    *listener = Listener;
    *record = 0;
}

// A map whose path layer is one open plane around the agents' square.
bool InstallOpenPlaneMap() {
    // Opening is not checked here: a missing file leaves the chunk empty, and failure is judged by
    // the null result of the import.
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Path/data/agent-open.path", std::ios::binary);
    const std::vector<uint8_t> chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    MapObject* map = MapCreate(0, 3072, 3072, &progress);
    // The map already owns a path world, which is destroyed before the imported one takes its
    // place.
    PathWorldDestroy(map->path);
    map->path = PathWorldImport(map->params.guid, uint32_t(chunk.size()), chunk.data(), nullptr);
    if (!map->path) {
        // The old path world is gone and the import gave null, so the map gets a fresh one before
        // it is destroyed.
        map->path = PathWorldCreate(map->params.guid, 0, nullptr);
        MapDestroy(map);
        return false;
    }
    const float rect[4] = {-32768, -32768, 32768, 32768};
    PathWorldSetExtents(map->path, rect);
    MapInstall(map);
    return true;
}

void AgentWorldFrame(benchmark::State& state) {
    if (!InstallOpenPlaneMap()) {
        state.SkipWithError("agent-open.path missing");
        return;
    }
    // The world goes into its slot before any other agent call, and teardown clears the slot
    // again, because the library may run this function several times.
    PropSetSlot(AG_WORLD_SLOT, AgWorldCreate());
    AgRegisterClient(AG_CLIENT_CHARACTER, Create);
    float map[4] = {0, 0, kSize, kSize};
    AgSetMapBounds(map);
    for (AgentId id = 1; id <= kAgents; ++id) {
        AgAddInfo i{};
        i.id = id;
        i.kind = AG_CLIENT_CHARACTER;
        i.flags = AGF_SOLID;
        i.radius = 30;
        i.facingX = 1;
        i.position = PathPoint{Coord(), Coord(), 0, 0};
        AgAddAgent(i);
        AgGet(AG_TABLE_CLIENT, id)->baseSpeed = kSpeed;
    }
    AgDeliverEvents();
    for (AgentId id = 1; id <= kAgents; ++id) AgMoveAgent(id, PathPoint{Coord(), Coord(), 0, 0}, 1.0f, 0, 0);
    // The server's tick keeps the client clock running at full rate.
    const MsgRecvEntry& tick = AgMsgRecvTable()[0];
    const uint32_t tickRecord[2] = {31, 16};
    std::vector<AgentId> restart;
    for (auto _ : state) {
        tick.handler(tickRecord, nullptr);
        AgWorldAdvance(16);
        // The swap leaves g_stopped empty, so a stop reported while the new moves are issued lands
        // there and cannot disturb the loop over `restart`. Both vectors keep their storage
        // between frames.
        restart.swap(g_stopped);
        for (AgentId id : restart) AgMoveAgent(id, PathPoint{Coord(), Coord(), 0, 0}, 1.0f, 0, 0);
        restart.clear();
        AgDeliverEvents();
    }
    AgWorldDestroy(PropGetSlot(AG_WORLD_SLOT));
    PropSetSlot(AG_WORLD_SLOT, nullptr);
    MapInstall(nullptr);
}
BENCHMARK(AgentWorldFrame)->Unit(benchmark::kMicrosecond);

#ifdef VY_BENCH_BOX2D
struct Body {
    float x, y, vx, vy, tx, ty;
    int   proxy;
};

// Scales the direction to the target to length kSpeed: an offset of (300, 400) has length 500 and
// gives a velocity of (120, 160).
void Retarget(Body& b) {
    b.tx = Coord();
    b.ty = Coord();
    float dx = b.tx - b.x, dy = b.ty - b.y, d = std::sqrt(dx * dx + dy * dy);
    b.vx = dx / d * kSpeed;
    b.vy = dy / d * kSpeed;
}

struct PairQuery {
    std::vector<Body>* bodies;
    b2DynamicTree*     tree;
    int                self;
    int                contacts = 0;
    // Box2D goes on with the query while this returns true, so every candidate is visited. Within
    // 116 units, the pair counts as touching and no time is computed: an offset of (100, 50) gives
    // 12,500 against 13,456. Since each body runs its own query, a touching pair is counted twice
    // per frame.
    bool QueryCallback(int32 proxy) {
        int other = (int)(intptr_t)tree->GetUserData(proxy);
        if (other == self) return true;
        const Body& a = (*bodies)[self];
        const Body& o = (*bodies)[other];
        float dx = o.x - a.x, dy = o.y - a.y, dvx = o.vx - a.vx, dvy = o.vy - a.vy;
        float s = 56 + 60, d2 = dx * dx + dy * dy;
        if (d2 <= s * s) {
            ++contacts;
            return true;
        }
        // volatile forces the result to be stored, so the otherwise unused calculation is not
        // optimised away.
        volatile float t = AgContactTime(d2, dvx * dvx + dvy * dvy, dx * dvx + dy * dvy, s * s);
        (void)t;
        return true;
    }
};

void Box2dBroadPhaseFrame(benchmark::State& state) {
    PropSetSlot(AG_WORLD_SLOT, AgWorldCreate());  // for AgContactTime's world-free math only
    std::vector<Body> bodies(kAgents);
    b2DynamicTree tree;
    for (int i = 0; i < kAgents; ++i) {
        Body& b = bodies[i];
        b.x = Coord();
        b.y = Coord();
        Retarget(b);
        b2AABB box{{b.x - 30, b.y - 30}, {b.x + 30, b.y + 30}};
        // The body's index travels as the proxy's user data, and QueryCallback casts it back.
        b.proxy = tree.CreateProxy(box, (void*)(intptr_t)i);
    }
    const float dt = 0.016f, reach = 28 + 30;
    for (auto _ : state) {
        for (Body& b : bodies) {
            float nx = b.x + b.vx * dt, ny = b.y + b.vy * dt;
            b2AABB box{{nx - 30, ny - 30}, {nx + 30, ny + 30}};
            // The displacement must be taken before b.x and b.y are updated. The tree uses it to
            // stretch the stored box ahead of the motion, so many later moves need no reinsertion.
            tree.MoveProxy(b.proxy, box, b2Vec2(nx - b.x, ny - b.y));
            b.x = nx;
            b.y = ny;
            // The dot product drops to zero or below once the target is reached or passed. With
            // the target 2 units ahead, a 3.2-unit step ends 1.2 beyond it and triggers a new
            // target.
            if ((b.tx - b.x) * b.vx + (b.ty - b.y) * b.vy <= 0) Retarget(b);
        }
        PairQuery q{&bodies, &tree, 0};
        for (int i = 0; i < kAgents; ++i) {
            q.self = i;
            const Body& b = bodies[i];
            // The half side is 58 + 60 = 118, just over the 116 contact distance, so no touching
            // pair is missed.
            b2AABB box{{b.x - reach - 60, b.y - reach - 60}, {b.x + reach + 60, b.y + reach + 60}};
            tree.Query(&q, box);
        }
        // After a frame with any contact, bodies 0, 97, 194 and so on up to 1,940 get new targets,
        // 21 in all.
        for (Body& b : bodies)
            if (q.contacts && (&b - bodies.data()) % 97 == 0) Retarget(b);
        benchmark::DoNotOptimize(q.contacts);
    }
    AgWorldDestroy(PropGetSlot(AG_WORLD_SLOT));
    PropSetSlot(AG_WORLD_SLOT, nullptr);
}
BENCHMARK(Box2dBroadPhaseFrame)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv, {{"2,000 agents, one 16 ms frame", "AgentWorldFrame", "Box2dBroadPhaseFrame"}});
}
