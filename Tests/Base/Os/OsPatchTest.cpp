// Self-patching: the two hops of a real self-replacing program, the side
// names when the ".tmp" name is taken, and that a file is replaced under its
// name rather than written in place.
#include "Base/Os/OsPatch.h"

#include <gtest/gtest.h>

#include "Tests/Support/TestScratch.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), mode);
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

mode_t Mode(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Waits (up to a minute) until the file holds at least `lines` lines.
std::string WaitForLines(const std::string& path, size_t lines) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
        text = ReadAll(path);
        if (size_t(std::count(text.begin(), text.end(), '\n')) >= lines) break;
        std::this_thread::yield();
    }
    return text;
}

class OsPatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = TestScratchMake("ospatch");
        ASSERT_FALSE(m_dir.empty());
        // A runtime folder of our own holds the patch lock, so that the test
        // neither waits for nor blocks a client of this user.
        ASSERT_EQ(mkdir((m_dir + "/run").c_str(), 0700), 0);
        setenv("XDG_RUNTIME_DIR", (m_dir + "/run").c_str(), 1);
    }
    void TearDown() override { TestScratchRemove(m_dir); }
    std::string m_dir;
};

}  // namespace

TEST_F(OsPatchTest, TwoHopsReplaceTheRunningProgram) {
    const std::string exe = m_dir + "/Vy", image = m_dir + "/image", record = m_dir + "/record";
    const std::string probe = ReadAll(VY_PATCH_PROBE);
    ASSERT_FALSE(probe.empty());
    WriteAll(exe, probe, 0755);
    // The new image: the same program with bytes after its end, so the test
    // can tell the files apart.
    const std::string newImage = probe + std::string("new image marker\n") + std::string(70000, 'x');
    WriteAll(image, newImage, 0600);
    // Leftovers of earlier patches, with gaps between them.
    for (const char* side : {".000", ".001", ".005", ".120", ".999"}) WriteAll(exe + side, "old", 0600);

    const char* argv[] = {exe.c_str(), record.c_str(), "apply", image.c_str(), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(status, 0);

    // The first run, then the new image started under the real name with
    // the same arguments and "-image".
    const std::string expected = "run Vy " + record + " apply " + image + "\nrun Vy " + record + " apply " + image +
                                 " -image\n";
    EXPECT_EQ(WaitForLines(record, 2), expected);
    EXPECT_EQ(ReadAll(exe), newImage);
    EXPECT_EQ(Mode(exe), 0700u);
    EXPECT_TRUE(Exists(exe + ".tmp"));
    EXPECT_EQ(ReadAll(exe + ".tmp"), "");
    EXPECT_EQ(Mode(exe + ".tmp") & 077, 0u);
    for (int n = 0; n < 1000; ++n) {
        char side[16];
        std::snprintf(side, sizeof side, ".%03d", n);
        EXPECT_FALSE(Exists(exe + side)) << side;
    }
}

TEST_F(OsPatchTest, TakenTmpNameFallsBackToSideNames) {
    const std::string target = m_dir + "/app", started = m_dir + "/started";
    WriteAll(target, "old program", 0700);
    // ".tmp" and ".000" cannot be written (directories stand there): the
    // image goes to ".001" and that file is started with "-image" last.
    ASSERT_EQ(mkdir((target + ".tmp").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((target + ".000").c_str(), 0700), 0);
    const std::string script = "#!/bin/sh\nfor a in \"$@\"; do last=\"$a\"; done\nprintf '%s' \"$last\" > '" +
                               started + ".part'\nmv '" + started + ".part' '" + started + "'\n";
    const std::u16string wtarget = Wide(target);
    OsPatchApply(script.data(), uint32_t(script.size()), wtarget.c_str(), u"1");
    OsPatchUnlock();
    EXPECT_EQ(ReadAll(target + ".001"), script);
    EXPECT_EQ(Mode(target + ".001"), 0700u);
    EXPECT_EQ(ReadAll(target), "old program");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Exists(started) && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(ReadAll(started), "-image");
}

TEST_F(OsPatchTest, ReplacesUnderTheNameNeverInPlace) {
    const std::string path = m_dir + "/Vy";
    WriteAll(path, "running program", 0755);
    std::ifstream running(path, std::ios::binary);  // a process still using the old file
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 65536);
    const std::u16string wpath = Wide(path);
    ASSERT_EQ(OsPatch(wpath.c_str(), bytes.data(), uint32_t(bytes.size()), 0), 1);
    EXPECT_EQ(ReadAll(path), bytes);
    EXPECT_EQ(Mode(path), 0700u);
    // The old file was moved aside whole; the reader still sees it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(running), std::istreambuf_iterator<char>()),
              "running program");
    EXPECT_EQ(ReadAll(path + ".000"), "running program");

    // A link at the name is not followed and not replaced.
    const std::string victim = m_dir + "/victim", link = m_dir + "/link";
    WriteAll(victim, "keep", 0600);
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    const std::u16string wlink = Wide(link);
    EXPECT_EQ(OsPatch(wlink.c_str(), "x", 1, 0), 0);
    EXPECT_EQ(ReadAll(victim), "keep");

    char16_t side[260];
    OsPatchSideName(side, 260, u"/a/b.c/Vy.tmp", 7);
    EXPECT_EQ(std::u16string(side), u"\\a\\b.c\\Vy.007");
}

// A process killed at any moment of writing a new image leaves one whole
// file under the name: the old one, or the new one once it took the name.
TEST_F(OsPatchTest, AKillAtAnyMomentLeavesAWholeExecutable) {
    const std::string path = m_dir + "/Vy", fresh = m_dir + "/Vy.new";
    std::string image(24u << 20, '\0');
    for (size_t i = 0; i < image.size(); ++i) image[i] = char(i * 13 + (i >> 16));
    const std::u16string wpath = Wide(path);
    // Kill once the new image holds this many bytes (0: as soon as the file
    // beside the target exists); ~0: never (the write completes).
    for (const size_t at : {size_t(0), size_t(1) << 20, image.size() / 2, image.size() - 65536, ~size_t(0)}) {
        WriteAll(path, "old executable", 0700);
        unlink(fresh.c_str());
        fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) _exit(OsPatch(wpath.c_str(), image.data(), uint32_t(image.size()), 0) == 1 ? 0 : 1);
        int status = 0;
        if (at != ~size_t(0)) {
            struct stat st;
            // Waits for the state, not for a time: the file's size, or the end.
            while (waitpid(pid, &status, WNOHANG) == 0) {
                // The new bytes may grow beside the name or under it.
                const bool beside = stat(fresh.c_str(), &st) == 0 && size_t(st.st_size) >= at;
                const bool under = stat(path.c_str(), &st) == 0 && size_t(st.st_size) >= at && at > 14;
                if (beside || under) {
                    kill(pid, SIGKILL);
                    break;
                }
                std::this_thread::yield();
            }
        }
        waitpid(pid, &status, 0);
        const std::string now = ReadAll(path);
        EXPECT_TRUE(now == "old executable" || now == image) << at << ": " << now.size() << " bytes";
        if (now == image) {
            EXPECT_EQ(Mode(path), 0700u);
        }
        if (at == ~size_t(0)) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(now, image);
            EXPECT_FALSE(Exists(fresh));
        }
        // A later write gets through whatever the killed one left.
        ASSERT_EQ(OsPatch(wpath.c_str(), "next", 4, 0), 1) << at;
        EXPECT_EQ(ReadAll(path), "next");
    }
}
