#include "Base/Os/OsPath.h"
#include "Tests/Support/TestScratch.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST(OsPath, SplitGivesDriveDirNameAndExtension) {
    struct Case { const char16_t* path; const char16_t* drive; const char16_t* dir; const char16_t* name; const char16_t* ext; };
    const Case cases[] = {
        {u"C:\\dir\\file.tar.gz", u"C:", u"\\dir\\", u"file.tar", u".gz"},
        {u"\\\\srv\\share\\a.txt", u"\\\\srv\\share", u"\\", u"a", u".txt"},
        {u"dir.d\\file", u"", u"dir.d\\", u"file", u""},
        {u"/home/u/.config", u"", u"/home/u/", u"", u".config"},
        {u"name", u"", u"", u"name", u""},
        {u"", u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        char16_t drive[OS_PATH_PART_MAX], dir[OS_PATH_PART_MAX], name[OS_PATH_PART_MAX], ext[OS_PATH_PART_MAX];
        OsPathSplit(c.path, drive, dir, name, ext);
        std::u16string p = c.path;
        EXPECT_EQ(std::u16string(drive), c.drive) << std::string(p.begin(), p.end());
        EXPECT_EQ(std::u16string(dir), c.dir) << std::string(p.begin(), p.end());
        EXPECT_EQ(std::u16string(name), c.name) << std::string(p.begin(), p.end());
        EXPECT_EQ(std::u16string(ext), c.ext) << std::string(p.begin(), p.end());
    }
    // Any output may be left out.
    char16_t name[OS_PATH_PART_MAX];
    OsPathSplit(u"a/b.c", nullptr, nullptr, name, nullptr);
    EXPECT_EQ(std::u16string(name), u"b");
}

TEST(OsPath, MakeJoinsPartsWithBackslashesAndCuts) {
    char16_t out[64];
    OsPathMake(out, 64, u"C:", u"a/b", u"\\c", u"txt");
    EXPECT_EQ(std::u16string(out), u"C:a\\b\\c.txt");
    OsPathMake(out, 64, nullptr, u"dir\\", u"f", u".e");
    EXPECT_EQ(std::u16string(out), u"dir\\f.e");
    OsPathMake(out, 64, nullptr, nullptr, u"f", nullptr);
    EXPECT_EQ(std::u16string(out), u"f");
    OsPathMake(out, 6, u"C:", u"abc", u"def", u"g");
    EXPECT_EQ(std::u16string(out), u"C:abc");
}

TEST(OsPath, CommonPrefixAndRelativePaths) {
    EXPECT_EQ(PathCommonPrefixLen(u"C:\\a\\b", u"C:\\a\\c"), 5);
    EXPECT_EQ(PathCommonPrefixLen(u"C:\\x", u"D:\\x"), 0);
    EXPECT_EQ(PathCommonPrefixLen(u"C:\\Games\\A", u"c:\\GAMES\\B"), 9);
    EXPECT_EQ(PathCommonPrefixLen(u"/home/u/a", u"/home/v"), 6);

    struct Case { uint32_t fromIsDir; const char16_t* from; const char16_t* to; int result; const char16_t* out; };
    const Case cases[] = {
        {2, u"C:\\a\\b\\", u"C:\\a\\c\\f.txt", 1, u"..\\c\\f.txt"},
        {2, u"C:\\a\\", u"C:\\a\\f.txt", 1, u".\\f.txt"},
        {0, u"C:\\a\\b\\x.exe", u"C:\\a\\f.txt", 1, u"..\\f.txt"},
        {2, u"C:\\a\\b\\c\\", u"C:\\a\\f.txt", 1, u"..\\..\\f.txt"},
        {2, u"C:\\x\\", u"D:\\y", 0, u""},
    };
    for (const Case& c : cases) {
        char16_t out[64];
        EXPECT_EQ(PathMakeRelative(out, c.fromIsDir, c.from, 0, c.to, 64), c.result);
        EXPECT_EQ(std::u16string(out), c.out);
    }
}

