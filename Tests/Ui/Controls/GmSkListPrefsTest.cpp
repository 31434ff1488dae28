// The skill list's preference rows in the real preference store: with the
// list's value lists handed over, every grouping and look is stored and
// travels by its code, and stored codes outside the lists (an edited file, a
// damaged blob) read as the defaults instead of stopping the client.
#include "Shell/PlaceholderPrValueLists.h"
#include "Tests/Shell/PrTestStore.h"
#include "Ui/Controls/GmCtlSkList.h"

namespace {

class GmSkListPrefsTest : public prtest::Store {
protected:
    void SetUp() override {
        PrSetSkillListValueLists(GmSkListPrefValueList);
        prtest::Store::SetUp();
    }
    void TearDown() override {
        prtest::Store::TearDown();
        PrSetSkillListValueLists(nullptr);
    }
};

TEST_F(GmSkListPrefsTest, EveryGroupingAndLookIsStoredAndTravelsInTheBlob) {
    for (uint32_t g = 0; g < 8; ++g) {
        PrSetValue(PR_VALUE_SKILL_LIST_SORT, g);
        EXPECT_EQ(PrGetValue(PR_VALUE_SKILL_LIST_SORT), g);
    }
    PrSetValue(PR_VALUE_SKILL_LIST_VIEW, 2);
    PrSetValue(PR_VALUE_SKILL_LIST_FILTER, 2);
    const std::vector<uint8_t> blob = prtest::Encode(PR_GROUP_ACCOUNT);
    PrSetValue(PR_VALUE_SKILL_LIST_SORT, 1);
    PrSetValue(PR_VALUE_SKILL_LIST_VIEW, 0);
    PrApplyAccountBlob(uint32_t(blob.size()), blob.data());
    EXPECT_EQ(PrGetValue(PR_VALUE_SKILL_LIST_SORT), 7u);
    EXPECT_EQ(PrGetValue(PR_VALUE_SKILL_LIST_VIEW), 2u);
    EXPECT_EQ(PrGetValue(PR_VALUE_SKILL_LIST_FILTER), 2u);
    // The lists themselves: the defaults first.
    const PrValueCodePair* pairs = nullptr;
    uint32_t count = 0;
    for (uint32_t row : {16u, 17u, 18u}) {
        PrValueList(row, &pairs, &count);
        ASSERT_GT(count, 0u);
        EXPECT_EQ(pairs[0].value, 0u);
    }
    PrValueList(PR_VALUE_SKILL_LIST_SORT, &pairs, &count);
    EXPECT_EQ(count, 8u);
    PrValueList(PR_VALUE_SKILL_LIST_VIEW, &pairs, &count);
    EXPECT_EQ(count, 3u);
}

TEST_F(GmSkListPrefsTest, StoredCodesOutsideTheListsReadAsTheDefaults) {
    struct Case {
        uint32_t row, code, value;
    } const kCases[] = {{17, 8, 0}, {17, 0xFFFFFFFF, 0}, {17, 6, 6}, {18, 3, 0}, {18, 1, 1}, {16, 40, 0}};
    for (const Case& c : kCases) {
        PrStoreValueCode(c.row, c.code);
        EXPECT_EQ(PrGetValue(c.row), c.value) << c.row << " " << c.code;
    }
    EXPECT_EQ(GmSkListGroupingFromPreference(PrGetValue(PR_VALUE_SKILL_LIST_SORT)), 6u);
    EXPECT_EQ(GmSkListViewFromPreference(PrGetValue(PR_VALUE_SKILL_LIST_VIEW)), 1u);
}

}  // namespace
