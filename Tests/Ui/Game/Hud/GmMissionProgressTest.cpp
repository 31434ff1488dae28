// Mission progress: entries follow the mission client's records (fade in,
// a second announcement only fades in again, fade out and go), refuse ids
// without a shown record, show the record's value and marker at once, and
// glide on map 467 on a spring that reaches about 0.9 of a jump in a second
// without overshoot.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Client/State/MsCli.h"
#include "Client/State/MsCliProgress.h"
#include "Shell/Text.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Ui/Controls/PlaceholderUiCtlProgress.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/Hud/GmMissionProgress.h"

namespace {

using namespace frtest;

TEST(GmMissionProgressSpring, AJumpGlidesToAboutNineTenthsInASecondWithoutOvershoot) {
    // The critically damped spring's own curve, 1 - (1 + wt) e^-wt with w = 4,
    // at any frame rate.
    const float expected = 1.0f - 5.0f * std::exp(-4.0f);
    for (float fps : {30.0f, 60.0f, 144.0f}) {
        float shown = 0, velocity = 0, last = 0;
        const int frames = int(std::lround(fps));
        for (int i = 0; i < frames; ++i) {
            GmMissionProgressSpring(&shown, &velocity, 1.0f, 1.0f / fps);
            EXPECT_GE(shown, last) << fps << " fps, frame " << i;
            EXPECT_LE(shown, 1.0f) << fps << " fps, frame " << i;
            last = shown;
        }
        EXPECT_NEAR(shown, expected, 0.01f) << fps << " fps";
    }
}

class GmMissionProgressTest : public hudtest::HudTest {
protected:
    FrameId view = 0;
    LogCapture log;
    void SetUp() override {
        HudTest::SetUp();
        MsCliProgressReset();
        MsCliTestSetMap(5);
        view = FrameCreate(root, 0, 6, nullptr, 0, nullptr);
        FrameSetRect(view, {0, 0}, {1024, 768});
        GmViewCreateMissionProgress(view);
        FrameSetRect(Pane(), {700, 100}, {300, 200});
        Tick();
    }
    void TearDown() override {
        FrameDestroy(view);
        Tick();
        MsCliProgressReset();
        MsCliTestSetMap(0);
        CycleTest::TearDown();
    }
    FrameId Pane() const { return FrameGetChild(view, GM_MISSION_PROGRESS_CHILD_ID); }
    FrameId Entry(uint32_t id) const { return FrameGetChild(Pane(), id); }
    const PlaceholderUiCtlProgressState* Control(uint32_t id) const {
        const FrameId bar = Entry(id) ? FrameGetChild(Entry(id), 0) : 0;
        return bar ? PlaceholderUiCtlProgressGet(FrameGetChild(bar, 0)) : nullptr;
    }
    static void Put(uint32_t id, float value, float second = 0, uint32_t name = 742, uint32_t look = 0) {
        MsCliProgressRecord r{};
        r.id = id;
        r.name = name ? TextEncodeId(name) : nullptr;
        r.value = value;
        r.second = second;
        r.appearance = look;
        MsCliProgressSet(r);
    }
    void For(float seconds) {
        for (int ms = 0; ms < int(seconds * 1000); ms += 16) Tick();
    }
};

TEST_F(GmMissionProgressTest, EntriesFadeInAgainOnASecondAnnouncementAndGoAfterTheirFadeOut) {
    Put(3, 0.25f);
    const FrameId entry = Entry(3);
    ASSERT_NE(entry, 0u);
    EXPECT_LT(FrameGetAlpha(entry), 0.5f);
    For(0.3f);
    EXPECT_FLOAT_EQ(FrameGetAlpha(entry), 1.0f);

    MsCliProgressRemove(3);
    For(0.1f);
    EXPECT_LT(FrameGetAlpha(entry), 1.0f);
    // Announced again while it fades out: the same entry fades in and stays.
    const uint32_t words[1] = {3};
    Put(3, 0.25f);
    FrameBroadcast(MSCLI_UI_PROGRESS_ADDED, reinterpret_cast<uintptr_t>(words), sizeof words);
    For(0.5f);
    EXPECT_EQ(Entry(3), entry);
    EXPECT_FLOAT_EQ(FrameGetAlpha(entry), 1.0f);

    MsCliProgressRemove(3);
    For(0.5f);
    EXPECT_EQ(Entry(3), 0u);
}

TEST_F(GmMissionProgressTest, IdsWithoutAShownRecordAreLoggedAndMakeNoEntry) {
    const uint32_t words[1] = {9};
    FrameBroadcast(MSCLI_UI_PROGRESS_ADDED, reinterpret_cast<uintptr_t>(words), sizeof words);
    EXPECT_EQ(Entry(9), 0u);
    EXPECT_TRUE(LogCapture::Has("progress 9 has no record"));
    // A record without a name is refused where it comes in.
    MsCliProgressRecord r{};
    r.id = 10;
    EXPECT_EQ(MsCliProgressSet(r), 0);
    EXPECT_EQ(MsCliProgressGet(10, &r), 0);
    EXPECT_EQ(Entry(10), 0u);
    EXPECT_TRUE(LogCapture::Has("progress record 10 has no name"));
}

TEST_F(GmMissionProgressTest, OffTheGlidingMapTheBarShowsTheRecordAtOnce) {
    struct Case {
        float    value, second;
        uint32_t shownValue;
        float    marker;
        uint32_t look, shownLook;
    };
    const Case cases[] = {
        {0.5f, 0.25f, 1024, 512, 2, 2},
        {-0.3f, 0, 0, 0, 4, 4},      // a negative value shows an empty bar
        {1.0f, 1.0f, 2048, 2048, 9, 0},  // a look the bar lacks is the plain one
    };
    for (const Case& c : cases) {
        Put(4, c.value, c.second, 742, c.look);
        const PlaceholderUiCtlProgressState* s = Control(4);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->maximum, uint32_t(GM_MISSION_PROGRESS_BAR_MAX));
        EXPECT_EQ(s->value, c.shownValue) << c.value;
        EXPECT_FLOAT_EQ(s->rate, c.marker) << c.second;
        EXPECT_EQ(s->kind, c.shownLook) << c.look;
    }
}

