// The e-mail address check: its modes, marks and codes, and mode 0 against
// email_validator on a corpus of valid and invalid addresses, where every
// disagreement is listed with the rule of the check that causes it.
#include "Ui/Pregame/GmName.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base/rtl/Str.h"

namespace {

// The text up to the terminator and the returned code, so a test can compare both at once.
struct Checked {
    std::u16string out;
    uint32_t       code = 0;
};

// Every e-mail test goes through this helper. It lays four guard units behind the stated capacity
// and fails if the check touches them. The fill value is not zero, so a terminator found later
// must have been written by the check itself.
Checked CheckEmail(const std::u16string& address, uint32_t mode, uint32_t capacity = 64) {
    std::vector<char16_t> buf(capacity + 4, 0xBEEF);
    Checked               c;
    c.code = GmNameCheckEmail(buf.data(), address.c_str(), capacity, mode);
    for (uint32_t i = capacity; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xBEEF) << "written past the capacity";
    // The search stops at the capacity. When no terminator is found, the failure is recorded, and
    // `out` then takes all `capacity` units, which keeps the rest of the test running on defined
    // data.
    const auto end = std::find(buf.begin(), buf.begin() + capacity, char16_t(0));
    EXPECT_NE(end, buf.begin() + capacity) << "no terminator within the capacity";
    c.out.assign(buf.begin(), end);
    return c;
}

std::string Utf8(const std::u16string& s) {
    // Three bytes per UTF-16 unit are enough: a single unit needs at most three, and a surrogate
    // pair needs four for its two units. The extra byte is for the terminator.
    std::string out(s.size() * 3 + 1, '\0');
    out.resize(StrToUtf8(out.data(), uint32_t(out.size()), s.c_str()));
    return out;
}

std::u16string Utf16(const std::string& s) {
    std::u16string out(s.size() + 1, u'\0');
    StrFromUtf8(out.data(), uint32_t(out.size()), s.c_str());
    out.resize(std::char_traits<char16_t>::length(out.c_str()));
    return out;
}

}  // namespace

TEST(GmNameEmail, ModesMarksAndCodes) {
    struct Case {
        uint32_t       mode;
        std::u16string address;
        uint32_t       code;
        std::u16string out = {};  // empty: the address itself
        uint32_t       capacity = 64;
    } cases[] = {
        {0, u"a@b.c", 0},
        {0, u"A.B+C@Example.COM", 0, u"a.b+c@example.com"},
        {0, u"a_b-c.d@e-f.g9", 0},
        {0, u"@b.c", 27},
        {0, u".a@b.c", 0},
        {0, u"", 27},
        {0, u"abc", 27},
        {0, u"a@bc", 27},
        {GM_EMAIL_NO_DOT, u"a@bc", 0},
        {GM_EMAIL_NO_DOT, u"abc", 27},
        {0, u"a@b@c.d", 28, u"a@b#c.d"},
        {0, u"a..b@c.d", 28, u"a.#b@c.d"},
        {0, u"a.@b.c", 28, u"a.#b.c"},
        {0, u"a@.b.c", 28, u"a@#b.c"},
        {0, u"a@b..c", 28, u"a@b.#c"},
        {0, u"a+b@c.d", 0},
        {0, u"a@b+c.d", 28, u"a@b#c.d"},
        {0, u"a@b.c.", 28, u"a@b.c#"},
        {0, u"a@b.c-", 28, u"a@b.c#"},
        {0, u"a b@c.d", 28, u"a#b@c.d"},
        {0, u"\u00e9@b.c", 28, u"#@b.c"},
        {0, u"a;b@c.d", 28, u"a#b@c.d"},
        {GM_EMAIL_BACKSLASH, u"a;b@c.d", 0},
        {GM_EMAIL_BACKSLASH, u"a\\b.c", 0},
        {GM_EMAIL_BACKSLASH, u"a\\b", 27},
        {GM_EMAIL_BACKSLASH | GM_EMAIL_NO_DOT, u"a\\b", 0},
        {GM_EMAIL_BACKSLASH, u"a\\b\\c.d", 28, u"a\\b#c.d"},
        {GM_EMAIL_BACKSLASH, u"a.\\b.c", 28, u"a.#b.c"},
        {0, u"a\\b.c", 27, u"a#b.c"},  // the missing "@" is reported at the end
        // No terminator within the capacity: the copy is cut.
        {0, u"a@b.cd", 30, u"a@b.c", 6},
        {0, u"a@b.cd", 0, u"", 7},
        {0, u"a@b.c.", 30, u"a@b.c", 6},
        {0, u"ab", 30, u"", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << " " << Utf8(k.address) << " capacity " << k.capacity);
        const Checked c = CheckEmail(k.address, k.mode, k.capacity);
        EXPECT_EQ(c.code, k.code);
        // An empty `out` stands for the address only where the address and its terminator fit. For
        // "ab" with capacity 1 the test 1 > 2 is false, so an empty result is really expected.
        // Both sides are converted to UTF-8 to keep failure messages readable.
        EXPECT_EQ(Utf8(c.out), Utf8(k.out.empty() && k.capacity > k.address.size() ? k.address : k.out));
    }
}

