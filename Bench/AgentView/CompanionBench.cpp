// 1,000 walking characters near the camera, one frame each iteration: with
// their companions (shadows at detail 4, a footprint for every step and a
// streak behind every twentieth character's swing) against the same frame
// with the companions off (the models advanced and put into the scene).
// Without a graphics device the shadows are blobs on the map's overlays.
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
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Services/MsProgress.h"

namespace {

// Crowd builds a small world once, outside the timing: a context, a map, an agent world, the
// agents, and a view with a model for each. Frame then moves each view, updates its companions if
// asked and gathers the draw records into one scene list. Both benchmarks run the same Frame with
// a different flag, so the gap between them is what the companions cost. The world hangs on
// process-wide state, which the destructor takes down so that the next Crowd can set up its own.
constexpr uint32_t kCharacters = 1000;
constexpr float    kFrame = 1.0f / 60.0f;

void NoEvents(const AgEvent&) {}
void Create(AgentId, AgClientKey, uint32_t, AgListener* listener, uintptr_t* record, float*, uint32_t*) {
    *listener = NoEvents;
    *record = 0;
}

struct Crowd {
    PropBlock*             block;
    std::vector<CharView*> views;
    std::vector<HModel>    blades;
    Array<HandleRecord*>   scene;
    uint64_t               frame = 0;
    Crowd() {
        block = PropCreate(PROP_FLAG_INTERACTIVE | PROP_FLAG_NO_CREATORS);
        auto* g = static_cast<RandState*>(MemAlloc(sizeof(RandState), 0, __FILE__, __LINE__));
        RandStateSeed(g, 0, 0);
        block->slots[0] = g;
        // The context has to be current from here on: PropSetSlot below names no block and stores
        // the agent world in the current one.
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
        static const char kBody[] = "bounds 1 30 100 0\nlink 0x5D820664 0 -20 -60\nlink 0x5D820664 0 20 -60\n";
        for (AgentId id = 1; id <= kCharacters; ++id) {
            AgAddInfo i{};
            i.id = id;
            i.kind = AG_CLIENT_CHARACTER;
            i.radius = 30;
            i.facingX = 1;
            // A grid with 60 units between neighbours, 40 ids to a row: id 41 is column 1, row 1,
            // at (-1140, -690). Ids start at 1, so the first row has 39 characters and id 1000
            // stands alone in the last, at y 750.
            i.position = PathPoint{float(id % 40) * 60.0f - 1200.0f, float(id / 40) * 60.0f - 750.0f, 0, 0};
            AgAddAgent(i);
        }
        AgDeliverEvents();
        for (AgentId id = 1; id <= kCharacters; ++id) {
            CharView* v = CharViewCreate({id, AV_TYPE_CHAR, 0, 3, 0});
            HModel    m = ModelCreateFromDescription(kBody, uint32_t(std::strlen(kBody)));
            AgentViewSetModel(v, m);
            // This gives up only the local handle; the view goes on using the model through
            // v->model in each frame.
            ModelClose(m);
            v->flags |= AVF_DRAWN;
            views.push_back(v);
        }
        AvSetCamera({0, 0, -800}, {0, 1, 0});
    }
    ~Crowd() {
        ArrayDestroy(&scene);
        AvShutdown();
        AvShadowSetQuality(3);
        // The world is fetched from its slot, so it is destroyed before the slot is cleared, and
        // both happen while the context is still set.
        AgWorldDestroy(PropGetSlot(AG_WORLD_SLOT));
        PropSetSlot(AG_WORLD_SLOT, nullptr);
        MapInstall(nullptr);
        ExeSetContext(nullptr);
        PropDestroy(block);
    }
    // One frame: every character steps 2 units along x and is drawn.
    void Frame(bool companions) {
        ++frame;
        ArrayTruncate(&scene, 0);
        // The walk turns round so that the crowd stays near the camera however long the run is.
        // Frames 1 to 99 add 198 units, frames 100 to 199 take off 200, and frame 200 brings the
        // offset back to 0.
        const float step = (frame % 200 < 100) ? 2.0f : -2.0f;
        if (companions) AvShadowAssign(0);
        for (uint32_t i = 0; i < views.size(); ++i) {
            CharView* v = views[i];
            v->position.x += step;
            ModelSetPosition(v->model, v->position, Vec3{1, 0, 0});
            // Set when the shadow update has already advanced the model. The draw then gets a zero
            // time step, so one frame's time is not applied twice; with companions off it stays 0
            // and the draw advances the model.
            int advanced = 0;
            if (companions) {
                CharViewUpdateShadow(v, 0, kFrame, &advanced);
                // A step every 20 frames, spread over the crowd.
                if ((frame + i) % 20 == 0)
                    AvFootprintStamp(Vec3{v->position.x, v->position.y, 0}, v->position, Vec2{1, 0}, 1.0f,
                                     uint32_t(frame & 3));
                // 400 is a multiple of 20, so a streak starts only in a frame where the same
                // character also leaves a footprint. Of the 50 that stamp in a frame, two or three
                // start one.
                if ((frame + i) % 400 == 0) AvStreakStart(v->model, 4, 0.3f, AV_STREAK_LIST_ONLY);
            }
            ModelDraw(v->model, &scene, advanced ? 0.0f : kFrame);
        }
        if (companions) {
            AvShadowUpdate(kFrame);
            AvFootprintDraw(&scene);
            AvStreakDraw(&scene, kFrame);
        }
    }
};

void CompanionsOn(benchmark::State& state) {
    Crowd c;
    for (auto _ : state) c.Frame(true);
    // The number of records the last frame put in the scene, which shows how much extra drawing
    // the companions add.
    state.counters["scene"] = double(c.scene.count);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(CompanionsOn)->Unit(benchmark::kMicrosecond);

void CompanionsOff(benchmark::State& state) {
    Crowd c;
    for (auto _ : state) c.Frame(false);
    state.counters["scene"] = double(c.scene.count);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(CompanionsOff)->Unit(benchmark::kMicrosecond);

}  // namespace

// The last two strings must match the registered benchmark names, or the pair cannot be found
// among the results.
BenchRatioPair CompanionPair() { return {"1,000 characters: frame with companions / without", "CompanionsOn", "CompanionsOff"}; }
