// The install folder: a chosen folder stays inside the home folder whatever
// the name tries (".." parts, links, absolute names elsewhere, odd
// characters), and the folder test makes, writes and reports.
#include "Shell/InFolder.h"

#include "Base/Os/OsMessage.h"
#include "Base/rtl/Str.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Support/TestScratch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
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

    // A file of the test's name that was there stays as it was.
    std::ofstream(root + "/a/b/Velmora/_temp$.dat") << "the player's";
    EXPECT_EQ(InFolderTest(1024, path, full), 0u);
    std::ifstream kept(root + "/a/b/Velmora/_temp$.dat");
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "the player's");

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

std::string g_box, g_caption;
bool Box(uintptr_t, const char* text, const char* caption, uint32_t) {
    g_box = text;
    g_caption = caption;
    return true;
}
uint64_t g_free = 0;
uint64_t FreeSpace(const char16_t*) { return g_free; }

// The check refuses what cannot take the installation with the installer's
// message, and leaves no folder of its own behind either way.
TEST(InFolder, TheCheckReportsEachProblemAndRemovesWhatItMade) {
    InTestEnsureInit();
    const std::string root = TestScratchForProcess("infoldercheck");
    std::ofstream(root + "/plain") << "x";
    OsMessageHandler before = OsMessageSetHandler(Box);
    InFolderSetFreeSpaceCall(FreeSpace);
    struct Case {
        std::string path;
        uint64_t    freeBytes;
        uint32_t    ok;
        std::string message;  // the start of the box's text
    } cases[] = {
        {root + "/new/Velmora", 3600000000ull, 1, ""},
        {root + "/new/Velmora", 3599999999ull, 0, "Not enough space: 3600 MB needed, 3599 MB free"},
        {root + "/new/Velmora", 0, 0, "Not enough space: 3600 MB needed, 0 MB free"},
        {"", 3600000000ull, 0, "Invalid folder name "},
        {root + "/plain/Velmora", 3600000000ull, 0, "Invalid folder name "},  // path not found is 3 too
        {root + "/plain", 3600000000ull, 0, "Error: unable to create folder. "},
    };
    for (const Case& c : cases) {
        g_box.clear();
        g_caption.clear();
        g_free = c.freeBytes;
        char16_t path[1024];
        StrCopy(path, W(c.path).c_str(), 1024);
        EXPECT_EQ(InFolderCheck(0, 1024, path), c.ok) << c.path << " " << c.freeBytes;
        EXPECT_EQ(g_box.substr(0, c.message.size()), c.message) << g_box;
        if (!c.ok) {
            EXPECT_EQ(g_caption, "Invalid folder name");
        }
        EXPECT_NE(access((root + "/new").c_str(), F_OK), 0) << c.path;
    }
    // The code closes the message of a folder that cannot be made.
    g_free = 3600000000ull;
    char16_t empty[4] = u"";
    InFolderCheck(0, 4, empty);
    EXPECT_EQ(g_box.substr(g_box.size() - 4), " (3)") << g_box;
    InFolderSetFreeSpaceCall(nullptr);
    OsMessageSetHandler(before);
    TestScratchRemove(root);
}

}  // namespace
