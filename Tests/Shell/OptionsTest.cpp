/*
 * Feeds command lines to the option store through ParamParseText and its setters, then reads the
 * slots back by number to check names, limits, error reports and password masking. The store is
 * shared by the whole process, and a new parse clears what the previous one set, so the table
 * loops can expect zero or empty text in the other slots of a kind. Calls that end the process run
 * in a death test's child; the parent sees only its exit code, its stderr and the crash log file
 * it leaves behind.
 */
#include "Shell/Options.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Tests/Base/Exe/CrashLogDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Flags, strings and numbers share one numbering, so an index also tells the kind: 37 is the flag
// "exit", 39 the string "authsrv", 50 the number "port".
struct Named { const char16_t* name; uint32_t index; };

const Named kFlags[] = {
    {u"bmp", 1},       {u"diag", 3},        {u"dsound", 4},     {u"dx8", 6},       {u"exit", 37},
    {u"fqdn", 9},      {u"lodfull", 12},    {u"image", 5},      {u"mce", 25},      {u"mute", 15},
    {u"newauth", 35},  {u"oldauth", 23},    {u"oldfov", 21},    {u"perf", 22},     {u"repair", 26},
    {u"resetmap", 27}, {u"nofqdn", 8},      {u"noshaders", 18}, {u"nosound", 19},  {u"noui", 20},
    {u"sndasio", 28},  {u"sndfastbuf", 29}, {u"sndwinmm", 30},  {u"uninstall", 33}, {u"update", 34},
    {u"windowed", 36}, {u"nodownload", 17},
};
const Named kStrings[] = {
    {u"authsrv", 39}, {u"character", 40}, {u"email", 41}, {u"map", 42},
    {u"password", 44}, {u"portal", 48}, {u"portaldll", 47},
    {u"filesrv", 43},
};
const Named kNumbers[] = {{u"fps", 52}, {u"port", 50}};

TEST(Options, EveryOptionLandsInItsSlot) {
    for (const Named& f : kFlags) {
        // The message stream is narrow and the names are char16_t, so a failure shows just the
        // first letter.
        ASSERT_EQ(ParamParseText((std::u16string(u"-") + f.name).c_str()), 1) << (char)f.name[0];
        // Walking the whole range also catches leftovers: after "-bmp" slot 1 is 1, and after the
        // next parse, "-diag", slot 1 must be 0 again and slot 3 must be 1.
        for (uint32_t i = 0; i <= PARAM_FLAG_LAST; ++i)
            EXPECT_EQ(ParamGetFlag(i), i == f.index ? 1u : 0u) << "flag " << i;
    }
    for (const Named& s : kStrings) {
        ASSERT_EQ(ParamParseText((std::u16string(u"-") + s.name + u" value").c_str()), 1);
        for (uint32_t i = PARAM_STRING_FIRST; i <= PARAM_STRING_LAST; ++i)
            EXPECT_EQ(std::u16string(ParamGetString(i)), i == s.index ? u"value" : u"") << "string " << i;
    }
    for (const Named& n : kNumbers) {
        // Covers the "=" form and hexadecimal together: 0x10 must read back as 16.
        ASSERT_EQ(ParamParseText((std::u16string(u"-") + n.name + u"=0x10").c_str()), 1);
        for (uint32_t i = PARAM_NUMBER_FIRST; i <= PARAM_NUMBER_LAST; ++i)
            EXPECT_EQ(ParamGetNumber(i), i == n.index ? 16u : 0u) << "number " << i;
    }
}

TEST(Options, StoreLimitsAndSetters) {
    std::u16string longText(300, u'x');
    // Text that is too long is cut, not refused: 300 characters go in, the parse still returns 1,
    // and 259 remain.
    ASSERT_EQ(ParamParseText((u"-map " + longText).c_str()), 1);
    EXPECT_EQ(std::u16string(ParamGetString(PARAM_MAP)), std::u16string(259, u'x'));
    EXPECT_EQ(ParamSetString(PARAM_PORTAL, u"127.0.0.1"), 1);
    EXPECT_EQ(std::u16string(ParamGetString(PARAM_PORTAL)), u"127.0.0.1");
    EXPECT_EQ(ParamSetString(PARAM_AUTHSRV, longText.c_str()), 1);
    EXPECT_EQ(std::u16string(ParamGetString(PARAM_AUTHSRV)).size(), 259u);
    EXPECT_EQ(ParamGetFlag(PARAM_LOOPBACK), 0u);
    EXPECT_EQ(ParamSetFlag(PARAM_LOOPBACK, 1), 1);
    EXPECT_EQ(ParamGetFlag(PARAM_LOOPBACK), 1u);
    ParamSetFlag(PARAM_LOOPBACK, 0);
    ParamParse();  // already parsed: nothing changes
    EXPECT_EQ(std::u16string(ParamGetString(PARAM_PORTAL)), u"127.0.0.1");
}

TEST(OptionsDeathTest, IndexOutsideItsKind) {
    // 38 is refused as a flag. Below, 37 and 50 are valid slots of another kind (a flag and a
    // number), so the string calls must refuse them.
    EXPECT_EXIT(ParamGetFlag(38), ::testing::ExitedWithCode(1), "Param");
    EXPECT_EXIT(ParamGetString(37), ::testing::ExitedWithCode(1), "Param");
    EXPECT_EXIT(ParamSetString(50, u""), ::testing::ExitedWithCode(1), "Param");
    EXPECT_EXIT(ParamGetNumber(54), ::testing::ExitedWithCode(1), "Param");
}

