// Installation: install into a scratch home and uninstall back to exactly
// the state before; the scope the rights decide; undo after a failure; the
// settings in the registry; desktop entries checked by desktop-file-validate
// and the self-delete script by sh -n, shellcheck and a real run.
#include "Base/Os/OsPatch.h"
#include "Base/Os/OsReg.h"
#include "Platform/Os/PlatReg.h"
#include "Shell/InInstall.h"
#include "Shell/InInstallInternal.h"

#include <gtest/gtest.h>

#include "Tests/Support/TestScratch.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Tests/Shell/ChildRun.h"

extern char** environ;

#include "Tests/Shell/InTestInit.h"

namespace {

const char* const* const kStrings = InTestStrings();

void EnsureInit() { InTestEnsureInit(); }

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Every file and folder below root: its mode and, for files, its bytes.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> out;
    std::vector<std::string> todo{root};
    while (!todo.empty()) {
        std::string dir = todo.back();
        todo.pop_back();
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n == "." || n == "..") continue;
                std::string p = dir + "/" + n;
                struct stat st;
                lstat(p.c_str(), &st);
                std::string mode = std::to_string(st.st_mode);
                if (S_ISDIR(st.st_mode)) {
                    out[p] = "dir " + mode;
                    todo.push_back(p);
                } else {
                    out[p] = "file " + mode + " " + ReadAll(p);
                }
            }
            closedir(d);
        }
    }
    return out;
}

// Runs a tool found on PATH with its output captured; its exit code.
int RunTool(const std::vector<std::string>& args, std::string* output) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    char buf[4096];
    ssize_t got;
    while ((got = read(fds[0], buf, sizeof buf)) > 0) output->append(buf, size_t(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string RegString(OsRegKey root, const char16_t* key, const char16_t* name) {
    OsRegKey k = OsRegOpenKey(root, key, KEY_READ);
    if (!k) return "<no key>";
    char16_t value[260];
    OsRegReadString(k, name, 260, value);
    OsRegCloseKey(k);
    std::string out;
    for (const char16_t* p = value; *p; ++p) out.push_back(char(*p));
    return out;
}

bool WaitFor(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    struct stat st;
    while (lstat(path.c_str(), &st) != 0)
        if (std::chrono::steady_clock::now() > deadline) return false;
        else std::this_thread::yield();
    return true;
}

bool WaitGone(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    struct stat st;
    while (lstat(path.c_str(), &st) == 0)
        if (std::chrono::steady_clock::now() > deadline) return false;
        else std::this_thread::yield();
    return true;
}

const char16_t kInstallKey[] = u"Software\\Corvane\\Velmora";
const char16_t kUninstallKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velmora";

class InInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureInit();
        m_root = TestScratchMake("ininstall");
        ASSERT_FALSE(m_root.empty());
        m_home = m_root + "/home";
        m_out = m_root + "/out";
        ASSERT_EQ(mkdir(m_home.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(m_out.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((m_root + "/run").c_str(), 0700), 0);
        setenv("HOME", m_home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
        for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR"})
            unsetenv(v);
        // A user who has used the registry before, and a machine hive that
        // cannot be written (an ordinary user's view of it).
        ASSERT_EQ(mkdir((m_home + "/.config").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((m_home + "/.config/Velmora").c_str(), 0700), 0);
        PlatRegSetHiveFile(PLAT_REG_USER, (m_home + "/.config/Velmora/registry").c_str(), false);
        std::ofstream(m_root + "/notadir") << "x";
        PlatRegSetHiveFile(PLAT_REG_MACHINE, (m_root + "/notadir/registry").c_str(), false);
        OsRegKey k = OsRegCreateKey(HKEY_CURRENT_USER, u"Software\\Other", KEY_ALL_ACCESS);
        ASSERT_TRUE(k);
        OsRegWriteString(k, u"Kept", u"yes");
        OsRegCloseKey(k);
    }
    void TearDown() override {
        OsPatchUnlock();
        PlatRegSetHiveFile(PLAT_REG_USER, nullptr, false);
        PlatRegSetHiveFile(PLAT_REG_MACHINE, nullptr, true);
        TestScratchRemove(m_root);
    }
    // A stand-in program: records that it started, with its arguments.
    std::string Image() const {
        return "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + m_out + "/started.part'\nmv '" + m_out +
               "/started.part' '" + m_out + "/started'\n";
    }
    std::string m_root, m_home, m_out;
};

}  // namespace

TEST_F(InInstallTest, InstallThenUninstallLeavesTheHomeAsItWas) {
    ASSERT_EQ(mkdir((m_home + "/Desktop").c_str(), 0755), 0);  // this user has a desktop
    const auto before = Snapshot(m_home);
    const std::string exe = m_home + "/Game Files/Velmora/Vy";
    const std::string image = Image();
    ASSERT_EQ(InInstallImage(image.data(), uint32_t(image.size()), W(exe).c_str(), nullptr), 1);
    OsPatchUnlock();
    // The installed program, written beside itself as ".tmp" and started.
    ASSERT_TRUE(WaitFor(m_out + "/started"));
    EXPECT_EQ(ReadAll(m_out + "/started").substr(0, exe.size() + 5), exe + ".tmp\n");
    EXPECT_EQ(ReadAll(exe), image);
    struct stat st;
    ASSERT_EQ(stat(exe.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(stat((m_home + "/Game Files").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);

    // Per user: the keys under the current user, nothing for the machine.
    char16_t path[260];
    uint32_t scope = 0;
    InGetInstallPathScope(260, path, &scope);
    EXPECT_EQ(scope, uint32_t(IN_SCOPE_USER));
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kInstallKey, u"Path"), exe);
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kUninstallKey, u"DisplayName"), "Velmora");
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kUninstallKey, u"UninstallString"), "\"" + exe + "\" -uninstall");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kInstallKey, u"Path"), "<no key>");

    // Desktop entries: menu folder with the two web links, and the desktop.
    const std::string menu = m_home + "/.local/share/applications/Velmora";
    const std::vector<std::string> entries = {menu + "/Velmora.desktop", menu + "/Velmora Web Site.desktop",
                                              menu + "/Velmora Support Web Site.desktop",
                                              m_home + "/Desktop/Velmora.desktop"};
    for (const std::string& e : entries) {
        std::string out;
        EXPECT_EQ(RunTool({"desktop-file-validate", e}, &out), 0) << e << ": " << out;
        EXPECT_EQ(out, "") << e;
        ASSERT_EQ(stat(e.c_str(), &st), 0) << e;
        EXPECT_EQ(st.st_mode & 077, 0u) << e;
    }
    EXPECT_NE(ReadAll(menu + "/Velmora.desktop").find("\nExec=\"" + exe + "\"\n"), std::string::npos);
    EXPECT_NE(ReadAll(menu + "/Velmora Web Site.desktop").find("\nURL=https://www.velmora.example/\n"),
              std::string::npos);

    // Settings of the recorded installation go to its scope.
    InSetTerritory(4);
    EXPECT_EQ(InGetTerritory(), 4);
    InSetChapterInstalled(2);
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kInstallKey, u"Chapter 2"), "1");

    // Leftovers of a run: the data archive, a patch side file and a log.
    std::ofstream(m_home + "/Game Files/Velmora/Vy.dat") << "archive";
    std::ofstream(m_home + "/Game Files/Velmora/Vy.004") << "old";
    std::ofstream(m_home + "/Game Files/Velmora/Corvane.log") << "log";

    InUninstall();
    EXPECT_EQ(Snapshot(m_home), before);
    InGetInstallPath(260, path);
    EXPECT_EQ(path[0], 0);
    EXPECT_EQ(InGetTerritory(), -1);
}

