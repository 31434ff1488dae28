// The stat row on a started frame system: the number's text by its sign,
// the value box's least width, where both children go, and the boxed
// value's insets; the labelled edit box's messages, notices and layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlStat.h"

using namespace skintest;

namespace {

// Copies a zero-terminated run of encoded text words, one char16_t per word and without the
// terminator, so that EXPECT_EQ compares contents and not addresses. The pointer must not be null,
// since its first word is read at once.
std::u16string Words(const TextWord* t) {
    std::u16string s;
    for (; *t; ++t) s.push_back(char16_t(*t));
    return s;
}

class StatRow : public SkinTest {
protected:
    FrameId row = 0;
    void SetUp() override {
        SkinTest::SetUp();
        row = FrameCreate(Box("owner", root, 0, 0, 800, 600), 0, 1, UiCtlStatProc, 0, nullptr);
        FrameSetRect(row, {10, 10}, {300, 24});
    }
    // An empty array gives an empty string without touching its data. Otherwise the data is read
    // up to its terminator, not up to count.
    std::u16string ValueSource() const {
        Array<char16_t> text;
        CtlTextGetSource(FrameGetChild(row, UI_STAT_CHILD_VALUE), &text);
        return text.count ? std::u16string(text.data) : std::u16string();
    }
};

TEST_F(StatRow, ANumberShowsItsSignThroughItsText) {
    // Each case pairs the number sent with the text id and the magnitude expected. Zero counts as
    // positive and takes text 4, while -3 takes text 5 with 3 as its argument. INT32_MIN is the
    // edge: its magnitude, 0x80000000, does not fit an int32_t, so shown is unsigned.
    struct Case {
        int32_t  n;
        uint32_t text, shown;
    } const cases[] = {{0, 4, 0}, {7, 4, 7}, {-3, 5, 3}, {INT32_MIN, 5, 0x80000000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // Going through uint32_t first keeps a negative number from being sign-extended in a
        // 64-bit parameter: -3 travels as 0xFFFFFFFD.
        FrameSendMessage(row, UI_STAT_SET_NUMBER, uintptr_t(uint32_t(c.n)), 0);
        TextStub::CompleteAll();
        EXPECT_EQ(ValueSource(), Words(TextEncodeIdArgs(c.text, TEXT_PARAM_NUM1, c.shown, TEXT_PARAM_END)));
    }
}

TEST_F(StatRow, TheValueBoxStaysAtLeast23WideAtTheRightAndTheLabelTakesTheLeft) {
    FrameSendMessage(row, UI_STAT_SET_LABEL, reinterpret_cast<uintptr_t>(TextEncodeId(11)), 0);
    FrameSendMessage(row, UI_STAT_SET_VALUE, reinterpret_cast<uintptr_t>(TextEncodeId(12)), 0);
    TextStub::CompleteAll();
    // Both texts are set and completed before this tick, and the rectangles are read only after
    // it.
    Tick();
    const FrameRect r = FrameGetClientRect(row), v = FrameGetOuterRect(FrameGetChild(row, UI_STAT_CHILD_VALUE)),
                    l = FrameGetOuterRect(FrameGetChild(row, UI_STAT_CHILD_LABEL));
    // The small allowance covers float rounding alone. The 0.51 used for the edges below also lets
    // an edge move by half a unit.
    EXPECT_GE(v.right - v.left, UI_STAT_VALUE_MIN_WIDTH - 0.01f);
    EXPECT_NEAR(v.right, r.right, 0.51f);
    EXPECT_LE(l.left, v.left);
    EXPECT_LE(l.right, v.left - UI_STAT_SPACING + 0.51f);
    // The answer starts at zero, so a row that ignored the query would fail the check on its
    // width.
    float answer[2] = {0, 0};
    FrameSizeQuery q{1000, 1000, answer};
    FrameDispatch(row, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
    EXPECT_GE(answer[0], UI_STAT_VALUE_MIN_WIDTH + UI_STAT_SPACING);
    // The row's own insets, and the boxed value's: 2 all round but the top.
    EXPECT_EQ(Insets(row).bottom, 2.0f);
    EXPECT_EQ(Insets(row).top, 2.0f);
    EXPECT_EQ(Insets(row).left, 0.0f);
    const FrameRect vi = Insets(FrameGetChild(row, UI_STAT_CHILD_VALUE));
    EXPECT_EQ(vi.left, 2.0f);
    EXPECT_EQ(vi.bottom, 2.0f);
    EXPECT_EQ(vi.top, 0.0f);
}

}  // namespace

// ---------------------------------------------------------------- labelled edit box

namespace {

struct Noticed {
    uint32_t code;
    uintptr_t value;
};
// The list is a function static because NoteOwner is a plain procedure with no fixture to write
// to. It outlives each test, so SetUp must clear it.
std::vector<Noticed>& Notes() {
    static std::vector<Noticed> v;
    return v;
}
// Keeps the code and first parameter of notices from code 6 up and drops lower ones. Either way a
// notice ends here with 0, and other messages go on to the next handler.
uint32_t NoteOwner(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_NOTIFY) {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n->code >= 6) Notes().push_back({n->code, n->wparam});
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

class LabelledEdit : public SkinTest {
protected:
    FrameId box = 0;
    void SetUp() override {
        SkinTest::SetUp();
        Notes().clear();
        const FrameId owner = FrameCreate(root, 0, 3, NoteOwner, 0, nullptr);
        FrameSetRect(owner, {0, 0}, {800, 600});
        const UiCtlLabelledEditCreate c{0, TextEncodeId(21)};
        box = FrameCreate(owner, 0, 1, UiCtlLabelledEditProc, reinterpret_cast<uintptr_t>(&c), nullptr);
        FrameSetRect(box, {10, 10}, {300, 40});
        TextStub::CompleteAll();
        Tick();
    }
    FrameId Edit() const { return FrameGetChild(box, UI_LABELLED_EDIT_CHILD_EDIT); }
    FrameId Label() const { return FrameGetChild(box, UI_LABELLED_EDIT_CHILD_LABEL); }
    // The buffer starts zeroed, so an edit box that wrote nothing reads as an empty string. Its
    // size, 64, goes along as the first parameter.
    std::u16string EditText() const {
        char16_t buffer[64] = {};
        FrameSendMessage(Edit(), CTL_EDIT_GET_TEXT, 64, reinterpret_cast<uintptr_t>(buffer));
        return buffer;
    }
};

TEST_F(LabelledEdit, EditMessagesGoToTheBoxAndItsNoticesToTheParent) {
    EXPECT_TRUE(FrameTestStyle(Edit(), 0x300));
    EXPECT_TRUE(FrameHasHandler(Edit(), UiCtlEditSkinProc));
    // 70..81 reach the edit box: a text set through the labelled box.
    FrameSendMessage(box, CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(u"Tyria"), 0);
    // The text was sent to the outer frame but is read from the inner one, so a match proves that
    // the message was passed on.
    EXPECT_EQ(EditText(), u"Tyria");
    uintptr_t length = 0;
    FrameSendMessage(box, CTL_EDIT_GET_LENGTH, 0, reinterpret_cast<uintptr_t>(&length));
    EXPECT_EQ(length, 5u);
    // Typing notifies "changed" (6) through the labelled box to its parent.
    Notes().clear();
    // The notes were emptied just before this, so a notice caused by setting the text above cannot
    // be mistaken for one caused by typing.
    FrameSetFocus(Edit());
    const uint32_t ch[3] = {u'x', 0, 0};
    FrameDispatch(Edit(), FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(ch), 0);
    bool changed = false;
    for (const Noticed& n : Notes()) changed |= n.code == CTL_EDIT_CHANGED;
    EXPECT_TRUE(changed);
    // Hidden and shown with its frame.
    FrameShow(box, false);
    // Only the outer frame is hidden; the edit box has to report the change without being told
    // itself.
    EXPECT_FALSE(FrameIsShown(Edit()));
    FrameShow(box, true);
    EXPECT_TRUE(FrameIsShown(Edit()));
}

TEST_F(LabelledEdit, TheLabelSitsLeftLevelWithTheEditBoxWhichTakesTheRest) {
    const FrameSize size = UiCtlLabelledEditGetLabelSize(box);
    EXPECT_GT(size.width, 0.0f);
    EXPECT_GT(size.height, 0.0f);
    const FrameRect c = FrameGetClientRect(box), e = FrameGetOuterRect(Edit()), t = FrameGetOuterRect(Label());
    EXPECT_NEAR(t.left, c.left, 0.51f);
    EXPECT_LE(t.right, e.left);
    EXPECT_NEAR(e.right, c.right, 0.51f);
    // Half the font height between them.
    EXPECT_NEAR(e.left - t.right, FrameGetFontHeight(box) / 2, 0.51f);
    // The size answer: the proposed width, the taller child's height.
    float answer[2] = {0, 0};
    // The proposed width, 250, differs from the 300 the frame was given, so the answer must come
    // from the query and not from the current rectangle.
    FrameSizeQuery q{250, 1000, answer};
    FrameDispatch(box, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
    EXPECT_EQ(answer[0], 250.0f);
    // Vertical coordinates grow upwards, so a height is top minus bottom.
    EXPECT_NEAR(answer[1], std::max(e.top - e.bottom, t.top - t.bottom), 0.51f);
}

}  // namespace
