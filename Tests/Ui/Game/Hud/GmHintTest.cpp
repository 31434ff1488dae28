// Hints as the game view queues them: their stay (a given duration, or the
// reading time of their text), one hint per id, withdrawal by id, the
// priority over notices, the skill card of kinds 6..13, and a hint that
// would never know its stay.
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Controls/UiFrameQueue.h"
#include "Ui/Game/Hud/GmHint.h"
#include "Ui/Game/Hud/GmNotifyText.h"

namespace {

using namespace attest;

std::vector<uint32_t> g_shownKinds;
std::vector<FrameId>  g_shownItems;  // the queue's current item each time one is shown

class GmHintTest : public OverlayFixture {
protected:
    void SetUp() override {
        OverlayFixture::SetUp();
        frtest::TextStub::Bind();
        g_shownKinds.clear();
        FrameRegisterBroadcast(hear = FrameCreate(root, 0, 2, Hear, 0, nullptr), GM_HINT_MSG_SHOWN);
        FrameRegisterBroadcast(hear, UI_MSG_QUEUE_SHOWN);
        g_shownItems.clear();
    }
    void TearDown() override {
        FrameDestroy(hear);
        OverlayFixture::TearDown();
        frtest::TextStub::Unbind();
    }
    static uint32_t Hear(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
        if (rec->msg == GM_HINT_MSG_SHOWN) g_shownKinds.push_back(uint32_t(w));
        if (rec->msg == UI_MSG_QUEUE_SHOWN && w == 1) g_shownItems.push_back(UiFrameQueueCurrent());
        return FrameCallNext(rec, w, l);
    }
    FrameId Area() const { return FrameGetChild(view, GM_VIEW_CHILD_HINT_QUEUE); }
    FrameId hear = 0;
    FrameId HintFrame(uint32_t id) const { return FrameGetChild(Area(), id); }
    static void Hint(uint32_t id, uint32_t length, uint32_t ms, uint32_t kind = 0) {
        std::vector<uint16_t> words(length, uint16_t(u'h'));
        words.push_back(0);
        const GmHintRequest r{id, length ? words.data() : nullptr, 0, ms, kind};
        FrameBroadcast(GM_HINT_MSG_ADD, reinterpret_cast<uintptr_t>(&r), 0);
        frtest::TextStub::CompleteAll();
    }
    static void Run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 50) frtest::Tick(50);
    }
    // Runs until the frame starts fading out (or is gone); the time taken.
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
};

TEST_F(GmHintTest, TheViewMakesTheHintAreaAndTheDataHasItsTitle) {
    ASSERT_NE(Area(), 0u);
    EXPECT_TRUE(FrameHasHandler(Area(), UiFrameQueueProc));
    EXPECT_TRUE(GameDataTexts().count(GM_HINT_QUEUE_TITLE));
}

// 5500 ms: 6.5 s from the fade-in, whatever the text; no duration and 40
// characters: 4 s of reading, 5 s in all; no duration and no text: the
// shortest stay, 2 s (a hint that never learnt its stay would hold every
// queue).
TEST_F(GmHintTest, AHintStaysItsDurationOrItsReadingTimePlusASecond) {
    const struct {
        uint32_t length, ms, fadeOutMs;
    } cases[] = {{10, 5500, 6500}, {90, 5500, 6500}, {40, 0, 5000}, {0, 0, 2000}};
    uint32_t id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        Hint(++id, c.length, c.ms);
        const FrameId f = HintFrame(id);
        ASSERT_NE(f, 0u);
        EXPECT_EQ(UiFrameQueueCurrent(), f);
        const uint32_t t = UntilFadeOut(f);
        EXPECT_GE(t + 50, c.fadeOutMs);
        EXPECT_LE(t, c.fadeOutMs + 100);
        Run(1100);
        EXPECT_FALSE(FrameIsValid(f));
    }
    EXPECT_EQ(g_shownKinds.size(), std::size(cases));
}

TEST_F(GmHintTest, ASecondRequestOfAQueuedIdIsIgnoredAndTheIdWithdrawsIt) {
    Hint(7, 10, 5500, 3);
    Hint(7, 20, 5500, 4);
    uint32_t n = 0;
    for (FrameId c = FrameEnumChild(Area(), FRAME_REL_FIRST, 0); c; c = FrameEnumChild(Area(), FRAME_REL_NEXT, c)) ++n;
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(g_shownKinds, std::vector<uint32_t>{3});
    const uint32_t id = 7;
    FrameBroadcast(GM_HINT_MSG_REMOVE, reinterpret_cast<uintptr_t>(&id), 0);
    EXPECT_NE(UiFrameQueueCurrent(), HintFrame(7));
    Run(1100);
    EXPECT_EQ(HintFrame(7), 0u);
}

// A notice that arrives while a hint is shown waits for it; a hint that
// arrives while a notice waits goes first.
TEST_F(GmHintTest, NoticesWaitForHints) {
    Hint(1, 0, 3000);
    std::vector<uint16_t> words(10, uint16_t(u'n'));
    words.push_back(0);
    const uint16_t* text = words.data();
    FrameBroadcast(GM_NOTIFY_MSG_NOTICE, reinterpret_cast<uintptr_t>(&text), 0);
    frtest::TextStub::CompleteAll();
    const FrameId notices = FrameGetChild(view, GM_VIEW_CHILD_NOTICE_QUEUE);
    const FrameId notice = FrameEnumChild(notices, FRAME_REL_FIRST, 0);
    ASSERT_NE(notice, 0u);
    Hint(2, 0, 3000);
    EXPECT_EQ(UiFrameQueueCurrent(), HintFrame(1));
    EXPECT_FLOAT_EQ(FrameGetAlpha(notice), 0.0f);
    Run(4100);
    EXPECT_EQ(UiFrameQueueCurrent(), HintFrame(2));
    EXPECT_FLOAT_EQ(FrameGetAlpha(notice), 0.0f);
    Run(4100);
    EXPECT_EQ(UiFrameQueueCurrent(), notice);
}