TEST_F(InInstallTest, UserFilesOfTheUserStayOnUninstall) {
    const auto before = Snapshot(m_home);
    const std::string exe = m_home + "/Velmora/Vy";
    const std::string image = Image();
    ASSERT_EQ(InInstallImage(image.data(), uint32_t(image.size()), W(exe).c_str(), nullptr), 1);
    OsPatchUnlock();
    ASSERT_TRUE(WaitFor(m_out + "/started"));
    // A file the user put in the folder, and a pattern-looking name: kept,
    // and so is the folder that holds it.
    std::ofstream(m_home + "/Velmora/notes.log") << "mine";
    std::ofstream(m_home + "/Velmora/*.log") << "mine too";
    InUninstall();
    EXPECT_EQ(ReadAll(m_home + "/Velmora/notes.log"), "mine");
    EXPECT_EQ(ReadAll(m_home + "/Velmora/*.log"), "mine too");
    struct stat st;
    EXPECT_NE(lstat(exe.c_str(), &st), 0);
    unlink((m_home + "/Velmora/notes.log").c_str());
    unlink((m_home + "/Velmora/*.log").c_str());
    rmdir((m_home + "/Velmora").c_str());
    EXPECT_EQ(Snapshot(m_home), before);
}

// Root may write the machine's settings, but a copy that installs itself
// does so for the user running it: nothing of it lands in the machine hive.
TEST_F(InInstallTest, AnInstallByAUserWhoMayWriteTheMachineHiveIsTheUsersOwn) {
    ASSERT_EQ(mkdir((m_root + "/machine").c_str(), 0700), 0);
    const std::string machineHive = m_root + "/machine/registry";
    PlatRegSetHiveFile(PLAT_REG_MACHINE, machineHive.c_str(), false);
    const std::string exe = m_home + "/Velmora/Vy";
    const std::string image = Image();
    ASSERT_EQ(InInstallImage(image.data(), uint32_t(image.size()), W(exe).c_str(), nullptr), 1);
    OsPatchUnlock();
    ASSERT_TRUE(WaitFor(m_out + "/started"));
    uint32_t scope = 0;
    char16_t path[260];
    InGetInstallPathScope(260, path, &scope);
    EXPECT_EQ(scope, uint32_t(IN_SCOPE_USER));
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kInstallKey, u"Path"), exe);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kInstallKey, u"Path"), "<no key>");
    struct stat st;
    EXPECT_NE(lstat(machineHive.c_str(), &st), 0) << "the machine hive was written";
    InUninstall();
    EXPECT_NE(lstat(machineHive.c_str(), &st), 0);
}

