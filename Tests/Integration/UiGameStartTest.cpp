// The client started headless (EGL) shows its Game frame with the pre-game
// frame on it: the screen query answers "login", with and without a
// start-up sign-in, and the start-up password never reaches the output.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Tests/Shell/ChildRun.h"

namespace {

// Runs the real client as a child process and judges it by its exit code and standard error. Each
// test gets a home directory holding the client, removed again afterwards. The runs of one test
// share that home, so a later run starts on whatever archive the earlier one left.
class UiGameStart : public ::testing::Test {
protected:
    std::string home, client;
    void SetUp() override { ASSERT_TRUE(childrun::MakeHome(VY_CLIENT_PATH, "vygame", &home, &client)); }
    void TearDown() override { childrun::RemoveTree(home); }
};

TEST_F(UiGameStart, TheGameFrameComesUpWithTheLoginScreen) {
    // The single quotes keep a path with spaces as one shell word.
    const std::string mkdata = std::string(VY_PYTHON3) + " '" + VY_MKDATA + "' client '" + home + "/bin/Vy.dat'";
    ASSERT_EQ(std::system(mkdata.c_str()), 0);
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-email", "ada@example.com", "-password", "pw-for-game-test", "-character", "Ada"},
    };
    for (const std::vector<std::string>& extra : cases) {
        std::vector<std::string> args = {client, "-nosound", "-nodownload"};
        args.insert(args.end(), extra.begin(), extra.end());
        int errFd = -1;
        const pid_t pid = childrun::Spawn(args, childrun::Environment(home, {"VELMORA_GFX=headless"}), &errFd);
        ASSERT_NE(pid, 0);
        // The awaited text leaves out the answer's number, so a wrong answer ends the wait at once
        // and fails the check below instead of using up the 60 seconds.
        const std::string err = childrun::ReadAndStopWhen(pid, errFd, 60000, [](const std::string& e) {
            return e.find("the screen query answers") != std::string::npos;
        });
        int status = -1;
        ASSERT_TRUE(childrun::Reap(pid, &status));
        // WEXITSTATUS means something only after a normal exit; death by a signal stops the test
        // here.
        ASSERT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(WEXITSTATUS(status), 0) << err;
        EXPECT_NE(err.find("Vy: the Game frame is up; the screen query answers 1\n"), std::string::npos) << err;
        EXPECT_EQ(err.find("pw-for-game-test"), std::string::npos) << err;
        EXPECT_NE(err.find("Vy: UI shut down; frame system stopped"), std::string::npos) << err;
    }
}

}  // namespace
