#include "Base/rtl/Cmd.h"
#include "Tests/Support/TestScratch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

enum : uint32_t { A = 1, B, C, PORT, PORTAL, FPS, NOSOUND, NOSHADERS, WINDOWED, QUIET, SCALE, DELTA, BIG = 1000 };

const CmdOption kTable[] = {
    {CMD_KIND_FLAG, u"a", A},
    {CMD_KIND_FLAG, u"b", B},
    {CMD_KIND_FLAG, u"c", C},
    {CMD_KIND_UNSIGNED, u"port", PORT},
    {CMD_KIND_STRING, u"portal", PORTAL},
    {CMD_KIND_UNSIGNED, u"fps", FPS},
    {CMD_KIND_FLAG, u"nosound", NOSOUND},
    {CMD_KIND_FLAG, u"noshaders", NOSHADERS},
    {CMD_KIND_FLAG, u"windowed", WINDOWED},
    {CMD_KIND_FLAG | CMD_FLAG_DEFAULT_ON, u"quiet", QUIET},
    {CMD_KIND_FLOAT, u"scale", SCALE},
    {CMD_KIND_INT | CMD_CASE_SENSITIVE, u"Delta", DELTA},
    {CMD_KIND_FLAG, u"big", BIG},  // an id beyond the by-id table
};

struct Report {
    uint32_t kind;
    std::u16string message, text1, text2;
};

struct Capture {
    std::vector<Report> reports;
    std::vector<std::u16string> extras;
    bool acceptExtras = false;
};

void OnError(const char16_t* message, uint32_t kind, const char16_t* t1, const char16_t* t2, void* user) {
    static_cast<Capture*>(user)->reports.push_back({kind, message, t1, t2});
}

int OnExtra(const char16_t* token, void* user) {
    auto* c = static_cast<Capture*>(user);
    c->extras.push_back(token);
    return c->acceptExtras;
}

struct Parser {
    HCmdParser h;
    Capture cap;
    explicit Parser(const CmdOption* table = kTable, uint32_t n = sizeof kTable / sizeof kTable[0])
        : h(CmdParserCreate(table, n)) {}
    ~Parser() { CmdParserClose(h); }
    int Parse(const char16_t* line) { return CmdParserParse(h, OnExtra, OnError, line, &cap); }
    uint32_t Flag(uint32_t id) { return CmdParserGetFlag(h, id); }
    uint32_t Number(uint32_t id) { return CmdParserGetNumber(h, id); }
    std::u16string String(uint32_t id) { return CmdParserGetString(h, id); }
};

TEST(Cmd, ValueForms) {
    struct Case { const char16_t* line; uint32_t port; const char16_t* portal; } cases[] = {
        {u"-port 80", 80, u""},          {u"-port=80", 80, u""},         {u"/port:80", 80, u""},
        {u"-port80", 80, u""},           {u"--port 0x50", 80, u""},      {u"-port 0120", 80, u""},
        {u"-portal x", 0, u"x"},         {u"-portal \"a b\"", 0, u"a b"}, {u"-PORTAL=Up", 0, u"Up"},
    };
    for (const Case& c : cases) {
        Parser p;
        p.Parse(c.line);
        EXPECT_EQ(p.Number(PORT), c.port);
        EXPECT_EQ(p.String(PORTAL), std::u16string(c.portal));
    }
}

TEST(Cmd, FlagsGroupedSignedAndDefaultOn) {
    struct Case { const char16_t* line; uint32_t a, b, c, nosound, noshaders, windowed, quiet; } cases[] = {
        {u"-nosound -windowed", 0, 0, 0, 1, 0, 1, 1},  // quiet is on by default
        {u"-abc -quiet", 1, 1, 1, 0, 0, 0, 0},          // a bare mention turns a default-on flag off
        {u"-a+b-c -quiet+ -windowed=- -nosound=+", 1, 0, 1, 1, 0, 0, 1},
        // After a flag, a name may reuse the flag's leading units: "nosound"
        // followed by "shaders" is nosound and noshaders.
        {u"-nosoundshaders", 0, 0, 0, 1, 1, 0, 1},
        {u"/a/b", 1, 1, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        Parser p;
        EXPECT_EQ(p.Parse(c.line), 1);
        const uint32_t got[] = {p.Flag(A), p.Flag(B), p.Flag(C), p.Flag(NOSOUND), p.Flag(NOSHADERS),
                                p.Flag(WINDOWED), p.Flag(QUIET)};
        const uint32_t want[] = {c.a, c.b, c.c, c.nosound, c.noshaders, c.windowed, c.quiet};
        for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], want[i]) << "flag " << i;
        EXPECT_TRUE(p.cap.reports.empty());
    }

    Parser big;
    EXPECT_EQ(big.Parse(u"-big"), 1);
    EXPECT_EQ(big.Flag(BIG), 1u);
    EXPECT_EQ(CmdParserWasSeen(big.h, BIG), 1);
    EXPECT_EQ(CmdParserWasSeen(big.h, A), 0);
}

