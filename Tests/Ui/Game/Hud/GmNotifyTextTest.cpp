// Notices and announcements as the game view raises them: a notice stays
// max(1 + 0.075 x its length + 1, 4) seconds after its fade-in starts, then
// fades out over a second and goes; notices show one at a time in arrival
// order; a notice or announcement without a text shows nothing and says so;
// a new announcement replaces the open window.
#include <string>
#include <vector>

#include "Engine/Controls/CtlView.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Controls/UiFrameQueue.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/Hud/GmAnnouncement.h"
#include "Ui/Game/Hud/GmNotifyText.h"

namespace {

using namespace attest;

class GmNotifyTextTest : public OverlayFixture {
protected:
    void SetUp() override {
        OverlayFixture::SetUp();
        frtest::TextStub::Bind();
    }
    void TearDown() override {
        OverlayFixture::TearDown();
        frtest::TextStub::Unbind();
    }
    FrameId Area() const { return FrameGetChild(view, GM_VIEW_CHILD_NOTICE_QUEUE); }
    // A notice of `length` characters (the stub decodes each word as its
    // character); the text lives only during the broadcast, as the mission
    // client's does.
    static void Notice(uint32_t length, char16_t c = u'n') {
        std::vector<uint16_t> words(length, uint16_t(c));
        words.push_back(0);
        const uint16_t* text = words.data();
        FrameBroadcast(GM_NOTIFY_MSG_NOTICE, reinterpret_cast<uintptr_t>(&text), 0);
        words.assign(words.size(), 0xFFFF);
        frtest::TextStub::CompleteAll();
    }
    static void Run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 50) frtest::Tick(50);
    }
    std::vector<FrameId> Items() const {
        std::vector<FrameId> out;
        for (FrameId c = FrameEnumChild(Area(), FRAME_REL_FIRST, 0); c; c = FrameEnumChild(Area(), FRAME_REL_NEXT, c))
            out.push_back(c);
        return out;
    }
};

TEST_F(GmNotifyTextTest, TheViewMakesTheNoticeAreaAsAFrameQueueAndTheDataHasItsTitles) {
    ASSERT_NE(Area(), 0u);
    EXPECT_TRUE(FrameHasHandler(Area(), UiFrameQueueProc));
    const auto texts = GameDataTexts();
    for (uint32_t id : {uint32_t(GM_NOTIFY_QUEUE_TITLE), 823u}) EXPECT_TRUE(texts.count(id)) << id;
}

// 20 characters: 2.5 s of reading, raised to a 4-second timer; 60
// characters: 5.5 s and a 6.5-second timer. The fades take a second each.
TEST_F(GmNotifyTextTest, ANoticeStaysForItsReadingTimeThenFadesOutAndGoes) {
    const struct {
        uint32_t length, timerMs;
    } cases[] = {{20, 4000}, {60, 6500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        Notice(c.length);
        ASSERT_EQ(Items().size(), 1u);
        const FrameId item = Items()[0];
        EXPECT_EQ(UiFrameQueueCurrent(), item);
        Run(500);
        EXPECT_GT(FrameGetAlpha(item), 0.2f);
        EXPECT_LT(FrameGetAlpha(item), 0.8f);
        Run(c.timerMs - 600);
        EXPECT_FLOAT_EQ(FrameGetAlpha(item), 1.0f);
        Run(200);
        ASSERT_TRUE(FrameIsValid(item));
        EXPECT_LT(FrameGetAlpha(item), 1.0f);
        EXPECT_NE(UiFrameQueueCurrent(), item);  // the queue was told at once
        Run(1000);
        EXPECT_FALSE(FrameIsValid(item));
    }
}

// Three notices in a row: one current at a time, in arrival order.
TEST_F(GmNotifyTextTest, NoticesShowOneAtATimeInArrivalOrder) {
    Notice(10, u'a');
    Notice(10, u'b');
    Notice(10, u'c');
    const std::vector<FrameId> items = Items();
    ASSERT_EQ(items.size(), 3u);
    std::vector<FrameId> order;
    for (uint32_t t = 0; t < 16000; t += 50) {
        frtest::Tick(50);
        uint32_t shown = 0;
        for (FrameId f : items)
            if (FrameIsValid(f) && FrameGetAlpha(f) > 0) ++shown;
        const FrameId current = UiFrameQueueCurrent();
        if (current && (order.empty() || order.back() != current)) order.push_back(current);
        // A fading-out notice may overlap the next one's fade-in only.
        EXPECT_LE(shown, 2u) << t;
    }
    EXPECT_EQ(order, items);
}

TEST_F(GmNotifyTextTest, ANoticeOrAnnouncementWithoutATextShowsNothing) {
    frtest::LogCapture log;
    const uint16_t empty[] = {0};
    const uint16_t* text = empty;
    const uint16_t* none = nullptr;
    FrameBroadcast(GM_NOTIFY_MSG_NOTICE, reinterpret_cast<uintptr_t>(&text), 0);
    FrameBroadcast(GM_NOTIFY_MSG_NOTICE, reinterpret_cast<uintptr_t>(&none), 0);
    FrameBroadcast(GM_NOTIFY_MSG_NOTICE, 0, 0);
    EXPECT_TRUE(Items().empty());
    EXPECT_TRUE(log.Has("a notice without a text"));
    FrameBroadcast(GM_ANNOUNCEMENT_MSG, 0, 0);
    FrameBroadcast(GM_ANNOUNCEMENT_MSG, reinterpret_cast<uintptr_t>(empty), 0);
    EXPECT_EQ(FrameGetChild(view, GmWindowChildId(GM_WINDOW_KIND_ANNOUNCEMENT)), 0u);
    EXPECT_TRUE(log.Has("an announcement without a text"));
}

// A second announcement closes the first window and opens one with its text.
TEST_F(GmNotifyTextTest, ASecondAnnouncementReplacesTheOpenWindow) {
    const uint16_t first[] = {u'o', u'n', u'e', 0}, second[] = {u't', u'w', u'o', 0};
    FrameBroadcast(GM_ANNOUNCEMENT_MSG, reinterpret_cast<uintptr_t>(first), 0);
    const FrameId a = FrameGetChild(view, GmWindowChildId(GM_WINDOW_KIND_ANNOUNCEMENT));
    ASSERT_NE(a, 0u);
    EXPECT_TRUE(FrameHasHandler(a, GmAnnouncementProc));
    ASSERT_NE(FrameGetChild(a, 0), 0u);
    EXPECT_TRUE(FrameHasHandler(FrameGetChild(a, 0), CtlViewProc));
    FrameBroadcast(GM_ANNOUNCEMENT_MSG, reinterpret_cast<uintptr_t>(second), 0);
    const FrameId b = FrameGetChild(view, GmWindowChildId(GM_WINDOW_KIND_ANNOUNCEMENT));
    ASSERT_NE(b, 0u);
    EXPECT_FALSE(FrameIsValid(a));
}

}  // namespace
