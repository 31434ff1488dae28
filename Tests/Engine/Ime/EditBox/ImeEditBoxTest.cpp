// An edit box with the input method, on both clients: the stand-in's IME
// (the IMM32 client) or a text service of the tests' framework (the
// text-services client) composes, lists candidates, pages and commits; what
// the client makes of it goes through the input layer, the event layer's
// queue and the frame system to the focused edit box, whose text and
// candidate window are checked.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "Base/Os/OsInput.h"
#include "Base/Os/OsWindow.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlServices.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Ime/ImeInput.h"
#include "Engine/Ime/ImePlatform.h"
#include "Platform/Ime/PlatIme.h"
#include "Platform/Window/PlatWindow.h"
#include "Shell/EvtInternal.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Engine/Ime/TsfFramework.h"

using namespace frtest;

namespace {

constexpr uint32_t kWindow = 7;

class ImeEditBox : public CycleTest {
protected:
    FrameId box = 0;
    EvtQueue q;
    tsftest::Framework* fw = nullptr;  // the text-services case's framework
    tsftest::View       view;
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
        if (fw) {
            tsftest::g_fw = nullptr;
            delete fw;
        }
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
    void Start(uint32_t layout, uint32_t window = kWindow) {
        PlatImeSetLayout(layout);
        OsImeDeviceWindowCreated(window);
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

// An input method under SDL empties its composition before it commits the
// result (the ibus engines do): the empty text is no cancel when the commit
// follows; when something else follows, the emptied composition is dropped.
TEST_F(ImeEditBox, AnEmptiedCompositionIsCommittedByTheCommitThatFollowsOrDroppedByAKey) {
    Start(0xE0010412);
    PlatImeFeedEditing(kWindow, "\xea\xb0\x80", 1);  // U+AC00
    PlatImeFeedEditing(kWindow, "", 0);
    PlatImeFeedCommit(kWindow, "\xea\xb0\x80");
    PlatImeFeedEditing(kWindow, "\xeb\x82\x98", 1);  // U+B098
    Deliver();
    EXPECT_EQ(u"\uAC00\uB098", Text());
    EXPECT_TRUE(CtlEditGetState(box)->composing);
    // The next syllable emptied (its jamo deleted), then a key passed on.
    PlatImeFeedEditing(kWindow, "", 0);
    Deliver();
    EXPECT_TRUE(CtlEditGetState(box)->composing);
    PlatImeFeedSettle(kWindow);
    Deliver();
    EXPECT_EQ(u"\uAC00", Text());
    EXPECT_FALSE(CtlEditGetState(box)->composing);
    PlatImeFeedSettle(kWindow);  // nothing left to settle
    Deliver();
    EXPECT_EQ(u"\uAC00", Text());
}

TEST_F(ImeEditBox, NothingIsTypedWhileTheInputMethodIsOff) {
    Start(0xE0010412);
    OsImeDeviceCommand(0, 0, 0);
    PlatImeFeedEditing(kWindow, "\xea\xb0\x80", 1);
    PlatImeFeedCommit(kWindow, "\xea\xb0\x80");
    Deliver();
    EXPECT_EQ(u"", Text());
}

TEST_F(ImeEditBox, ATextServiceComposesPagesIsPickedAndCommitsIntoTheBox) {
    fw = tsftest::g_fw = new tsftest::Framework();
    ImeSetPlatform(&tsftest::kPlatform);  // a system with the framework
    Start(0x04110411);
    ASSERT_EQ(1u, ImeGetState()->textServices);
    Deliver();
    tsftest::Range clause(0, 2, 101);
    ASSERT_TRUE(tsftest::Compose(fw, view, u"\u304b\u306a", {&clause}));
    Deliver();
    EXPECT_EQ(u"\u304b\u306a", Text());
    EXPECT_TRUE(CtlEditGetState(box)->composing);

    tsftest::CandidateList list;
    for (int i = 0; i < 12; ++i) list.strings.push_back(u"\u4eee" + std::u16string(1, char16_t(u'a' + i)));
    list.pages = {0, 9};
    fw->elements.items[3] = &list;
    auto* sink = fw->Sink<ITfUIElementSink>(IID_ITfUIElementSink);
    ASSERT_NE(nullptr, sink);
    int32_t show = 1;
    sink->BeginUIElement(3, &show);
    EXPECT_EQ(0, show);
    sink->UpdateUIElement(3);
    Deliver();
    EXPECT_TRUE(CandidatesShown());
    OsSendPageDown();  // the text service turns its page
    Deliver();
    EXPECT_EQ(1u, list.page);
    OsImeDeviceCommand(3, 0, 10);
    ASSERT_EQ(std::vector<uint32_t>{10}, list.behaviour.picked);
    // The text service takes the pick: its list ends, the pick replaces the
    // composition, and the composition ends.
    sink->EndUIElement(3);
    ASSERT_TRUE(tsftest::Compose(fw, view, list.strings[10]));
    ASSERT_TRUE(tsftest::Commit(fw, view));
    Deliver();
    EXPECT_EQ(list.strings[10], Text());
    EXPECT_FALSE(CtlEditGetState(box)->composing);
    EXPECT_FALSE(CandidatesShown());
}

// A real input method: the ibus daemon with its Hangul engine on a virtual
// display (Tools/Refs/Engine/Ime/EditBox/ibus-session sets the scene up), keys typed into an SDL
// window by xdotool. The engine's compositions and commits come to the window
// as SDL's text events, and the window layer hands them to the stand-in,
// whose messages take the IMM32 client's road to the edit box. The keys are
// the standard two-set layout's: g k s compose the syllable U+D55C and r m f
// the syllable U+AE00, and space commits; shift+space first turns the
// engine from Latin to Hangul (its start mode). The engine shows no candidates through SDL, whose
// text events carry compositions and commits only.
TEST_F(ImeEditBox, ARealInputMethodsHangulCompositionsReachTheBox) {
    if (!std::getenv("VY_IBUS_DAEMON"))
        GTEST_SKIP() << "no ibus daemon: VY_IBUS_DAEMON is set by Tools/Refs/Engine/Ime/EditBox/ibus-session once ibus-daemon answers with "
                        "the Hangul engine (CTest entry Ime.RealInputMethod)";
    ASSERT_TRUE(PlatWindowInit()) << "no video device on the virtual display";
    // The game window alone: the main loop's pump reads the desktop's events.
    PlatWindow* game = PlatWindowCreate("VyImeRealInput", 40, 40, 320, 200, 0);
    ASSERT_NE(game, nullptr);
    Start(0xE0010412, PlatWindowId(game));
    // Runs the window layer and the main context until `done` holds, for
    // at most 30 seconds.
    const auto until = [this](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) Deliver();
        return done();
    };
    // The window is focused once, before the first keys; later keys go to
    // whatever has the focus, so the case also shows that nothing takes the
    // focus from the game window (a dialog window's first picture once
    // re-created that window, which then took the focus: keys and
    // compositions went to it, or were lost while the focus moved back).
    bool focused = false;
    const auto type = [&focused](const std::string& keys) {
        const std::string command =
            focused ? "timeout 30 xdotool key --delay 60 " + keys
                    : "timeout 30 xdotool search --sync --name VyImeRealInput windowfocus --sync key --delay 60 " + keys;
        focused = true;
        return std::system(command.c_str());
    };
    // The box's text as code points, for a failure's message.
    const auto shown = [this] {
        std::string out;
        for (char16_t u : Text()) out += " U+" + std::to_string(uint32_t(u));
        return out.empty() ? std::string(" nothing") : out;
    };
    ASSERT_EQ(0, type("shift+space g k s"));
    EXPECT_TRUE(until([this] { return Text() == u"\uD55C" && CtlEditGetState(box)->composing; }))
        << "the box holds" << shown();
    // The next consonant cannot close the syllable: the engine commits it
    // and composes the next one.
    ASSERT_EQ(0, type("r m f"));
    EXPECT_TRUE(until([this] { return Text() == u"\uD55C\uAE00" && CtlEditGetState(box)->composing; }))
        << "the box holds" << shown();
    // Space commits the last syllable; the engine may pass the space on as
    // a typed character after it.
    ASSERT_EQ(0, type("space"));
    EXPECT_TRUE(until([this] {
        const std::u16string t = Text();
        return !CtlEditGetState(box)->composing && (t == u"\uD55C\uAE00" || t == u"\uD55C\uAE00 ");
    })) << "the box holds" << shown();
    PlatWindowDestroy(game);
}

}  // namespace
