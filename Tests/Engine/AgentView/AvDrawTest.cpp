// The manager's scene building: the cells the map's visibility sees from the
// camera (the view range alone without a map) decide which views draw, the views' handles reach the scene as references of their
// own that last one frame, the hover list and the cinematic.
#include "Engine/Map/Map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Engine/AgentView/AvShadow.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvPick.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharViewState.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/AgentView/ItemView.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Services/Partition.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "Tests/Engine/AgentView/AvVisibility.h"
#include "Tests/Engine/Gr/GrTestBackend.h"
#include "Tests/Engine/AgentView/AvTestContext.h"

namespace {

class Thing : public HandleObject {};

std::vector<uint32_t> g_order;  // agents in the order the draw animated them

// A gadget-like view that hands one handle of its own to each draw.
class DrawView : public AgentView {
public:
    DrawView(uint32_t id) : AgentView(id, AV_TYPE_GADGET) { handle = HandleCreate(new Thing, "HTest", 0); }
    ~DrawView() override { HandleClose(handle); }
    void Update(float) override {}  // placed by the test
    int Animate(int culled, float, void* list) override {
        lastCulled = culled;
        ++animated;
        g_order.push_back(agentId);
        if (culled) return 0;
        ArrayAdd(static_cast<Array<HandleRecord*>*>(list), handle);
        return 1;
    }
    Handle handle;
    int    lastCulled = -1;
    int    animated = 0;
};

class AvDrawTest : public agtest::AgWorldFixture {
protected:
    AvTestContext context_;
    AvDrawTest() : AgWorldFixture(-30000, -30000, 30000, 30000) {}
    void SetUp() override {
        AgWorldFixture::SetUp();
        liveBefore = HandleLiveCount();
        AvInit();
    }
    void TearDown() override {
        ArrayDestroy(&scene);
        AvShutdown();
        EXPECT_EQ(HandleLiveCount(), liveBefore);  // every reference of the draws went
        AgWorldFixture::TearDown();
    }
    static DrawView* View(AgentId id, float x, float y) {
        AgAddInfo i{};
        i.id = id;
        i.key = 1;
        i.kind = AG_CLIENT_CHARACTER;
        i.radius = 30;
        i.innerRadius = 10;
        i.baseSpeed = 200;
        i.facingX = 1;
        i.position = PathPoint{x, y, 0, 0};
        AgAddAgent(i);
        auto* v = new DrawView(id);
        AvViewRegister(v);
        return v;
    }
    void Draw() {
        avtest::SeeFromCamera();
        ArrayTruncate(&scene, 0);
        AvDraw(&scene, &first, 0.016f, &count);
    }
    grtest::TestDevice device;  // the view's footprint needs one
    Array<HandleRecord*> scene;
    uint32_t first = 0, count = 0, liveBefore = 0;
};

TEST_F(AvDrawTest, WithoutAMapTheViewRangeDecides) {
    // Without a map the partition spans the agent world's bounds, and with
    // no ground visibility every cell in range counts as seen.
    AvShutdown();
    MapInstall(nullptr);
    liveBefore = HandleLiveCount();  // the map's own objects (its environment's lights) went with it
    AvInit();
    AvSetCamera({0, 0, -500}, {100, 0, 0});
    // 768-unit cells, seen up to 7 cells from the camera's cell.
    DrawView* near = View(1, 100, 50);
    DrawView* edge = View(2, 4000, 3000);
    DrawView* far = View(3, 12000, 0);
    DrawView* farther = View(4, -20000, -20000);
    DrawView* behind = View(5, -3000, 0);
    HandleRecord* dummy = HandleCreate(new Thing, "HTest", 0);
    ArrayAdd(&scene, dummy);  // the caller's own entries stay in front
    AvDraw(&scene, &first, 0.016f, &count);
    EXPECT_EQ(near->lastCulled, 0);
    EXPECT_EQ(edge->lastCulled, 0);
    EXPECT_EQ(behind->lastCulled, 0);
    EXPECT_EQ(far->lastCulled, 1);
    EXPECT_EQ(farther->lastCulled, 1);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(near->drawCount, 1u);
    EXPECT_EQ(far->drawCount, 0u);
    EXPECT_EQ(AvViewWasVisible(near), 1);
    EXPECT_EQ(AvViewWasVisible(far), 0);
    HandleClose(dummy);

    // The camera moves to the far views: the near ones are culled now.
    AvSetCamera({12000, 0, -500}, {12100, 0, 0});
    Draw();
    EXPECT_EQ(near->lastCulled, 1);
    EXPECT_EQ(far->lastCulled, 0);
    EXPECT_EQ(count, 1u);
}

TEST_F(AvDrawTest, OnAMapOnlyViewsInCellsTheGroundVisibilitySeesDraw) {
    // A flat map of 16 x 16 blocks: 384-unit cells, 14 cells of range.
    AvShutdown();
    {
        MsProgress p;
        MsProgressInit(&p, nullptr, 0);
        MapInstall(MapCreate(0, 3072.0f * 16, 3072.0f * 16, &p));
    }
    MapVisReset();
    AvInit();
    DrawView* near = View(1, 100, 50);
    DrawView* edge = View(2, 4000, 3000);
    DrawView* far = View(3, 12000, 0);
    DrawView* behind = View(5, -3000, 0);
    // Looking east: what lies west is outside the view's footprint.
    AvSetCamera({0, 0, -500}, {100, 0, 0});
    Draw();
    EXPECT_EQ(near->lastCulled, 0);
    EXPECT_EQ(edge->lastCulled, 0);
    EXPECT_EQ(far->lastCulled, 1);
    EXPECT_EQ(behind->lastCulled, 1);
    EXPECT_EQ(count, 2u);
    // Turned round, it sees what was behind it and no longer the east.
    AvSetCamera({0, 0, -500}, {-100, 0, 0});
    Draw();
    EXPECT_EQ(behind->lastCulled, 0);
    EXPECT_EQ(edge->lastCulled, 1);
    // Nothing is seen where the map's visibility marks nothing.
    const uint32_t level = AvGetManager()->partition->viewLevel;
    for (uint32_t plane = 0; plane < 2; ++plane) {
        const uint32_t* end = nullptr;
        uint32_t* words = const_cast<uint32_t*>(MapGetIndexTable(plane, level, &end));
        std::fill(words, const_cast<uint32_t*>(end), 0u);
    }
    ArrayTruncate(&scene, 0);
    AvDraw(&scene, &first, 0.016f, &count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(behind->lastCulled, 1);
    MapVisReset();
}

// Maps entered one after the other while the views run (the first larger
// than the views' start-up map, the second smaller): the partition follows
// each map's extents, which lay out the cells of its visibility tables, and
// every view around the camera draws, in each quadrant, whether it came
// before the map or after it.
TEST_F(AvDrawTest, EachMapEnteredIsCoveredAndTheViewsInEveryQuadrantDraw) {
    const struct {
        float x, y;
    } kAround[] = {{2500, 2500}, {-2500, 2500}, {-2500, -2500}, {2500, -2500}};
    std::vector<DrawView*> before;
    for (uint32_t i = 0; i < 4; ++i) before.push_back(View(1 + i, kAround[i].x, kAround[i].y));
    AvSetCamera({0, 0, -500}, {100, 0, 0});
    uint32_t next = 10;
    for (const float blocks : {16.0f, 2.0f}) {
        SCOPED_TRACE(blocks);
        {
            MsProgress p;
            MsProgressInit(&p, nullptr, 0);
            MapInstall(MapCreate(0, 3072.0f * blocks, 3072.0f * blocks, &p));
        }
        MapVisReset();
        std::vector<DrawView*> after;
        for (uint32_t i = 0; i < 4; ++i) after.push_back(View(next++, kAround[i].x * 0.5f, kAround[i].y * 0.5f));
        // Every cell of the visibility tables is seen: what decides is the
        // filing, the tables' layout and the range.
        MapVisSetAllVisible(MapGetInstalled());
        ArrayTruncate(&scene, 0);
        AvDraw(&scene, &first, 0.016f, &count);
        EXPECT_EQ(count, 8u);
        for (DrawView* v : before) EXPECT_EQ(v->lastCulled, 0) << v->agentId;
        for (DrawView* v : after) EXPECT_EQ(v->lastCulled, 0) << v->agentId;
        const Partition* p = AvGetManager()->partition;
        EXPECT_EQ(p->x0, -1536.0f * blocks);
        EXPECT_EQ(p->y1, 1536.0f * blocks);
        for (DrawView* v : after) AvViewDestroy(v);
    }
    MapVisReset();
}

TEST_F(AvDrawTest, AViewThatWalksOutOfSightIsCulledAtTheNextDraw) {
    AvSetCamera({0, 0, -500}, {100, 0, 0});
    DrawView* v = View(1, 0, 0);
    Draw();
    EXPECT_EQ(v->lastCulled, 0);
    // Re-filed by the update at its new place.
    v->position = {15000, 0, 0};
    Draw();
    EXPECT_EQ(v->lastCulled, 0);  // still filed where it was
    AvManagerUpdate(0.016f);
    Draw();
    EXPECT_EQ(v->lastCulled, 1);
}

TEST_F(AvDrawTest, TheSceneHoldsReferencesOfItsOwnForOneFrame) {
    AvSetCamera({0, 0, -500}, {100, 0, 0});
    DrawView* v = View(1, 0, 0);
    const uint32_t live = HandleLiveCount();
    Draw();
    ASSERT_EQ(count, 1u);
    EXPECT_NE(scene.data[0], v->handle);  // a duplicate, not the view's own
    EXPECT_EQ(HandleLiveCount(), live + 1);
    // The view goes (and closes its handle) while the frame is drawn: the
    // scene's entry stays valid until the next draw releases it.
    AvViewDestroy(v);
    EXPECT_NE(HandleGet(scene.data[0], 0), nullptr);
    Draw();
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(HandleLiveCount(), live - 1);
}

TEST_F(AvDrawTest, ViewsDrawInTheOrderTheyCameEvenAsOthersGo) {
    View(9, 0, 0);
    DrawView* two = View(2, 10, 0);
    View(5, 20, 0);
    g_order.clear();
    Draw();
    EXPECT_EQ(g_order, (std::vector<uint32_t>{9, 2, 5}));
    AvViewDestroy(two);
    View(7, 30, 0);
    View(1, 40, 0);
    g_order.clear();
    Draw();
    EXPECT_EQ(g_order, (std::vector<uint32_t>{9, 5, 7, 1}));
}

// A view drawing a model of boxes of its own, placed at the view.
class ModelDrawView : public AgentView {
public:
    ModelDrawView(uint32_t id, const std::string& boxes, uint32_t type = AV_TYPE_GADGET) : AgentView(id, type) {
        if (!boxes.empty()) body = ModelCreateFromDescription(boxes.data(), uint32_t(boxes.size()));
    }
    ~ModelDrawView() override { ModelClose(body); }
    void Update(float) override {}
    int  Animate(int culled, float seconds, void* list) override {
        if (culled || !body) return 0;
        ModelSetPosition(body, position, Vec3{1, 0, 0});
        flags |= AVF_DRAWN;
        ModelDraw(body, static_cast<Array<HandleRecord*>*>(list), seconds);
        return 1;
    }
    HModel body = nullptr;
};

TEST_F(AvDrawTest, APickFindsADrawnModelBeyondTheColumnAndNothingBesideIt) {
    // A column 20 wide and 80 high whose model holds a box far to its side
    // (y 150 to 200, 40 to 80 above the ground), and a plain one far off.
    AvSetCamera({0, 0, -500}, {100, 0, 0});
    struct Placed {
        uint32_t    id;
        float       x, y;
        const char* boxes;
    } placed[] = {
        {1, 1000, 0, "box -15 150 -80 15 200 -40 0xFFFFFFFF\n"},
        {2, 3000, -2000, "box -20 -20 -80 20 20 0 0xFFFFFFFF\n"},
    };
    for (const Placed& p : placed) {
        AgAddInfo i{};
        i.id = p.id;
        i.key = 1;
        i.kind = AG_CLIENT_CHARACTER;
        i.radius = 20;
        i.facingX = 1;
        i.position = PathPoint{p.x, p.y, 0, 0};
        AgAddAgent(i);
        auto* v = new ModelDrawView(p.id, p.boxes);
        ASSERT_NE(v->body, nullptr);
        v->position = {p.x, p.y, 0};
        v->extents[1][0] = 20;
        v->extents[1][1] = 80;
        AvViewRegister(v);
    }
    Draw();
    AgentView* side = AvViewGet(1);
    ASSERT_EQ(side->drawCount, 1u);
    EXPECT_GE(side->drawReach, 200.0f);
    // Rays along +x at mid height of the box: through it, past its far
    // side and past the column alone.
    struct Case {
        float    y;
        uint32_t picked;
    } cases[] = {{175, 1}, {155, 1}, {215, 0}, {100, 0}, {0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(AvPickAgentRay(AV_TYPE_GADGET, Vec3{0, c.y, -60}, Vec3{1, 0, 0}), c.picked) << c.y;
}

TEST_F(AvDrawTest, ADestroyedViewLeavesTheHoverList) {
    DrawView* a = View(1, 0, 0);
    DrawView* b = View(2, 10, 0);
    DrawView* c = View(3, 20, 0);
    AvHoverListAdd(a);
    AvHoverListAdd(b);
    AvHoverListAdd(c);
    AvHoverListAdd(b);  // once only
    AvManager* m = AvGetManager();
    ASSERT_EQ(m->hoverList.count, 3u);
    AvViewDestroy(a);
    ASSERT_EQ(m->hoverList.count, 2u);
    EXPECT_EQ(m->hoverList.data[0], c);  // the last one takes its place
    EXPECT_EQ(m->hoverList.data[1], b);
    AvHoverListClear();
    EXPECT_EQ(m->hoverList.count, 0u);
    EXPECT_FALSE(b->flags & AVF_HOVER_LIST);
}

TEST_F(AvDrawTest, ACinematicHidesTheInterfaceAndTheShadowsUntilItEnds) {
    DrawView* v = View(1, 0, 0);
    AvShadowSetQuality(3);
    AvCinematicBegin();
    EXPECT_TRUE(AvIsCinematic());
    EXPECT_FALSE(AvViewsShown());
    EXPECT_TRUE(v->flags & AVF_UI_SUPPRESSED);
    EXPECT_EQ(AvShadowGetQuality(), 1u);
    AvCinematicEnd();
    EXPECT_FALSE(AvIsCinematic());
    EXPECT_TRUE(AvViewsShown());
    EXPECT_FALSE(v->flags & AVF_UI_SUPPRESSED);
    EXPECT_EQ(AvShadowGetQuality(), 3u);
    // Inside a loading screen's hide the cinematic's end does not show them.
    AvHideViewsPush();
    AvCinematicBegin();
    AvCinematicEnd();
    EXPECT_FALSE(AvViewsShown());
    AvHideViewsPop();
    EXPECT_TRUE(AvViewsShown());
}

// A view the test moves through its update (as the agent world moves views),
// drawn with a box model wider than its column when it has one.
class MovingView : public ModelDrawView {
public:
    MovingView(uint32_t id, uint32_t type, const std::string& boxes) : ModelDrawView(id, boxes, type) {}
    void Update(float) override { position = next; }
    uint32_t Match(uint32_t query, float* penalty) override {
        *penalty = float(agentId % 3) * 0.5f;
        return query & type;
    }
    Vec3 next{0, 0, 0};
    Vec3 boxCentre{0, 0, 0};  // from the position
};

// What a pick must return, from the exact tests of every view in id order:
// the picked agent and the hover list it leaves (sorted).
struct Picked {
    uint32_t              agent = 0;
    std::vector<uint32_t> hovered;
    bool operator==(const Picked&) const = default;
};
void PrintTo(const Picked& p, std::ostream* os) {
    *os << "agent " << p.agent << ", hovered {";
    for (uint32_t id : p.hovered) *os << " " << id;
    *os << " }";
}
Picked ExpectedPick(uint32_t query, const Vec3& start, const Vec3& dir) {
    AvManager* m = AvGetManager();
    float      maxDist = 5000.0f, fraction = 1.0f;
    const Vec3 far{start.x + dir.x * 5000.0f, start.y + dir.y * 5000.0f, start.z + dir.z * 5000.0f};
    if (MapIntersectTerrain(start, far, &fraction)) maxDist = 5000.0f * fraction;
    Picked     out;
    AgentView *cylinder = nullptr, *model = nullptr;
    float      best = maxDist, bestModel = maxDist;
    for (uint32_t id = 0; id < m->views.count; ++id) {
        AgentView* v = m->views.data[id];
        float      p = 0;
        if (!v || !AvViewWasVisible(v) || !v->Match(query, &p)) continue;
        if (((v->flags & AVF_HOVER_LIST) && AgentViewRayTest(v, start, dir, maxDist, 0.125f)) ||
            AgentViewRayTest(v, start, dir, maxDist, 0.025f))
            out.hovered.push_back(id);
        float h = maxDist;
        if (v->Intersect(start, dir, &h)) {
            const float w = std::min(maxDist, p * 200.0f + h);
            if (w > 500.0f && w <= best) cylinder = v, best = w;
        }
        if (!cylinder && v->drawCount) {
            float hit = maxDist;
            bool  any = false;
            for (uint32_t k = 0; k < v->drawCount && v->drawFirst + k < m->drawList.count; ++k)
                any |= AgentViewRayTestModel(v, m->drawList.data[v->drawFirst + k], start, dir, &hit) != 0;
            const float w = std::min(maxDist, p * 200.0f + hit);
            if (any && w > 20.0f && w <= bestModel) model = v, bestModel = w;
        }
    }
    out.agent = cylinder ? cylinder->agentId : model ? model->agentId : 0;
    return out;
}

TEST_F(AvDrawTest, PicksAgreeWithEveryViewsExactTestsWhileViewsMoveRescaleAndChangeModels) {
    // Characters and items (whose pick cylinder is wider than their radius),
    // some drawn with boxes reaching beyond their column, some drawing a
    // handle that is no model, a few at the edge of the map; each round
    // moves, rescales or remodels some of them through the product's calls,
    // then rays from many angles (straight down, nearly level, aimed at a
    // view's column or just beside it, grazing a column's top) must pick
    // what the exact tests of every view pick and leave the hover list they
    // leave. Columns are short and tall, on ground of many heights (which
    // the moves change), among them real characters (some dead) and items
    // (whose cylinder reaches above a short column) remodelled to new
    // heights.
    AvSetCamera({1500, -2500, -1500}, {1500, 1500, 0});
    std::mt19937                          rng(977);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto within = [&](float lo, float hi) { return lo + (hi - lo) * unit(rng); };
    // A box off to the side of the column; `centre` gets its middle.
    auto box = [&](float r, Vec3* centre) {
        char        text[160];
        const float side = within(0, 6) * r, top = within(20, 90);
        const int   n = std::snprintf(text, sizeof text, "box %g %g %g %g %g %g 0xFFFFFFFF\n", double(side - r),
                                      double(-r), double(-top), double(side + r), double(r), 0.0);
        *centre = {side, 0, -top * 0.5f};
        return std::string(text, size_t(n));
    };
    std::vector<AgentView*> views;
    for (AgentId id = 1; id <= 260; ++id) {
        const bool edge = id % 37 == 0;
        const float x = edge ? 29990.0f : within(0, 3000), y = edge ? within(-100, 100) : within(0, 3000);
        AgAddInfo i{};
        i.id = id;
        i.key = 1;
        i.kind = AG_CLIENT_CHARACTER;
        i.radius = 30;
        i.facingX = 1;
        i.position = PathPoint{x, y, 0, 0};
        AgAddAgent(i);
        AgentView* v;
        if (id % 11 == 0) {
            v = new DrawView(id);
        } else {
            const float r = within(8, 40);
            Vec3        centre{0, 0, 0};
            const std::string boxes = id % 3 == 0 ? box(r, &centre) : "";
            auto* mv = new MovingView(id, id % 4 == 0 ? AV_TYPE_ITEM : AV_TYPE_CHAR, boxes);
            mv->boxCentre = centre;
            const float ground = id % 5 == 0 ? within(-150, 60) : 0.0f;
            mv->next = {x, y, ground};
            mv->extents[1][0] = r;
            const uint32_t tall = id % 7;
            mv->extents[1][1] = tall == 1 ? within(1, 12) : tall == 2 ? within(300, 700) : within(30, 130);
            v = mv;
            v->position = {x, y, ground};
        }
        if (id % 11 == 0) v->position = {x, y, 0};
        AvViewRegister(v);
        views.push_back(v);
    }
    // Characters and items with their own cylinders: modelled to a column.
    auto remodel = [&](AgentView* v) {
        char        text[64];
        const float h = unit(rng) < 0.5f ? within(1, 24) : within(30, 400);
        const int   n = std::snprintf(text, sizeof text, "bounds 1 %g %g 0\n", double(within(8, 40)), double(h));
        HModel      model = ModelCreateFromDescription(text, uint32_t(n));
        AgentViewSetModel(v, model);
        ModelClose(model);
    };
    std::vector<AgentView*> own;
    for (AgentId id = 261; id <= 300; ++id) {
        AgAddInfo i{};
        i.id = id;
        i.key = 1;
        i.kind = AG_CLIENT_CHARACTER;
        i.radius = 20;
        i.facingX = 1;
        i.position = PathPoint{within(0, 3000), within(0, 3000), 0, 0};
        AgAddAgent(i);
        AgentView* v;
        if (id % 2) {
            CharView* c = CharViewCreate({id, AV_TYPE_CHAR, 0, 3, 0});
            if (id % 3 == 0) c->viewFlags |= CVF_DEAD;
            v = c;
        } else {
            AvItemCreate(id, 0);
            v = AvItemViewGet(id);
        }
        ASSERT_NE(v, nullptr);
        remodel(v);
        views.push_back(v);
        own.push_back(v);
    }
    const uint32_t query = AV_TYPE_CHAR | AV_TYPE_ITEM | AV_TYPE_GADGET;
    int            hits = 0, rays = 0, ownHits = 0;
    auto pick = [&](int round) {
        for (int k = 0; k < 56; ++k, ++rays) {
            Vec3 start{within(-500, 3500), within(-500, 3500), within(-2000, -20)}, dir;
            const int kind = k % 7;
            if (kind == 0) {
                dir = {0, 0, 1};  // straight down
            } else if (kind == 1) {
                const float a = within(0, 6.2831853f);
                dir = {std::cos(a), std::sin(a), within(-0.002f, 0.002f)};  // nearly level
                start.z = -within(5, 120);
            } else if (kind >= 5) {
                // Grazing a column's top (an item's cylinder's at least 25
                // up), nearly level: from near by, or from just beyond the
                // nearest cylinder pick at a character or an item.
                const std::vector<AgentView*>& from = kind == 5 ? views : own;
                const AgentView*               t = from[size_t(unit(rng) * float(from.size() - 1))];
                const float top = t->position.z - std::max(t->Height(), t->type == AV_TYPE_ITEM ? 25.0f : 0.0f);
                const Vec3  aim{t->position.x + t->Radius() * within(-1, 1), t->position.y, top - within(-1.5f, 1.5f)};
                const float a = within(0, 6.2831853f), d = kind == 5 ? within(30, 900) : within(510, 900);
                start = {aim.x + d * std::cos(a), aim.y + d * std::sin(a), aim.z - d * within(-0.01f, 0.05f)};
                dir = {aim.x - start.x, aim.y - start.y, aim.z - start.z};
            } else {
                // At a point of a view's column, just beside it or at its box.
                const AgentView* t = views[size_t(unit(rng) * float(views.size() - 1))];
                const float      side = kind == 4 ? t->Radius() * within(1.0f, 1.6f) : 0.0f;
                Vec3             aim{t->position.x + side, t->position.y, t->position.z - t->Height() * unit(rng)};
                if (auto* mv = dynamic_cast<const MovingView*>(t); mv && mv->body && kind == 3) {
                    // From near by, where the ray's widening is small.
                    aim = {t->position.x + mv->boxCentre.x, t->position.y, t->position.z + mv->boxCentre.z};
                    const float a = within(0, 6.2831853f), d = within(100, 500);
                    start = {aim.x + d * std::cos(a), aim.y + d * std::sin(a), -within(50, 400)};
                }
                dir = {aim.x - start.x, aim.y - start.y, aim.z - start.z};
            }
            const float l = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
            dir = {dir.x / l, dir.y / l, dir.z / l};
            const Picked want = ExpectedPick(query, start, dir);
            Picked       got;
            got.agent = AvPickAgentRay(query, start, dir);
            const AvManager* m = AvGetManager();
            for (uint32_t i = 0; i < m->hoverList.count; ++i) got.hovered.push_back(m->hoverList.data[i]->agentId);
            std::sort(got.hovered.begin(), got.hovered.end());
            EXPECT_EQ(got, want) << "round " << round << " ray " << k << " from " << start.x << " " << start.y
                                 << " " << start.z << " along " << dir.x << " " << dir.y << " " << dir.z;
            hits += want.agent != 0;
            ownHits += want.agent > 260;
        }
    };
    for (int round = 0; round < 12; ++round) {
        // Rescaled and remodelled views are picked at once, before any
        // update; moved ones after the update that moves them.
        for (AgentView* v : views) {
            auto* mv = dynamic_cast<MovingView*>(v);
            if (!mv) continue;
            const float roll = unit(rng);
            if (roll < 0.2f) {
                mv->next = {std::clamp(mv->position.x + within(-400, 400), 0.0f, 3000.0f),
                            std::clamp(mv->position.y + within(-400, 400), 0.0f, 3000.0f), 0};
            } else if (roll < 0.3f) {
                AgentViewSetScale(mv, within(0.5f, 2.5f), 0);
            } else if (roll < 0.35f) {
                Vec3              centre;
                const std::string b = box(within(10, 60), &centre);
                HModel            model = ModelCreateFromDescription(b.data(), uint32_t(b.size()));
                AgentViewSetModel(mv, model);
                ModelClose(model);
            } else if (roll < 0.4f) {
                mv->next.z = within(-150, 60);  // onto other ground
            }
        }
        for (AgentView* v : own)
            if (unit(rng) < 0.25f) remodel(v);
        pick(round);
        AvManagerUpdate(0.016f);
        Draw();
        uint32_t drawn = 0;
        for (AgentView* v : views) drawn += v->drawCount != 0;
        EXPECT_GT(drawn, (views.size() - own.size()) / 4);
        pick(round);
    }
    EXPECT_GT(hits, rays / 4);  // the rays find views, not only empty ground
    EXPECT_GT(ownHits, 10);     // characters and items among them
}

}  // namespace
