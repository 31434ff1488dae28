/*
 * Drives the view manager against a small agent world and checks what it keeps for each view: its
 * place in the lookup tables, its position, its flags and its share of the triggers. Agents are
 * added first, then a view is registered under the same id, and AvUpdate carries world movement
 * and triggers through to the views. Two file-level vectors collect what the tests can't read from
 * the manager, the logged errors and the events views receive. Both are emptied before each test.
 */
#include <gtest/gtest.h>

#include "Engine/Map/Map.h"

#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvTrigger.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "Tests/Engine/AgentView/AvTestContext.h"

namespace {

std::vector<std::string> g_log;
void Sink(int32_t level, const char16_t* text) {
    std::string s;
    for (; *text; ++text) s.push_back(char(*text));
    // Other levels are dropped, so the size of g_log counts errors alone and a test can compare it
    // exactly.
    if (level == LOG_LEVEL_ERROR) g_log.push_back(s);
}

std::vector<std::pair<uint32_t, uint32_t>> g_events;  // agent, trigger data1

class TestView : public AgentView {
public:
    TestView(uint32_t id, uint32_t type) : AgentView(id, type) {}
    int Animate(int, float, void*) override { return 1; }
    // Keeps the receiving view's agent id beside the trigger's data1, so a test can tell which
    // trigger reached which view.
    void HandleEvent(IAgentView::CTrigger* t) override { g_events.push_back({agentId, t->data1}); }
};

class AvManagerTest : public agtest::AgWorldFixture {
protected:
    AvTestContext context_;
    AvManagerTest() : AgWorldFixture(-10000, -10000, 10000, 10000) {}
    // The world and its map have to stand before AvInit, since the views' partition takes its
    // bounds from the map. The sink goes in last, so nothing logged during start-up is counted.
    void SetUp() override {
        AgWorldFixture::SetUp();
        AvInit();
        g_log.clear();
        g_events.clear();
        LogAddSink(Sink);
    }
    // Undoes SetUp in reverse: the views go while the world they follow still exists.
    void TearDown() override {
        LogRemoveSink(Sink);
        AvShutdown();
        AgWorldFixture::TearDown();
    }
    static void Add(AgentId id, float x, float y) {
        agtest::AddCharacterAgent(id, x, y);
    }
    // No test deletes the view it gets back. It goes through AvViewDestroy, a map change or the
    // shutdown, and the pointer must not be used after that.
    static AgentView* View(AgentId id, uint32_t type = AV_TYPE_CHAR) {
        auto* v = new TestView(id, type);
        AvViewRegister(v);
        return v;
    }
};

TEST_F(AvManagerTest, RegisterLookUpAndShrinkOnDestroy) {
    Add(3, 0, 0);
    Add(9, 100, 0);
    Add(200, 0, 100);
    AgentView* a = View(3);
    AgentView* b = View(9, AV_TYPE_GADGET);
    AgentView* c = View(200, AV_TYPE_ITEM);
    EXPECT_EQ(AvViewGet(9), b);
    EXPECT_EQ(AvCharViewGet(9), nullptr);
    EXPECT_EQ(AvGadgetViewGet(9), b);
    EXPECT_EQ(AvItemViewGet(200), c);
    EXPECT_EQ(AvViewGet(5000), nullptr);
    EXPECT_EQ(ListCount(&AvGetManager()->charViews), 1u);
    EXPECT_EQ(ListCount(&AvGetManager()->otherViews), 2u);
    Array<uint32_t> found;
    AvFindAgents(AV_TYPE_GADGET | AV_TYPE_ITEM, &found);
    ASSERT_EQ(found.count, 2u);
    EXPECT_EQ(found.data[0], 9u);
    EXPECT_EQ(found.data[1], 200u);
    // The table is indexed by agent id, so its count is the highest id plus one: 10 while view 9
    // remains, 4 once only view 3 is left.
    AvViewDestroy(c);
    EXPECT_EQ(AvGetManager()->views.count, 10u);  // shrinks to the highest remaining view
    EXPECT_EQ(AvViewGet(200), nullptr);
    AvViewDestroy(b);
    EXPECT_EQ(AvGetManager()->views.count, 4u);
    EXPECT_EQ(AvViewGet(3), a);
    ArrayDestroy(&found);
}

TEST_F(AvManagerTest, UpdateAdvancesTheWorldAndFollowsAgents) {
    Add(4, 0, 0);
    AgentView* v = View(4);
    AgMoveAgent(4, PathPoint{1000, 0, 0, 0}, 1.0f, 0, 0);
    AvUpdate(0.0f);  // nothing happens, not even the world
    EXPECT_EQ(v->position.x, 0.0f);
    // Ten steps of 0.1 add up to one second. The view must then hold exactly the agent's x, hence
    // the comparison without a tolerance.
    for (int i = 0; i < 10; ++i) AvUpdate(0.1f);
    EXPECT_GT(v->position.x, 0.0f);
    EXPECT_EQ(v->position.x, AgGetAgentPosition(4).x);
    // Re-filed in the partition at its new place every frame.
    EXPECT_TRUE(v->partitionEntry.Filed());
}

TEST_F(AvManagerTest, StalledFrameIsClampedAndLogged) {
    Add(4, 0, 0);
    View(4);
    AvUpdate(5000.0f);  // more than an hour: the world would assert
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_NE(g_log[0].find("clamped"), std::string::npos);
    AvUpdate(-1.0f);
    // NaN compares false with every number, so a check for too small or too large alone would miss
    // it. The count of 3 shows that each of the three bad steps logged one error.
    AvUpdate(__builtin_nanf(""));
    EXPECT_EQ(g_log.size(), 3u);
    AvUpdate(0.016f);
    EXPECT_EQ(g_log.size(), 3u);
}

TEST_F(AvManagerTest, ViewWithoutAgentIsRefusedNotRead) {
    Add(4, 0, 0);
    View(4);
    AgRemoveAgent(4);  // the server removed the agent before the view went
    AvUpdate(0.016f);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_NE(g_log[0].find("agent 4"), std::string::npos);
}

TEST_F(AvManagerTest, TriggersReachViewsAndDropForRemovedOnes) {
    Add(4, 0, 0);
    Add(5, 0, 0);
    View(4);
    AgentView* gone = View(5);
    AvTriggerAddForAgent(14, 4, 0.05f, 1, 0);
    AvTriggerAddForAgent(14, 5, 0.05f, 2, 0);
    // Both triggers are already queued when view 5 goes. The 0.1 step passes their 0.05, yet only
    // agent 4's event, with data1 of 1, is recorded.
    AvViewDestroy(gone);
    AvUpdate(0.1f);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0], (std::pair<uint32_t, uint32_t>{4, 1}));
}

