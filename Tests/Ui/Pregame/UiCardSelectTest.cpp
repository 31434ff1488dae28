// The card carousel driven as its owners drive it: cards added and removed,
// selection by message, key and pointer, scrolling into view, edge
// scrolling and its limits, and what the parent is told.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Engine/Frame/FrSystem.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProc.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/UiCardSelect.h"

namespace {

struct Note {
    uint32_t code, flag, index;
    bool operator==(const Note& o) const { return code == o.code && flag == o.flag && index == o.index; }
};
std::ostream& operator<<(std::ostream& os, const Note& n) {
    return os << "{" << n.code << ", " << n.flag << ", " << n.index << "}";
}

class UiCardSelectTest : public pregametest::DialogTest {
protected:
    UiCardSelectTest() : DialogTest("cardselect") {}
    void SetUp() override {
        DialogTest::SetUp();
        HGrTexture t = GrTexCreateSolid(0xFFC08040u);
        const int32_t op = 0;
        picture = GrMaterialCreate(1, &t, &op, nullptr, nullptr, nullptr, 0x380, 0);
        HandleClose(t);
        owner = Box("owner", root, 112, 184, 800, 400);
        frtest::On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->frame == cards && n->code >= FRAME_NOTIFY_FIRST_USER) {
                if (n->code == UI_CARD_NOTIFY_DISABLED) {
                    notes.push_back({n->code, 0, uint32_t(n->wparam)});
                } else {
                    auto* rec = reinterpret_cast<UiCardNotifyRecord*>(n->wparam);
                    notes.push_back({n->code, rec->flag, rec->index});
                    if (n->code == UI_CARD_NOTIFY_SELECT && keepSelection) rec->flag = 1;
                    if (n->code == clearOn) FrameSendMessage(cards, UI_CARD_MSG_CLEAR, 0, 0);
                }
            }
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        if (cards) FrameDestroy(cards);
        HandleClose(picture);
        DialogTest::TearDown();
    }
    void Create(uint32_t slots, uint32_t count, uint32_t disabledMask = 0) {
        params = UiCardSelectParams{0.4f, 0.4f, 0.0f, 1.0f, 1.0f, slots};
        cards = FrameCreate(owner, 0x80, 5, UiCardSelectProc, reinterpret_cast<uintptr_t>(&params), u"Cards");
        ASSERT_NE(cards, 0u);
        for (uint32_t i = 0; i < count; ++i) {
            const UiCardAddRecord a{(disabledMask >> i) & 1 ? 0u : 1u, picture, 0, 0, 1, 1};
            FrameSendMessage(cards, UI_CARD_MSG_ADD, reinterpret_cast<uintptr_t>(&a), 0);
        }
        frtest::Tick();  // placed and sized
    }
    // Pre-render steps of dt seconds.
    void Step(uint32_t frames, float dt = 1.0f / 60.0f) {
        FrameRenderRecord r{dt};
        for (uint32_t k = 0; k < frames; ++k)
            FrameDeliverBroadcast(FRAME_MSG_BEFORE_RENDER, reinterpret_cast<uintptr_t>(&r), 0);
    }
    std::set<uint32_t> OnTrack(uint32_t upTo) {
        std::set<uint32_t> on;
        for (uint32_t i = 0; i < upTo; ++i) {
            uint32_t answer = 7;
            FrameSendMessage(cards, UI_CARD_MSG_ON_TRACK, i, reinterpret_cast<uintptr_t>(&answer));
            EXPECT_LE(answer, 1u);
            if (answer) on.insert(i);
        }
        return on;
    }
    static std::set<uint32_t> Range(uint32_t first, uint32_t last) {
        std::set<uint32_t> s;
        for (uint32_t i = first; i <= last; ++i) s.insert(i);
        return s;
    }
    int32_t Selected() {
        int32_t s = 99;
        FrameSendMessage(cards, UI_CARD_MSG_GET_SELECTED, 0, reinterpret_cast<uintptr_t>(&s));
        return s;
    }
    void SelectQuietly(int32_t i) { FrameSendMessage(cards, UI_CARD_MSG_SELECT, uintptr_t(intptr_t(i)), 0); }
    // The screen point at a control point in -1..1.
    float ScreenX(float nx) const { return 112 + 400 * (nx + 1); }
    float ScreenY(float ny) const { return 184 + 200 * (ny + 1); }
    static void Press(uint32_t key) {
        frtest::KeyDown(key);
        frtest::KeyUp(key);
    }
    std::vector<Note> TakeNotes() {
        std::vector<Note> n;
        n.swap(notes);
        return n;
    }

