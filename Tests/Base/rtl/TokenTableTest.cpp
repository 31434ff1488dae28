/*
 * Checks a keyword table that ignores the case of A-Z, both when matching a prefix at a cursor in
 * running text and when looking up a whole string. The tests also pin which duplicate wins and how
 * large the slot array becomes.
 */
#include "Base/rtl/TokenTable.h"

#include <gtest/gtest.h>

TEST(TokenTable, FirstDefinitionWinsAtACursor) {
    const TokenPair pairs[] = {{u"b", 1}, {u"bold", 2}, {u"Color", 3}, {u"b", 9}};
    TokenTable t;
    TokenTableInit(&t, 4, pairs);
    EXPECT_EQ(t.entries.count, 8u);

    const char16_t* text = u"bolder";
    const char16_t* cursor = text;
    int32_t id;
    // Both "b" and "bold" fit here. The cursor moves by the length of the keyword that matched,
    // not to the end of the word.
    EXPECT_EQ(TokenTableMatch(&t, &cursor, &id), 1);
    EXPECT_EQ(id, 1);  // "b" was defined before "bold"
    EXPECT_EQ(cursor, text + 1);

    EXPECT_EQ(TokenTableFind(&t, u"BOLD", &id), 1);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(TokenTableFind(&t, u"COLOR", &id), 1);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(TokenTableFind(&t, u"B", &id), 1);
    EXPECT_EQ(id, 1);  // the duplicate's id is never returned
    // A prefix of a keyword is a miss for the lookup, and a miss sets the id to -1.
    EXPECT_EQ(TokenTableFind(&t, u"bol", &id), 0);
    EXPECT_EQ(id, -1);
}

TEST(TokenTable, MatchNeedsTheWholeKeyword) {
    const TokenPair pairs[] = {{u"url", 1}, {u"item", 2}, {u"\u00e9t\u00e9", 3}};
    TokenTable t;
    TokenTableInit(&t, 3, pairs);
    struct Case { const char16_t* text; int found; int32_t id; uint32_t advance; } cases[] = {
        {u"URL=x", 1, 1, 3},
        {u"ur", 0, -1, 0},          // shorter than the shortest keyword
        {u"ite", 0, -1, 0},
        {u"\u00e9t\u00e9!", 1, 3, 3},
        {u"\u00c9T\u00c9", 0, -1, 0},  // only A-Z fold
        {u"", 0, -1, 0},
    };
    for (const auto& c : cases) {
        const char16_t* cursor = c.text;
        int32_t id;
        EXPECT_EQ(TokenTableMatch(&t, &cursor, &id), c.found);
        EXPECT_EQ(id, c.id);
        // On a miss the advance is 0: the cursor must stay where it was.
        EXPECT_EQ(cursor, c.text + c.advance);
    }
}

TEST(TokenTable, SizeIsTwiceTheCountRoundedUp) {
    const TokenPair pairs[] = {{u"a", 1}, {u"bb", 2}, {u"cc", 3}, {u"dd", 4}, {u"ee", 5}};
    // Doubled and rounded up to a power of two: 3 gives 6 and then 8, 4 gives 8, 5 gives 10 and
    // then 16.
    for (uint32_t n : {3u, 4u, 5u}) {
        TokenTable t;
        TokenTableInit(&t, n, pairs);
        EXPECT_EQ(t.entries.count, n == 5 ? 16u : 8u);
    }
}