TEST(GmNameEmail, SingleCharacters) {
    const std::u16string always = u"abcxyzABCXYZ0189+-.@_";
    for (char16_t c : always) {
        EXPECT_TRUE(GmNameIsEmailChar(c, 0)) << char(c);
        EXPECT_TRUE(GmNameIsEmailChar(c, GM_EMAIL_BACKSLASH)) << char(c);
    }
    // These two characters depend on the mode: the backslash flag admits both the separator and
    // the semicolon.
    for (char16_t c : {u';', u'\\'}) {
        EXPECT_FALSE(GmNameIsEmailChar(c, 0)) << char(c);
        EXPECT_TRUE(GmNameIsEmailChar(c, GM_EMAIL_BACKSLASH)) << char(c);
    }
    // Refused even with both flags set. U+FF41 has the low byte of "A", so a check that looked at
    // the low byte alone would let it through. The terminator is refused too.
    for (char16_t c : {u'\0', u' ', u'!', u'#', u'/', u':', u'[', u'`', u'{', u'~', char16_t(0x7F), char16_t(0xE9),
                       char16_t(0xFF41), char16_t(0x4E00)})
        EXPECT_FALSE(GmNameIsEmailChar(c, GM_EMAIL_BACKSLASH | GM_EMAIL_NO_DOT)) << int(c);
}

// Mode 0 with the account pages' 64-character buffer against
// email_validator (deliverability off). Where they disagree, the address
// must be listed in GmNameEmailDisagreements.txt with the check's code and
// the rule of the check that causes the difference; a listed address that
// no longer disagrees fails as well.
TEST(GmNameEmail, AgreesWithEmailValidatorExceptWhereListed) {
    const std::string corpus = VY_SOURCE_DIR "/Tests/Ui/Pregame/GmNameEmailCorpus.txt";
    const std::string cmd    = std::string(VY_GM_PYTHON) + " " VY_SOURCE_DIR "/Tools/Refs/Ui/Pregame/gm-name-model email " + corpus;
    FILE*             p      = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string verdicts;
    char        buf[4096];
    // The output is read to its end before pclose, so the tool is not cut off while still writing.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) verdicts.append(buf, n);
    // popen succeeds even when the shell cannot start the command; such a failure shows only in
    // this exit status.
    ASSERT_EQ(pclose(p), 0) << cmd;

    struct Listed {
        uint32_t    code;
        std::string rule;
        // Set once a disagreement in the corpus has used this entry.
        bool        seen = false;
    };
    // Keyed by the address in UTF-8, the form in which the tool prints it, so lookups need no
    // conversion. A second line for the same address replaces the first.
    std::map<std::string, Listed> listed;
    std::ifstream                 fixture(VY_SOURCE_DIR "/Tests/Ui/Pregame/GmNameEmailDisagreements.txt");
    ASSERT_TRUE(fixture.good());
    for (std::string line; std::getline(fixture, line);) {
        if (line.empty() || line[0] == '#') continue;
        // Without a first tab, t1 + 1 wraps round to 0 and the second search fails as well, so the
        // assertion below catches both cases.
        const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        ASSERT_TRUE(t1 != std::string::npos && t2 != std::string::npos) << line;
        ASSERT_GT(t2 - t1, 1u) << "a listed disagreement names its rule: " << line;
        listed[line.substr(t1 + 1, t2 - t1 - 1)] = {uint32_t(std::stoul(line.substr(0, t1))), line.substr(t2 + 1)};
    }

    std::istringstream in(verdicts);
    int                valid = 0, invalid = 0;
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const bool        good    = line.substr(0, tab) == "valid";
        const std::string address = line.substr(tab + 1);
        (good ? valid : invalid)++;
        const Checked c     = CheckEmail(Utf16(address), 0);
        const auto    entry = listed.find(address);
        // Only acceptance is compared: code 27 against "invalid" makes both sides false and counts
        // as agreement, whichever code was returned. An agreeing address must not be in the list.
        if ((c.code == 0) == good) {
            EXPECT_EQ(entry, listed.end()) << address << " is listed but both now say " << (good ? "valid" : "invalid");
            continue;
        }
        if (entry == listed.end()) {
            // The message ends with a line in the fixture's own format, with only the rule left to
            // fill in.
            ADD_FAILURE() << "unlisted disagreement: email_validator " << (good ? "valid" : "invalid") << ", ours "
                          << c.code << "\n" << c.code << "\t" << address << "\t<rule>";
            continue;
        }
        // Marked before the code is compared, so a wrong code is not reported a second time as an
        // entry missing from the corpus.
        entry->second.seen = true;
        EXPECT_EQ(c.code, entry->second.code) << address;
    }
    for (const auto& [address, e] : listed) EXPECT_TRUE(e.seen) << address << " is listed but not in the corpus";
    // Both sides of the corpus are well represented.
    EXPECT_GT(valid, 40);
    EXPECT_GT(invalid, 40);
}
