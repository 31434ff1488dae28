// The message-of-the-day panel: flag tokens and the language and region
// filter over a profile written by Python's codecs (its sections and keys
// checked against Python's configparser), the seasonal calendar at its
// edges, the weekly rotations, the link check, and the panel waiting for the
// region, then filling itself from the archive's file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Profile.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/UiMotd.h"

using namespace frtest;
using namespace pregametest;

namespace {

const char* const kFixture = VY_SOURCE_DIR "/Tests/Ui/Pregame/data/motd.ini";

// Binary mode hands over the file's bytes untouched, which both uses need: the parser reads them
// as 16-bit units and the panel test writes them into the archive. A file that does not open
// yields an empty vector.
std::vector<char> Bytes() {
    std::ifstream in(kFixture, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The bytes are taken as UTF-16 in the host's byte order, with the length passed in units, hence
// the division by two. The caller owns the returned handle and closes it.
HProfile Load() {
    const std::vector<char> b = Bytes();
    HProfile p = ProfileCreate();
    ProfileParseText(p, reinterpret_cast<const char16_t*>(b.data()), uint32_t(b.size() / 2));
    return p;
}

// Each 16-bit unit is cut down to one char, so the result is faithful for ASCII text only.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(UiMotdFlags, TokensMatchWithoutCaseAndAnUnknownOneIsNamed) {
    struct Case {
        const char16_t* tokens;
        bool            ok;
        uint32_t        bits;
        const char16_t* unknown;
    };
    // Languages fill the low 16 bits and regions the bits from 16 up: German with Europe is bit 3
    // plus bit 18, 0x40008. One unknown token fails the whole string, even between known ones, and
    // a known name with a letter added counts as unknown.
    const Case cases[] = {
        {u"", true, 0, u""},
        {u"  \t ", true, 0, u""},
        {u"LangEnglish", true, 0x1, u""},
        {u"langgerman\tLOCEUROPE", true, 0x40008, u""},
        {u"LangRussian LocCHN LangJPN LocJPN", true, 0x500500, u""},
        {u"LocAmerica LangKlingon LocKorea", false, 0, u"LangKlingon"},
        {u"LangEnglishX", false, 0, u"LangEnglishX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.tokens));
        // A start value that no case expects shows up a parse that succeeds without writing the
        // bits, even where 0 is the right answer.
        uint32_t bits = 99;
        std::u16string unknown;
        EXPECT_EQ(UiMotdParseFlags(c.tokens, &bits, &unknown), c.ok);
        if (c.ok) {
            EXPECT_EQ(bits, c.bits);
        }
        EXPECT_EQ(unknown, std::u16string(c.unknown));
    }
    // The mask built from numbers must use the same bits as the parsed tokens: language 3 and
    // region 2 give 1 << 3 and 1 << 18. An unknown region, -1, counts as region 0 and gives bit
    // 16.
    EXPECT_EQ(UiMotdMask(3, 2), 0x40008u);
    EXPECT_EQ(UiMotdMask(0, -1), 0x10001u);
}

TEST(UiMotdFile, LanguageAndRegionSelectTheSectionsAndBadOnesAreLoggedAndLeftOut) {
    HProfile p = Load();
    struct Case {
        uint32_t                 language;
        int32_t                  region;
        std::vector<std::string> headers;
    };
    // "Nur Europa" needs language and region together: 3/0 and 0/2 each meet one half and do not
    // get it. "Korea or Japan" appears for region 1 as well as region 4, so several regions in one
    // section are alternatives.
    const Case cases[] = {
        {3, 2, {"For everyone", "Nur Europa"}},
        {3, 0, {"For everyone"}},
        {0, 2, {"For everyone"}},
        {0, 1, {"For everyone", "Korea or Japan"}},
        {8, 4, {"For everyone", "Korea or Japan"}},
        {10, -1, {"For everyone", "Russian"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << "/" << c.region);
        LogReader* logs = LogReaderOpen(0);
        std::vector<UiMotdEntry> got;
        UiMotdFileEntries(p, UiMotdMask(c.language, c.region), &got);
        std::vector<std::string> headers;
        for (const UiMotdEntry& e : got) {
            headers.push_back(Narrow(e.header));
            EXPECT_EQ(e.headerId, MOTD_TEXT_LITERAL);
            EXPECT_EQ(e.bodyId, MOTD_TEXT_LITERAL);
        }
        EXPECT_EQ(headers, c.headers);
        // The line is expected for every mask, so a section with a bad token is reported whatever
        // language and region are asked for.
        EXPECT_TRUE(LogsShow(logs, "Unknown flag token 'LangKlingon' in MotD file"));
        LogReaderClose(logs);
        if (c.language == 3 && c.region == 0) {
            EXPECT_EQ(Narrow(got[0].body), "Shown in every language, region");
        }
    }
    HandleClose(p);
}

// Sections and keys as Python's configparser reads the same file.
TEST(UiMotdFile, SectionsAndKeysAgreeWithConfigparser) {
#ifndef VY_UI_PYTHON
    GTEST_SKIP() << "no Python";
#else
    // Section names compare without case in our reader: the script merges
    // sections that differ only in case, as the reader does.
    const std::string cmd = std::string(VY_UI_PYTHON) + " " VY_SOURCE_DIR "/Tests/Ui/Pregame/motd-sections.py " +
                            kFixture;
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string python;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, f)) python.append(buf, n);
    // A script that ends with an error stops the test here, so its cut-off output is not mistaken
    // for a disagreement between the two readers.
    ASSERT_EQ(pclose(f), 0);
    HProfile p = Load();
    // The text must match the script's output byte for byte: one line per section, its name
    // followed by each key with a space before it. The order of sections and keys therefore counts
    // too.
    std::string ours;
    Handle sections = ProfileSectionEnumOpen(p);
    while (const char16_t* s = ProfileSectionEnumNext(sections)) {
        ours += Narrow(s);
        Handle keys = ProfileKeyEnumOpen(p, s);
        while (const char16_t* k = ProfileKeyEnumNext(keys)) ours += " " + Narrow(k);
        HandleClose(keys);
        ours += "\n";
    }
    HandleClose(sections);
    HandleClose(p);
    EXPECT_EQ(ours, python);
#endif
}

// Seconds since 2001-01-01 00:00 UTC of a UTC calendar time (days from the
// civil calendar, counted here on their own).
uint64_t At(int y, unsigned m, unsigned d, unsigned h, unsigned min = 0, unsigned s = 0) {
    // The year is counted from March, which puts a leap day at the very end: January and February
    // belong to the year before.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 is the number of days before the month: 0 for
    // March, 31 for April, 61 for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days, and 719468 days lead from 1 March of year 0 to 1970.
    // For 2001-01-01 the year becomes 2000, era 5, day 306: 730485 + 306 - 719468 - 11323 = 0, as
    // the epoch requires.
    const int64_t days = int64_t(era) * 146097 + int64_t(doe) - 719468 - 11323;  // 11323: 1970 to 2001
    return uint64_t(days * 86400 + h * 3600 + min * 60 + s);
}

TEST(UiMotdCalendar, RowsAreCurrentStrictlyBetweenTheirStartAndEnd) {
    struct Case {
        uint64_t              at;
        std::vector<uint32_t> headers;
    };
    // Both ends are exclusive: the December row is absent at 20:00:00 and present one second
    // later, then gone again at 20:00:00 on 2 January. It also has to hold across the change of
    // year. Where rows overlap, the order of the ids is part of the result and need not ascend.
    const Case cases[] = {
        {At(2026, 12, 12, 20), {}},
        {At(2026, 12, 12, 20, 0, 1), {99859}},
        {At(2026, 12, 31, 23, 59, 59), {99859}},
        {At(2027, 1, 1, 0, 0, 1), {99859}},
        {At(2027, 1, 2, 19, 59, 59), {99859}},
        {At(2027, 1, 2, 20), {}},
        {At(2026, 4, 16, 12), {99841, 99843}},   // two rows overlap
        {At(2026, 10, 20, 0), {99855, 99853}},
        {At(2026, 4, 1, 7), {}},
        {At(2026, 4, 1, 8), {99839}},
        {At(2026, 2, 15, 0), {}},
        {At(2028, 2, 1, 0), {99835}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        std::vector<UiMotdEntry> got;
        UiMotdCalendarEntries(c.at, &got);
        std::vector<uint32_t> headers;
        for (const UiMotdEntry& e : got) {
            headers.push_back(e.headerId);
            // A calendar entry carries text ids, the body's being one above the header's, whereas
            // the file's entries carry MOTD_TEXT_LITERAL and their own strings.
            EXPECT_EQ(e.bodyId, e.headerId + 1);
            EXPECT_EQ(Narrow(e.header), "...");
        }
        EXPECT_EQ(headers, c.headers);
    }
}

TEST(UiMotdWeekly, EachRotationsEventMapsToItsTexts) {
    struct Case {
        uint32_t              a, b;
        std::vector<uint32_t> ids;  // header, body pairs
    };
    // The two rotations are looked up independently, the first one's pair coming first. An event
    // missing from its table leaves out just that pair, so 12/7 still gives two ids and 7/7 gives
    // none.
    const Case cases[] = {
        {24, 28, {100075, 100076, 100057, 100058}},
        {132, 30, {100083, 100084, 100061, 100062}},
        {12, 7, {100069, 100070}},  // B's event is not in its table
        {7, 7, {}},
    };
    for (const Case& c : cases) {
        std::vector<UiMotdEntry> got;
        UiMotdWeeklyEntries(c.a, c.b, &got);
        std::vector<uint32_t> ids;
        for (const UiMotdEntry& e : got) ids.insert(ids.end(), {e.headerId, e.bodyId});
        EXPECT_EQ(ids, c.ids) << c.a << "/" << c.b;
    }
}

TEST(UiMotdLinks, OnlyWebAddressesOfAtMost256CharactersAreOpened) {
    // The prefix has 20 characters, so 236 more make exactly 256, the longest target allowed; the
    // case with one more letter has 257 and is refused.
    const std::u16string longest = u"https://example.com/" + std::u16string(256 - 20, u'a');
    struct Case {
        std::u16string target;
        bool           allowed;
    };
    // The scheme is compared without case but must stand at the very start, so a leading space is
    // enough to refuse a target, as is a scheme with nothing after it.
    const Case cases[] = {
        {u"http://example.com/", true},     {u"HTTPS://example.com/a?b", true}, {longest, true},
        {longest + u"b", false},            {u"file:///etc/passwd", false},     {u"javascript:alert(1)", false},
        {u"https://", false},               {u"", false},                       {u"ftp://example.com", false},
        {u" http://example.com", false},
    };
    for (const Case& c : cases) EXPECT_EQ(UiMotdLinkAllowed(c.target.c_str()), c.allowed) << Narrow(c.target);
}

int32_t g_region = -1;
// The panel's status source. It is a plain function and cannot capture the fixture, so the region
// reaches it through g_region; a negative region is reported as a failed query.
int Status(int32_t* region) {
    *region = g_region;
    return g_region < 0 ? -1 : 0;
}

class UiMotdPanelTest : public DialogTest {
protected:
    UiMotdPanelTest() : DialogTest("motd") {}
    void SetUp() override {
        DialogTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked before going on.
        if (HasFatalFailure()) return;
        UiMotdSetStatusSource(Status);
        g_region = -1;
    }
    void TearDown() override {
        UiMotdSetStatusSource(nullptr);
        TextSetLanguage(0);
        DialogTest::TearDown();
    }
    // The encoded header texts, a unit to a character.
    static std::vector<std::string> Headers(FrameId panel) {
        const FrameId list = CtlViewGetContent(FrameGetChild(panel, MOTD_LIST));
        std::vector<std::string> out;
        for (uint32_t i = 0; const FrameId item = CtlFrameListGetItem(list, i); ++i) {
            Array<char16_t> text;
            CtlTextMlGetSource(FrameGetChild(item, MOTD_ITEM_HEADER), &text);
            std::string units;
            // Masking to seven bits keeps ASCII letters readable among the encoding's own units.
            // The result still holds those units, so callers search it for a literal and do not
            // compare it whole.
            for (uint32_t k = 0; k < text.count && text.data[k]; ++k) units.push_back(char(text.data[k] & 0x7F));
            out.push_back(units);
        }
        return out;
    }
    static std::vector<bool> Expanded(FrameId panel) {
        const FrameId list = CtlViewGetContent(FrameGetChild(panel, MOTD_LIST));
        std::vector<bool> out;
        // An entry counts as open when its body frame is enabled; the first index without an item
        // ends the list.
        for (uint32_t i = 0; const FrameId item = CtlFrameListGetItem(list, i); ++i)
            out.push_back(FrameIsEnabled(FrameGetChild(item, MOTD_ITEM_BODY)));
        return out;
    }
};

TEST_F(UiMotdPanelTest, WaitsForTheRegionThenFillsFromTheFileWithTheFirstEntryOpen) {
    uint32_t error = 0;
    HFile f = FileOpenStream(archive, MOTD_FILE_ID, 0, FILE_FLAG_READ | FILE_FLAG_WRITE, &error);
    ASSERT_NE(f, nullptr) << error;
    const std::vector<char> b = Bytes();
    FileWrite(f, b.data(), uint32_t(b.size()));
    // The file is written and closed before the panel is created, so its contents are complete
    // whenever the panel reads them.
    HandleClose(f);
    TextSetLanguage(3);
    const FrameId panel = FrameCreate(root, 0, 4, UiMotdProc, 0, u"Motd");
    FrameSetRect(panel, {0, 0}, {360, 500});
    Tick();
    EXPECT_TRUE(Expanded(panel).empty());  // no region yet
    const FrameRect insets = FrameGetInsets(panel);
    EXPECT_EQ(insets.left, 16);
    EXPECT_EQ(insets.top, 16);
    // The status source is changed before the message goes out, so the panel finds region 2
    // whether it takes it from the message or asks again. With text language 3 this selects the
    // same two sections as the 3/2 case above.
    g_region = 2;
    const uint32_t msg[4] = {10, 0, 4, 2};  // application message 10, the region
    Send(FRAME_EVT_APP_MSG, msg, sizeof msg);
    Tick();
    const std::vector<bool> open = Expanded(panel);
    // Four is the least: two from the file and one from each rotation. The calendar's share
    // depends on the date and can be nothing.
    ASSERT_GE(open.size(), 4u);  // the two file entries, then the calendar and the two rotations
    const std::vector<std::string> headers = Headers(panel);
    // The encoded headers carry the file's literals.
    EXPECT_NE(headers[0].find("For everyone"), std::string::npos) << headers[0];
    EXPECT_NE(headers[1].find("Nur Europa"), std::string::npos) << headers[1];
    EXPECT_TRUE(open[0]);
    for (size_t i = 1; i < open.size(); ++i) EXPECT_FALSE(open[i]) << i;
    // The header toggles its entry.
    const FrameId second = CtlFrameListGetItem(CtlViewGetContent(FrameGetChild(panel, MOTD_LIST)), 1);
    // The notification is sent in the header's name, without the pointer. Sending it twice shows
    // the entry opening and closing again.
    FrameNotifyParent(FrameGetChild(second, MOTD_ITEM_HEADER), 7, 0, 0);
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(second, MOTD_ITEM_BODY)));
    FrameNotifyParent(FrameGetChild(second, MOTD_ITEM_HEADER), 7, 0, 0);
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(second, MOTD_ITEM_BODY)));
}

}  // namespace
