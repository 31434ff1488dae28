// The install folder chooser: it lists only plain folders, never leaves the
// home folder (links, "..", a start folder elsewhere, a folder swapped for a
// link after it was listed), pages long lists, and confirms the folder shown
// joined with the product folder name once the folder check accepts it.
#include "Client/Net/DnFolder.h"

#include "Base/Os/OsInput.h"
#include "Base/Os/OsMessage.h"
#include "Base/rtl/Str.h"
#include "Client/Net/DnDlg.h"
#include "Shell/InFolder.h"
#include "Shell/InInstall.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Support/TestScratch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string N(const char16_t* s) {
    char buf[4096];
    StrToUtf8(buf, sizeof buf, s);
    return buf;
}

// The player: one step per call, each a command and an action before it.
struct Step {
    int32_t               command;
    std::function<void()> before;
};
std::vector<Step> s_steps;
std::vector<std::string> s_shown;
size_t s_next;

void Play(DnDlg* w) {
    s_shown.push_back(DnFolderShown(w));
    if (s_next >= s_steps.size()) {
        w->OnCommand(DN_FOLDER_CANCEL);
        return;
    }
    const Step& step = s_steps[s_next++];
    if (step.before) step.before();
    w->OnCommand(step.command);
}

uint64_t Plenty(const char16_t*) { return 4000000000ull; }
bool Quiet(uintptr_t, const char*, const char*, uint32_t) { return true; }

class DnFolder : public ::testing::Test {
protected:
    void SetUp() override {
        InTestEnsureInit();
        root = TestScratchForProcess("dnfolder");
        home = root + "/home";
        outside = root + "/outside";
        for (const std::string& d : {home, outside, home + "/Games", home + "/Zeta", home + "/.hidden"})
            ASSERT_EQ(mkdir(d.c_str(), 0700), 0) << d;
        ASSERT_EQ(symlink(outside.c_str(), (home + "/away").c_str()), 0);
        std::ofstream(home + "/file") << "x";
        const char* h = std::getenv("HOME");
        oldHome = h ? h : "";
        setenv("HOME", home.c_str(), 1);
        DnFolderSetHook(Play);
        InFolderSetFreeSpaceCall(Plenty);
        before = OsMessageSetHandler(Quiet);
        s_steps.clear();
        s_shown.clear();
        s_next = 0;
    }
    void TearDown() override {
        OsMessageSetHandler(before);
        InFolderSetFreeSpaceCall(nullptr);
        DnFolderSetHook(nullptr);
        setenv("HOME", oldHome.c_str(), 1);
        TestScratchRemove(root);
    }
    // Runs the chooser from `start`; the folder it leaves.
    uint32_t Browse(const std::string& start, std::string* result) {
        char16_t folder[4096];
        StrCopy(folder, W(start).c_str(), 4096);
        const uint32_t r = InFolderBrowse(4096, folder);
        *result = N(folder);
        return r;
    }
    std::string root, home, outside, oldHome;
    OsMessageHandler before = nullptr;
};

TEST_F(DnFolder, ListsOnlyPlainFoldersSorted) {
    EXPECT_EQ(DnFolderList(home), (std::vector<std::string>{"Games", "Zeta"}));
    EXPECT_TRUE(DnFolderList(home + "/file").empty());
    EXPECT_TRUE(DnFolderList(root + "/none").empty());
}

TEST_F(DnFolder, ConfirmsAFolderInsideTheHomeFolderOnly) {
    struct Case {
        const char*          name;
        std::string          start;
        std::vector<Step>    steps;
        uint32_t             confirmed;
        std::string          result;
        std::vector<std::string> shown;
    } cases[] = {
        {"enter and confirm", home, {{DN_FOLDER_ENTRY, nullptr}, {DN_FOLDER_OK, nullptr}}, 1,
         home + "/Games/Velmora", {home, home + "/Games"}},
        {"a start folder outside begins at home", outside + "/Velmora", {{DN_FOLDER_OK, nullptr}}, 1,
         home + "/Velmora", {home}},
        {"a start folder through a link begins at home", home + "/away/Velmora", {{DN_FOLDER_OK, nullptr}}, 1,
         home + "/Velmora", {home}},
        {"a start folder not yet made begins at its parent", home + "/Zeta/New/Velmora", {{DN_FOLDER_OK, nullptr}},
         1, home + "/Zeta/Velmora", {home + "/Zeta"}},
        {"up never passes home", home + "/Games",
         {{DN_FOLDER_UP, nullptr}, {DN_FOLDER_UP, nullptr}, {DN_FOLDER_OK, nullptr}}, 1, home + "/Velmora",
         {home + "/Games", home, home}},
        {"a folder swapped for a link is not entered", home,
         {{DN_FOLDER_ENTRY,
           [this] {
               rmdir((home + "/Games").c_str());
               symlink(outside.c_str(), (home + "/Games").c_str());
           }},
          {DN_FOLDER_OK, nullptr}},
         1, home + "/Velmora", {home, home}},
        {"cancel leaves the folder", home + "/Games", {{DN_FOLDER_CANCEL, nullptr}}, 0, home + "/Games",
         {home + "/Games"}},
    };
    for (Case& c : cases) {
        unlink((home + "/Games").c_str());
        mkdir((home + "/Games").c_str(), 0700);
        s_steps = c.steps;
        s_shown.clear();
        s_next = 0;
        std::string result;
        EXPECT_EQ(Browse(c.start, &result), c.confirmed) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(s_shown, c.shown) << c.name;
        // The check made nothing that stays.
        EXPECT_NE(access((home + "/Velmora").c_str(), F_OK), 0) << c.name;
    }
}

TEST_F(DnFolder, LongListsArePaged) {
    for (int i = 0; i < 12; ++i) ASSERT_EQ(mkdir((home + "/Zeta/f" + std::to_string(10 + i)).c_str(), 0700), 0);
    // The entries keep their index in the listing: the first of the second
    // page is number 9.
    s_steps = {{DN_FOLDER_NEXT, nullptr}, {DN_FOLDER_ENTRY + 9, nullptr}, {DN_FOLDER_OK, nullptr}};
    std::string result;
    EXPECT_EQ(Browse(home + "/Zeta", &result), 1u);
    EXPECT_EQ(result, home + "/Zeta/f19/Velmora");
}

// A quit request (a quit signal while the chooser waits) ends the choice at
// once as a cancel does: the folder stays, and the player is not asked again.
TEST_F(DnFolder, AQuitRequestEndsTheChoiceAsACancel) {
    s_steps = {{DN_FOLDER_ENTRY, [] { OsInputRequestClose(); }}};
    std::string result;
    const uint32_t confirmed = Browse(home, &result);
    const bool quitWaits = OsInputCloseRequested() != 0;
    OsInputClearThreadQueue();
    EXPECT_EQ(confirmed, 0u);
    EXPECT_EQ(result, home);
    EXPECT_EQ(s_shown, std::vector<std::string>{home});
    EXPECT_TRUE(quitWaits);  // for the update's loop, which ends the program
}

}  // namespace
