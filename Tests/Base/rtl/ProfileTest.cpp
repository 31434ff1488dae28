/*
 * Checks the profile parser, writer, typed getters and file functions against small INI texts.
 * Most tests go through a helper that owns one profile handle, feeds it text and reads values back
 * by section, key and index. Written text is parsed again to show that values survive the round
 * trip. The numeric tests register a log sink that collects messages in a shared list, so they
 * clear the list first and remove the sink at the end.
 */
#include "Base/rtl/Profile.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Support/Scaling.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// A profile parsed from text given without the leading U+FEFF.
struct Prof {
    HProfile h = ProfileCreate();
    ~Prof() { HandleClose(h); }
    // Parsing adds to what the profile already holds, so repeated calls layer one text over
    // another.
    Prof& Parse(const std::u16string& body) {
        std::u16string text = u"\uFEFF" + body;
        ProfileParseText(h, text.data(), uint32_t(text.size()));
        return *this;
    }
    // The result starts with U+FEFF; callers drop it with substr(1) before passing the text to
    // Parse, which adds its own.
    std::u16string Text() {
        Array<char16_t> out;
        ProfileWriteText(h, &out);
        return std::u16string(out.begin(), out.end());
    }
    // The marker keeps a value that is absent apart from one that is stored but empty.
    std::u16string Get(const char16_t* section, const char16_t* key, uint32_t index = 0) {
        const char16_t* v = ProfileFindValue(h, section, key, index);
        return v ? std::u16string(v) : u"<none>";
    }
    uint32_t Count(const char16_t* section, const char16_t* key) {
        uint32_t n = 0;
        while (ProfileFindValue(h, section, key, n) || n < 16) {
            if (!ProfileFindValue(h, section, key, n)) break;
            ++n;
        }
        return n;
    }
};

std::vector<std::u16string> Logged;
void Capture(int32_t, const char16_t* text) { Logged.push_back(text); }

}  // namespace

TEST(Profile, ParsesTheIniGrammar) {
    Prof p;
    p.Parse(u"top=1\r\n"
            u"[Main]\r\n"
            u"  plain = a , b ,, c,\r\n"
            u"semi=x;y ;comment\r\n"
            u"quoted=\"a, b\",\" keep \"\r\n"
            u"empty=\r\n"
            u"pair=\"\"\r\n"
            u"comma=,\r\n"
            u"; a comment line\r\n"
            u"[ Main ]\r\n"
            u"k=v\r\n"
            u"[Open\r\n"
            u"x=1");
    EXPECT_EQ(p.Get(u"", u"top"), u"1");
    // Section and key names match without regard to case, and blanks around unquoted values are
    // dropped.
    EXPECT_EQ(p.Get(u"main", u"PLAIN", 0), u"a");
    EXPECT_EQ(p.Get(u"main", u"plain", 1), u"b");
    // The two adjacent commas enclose an empty value, which still takes index 2 and moves "c" to
    // index 3.
    EXPECT_EQ(p.Get(u"main", u"plain", 2), u"");
    EXPECT_EQ(p.Get(u"main", u"plain", 3), u"c");
    EXPECT_EQ(p.Get(u"main", u"plain", 4), u"<none>");  // a trailing comma stores nothing after it
    // A semicolon inside a word belongs to the value; the one after a blank starts a comment.
    EXPECT_EQ(p.Get(u"Main", u"semi"), u"x;y");
    EXPECT_EQ(p.Get(u"Main", u"quoted", 0), u"a, b");
    EXPECT_EQ(p.Get(u"Main", u"quoted", 1), u" keep ");
    // Nothing after the equals sign, or just a pair of quotes, stores no value, though the key
    // itself exists and is enumerated below. A lone comma does store one empty value.
    EXPECT_EQ(p.Get(u"Main", u"empty"), u"<none>");
    EXPECT_EQ(p.Get(u"Main", u"pair"), u"<none>");
    EXPECT_EQ(p.Get(u"Main", u"comma"), u"");
    EXPECT_EQ(p.Get(u" Main ", u"k"), u"v");   // blanks in a header are part of the name
    EXPECT_EQ(p.Get(u"Main", u"k"), u"<none>");
    EXPECT_EQ(p.Get(u"Open", u"x"), u"1");      // a header without "]" ends at the line end

    Handle keys = ProfileKeyEnumOpen(p.h, u"MAIN");
    std::vector<std::u16string> names;
    while (const char16_t* k = ProfileKeyEnumNext(keys)) names.push_back(k);
    HandleClose(keys);
    // Keys come in the order of the text. "k" is missing because its header, with blanks, names
    // another section.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"plain", u"semi", u"quoted", u"empty", u"pair", u"comma"}));
    Handle sections = ProfileSectionEnumOpen(p.h);
    names.clear();
    while (const char16_t* s = ProfileSectionEnumNext(sections)) names.push_back(s);
    HandleClose(sections);
    // The line before the first header went into a section with an empty name, which is listed
    // first.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"", u"Main", u" Main ", u"Open"}));
}

