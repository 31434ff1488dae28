// Three small controllers on a started frame system: the hide-UI button
// (its wait, countdown, hiding and the events that bring the interface
// back), the fading panel and the web link button.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlTextBtn.h"
#include "Shell/Evt.h"
#include "Shell/EvtInternal.h"
#include "Shell/Text.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlFadePanel.h"
#include "Ui/Controls/UiCtlHideUi.h"
#include "Ui/Controls/UiCtlUrl.h"

using namespace skintest;

namespace {

// The controllers' event handlers live in the current event context: a slot
// table of the test's own, whose handler lists the test dispatches to.
class SmallControllers : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        previous = ExeGetContext();
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        TimeUseContextClock();
        TimeSet(0x10000, 1);
        inputBefore = FrameIsInputEnabled();
    }
    void TearDown() override {
        // The button's handlers leave the context's lists with it.
        if (const FrameId f = UiCtlHideUiGetState().frame) FrameDestroy(f);
        Tick();
        EXPECT_EQ(FrameIsInputEnabled(), inputBefore);
        TimeUseRealClock();
        ExeSetContext(previous);
        PropDestroy(block);
        SkinTest::TearDown();
    }
    // An input event as the event system hands it to its handlers.
    void Event(uint32_t type) {
        auto* context = static_cast<EvtContext*>(block->slots[3]);
        ASSERT_NE(context, nullptr);
        const uint32_t payload[4] = {};
        EvtDispatchEvent(&context->handlers, 0, type, sizeof payload, payload, nullptr);
    }
    static void Wait(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 50) Tick(50);
    }
    PropBlock* previous = nullptr;
    PropBlock* block = nullptr;
    bool inputBefore = true;
};

FrameId HideButton(FrameId parent) {
    const FrameId f = FrameCreate(parent, 0, 1, UiCtlHideUiProc, 0, u"HideUi");
    FrameSetRect(f, {10, 10}, {200, 30});
    return f;
}

// The user checks the button: the button tells its parent 7.
void Check(FrameId f, bool on) {
    FrameSendMessage(f, CTL_BTN_SET_CHECKED, on ? 1 : 0, 0);
    FrameNotifyParent(f, on ? 7 : 8, 0, 0);
}

}  // namespace

TEST_F(SmallControllers, HideUiWaitsASecondCountsTenDownAndHides) {
    const FrameId f = HideButton(root);
    EXPECT_EQ(UiCtlHideUiGetState().frame, f);
    Check(f, true);
    EXPECT_TRUE(UiCtlHideUiGetState().armed);
    Wait(900);
    EXPECT_FALSE(UiCtlHideUiGetState().counting);
    Wait(200);
    ASSERT_TRUE(UiCtlHideUiGetState().counting);
    EXPECT_EQ(UiCtlHideUiGetState().seconds, -10);
    Wait(5000);
    EXPECT_EQ(UiCtlHideUiGetState().seconds, -5);
    EXPECT_TRUE(UiCtlHideUiGetState().shown);
    EXPECT_TRUE(FrameIsInputEnabled());
    Wait(5100);
    EXPECT_FALSE(UiCtlHideUiGetState().counting);
    EXPECT_FALSE(UiCtlHideUiGetState().shown);
    EXPECT_FALSE(FrameIsInputEnabled());

    // A key press while hidden shows it again and restarts the wait.
    Event(EVT_KEY_DOWN);
    EXPECT_TRUE(UiCtlHideUiGetState().shown);
    EXPECT_TRUE(FrameIsInputEnabled());
    Wait(900);
    EXPECT_FALSE(UiCtlHideUiGetState().counting);
    // Moving the mouse during the countdown cancels it; it starts again one
    // second after the last event.
    Wait(300);
    ASSERT_TRUE(UiCtlHideUiGetState().counting);
    Event(EVT_MOUSE_MOVE);
    EXPECT_FALSE(UiCtlHideUiGetState().counting);
    Wait(600);
    Event(EVT_MOUSE_DOWN);
    Wait(600);
    EXPECT_FALSE(UiCtlHideUiGetState().counting);
    Wait(500);
    EXPECT_TRUE(UiCtlHideUiGetState().counting);

    // Unchecked: nothing more happens, whatever the events.
    Check(f, false);
    EXPECT_FALSE(UiCtlHideUiGetState().armed);
    Wait(12000);
    EXPECT_TRUE(UiCtlHideUiGetState().shown);
    Event(EVT_KEY_DOWN);
    EXPECT_FALSE(UiCtlHideUiGetState().counting);
    FrameDestroy(f);
}

