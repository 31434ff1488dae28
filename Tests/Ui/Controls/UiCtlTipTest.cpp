// Tooltip, hint, panel and label chrome on a started frame system: insets
// and close-button hit codes, which image each paints on which layer and
// for which layer bits, the tooltip's background colour, and the label's
// text settings.
#include <string>
#include <vector>

#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrNonclient.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlPanel.h"
#include "Ui/Controls/UiCtlTip.h"

using namespace skintest;

namespace {

class UiCtlTipTest : public SkinTest {
protected:
    // Adds the chrome as a further handler on a plain box, with the flags as the handler's own
    // parameter. Callers that loop over cases destroy the frame themselves, because each one is
    // placed at the same spot.
    FrameId Pushed(FrameProc proc, uint32_t flags, float w = 200, float h = 100) {
        const FrameId f = Box("f", root, 100, 100, w, h);
        FrameAddHandler(f, proc, flags);
        return f;
    }
    // Gives the outer rectangle relative to the client area's lower left corner, the coordinates
    // in which the painted models' bounds are compared. Where the client area starts 7 units
    // inside the outer edge, left comes out as -7.
    static FrameRect Outer(FrameId f) {
        const FrameRect b = FrameGetOuterRect(f), a = FrameGetClientRect(f);
        return {b.left - a.left, b.bottom - a.bottom, b.right - a.left, b.top - a.bottom};
    }
};

// A frame whose style query names the tooltip chrome.
uint32_t TipWindowProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // The chrome is named in the class answer here, not added with FrameAddHandler. The query is
    // still passed on afterwards.
    if (rec->msg == FRAME_MSG_CLASS_QUERY) UiCtlTipSetChrome(reinterpret_cast<FrameClassInfo*>(w));
    return FrameCallNext(rec, w, l);
}

TEST_F(UiCtlTipTest, InsetsOfEachChromeByFlags) {
    struct Case {
        const char* what;
        FrameProc   proc;
        uint32_t    flags;
        FrameRect   insets;
    };
    // Insets read left, bottom, right, top. Flag 1 changes only the last for tips and hints: 9
    // becomes 20 and 12 becomes 26, which makes room for the close button.
    const Case cases[] = {
        {"tip", UiCtlTipProc, 0, {7, 9, 7, 9}},           {"tip close", UiCtlTipProc, 1, {7, 9, 7, 20}},
        {"hint", UiCtlHintProc, 4, {10, 12, 10, 12}},     {"hint close", UiCtlHintProc, 5, {10, 12, 10, 26}},
        {"panel", UiCtlPanelProc, 0, {6, 4, 6, 4}},       {"panel framed", UiCtlPanelProc, 8, {4, 9, 4, 10}},
        {"panel overlay", UiCtlPanelProc, 9, {1, 1, 1, 1}}, {"panel 0x20", UiCtlPanelProc, 0x22, {6, 4, 6, 4}},
    };
    for (const Case& c : cases) {
        const FrameId f = Pushed(c.proc, c.flags);
        // What the frame's own procedure answers: the overlay panel leaves it.
        On(f, FRAME_MSG_INSETS_QUERY, [](FrameMsgRecord*, uintptr_t p, uintptr_t) -> uint32_t {
            // No chrome in the table has an inset of 1, so four ones show that the frame's own
            // answer came through untouched.
            float* in = reinterpret_cast<float*>(p);
            in[0] = in[1] = in[2] = in[3] = 1;
            return 0;
        });
        ExpectRect(Insets(f), c.insets, c.what);
        FrameDestroy(f);
    }
}

TEST_F(UiCtlTipTest, CloseButtonsAnswerHitCode2OnlyInsideTheirSquare) {
    // These repeat the default size in Pushed. The points below are measured from the lower left
    // corner of that rectangle, so changing one size means changing the other and the table.
    constexpr float W = 200, H = 100;
    struct Case {
        FrameProc proc;
        uint32_t  flags;
        float     x, y;
        uint32_t  code;
    };
    // The left and bottom edges belong to the square, the right and top edges do not. For the
    // tooltip, x runs from 200 - 20 = 180 up to but not including 200 - 4 = 196, so 195.9 answers
    // 2 and 196 answers 1. For the hint, x runs from 182 to 198 and y from 74 to 90.
    const Case cases[] = {
        // Tooltip: the 16 x 16 square 4 units inside the top-right corner.
        {UiCtlTipProc, 1, 180, 80, 2}, {UiCtlTipProc, 1, 195.9f, 95.9f, 2}, {UiCtlTipProc, 1, 196, 90, 1},
        {UiCtlTipProc, 1, 190, 96, 1}, {UiCtlTipProc, 1, 179.9f, 90, 1},   {UiCtlTipProc, 0, 190, 90, 1},
        // Hint: right edge 2 units and top edge 10 units inside.
        {UiCtlHintProc, 5, 182, 74, 2}, {UiCtlHintProc, 5, 197.9f, 89.9f, 2}, {UiCtlHintProc, 5, 198, 80, 1},
        {UiCtlHintProc, 5, 190, 90, 1}, {UiCtlHintProc, 5, 181.9f, 80, 1},   {UiCtlHintProc, 5, 190, 73.9f, 1},
        {UiCtlHintProc, 4, 190, 80, 1},
        // Panels have no close button.
        {UiCtlPanelProc, 1, 190, 90, 1},
    };
    for (const Case& c : cases) {
        const FrameId f = Pushed(c.proc, c.flags);
        EXPECT_EQ(HitAt(f, c.x, c.y, W, H), c.code) << c.flags << " at " << c.x << "," << c.y;
        FrameDestroy(f);
    }
}

