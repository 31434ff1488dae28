// The name checks under the five rule sets, the territory tables, name
// normalisation and the district rules; the classes against Python's
// unicodedata and the results against Tools/Refs/Ui/Pregame/gm-name-model on generated
// names.
#include "Ui/Pregame/GmName.h"
#include "Ui/Controls/UiDistrictRules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base/rtl/CharClass.h"

namespace {

// Not zero, so a buffer the check left untouched cannot look terminated.
constexpr char16_t kGuard = 0xBEEF;

// What one check hands back: the marked copy of the name, the result bits (0 for a valid name) and
// the room left.
struct Checked {
    std::u16string out;
    uint32_t       result = 0, left = 0;
};

// Runs one check into a buffer of exactly `capacity` units followed by
// guard units, and fails when anything is written past the capacity or no
// terminator is left within it.
Checked CheckName(GmNameKind kind, GmNameRuleSet ruleSet, const std::u16string& name, uint32_t capacity = 33) {
    std::vector<char16_t> buf(capacity + 8, kGuard);
    Checked               c;
    // Preset to a value no test expects, so a check that fails to write either output cannot pass
    // as "valid, nothing left".
    c.result = c.left = 0xDEADu;
    // The three checks take the same arguments. A kind outside the enumeration would call none of
    // them, leaving the presets and the guard fill in place, and the terminator test below would
    // fail.
    switch (kind) {
    case GM_NAME_KIND_CHAR: GmNameCheckChar(buf.data(), name.c_str(), capacity, ruleSet, &c.result, &c.left); break;
    case GM_NAME_KIND_GUILD: GmNameCheckGuild(buf.data(), name.c_str(), capacity, ruleSet, &c.result, &c.left); break;
    case GM_NAME_KIND_TAG: GmNameCheckTag(buf.data(), name.c_str(), capacity, ruleSet, &c.result, &c.left); break;
    }
    for (uint32_t i = capacity; i < buf.size(); ++i) EXPECT_EQ(buf[i], kGuard) << "written past the capacity at " << i;
    // Only the first `capacity` units are searched. If no terminator is there, the failure is
    // recorded and `out` takes them all.
    const auto end = std::find(buf.begin(), buf.begin() + capacity, char16_t(0));
    EXPECT_NE(end, buf.begin() + capacity) << "no terminator within the capacity";
    c.out.assign(buf.begin(), end);
    return c;
}

// Prints each unit as four digits and a space, "Ab" becoming "0041 0062 ", so that failures on
// non-Latin names can be read on any terminal. FromHex reads a different form, without the spaces.
std::string Hex(const std::u16string& s) {
    std::string r;
    char        b[8];
    for (char16_t u : s) {
        std::snprintf(b, sizeof b, "%04x ", unsigned(u));
        r += b;
    }
    return r;
}

// An ideograph whose class byte has every bit of `with` and none of `without`.
char16_t Ideograph(uint8_t with, uint8_t without) {
    // Takes the first match in code order, so the tests need not name particular ideographs. With
    // 0x10 wanted and 0x40 excluded, a class byte of 0x14 fits and 0x50 does not.
    for (uint32_t c = 0x4E00; c <= 0x9FA5; ++c) {
        const uint8_t k = CharGetCjkClass(char16_t(c));
        if ((k & with) == with && !(k & without)) return char16_t(c);
    }
    ADD_FAILURE() << "no ideograph with " << int(with) << " without " << int(without);
    return 0;
}

std::u16string Repeat(char16_t c, int n) { return std::u16string(size_t(n), c); }

// Returns all that the reference tool prints. If the pipe cannot be opened the result is empty,
// which the callers notice because they check the number of lines or names they received.
std::string RunTool(const std::string& args) {
    const std::string cmd = std::string(VY_GM_PYTHON) + " " VY_SOURCE_DIR "/Tools/Refs/Ui/Pregame/gm-name-model " + args;
    FILE*             p   = popen(cmd.c_str(), "r");
    if (!p) return {};
    std::string out;
    char        buf[65536];
    size_t      n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // A tool that fails to start or stops with an error is seen here, since popen itself reports
    // neither.
    EXPECT_EQ(pclose(p), 0) << cmd;
    return out;
}

std::u16string FromHex(const std::string& s) {
    std::u16string r;
    // The tool writes "-" for an empty name, because the "%s" that reads the field cannot match an
    // empty one.
    if (s == "-") return r;
    // Four digits make one unit: "00410062" gives "Ab". A shorter remainder at the end is ignored.
    for (size_t i = 0; i + 4 <= s.size(); i += 4) r += char16_t(std::stoul(s.substr(i, 4), nullptr, 16));
    return r;
}

}  // namespace

