// The input-method windows an edit box opens for a composition: row labels,
// the page counter and the paging children by mode and selection, the
// candidate children inside a skin's border, the choices and pages they ask
// of the input method, the reading window's size, and candidate records the
// rows cannot hold.
#include <algorithm>
#include <string>
#include <vector>

#include "Base/Os/OsInput.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlIme.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextSelectable.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrSystem.h"
#include "Tests/Engine/Controls/RecordingIme.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

// The paging calls the input method got, "down" or "up" each.
std::vector<std::string> Pages() {
    std::vector<std::string> p;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. Cutting the five characters of "page " turns "page down" into "down", and the order of
    // the calls is kept.
    for (const std::string& c : imetest::ImeCalls())
        if (c.rfind("page ", 0) == 0) p.push_back(c.substr(5));
    return p;
}

// Stops at the first zero or at the end of the array, whichever comes first, so an unterminated
// buffer is not overrun. Each unit is cut to a char, which suits the plain ASCII these tests use.
std::string Narrow(const Array<char16_t>& a) {
    std::string s;
    for (uint32_t i = 0; i < a.count && a.data[i]; ++i) s.push_back(char(a.data[i]));
    return s;
}

class CtlImeTest : public CycleTest {
protected:
    FrameId box = 0;
    void SetUp() override {
        CycleTest::SetUp();
        // The recording module goes in and its call list is emptied before the box exists, so
        // Pages() reports nothing left over from an earlier test.
        OsInputSetImeModule(imetest::RecordingIme());
        imetest::ImeCalls().clear();
        box = FrameCreate(root, CTL_EDIT_IME, 1, CtlEditProc, 0, nullptr);
        FrameSetRect(box, {10, 300}, {300, 24});
    }
    void TearDown() override {
        // The base tears down first, while the recording module is still installed; the module is
        // taken out only afterwards.
        CycleTest::TearDown();
        OsInputSetImeModule(nullptr);
    }
    // Opens (message 24) or updates (22) the candidate list with `n` strings
    // "c0", "c1", ... from `first`.
    FrameId Candidates(uint32_t vertical, uint32_t total, int32_t selected, uint32_t first, uint32_t pageSize,
                       uint32_t onPage, uint32_t msg = 24) {
        strings.clear();
        for (uint32_t i = 0; i < onPage; ++i) {
            // The strings lie back to back, each with its own terminator: first 10 and onPage 2
            // give "c10", 0, "c11", 0.
            for (char c : "c" + std::to_string(first + i)) strings.push_back(char16_t(c));
            strings.push_back(0);
        }
        // The record is a local passed by address, so it is good only for the duration of the
        // dispatch. `selected` and `first` both count from the start of the whole list, not of the
        // page, and a selection of -1 means none.
        const CtlImeCandUpdate u{vertical, total, 1, selected, first, pageSize, onPage, 0, strings.data()};
        FrameDispatch(box, msg, reinterpret_cast<uintptr_t>(&u), 0);
        return FrameGetChild(box, CTL_EDIT_CHILD_CAND);
    }
    // A member, not a local of Candidates(), so the text the record pointed at outlives the call;
    // the next Candidates() call overwrites it.
    std::u16string strings;
    std::vector<std::pair<uint32_t, uint32_t>> Requests() const {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        // Reads everything recorded so far and clears nothing, so a test that wants just the later
        // requests has to empty grtest::runs first.
        for (const grtest::RunRec& run : grtest::runs)
            for (size_t at = 0; at + 8 <= run.bytes.size();) {
                // A command starts with its size and its op, one 32-bit word each, which is why
                // the loop wants at least 8 bytes left before it reads.
                const uint32_t size = run.Word(at), op = run.Word(at + 4);
                if (op == DDI_IME)
                    out.push_back({run.Word(at + offsetof(DdiCmdIme, request)), run.Word(at + offsetof(DdiCmdIme, arg1))});
                // A size of 0 gives no way on to the next command, so the walk of this run ends
                // here.
                if (size == 0) break;
                // A draw batch is stepped over by the word at offset 12 instead of its leading
                // size; using the size there would land the walk in the wrong place and misread
                // what follows.
                at += op == DDI_DRAW_BATCH ? run.Word(at + 12) : size;
            }
        return out;
    }
};

