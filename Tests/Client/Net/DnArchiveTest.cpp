// The data archive beside the executable and the disc install, each run in a
// child process whose program lies in a scratch home (the archive is named
// after the executable's folder): two discs copied into the archive with the
// prompt for the second answered by changing the disc folder, a wrong disc
// that keeps the prompt up, a closed prompt that cancels, and a second copy
// of the program that says so and ends with a failure status.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Base/Exe/ExeFile.h"
#include "Base/Exe/ExeIo.h"
#include "Base/Os/OsInput.h"
#include "Base/Os/OsInstance.h"
#include "Base/Os/OsReg.h"
#include "Base/Os/OsWindow.h"
#include "Client/Net/DnArchive.h"
#include "Client/Net/DnDlg.h"
#include "Client/Net/DnStart.h"
#include "Shell/InInstall.h"
#include "Tests/Shell/ChildRun.h"
#include "Tests/Support/ArchiveText.h"

namespace {

const int s_headless = setenv("SDL_VIDEODRIVER", "dummy", 1);
const char kCaseVar[] = "VY_TEST_DN_ARCHIVE";

const char* const kStrings[IN_STRING_COUNT] = {
    "Velmora", "&Location", "&Folders", "Select installation folder", "Invalid folder name",
    "Error: unable to create folder.", "OK", "Cancel", "C:\\Program Files", "Velmora Web Site",
    "Velmora Support Web Site", "https://www.velmora.example/", "https://support.velmora.example/",
    "Not enough space: %u MB needed, %u MB free", "Uninstall Successful"};

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Discs() { return std::string(getenv("HOME")) + "/discs"; }

std::string s_case;
std::vector<uint32_t> s_prompts;

// "counts": every disc claims all the bytes, so the bytes done before disc 2
// already reach the total.
void WriteIni(uint32_t disc, uint32_t last, uint32_t chapter) {
    const uint32_t own = s_case == "counts" ? last * 1000 : disc * 1000;
    std::ofstream(Discs() + "/CDROM.ini") << "[CDROM]\nBytes=" << own << "," << last * 1000 << "\nDisc=" << disc
                                          << "," << last << "\nChapter=" << chapter << "\n";
}

void MakeDiscArchive(const std::string& name, uint32_t firstId, uint32_t count) {
    const std::u16string path = Wide(Discs() + "/data/" + name);
    uint32_t err = 0;
    ArchiveFile* a = ExeFileOpenArchive(path.c_str(), FILE_OPEN_WRITE, &err, nullptr);
    if (!a) _exit(40);
    for (uint32_t id = firstId; id < firstId + count; ++id) {
        const std::string text = "file " + std::to_string(id);
        uint32_t h = 0;
        ExeFileStreamWrite(a, id, 0, text.data(), uint32_t(text.size()), 0, &h);
        ExeFileStreamClose(a, id, 0, &h);
    }
    if (ExeFileCommitWait(a)) _exit(41);
    ExeFileCloseArchive(a);
}

void Click(uint32_t window, int x, int y) {
    const uint32_t pos = uint32_t(x) | uint32_t(y) << 16;
    OsWindowPostMessage(window, WM_LBUTTONDOWN, 1, pos);
    OsWindowPostMessage(window, WM_LBUTTONUP, 0, pos);
}


// The player at the prompt: "two" inserts disc 2 at once; "wrong" first
// inserts disc 1 again; "cancel" closes the window; "quit" says the prompt
// is up and leaves it waiting (the test then sends the quit signal).
void AnswerPrompt(DnDlg* w, uint32_t disc) {
    s_prompts.push_back(disc);
    const uint32_t handle = OsWindowGetHandle(w);
    if (s_case == "quit") {
        std::fprintf(stderr, "disc %u asked for\n", disc);
        std::fflush(stderr);
        return;
    }
    if (s_case == "cancel") {
        OsWindowPostMessage(handle, WM_CLOSE, 0, 0);
        return;
    }
    if (s_case == "wrong" && s_prompts.size() == 1) WriteIni(1, 2, 3);
    else WriteIni(disc, 2, 3);
    // The OK button of the prompt.
    Click(handle, 400, 320);
}

std::string ChapterMark() {
    OsRegKey key = OsRegOpenKey(HKEY_CURRENT_USER, InGetInstallKey(), KEY_READ);
    char16_t out[16] = u"";
    if (key) {
        OsRegReadString(key, u"Chapter 3", 16, out);
        OsRegCloseKey(key);
    }
    return std::string(out, out + std::char_traits<char16_t>::length(out));
}

TEST(DnArchiveChild, Run) {
    const char* c = getenv(kCaseVar);
    if (!c) GTEST_SKIP() << "runs inside the DnArchive tests";
    s_case = c;
    InInit(kStrings, nullptr);
    int rc = 0;
    auto check = [&rc](bool ok, const char* what) {
        fprintf(stderr, "%s %s\n", what, ok ? "ok" : "wrong");
        if (!ok) rc = 30;
    };
    if (s_case == "second") {
        // The first copy holds the instance lock; this one is told that
        // the other copy's window came to the front.
        OsSingleInstanceSetFinder([](const char16_t*) { return true; });
        check(DnStartup() == 0, "startup refused");
        check(ExeGetExitStatus() != 0, "failure status");
        check(!DnArchiveIsOpen(), "no archive");
        fflush(nullptr);
        _exit(rc);
    }
    if (s_case == "unopenable") {
        // Something that is no archive holds the archive's name: every
        // attempt fails, the error is shown (here: logged) and start-up ends
        // with a failure status; the thing itself stays as it was.
        char exe[4096];
        const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
        exe[len > 0 ? len : 0] = 0;
        std::string dat = exe;
        dat = dat.substr(0, dat.rfind('/')) + "/Vy.dat";
        mkdir(dat.c_str(), 0700);
        std::ofstream(dat + "/kept") << "kept";
        // The player reads the error window and presses its OK.
        static bool shown = false;
        DnErrorSetHook([](DnDlg* w) {
            shown = true;
            Click(OsWindowGetHandle(w), 400, 270);
        });
        check(DnStartup() == 0, "startup refused");
        check(shown, "error window");
        check(ExeGetExitStatus() != 0, "failure status");
        std::ifstream in(dat + "/kept");
        std::string kept;
        in >> kept;
        check(kept == "kept", "nothing lost");
        fflush(nullptr);
        _exit(rc);
    }
    mkdir(Discs().c_str(), 0700);
    mkdir((Discs() + "/data").c_str(), 0700);
    MakeDiscArchive("Vy.dat", 100, 3);
    MakeDiscArchive("Vy2.dat", 200, 2);
    WriteIni(1, 2, 3);
    OsRegKey key = OsRegCreateKey(HKEY_CURRENT_USER, InGetInstallKey(), KEY_ALL_ACCESS);
    const std::u16string source = Wide(Discs() + "/data");
    OsRegWriteString(key, u"CD", source.c_str());
    // An installed copy: the chapter mark goes beside its install path.
    char exe[4096];
    const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[len > 0 ? len : 0] = 0;
    OsRegWriteString(key, u"Path", Wide(exe).c_str());
    OsRegCloseKey(key);

    if (s_case == "quit") OsInputCatchQuitSignals();
    if (!DnStartup()) _exit(20);
    check(DnArchiveIsOpen() == 1, "archive open");
    DnArchiveSetDiscPromptHook(AnswerPrompt);
    const uint32_t result = DnArchiveInstallFromDisc();
    ArchiveFile* a = DnArchiveGetFileSystem();
    const bool cancel = s_case == "cancel" || s_case == "quit";
    check(result == (cancel ? 0u : 1u), "result");
    check(ArchiveFileText(a, 100) == "file 100" && ArchiveFileText(a, 102) == "file 102", "disc 1 copied");
    check(ArchiveFileText(a, 201) == (cancel ? "<none>" : "file 201"), "disc 2");
    check(ChapterMark() == (cancel ? "" : "1"), "chapter mark");
    const std::vector<uint32_t> prompts = s_case == "wrong" ? std::vector<uint32_t>{2, 2} : std::vector<uint32_t>{2};
    check(s_prompts == prompts, "prompts");
    DnShutdown();
    fflush(nullptr);
    exit(rc);
}

struct ChildResult {
    int status = -1;
    std::string err;
};

ChildResult RunChild(const std::string& program, const std::string& home, const char* which) {
    ChildResult r;
    int errFd = -1;
    const pid_t pid = childrun::Spawn({program, "--gtest_filter=DnArchiveChild.Run"},
                                      childrun::Environment(home, {std::string(kCaseVar) + "=" + which}, "GTEST_"),
                                      &errFd);
    if (!pid) return r;
    // The "quit" case's prompt waits for the quit signal.
    r.err = childrun::ReadAndStopWhen(pid, errFd, 60000, [](const std::string& e) {
        return e.find("disc 2 asked for\n") != std::string::npos;
    });
    int status = 0;
    if (childrun::Reap(pid, &status) && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    return r;
}

class DnArchiveT : public ::testing::TestWithParam<const char*> {};

TEST_P(DnArchiveT, DiscInstall) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    std::string home, program;
    ASSERT_TRUE(childrun::MakeHome(self, "dnarchive", &home, &program));
    const ChildResult r = RunChild(program, home, GetParam());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("wrong"), std::string::npos) << r.err;
    childrun::RemoveTree(home);
}
// "quit": a quit signal while the install waits for disc 2 ends it at once,
// as a cancel does (disc 1 stays copied), and the program ends of itself.
INSTANTIATE_TEST_SUITE_P(Roads, DnArchiveT, ::testing::Values("two", "wrong", "cancel", "counts", "quit"));

TEST(DnArchive, AnArchiveThatCannotBeOpenedEndsTheStartWithAnError) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    std::string home, program;
    ASSERT_TRUE(childrun::MakeHome(self, "dnopen", &home, &program));
    const ChildResult r = RunChild(program, home, "unopenable");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Unable To Open Archive File"), std::string::npos) << r.err;
    childrun::RemoveTree(home);
}

TEST(DnArchive, SecondCopySaysSoAndFails) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    std::string home, program;
    ASSERT_TRUE(childrun::MakeHome(self, "dnsecond", &home, &program));
    // This process is the first copy: it holds the lock in the child's
    // runtime folder.
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    int notFound = 0;
    ASSERT_EQ(OsSingleInstanceLock(u"Velmora", &notFound), 0);
    const ChildResult r = RunChild(program, home, "second");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("already running"), std::string::npos) << r.err;
    childrun::RemoveTree(home);
}

}  // namespace