// Kinds 6..13 show the skill of bar slot kind - 6; an empty slot leaves the
// text alone, and no picture stands in for it.
TEST_F(GmHintTest, ASkillKindForAnEmptySlotShowsOnlyItsText) {
    Hint(3, 12, 0, 9);
    const FrameId f = HintFrame(3);
    ASSERT_NE(f, 0u);
    EXPECT_NE(FrameGetChild(f, GM_HINT_CHILD_TEXT), 0u);
    EXPECT_EQ(FrameGetChild(f, GM_HINT_CHILD_SKILL), 0u);
    EXPECT_EQ(FrameGetChild(f, GM_HINT_CHILD_PICTURE), 0u);
}

// A picture file the data lacks is logged; the hint shows its text.
TEST_F(GmHintTest, APictureTheDataLacksLeavesTheText) {
    frtest::LogCapture log;
    std::vector<uint16_t> words(5, uint16_t(u'p'));
    words.push_back(0);
    const GmHintRequest r{4, words.data(), 987654, 3000, 0};
    FrameBroadcast(GM_HINT_MSG_ADD, reinterpret_cast<uintptr_t>(&r), 0);
    const FrameId f = HintFrame(4);
    ASSERT_NE(f, 0u);
    EXPECT_EQ(FrameGetChild(f, GM_HINT_CHILD_PICTURE), 0u);
    EXPECT_NE(FrameGetChild(f, GM_HINT_CHILD_TEXT), 0u);
    EXPECT_TRUE(log.Has("is not in the data"));
}

#ifdef VY_HUD_PYTHON
// Random scripts of notices and hints against a replay written from the
// rules (Tools/Refs/Ui/Game/Hud/popup-replay-model): the items show in the
// order and at the times the replay gives, one at a time.
TEST_F(GmHintTest, CTEST_ReadingTimesAndQueueOrderFollowThePythonReplay) {
    TestScratch scratch{"popup-replay"};
    constexpr uint32_t kTick = 50;
    std::mt19937 random(77);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        struct Item {
            uint32_t at, kind, length, ms;
        };
        std::vector<Item> script;
        uint32_t at = 0;
        for (int i = 0; i < 14; ++i) {
            at += uint32_t(random() % 60) * kTick;
            const uint32_t kind = random() % 3 == 0 ? 1 : 0;
            const uint32_t ms = kind == 1 && random() % 2 ? 500 + uint32_t(random() % 8) * 1000 : 0;
            script.push_back({at, kind, 1 + uint32_t(random() % 90), ms});
        }
        const std::string in = scratch.Path("script-" + std::to_string(round)), out = in + ".out";
        {
            std::ofstream f(in);
            for (const Item& i : script) f << i.at << ' ' << i.kind << ' ' << i.length << ' ' << i.ms << '\n';
        }
        const std::string cmd = std::string(VY_HUD_PYTHON) + " " + VY_SOURCE_DIR +
                                "/Tools/Refs/Ui/Game/Hud/popup-replay-model '" + in + "' 50 > '" + out + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        // The same script through the game view, the shown items recorded
        // with the script time of their showing.
        g_shownItems.clear();
        std::map<FrameId, size_t> itemOf;
        std::vector<std::pair<size_t, uint32_t>> shown;
        size_t next = 0, heard = 0;
        for (uint32_t t = 0; t < 400000 && shown.size() < script.size(); t += kTick) {
            for (; next < script.size() && script[next].at <= t; ++next) {
                // Frame ids of items that went may come back for new ones.
                for (auto it = itemOf.begin(); it != itemOf.end();)
                    it = FrameIsValid(it->first) ? std::next(it) : itemOf.erase(it);
                const Item& i = script[next];
                const uint32_t id = 1000 + uint32_t(next) + 100 * uint32_t(round);
                if (i.kind == 1) {
                    Hint(id, i.length, i.ms);
                    itemOf[HintFrame(id)] = next;
                } else {
                    std::vector<uint16_t> words(i.length, uint16_t(u'n'));
                    words.push_back(0);
                    const uint16_t* text = words.data();
                    const FrameId area = FrameGetChild(view, GM_VIEW_CHILD_NOTICE_QUEUE);
                    FrameBroadcast(GM_NOTIFY_MSG_NOTICE, reinterpret_cast<uintptr_t>(&text), 0);
                    frtest::TextStub::CompleteAll();
                    FrameId last = 0;
                    for (FrameId c = FrameEnumChild(area, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(area, FRAME_REL_NEXT, c))
                        if (!itemOf.count(c)) last = c;
                    itemOf[last] = next;
                }
                for (; heard < g_shownItems.size(); ++heard) shown.push_back({itemOf.at(g_shownItems[heard]), t});
            }
            frtest::Tick(kTick);
            for (; heard < g_shownItems.size(); ++heard) shown.push_back({itemOf.at(g_shownItems[heard]), t + kTick});
        }
        std::ifstream expected(out);
        size_t k = 0;
        for (size_t item = 0, when = 0; expected >> item >> when; ++k) {
            ASSERT_LT(k, shown.size());
            EXPECT_EQ(shown[k].first, item) << k;
            // A timer due on a tick's edge may fire on the next tick, which
            // moves every later item by a tick.
            EXPECT_NEAR(double(shown[k].second), double(when), double(kTick) * double(k + 1)) << k;
        }
        EXPECT_EQ(k, script.size());
        Run(20000);
    }
}
#endif

}  // namespace
