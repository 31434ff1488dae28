// Picking, area queries and target cycling. The cylinder picks are checked
// against Bullet's ray test on cylinders of the same radius and height; the
// cycling orders against the Python model's fixture (Tools/Refs/Engine/AgentView/cycle-score-model).
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/AgentView/AvPick.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Gr/GrView.h"
#include "Tests/Engine/AgentView/AvSceneFixture.h"

namespace {

using avscene::SceneView;

class PickTest : public avscene::SceneFixture {};

Vec3 Unit(const Vec3& d) {
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return {d.x / l, d.y / l, d.z / l};
}

// ---------------------------------------------------------------- Bullet

struct BulletScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher           dispatcher{&config};
    btDbvtBroadphase                broadphase;
    btCollisionWorld                world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<btCylinderShapeZ>>  shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    // A standing cylinder from z - height to z (z grows downward).
    void Add(uint32_t id, const Vec3& foot, float radius, float height) {
        shapes.push_back(std::make_unique<btCylinderShapeZ>(btVector3(radius, radius, height * 0.5f)));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shapes.back().get());
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(foot.x, foot.y, foot.z - height * 0.5f));
        o->setWorldTransform(t);
        o->setUserIndex(int(id));
        world.addCollisionObject(o.get());
        objects.push_back(std::move(o));
    }
    ~BulletScene() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
};

// How far the ray runs inside the view's cylinder (z grows downward).
float InsideLength(const AgentView* v, const Vec3& o, const Vec3& d) {
    const float ox = o.x - v->position.x, oy = o.y - v->position.y;
    const float a = d.x * d.x + d.y * d.y, b = 2 * (ox * d.x + oy * d.y), c = ox * ox + oy * oy - v->Radius() * v->Radius();
    const float disc = b * b - 4 * a * c;
    if (disc < 0) return 0;
    const float s1 = (-b - std::sqrt(disc)) / (2 * a), s2 = (-b + std::sqrt(disc)) / (2 * a);
    float t0 = (v->position.z - v->Height() - o.z) / d.z, t1 = (v->position.z - o.z) / d.z;
    if (t0 > t1) std::swap(t0, t1);
    return std::max(0.0f, std::min(s2, t1) - std::max(s1, t0));
}

TEST_F(PickTest, CylinderPicksAgreeWithBulletsRayTestOverRandomRaysAndTwoThousandViews) {
    std::mt19937                          rng(13103);
    std::uniform_real_distribution<float> pos(0.0f, 4000.0f), rad(12.0f, 40.0f), hgt(50.0f, 130.0f);
    BulletScene                           bullet;
    std::vector<SceneView*>               views;
    for (uint32_t id = 1; id <= 2000; ++id) {
        SceneView* v = Make(id, pos(rng), pos(rng), 0.0f, rad(rng), hgt(rng));
        views.push_back(v);
        bullet.Add(id, v->position, v->Radius(), v->Height());
    }
    bullet.world.updateAabbs();
    uint32_t compared = 0, hitsSeen = 0;
    for (int ray = 0; ray < 400; ++ray) {
        // From 800 units up, at a shallow angle across the field: hits come
        // through the sides, at more than the 500 units of the near limit.
        const Vec3 start{pos(rng), pos(rng), -800.0f};
        float      gx, gy;
        do {
            gx = pos(rng), gy = pos(rng);
        } while (std::hypot(gx - start.x, gy - start.y) < 2500.0f);
        const Vec3 dir = Unit({gx - start.x, gy - start.y, 800.0f});
        const Vec3 far{start.x + dir.x * 5000, start.y + dir.y * 5000, start.z + dir.z * 5000};
        btCollisionWorld::AllHitsRayResultCallback all(btVector3(start.x, start.y, start.z),
                                                       btVector3(far.x, far.y, far.z));
        bullet.world.rayTest(all.m_rayFromWorld, all.m_rayToWorld, all);
        // Each view's own test finds the hits Bullet finds, except where the
        // ray only grazes a cylinder (less than 8 units of it inside: an
        // edge, a rim), where the convex cast's tolerance decides.
        std::vector<bool> bulletHit(2001, false);
        bool              clean = true;
        float             nearest = 2.0f;
        int               nearestId = 0;
        for (int i = 0; i < all.m_collisionObjects.size(); ++i) {
            const int id = all.m_collisionObjects[i]->getUserIndex();
            bulletHit[size_t(id)] = true;
            if (std::fabs(all.m_hitNormalWorld[i].z()) > 0.01f) clean = false;  // through a cap
            if (all.m_hitFractions[i] < nearest) nearest = all.m_hitFractions[i], nearestId = id;
        }
        for (SceneView* v : views) {
            float      d = 5000.0f;
            const bool ours = v->Intersect(start, dir, &d) != 0;
            if (ours == bulletHit[v->agentId]) continue;
            const float inside = InsideLength(v, start, dir);
            EXPECT_LT(inside, 8.0f) << "ray " << ray << " view " << v->agentId << " ours " << ours;
            clean = false;
        }
        hitsSeen += uint32_t(all.m_collisionObjects.size());
        // Where every hit comes through a side, the pick is Bullet's nearest.
        if (!clean) continue;
        EXPECT_EQ(AvPickAgentRay(AV_TYPE_CHAR, start, dir), uint32_t(nearestId)) << "ray " << ray;
        ++compared;
    }
    EXPECT_GT(compared, 300u);
    EXPECT_GT(hitsSeen, 400u);
}