// ---------------------------------------------------------------- checks

TEST(GmName, ChecksByRuleSet) {
    // The class bits decide which rule sets accept an ideograph, so the three samples are chosen
    // by their bits and not by their code points.
    const char16_t I  = Ideograph(0x40 | 0x10 | 0x04, 0);  // accepted by rule sets 0, 1 and 3
    const char16_t I1 = Ideograph(0x10, 0x40);              // rule set 1's but not rule set 0's
    const char16_t X  = Ideograph(0, 0x40 | 0x10 | 0x04);  // nobody's
    // Forty units, longer than both the 19 allowed in a character name and the 32 that fit in the
    // default capacity. Its row therefore expects 19 characters kept, 13 marked and the rest cut.
    const std::u16string latin40 = u"Abcdefghij Abcdefghij Abcdefghij Abcdefg";
    struct Case {
        GmNameKind     kind;
        uint32_t       ruleSet;
        std::u16string name;
        // Bits that add up. In the rows below 0x1 is too long or cut, 0x2 too short, 0x4 no
        // character of the rule set's script, 0x8 no second word, 0x10 a character refused or out
        // of place, 0x20 a digit and 0x40 a space where none is allowed. "Ab" under rule set 2 is
        // both too short and a single word, hence 0x2 | 0x8. Marked characters still count towards
        // the length: "####" under rule set 0 has no 0x2.
        uint32_t       result;
        std::u16string out = {};  // empty: the name itself
        int            left = -1;  // -1: not checked
        uint32_t       capacity = 33;
    } cases[] = {
        // Latin: capitalised words separated by single spaces.
        {GM_NAME_KIND_CHAR, 2, u"Ab Cd", 0, u"", 14},
        {GM_NAME_KIND_CHAR, 2, u"ab Cd", 0x10, u"#b Cd"},
        {GM_NAME_KIND_CHAR, 2, u"Ab cd", 0x10, u"Ab #d"},
        {GM_NAME_KIND_CHAR, 2, u"AbCd Ef", 0x10, u"Ab#d Ef"},
        {GM_NAME_KIND_CHAR, 2, u"Abcd", 0x8},
        {GM_NAME_KIND_CHAR, 2, u"Ab  Cd", 0x10, u"Ab #Cd"},
        {GM_NAME_KIND_CHAR, 2, u" Ab Cd", 0x10, u"#Ab Cd"},
        {GM_NAME_KIND_CHAR, 2, u"Ab Cd ", 0x10, u"Ab Cd#"},
        {GM_NAME_KIND_CHAR, 2, u"A1b Cd", 0x30, u"A#b Cd"},  // a digit passes on as "other"
        {GM_NAME_KIND_CHAR, 2, u"Ab", 0x2 | 0x8},
        {GM_NAME_KIND_CHAR, 2, u"Abcdefghi Jklmnopqr", 0, u"", 0},
        {GM_NAME_KIND_CHAR, 2, u"Abcdefghi Jklmnopqrs", 0x1, u"Abcdefghi Jklmnopqr#", 0},
        {GM_NAME_KIND_CHAR, 2, u"\u00c9mile Zola", 0x10, u"#mile Zola"},
        {GM_NAME_KIND_CHAR, 2, u"Ab C\u3042", 0x10, u"Ab C#"},
        {GM_NAME_KIND_CHAR, 2, u"", 0x2 | 0x8, u"", 19},
        {GM_NAME_KIND_GUILD, 2, u"Abcdefghijklmnop Qrstuvwxyzabcd", 0, u"", 0},
        {GM_NAME_KIND_GUILD, 2, u"Abcdefghijklmnop Qrstuvwxyzabcde", 0x1, u"Abcdefghijklmnop Qrstuvwxyzabcd#"},
        // Latin tags: any case order, no spaces.
        {GM_NAME_KIND_TAG, 2, u"aB", 0, u"", 2},
        {GM_NAME_KIND_TAG, 2, u"ABCD", 0, u"", 0},
        {GM_NAME_KIND_TAG, 2, u"A B", 0x40, u"A#B"},
        {GM_NAME_KIND_TAG, 2, u"A b", 0x50, u"A##"},  // a lower-case letter never follows a space
        {GM_NAME_KIND_TAG, 2, u"Abcde", 0x1, u"Abcd#"},
        {GM_NAME_KIND_TAG, 2, u"A", 0x2},
        // Hangul: syllables, letters and digits with single inner spaces.
        {GM_NAME_KIND_CHAR, 4, u"\ud55c 123", 0, u"", 14},
        {GM_NAME_KIND_CHAR, 4, u"\uae40\ucca0\uc218", 0},
        {GM_NAME_KIND_CHAR, 4, u"Kim Lee", 0x4},
        {GM_NAME_KIND_CHAR, 4, u"\uae40 kim", 0x10, u"\uae40 #im"},
        {GM_NAME_KIND_CHAR, 4, u"\uae40\ucca0 ", 0x10, u"\uae40\ucca0#"},
        {GM_NAME_KIND_CHAR, 4, u"\uae40\u4e00\ucca0", 0x10, u"\uae40#\ucca0"},
        {GM_NAME_KIND_TAG, 4, u"\ud55c1", 0x20, u"\ud55c#"},
        {GM_NAME_KIND_TAG, 4, u"\ud55c \uad6d", 0x40, u"\ud55c#\uad6d"},
        {GM_NAME_KIND_TAG, 4, u"Ab", 0},  // tags have no script rule
        // Ideographs: wide characters count two in names, one in tags.
        {GM_NAME_KIND_CHAR, 1, Repeat(I, 8), 0, u"", 0},
        {GM_NAME_KIND_CHAR, 1, Repeat(I, 9), 0x1, Repeat(I, 8) + u"#", 0},
        {GM_NAME_KIND_CHAR, 1, Repeat(I, 7) + u"ab", 0, u"", 0},
        {GM_NAME_KIND_CHAR, 1, Repeat(I, 7) + u"abc", 0x1, Repeat(I, 7) + u"ab#"},
        {GM_NAME_KIND_CHAR, 1, u"A" + Repeat(I, 8), 0x1, u"A" + Repeat(I, 7) + u"#"},
        {GM_NAME_KIND_TAG, 1, Repeat(I, 2), 0, u"", 0},
        {GM_NAME_KIND_TAG, 1, Repeat(I, 4), 0, u"", 0},
        {GM_NAME_KIND_TAG, 1, Repeat(I, 5), 0x1, Repeat(I, 4) + u"#"},
        {GM_NAME_KIND_TAG, 1, std::u16string(1, I) + u"A", 0},  // tag capitals may follow ideographs
        {GM_NAME_KIND_CHAR, 1, std::u16string(1, I) + u"A", 0x10, std::u16string(1, I) + u"#"},
        {GM_NAME_KIND_CHAR, 1, Repeat(I1, 4), 0},
        {GM_NAME_KIND_CHAR, 0, Repeat(I1, 4), 0x14, u"####"},
        {GM_NAME_KIND_CHAR, 0, Repeat(I, 2) + X, 0x10, Repeat(I, 2) + u"#"},
        {GM_NAME_KIND_CHAR, 0, Repeat(I, 2) + u" " + Repeat(I, 2), 0x50, Repeat(I, 2) + u"#" + Repeat(I, 2)},
        {GM_NAME_KIND_CHAR, 0, Repeat(I, 2) + u"1", 0x30, Repeat(I, 2) + u"#"},
        {GM_NAME_KIND_CHAR, 0, u"Abcd", 0x4},
        {GM_NAME_KIND_CHAR, 0, u"", 0x2 | 0x4, u"", 16},
        // Ideographs and kana.
        {GM_NAME_KIND_CHAR, 3, u"\u3055\u304f\u3089", 0, u"", 10},
        {GM_NAME_KIND_CHAR, 3, u"\u30b5\u30fc\u30af", 0},
        {GM_NAME_KIND_CHAR, 3, u"\u30b5\u30af\u30e9\u30fb", 0x10, u"\u30b5\u30af\u30e9#"},
        {GM_NAME_KIND_CHAR, 3, u"\u30b5\u30fb\u30af", 0},
        {GM_NAME_KIND_CHAR, 3, u"\u30fc\u30b5\u30af", 0x10, u"#\u30b5\u30af"},
        {GM_NAME_KIND_CHAR, 3, u"Ab\u30fc\u30b5", 0x10, u"Ab#\u30b5"},
        {GM_NAME_KIND_CHAR, 3, u"\u30b5\u30af \u30e9", 0x50, u"\u30b5\u30af#\u30e9"},
        {GM_NAME_KIND_CHAR, 3, u"\u3094\u3094\u3095", 0x10, u"\u3094\u3094#"},
        {GM_NAME_KIND_CHAR, 3, u"Abcd", 0x4},
        {GM_NAME_KIND_TAG, 3, u"a\u30b5", 0, u"", 1},
        // No terminator within the capacity: only the cut is reported.
        {GM_NAME_KIND_CHAR, 2, u"Abcdef Gh", 0x1, u"Abcd", 14, 5},
        {GM_NAME_KIND_CHAR, 2, latin40, 0x1, latin40.substr(0, 19) + Repeat(u'#', 13), 0},
        {GM_NAME_KIND_CHAR, 2, u"Ab Cd", 0x1, u"", 18, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind << " rule set " << k.ruleSet << " name " << Hex(k.name)
                                        << " capacity " << k.capacity);
        const Checked c = CheckName(k.kind, k.ruleSet, k.name, k.capacity);
        EXPECT_EQ(c.result, k.result);
        // An empty `out` means the name unchanged only if the name and its terminator fit. "Ab Cd"
        // with capacity 1 fails that test, so its empty `out` is taken literally.
        EXPECT_EQ(Hex(c.out), Hex(k.out.empty() && k.capacity > k.name.size() ? k.name : k.out));
        // Left is the maximum less the width used: "Ab Cd" leaves 19 - 5 = 14. A wide character
        // costs two here even in tags, so two ideographs already leave 0 although four are
        // accepted. In a cut name the unit that gave way to the terminator is charged too:
        // capacity 5 stores four characters of "Abcdef Gh" and still leaves 14, not 15.
        if (k.left >= 0) {
            EXPECT_EQ(c.left, uint32_t(k.left));
        }
    }
}