TEST_F(UiCtlTipTest, ATooltipWithoutBackgroundAlphaHasNoFillAndTheSecondBorder) {
    const FrameId tip = FrameCreate(root, 0, 0, TipWindowProc, 0, nullptr);
    FrameSetRect(tip, {100, 100}, {200, 100});
    EXPECT_TRUE(FrameHasHandler(tip, UiCtlTipProc));
    Tick();
    // No colour has been sent yet, so this checks the state a new tooltip starts in.
    EXPECT_TRUE(Models(tip, 0).empty());
    EXPECT_EQ(ArtOn(tip, 1), (std::vector<uint32_t>{UI_ART_TIP_BORDER}));
    EXPECT_TRUE(Models(tip, 2).empty()) << "no close button without flag 1";

    // The top byte is the alpha. The first colour is white with alpha 0, so it shows that the
    // alpha alone decides whether a fill is drawn; the second has alpha 0xC0.
    const uint32_t see = 0x00FFFFFFu, blue = 0xC00000FFu;
    FrameSendMessage(tip, UI_TIP_MSG_SET_BACKGROUND, reinterpret_cast<uintptr_t>(&see), 0);
    Tick();
    EXPECT_TRUE(Models(tip, 0).empty()) << "alpha 0 draws no fill";
    FrameSendMessage(tip, UI_TIP_MSG_SET_BACKGROUND, reinterpret_cast<uintptr_t>(&blue), 0);
    Tick();
    ASSERT_EQ(Models(tip, 0).size(), 1u);
    const FrameRect f = Outer(tip);
    // The fill stops 2 units short of the outer edge on every side, and the border changes to the
    // filled variant with it.
    ExpectRect(BoundsOf(Models(tip, 0)[0]), {f.left + 2, f.bottom + 2, f.right - 2, f.top - 2}, "fill");
    EXPECT_EQ(ArtOn(tip, 1), (std::vector<uint32_t>{UI_ART_TIP_BORDER_FILLED}));
    FrameSendMessage(tip, UI_TIP_MSG_SET_BACKGROUND, reinterpret_cast<uintptr_t>(&blue), 0);
    // No tick comes between the message and this check, so a repaint mark set by the message would
    // still be there to see.
    EXPECT_EQ(IFrame::FrameFromId(tip)->content.dirty, 0u) << "the same colour again does not invalidate";
}

TEST_F(UiCtlTipTest, CloseButtonsAndBordersOfTipAndHintVariants) {
    struct Case {
        FrameProc proc;
        uint32_t  flags, border;
        FrameRect square;  // from the frame rectangle's right and top
        uint32_t  cellW, sheetW;
    };
    // Squares are offsets from the outer right and top edges: the tooltip's spans 20 to 4 units in
    // from the right. The hint's border follows flags 2 and 4, one image further for each, while
    // flag 1 brings the button. The tooltip's sheet holds four cells of 16 units, the hint's two.
    const Case cases[] = {
        {UiCtlTipProc, 1, UI_ART_TIP_BORDER, {-20, -20, -4, -4}, 16, 64},
        {UiCtlHintProc, 1, UI_ART_HINT_BORDER, {-18, -26, -2, -10}, 16, 32},
        {UiCtlHintProc, 3, UI_ART_HINT_BORDER + 1, {-18, -26, -2, -10}, 16, 32},
        {UiCtlHintProc, 5, UI_ART_HINT_BORDER + 2, {-18, -26, -2, -10}, 16, 32},
    };
    for (const Case& c : cases) {
        const FrameId f = Pushed(c.proc, c.flags);
        Tick();
        const std::string what = "flags " + std::to_string(c.flags);
        EXPECT_EQ(ArtOn(f, 1), (std::vector<uint32_t>{c.border})) << what;
        ASSERT_EQ(Models(f, 2).size(), 1u) << what;
        const FrameRect o = Outer(f);
        ExpectRect(BoundsOf(Models(f, 2)[0]),
                   {o.right + c.square.left, o.top + c.square.bottom, o.right + c.square.right, o.top + c.square.top},
                   what.c_str());
        EXPECT_EQ(CellOf(Models(f, 2)[0], c.cellW, 16, c.sheetW, 16), 0u) << what;
        // Pointer over it: cell 1 for both.
        const FrameRect a = FrameGetClientRect(f);
        // Outer is relative to the client area, so the client origin is added back to get a
        // pointer position. For the tooltip the middle of the square lies (-20 + -4) / 2 = -12
        // from the right edge.
        const float x = a.left + o.right + (c.square.left + c.square.right) / 2;
        const float y = a.bottom + o.top + (c.square.bottom + c.square.top) / 2;
        Move(x, y);
        Tick();
        ASSERT_EQ(Models(f, 2).size(), 1u) << what;
        EXPECT_EQ(CellOf(Models(f, 2)[0], c.cellW, 16, c.sheetW, 16), 1u) << what;
        // The pointer leaves before the frame goes. The next case's frame stands in the same
        // place, and its first check expects the cell shown without the pointer.
        Move(0, 0);
        FrameDestroy(f);
    }
}

