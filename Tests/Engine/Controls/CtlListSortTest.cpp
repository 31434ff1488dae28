// Sorting the column list by a column: the row order of Python's stable
// sort with the same comparison (list-sort-cases.txt, Tools/Refs/Engine/Controls/ctl-list-order)
// with the selection on its row, the header row staying first, and the
// rows drawn and hit at their new places after the sort.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"

using namespace frtest;

namespace {

// A after B when its text, a to z upper-cased, is greater.
int ByText(const char16_t* a, uint32_t, const char16_t* b, uint32_t) {
    // Folds a to z only; other characters compare by their code units.
    auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    for (; *a && *b; ++a, ++b)
        if (up(*a) != up(*b)) return up(*a) > up(*b);
    // One text has ended here. If a goes on, b is a prefix of it and a is greater: "ab" against
    // "a" gives 1. Equal texts give 0 both ways, which leaves their order to the sort's stability.
    return *a != 0;
}
int ByValue(const char16_t*, uint32_t a, const char16_t*, uint32_t b) { return a > b; }

// Each row is its value and its text. The indices in selected and order are those of the rows as
// listed here, without a header row.
struct SortCase {
    std::vector<std::pair<uint32_t, std::u16string>> rows;
    uint32_t column = 0, selected = 0;
    std::vector<uint32_t> order;
};
std::vector<SortCase> ReadCases() {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Controls/list-sort-cases.txt");
    std::vector<SortCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream head(line);
        std::string word;
        SortCase c;
        size_t n = 0;
        head >> word >> n >> c.column >> c.selected;
        // The count is tested before getline, so the line with the expected order is not swallowed
        // as a row.
        for (size_t k = 0; k < n && std::getline(in, line); ++k) {
            // Only the first space separates, so a text may be empty or contain spaces. Its bytes
            // are widened one by one, which is right for ASCII.
            const size_t space = line.find(' ');
            c.rows.push_back({uint32_t(std::stoul(line.substr(0, space))),
                              std::u16string(line.begin() + ptrdiff_t(space) + 1, line.end())});
        }
        std::getline(in, line);
        std::istringstream s(line);
        s >> word;
        for (uint32_t x; s >> x;) c.order.push_back(x);
        cases.push_back(c);
    }
    return cases;
}

// Three columns: a text, a value to sort by, and the row's first index.
class CtlListSortCtl : public CycleTest {
protected:
    FrameId owner = 0, list = 0;
    // Owns the texts that cell records point to. When the outer vector grows, the inner ones are
    // moved with their buffers, so pointers handed out earlier stay valid.
    std::vector<std::vector<uint16_t>> texts;
    const float widths[2] = {0.5f, 0.25f};
    CtlListCellRecord headers[3] = {};

    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        TextStub::Bind();
        FrameFontsReset();
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 12}, 0, nullptr, nullptr);
        owner = Box("owner", root, 0, 0, 600, 600);
    }
    void TearDown() override {
        // The base class goes first, while the text stub and the fonts that the frames were set up
        // with are still in place.
        CycleTest::TearDown();
        TextStub::Unbind();
        FrameFontsReset();
    }
    const uint16_t* Encoded(const std::u16string& t) {
        texts.emplace_back(t.begin(), t.end());
        // The records carry no length, so the text needs its closing zero.
        texts.back().push_back(0);
        return texts.back().data();
    }
    void MakeList(uint32_t style) {
        for (uint32_t k = 0; k < 3; ++k) {
            headers[k] = {};
            headers[k].parts = CTL_LIST_PART_TEXT;
            headers[k].text = Encoded(u"Head");
        }
        const CtlListCreate creation{3, widths, style & CTL_LIST_HEADER ? headers : nullptr};
        list = FrameCreate(owner, style, 5, CtlListProc, reinterpret_cast<uintptr_t>(&creation), nullptr);
        FrameSetRect(list, {100, 100}, {300, 400});
        Tick();
    }
    void AddRow(const std::u16string& text, uint32_t value, uint32_t index) {
        CtlListCellRecord r[3] = {};
        r[0].parts = CTL_LIST_PART_TEXT;
        r[0].text = Encoded(text);
        r[1].parts = CTL_LIST_PART_VALUE;
        r[1].value = value;
        r[2].parts = CTL_LIST_PART_VALUE;
        // The index is the row's identity. It moves with the row, so reading column 2 after a sort
        // tells which original row now stands there.
        r[2].value = index;
        r[0].row = -1;
        FrameSendMessage(list, CTL_LIST_MSG_ADD, reinterpret_cast<uintptr_t>(r), 0);
    }
    // Rows are counted as the list counts them: with a header, row 0 is the header and the data
    // starts at 1.
    uint32_t ValueAt(int32_t row, uint32_t column) const {
        CtlListCellRecord r{};
        r.parts = CTL_LIST_PART_VALUE;
        r.row = row;
        r.column = column;
        FrameSendMessage(list, CTL_LIST_MSG_GET_CELL, reinterpret_cast<uintptr_t>(&r), 0);
        return r.value;
    }
    int32_t Rows() const {
        uintptr_t v = 0;
        FrameSendMessage(list, CTL_LIST_MSG_GET_ROWS, 0, reinterpret_cast<uintptr_t>(&v));
        return int32_t(v);
    }
    int32_t Selected() const {
        uintptr_t v = 0;
        FrameSendMessage(list, CTL_LIST_MSG_GET_SELECTION, 0, reinterpret_cast<uintptr_t>(&v));
        // Goes through the signed type so that the list's -1 for no selection comes out as -1.
        return int32_t(intptr_t(v));
    }
    void Sort(uint32_t column, CtlListSortProc after) {
        const CtlListSort s{column, after};
        FrameSendMessage(list, CTL_LIST_MSG_SORT, reinterpret_cast<uintptr_t>(&s), 0);
    }
};