TEST(Profile, LaterTextOverridesValueByValue) {
    Prof p;
    p.Parse(u"[S]\r\nk=1,2,3\r\nonly=first\r\n");
    // Only index 0 is given here, so 9 replaces 1 while 2 and 3 stay in place.
    p.Parse(u"[s]\r\nK=9\r\n");
    EXPECT_EQ(p.Get(u"S", u"k", 0), u"9");
    EXPECT_EQ(p.Get(u"S", u"k", 1), u"2");
    EXPECT_EQ(p.Get(u"S", u"only"), u"first");
}

TEST(Profile, WrittenValuesReadBackExactly) {
    const std::u16string longest(40000, u'v');
    // These values hold what the grammar would otherwise consume: commas, quotes, outer blanks, a
    // semicolon after a blank and empty strings. The last one is empty because a plain trailing
    // comma would lose it on reading.
    const std::vector<std::u16string> values = {
        u"plain", u"a,b", u"say \"hi\"", u" lead", u"trail ", u"x ;y", u"\"", u"", longest, u"",
    };
    Prof p;
    for (uint32_t i = 0; i < values.size(); ++i) ProfileSetString(p.h, u"S", u"k", values[i].c_str(), i);
    ProfileSetString(p.h, u"S", u"simple", u"one", 0);
    const std::u16string text = p.Text();
    EXPECT_NE(text.find(u"simple=one\r\n"), std::u16string::npos);  // plain values are written as before

    Prof back;
    back.Parse(text.substr(1));
    for (uint32_t i = 0; i < values.size(); ++i) EXPECT_EQ(back.Get(u"S", u"k", i), values[i]) << i;
    EXPECT_EQ(back.Get(u"S", u"k", uint32_t(values.size())), u"<none>");
    // Writing the reparsed profile must give the same text, so repeated saves do not drift.
    EXPECT_EQ(back.Text(), text);
}

TEST(Profile, EmptySectionNameRoundTrips) {
    Prof p;
    p.Parse(u"a=1\r\n[B]\r\n");
    const std::u16string text = p.Text();
    // The unnamed section gets an explicit "[]" header, and a blank line ends each section.
    EXPECT_EQ(text, u"\uFEFF[]\r\na=1\r\n\r\n[B]\r\n\r\n");
    Prof back;
    back.Parse(text.substr(1));
    EXPECT_EQ(back.Get(u"", u"a"), u"1");
}