TEST_F(UiCtlTipTest, PanelImagesLayersAndTranslucency) {
    struct Case {
        uint32_t flags, layer, image, colour;
    };
    // Flag 8 wins over flag 2: 0x0A paints image 2 just as 0x08 does. Flag 0x20 picks no image of
    // its own but halves the alpha, so 0x20 gives image 6 and 0x28 image 2, both in 0x80FFFFFF.
    // Only flag 1 moves the image to layer 9.
    const Case cases[] = {
        {0x01, 9, 1, 0xFFFFFFFFu}, {0x08, 0, 2, 0xFFFFFFFFu}, {0x0A, 0, 2, 0xFFFFFFFFu}, {0x02, 0, 3, 0xFFFFFFFFu},
        {0x04, 0, 4, 0xFFFFFFFFu}, {0x10, 0, 5, 0xFFFFFFFFu}, {0x00, 0, 6, 0xFFFFFFFFu}, {0x20, 0, 6, 0x80FFFFFFu},
        {0x28, 0, 2, 0x80FFFFFFu},
    };
    for (const Case& c : cases) {
        const FrameId f = Pushed(UiCtlPanelProc, c.flags);
        Tick();
        const std::string what = "flags " + std::to_string(c.flags);
        const std::vector<HandleRecord*> m = Models(f, c.layer);
        ASSERT_EQ(m.size(), 1u) << what;
        // The panel images have consecutive ids and the table counts from 1, so image 6 is
        // UI_ART_PANEL_1 + 5.
        EXPECT_EQ(ArtOf(m[0]), UI_ART_PANEL_1 + c.image - 1) << what;
        EXPECT_EQ(ColourOf(m[0]), c.colour) << what;
        ExpectRect(BoundsOf(m[0]), Outer(f), what.c_str());
        FrameDestroy(f);
    }
}

TEST_F(UiCtlTipTest, AnOverlayPanelPaintsOnlyWhenTheLayerBit0x200IsAskedFor) {
    const FrameId f = Pushed(UiCtlPanelProc, 1);
    Tick();
    ASSERT_EQ(Models(f, 9).size(), 1u);
    // Layers 0 to 8 repainted: nothing appears on them; layer 9 alone
    // repainted: the image again.
    Repaint(f, 0x1FF);
    // The mask has one bit per layer: 0x1FF covers layers 0 to 8 and 0x200 is layer 9 alone.
    for (uint32_t layer = 0; layer < 9; ++layer) EXPECT_TRUE(Models(f, layer).empty()) << layer;
    Repaint(f, 0x200);
    EXPECT_EQ(ArtOn(f, 9), (std::vector<uint32_t>{UI_ART_PANEL_1}));
    // Other panels paint nothing for layer bit 0x200.
    const FrameId plain = Pushed(UiCtlPanelProc, 0);
    Tick();
    Repaint(plain, 0x200);
    EXPECT_TRUE(Models(plain, 9).empty());
}

TEST_F(UiCtlTipTest, TheLabelIsAWhiteTextControlInStyle8OverItsBanner) {
    const FrameId label = FrameCreate(root, 0, 0, UiCtlLabelProc, 0, nullptr);
    FrameSetRect(label, {100, 100}, {300, 40});
    EXPECT_TRUE(FrameHasHandler(label, CtlTextProc));
    CtlTextSetLiteral(label, u"Banner");
    Tick();
    // Starting from 0 makes an unanswered query fail the comparison with opaque white.
    uint32_t colour = 0;
    FrameSendMessage(label, CTL_TEXT_GET_COLOUR, 0, reinterpret_cast<uintptr_t>(&colour));
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    EXPECT_EQ(FrameGetTextStyleIndex(label), 8u);
    const auto& handlers = IFrame::FrameFromId(label)->messages.handlers;
    const CtlTextData* text = nullptr;
    // The label carries more than one handler, so the text control's data is found by its
    // procedure. The pointer stays null when there is no such handler, and the assertion below
    // stops the test before it is used.
    for (uint32_t i = 0; i < handlers.count; ++i)
        if (handlers[i].proc == CtlTextProc) text = reinterpret_cast<const CtlTextData*>(handlers[i].userData);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->textStyle, 16u) << "font flags 16";
    ExpectRect(Insets(label), {12, 8, 12, 8}, "label");
    ASSERT_EQ(Models(label, 2).size(), 1u);
    EXPECT_EQ(ArtOf(Models(label, 2)[0]), UI_ART_LABEL_BANNER);
    // The banner covers the outer rectangle, so it reaches under the insets as well as under the
    // text.
    ExpectRect(BoundsOf(Models(label, 2)[0]), Outer(label), "banner");
}

}  // namespace
