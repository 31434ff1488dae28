// The start-up's playback branch: the main thread must wait for the playback
// context to end, not be let go before the replay has run. The start-up opens
// the data archive beside the executable and the user folders of HOME, so
// the branch runs in a copy of this test program in a scratch folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Base/Exe/ExeIo.h"
#include "Base/rtl/Path.h"
#include "Client/Net/DnStart.h"
#include "Shell/ClientMain.h"
#include "Shell/DnHooks.h"
#include "Shell/Evt.h"
#include "Shell/EvtRec.h"
#include "Shell/Options.h"
#include "Tests/Shell/ChildRun.h"

// The scheduler's count of live contexts.
uint32_t EvtGetContextCount();

namespace {

const char kChildVar[] = "VY_TEST_PLAYBACK_FILE";
const char kRecordVar[] = "VY_TEST_RECORD_FILE";
constexpr int kFrames = 12;

// The child: the start-up with a playback file in its option slot, then the
// main thread's wait and the exit path, as the entry runs them.
TEST(MainCliPlayback, Child) {
    const char* file = getenv(kChildVar);
    const char* record = getenv(kRecordVar);
    if (!file && !record) GTEST_SKIP() << "runs inside the other MainCliPlayback tests";
    ParamParseText(u"-nodownload");  // no file server here
    for (auto [slot, text] : {std::pair{PARAM_PLAYBACK, file}, std::pair{PARAM_RECORD, record}}) {
        if (!text) continue;
        std::u16string wide(text, text + strlen(text));
        ParamSetString(slot, wide.c_str());
    }
    ShellSetDnHooks(DnGetShellHooks());  // as the client's main does
    MainCliRun();
    ExeWaitForExit();
    const uint32_t alive = EvtGetContextCount();
    MainCliExit();
    fprintf(stderr, "contexts alive at the exit signal: %u\n", alive);
    fflush(nullptr);
    exit(alive == 0 ? ExeGetExitStatus() : 3);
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

struct ChildResult {
    int status = -1;  // exit status, -1 when it did not exit
    std::string err;
};

// Runs the child test in a copy of this program in a scratch home; `files`
// writes what the case needs into the home first and returns the variables.
template <class Files>
ChildResult RunChild(Files files) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    EXPECT_GT(n, 0);
    if (n <= 0) return {};
    self[n] = 0;
    std::string home, program;
    EXPECT_TRUE(childrun::MakeHome(self, "playback", &home, &program));
    const std::vector<std::string> vars = files(home);
    int errFd = -1;
    const pid_t pid = childrun::Spawn({program, "--gtest_filter=MainCliPlayback.Child"},
                                      childrun::Environment(home, vars, "GTEST_"), &errFd);
    EXPECT_NE(pid, 0);
    if (!pid) return {};
    ChildResult r;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (childrun::ElapsedMs(start) <= 60000) {
        pollfd p{errFd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        ssize_t got = read(errFd, buf, sizeof buf);
        if (got <= 0) break;  // the child closed its standard error
        r.err.append(buf, static_cast<size_t>(got));
    }
    close(errFd);
    int status = 0;
    if (childrun::Reap(pid, &status) && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    childrun::RemoveTree(home);
    return r;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    fclose(f);
}

TEST(MainCliPlayback, TheMainThreadWaitsForTheReplayToEnd) {
    ChildResult r = RunChild([](const std::string& home) {
        WriteFile(home + "/run.rtve", Recording());
        return std::vector<std::string>{std::string(kChildVar) + "=" + home + "/run.rtve"};
    });
    // The replay ran the init callback with the recorded block (the start-up
    // got as far as the UI start) and had ended before the exit signal.
    EXPECT_NE(r.err.find("start-up done"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("contexts alive at the exit signal: 0"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(MainCliPlayback, FilesThatCannotBeUsedEndTheRunWithAReason) {
    // Each case: what is under the name, the variable naming it, and the line
    // the user must see on standard error.
    struct Case {
        const char* what;
        const char* var;
        void (*make)(const std::string& path);
        const char* message;
    } cases[] = {
        {"missing playback", kChildVar, [](const std::string&) {}, "Failed to open playback file"},
        {"not a record", kChildVar, [](const std::string& p) { WriteFile(p, {'n', 'o', 'p', 'e', 0, 0, 0, 0}); },
         "Invalid playback file"},
        {"other build", kChildVar,
         [](const std::string& p) {
             std::vector<uint8_t> bytes = Recording();
             bytes[4] ^= 1;
             WriteFile(p, bytes);
         },
         "Incorrect build id for playback file"},
        {"FIFO playback", kChildVar, [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
        {"folder as record", kRecordVar, [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); },
         "cannot be written"},
        {"record in a missing folder", kRecordVar, [](const std::string&) {}, "cannot be written"},
    };
    for (const Case& c : cases) {
        ChildResult r = RunChild([&c](const std::string& home) {
            const std::string path = home + (c.var == kRecordVar && !strcmp(c.what, "record in a missing folder")
                                                  ? "/no/such/folder/run.rtve"
                                                  : "/run.rtve");
            c.make(path);
            return std::vector<std::string>{std::string(c.var) + "=" + path};
        });
        EXPECT_EQ(r.status, 1) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(std::string("Vy: ")), std::string::npos) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    }
}

}  // namespace