TEST(GmName, NothingWrittenPastTheCapacity) {
    // A long Latin name, a run of ideographs, and a name full of misplaced spaces, so that the cut
    // falls on accepted and on refused characters alike.
    const std::u16string names[] = {
        u"Abcdefghij Abcdefghij Abcdefghij Abcdefghij",
        u"\u4e00\u4e00\u4e00\u4e00\u4e00\u4e00\u4e00\u4e00\u4e00\u4e00\u4e00\u4e00\u4e00\u4e00\u4e00\u4e00\u4e00\u4e00",
        u"  ab  cd  ef  gh  ij  kl  mn  op  qr  st  ",
    };
    for (const auto& name : names)
        for (uint32_t rs = 0; rs < GM_NAME_RULE_SETS; ++rs)
            for (GmNameKind kind : {GM_NAME_KIND_CHAR, GM_NAME_KIND_GUILD, GM_NAME_KIND_TAG})
                for (uint32_t cap = 1; cap <= name.size() + 2; ++cap) {
                    SCOPED_TRACE(testing::Message() << "kind " << kind << " rule set " << rs << " capacity " << cap);
                    const Checked c = CheckName(kind, rs, name, cap);
                    // The checks replace characters with "#" but neither drop nor insert any, so
                    // the output is as long as the name or as the capacity allows. The 43 units of
                    // the first name give 0 units at capacity 1, 42 at 43, and all 43 from 44 on.
                    EXPECT_EQ(c.out.size(), std::min<size_t>(name.size(), cap - 1));
                }
}

