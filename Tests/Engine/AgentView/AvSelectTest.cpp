// The selection: target, candidate and hover on the views' flags, the
// broadcast that announces them, the automatic candidates, suspending, and
// the ground rings it makes for the views.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Client/State/CharCliViewHooks.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Map/MapOverlay.h"
#include "Tests/Engine/AgentView/AvSceneFixture.h"

namespace {

using avscene::ErrorsWith;
using avscene::SceneView;

std::vector<std::vector<uint32_t>> g_notes;

uint32_t Listen(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->msg != UiMsgAgentView) return FrameCallNext(r, w, l);
    const auto* words = reinterpret_cast<const uint32_t*>(w);
    g_notes.emplace_back(words, words + 6);
    return 0;
}

class SelectTest : public avscene::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        FrameId root = FrameRootCreate();
        FrameId f = FrameCreate(root, 0, 1, Listen, 0, nullptr);
        FrameRegisterBroadcast(f, UiMsgAgentView);
        g_notes.clear();
    }
    void TearDown() override {
        FrameRootDestroy();
        FrameReleaseDeadIds();
        SceneFixture::TearDown();
    }
};

TEST_F(SelectTest, SettingTheSlotsSwitchesTheFlagsAndBroadcastsOnlyChanges) {
    SceneView* a = Make(1, 0, 0);
    SceneView* b = Make(2, 100, 0);
    struct Step {
        uint32_t target, candidate;
        std::vector<uint32_t> note;  // empty: nothing broadcast
        uint32_t aFlags, bFlags;     // selected / secondary bits
    } steps[] = {
        {0, 2, {2, 1, 2, 1, 0, 0}, 0, AVF_SELECTED},
        {0, 2, {}, 0, AVF_SELECTED},                                 // the same again
        {1, 2, {1, 1, 2, 0, 1, 1}, AVF_SELECTED, AVF_SECONDARY},     // target shown, candidate secondary
        {1, 0, {1, 0, 0, 1, 1, 0}, AVF_SELECTED, 0},                 // a target and no candidate
        {1, 1, {1, 0, 1, 1, 1, 0}, AVF_SELECTED, 0},                 // the same agent is not secondary
        {0, 0, {0, 1, 0, 1, 0, 1}, 0, 0},
    };
    for (const Step& s : steps) {
        g_notes.clear();
        AvSelectSet(s.target, s.candidate);
        if (s.note.empty()) {
            EXPECT_TRUE(g_notes.empty()) << s.target << " " << s.candidate;
        } else {
            ASSERT_EQ(g_notes.size(), 1u) << s.target << " " << s.candidate;
            EXPECT_EQ(g_notes[0], s.note);
        }
        EXPECT_EQ(a->flags & (AVF_SELECTED | AVF_SECONDARY), s.aFlags) << s.target << " " << s.candidate;
        EXPECT_EQ(b->flags & (AVF_SELECTED | AVF_SECONDARY), s.bFlags) << s.target << " " << s.candidate;
        EXPECT_EQ(AvGetTargetAgent(), s.target);
        EXPECT_EQ(AvGetTargetOrCandidate(), s.target ? s.target : s.candidate);
    }
}

TEST_F(SelectTest, IdsWithoutAViewAreRefusedWithALogLineAndChangeNothing) {
    Make(1, 0, 0);
    AvSelectSet(1, 0);
    AvSelectSetHover(1);
    g_notes.clear();
    AvSelectSet(77, 0);
    AvSelectSet(1, 78);
    AvSetTargetAgent(79);
    AvSelectSetHover(80);
    EXPECT_TRUE(g_notes.empty());
    EXPECT_EQ(AvGetTargetAgent(), 1u);
    EXPECT_EQ(AvSelectGetCandidate(), 0u);
    EXPECT_EQ(AvSelectGetHover(), 1u);
    EXPECT_EQ(ErrorsWith("refused: no view"), 4u);
    EXPECT_EQ(AvSelectCreateMarker(3, 20.0f), nullptr);
    EXPECT_EQ(ErrorsWith("marker kind 3 refused"), 1u);
}