TEST_F(GmMissionProgressTest, OnTheGlidingMapTheBarMovesSmoothlyToTheNewValue) {
    MsCliTestSetMap(GM_MISSION_PROGRESS_SMOOTH_MAP);
    Put(6, 0);
    const FrameId bar = FrameGetChild(Entry(6), 0);
    Put(6, 1.0f);
    float shown = -1, target = -1;
    ASSERT_TRUE(GmMissionProgressBarGet(bar, &shown, &target));
    EXPECT_FLOAT_EQ(target, 1.0f);
    EXPECT_LT(shown, 0.05f);
    For(0.5f);
    GmMissionProgressBarGet(bar, &shown, &target);
    EXPECT_GT(shown, 0.3f);
    EXPECT_LT(shown, 0.8f);
    EXPECT_LT(Control(6)->value, 2048u);
    For(2.0f);
    GmMissionProgressBarGet(bar, &shown, &target);
    EXPECT_GT(shown, 0.98f);
    EXPECT_LE(shown, 1.0f);
}

TEST_F(GmMissionProgressTest, TheNameAndTooltipFollowTheRecord) {
    MsCliProgressRecord r{};
    r.id = 7;
    r.name = TextEncodeId(742);
    MsCliProgressSet(r);
    const FrameId entry = Entry(7);
    ASSERT_NE(entry, 0u);
    EXPECT_EQ(hudtest::SourceOf(FrameGetChild(entry, 1)), hudtest::Words(TextEncodeId(742)));
    EXPECT_FALSE(FrameHasTooltip(entry));
    r.name = TextEncodeId(739);
    r.description = TextEncodeId(821);
    MsCliProgressSet(r);
    EXPECT_EQ(hudtest::SourceOf(FrameGetChild(entry, 1)), hudtest::Words(TextEncodeId(739)));
    EXPECT_TRUE(FrameHasTooltip(entry));
}

TEST_F(GmMissionProgressTest, AWideWidgetStacksItsEntriesAndATallOneSetsThemSideBySide) {
    Put(1, 0.5f);
    Put(2, 0.5f);
    For(0.3f);
    // Wide, in the lower right of the view: one under the other from the
    // bottom, aligned right.
    const FrameRect a = FrameGetOuterRect(Entry(1)), b = FrameGetOuterRect(Entry(2));
    EXPECT_LT(a.bottom, b.bottom);
    EXPECT_GE(b.bottom, a.top);
    EXPECT_NEAR(a.right, b.right, 0.5f);
    // Tall: side by side, 2 units apart.
    FrameSetRect(Pane(), {700, 100}, {200, 300});
    Tick();
    Tick();
    const FrameRect c = FrameGetOuterRect(Entry(1)), d = FrameGetOuterRect(Entry(2));
    EXPECT_NEAR(std::fabs(c.left - d.left), (c.right - c.left) + 2, 1.0f);
    EXPECT_NEAR(c.bottom, d.bottom, 0.5f);
}

}  // namespace
