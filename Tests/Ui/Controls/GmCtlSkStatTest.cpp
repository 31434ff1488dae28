// The skill stat control on a started frame system: the value each stat
// type reads from the skill definition (the adrenaline's single-precision
// rounding included), its icon cell, the tooltip's label with the value, and
// the preferred size.
#include "Ui/Controls/GmCtlSkStat.h"

#include "Base/rtl/Array.h"
#include "Engine/Controls/CtlImageList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Shell/Text.h"
#include "Tests/Ui/Controls/IconControlsHarness.h"
#include "Client/Const/ConstSkill.h"

using namespace icontest;

namespace {

constexpr uint32_t kSkill = 412;

// Every test starts from the same skill record, because SetUp writes it again each time. A test
// may therefore overwrite kSkill without restoring it.
class GmCtlSkStatTest : public IconTest {
protected:
    void SetUp() override {
        IconTest::SetUp();
        art->Put(GM_SK_STAT_ICON_FILE, SolidTga(128, 32, 0x405060));
        // The numbers differ from one another, so a stat type that reads the wrong field shows the
        // wrong value. The energy cost is stored as a code: 3 must come out as 15 through the cost
        // table, never as a plain 3.
        SkillDef def;
        def.byte52 = 7;
        def.energyCostCode = 3;
        def.byte54 = 9;
        def.adrenaline = 75;
        def.activationTime = 2.75f;
        def.recharge = 20;
        ConstSkillSet(kSkill, def);
        ConstSkillSetEnergyCost(3, 15);
    }
    FrameId Make(uint32_t type, uint32_t skill = kSkill) {
        // p dies when Make returns and FrameCreate gets only its address, so the control has to
        // take the skill and type out of it during creation.
        const GmCtlSkStatParams p{skill, type};
        const FrameId f = FrameCreate(root, 0, 1, GmCtlSkStatProc, reinterpret_cast<uintptr_t>(&p), nullptr);
        FrameSetRect(f, {10, 10}, {80, 16});
        return f;
    }
    // Reads the encoded source of the value text, not the displayed string, so expectations are
    // built with the same encoding calls and passed through Words. An empty source gives an empty
    // string and its data pointer is left alone.
    static std::u16string ValueOf(FrameId f) {
        Array<char16_t> source(16);
        CtlTextGetSource(FrameGetChild(f, GM_SK_STAT_CHILD_VALUE), &source);
        return source.count ? std::u16string(source.data) : std::u16string();
    }
    // The list handle received here is the caller's to close. Without an image the result is
    // 0xFFFFFFFF, since 0 is a real cell (type 7 uses it).
    static uint32_t CellOf(FrameId f) {
        HFrameImageList list = nullptr;
        uint32_t        cell = 0;
        CtlImageListGetImage(FrameGetChild(f, GM_SK_STAT_CHILD_ICON), &list, &cell);
        if (list) HandleClose(list);
        return list ? cell : 0xFFFFFFFFu;
    }
};

const uint16_t* Num(uint32_t id, uint32_t n) { return TextEncodeIdArgs(id, TEXT_PARAM_NUM1, n, TEXT_PARAM_END); }
// Types 2 and 4 show their number wrapped as a segment of text 858, not as the bare number text.
const uint16_t* Nested(const uint16_t* t) { return TextEncodeIdArgs(858, TEXT_PARAM_SEG1, t, TEXT_PARAM_END); }

TEST_F(GmCtlSkStatTest, EachTypeShowsItsValueIconCellAndLabel) {
    struct Case {
        uint32_t        type, cell, label;
        std::u16string  value;
    };
    // A time with a fraction is two parts joined by text 8: the whole seconds as a number, then
    // the fraction character.
    const std::u16string seconds = Words(TextConcatIdArgs(Num(4, 2), 8, TEXT_PARAM_STR1, u"\u00BE", TEXT_PARAM_END));
    const Case kCases[] = {
        {0, 8, 3, Words(TextEncodeId(3))},
        {1, 4, 905, Words(Num(4, 3))},           // 75 x 0.04 is 3 in single precision
        {2, 5, 906, Words(Nested(Num(4, 5)))},
        {3, 1, 907, Words(Num(4, 15))},          // cost code 3 of the table
        {4, 7, 73188, Words(Nested(Num(4, 9)))},
        {5, 2, 910, seconds},                    // 2.75 s: 2 and three quarters
        {6, 3, 908, Words(Num(4, 20))},
        {7, 0, 909, Words(Num(5, 1))},
        {8, 6, 3, Words(TextEncodeId(3))},
        {9, 10, 3, Words(Num(4, 7))},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        const FrameId f = Make(c.type);
        EXPECT_EQ(ValueOf(f), c.value);
        EXPECT_EQ(CellOf(f), c.cell);
        EXPECT_EQ(GmCtlSkStatLabelText(c.type), c.label);
        // The tooltip text is the label with the value text as its segment argument. For type 3
        // that is text 907 around the number 15.
        EXPECT_EQ(Words(GmCtlSkStatTipText(kSkill, c.type)),
                  Words(TextEncodeIdArgs(c.label, TEXT_PARAM_SEG1, GmCtlSkStatValueText(kSkill, c.type), TEXT_PARAM_END)));
        FrameDestroy(f);
    }
    // A type beyond the tables shows text 3, and so does a skill id beyond
    // the skill table (one the server sent).
    EXPECT_EQ(Words(GmCtlSkStatValueText(kSkill, 10)), Words(TextEncodeId(3)));
    EXPECT_EQ(GmCtlSkStatLabelText(12), 3u);
    // Type 6 shows 20 for a known skill, so text 3 here can only come from the check of the skill
    // id.
    const FrameId unknown = Make(6, CONST_SKILL_MAX_ID + 1);
    EXPECT_EQ(ValueOf(unknown), Words(TextEncodeId(3)));
}

TEST_F(GmCtlSkStatTest, AdrenalineRoundsUpInSinglePrecision) {
    struct Case {
        uint16_t adrenaline;
        // One point per 25 units, any remainder rounding up: 75 gives 3, 76 gives 3.04 and shows
        // 4, and the largest 16-bit value, 65535, gives 2621.4 and shows 2622.
        uint32_t shown;
    } const kCases[] = {{75, 3}, {76, 4}, {0, 0}, {25, 1}, {26, 2}, {250, 10}, {65535, 2622}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.adrenaline);
        SkillDef def;
        def.adrenaline = c.adrenaline;
        ConstSkillSet(kSkill, def);
        EXPECT_EQ(Words(GmCtlSkStatValueText(kSkill, 1)), Words(Num(4, c.shown)));
    }
}

TEST_F(GmCtlSkStatTest, TheTimeShowsInQuartersOfASecond) {
    const auto frac = [](const uint16_t* t, const char16_t* q) {
        return Words(TextConcatIdArgs(t, 8, TEXT_PARAM_STR1, q, TEXT_PARAM_END));
    };
    // Below one second the whole part is text 1, not number text with 0: 0.5 is text 1 joined with
    // the half sign. Whole seconds carry no fraction part.
    struct Case {
        float          seconds;
        std::u16string text;
    } const kCases[] = {
        {0, Words(TextEncodeId(1))},
        {0.01f, frac(TextEncodeId(1), u"\u00BC")},  // any time above 0 shows at least a quarter
        {0.5f, frac(TextEncodeId(1), u"\u00BD")},
        {1, Words(Num(4, 1))},
        {3.0f, Words(Num(4, 3))},
        {1.25f, frac(Num(4, 1), u"\u00BC")},
        {-2, Words(TextEncodeId(1))},  // a negative time in the data shows as none
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.seconds);
        SkillDef def;
        def.activationTime = c.seconds;
        ConstSkillSet(kSkill, def);
        EXPECT_EQ(Words(GmCtlSkStatValueText(kSkill, 5)), c.text);
    }
}

TEST_F(GmCtlSkStatTest, TheTooltipShowsTheLabelWithTheValue) {
    const FrameId f = Make(3);
    ASSERT_TRUE(FrameHasTooltip(f));
    // Makes the control's tip current directly, with no pointer movement or hover delay to
    // simulate.
    IFrame::FrTipSetCurrent(f);
    const FrameId tip = FrameGetChild(root, 0xFFFFFFFFu);
    ASSERT_NE(tip, 0u);
    Array<char16_t> text(16);
    CtlTextMlGetSource(FrameGetChild(tip, 0), &text);
    ASSERT_GT(text.count, 0u);
    EXPECT_EQ(std::u16string(text.data), Words(TextEncodeIdArgs(907, TEXT_PARAM_SEG1, Num(4, 15), TEXT_PARAM_END)));
    IFrame::FrTipSetCurrent(0);
}

TEST_F(GmCtlSkStatTest, ThePreferredSizeIsIconAndTextSideBySideWithoutTheGap) {
    const FrameId f = Make(6);
    // The value text has to be resolved and a frame run before measuring, or its width could still
    // be 0.
    TextStub::CompleteAll();
    Tick();
    const FrameSize icon  = FrameMeasure(FrameGetChild(f, GM_SK_STAT_CHILD_ICON), {0, 0});
    const FrameSize value = FrameMeasure(FrameGetChild(f, GM_SK_STAT_CHILD_VALUE), {0, 0});
    ASSERT_EQ(icon.width, 16.0f);
    ASSERT_GT(value.width, 0.0f);
    const FrameSize got = Query(f);
    EXPECT_EQ(got.width, icon.width + value.width);
    EXPECT_EQ(got.height, std::max(icon.height, value.height));
    // The two children lie side by side.
    const FrameRect a = RectOf(FrameGetChild(f, GM_SK_STAT_CHILD_ICON));
    const FrameRect b = RectOf(FrameGetChild(f, GM_SK_STAT_CHILD_VALUE));
    EXPECT_EQ(a.right - a.left, 16.0f);
    // Either order of icon and text passes, and touching edges count as side by side; only an
    // overlap fails.
    EXPECT_TRUE(b.right <= a.left || a.right <= b.left) << a.left << " " << b.left;
}

}  // namespace
