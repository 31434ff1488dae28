// The completion overlay: the model and sequence each request picks (ranks
// outside 1..3 falling back), the reward text's forms (a summary record
// standing alone), and the overlay's life: made by its parent on the first
// request, the title and rewards posted to the chat once, a second request
// replacing the texts whose 7 seconds then count from it, and the overlay
// gone within a second once nothing is shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/State/CharCliCompletion.h"
#include "Client/State/CommCli.h"
#include "Shell/Text.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Ui/Game/Hud/GmQuestComplete.h"

namespace {

using namespace frtest;
using hudtest::Words;

TEST(GmCompletionPick, EachRequestPlaysItsModelAndSequence) {
    struct Case {
        uint32_t msg, rank, flags, mapKind;
        bool     alt;
        uint32_t model, sequence;
    };
    const Case cases[] = {
        {CHARCLI_COMPLETE_QUEST, 0, 0, 0, false, 301094, 0x35E6AE29u},
        {CHARCLI_COMPLETE_REWARD, 0, 0, 0, false, 301107, 0x35E6AE29u},
        {CHARCLI_COMPLETE_BIT, 0, 0, 0, false, 293044, 0xD08981E2u},
        {CHARCLI_COMPLETE_RANKED, 1, 0, 2, false, 175190, 0x31E4DA33u},
        {CHARCLI_COMPLETE_RANKED, 2, 0, 4, false, 229493, 0x36375250u},
        {CHARCLI_COMPLETE_RANKED, 3, 0, 5, false, 229493, 0x3000A470u},
        {CHARCLI_COMPLETE_RANKED, 7, 0, 9, false, 229493, 0x31E4DA33u},  // out of range: the fall-back
        {CHARCLI_COMPLETE_RANKED, 1, 0, 2, true, 293044, 0xEED59343u},
        {CHARCLI_COMPLETE_RANKED, 0, 0, 2, true, 293044, 0x3000A470u},
        {CHARCLI_COMPLETE_FLAGGED, 2, 1, 0, false, 9179, 0xCB8A2E7Fu},
        {CHARCLI_COMPLETE_FLAGGED, 0, 1, 0, false, 9179, 0xEED59343u},
        {CHARCLI_COMPLETE_FLAGGED, 1, 2, 1, false, 9179, 0xB23844D1u},
        {CHARCLI_COMPLETE_FLAGGED, 0, 2, 1, false, 9179, 0xEFFC3528u},
        {CHARCLI_COMPLETE_FLAGGED, 1, 2, 0, true, 293044, 0x36375250u},
        {CHARCLI_COMPLETE_FLAGGED, 1, 0, 0, true, 293044, 0xEED59343u},
        {CHARCLI_COMPLETE_FLAGGED, 0, 2, 0, true, 293044, 0xEFFC3528u},
    };
    for (const Case& c : cases) {
        const GmCompletionAnimation a = GmCompletionPick(c.msg, c.rank, c.flags, c.mapKind, c.alt);
        EXPECT_EQ(a.modelFile, c.model) << std::hex << c.msg << " rank " << c.rank << " flags " << c.flags;
        EXPECT_EQ(a.sequence, c.sequence) << std::hex << c.msg << " rank " << c.rank << " flags " << c.flags;
    }
}

class GmCompletionText : public hudtest::HudTest {};

TEST_F(GmCompletionText, TheFirstRecordDecidesTheForm) {
    const auto Summary = [](uint32_t a, uint32_t b, uint32_t c) {
        static uint32_t r[CHARCLI_REWARD_WORDS];
        r[0] = CHARCLI_REWARD_SUMMARY, r[1] = a, r[2] = b, r[3] = c;
        return Words(GmCompletionRewardText(1, r));
    };
    EXPECT_EQ(Summary(500, 0, 2), Words(TextEncodeIdArgs(64899, TEXT_PARAM_NUM1, 500, TEXT_PARAM_NUM2, 2, TEXT_PARAM_END)));
    EXPECT_EQ(Summary(5, 6, 7), Words(TextEncodeIdArgs(61803, TEXT_PARAM_NUM1, 5, TEXT_PARAM_NUM2, 6, TEXT_PARAM_NUM3, 7,
                                                       TEXT_PARAM_END)));
    EXPECT_EQ(Summary(5, 6, 0), Words(TextEncodeIdArgs(61802, TEXT_PARAM_NUM1, 5, TEXT_PARAM_NUM2, 6, TEXT_PARAM_END)));
    EXPECT_EQ(Summary(5, 0, 0), Words(TextEncodeIdArgs(1237, TEXT_PARAM_NUM1, 5, TEXT_PARAM_END)));
    EXPECT_EQ(Summary(0, 6, 0), Words(TextEncodeId(3)));
    EXPECT_EQ(GmCompletionRewardText(0, nullptr), nullptr);
    // A summary followed by other records shows the summary alone.
    uint32_t two[2 * CHARCLI_REWARD_WORDS] = {CHARCLI_REWARD_SUMMARY, 5, 0, 0, 0, 0, 0, 0, 1, 9, 9, 9};
    EXPECT_EQ(Words(GmCompletionRewardText(2, two)), Summary(5, 0, 0));
    // Other kinds: the heading, then a line per record with its kind's name.
    two[0] = 1;
    two[8] = 3;
    const uint16_t* want = TextEncodeId(33631);
    want = TextConcatId(want, 2);
    want = TextConcat(want, TextEncodeIdArgs(33630, TEXT_PARAM_NUM1, 5, TEXT_PARAM_NUM2, 0, TEXT_PARAM_NUM3, 0,
                                             TEXT_PARAM_SEG1, TextEncodeId(33633), TEXT_PARAM_END));
    want = TextConcatId(want, 2);
    want = TextConcat(want, TextEncodeIdArgs(33630, TEXT_PARAM_NUM1, 9, TEXT_PARAM_NUM2, 9, TEXT_PARAM_NUM3, 9,
                                             TEXT_PARAM_SEG1, TextEncodeId(33634), TEXT_PARAM_END));
    EXPECT_EQ(Words(GmCompletionRewardText(2, two)), Words(want));
}

TEST(GmCompletionData, TheGameDataHoldsTheOverlaysTexts) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {1235u, 1236u, 1237u, 33630u, 33631u, 33632u, 33633u, 33634u, 33635u, 61802u, 61803u, 64899u})
        EXPECT_TRUE(texts.count(id)) << "text " << id;
}

