// The chat window's page, channel, prefix and key tables and the line it
// composes for the chat client.
#include <gtest/gtest.h>

#include <string>

#include "Ui/Game/Chat/GmChat.h"

namespace {

struct PageRow {
    uint32_t    page;
    ChatChannel channel;
    char16_t    prefix;
    uint32_t    key;
};
// Each page's channel, the prefix that channel sends with, and the key whose
// Shift form types that prefix on a US layout (1..5 and the quote key).
constexpr PageRow kPages[] = {
    {0, 3, u'!', 49}, {1, 0, u'%', 53}, {2, 9, u'@', 50}, {3, 11, u'#', 51}, {4, 12, u'$', 52}, {5, 14, u'"', 3},
};

TEST(GmChatTable, EachPageHasItsChannelPrefixAndKeyAndTheKeyLeadsBackToThePage) {
    for (const PageRow& r : kPages) {
        SCOPED_TRACE(r.page);
        EXPECT_EQ(GmChatPageChannel(r.page), r.channel);
        EXPECT_EQ(GmChatChannelPrefix(r.channel), r.prefix);
        EXPECT_EQ(GmChatPageKey(r.page), r.key);
        EXPECT_EQ(GmChatKeyPage(r.key), r.page);
    }
    EXPECT_EQ(GmChatPageChannel(6), CHAT_CHANNEL_NONE);
    EXPECT_EQ(GmChatPageKey(6), GM_CHAT_KEY_NONE);
    for (uint32_t key : {0u, 48u, 54u, 117u}) EXPECT_EQ(GmChatKeyPage(key), GM_CHAT_PAGE_NONE) << key;
    for (ChatChannel c : {1u, 2u, 4u, 5u, 6u, 7u, 8u, 10u, 13u, 15u}) EXPECT_EQ(GmChatChannelPrefix(c), 0) << c;
}

TEST(GmChatTable, ColoursFollowTheChannelAndAnUnknownChannelIsGrey) {
    struct Row {
        uint32_t channel, text, name;
    };
    constexpr Row kRows[] = {
        {0, 0xFFE0E0E0, 0xFFFFC060}, {3, 0xFFFFFFFF, 0xFFFFFF80}, {8, 0xFF50FFDF, 0xFFCCCCCC},
        {9, 0xFFE0E0E0, 0xFF00FF60}, {12, 0xFFFFC4C0, 0xFFFFC0C4}, {14, 0xFFE0E0E0, 0xFF80C0FF},
        {15, 0xFFCCCCCC, 0xFFCCCCCC}, {0xFFFFFFFF, 0xFFCCCCCC, 0xFFCCCCCC},
    };
    for (const Row& r : kRows) {
        EXPECT_EQ(GmChatTextColor(r.channel), r.text) << r.channel;
        EXPECT_EQ(GmChatNameColor(r.channel), r.name) << r.channel;
    }
}

std::u16string Compose(uint32_t page, const char16_t* text, const char16_t* name, uint32_t capacity = 140) {
    char16_t out[256] = {};
    const uint32_t n = GmChatComposeLine(page, text, name, out, capacity);
    EXPECT_EQ(n, std::u16string(out).size());
    return out;
}

TEST(GmChatCompose, APrefixTypedByHandWinsAndAnyOtherTextGetsThePagesPrefix) {
    struct Row {
        uint32_t        page;
        const char16_t *text, *name, *line;
    };
    const Row kRows[] = {
        {4, u"!hello", u"", u"!hello"},          // a "!" typed on page 4 goes to channel 3
        {4, u"hello", u"", u"$hello"},
        {0, u"/wiki x", u"", u"/wiki x"},
        {3, u"\"Al,x", u"", u"\"Al,x"},
        {1, u"a b", u"", u"%a b"},
        {5, u"hi", u"Mia Sol", u"\"Mia Sol,hi"},  // no spaces added around the comma
        {5, u"#team", u"Mia Sol", u"#team"},
        {2, u"", u"", u"@"},
    };
    for (const Row& r : kRows) EXPECT_EQ(Compose(r.page, r.text, r.name), r.line) << r.page;
}

TEST(GmChatCompose, ACutLineEndsOnACharacterBoundary) {
    // "$" + 3 units + a surrogate pair: with room for 5 units the pair does
    // not fit and is left out whole.
    EXPECT_EQ(Compose(4, u"abc\U0001F600", u"", 6), u"$abc");
    EXPECT_EQ(Compose(4, u"abc\U0001F600", u"", 7), u"$abc\U0001F600");
    // On the whisper page a name that does not fit leaves out its comma too.
    EXPECT_EQ(Compose(5, u"x", u"abcdef", 5), u"\"abc");
}

}  // namespace