TEST(GmName, RuleSetsByTerritory) {
    // Character and guild names share one list per territory, and its order is checked too. Rule
    // set 2 closes each list, and the tag takes the list's first entry. Numbers outside 0 to 6,
    // the extreme integers included, fall back to rule set 2 alone.
    struct Case {
        int32_t               territory;
        std::vector<uint32_t> names;
        uint32_t              tag;
    } cases[] = {
        {0, {2}, 2},    {1, {4, 2}, 4}, {2, {2}, 2},       {3, {1, 2}, 1},       {4, {3, 2}, 3},
        {5, {0, 2}, 0}, {6, {0, 2}, 0}, {-1, {2}, 2},      {7, {2}, 2},          {INT_MIN, {2}, 2},
        {INT_MAX, {2}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.territory);
        // Preset to a count no row expects, so a getter that leaves it unwritten is noticed.
        uint32_t             n = 99;
        const GmNameRuleSet* s = GmNameGetCharRuleSets(k.territory, &n);
        EXPECT_EQ(std::vector<uint32_t>(s, s + n), k.names);
        s = GmNameGetGuildRuleSets(k.territory, &n);
        EXPECT_EQ(std::vector<uint32_t>(s, s + n), k.names);
        s = GmNameGetTagRuleSets(k.territory, &n);
        // Asserted rather than expected, because the next line reads the first entry.
        ASSERT_EQ(n, 1u);
        EXPECT_EQ(s[0], k.tag);
    }
}

