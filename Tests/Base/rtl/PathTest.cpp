/*
 * Checks the path helpers on literal UTF-16 paths, comparing the whole output string each time.
 * The expected results fix three rules: separators come out as backslashes, output is cut to the
 * given size, and the path input may share the output buffer. Caller errors end the process, so
 * they run in child processes.
 */
#include "Base/rtl/Path.h"

#include "Base/Os/OsPath.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

using P = std::u16string;

TEST(Path, SplitAndRebuild) {
    char16_t out[260];
    // Only the last extension is stripped, so "file.tar.gz" keeps ".tar", and a dot in a directory
    // name, as in "dir.d\\file", does not count. The directory keeps its trailing separator and is
    // empty for a bare name.
    struct Case { const char16_t* path; const char16_t* dir; const char16_t* stripped; const char16_t* file; } cases[] = {
        {u"C:\\dir\\file.tar.gz", u"C:\\dir\\", u"C:\\dir\\file.tar", u"file.tar.gz"},
        {u"\\\\srv\\share\\a.txt", u"\\\\srv\\share\\", u"\\\\srv\\share\\a", u"a.txt"},
        {u"dir.d\\file", u"dir.d\\", u"dir.d\\file", u"file"},
        {u"/home/u/Vy", u"\\home\\u\\", u"\\home\\u\\Vy", u"Vy"},
        {u"name.ext", u"", u"name", u"name.ext"},
    };
    for (const Case& c : cases) {
        PathGetDir(out, c.path, 260);
        EXPECT_EQ(P(out), P(c.dir));
        PathStripExt(out, c.path, 260);
        EXPECT_EQ(P(out), P(c.stripped));
        PathGetFileName(out, c.path, 260);
        EXPECT_EQ(P(out), P(c.file));
    }
}

TEST(Path, Extensions) {
    char16_t out[260];
    PathSetExt(out, u"dir\\Vy", u".dat", 260);
    EXPECT_EQ(P(out), u"dir\\Vy.dat");
    // The old extension is replaced, and the missing dot is supplied.
    PathSetExt(out, u"dir\\Vy.exe", u"dat", 260);
    EXPECT_EQ(P(out), u"dir\\Vy.dat");
    PathSetDefaultExt(out, u"dir\\log", u".txt", 260);
    EXPECT_EQ(P(out), u"dir\\log.txt");
    PathSetDefaultExt(out, u"dir\\log.old", u".txt", 260);
    EXPECT_EQ(P(out), u"dir\\log.old");
    // The output may be the path itself.
    char16_t same[260] = u"a\\b.c";
    PathSetExt(same, same, u".d", 260);
    EXPECT_EQ(P(same), u"a\\b.d");
    // Cut to the output size and terminated.
    char16_t small[6];
    // Six units hold five characters and the terminator, so nothing of ".x" fits.
    PathSetExt(small, u"abcdef", u".x", 6);
    EXPECT_EQ(P(small), u"abcde");
}

TEST(Path, JoinMayAliasEitherInput) {
    char16_t out[260] = u"C:\\dir";
    PathJoin(out, 260, out, u"file");
    EXPECT_EQ(P(out), u"C:\\dir\\file");
    char16_t file[260] = u"\\name.txt";
    // The separators at the end of one part and the start of the other collapse into one.
    PathJoin(file, 260, u"base/", file);
    EXPECT_EQ(P(file), u"base\\name.txt");
    PathJoin(out, 260, u"", u"alone");
    EXPECT_EQ(P(out), u"alone");
}

TEST(Path, ExeDirAndProduct) {
    char16_t dir[260], exe[260], expected[260];
    PathGetExeDir(dir, 260);
    OsGetExePath(exe, 260);
    PathGetDir(expected, exe, 260);
    EXPECT_EQ(P(dir), P(expected));
    EXPECT_FALSE(P(dir).empty());
    EXPECT_EQ(P(GetProductShortName()), u"Vy");
    EXPECT_EQ(P(GetProductName()), u"Velmora");
    EXPECT_EQ(GetBuildId(), 36859u);
}

TEST(PathDeathTest, CallerErrors) {
    char16_t out[8];
    EXPECT_EXIT(PathGetDir(out, u"a", 0), ::testing::ExitedWithCode(1), "Path");
    EXPECT_EXIT(PathJoin(nullptr, 8, u"a", u"b"), ::testing::ExitedWithCode(1), "Path");
    EXPECT_EXIT(PathStripExt(out, nullptr, 8), ::testing::ExitedWithCode(1), "Path");
    char16_t ext[8] = u".x";
    // Unlike the path, the extension may not share the output buffer.
    EXPECT_EXIT(PathSetExt(ext, u"a", ext, 8), ::testing::ExitedWithCode(1), "Path");
}

}  // namespace
