// The edit box on a started frame system: its text state against the
// scripts of Tools/Refs/Engine/Controls/ctl-edit-model, the outside texts it must refuse
// (clipboard, input method), password handling, notifications, focus and the
// input-method requests, and the binding of the event layer's input context.
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Base/Os/OsClipboard.h"
#include "Base/Os/OsInput.h"
#include "Base/rtl/Array.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlIme.h"
#include "Engine/Controls/CtlServices.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Frame/FrSystem.h"
#include "Shell/ControlBinding.h"
#include "Shell/Evt.h"
#include "Tests/Engine/Controls/RecordingIme.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"

using namespace frtest;
using imetest::ImeCalls;
using imetest::Narrow;
using imetest::RecordingIme;

namespace {

// Fields of a case line; quoted fields unescaped (\xHH, \uHHHH, \").
std::vector<std::u16string> Fields(const std::string& line) {
    // Fields are split at runs of spaces, and a quoted field may hold spaces itself: "a b" 3 3 ""
    // gives the four fields a b, 3, 3 and an empty one.
    std::vector<std::u16string> out;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        std::u16string f;
        if (line[i] == '"') {
            for (++i; line[i] != '"';) {
                if (line[i] == '\\') {
                    const char n = line[i + 1];
                    if (n == 'x' || n == 'u') {
                        // The digit count is fixed, two after x and four after u, so a hex letter
                        // that follows the escape stays plain text: \x01d is unit 1 and then d.
                        // With the backslash and the letter, i moves on by 4 or 6.
                        const size_t len = n == 'x' ? 2 : 4;
                        f.push_back(char16_t(std::stoul(line.substr(i + 2, len), nullptr, 16)));
                        i += 2 + len;
                        continue;
                    }
                    // Any other escaped character stands for itself, which is how a quote gets
                    // into a quoted field without ending it.
                    f.push_back(char16_t(n));
                    i += 2;
                    continue;
                }
                // The cast through uint8_t stops sign extension where char is signed: byte 0xE9
                // becomes unit 0x00E9, not 0xFFE9.
                f.push_back(char16_t(uint8_t(line[i++])));
            }
            ++i;
        } else {
            // The last field has no space after it, so find gives npos and the line's size takes
            // over as the end.
            const size_t j = std::min(line.find(' ', i), line.size());
            for (; i < j; ++i) f.push_back(char16_t(line[i]));
        }
        // An empty quoted field is kept as well; the check for four expected values counts on it
        // when the text or the clipboard is empty.
        out.push_back(f);
    }
    return out;
}

// Goes through Narrow because std::stoul takes no char16_t text. A field that starts with no digit
// makes stoul throw, which fails the test instead of reading as 0.
uint32_t Number(const std::u16string& s, int base = 10) { return uint32_t(std::stoul(Narrow(s), nullptr, base)); }

std::u16string Clipboard() {
    Array<char16_t> a{64};
    OsClipboardGetText(4096, &a);
    // The string is built from the bare pointer, so it ends at the first zero unit.
    return a.data;
}

// The service callback in SetUp has to be a plain function pointer and cannot capture the fixture,
// so the pairs it records live in this function's static. They outlast a test, and SetUp clears
// them.
std::vector<std::pair<uint32_t, uint32_t>>& Contexts() {
    static std::vector<std::pair<uint32_t, uint32_t>> c;
    return c;
}

