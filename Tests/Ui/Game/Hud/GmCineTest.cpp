// The cinematic overlay over the cinematic client: the letterbox height on
// usual and unusual screens, the children a start builds and an end takes
// away, the black start without record and its fade at the end, a
// subtitle's time (a replaced one lives only for the new one's time), the
// vote text hidden while no one voted, the skip button's request, and the
// server's second start or stray end dropped before the overlay sees it.
#include <gtest/gtest.h>

#include <cmath>

#include "Client/State/CiCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Shell/Text.h"
#include "Tests/Client/State/CharCliRecord.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Ui/Game/Hud/GmCine.h"

namespace {

using namespace frtest;

TEST(GmCineLetterbox, BarsKeepThePictureAtOneEightyFiveToOneWithinTheirLimits) {
    const struct {
        float w, h, bar;
    } cases[] = {
        {1024, 768, 107.25f},            // 1.85 : 1 between the bars
        {1000, 1000, 229.7297f},         // likewise
        {4000, 500, 500.0f / 16},        // very wide: never below h / 16
        {500, 2000, 500.0f},             // very tall: never above h / 4
        {1920, 1080, 1080.0f / 16},      // 16:9 already wider than the limit allows
    };
    for (const auto& c : cases) EXPECT_NEAR(GmCineLetterboxSize(c.w, c.h), c.bar, 0.01f) << c.w << " x " << c.h;
}

TEST(GmCineData, TheGameDataHoldsTheOverlaysTexts) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {uint32_t(GM_CINE_TEXT_SKIP), uint32_t(GM_CINE_TEXT_VOTES), uint32_t(GM_CINE_TEXT_WAIT_TITLE),
                        uint32_t(GM_CINE_TEXT_WAIT_LINE)})
        EXPECT_TRUE(texts.count(id)) << "text " << id;
}

constexpr uint32_t kChan = 0x40;

class GmCineTest : public hudtest::HudTest {
protected:
    FrameId                           cine = 0;
    charclitest::ModuleChannel<kChan> module{CiCliMsgRegister};
    MsgChannel*                       channel = module.channel;
    void SetUp() override {
        HudTest::SetUp();
        CiCliTestSetRunning(0);
    }
    void TearDown() override {
        if (cine) FrameDestroy(cine);
        Tick();
        CiCliSetConnection(nullptr);
        CiCliTestSetRunning(0);
        CycleTest::TearDown();
    }
    void Open(uint32_t style = GM_CINE_STYLE) {
        cine = FrameCreate(root, style, GM_CINE_CHILD_ID, GmCineFrameProc, 0, nullptr);
        FrameSetRect(cine, {0, 0}, {1024, 768});
        Tick();
    }
    FrameId Kid(uint32_t id) const { return FrameGetChild(cine, id); }
    std::vector<uint32_t> Kids() const {
        std::vector<uint32_t> ids;
        for (uint32_t id = 0; id <= GM_CINE_SUBTITLE; ++id)
            if (Kid(id)) ids.push_back(id);
        return ids;
    }
    FrameRect Rect(uint32_t id) const { return FrameGetOuterRect(Kid(id)); }
    static void Subtitle(uint32_t ms) {
        const CiCliSubtitle s{TextEncodeId(755), ms};
        FrameBroadcast(CICLI_UI_SUBTITLE, reinterpret_cast<uintptr_t>(&s), 0);
    }
    static void Votes(uint32_t votes, uint32_t players) {
        const CiCliVotes v{votes, players};
        FrameBroadcast(CICLI_UI_VOTES, reinterpret_cast<uintptr_t>(&v), 0);
    }
    using Ids = std::vector<uint32_t>;
};