TEST_F(CtlImeTest, TenRowsAreLabelledOneToNineAndZero) {
    // Thirty candidates with the page starting at 10 and number 12 selected: the rows show c10 to
    // c19, and the highlight belongs on row 12 - 10 = 2.
    const FrameId cand = Candidates(1, 30, 12, 10, 10, 10);
    ASSERT_NE(cand, 0u);
    for (uint32_t i = 0; i < 10; ++i) {
        const FrameId row = FrameGetChild(cand, CTL_IME_CAND_ROW0 + i);
        CtlTextSelectableLabel label{};
        FrameSendMessage(row, CTL_TEXTSEL_GET_LABEL, 0, reinterpret_cast<uintptr_t>(&label));
        // The tenth row is labelled 0, the way the digit keys run, so labels stay one digit wide.
        EXPECT_EQ(label.number, i == 9 ? 0 : int32_t(i + 1)) << i;
        EXPECT_EQ(label.width, 24.0f);
        Array<char16_t> text{16};
        CtlTextSelectableGetText(row, &text);
        EXPECT_EQ(Narrow(text), "c" + std::to_string(10 + i));
        EXPECT_EQ(CtlTextSelectableIsHighlighted(row), i == 2) << i;
    }
    // Vertical mode with a selection: the scroll bar, no page children.
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(cand, CTL_IME_CAND_SCROLL)));
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(cand, CTL_IME_CAND_COUNTER)));
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(cand, CTL_IME_CAND_NEXT)));
    CtlScrollRange range{};
    CtlScrollGetRange(&range, FrameGetChild(cand, CTL_IME_CAND_SCROLL));
    // The range ends at the last candidate's index, not at the count: 30 candidates give 29.
    EXPECT_EQ(range.maximum, 29u);
}

TEST_F(CtlImeTest, ThePageCounterAndPagingButtonsFollowModeAndSelection) {
    // The counter has two meanings. With no selection it counts pages: 20 candidates by 8 make 3
    // pages, and a start of 8 is page 8 / 8 + 1 = 2. With a selection it counts candidates, so
    // index 9 reads "10/20".
    struct Case {
        int32_t     selected;
        uint32_t    first;
        const char* counter;
        bool        paging, next, prev;
    } cases[] = {
        {-1, 0, "1/3", false, false, false},
        {-1, 8, "2/3", false, false, false},
        {9, 8, "10/20", true, true, true},
        {0, 0, "1/20", true, true, false},
        {19, 16, "20/20", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        // The last page is short: from 16 there are min(8, 20 - 16) = 4 strings left, and the
        // record must not announce more than the buffer holds.
        const uint32_t onPage = std::min(8u, 20u - c.first);
        const FrameId cand = Candidates(0, 20, c.selected, c.first, 8, onPage);
        Array<char16_t> text{16};
        CtlTextGetText(FrameGetChild(cand, CTL_IME_CAND_COUNTER), &text);
        EXPECT_EQ(Narrow(text), c.counter);
        const FrameId next = FrameGetChild(cand, CTL_IME_CAND_NEXT), prev = FrameGetChild(cand, CTL_IME_CAND_PREV);
        EXPECT_EQ(FrameIsEnabled(next), c.paging);
        EXPECT_EQ(FrameIsEnabled(prev), c.paging);
        // Enabled and shown are separate states. With a selection both paging children are
        // enabled, but one with no page to turn to is hidden: "prev" at start 0, "next" when 16 +
        // 4 reaches the total of 20.
        if (c.paging) {
            EXPECT_EQ(FrameIsShown(next), c.next);
            EXPECT_EQ(FrameIsShown(prev), c.prev);
        }
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(cand, CTL_IME_CAND_SCROLL)));
        // Rows beyond the page size are absent.
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(cand, CTL_IME_CAND_ROW0 + 8)));
        // Closing destroys the child, so the next case opens a new window instead of updating one
        // that carries state from this case.
        FrameDispatch(box, 23, 0, 0);  // closed
        EXPECT_EQ(FrameGetChild(box, CTL_EDIT_CHILD_CAND), 0u);
    }
}