TEST(Profile, NumericGettersReportBadText) {
    Prof p;
    p.Parse(u"[N]\r\nhex=0x10\r\noct=010\r\nneg=-5\r\ntail=12ab\r\nword=abc\r\nf=2.5e1\r\nempty=,\r\n");
    Logged.clear();
    LogAddSink(Capture);
    // The prefix selects the base: 0x10 gives 16, and the leading zero makes 010 octal, giving 8.
    EXPECT_EQ(ProfileGetInt(p.h, u"N", u"hex", 7, 0), 16);
    EXPECT_EQ(ProfileGetInt(p.h, u"N", u"oct", 7, 0), 8);
    // The negative number wraps to 4294967291 instead of falling back to the default.
    EXPECT_EQ(ProfileGetUnsigned(p.h, u"N", u"neg", 7, 0), uint32_t(-5));
    EXPECT_FLOAT_EQ(ProfileGetFloat(p.h, u"N", u"f", 0, 0), 25.0f);
    EXPECT_EQ(ProfileGetInt(p.h, u"N", u"missing", 7, 0), 7);
    // A missing key gives the default without a message; only text that is present but malformed
    // is reported.
    EXPECT_TRUE(Logged.empty());
    // The leading digits are still used, so the result is 12 and not the default 7, but the rest
    // is logged.
    EXPECT_EQ(ProfileGetInt(p.h, u"N", u"tail", 7, 0), 12);
    ASSERT_EQ(Logged.size(), 1u);
    EXPECT_EQ(Logged[0], u"The profile string [N]:tail:'12ab' contains trailing non-whitespace characters.");
    EXPECT_EQ(ProfileGetInt(p.h, u"N", u"word", 7, 0), 7);
    ASSERT_EQ(Logged.size(), 2u);
    EXPECT_EQ(Logged[1], u"The profile string [N]:word:'abc' is not a valid integer.");
    // The key holds one stored empty value, yet the string getter treats it like a missing one.
    EXPECT_EQ(std::u16string(ProfileGetString(p.h, u"N", u"empty", u"dflt", 0)), u"dflt");
    LogRemoveSink(Capture);
}

// A float getter hands out finite numbers only: NaN, the infinities and
// numbers past the float range give the default and a log line.
TEST(Profile, FloatsThatAreNotFiniteAreRefused) {
    Prof p;
    // 1e39 is a valid number in double precision but exceeds the float maximum of about 3.4e38.
    p.Parse(u"[F]\r\nnan=nan\r\ninf=inf\r\nneg=-infinity\r\nbig=1e39\r\nok=-0.5\r\n");
    Logged.clear();
    LogAddSink(Capture);
    const struct {
        const char16_t* key;
        float           expect;
        const char16_t* logged;
    } cases[] = {
        {u"nan", 3, u"The profile string [F]:nan:'nan' is not a finite float."},
        {u"inf", 3, u"The profile string [F]:inf:'inf' is not a finite float."},
        {u"neg", 3, u"The profile string [F]:neg:'-infinity' is not a finite float."},
        {u"big", 3, u"The profile string [F]:big:'1e39' is not a finite float."},
        {u"ok", -0.5f, nullptr},
    };
    for (const auto& c : cases) {
        // Cleared per case, so each comparison sees just the message of its own key.
        Logged.clear();
        // Three units are within bounds for "ok" too, since the third is its terminator.
        EXPECT_EQ(ProfileGetFloat(p.h, u"F", c.key, 3, 0), c.expect) << std::string(c.key, c.key + 3);
        EXPECT_EQ(Logged, c.logged ? std::vector<std::u16string>{c.logged} : std::vector<std::u16string>{})
            << std::string(c.key, c.key + 3);
    }
    LogRemoveSink(Capture);
}

