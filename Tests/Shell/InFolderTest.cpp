// The install folder: a chosen folder stays inside the home folder whatever
// the name tries (".." parts, links, absolute names elsewhere, odd
// characters), and the folder test makes, writes and reports.
#include "Shell/InFolder.h"

#include "Base/rtl/Str.h"
#include "Tests/Support/TestScratch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string N(const char16_t* s) {
    char buf[4096];
    StrToUtf8(buf, sizeof buf, s);
    return buf;
}

TEST(InFolder, AChosenFolderNeverLeavesTheHomeFolder) {
    const std::string root = TestScratchForProcess("infolder");
    const std::string home = root + "/home", outside = root + "/outside";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((home + "/Games").c_str(), 0700), 0);
    ASSERT_EQ(symlink(outside.c_str(), (home + "/away").c_str()), 0);
    ASSERT_EQ(symlink((home + "/Games").c_str(), (home + "/inside-link").c_str()), 0);
    std::ofstream(home + "/file") << "x";

    struct Case {
        std::string chosen;
        std::string want;  // empty: refused
    } cases[] = {
        {"Games/Velmora", home + "/Games/Velmora"},
        {"Games//Velmora/", home + "/Games/Velmora"},
        {home + "/Games", home + "/Games"},
        {home, home},
        {"New/Deeper/Velmora", home + "/New/Deeper/Velmora"},
        {"../outside", ""},
        {"Games/../../outside", ""},
        {"Games/./Velmora", ""},
        {"away", ""},
        {"away/Velmora", ""},
        {"inside-link/Velmora", ""},  // a link is refused even when it points inside
        {"file/Velmora", ""},
        {outside, ""},
        {home + "x/Velmora", ""},  // shares the home folder's name as a prefix only
        {"/etc", ""},
        {"", ""},
        {"Games\\..\\..\\outside", ""},
        {"Games/Vel\nmora", ""},
        {"Games/Vel\x7Fmora", ""},
    };
    for (const Case& c : cases) {
        char16_t out[1024];
        const uint32_t ok = InFolderInHome(W(home).c_str(), W(c.chosen).c_str(), 1024, out);
        EXPECT_EQ(ok, c.want.empty() ? 0u : 1u) << c.chosen;
        EXPECT_EQ(N(out), c.want) << c.chosen;
    }
    // Nothing was created by the checks.
    EXPECT_NE(access((home + "/New").c_str(), F_OK), 0);
    TestScratchRemove(root);
}

TEST(InFolder, TheFolderTestMakesTheFolderWritesInItAndReports) {
    const std::string root = TestScratchForProcess("infoldertest");
    char16_t path[1024], full[1024];
    StrCopy(path, W(root + "/a/b/Velmora").c_str(), 1024);
    EXPECT_EQ(InFolderTest(1024, path, full), 0u);
    struct stat st;
    EXPECT_EQ(stat((root + "/a/b/Velmora").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_NE(access((root + "/a/b/Velmora/_temp$.dat").c_str(), F_OK), 0);
    EXPECT_EQ(N(path), root + "/a/b/Velmora");

    path[0] = 0;
    EXPECT_EQ(InFolderTest(1024, path, full), 3u);
    EXPECT_EQ(N(full), "");

    // Below a plain file no folder can be made.
    std::ofstream(root + "/plain") << "x";
    StrCopy(path, W(root + "/plain/Velmora").c_str(), 1024);
    EXPECT_NE(InFolderTest(1024, path, full), 0u);
    EXPECT_EQ(N(path), root + "/plain/Velmora");  // left as given
    if (geteuid() != 0) {
        ASSERT_EQ(mkdir((root + "/locked").c_str(), 0500), 0);
        StrCopy(path, W(root + "/locked/Velmora").c_str(), 1024);
        EXPECT_NE(InFolderTest(1024, path, full), 0u);
    }
    TestScratchRemove(root);
}

}  // namespace