TEST_F(CtlImeTest, ClicksChooseCandidatesAndTurnPages) {
    const FrameId cand = Candidates(0, 20, 9, 8, 8, 8);
    // The row number is relative to the page and the request is not: row 3 of a page starting at 8
    // asks for candidate 11. The close request has to follow the choice.
    FrameNotifyParent(FrameGetChild(cand, CTL_IME_CAND_ROW0 + 3), CTL_TEXTSEL_ACTIVATE, 0, 0);
    EXPECT_EQ(Requests(), (std::vector<std::pair<uint32_t, uint32_t>>{{CTL_IME_CHOOSE, 11}, {CTL_IME_CLOSE_CANDIDATES, 0}}));
    FrameNotifyParent(FrameGetChild(cand, CTL_IME_CAND_NEXT), 6, 0, 0);
    FrameNotifyParent(FrameGetChild(cand, CTL_IME_CAND_PREV), 6, 0, 0);
    // Page turns reach the input method module and show up in Pages(), whereas choices travel as
    // graphics commands and show up in Requests().
    EXPECT_EQ(Pages(), (std::vector<std::string>{"down", "up"}));
    // In a list the scroll bar asks for a page start.
    grtest::runs.clear();
    // Message 22 updates the open window in place, so the same frame id must come back even though
    // the mode changes from row to list.
    const FrameId list = Candidates(1, 40, 5, 5, 5, 5, 22);
    ASSERT_EQ(list, cand);
    // A step moves by one candidate, not by a page: from 5 it asks for 6. A set position is passed
    // on as it is, 17 here.
    FrameNotifyParent(FrameGetChild(cand, CTL_IME_CAND_SCROLL), CTL_SCROLL_STEP_FORWARD, 0, 0);
    FrameNotifyParent(FrameGetChild(cand, CTL_IME_CAND_SCROLL), CTL_SCROLL_SET_POSITION, 17, 0);
    EXPECT_EQ(Requests(), (std::vector<std::pair<uint32_t, uint32_t>>{{CTL_IME_PAGE_START, 6}, {CTL_IME_PAGE_START, 17}}));
}

// A skin over the candidate window that keeps a border of uneven insets
// (left, bottom, right, top) for its background.
uint32_t BorderedCandProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // Naming the base procedure here puts CtlImeCandProc beneath this one; the query then still
    // goes on through the call at the end.
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlImeCandProc;
    } else if (rec->msg == FRAME_MSG_INSETS_QUERY) {
        // The base answers first and its insets are then overwritten; calling it after the
        // assignment could replace the skin's numbers. The four values all differ, so a mixed-up
        // side shows in the checks.
        const uint32_t r = FrameCallNext(rec, w, l);
        float* in = reinterpret_cast<float*>(w);
        in[0] = 5, in[1] = 3, in[2] = 7, in[3] = 4;
        return r;
    }
    return FrameCallNext(rec, w, l);
}

TEST_F(CtlImeTest, TheCandidateChildrenKeepInsideTheClientRectangle) {
    const FrameId cand = FrameCreate(root, 0, 7, BorderedCandProc, 0, nullptr);
    FrameSetRect(cand, {100, 100}, {300, 120});
    // The explicit length of 9 keeps the embedded zeros; without it the string would end after the
    // first "c0".
    const std::u16string page(u"c0\0c1\0c2\0", 9);
    for (uint32_t vertical : {1u, 0u}) {
        SCOPED_TRACE(vertical ? "list" : "row");
        // The page from 3 to 5 sits in the middle of 12 candidates, so in row mode there is a page
        // to turn to on both sides.
        const CtlImeCandUpdate u{vertical, 12, 1, 4, 3, 3, 3, 0, page.c_str()};
        FrameSendMessage(cand, CTL_IME_UPDATE, reinterpret_cast<uintptr_t>(&u), 0);
        Tick();
        Tick();
        const FrameRect client = FrameGetClientRect(cand);
        ASSERT_GT(client.right - client.left, 0.0f);
        // Both maxima start at the opposite edge, so if no child were enabled the closing checks
        // would fail instead of passing on an empty loop.
        float right = client.left, top = client.bottom;
        for (uint32_t id = CTL_IME_CAND_NEXT; id <= CTL_IME_CAND_COUNTER; ++id) {
            const FrameId child = FrameGetChild(cand, id);
            if (!child || !FrameIsEnabled(child)) continue;
            SCOPED_TRACE("child " + std::to_string(id));
            const FrameRect r = FrameGetOuterRect(child);
            EXPECT_GE(r.left, client.left - 0.01f);
            EXPECT_GE(r.bottom, client.bottom - 0.01f);
            EXPECT_LE(r.right, client.right + 0.01f);
            EXPECT_LE(r.top, client.top + 0.01f);
            right = std::max(right, r.right);
            top = std::max(top, r.top);
        }
        // The side child at the right edge and the rows from the top.
        EXPECT_NEAR(right, client.right, 0.01f);
        EXPECT_NEAR(top, client.top, 0.01f);
        EXPECT_NEAR(FrameGetOuterRect(FrameGetChild(cand, CTL_IME_CAND_ROW0)).left, client.left, 0.01f);
    }
}

