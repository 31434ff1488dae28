// The multi-line edit box on a started frame system: the scroll bar's range
// and page by text length, line navigation at the ends of the text, Enter,
// a disabled scroll bar, and the window following the caret while typing.
#include <string>

#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlEditMulti.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrSystem.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

// Makes multi-line boxes under an owner that collects their notification codes. Keys and
// characters are dispatched straight to a box, and the tests then read its state directly through
// State.
class CtlEditMultiTest : public CycleTest {
protected:
    FrameId owner = 0;
    std::vector<uint32_t> notes;
    void SetUp() override {
        CycleTest::SetUp();
        owner = Box("owner", root, 0, 0, 800, 600);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->code >= FRAME_NOTIFY_FIRST_USER && n->frame != FrameGetChild(n->frame, 0)) notes.push_back(n->code);
            return FrameCallNext(r, w, l);
        });
    }
    // A box `lines` font heights tall.
    FrameId Multi(uint32_t style, float lines) {
        const FrameId f = FrameCreate(owner, CTL_EDIT_MULTILINE | style, 1, CtlEditProc, 0, nullptr);
        // The frame must exist before its font height can be asked for. The extra 8 units come on
        // top of the lines themselves.
        FrameSetRect(f, {10, 10}, {240, lines * FrameGetFontHeight(f) + 8});
        Tick();
        return f;
    }
    // The cast holds only for a box created with CTL_EDIT_MULTILINE, which Multi adds to every
    // style. The pointer shows live state, so a value needed for a later comparison must be copied
    // first.
    static CtlEditMultiState* State(FrameId f) { return static_cast<CtlEditMultiState*>(CtlEditGetState(f)); }
    static void Press(FrameId f, uint32_t code, uint32_t mods = 0) {
        const FrameKeyRecord k{code, 0, mods};
        FrameDispatch(f, FRAME_MSG_KEY_DOWN, reinterpret_cast<uintptr_t>(&k), 0);
    }
    static void Type(FrameId f, char16_t c) {
        const uint32_t rec[3] = {c, 0, 0};
        FrameDispatch(f, FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(rec), 0);
    }
    static uintptr_t Get(FrameId bar, uint32_t msg) {
        // The bar writes its answer through the second message parameter; a message nobody answers
        // reads as 0.
        uintptr_t out = 0;
        FrameSendMessage(bar, msg, 0, reinterpret_cast<uintptr_t>(&out));
        return out;
    }
};

TEST_F(CtlEditMultiTest, AShortTextNeedsNoScrolling) {
    const FrameId box = Multi(0, 5);
    CtlEditSetText(box, u"one\ntwo\nthree");
    Tick();
    const FrameId bar = FrameGetChild(box, CTL_EDIT_CHILD_SCROLL);
    // The nines make sure that both ends of the range are really written by the call.
    CtlScrollRange range{9, 9};
    CtlScrollGetRange(&range, bar);
    EXPECT_EQ(range.minimum, 0u);
    // The maximum is the index of the last line, 2 for three lines. The page of 3 then covers them
    // all and leaves nothing to scroll.
    EXPECT_EQ(range.maximum, 2u);
    EXPECT_EQ(Get(bar, CTL_SCROLL_MSG_GET_PAGE), 3u);
    EXPECT_EQ(State(box)->caret, 0u);  // a set text leaves the caret at the start
}