TEST(Cmd, InvalidValuesAreReportedAndParsingGoesOn) {
    Parser p;
    EXPECT_EQ(p.Parse(u"-fps=12x -a -windowed=yes -scale 2.5 -Delta -7"), 0);
    EXPECT_EQ(p.Number(FPS), 12u);
    EXPECT_EQ(p.Flag(A), 1u);
    EXPECT_EQ(p.Flag(WINDOWED), 0u);  // value stays
    float scale;
    uint32_t bits = p.Number(SCALE);
    std::memcpy(&scale, &bits, 4);
    EXPECT_EQ(scale, 2.5f);
    EXPECT_EQ((int32_t)p.Number(DELTA), -7);
    ASSERT_EQ(p.cap.reports.size(), 2u);
    EXPECT_EQ(p.cap.reports[0].kind, CMD_ERROR_INVALID_VALUE);
    EXPECT_EQ(p.cap.reports[0].message, u"Argument fps invalid value: 12x");
    EXPECT_EQ(p.cap.reports[0].text1, u"fps");
    EXPECT_EQ(p.cap.reports[0].text2, u"12x");
    EXPECT_EQ(p.cap.reports[1].message, u"Argument windowed invalid value: yes");

    // A pending option at the end keeps its value and is reported.
    Parser q;
    EXPECT_EQ(q.Parse(u"-fps 30 -fps"), 0);
    EXPECT_EQ(q.Number(FPS), 30u);
    ASSERT_EQ(q.cap.reports.size(), 1u);
    EXPECT_EQ(q.cap.reports[0].kind, CMD_ERROR_NO_VALUE);
    EXPECT_EQ(q.cap.reports[0].message, u"Argument fps needs a value");
}

TEST(Cmd, AnOptionWordIsNeverAValue) {
    // The option waiting for a value is reported and the next word is parsed
    // as the option it names; a word that names no option stays a value.
    struct Case { const char16_t* line; int result; uint32_t port; const char16_t* portal; uint32_t a; } cases[] = {
        {u"-portal -port 9", 0, 9, u"", 0},
        {u"-port -a", 0, 0, u"", 1},
        {u"-portal /a", 0, 0, u"", 1},
        {u"-portal -zz", 1, 0, u"-zz", 0},    // names no option: a value
        {u"-portal=-a", 1, 0, u"-a", 0},      // attached values are never options
        {u"-portal \"-a\"", 0, 0, u"", 1},  // quoting does not make a value of it
    };
    for (const Case& c : cases) {
        Parser p;
        EXPECT_EQ(p.Parse(c.line), c.result);
        EXPECT_EQ(p.Number(PORT), c.port);
        EXPECT_EQ(p.String(PORTAL), std::u16string(c.portal));
        EXPECT_EQ(p.Flag(A), c.a);
        if (!c.result) {
            EXPECT_EQ(p.cap.reports.at(0).kind, CMD_ERROR_NO_VALUE);
        }
    }
}

TEST(Cmd, NumbersOutsideTheirKindAreRefused) {
    // The number reader alone would saturate or wrap these.
    struct Case { const char16_t* line; uint32_t id; bool ok; uint32_t value; } cases[] = {
        {u"-port 4294967295", PORT, true, 4294967295u},
        {u"-port 4294967296", PORT, false, 0},
        {u"-port 99999999999999999999", PORT, false, 0},
        {u"-port -5", PORT, false, 0},
        {u"-port 0xFFFFFFFF", PORT, true, 0xFFFFFFFFu},
        {u"-port 0x100000000", PORT, false, 0},
        {u"-port +7", PORT, true, 7},
        {u"-port \"\"", PORT, false, 0},
        {u"-Delta -2147483648", DELTA, true, 0x80000000u},
        {u"-Delta -2147483649", DELTA, false, 0},
        {u"-Delta 2147483648", DELTA, false, 0},
    };
    for (const Case& c : cases) {
        Parser p;
        EXPECT_EQ(p.Parse(c.line), c.ok ? 1 : 0);
        EXPECT_EQ(p.Number(c.id), c.value);
        if (!c.ok) {
            ASSERT_EQ(p.cap.reports.size(), 1u);
            EXPECT_EQ(p.cap.reports[0].kind, CMD_ERROR_INVALID_VALUE);
        }
    }
}

