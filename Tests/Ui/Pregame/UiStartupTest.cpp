// What the UI start-up leaves in the frame system and the model system: the
// fonts and text styles of the constant tables (a font for every style in
// every size tier, colours opaque in their red, green, blue order), and
// the character previews' pre-game mode exactly while the pre-game frame
// exists.
#include <optional>

#include "Client/Const/PlaceholderConstFont.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Ui/Pregame/ActLoginHarness.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/UiApi.h"
#include "Ui/Pregame/UiPregame.h"

namespace {

class UiStartupFonts : public pregametest::DialogTest {};

TEST_F(UiStartupFonts, EveryTextStyleHasAFontInEveryTierAndAnOpaqueColour) {
    UiDefineFontsAndTextStyles();
    struct Colour {
        uint32_t style, argb;
    };
    // Two styles whose colours differ in every channel: red, green and
    // blue land in their own bytes.
    const Colour colours[] = {{8, 0xFFFFEAB8}, {12, 0xFF80C0FF}};
    for (const Colour& c : colours) EXPECT_EQ(FrameGetTextStyle(c.style).colour, c.argb) << c.style;
    for (uint32_t i = 0; i < CONST_TXT_STYLE_COUNT; ++i) {
        const FrameTextStyle t = FrameGetTextStyle(i);
        EXPECT_EQ(t.colour >> 24, 0xFFu) << i;
        ASSERT_NE(t.name, nullptr) << i;
        EXPECT_EQ(FrameFindTextStyle(t.name), int32_t(i));
    }
    // Every style finds a font in every size tier.
    float heights[3][CONST_TXT_STYLE_COUNT];
    for (int32_t tier = 0; tier < 3; ++tier) {
        FrameSetFontSizeTier(tier);
        for (uint32_t i = 0; i < CONST_TXT_STYLE_COUNT; ++i) {
            float h = 0;
            FrameGetFont(FrameGetTextStyle(i).fontStyle, nullptr, &h, nullptr);
            heights[tier][i] = h;
            EXPECT_GT(h, 0.0f) << "tier " << tier << " style " << i;
        }
    }
    // Within a tier a style's font is the one it names: the larger font
    // styles are taller.
    EXPECT_LT(heights[0][0], heights[0][14]);
    EXPECT_LT(heights[0][3], heights[0][8]);
    FrameSetFontSizeTier(0);
}

// ---------------------------------------------------------------- preview mode
class UiStartupPreview : public pregametest::DialogTest {
protected:
    UiStartupPreview() : DialogTest("uistartpreview") {}
    std::optional<logintest::PregameFrameEnv> env;
    void SetUp() override {
        DialogTest::SetUp();
        env.emplace();
    }
    void TearDown() override {
        env.reset();
        DialogTest::TearDown();
    }
};

TEST_F(UiStartupPreview, PreviewsAreInPregameModeExactlyWhileThePregameFrameExists) {
    ModelSetPreviewMode(0);
    for (int round = 0; round < 2; ++round) {
        const FrameId pregame = FrameCreate(root, 128, 5, UiPregameProc, reinterpret_cast<uintptr_t>(u""), u"Pregame");
        ASSERT_NE(pregame, 0u);
        EXPECT_EQ(ModelGetPreviewMode(), 1u) << round;
        FrameDestroy(pregame);
        FrameReleaseDeadIds();
        EXPECT_EQ(ModelGetPreviewMode(), 0u) << round;
    }
}

}  // namespace