// An installation for all users made by other means (recorded in the
// machine hive) is still read, its settings written there, and it is
// uninstalled from there.
TEST_F(InInstallTest, AnInstallationRecordedForTheMachineKeepsItsScope) {
    ASSERT_EQ(mkdir((m_root + "/machine").c_str(), 0700), 0);
    PlatRegSetHiveFile(PLAT_REG_MACHINE, (m_root + "/machine/registry").c_str(), false);
    const std::string exe = m_root + "/opt/Velmora/Vy";
    ASSERT_EQ(mkdir((m_root + "/opt").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((m_root + "/opt/Velmora").c_str(), 0700), 0);
    std::ofstream(exe) << "installed";
    OsRegKey k = OsRegCreateKey(HKEY_LOCAL_MACHINE, kInstallKey, KEY_ALL_ACCESS);
    ASSERT_TRUE(k);
    OsRegWriteString(k, u"Path", W(exe).c_str());
    OsRegCloseKey(k);
    const auto before = Snapshot(m_home);
    uint32_t scope = 0;
    char16_t path[260];
    InGetInstallPathScope(260, path, &scope);
    EXPECT_EQ(scope, uint32_t(IN_SCOPE_MACHINE));
    InSetTerritory(2);
    k = OsRegOpenKey(HKEY_LOCAL_MACHINE, kInstallKey, KEY_READ);
    uint32_t territory = 0;
    ASSERT_TRUE(k);
    EXPECT_TRUE(OsRegReadDword(k, u"Territory", &territory));
    OsRegCloseKey(k);
    EXPECT_EQ(territory, 2u);
    InUninstall();
    struct stat st;
    EXPECT_NE(lstat(exe.c_str(), &st), 0);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kInstallKey, u"Path"), "<no key>");
    EXPECT_EQ(Snapshot(m_home), before);
}

TEST_F(InInstallTest, FailedImageWriteUndoesTheFolder) {
    const auto before = Snapshot(m_home);
    const std::string exe = m_home + "/New/Velmora/Vy";
    InActionList list;
    // The image cannot be written (no file can be made below /proc).
    InBuildActions(&list, W(exe).c_str(), u"/proc/velmora-none/Vy", "x", 1);
    EXPECT_EQ(InRunActions(&list), 0);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(Snapshot(m_home), before);
}

TEST_F(InInstallTest, SettingsAndTheirScope) {
    // No install key: -1; a key without a number: 0; text reads as 0.
    EXPECT_EQ(InGetTerritory(), -1);
    OsRegKey user = OsRegCreateKey(HKEY_CURRENT_USER, kInstallKey, KEY_ALL_ACCESS);
    ASSERT_TRUE(user);
    EXPECT_EQ(InGetTerritory(), 0);
    OsRegWriteString(user, u"Territory", u"3");
    EXPECT_EQ(InGetTerritory(), 0);
    // Writes without a recorded installation do nothing.
    InSetTerritory(5);
    EXPECT_EQ(InGetTerritory(), 0);
    OsRegWriteString(user, u"Path", u"/opt/v/Vy");
    OsRegWriteString(user, u"CD", u"/media/disc");
    InSetTerritory(5);
    EXPECT_EQ(InGetTerritory(), 5);
    char16_t out[260];
    InGetCdPath(out, 260);
    EXPECT_EQ(std::u16string(out), u"/media/disc");
    InGetUserDir(out, 260);
    std::u16string userDir = W(m_home) + u"/Documents/Velmora";
    for (char16_t& c : userDir)
        if (c == u'/') c = u'\\';
    EXPECT_EQ(std::u16string(out), userDir);
    OsRegCloseKey(user);
    InDeleteProductKeys();
    EXPECT_EQ(InGetTerritory(), -1);

    char16_t guid[39];
    const uint8_t g[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 1, 2, 3, 4, 5, 6, 7, 8};
    InGuidToText(g, guid);
    EXPECT_EQ(std::u16string(guid), u"{76543210-BA98-FEDC-0102-030405060708}");
}