// Messages are dispatched straight to a box, so most tests need no focus and no real keyboard.
// What comes back is read from four places: the box's CtlEditState, the notifications at the
// owner, the calls the recording input method took, and the requests in the device's command
// stream.
class CtlEditTest : public CycleTest {
protected:
    FrameId owner = 0;
    // Notification codes in the order the owner got them. Setting up a box may notify too, so
    // tests clear this just before the action they check.
    std::vector<uint32_t> notes;
    void SetUp() override {
        CycleTest::SetUp();
        TextStub::Bind();
        OsInputSetImeModule(RecordingIme());
        // These lists are static and would still hold the calls of the test before.
        ImeCalls().clear();
        Contexts().clear();
        // Static, so the table outlives SetUp while the controls use it. The one service filled in
        // records the input context as a pair, state first and mode second.
        static const CtlServices services{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          [](uint32_t s, uint32_t m) { Contexts().push_back({s, m}); }};
        CtlSetServices(&services);
        // The clipboard is shared between tests; the empty-paste case depends on it starting out
        // empty.
        OsClipboardSetText(u"");
        owner = Box("owner", root, 0, 0, 800, 600);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // Codes below the user range are left out, so the expected lists hold the edit box's
            // own codes and nothing of the frame system's. The message is still passed on
            // afterwards.
            if (n->code >= FRAME_NOTIFY_FIRST_USER) notes.push_back(n->code);
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        // The base goes down first, while the text stub, the input method and the services are
        // still bound, so that whatever the frames call on their way out finds them.
        CycleTest::TearDown();
        TextStub::Unbind();
        OsInputSetImeModule(nullptr);
        CtlSetServices(nullptr);
    }
    FrameId Edit(uint32_t style, float w = 300) {
        // The child id is 1 for all boxes, even when a test holds two at once; they are told apart
        // by the FrameId returned here.
        const FrameId f = FrameCreate(owner, style, 1, CtlEditProc, 0, nullptr);
        FrameSetRect(f, {10, 10}, {w, 24});
        return f;
    }
    static void Type(FrameId f, char16_t c) {
        // The character message carries a record of three words with the UTF-16 unit in the first.
        // No key message goes with it, so Type exercises character input alone.
        const uint32_t rec[3] = {c, 0, 0};
        FrameDispatch(f, FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(rec), 0);
    }
    static void Press(FrameId f, uint32_t code, uint32_t mods = 0) {
        // Only a key-down is sent, with no character after it; what a test sees from Press is the
        // box's handling of the key itself.
        const FrameKeyRecord k{code, 0, mods};
        FrameDispatch(f, FRAME_MSG_KEY_DOWN, reinterpret_cast<uintptr_t>(&k), 0);
    }
    static void ImeActive(FrameId f) {
        // State 0x40 and mode 1. A composition sent before this message leaves the text as it was,
        // and the state comes back in the context pair recorded when the box loses focus.
        const CtlEditImeMode m{0x40, 1};
        FrameDispatch(f, 25, reinterpret_cast<uintptr_t>(&m), 0);
    }
    static void Compose(FrameId f, uint32_t caret, uint32_t anchor, bool composing, const std::u16string& t,
                        const std::vector<CtlEditRun>& runs = {}) {
        // The count includes the terminating zero that c_str() guarantees, hence size() + 1.
        // Sending the text with composing false is what finishes a composition.
        const CtlEditComposition c{caret,         anchor, 0, composing, 0, t.c_str(), uint32_t(t.size() + 1),
                                   runs.data(), uint32_t(runs.size())};
        FrameDispatch(f, 29, reinterpret_cast<uintptr_t>(&c), 0);
    }
    static std::u16string Text(FrameId f) {
        const CtlEditState* s = CtlEditGetState(f);
        // This is the stored text, taken by length. In a box that collapses spaces it can end in a
        // space that CtlEditGetTextLength leaves out.
        return std::u16string(s->text.Data(), s->text.Length());
    }
    // The input-method requests the device was given since the test began.
    std::vector<uint32_t> ImeRequests() const {
        std::vector<uint32_t> out;
        for (const grtest::RunRec& run : grtest::runs) {
            // Walks the raw command stream. A command begins with its size and its op, four bytes
            // each, so fewer than 8 bytes left cannot hold another one.
            for (size_t at = 0; at + 8 <= run.bytes.size();) {
                const uint32_t size = run.Word(at), op = run.Word(at + 4);
                if (op == DDI_IME) out.push_back(run.Word(at + offsetof(DdiCmdIme, request)));
                // A size of 0 would leave the walk standing on the same command for ever.
                if (size == 0) break;
                // A draw batch is stepped over by the word at byte 12, not by its leading size;
                // using the size there would land inside the batch and read its data as commands.
                at += op == DDI_DRAW_BATCH ? run.Word(at + 12) : size;
            }
        }
        return out;
    }
};

