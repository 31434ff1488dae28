// An edit box with the input method: the stand-in's IME composes, lists
// candidates, pages and commits; its messages go through the game window
// thread's queue, the pump, the IMM32 client, the input layer, the event
// layer's queue and the frame system to the focused edit box, whose text
// and candidate window are checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Os/OsInput.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlServices.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Ime/ImeInput.h"
#include "Engine/Ime/ImePlatform.h"
#include "Platform/Ime/PlatIme.h"
#include "Shell/EvtInternal.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"

using namespace frtest;

namespace {

constexpr uint32_t kWindow = 7;

class ImeEditBox : public CycleTest {
protected:
    FrameId box = 0;
    EvtQueue q;
    void SetUp() override {
        CycleTest::SetUp();
        TextStub::Bind();
        static const CtlServices services{};
        CtlSetServices(&services);
        OsInputReset();
        OsInputClearThreadQueue();
        EvtOsResetInput();
        EvtQueueInit(&q);
        PlatImeReset();
        ImeUseStandIn();
        ImeInstall();
        const FrameId owner = Box("owner", root, 0, 0, 800, 600);
        box = FrameCreate(owner, CTL_EDIT_IME, 1, CtlEditProc, 0, nullptr);
        FrameSetRect(box, {10, 300}, {300, 24});
        FrameSetFocus(box);
    }
    void TearDown() override {
        OsImeDeviceWindowDestroyed();
        Deliver();
        EvtQueueDestroy(&q);
        ImeSetPlatform(nullptr);
        PlatImeSetSink(nullptr);
        OsInputSetImeModule(nullptr);
        OsInputSetImeDevice(nullptr);
        OsInputReset();
        OsInputClearThreadQueue();
        CtlSetServices(nullptr);
        TextStub::Unbind();
        CycleTest::TearDown();
    }
    // The device window of a game that draws the input-method windows, with
    // the input method on, and the edit box told the input method is active.
    void Start(uint32_t layout) {
        PlatImeSetLayout(layout);
        OsImeDeviceWindowCreated(kWindow);
        OsImeDeviceSetOwnUi(1);
        OsImeDeviceCommand(1, 0, 0);
        const CtlEditImeMode active{0x40, 1};
        FrameDispatch(box, 25, reinterpret_cast<uintptr_t>(&active), 0);
    }
    // The main context's turn: the pump, then every input event to the
    // frame system.
    void Deliver() {
        uint32_t quit = 0;
        while (OsInputPumpMessage(&quit) && !quit) {}
        EvtOsPump(&q);
        EvtQueueReader r;
        EvtQueueReadBegin(&r, &q);
        uint32_t type, size, input;
        while (const void* p = EvtQueueReadNext(&r, &type, &size, &input)) {
            EvtOsTrackInput(type, size, p);
            if (type >= EVT_IME_RECORD_A && type <= EVT_IME_RECORD_E) Send(type, p, size);
        }
        EvtQueueReadEnd(&r);
    }
    std::u16string Text() const {
        const CtlEditState* s = CtlEditGetState(box);
        return std::u16string(s->text.Data(), s->text.Length());
    }
    bool CandidatesShown() const {
        const FrameId c = FrameGetChild(box, CTL_EDIT_CHILD_CAND);
        return c && FrameIsVisible(c);
    }
};

TEST_F(ImeEditBox, AJapaneseCompositionIsPickedFromItsCandidatesAndCommitted) {
    Start(0xE0010411);
    const std::u16string kana = u"\u304b\u3093\u3058";
    const uint8_t  attributes[3] = {0, 0, 0};
    const uint32_t clauses[2] = {0, 3};
    PlatImeCompose(kWindow, kana.data(), 3, 3, attributes, clauses, 2);
    Deliver();
    EXPECT_EQ(kana, Text());
    EXPECT_TRUE(CtlEditGetState(box)->composing);

    std::vector<std::u16string> words;
    for (int i = 0; i < 14; ++i) words.push_back(u"\u6f22" + std::u16string(1, char16_t(u'0' + i % 10)));
    std::vector<const char16_t*> ptrs;
    for (auto& w : words) ptrs.push_back(w.c_str());
    PlatImeShowCandidates(kWindow, ptrs.data(), uint32_t(ptrs.size()), 9, 0);
    Deliver();
    EXPECT_TRUE(CandidatesShown());
    OsSendPageDown();  // the second page
    Deliver();
    OsImeDeviceCommand(3, 0, 11);
    OsImeDeviceCommand(6, 0, 0);
    Deliver();
    EXPECT_EQ(words[11], Text());
    EXPECT_FALSE(CtlEditGetState(box)->composing);
    EXPECT_FALSE(CandidatesShown());
}

TEST_F(ImeEditBox, KoreanSyllablesFromTheTextEditingFeedLandInTheBox) {
    Start(0xE0010412);
    PlatImeFeedEditing(kWindow, "\xe3\x84\xb1", 1);  // U+3131, the first jamo
    PlatImeFeedEditing(kWindow, "\xea\xb0\x80", 1);  // U+AC00 as it grows
    Deliver();
    EXPECT_EQ(u"\uAC00", Text());
    // Typed quickly: the syllable is committed and the next one composed
    // before the box has seen either, so the box tells the input method a
    // text and caret it has already left behind.
    PlatImeFeedCommit(kWindow, "\xea\xb0\x80");
    PlatImeFeedEditing(kWindow, "\xeb\x82\x98", 1);  // U+B098, the next syllable
    Deliver();
    EXPECT_EQ(u"\uAC00\uB098", Text());
    PlatImeFeedCommit(kWindow, "\xeb\x82\x98");
    Deliver();
    EXPECT_EQ(u"\uAC00\uB098", Text());
    EXPECT_FALSE(CtlEditGetState(box)->composing);
}

TEST_F(ImeEditBox, NothingIsTypedWhileTheInputMethodIsOff) {
    Start(0xE0010412);
    OsImeDeviceCommand(0, 0, 0);
    PlatImeFeedEditing(kWindow, "\xea\xb0\x80", 1);
    PlatImeFeedCommit(kWindow, "\xea\xb0\x80");
    Deliver();
    EXPECT_EQ(u"", Text());
}

}  // namespace
