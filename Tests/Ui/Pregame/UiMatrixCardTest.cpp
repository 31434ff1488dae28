// The matrix-card dialog in-process: the grid's labels and requested cells,
// the answer box and keypad feeding the submit button, the answer reaching
// the parent, a challenge past the card refused without ending the process,
// and the keypad's shuffle free of position bias.
#include <sys/random.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/UiError.h"
#include "Ui/Pregame/UiMatrixCard.h"

using namespace frtest;
using namespace pregametest;

namespace {

class UiMatrixCardTest : public DialogTest {
protected:
    FrameId owner = 0;
    std::vector<std::u16string> answers;
    // The button faces and the error box name archive files: an empty archive of the test's own.
    UiMatrixCardTest() : DialogTest("matrixcard") {}
    void SetUp() override {
        DialogTest::SetUp();
        if (HasFatalFailure()) return;
        owner = Box("owner", root, 0, 0, 1000, 700);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->childId == 12 && n->code >= FRAME_NOTIFY_FIRST_USER) told.push_back(n->code);
            if (n->childId == 12 && n->code == MATRIX_CARD_ANSWERED)
                answers.emplace_back(reinterpret_cast<const char16_t*>(n->wparam));
            return FrameCallNext(r, w, l);
        });
    }
    FrameId Open(std::initializer_list<uint32_t> cells) {
        uint32_t c[3];
        std::copy(cells.begin(), cells.end(), c);
        const FrameId d = FrameCreate(owner, 0, 12, UiMatrixCardProc, reinterpret_cast<uintptr_t>(c), nullptr);
        FrameSetRect(d, {100, 100}, {560, 420});
        return d;
    }
    static uint32_t Mode(FrameId grid, uint32_t id) {
        uint32_t mode = 99;
        FrameSendMessage(CtlFrameListGetItem(grid, id), MATRIX_CELL_GET_MODE, 0, reinterpret_cast<uintptr_t>(&mode));
        return mode;
    }
    static std::u16string CellText(FrameId grid, uint32_t id) {
        Array<char16_t> got(4);
        CtlTextGetSource(FrameGetChild(CtlFrameListGetItem(grid, id), 0), &got);
        return got.count ? std::u16string(got.data) : std::u16string();
    }
    static std::u16string Answer(FrameId d) {
        char16_t t[64] = {};
        CtlEditGetText(FrameGetChild(d, MATRIX_CARD_EDIT), 64, t);
        return t;
    }
    // Text as the player types it: the box changes and tells the dialog.
    static void Type(FrameId d, const std::u16string& text) {
        const FrameId edit = FrameGetChild(d, MATRIX_CARD_EDIT);
        CtlEditSetText(edit, text.c_str());
        FrameNotifyParent(edit, CTL_EDIT_CHANGED, 0, 0);
    }
    static void Press(FrameId parent, uint32_t id) { FrameNotifyParent(FrameGetChild(parent, id), FRAME_NOTIFY_FIRST_USER, 0, 0); }
};

TEST_F(UiMatrixCardTest, LabelsAndTheThreeRequestedCellsMarkTheGrid) {
    struct Case {
        uint32_t cells[3];
        uint32_t items[3];  // grid ids of "1", "2", "3"
    };
    const Case cases[] = {
        {{0, 8, 80}, {11, 19, 99}},
        {{40, 9, 17}, {55, 21, 29}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells[0]);
        const FrameId d = Open({c.cells[0], c.cells[1], c.cells[2]});
        const FrameId grid = FrameGetChild(d, MATRIX_CARD_GRID);
        ASSERT_NE(grid, 0u);
        for (uint32_t k = 1; k <= 9; ++k) {
            EXPECT_EQ(Mode(grid, k * 10), MATRIX_CELL_IS_LABEL);
            EXPECT_EQ(CellText(grid, k * 10), std::u16string(1, char16_t(u'0' + k)));
            EXPECT_EQ(Mode(grid, k), MATRIX_CELL_IS_LABEL);
            EXPECT_EQ(CellText(grid, k), std::u16string(1, char16_t(u'A' + k - 1)));
        }
        std::set<uint32_t> requested;
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(Mode(grid, c.items[i]), MATRIX_CELL_IS_REQUESTED) << i;
            EXPECT_EQ(CellText(grid, c.items[i]), std::u16string(1, char16_t(u'1' + i)));
            requested.insert(c.items[i]);
        }
        for (uint32_t id = 0; id < 100; ++id) {
            if (id / 10 && id % 10 && !requested.count(id)) {
                EXPECT_EQ(Mode(grid, id), MATRIX_CELL_PLAIN) << id;
            }
        }
        EXPECT_EQ(Mode(grid, 0), MATRIX_CELL_PLAIN);
        FrameDestroy(d);
    }
}

