// The drop list in a started frame system: opening and closing by keys and
// the mouse with their notifications, choosing in the panel, keyboard
// selection and type-ahead on the frame clock, the panel below or above the
// box, item texts pending until decoded, and the sort: the order of
// Python's stable sort (drop-sort-cases.txt, Tools/Refs/Engine/Controls/ctl-sort-model) with the
// selection on its item while the texts arrive in any order.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Frame/FrFont.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"

using namespace frtest;

namespace {

// A after B when its text, a to z upper-cased, is greater.
int ByText(const char16_t* a, uint32_t, const char16_t* b, uint32_t) {
    // Only a to z are folded, by subtracting 32, so 'b' (98) compares as 'B' (66); any other
    // character compares as it stands.
    auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    // The length arguments are ignored, so both texts must end in a zero. The first pair that
    // differs after folding decides.
    for (; *a && *b; ++a, ++b)
        if (up(*a) != up(*b)) return up(*a) > up(*b);
    // Reached when one text is a prefix of the other, or both are equal. "abc" against "ab" leaves
    // *a at 'c' and gives 1; "ab" against "abc", or against itself, gives 0, so equal texts never
    // ask to change places.
    return *a != 0;
}

// One case of the sort file. items holds value and text in the order of adding, deliver holds
// indexes into the pending texts, and order holds the item values expected from top to bottom at
// the end. selected is sent as a row but later compared with an item's value, so the chosen item's
// value must equal its row when it is selected.
struct SortCase {
    std::vector<std::pair<uint32_t, std::u16string>> items;
    uint32_t selected = 0;
    std::vector<uint32_t> deliver, order;
};
// Each case is a head line (a word, the item count, the selected item), then one line per item,
// then the deliver and order lines. If the file can't be opened the result is empty, which the
// caller's check on the number of cases catches.
std::vector<SortCase> ReadSortCases() {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Controls/drop-sort-cases.txt");
    std::vector<SortCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream head(line);
        std::string word;
        SortCase c;
        size_t n = 0;
        head >> word >> n >> c.selected;
        for (size_t k = 0; k < n && std::getline(in, line); ++k) {
            // Only the first space splits the line, so an item's text may itself contain spaces.
            // The text is widened byte by byte, which suits plain ASCII only.
            const size_t space = line.find(' ');
            c.items.push_back({uint32_t(std::stoul(line.substr(0, space))),
                               std::u16string(line.begin() + ptrdiff_t(space) + 1, line.end())});
        }
        // Both lines start with a word that is read and dropped; the numbers after it run to the
        // end of the line, where the failed read ends the loop.
        for (std::vector<uint32_t>* v : {&c.deliver, &c.order}) {
            std::getline(in, line);
            std::istringstream s(line);
            s >> word;
            for (uint32_t x; s >> x;) v->push_back(x);
        }
        cases.push_back(c);
    }
    return cases;
}

// Holds one drop list at a time in box, under an owner that records what the list tells it. Texts
// stay pending in the stub until a test completes them, so the helpers pair TextStub::CompleteAll
// with a Tick before anything is checked.
class CtlDropListControl : public CycleTest {
protected:
    FrameId owner = 0, box = 0;
    std::vector<std::pair<uint32_t, intptr_t>> told;
    // Keeps each encoded text alive for the whole test. When the outer vector grows, the inner
    // vectors are moved with their buffers, so pointers handed out earlier stay valid.
    std::vector<std::vector<uint16_t>> texts;

    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        TextStub::Bind();
        FrameFontsReset();
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 12}, 0, nullptr, nullptr);
        owner = Box("owner", root, 0, 0, 1000, 700);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // box is read when the notification comes, so the filter follows whichever list the
            // test made last. Codes below 6 are left out of told but still passed on.
            if (n->frame == box && n->code >= 6) told.push_back({n->code, intptr_t(n->wparam)});
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        // The base fixture goes down while the text stub is still bound, so any use of texts
        // during that step still meets the stub.
        CycleTest::TearDown();
        TextStub::Unbind();
        FrameFontsReset();
    }
    const uint16_t* Encoded(const std::u16string& t) {
        texts.emplace_back(t.begin(), t.end());
        // The terminator must be added before data() is taken, because push_back may move the
        // buffer.
        texts.back().push_back(0);
        return texts.back().data();
    }
    FrameId MakeBox(uint32_t style, const std::vector<std::u16string>& items, FramePoint at = {100, 400}) {
        box = FrameCreate(owner, style, 4, CtlDropListProc, 0, nullptr);
        FrameSetRect(box, at, {150, 16});
        // Values start at 100 while rows start at 0, so row 2 has value 102 and the two can't be
        // mistaken for each other.
        for (uint32_t k = 0; k < items.size(); ++k) CtlDropListAddItem(box, Encoded(items[k]), 100 + k);
        TextStub::CompleteAll();
        Tick();
        return box;
    }
    std::u16string ItemText(uint32_t k) const {
        // The buffer is not initialised, so the call has to write a terminator even for a text
        // that is still pending.
        char16_t buf[64];
        CtlDropListGetItemText(box, k, buf, 64);
        return buf;
    }
    void Key(uint32_t code) {
        KeyDown(code);
        KeyUp(code);
        Tick();
    }
    FrameId Panel() const { return FrameGetChild(box, CTL_DROPLIST_CHILD_PANEL); }
    // Leaves an opened notification in told; a test that counts later ones must clear it first.
    void OpenByKey() {
        FrameSetFocus(box);
        Key(28);
        TextStub::CompleteAll();  // the panel's rows
        Tick();
    }
};

