// The selectable text item on a started frame system with the tests' text
// service: the natural comparison against the cases the Python key
// (Tools/Refs/Engine/Controls/ctl-natural-key) checks, sorting items with the sort procedure,
// selection and activation requests from pointer input by style and state,
// labels and the text rectangles handed to the draw messages, sizes, and
// encoded, literal and cleared texts.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlTextSelectable.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"

using namespace frtest;

namespace {

// UTF-8 with \uXXXX code units, as the case file writes texts.
std::u16string Units(const std::string& field) {
    // Escapes are taken one code unit at a time, so a character outside the basic plane can be
    // written as two of them, and a lone surrogate can be written too.
    std::u16string out;
    for (size_t i = 0; i < field.size();) {
        if (field.compare(i, 2, "\\u") == 0) {
            out.push_back(char16_t(std::stoul(field.substr(i + 2, 4), nullptr, 16)));
            // Six characters are consumed: the backslash, the u and four hex digits. A field with
            // no hex digit after the u makes std::stoul throw, which fails the test.
            i += 6;
            continue;
        }
        // Finds the length of one UTF-8 sequence by counting the continuation bytes, those of the
        // form 10xxxxxx. For E2 82 AC the count goes from 1 to 3, and the three bytes become the
        // single unit 20AC.
        size_t n = 1;
        while (i + n < field.size() && (uint8_t(field[i + n]) & 0xC0) == 0x80) ++n;
        // One code point needs at most two units, so four leave room for the terminator at which
        // the append below stops.
        char16_t buf[4] = {};
        StrFromUtf8(buf, 4, field.substr(i, n).c_str());
        out += buf;
        i += n;
    }
    return out;
}

TEST(CtlTextNaturalCompare, AgreesWithTheSortKeyInBothOrders) {
    std::ifstream in(VY_SOURCE_DIR "/Tests/Engine/Controls/natural-cases.txt");
    ASSERT_TRUE(in) << "natural-cases.txt";
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        size_t start = 0;
        // Splits at tabs and keeps empty fields, so a line may compare against an empty text. The
        // loop leaves the part after the last tab, which is added below; three tabs therefore give
        // the four fields required.
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            f.push_back(line.substr(start, tab - start));
        f.push_back(line.substr(start));
        ASSERT_EQ(f.size(), 4u) << line;
        // The first field is the exact result expected, not just its sign. Swapping the texts has
        // to negate it, so a case of 0 must give 0 both ways.
        const int32_t want = std::stoi(f[0]);
        const std::u16string a = Units(f[2]), b = Units(f[3]);
        EXPECT_EQ(CtlTextNaturalCompare(a.c_str(), b.c_str()), want) << f[2] << " vs " << f[3];
        EXPECT_EQ(CtlTextNaturalCompare(b.c_str(), a.c_str()), -want) << f[3] << " vs " << f[2];
        ++cases;
    }
    // Guards against a case file that opens but holds little or nothing, where the loop would pass
    // without comparing anything.
    EXPECT_GT(cases, 20);
}

// The spy is a plain function without room for a test's state, so its lines are kept in a static
// list. SetUp empties it, as it would otherwise carry over from test to test.
std::vector<std::string>& Draws() {
    static std::vector<std::string> d;
    return d;
}
// Above the item: records the label and text draws as "<msg> <text> <left> <right>".
uint32_t DrawSpy(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == CTL_TEXTSEL_DRAW_TEXT || rec->msg == CTL_TEXTSEL_DRAW_LABEL) {
        const auto* r = reinterpret_cast<const FrameTextDrawRecord*>(w);
        std::string t;
        // Each unit is narrowed to a char, which suits the ASCII texts used here; other texts
        // would be recorded garbled.
        for (uint32_t i = 0; i < r->count; ++i) t.push_back(char(r->text[i]));
        Draws().push_back(std::to_string(rec->msg) + " " + t + " " + std::to_string(int(r->rect.left)) + " " +
                          std::to_string(int(r->rect.right)));
    } else if (rec->msg == CTL_TEXTSEL_BACKGROUND) {
        Draws().push_back("82");
    }
    // The message is passed on after recording, so the item still handles it as it would without
    // the spy.
    return FrameCallNext(rec, w, l);
}

