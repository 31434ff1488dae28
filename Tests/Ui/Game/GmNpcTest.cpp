// The NPC dialogue window as the game view opens it: anchors above the
// server's answers, bottom buttons for kind 12, exactly one answer sent (in
// character or gadget mode), answer 128 closing, web-link answers sent once
// their confirmation ends, a link confirmed elsewhere sending nothing, a
// character that cannot act keeping the dialogue open, and the icon table.
#include "Ui/Game/GmNpc.h"

#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Tests/Ui/Game/Vendor/VnFixture.h"

using namespace vntest;

namespace {

constexpr uint32_t kNpc = 300;

// The link opener is bound as a plain function, so what it records has to live at file scope;
// SetUp empties it so that no test sees the links of the one before.
std::vector<uint32_t> g_links;
void RecordLink(uint32_t id) { g_links.push_back(id); }

// Stands in for the game view: each message goes to GmViewNpcMessage first, and only what that
// does not take reaches the next handler.
uint32_t NpcView(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    uint32_t result = 0;
    if (GmViewNpcMessage(r, w, l, &result)) return result;
    return FrameCallNext(r, w, l);
}

class GmNpcTest : public VnTest {
protected:
    void SetUp() override {
        VnTest::SetUp();
        // The fixture's own view makes way for one that runs NpcView under the same child id, 6.
        // It has to be subscribed before a test broadcasts, or the notes would not reach it.
        FrameDestroy(view);
        view = FrameCreate(root, 0, 6, NpcView, 0, u"GmView");
        GmViewNpcSubscribe(view, true);
        g_links.clear();
        GmNpcBindLinkOpener(RecordLink);
    }
    void TearDown() override {
        GmNpcBindLinkOpener(nullptr);
        VnTest::TearDown();
    }
    // Looked up on each call instead of being stored, because the tests close the window and open
    // it again.
    FrameId Window() const { return FrameGetChild(view, GmWindowChildId(GM_WINDOW_NPC_INTERACT)); }
    FrameId Body() const { return CtlViewGetContent(FrameGetChild(Window(), GM_NPC_CHILD_VIEW)); }
    // Gives three kinds of body: null stays null, an empty string becomes a lone terminator, and
    // other text is encoded as the string argument of text 8. The last two tell "no body" from
    // "empty body".
    void Dialog(uint32_t speaker, const char16_t* text) {
        static const uint16_t kEmpty[1] = {0};
        const uint16_t* body = !text ? nullptr : *text ? TextEncodeIdArgs(8, TEXT_PARAM_STR1, text, TEXT_PARAM_END) : kEmpty;
        const NpcDialogRecord r{speaker, kNpc, body};
        FrameBroadcast(GM_NPC_NOTE_DIALOG, reinterpret_cast<uintptr_t>(&r), 0);
        Settle();
    }
    static void Answer(uint32_t kind, const char16_t* label, uint32_t answer, uint32_t extra = 0) {
        const NpcAnswerRecord r{kind, label, answer, extra};
        FrameBroadcast(GM_NPC_NOTE_ANSWER, reinterpret_cast<uintptr_t>(&r), 0);
    }
    // The text's anchors as the markup control reports them after a parse.
    void Anchors(std::vector<std::pair<uint32_t, std::u16string>> anchors) {
        // The runs only point into the labels. The loop takes each anchor by reference, so the
        // pointers stay good until the notification returns; a copy per turn would leave them
        // dangling.
        std::vector<MarkupLinkRun> runs;
        for (auto& [id, label] : anchors) runs.push_back({id, label.data()});
        const CtlTextMlLinks links{runs.data(), uint32_t(runs.size())};
        FrameNotifyParent(FrameGetChild(Body(), GM_NPC_BODY_CHILD_TEXT), 6, reinterpret_cast<uintptr_t>(&links), 0);
    }
    // The body's answer buttons from top to bottom: {child id, answer}.
    std::vector<std::pair<uint32_t, FrameId>> Buttons() {
        // Order is read from the laid-out rectangles, so the window needs a size and a settled
        // layout first.
        FrameSetRect(Window(), {0, 0}, {300, 600});
        Settle();
        FrameId kids[32];
        const uint32_t n = FrameGetChildren(Body(), kids, 32);
        std::vector<std::pair<float, std::pair<uint32_t, FrameId>>> placed;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t id = FrameGetChildId(kids[i]);
            if (id == GM_NPC_BODY_CHILD_TEXT) continue;
            // y grows upwards: the largest top stands highest.
            placed.push_back({-FrameGetOuterRect(kids[i]).top, {id, kids[i]}});
        }
        // Tops are negated, so an ascending sort runs downwards: tops 500 and 450 become -500 and
        // -450, and 500 comes first. Only the top is compared, so buttons side by side would have
        // no fixed order.
        std::sort(placed.begin(), placed.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<uint32_t, FrameId>> out;
        for (auto& p : placed) out.push_back(p.second);
        return out;
    }
    // A click is a press and a release at the same point, both dispatched straight to the button.
    static void Press(FrameId button) {
        FrameMouseRecord m{FRAME_BUTTON_LEFT, 0, 2, 2, 1, 0, 0};
        FrameDispatch(button, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
        FrameDispatch(button, FRAME_MSG_MOUSE_UP, reinterpret_cast<uintptr_t>(&m), 0);
    }
    static std::vector<uint32_t> Sent65(uint32_t answer) { return {65, answer}; }
};

TEST_F(GmNpcTest, AnchorsStandAboveServerAnswersAndOnlyOneAnswerLeaves) {
    EXPECT_EQ(GmWindowGetDef(GM_WINDOW_NPC_INTERACT).proc, GmNpcProc);
    Dialog(1, u"Greetings, traveller.");
    ASSERT_TRUE(FrameIsValid(Window()));
    Answer(1, u"Tell me more", 11);
    Answer(2, u"Trade", 12);
    // The anchors arrive after two server answers and must still stand above them, so arrival
    // order alone cannot decide the layout.
    Anchors({{40, u"the old fort"}, {41, u"the river"}});
    Answer(12, u"Farewell", 13);  // a bottom button
    Answer(3, u"Later", 14);
    // A new parse rebuilds only the anchors.
    Anchors({{40, u"the old fort"}, {42, u"the bridge"}});
    // Five are left: anchors 40 and 42 from the second parse, and answers 11, 12 and 14. Answer 13
    // sits in the bottom child, outside the body; had the second parse added to the first, there
    // would be seven.
    const auto buttons = Buttons();
    ASSERT_EQ(buttons.size(), 5u);
    const uint32_t ids[] = {GM_NPC_BODY_CHILD_ANCHOR, GM_NPC_BODY_CHILD_ANCHOR, GM_NPC_BODY_CHILD_ANSWER,
                            GM_NPC_BODY_CHILD_ANSWER, GM_NPC_BODY_CHILD_ANSWER};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(buttons[i].first, ids[i]) << i;
    EXPECT_TRUE(FrameIsValid(FrameGetChild(Window(), GM_NPC_CHILD_BOTTOM)));
    // The second anchor (the bridge) answers 42; then nothing more leaves.
    Press(buttons[1].second);
    // Answer 11 and the bottom button's 13 are both tried after 42 has gone out; comparing the
    // whole list catches either one.
    Press(buttons[2].second);
    FrameNotifyParent(FrameGetChild(Window(), GM_NPC_CHILD_BOTTOM), 6, 0, 0);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Sent65(42)}));
}