// ---------------------------------------------------------------- picking rules

TEST_F(PickTest, APenaltyOfOneCostsTwoHundredUnitsAndHitsInsideTheNearLimitAreIgnored) {
    // The ray runs along +x at the height of the views' middle.
    const Vec3 start{0, 0, -40}, dir{1, 0, 0};
    struct Case {
        float nearX, farX, penalty;  // the penalty is the near view's
        uint32_t want;
    } cases[] = {
        {1000, 1100, 0, 1},
        {1000, 1100, 1, 2},   // 200 more than 100 behind it
        {1000, 1250, 1, 1},   // 250 behind: the penalised one still wins
        {1000, 1199, 1, 2},
        {400, 1100, 0, 2},    // nearer than the 500 of no focus: ignored
    };
    for (const Case& c : cases) {
        SceneView* a = Make(1, c.nearX, 0);
        SceneView* b = Make(2, c.farX, 0);
        a->penalty_ = c.penalty;
        EXPECT_EQ(AvPickAgentRay(AV_TYPE_CHAR, start, dir), c.want) << c.nearX << " " << c.farX << " " << c.penalty;
        AvViewDestroy(a);
        AvViewDestroy(b);
    }
    // With a focus view 2000 away the limit is 1800: the view at 1500 (in
    // front of the focused character) is not picked, the focus itself is.
    Make(3, 2000, 0);
    Make(4, 1500, 0);
    AvGetManager()->focusAgent = 3;
    EXPECT_EQ(AvPickAgentRay(AV_TYPE_CHAR, start, dir), 3u);
}

TEST_F(PickTest, TheHoverTestWidensWithDistanceAndPassesNothingBehindTheRaysStart) {
    SceneView* v = Make(1, 0, 0, 0, 20, 80);
    const Vec3 dir{1, 0, 0};
    struct Case {
        float startX, offset;  // the ray runs along +x at y = offset, at mid height
        bool passes;
    } cases[] = {
        {-1000, 30, true},    // 20 + 1000 x 0.025 = 45
        {-1000, 46, false},
        {-200, 24, true},     // 20 + 5
        {-200, 26, false},
        {1000, 25, false},    // 1000 behind: the widening (-25) leaves no circle
        {1200, 5, false},     // 1200 behind: the square of the radius -10 would have passed it
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgentViewRayTest(v, {c.startX, c.offset, -40}, dir, 5000, 0.025f) != 0, c.passes)
            << c.startX << " " << c.offset;
}

