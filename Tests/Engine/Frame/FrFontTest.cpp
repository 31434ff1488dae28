// Font definitions by set and tier, the font cache, the tier scale and the
// text styles.
#include <cmath>

#include "Base/rtl/Handle.h"
#include "Engine/Frame/FrFont.h"
#include "Tests/Engine/Frame/FrameHarness.h"

using namespace frtest;

namespace {

class FrFont : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        FrameFontsReset();
        FrameComputeScreen(1024, 768);
    }
    void TearDown() override {
        FrameFontsReset();
        FrameComputeScreen(1024, 768);
        FrameTest::TearDown();
    }
    // A style drawn with the built-in font at the given height.
    static void Define(uint32_t set, int32_t tier, uint32_t style, uint32_t height, uint32_t word = 0) {
        FrameDefineFont(set, tier, style, word, FrameFontDesc{0, height}, 0, nullptr, nullptr);
    }
    // In pixels: the font reports UI units, pixels times the pixel size.
    static float Height(uint32_t style) {
        float h = 0;
        FrameGetFont(style, nullptr, &h, nullptr);
        return std::round(h / FrameGetPixelSize() * 1000) / 1000;
    }
    static HandleObject* Object(uint32_t style) {
        HGrFont f = nullptr;
        FrameGetFont(style, &f, nullptr, nullptr);
        HandleObject* o = HandleGet(f, HandleKey("grfo"));
        HandleClose(f);
        return o;
    }
};

TEST_F(FrFont, UndefinedStylesShareTheFontTheyFallBackTo) {
    EXPECT_EQ(Height(3), 14);  // nothing defined: the default font at 14
    EXPECT_EQ(Object(3), Object(0));
    FrameFontFlushCache();
    for (uint32_t s = 0; s < 4; ++s) Define(0, 0, s, 10 + s, 0x100 * s);
    uint32_t word = 0;
    FrameGetFont(7, nullptr, nullptr, &word);
    EXPECT_EQ(Height(7), 13);
    EXPECT_EQ(word, 0x300u);
    EXPECT_EQ(Object(7), Object(3));
    EXPECT_NE(Object(2), Object(3));
}

TEST_F(FrFont, SetsWithoutTiersFallBackToSetZeroAndTiersClamp) {
    Define(0, 0, 0, 12);
    Define(0, 1, 0, 18);
    Define(2, 0, 0, 20);
    struct Case {
        uint32_t set;
        int32_t  tier;
        float    height, scale;
    };
    const Case cases[] = {
        {0, 0, 12, 1.0f}, {0, 1, 18, 1.5f}, {0, 5, 18, 1.5f},   // tier clamped to the last
        {1, 0, 12, 1.0f},                                      // set 1 has no tiers
        {7, 0, 12, 1.0f},                                      // out of range
        {2, 0, 20, 20.0f / 12.0f}, {2, 1, 20, 20.0f / 12.0f},
        {0, -3, 12, 0.7f}, {2, -9, 20, 0.1f},                  // scale-only tiers use tier 0
    };
    for (const Case& c : cases) {
        FrameSetFontSet(c.set, 0);
        FrameSetFontSizeTier(c.tier);
        EXPECT_EQ(Height(0), c.height) << c.set << " " << c.tier;
        EXPECT_NEAR(FrameFontTierScale(c.tier), c.scale, 1e-6) << c.set << " " << c.tier;
    }
    FrameSetFontSizeTier(0);
    // The tier's scale is the UI's: a pixel is 1 / 0.7 UI units at tier -3.
    FrameSetFontSizeTier(-3);
    EXPECT_NEAR(FrameGetPixelSize(), 1 / 0.7f, 1e-5);
    FrameSetFontSizeTier(0);
}

TEST_F(FrFont, TextStylesResolveToTheLastOrTheGrownEntry) {
    EXPECT_EQ(FrameGetTextStyle(4).colour, 0xFFFFFFFFu);  // none defined
    for (uint32_t i = 0; i <= 5; ++i) FrameDefineTextStyle(i, i, 0x10 * i, 0xFF000000u | i, nullptr);
    FrameDefineTextStyle(2, 2, 0, 0x80102030u, u"Heading");
    EXPECT_EQ(FrameGetTextStyle(9).fontStyle, 5u);
    EXPECT_EQ(FrameFindTextStyle(u"HEADING"), 2);
    EXPECT_EQ(FrameFindTextStyle(u"Body"), -1);
    FrameDefineTextStyle(12, 3, 0, 0xFF00FF00u, u"Late");
    const FrameTextStyle grown = FrameGetTextStyle(9);
    EXPECT_EQ(grown.fontStyle, 0u);
    EXPECT_EQ(grown.fontFlags, 0u);
    EXPECT_EQ(grown.colour, 0xFFFFFFFFu);
    EXPECT_EQ(FrameGetTextStyle(40).fontStyle, 3u);
    // A frame's style and its font height.
    Define(0, 0, 0, 12);
    Define(0, 0, 3, 16);
    const FrameId f = Make("f", 0);
    FrameSetTextStyle(f, 12);
    EXPECT_EQ(Only(TakeLog(), {53}), (std::vector<std::string>{"f 53"}));
    EXPECT_EQ(FrameGetFontHeight(f), 16);
    const FrameId child = Make("child", f);
    EXPECT_EQ(FrameGetTextStyleIndex(child), 12u);  // inherited
    EXPECT_EQ(FrameGetStyleFontHeight(1), 12);
}

TEST_F(FrFont, FontSetChangesBroadcastTheirSet) {
    Define(0, 0, 0, 12);
    Define(1, 0, 0, 24);
    const FrameId f = Make("f", 0);
    std::vector<FrameFontSetRecord> seen;
    FrameRegisterBroadcast(f, FRAME_MSG_FONT_SET);
    On(f, FRAME_MSG_FONT_SET, [&](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
        seen.push_back(*reinterpret_cast<FrameFontSetRecord*>(w));
        return 0;
    });
    FrameSetFontSet(1, 2);
    EXPECT_EQ(Height(0), 24);
    FrameSetFontSet(0, 1);  // bit 0: the set stays
    EXPECT_EQ(Height(0), 24);
    EXPECT_EQ(FrameGetFontSet(), 1u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].fontSet, 1u);
    EXPECT_EQ(seen[0].flagBit1, 1u);
    EXPECT_EQ(seen[1].fontSet, 0u);
    EXPECT_EQ(seen[1].flagBit1, 0u);
}

}  // namespace
