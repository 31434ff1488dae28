// The text control on a started frame system with the tests' text service:
// decoding and the parent's notification, size answers before and after,
// literal texts that no font-set change decodes again, a decode that
// finishes after a literal replaced the text, and which content layers a
// colour or style change redraws.
#include <string>
#include <vector>

#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"

using namespace frtest;

namespace {

// The layer masks in the order of the passes, static because the spy is a plain function. Tests
// clear the list after the first drawing, so that it holds the passes of one change.
std::vector<uint32_t>& Painted() {
    static std::vector<uint32_t> p;
    return p;
}
// Above the control: records the layer mask of every content pass.
uint32_t PaintSpy(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT) Painted().push_back(reinterpret_cast<const FrameContentRecord*>(w)->layers);
    return FrameCallNext(rec, w, l);
}

// Zero-terminated, and alive for the whole run, so it outlasts every control created from it.
const std::vector<uint16_t> kHello{'H', 'e', 'l', 'l', 'o', 0};

class CtlTextTest : public CycleTest {
protected:
    FrameId parent = 0;
    void SetUp() override {
        CycleTest::SetUp();
        TextStub::Bind();
        Painted().clear();
        parent = Box("parent", root, 0, 0, 400, 300);
        S().quiet = true;
        // The parent must exist before it can be listened to. Listening starts before a test
        // creates its first control, so no notification of it is missed.
        Listen();
    }
    void TearDown() override {
        // The base is torn down while the text service is still bound, the reverse of the order in
        // SetUp.
        CycleTest::TearDown();
        TextStub::Unbind();
    }
    // A null text creates a control with nothing to decode, which the tests of literals start
    // from. All controls share one id and one rectangle, so those of a test lie on top of each
    // other.
    FrameId Text(const uint16_t* encoded, uint32_t style = 0) {
        const FrameId f = FrameCreate(parent, style, 7, CtlTextProc, reinterpret_cast<uintptr_t>(encoded), nullptr);
        FrameSetRect(f, {10, 10}, {200, 40});
        S().names[f] = "text";
        return f;
    }
    static std::u16string Shown(FrameId f) {
        Array<char16_t> out{16};
        CtlTextGetText(f, &out);
        // The count includes the terminator, which is left out here: "Hello" has a count of 6 and
        // gives 5 characters. A count of 0 is handled apart, as subtracting 1 from it would not
        // give a length.
        return std::u16string(out.data, out.count ? out.count - 1 : 0);
    }
    static std::u16string Source(FrameId f) {
        Array<char16_t> out{16};
        CtlTextGetSource(f, &out);
        return std::u16string(out.data, out.count ? out.count - 1 : 0);
    }
    static FrameSize Query(FrameId f) {
        float answer[2] = {-1, -1};
        FrameSizeQuery q{300, 300, answer};
        FrameDispatch(f, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
        return {answer[0], answer[1]};
    }
    // The control notifications the parent received, as "code cookie".
    std::vector<std::string> notes;
    void Listen() {
        On(parent, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // The second number is the wparam, in which the control hands back the decoding
            // option: "6 0" for an ordinary decode, "6 1" after the font-set change below.
            if (n->code >= FRAME_NOTIFY_FIRST_USER) notes.push_back(std::to_string(n->code) + " " + std::to_string(n->wparam));
            return FrameCallNext(r, w, l);
        });
    }
    std::vector<std::string> Notes() {
        std::vector<std::string> out;
        out.swap(notes);
        return out;
    }
};

TEST_F(CtlTextTest, AnEncodedTextIsShownOnceDecodedAndTheParentHearsOfIt) {
    const FrameId single = Text(kHello.data(), CTL_TEXT_SINGLE);
    const FrameId plain = Text(kHello.data());
    // One decoding for each control, although both were given the same buffer.
    EXPECT_EQ(TextStub::Live(), 2u);
    EXPECT_EQ(Shown(plain), u"");
    EXPECT_EQ(Source(plain), u"Hello");
    // Before decoding: no size, except one line of height for a one-line label.
    EXPECT_EQ(Query(plain).width, 0);
    EXPECT_EQ(Query(plain).height, 0);
    EXPECT_EQ(Query(single).width, 0);
    EXPECT_EQ(Query(single).height, FrameGetFontHeight(single));
    EXPECT_GT(FrameGetFontHeight(single), 0);

    TextStub::CompleteAll();
    EXPECT_EQ(Shown(plain), u"Hello");
    EXPECT_EQ(Source(plain), u"Hello");
    EXPECT_EQ(Notes(), (std::vector<std::string>{"6 0", "6 0"}));
    EXPECT_GT(Query(plain).width, 0);
    EXPECT_GT(Query(plain).height, 0);

    // A new encoded text is pending again until decoded.
    const std::vector<uint16_t> bye{'B', 'y', 'e', 0};
    CtlTextSetText(plain, bye.data());
    // The old "Hello" is gone at once and does not stay visible until the new text is ready.
    EXPECT_EQ(Shown(plain), u"");
    TextStub::CompleteAll();
    EXPECT_EQ(Shown(plain), u"Bye");
}

