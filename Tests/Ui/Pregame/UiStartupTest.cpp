// What the UI start-up leaves in the frame system and the model system: the
// fonts and text styles of the constant tables (a font for every style in
// every size tier, colours opaque in their red, green, blue order), and
// the character previews' pre-game mode exactly while the pre-game frame
// exists, and the UI context across the accounts that sign in.
#include <cstring>
#include <optional>

#include "Client/Const/PlaceholderConstFont.h"
#include "Engine/Frame/FrFont.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Ui/Pregame/ActLoginHarness.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Game/GmContext.h"
#include "Ui/Pregame/PlaceholderWindows.h"
#include "Ui/Pregame/UiApi.h"
#include "Ui/Controls/UiDistrict.h"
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

// ---------------------------------------------------------------- account
// Another account than the last one starts the play time again, clears the
// district counts and resets the game UI context (and with it, in their
// order, the tournament, guild, help guide and observer contexts, the
// person list and the skill list model); the same account signing in again
// keeps them.
TEST(UiStartupAccount, AnotherAccountStartsThePlayTimeAgain) {
    static const UiDistrictLoginCalls kQuiet{[] { return 1; }, [] {}, [](uint32_t, uint32_t, uint32_t) {}};
    PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);  // the district counts' context clock
    ExeSetContext(block);
    TimeSet(0x10000, TIME_FILETIME_2001 + 600000000ull * 1000);  // minute 1000 of 2001
    UiDistrictCountsSetLoginCalls(&kQuiet);
    UiDistrictCountsContextCreate();
    GmContextSetNeighbours(WindowContextsForGame());
    GmContextCreate();
    WindowContextsTakeCalls();
    UiContext ctx{};
    UiTestSetContext(&ctx);
    const uint8_t first[16] = {1, 2, 3}, second[16] = {1, 2, 4};
    struct Case {
        const char*    what;
        const uint8_t* account;
        bool           starts;
    };
    const Case cases[] = {
        {"the first account after start", first, true},
        {"the same account again", first, false},
        {"another account", second, true},
    };
    for (const Case& c : cases) {
        ctx.playStartMinute = 5;
        ctx.lastNoticeMinute = 6;
        UiDistrictCountsRequest(3, 7);
        ASSERT_EQ(UiDistrictCountsGetState(3, 7), UI_DISTRICT_FRESH) << c.what;
        const uint32_t resets = GmContextResets();
        GmContextGet()->mapZoom = 2.5f;
        const uint32_t before = TimeGetMinutes2001();
        UiContextSetAccount(c.account);
        EXPECT_EQ(std::memcmp(ctx.accountKey, c.account, 16), 0) << c.what;
        if (c.starts) {
            EXPECT_EQ(ctx.playStartMinute, before) << c.what;
            EXPECT_EQ(ctx.lastNoticeMinute, ctx.playStartMinute) << c.what;
            EXPECT_EQ(UiDistrictCountsGetState(3, 7), UI_DISTRICT_NONE) << c.what;
            EXPECT_EQ(GmContextResets(), resets + 1) << c.what;
            EXPECT_EQ(GmContextGet()->mapZoom, 1.0f) << c.what;
            EXPECT_STREQ(WindowContextsTakeCalls(), "TGHOPS") << c.what;
        } else {
            EXPECT_EQ(ctx.playStartMinute, 5u) << c.what;
            EXPECT_EQ(ctx.lastNoticeMinute, 6u) << c.what;
            EXPECT_EQ(UiDistrictCountsGetState(3, 7), UI_DISTRICT_FRESH) << c.what;
            EXPECT_EQ(GmContextResets(), resets) << c.what;
            EXPECT_EQ(GmContextGet()->mapZoom, 2.5f) << c.what;
            EXPECT_STREQ(WindowContextsTakeCalls(), "") << c.what;
        }
    }
    UiTestSetContext(nullptr);
    GmContextDestroy();
    EXPECT_STREQ(WindowContextsTakeCalls(), "tghop");
    GmContextSetNeighbours(nullptr);
    UiDistrictCountsContextDestroy();
    UiDistrictCountsSetLoginCalls(nullptr);
    ExeSetContext(nullptr);
    PropDestroy(block);
}

}  // namespace