// Replays scripts from a text file. A box line gives a style and an input-method flag, step lines
// follow, and end destroys the box. A step such as c 61 = "a" 1 1 "" types unit 0x61 and then
// expects text a, caret 1, anchor 1 and an empty clipboard.
TEST_F(CtlEditTest, TextCaretAndAnchorAgreeWithTheModelAfterEveryStep) {
    std::ifstream in(VY_SOURCE_DIR "/Tests/Engine/Controls/edit-cases.txt");
    ASSERT_TRUE(in) << "edit-cases.txt";
    std::string line;
    FrameId box = 0;
    int scripts = 0, steps = 0, number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        // rfind with position 0 can match at the start alone, so this is a prefix test that does
        // not search the rest of the line.
        if (line.rfind("box ", 0) == 0) {
            const std::vector<std::u16string> f = Fields(line);
            // The style is in hex, unlike the other numbers of a script, which are decimal apart
            // from typed characters.
            box = Edit(Number(f[1], 16));
            if (Number(f[2])) ImeActive(box);
            // Each script expects an empty clipboard at its start, whatever the one before it
            // copied.
            OsClipboardSetText(u"");
            ++scripts;
            continue;
        }
        if (line == "end") {
            FrameDestroy(box);
            box = 0;
            continue;
        }
        // The first separator splits the line before any unquoting, so a quoted text in the
        // operation has to write that sequence with an escape.
        const size_t eq = line.find(" = ");
        ASSERT_NE(eq, std::string::npos) << number;
        const std::vector<std::u16string> op = Fields(line.substr(0, eq)), want = Fields(line.substr(eq + 3));
        ASSERT_EQ(want.size(), 4u) << number;
        switch (char(op[0][0])) {
        case 'c': Type(box, char16_t(Number(op[1], 16))); break;
        case 'k': Press(box, Number(op[1]), Number(op[2])); break;
        case 'p':
            // The clipboard is filled before the key is pressed, so the clipboard expected after a
            // paste step is the pasted text itself, even where the box refuses some of it.
            OsClipboardSetText(op[1].c_str());
            Press(box, CTL_EDIT_KEY_V, CTL_EDIT_MOD_CTRL);
            break;
        case 's': CtlEditSetText(box, op[1].c_str()); break;
        case 'l': CtlSet74(box, Number(op[1])); break;
        case 'r': CtlSet75(box, Number(op[1])); break;
        case 'm': Compose(box, Number(op[1]), Number(op[2]), Number(op[3]) != 0, op[4]); break;
        default: FAIL() << "step " << line;
        }
        const CtlEditState* s = CtlEditGetState(box);
        // ASSERT and not EXPECT: later steps build on this state, so one mismatch would bring a
        // trail of others after it.
        ASSERT_EQ(Narrow(Text(box)), Narrow(want[0])) << "line " << number << ": " << line;
        ASSERT_EQ(s->caret, Number(want[1])) << "line " << number << ": " << line;
        ASSERT_EQ(s->anchor, Number(want[2])) << "line " << number << ": " << line;
        ASSERT_EQ(Narrow(Clipboard()), Narrow(want[3])) << "line " << number << ": " << line;
        ++steps;
    }
    // A cut or empty case file would otherwise pass without checking much.
    EXPECT_EQ(scripts, 5000);
    EXPECT_GT(steps, 20000);
}

