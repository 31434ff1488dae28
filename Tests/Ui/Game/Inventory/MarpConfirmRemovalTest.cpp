// The removal confirmation: exactly one answer per dialog, by either button
// or by a close through its chrome; the opener's words carried through it;
// the question's text by kind; and its texts in the game data.
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Inventory/InvFixture.h"
#include "Ui/Game/Inventory/MarpConfirmRemoval.h"

namespace {

TEST(MarpConfirmRemovalTexts, EachKindAsksItsQuestionAndTheDataHoldsThem) {
    // Indexed by kind. Kind 1 has no question here, its 0 only keeps the later entries in place
    // and the loop skips it. Kinds 6 to 9 share one text. The table has ten entries, so a larger
    // MARP_KIND_COUNT needs new ones, or the loop reads past its end.
    const uint32_t expected[] = {78775, 0, 79421, 78776, 78777, 78778, 78779, 78779, 78779, 78779};
    const auto texts = GameDataTexts();
    for (uint32_t kind = 0; kind < MARP_KIND_COUNT; ++kind) {
        if (kind == 1) continue;
        EXPECT_EQ(MarpConfirmRemovalText(kind), expected[kind]) << kind;
        EXPECT_TRUE(texts.count(expected[kind])) << expected[kind];
    }
    EXPECT_TRUE(texts.count(MARP_TEXT_CONFIRM));
    EXPECT_TRUE(texts.count(MARP_TEXT_CANCEL));
}

class MarpConfirmRemovalTest : public InvFixture {};

TEST_F(MarpConfirmRemovalTest, EachWayOutAnswersOnceWithTheItem) {
    Item(21, 11, 4);
    const struct {
        const char* what;
        uint32_t    code;
        void (*leave)(FrameId dialog);
    } cases[] = {
        {"confirm", MARP_NOTIFY_CONFIRMED,
         [](FrameId d) { FrameSendMessage(FrameGetChild(d, MARP_CHILD_CONFIRM), CTL_BTN_ACTIVATE, 0, 0); }},
        {"cancel", MARP_NOTIFY_CANCELLED,
         [](FrameId d) { FrameSendMessage(FrameGetChild(d, MARP_CHILD_CANCEL), CTL_BTN_ACTIVATE, 0, 0); }},
        {"closed by its chrome", MARP_NOTIFY_CANCELLED, [](FrameId d) { EXPECT_EQ(FrameClose(d), 1u); }},
    };
    for (const auto& c : cases) {
        g_heard.clear();
        const FrameId d = MarpConfirmRemoval(owner, 9, 21, 0, 9);
        ASSERT_TRUE(FrameIsValid(d)) << c.what;
        c.leave(d);
        // Each way out has to destroy the dialog by itself, as nothing here does it afterwards.
        EXPECT_FALSE(FrameIsValid(d)) << c.what;
        // The whole list is compared, so a second answer, say a cancel sent on destruction after a
        // confirm, fails too.
        ASSERT_EQ(Codes(9), (std::vector<uint32_t>{c.code})) << c.what;
        EXPECT_EQ(Last(9, c.code).wparam, 21u) << c.what;
    }
}

TEST_F(MarpConfirmRemovalTest, TheOpenersWordsComeBackAndAGoneItemStillAsks) {
    Item(21, 11, 1);
    const FrameId d = MarpConfirmRemoval(owner, 1, 21, 0, 7);
    FrameSendMessage(d, MARP_MSG_SET_WORD, 5, 0);
    const uint32_t pair[2] = {3, 12};
    FrameSendMessage(d, MARP_MSG_SET_PAIR, reinterpret_cast<uintptr_t>(pair), 0);
    // All start at zero, which none of the expected values is, so a message left unanswered cannot
    // pass.
    uint32_t word = 0, back[2] = {}, item = 0;
    FrameSendMessage(d, MARP_MSG_GET_WORD, 0, reinterpret_cast<uintptr_t>(&word));
    FrameSendMessage(d, MARP_MSG_GET_PAIR, 0, reinterpret_cast<uintptr_t>(back));
    FrameSendMessage(d, MARP_MSG_GET_ITEM, 0, reinterpret_cast<uintptr_t>(&item));
    EXPECT_EQ(word, 5u);
    EXPECT_EQ(back[0], 3u);
    EXPECT_EQ(back[1], 12u);
    EXPECT_EQ(item, 21u);
    g_log.clear();
    // Item 88 was never created. The dialog must open all the same and log exactly one line, which
    // is why the log is cleared just before.
    const FrameId gone = MarpConfirmRemoval(owner, 2, 88, 0, 9);
    EXPECT_TRUE(FrameIsValid(gone));
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_NE(g_log[0].find("item 88 is gone"), std::string::npos) << g_log[0];
}

}  // namespace
