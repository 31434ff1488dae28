// Encoded strings: value words, pieces and parameters, the scratch pool,
// concatenation, parameter replacement, enciphered ids, and the validation
// of text from outside.
#include "Tests/Shell/TextTestUtil.h"

namespace {

using texttest::TextFixture;
using texttest::Words;
using W = std::vector<TextWord>;

// Pins the exact words the encoders write and which word sequences the validity check accepts.
// Most tests encode a text, read it back up to and including its closing 0 and compare the whole
// sequence, so a change in the word layout shows as a failing row. Value and parameter words start
// at 0x100, word 2 joins two pieces, word 3 opens a literal run, and word 1 closes a run or a
// nested segment. Some tests also go through the fixture's context, C(), to count pool buffers or
// to set the parser's pointers by hand.
class TextEncode : public TextFixture {};

// A value is written in base 0x7F00, each digit as 0x100 plus the digit, with bit 15 set on every
// word but the last. 0x7F00 is therefore digits 1 and 0, giving 0x8101 0x0100, and one less still
// fits a single word, 0x7FFF.
TEST_F(TextEncode, ValuesTakeTheFewestWordsMostSignificantFirst) {
    struct Case { uint32_t id; W words; } cases[] = {
        {5, {0x0105, 0}},
        {0x7EFF, {0x7FFF, 0}},
        {0x7F00, {0x8101, 0x0100, 0}},
        {0x7F00u * 0x7F00u - 1, {0xFFFF, 0x7FFF, 0}},
        {0x7F00u * 0x7F00u, {0x8101, 0x8100, 0x0100, 0}},
        {0xFFFFFFFFu, {0x8104, 0, 0, 0}},  // only the first word is pinned
    };
    for (const Case& c : cases) {
        W got = Words(TextEncodeId(c.id));
        // 0xFFFFFFFF is 4 * 0x7F00^2 + 2056 * 0x7F00 + 2047, so three value words and the closing
        // 0 make four. Bit 15 must be set on the second word and clear on the third, because the
        // clear bit is what ends the value.
        if (c.id == 0xFFFFFFFFu) {
            ASSERT_EQ(4u, got.size());
            EXPECT_EQ(0x8104, got[0]);
            EXPECT_TRUE(got[1] & 0x8000);
            EXPECT_FALSE(got[2] & 0x8000);
            continue;
        }
        EXPECT_EQ(c.words, got) << c.id;
    }
}

// Each parameter is its own word, 0x100 plus its number, followed by its content. Numbers and
// references carry a value, which ends itself, while strings and segments run until word 1. In
// literal text a backslash goes before each bracket or backslash, so that the fix-ups do not read
// it as a tag.
TEST_F(TextEncode, ParametersOfEveryKind) {
    // Encodes to 0x0109 0x0101 0x0102 0. As a segment it is copied without its 0, which would end
    // the outer string, and word 1 closes it instead.
    const TextWord* inner = TextEncodeIdArgs(9, TEXT_PARAM_NUM1, 2u, TEXT_PARAM_END);
    struct Case { const TextWord* text; W words; } cases[] = {
        {TextEncodeIdArgs(5, TEXT_PARAM_NUM1, 3u, TEXT_PARAM_END), {0x0105, 0x0101, 0x0103, 0}},
        {TextEncodeIdArgs(5, TEXT_PARAM_STR1, u"a[b", TEXT_PARAM_END), {0x0105, 0x0107, 'a', 0x5C, '[', 'b', 1, 0}},
        {TextEncodeIdArgs(5, TEXT_PARAM_STR3, u"\\]", TEXT_PARAM_END), {0x0105, 0x0109, 0x5C, '\\', 0x5C, ']', 1, 0}},
        // Words below the first character word (a server's string can hold
        // them) would end the parameter or the string early.
        {TextEncodeIdArgs(5, TEXT_PARAM_STR1, u"\x01" u"a\x08\x09\n", TEXT_PARAM_END),
         {0x0105, 0x0107, 0xFFFD, 'a', 0xFFFD, 0xFFFD, '\n', 1, 0}},
        {TextEncodeIdArgs(5, TEXT_PARAM_SEG2, inner, TEXT_PARAM_NUM6, 0x7F00u, TEXT_PARAM_END),
         {0x0105, 0x010B, 0x0109, 0x0101, 0x0102, 1, 0x0106, 0x8101, 0x0100, 0}},
        {TextEncodeIdArgs(5, TEXT_PARAM_REF1, 7u, TEXT_PARAM_END), {0x0105, 0x010D, 0x0107, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.words, Words(c.text));
        // Whatever the encoders produce must also pass the check used on text from outside, so a
        // new parameter kind has to be added on both sides.
        EXPECT_TRUE(TextIsValid(c.text));
    }
}

TEST_F(TextEncode, JoiningPiecesAndStrings) {
    Array<TextWord> a(128);
    // Encoding to an array starts it afresh, while appending overwrites the closing 0 with join
    // word 2 and then writes the new piece and a new 0.
    TextEncodeToArray(&a, 5);
    TextAppendToArrayArgs(&a, 6, TEXT_PARAM_NUM1, 1u, TEXT_PARAM_END);
    EXPECT_EQ((W{0x0105, 2, 0x0106, 0x0101, 0x0101, 0}), Words(a.data));
    TextAppendStringToArray(&a, TextEncodeId(7));
    EXPECT_EQ((W{0x0105, 2, 0x0106, 0x0101, 0x0101, 2, 0x0107, 0}), Words(a.data));
    // The array still holds three pieces here; only id 8 may remain, which shows that the old
    // content is replaced.
    TextEncodeToArray(&a, 8);
    EXPECT_EQ((W{0x0108, 0}), Words(a.data));

    // A null or empty left side adds no join word, since a text that begins with word 2 is not
    // valid.
    EXPECT_EQ((W{0x0105, 0}), Words(TextConcatId(nullptr, 5)));
    const TextWord empty[] = {0};
    EXPECT_EQ((W{0x0105, 0}), Words(TextConcatId(empty, 5)));
    EXPECT_EQ((W{0x0104, 2, 0x0105, 0}), Words(TextConcatId(TextEncodeId(4), 5)));
    EXPECT_EQ((W{0x0104, 2, 0x0105, 2, 0x0106, 0}),
              Words(TextConcat(TextEncodeId(4), TextConcatId(TextEncodeId(5), 6))));
    EXPECT_EQ((W{0x0105, 0}), Words(TextConcat(nullptr, TextEncodeId(5))));
}

// The id is 0x8101 0x0100 (0x7F00) and the key is 0x8123 0x0145. Copying ends before 0x0101, the
// first parameter word, so the source's own parameters are dropped and only the ones passed in
// follow.
TEST_F(TextEncode, GivenIdWordsAreCopiedWithTheirKey) {
    const TextWord idAndKey[] = {0x8101, 0x0100, 0x8123, 0x0145, 0x0101, 0};
    EXPECT_EQ((W{0x8101, 0x0100, 0x8123, 0x0145, 0x0102, 0x0104, 0}),
              Words(TextEncodeWordsArgs(idAndKey, TEXT_PARAM_NUM2, 4u, TEXT_PARAM_END)));
}

TEST_F(TextEncode, EncipheredIdsBecomeIdZeroWithOneLogLineButNotAsWords) {
    static uint32_t bits[4] = {};
    // One bit per id, 32 to a word: id 70 is bit 6 of word 2. Four words cover the 128 ids
    // announced in the next call.
    bits[70 / 32] |= 1u << (70 % 32);
    TextSetEncryptedIds(128, bits);
    EXPECT_EQ((W{0x0100, 0}), Words(TextEncodeId(70)));
    EXPECT_EQ(1, LoggedCount("Encoding encrypted string (70)"));
    // The same id handed over as ready words passes unchanged, and the log count stays at 1, so
    // only the plain id route replaces and reports.
    const TextWord asWords[] = {0x0100 + 70, 0};
    EXPECT_EQ((W{0x0146, 0}), Words(TextEncodeWordsArgs(asWords, TEXT_PARAM_END)));
    EXPECT_EQ(1, LoggedCount("Encoding encrypted string"));
}

// Every encode takes a buffer from the pool and holds it until the buffers are freed together. Of
// the 20 in use, 16 are kept for reuse and the other four are not, and the next encode takes one
// of the kept ones, leaving 15.
TEST_F(TextEncode, ScratchPoolKeepsSixteen) {
    for (int i = 0; i < 20; ++i) TextEncodeId((uint32_t)i);
    EXPECT_EQ(20u, C()->usedCount);
    TextFreeTempBuffers();
    EXPECT_EQ(0u, C()->usedCount);
    EXPECT_EQ(16u, C()->freeCount);
    TextEncodeId(1);
    EXPECT_EQ(15u, C()->freeCount);
}

// Word 1 closes whatever is open and the final 0 must find nothing open. In 0x0105 0x010A 0x0106 1
// 0 the segment holds id 6 and is closed before the 0; without the 1 the same words are refused.
TEST_F(TextEncode, ValidationOfTextFromOutside) {
    struct Case { W words; int valid; } cases[] = {
        {{0x0105, 0x0101, 0x0103, 0}, 1},
        {{0x0105, 0x0101, 0x0103}, 0},            // no final 0 (the scan stops at the array's end below)
        {{2, 0x0105, 0}, 0},                       // begins with a join word
        {{3, 'a', 1, 0}, 0},                       // begins with a literal run
        {{0x0105, 1, 0}, 0},                       // last piece ends in word 1
        {{0x0105, 3, 'a', 1, 0x0106, 0}, 1},      // a piece after a literal run needs no join word
        {{0x0105, 3, 'a', 9, 1, 0}, 0},           // a character below 10
        {{0x0105, 0x0107, 'a', 1, 0}, 1},
        {{0x0105, 0x0110, 0x0101, 0}, 0},         // parameter word outside 0x101..0x10F
        {{0x0105, 0x0101, 0x00FF, 0}, 0},         // value word below 0x100
        {{0x0105, 0x0101, 0x8105, 0}, 0},         // value cut short
        {{0x0105, 0x010A, 0x0106, 1, 0}, 1},      // nested segment
        {{0x0105, 0x010A, 0x0106, 0}, 0},         // unterminated segment
        {{0x0105, 7, 0}, 0},                      // stray word 4 to 9
        {{0x8101, 0x0100, 0x8123, 0x0145, 0}, 1}, // id with a key
        {{0x0105, 2, 0}, 0},                      // join word with nothing after it
    };
    for (const Case& c : cases) {
        W w = c.words;
        if (w.back() != 0) {
            // Not terminated: give it a terminator far away so the scan finds
            // one, but put a stray word before it.
            w.push_back(4);
            w.push_back(0);
        }
        EXPECT_EQ(c.valid, TextIsValid(w.data())) << testing::PrintToString(c.words);
    }
    EXPECT_EQ(0, TextIsValid(nullptr));
}

TEST_F(TextEncode, IdsBeyondTheTablesAreRefused) {
    // 99 files of 1024 strings end at 101376; with a row registered the
    // row's files bound the ids.
    Array<TextWord> a(128);
    TextEncodeToArray(&a, TEXT_ID_LIMIT - 1);
    EXPECT_EQ(1, TextIsValid(a.data));
    TextEncodeToArray(&a, TEXT_ID_LIMIT);
    EXPECT_EQ(0, TextIsValid(a.data));
    // The bound also holds for ids inside a segment: 5 is fine, but the nested 200000 lies past
    // 101376, so the whole text is refused.
    TextEncodeToArrayArgs(&a, 5, TEXT_PARAM_SEG1, TextEncodeId(200000), TEXT_PARAM_END);
    EXPECT_EQ(0, TextIsValid(a.data));
    // Two files of 1024 strings allow ids 0 to 2047, a tighter bound than the general limit used
    // above.
    Register(0, 2, 1024);
    TextEncodeToArray(&a, 2047);
    EXPECT_EQ(1, TextIsValid(a.data));
    TextEncodeToArray(&a, 2048);
    EXPECT_EQ(0, TextIsValid(a.data));
}

// Builds depth segments inside one another around id 6, with one word 1 to close each. The words
// are well formed at any depth, so only the depth limit can refuse them.
TEST_F(TextEncode, NestingDeeperThanTheLimitIsRefused) {
    auto nested = [](uint32_t depth) {
        W w;
        for (uint32_t i = 0; i < depth; ++i) {
            w.push_back(0x0105);
            w.push_back(0x010A);
        }
        w.push_back(0x0106);
        for (uint32_t i = 0; i < depth; ++i) w.push_back(1);
        w.push_back(0);
        return w;
    };
    EXPECT_EQ(1, TextIsValid(nested(TEXT_MAX_DEPTH - 1).data()));
    EXPECT_EQ(0, TextIsValid(nested(TEXT_MAX_DEPTH).data()));
    // Far past the limit the check must still return 0, so it has to give up at the limit instead
    // of following the nesting to its end.
    EXPECT_EQ(0, TextIsValid(nested(100000).data()));
}

// Resolver for the replacement test: reference 1 has a text with a parameter of its own, and any
// other gives null to exercise the unresolved case.
const TextWord* NameOf(uint32_t ref) {
    if (ref == 1) return TextEncodeIdArgs(8, TEXT_PARAM_STR1, u"Ann", TEXT_PARAM_END);
    return nullptr;
}

// The range 13 to 15 covers the reference parameters. Reference 1 (0x010D) resolves and becomes
// segment 1 (0x010A), closed by word 1. Reference 2 (0x010E) yields null and becomes string 2
// (0x0108) with nothing before its closing 1. The number parameter lies outside the range and is
// copied as it is.
TEST_F(TextEncode, ReplacedReferencesBecomeSegmentsOrEmptyLiterals) {
    const TextWord* text = TextEncodeIdArgs(5, TEXT_PARAM_REF1, 1u, TEXT_PARAM_REF2, 2u, TEXT_PARAM_NUM1, 4u,
                                            TEXT_PARAM_END);
    EXPECT_EQ((W{0x0105, 0x010A, 0x0108, 0x0107, 'A', 'n', 'n', 1, 1, 0x0108, 1, 0x0101, 0x0104, 0}),
              Words(TextReplaceParams(text, 13, 15, NameOf)));
    // Unusable input becomes text id 0.
    const TextWord bad[] = {0x0105, 0x0110, 0};
    EXPECT_EQ((W{0x0100, 0}), Words(TextReplaceParams(bad, 13, 15, NameOf)));
}

}  // namespace

namespace {

using texttest::Logged;

// The dump prints eight words to a line, so the ten words here give lines of eight and two, and an
// empty line follows each section.
TEST_F(TextEncode, DiagnosticsDumpShowsTheStringAndTheSubstitutedText) {
    const TextWord words[10] = {0x0105, 0x0101, 0x0103, 0x0107, 'a', 'b', 'c', 1, 2, 0x0106};
    const char16_t subst[] = u"hi";
    TextContext* c = C();
    c->parseStart = words;
    // One past the last word. The array has no closing 0, so this pointer alone tells the dump
    // where to stop.
    c->parseTerm = words + 10;
    c->substId = 5;
    c->substText = subst;
    TextParseDump(c);
    // These pointers refer to arrays local to this test, so they are cleared before the context
    // outlives them.
    c->parseStart = c->parseTerm = nullptr;
    c->substText = nullptr;
    const std::vector<std::string> expected = {"Text parser data string:",
                                               "0105 0101 0103 0107 0061 0062 0063 0001 ",
                                               "0002 0106 ",
                                               "",
                                               "Text parser substitute string 5:",
                                               "0068 0069 ",
                                               ""};
    std::vector<std::string> got;
    for (auto& l : Logged()) got.push_back(texttest::Narrow(l));
    EXPECT_EQ(expected, got);
}

}  // namespace