// Texts from outside the box (clipboard, a finished composition) pass the
// same filters as typing: control characters and newlines stay out of one
// line, and so do characters the style bits refuse.
TEST_F(CtlEditTest, OutsideTextPassesTheFiltersTypingPasses) {
    struct Case {
        uint32_t       style;
        // In the table some literals are broken in two after a hex escape: \x01 followed directly
        // by d would be read as the single unit 0x1D.
        std::u16string outside, want;
    } cases[] = {
        {0, u"a\nb\tc\x01" u"d\x7f", u"abcd"},
        {CTL_EDIT_DIGITS, u"12ab3", u"123"},
        {CTL_EDIT_LETTERS, u"ab1 c", u"abc"},
        {CTL_EDIT_NO_SPACE, u"a b\r", u"ab"},
        {CTL_EDIT_UPPER, u"ab\x1b" u"c", u"ABC"},
        {CTL_EDIT_LETTERS | CTL_EDIT_COLLAPSE_SPACE, u"  a   b ", u"a b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.outside));
        const FrameId pasted = Edit(c.style);
        OsClipboardSetText(c.outside.c_str());
        Press(pasted, CTL_EDIT_KEY_V, CTL_EDIT_MOD_CTRL);
        std::u16string got = Text(pasted);
        // A trailing space stays in the stored text in case another word follows. For "  a   b "
        // the box may hold "a b " while its reported length is 3, so the copy is cut to "a b"
        // before comparing.
        if (c.style & CTL_EDIT_COLLAPSE_SPACE) got.resize(CtlEditGetTextLength(pasted));
        EXPECT_EQ(Narrow(got), Narrow(c.want));
        const FrameId composed = Edit(c.style);
        ImeActive(composed);
        // The text first stands in the box as an open composition, then the same text is sent as
        // finished; the result is checked after the second step.
        Compose(composed, 0, 0, true, c.outside);
        // Caret and anchor count units of the unfiltered text, so they can lie beyond what is
        // kept: for 12ab3 they are 5, while three digits remain.
        Compose(composed, uint32_t(c.outside.size()), uint32_t(c.outside.size()), false, c.outside);
        got = Text(composed);
        if (c.style & CTL_EDIT_COLLAPSE_SPACE) got.resize(CtlEditGetTextLength(composed));
        EXPECT_EQ(Narrow(got), Narrow(c.want));
        FrameDestroy(pasted);
        FrameDestroy(composed);
    }
}

TEST_F(CtlEditTest, APasswordBoxNeverHandsItsTextOutNorLosesItToACut) {
    const FrameId box = Edit(CTL_EDIT_PASSWORD);
    CtlEditSetText(box, u"secret");
    // A marker text: had copy or cut written anything, even an empty string, it would be gone.
    OsClipboardSetText(u"kept");
    Press(box, CTL_EDIT_KEY_A, CTL_EDIT_MOD_CTRL);
    Press(box, CTL_EDIT_KEY_C, CTL_EDIT_MOD_CTRL);
    EXPECT_EQ(Narrow(Clipboard()), "kept");
    // Drops what the setup and the copy may have sent, so the empty list below speaks for the
    // refused cut alone.
    notes.clear();
    Press(box, CTL_EDIT_KEY_X, CTL_EDIT_MOD_CTRL);
    EXPECT_EQ(Narrow(Clipboard()), "kept");
    EXPECT_EQ(Narrow(Text(box)), "secret");
    EXPECT_TRUE(notes.empty());
    // Shown as asterisks.
    uint32_t count = 0;
    const char16_t* shown = CtlEditGetState(box)->DisplayText(&count);
    EXPECT_EQ(Narrow(std::u16string(shown, count)), "******");
}

// Needs no frame system. It reads past Length() on purpose, up to index 6, which is still inside
// the block that held six letters and their zero.
TEST(CtlEditText, UnitsLetGoOfAreWiped) {
    CtlEditText t;
    t.Assign(u"secret", 6);
    t.Assign(u"ab", 2);
    // Index 2 is the new terminator; 3 to 5 held r, e, t and 6 the old terminator.
    for (uint32_t i = 2; i < 7; ++i) EXPECT_EQ(t.Data()[i], 0) << i;
    t.Assign(u"secret", 6);
    // Takes out units 1 to 3, that is e, c, r, and moves et down. The old places of e and t at 4
    // and 5 must then be zero, or the tail would remain in memory twice.
    t.Erase(1, 3);
    EXPECT_EQ(std::u16string(t.Data()), u"set");
    for (uint32_t i = 4; i < 7; ++i) EXPECT_EQ(t.Data()[i], 0) << i;
    t.Truncate(1);
    for (uint32_t i = 1; i < 7; ++i) EXPECT_EQ(t.Data()[i], 0) << i;
    // Growing past the first block keeps the text.
    std::u16string longer(100, u'x');
    // Inserted at the end of the remaining s, which makes 1 + 100 = 101 units.
    t.Insert(1, longer.c_str(), 100);
    EXPECT_EQ(t.Length(), 101u);
    EXPECT_EQ(t.At(0), u's');
}

// A change is reported for an accepted key even when the text stays the same, as for backspace or
// delete in an empty box and for an empty paste. Refused input reports nothing: a wrong character,
// a full or read-only box, a key with Alt, a forbidden paste.
TEST_F(CtlEditTest, KeysAndTypingNotifyTheParent) {
    struct Case {
        const char*           what;
        uint32_t              style;
        std::function<void(FrameId)> act;
        std::vector<uint32_t> want;
    } cases[] = {
        {"typed", 0, [](FrameId f) { Type(f, u'a'); }, {CTL_EDIT_CHANGED}},
        {"refused", CTL_EDIT_DIGITS, [](FrameId f) { Type(f, u'a'); }, {}},
        {"full", 0, [](FrameId f) { CtlSet74(f, 1); Type(f, u'a'); }, {}},
        {"read-only", 0, [](FrameId f) { CtlSet75(f, 1); Type(f, u'a'); Press(f, CTL_EDIT_KEY_BACK); }, {}},
        {"backspace at 0", 0, [](FrameId f) { Press(f, CTL_EDIT_KEY_BACK); }, {CTL_EDIT_CHANGED}},
        {"delete", 0, [](FrameId f) { Press(f, CTL_EDIT_KEY_DELETE); }, {CTL_EDIT_CHANGED}},
        {"enter", 0, [](FrameId f) { Press(f, CTL_EDIT_KEY_ENTER); Press(f, CTL_EDIT_KEY_PAD_ENTER); },
         {CTL_EDIT_ENTER, CTL_EDIT_ENTER}},
        {"escape", 0, [](FrameId f) { Press(f, CTL_EDIT_KEY_ESCAPE); }, {CTL_EDIT_ESCAPE}},
        {"tab", 0, [](FrameId f) { Press(f, CTL_EDIT_KEY_TAB); }, {CTL_EDIT_TAB}},
        {"alt", 0, [](FrameId f) { Press(f, CTL_EDIT_KEY_BACK, CTL_EDIT_MOD_ALT); }, {}},
        {"empty paste", 0, [](FrameId f) { Press(f, CTL_EDIT_KEY_V, CTL_EDIT_MOD_CTRL); }, {CTL_EDIT_CHANGED}},
        {"no paste", CTL_EDIT_NO_PASTE,
         [](FrameId f) { OsClipboardSetText(u"x"); Press(f, CTL_EDIT_KEY_V, CTL_EDIT_MOD_CTRL); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FrameId box = Edit(c.style);
        notes.clear();
        c.act(box);
        // Compares the whole list, so an extra notification fails as well as a missing one.
        EXPECT_EQ(notes, c.want);
        FrameDestroy(box);
    }
}

TEST_F(CtlEditTest, FocusSelectsTheTextAndTurnsTheInputMethodOnAndOff) {
    // The first box has neither flag, so focus selects its text and leaves the input method alone;
    // the second keeps its selection and allows the input method.
    const FrameId plain = Edit(0), keep = Edit(CTL_EDIT_KEEP_SELECTION | CTL_EDIT_IME);
    CtlEditSetText(plain, u"hello");
    CtlEditSetText(keep, u"world");
    CtlEditSetSelection(keep, 2, 2);
    FrameSetFocus(plain);
    EXPECT_EQ(notes, (std::vector<uint32_t>{CTL_EDIT_FOCUS_GAINED}));
    notes.clear();
    EXPECT_EQ(CtlEditGetFocused(), plain);
    EXPECT_EQ(CtlEditGetState(plain)->caret, 5u);
    EXPECT_EQ(CtlEditGetState(plain)->anchor, 0u);
    EXPECT_TRUE(ImeRequests().empty());
    FrameSetFocus(keep);
    // The old box reports its loss before the new one reports its gain.
    EXPECT_EQ(notes, (std::vector<uint32_t>{CTL_EDIT_FOCUS_LOST, CTL_EDIT_FOCUS_GAINED}));
    EXPECT_EQ(CtlEditGetState(plain)->anchor, 5u);  // collapsed to the caret
    EXPECT_EQ(CtlEditGetState(keep)->anchor, 2u);
    EXPECT_EQ(ImeRequests(), (std::vector<uint32_t>{CTL_IME_ON}));
    // On focus the input method is told the text first and the selection after it, so the
    // positions refer to text it already has.
    EXPECT_EQ(ImeCalls().at(0), "text world");
    EXPECT_EQ(ImeCalls().at(1), "sel 2 2 2");
    // The state value of message 25 goes with the mode.
    ImeActive(keep);
    Compose(keep, 1, 1, true, u"wx");
    FrameSetFocus(0);
    // The list runs from the start of the test. The open composition is dropped before the input
    // method is turned off.
    EXPECT_EQ(ImeRequests(), (std::vector<uint32_t>{CTL_IME_ON, CTL_IME_DROP, CTL_IME_OFF}));
    // The first pair was recorded as the box gained focus, the second as it lost it; the latter
    // carries the state 0x40 that ImeActive sent.
    EXPECT_EQ(Contexts(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 5}, {0x40, 0}}));
    EXPECT_FALSE(CtlEditGetState(keep)->composing);
    EXPECT_EQ(CtlEditGetFocused(), 0u);
    // A focused box destroyed while composing, its windows open and unknown
    // run attributes drawn, turns the input method off.
    FrameSetFocus(keep);
    ImeActive(keep);
    Compose(keep, 1, 1, true, u"wx", {{0, 1, 0xFFFFFFFDu}, {1, 2, 3}});
    // The length is given because the text holds a zero of its own; built from the literal alone,
    // the string would end after c.
    const std::u16string one(u"c\0", 2);
    const CtlImeCandUpdate cand{0, 1, 1, 0, 0, 1, 1, 0, one.c_str()};
    FrameDispatch(keep, 24, reinterpret_cast<uintptr_t>(&cand), 0);
    // One frame is drawn so that the runs and the candidate window really pass through painting
    // before the box goes.
    Tick();
    // Forgets the requests so far; what ImeRequests finds next comes from the destruction.
    grtest::runs.clear();
    FrameDestroy(keep);
    EXPECT_EQ(ImeRequests(), (std::vector<uint32_t>{CTL_IME_DROP, CTL_IME_OFF}));
    EXPECT_EQ(CtlEditGetFocused(), 0u);
}

TEST_F(CtlEditTest, CompositionNeedsAnActiveInputMethodAndHidesTheHint) {
    const FrameId box = Edit(CTL_EDIT_IME);
    const uint16_t hint[] = {u'N', u'a', u'm', u'e', 0};
    CtlSet76(box, reinterpret_cast<uintptr_t>(hint));
    // The hint is encoded text and counts as shown once it has been decoded, which the stub does
    // here.
    TextStub::CompleteAll();
    CtlEditState* s = CtlEditGetState(box);
    ASSERT_TRUE(s->HintShown());
    uint32_t count = 0;
    EXPECT_EQ(Narrow(std::u16string(s->DisplayText(&count), 4)), "Name");
    // A click in the empty box puts the caret at 0, the hint copies.
    s->HitTest({200, 5});
    // The hint is four units long on screen, but the box's own text is empty, so 0 is the only
    // valid caret.
    EXPECT_EQ(s->caret, 0u);
    s->Copy();
    EXPECT_EQ(Narrow(Clipboard()), "Name");
    Compose(box, 1, 1, true, u"k");
    EXPECT_EQ(Narrow(Text(box)), "");  // no input method active yet
    ImeActive(box);
    notes.clear();
    Compose(box, 1, 1, true, u"k", {{0, 1, 1}});
    EXPECT_EQ(Narrow(Text(box)), "k");
    EXPECT_FALSE(s->HintShown());
    EXPECT_EQ(notes, (std::vector<uint32_t>{CTL_EDIT_CHANGED}));
    // Empty text alone does not bring the hint back; the composition has to be finished too.
    Compose(box, 0, 0, true, u"");
    EXPECT_FALSE(s->HintShown());  // still composing
    Compose(box, 0, 0, false, u"");
    EXPECT_TRUE(s->HintShown());
    // Counts and positions from the input method beyond its text are cut.
    const CtlEditComposition odd{50, 60, 0, 1, 0, u"ab", 400, nullptr, 0};
    // Caret 50, anchor 60 and a count of 400 come with a text of two units. The text ends at its
    // zero, and the caret is cut to 2.
    FrameDispatch(box, 29, reinterpret_cast<uintptr_t>(&odd), 0);
    EXPECT_EQ(Narrow(Text(box)), "ab");
    EXPECT_EQ(s->caret, 2u);
    const CtlEditImeSelection sel{90, 1, 90};
    // The caret at 90 is cut to the end, 2; the anchor at 1 is in range and stays.
    FrameDispatch(box, 28, reinterpret_cast<uintptr_t>(&sel), 0);
    EXPECT_EQ(s->caret, 2u);
    EXPECT_EQ(s->anchor, 1u);
}

TEST_F(CtlEditTest, CapitalisedWordsAndCollapsedSpaces) {
    const FrameId cap = Edit(CTL_EDIT_CAPITALISE);
    for (char16_t c : std::u16string(u"hello world")) Type(cap, c);
    EXPECT_EQ(Narrow(Text(cap)), "Hello World");
    const FrameId collapse = Edit(CTL_EDIT_LETTERS | CTL_EDIT_COLLAPSE_SPACE);
    // A space with no word before it is dropped.
    Type(collapse, u' ');
    EXPECT_EQ(Narrow(Text(collapse)), "");
    for (char16_t c : std::u16string(u"a  b ")) Type(collapse, c);
    // The second space in a row is dropped, but the last one stays in the stored text; the length
    // and the copied text below leave it out.
    EXPECT_EQ(Narrow(Text(collapse)), "a b ");
    EXPECT_EQ(CtlEditGetTextLength(collapse), 3u);
    char16_t out[16];
    CtlEditGetText(collapse, 16, out);
    EXPECT_EQ(Narrow(out), "a b");
    const FrameId limited = Edit(0);
    // The limit counts the terminating zero: 16 leaves room for 15 units, for typed text and for
    // text that is set. With a limit of 1 nothing fits.
    CtlSet74(limited, 16);
    for (int i = 0; i < 20; ++i) Type(limited, u'x');
    EXPECT_EQ(Text(limited).size(), 15u);
    CtlEditSetText(limited, u"0123456789abcdefghij");
    EXPECT_EQ(Narrow(Text(limited)), "0123456789abcde");
}

// What the login page's three boxes keep of typed text: the account box
// (no spaces), the masked password box (anything printable) and the
// character box (letters and digits, capitalised words, single spaces).
TEST_F(CtlEditTest, TheLoginBoxesKeepWhatTheirRulesAllow) {
    const uint32_t kAccount = CTL_EDIT_NO_SPACE, kPassword = CTL_EDIT_PASSWORD, kCharacter = 0x92E000;
    struct Case {
        const char*    what;
        uint32_t       style;
        // A refused character makes no word break: the dash in Ada-Prime! vanishes, P then follows
        // a letter and is lowered, giving Adaprime.
        std::u16string typed, kept;
    } cases[] = {
        {"ASCII", kAccount, u"ada@example.com", u"ada@example.com"},
        {"Latin-1 and CJK, without the space", kAccount, u"Zo\u00EB \u65E5\u672C\u8A9E", u"Zo\u00EB\u65E5\u672C\u8A9E"},
        {"Cyrillic", kPassword, u"\u043F\u0430\u0440\u043E\u043B\u044C", u"\u043F\u0430\u0440\u043E\u043B\u044C"},
        {"astral, both halves", kPassword, u"a\xD83D\xDE00", u"a\xD83D\xDE00"},
        {"control characters", kPassword, u"a\tb\x7F\x1B" "c", u"abc"},
        {"two capitalised words", kCharacter, u"ada prime", u"Ada Prime"},
        {"a capital inside a word", kCharacter, u"AdaPrime", u"Adaprime"},
        {"spaces collapse", kCharacter, u" Ada   Prime", u"Ada Prime"},
        {"punctuation is refused", kCharacter, u"Ada-Prime!", u"Adaprime"},
        {"Latin-1 letters are letters", kCharacter, u"\u00DCn\u00EFc\u00F8d\u00E9", u"\u00DCn\u00EFc\u00F8d\u00E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FrameId box = Edit(c.style);
        // Typing goes unit by unit, so a character outside the basic plane arrives as two separate
        // surrogates and both must be kept.
        for (char16_t ch : c.typed) Type(box, ch);
        EXPECT_EQ(Text(box), c.kept);
        FrameDestroy(box);
    }
}

TEST_F(CtlEditTest, TheShellBindsTheInputContextStateFirst) {
    ShellBindControlServices();
    EXPECT_EQ(CtlGetServices().evtSetImeContext, &EvtSetImeState);
    // Two different values, so that state and mode swapped on the way would show.
    CtlGetServices().evtSetImeContext(7, 5);
    EXPECT_EQ(EvtGetImeStateA(), 7u);
    EXPECT_EQ(EvtGetImeStateB(), 5u);
    // The event layer's state outlives this test and is put back to zero for the others.
    EvtSetImeState(0, 0);
}

// The caps-lock tip of a password box: shown on focus and on the Caps Lock
// key while the key's light is on, from the answer of a handler above the
// box; hidden again by typing.
uint32_t g_caps = 0;
// The tip's creation parameter: its encoded text.
const uint16_t kTipText[] = {u'C', u'a', u'p', u's', 0};
uint32_t TipAnswer(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // The box asks by message, and the answer is written into the record it passed. The text is a
    // global array, so the pointer stays valid after the handler returns.
    if (rec->msg == CTL_EDIT_CAPS_TIP) reinterpret_cast<CtlEditCapsTip*>(w)->userData = reinterpret_cast<uintptr_t>(kTipText);
    return FrameCallNext(rec, w, l);
}
TEST_F(CtlEditTest, APasswordBoxTellsOfCapsLockFromTheKeyState) {
    // The queries look at g_caps when they are called, so the test switches the light by setting
    // the variable and leaves the table in place.
    static const FrameInputQueries queries{[](uint32_t) -> uint32_t { return 0; },
                                           [](uint32_t key) -> uint32_t { return key == 5 ? g_caps : 0; },
                                           [](uint32_t) -> uint32_t { return 0; }};
    FrameSetInputQueries(&queries);
    // A failed ASSERT returns from the test at once; the destructor resets the queries on that
    // path as well.
    struct Restore {
        ~Restore() { FrameSetInputQueries(nullptr); }
    } restore;
    const FrameId box = Edit(CTL_EDIT_PASSWORD), plain = Edit(0);
    FrameAddHandler(box, TipAnswer, 0);
    g_caps = 1;
    // The light is already on here, so the missing tip is due to the box's style.
    FrameSetFocus(plain);
    EXPECT_EQ(FrameGetChild(plain, CTL_EDIT_CHILD_CAPS), 0u);  // only password boxes
    FrameSetFocus(box);
    const FrameId tip = FrameGetChild(box, CTL_EDIT_CHILD_CAPS);
    ASSERT_NE(tip, 0u);
    EXPECT_TRUE(CtlEditGetState(box)->capsTipShown);
    // Typing hides the tip but does not destroy it, which is why the same child is found again
    // below.
    Type(box, u'x');
    EXPECT_FALSE(CtlEditGetState(box)->capsTipShown);
    Press(box, CTL_EDIT_KEY_CAPS);
    EXPECT_TRUE(CtlEditGetState(box)->capsTipShown);
    EXPECT_EQ(FrameGetChild(box, CTL_EDIT_CHILD_CAPS), tip);  // the same tip again
    g_caps = 0;
    // The key is pressed with the light now off: the box goes by the light and not by the key
    // press, so this press hides the tip.
    Press(box, CTL_EDIT_KEY_CAPS);
    EXPECT_FALSE(CtlEditGetState(box)->capsTipShown);
}

}  // namespace