// User message 71 arms without the parent hearing about it; a second button
// destroys the first one's frame.
TEST_F(SmallControllers, HideUiMessage71ArmsAndASecondButtonReplacesTheFirst) {
    std::vector<uint32_t> told;
    const FrameId parent = Box("parent", root, 0, 0, 500, 500);
    On(parent, FRAME_MSG_NOTIFY, [&](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
        const uint32_t code = reinterpret_cast<const FrameNotifyRecord*>(w)->code;
        if (code >= FRAME_NOTIFY_FIRST_USER) told.push_back(code);
        return FrameCallNext(r, w, l);
    });
    const FrameId first = HideButton(parent);
    FrameSendMessage(first, CTL_BTN_SET_CHECKED, 1, 0);
    EXPECT_TRUE(UiCtlHideUiGetState().armed);
    EXPECT_TRUE(told.empty());
    const FrameId second = HideButton(parent);
    Tick();
    EXPECT_FALSE(FrameIsValid(first));
    EXPECT_EQ(UiCtlHideUiGetState().frame, second);
    EXPECT_FALSE(UiCtlHideUiGetState().armed);
    // The first one's handlers went with it: an event reaches nothing.
    Event(EVT_KEY_DOWN);
    FrameDestroy(second);
    Tick();
    EXPECT_EQ(UiCtlHideUiGetState().frame, 0u);
}

// Destroying the button while the interface is hidden brings it back, and an
// event that is already on its way finds no button and does nothing.
TEST_F(SmallControllers, HideUiDestroyedWhileHiddenRestoresInputAndIgnoresLateEvents) {
    const FrameId f = HideButton(root);
    Check(f, true);
    Wait(1100);
    Wait(10100);
    ASSERT_FALSE(UiCtlHideUiGetState().shown);
    ASSERT_FALSE(FrameIsInputEnabled());
    // The frame goes from a handler of the very event kind the button
    // listens to, which runs before the button's own handler.
    static FrameId s_victim = 0;
    s_victim = f;
    EvtAddHandler(EVT_MOUSE_MOVE, [](const EvtDispatchInfo*, const void*) {
        if (s_victim) FrameDestroy(s_victim);
        s_victim = 0;
    }, 100);
    Event(EVT_MOUSE_MOVE);
    Tick();
    EXPECT_FALSE(FrameIsValid(f));
    EXPECT_TRUE(FrameIsInputEnabled());
    EXPECT_EQ(UiCtlHideUiGetState().frame, 0u);
    EXPECT_TRUE(UiCtlHideUiGetState().shown);
    Event(EVT_KEY_DOWN);
    Event(EVT_MOUSE_MOVE);
    EXPECT_TRUE(FrameIsInputEnabled());
}