TEST_F(CtlDropListControl, TheSelectionStaysOnItsItemWhileSortedTextsArriveInAnyOrder) {
    const std::vector<SortCase> cases = ReadSortCases();
    ASSERT_EQ(cases.size(), 3u);
    for (const SortCase& c : cases) {
        // MakeBox is not used here because it would complete the texts at once, and this test
        // needs them pending while the sort and the selection are set.
        box = FrameCreate(owner, 0, 4, CtlDropListProc, 0, nullptr);
        for (const auto& [value, text] : c.items) CtlDropListAddItem(box, Encoded(text), value);
        FrameSendMessage(box, CTL_DROPLIST_MSG_SORT, reinterpret_cast<uintptr_t>(&ByText), 0);
        FrameSendMessage(box, CTL_DROPLIST_MSG_SELECT, c.selected, 0);
        // The texts arrive in the case's order; after each the player's
        // choice is still the item chosen.
        std::vector<TextStub::Pending> pending;
        // Taking the list out of the stub lets the test call each completion itself, and a request
        // added meanwhile can't disturb the indexes. pending[k] is taken to be the text of the
        // k-th item added.
        pending.swap(TextStub::Get().pending);
        ASSERT_EQ(pending.size(), c.items.size());
        for (uint32_t k : c.deliver) {
            pending[k].done(pending[k].user, pending[k].text.c_str());
            const int32_t s = CtlDropListGetSelection(box);
            // Without a selection the result is -1, which must be ruled out before the cast to an
            // unsigned row.
            ASSERT_GE(s, 0);
            ASSERT_EQ(CtlDropListGetItemValue(box, uint32_t(s)), c.selected) << "after the text of item " << k;
        }
        std::vector<uint32_t> order;
        for (uint32_t k = 0; k < c.items.size(); ++k) order.push_back(CtlDropListGetItemValue(box, k));
        EXPECT_EQ(order, c.order);
        // told is not cleared between cases, so neither selecting by message nor moving rows while
        // sorting may notify in any of them.
        EXPECT_TRUE(told.empty());
        FrameDestroy(box);
    }
}

TEST_F(CtlDropListControl, KeysOpenTheListAndStepTheSelectionNotifyingEachChange) {
    MakeBox(0, {});
    OpenByKey();
    EXPECT_TRUE(CtlDropListIsOpen(box));
    EXPECT_EQ(told, (std::vector<std::pair<uint32_t, intptr_t>>{{CTL_DROPLIST_OPENED, 0}}));
    Key(28);  // nothing to select
    EXPECT_EQ(CtlDropListGetSelection(box), -1);
    Key(9);
    EXPECT_FALSE(CtlDropListIsOpen(box));
    // The first list has to go before MakeBox overwrites box, the only record of its id.
    FrameDestroy(box);
    told.clear();
    MakeBox(0, {u"One", u"Two", u"Three"});
    FrameSendMessage(box, CTL_DROPLIST_MSG_SELECT, 1, 0);  // never tells
    OpenByKey();
    told.clear();
    // The steps build on each other from row 1 of three: 28 moves to row 2 and then stays there,
    // 31 moves back to 1, 29 moves to 0 and then stays. A key that changes nothing must tell
    // nothing.
    const struct {
        uint32_t key;
        int32_t  selected;
        bool     told;
    } steps[] = {{28, 2, true}, {28, 2, false}, {31, 1, true}, {29, 0, true}, {29, 0, false}};
    for (const auto& s : steps) {
        told.clear();
        Key(s.key);
        EXPECT_EQ(CtlDropListGetSelection(box), s.selected) << s.key;
        EXPECT_EQ(told.size(), s.told ? 1u : 0u) << s.key;
    }
    Key(20);
    EXPECT_FALSE(CtlDropListIsOpen(box));
    EXPECT_EQ(told.back().first, uint32_t(CTL_DROPLIST_CLOSED));
}