// Reading a profile costs time in proportion to its text: doubling the
// sections, or the keys of one section, at most doubles the time (a cost
// growing with the square would give about 4).
TEST(Profile, ParsingTimeGrowsLinearlyWithSectionsAndKeys) {
    auto sections = [](uint32_t n) {
        std::u16string text = u"\uFEFF";
        for (uint32_t i = 0; i < n; ++i) {
            const std::string line = "[S" + std::to_string(i) + "]\r\nk=1\r\n";
            text += std::u16string(line.begin(), line.end());
        }
        return text;
    };
    auto keys = [](uint32_t n) {
        std::u16string text = u"\uFEFF[S]\r\n";
        for (uint32_t i = 0; i < n; ++i) {
            const std::string line = "k" + std::to_string(i) + "=1\r\n";
            text += std::u16string(line.begin(), line.end());
        }
        return text;
    };
    // The unary plus turns each lambda into a plain function pointer. That gives both the same
    // type for the list and lets the loop body tell them apart by comparison.
    for (auto make : {+sections, +keys}) {
        // All sections share one table: a table held to 1,024 buckets shows
        // its square growth from about this many on.
        const double ratio = scaling::DoublingRatio(make == +sections ? 12500 : 6250, 3, [&](uint32_t n) {
            // The text is built before the stopwatch starts, so only parsing is timed.
            const std::u16string text = make(n);
            HProfile h = ProfileCreate();
            scaling::Stopwatch watch;
            ProfileParseText(h, text.data(), uint32_t(text.size()));
            const double seconds = watch.Seconds();
            // Proves that the text was really parsed; a parser that gave up early would also look
            // fast.
            EXPECT_NE(make == +sections ? ProfileFindValue(h, u"S0", u"k", 0) : ProfileFindValue(h, u"S", u"k0", 0),
                      nullptr);
            HandleClose(h);
            return seconds;
        });
        // The limit lies between 2 for linear and 4 for quadratic growth, leaving room for timing
        // noise.
        EXPECT_LT(ratio, 3.0) << (make == +sections ? "sections" : "keys");
    }
}

TEST(Profile, TextWithoutByteOrderMarkIsRefused) {
    HProfile h = ProfileCreate();
    const std::u16string text = u"[S]\r\nk=1\r\n";
    // Called directly because the helper would add the mark. Without it nothing is stored, so the
    // lookup below finds no value.
    ProfileParseText(h, text.data(), uint32_t(text.size()));
    EXPECT_EQ(ProfileFindValue(h, u"S", u"k", 0), nullptr);
    HandleClose(h);
}

TEST(Profile, SavesAndLoadsFilesLazily) {
    TestScratch scratch("prof");
    const char* dir = scratch.Dir().c_str();
    std::u16string base;
    for (const char* c = dir; *c; ++c) base += char16_t(*c);
    const std::u16string first = base + u"/first.ini", second = base + u"/second.ini";

    Prof p;
    // The comma, quotes and trailing blank must survive the trip through the file.
    ProfileSetString(p.h, u"Prefs", u"name", u"a, \"quoted\" name ", 0);
    ProfileSetInt(p.h, u"Prefs", u"size", 1024, 0);
    ProfileSetInt(p.h, u"Prefs", u"size", 768, 1);
    ASSERT_EQ(ProfileSave(p.h, first.c_str()), 1);
    Prof q;
    // Names in another case still refer to the same key, and only index 0 is set, so the 768 at
    // index 1 of the first file remains after both loads.
    ProfileSetString(q.h, u"prefs", u"SIZE", u"2048", 0);
    ASSERT_EQ(ProfileSave(q.h, second.c_str()), 1);

    HProfile both = ProfileCreate();
    ASSERT_EQ(ProfileLoad(both, first.c_str()), 1);
    ASSERT_EQ(ProfileLoad(both, second.c_str()), 1);
    // A failed load returns 0 and leaves the values already loaded readable.
    EXPECT_EQ(ProfileLoad(both, (base + u"/missing.ini").c_str()), 0);
    EXPECT_EQ(std::u16string(ProfileGetString(both, u"Prefs", u"name", u"", 0)), u"a, \"quoted\" name ");
    EXPECT_EQ(ProfileGetUnsigned(both, u"Prefs", u"size", 0, 0), 2048u);  // the later file wins
    EXPECT_EQ(ProfileGetUnsigned(both, u"Prefs", u"size", 0, 1), 768u);   // the rest of the key stays
    HandleClose(both);
}
