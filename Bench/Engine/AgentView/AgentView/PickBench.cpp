// Picking under a moving pointer: 2,000 views in a 4,000-unit field, one
// pick per frame along the pointer's ray (the hover list and the cylinder
// tests of every visible view), against Bullet's rayTest on cylinders of
// the same radius and height for the same ray; then the same views drawn
// with box models of their columns, which the pick tests as well.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Agent/agint.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvPick.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {

constexpr int kPickViews = 2000;

// A view that draws a box model of its column once it has one.
class PickView : public AgentView {
public:
    explicit PickView(uint32_t id) : AgentView(id, AV_TYPE_CHAR) {}
    ~PickView() override {
        if (body) ModelClose(body);
    }
    int Animate(int culled, float seconds, void* list) override {
        if (culled || !body) return 0;
        ModelSetPosition(body, position, Vec3{1, 0, 0});
        flags |= AVF_DRAWN;
        ModelDraw(body, static_cast<Array<HandleRecord*>*>(list), seconds);
        return 1;
    }
    HModel body = nullptr;
};

void NoPickEvents(const AgEvent&) {}
void CreatePick(AgentId, AgClientKey, uint32_t, AgListener* listener, uintptr_t* record, float*, uint32_t*) {
    *listener = NoPickEvents;
    *record = 0;
}

struct PickWorld {
    struct Cylinder {
        float x, y, radius, height;
    };
    std::vector<Cylinder> cylinders;
    PickWorld() {
        PropSetSlot(AG_WORLD_SLOT, AgWorldCreate());
        AgRegisterClient(AG_CLIENT_CHARACTER, CreatePick);
        float map[4] = {-1000, -1000, 5000, 5000};
        AgSetMapBounds(map);
        AvInit();
        std::mt19937                          rng(62);
        std::uniform_real_distribution<float> pos(0, 4000), rad(12, 40), hgt(50, 130);
        AvGetManager()->drawStamp = 7;
        for (AgentId id = 1; id <= kPickViews; ++id) {
            const Cylinder c{pos(rng), pos(rng), rad(rng), hgt(rng)};
            AgAddInfo      i{};
            i.id = id;
            i.kind = AG_CLIENT_CHARACTER;
            i.radius = 30;
            i.facingX = 1;
            i.position = PathPoint{c.x, c.y, 0, 0};
            AgAddAgent(i);
            auto* v = new PickView(id);
            v->position = {c.x, c.y, 0};
            v->extents[1][0] = c.radius;
            v->extents[1][1] = c.height;
            AvViewRegister(v);
            v->partitionEntry.stampA = 7;  // seen in the last draw
            cylinders.push_back(c);
        }
        AgDeliverEvents();
        GrTransResetAll();
        GrTransLookAt(GR_STACK_VIEW, {2000, -1500, -1200}, {2000, 2000, 0}, {0, 0, -1});
        GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.3f, 10.0f, 1.333f);
    }
};

PickWorld& World() {
    static PickWorld w;
    return w;
}

// The pointer of frame n and its ray.
Vec2 Pointer(uint64_t n) {
    const float t = float(n % 400) / 400.0f;
    return {-0.9f + 1.8f * t, 0.4f * std::sin(t * 6.2831853f)};
}
void Ray(const Vec2& p, Vec3* start, Vec3* dir) {
    Vec3 a, b;
    GrTransUnprojectPoint(&a, false, p.x, p.y);
    GrTransUnprojectPoint(&b, true, p.x, p.y);
    Vec3        d{b.x - a.x, b.y - a.y, b.z - a.z};
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    *start = a;
    *dir = {d.x / l, d.y / l, d.z / l};
}

void PickOurs(benchmark::State& state) {
    World();
    uint64_t n = 0, hits = 0;
    for (auto _ : state) hits += AvPickAgent(AV_TYPE_CHAR, Pointer(n++)) != 0;
    state.counters["hit%"] = 100.0 * double(hits) / double(n);
    state.SetItemsProcessed(int64_t(n));
}
BENCHMARK(PickOurs)->Unit(benchmark::kMicrosecond);

void PickBullet(benchmark::State& state) {
    PickWorld&                      w = World();
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher           dispatcher(&config);
    btDbvtBroadphase                broadphase;
    btCollisionWorld                world(&dispatcher, &broadphase, &config);
    std::vector<std::unique_ptr<btCylinderShapeZ>>  shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (const PickWorld::Cylinder& c : w.cylinders) {
        shapes.push_back(std::make_unique<btCylinderShapeZ>(btVector3(c.radius, c.radius, c.height * 0.5f)));
        auto        o = std::make_unique<btCollisionObject>();
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(c.x, c.y, -c.height * 0.5f));
        o->setCollisionShape(shapes.back().get());
        o->setWorldTransform(t);
        world.addCollisionObject(o.get());
        objects.push_back(std::move(o));
    }
    world.updateAabbs();
    uint64_t n = 0, hits = 0;
    for (auto _ : state) {
        Vec3 s, d;
        Ray(Pointer(n++), &s, &d);
        const btVector3 from(s.x, s.y, s.z), to(s.x + d.x * 5000, s.y + d.y * 5000, s.z + d.z * 5000);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        world.rayTest(from, to, cb);
        hits += cb.hasHit();
    }
    for (auto& o : objects) world.removeCollisionObject(o.get());
    state.counters["hit%"] = 100.0 * double(hits) / double(n);
    state.SetItemsProcessed(int64_t(n));
}
BENCHMARK(PickBullet)->Unit(benchmark::kMicrosecond);

// The same views drawn, as in play: each with a box model of its column in
// the last draw, which the pick also tests the ray against.
// The models are built on a device whose commands do nothing.
uint32_t NoDeviceWork(DxDevice*, const DdiCommand*) { return 0; }

void PickOursDrawn(benchmark::State& state) {
    PickWorld& w = World();
    static HGrDevice device = [] {
        for (uint32_t op = 0; op < DDI_OPCODE_COUNT; ++op) DxDdiTestSetHandler(op, NoDeviceWork);
        return GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
    }();
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    AvManager* m = AvGetManager();
    for (uint32_t i = 0; i < m->views.count; ++i) {
        auto* v = static_cast<PickView*>(m->views.data[i]);
        if (!v || v->body) continue;
        char box[160];
        const float r = v->Radius(), h = v->Height();
        const int   n = std::snprintf(box, sizeof box, "box %g %g %g %g %g 0 0xFFFFFFFF\n", double(-r), double(-r),
                                      double(-h), double(r), double(r));
        v->body = ModelCreateFromDescription(box, uint32_t(n));
    }
    // Every view in the range of a camera in the middle of the field.
    AvSetCamera({2000, 2000, -1200}, {2000, 2100, 0});
    Array<HandleRecord*> scene;
    uint32_t             first = 0, count = 0;
    AvDraw(&scene, &first, 0.0f, &count);
    GrTransResetAll();
    GrTransLookAt(GR_STACK_VIEW, {2000, -1500, -1200}, {2000, 2000, 0}, {0, 0, -1});
    GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.3f, 10.0f, 1.333f);
    uint64_t n = 0, hits = 0;
    for (auto _ : state) hits += AvPickAgent(AV_TYPE_CHAR, Pointer(n++)) != 0;
    state.counters["hit%"] = 100.0 * double(hits) / double(n);
    state.counters["drawn"] = double(count);
    state.SetItemsProcessed(int64_t(n));
    ArrayDestroy(&scene);
    (void)w;
}
BENCHMARK(PickOursDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace
