// The attribute tooltip and the character stat row over the character
// client: the lines each style of tooltip tells (rank, lowering, raising and
// the points missing), their rebuild on the client's notices of the same
// character and attribute only, and the stat row's label, value, tooltip and
// their following of the stat notices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/State/CharCliAttrib.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderChNames.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrInternal.h"
#include "Shell/Text.h"
#include "Tests/Ui/Controls/IconControlsHarness.h"
#include "Ui/Controls/GmCharStat.h"
#include "Ui/Controls/GmTipCharAttrib.h"
#include "Ui/Controls/UiCtlStat.h"
#include "Ui/Controls/UiCtlTip.h"

using namespace icontest;

namespace {

// Puts ranks, free points and stat values straight into the client's stores, then compares the
// encoded text that the tooltip and the stat row hold with text built here from the same ids and
// arguments. The comparison is on encoded words, so the order of arguments counts as much as their
// values. CharAttribTest prepares two characters and two attributes, which lets a test send a
// notice that differs from the shown tooltip in just one of them. CharStatTest builds on it for
// the stat row. The stores are global, so TearDown empties them.
constexpr uint32_t kAgent = 77, kOther = 78, kAttr = 7;

class CharAttribTest : public IconTest {
protected:
    void SetUp() override {
        // The threadsafe style runs the death test's child as a fresh start of the test program
        // instead of continuing a fork, so threads already running here do no harm.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        IconTest::SetUp();
        // Attributes 7 and 8 are profession 2's, the characters' primary
        // one (else they could not be raised).
        ConstPlaceholderSetAttribProfession(kAttr, 2);
        ConstPlaceholderSetAttribProfession(kAttr + 1, 2);
        ASSERT_EQ(CharCliGet()->attribs->AddSet(kAgent, 0, 0), nullptr);
        ASSERT_EQ(CharCliGet()->attribs->AddSet(kOther, 0, 0), nullptr);
        CharCliProfessionSet(kAgent, 2, CHARCLI_PROFESSION_NONE, 0);
        CharCliProfessionSet(kOther, 2, CHARCLI_PROFESSION_NONE, 0);
        MsCliTestSetInstanceType(0);
        MsCliPlaceholderSetStateFlag1(0);
    }
    void TearDown() override {
        // The frames go first, while the stores they read from are still filled.
        FrameDestroyChildren(root);
        CharCliAttribStoreClear();
        CharCliProfessionClear();
        MsCliTestSetInstanceType(0);
        MsCliPlaceholderSetStateFlag1(0);
        IconTest::TearDown();
    }
    // The setters answer null on success. A failed ASSERT in this helper leaves the helper but not
    // the test that called it.
    static void Set(uint32_t agent, uint32_t attribute, int32_t rank, int32_t effective, int32_t freePoints) {
        ASSERT_EQ(CharCliGet()->attribs->SetOne(agent, attribute, rank, effective), nullptr);
        ASSERT_EQ(CharCliGet()->attribs->SetFreePoints(agent, freePoints), nullptr);
    }
    static const uint16_t* Name() { return TextEncodeId(ConstAttribGetNameId(kAttr)); }
    // The shown tooltip of a frame, or 0.
    FrameId ShowTip(FrameId f) const {
        // Making the frame current is what creates its tooltip, as the root's child with id
        // 0xFFFFFFFF. That id is shared by all tooltips shown here, so a test sets the current
        // frame to 0 when it has finished with one.
        IFrame::FrTipSetCurrent(f);
        return FrameGetChild(root, 0xFFFFFFFFu);
    }
    static std::u16string Markup(FrameId tip) {
        Array<char16_t> text(16);
        CtlTextMlGetSource(FrameGetChild(tip, 0), &text);
        return text.count ? std::u16string(text.data) : std::u16string();
    }
    // Texts joined as the text service joins them: a piece after another,
    // and two line breaks after one.
    static const uint16_t* W(const std::u16string& a) { return reinterpret_cast<const uint16_t*>(a.c_str()); }
    static std::u16string Then(const std::u16string& a, const std::u16string& b) { return Words(TextConcat(W(a), W(b))); }
    static std::u16string Sep(const std::u16string& a) { return Words(TextConcatId(TextConcatId(W(a), 2), 2)); }
};

// ------------------------------------------------------------ attribute tooltip

TEST_F(CharAttribTest, EachStyleTellsItsLinesInOrderWithTheRightNumbers) {
    // Text 707 is for a rank equal to the effective value, 708 for one that differs. Both take the
    // rank first, then the effective value, which the tooltip raises to 0 when it is negative.
    const auto rank = [](uint32_t id, uint32_t r, uint32_t cur) {
        return Words(TextEncodeIdArgs(id, TEXT_PARAM_NUM1, r, TEXT_PARAM_NUM2, cur, TEXT_PARAM_SEG1, Name(), TEXT_PARAM_END));
    };
    // For rank 5 the numbers are the refund for 5, then 5 and 4: the points come before the step
    // from old to new rank.
    const auto lower = [](int32_t r) {
        return Words(TextEncodeIdArgs(709, TEXT_PARAM_NUM1, uint32_t(CharDataAttribRefund(uint32_t(r))), TEXT_PARAM_NUM2,
                                      uint32_t(r), TEXT_PARAM_NUM3, uint32_t(r - 1), TEXT_PARAM_SEG1, Name(),
                                      TEXT_PARAM_END));
    };
    const auto raise = [](int32_t r) {
        return Words(TextEncodeIdArgs(711, TEXT_PARAM_NUM1, uint32_t(CharDataAttribRaiseCost(uint32_t(r))),
                                      TEXT_PARAM_NUM2, uint32_t(r), TEXT_PARAM_NUM3, uint32_t(r + 1), TEXT_PARAM_SEG1,
                                      Name(), TEXT_PARAM_END));
    };
    // The number is the shortfall, not the cost: with cost5 - 1 points in hand it is 1. The name
    // comes before the number here, unlike in the lines above.
    const auto missing = [](uint32_t n) {
        return Words(TextEncodeIdArgs(712, TEXT_PARAM_SEG1, Name(), TEXT_PARAM_NUM1, n, TEXT_PARAM_END));
    };
    const std::u16string plain =
        Words(TextConcatId(TextConcatId(Name(), 2), ConstAttribGetDescId(kAttr)));
    const std::u16string here = Words(TextEncodeId(710));
    const int32_t cost5 = CharDataAttribRaiseCost(5);
    // With a cost of 1, cost5 - 1 would be 0 points, and the short-of-points row would be the same
    // as the row without points.
    ASSERT_GT(cost5, 1);
    // Sep goes between the rank, lowering and raising parts, while a remark follows its own part
    // with no break: text 710 after lowering, the missing points after raising. At rank 12 the
    // raising part is empty, so no break is left after the rank, and a tooltip with no other part
    // falls back to the plain text.
    struct Case {
        const char*    what;
        uint32_t       style;
        int32_t        rank, effective, freePoints;
        uint32_t       instance;
        int            flag1;
        std::u16string want;
    } const cases[] = {
        {"none: name and description", 0, 5, 5, 0, 0, 0, plain},
        {"rank at its value", GM_TIP_ATTRIB_RANK, 5, 5, 0, 0, 0, rank(707, 5, 5)},
        {"rank with a bonus", GM_TIP_ATTRIB_RANK, 5, 8, 0, 0, 0, rank(708, 5, 8)},
        {"a negative value shows 0", GM_TIP_ATTRIB_RANK, 5, -2, 0, 0, 0, rank(708, 5, 0)},
        {"lowering in a town", GM_TIP_ATTRIB_LOWER, 5, 5, 0, 0, 0, lower(5)},
        {"lowering outside", GM_TIP_ATTRIB_LOWER, 5, 5, 0, 1, 0, Then(lower(5), here)},
        {"lowering outside, flag 1 set", GM_TIP_ATTRIB_LOWER, 5, 5, 0, 1, 1, lower(5)},
        {"raising with points enough", GM_TIP_ATTRIB_RAISE, 5, 5, cost5, 0, 0, raise(5)},
        {"raising short of points", GM_TIP_ATTRIB_RAISE, 5, 5, cost5 - 1, 0, 0, Then(raise(5), missing(1))},
        {"raising with no points", GM_TIP_ATTRIB_RAISE, 5, 5, 0, 0, 0, Then(raise(5), missing(uint32_t(cost5)))},
        {"every line, separated", GM_TIP_ATTRIB_RANK | GM_TIP_ATTRIB_LOWER | GM_TIP_ATTRIB_RAISE, 5, 5, cost5, 0, 0,
         Then(Sep(Then(Sep(rank(707, 5, 5)), lower(5))), raise(5))},
        {"lowering then raising", GM_TIP_ATTRIB_LOWER | GM_TIP_ATTRIB_RAISE, 5, 5, 0, 1, 0,
         Then(Then(Sep(Then(lower(5), here)), raise(5)), missing(uint32_t(cost5)))},
        // At the top rank there is no cost to raise: no raising line.
        {"raising at the top", GM_TIP_ATTRIB_RANK | GM_TIP_ATTRIB_RAISE, 12, 12, 50, 0, 0, rank(707, 12, 12)},
        {"only raising at the top", GM_TIP_ATTRIB_RAISE, 12, 12, 50, 0, 0, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(kAgent, kAttr, c.rank, c.effective, c.freePoints);
        MsCliTestSetInstanceType(c.instance);
        MsCliPlaceholderSetStateFlag1(c.flag1);
        EXPECT_EQ(Words(GmTipCharAttribText(c.style, kAgent, kAttr)), c.want);
    }
    // A character the client holds no attributes of: name and description.
    EXPECT_EQ(Words(GmTipCharAttribText(GM_TIP_ATTRIB_RAISE, 999, kAttr)), plain);
    // Attribute 51 has to end the process with a message that contains "attribute"; this happens
    // in a child process, so the test itself goes on.
    EXPECT_DEATH(GmTipCharAttribText(0, kAgent, 51), "attribute");
}

// The tooltip starts with no free points, so its shortfall is the full cost. The first three
// changes each miss on one count, the character or the attribute, and must leave the text alone;
// the later ones hit both or, for free points, the character.
TEST_F(CharAttribTest, TheShownTooltipFollowsNoticesOfItsCharacterAndAttributeOnly) {
    const int32_t cost = CharDataAttribRaiseCost(5);
    Set(kAgent, kAttr, 5, 5, 0);
    Set(kAgent, kAttr + 1, 3, 3, 0);
    Set(kOther, kAttr, 5, 5, 0);
    const FrameId host = Box("host", root, 10, 10, 100, 30);
    const GmTipCharAttribParams params{kAgent, kAttr};
    FrameSetTooltip(host, GM_TIP_ATTRIB_RAISE, GmTipCharAttribProc, &params, sizeof params);
    const FrameId tip = ShowTip(host);
    ASSERT_NE(tip, 0u);
    EXPECT_TRUE(FrameHasHandler(tip, UiCtlTipProc)) << "the client's tooltip chrome";
    const std::u16string first = Markup(tip);
    EXPECT_EQ(first, Words(GmTipCharAttribText(GM_TIP_ATTRIB_RAISE, kAgent, kAttr)));
    // A search and not a comparison, because the raising line stands before this one in the same
    // text.
    EXPECT_NE(first.find(Words(TextEncodeIdArgs(712, TEXT_PARAM_SEG1, Name(), TEXT_PARAM_NUM1, uint32_t(cost),
                                                TEXT_PARAM_END))),
              std::u16string::npos);

    // Points or attributes of others change nothing shown.
    ASSERT_EQ(CharCliGet()->attribs->SetFreePoints(kOther, cost), nullptr);
    ASSERT_EQ(CharCliGet()->attribs->SetOne(kOther, kAttr, 6, 6), nullptr);
    ASSERT_EQ(CharCliGet()->attribs->SetOne(kAgent, kAttr + 1, 4, 4), nullptr);
    EXPECT_EQ(Markup(tip), first);
    // The character's own free points: the shortfall goes.
    ASSERT_EQ(CharCliGet()->attribs->SetFreePoints(kAgent, cost), nullptr);
    EXPECT_EQ(Markup(tip), Words(TextEncodeIdArgs(711, TEXT_PARAM_NUM1, uint32_t(cost), TEXT_PARAM_NUM2, 5u,
                                                  TEXT_PARAM_NUM3, 6u, TEXT_PARAM_SEG1, Name(), TEXT_PARAM_END)));
    // The attribute itself: the new rank.
    ASSERT_EQ(CharCliGet()->attribs->SetOne(kAgent, kAttr, 6, 6), nullptr);
    const std::u16string six = Markup(tip);
    EXPECT_NE(six, first);
    // The free points are still the cost of going from 5 to 6. Whether they cover the step from 6
    // depends on the cost table, so the expected text comes from the text function and not from a
    // fixed line.
    EXPECT_EQ(six, Words(GmTipCharAttribText(GM_TIP_ATTRIB_RAISE, kAgent, kAttr)));

    // The character's set removed while it shows: name and description.
    CharCliGet()->attribs->RemoveSet(kAgent);
    const uint32_t note[2] = {kAgent, 0};
    // The test sends the notice itself, with the character as its first word, to make the tooltip
    // rebuild after the set has gone.
    FrameBroadcast(GM_TIP_ATTRIB_NOTE_FREE_POINTS, reinterpret_cast<uintptr_t>(note), 0);
    EXPECT_EQ(Markup(tip), Words(TextConcatId(TextConcatId(Name(), 2), ConstAttribGetDescId(kAttr))));

    // It is at most 400 wide.
    float answer[2] = {0, 0};
    // The query offers 2000 in each direction, far above the limit, and the tooltip writes the
    // width it wants into answer[0].
    FrameSizeQuery q{2000, 2000, answer};
    FrameDispatch(tip, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
    EXPECT_LE(answer[0], GM_TIP_ATTRIB_WIDTH);
    IFrame::FrTipSetCurrent(0);
}

// ------------------------------------------------------------ character stat

class CharStatTest : public CharAttribTest {
protected:
    // With notify false the store changes without any frame being told, which sets a value before
    // the frame exists.
    static void SetStat(uint32_t stat, int32_t value, bool notify = true) {
        CharCliGet()->stats[stat][0] = value;
        if (notify) FrameBroadcast(GM_CHAR_STAT_NOTE, stat, 0);
    }
    // Each frame gets a child id of its own, so a test can keep several under the root at once.
    FrameId Make(uint32_t stat) {
        const FrameId f = FrameCreate(root, 0, 1 + count_++, GmCharStatProc, stat, nullptr);
        FrameSetRect(f, {10, 10}, {300, 24});
        return f;
    }
    static FrameId Row(FrameId f) { return FrameGetChild(f, GM_CHAR_STAT_CHILD_ROW); }
    static std::u16string Source(FrameId f, uint32_t child) {
        Array<char16_t> text;
        CtlTextGetSource(FrameGetChild(Row(f), child), &text);
        return text.count ? std::u16string(text.data) : std::u16string();
    }
    // A negative number is text 5 with the magnitude, so -4 is text 5 with 4; zero and above use
    // text 4.
    static std::u16string Number(int32_t n) {
        return Words(n < 0 ? TextEncodeIdArgs(5, TEXT_PARAM_NUM1, uint32_t(-n), TEXT_PARAM_END)
                           : TextEncodeIdArgs(4, TEXT_PARAM_NUM1, uint32_t(n), TEXT_PARAM_END));
    }
    uint32_t count_ = 0;
};

TEST_F(CharStatTest, EachStatShowsItsLabelAndTheClientsValueAndFollowsItsOwnNotice) {
    struct Case {
        uint32_t stat, label;
        bool     logged;
    } const cases[] = {{9, 768, false}, {13, 772, false}, {5, 3, true}, {0, 3, true}, {14, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stat);
        // Created before the frame, since the line about a missing name is expected from its
        // creation.
        LogCapture log;
        SetStat(c.stat, 12, false);
        const FrameId f = Make(c.stat);
        EXPECT_EQ(FrameHasHandler(Row(f), UiCtlStatProc), true);
        EXPECT_EQ(Source(f, UI_STAT_CHILD_LABEL), Words(TextEncodeId(c.label)));
        EXPECT_EQ(Source(f, UI_STAT_CHILD_VALUE), Number(12));
        const std::string line = "GmCharStat has no name for stat " + std::to_string(c.stat) + ".";
        EXPECT_EQ(LogCapture::Has(line), c.logged);
        // Its own stat's notice shows the new value; another's does not.
        SetStat(c.stat, -4);
        EXPECT_EQ(Source(f, UI_STAT_CHILD_VALUE), Number(-4));
        CharCliGet()->stats[c.stat][0] = 30;
        // The store now holds 30 but the notice names the next stat, so a row that reacted to any
        // stat would show 30 instead of -4. The remainder wraps stat 14 round to 0 and keeps the
        // number in range.
        FrameBroadcast(GM_CHAR_STAT_NOTE, (c.stat + 1) % GM_CHAR_STAT_COUNT, 0);
        EXPECT_EQ(Source(f, UI_STAT_CHILD_VALUE), Number(-4));
        // The frame's size is the row's.
        const FrameSize mine = FrameMeasure(f, {300, 100}), row = FrameMeasure(Row(f), {300, 100});
        EXPECT_FLOAT_EQ(mine.width, row.width);
        EXPECT_FLOAT_EQ(mine.height, row.height);
        FrameDestroy(f);
    }
    // 14 is the last valid stat, so 15 is the first that has to be refused.
    EXPECT_DEATH(Make(15), "GM_CHAR_STAT_COUNT");
}

// Stat 13 is the points earned and stat 14 the total; the tooltip shows the difference first, then
// the total. 100 - 40 leaves 60, 100 - 70 leaves 30, and a new total of 200 leaves 130, so a
// notice of either stat has to rebuild it.
TEST_F(CharStatTest, TheTooltipTellsTheTrackPointsLeftAndFollowsBothTrackStats) {
    SetStat(13, 40, false);
    SetStat(14, 100, false);
    const FrameId track = Make(13);
    const FrameId tip = ShowTip(track);
    ASSERT_NE(tip, 0u);
    const auto left = [](uint32_t l, uint32_t total) {
        return Words(TextEncodeIdArgs(773, TEXT_PARAM_NUM1, l, TEXT_PARAM_NUM2, total, TEXT_PARAM_END));
    };
    EXPECT_EQ(Markup(tip), left(60, 100));
    SetStat(13, 70);
    EXPECT_EQ(Markup(tip), left(30, 100));
    SetStat(14, 200);
    EXPECT_EQ(Markup(tip), left(130, 200));
    // A track the server reports past its total wants nothing more.
    SetStat(13, 250);
    EXPECT_EQ(Markup(tip), left(0, 200));
    // Other stats leave it as it is.
    CharCliGet()->stats[14][0] = 500;
    // The total was changed to 500 without a notice. A tooltip rebuilt for stat 9 would show 500 -
    // 250 = 250 left, so the old text proves that it was not rebuilt.
    FrameBroadcast(GM_CHAR_STAT_NOTE, 9, 0);
    EXPECT_EQ(Markup(tip), left(0, 200));
    IFrame::FrTipSetCurrent(0);

    // Stat 9 has its own text; any other stat text 3.
    const struct {
        uint32_t stat;
        uint32_t text;
    } others[] = {{9, 769}, {5, 3}};
    for (const auto& o : others) {
        const FrameId f = Make(o.stat);
        const FrameId t = ShowTip(f);
        ASSERT_NE(t, 0u) << o.stat;
        EXPECT_EQ(Markup(t), Words(TextEncodeId(o.text))) << o.stat;
        // Hides this tooltip before the next round, so that ShowTip finds the new frame's tooltip
        // under the shared id.
        IFrame::FrTipSetCurrent(0);
    }
}

}  // namespace
