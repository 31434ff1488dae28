// One game view frame tick with 500 agents in view beside the bound.
//
// The tick is what the game view does once a frame before anything is
// drawn: its frame update (message 60: the camera step, the projection set on
// the view frame with its view-volume check, the agent views told the
// camera), then the scene list built for the agents: each agent's position
// through the view's projection onto the frame (GmViewProjectPoint, as the
// overlays place themselves) and its model handle into the world scene
// list when it lands on the frame. The bound only multiplies the same 500
// positions by the same view and projection matrices, divides, maps onto
// the frame and keeps the ones on it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Bench/BenchFrameSystem.h"
#include "Bench/BenchScratchHome.h"
#include "Bench/BenchRatio.h"
#include "Base/rtl/File.h"
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrView.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Shell/InTestInit.h"
#include "Ui/Game/GmContext.h"
#include "Ui/Game/GmView.h"

namespace {

constexpr uint32_t kAgents = 500;

HGrDevice            g_device;
FrameId              g_view;
std::vector<Vec3>    g_agents;
std::vector<Handle>  g_models;  // one stand-in handle per agent (never opened)

void Feed(uint32_t type, uint32_t ms) { FrameOnEvent(type, 4, &ms); }

void Ensure() {
    if (g_device) return;
    g_device = BenchStartFrameSystem();
    // The preferences the view reads at creation, in a scratch store; the
    // forms the view applies come from the data archive: an empty one.
    static char home[] = "/tmp/vy-bench-gameview-XXXXXX";
    BenchUseScratchHome(home);
    g_view = FrameCreate(FrameGetRoot(), GM_VIEW_STYLE, 6, GmViewProc, 0, u"GmView");
    FrameSetRect(g_view, {0, 0}, {1024, 768});
    Feed(FRAME_EVT_TIME, 16);
    Feed(FRAME_EVT_FRAME, 16);
    // The camera looks over a field of agents in front of it.
    GmViewState* st = GmViewGetState();
    st->eye = Vec3{0, -1400, -350};
    st->target = Vec3{0, 0, 0};
    st->fov = 1.3089969f;
    for (uint32_t i = 0; i < kAgents; ++i) {
        const float a = float(i) * 2.39996f, r = 60.0f * std::sqrt(float(i));
        g_agents.push_back(Vec3{r * std::cos(a), r * std::sin(a), -40});
        g_models.push_back(reinterpret_cast<Handle>(uintptr_t(i + 1) * 16));
    }
}

void BM_GameViewTick(benchmark::State& state) {
    Ensure();
    const FrameTimeRecord t{1.0f / 60, 1.0f / 60};
    GmSceneLists* lists = GmGetSceneLists();
    for (auto _ : state) {
        GmViewFrameUpdate(g_view, t);
        ArrayTruncate(&lists->world, 0);
        for (uint32_t i = 0; i < kAgents; ++i) {
            FramePoint at;
            if (GmViewProjectPoint(g_view, g_agents[i], &at) && at.x >= 0 && at.x <= 1024 && at.y >= 0 &&
                at.y <= 768)
                ArrayAdd(&lists->world, g_models[i]);
        }
        benchmark::DoNotOptimize(lists->world.count);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GameViewTick);

// The bound: the same positions through the same matrices.
void BM_GameViewBound(benchmark::State& state) {
    Ensure();
    GmViewRefreshProjection(g_view, GmViewGetState()->eye, GmViewGetState()->target, GmViewGetState()->fov);
    const GrTransMatrix v = *GrTransGetTop(GR_STACK_VIEW), p = *GrTransGetTop(GR_STACK_PROJECTION);
    std::vector<Handle> list;
    list.reserve(kAgents);
    for (auto _ : state) {
        list.clear();
        for (uint32_t i = 0; i < kAgents; ++i) {
            const Vec3& w = g_agents[i];
            float c[3], s[3];
            for (int r = 0; r < 3; ++r) c[r] = v.m[r][0] * w.x + v.m[r][1] * w.y + v.m[r][2] * w.z + v.m[r][3];
            for (int r = 0; r < 3; ++r) s[r] = p.m[r][0] * c[0] + p.m[r][1] * c[1] + p.m[r][2] * c[2] + p.m[r][3];
            if (!(s[2] > 0)) continue;
            const float x = (s[0] / s[2] + 1) * 512, y = (s[1] / s[2] + 1) * 384;
            if (x >= 0 && x <= 1024 && y >= 0 && y <= 768) list.push_back(g_models[i]);
        }
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GameViewBound);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv, {{"game view tick, 500 agents", "BM_GameViewTick", "BM_GameViewBound"}});
}