TEST(OsPath, RelativeFormsAndExtensions) {
    EXPECT_EQ(PathIsRel(u""), 1);
    EXPECT_EQ(PathIsRel(u"\\x"), 0);
    EXPECT_EQ(PathIsRel(u"/x"), 0);
    EXPECT_EQ(PathIsRel(u"C:x"), 0);
    EXPECT_EQ(PathIsRel(u"x\\y"), 1);
    const char16_t* path = u"C:\\dir.d\\file";
    EXPECT_EQ(PathFindExt(path), path + 13);  // the end, not ".d"
    const char16_t* withExt = u"/a/b.tar.gz";
    EXPECT_EQ(std::u16string(PathFindExt(withExt)), u".gz");
    const char16_t* end = nullptr;
    const char16_t* unc = u"\\\\srv\\share";
    EXPECT_EQ(PathSkipUncPrefix(unc, &end), unc + 11);
    EXPECT_EQ(end, unc + 11);
}

class OsPathDirs : public ::testing::Test {
protected:
    TestScratch scratch{"path"};
    std::string root = scratch.Dir();
    void Touch(const std::string& rel, const std::string& text = "x") {
        std::ofstream(root + "/" + rel) << text;
    }
};

TEST_F(OsPathDirs, CreateDirectoryChainsAndResultCodes) {
    std::u16string chain = W(root) + u"\\a\\b\\c";
    EXPECT_EQ(PathCreateDirectory(chain.c_str(), 0), 1u);  // parents missing
    EXPECT_EQ(PathCreateDirectory(chain.c_str(), PATH_CREATE_PARENTS), 0u);
    struct stat st;
    EXPECT_EQ(stat((root + "/a/b/c").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 022, 0u);  // nobody else may write
    EXPECT_EQ(PathCreateDirectory(chain.c_str(), 0), 0u);
    EXPECT_EQ(PathCreateDirectory(chain.c_str(), PATH_CREATE_EXISTING_FAILS), 4u);
    EXPECT_EQ(PathCreateDirectory(chain.c_str(), PATH_CREATE_SYSTEM_ERROR | PATH_CREATE_EXISTING_FAILS), 183u);
    Touch("file");
    std::u16string file = W(root) + u"/file";
    EXPECT_EQ(PathCreateDirectory(file.c_str(), 0), 3u);
    std::u16string dirPart = W(root) + u"/d/name.txt";
    EXPECT_EQ(PathCreateDirectory(dirPart.c_str(), PATH_CREATE_DIR_PART), 0u);
    EXPECT_EQ(stat((root + "/d").c_str(), &st), 0);
    EXPECT_TRUE(OsFileExists(file.c_str()));
    EXPECT_FALSE(OsFileExists((W(root) + u"/d").c_str()));

    // Removing with parents stops at the first folder that is not empty.
    PathRemoveDirectory(chain.c_str(), PATH_REMOVE_PARENTS);
    EXPECT_NE(stat((root + "/a").c_str(), &st), 0);
    EXPECT_EQ(stat(root.c_str(), &st), 0);
    EXPECT_TRUE(OsRemoveFile(file.c_str()));
    EXPECT_FALSE(OsRemoveFile(file.c_str()));
}

TEST_F(OsPathDirs, FindFilesByPatternKindAndRecursion) {
    mkdir((root + "/sub").c_str(), 0755);
    mkdir((root + "/.hid").c_str(), 0755);
    Touch("a.txt", "12345");
    Touch("B.TXT");
    Touch("c.dat");
    Touch(".h.txt");
    Touch("sub/d.txt");
    Touch(".hid/e.txt");
    auto find = [&](const std::u16string& pattern, uint32_t flags) {
        Array<PathFindRecord> found;
        PathFindFiles(&found, pattern.c_str(), flags);
        std::vector<std::string> names;
        for (const PathFindRecord& r : found) {
            std::u16string p = r.path;
            names.push_back(std::string(p.begin() + long(root.size()), p.end()) + ":" + std::to_string(r.kind));
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(find(W(root) + u"/*.txt", PATH_FIND_FILES), (std::vector<std::string>{"/B.TXT:1", "/a.txt:1"}));
    EXPECT_EQ(find(W(root) + u"/*.txt", PATH_FIND_FILES | PATH_FIND_HIDDEN),
              (std::vector<std::string>{"/.h.txt:5", "/B.TXT:1", "/a.txt:1"}));
    EXPECT_EQ(find(W(root) + u"/*", PATH_FIND_DIRS), (std::vector<std::string>{"/sub:2"}));
    EXPECT_EQ(find(W(root) + u"/*.txt", PATH_FIND_FILES | PATH_FIND_RECURSE),
              (std::vector<std::string>{"/B.TXT:1", "/a.txt:1", "/sub\\d.txt:1"}));
    EXPECT_EQ(find(W(root) + u"/**.txt", PATH_FIND_FILES | PATH_FIND_HIDDEN).size(), 5u);
    Array<PathFindRecord> one;
    PathFindFiles(&one, (W(root) + u"/a.txt").c_str(), PATH_FIND_FILES);
    ASSERT_EQ(one.count, 1u);
    EXPECT_EQ(one[0].size, 5u);
    EXPECT_GT(one[0].lastWriteTime, 132223104000000000ull);  // after 2020
    EXPECT_TRUE(find(W(root) + u"/missing/*", PATH_FIND_FILES).empty());
}

// Links planted in a walked folder lead out of it: to a folder with files
// of its own, to a file, to nothing. None is listed or walked into; what
// really lies in the folder still is.
TEST_F(OsPathDirs, FindFilesNeitherListsNorFollowsSymbolicLinks) {
    const std::string outside = root + "-outside";
    mkdir(outside.c_str(), 0755);
    std::ofstream(outside + "/secret.txt") << "s";
    mkdir((root + "/sub").c_str(), 0755);
    Touch("sub/in.txt");
    Touch("own.txt");
    ASSERT_EQ(symlink(outside.c_str(), (root + "/linkdir").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), (root + "/sub/linkfile.txt").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/none").c_str(), (root + "/dangling.txt").c_str()), 0);
    const struct {
        const char16_t* pattern;
        uint32_t flags;
        std::vector<std::string> want;
    } cases[] = {
        {u"/*", PATH_FIND_FILES | PATH_FIND_DIRS, {"/own.txt:1", "/sub:2"}},
        {u"/*.txt", PATH_FIND_FILES | PATH_FIND_RECURSE, {"/own.txt:1", "/sub\\in.txt:1"}},
        {u"/**", PATH_FIND_FILES | PATH_FIND_DIRS, {"/own.txt:1", "/sub:2", "/sub\\in.txt:1"}},
    };
    for (const auto& c : cases) {
        Array<PathFindRecord> found;
        PathFindFiles(&found, (W(root) + c.pattern).c_str(), c.flags);
        std::vector<std::string> names;
        for (const PathFindRecord& r : found) {
            std::u16string p = r.path;
            names.push_back(std::string(p.begin() + long(root.size()), p.end()) + ":" + std::to_string(r.kind));
        }
        std::sort(names.begin(), names.end());
        std::u16string pattern = c.pattern;
        EXPECT_EQ(names, c.want) << std::string(pattern.begin(), pattern.end());
    }
    unlink((root + "/linkdir").c_str());
    unlink((outside + "/secret.txt").c_str());
    rmdir(outside.c_str());
}

TEST_F(OsPathDirs, FullPathsResolveDotsAgainstTheCurrentOrAGivenFolder) {
    char16_t out[OS_PATH_MAX];
    std::u16string in = W(root) + u"/x/../y/./z.txt";
    ASSERT_EQ(OsPathFull(out, in.c_str(), OS_PATH_MAX), 1);
    EXPECT_EQ(std::u16string(out), W(root) + u"/y/z.txt");
    EXPECT_EQ(OsPathFull(out, u"", OS_PATH_MAX), 0);
    EXPECT_EQ(OsPathFull(out, in.c_str(), 5), 0);  // does not fit
    EXPECT_EQ(out[0], 0);
    ASSERT_EQ(OsPathFullFrom(out, u"sub\\f.txt", OS_PATH_MAX, W(root).c_str()), 1);
    EXPECT_EQ(std::u16string(out), W(root) + u"/sub/f.txt");
    EXPECT_EQ(OsPathFullFrom(out, u"f", OS_PATH_MAX, (W(root) + u"/nowhere").c_str()), 0);
    OsGetExePath(out, OS_PATH_MAX);
    EXPECT_NE(std::u16string(out).find(u"Test_Base_Os"), std::u16string::npos);
}

std::vector<std::u16string> g_logged;
void Sink(int32_t, const char16_t* text) { g_logged.push_back(text); }

struct EnvGuard {
    std::vector<std::pair<std::string, std::string>> saved;
    std::vector<std::string> unset;
    void Set(const char* name, const char* value) {
        if (const char* old = getenv(name)) saved.push_back({name, old}); else unset.push_back(name);
        if (value) setenv(name, value, 1); else unsetenv(name);
    }
    ~EnvGuard() {
        for (auto& [n, v] : saved) setenv(n.c_str(), v.c_str(), 1);
        for (auto& n : unset) unsetenv(n.c_str());
    }
};

TEST_F(OsPathDirs, UserFoldersComeFromXdgAndRefuseRelativeValues) {
    EnvGuard env;
    env.Set("HOME", root.c_str());
    env.Set("XDG_DATA_HOME", (root + "/data").c_str());
    env.Set("XDG_CONFIG_HOME", "relative/config");
    g_logged.clear();
    LogAddSink(Sink);
    char16_t out[OS_PATH_MAX];
    ASSERT_EQ(OsGetUserFolder(OS_FOLDER_DATA, out, OS_PATH_MAX), 1);
    EXPECT_EQ(std::u16string(out), W(root) + u"/data");
    ASSERT_EQ(OsGetUserFolder(OS_FOLDER_CONFIG, out, OS_PATH_MAX), 1);
    EXPECT_EQ(std::u16string(out), W(root) + u"/.config");
    EXPECT_FALSE(g_logged.empty());
    EXPECT_NE(g_logged.back().find(u"XDG_CONFIG_HOME is not an absolute path"), std::u16string::npos);

    // Documents from user-dirs.dirs; a relative entry there is refused too.
    env.Set("XDG_DOCUMENTS_DIR", nullptr);
    env.Set("XDG_DESKTOP_DIR", nullptr);
    env.Set("XDG_CONFIG_HOME", (root + "/cfg").c_str());
    mkdir((root + "/cfg").c_str(), 0700);
    std::ofstream(root + "/cfg/user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"Desk\"\n";
    GetPersonalDir(out, OS_PATH_MAX);
    EXPECT_EQ(std::u16string(out), W(root) + u"/Docs");
    ASSERT_EQ(OsGetUserFolder(OS_FOLDER_DESKTOP, out, OS_PATH_MAX), 1);
    EXPECT_EQ(std::u16string(out), W(root) + u"/Desktop");

    // The documents folder named in the environment comes first, for the
    // personal folder and the user-folder query alike; a relative one is
    // refused with a logged error.
    env.Set("XDG_DOCUMENTS_DIR", "Docs2");
    g_logged.clear();
    GetPersonalDir(out, OS_PATH_MAX);
    EXPECT_EQ(std::u16string(out), W(root) + u"/Docs");
    ASSERT_FALSE(g_logged.empty());
    EXPECT_NE(g_logged.back().find(u"XDG_DOCUMENTS_DIR is not an absolute path"), std::u16string::npos);
    env.Set("XDG_DOCUMENTS_DIR", (root + "/EnvDocs/").c_str());
    GetPersonalDir(out, OS_PATH_MAX);
    EXPECT_EQ(std::u16string(out), W(root) + u"/EnvDocs");
    ASSERT_EQ(OsGetUserFolder(OS_FOLDER_DOCUMENTS, out, OS_PATH_MAX), 1);
    EXPECT_EQ(std::u16string(out), W(root) + u"/EnvDocs");

    // A runtime folder that others can enter is not used.
    mkdir((root + "/run").c_str(), 0755);
    env.Set("XDG_RUNTIME_DIR", (root + "/run").c_str());
    ASSERT_EQ(OsGetUserFolder(OS_FOLDER_RUNTIME, out, OS_PATH_MAX), 1);
    EXPECT_NE(std::u16string(out), W(root) + u"/run");
    chmod((root + "/run").c_str(), 0700);
    ASSERT_EQ(OsGetUserFolder(OS_FOLDER_RUNTIME, out, OS_PATH_MAX), 1);
    EXPECT_EQ(std::u16string(out), W(root) + u"/run");
    LogRemoveSink(Sink);
}

TEST(OsLocale, LanguageAndCountryClasses) {
    EXPECT_EQ(OsLanguageFromLcid(0x412), 1);
    EXPECT_EQ(OsLanguageFromLcid(0x404), 6);
    EXPECT_EQ(OsLanguageFromLcid(0x804), 7);
    EXPECT_EQ(OsLanguageFromLcid(0x409), 0);
    EXPECT_EQ(OsLanguageFromLcid(0x0004), 0);  // Chinese without a sub-language
    EXPECT_EQ(OsLanguageFromLcid(0x403), 5);   // Catalan
    struct Case { const char* lang; const char* env; int32_t language; int32_t country; };
    const Case cases[] = {
        {"LANG", "ko_KR.UTF-8", 1, 1},
        {"LANG", "zh_TW.UTF-8", 6, -1},
        {"LANG", "zh_SG", 7, -1},
        {"LANG", "en_US.UTF-8", 0, 0},
        {"LANG", "de_DE@euro", 3, -1},
        {"LANG", "C", 0, -1},
        {"LC_ALL", "pl_PL.UTF-8", 9, -1},
        {"LANG", "ko_KR;rm -rf", 0, -1},  // malformed: refused
    };
    for (const Case& c : cases) {
        EnvGuard env;
        env.Set("LC_ALL", nullptr);
        env.Set("LC_MESSAGES", nullptr);
        env.Set(c.lang, c.env);
        EXPECT_EQ(OsGetUserLanguage(), c.language) << c.env;
        EXPECT_EQ(OsGetUserCountryClass(), c.country) << c.env;
    }
    EXPECT_EQ(OsCountryClassFromCode(82), 1);
    EXPECT_EQ(OsCountryClassFromCode(49), -1);
    EXPECT_EQ(OsCountryClassFromCode(2), 0);
}

TEST(OsPathDeathTest, CallerErrorsAreAssertions) {
    char16_t buf[OS_PATH_PART_MAX] = u"a";
    EXPECT_EXIT(OsPathSplit(buf, nullptr, buf, nullptr, nullptr), ::testing::ExitedWithCode(1), "OsPath");
    char16_t out[16];
    EXPECT_EXIT(OsPathMake(out, 16, u"C:\\", u"", u"", u""), ::testing::ExitedWithCode(1), "OsPath");
    EXPECT_EXIT(OsGetModulePath(nullptr, nullptr, 4), ::testing::ExitedWithCode(1), "OsPath");
}

}  // namespace
