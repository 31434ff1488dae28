// The assertion entry points: the installed handler gets every failure, and a
// program without one still ends with the summary on standard error.
#include "Base/rtl/Assert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void WriteAndExit(const char* message, const char* file, int line) {
    std::fprintf(stderr, "handler got <%s> at %s:%d\n", message, file, line);
    std::fflush(stderr);
    _exit(3);
}

}  // namespace

TEST(AssertEntry, TheInstalledHandlerGetsTheExpressionOrTheFormattedMessage) {
    const int line = __LINE__ + 3;
    EXPECT_EXIT({
        EdSetAssertHandler(WriteAndExit);
        ASSERT(2 + 2 == 5);
    }, ::testing::ExitedWithCode(3), "handler got <2 \\+ 2 == 5> at .*AssertTest\\.cpp:" + std::to_string(line));
    EXPECT_EXIT({
        EdSetAssertHandler(WriteAndExit);
        FATAL("slot %u of %s", 7u, "pool");
    }, ::testing::ExitedWithCode(3), "handler got <slot 7 of pool> at .*AssertTest\\.cpp:");
}

TEST(AssertEntry, WithoutAHandlerTheSummaryGoesToStandardErrorAndTheExitCodeIsOne) {
    const int line = __LINE__ + 3;
    EXPECT_EXIT({
        EdSetAssertHandler(nullptr);
        ASSERT(sizeof(int) == 3);
    }, ::testing::ExitedWithCode(1), "Assertion: sizeof\\(int\\) == 3\n.*AssertTest\\.cpp\\(" + std::to_string(line) + "\\)");
}
