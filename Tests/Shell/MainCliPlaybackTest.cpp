// The start-up's playback branch: the main thread must wait for the playback
// context to end, not be let go before the replay has run. The start-up opens
// the data archive beside the executable and the user folders of HOME, so
// the branch runs in a copy of this test program in a scratch folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "Base/Exe/ExeIo.h"
#include "Base/rtl/Path.h"
#include "Shell/ClientMain.h"
#include "Shell/Evt.h"
#include "Shell/EvtRec.h"
#include "Shell/Options.h"

extern char** environ;

// The scheduler's count of live contexts.
uint32_t EvtGetContextCount();

namespace {

const char kChildVar[] = "VY_TEST_PLAYBACK_FILE";
constexpr int kFrames = 12;

// The child: the start-up with a playback file in its option slot, then the
// main thread's wait and the exit path, as the entry runs them.
TEST(MainCliPlayback, Child) {
    const char* file = getenv(kChildVar);
    if (!file) GTEST_SKIP() << "runs inside MainCliPlayback.TheMainThreadWaitsForTheReplayToEnd";
    ParamParseText(u"");
    std::u16string wide(file, file + strlen(file));
    ParamSetString(PARAM_PLAYBACK, wide.c_str());
    MainCliRun();
    ExeWaitForExit();
    const uint32_t alive = EvtGetContextCount();
    MainCliExit();
    fprintf(stderr, "contexts alive at the exit signal: %u\n", alive);
    fflush(nullptr);
    exit(alive == 0 ? 0 : 3);
}

void Put(std::vector<uint8_t>& out, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

// A recording of the main context: its clock setting with a start-up block,
// then frames (a replay takes one frame per run, 60 per second).
std::vector<uint8_t> Recording() {
    std::vector<uint8_t> f;
    const uint32_t header[2] = {EVT_REC_MAGIC, GetBuildId()};
    Put(f, header, sizeof header);
    const uint16_t size = EVT_TIME_SYNC_HEADER + EVT_STARTUP_BLOCK_SIZE;
    f.push_back(EVT_TIME_SYNC | EVT_REC_INPUT_BIT);
    Put(f, &size, 2);
    const EvtTimeSync sync = {0x01D0000000000000ull, 1000, EVT_STARTUP_BLOCK_SIZE};
    Put(f, &sync, sizeof sync);
    f.insert(f.end(), EVT_STARTUP_BLOCK_SIZE, 0);
    const uint32_t step = 16;
    const uint8_t base[8] = {};
    for (int i = 0; i < kFrames; ++i) {
        f.push_back(EVT_TIME | EVT_REC_INPUT_BIT);
        Put(f, &step, 4);
        f.push_back(EVT_FRAME | EVT_REC_INPUT_BIT);
        Put(f, &step, 4);
        f.push_back(EVT_TIME_BASE | EVT_REC_INPUT_BIT);
        Put(f, base, 8);
    }
    return f;
}

void RemoveTree(const std::string& path) {
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string child = path + "/" + name;
            struct stat st;
            if (lstat(child.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) RemoveTree(child);
            else unlink(child.c_str());
        }
        closedir(d);
    }
    rmdir(path.c_str());
}

TEST(MainCliPlayback, TheMainThreadWaitsForTheReplayToEnd) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    std::string pattern = std::string(self).substr(0, std::string(self).rfind('/')) + "/playbackXXXXXX";
    std::vector<char> dir(pattern.begin(), pattern.end());
    dir.push_back(0);
    ASSERT_TRUE(mkdtemp(dir.data()));
    const std::string home = dir.data();
    ASSERT_EQ(mkdir((home + "/bin").c_str(), 0700), 0);
    const std::string program = home + "/bin/Test_Shell";
    if (link(self, program.c_str()) != 0) {
        std::string cmd = "cp '" + std::string(self) + "' '" + program + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    const std::string record = home + "/run.rtve";
    {
        std::vector<uint8_t> bytes = Recording();
        FILE* f = fopen(record.c_str(), "wb");
        ASSERT_TRUE(f);
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        fclose(f);
    }

    std::vector<std::string> env = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                    "XDG_DATA_HOME=" + home + "/data", "XDG_RUNTIME_DIR=" + home,
                                    "XDG_DOCUMENTS_DIR=" + home + "/Documents",
                                    std::string(kChildVar) + "=" + record};
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("HOME=", 0) && v.rfind("XDG_", 0) && v.rfind("GTEST_", 0)) env.push_back(v);
    }
    std::vector<std::string> args = {program, "--gtest_filter=MainCliPlayback.Child"};
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);

    std::string err;
    timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec > 60) break;
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        ssize_t got = read(fds[0], buf, sizeof buf);
        if (got <= 0) break;  // the child closed its standard error
        err.append(buf, static_cast<size_t>(got));
    }
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == 0) {
        for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(100000);
        if (kill(pid, 0) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    RemoveTree(home);

    ASSERT_TRUE(WIFEXITED(status)) << err;
    // The replay ran the init callback with the recorded block (the start-up
    // got as far as the UI start) and had ended before the exit signal.
    EXPECT_NE(err.find("start-up done"), std::string::npos) << err;
    EXPECT_NE(err.find("contexts alive at the exit signal: 0"), std::string::npos) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
}

}  // namespace
