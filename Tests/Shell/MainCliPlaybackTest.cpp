// The start-up's playback branch: the main thread must wait for the playback
// context to end, not be let go before the replay has run. The start-up opens
// the data archive beside the executable and the user folders of HOME, so
// the branch runs in a copy of this test program in a scratch folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Base/Exe/ExeIo.h"
#include "Base/rtl/Path.h"
#include "Shell/ClientMain.h"
#include "Shell/Evt.h"
#include "Shell/EvtRec.h"
#include "Shell/Options.h"
#include "Tests/Shell/ChildRun.h"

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

TEST(MainCliPlayback, TheMainThreadWaitsForTheReplayToEnd) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    std::string home, program;
    ASSERT_TRUE(childrun::MakeHome(self, "playback", &home, &program));
    const std::string record = home + "/run.rtve";
    {
        std::vector<uint8_t> bytes = Recording();
        FILE* f = fopen(record.c_str(), "wb");
        ASSERT_TRUE(f);
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        fclose(f);
    }

    int errFd = -1;
    const pid_t pid = childrun::Spawn({program, "--gtest_filter=MainCliPlayback.Child"},
                                      childrun::Environment(home, {std::string(kChildVar) + "=" + record}, "GTEST_"),
                                      &errFd);
    ASSERT_NE(pid, 0);
    std::string err;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (childrun::ElapsedMs(start) <= 60000) {
        pollfd p{errFd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        ssize_t got = read(errFd, buf, sizeof buf);
        if (got <= 0) break;  // the child closed its standard error
        err.append(buf, static_cast<size_t>(got));
    }
    close(errFd);
    int status = 0;
    childrun::Reap(pid, &status);
    childrun::RemoveTree(home);

    ASSERT_TRUE(WIFEXITED(status)) << err;
    // The replay ran the init callback with the recorded block (the start-up
    // got as far as the UI start) and had ended before the exit signal.
    EXPECT_NE(err.find("start-up done"), std::string::npos) << err;
    EXPECT_NE(err.find("contexts alive at the exit signal: 0"), std::string::npos) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
}

}  // namespace