TEST_F(PickTest, AViewJustBehindTheRaysStartHoversWhileItsShrunkenCircleHoldsTheRay) {
    // Behind the start the hover circle shrinks by the widening (20 less
    // 0.025 a unit behind) and is measured across the ray's line, so a view
    // whose centre lies behind the start may hover although the start itself
    // lies outside its radius: the pick must not pass over it.
    SceneView* v = Make(1, 0, 0, 0, 20, 80);
    const Vec3 dir{1, 0, 0};
    struct Case {
        float startX, offset;  // the ray runs along +x at y = offset, at mid height
        bool  hovers;
    } cases[] = {
        {8, 19, true},      // 19.8; the start is 20.6 from the centre
        {8, 19.9f, false},
        {300, 12, true},    // 12.5
        {300, 13.5f, false},
        {900, 0, false},    // no circle left
    };
    for (const Case& c : cases) {
        AvHoverListClear();
        const Vec3 start{c.startX, c.offset, -40};
        EXPECT_EQ(AgentViewRayTest(v, start, dir, 5000, 0.025f) != 0, c.hovers) << c.startX << " " << c.offset;
        AvPickAgentRay(AV_TYPE_CHAR, start, dir);
        EXPECT_EQ((v->flags & AVF_HOVER_LIST) != 0, c.hovers) << c.startX << " " << c.offset;
    }
}

// A view filed very wide (a large model for a while) leaves no trace once it
// is narrow again or gone: the walk behind a ray's start reaches only as far
// as the widest view filed now, and the cells it covered give their storage
// back.
TEST_F(PickTest, TheGridForgetsAWideViewOnceItIsNarrowOrGone) {
    // The grid covers the fixture's map, 0 to 3072 each way, in cells of 192.
    SceneView* small = Make(1, 2500, 2500, 0, 20, 80);
    const size_t bytes = AvPickGridRecordBytes();
    EXPECT_FLOAT_EQ(AvPickGridWidest(), 21.0f);  // the radius and a unit of room
    SceneView* wide = Make(2, 1500, 1500, 0, 1400, 80);
    EXPECT_FLOAT_EQ(AvPickGridWidest(), 1401.0f);
    EXPECT_GT(AvPickGridRecordBytes(), bytes + 200 * 24);  // some 15 x 15 cells hold it
    wide->extents[1][0] = 30;
    AvPickRefile(wide);
    EXPECT_FLOAT_EQ(AvPickGridWidest(), 31.0f);
    EXPECT_LT(AvPickGridRecordBytes(), bytes + 500);
    // Still found where it stands now, and no more where it reached before.
    const Vec3 dir{1, 0, 0};
    EXPECT_EQ(AvPickAgentRay(AV_TYPE_CHAR, {500, 1500, -40}, dir), 2u);
    EXPECT_EQ(AvPickAgentRay(AV_TYPE_CHAR, {500, 2200, -40}, dir), 0u);
    AvViewDestroy(wide);
    EXPECT_FLOAT_EQ(AvPickGridWidest(), 21.0f);
    AvViewDestroy(small);
    EXPECT_EQ(AvPickGridWidest(), 0.0f);
    EXPECT_EQ(AvPickGridRecordBytes(), 0u);
}

TEST_F(PickTest, TheHoverListKeepsViewsNearTheRayAndEmptiesWhileTheViewsAreHidden) {
    SceneView* on = Make(1, 1000, 0);
    SceneView* near = Make(2, 1000, 60);    // 40 beyond its radius: inside the 0.125 widening, outside 0.025
    SceneView* off = Make(3, 1000, 400);
    const Vec3 start{0, 0, -40}, dir{1, 0, 0};
    AvPickAgentRay(AV_TYPE_CHAR, start, dir);
    EXPECT_TRUE(on->flags & AVF_HOVER_LIST);
    EXPECT_FALSE(near->flags & AVF_HOVER_LIST);
    EXPECT_FALSE(off->flags & AVF_HOVER_LIST);
    // Once in the list a view stays while the looser test passes.
    const Vec3 aside = Unit({1000, 50, 0});
    AvPickAgentRay(AV_TYPE_CHAR, start, aside);
    EXPECT_TRUE(on->flags & AVF_HOVER_LIST);
    EXPECT_EQ(AvGetManager()->hoverList.count, 2u);  // the second view is now on the ray
    AvHideViewsPush();
    EXPECT_EQ(AvPickAgentRay(AV_TYPE_CHAR, start, dir), 1u);
    EXPECT_EQ(AvGetManager()->hoverList.count, 0u);
    EXPECT_FALSE(on->flags & AVF_HOVER_LIST);
    AvHideViewsPop();
}