    HGrMaterial        picture = nullptr;
    FrameId            owner = 0, cards = 0;
    UiCardSelectParams params{};
    std::vector<Note>  notes;
    bool               keepSelection = false;
    uint32_t           clearOn = 0;  // a notification the owner answers by removing every card
};

TEST_F(UiCardSelectTest, SelectedCardsScrollIntoViewWithinTheRowsLimits) {
    struct Case {
        uint32_t           slots, count;
        int32_t            select;
        std::set<uint32_t> onTrack;  // of the indices 0..count (one past the cards), settled
    };
    const Case cases[] = {
        // Few cards never scroll: centred, and the index past them is on the track too.
        {8, 5, 4, Range(0, 5)},
        {8, 3, 0, Range(0, 3)},
        // 9 cards in 8 slots: the offset stops at -2/7 and +2/7.
        {8, 9, 8, Range(3, 9)},
        {8, 9, 0, Range(0, 5)},
        {8, 9, 4, Range(1, 7)},  // in the middle: nothing moves
        {10, 15, 14, Range(7, 15)},
        {4, 5, 4, Range(3, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " cards, " << c.slots << " slots, select " << c.select);
        Create(c.slots, c.count);
        SelectQuietly(c.select);
        Step(300);
        EXPECT_EQ(Selected(), c.select);
        EXPECT_EQ(OnTrack(c.count + 1), c.onTrack);
        FrameDestroy(cards);
        cards = 0;
    }
    EXPECT_EQ(CUiCard::LiveCount(), 0u);
}

TEST_F(UiCardSelectTest, KeysStepThroughEnabledCardsAndWrap) {
    Create(8, 4, 0x2);  // card 1 disabled
    struct Step {
        uint32_t key;
        uint32_t expect;
    };
    // Right from no selection starts at 0; Left from 0 wraps to the last.
    for (const Step& p : {Step{30, 0}, Step{30, 2}, Step{31, 3}, Step{30, 0}, Step{29, 3}, Step{28, 2},
                          Step{29, 0}}) {
        Press(p.key);
        EXPECT_EQ(TakeNotes(), (std::vector<Note>{{UI_CARD_NOTIFY_SELECT, 0, p.expect}})) << "key " << p.key;
        EXPECT_EQ(Selected(), int32_t(p.expect));
    }
    // Left with nothing selected starts from the last card.
    SelectQuietly(-1);
    Press(29);
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{{UI_CARD_NOTIFY_SELECT, 0, 3}}));
}

TEST_F(UiCardSelectTest, KeysDoNothingWithoutAnEnabledCard) {
    for (uint32_t count : {0u, 3u}) {
        Create(8, count, 0x7);
        for (uint32_t key : {28u, 29u, 30u, 31u}) Press(key);
        EXPECT_TRUE(TakeNotes().empty()) << count << " cards";
        EXPECT_EQ(Selected(), -1);
        FrameDestroy(cards);
        cards = 0;
    }
}

TEST_F(UiCardSelectTest, AParentThatKeepsTheSelectionWordStopsTheScroll) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "parent answers 1" : "parent leaves 0");
        keepSelection = keep;
        Create(8, 9);
        Press(29);  // Left from none: the last card, off the track's end
        EXPECT_EQ(TakeNotes(), (std::vector<Note>{{UI_CARD_NOTIFY_SELECT, 0, 8}}));
        EXPECT_EQ(Selected(), 8);
        Step(300);
        EXPECT_EQ(OnTrack(9).count(8), keep ? 0u : 1u);
        TakeNotes();
        FrameDestroy(cards);
        cards = 0;
    }
}

TEST_F(UiCardSelectTest, DisablingTheSelectedCardMovesTheSelectionOnWrapping) {
    struct Case {
        uint32_t          disabledMask;
        int32_t           selected;
        uint32_t          disable;
        std::vector<Note> told;
        int32_t           after;
    };
    const Case cases[] = {
        {0x0, 2, 2, {{UI_CARD_NOTIFY_SELECT, 0, 3}}, 3},
        {0x0, 3, 3, {{UI_CARD_NOTIFY_SELECT, 0, 0}}, 0},  // wraps
        {0x9, 2, 2, {{UI_CARD_NOTIFY_SELECT, 0, 1}}, 1},  // skips 3 and 0
        {0xB, 2, 2, {}, 2},                               // no other enabled card: stays
        {0x0, 1, 2, {}, 1},                               // not the selected one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.disabledMask << ", disable " << c.disable);
        Create(8, 4, c.disabledMask);
        SelectQuietly(c.selected);
        FrameSendMessage(cards, UI_CARD_MSG_DISABLE, c.disable, 0);
        EXPECT_EQ(TakeNotes(), c.told);
        EXPECT_EQ(Selected(), c.after);
        FrameDestroy(cards);
        cards = 0;
    }
}