// The game view's part: it makes the overlay on the first request and hands
// it that request; the chat lines posted are counted.
std::vector<uint32_t>& ChatLines() {
    static std::vector<uint32_t> lines;
    return lines;
}
uint32_t ViewProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == COMMCLI_UI_TEXT && w) {
        ChatLines().push_back(reinterpret_cast<const uint32_t*>(w)[0]);
        return 0;
    }
    uint32_t result = 0;
    if (rec->frame && GmViewCompletionMessage(rec, w, l, &result)) return result;
    return FrameCallNext(rec, w, l);
}

class GmCompletionTest : public hudtest::HudTest {
protected:
    FrameId view = 0;
    void SetUp() override {
        HudTest::SetUp();
        ChatLines().clear();
        view = FrameCreate(root, 0, 6, ViewProc, 0, nullptr);
        FrameSetRect(view, {0, 0}, {1024, 768});
        GmViewCompletionSubscribe(view, true);
        FrameRegisterBroadcast(view, COMMCLI_UI_TEXT);
    }
    void TearDown() override {
        FrameDestroy(view);
        Tick();
        CycleTest::TearDown();
    }
    FrameId Overlay() const { return FrameGetChild(view, GM_COMPLETION_CHILD_ID); }
    FrameId Text(uint32_t child) const { return Overlay() ? FrameGetChild(Overlay(), child) : 0; }
    static void Run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 50) Tick(50);
    }
};

TEST_F(GmCompletionTest, ARequestWithoutTextsOnlyAnimatesAndTheOverlayGoesWithinASecond) {
    const CharCliCompletion none{nullptr, 0, nullptr, 0, 0};
    FrameBroadcast(CHARCLI_COMPLETE_QUEST, reinterpret_cast<uintptr_t>(&none), 0);
    ASSERT_NE(Overlay(), 0u);
    EXPECT_EQ(Text(GM_COMPLETION_CHILD_TITLE), 0u);
    EXPECT_EQ(Text(GM_COMPLETION_CHILD_REWARDS), 0u);
    EXPECT_TRUE(ChatLines().empty());
    // The model file is not in the test's data (it has no sequence, so its
    // animation ends at once): nothing is left to show, and the one-second
    // check takes the overlay away.
    Run(1100);
    EXPECT_EQ(Overlay(), 0u);
}

TEST_F(GmCompletionTest, TextsArePostedOnceAndASecondRequestReplacesThemForItsOwnSevenSeconds) {
    const uint32_t rewards[CHARCLI_REWARD_WORDS] = {1, 10, 20, 30};
    const CharCliCompletion first{u"Trial of Ash", 1, rewards, 1, 0};
    FrameBroadcast(CHARCLI_COMPLETE_RANKED, reinterpret_cast<uintptr_t>(&first), 0);
    ASSERT_NE(Overlay(), 0u);
    const FrameId title = Text(GM_COMPLETION_CHILD_TITLE);
    ASSERT_NE(title, 0u);
    ASSERT_NE(Text(GM_COMPLETION_CHILD_REWARDS), 0u);
    // The title and one reward line, on channel 10, each once.
    EXPECT_EQ(ChatLines(), (std::vector<uint32_t>{GM_COMPLETION_CHAT_CHANNEL, GM_COMPLETION_CHAT_CHANNEL}));
    // Rank 1 on a map of kind 0 (not a party in the alternative mode).
    EXPECT_EQ(GmCompletionGetState(Overlay()).modelFile, 229493u);
    EXPECT_EQ(GmCompletionGetState(Overlay()).sequence, 0x31E4DA33u);
    Run(3000);
    const CharCliCompletion second{u"Trial of Embers", 0, nullptr, 0, 3};
    ChatLines().clear();
    FrameBroadcast(CHARCLI_COMPLETE_FLAGGED, reinterpret_cast<uintptr_t>(&second), 0);
    // Title, then the two flag lines; no rewards any more.
    EXPECT_EQ(ChatLines().size(), 3u);
    const FrameId title2 = Text(GM_COMPLETION_CHILD_TITLE);
    ASSERT_NE(title2, 0u);
    EXPECT_NE(title2, title);
    EXPECT_EQ(Text(GM_COMPLETION_CHILD_REWARDS), 0u);
    // 7 s from the second request the title starts to fade; it has gone a
    // second later and the overlay within the next second.
    Run(6500);
    EXPECT_TRUE(FrameIsValid(title2));
    Run(2000);
    EXPECT_FALSE(FrameIsValid(title2));
    Run(1100);
    EXPECT_EQ(Overlay(), 0u);
}

}  // namespace