TEST_F(CtlEditMultiTest, UpAndDownStopAtTheEndsOfTheText) {
    const FrameId box = Multi(0, 5);
    // The lines start at offsets 0, 7 and 10; the newlines are at 6 and 9, and the text ends at
    // 16. The caret values below come from these.
    CtlEditSetText(box, u"abcdef\nab\nabcdef");
    CtlEditMultiState* s = State(box);
    Press(box, CTL_EDIT_KEY_UP);
    EXPECT_EQ(s->caret, 0u);
    Press(box, CTL_EDIT_KEY_RIGHT);
    Press(box, CTL_EDIT_KEY_RIGHT);
    Press(box, CTL_EDIT_KEY_RIGHT);
    Press(box, CTL_EDIT_KEY_RIGHT);  // column 4
    Press(box, CTL_EDIT_KEY_DOWN);
    // Column 4 doesn't exist in "ab", so the caret stops at 9, but the wanted column is kept: the
    // next Down gives 10 + 4 = 14.
    EXPECT_EQ(s->caret, 9u);  // the short line's end
    Press(box, CTL_EDIT_KEY_DOWN);
    EXPECT_EQ(s->caret, 14u);  // column 4 again
    Press(box, CTL_EDIT_KEY_DOWN);
    EXPECT_EQ(s->caret, 14u);  // on the last line: its character nearest the column
    Press(box, CTL_EDIT_KEY_END, CTL_EDIT_MOD_CTRL);
    Press(box, CTL_EDIT_KEY_DOWN);
    EXPECT_EQ(s->caret, 16u);  // at the end nothing moves
    Press(box, CTL_EDIT_KEY_PAGE_DOWN);
    EXPECT_EQ(s->caret, 16u);
    Press(box, CTL_EDIT_KEY_HOME);
    EXPECT_EQ(s->caret, 10u);
    // With Shift the anchor stays at 10, where Home left it, while the caret goes to 7, the start
    // of the line above.
    Press(box, CTL_EDIT_KEY_UP, CTL_EDIT_MOD_SHIFT);
    EXPECT_EQ(s->caret, 7u);
    EXPECT_EQ(s->anchor, 10u);
}

TEST_F(CtlEditMultiTest, EnterInsertsANewlineAndNotifiesUnlessNewlinesAreRefused) {
    for (uint32_t style : {0u, uint32_t(CTL_EDIT_NO_NEWLINE)}) {
        const FrameId box = Multi(style, 4);
        CtlEditSetText(box, u"ab");
        // Setting a text leaves the caret at the start, so it has to be moved for the newline to
        // go after "ab".
        Press(box, CTL_EDIT_KEY_END, CTL_EDIT_MOD_CTRL);
        // Drops whatever the preparation told, so that only Enter's own notifications are
        // compared.
        notes.clear();
        Press(box, CTL_EDIT_KEY_ENTER);
        const std::u16string text(State(box)->text.Data());
        EXPECT_EQ(text, style ? u"ab" : u"ab\n");
        // Enter is told in both styles; the change is told only when a newline went in, and then
        // comes first.
        const std::vector<uint32_t> want =
            style ? std::vector<uint32_t>{CTL_EDIT_ENTER} : std::vector<uint32_t>{CTL_EDIT_CHANGED, CTL_EDIT_ENTER};
        EXPECT_EQ(notes, want);
        FrameDestroy(box);
    }
}

TEST_F(CtlEditMultiTest, WithoutAScrollBarTheTextTakesTheWidth) {
    const FrameId with = Multi(0, 3), without = Multi(CTL_EDIT_NO_SCROLLBAR, 3);
    Tick();
    // The style leaves the scroll bar's frame in place and disables it, so the child can still be
    // looked up.
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(without, CTL_EDIT_CHILD_SCROLL)));
    EXPECT_EQ(State(without)->area.right, State(without)->contentWidth);
    EXPECT_LT(State(with)->area.right, State(with)->contentWidth);
}

TEST_F(CtlEditMultiTest, TheWindowFollowsTheCaretWhileTyping) {
    const FrameId box = Multi(0, 3);
    // Each round types a short line and ends it, so ten rounds leave the caret on the empty
    // eleventh line, index 10.
    for (int line = 0; line < 10; ++line) {
        for (char16_t c : std::u16string(u"word ")) Type(box, c);
        Press(box, CTL_EDIT_KEY_ENTER);
        Tick();
    }
    CtlEditMultiState* s = State(box);
    const uint32_t caretLine = s->LineOf(s->caret);
    EXPECT_EQ(caretLine, 10u);
    EXPECT_GE(caretLine, s->firstLine);
    // The window covers the lines from firstLine up to, but not including, firstLine +
    // visibleLines.
    EXPECT_LT(caretLine, s->firstLine + s->visibleLines);
    const FrameId bar = FrameGetChild(box, CTL_EDIT_CHILD_SCROLL);
    EXPECT_EQ(Get(bar, CTL_SCROLL_MSG_GET_PAGE), 1u);
    // The bar's position and firstLine must agree, or the thumb would show another place than the
    // text does.
    EXPECT_EQ(Get(bar, CTL_SCROLL_MSG_GET_POS), s->firstLine);
    // Page Up goes to the start of the window before; the wheel scrolls back.
    Press(box, CTL_EDIT_KEY_PAGE_UP);
    EXPECT_EQ(s->caret, s->lines[s->firstLine].start);
    EXPECT_LT(s->firstLine, caretLine - 2);
    // A copy, because the wheel message changes the state behind s. A wheel value of -1 moves the
    // window one line further down the text.
    const uint32_t first = s->firstLine;
    FrameMouseRecord wheel{uint32_t(-1), 0, 0, 0, 1, 0, 0};
    FrameDispatch(box, FRAME_MSG_MOUSE_WHEEL, reinterpret_cast<uintptr_t>(&wheel), 0);
    EXPECT_EQ(s->firstLine, first + 1);
}

}  // namespace

