// The text button on a started frame system with the tests' text service:
// clicks from pointer input (a press dragged out and released outside, out
// and back in, press reporting with the double-click flag), hover
// notifications and the redraw they cause, activation keys of the focused
// button, sizes and literal texts cut to a maximum, and encoded texts shown
// again only once a font-set change's new decoding arrives.
#include <string>
#include <vector>

#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlTextBtn.h"
#include "Engine/Frame/FrFont.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"

using namespace frtest;

namespace {

std::vector<uint32_t>& Painted() {
    static std::vector<uint32_t> p;
    return p;
}
// Above the button: records the layer mask of every content pass.
uint32_t PaintSpy(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT) Painted().push_back(reinterpret_cast<const FrameContentRecord*>(w)->layers);
    return FrameCallNext(rec, w, l);
}

using Lines = std::vector<std::string>;

class CtlTextBtnTest : public CycleTest {
protected:
    FrameId dlg = 0;
    Lines notes;
    void SetUp() override {
        CycleTest::SetUp();
        TextStub::Bind();
        Painted().clear();
        dlg = Box("dlg", root, 0, 0, 600, 400);
        On(dlg, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->code >= FRAME_NOTIFY_FIRST_USER)
                notes.push_back(NameOf(n->frame) + " " + std::to_string(n->code) + " " + std::to_string(n->wparam));
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        CycleTest::TearDown();
        TextStub::Unbind();
    }
    // A button at {x, 10}, 80 by 30, with an encoded creation text or none.
    FrameId Button(const std::string& name, uint32_t style, float x, const uint16_t* encoded = nullptr) {
        const FrameId f = FrameCreate(dlg, style, uint32_t(x), CtlTextBtnProc, reinterpret_cast<uintptr_t>(encoded),
                                      nullptr);
        S().names[f] = name;
        FrameSetRect(f, {x, 10}, {80, 30});
        return f;
    }
    Lines Notes() {
        Lines out;
        out.swap(notes);
        return out;
    }
    static FrameSize Query(FrameId f) {
        float answer[2] = {-1, -1};
        FrameSizeQuery q{1000, 1000, answer};
        FrameDispatch(f, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
        return {answer[0], answer[1]};
    }
    static std::u16string Shown(FrameId f, uint32_t capacity = 64) {
        std::vector<char16_t> buf(capacity + 1, u'#');
        CtlTextBtnGetText(f, buf.data(), capacity);
        EXPECT_EQ(buf[capacity], u'#') << "written beyond the capacity";
        return std::u16string(buf.data());
    }
};

TEST_F(CtlTextBtnTest, WithoutTextItMeasuresNothingAndALiteralIsCutToItsMaximum) {
    const FrameId b = Button("b", 0, 100);
    EXPECT_EQ(Query(b).width, 0);
    EXPECT_EQ(Query(b).height, 0);
    EXPECT_EQ(CtlTextBtnGetTextLength(b), 0u);
    EXPECT_EQ(Shown(b), u"");
    EXPECT_EQ(CtlGet71(b), CTL_TEXTBTN_COLOUR);
    EXPECT_EQ(CtlGet72(b), CTL_TEXTBTN_HOVER_COLOUR);

    CtlTextBtnSetLiteral(b, u"Abcdef", 3);
    EXPECT_EQ(CtlTextBtnGetTextLength(b), 3u);
    EXPECT_EQ(Shown(b), u"Abc");
    EXPECT_EQ(Shown(b, 3), u"Ab") << "the capacity holds the terminator";
    const FrameSize three = Query(b);
    EXPECT_GT(three.width, 0);
    EXPECT_GT(three.height, 0);
    CtlTextBtnSetLiteral(b, u"Abcdef", 100);
    EXPECT_EQ(Shown(b), u"Abcdef");
    EXPECT_GT(Query(b).width, three.width);
    // A capacity of 0 writes nothing.
    char16_t untouched = u'#';
    CtlTextBtnGetText(b, &untouched, 0);
    EXPECT_EQ(untouched, u'#');
}

TEST_F(CtlTextBtnTest, ARoundTripClicksOnlyWhenReleasedInsideAndHoverIsReported) {
    const FrameId b = Button("b", 0, 100);
    FrameAddHandler(b, PaintSpy, 0);
    CtlTextBtnSetLiteral(b, u"Go", 10);
    Tick();
    Move(140, 25);
    EXPECT_EQ(Notes(), (Lines{"b 7 1"}));
    Painted().clear();
    Tick();
    ASSERT_FALSE(Painted().empty()) << "hovering redraws the text in the hover colour";
    EXPECT_TRUE(Painted().back() & (1u << 6));

    // Pressed, dragged out, released outside: no click. The pointer stays
    // the button's while the button is held.
    Down(0, 140, 25, 1);
    Move(140, 200, 1);
    Up(0, 140, 200, 0);
    Move(145, 210);
    EXPECT_EQ(Notes(), (Lines{"b 7 0"}));
    // Pressed, dragged out and back in: the press is kept.
    Move(140, 25);
    Down(0, 140, 25, 1);
    Move(140, 200, 1);
    Move(150, 20, 1);
    Up(0, 150, 20, 0);
    EXPECT_EQ(Notes(), (Lines{"b 7 1", "b 6 0"}));
    // Other buttons do not click.
    Down(2, 140, 25, 4);
    Up(2, 140, 25, 0);
    for (const std::string& n : Notes()) EXPECT_NE(n.substr(0, 4), "b 6 ") << n;
}

TEST_F(CtlTextBtnTest, WithThePressStyleThePressReportsWithTheDoubleClickFlag) {
    const FrameId b = Button("b", CTL_TEXTBTN_ON_PRESS, 100);
    CtlTextBtnSetLiteral(b, u"Go", 10);
    Tick();
    Move(140, 25);
    Notes();
    Mouse(FRAME_EVT_MOUSE_DOWN, 0, 140, 25, 1, 0, 0);
    EXPECT_EQ(Notes(), (Lines{"b 6 0"}));
    Up(0, 140, 25, 0);
    EXPECT_TRUE(Notes().empty()) << "the release reports nothing";
    Mouse(FRAME_EVT_MOUSE_DOWN, 0, 140, 25, 1, 0, 1);
    EXPECT_EQ(Notes(), (Lines{"b 6 1"}));
    Up(0, 140, 25, 0);
}

TEST_F(CtlTextBtnTest, ActivationKeysOfTheFocusedButtonClickOnReleaseOrOnPressWithTheStyle) {
    const FrameId b = Button("b", 0, 100);
    const FrameId early = Button("early", CTL_TEXTBTN_ON_PRESS, 300);
    for (const uint32_t key : {20u, 21u, 105u}) {
        FrameSetFocus(b);
        KeyDown(key);
        EXPECT_TRUE(Notes().empty()) << key;
        CtlCmd70(b);
        EXPECT_TRUE(Notes().empty()) << "message 70 while pressed does nothing";
        KeyUp(key);
        EXPECT_EQ(Notes(), (Lines{"b 6 0"})) << key;
        FrameSetFocus(early);
        KeyDown(key);
        EXPECT_EQ(Notes(), (Lines{"early 6 0"})) << key;
        KeyUp(key);
        EXPECT_TRUE(Notes().empty()) << key;
    }
    // A key up without its press, and keys that are not activation keys.
    FrameSetFocus(b);
    KeyUp(20);
    KeyDown('A');
    KeyUp('A');
    EXPECT_TRUE(Notes().empty());
    CtlCmd70(b);
    EXPECT_EQ(Notes(), (Lines{"b 6 0"}));
}

TEST_F(CtlTextBtnTest, AnEncodedTextIsShownAgainOnlyWhenItsNewDecodingArrives) {
    const std::vector<uint16_t> ok{'O', 'k', 0};
    const FrameId b = Button("b", CTL_TEXTBTN_TINT_MODELS, 100, ok.data());
    EXPECT_EQ(CtlTextBtnGetTextLength(b), 0u);
    EXPECT_EQ(Query(b).width, 0) << "nothing to measure while pending";
    TextStub::CompleteAll();
    EXPECT_EQ(Notes(), (Lines{"b 8 0"}));
    EXPECT_EQ(Shown(b), u"Ok");
    const float width = Query(b).width;
    EXPECT_GT(width, 0);
    Tick();
    CtlSet78(b, 0xFF00FF00u);

    FrameSetFontSet(FrameGetFontSet(), 3);
    EXPECT_EQ(CtlTextBtnGetTextLength(b), 0u) << "the old decoding is dropped";
    EXPECT_EQ(TextStub::Live(), 1u);
    TextStub::CompleteAll();
    EXPECT_EQ(Notes(), (Lines{"b 8 1"})) << "the broadcast's second word is the cookie";
    EXPECT_EQ(Shown(b), u"Ok");
    EXPECT_EQ(Query(b).width, width);

    // A new encoded text replaces the old; a literal one is never decoded again.
    const std::vector<uint16_t> cancel{'C', 'a', 'n', 'c', 'e', 'l', 0};
    CtlTextBtnSetText(b, cancel.data());
    EXPECT_EQ(CtlTextBtnGetTextLength(b), 0u);
    TextStub::CompleteAll();
    EXPECT_EQ(Shown(b), u"Cancel");
    Notes();
    CtlTextBtnSetLiteral(b, u"Yes", 8);
    FrameSetFontSet(FrameGetFontSet(), 1);
    EXPECT_EQ(TextStub::Live(), 0u);
    EXPECT_EQ(Shown(b), u"Yes");
    // A decoding that arrives after the literal replaced the text is stale.
    CtlTextBtnSetText(b, ok.data());
    CtlTextBtnSetLiteral(b, u"No", 8);
    TextStub::CompleteAll();
    EXPECT_EQ(Shown(b), u"No");
    EXPECT_TRUE(Notes().empty());
}

TEST_F(CtlTextBtnTest, DrawFlagsAndColoursAreKeptAndTheLayoutAsksAgain) {
    const FrameId b = Button("b", 0, 100);
    CtlTextBtnSetLiteral(b, u"Settings", 20);
    CtlSet75(b, 0xFF112233u);
    CtlSet77(b, 0xFF445566u);
    EXPECT_EQ(CtlGet71(b), 0xFF112233u);
    EXPECT_EQ(CtlGet72(b), 0xFF445566u);
    FrameAddHandler(b, PaintSpy, 0);
    Tick();
    Painted().clear();
    CtlTextBtnSetDrawFlags(b, 0);
    Tick();
    ASSERT_FALSE(Painted().empty());
    EXPECT_TRUE(Painted().back() & (1u << 6));
}

}  // namespace