TEST(GmName, RulesAndLimits) {
    // The rule masks use the same bits as the results. Rule set 2 has 0x3B: 0x8 demands a second
    // word, and 0x40 is absent because spaces are allowed. Rule set 4 has 0x17, without 0x20 and
    // 0x40, which is why a Hangul name may hold digits and a space. Unknown rule sets yield zero
    // rules and zero limits here, while the checks themselves stop the program on them.
    struct Case {
        uint32_t ruleSet, rules, charMin, charMax, guildMin, guildMax, tagMin, tagMax;
    } cases[] = {
        {0, 0x77, 4, 16, 4, 16, 2, 4}, {1, 0x77, 3, 16, 3, 16, 2, 4}, {2, 0x3B, 3, 19, 3, 31, 2, 4},
        {3, 0x77, 4, 16, 4, 16, 2, 4}, {4, 0x17, 3, 19, 3, 31, 2, 4}, {5, 0, 0, 0, 0, 0, 0, 0},
        {0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ruleSet);
        EXPECT_EQ(GmNameGetCharRules(k.ruleSet), k.rules);
        EXPECT_EQ(GmNameGetGuildRules(k.ruleSet), k.rules);
        // The same mask for every rule set, even an unknown one. It lacks 0x4, so tags need no
        // character of a particular script, and 0x8, so they need no second word.
        EXPECT_EQ(GmNameGetTagRules(k.ruleSet), 0x73u);
        // The presets differ from every expected limit, so a getter must write both values, zeros
        // included.
        uint32_t lo = 99, hi = 99;
        GmNameGetCharLimits(k.ruleSet, &lo, &hi);
        EXPECT_EQ(lo, k.charMin);
        EXPECT_EQ(hi, k.charMax);
        GmNameGetGuildLimits(k.ruleSet, &lo, &hi);
        EXPECT_EQ(lo, k.guildMin);
        EXPECT_EQ(hi, k.guildMax);
        GmNameGetTagLimits(k.ruleSet, &lo, &hi);
        EXPECT_EQ(lo, k.tagMin);
        EXPECT_EQ(hi, k.tagMax);
    }
}

// Each statement runs in a child process, which is expected to die while the test itself goes on.
// The second argument is matched against the assertion's message, so renaming a parameter or
// rewording an assertion in the checks means changing it here as well. Rule set 5 is the first one
// out of range.
TEST(GmNameDeathTest, CallerErrorsAreFatal) {
    char16_t out[8];
    uint32_t r, l;
    EXPECT_DEATH(GmNameCheckChar(out, u"Ab", 8, 5, &r, &l), "ruleSet < GM_NAME_RULE_SETS");
    EXPECT_DEATH(GmNameCheckTag(out, u"Ab", 8, 0xFFFFFFFF, &r, &l), "ruleSet < GM_NAME_RULE_SETS");
    EXPECT_DEATH(GmNameCheckGuild(out, u"Ab", 0, 2, &r, &l), "capacity != 0");
    EXPECT_DEATH(GmNameCheckChar(nullptr, u"Ab", 8, 2, &r, &l), "Assertion");
    EXPECT_DEATH(GmNameCheckChar(out, u"Ab", 8, 2, nullptr, &l), "Assertion");
    EXPECT_DEATH(GmNameGetCharLimits(2, nullptr, &l), "Assertion");
    EXPECT_DEATH(GmNameCheckEmail(out, u"a@b.c", 0, 0), "capacity != 0");
}