TEST_F(CtlImeTest, ACandidatePageTheRowsCannotHoldIsRefusedWithALogLine) {
    LogCapture log;
    const FrameId cand = Candidates(0, 20, 0, 0, 5, 5);
    // The second update announces 11 strings where there are ten rows. Rows 0 to 4 staying enabled
    // and row 5 staying disabled show that nothing of it was applied.
    Candidates(0, 20, 0, 0, 11, 11, 22);
    EXPECT_TRUE(LogCapture::Has("candidate page of 11"));
    // The last sound page stays.
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(cand, CTL_IME_CAND_ROW0 + 4)));
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(cand, CTL_IME_CAND_ROW0 + 5)));
}

TEST_F(CtlImeTest, AReadingWindowOfTwoRowsIsAsTallAsFour) {
    const std::u16string elements(u"ka\0ki\0", 6);
    // The first field picks the arrangement, 0 stacked and 1 side by side; the second is the
    // number of zero-terminated strings in `elements`.
    const CtlImeReadingUpdate u{0, 2, 0, 0, elements.c_str()};
    FrameDispatch(box, 27, reinterpret_cast<uintptr_t>(&u), 0);
    const FrameId reading = FrameGetChild(box, CTL_EDIT_CHILD_READING);
    ASSERT_NE(reading, 0u);
    float answer[2] = {0, 0};
    FrameSizeQuery q{0, 0, answer};
    FrameDispatch(reading, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
    const float font = FrameGetFontHeight(reading);
    // Two elements still get the height of four rows: a font height of 12 would give 4 * 12 + 6 =
    // 54.
    EXPECT_FLOAT_EQ(answer[1], 4 * font + 6);
    // Side by side: one row, the elements 3 units apart.
    const CtlImeReadingUpdate side{1, 2, 0, 0, elements.c_str()};
    FrameDispatch(box, 27, reinterpret_cast<uintptr_t>(&side), 0);
    // The query writes through the pointer in `q`, so the old answer is wiped first; otherwise an
    // unanswered query would leave the stacked height behind.
    answer[0] = answer[1] = 0;
    FrameDispatch(reading, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
    EXPECT_FLOAT_EQ(answer[1], font);
    FrameDispatch(box, 26, 0, 0);
    EXPECT_EQ(FrameGetChild(box, CTL_EDIT_CHILD_READING), 0u);
}

// With the caret at the end of a composition wider than the box, the
// candidate window ends at the text area's right edge, whether a draw
// placed it or the box's new layout when a reading window joins it (the box
// keeps its 4-unit insets, so its outer rectangle is wider than the area).
TEST_F(CtlImeTest, TheImeWindowsKeepToTheTextAreaWhenTheBoxIsLaidOutAgain) {
    FrameSetFocus(box);
    const CtlEditImeMode mode{1, 1};
    FrameDispatch(box, 25, reinterpret_cast<uintptr_t>(&mode), 0);
    // Sixty letters overflow the 300-unit box as soon as one is wider than 5 units, which pushes
    // the caret at index 60 to the right edge.
    const std::u16string composed(60, u'W');
    const CtlEditRun run{0, 60, 0};
    const CtlEditComposition c{60, 60, 0, 1, 0, composed.c_str(), 60, &run, 1};
    FrameDispatch(box, 29, reinterpret_cast<uintptr_t>(&c), 0);
    const FrameId cand = Candidates(1, 3, 0, 0, 3, 3);
    ASSERT_NE(cand, 0u);
    Tick();
    Tick();
    const FrameRect area = FrameGetClientRect(box);
    // Checked before the reading window exists, so this position cannot come from the layout that
    // its opening brings about.
    EXPECT_FLOAT_EQ(FrameGetOuterRect(cand).right, area.right) << "placed by a draw";
    const std::u16string elements(u"ka\0ki\0", 6);
    const CtlImeReadingUpdate u{1, 2, 0, 0, elements.c_str()};
    FrameDispatch(box, 27, reinterpret_cast<uintptr_t>(&u), 0);
    Tick();
    Tick();
    const FrameId reading = FrameGetChild(box, CTL_EDIT_CHILD_READING);
    ASSERT_NE(reading, 0u);
    EXPECT_FLOAT_EQ(FrameGetOuterRect(cand).right, area.right) << "placed by the layout";
    EXPECT_LE(FrameGetOuterRect(reading).right, area.right);
    // y grows upwards, so the window's top meeting the area's bottom means it hangs directly below
    // the text.
    EXPECT_FLOAT_EQ(FrameGetOuterRect(cand).top, area.bottom);
}

}  // namespace