using Lines = std::vector<std::string>;

class CtlTextSelectableTest : public CycleTest {
protected:
    FrameId list = 0;
    Lines notes;
    // When false, the owner records the requests but leaves every highlight as it is, so a test
    // can set and clear it by hand.
    bool ownerHighlights = true;
    void SetUp() override {
        CycleTest::SetUp();
        TextStub::Bind();
        Draws().clear();
        list = Box("list", root, 0, 0, 600, 400);
        // The owner as a frame list is: a selection request highlights the
        // item and clears the previous one.
        On(list, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->code >= FRAME_NOTIFY_FIRST_USER) {
                std::string line = NameOf(n->frame) + " " + std::to_string(n->code);
                // The wparam is read as a mouse record for an activation alone. The coordinate is
                // cut to a whole number to keep the expected lines simple.
                if (n->code == CTL_TEXTSEL_ACTIVATE)
                    line += " at " + std::to_string(int(reinterpret_cast<const FrameMouseRecord*>(n->wparam)->x));
                notes.push_back(line);
                if (n->code == CTL_TEXTSEL_SELECT && ownerHighlights) {
                    // The previous item may have lost its highlight by other means, so it is asked
                    // first. The new item is highlighted while its request is still being
                    // delivered, which is why a press can go on to activate it.
                    if (current && CtlTextSelectableIsHighlighted(current)) CtlCmd70(current);
                    current = n->frame;
                    CtlSet71(current, 0);
                }
            }
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        CycleTest::TearDown();
        TextStub::Unbind();
    }
    // The item the owner highlighted last, 0 before the first request. A highlight that a test
    // sets directly does not change it.
    FrameId current = 0;
    // An item at {10, y}, 200 by 20.
    FrameId Item(const std::string& name, uint32_t style, float y, const char16_t* literal = nullptr) {
        const FrameId f = FrameCreate(list, style, uint32_t(y), CtlTextSelectableProc, 0, nullptr);
        S().names[f] = name;
        FrameSetRect(f, {10, y}, {200, 20});
        // Without a literal the item stays as created, with no text at all.
        if (literal) CtlSet79(f, reinterpret_cast<uintptr_t>(literal));
        return f;
    }
    // Returns the lines and empties the list in one step, so each check sees just what happened
    // since the one before.
    Lines Notes() {
        Lines out;
        out.swap(notes);
        return out;
    }
    static std::u16string Text(FrameId f) {
        Array<char16_t> out{16};
        CtlTextSelectableGetText(f, &out);
        return std::u16string(out.data);
    }
    static FrameSize Query(FrameId f, float avail = 1000) {
        // Both answers start at -1, a value no test expects, so a query left unanswered cannot
        // pass for a size of 0.
        float answer[2] = {-1, -1};
        FrameSizeQuery q{avail, avail, answer};
        FrameDispatch(f, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
        return {answer[0], answer[1]};
    }
};

TEST_F(CtlTextSelectableTest, TheSortProcedureOrdersZeroPaddedNumbersByValue) {
    const char16_t* texts[] = {u"Slot10", u"Slot08", u"Slot100", u"Slot9", u"Slot1", u"Slot09"};
    std::vector<FrameId> items;
    for (const char16_t* t : texts) items.push_back(Item("i", 0, 10, t));
    // The item a goes first when b sorts after it. Equal items give false both ways, as a strict
    // ordering requires, and the stable sort then keeps their input order: Slot9 was listed before
    // Slot09 and stays there.
    std::stable_sort(items.begin(), items.end(),
                     [](FrameId a, FrameId b) { return CtlTextSelectableSortProc(b, a) == 1; });
    std::vector<std::u16string> order;
    for (FrameId f : items) order.push_back(Text(f));
    EXPECT_EQ(order, (std::vector<std::u16string>{u"Slot1", u"Slot08", u"Slot9", u"Slot09", u"Slot10", u"Slot100"}));
    EXPECT_EQ(CtlTextSelectableSortProc(items[1], items[3]), 0u) << "equal values do not sort after";
}

TEST_F(CtlTextSelectableTest, PressesAskToSelectThenActivateByStyleAndState) {
    const FrameId a = Item("a", 0, 10, u"alpha");
    const FrameId b = Item("b", CTL_TEXTSEL_ON_RELEASE, 40, u"beta");
    const FrameId c = Item("c", CTL_TEXTSEL_HOVER_SELECTS, 70, u"gamma");
    const FrameId off = Item("off", 0, 100, u"off");
    CtlSet77(off, 0);
    Tick();
    Move(50, 20);
    Down(0, 50, 20, 1);
    // The press selects first and activates second. The x is 50 less the item's left edge of 10
    // and its inset of 1, hence 39; the click at 60 below gives 49 in the same way.
    EXPECT_EQ(Notes(), (Lines{"a 7", "a 8 at 39"}));
    Up(0, 50, 20, 0);
    EXPECT_TRUE(CtlTextSelectableIsHighlighted(a));
    Click(0, 60, 20);
    EXPECT_EQ(Notes(), (Lines{"a 8 at 49"})) << "a highlighted item only activates";
    // Activation on release, and only inside.
    Move(50, 50);
    Down(0, 50, 50, 1);
    EXPECT_EQ(Notes(), (Lines{"b 7"}));
    Up(0, 50, 50, 0);
    EXPECT_EQ(Notes(), (Lines{"b 8 at 39"})) << "x in the client area, inside the 1-unit inset";
    EXPECT_TRUE(CtlTextSelectableIsHighlighted(b));
    EXPECT_FALSE(CtlTextSelectableIsHighlighted(a));
    // The item is highlighted by now, so this press asks for nothing, and the release at y 300 is
    // outside the item and does not activate it.
    Down(0, 50, 50, 1);
    Move(50, 300, 1);
    Up(0, 50, 300, 0);
    EXPECT_TRUE(Notes().empty());
    // Hovering asks to select with the style, once highlighted no more.
    Move(50, 80);
    Move(55, 80);
    EXPECT_EQ(Notes(), (Lines{"c 7"}));
    // Disabled: nothing; the other buttons: nothing.
    Move(50, 110);
    Click(0, 50, 110);
    // The highlight has moved on to c, so a press that item a accepted would show up here as at
    // least "a 7".
    Click(2, 50, 20);
    EXPECT_TRUE(Notes().empty());
    EXPECT_FALSE(CtlTextSelectableIsEnabled(off));
    EXPECT_TRUE(CtlTextSelectableIsEnabled(c));
}

TEST_F(CtlTextSelectableTest, LosingTheHighlightByHidingOrDisablingIsReported) {
    ownerHighlights = false;
    const FrameId a = Item("a", 0, 10, u"alpha");
    CtlSet71(a, 0);
    CtlSet77(a, 1);
    FrameShow(a, false);
    EXPECT_EQ(Notes(), (Lines{"a 6"}));
    FrameShow(a, true);
    // The passive owner did not clear the highlight when the item was hidden, so disabling it is
    // reported a second time.
    CtlSet77(a, 0);
    EXPECT_EQ(Notes(), (Lines{"a 6"}));
    CtlCmd70(a);
    CtlSet77(a, 1);
    FrameShow(a, false);
    EXPECT_TRUE(Notes().empty()) << "not highlighted: nothing to report";
}

TEST_F(CtlTextSelectableTest, ALabelTakesItsWidthAndTheTextStartsAfterIt) {
    const FrameId f = Item("f", 0, 10, u"Key");
    FrameAddHandler(f, DrawSpy, 0);
    // Measured before any label is set, as the base for the width check further down.
    const FrameSize plain = Query(f);
    Tick();
    EXPECT_EQ(Draws(), (Lines{"80 Key 0 198", "82"})) << "label -1: no label and no width; the insets leave 198";
    CtlTextSelectableSetLabel(f, 0, 30);
    Draws().clear();
    // Nothing here asks for a redraw except the new label, so the lines recorded in this tick show
    // that setting it is enough.
    Tick();
    EXPECT_EQ(Draws(), (Lines{"81 0 0 30", "80 Key 30 198", "82"}));
    // Starts at -2, which is neither the unset label's -1 nor an expected result, so both fields
    // must have been written by the message.
    CtlTextSelectableLabel label{-2, -2};
    FrameSendMessage(f, CTL_TEXTSEL_GET_LABEL, 0, reinterpret_cast<uintptr_t>(&label));
    EXPECT_EQ(label.number, 0);
    EXPECT_EQ(label.width, 30);
    EXPECT_FLOAT_EQ(Query(f).width, plain.width + 30);
    EXPECT_FLOAT_EQ(Query(f, 20).width, 20) << "at most the available width";
    // A label wider than the item is cut to it.
    CtlTextSelectableSetLabel(f, 12, 500);
    Draws().clear();
    Tick();
    // The label takes the whole 198, the item's 200 less an inset of 1 on each side. The text is
    // still drawn, in a rectangle of no width from 198 to 198.
    EXPECT_EQ(Draws(), (Lines{"81 12 0 198", "80 Key 198 198", "82"}));
}

TEST_F(CtlTextSelectableTest, SizesOfEmptyItemsAndLabelledOnes) {
    const FrameId empty = Item("e", 0, 10);
    const FrameId line = Item("l", CTL_TEXTSEL_KEEP_LINE, 40);
    const float fh = FrameGetFontHeight(line);
    // The line has to be taller than 2, or the query with 2 units available below would not show
    // any cutting.
    ASSERT_GT(fh, 2);
    EXPECT_EQ(Query(empty).width, 0);
    EXPECT_EQ(Query(empty).height, 0);
    EXPECT_EQ(Query(line).width, 0);
    EXPECT_FLOAT_EQ(Query(line).height, fh);
    EXPECT_FLOAT_EQ(Query(line, 2).height, 2) << "at most the available height";
    CtlTextSelectableSetLabel(empty, 3, 15);
    EXPECT_FLOAT_EQ(Query(empty).width, 15);
    // A label gives an empty item the height of a line even without the keep-line style.
    EXPECT_FLOAT_EQ(Query(empty).height, fh);
}

TEST_F(CtlTextSelectableTest, EncodedLiteralAndClearedTexts) {
    const std::vector<uint16_t> hello{'H', 'i', 0};
    const FrameId f = FrameCreate(list, 0, 1, CtlTextSelectableProc, reinterpret_cast<uintptr_t>(hello.data()), nullptr);
    S().names[f] = "f";
    EXPECT_EQ(Text(f), u"");
    TextStub::CompleteAll();
    EXPECT_EQ(Notes(), (Lines{"f 9"}));
    EXPECT_EQ(Text(f), u"Hi");
    // The same text again is ignored: nothing is decoded.
    CtlSet78(f, reinterpret_cast<uintptr_t>(hello.data()));
    // No decoding is pending, and the text read next is still the decoded one, so it was not
    // dropped either.
    EXPECT_EQ(TextStub::Live(), 0u);
    EXPECT_EQ(Text(f), u"Hi");
    // A font-set change decodes it again.
    FrameSetFontSet(FrameGetFontSet(), 1);
    EXPECT_EQ(Text(f), u"");
    TextStub::CompleteAll();
    EXPECT_EQ(Text(f), u"Hi");
    // Throws away the notices of the decodings so far; the check below must see none from the
    // stale one.
    Notes();
    // A literal is shown at once; a decoding that arrives after it is stale.
    CtlSet78(f, reinterpret_cast<uintptr_t>(std::vector<uint16_t>{'X', 0}.data()));
    CtlSet79(f, reinterpret_cast<uintptr_t>(u"Hi"));
    TextStub::CompleteAll();
    EXPECT_EQ(Text(f), u"Hi");
    EXPECT_TRUE(Notes().empty());
    FrameSetFontSet(FrameGetFontSet(), 1);
    // The literal has replaced the encoded source, so a font-set change finds nothing to decode.
    EXPECT_EQ(TextStub::Live(), 0u);
    // Null clears.
    CtlSet79(f, 0);
    EXPECT_EQ(Text(f), u"");
    EXPECT_EQ(Query(f).width, 0);
}

}  // namespace