// ---------------------------------------------------------------- references

// Every BMP unit gets the class the Unicode character database gives it
// (Hangul syllables, CJK unified ideographs with the rule set's class bit,
// kana and the two kana marks by name; ASCII letters, digits and the space
// by category; everything else "other").
TEST(GmName, ClassesMatchUnicodeData) {
    const std::string text = RunTool("classes");
    std::vector<std::string> lines;
    // Splits at each newline; text after the last newline is not taken as a line.
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    // One line per rule set, in the order in which they are indexed below.
    ASSERT_EQ(lines.size(), 5u);
    // The position of a letter is the number of the class bit it stands for: class 0x8 has three
    // trailing zeros and selects "u". The order must follow the class constants.
    const std::string letters = "osludhikmp";
    for (uint32_t rs = 0; rs < GM_NAME_RULE_SETS; ++rs) {
        // One letter for each 16-bit unit. The length is asserted because the loop indexes the
        // line without further checks.
        ASSERT_EQ(lines[rs].size(), 0x10000u);
        int wrong = 0;
        // Stops after ten mismatches in a rule set, as a wrong range would otherwise print
        // thousands.
        for (uint32_t u = 0; u < 0x10000 && wrong < 10; ++u) {
            // After "other" in tag mode every class may stand, so the class is the character's own.
            const uint32_t cls  = GmNameClassify(rs, GM_NAME_MODE_TAG, GM_CLASS_OTHER, char16_t(u)) & ~GM_CLASS_MISPLACED;
            // With the misplaced flag masked off, one class bit should remain. The builtin is
            // undefined for zero, so the classifier must give every unit a class.
            const char     mine = letters[__builtin_ctz(cls)];
            if (mine != lines[rs][u]) {
                ADD_FAILURE() << "rule set " << rs << " U+" << std::hex << u << ": ours " << mine << ", unicodedata "
                              << lines[rs][u];
                ++wrong;
            }
        }
    }
}

// Tools/Refs/Ui/Pregame/gm-name-model judges 50,000 generated names per rule set (the
// three kinds in turn, mostly with the name creator's capacity of 33);
// every result bit, every "#" and the characters left must agree.
TEST(GmName, AgreesWithTheModelOnGeneratedNames) {
    const std::string text = RunTool("gen 47 50000");
    uint32_t          count[GM_NAME_RULE_SETS] = {}, passed = 0, wrong = 0;
    // The "%255s" fields below leave room for the terminator. At four digits a unit they hold
    // names of up to 63 units.
    char              in[256], out[256];
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
        const std::string line = text.substr(at, nl - at);
        unsigned          kind, rs, cap, res, left;
        // All seven fields must be read before any is used; the result is in hexadecimal, the
        // other numbers in decimal.
        ASSERT_EQ(std::sscanf(line.c_str(), "%u %u %u %255s %255s %x %u", &kind, &rs, &cap, in, out, &res, &left), 7)
            << line;
        // Checked before rs indexes the counters.
        ASSERT_LT(rs, GM_NAME_RULE_SETS);
        ++count[rs];
        const Checked c = CheckName(GmNameKind(kind), rs, FromHex(in), cap);
        if (c.result == res && c.out == FromHex(out) && c.left == left) {
            // Counts the names that both sides accept; agreement on a faulty name is not counted.
            passed += res == 0;
            continue;
        }
        // All disagreements are counted but only the first twenty are printed.
        if (++wrong <= 20)
            ADD_FAILURE() << line << "\n  ours: " << Hex(c.out) << " result " << std::hex << c.result << std::dec
                          << " left " << c.left;
    }
    // Exactly the number asked for in each rule set, so output that is empty or cut short cannot
    // pass as agreement.
    for (uint32_t n : count) EXPECT_EQ(n, 50000u);
    EXPECT_EQ(wrong, 0u);
    // The generator makes valid names as well as faulty ones.
    EXPECT_GT(passed, 25000u);
}