TEST_F(CtlTextTest, AFontSetChangeDecodesEncodedTextsAgainButNeverALiteral) {
    const FrameId encoded = Text(kHello.data());
    const FrameId literal = Text(nullptr);
    CtlTextSetLiteral(literal, u"As typed");
    TextStub::CompleteAll();
    EXPECT_EQ(Shown(literal), u"As typed");
    EXPECT_EQ(TextStub::Live(), 0u);

    // The font set passed is the one already in use, and the encoded text is decoded again all the
    // same.
    FrameSetFontSet(FrameGetFontSet(), 1 | 2);  // decoding option 1
    EXPECT_EQ(TextStub::Live(), 1u) << "only the encoded text is decoded again";
    EXPECT_EQ(Shown(encoded), u"");
    EXPECT_EQ(Shown(literal), u"As typed");
    // Removes the notice of the first decoding, so that the last check finds the second one alone.
    Notes();
    TextStub::CompleteAll();
    EXPECT_EQ(Shown(encoded), u"Hello");
    EXPECT_EQ(Shown(literal), u"As typed");
    EXPECT_EQ(Notes(), (std::vector<std::string>{"6 1"})) << "decoded with the message's option";
}

TEST_F(CtlTextTest, ADecodeFinishingAfterALiteralReplacedTheTextIsDropped) {
    const FrameId f = Text(kHello.data());
    CtlTextSetLiteral(f, u"Literal");
    Notes();
    TextStub::CompleteAll();
    EXPECT_EQ(Shown(f), u"Literal");
    // For a literal the source is the literal itself; nothing of the replaced encoded text is
    // left.
    EXPECT_EQ(Source(f), u"Literal");
    EXPECT_TRUE(Notes().empty());
    // Two decodes of one source: the later replaces the earlier.
    CtlTextSetText(f, kHello.data());
    CtlTextSetText(f, kHello.data());
    TextStub::CompleteAll(true);
    EXPECT_EQ(Shown(f), u"Hello");
}

TEST_F(CtlTextTest, AColourOrStyleChangeRedrawsOnlyTheTextLayerAndTheSameValueNothing) {
    const FrameId f = Text(nullptr);
    FrameAddHandler(f, PaintSpy, 0);
    CtlTextSetLiteral(f, u"Label");
    Tick();
    // The first drawing paints the control as a whole, so its passes are removed before the change
    // under test.
    Painted().clear();

    const uint32_t red = 0xFFFF0000u;
    CtlSet74(f, reinterpret_cast<uintptr_t>(&red));
    Tick();
    // Exactly one pass, with the text layer's bit 0x40 and no other.
    EXPECT_EQ(Painted(), (std::vector<uint32_t>{0x40}));
    uint32_t colour = 0;
    FrameSendMessage(f, CTL_TEXT_GET_COLOUR, 0, reinterpret_cast<uintptr_t>(&colour));
    EXPECT_EQ(colour, red);

    Painted().clear();
    // The same colour at another address, so the control has to compare the values and not the
    // pointers it is given.
    const uint32_t same = red;
    CtlSet74(f, reinterpret_cast<uintptr_t>(&same));
    CtlSet75(f, 0);
    Tick();
    EXPECT_TRUE(Painted().empty());

    CtlSet75(f, 4);
    Tick();
    ASSERT_FALSE(Painted().empty());
    // Looser than the check for the colour: the style change must include the text layer in its
    // first pass, but further layers or passes are allowed.
    EXPECT_EQ(Painted()[0] & 0x40, 0x40u);
}

TEST_F(CtlTextTest, TheTintIsForTintableFramesOnly) {
    const FrameId tinted = Text(nullptr, CTL_TEXT_TINTABLE);
    CtlTextSetLiteral(tinted, u"Tinted");
    Tick();
    // The tint is passed by address, as the colour is. The tintable control has to take it and
    // draw once more without stopping the program.
    const uint32_t half = 0x80FFFFFFu;
    CtlSet73(tinted, reinterpret_cast<uintptr_t>(&half));
    Tick();
    const FrameId plain = Text(nullptr);
    // The second argument is a pattern that the output of the dying process must match. It names
    // the text of the failed check, so rewording that check in the control breaks these lines. The
    // statement runs in a child process, which leaves the control here usable for the next two.
    EXPECT_DEATH(CtlSet73(plain, reinterpret_cast<uintptr_t>(&half)), "CTL_TEXT_TINTABLE");
    EXPECT_DEATH(CtlTextSetLiteral(plain, nullptr), "text != nullptr");
    EXPECT_DEATH(CtlTextGetText(plain, nullptr), "out != nullptr");
}

}  // namespace