// The character client sets and reads the target through its view hooks,
// which the views install while they run; a target the server names that
// has no view is refused there too.
TEST_F(SelectTest, TheCharacterClientReachesTheTargetThroughItsViewHooks) {
    Make(6, 0, 0);
    ASSERT_TRUE(CharCliViewHooksBound());
    CharCliViews().AvSetTargetAgent(6);
    EXPECT_EQ(AvGetTargetAgent(), 6u);
    EXPECT_EQ(CharCliViews().AvGetTargetAgent(), 6u);
    CharCliViews().AvSetTargetAgent(4000);
    EXPECT_EQ(CharCliViews().AvGetTargetAgent(), 6u);
    EXPECT_EQ(ErrorsWith("target 4000 refused"), 1u);
    CharCliViews().AvSetTargetAgent(0);
    EXPECT_EQ(AvGetTargetAgent(), 0u);
}

TEST_F(SelectTest, HoverHighlightsAndShowsTheMarkerOfItsKind) {
    SceneView* v = Make(4, 30, 40, 0, 25);
    v->markerKind = 1;
    AvSelectSetHover(4);
    EXPECT_TRUE(v->flags & AVF_HOVERED);
    ASSERT_NE(v->marker, nullptr);
    const MapOverlay* o = MapOverlayFromHandle(static_cast<HMapOverlay>(v->marker));
    EXPECT_EQ(o->radius, 25.0f);
    EXPECT_EQ(o->position.x, 30.0f);
    EXPECT_EQ(o->position.y, 40.0f);
    EXPECT_EQ(o->colour, 0x6000FF00u);  // the hover colour of the view's marker
    // Selected as well: a marker in the selected colour.
    AvSelectSet(4, 0);
    ASSERT_NE(v->marker, nullptr);
    EXPECT_EQ(MapOverlayFromHandle(static_cast<HMapOverlay>(v->marker))->colour, 0xFF00FF00u);
    AvSelectSetHover(0);
    AvSelectSet(0, 0);
    EXPECT_EQ(v->marker, nullptr);
}

TEST_F(SelectTest, MarkerKindsHaveTheirLayersAndAnimation) {
    struct Case {
        uint32_t kind, layers, flags0, flags1;
        std::vector<std::vector<float>> params;  // {layer, parameter, value}
    } cases[] = {
        {0, 1, 0x12, 0, {{0, 6, 3.14159265f / 4}}},
        {1, 2, 6, 6, {{0, 3, 0.25f}, {0, 5, 1.0f / 3}, {0, 4, 0}, {1, 3, 0.25f}, {1, 5, 1.0f / 3}, {1, 4, 1.5f}}},
        {2, 1, 2, 0, {}},  // neither pulse nor spin flag: its parameters stay the overlay's defaults
    };
    for (const Case& c : cases) {
        HMapOverlay       h = AvSelectCreateMarker(c.kind, 33.0f);
        const MapOverlay* o = MapOverlayFromHandle(h);
        ASSERT_EQ(o->layers.count, c.layers) << c.kind;
        EXPECT_EQ(o->layers.data[0].flags, c.flags0) << c.kind;
        if (c.layers > 1) {
            EXPECT_EQ(o->layers.data[1].flags, c.flags1) << c.kind;
        }
        EXPECT_EQ(o->radius, 33.0f);
        for (const auto& p : c.params)
            EXPECT_FLOAT_EQ(o->layers.data[uint32_t(p[0])].params[uint32_t(p[1])], p[2])
                << c.kind << " " << p[0] << " " << p[1];
        HandleClose(h);
    }
}

// Focus at the origin, the camera looking along +x.
class CandidateTest : public SelectTest {
protected:
    void SetUp() override {
        SelectTest::SetUp();
        AvSetFocusPosition({0, 0, 0});
        AvSetCamera({-300, 0, -300}, {0, 0, 0});
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) AvSelectUpdate(0.01f);
    }
};

TEST_F(CandidateTest, FacingModeProposesWhatIsAheadAndNothingOutsideTheConeOrBeyondReach) {
    Make(1, 600, 0);      // ahead
    Make(2, 0, 600);      // 90 degrees off and beyond 168
    AvSelectSetFacingMode(1);
    EXPECT_EQ(AvSelectGetCandidate(), 1u);
    EXPECT_FLOAT_EQ(AvSelectGetTimer(), 0.2f);
    // Switching it on again neither stores nor picks.
    AvViewDestroy(AvViewGet(1));
    EXPECT_EQ(AvSelectGetCandidate(), 0u);
    AvSelectSetFacingMode(2);
    EXPECT_EQ(AvSelectGetCandidate(), 0u);
    // The next pick finds only the one off the cone: none.
    Frames(2);
    EXPECT_EQ(AvSelectGetCandidate(), 0u);
    // Near the focus the cone does not matter.
    Make(3, -100, 0);
    Frames(2);
    EXPECT_EQ(AvSelectGetCandidate(), 3u);
}

