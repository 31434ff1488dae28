// The overlay avoidance pass (AtAvoidUpdate) with 400 names and speech
// bubbles on screen, against Box2D's dynamic tree (b2DynamicTree) answering
// the same overlap queries on the same rectangles.
//
// Every frame the 400 overlays (real frames of the frame system, 60 to 160
// units wide and 16 to 40 high, crowded over a 1024 x 768 view around
// agents that drift) are placed where their agents are, sorted by height
// and lifted above the lower ones they would cover, and their frames are
// moved there. Placement is the overlays' own (a rectangle from the scene;
// projection and measuring are not timed). The peer moves the same 400
// rectangles in a dynamic tree and asks it, for each, which others it
// overlaps. Frames per second; the ratio is printed at the end (goal: within
// 2 times the peer, a ratio of at least 0.5).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Bench/BenchFrameSystem.h"
#include "Bench/BenchRatio.h"
#include "Ui/Game/Overlay/AtAvoid.h"

#ifdef VY_BENCH_BOX2D
#include <box2d/b2_dynamic_tree.h>
#endif

namespace {

constexpr uint32_t kOverlays = 400;

// The scene: an anchor per overlay drifting over the view, and the size of
// its name or bubble.
struct Scene {
    std::vector<AtRect>     size;  // width and height in right and upper
    std::vector<FramePoint> at, velocity;
    Scene() {
        std::mt19937 random(99);
        std::uniform_real_distribution<float> x(40, 984), y(20, 700), w(60, 160), h(16, 40), v(-30, 30);
        for (uint32_t i = 0; i < kOverlays; ++i) {
            size.push_back({0, 0, w(random), h(random)});
            at.push_back({x(random), y(random)});
            velocity.push_back({v(random), v(random)});
        }
    }
    void Step(float dt) {
        for (uint32_t i = 0; i < kOverlays; ++i) {
            at[i].x += velocity[i].x * dt;
            at[i].y += velocity[i].y * dt;
            if (at[i].x < 40 || at[i].x > 984) velocity[i].x = -velocity[i].x;
            if (at[i].y < 20 || at[i].y > 700) velocity[i].y = -velocity[i].y;
        }
    }
    AtRect Rect(uint32_t i) const {
        const float w = size[i].right, h = size[i].upper;
        return {at[i].x - w / 2, at[i].y - h / 2, at[i].x + w / 2, at[i].y + h / 2};
    }
};

// An avoiding overlay placed from the scene.
class Placed : public AtAvoid {
public:
    const Scene* scene = nullptr;
    uint32_t     index = 0;
    bool Place() override {
        rect = scene->Rect(index);
        pos = {rect.left, rect.lower};
        return true;
    }
};

uint32_t Plain(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FrameCallNext(rec, w, l); }

void AtAvoidUpdate400(benchmark::State& state) {
    BenchStartFrameSystem();
    AtAvoidInit();
    Scene scene;
    std::vector<std::unique_ptr<Placed>> overlays;
    const FrameId view = FrameCreate(FrameGetRoot(), 0, 6, Plain, 0, nullptr);
    for (uint32_t i = 0; i < kOverlays; ++i) {
        auto o = std::make_unique<Placed>();
        o->scene = &scene;
        o->index = i;
        AtBaseAttach(FrameCreate(view, 0x100, 0x3000000 + i, Plain, 0, nullptr), o.get());
        overlays.push_back(std::move(o));
    }
    float lifted = 0;
    for (auto _ : state) {
        scene.Step(1.0f / 60);
        AtAvoidUpdate();
        lifted += overlays[kOverlays / 2]->rect.lower;
    }
    benchmark::DoNotOptimize(lifted);
    overlays.clear();
    FrameDestroy(view);
}
BENCHMARK(AtAvoidUpdate400)->Unit(benchmark::kMicrosecond);

#ifdef VY_BENCH_BOX2D
struct OverlapQuery {
    b2DynamicTree* tree;
    int32          self = 0;
    uint32_t       overlaps = 0;
    bool QueryCallback(int32 proxy) {
        if (proxy != self) ++overlaps;
        return true;
    }
};

b2AABB Box(const AtRect& r) { return b2AABB{{r.left, r.lower}, {r.right, r.upper}}; }

void Box2dTree400(benchmark::State& state) {
    Scene scene;
    b2DynamicTree tree;
    std::vector<int32> proxies;
    std::vector<AtRect> last;
    for (uint32_t i = 0; i < kOverlays; ++i) {
        last.push_back(scene.Rect(i));
        proxies.push_back(tree.CreateProxy(Box(last.back()), reinterpret_cast<void*>(uintptr_t(i))));
    }
    OverlapQuery q{&tree};
    for (auto _ : state) {
        scene.Step(1.0f / 60);
        for (uint32_t i = 0; i < kOverlays; ++i) {
            const AtRect r = scene.Rect(i);
            tree.MoveProxy(proxies[i], Box(r), b2Vec2(r.left - last[i].left, r.lower - last[i].lower));
            last[i] = r;
        }
        for (uint32_t i = 0; i < kOverlays; ++i) {
            q.self = proxies[i];
            tree.Query(&q, Box(last[i]));
        }
    }
    benchmark::DoNotOptimize(q.overlaps);
}
BENCHMARK(Box2dTree400)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv, {{"400 names and bubbles, one frame", "AtAvoidUpdate400", "Box2dTree400"}});
}
