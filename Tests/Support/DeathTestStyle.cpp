// Linked into every test binary: death tests run their statement in a fresh
// run of the binary instead of a fork of the test process. A fork copies
// only the forking thread, with every lock another thread held at that
// moment still held, so in a run of the whole binary (worker threads left
// by earlier tests) a death test's child could wait for ever on such a lock.
#include <gtest/gtest.h>

namespace {

class ThreadsafeDeathTests : public ::testing::Environment {
public:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new ThreadsafeDeathTests);

}  // namespace