TEST_F(AvManagerTest, ShowQueryFlagsViewsAndModeFlags) {
    Add(4, 0, 0);
    Add(5, 0, 0);
    AgentView* ch = View(4);
    AgentView* gd = View(5, AV_TYPE_GADGET);
    AvSetShowQuery(AV_TYPE_CHAR);
    EXPECT_TRUE(ch->flags & AVF_SHOW_QUERY);
    EXPECT_FALSE(gd->flags & AVF_SHOW_QUERY);
    Add(6, 0, 0);
    AgentView* late = View(6);  // registered while the query matches it
    EXPECT_TRUE(late->flags & AVF_SHOW_QUERY);
    AvSetShowQuery(0);
    EXPECT_FALSE(ch->flags & AVF_SHOW_QUERY);
    AvSetModeFlags(AV_MODE_CINEMATIC | 0x4);
    EXPECT_EQ(AvIsCinematic(), 1);
    AvClearModeFlags(AV_MODE_CINEMATIC);
    // The result is the masked bits themselves, not a yes or no: with the cinematic bit cleared,
    // 0x4 remains.
    EXPECT_EQ(AvTestModeFlags(0xFF), 0x4u);
    AvActiveCountRaise();
    EXPECT_EQ(AvActiveCountAny(), 1);
    AvActiveCountLower();
    EXPECT_EQ(AvActiveCountAny(), 0);
    AvGetManager()->focusAgent = 6;
    EXPECT_EQ(AvGetFocusAgent(), 6u);
    AvViewDestroy(late);
    EXPECT_EQ(AvGetFocusAgent(), 0u);  // the focus goes with its view
}