TEST_F(PickTest, ARayStraightDownHoversTheViewUnderThePointerOnly) {
    Make(1, 100, 100, 0, 20, 80);
    Make(2, 300, 100, 0, 20, 80);
    struct Case {
        Vec3 start;
        float maxDistance;
        bool first;
    } cases[] = {
        {{100, 100, -1000}, 5000, true},
        {{115, 100, -1000}, 5000, true},   // inside the radius
        {{125, 100, -1000}, 5000, true},   // inside the radius widened by 920 x 0.025 at the top
        {{150, 100, -1000}, 5000, false},
        {{100, 100, -1000}, 900, false},    // the column begins beyond the maximum
        {{100, 100, 50}, 5000, false},      // below the feet, looking down
    };
    const Vec3 down{0, 0, 1};
    for (const Case& c : cases) {
        AgentView* v = AvViewGet(1);
        EXPECT_EQ(AgentViewRayTest(v, c.start, down, c.maxDistance, 0.025f) != 0, c.first)
            << c.start.x << " " << c.start.z << " " << c.maxDistance;
        EXPECT_FALSE(AgentViewRayTest(AvViewGet(2), c.start, down, c.maxDistance, 0.025f));
    }
    AvPickAgentRay(AV_TYPE_CHAR, {105, 100, -1000}, down);
    EXPECT_TRUE(AvViewGet(1)->flags & AVF_HOVER_LIST);
    EXPECT_FALSE(AvViewGet(2)->flags & AVF_HOVER_LIST);
}

TEST_F(PickTest, AnAreaQueryListsEachMatchingViewOnceAndLeavesTheDrawsVisibilityAlone) {
    SceneView* wide = Make(1, 500, 500, 0, 300);  // spans several cells
    Make(2, 600, 400);
    SceneView* other = Make(3, 550, 450);
    other->matches_ = false;
    Make(4, 5000, 5000);
    const float rect[4] = {0, 0, 1000, 1000};
    Array<uint32_t> out;
    AvQueryArea(rect, AV_TYPE_CHAR, &out);
    std::vector<uint32_t> got(out.data, out.data + out.count);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<uint32_t>{1, 2}));
    ArrayDestroy(&out);
    EXPECT_TRUE(AvViewWasVisible(wide));
    EXPECT_EQ(AvPickAgentRay(AV_TYPE_CHAR, {-1000, 500, -40}, {1, 0, 0}), 1u);
}

// ---------------------------------------------------------------- cycling

struct CycleScene {
    float fx, fy, angle;
    struct View {
        float x, y;
        int penalty, match;
    };
    std::vector<View> views;
    uint32_t nearest;
    std::vector<uint32_t> next, previous;
};

std::vector<CycleScene> ReadCycleScenes() {
    std::ifstream in(VY_SOURCE_DIR "/Tests/Engine/AgentView/cycle-orders.txt");
    std::vector<CycleScene> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        for (char& c : line)
            if (c == '|') c = ' ';
        std::istringstream s(line);
        CycleScene sc;
        size_t n;
        s >> sc.fx >> sc.fy >> sc.angle >> n;
        sc.views.resize(n);
        for (auto& v : sc.views) s >> v.x >> v.y >> v.penalty >> v.match;
        s >> sc.nearest;
        std::vector<uint32_t> rest;
        uint32_t x;
        while (s >> x) rest.push_back(x);
        const size_t half = rest.size() / 2;
        sc.next.assign(rest.begin(), rest.begin() + long(half));
        sc.previous.assign(rest.begin() + long(half), rest.end());
        out.push_back(sc);
    }
    return out;
}