namespace {

// Only the lines from the one before an edit are laid out again; after any
// edit the lines are those of a layout of the whole text.
TEST_F(CtlEditMultiTest, LinesLaidOutAgainFromAnEditMatchAWholeLayout) {
    const FrameId box = Multi(0, 6);
    CtlEditMultiState* s = State(box);
    // A fixed seed gives the same 400 edits on each run, so a failing step number can be
    // reproduced.
    uint32_t seed = 48;
    auto next = [&seed](uint32_t n) {
        // Unsigned arithmetic wraps, as this generator needs. The upper bits are used for the
        // result, which lies in 0 to n - 1; n must not be 0.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const char16_t alphabet[] = u"abc defghij klm\nnop qrstuvwxyz ";
    for (int step = 0; step < 400; ++step) {
        const uint32_t len = s->text.Length();
        CtlEditSetSelection(box, next(len + 1), 0);
        Press(box, CTL_EDIT_KEY_LEFT);  // collapse to the lower end
        // About one step in four deletes and the others type, so the text grows over the run. The
        // index leaves out the alphabet's terminating zero but can pick its spaces and its
        // newline, which gives both wrapped and ended lines.
        if (next(4) == 0) Press(box, CTL_EDIT_KEY_BACK);
        else Type(box, alphabet[next(sizeof alphabet / 2 - 1)]);
        s->Layout();
        // The incremental result must be copied before the lines are cleared. No real width equals
        // -1, so the next Layout can't reuse anything and lays out the whole text.
        std::vector<CtlEditMultiState::Line> incremental = s->lines;
        s->lines.clear();
        s->laidWidth = -1;
        s->Layout();
        // The sizes are compared first, as the loop below uses one index for both lists.
        ASSERT_EQ(incremental.size(), s->lines.size()) << step;
        for (size_t i = 0; i < incremental.size(); ++i) {
            ASSERT_EQ(incremental[i].start, s->lines[i].start) << step << " line " << i;
            ASSERT_EQ(incremental[i].drawn, s->lines[i].drawn) << step << " line " << i;
            ASSERT_EQ(incremental[i].consumed, s->lines[i].consumed) << step << " line " << i;
        }
    }
    // Makes sure the run reached more lines than the box is tall, and did not compare short texts
    // only.
    EXPECT_GT(s->lines.size(), 6u);
    // A word that wrapped and gets shorter moves back onto the line before.
    uint32_t k = 1;
    // Looks for the number of "a " pairs that just pushes the ten x's onto a second line, whatever
    // the font's widths are. With k = 3 the word would start at offset 6, which is 2 * k.
    for (; k < 200; ++k) {
        std::u16string t;
        for (uint32_t i = 0; i < k; ++i) t += u"a ";
        t += u"xxxxxxxxxx";
        CtlEditSetText(box, t.c_str());
        s->Layout();
        if (s->lines.size() == 2 && s->lines[1].start == 2 * k) break;
    }
    // A k of 200 means that the loop ended without finding such a text.
    ASSERT_LT(k, 200u);
    CtlEditSetSelection(box, 2 * k, 2 * k);
    // Nine of the ten x's go, one at a time, with a layout after each. The last x fits behind the
    // a's again, which is noticed only if the layout starts from the line before the edit.
    for (int i = 0; i < 9; ++i) {
        Press(box, CTL_EDIT_KEY_DELETE);
        s->Layout();
    }
    EXPECT_EQ(s->lines.size(), 1u);
}

}  // namespace