// Hiding nests: the first push suppresses every view's interface, views made
// while hidden start suppressed, and only the balancing pop shows them again.
TEST_F(AvManagerTest, HidingNestsAndOnlyTheBalancingPopShowsTheViews) {
    Add(4, 0, 0);
    Add(5, 0, 0);
    AgentView* a = View(4);
    // The push returns the running depth, which counts down from zero: -1, then -2. Two pops are
    // therefore needed before the views show again.
    EXPECT_EQ(AvHideViewsPush(), -1);
    EXPECT_TRUE(a->flags & AVF_UI_SUPPRESSED);
    EXPECT_EQ(AvHideViewsPush(), -2);
    AgentView* b = View(5, AV_TYPE_GADGET);  // built while hidden
    EXPECT_TRUE(b->flags & AVF_UI_SUPPRESSED);
    AvHideViewsPop();
    EXPECT_FALSE(AvViewsShown());
    EXPECT_TRUE(a->flags & AVF_UI_SUPPRESSED);
    AvHideViewsPop();
    EXPECT_TRUE(AvViewsShown());
    EXPECT_FALSE(a->flags & AVF_UI_SUPPRESSED);
    EXPECT_FALSE(b->flags & AVF_UI_SUPPRESSED);
}

}  // namespace

// Started without map bounds (the agent world's are unlimited until a map
// sets them), the views' partition still files views far from the origin.
TEST_F(AvManagerTest, UnboundedWorldStillFilesViews) {
    // The views go before the world under them is replaced. The AvInit further down pairs with the
    // shutdown in TearDown.
    AvShutdown();
    MapInstall(nullptr);  // the fixture's open-plane map would bound the views' partition
    AgWorldDestroy(PropGetSlot(AG_WORLD_SLOT));
    PropSetSlot(AG_WORLD_SLOT, AgWorldCreate());
    AgRegisterClient(AG_CLIENT_CHARACTER, agtest::RecordingClient);
    AvInit();
    Add(4, 150000, -120000);
    auto* v = new TestView(4, AV_TYPE_CHAR);
    // Set before registering, because no update runs here and the view is filed at the position it
    // has at that moment.
    v->position = {150000, -120000, 0};
    AvViewRegister(v);
    EXPECT_TRUE(v->partitionEntry.Filed());
    EXPECT_TRUE(g_log.empty());
}

namespace {

TEST_F(AvManagerTest, ANewMapStartsTheViewsAfresh) {
    Add(3, 0, 0);
    View(3);
    AvSetModeFlags(AV_MODE_CINEMATIC);
    AvHideViewsPush();
    // Fetched before the map change and read after it, so the manager object itself must outlive
    // the change while its contents are reset.
    AvManager* m = AvGetManager();
    AvMapChanged();
    EXPECT_NE(m->partition, nullptr);
    EXPECT_EQ(AvViewGet(3), nullptr);  // the old map's views went with it
    EXPECT_FALSE(AgIsAgentValid(3));
    EXPECT_EQ(AvTestModeFlags(~0u), 0u);
    EXPECT_TRUE(AvViewsShown());
    ASSERT_NE(CharViewGetDefault(), nullptr);
    // The new map's agents get views as before.
    Add(4, 10, 10);
    AgentView* v = View(4);
    EXPECT_EQ(AvViewGet(4), v);
}

}  // namespace

namespace {

TEST_F(AvManagerTest, TheFocusIsAnotherWhileObservingOrWhileNotOnTheOwnCharacter) {
    struct Case {
        int      observing;
        uint32_t mode;
        int      other;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{0, AV_MODE_FOCUS_NOT_OWN, 1},
                          Case{0, AV_MODE_CINEMATIC, 0}, Case{1, AV_MODE_FOCUS_NOT_OWN, 1}}) {
        MsCliPlaceholderSetObserving(c.observing);
        // Without this a case would inherit the flags of the one before: the cinematic case would
        // still carry AV_MODE_FOCUS_NOT_OWN and give 1 instead of 0.
        AvClearModeFlags(~0u);
        AvSetModeFlags(c.mode);
        EXPECT_EQ(AvIsFocusOther(), c.other) << c.observing << " " << c.mode;
    }
    // The last case leaves observing on, and this state lives outside the manager, so it is put
    // back by hand for the tests that follow.
    MsCliPlaceholderSetObserving(0);
}

}  // namespace
