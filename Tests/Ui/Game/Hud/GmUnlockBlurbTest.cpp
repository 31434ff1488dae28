// Unlock blurbs as the game view queues them: the area made on demand that
// goes with its last blurb, a generic unlock's stay (6 s without a
// description, its reading time with one), one chat line when shown (not
// when queued), a double click ending it, and requests the server sends
// without data or for a hidden map refused.
#include <string>
#include <vector>

#include "Client/State/CtChat.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Controls/UiFrameQueue.h"
#include "Ui/Game/Hud/GmHint.h"
#include "Ui/Game/Hud/GmNotifyText.h"
#include "Ui/Game/Hud/GmUnlockBlurb.h"

namespace {

using namespace attest;

std::vector<uint32_t> g_chatChannels;

class GmUnlockBlurbTest : public OverlayFixture {
protected:
    void SetUp() override {
        OverlayFixture::SetUp();
        frtest::TextStub::Bind();
        g_chatChannels.clear();
        hear = FrameCreate(root, 0, 2, Hear, 0, nullptr);
        FrameRegisterBroadcast(hear, CT_UI_CHAT_TEXT);
    }
    void TearDown() override {
        FrameDestroy(hear);
        OverlayFixture::TearDown();
        frtest::TextStub::Unbind();
    }
    static uint32_t Hear(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
        if (rec->msg == CT_UI_CHAT_TEXT && w) g_chatChannels.push_back(reinterpret_cast<const ChatLineRecord*>(w)->channel);
        return FrameCallNext(rec, w, l);
    }
    FrameId Area() const { return FrameGetChild(view, GM_VIEW_CHILD_UNLOCK_QUEUE); }
    FrameId First() const { return Area() ? FrameEnumChild(Area(), FRAME_REL_FIRST, 0) : 0; }
    static void Generic(uint32_t descLength) {
        std::vector<uint16_t> name = {u'S', u'w', u'o', u'r', u'd', 0};
        std::vector<uint16_t> desc(descLength, uint16_t(u'd'));
        desc.push_back(0);
        const GmUnlockGeneric g{0, name.data(), desc.data(), 0};
        FrameBroadcast(GM_UNLOCK_MSG_GENERIC, reinterpret_cast<uintptr_t>(&g), 0);
        frtest::TextStub::CompleteAll();
    }
    static uint32_t UntilFadeOut(FrameId f) {
        uint32_t t = 0;
        bool full = false;
        for (; t < 30000 && FrameIsValid(f); t += 50) {
            frtest::Tick(50);
            if (FrameGetAlpha(f) >= 1.0f) full = true;
            else if (full) break;
        }
        return t;
    }
    FrameId hear = 0;
};

TEST_F(GmUnlockBlurbTest, TheDataHasEveryKindsTexts) {
    const auto texts = GameDataTexts();
    for (uint32_t kind = 0; kind < GM_UNLOCK_KIND_COUNT; ++kind) {
        uint32_t title = 0, chat = 0;
        GmUnlockTexts(kind, &title, &chat);
        EXPECT_TRUE(texts.count(title)) << title;
        EXPECT_TRUE(texts.count(chat)) << chat;
    }
}

// Without a description: 6 s and a second; with 100 characters: 1 + 7.5
// and a second. The area is made for the first and goes with the last.
TEST_F(GmUnlockBlurbTest, AGenericUnlockStaysItsDescriptionsReadingTimeAndAtLeastSixSeconds) {
    const struct {
        uint32_t length, fadeOutMs;
    } cases[] = {{0, 7000}, {100, 9500}, {10, 7000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(Area(), 0u);
        Generic(c.length);
        ASSERT_NE(Area(), 0u);
        const FrameId b = First();
        ASSERT_NE(b, 0u);
        EXPECT_EQ(UiFrameQueueCurrent(), b);
        const uint32_t t = UntilFadeOut(b);
        EXPECT_GE(t + 50, c.fadeOutMs);
        EXPECT_LE(t, c.fadeOutMs + 100);
        for (int i = 0; i < 60 && Area(); ++i) frtest::Tick(50);
        EXPECT_EQ(Area(), 0u) << "the area goes with its last blurb";
    }
}

// The chat line comes when the blurb is shown: a blurb waiting behind a
// hint has written none yet.
TEST_F(GmUnlockBlurbTest, OneChatLineWhenShownNotWhenQueued) {
    std::vector<uint16_t> words(4, uint16_t(u'h'));
    words.push_back(0);
    const GmHintRequest hint{1, words.data(), 0, 2000, 0};
    FrameBroadcast(GM_HINT_MSG_ADD, reinterpret_cast<uintptr_t>(&hint), 0);
    Generic(10);
    EXPECT_TRUE(g_chatChannels.empty());
    for (int i = 0; i < 80 && g_chatChannels.empty(); ++i) frtest::Tick(50);
    EXPECT_EQ(g_chatChannels, std::vector<uint32_t>{GM_UNLOCK_CHAT_CHANNEL});
    for (int i = 0; i < 40; ++i) frtest::Tick(50);
    EXPECT_EQ(g_chatChannels.size(), 1u);
}

TEST_F(GmUnlockBlurbTest, ADoubleClickEndsTheBlurbAtOnce) {
    Generic(10);
    const FrameId b = First();
    ASSERT_NE(b, 0u);
    frtest::Tick(50);
    const FrameRect r = FrameGetOuterRect(b);
    const float x = (r.left + r.right) / 2, y = (r.bottom + r.top) / 2;
    frtest::Move(x, y);
    frtest::Click(FRAME_BUTTON_LEFT, x, y);
    frtest::Tick(50);
    EXPECT_TRUE(FrameIsValid(b)) << "a single click leaves it";
    frtest::Mouse(FRAME_EVT_MOUSE_DOWN, FRAME_BUTTON_LEFT, x, y, 1, 0, 1);
    frtest::Up(FRAME_BUTTON_LEFT, x, y, 0);
    for (int i = 0; i < 4; ++i) frtest::Tick(50);
    EXPECT_FALSE(FrameIsValid(b));
}

// Refused with a log: no data, a map unlock whose second word is 0 (not
// shown at all), a map out of range.
TEST_F(GmUnlockBlurbTest, RequestsWithoutDataOrForAHiddenMapAreRefused) {
    frtest::LogCapture log;
    FrameBroadcast(GM_UNLOCK_MSG_SKILL, 0, 0);
    EXPECT_TRUE(log.Has("without its data"));
    const uint32_t hidden[2] = {5, 0}, far[2] = {5000, 1};
    FrameBroadcast(GM_UNLOCK_MSG_MAP, reinterpret_cast<uintptr_t>(hidden), 0);
    FrameBroadcast(GM_UNLOCK_MSG_MAP, reinterpret_cast<uintptr_t>(far), 0);
    EXPECT_TRUE(log.Has("out of range"));
    EXPECT_EQ(Area(), 0u);
    const uint32_t shown[2] = {5, 1};
    FrameBroadcast(GM_UNLOCK_MSG_MAP, reinterpret_cast<uintptr_t>(shown), 0);
    ASSERT_NE(First(), 0u);
    EXPECT_NE(FrameGetChild(First(), GM_UNLOCK_CHILD_MAP), 0u);
}

}  // namespace