TEST_F(SmallControllers, FadingPanelFadesWhenThePointerEntersOrLeavesIt) {
    const FrameId panel = FrameCreate(root, 0, 1, UiCtlFadePanelProc, 0, u"Panel");
    FrameSetRect(panel, {100, 100}, {300, 300});
    const FrameId a = Box("a", panel, 10, 10, 100, 100);
    const FrameId b = Box("b", panel, 150, 150, 100, 100);
    (void)a, (void)b;
    Tick();
    EXPECT_FLOAT_EQ(FrameGetAlpha(panel), 0.7f);
    // Into a child: fades up to 1 in 0.2 s.
    Move(150, 150);
    Tick(100);
    const float half = FrameGetAlpha(panel);
    EXPECT_GT(half, 0.75f);
    EXPECT_LT(half, 0.95f);
    Wait(300);
    EXPECT_FLOAT_EQ(FrameGetAlpha(panel), 1.0f);
    // From one child to the other: no fade.
    Move(300, 300);
    Tick(100);
    EXPECT_FLOAT_EQ(FrameGetAlpha(panel), 1.0f);
    // Out: back to 0.7.
    Move(700, 700);
    Wait(300);
    EXPECT_FLOAT_EQ(FrameGetAlpha(panel), 0.7f);
    // In and out quickly: the fade back is the one from 1 to 0.7, which the
    // frame system resumes where the opacity got to (no jump).
    Move(150, 150);
    Tick(50);
    Tick(50);
    const float reached = FrameGetAlpha(panel);
    EXPECT_GT(reached, 0.7f);
    Move(700, 700);
    Tick(1);
    EXPECT_LE(FrameGetAlpha(panel), reached);
    EXPECT_GT(FrameGetAlpha(panel), 0.7f);
    Wait(300);
    EXPECT_FLOAT_EQ(FrameGetAlpha(panel), 0.7f);
    // Moves wholly outside change nothing.
    Move(800, 700);
    Tick(100);
    EXPECT_FLOAT_EQ(FrameGetAlpha(panel), 0.7f);
}

namespace {
std::vector<uint32_t> g_opened;
void Opened(uint32_t linkId) { g_opened.push_back(linkId); }
// What the tests' text service shows for a text id: its encoded words.
std::u16string Label(uint32_t textId) {
    std::u16string out;
    for (const TextWord* w = TextEncodeId(textId); *w; ++w) out.push_back(char16_t(*w));
    return out;
}
std::u16string Shown(FrameId f) {
    TextStub::CompleteAll();
    Tick();
    char16_t shown[64];
    CtlTextBtnGetText(f, shown, 64);
    return shown;
}
}  // namespace

TEST_F(SmallControllers, WebLinkButtonsShowTheirKindsLabelAndOpenItsLink) {
    g_opened.clear();
    UiCtlUrlSetOpener(Opened);
    struct Case {
        uint32_t kind, link, text;
    } cases[] = {{0, 26, 40153}, {1, 27, 13}, {6, 32, 13}, {11, 4, 12}, {13, 17, 59044}, {25, 51, 87523}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(kUiCtlUrlLinks[c.kind].linkId, c.link);
        EXPECT_EQ(kUiCtlUrlLinks[c.kind].textId, c.text);
        const FrameId f = FrameCreate(root, 0, 3, UiCtlUrlProc, c.kind, u"Url");
        EXPECT_EQ(Shown(f), Label(c.text));
        g_opened.clear();
        FrameSendMessage(f, CTL_TEXTBTN_CLICK, 0, 0);
        EXPECT_EQ(g_opened, std::vector<uint32_t>{c.link});
        FrameDestroy(f);
    }
    // A new kind: its label and its link.
    const FrameId f = FrameCreate(root, 0, 3, UiCtlUrlProc, 1, u"Url");
    FrameSendMessage(f, UI_CTL_URL_SET_KIND, 7, 0);
    EXPECT_EQ(Shown(f), Label(89069));
    g_opened.clear();
    FrameSendMessage(f, CTL_TEXTBTN_CLICK, 0, 0);
    EXPECT_EQ(g_opened, std::vector<uint32_t>{33});
    // Without an opener nothing is opened.
    UiCtlUrlSetOpener(nullptr);
    g_opened.clear();
    FrameSendMessage(f, CTL_TEXTBTN_CLICK, 0, 0);
    EXPECT_TRUE(g_opened.empty());
    FrameDestroy(f);
    EXPECT_DEATH(FrameCreate(root, 0, 3, UiCtlUrlProc, 26, u"Url"), "createParam < UI_CTL_URL_KINDS");
}