// The rows are unsorted, so "ab" finds abacus in row 1 before Absolute in row 2.
TEST_F(CtlDropListControl, TypeAheadFindsThePrefixAndStartsAgainAfterASecond) {
    MakeBox(CTL_DROPLIST_KEYBOARD, {u"Apple", u"abacus", u"Absolute", u"Banana"});
    OpenByKey();
    Key('A');
    EXPECT_EQ(CtlDropListGetSelection(box), 0);
    Key('B');
    EXPECT_EQ(CtlDropListGetSelection(box), 1);  // "ab" in either case
    // 70 ticks of 16 make 1120. Had the old prefix been kept, the next B would search for "abb",
    // which no item starts with; alone it finds Banana in row 3.
    for (int i = 0; i < 70; ++i) Tick(16);      // over a second: the search starts again
    Key('B');
    EXPECT_EQ(CtlDropListGetSelection(box), 3);
}

TEST_F(CtlDropListControl, APressOpensAndAReleaseOverARowChoosesItEvenAnUnselectableOne) {
    MakeBox(0, {u"One", u"Two"});
    CtlDropListAddUnselectable(box, Encoded(u"Locked"), 7);
    TextStub::CompleteAll();
    Tick();
    const FrameRect b = FrameGetClientRect(box);
    // The box is 16 high, so 8 above its bottom is its middle. The button stays down until the
    // release over the panel.
    Move(b.left + 10, b.bottom + 8);
    Down(0, b.left + 10, b.bottom + 8, 1);
    Tick();
    TextStub::CompleteAll();
    Tick();
    ASSERT_TRUE(CtlDropListIsOpen(box));
    const FrameRect p = FrameGetClientRect(Panel());
    EXPECT_LE(p.top, b.bottom + 0.01f);  // hanging below the box
    // Release over the third row (the panel's rows are a line high each).
    CtlListHit hit{10, 0, -1, -1};
    // y grows upwards, so the search starts just under the panel's top and goes down one unit at a
    // time. The hit record is filled afresh on each pass, in coordinates relative to the panel's
    // bottom.
    for (float y = p.top - 1; y > p.bottom && hit.row != 2; y -= 1) {
        hit = {10, y - p.bottom, -1, -1};
        FrameSendMessage(Panel(), CTL_LIST_MSG_HIT, reinterpret_cast<uintptr_t>(&hit), 0);
    }
    ASSERT_EQ(hit.row, 2);
    Move(p.left + 10, p.bottom + hit.y, 1);
    Up(0, p.left + 10, p.bottom + hit.y, 0);
    Tick();
    EXPECT_FALSE(CtlDropListIsOpen(box));
    EXPECT_EQ(CtlDropListGetSelection(box), 2);
    EXPECT_EQ((std::vector<std::pair<uint32_t, intptr_t>>{{CTL_DROPLIST_OPENED, 0}, {CTL_DROPLIST_CHANGED, 2},
                                                          {CTL_DROPLIST_CLOSED, 0}}),
              told);
}

// The box covers heights 5 to 21, which leaves only 5 units beneath it, too little for three rows.
TEST_F(CtlDropListControl, NearTheScreensBottomThePanelStandsOnTheBox) {
    MakeBox(0, {u"One", u"Two", u"Three"}, {100, 5});
    FrameSendMessage(box, CTL_DROPLIST_MSG_OPEN, 0, 0);
    TextStub::CompleteAll();
    Tick();
    ASSERT_TRUE(CtlDropListIsOpen(box));
    EXPECT_TRUE(told.empty());  // a programmatic open tells nothing
    const FrameRect b = FrameGetClientRect(box), p = FrameGetClientRect(Panel());
    EXPECT_GE(p.bottom, b.top - 0.01f);
    EXPECT_GT(p.top, p.bottom);
}

TEST_F(CtlDropListControl, AnItemsTextIsEmptyUntilItIsDecoded) {
    box = FrameCreate(owner, 0, 4, CtlDropListProc, 0, nullptr);
    CtlDropListAddItem(box, Encoded(u"Later"), 1);
    EXPECT_EQ(ItemText(0), u"");
    TextStub::CompleteAll();
    EXPECT_EQ(ItemText(0), u"Later");
    FrameSendMessage(box, CTL_DROPLIST_MSG_CLEAR, 0, 0);
    // Starts at 9 so that a message that wrote nothing would not pass for an empty list.
    uint32_t count = 9;
    FrameSendMessage(box, CTL_DROPLIST_MSG_COUNT, reinterpret_cast<uintptr_t>(&count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(CtlDropListGetSelection(box), -1);
}

}  // namespace
