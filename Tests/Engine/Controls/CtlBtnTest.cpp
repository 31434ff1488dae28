// The button control on a started frame system: clicks from recorded input
// on a radio group and a check box (notifications 7 or 8 before 6, the group
// unchecked and nothing outside it), activation rules (press activation,
// message 70 while pressed, keys that are not the button's own), shortcut
// keys of the label, the minimum width factors, and flashing.
#include <string>
#include <vector>

#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameSession.h"
#include "Tests/Engine/Frame/TextStub.h"

using namespace frtest;

namespace {

// Shared by the tests because SkinSpy is a plain function with no fixture to write to; SetUp
// empties it. The static inside the function is built on first use.
std::vector<uintptr_t>& Draws() {
    static std::vector<uintptr_t> d;
    return d;
}
// A skin above the button: records the flag word of each label draw.
uint32_t SkinSpy(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // Only label draws are recorded. Every message, these included, still goes on to the button,
    // so the spy does not change what it does.
    if (rec->msg == CTL_BTN_TEXT_DRAW) Draws().push_back(reinterpret_cast<const FrameTextDrawRecord*>(w)->callerValue);
    return FrameCallNext(rec, w, l);
}

class CtlBtnTest : public CycleTest {
protected:
    FrameId dlg = 0;
    // Entries read "name code" in order of arrival, so a comparison checks both the sender and the
    // sequence.
    std::vector<std::string> notes;
    void SetUp() override {
        CycleTest::SetUp();
        TextStub::Bind();
        Draws().clear();
        dlg = Box("dlg", root, 0, 0, 600, 400);
        // Buttons report to their parent, so one handler on the dialog hears them all. Codes below
        // FRAME_NOTIFY_FIRST_USER are left out of the list but passed on like the rest.
        On(dlg, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->code >= FRAME_NOTIFY_FIRST_USER) notes.push_back(NameOf(n->frame) + " " + std::to_string(n->code));
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        // The text stub is unbound last, so it is still in place while the base class tears down.
        CycleTest::TearDown();
        TextStub::Unbind();
    }
    // A button at {x, 10}, 80 by 30.
    FrameId Button(const std::string& name, uint32_t style, float x, const char16_t* label = u"Button") {
        // x serves as the frame's number as well as its position, so buttons that are alive
        // together need different x values.
        const FrameId f = FrameCreate(dlg, style, uint32_t(x), CtlBtnProc, 0, nullptr);
        S().names[f] = name;
        FrameSetRect(f, {x, 10}, {80, 30});
        CtlBtnSetLiteral(f, label);
        return f;
    }
    // Takes the notes and leaves the list empty, so each check sees only what came since the last
    // call. A bare call throws away what setup caused.
    std::vector<std::string> Notes() {
        std::vector<std::string> out;
        out.swap(notes);
        return out;
    }
    static FrameSize Query(FrameId f) {
        // The answer comes back through the pointer in the query. It starts at zero, so a button
        // that does not answer reads as a size of 0 by 0.
        float answer[2] = {0, 0};
        FrameSizeQuery q{1000, 1000, answer};
        FrameDispatch(f, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
        return {answer[0], answer[1]};
    }
};

using Lines = std::vector<std::string>;

TEST_F(CtlBtnTest, ClicksOnARadioGroupAndACheckBoxNotifyInOrderAndUncheckOnlyTheGroup) {
    // CTL_BTN_GROUP starts a new group and the radio buttons after it without that style join it:
    // "before" stands alone, r1, r2 and r3 belong together, and "after" starts the next group.
    const FrameId before = Button("before", CTL_BTN_RADIO | CTL_BTN_GROUP, 0);
    const FrameId r1 = Button("r1", CTL_BTN_RADIO | CTL_BTN_GROUP, 100);
    const FrameId r2 = Button("r2", CTL_BTN_RADIO, 200);
    const FrameId r3 = Button("r3", CTL_BTN_RADIO, 300);
    const FrameId cb = Button("cb", CTL_BTN_CHECKBOX, 400);
    const FrameId after = Button("after", CTL_BTN_RADIO | CTL_BTN_GROUP, 500);
    CtlSet71(before, 1);
    CtlSet71(after, 1);
    // r2 starts checked, so the first click on r3 has something to uncheck.
    CtlSet71(r2, 1);
    Tick();
    Notes();

    Session s;
    s.Tick();
    s.Click({340, 25});  // r3
    s.Click({140, 25});  // r1
    s.Click({440, 25});  // the check box, twice
    s.Click({440, 25});
    s.Click({440, 25});
    s.Play();
    // A button reports its new state first, 7 for checked or 8 for unchecked, then 6. The three
    // clicks on the check box give 7, 8, 7 and leave it checked. Radio buttons unchecked by a
    // neighbour report nothing: no 8 from r2 or r3.
    EXPECT_EQ(Notes(), (Lines{"r3 7", "r3 6", "r1 7", "r1 6", "cb 7", "cb 6", "cb 8", "cb 6", "cb 7", "cb 6"}));
    EXPECT_EQ(CtlGet72(r1), 1u);
    EXPECT_EQ(CtlGet72(r2), 0u);
    EXPECT_EQ(CtlGet72(r3), 0u);
    EXPECT_EQ(CtlGet72(cb), 1u);
    EXPECT_EQ(CtlGet72(before), 1u) << "the group before is left alone";
    EXPECT_EQ(CtlGet72(after), 1u) << "the group after is left alone";
}

TEST_F(CtlBtnTest, CheckingTheThirdOfFourUnchecksTheOtherThree) {
    std::vector<FrameId> group;
    for (int i = 0; i < 4; ++i) {
        group.push_back(Button("g" + std::to_string(i), CTL_BTN_RADIO | (i == 0 ? CTL_BTN_GROUP : 0u), 100.0f * i));
        // Setting the state this way sends no notification, as the exact list expected below
        // shows: it holds only what CtlCmd70 causes on g2.
        CtlSet71(group.back(), 1);
    }
    const FrameId outside = Button("outside", CTL_BTN_RADIO | CTL_BTN_GROUP, 400);
    CtlSet71(outside, 1);
    CtlCmd70(group[2]);
    EXPECT_EQ(Notes(), (Lines{"g2 7", "g2 6"}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(CtlGet72(group[i]), i == 2 ? 1u : 0u) << i;
    EXPECT_EQ(CtlGet72(outside), 1u);
}

TEST_F(CtlBtnTest, ActivationOnReleaseInsideOnPressWithTheStyleAndNotWhilePressed) {
    const FrameId push = Button("push", 0, 100);
    Button("early", CTL_BTN_PRESS, 300);
    Tick();
    Move(140, 25);
    // The point {140, 25} lies inside "push", which covers x 100 to 180 and y 10 to 40.
    Down(0, 140, 25, 1);
    EXPECT_EQ(CtlGet73(push), 1u);
    CtlCmd70(push);
    EXPECT_TRUE(Notes().empty()) << "message 70 while pressed does nothing";
    // Dragged off and released outside: no activation.
    Move(140, 200, 1);
    // At y 200 the pointer is below the button's range of 10 to 40 or above it, but outside either
    // way, and the pressed state ends although the mouse button is still down.
    EXPECT_EQ(CtlGet73(push), 0u);
    Up(0, 140, 200, 0);
    EXPECT_TRUE(Notes().empty());
    Move(340, 25);
    Down(0, 340, 25, 1);
    // With CTL_BTN_PRESS the notification comes on the press, and the release that follows must
    // not add a second.
    EXPECT_EQ(Notes(), (Lines{"early 6"}));
    Up(0, 340, 25, 0);
    EXPECT_TRUE(Notes().empty());
    // Hidden buttons do not activate.
    FrameShow(push, false);
    CtlCmd70(push);
    EXPECT_TRUE(Notes().empty());
}

TEST_F(CtlBtnTest, OnlyTheButtonsOwnKeysActivateIt) {
    const FrameId b = Button("b", CTL_STYLE_TAB_STOP, 100, u"_apply");
    Tick();
    FrameSetFocus(b);
    KeyDown(CTL_KEY_TAB);
    KeyUp(CTL_KEY_TAB);
    EXPECT_TRUE(Notes().empty()) << "Tab reaches the focused button but is not its key";
    // With no frame focused, the A below can reach the button only as the shortcut from its label
    // "_apply".
    FrameSetFocus(0);
    KeyDown('A');
    KeyUp('A');
    EXPECT_EQ(Notes(), (Lines{"b 6"}));
    // A new label unbinds the old shortcut and binds its own.
    CtlBtnSetLiteral(b, u"_Quit");
    KeyDown('A');
    KeyUp('A');
    EXPECT_TRUE(Notes().empty());
    KeyDown('Q');
    KeyUp('Q');
    EXPECT_EQ(Notes(), (Lines{"b 6"}));
    // A '_' before punctuation binds nothing; neither does one before a
    // letter outside the key range.
    CtlBtnSetLiteral(b, u"_,Q");
    // Q was the previous label's shortcut and also stands later in this one, so silence shows two
    // things: the old binding is gone, and only the character right after the '_' counts.
    KeyDown('Q');
    KeyUp('Q');
    CtlBtnSetLiteral(b, u"_\u00e9t\u00e9");
    EXPECT_TRUE(Notes().empty());
    // The keys of the style.
    const FrameId def = Button("def", CTL_BTN_KEYS_DEFAULT, 300);
    KeyDown(20);
    KeyUp(20);
    EXPECT_EQ(Notes(), (Lines{"def 6"}));
    (void)def;
}

TEST_F(CtlBtnTest, TheWidthFactorsRaiseTheWidthToAMultipleOfTheHeight) {
    const struct {
        uint32_t style;
        // The minimum width as a multiple of the height, so a height of 20 with factor 4.5 gives
        // 90. Zero means no minimum, and the short label must then stay under three heights.
        float    factor;
    } cases[] = {{0, 0}, {0x100000, 3}, {0x200000, 4.5f}, {0x300000, 6}};
    for (const auto& c : cases) {
        const FrameId f = Button("w", c.style, 100, u"Go");
        const FrameSize s = Query(f);
        EXPECT_GT(s.height, 0) << c.style;
        if (c.factor) EXPECT_FLOAT_EQ(s.width, s.height * c.factor) << c.style;
        else EXPECT_LT(s.width, s.height * 3) << c.style;
        // The next case creates its button with the same number and place, so this one has to go
        // first.
        FrameDestroy(f);
    }
}

TEST_F(CtlBtnTest, FlashingEndsWithTheLabelShown) {
    const FrameId b = Button("b", 0, 100);
    // Added once the button exists, so the spy sits above the button's own procedure and sees each
    // draw first.
    FrameAddHandler(b, SkinSpy, 0);
    Tick();
    const float period = 0.25f;
    // The period travels as a pointer to a float, so the variable must stay alive during the call;
    // a null pointer stops the flashing.
    CtlSet77(b, reinterpret_cast<uintptr_t>(&period));
    Tick();
    ASSERT_FALSE(Draws().empty());
    EXPECT_EQ(Draws().back(), CTL_BTN_DRAW_FLASH_OFF) << "the first phase hides the label";
    // One full period moves the label from the hidden phase to the shown one.
    FrameRunTimers(0.25f);
    Tick();
    EXPECT_EQ(Draws().back(), 0u);
    CtlSet77(b, 0);
    Tick();
    EXPECT_EQ(Draws().back(), 0u) << "stopping in the shown phase keeps the label shown";
    // Flashing starts over in the hidden phase, so the stop below, with no timer run in between,
    // covers the other case.
    CtlSet77(b, reinterpret_cast<uintptr_t>(&period));
    Tick();
    CtlSet77(b, 0);
    Tick();
    EXPECT_EQ(Draws().back(), 0u) << "stopping in the hidden phase shows the label";
}

}  // namespace

namespace {

// A window frame that behaves as a button through its style-query answer.
uint32_t ChromedProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // Answered here and not passed on. CtlBtnSetChrome fills in the class information, and through
    // it the frame gains CtlBtnProc as a handler, as the test below checks.
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        CtlBtnSetChrome(reinterpret_cast<FrameClassInfo*>(w));
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

TEST_F(CtlBtnTest, AnEncodedLabelBindsItsShortcutOnceDecodedAndAgainAfterAFontSetChange) {
    // Ends in a zero because only the pointer to its first element is passed on creation, without
    // a length.
    const std::vector<uint16_t> label{'_', 'o', 'k', 0};
    const FrameId b = FrameCreate(dlg, 0, 9, ChromedProc, reinterpret_cast<uintptr_t>(label.data()), nullptr);
    S().names[b] = "b";
    FrameSetRect(b, {10, 10}, {80, 30});
    EXPECT_TRUE(FrameHasHandler(b, CtlBtnProc));
    KeyDown('O');
    KeyUp('O');
    EXPECT_TRUE(Notes().empty()) << "no shortcut before the label is decoded";
    TextStub::CompleteAll();
    KeyDown('O');
    KeyUp('O');
    EXPECT_EQ(Notes(), (Lines{"b 6"}));
    // The font set is set to itself; that alone starts the label's decoding again, which the one
    // live request confirms.
    FrameSetFontSet(FrameGetFontSet(), 1);
    EXPECT_EQ(TextStub::Live(), 1u);
    KeyDown('O');
    KeyUp('O');
    EXPECT_TRUE(Notes().empty()) << "unbound while the label decodes again";
    TextStub::CompleteAll();
    KeyDown('O');
    KeyUp('O');
    EXPECT_EQ(Notes(), (Lines{"b 6"}));
    // A literal label is never decoded again.
    CtlBtnSetLiteral(b, u"_Yes");
    FrameSetFontSet(FrameGetFontSet(), 1);
    // No request is pending, yet Y still works: the shortcut of a literal label survives the font
    // set change.
    EXPECT_EQ(TextStub::Live(), 0u);
    KeyDown('Y');
    KeyUp('Y');
    EXPECT_EQ(Notes(), (Lines{"b 6"}));
}

}  // namespace