TEST_F(UiCardSelectTest, ClearingKeepsTheSelectedIndexAndFreesTheCards) {
    Create(8, 4);
    SelectQuietly(2);
    EXPECT_EQ(CUiCard::LiveCount(), 4u);
    FrameSendMessage(cards, UI_CARD_MSG_CLEAR, 0, 0);
    EXPECT_EQ(CUiCard::LiveCount(), 0u);
    EXPECT_EQ(Selected(), 2);
    // Steps, drawing and keys with the stale index and no cards.
    Step(5);
    frtest::Tick();
    Press(30);
    EXPECT_TRUE(TakeNotes().empty());
    // Refilled, the owner selects again.
    for (uint32_t i = 0; i < 3; ++i) {
        const UiCardAddRecord a{1, picture, 0, 0, 1, 1};
        FrameSendMessage(cards, UI_CARD_MSG_ADD, reinterpret_cast<uintptr_t>(&a), 0);
    }
    SelectQuietly(0);
    Press(30);
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{{UI_CARD_NOTIFY_SELECT, 0, 1}}));
    FrameDestroy(cards);
    cards = 0;
    EXPECT_EQ(CUiCard::LiveCount(), 0u);
}

TEST_F(UiCardSelectTest, PointerHighlightsPicksAndReportsDisabledCards) {
    Create(8, 5);
    // The cards flip up one after another; the middle card (2) faces the
    // camera at the centre of the control.
    Step(180);
    frtest::Tick();
    TakeNotes();
    frtest::Move(ScreenX(0), ScreenY(0));
    Step(1);
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{{UI_CARD_NOTIFY_HIGHLIGHT, 1, 2}}));
    frtest::Move(ScreenX(0), ScreenY(0.9f));
    Step(1);
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{{UI_CARD_NOTIFY_HIGHLIGHT, 0, 2}}));
    // A click selects; the selected card stays highlighted off the pointer.
    frtest::Click(0, ScreenX(0), ScreenY(0));
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{{UI_CARD_NOTIFY_SELECT, 0, 2}}));
    EXPECT_EQ(Selected(), 2);
    frtest::Move(ScreenX(0), ScreenY(0.9f));
    Step(2);
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{{UI_CARD_NOTIFY_HIGHLIGHT, 1, 2}}));
    // Disabled, it moves the selection on and a click on it is reported.
    FrameSendMessage(cards, UI_CARD_MSG_DISABLE, 2, 0);
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{{UI_CARD_NOTIFY_SELECT, 0, 3}}));
    frtest::Click(0, ScreenX(0), ScreenY(0));
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{{UI_CARD_NOTIFY_DISABLED, 0, 2}}));
    EXPECT_EQ(Selected(), 3);
    // A double click is reported as one, on a disabled card as a plain click.
    frtest::Mouse(FRAME_EVT_MOUSE_DOWN, 0, ScreenX(0), ScreenY(0), 1, 0, 1);
    frtest::Up(0, ScreenX(0), ScreenY(0), 0);
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{{UI_CARD_NOTIFY_DISABLED, 0, 2}}));
    FrameSendMessage(cards, UI_CARD_MSG_ENABLE, 2, 0);
    frtest::Mouse(FRAME_EVT_MOUSE_DOWN, 0, ScreenX(0), ScreenY(0), 1, 0, 1);
    frtest::Up(0, ScreenX(0), ScreenY(0), 0);
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{{UI_CARD_NOTIFY_SELECT, 1, 2}}));
    EXPECT_EQ(Selected(), 2);
    // Between the cards nothing is hit.
    frtest::Click(0, ScreenX(0), ScreenY(-0.9f));
    EXPECT_TRUE(TakeNotes().empty());
}