TEST_F(PickTest, CyclingOrdersFollowThePythonModelOfTheScore) {
    const std::vector<CycleScene> scenes = ReadCycleScenes();
    ASSERT_EQ(scenes.size(), 60u);
    for (size_t k = 0; k < scenes.size(); ++k) {
        const CycleScene& sc = scenes[k];
        // Each scene on its own agent ids; the model's ids count from 1.
        const uint32_t base = uint32_t(k * 32);
        const uint32_t focusId = base + uint32_t(sc.views.size() + 1);
        SceneView* focus = Make(focusId, sc.fx, sc.fy, 0, 20, 80, AV_TYPE_GADGET);  // not matched by the filter
        focus->facingAngle = sc.angle;
        AvGetManager()->focusAgent = focusId;
        for (size_t i = 0; i < sc.views.size(); ++i) {
            SceneView* v = Make(base + uint32_t(i + 1), sc.views[i].x, sc.views[i].y);
            v->penalty_ = float(sc.views[i].penalty);
            v->matches_ = sc.views[i].match != 0;
        }
        auto local = [&](uint32_t id) { return id ? id - base : 0; };
        EXPECT_EQ(local(AvTargetNearest(AV_TYPE_CHAR)), sc.nearest) << "scene " << k;
        AvTargetClear();
        std::vector<uint32_t> got;
        for (size_t i = 0; i < sc.next.size(); ++i) got.push_back(local(AvTargetNext(AV_TYPE_CHAR)));
        EXPECT_EQ(got, sc.next) << "scene " << k;
        EXPECT_EQ(local(AvGetTargetAgent()), sc.next.back());
        AvTargetClear();
        got.clear();
        for (size_t i = 0; i < sc.previous.size(); ++i) got.push_back(local(AvTargetPrevious(AV_TYPE_CHAR)));
        EXPECT_EQ(got, sc.previous) << "scene " << k;
        AvTargetClear();
        for (uint32_t id = base + 1; id <= focusId; ++id) AvViewDestroy(AvViewGet(id));
    }
}

TEST_F(PickTest, DestroyingTheCurrentTargetMovesTheCycleToTheNextThatStillQualifies) {
    SceneView* focus = Make(10, 0, 0, 0, 20, 80, AV_TYPE_GADGET);
    focus->facingAngle = 0;
    AvGetManager()->focusAgent = 10;
    Make(1, 100, 0);
    SceneView* b = Make(2, 200, 0);
    Make(3, 300, 0);
    Make(4, 400, 0);
    for (uint32_t want : {1u, 2u, 3u, 4u}) EXPECT_EQ(AvTargetNext(AV_TYPE_CHAR), want);
    EXPECT_EQ(AvTargetPrevious(AV_TYPE_CHAR), 3u);
    EXPECT_EQ(AvTargetPrevious(AV_TYPE_CHAR), 2u);
    // 3 stopped qualifying: removing 2 passes it (it leaves the cycle) and
    // lands on 4.
    static_cast<SceneView*>(AvViewGet(3))->matches_ = false;
    AvViewDestroy(b);
    EXPECT_EQ(AvCycleCurrent(), 4u);
    Array<uint32_t> visited;
    AvCycleVisited(&visited);
    EXPECT_EQ(std::vector<uint32_t>(visited.data, visited.data + visited.count), (std::vector<uint32_t>{1, 4}));
    ArrayDestroy(&visited);
    // Removing the last one leaves no current target.
    AvViewDestroy(AvViewGet(4));
    EXPECT_EQ(AvCycleCurrent(), 0u);
    // A different filter starts again; no focus answers none.
    EXPECT_EQ(AvTargetNext(AV_TYPE_CHAR | AV_TYPE_ITEM), 1u);
    AvGetManager()->focusAgent = 0;
    EXPECT_EQ(AvTargetNext(AV_TYPE_CHAR), 0u);
}

