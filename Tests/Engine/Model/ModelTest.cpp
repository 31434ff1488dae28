/*
 * Checks switches and a recording that belong to no single model: the calls take no handle, so
 * their state is shared by the tests in one process. Each test therefore has to hand back zero
 * counts, a cleared flag and a stopped recording.
 */
#include "Engine/Model/Model.h"
#include "Engine/Model/PlaceholderCps.h"

#include <gtest/gtest.h>

namespace {

TEST(Model, NestingCounters) {
    ModelSuppressImpostors(1);
    ModelSuppressImpostors(1);
    ModelForceFullDetail(1);
    EXPECT_EQ(ModelGetSuppressImpostorCount(), 2u);
    EXPECT_EQ(ModelGetForceFullDetailCount(), 1u);
    ModelSuppressImpostors(0);
    EXPECT_EQ(ModelGetSuppressImpostorCount(), 1u);
    ModelSuppressImpostors(0);
    ModelForceFullDetail(0);
    EXPECT_EQ(ModelGetSuppressImpostorCount(), 0u);
    EXPECT_EQ(ModelGetForceFullDetailCount(), 0u);
}

TEST(ModelDeathTest, MoreReleasesThanRequests) {
    // Needs both counts at zero, or the release would succeed instead of asserting. The statement
    // runs in a child process, so the exit does not end the test run.
    EXPECT_EXIT(ModelForceFullDetail(0), ::testing::ExitedWithCode(1), "Assertion: before != 0");
    EXPECT_EXIT(ModelSuppressImpostors(0), ::testing::ExitedWithCode(1), "Assertion: before != 0");
}

TEST(Model, KeepSharedDataUntilShutdown) {
    EXPECT_EQ(ModelGetKeepSharedData(), 0);
    ModelKeepSharedData(1);
    EXPECT_EQ(ModelGetKeepSharedData(), 1);
    ModelShutdown();
    EXPECT_EQ(ModelGetKeepSharedData(), 0);
}

// The preloads stand in for the whole client run: none pile up unless a test
// records them, and a recording keeps only the newest.
TEST(ModelPlaceholder, PreloadsAreKeptOnlyWhileRecordingAndBounded) {
    ModelPlaceholderRecord(false);
    for (int i = 0; i < 10000; ++i) ModelPreload(u"model");
    EXPECT_TRUE(ModelPlaceholderPreloads().empty());
    ModelPlaceholderRecord(true);
    // Of 10000 preloads the first 5904 are dropped and 4096 stay, with the one from i == 9999 at
    // the back.
    for (int i = 0; i < 10000; ++i) ModelPreload(i == 9999 ? u"last" : u"model");
    ASSERT_EQ(ModelPlaceholderPreloads().size(), 4096u);
    EXPECT_EQ(ModelPlaceholderPreloads().back(), u"last");
    ModelPlaceholderRecord(false);
    EXPECT_TRUE(ModelPlaceholderPreloads().empty());
}

}  // namespace