TEST_F(GmNpcTest, TheBottomButtonAnswersAndAGadgetAnswersByMessage89) {
    // Speaker 0 makes this a gadget's dialogue, so the answer leaves as message 89 where speaker 1
    // gives 65.
    Dialog(0, u"The lever creaks.");
    Answer(12, u"Pull", 7);
    FrameNotifyParent(FrameGetChild(Window(), GM_NPC_CHILD_BOTTOM), 6, 0, 0);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{89, 7}}));
}

TEST_F(GmNpcTest, AnswerOneTwentyEightClosesWithoutSendingAndAnEmptyBodyCloses) {
    Dialog(1, u"Hello.");
    Answer(1, u"Goodbye", GM_NPC_ANSWER_CLOSE);
    // at(0) throws when there is no button, so a missing answer fails the test instead of reading
    // past the end.
    Press(Buttons().at(0).second);
    EXPECT_FALSE(FrameIsValid(Window()));
    EXPECT_TRUE(Sent().empty());
    Dialog(1, u"Again.");
    ASSERT_TRUE(FrameIsValid(Window()));
    Dialog(1, u"");
    EXPECT_FALSE(FrameIsValid(Window()));
    // The window is already closed here, so this checks that a null body does not open one.
    Dialog(1, nullptr);
    EXPECT_FALSE(FrameIsValid(Window()));
}

