// The manager's scene building: the cells the map's visibility sees from the
// camera (the view range alone without a map) decide which views draw, the views' handles reach the scene as references of their
// own that last one frame, the hover list and the cinematic.
#include "Engine/Map/Map.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    ModelDrawView(uint32_t id, const std::string& boxes) : AgentView(id, AV_TYPE_GADGET) {
        body = ModelCreateFromDescription(boxes.data(), uint32_t(boxes.size()));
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

}  // namespace