TEST(Cmd, UnknownOptionsAndSurplusTokens) {
    // Each problem is reported once and the parse goes on past it.
    Parser p;
    EXPECT_EQ(p.Parse(u"-a -xyz -c stray -b"), 0);
    ASSERT_EQ(p.cap.reports.size(), 2u);
    EXPECT_EQ(p.cap.reports[0].kind, CMD_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(p.cap.reports[0].message, u"Invalid argument: xyz");
    EXPECT_EQ(p.cap.reports[1].kind, CMD_ERROR_TOO_MANY);
    EXPECT_EQ(p.cap.reports[1].message, u"Too many arguments: stray");
    ASSERT_EQ(p.cap.extras.size(), 1u);  // offered before it is refused
    EXPECT_EQ(p.Flag(A) + p.Flag(B) + p.Flag(C), 3u);

    // Flags matched before the unknown rest of a piece stay set: "bogus" is
    // flag b and then the unknown "ogus".
    Parser g;
    EXPECT_EQ(g.Parse(u"-bogus"), 0);
    EXPECT_EQ(g.cap.reports[0].message, u"Invalid argument: ogus");
    EXPECT_EQ(g.Flag(B), 1u);

    // Case-sensitive names; the value after '=' of an unknown option is not
    // named in the first report.
    Parser c;
    EXPECT_EQ(c.Parse(u"-delta=secret"), 0);
    EXPECT_EQ(c.cap.reports[0].message, u"Invalid argument: delta");

    Parser e;
    e.cap.acceptExtras = true;
    EXPECT_EQ(e.Parse(u"one \"two three\" -a"), 1);
    ASSERT_EQ(e.cap.extras.size(), 2u);
    EXPECT_EQ(e.cap.extras[1], u"two three");
    EXPECT_EQ(e.Flag(A), 1u);

    // Switch characters alone set nothing.
    Parser s;
    EXPECT_EQ(s.Parse(u"- -- /"), 1);
    EXPECT_TRUE(s.cap.reports.empty());
}

TEST(Cmd, ProcessCommandLineWithoutTheProgramPath) {
    // This test program's own command line: whatever it holds, every token is
    // offered as an extra argument except the program's path.
    Parser p;
    p.cap.acceptExtras = true;
    CmdParserParse(p.h, OnExtra, nullptr, nullptr, &p.cap);
    for (const std::u16string& extra : p.cap.extras)
        EXPECT_EQ(extra.find(u"Test_Base_rtl"), std::u16string::npos);
}

TEST(Cmd, Positionals) {
    const CmdOption table[] = {
        {CMD_POS_OPTIONAL | CMD_KIND_STRING, nullptr, 1},
        {CMD_POS_REQUIRED | CMD_KIND_UNSIGNED, nullptr, 2},
        {CMD_KIND_FLAG, u"v", 3},
    };
    Parser p(table, 3);
    EXPECT_EQ(p.Parse(u"7 -v name"), 1);
    EXPECT_EQ(p.Number(2), 7u);  // required ones are filled first
    EXPECT_EQ(p.String(1), u"name");
    EXPECT_EQ(p.Flag(3), 1u);

    Parser few(table, 3);
    EXPECT_EQ(few.Parse(u"-v"), 0);
    ASSERT_EQ(few.cap.reports.size(), 1u);
    EXPECT_EQ(few.cap.reports[0].kind, CMD_ERROR_TOO_FEW);
    EXPECT_EQ(few.cap.reports[0].message, u"Too few arguments");

    Parser many(table, 3);
    EXPECT_EQ(many.Parse(u"1 a b c"), 0);
    ASSERT_EQ(many.cap.reports.size(), 2u);
    EXPECT_EQ(many.cap.reports[0].message, u"Too many arguments: b");
    EXPECT_EQ(many.cap.reports[1].message, u"Too many arguments: c");
}

std::string TempFile(const TestScratch& scratch, const std::string& name, const std::string& bytes) {
    std::string path = scratch.Path(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST(Cmd, ResponseFiles) {
    TestScratch scratch("cmd");
    // UTF-16 with its byte-order mark, naming a second file in UTF-8.
    std::string inner = TempFile(scratch, "inner.rsp", "-b -portal \"p q\"\n");
    std::string utf16 = "\xFF\xFE";
    for (char ch : "-a @" + inner + " -port 5") {
        utf16 += ch;
        utf16 += '\0';
    }
    std::string outer = TempFile(scratch, "outer.rsp", utf16);
    Parser p;
    EXPECT_EQ(p.Parse((u"@" + Wide(outer) + u" -c").c_str()), 1);
    EXPECT_EQ(p.Flag(A) + p.Flag(B) + p.Flag(C), 3u);
    EXPECT_EQ(p.String(PORTAL), u"p q");
    EXPECT_EQ(p.Number(PORT), 5u);

    Parser missing;
    EXPECT_EQ(missing.Parse(u"@/tmp/vy-no-such-response-file -a"), 0);
    ASSERT_EQ(missing.cap.reports.size(), 1u);
    EXPECT_EQ(missing.cap.reports[0].kind, CMD_ERROR_INVALID_FILE);
    EXPECT_EQ(missing.cap.reports[0].message, u"Invalid file: /tmp/vy-no-such-response-file");
    EXPECT_EQ(missing.Flag(A), 1u);  // the rest of the line still counts

    // An empty name, and a folder, are no response files.
    for (const char16_t* line : {u"@", u"@/tmp"}) {
        Parser bad;
        EXPECT_EQ(bad.Parse(line), 0);
        ASSERT_EQ(bad.cap.reports.size(), 1u);
        EXPECT_EQ(bad.cap.reports[0].kind, CMD_ERROR_INVALID_FILE);
    }

    // A file that names itself is refused, not followed for ever.
    std::string self = scratch.Path("self.rsp");
    TempFile(scratch, "self.rsp", "-a @" + self);
    Parser loop;
    EXPECT_EQ(loop.Parse(Wide("@" + self).c_str()), 0);
    EXPECT_EQ(loop.cap.reports.back().kind, CMD_ERROR_INVALID_FILE);
    EXPECT_EQ(loop.Flag(A), 1u);
}

TEST(Cmd, ResponseFilesAsAUserWritesThem) {
    // A folder with a response file that names its neighbour by a relative
    // name, in UTF-8 with a byte-order mark; the outer file is named relative
    // to the current folder.
    TestScratch scratch("cmd-rel");
    const std::string& folder = scratch.Dir();
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0700), 0);
    auto write = [](const std::string& path, const std::string& bytes) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    write(folder + "/sub/outer.rsp", "\xEF\xBB\xBF-a @inner.rsp");
    write(folder + "/sub/inner.rsp", "\xEF\xBB\xBF-port 7");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    Parser p;
    const int result = p.Parse(u"@sub/outer.rsp");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(p.cap.reports.empty());
    EXPECT_EQ(p.Flag(A), 1u);  // the mark did not become part of "-a"
    EXPECT_EQ(p.Number(PORT), 7u);

    // A FIFO is no response file: refused at once, never waited on.
    const std::string fifo = folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Parser f;
    EXPECT_EQ(f.Parse(Wide("@" + fifo + " -b").c_str()), 0);
    ASSERT_EQ(f.cap.reports.size(), 1u);
    EXPECT_EQ(f.cap.reports[0].kind, CMD_ERROR_INVALID_FILE);
    EXPECT_EQ(f.Flag(B), 1u);
}

TEST(CmdDeathTest, TableAndIdErrors) {
    const CmdOption named[] = {{CMD_POS_REQUIRED | CMD_KIND_STRING, u"x", 1}};
    EXPECT_EXIT(CmdParserCreate(named, 1), ::testing::ExitedWithCode(1), "Cmd");
    const CmdOption badKind[] = {{0x700, u"x", 1}};
    EXPECT_EXIT(CmdParserCreate(badKind, 1), ::testing::ExitedWithCode(1), "Cmd");
    EXPECT_EXIT(
        {
            HCmdParser h = CmdParserCreate(kTable, 3);
            CmdParserGetFlag(h, 77);
        },
        ::testing::ExitedWithCode(1), "Cmd");
}

}  // namespace