TEST_F(CandidateTest, ACandidateThatJustChangedHoldsAgainstASlightlyBetterRival) {
    // Views straight ahead: the score rises as they come nearer.
    auto score = [](float d) {
        const float near = std::max(0.0f, (168 - d) / 168), far = (12499.997f - d) * 0.00008000002f;
        return (0.2f * (1 - (1 - near) * (1 - near)) + near + (far - near)) * 0.8333333f;
    };
    Make(1, 1200, 0);
    AvSelectSetFacingMode(1);
    ASSERT_EQ(AvSelectGetCandidate(), 1u);
    // A rival 5 % better while the bias is about 1.1: the candidate stays.
    float d = 1200;
    while (score(d) < score(1200) * 1.05f) d -= 1;
    Make(2, d, 0);
    Frames(2);
    EXPECT_EQ(AvSelectGetCandidate(), 1u);
    // Once the timer has run out the better one wins.
    Frames(30);
    EXPECT_EQ(AvSelectGetCandidate(), 2u);
    // A rival 15 % better wins at once.
    float d2 = d;
    while (score(d2) < score(d) * 1.15f) d2 -= 1;
    Make(3, d2, 0);
    Frames(2);
    EXPECT_EQ(AvSelectGetCandidate(), 3u);
}

TEST_F(CandidateTest, NearestModeProposesTheNearestWithinTwoHundredUnits) {
    Make(1, 150, 100);  // 180 away
    Make(2, -120, 0);   // 120 away, behind
    Make(3, 10, 210);   // beyond 200
    AvSelectSetNearestMode(1);
    EXPECT_EQ(AvSelectGetCandidate(), 2u);
    AvViewDestroy(AvViewGet(2));
    Frames(2);
    EXPECT_EQ(AvSelectGetCandidate(), 1u);
    AvViewDestroy(AvViewGet(1));
    Frames(2);
    EXPECT_EQ(AvSelectGetCandidate(), 0u);
}

TEST_F(SelectTest, SuspendingEmptiesTheSlotsAndResumingRestoresWhatStillHasAView) {
    Make(1, 0, 0);
    Make(2, 50, 0);
    AvSelectSet(1, 0);
    AvSelectSetHover(2);
    AvHideViewsPush();
    EXPECT_EQ(AvGetTargetAgent(), 0u);
    EXPECT_EQ(AvSelectGetHover(), 0u);
    AvHideViewsPop();
    EXPECT_EQ(AvGetTargetAgent(), 1u);
    EXPECT_EQ(AvSelectGetHover(), 2u);
    // A target that vanished while hidden is not restored.
    AvHideViewsPush();
    AvViewDestroy(AvViewGet(1));
    AvHideViewsPop();
    EXPECT_EQ(AvGetTargetAgent(), 0u);
    EXPECT_EQ(AvSelectGetHover(), 2u);
}

TEST_F(SelectTest, RemovingAViewEmptiesItsSlotsAndAPendingTargetComesBack) {
    SceneView* a = Make(1, 0, 0);
    Make(2, 50, 0);
    AvSelectSet(1, 2);
    AvSelectOnViewRemoved(1, 1);
    EXPECT_EQ(AvGetTargetAgent(), 0u);
    EXPECT_EQ(AvSelectGetCandidate(), 2u);
    EXPECT_EQ(AvSelectGetPendingTarget(), 1u);
    EXPECT_FALSE(a->flags & AVF_SELECTED);
    AvSelectOnCharacterView(1);
    EXPECT_EQ(AvGetTargetAgent(), 1u);
    EXPECT_EQ(AvSelectGetPendingTarget(), 0u);
    // Refreshing switches the flags off and on again: two broadcasts.
    g_notes.clear();
    AvSelectRefreshAgent(1);
    EXPECT_EQ(g_notes.size(), 2u);
    EXPECT_TRUE(a->flags & AVF_SELECTED);
    AvViewDestroy(a);
    EXPECT_EQ(AvGetTargetAgent(), 0u);
}

}  // namespace