TEST_F(UiMatrixCardTest, TheKeypadAndTheBoxFeedSubmitAndTheAnswerReachesTheParentOnce) {
    const FrameId d = Open({1, 2, 3});
    const FrameId submit = FrameGetChild(d, MATRIX_CARD_SUBMIT), pad = FrameGetChild(d, MATRIX_CARD_KEYPAD);
    EXPECT_FALSE(FrameIsShown(submit));
    Press(pad, 4);
    EXPECT_TRUE(FrameIsShown(submit));
    Press(pad, 0);
    Press(pad, 9);
    EXPECT_EQ(Answer(d), u"409");
    Press(pad, MATRIX_KEYPAD_CLEAR_BUTTON);
    EXPECT_EQ(Answer(d), u"");
    EXPECT_FALSE(FrameIsShown(submit));
    // Typed text counts the same; the box takes at most 32 characters and
    // the keypad appends only while the text is shorter than 31.
    Type(d, std::u16string(40, u'7'));
    EXPECT_EQ(Answer(d).size(), size_t(MATRIX_CARD_ANSWER_MAX));
    EXPECT_TRUE(FrameIsShown(submit));
    Press(pad, 1);
    EXPECT_EQ(Answer(d).size(), size_t(MATRIX_CARD_ANSWER_MAX));
    Type(d, std::u16string(30, u'7'));
    Press(pad, 1);
    Press(pad, 2);
    EXPECT_EQ(Answer(d), std::u16string(30, u'7') + u"1");
    Press(d, MATRIX_CARD_SUBMIT);
    EXPECT_EQ(answers, std::vector<std::u16string>{std::u16string(30, u'7') + u"1"});
    EXPECT_EQ(Answer(d), u"");
    EXPECT_FALSE(FrameIsShown(submit));
    Press(d, MATRIX_CARD_CANCEL);
    EXPECT_EQ(told, (std::vector<uint32_t>{MATRIX_CARD_ANSWERED, MATRIX_CARD_CANCELLED}));
}

// The grid keeps its 256 x 256 beside the controls: a press in the middle
// of the answer box, the keypad keys or the buttons reaches that control,
// never a grid cell laid over it.
TEST_F(UiMatrixCardTest, EveryControlBesideTheGridTakesThePointer) {
    const FrameId d = Open({3, 41, 80});
    Tick();
    const FrameRect g = FrameGetOuterRect(FrameGetChild(d, MATRIX_CARD_GRID));
    EXPECT_EQ(g.right - g.left, 256.0f);
    EXPECT_EQ(g.top - g.bottom, 256.0f);
    const FrameId pad = FrameGetChild(d, MATRIX_CARD_KEYPAD);
    for (const FrameId target : {FrameGetChild(d, MATRIX_CARD_EDIT), FrameGetChild(d, MATRIX_CARD_CANCEL),
                                 FrameGetChild(pad, 0), FrameGetChild(pad, 9), FrameGetChild(pad, MATRIX_KEYPAD_CLEAR_BUTTON)}) {
        ASSERT_NE(target, 0u);
        const FrameRect r = FrameGetOuterRect(target);
        Move((r.left + r.right) / 2, (r.bottom + r.top) / 2);
        Tick();
        EXPECT_EQ(FrameGetMouseFrame(), target) << FrameGetChildId(target);
    }
    // A click focuses the box, and what is typed there shows the submit button.
    const FrameId edit = FrameGetChild(d, MATRIX_CARD_EDIT);
    const FrameRect r = FrameGetOuterRect(edit);
    Click(0, (r.left + r.right) / 2, (r.bottom + r.top) / 2);
    EXPECT_EQ(FrameGetFocus(), edit);
    KeyDown('5');
    Char(u'5');
    KeyUp('5');
    EXPECT_EQ(Answer(d), u"5");
    EXPECT_TRUE(FrameIsShown(FrameGetChild(d, MATRIX_CARD_SUBMIT)));
}

