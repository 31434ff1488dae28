// The pane title strip on a started frame system: it adds its strip to the
// top inset the older handlers answer, and draws the title at the left and
// the hotkey label at the right of that strip, each only when it is set.
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrText.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlPaneTitle.h"

using namespace skintest;

namespace {

class UiCtlPaneTitleTest : public SkinTest {
protected:
    static FrameRect Outer(FrameId f) {
        const FrameRect b = FrameGetOuterRect(f), a = FrameGetClientRect(f);
        return {b.left - a.left, b.bottom - a.bottom, b.right - a.left, b.top - a.bottom};
    }
};

TEST_F(UiCtlPaneTitleTest, TheStripIsAddedToTheTopInsetOfTheOlderHandlers) {
    const FrameId w = Box("pane", root, 100, 100, 220, 160);
    On(w, FRAME_MSG_INSETS_QUERY, [](FrameMsgRecord*, uintptr_t p, uintptr_t) -> uint32_t {
        float* in = reinterpret_cast<float*>(p);
        in[0] = in[1] = in[2] = in[3] = 3;
        return 0;
    });
    FrameAddHandler(w, UiCtlPaneTitleHandler, 0);
    ExpectRect(Insets(w), {3, 3, 3, 23}, "pane");
}

TEST_F(UiCtlPaneTitleTest, TitleAtTheLeftAndHotkeyLabelAtTheRightOfTheStrip) {
    const FrameId w = Box("pane", root, 100, 100, 220, 160);
    FrameAddHandler(w, UiCtlPaneTitleHandler, 0);
    Tick();
    EXPECT_TRUE(Models(w, UI_PANE_TITLE_LAYER).empty()) << "no title, nothing drawn";

    const uint16_t title[] = {'B', 'a', 'c', 'k', 'p', 'a', 'c', 'k', 0};
    FrameSetTitle(w, title);
    TextStub::CompleteAll();
    Tick();
    ASSERT_EQ(Models(w, UI_PANE_TITLE_LAYER).size(), 1u);
    const FrameRect f = Outer(w);
    const FrameRect t = BoundsOf(Models(w, UI_PANE_TITLE_LAYER)[0]);
    EXPECT_GE(t.bottom, f.top - UI_PANE_TITLE_HEIGHT - 0.5f);
    EXPECT_LE(t.top, f.top + 0.5f);
    EXPECT_NEAR(t.left, f.left + 4, 1.0f) << "the title starts at the left";

    const uint16_t hotkey[] = {'F', '5', 0};
    FrameSetTitleHotkey(w, hotkey);
    TextStub::CompleteAll();
    Repaint(w, 1u << UI_PANE_TITLE_LAYER);
    const auto models = Models(w, UI_PANE_TITLE_LAYER);
    ASSERT_EQ(models.size(), 2u);
    const FrameRect a = BoundsOf(models[0]), b = BoundsOf(models[1]);
    const FrameRect& label = a.left > b.left ? a : b;
    const FrameRect& name = a.left > b.left ? b : a;
    // Right-aligned in the strip: it starts where the text layout puts a
    // label that ends at the strip's right edge.
    const FrameRect strip{f.left + 4, f.top - UI_PANE_TITLE_HEIGHT, f.right - 4, f.top};
    const float width = FrameMeasureText(w, u"F5", 2, strip, FRAME_TEXT_SINGLE, -1, 0, nullptr).width;
    EXPECT_NEAR(label.left, f.right - 4 - width, 1.0f) << "the hotkey label ends at the right";
    EXPECT_GT(label.left, name.right) << "the label stands clear of the title";
    EXPECT_NEAR(name.left, f.left + 4, 1.0f);
    EXPECT_GE(label.bottom, f.top - UI_PANE_TITLE_HEIGHT - 0.5f);
    EXPECT_LE(label.top, f.top + 0.5f);
}

}  // namespace
