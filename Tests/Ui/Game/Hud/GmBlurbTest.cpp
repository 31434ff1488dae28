// The blurb pane in the game view's queue "Blurb": lines that arrive while
// it may show fade it in once with one sound and are bulleted when there
// are several; a line that starts a new list replaces the shown one; the
// pane fades out after 21 seconds, telling the queue when it fades and
// when it has faded; a double click hides it at once.
#include <gtest/gtest.h>

#include <vector>

#include "Shell/Text.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Ui/Controls/UiFrameQueue.h"
#include "Ui/Game/Hud/GmBlurb.h"

namespace {

using namespace frtest;

class GmBlurbTest : public hudtest::HudTest {
protected:
    FrameId view = 0;
    void SetUp() override {
        HudTest::SetUp();
        view = FrameCreate(root, 0, 6, nullptr, 0, nullptr);
        FrameSetRect(view, {0, 0}, {1024, 768});
        GmViewCreateBlurbQueue(view);
        FrameSetRect(Queue(), {312, 40}, {400, 200});
        Tick();
    }
    void TearDown() override {
        FrameDestroy(view);
        Tick();
        CycleTest::TearDown();
    }
    FrameId Queue() const { return FrameGetChild(view, GM_BLURB_QUEUE_CHILD_ID); }
    FrameId Pane() const {
        FrameId out = 0;
        FrameSendMessage(Queue(), UI_QUEUE_GET_CHILD, 0, reinterpret_cast<uintptr_t>(&out));
        return out;
    }
    static void Line(uint32_t flags = 0) {
        struct {
            const uint16_t* text;
            uint32_t        flags;
        } note{TextEncodeId(733), flags};
        FrameBroadcast(GM_BLURB_NOTE_ADDED, reinterpret_cast<uintptr_t>(&note), sizeof note);
    }
    std::vector<GmBlurbLineState> Lines() const {
        GmBlurbLineState s[16];
        const uint32_t   n = GmBlurbGetLines(Pane(), s, 16);
        return std::vector<GmBlurbLineState>(s, s + std::min(n, 16u));
    }
    void For(float seconds) {
        for (int ms = 0; ms < int(seconds * 1000); ms += 50) Tick(50);
    }
};

TEST_F(GmBlurbTest, TwoLinesFadeThePaneInOnceWithOneSoundAndBothBulleted) {
    ASSERT_NE(Pane(), 0u);
    EXPECT_EQ(UiFrameQueueCurrent(), 0u);  // nothing to show yet
    const uint32_t sounds = GmBlurbSoundsPlayed();
    Line();
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_FALSE(Lines()[0].bullet);  // a lone line has no bullet
    EXPECT_EQ(UiFrameQueueCurrent(), Pane());
    Tick(300);
    const float partway = FrameGetAlpha(Pane());
    Line();
    Tick(50);
    EXPECT_GE(FrameGetAlpha(Pane()), partway);  // no fresh fade from 0
    For(1.0f);
    EXPECT_FLOAT_EQ(FrameGetAlpha(Pane()), 1.0f);
    EXPECT_EQ(GmBlurbSoundsPlayed(), sounds + 1);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].bullet);
    EXPECT_TRUE(lines[1].bullet);
}

TEST_F(GmBlurbTest, ALineThatStartsANewListReplacesTheShownOneAndHighlightsHaveNoBullet) {
    Line();
    Line();
    ASSERT_EQ(Lines().size(), 2u);
    Line(GM_BLURB_FLAG_NEW_LIST);
    ASSERT_EQ(Lines().size(), 1u);
    Line(GM_BLURB_FLAG_HIGHLIGHT);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].bullet);
    EXPECT_TRUE(lines[1].highlighted);
    EXPECT_FALSE(lines[1].bullet);
}

TEST_F(GmBlurbTest, AfterTwentyOneSecondsThePaneFadesOutAndTellsTheQueueTwice) {
    Line();
    For(20.5f);
    EXPECT_EQ(UiFrameQueueCurrent(), Pane());
    For(0.7f);
    // Fading: no longer current, still enabled.
    EXPECT_EQ(UiFrameQueueCurrent(), 0u);
    EXPECT_TRUE(FrameIsEnabled(Pane()));
    For(1.1f);
    EXPECT_FALSE(FrameIsEnabled(Pane()));
    EXPECT_FLOAT_EQ(FrameGetAlpha(Pane()), 0.0f);
    // A later line shows it again.
    Line();
    EXPECT_EQ(UiFrameQueueCurrent(), Pane());
    EXPECT_TRUE(FrameIsEnabled(Pane()));
}

TEST_F(GmBlurbTest, ADoubleClickHidesThePaneAtOnce) {
    Line();
    For(1.2f);
    ASSERT_FLOAT_EQ(FrameGetAlpha(Pane()), 1.0f);
    const FrameRect r = FrameGetOuterRect(Pane());
    const float     x = r.left + 12, y = (r.bottom + r.top) / 2;
    Move(x, y);
    Click(0, x, y);
    Tick();
    EXPECT_FLOAT_EQ(FrameGetAlpha(Pane()), 1.0f);
    Mouse(FRAME_EVT_MOUSE_DOWN, 0, x, y, 1, 0, 1);
    Mouse(FRAME_EVT_MOUSE_UP, 0, x, y, 0);
    EXPECT_EQ(FrameGetAlpha(Pane()), 0.0f);
    EXPECT_FALSE(FrameIsEnabled(Pane()));
    EXPECT_EQ(UiFrameQueueCurrent(), 0u);
    // Closing it hides it the same way and keeps it for the next line.
    Line();
    For(1.2f);
    EXPECT_EQ(FrameClose(Pane()), 0u);
    ASSERT_NE(Pane(), 0u);
    EXPECT_FALSE(FrameIsEnabled(Pane()));
    Line();
    EXPECT_EQ(UiFrameQueueCurrent(), Pane());
}

}  // namespace