// ---------------------------------------------------------------- normalise

TEST(GmNameNormalize, WordsCapitalisedAndSingleSpaced) {
    // Letters are capitalised only after a space or at the start, not after a hyphen or an
    // apostrophe, and accented letters keep the case they had. Code 27 is given when fewer than
    // two characters remain, but the text is normalised all the same: "a" becomes "A" with 27.
    struct Case {
        // One input is written as two literals because the "B" of "BOB" is a hex digit and would
        // otherwise join the "\x0b" before it.
        std::u16string in, out;
        uint32_t       code;
    } cases[] = {
        {u"  jOHN   smith \t", u"John Smith", 0},
        {u"\x09\x0a\x0b\x0c\x0d ann\x0b\x0b" u"BOB\x0d", u"Ann Bob", 0},
        {u"ab", u"Ab", 0},
        {u" a b ", u"A B", 0},
        {u"a", u"A", 27},
        {u"   ", u"", 27},
        {u"", u"", 27},
        {u"\u00e9COLE \u00c9t\u00c9", u"\u00e9cole \u00c9t\u00c9", 0},
        {u"mc-DONALD o'NEIL", u"Mc-donald O'neil", 0},
    };
    for (const Case& k : cases) {
        // The function works in place, so each case gets its own writable copy.
        std::u16string buf = k.in;
        EXPECT_EQ(GmNameNormalize(buf.data()), k.code) << Hex(k.in);
        // Read up to the terminator, because the string keeps the input's size: "  jOHN   smith
        // \t" is 16 units long and its result 10.
        EXPECT_EQ(Hex(buf.c_str()), Hex(k.out)) << Hex(k.in);
    }
}

// ---------------------------------------------------------------- districts

TEST(District, RegionCompatible) {
    // Regions 5 and 6 match only themselves, while the tested pairs within 0 to 4 match each
    // other. The arguments are not interchangeable: -2 is accepted as the second one, for 0 and 4
    // but not for 5 or 6, and refused as the first, even against itself. Other values outside 0 to
    // 6 are refused on either side.
    struct Case {
        int32_t a, b;
        bool    ok;
    } cases[] = {
        {5, -2, false}, {6, -2, false}, {4, -2, true}, {0, -2, true},  {1, 3, true},  {0, 4, true},
        {5, 6, false},  {6, 5, false},  {5, 5, true},  {6, 6, true},   {0, 5, false}, {7, -2, false},
        {7, 0, false},  {-1, 0, false}, {-2, -2, false}, {0, 7, false}, {0, -1, false}, {2, INT_MIN, false},
    };
    for (const Case& k : cases) EXPECT_EQ(DistrictRegionCompatible(k.a, k.b), k.ok) << k.a << " " << k.b;
}

TEST(District, Languages) {
    uint32_t       n    = 0;
    const int32_t* list = DistrictLanguageList(2, &n);
    EXPECT_EQ(std::vector<int32_t>(list, list + n), (std::vector<int32_t>{0, 2, 3, 4, 5, 9, 10}));
    // Kinds other than 2 offer language 0 alone.
    for (int32_t kind : {-2, 0, 1, 3, 6, 7}) {
        list = DistrictLanguageList(kind, &n);
        EXPECT_EQ(std::vector<int32_t>(list, list + n), std::vector<int32_t>{0}) << kind;
    }
    // The range runs past both ends of the list and through its gaps. For kind 2, language 9 is
    // kept, while 1, 8 and 11 become 0; kinds -2 and 1 turn every language into 0.
    for (int32_t lang = -3; lang <= 18; ++lang) {
        const bool listed = lang == 0 || lang == 2 || lang == 3 || lang == 4 || lang == 5 || lang == 9 || lang == 10;
        EXPECT_EQ(DistrictLanguageForKind(2, lang), listed ? lang : 0) << lang;
        EXPECT_EQ(DistrictLanguageForKind(-2, lang), 0) << lang;
        EXPECT_EQ(DistrictLanguageForKind(1, lang), 0) << lang;
    }
}
