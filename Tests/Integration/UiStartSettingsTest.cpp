// The client started headless (EGL) applies the start-up settings: the
// window contexts of the whole UI, the fonts and text styles of the
// constant tables, the map, camera and shadow settings of the preferences
// and the start-up block, the model system's impostors and effects; and the
// shut-down takes the game view's context and the impostors down again.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Tests/Shell/ChildRun.h"

namespace {

class UiStartSettings : public ::testing::Test {
protected:
    std::string home, client;
    void SetUp() override { ASSERT_TRUE(childrun::MakeHome(VY_CLIENT_PATH, "vyset", &home, &client)); }
    void TearDown() override { childrun::RemoveTree(home); }
};

TEST_F(UiStartSettings, TheUiComesUpWithItsContextsFontsAndSettingsAndTakesThemDown) {
    const std::string mkdata = std::string(VY_PYTHON3) + " '" + VY_MKDATA + "' client '" + home + "/bin/Vy.dat'";
    ASSERT_EQ(std::system(mkdata.c_str()), 0);
    int errFd = -1;
    const pid_t pid = childrun::Spawn({client, "-nosound", "-nodownload"},
                                      childrun::Environment(home, {"VELMORA_GFX=headless"}), &errFd);
    ASSERT_NE(pid, 0);
    const std::string err = childrun::ReadAndStopWhen(pid, errFd, 60000, [](const std::string& e) {
        return e.find("the screen query answers") != std::string::npos;
    });
    int status = -1;
    ASSERT_TRUE(childrun::Reap(pid, &status));
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    // The camera takes the preferences' defaults (field of view 75, rotation
    // speed 100 %); the map and shadows the start-up block's.
    for (const char* part :
         {"Vy: UI settings: game view context up, 1 help guide, 1 tournament, 1 guild, 1 observer contexts; "
          "120 fonts and 15 text styles (text style 0 \"Body\");",
          "camera field of view 75, rotation speed 1;", "impostors running, model effects file 206255\n",
          "Vy: UI shut down; frame system stopped, game view context gone, impostors stopped, agent views stopped\n"})
        EXPECT_NE(err.find(part), std::string::npos) << part << "\n" << err;
}

}  // namespace