TEST(InInstall, ElevationDecisions) {
    struct Case {
        bool        admin;
        uint32_t    scope;
        bool        uac;
        uint32_t    major, minor;
        bool        asExe;
        InElevation decision;
    };
    const Case cases[] = {
        {true, IN_SCOPE_MACHINE, false, 6, 1, true, IN_ELEVATION_GO_ON},
        {false, IN_SCOPE_USER, true, 6, 1, true, IN_ELEVATION_GO_ON},      // the user's own installation
        {false, IN_SCOPE_MACHINE, false, 6, 0, true, IN_ELEVATION_ERROR},  // Vista, elevation control off
        {false, IN_SCOPE_MACHINE, true, 6, 0, true, IN_ELEVATION_RESTART},
        {false, IN_SCOPE_MACHINE, true, 6, 0, false, IN_ELEVATION_ERROR},  // running as a ".tmp" copy
        {false, IN_SCOPE_MACHINE, false, 5, 1, true, IN_ELEVATION_RESTART},
        {false, IN_SCOPE_MACHINE, false, 6, 2, true, IN_ELEVATION_RESTART},
        {false, IN_SCOPE_NONE, false, 6, 1, true, IN_ELEVATION_ERROR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InDecideElevation(c.admin, c.scope, c.uac, c.major, c.minor, c.asExe), c.decision)
            << c.admin << c.scope << c.uac << c.major << c.minor << c.asExe;
    InShellExecuteInfo info{};
    info.mask = IN_SEE_MASK_UNICODE;
    info.verb = u"runas";
    info.file = u"/bin/true";
    EXPECT_EQ(InShellExecuteEx(&info), 0u);
    info.verb = u"open";
    info.file = u"/etc/passwd";  // not this user's own file
    EXPECT_EQ(InShellExecuteEx(&info) && geteuid() != 0, false);
}

TEST_F(InInstallTest, SelfDeleteScriptIsSoundAndDeletesOnlyItsFiles) {
    const std::string folder = m_root + "/it's a \"folder\" $(x)";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string exe = folder + "/Vy", other = folder + "/other";
    std::ofstream(exe) << "program";
    std::ofstream(other) << "keep";
    const std::string scriptDir = m_root + "/script";
    ASSERT_EQ(mkdir(scriptDir.c_str(), 0700), 0);
    const std::string script = scriptDir + "/_uninvy.sh";

    // A child that lives until the test lets it end stands for the client.
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipeFds[0], 0);
    const char* holdArgs[] = {"/bin/sh", "-c", "read x", nullptr};
    pid_t hold;
    ASSERT_EQ(posix_spawn(&hold, "/bin/sh", &fa, nullptr, const_cast<char**>(holdArgs), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    close(pipeFds[0]);

    const std::string text = InSelfDeleteScript(exe, hold, script);
    {
        std::ofstream(script) << text;
    }
    std::string out;
    EXPECT_EQ(RunTool({"sh", "-n", script}, &out), 0) << out;
    out.clear();
    EXPECT_EQ(RunTool({"shellcheck", "-s", "sh", script}, &out), 0) << out;

    const char* runArgs[] = {"/bin/sh", script.c_str(), nullptr};
    pid_t runner;
    ASSERT_EQ(posix_spawn(&runner, "/bin/sh", nullptr, nullptr, const_cast<char**>(runArgs), environ), 0);
    // Nothing goes while the program runs.
    struct stat st;
    EXPECT_EQ(lstat(exe.c_str(), &st), 0);
    close(pipeFds[1]);  // the program ends
    int status;
    ASSERT_EQ(waitpid(hold, &status, 0), hold);
    ASSERT_EQ(waitpid(runner, &status, 0), runner);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(lstat(exe.c_str(), &st), 0);
    EXPECT_EQ(ReadAll(other), "keep");  // the folder is not empty: it stays
    EXPECT_TRUE(WaitGone(scriptDir));

    // The scheduled form: a private folder only the user can enter.
    std::ofstream(m_root + "/gone") << "x";
    InScheduleSelfDelete(W(m_root + "/gone").c_str());
    const std::string privateDir = InLastSelfDeleteFolder();
    ASSERT_EQ(stat(privateDir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    const std::string scheduled = ReadAll(privateDir + "/_uninvy.sh");
    EXPECT_NE(scheduled.find("pid=" + std::to_string(getpid()) + "\n"), std::string::npos);
    EXPECT_NE(scheduled.find("rm -f -- '" + m_root + "/gone'\n"), std::string::npos);
}