// A start with a record: skip button, vote text and both bars, the bars
// across the bottom and the top at the letterbox height; the end takes
// them and the subtitle away.
TEST_F(GmCineTest, AStartBuildsTheCinemaAndTheEndTakesItAway) {
    Open();
    EXPECT_EQ(Kids(), Ids{});
    ASSERT_EQ(CiCliStart(12), nullptr);
    Tick();
    EXPECT_EQ(Kids(), (Ids{GM_CINE_SKIP, GM_CINE_BAR_LOW, GM_CINE_BAR_HIGH, GM_CINE_VOTES}));
    const FrameRect low = Rect(GM_CINE_BAR_LOW), high = Rect(GM_CINE_BAR_HIGH);
    EXPECT_FLOAT_EQ(low.bottom, 0);
    EXPECT_NEAR(low.top, 107.25f, 0.01f);
    EXPECT_NEAR(high.bottom, 768 - 107.25f, 0.01f);
    EXPECT_FLOAT_EQ(high.top, 768);
    EXPECT_FLOAT_EQ(low.right - low.left, 1024);
    const FrameRect skip = Rect(GM_CINE_SKIP);
    EXPECT_FLOAT_EQ(skip.right, 1024) << "the skip button sits in the lower right corner";
    EXPECT_FLOAT_EQ(skip.bottom, 0);
    // The vote text shows only once someone voted.
    EXPECT_FALSE(FrameIsEnabled(Kid(GM_CINE_VOTES)));
    Votes(1, 3);
    EXPECT_TRUE(FrameIsEnabled(Kid(GM_CINE_VOTES)));
    Votes(0, 3);
    EXPECT_FALSE(FrameIsEnabled(Kid(GM_CINE_VOTES)));
    // The letterbox follows its notification.
    const uint32_t off = 0, on = 1;
    FrameBroadcast(CICLI_UI_LETTERBOX, reinterpret_cast<uintptr_t>(&off), 0);
    EXPECT_EQ(Kid(GM_CINE_BAR_LOW), 0u);
    EXPECT_EQ(Kid(GM_CINE_BAR_HIGH), 0u);
    FrameBroadcast(CICLI_UI_LETTERBOX, reinterpret_cast<uintptr_t>(&on), 0);
    FrameBroadcast(CICLI_UI_LETTERBOX, reinterpret_cast<uintptr_t>(&on), 0);
    EXPECT_NE(Kid(GM_CINE_BAR_HIGH), 0u);
    Subtitle(5000);
    Tick();
    EXPECT_NE(Kid(GM_CINE_SUBTITLE), 0u);
    const FrameRect sub = Rect(GM_CINE_SUBTITLE);
    EXPECT_NEAR((sub.bottom + sub.top) / 2, 107.25f / 2, 0.5f) << "centred in the lower bar";
    // A title notification shows the title label for its time.
    const CiCliTitle title{TextEncodeId(755), nullptr, 1000};
    FrameBroadcast(CICLI_UI_TITLE, reinterpret_cast<uintptr_t>(&title), 0);
    EXPECT_NE(Kid(GM_CINE_TITLE), 0u);
    for (int i = 0; i < 40 && Kid(GM_CINE_TITLE); ++i) Tick(250);
    EXPECT_EQ(Kid(GM_CINE_TITLE), 0u) << "gone after its time and fade";
    ASSERT_EQ(CiCliEnd(), nullptr);
    Tick();
    EXPECT_EQ(Kids(), Ids{});
}

// Without record the screen goes black at once; the end fades the black
// out over half a second and then removes it. A replaced subtitle lives
// only for the new one's time.
TEST_F(GmCineTest, AStartWithoutRecordIsBlackUntilTheEndFadesItOut) {
    Open();
    ASSERT_EQ(CiCliStart(0), nullptr);
    ASSERT_NE(Kid(GM_CINE_SCREEN), 0u);
    EXPECT_FLOAT_EQ(FrameGetAlpha(Kid(GM_CINE_SCREEN)), 1.0f);
    EXPECT_NE(Kid(GM_CINE_TITLE), 0u) << "the waiting title";
    Subtitle(3000);
    Tick(2000);
    Subtitle(1500);
    Tick(1200);
    EXPECT_NE(Kid(GM_CINE_SUBTITLE), 0u) << "3.2 s after the first, 1.2 s into the second";
    Tick(500);
    EXPECT_EQ(Kid(GM_CINE_SUBTITLE), 0u);
    Tick(60000);
    EXPECT_NE(Kid(GM_CINE_TITLE), 0u) << "the waiting title stays until the end";
    ASSERT_EQ(CiCliEnd(), nullptr);
    EXPECT_EQ(Kid(GM_CINE_TITLE), 0u);
    Tick(250);
    ASSERT_NE(Kid(GM_CINE_SCREEN), 0u);
    const float half = FrameGetAlpha(Kid(GM_CINE_SCREEN));
    EXPECT_GT(half, 0.0f);
    EXPECT_LT(half, 1.0f);
    for (int i = 0; i < 4 && Kid(GM_CINE_SCREEN); ++i) Tick(200);
    EXPECT_EQ(Kid(GM_CINE_SCREEN), 0u);
    // Made under a pending cinematic the overlay starts black too.
    FrameDestroy(cine);
    Open(GM_CINE_STYLE | GM_CINE_STYLE_BLACK);
    ASSERT_NE(Kid(GM_CINE_SCREEN), 0u);
    EXPECT_FLOAT_EQ(FrameGetAlpha(Kid(GM_CINE_SCREEN)), 1.0f);
}

// The skip button hides itself and asks the server to skip; the server's
// second start and an end without start never reach the overlay, whose
// children stay as they are.
TEST_F(GmCineTest, TheSkipButtonAsksOnceAndStrayStartsAndEndsAreDropped) {
    charclitest::Loopback lb(kChan, channel);
    CiCliSetConnection(lb.conn);
    Open();
    using charclitest::R;
    lb.Send(R(CICLI_MSG_END));
    lb.Send(R(CICLI_MSG_START).U(7));
    lb.Send(R(CICLI_MSG_START).U(8));
    Tick();
    EXPECT_EQ(Kids(), (Ids{GM_CINE_SKIP, GM_CINE_BAR_LOW, GM_CINE_BAR_HIGH, GM_CINE_VOTES}));
    FrameNotifyParent(Kid(GM_CINE_SKIP), 6, 0, 0);
    EXPECT_FALSE(FrameIsVisible(Kid(GM_CINE_SKIP)));
    EXPECT_EQ(lb.Sent(), charclitest::Wire(CICLI_MSG_SKIP).b);
    lb.Send(R(CICLI_MSG_END));
    lb.Send(R(CICLI_MSG_END));
    EXPECT_EQ(Kids(), Ids{});
}

}  // namespace