TEST_F(CtlListSortCtl, RowsTakePythonsStableOrderAndTheSelectionFollowsItsRow) {
    const std::vector<SortCase> cases = ReadCases();
    // An unreadable case file gives an empty vector, which would otherwise pass unnoticed.
    ASSERT_FALSE(cases.empty());
    for (const bool header : {false, true}) {
        for (size_t i = 0; i < cases.size(); ++i) {
            const SortCase& c = cases[i];
            MakeList(header ? CTL_LIST_HEADER : 0);
            // Shifts data indices past the header: with a header, selected 2 is row 3.
            const int32_t first = header ? 1 : 0;
            for (uint32_t k = 0; k < c.rows.size(); ++k) AddRow(c.rows[k].second, c.rows[k].first, k);
            // The texts have to be completed before the sort, since ByText compares the characters
            // themselves.
            TextStub::CompleteAll();
            Tick();
            CtlSet88(list, uintptr_t(first + int32_t(c.selected)));
            // Confirms the starting point; otherwise a selection that was never set would look
            // like one lost by the sort.
            ASSERT_EQ(Selected(), first + int32_t(c.selected));
            Sort(c.column, c.column == 0 ? ByText : ByValue);
            ASSERT_EQ(Rows(), first + int32_t(c.rows.size()));
            std::vector<uint32_t> got;
            for (int32_t r = first; r < Rows(); ++r) got.push_back(ValueAt(r, 2));
            EXPECT_EQ(got, c.order) << "case " << i << (header ? " with a header" : "");
            // With no selection there is no row to read, so this stops before ValueAt is asked for
            // row -1.
            ASSERT_GE(Selected(), first);
            EXPECT_EQ(ValueAt(Selected(), 2), c.selected) << "case " << i << ": the selection stays on its row";
            // Every round creates its list under the same owner with the same id 5, so the old one
            // has to go first.
            FrameDestroy(list);
            Tick();
        }
    }
}

TEST_F(CtlListSortCtl, SortedRowsAreHitWhereTheyAreDrawn) {
    MakeList(CTL_LIST_HEADER);
    const std::u16string names[] = {u"delta", u"alpha", u"charlie", u"bravo"};
    // All values are 0; only the text decides the order, and the last argument records where each
    // row started.
    for (uint32_t k = 0; k < 4; ++k) AddRow(names[k], 0, k);
    TextStub::CompleteAll();
    Tick();
    Sort(0, ByText);
    Tick();
    const FrameRect client = FrameGetClientRect(list);
    // The height of a text row is the larger of the font's height and a measured line, and the hit
    // points below are spaced by it.
    const float row = std::max(FrameGetFontHeight(list),
                               FrameMeasureText(list, u"A", uint32_t(-1), {0, 0, 1000, 1000}, 0, -1, 0, nullptr).height);
    // Rows from the top: the header, then alpha (1), bravo (3), charlie (2), delta (0).
    const uint32_t want[] = {1, 3, 2, 0};
    for (uint32_t i = 0; i < 4; ++i) {
        // In the list's own coordinates, y upwards from its bottom edge.
        CtlListHit hit{20, client.top - client.bottom - (float(i) + 1.5f) * row, -1, -1};
        // The point is (i + 1.5) rows below the top: one row for the header and a half to reach
        // the middle of the data row. For i = 0 that is 1.5 rows down, so row 1 is expected.
        FrameSendMessage(list, CTL_LIST_MSG_HIT, reinterpret_cast<uintptr_t>(&hit), 0);
        ASSERT_EQ(hit.row, int32_t(i) + 1) << "shown row " << i;
        EXPECT_EQ(ValueAt(hit.row, 2), want[i]) << "shown row " << i;
    }
}

}  // namespace
