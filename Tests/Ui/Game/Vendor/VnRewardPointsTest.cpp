// The reward point display and the free unlock summary: which category pays
// for each unlock kind and its fall-backs, the price and balance texts and
// their red colour, and the summary line's phrases, joins and highlight.
#include "Ui/Game/Vendor/VnRewardPoints.h"

#include <algorithm>

#include "Client/State/AcctCli.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Tests/Ui/Game/Vendor/VnFixture.h"
#include "Ui/Controls/UiAcctFeature.h"

using namespace vntest;

namespace {

// The account features behind categories 0..4 and their name texts.
constexpr uint32_t kFeature[5] = {5, 36, 4, 44, 45};

// Sets the account features and the reward point stat directly, then reads each control back
// through messages to its child 0, so the tests compare the text and colour on show and not the
// controls' inner state.
class VnRewardPointsTest : public VnTest {
protected:
    void TearDown() override {
        // The feature table belongs to the shared account client and not to the fixture, so free
        // unlocks left here would pay for the next test's price.
        AcctCliGet()->features.clear();
        VnTest::TearDown();
    }
    // Free unlocks of categories 0..4 (counts of their first feature).
    static void Free(std::vector<uint32_t> counts) {
        // Replaces the whole table, so a category that is left out or given 0 has no feature
        // record at all. The list may hold at most five counts, since its index also picks from
        // kFeature.
        auto& f = AcctCliGet()->features;
        f.clear();
        // The record holds id, granted and used, and granted less used is what stays free.
        // Free({1, 0, 2, 0, 3}) stores {5, 2, 1}, {4, 3, 1} and {45, 4, 1}, which leave 1, 2 and 3
        // free.
        for (uint32_t c = 0; c < counts.size(); ++c)
            if (counts[c]) f.push_back({kFeature[c], counts[c] + 1, 1});  // one already used
        // Category order is not id order: categories 0, 2 and 4 above give ids 5, 4 and 45, which
        // must end as 4, 5, 45.
        Sorted();
    }
    // The account client keeps its features sorted by id.
    static void Sorted() {
        auto& f = AcctCliGet()->features;
        std::sort(f.begin(), f.end(), [](const AcctCliFeature& a, const AcctCliFeature& b) { return a.id < b.id; });
    }
    // The style chooses what the control shows and whether it is coloured. The child id is 40 each
    // time, so a test destroys one control before it creates the next.
    FrameId Create(FrameProc proc, uint32_t style) {
        const FrameId f = FrameCreate(root, style, 40, proc, 0, nullptr);
        FrameSetRect(f, {0, 0}, {300, 40});
        Settle();
        return f;
    }
    // Returns the encoded text before it is resolved, so tests compare text ids and arguments and
    // need no wording.
    static std::u16string Source(FrameId control) {
        const FrameId text = FrameGetChild(control, 0);
        Array<char16_t> a;
        // The comma runs the message first and then tests the count. A text control that gives no
        // source this way is asked again as a multi-line text.
        if (FrameSendMessage(text, CTL_TEXT_GET_SOURCE, 0, reinterpret_cast<uintptr_t>(&a)), a.count == 0)
            CtlTextMlGetSource(text, &a);
        std::u16string t = a.count ? std::u16string(a.data, a.count) : std::u16string();
        while (!t.empty() && t.back() == 0) t.pop_back();
        // Closing zeros are cut so that the result compares equal to what Encoded returns.
        return t;
    }
    static uint32_t Colour(FrameId control) {
        uint32_t c = 0;
        FrameSendMessage(FrameGetChild(control, 0), CTL_TEXT_GET_COLOUR, 0, reinterpret_cast<uintptr_t>(&c));
        return c;
    }
    static bool Affordable(FrameId price) {
        // 7 is neither answer, so a message that nobody handles does not pass for affordable.
        uint32_t out = 7;
        FrameSendMessage(price, VN_POINTS_MSG_CAN_AFFORD, reinterpret_cast<uintptr_t>(&out), 0);
        return out == 1;
    }
    static std::u16string Name(uint32_t category) { return Encoded(TextEncodeId(AcctFeatureGetNameId(category))); }
};

TEST_F(VnRewardPointsTest, ThePriceIsPaidByTheKindsFreeUnlockOrByPointsAndShownSo) {
    struct Case {
        const char*           what;
        std::vector<uint32_t> free;  // categories 0..4
        uint32_t              kind, price;
        int32_t               points;
        uint32_t              category;  // that pays
        bool                  affordable, freely;
    };
    // Kinds 0 and 1 try their own category (0 or 2) and then category 1, which is also named when
    // nothing is free: in the third row category 2's three unlocks don't help an armour upgrade,
    // and 499 points miss 500. Kinds 2 and 3 use categories 3 and 4 with no fall-back. Points
    // equal to the price are enough.
    const Case cases[] = {
        {"armour upgrade, its own free unlock", {1, 1, 0, 0, 0}, 0, 500, 0, 0, true, true},
        {"armour upgrade falls back to category 1", {0, 2, 0, 0, 0}, 0, 500, 0, 1, true, true},
        {"armour upgrade, no free unlock, points short", {0, 0, 3, 0, 0}, 0, 500, 499, 1, false, false},
        {"weapon upgrade, its own free unlock", {1, 1, 1, 0, 0}, 1, 500, 0, 2, true, true},
        {"weapon upgrade falls back to category 1", {1, 1, 0, 0, 0}, 1, 500, 0, 1, true, true},
        {"skill paid by points equal to the price", {1, 1, 1, 0, 1}, 2, 1000, 1000, 3, true, false},
        {"elite skill one point short", {1, 1, 1, 1, 0}, 3, 3000, 2999, 4, false, false},
        {"elite skill, its free unlock", {0, 0, 0, 0, 1}, 3, 3000, 0, 4, true, true},
        {"nothing considered", {1, 1, 1, 1, 1}, 4, 0, 5000, VN_UNLOCK_NO_CATEGORY, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Free(c.free);
        // Balance and features are in place before the control is created, so these cases need no
        // change notice.
        Stat(VN_STAT_REWARD_POINTS, c.points);
        EXPECT_EQ(VnUnlockKindCategory(c.kind), c.category);
        const FrameId price = Create(VnRewardPointsProc, 0x1100);
        FrameSendMessage(price, VN_POINTS_MSG_SET_KIND, c.kind, 0);
        FrameSendMessage(price, VN_POINTS_MSG_SET_PRICE, c.price, 0);
        EXPECT_EQ(Affordable(price), c.affordable);
        EXPECT_EQ(Colour(price), c.affordable ? VN_POINTS_NORMAL : VN_POINTS_RED);
        // Kinds 2 and 3 use the skill wordings 1080 and 1081, the upgrades 1074 and 1075. The
        // first of each pair names one free unlock and its category, the second the price in
        // points. A free unlock wins over points, so the price is then not shown.
        const bool skill = c.kind == 2 || c.kind == 3;
        std::u16string text;
        if (c.kind == VN_UNLOCK_KIND_NONE) text = Encoded(TextEncodeId(VN_TEXT_EMPTY));
        else if (c.freely)
            text = Encoded(TextEncodeIdArgs(skill ? 1080 : 1074, TEXT_PARAM_NUM1, 1u, TEXT_PARAM_SEG1,
                                            TextEncodeId(AcctFeatureGetNameId(c.category)), TEXT_PARAM_END));
        else text = Encoded(TextEncodeIdArgs(skill ? 1081 : 1075, TEXT_PARAM_NUM1, c.price, TEXT_PARAM_END));
        EXPECT_EQ(Source(price), text);
        FrameDestroy(price);
    }
}

TEST_F(VnRewardPointsTest, ThePriceFollowsTheBalanceAndTheFreeUnlocks) {
    // With no free unlock left, the colour can depend on the balance alone.
    Free({0, 0, 0, 0, 0});
    Stat(VN_STAT_REWARD_POINTS, 999);
    const FrameId price = Create(VnRewardPointsProc, 0x1100);
    FrameSendMessage(price, VN_POINTS_MSG_SET_KIND, VN_UNLOCK_KIND_SKILL, 0);
    FrameSendMessage(price, VN_POINTS_MSG_SET_PRICE, 1000, 0);
    EXPECT_EQ(Colour(price), VN_POINTS_RED);
    // Another stat changing leaves it red; the reward points reaching the
    // price turn it normal.
    Stat(VN_STAT_REWARD_POINTS, 1000);
    // The stat's number travels in the first argument. Storing 1000 does not repaint the price; it
    // looks at the balance again when the notice names the reward points.
    FrameBroadcast(0x10000066u, 13, 0);
    EXPECT_EQ(Colour(price), VN_POINTS_RED);
    FrameBroadcast(0x10000066u, VN_STAT_REWARD_POINTS, 0);
    EXPECT_EQ(Colour(price), VN_POINTS_NORMAL);
    EXPECT_TRUE(Affordable(price));
}

TEST_F(VnRewardPointsTest, TheBalanceShowsStat11AndIsRedOnlyAtZero) {
    Stat(VN_STAT_REWARD_POINTS, 0);
    // Without the colour bit (the unlock windows' balance) the text keeps
    // its style's colour.
    const FrameId plain = Create(VnRewardPointsProc, 0x2100);
    EXPECT_EQ(Colour(plain), 0u);
    FrameDestroy(plain);
    const FrameId balance = Create(VnRewardPointsProc, 0x3100);
    EXPECT_EQ(Source(balance), Encoded(TextEncodeIdArgs(1070, TEXT_PARAM_NUM1, 0u, TEXT_PARAM_END)));
    EXPECT_EQ(Colour(balance), VN_POINTS_RED);
    Stat(VN_STAT_REWARD_POINTS, 1);
    FrameBroadcast(0x10000066u, VN_STAT_REWARD_POINTS, 0);
    EXPECT_EQ(Source(balance), Encoded(TextEncodeIdArgs(1070, TEXT_PARAM_NUM1, 1u, TEXT_PARAM_END)));
    // A single point is enough here, because a balance is compared with zero and not with a price.
    EXPECT_EQ(Colour(balance), VN_POINTS_NORMAL);
    // The price messages are not the balance's: it keeps its own value.
    FrameSendMessage(balance, VN_POINTS_MSG_SET_PRICE, 77, 0);
    EXPECT_EQ(Source(balance), Encoded(TextEncodeIdArgs(1070, TEXT_PARAM_NUM1, 1u, TEXT_PARAM_END)));
}

TEST_F(VnRewardPointsTest, TheSummaryJoinsTheCategoriesWithFreeUnlocksAndHighlightsThePayer) {
    // Builds the expected phrase for one category, its free count followed by its name. A lit
    // phrase is wrapped in the colour tags, each passed through text 8 so that it is encoded like
    // the rest.
    const auto phrase = [](uint32_t category, uint32_t count, bool lit) {
        const TextWord* p = TextEncodeIdArgs(1065, TEXT_PARAM_NUM1, count, TEXT_PARAM_SEG1,
                                             TextEncodeId(AcctFeatureGetNameId(category)), TEXT_PARAM_END);
        if (lit)
            p = TextConcat(TextConcat(TextEncodeIdArgs(8, TEXT_PARAM_STR1, u"<c=@Quest>", TEXT_PARAM_END), p),
                           TextEncodeIdArgs(8, TEXT_PARAM_STR1, u"</c>", TEXT_PARAM_END));
        return Encoded(p);
    };
    const auto line = [](const TextWord* joined) {
        return Encoded(TextEncodeIdArgs(1066, TEXT_PARAM_SEG1, joined, TEXT_PARAM_END));
    };
    // Joins two encoded phrases under a joining text. The result can be encoded and passed in
    // again as the second part, which is how a line of three is nested.
    const auto pair = [](uint32_t id, const std::u16string& a, const std::u16string& b) {
        return TextEncodeIdArgs(id, TEXT_PARAM_SEG1, reinterpret_cast<const TextWord*>((a + u'\0').c_str()),
                                TEXT_PARAM_SEG2, reinterpret_cast<const TextWord*>((b + u'\0').c_str()),
                                TEXT_PARAM_END);
    };
    // Categories 1 and 3 have nothing free and must leave no gap in the line.
    Free({1, 0, 2, 0, 3});
    const FrameId summary = Create(VnAccountFeaturesSummaryProc, 0x1100);
    uint32_t empty = 7;
    FrameSendMessage(summary, VN_SUMMARY_MSG_IS_EMPTY, reinterpret_cast<uintptr_t>(&empty), 0);
    EXPECT_EQ(empty, 0u);
    // Three categories, from the elite skills down: 1068 {4, 1069 {2, 0}}.
    EXPECT_EQ(Source(summary),
              line(pair(1068, phrase(4, 3, false), Encoded(pair(1069, phrase(2, 2, false), phrase(0, 1, false))))));
    // A weapon upgrade highlights category 2; an armour upgrade category 0.
    FrameSendMessage(summary, VN_SUMMARY_MSG_SET_KIND, VN_UNLOCK_KIND_UPGRADE, 0);
    // The order and counts stay as they were; just the phrase of the paying category gains the
    // tags.
    EXPECT_EQ(Source(summary),
              line(pair(1068, phrase(4, 3, false), Encoded(pair(1069, phrase(2, 2, true), phrase(0, 1, false))))));
    // The account spends the free armour unlock: two remain, and the armour
    // upgrade now falls back to category 1, which has none to highlight.
    FrameSendMessage(summary, VN_SUMMARY_MSG_SET_KIND, VN_UNLOCK_KIND_ARMOR, 0);
    Free({0, 0, 2, 0, 3});
    // The table was edited behind the summary's back, and this notice makes it build the line
    // again. With two categories left the join is 1067, in place of the 1068 and 1069 used for
    // three.
    FrameBroadcast(ACCTCLI_NOTE_FEATURE, 0, 0);
    EXPECT_EQ(Source(summary), line(pair(1067, phrase(4, 3, false), phrase(2, 2, false))));
    Free({0, 0, 0, 0, 0});
    FrameBroadcast(ACCTCLI_NOTE_FEATURE, 0, 0);
    EXPECT_EQ(Source(summary), Encoded(TextEncodeId(VN_TEXT_EMPTY)));
    FrameSendMessage(summary, VN_SUMMARY_MSG_IS_EMPTY, reinterpret_cast<uintptr_t>(&empty), 0);
    EXPECT_EQ(empty, 1u);
}

TEST_F(VnRewardPointsTest, SkillCategoriesCountBothOfTheirFeatures) {
    auto& f = AcctCliGet()->features;
    // Category 3 adds features 44 and 2: (1 - 0) + (3 - 1) = 3. Category 4 adds 45 and 3: (0 - 0)
    // + (1 - 1) = 0, so a fully used feature counts for nothing.
    f = {{44, 1, 0}, {2, 3, 1}, {45, 0, 0}, {3, 1, 1}};
    Sorted();
    EXPECT_EQ(AcctFeatureGetFreeCount(3), 3u);
    EXPECT_EQ(AcctFeatureGetFreeCount(4), 0u);
}

}  // namespace