TEST_F(UiMatrixCardTest, ACellPastTheCardIsRefusedWithAnErrorBoxAndACancel) {
    LogReader* logs = LogReaderOpen(0);
    for (const auto& cells : {std::vector<uint32_t>{81, 0, 1}, {0, 1, 0xFFFFFFFFu}}) {
        told.clear();
        const FrameId d = Open({cells[0], cells[1], cells[2]});
        ASSERT_TRUE(FrameIsValid(d));
        Tick();
        EXPECT_EQ(told, std::vector<uint32_t>{MATRIX_CARD_CANCELLED});
        EXPECT_NE(FrameGetChild(owner, MATRIX_CARD_ERROR_BOX), 0u);
        EXPECT_TRUE(LogsShow(logs, "challenge refused"));
        FrameDestroy(FrameGetChild(owner, MATRIX_CARD_ERROR_BOX));
        if (FrameIsValid(d)) FrameDestroy(d);
    }
    LogReaderClose(logs);
}

TEST_F(UiMatrixCardTest, EveryPlacementReshufflesTheKeys) {
    const FrameId d = Open({1, 2, 3});
    const FrameId pad = FrameGetChild(d, MATRIX_CARD_KEYPAD);
    std::set<std::vector<float>> layouts;
    for (int i = 0; i < 5; ++i) {
        FrameSetRect(pad, {0, 0}, {120.0f + float(i), 160});
        Tick();
        std::vector<float> at;
        for (uint32_t k = 0; k < 10; ++k) {
            const FrameRect r = FrameGetOuterRect(FrameGetChild(pad, k));
            at.push_back(r.left);
            at.push_back(r.top);
        }
        layouts.insert(at);
    }
    EXPECT_GT(layouts.size(), 1u);
}

// Pearson's statistic of digit-by-slot counts over `rounds` shuffles.
template <class Shuffle>
double PositionChiSquare(Shuffle shuffle, uint32_t rounds) {
    uint32_t counts[10][10] = {};
    for (uint32_t r = 0; r < rounds; ++r) {
        uint32_t slots[10];
        shuffle(slots);
        for (uint32_t d = 0; d < 10; ++d) ++counts[d][slots[d]];
    }
    const double expected = rounds / 10.0;
    double chi = 0;
    for (auto& row : counts)
        for (uint32_t c : row) chi += (c - expected) * (c - expected) / expected;
    return chi;
}

TEST(UiMatrixCardShuffle, NoPositionBiasWhereTenSwapsShowIt) {
    // 81 degrees of freedom: mean 81, standard deviation 12.7; 160 lies
    // past six of them.
    constexpr double kLimit = 160;
    constexpr uint32_t kRounds = 20000;
    EXPECT_LT(PositionChiSquare(UiMatrixCardShuffle, kRounds), kLimit);
    // Slot i swapped with any of the ten slots, for i = 0..9: the statistic
    // finds its bias (a seeded generator, so this is repeatable).
    std::mt19937 gen(12345);
    const double naive = PositionChiSquare(
        [&gen](uint32_t* a) {
            for (uint32_t i = 0; i < 10; ++i) a[i] = i;
            for (uint32_t i = 0; i < 10; ++i) std::swap(a[i], a[gen() % 10]);
        },
        kRounds);
    EXPECT_GT(naive, kLimit);
    // Every result is a permutation.
    uint32_t slots[10];
    UiMatrixCardShuffle(slots);
    EXPECT_EQ(std::set<uint32_t>(slots, slots + 10).size(), 10u);
}

}  // namespace
