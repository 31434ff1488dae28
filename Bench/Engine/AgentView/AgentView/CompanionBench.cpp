// The agent views' frame for 1,000 walking characters near the camera, as
// the client runs it each frame: AvUpdate (the agent world's step, the views
// following their agents, the shadows' update) and AvDraw (the shadows'
// assignment, the footprints, the partition cull against the map's
// visibility, every body's draw into the scene, the streaks). With the
// companions, the bodies cast shadows at detail 4, every character leaves a
// footprint every twentieth frame and swings a streak every 400th; the
// same frame without them has bodies whose files cast no shadow (file flag
// 0x20) and no footprint or streak is made. The bodies are box models built
// on a device whose commands do nothing, so the shadows are blobs on the
// map's overlays.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Rand.h"
#include "Bench/BenchRatio.h"
#include "Engine/Agent/agint.h"
#include "Engine/AgentView/AvFootprint.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvShadow.h"
#include "Engine/AgentView/AvStreak.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Services/MsProgress.h"

namespace {

constexpr uint32_t kCharacters = 1000;
constexpr float    kFrame = 1.0f / 60.0f;

void NoEvents(const AgEvent&) {}
void Create(AgentId, AgClientKey, uint32_t, AgListener* listener, uintptr_t* record, float*, uint32_t*) {
    *listener = NoEvents;
    *record = 0;
}

// The bodies are built on a device whose commands do nothing.
uint32_t NoDeviceWork(DxDevice*, const DdiCommand*) { return 0; }
HGrDevice Device() {
    static HGrDevice device = [] {
        for (uint32_t op = 0; op < DDI_OPCODE_COUNT; ++op) DxDdiTestSetHandler(op, NoDeviceWork);
        return GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
    }();
    return device;
}

// A character's body: its column as a box and its two feet.
constexpr char kBody[] = "bounds 1 30 100 0\nlink 0x5D820664 0 -20 -60\nlink 0x5D820664 0 20 -60\n"
                         "box -20 -20 -100 20 20 0 0xFFC08060\n";
// The same body in a file that casts no shadow.
constexpr char kBodyNoShadow[] = "bounds 1 30 100 0\nlink 0x5D820664 0 -20 -60\nlink 0x5D820664 0 20 -60\n"
                                 "box -20 -20 -100 20 20 0 0xFFC08060\nfileflags 0x20\n";

struct Crowd {
    PropBlock*             block;
    std::vector<CharView*> views;
    Array<HandleRecord*>   scene;
    uint32_t               first = 0, drawn = 0;
    uint64_t               frame = 0;
    bool                   companions;
    explicit Crowd(bool withCompanions) : companions(withCompanions) {
        block = PropCreate(PROP_FLAG_INTERACTIVE | PROP_FLAG_NO_CREATORS);
        auto* g = static_cast<RandState*>(MemAlloc(sizeof(RandState), 0, __FILE__, __LINE__));
        RandStateSeed(g, 0, 0);
        block->slots[0] = g;
        ExeSetContext(block);
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        MapInstall(MapCreate(0, 6144, 6144, &progress));
        PropSetSlot(AG_WORLD_SLOT, AgWorldCreate());
        AgRegisterClient(AG_CLIENT_CHARACTER, Create);
        float map[4] = {-3072, -3072, 3072, 3072};
        AgSetMapBounds(map);
        AvShadowSetQuality(4);
        AvInit();
        for (AgentId id = 1; id <= kCharacters; ++id) {
            AgAddInfo i{};
            i.id = id;
            i.kind = AG_CLIENT_CHARACTER;
            i.radius = 30;
            i.facingX = 1;
            i.position = PathPoint{float(id % 40) * 60.0f - 1200.0f, float(id / 40) * 60.0f - 750.0f, 0, 0};
            AgAddAgent(i);
        }
        AgDeliverEvents();
        const char*    body = companions ? kBody : kBodyNoShadow;
        const uint32_t length = uint32_t(std::strlen(body));
        for (AgentId id = 1; id <= kCharacters; ++id) {
            CharView* v = CharViewCreate({id, AV_TYPE_CHAR, 0, 3, 0});
            HModel    m = ModelCreateFromDescription(body, length);
            AgentViewSetModel(v, m);
            ModelClose(m);
            views.push_back(v);
        }
        AvSetCamera({0, 0, -800}, {0, 1, 0});
        // The map's visibility from the camera, which stays put: the game
        // view's map update before the views' draw.
        const Vec3 eye = AvGetCameraPosition();
        GrTransIdentity(GR_STACK_VIEW);
        GrTransLookAt(GR_STACK_VIEW, eye, {eye.x, eye.y + 1000, eye.z + 200}, {0, 0, -1});
        GrTransIdentity(GR_STACK_PROJECTION);
        GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.6f, 20000.0f, 1.33f);
        bool rebuilt = false, water = false;
        MapVisUpdate(MapGetInstalled(), eye, 0, &rebuilt, &water);
    }
    ~Crowd() {
        ArrayDestroy(&scene);
        AvShutdown();
        AvShadowSetQuality(3);
        AgWorldDestroy(PropGetSlot(AG_WORLD_SLOT));
        PropSetSlot(AG_WORLD_SLOT, nullptr);
        MapInstall(nullptr);
        ExeSetContext(nullptr);
        PropDestroy(block);
    }
    // One frame: every 100 frames the characters turn and walk 200 units
    // the other way along x; the views' frame follows.
    void Frame() {
        if (frame % 100 == 0) {
            const float step = (frame % 200 == 0) ? 200.0f : -200.0f;
            for (CharView* v : views) {
                const PathPoint p = AgGetAgentPosition(v->agentId);
                AgMoveAgent(v->agentId, PathPoint{p.x + step, p.y, 0, 0}, 1.0f, 0, 0);
            }
        }
        ++frame;
        if (companions) {
            // The steps' footprints and the swings' streaks, spread over the crowd.
            for (uint32_t i = 0; i < views.size(); ++i) {
                CharView* v = views[i];
                if ((frame + i) % 20 == 0)
                    AvFootprintStamp(Vec3{v->position.x, v->position.y, 0}, v->position, Vec2{1, 0}, 1.0f,
                                     uint32_t(frame & 3));
                if ((frame + i) % 400 == 0) AvStreakStart(v->model, 4, 0.3f, AV_STREAK_LIST_ONLY);
            }
        }
        AvUpdate(kFrame);
        AgDeliverEvents();
        ArrayTruncate(&scene, 0);
        AvDraw(&scene, &first, kFrame, &drawn);
    }
};

void Run(benchmark::State& state, bool companions) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    Crowd c(companions);
    for (auto _ : state) c.Frame();
    state.counters["scene"] = double(c.scene.count);
    state.counters["drawn"] = double(c.drawn);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void CompanionsOn(benchmark::State& state) { Run(state, true); }
BENCHMARK(CompanionsOn)->Unit(benchmark::kMicrosecond);

void CompanionsOff(benchmark::State& state) { Run(state, false); }
BENCHMARK(CompanionsOff)->Unit(benchmark::kMicrosecond);

}  // namespace

BenchRatioPair CompanionPair() { return {"1,000 characters: frame with companions / without", "CompanionsOn", "CompanionsOff"}; }