TEST_F(PickTest, TiesGoToTheFirstViewForNearestAndToTheLaterOneForNextAndPrevious) {
    SceneView* focus = Make(10, 0, 0, 0, 20, 80, AV_TYPE_GADGET);
    focus->facingAngle = 0;
    AvGetManager()->focusAgent = 10;
    // Mirror images across the facing: the same score.
    Make(3, 300, 200);
    Make(5, 300, -200);
    EXPECT_EQ(AvTargetNearest(AV_TYPE_CHAR), 3u);
    AvTargetClear();
    EXPECT_EQ(AvTargetNext(AV_TYPE_CHAR), 5u);
    EXPECT_EQ(AvTargetNext(AV_TYPE_CHAR), 3u);
    AvTargetClear();
    EXPECT_EQ(AvTargetPrevious(AV_TYPE_CHAR), 5u);
    EXPECT_EQ(AvTargetPrevious(AV_TYPE_CHAR), 3u);
}

TEST_F(PickTest, AScreenPointPicksAlongTheCamerasRay) {
    GrTransResetAll();
    GrTransLookAt(GR_STACK_VIEW, {0, 0, -300}, {1000, 0, -40}, {0, 0, -1});
    GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.2f, 10.0f, 1.0f);
    Make(1, 1000, 0, 0, 30, 80);
    Make(2, 1000, 600, 0, 30, 80);
    EXPECT_EQ(AvPickAgent(AV_TYPE_CHAR, {0, 0}), 1u);
    // Where the second one is on the screen.
    Vec3 p{1000, 600, -40};
    GrTransTransformPoints(GR_STACK_VIEW, false, 1, &p);
    GrTransTransformPoints(GR_STACK_PROJECTION, false, 1, &p);
    ASSERT_GT(p.z, 0.0f);
    EXPECT_EQ(AvPickAgent(AV_TYPE_CHAR, {p.x / p.z, p.y / p.z}), 2u);
    EXPECT_EQ(AvPickAgent(AV_TYPE_CHAR, {0.0f, 0.95f}), 0u);  // the sky
    EXPECT_EQ(AvPickAgent(AV_TYPE_GADGET, {0, 0}), 0u);       // no gadget there
    GrTransResetAll();
}

TEST_F(PickTest, RightAndLeftStepAcrossTheScreenAndWrapToTheFarSide) {
    // Camera at the origin looking along +x; screen x grows to the right (-y).
    GrTransResetAll();
    GrTransLookAt(GR_STACK_VIEW, {0, 0, -100}, {1000, 0, -100}, {0, 0, -1});
    GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.5f, 10.0f, 1.0f);
    SceneView* focus = Make(10, 0, 0, 0, 20, 80, AV_TYPE_GADGET);
    focus->facingAngle = 0;
    AvGetManager()->focusAgent = 10;
    Make(1, 1000, 0);
    Make(2, 1000, 300);
    Make(3, 1000, -300);
    Make(4, 1000, -150);
    auto screenX = [](uint32_t id) {
        Vec3 p = AvViewGet(id)->position;
        GrTransTransformPoints(GR_STACK_VIEW, false, 1, &p);
        GrTransTransformPoints(GR_STACK_PROJECTION, false, 1, &p);
        return p.x / p.z;
    };
    // Order the four by their screen x, as the test's camera shows them.
    std::vector<uint32_t> order{1, 2, 3, 4};
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return screenX(a) < screenX(b); });
    ASSERT_LT(screenX(order[0]), screenX(order[3]));
    EXPECT_EQ(AvTargetNearest(AV_TYPE_CHAR), 1u);
    const size_t at = size_t(std::find(order.begin(), order.end(), 1u) - order.begin());
    uint32_t current = 1;
    for (size_t step = 1; step <= 4; ++step) {
        const uint32_t want = order[(at + step) % 4];  // the next to the right, then the leftmost
        current = AvTargetRight(AV_TYPE_CHAR);
        EXPECT_EQ(current, want) << step;
    }
    const uint32_t back = AvTargetLeft(AV_TYPE_CHAR);
    EXPECT_EQ(back, order[(at + 3) % 4]);
    // With no other qualifying view the target stays.
    for (uint32_t id : {2u, 3u, 4u}) static_cast<SceneView*>(AvViewGet(id))->matches_ = false;
    AvTargetNearest(AV_TYPE_CHAR);
    EXPECT_EQ(AvTargetRight(AV_TYPE_CHAR), 1u);
    GrTransResetAll();
}

}  // namespace
