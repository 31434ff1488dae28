// The client started headless (EGL) up to its root frame and out again: the
// graphics device, the frame system, the forms of the client's data archive
// (Tools/Data/MkData) and the root frame with its "Game" frame come up, and the
// quit shuts the UI down; without the forms the root still comes up.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Tests/Shell/ChildRun.h"

namespace {

class UiStart : public ::testing::Test {
protected:
    std::string home, client;
    void SetUp() override { ASSERT_TRUE(childrun::MakeHome(VY_CLIENT_PATH, "vyui", &home, &client)); }
    void TearDown() override { childrun::RemoveTree(home); }

    bool MakeArchive() {
        const std::string cmd = std::string(VY_PYTHON3) + " '" + VY_MKDATA + "' client '" + home + "/bin/Vy.dat'";
        return std::system(cmd.c_str()) == 0;
    }

    // Runs the client headless until its standard error shows `text`, then
    // asks it to quit with SIGTERM; returns its standard error.
    std::string RunUntil(std::vector<std::string> args, const std::string& text, int* status) {
        args.insert(args.begin(), {client, "-nosound", "-nodownload"});
        int errFd = -1;
        const pid_t pid = childrun::Spawn(args, childrun::Environment(home, {"VELMORA_GFX=headless"}), &errFd);
        EXPECT_NE(pid, 0);
        if (!pid) return "";
        const std::string err = childrun::ReadAndStopWhen(
            pid, errFd, 60000, [&](const std::string& e) { return e.find(text) != std::string::npos; });
        EXPECT_TRUE(childrun::Reap(pid, status));
        return err;
    }
};

// The forms of the client data's form file: one "name" line per form at
// the description's form indentation.
static size_t ClientFormCount() {
    std::ifstream in(VY_SOURCE_DIR "/Tools/Data/MkData/client/forms-96337.json");
    size_t n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind("      \"name\":", 0) == 0;
    return n;
}

TEST_F(UiStart, TheRootFrameComesUpOnTheDeviceAndTheQuitShutsTheUiDown) {
    ASSERT_TRUE(MakeArchive());
    struct Case {
        std::vector<std::string> args;
        const char* extra;  // more of the start-up line, or null
    };
    const Case cases[] = {{{}, nullptr}, {{"-noui"}, ", interface off (noui)"}, {{"-dx8", "-windowed"}, "(back end 2)"}};
    for (const Case& c : cases) {
        int status = -1;
        const std::string err = RunUntil(c.args, "start-up done", &status);
        const std::string what = c.args.empty() ? "plain" : c.args[0];
        ASSERT_TRUE(WIFEXITED(status)) << what << ": " << err;
        EXPECT_EQ(WEXITSTATUS(status), 0) << what << ": " << err;
        EXPECT_NE(err.find("Vy: start-up done; root frame \"Root\" up with its \"Game\" frame, form SCREEN applied; "
                           "frame system on graphics device 1"),
                  std::string::npos)
            << what << ": " << err;
        EXPECT_NE(err.find(std::to_string(ClientFormCount()) + " forms loaded"), std::string::npos) << what << ": " << err;
        if (c.extra) {
            EXPECT_NE(err.find(c.extra), std::string::npos) << what << ": " << err;
        }
        EXPECT_NE(err.find("Vy: UI shut down; frame system stopped"), std::string::npos) << what << ": " << err;
    }
}

TEST_F(UiStart, WithoutTheFormFileTheRootStillComesUp) {
    int status = -1;
    const std::string err = RunUntil({}, "start-up done", &status);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    EXPECT_NE(err.find("root frame \"Root\" up with its \"Game\" frame, form SCREEN missing"), std::string::npos)
        << err;
    EXPECT_NE(err.find("0 forms loaded"), std::string::npos) << err;
    EXPECT_NE(err.find("Vy: UI shut down; frame system stopped"), std::string::npos) << err;
}

// The start-up block's e-mail and password sign in through the UI's login
// screen; the command-line sign-in runs only without the UI, so that two
// sign-ins never race. With no portal library here that sign-in stops, and
// the client without its interface ends with a failure status.
TEST_F(UiStart, TheCommandLineSignInRunsOnlyWithoutTheUi) {
    ASSERT_TRUE(MakeArchive());
    for (bool noui : {false, true}) {
        std::vector<std::string> args = {"-email", "ada@example.com", "-password", "pw-for-test", "-character", "Ada"};
        if (noui) args.push_back("-noui");
        int status = -1;
        const std::string err = RunUntil(args, noui ? "Vy: sign-in stopped" : "start-up done", &status);
        ASSERT_TRUE(WIFEXITED(status)) << noui << ": " << err;
        EXPECT_EQ(WEXITSTATUS(status) != 0, noui) << noui << ": " << err;
        EXPECT_EQ(err.find("Vy: signing in through the portal") != std::string::npos, noui) << err;
        EXPECT_NE(err.find("root frame \"Root\" up"), std::string::npos) << err;
        EXPECT_EQ(err.find("pw-for-test"), std::string::npos) << err;
    }
}

}  // namespace