TEST_F(GmNpcTest, AWebLinkAnswerGoesOnceItsConfirmationEndsAndAForeignLinkSendsNothing) {
    Dialog(1, u"Read the guide.");
    Answer(28, u"Open the guide", 21, 5);
    Answer(1, u"No thanks", 22);
    // A link confirmed elsewhere (the help guide) ends with nothing held:
    // the dialogue must stay unanswered.
    FrameBroadcast(GM_NPC_NOTE_LINK_OPENED, 0, 0);
    EXPECT_TRUE(Sent().empty());
    // The press hands link 5 to the opener but holds answer 21 back until the confirmation ends.
    Press(Buttons().at(0).second);
    EXPECT_EQ(g_links, (std::vector<uint32_t>{5}));
    EXPECT_TRUE(Sent().empty());
    // Declining the link releases the held answer too; the dialogue is answered either way.
    FrameBroadcast(GM_NPC_NOTE_LINK_DECLINED, 0, 0);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Sent65(21)}));
    // Nothing is held any more, so a second ending must not send 21 again.
    FrameBroadcast(GM_NPC_NOTE_LINK_OPENED, 0, 0);
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(GmNpcTest, ALinkConfirmedElsewhereLeavesTheRealAnswerToBeSent) {
    Dialog(1, u"Choose.");
    Answer(1, u"Yes", 31);
    // With no answer held, this note must not use up the dialogue's single answer, or the press
    // below would send nothing.
    FrameBroadcast(GM_NPC_NOTE_LINK_DECLINED, 0, 0);
    Press(Buttons().at(0).second);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Sent65(31)}));
}

TEST_F(GmNpcTest, ACharacterThatCannotActKeepsTheDialogueOpenToItsAnswer) {
    Dialog(1, u"Speak.");
    Answer(28, u"Link without id", 51, 0);  // sent at once like a plain answer
    character->stateFlags |= CHARCLI_STATE_DEAD;
    // The refused press must neither send nor count as the one answer, since the same button has
    // to work once the flag is cleared.
    Press(Buttons().at(0).second);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(g_links.empty());
    character->stateFlags &= ~CHARCLI_STATE_DEAD;
    Press(Buttons().at(0).second);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Sent65(51)}));
}

TEST(GmNpcIcons, TheAnswerIconTableAndTheAnchorKinds) {
    // kind -> list (0 A, 1 B) and normal cell; -1: no image icon.
    const int table[30][2] = {{0, 20}, {0, 12}, {0, 14}, {0, 2},  {0, 16}, {0, 8},  {0, 10}, {0, 6},  {0, 22},
                              {0, 18}, {0, 24}, {1, 0},  {-1, 0}, {1, 10}, {1, 12}, {1, 2},  {0, 0},  {0, 2},
                              {1, 4},  {1, 20}, {1, 18}, {1, 6},  {1, 8},  {0, 4},  {1, 10}, {1, 12}, {1, 14},
                              {-1, 0}, {1, 16}, {-1, 0}};
    for (uint32_t kind = 0; kind < 30; ++kind) {
        // No row holds list 9 or cell 99, so a call that returns true without filling both in
        // fails the comparison.
        uint32_t list = 9, cell = 99;
        const bool has = GmNpcAnswerIcon(kind, &list, &cell);
        // Kinds 12, 27 and 29 have no image, and the 0 beside their -1 is never compared. Kind 28,
        // for one, must give list 1, cell 16.
        EXPECT_EQ(has, table[kind][0] >= 0) << kind;
        if (has) {
            EXPECT_EQ((std::pair<uint32_t, uint32_t>{list, cell}),
                      (std::pair<uint32_t, uint32_t>{uint32_t(table[kind][0]), uint32_t(table[kind][1])}))
                << kind;
        }
    }
    uint32_t list = 0, cell = 0;
    // A kind far past the table's end must be refused, not looked up.
    EXPECT_FALSE(GmNpcAnswerIcon(1000, &list, &cell));
    // Ids 128, 129 and 130 each have a kind of their own, while 127, just below them, gives 26.
    EXPECT_EQ(GmNpcAnchorKind(127), 26u);
    EXPECT_EQ(GmNpcAnchorKind(128), 15u);
    EXPECT_EQ(GmNpcAnchorKind(130), 21u);
    EXPECT_EQ(GmNpcAnchorKind(129), 11u);
}

}  // namespace