TEST_F(UiCardSelectTest, EdgeScrollingRunsToTheRowsEnd) {
    struct Case {
        float              x;
        uint32_t           count;
        std::set<uint32_t> onTrack;
    };
    // 12 cards in 8 slots scroll 0.5 either way; away from the edges the
    // row stays where it is.
    for (const Case& c : {Case{0.9f, 12, Range(6, 11)}, Case{-0.9f, 12, Range(0, 5)}, Case{0.5f, 11, Range(2, 8)}}) {
        SCOPED_TRACE(testing::Message() << "pointer at " << c.x);
        Create(8, c.count);
        frtest::Move(ScreenX(c.x), ScreenY(0.95f));
        Step(600);
        EXPECT_EQ(OnTrack(c.count), c.onTrack);
        frtest::Move(0, 0);
        FrameDestroy(cards);
        cards = 0;
    }
}

TEST_F(UiCardSelectTest, CaptionsAreDecodedPerCardAndAgainAfterAFontChange) {
    Create(8, 3);
    frtest::TextStub& stub = frtest::TextStub::Get();
    const TextWord first[] = {u'A', u'r', u'i', u'a', 0}, second[] = {u'B', u'o', 0};
    const UiCardCaptionRecord a{0, 0, 0, first}, b{2, 1, 0, second};
    FrameSendMessage(cards, UI_CARD_MSG_SET_CAPTION, reinterpret_cast<uintptr_t>(&a), 0);
    FrameSendMessage(cards, UI_CARD_MSG_SET_CAPTION, reinterpret_cast<uintptr_t>(&b), 0);
    ASSERT_EQ(frtest::TextStub::Live(), 2u);
    EXPECT_EQ(stub.pending[0].text, u"Aria");
    EXPECT_EQ(stub.pending[1].text, u"Bo");
    frtest::TextStub::CompleteAll();
    Step(2);
    frtest::Tick();
    // A font change queues every encoded caption again, and only those.
    FrameFontSetRecord font{0, 0};
    FrameDeliverBroadcast(FRAME_MSG_FONT_SET, reinterpret_cast<uintptr_t>(&font), 0);
    ASSERT_EQ(frtest::TextStub::Live(), 2u);
    EXPECT_EQ(stub.pending[0].text, u"Aria");
    EXPECT_EQ(stub.pending[1].text, u"Bo");
    // Decodings that arrive after the cards went are dropped.
    FrameSendMessage(cards, UI_CARD_MSG_CLEAR, 0, 0);
    frtest::TextStub::CompleteAll();
    Step(2);
    frtest::Tick();
    EXPECT_EQ(CUiCard::LiveCount(), 0u);
}

TEST_F(UiCardSelectTest, AnOwnerMayRemoveTheCardsWhileItIsTold) {
    for (uint32_t code : {uint32_t(UI_CARD_NOTIFY_SELECT), uint32_t(UI_CARD_NOTIFY_HIGHLIGHT)}) {
        SCOPED_TRACE(testing::Message() << "cleared on " << code);
        clearOn = code;
        Create(8, 5);
        Step(180);
        frtest::Move(ScreenX(0), ScreenY(0));
        Step(1);
        frtest::Click(0, ScreenX(0), ScreenY(0));
        Press(30);
        Step(3);
        frtest::Tick();
        EXPECT_EQ(CUiCard::LiveCount(), 0u);
        EXPECT_FALSE(TakeNotes().empty());
        frtest::Move(0, 0);
        FrameDestroy(cards);
        cards = 0;
    }
}

TEST_F(UiCardSelectTest, ASingleCardFlipsUpAndCanBePicked) {
    Create(8, 1);
    Step(120);
    frtest::Move(ScreenX(0), ScreenY(0.1f));
    Step(1);
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{{UI_CARD_NOTIFY_HIGHLIGHT, 1, 0}}));
}

TEST_F(UiCardSelectTest, EdgeScrollingWaitsForTheScrollToSettle) {
    // 11 cards: selecting card 0 scrolls the row to its start (+3/7) over
    // about two seconds while the pointer rests at the right edge, which
    // pushes the other way once the scroll has settled.
    Create(8, 11);
    frtest::Move(ScreenX(0.9f), ScreenY(0.95f));
    SelectQuietly(0);
    Step(60);
    EXPECT_EQ(OnTrack(11).count(0), 1u) << "the scroll into view ran undisturbed";
    Step(600);
    EXPECT_EQ(OnTrack(11), Range(5, 10));
    frtest::Move(0, 0);
}

TEST_F(UiCardSelectTest, OneCardAndTwoSlotsStayFinite) {
    Create(2, 1);
    Step(120);
    frtest::Tick();
    EXPECT_EQ(OnTrack(1), Range(0, 0));
    Press(30);
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{{UI_CARD_NOTIFY_SELECT, 0, 0}}));
    Step(60);
    frtest::Tick();
}

}  // namespace
