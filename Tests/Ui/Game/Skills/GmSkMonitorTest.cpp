// The target skill monitor: each agent's uses in a frame of its own, shown
// only for the target (a new target's running bar shows at once), bar ids
// cycling as activations end, a bar without activation time fading after
// 5 s, an agent's frame going with its view, and the help guide noting what
// the target uses.
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvSelect.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Controls/GmCtlSkProgress.h"
#include "Ui/Game/PlaceholderGmHelpGuideNoteSkill.h"
#include "Ui/Game/Skills/GmSkMonitor.h"

namespace {

using namespace attest;

uint32_t Bits(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

class GmSkMonitorTest : public OverlayFixture {
protected:
    FrameId monitor = 0;
    void SetUp() override {
        OverlayFixture::SetUp();
        // The view's own monitor goes: what is noted is this one's.
        if (const FrameId own = FrameGetChild(view, GM_SK_MONITOR_CHILD_ID)) FrameDestroy(own);
        monitor = FrameCreate(root, 0, 9, GmSkMonitorProc, 0, nullptr);
        FrameSetRect(monitor, {100, 100}, {200, 40});
        GmHelpGuidePlaceholderRecord(true);
        frtest::Tick();
    }
    void TearDown() override {
        GmHelpGuidePlaceholderRecord(false);
        FrameDestroy(monitor);
        OverlayFixture::TearDown();
    }
    static void Start(uint32_t agent, uint32_t skill, float seconds) {
        const uint32_t w[4] = {agent, skill, Bits(seconds), Bits(seconds)};
        FrameBroadcast(0x10000027u, reinterpret_cast<uintptr_t>(w), 0);
    }
    static void Instant(uint32_t agent, uint32_t skill) {
        const uint32_t w[2] = {agent, skill};
        FrameBroadcast(0x10000025u, reinterpret_cast<uintptr_t>(w), 0);
    }
    static void Target(uint32_t agent) {
        const uint32_t w[6] = {0, 0, 0, 0, agent, 1};
        FrameBroadcast(0x10000020u, reinterpret_cast<uintptr_t>(w), 0);
    }
    FrameId AgentFrame(uint32_t agent) const { return FrameGetChild(monitor, GM_SK_MONITOR_AGENT_BASE + agent); }
    static void Seconds(float s) {
        for (float t = 0; t < s - 1e-4f; t += 0.05f) frtest::Tick(50);
    }
};

// An agent that is not the target keeps its bar at opacity 0; targeted in
// the middle of the activation, its bar shows at once.
TEST_F(GmSkMonitorTest, ANewTargetsRunningActivationShowsAtOnce) {
    Start(30, 401, 3.0f);
    const FrameId f = AgentFrame(30);
    ASSERT_NE(f, 0u);
    EXPECT_FLOAT_EQ(FrameGetAlpha(f), 0.0f);
    const FrameId bar = FrameGetChild(f, GM_SK_MONITOR_BAR_FIRST);
    ASSERT_NE(bar, 0u);
    EXPECT_TRUE(FrameHasHandler(bar, GmCtlSkProgressProc));
    Seconds(1.0f);
    Target(30);
    EXPECT_EQ(GmSkMonitorWatched(monitor), 30u);
    Seconds(0.2f);
    EXPECT_FLOAT_EQ(FrameGetAlpha(f), 1.0f);
    EXPECT_NE(FrameGetChild(f, GM_SK_MONITOR_BAR_FIRST), 0u);
    Target(31);
    Seconds(0.2f);
    EXPECT_FLOAT_EQ(FrameGetAlpha(f), 0.0f);
}

// Activation bars take the next id while one is shown or once one ends;
// instant items have their own cycle, shifted by half the smaller side.
TEST_F(GmSkMonitorTest, BarIdsMoveOnAsActivationsEndAndInstantsHaveTheirOwn) {
    Target(30);
    Start(30, 401, 2.0f);
    Start(30, 402, 2.0f);  // the first still shows: the next id
    const FrameId f = AgentFrame(30);
    uint32_t bar = 0, instant = 0;
    ASSERT_TRUE(GmSkMonitorAgentIds(f, &bar, &instant));
    EXPECT_EQ(bar, GM_SK_MONITOR_BAR_FIRST + 1);
    FrameBroadcast(0x10000024u, 30, 402);  // completed
    ASSERT_TRUE(GmSkMonitorAgentIds(f, &bar, &instant));
    EXPECT_EQ(bar, GM_SK_MONITOR_BAR_FIRST + 2);
    FrameBroadcast(0x10000026u, 30, 0);  // no skill: nothing
    FrameBroadcast(0x10000026u, 31, 402);  // another agent: nothing
    ASSERT_TRUE(GmSkMonitorAgentIds(f, &bar, &instant));
    EXPECT_EQ(bar, GM_SK_MONITOR_BAR_FIRST + 2);
    Instant(30, 403);
    ASSERT_TRUE(GmSkMonitorAgentIds(f, &bar, &instant));
    EXPECT_EQ(instant, GM_SK_MONITOR_INSTANT_FIRST + 1);
    frtest::Tick();
    const FrameRect a = FrameGetOuterRect(FrameGetChild(f, GM_SK_MONITOR_BAR_FIRST));
    const FrameRect i = FrameGetOuterRect(FrameGetChild(f, GM_SK_MONITOR_INSTANT_FIRST));
    EXPECT_FLOAT_EQ(i.left - a.left, 20);
    EXPECT_FLOAT_EQ(i.bottom - a.bottom, -20);
    EXPECT_FLOAT_EQ(a.right - a.left, 200);
}

// Without activation time the bar starts fading after 5 s; with one, 5 s
// after the activation time.
TEST_F(GmSkMonitorTest, ItemsFadeOutFiveSecondsAfterTheirActivation) {
    Target(30);
    Start(30, 401, 0.0f);
    Start(30, 402, 2.0f);
    const FrameId f = AgentFrame(30);
    Seconds(4.9f);
    EXPECT_NE(FrameGetChild(f, GM_SK_MONITOR_BAR_FIRST), 0u);
    Seconds(1.3f);
    EXPECT_EQ(FrameGetChild(f, GM_SK_MONITOR_BAR_FIRST), 0u);
    EXPECT_NE(FrameGetChild(f, GM_SK_MONITOR_BAR_FIRST + 1), 0u);
    Seconds(2.0f);
    EXPECT_EQ(FrameGetChild(f, GM_SK_MONITOR_BAR_FIRST + 1), 0u);
}

TEST_F(GmSkMonitorTest, AnAgentLeavingTheWorldTakesItsBars) {
    Start(30, 401, 2.0f);
    Instant(30, 402);
    Start(32, 403, 2.0f);
    ASSERT_NE(AgentFrame(30), 0u);
    FrameBroadcast(AV_MSG_CHAR_VIEW_GONE, 30, 0);
    EXPECT_EQ(AgentFrame(30), 0u);
    EXPECT_NE(AgentFrame(32), 0u);
    // Agent ids are below 0x1000000: a larger one makes no frame.
    Start(0x1000000, 404, 1.0f);
    EXPECT_EQ(FrameGetChild(monitor, GM_SK_MONITOR_AGENT_BASE), 0u);
}

// What the target uses is noted for the help guide; without a target,
// what the candidate uses.
TEST_F(GmSkMonitorTest, TheTargetsSkillsAreNotedForTheHelpGuide) {
    Agent(30, {0, 0, 100});
    Agent(31, {10, 0, 100});
    AvSelectSet(0, 0);
    Start(30, 401, 1.0f);
    EXPECT_TRUE(GmHelpGuidePlaceholderNotes().empty());
    AvSelectSet(30, 0);
    ASSERT_EQ(AvGetTargetAgent(), 30u);
    Start(30, 402, 1.0f);
    Start(31, 403, 1.0f);
    FrameBroadcast(0x10000024u, 30, 402);
    AvSelectSet(0, 31);
    ASSERT_EQ(AvGetTargetOrCandidate(), 31u);
    Instant(31, 404);
    Instant(30, 405);
    EXPECT_EQ(GmHelpGuidePlaceholderNotes(), (std::vector<uint32_t>{402, 402, 404}));
}

TEST_F(GmSkMonitorTest, TheViewMakesTheMonitor) {
    FrameDestroy(view);
    view = FrameCreate(root, GM_VIEW_STYLE, 6, GmViewProc, 0, u"GmView");
    EXPECT_TRUE(FrameHasHandler(FrameGetChild(view, GM_SK_MONITOR_CHILD_ID), GmSkMonitorProc));
    EXPECT_TRUE(GameDataTexts().count(GM_SK_MONITOR_TITLE));
}

}  // namespace
