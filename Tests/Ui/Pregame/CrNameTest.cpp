// The name step: typing hands the name's validity to the creation context
// (the Create button follows it once no request is outstanding), the name
// read for Create is cut to 19 characters, and the prompt stands above the
// name creator.
#include "Ui/Pregame/CrName.h"

#include <gtest/gtest.h>

#include <string>

#include "Client/Net/GcApi.h"
#include "Engine/Controls/CtlEdit.h"
#include "Tests/Ui/Pregame/CrFlowHarness.h"
#include "Ui/Pregame/UiNameCreator.h"

namespace {

// Drives the name step the way a player would, with characters and backspaces sent to the focused
// frame, and watches what the creation context makes of the name. A host frame above the step
// listens for the can-create broadcast and logs the context's answer at each one, so the tests
// check both the final state and how often it was announced. The step is built over the fixture's
// context in SetUp, which has to outlive it.
class CrNameTest : public crflow::StepTest {
protected:
    CrNameTest() : StepTest("crname") {}
    void SetUp() override {
        StepTest::SetUp();
        GcApiCache()->territory = 0;
        context->SetPve();
        context->SetState(5);
        host = Box("host", root, 0, 0, 1024, 768);
        FrameRegisterBroadcast(host, CR_MSG_CAN_CREATE_CHANGED);
        // The value is read from the context at delivery, not from the message, so each entry is
        // what a listener asking at that moment would see. The tests compare the whole list, so a
        // repeated announcement fails them too.
        frtest::On(host, CR_MSG_CAN_CREATE_CHANGED, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            canCreate.push_back(context->CanCreate());
            return FrameCallNext(r, w, l);
        });
        step = FrameCreate(host, 0, 6, CrNameProc, reinterpret_cast<uintptr_t>(context.get()), u"Name");
        ASSERT_NE(step, 0u);
        FrameSetRect(step, {100, 100}, {600, 400});
        frtest::TextStub::CompleteAll();
        frtest::Tick();
    }
    void TearDown() override {
        // The step was handed a raw pointer to the context, so it goes before the base fixture is
        // torn down. It is 0 if its creation failed in SetUp.
        if (step) FrameDestroy(step);
        GcApiCache()->territory = 0;
        StepTest::TearDown();
    }
    FrameId Creator() const { return FrameGetChild(step, CR_NAME_CHILD_CREATOR); }
    FrameId Edit() const { return FrameGetChild(Creator(), UI_NAME_CHILD_EDIT); }
    // Characters as the focused box receives them.
    void Type(const std::u16string& text) {
        // The focus is looked up again for each character and the edit box is never named, so
        // typing reaches the name only while the step holds the keyboard.
        for (char16_t ch : text) {
            const uint32_t rec[3] = {ch, 0, 0};
            FrameDispatch(FrameGetFocus(), FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(rec), 0);
        }
    }
    void Backspace() {
        const FrameKeyRecord k{CTL_EDIT_KEY_BACK, 0, 0};
        FrameDispatch(FrameGetFocus(), FRAME_MSG_KEY_DOWN, reinterpret_cast<uintptr_t>(&k), 0);
    }
    std::u16string Read(uint32_t capacity) {
        char16_t buf[64];
        // The filler leaves no zero in the buffer, so the terminator ending the returned string
        // must come from the step, even for an empty name. The capacity passed in must not exceed
        // the 64 characters here.
        std::fill(std::begin(buf), std::end(buf), u'#');
        FrameSendMessage(step, CR_NAME_MSG_GET_TEXT, capacity, reinterpret_cast<uintptr_t>(buf));
        return buf;
    }

    FrameId           host = 0, step = 0;
    std::vector<bool> canCreate;
};

TEST_F(CrNameTest, TypingAValidNameAllowsCreateAndFallingBelowTheMinimumTakesItBack) {
    ASSERT_EQ(FrameGetFocus(), Edit());  // the keyboard goes to the name at once
    Type(u"Ab");
    EXPECT_FALSE(context->CanCreate());
    EXPECT_TRUE(canCreate.empty());
    Type(u"ra Kell");
    EXPECT_TRUE(context->CanCreate());
    EXPECT_EQ(canCreate, (std::vector<bool>{true}));
    // Backspace until the name is too short to be valid.
    for (int i = 0; i < 7; ++i) Backspace();
    // Seven backspaces cut the nine characters of "Abra Kell" back to "Ab", the same text that was
    // refused above.
    EXPECT_FALSE(context->CanCreate());
    EXPECT_EQ(canCreate, (std::vector<bool>{true, false}));
}

TEST_F(CrNameTest, AValidNameWaitsForTheOutstandingRequestBeforeCreateShows) {
    ASSERT_TRUE(context->SetChapter(1));  // sends the chapter's profession request: busy
    ASSERT_FALSE(context->IsIdle());
    Type(u"Abra Kell");
    EXPECT_FALSE(context->CanCreate());
    EXPECT_TRUE(canCreate.empty());
    // The name is untouched here: the answer to the request alone makes Create possible and causes
    // the one announcement.
    context->OnProfessionSet(1);
    EXPECT_TRUE(context->CanCreate());
    EXPECT_EQ(canCreate, (std::vector<bool>{true}));
}

TEST_F(CrNameTest, TheNameReadForCreateHoldsAtMostNineteenCharacters) {
    struct Case {
        std::u16string typed, read;
    };
    const Case cases[] = {
        {u"Abra Kell", u"Abra Kell"},
        {u"Abcdefghij Klmnopqrs", u"Abcdefghij Klmnopqr"},  // 20 typed, 19 read
        {u"", u""},
    };
    for (const Case& c : cases) {
        // One step serves all the cases, so the previous name is cleared or the next would be
        // typed onto its end.
        CtlEditSetText(Edit(), u"");
        Type(c.typed);
        EXPECT_EQ(Read(CR_NAME_CAPACITY), c.read);
    }
}

TEST_F(CrNameTest, ThePromptStandsAboveTheCreatorAndTheSizeHoldsBoth) {
    const FrameId   prompt = FrameGetChild(step, CR_NAME_CHILD_PROMPT);
    const FrameRect p = FrameGetOuterRect(prompt), c = FrameGetOuterRect(Creator());
    EXPECT_GE(p.bottom, c.top + 4 - 0.01f);
    EXPECT_GT(p.top - p.bottom, 0.0f);
    // The panel's margins come around what the step asks for.
    const FrameRect in = FrameGetInsets(step);
    const FrameSize want = FrameMeasure(step, {600, 400});
    const FrameSize room{600 - in.left - in.right, 400 - in.bottom - in.top};
    const FrameSize a = FrameMeasure(prompt, room), b = FrameMeasure(Creator(), room);
    // Heights add up with the gap of 4 and the wider child sets the width: children of 200 by 20
    // and 300 by 50 would need 300 by 74 inside the insets.
    EXPECT_FLOAT_EQ(want.height - in.bottom - in.top, a.height + 4 + b.height);
    EXPECT_FLOAT_EQ(want.width - in.left - in.right, std::max(a.width, b.width));
}

}  // namespace