// Drains the reader until it returns null, so a second call with the same reader yields just the
// messages logged in between.
std::u16string LogAfter(LogReader* reader) {
    std::u16string all;
    int32_t level;
    while (const char16_t* m = LogReaderNext(reader, &level)) all += std::u16string(m) + u"\n";
    return all;
}

TEST(Options, ProblemsAreReportedWithoutSecrets) {
    LogReader* reader = LogReaderOpen(0);
    ::testing::internal::CaptureStderr();
    // The misspelt name is reported but its value is not, since it may be a mistyped password. The
    // result is 0 even though the options on both sides of it take effect.
    EXPECT_EQ(ParamParseText(u"-windowed -pasword=hunter2 -nosound"), 0);
    std::string err = ::testing::internal::GetCapturedStderr();
    std::u16string log = LogAfter(reader);
    EXPECT_NE(err.find("Invalid argument: pasword"), std::string::npos) << err;
    EXPECT_EQ(err.find("Too many arguments"), std::string::npos) << "reported twice: " << err;
    EXPECT_EQ(err.find("hunter2"), std::string::npos) << err;
    EXPECT_NE(log.find(u"Invalid argument: pasword"), std::u16string::npos);
    EXPECT_EQ(log.find(u"hunter2"), std::u16string::npos);
    EXPECT_EQ(ParamHadProblems(), 1);
    EXPECT_EQ(ParamGetFlag(PARAM_WINDOWED), 1u);  // the parse goes on past the problem
    EXPECT_EQ(ParamGetFlag(PARAM_NOSOUND), 1u);

    // A password given in two unquoted words: the stray word is not repeated.
    ::testing::internal::CaptureStderr();
    // "open" becomes the password and "sesame" is left over.
    EXPECT_EQ(ParamParseText(u"-password open sesame"), 0);
    err = ::testing::internal::GetCapturedStderr();
    log = LogAfter(reader);
    EXPECT_NE(err.find("Too many arguments"), std::string::npos) << err;
    EXPECT_EQ(err.find("sesame"), std::string::npos) << err;
    EXPECT_EQ(log.find(u"sesame"), std::u16string::npos);

    // Without a password on the line the word is shown as given.
    ::testing::internal::CaptureStderr();
    // The previous line held a password and this one doesn't, so hiding stray words is decided for
    // each parse.
    EXPECT_EQ(ParamParseText(u"-fps=2x stray"), 0);
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Argument fps invalid value: 2x"), std::string::npos) << err;
    EXPECT_NE(err.find("Too many arguments: stray"), std::string::npos) << err;
    LogReaderClose(reader);
}

TEST(OptionsDeathTest, PasswordNeverShowsInACrashReportWhateverFormCarriedIt) {
    // The password the option store holds is masked in the report, whether
    // it came as "--password x", attached to the name, after a colon or from
    // a response file.
    const std::string rsp = CrashLogDir() + "/login.rsp";
    FILE* f = fopen(rsp.c_str(), "wb");
    // Stops here on a null file, which fputs must not be given.
    ASSERT_TRUE(f);
    fputs("-email a@b.example -password hunter4rsp\n", f);
    fclose(f);
    struct Case { std::u16string line; const char* secret; } cases[] = {
        {u"--password hunter2dd", "hunter2dd"},
        {u"-passwordhunter3at", "hunter3at"},
        {u"-Password:hunter5col", "hunter5col"},
        {u"@" + std::u16string(rsp.begin(), rsp.end()), "hunter4rsp"},
    };
    // A password of the longest length the store keeps is masked whole.
    const std::string longSecret = std::string(255, 'p') + "tail";
    // 255 + 4 = 259 characters, exactly the store's limit, so nothing is cut and "tail" would show
    // if the mask ended early.
    const std::u16string longLine = u"-password " + std::u16string(longSecret.begin(), longSecret.end());
    for (const Case& c : cases) {
        // Removes the previous case's report, so the one read below comes from this child.
        unlink(CrashLogPath().c_str());
        // Exit code 3 sets a failed parse apart from the expected fatal exit with 1.
        EXPECT_EXIT(
            {
                LogReaderOpen(0);
                if (ParamParseText(c.line.c_str()) != 1) _exit(3);
                LogMsgA(LOG_LEVEL_NOTICE, "login as %s", c.secret);
                FATAL("login with %s failed", c.secret);
            },
            ::testing::ExitedWithCode(1), "login with \\*+ failed");
        std::string log = ReadCrashLog();
        // Proves a report was written; an empty one would pass the search for the secret.
        EXPECT_NE(log.find("Assertion: login with "), std::string::npos) << log.substr(0, 200);
        EXPECT_EQ(log.find(c.secret), std::string::npos) << c.secret;
    }
    unlink(CrashLogPath().c_str());
    EXPECT_EXIT(
        {
            if (ParamParseText(longLine.c_str()) != 1) _exit(3);
            FATAL("login with %s failed", longSecret.c_str());
        },
        ::testing::ExitedWithCode(1), "login with \\*+ failed");
    std::string log = ReadCrashLog();
    // The mask has one asterisk per character, 259 here, directly followed by " failed".
    EXPECT_NE(log.find("Assertion: login with " + std::string(259, '*') + " failed"), std::string::npos)
        << log.substr(0, 400);
    unlink(rsp.c_str());
}

}  // namespace
