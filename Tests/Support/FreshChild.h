// Work that runs in a process of its own which starts afresh: a death test's
// child in GoogleTest's "threadsafe" style runs the test binary again, with
// only the current test, up to the statement. A child forked from the test
// process would instead inherit the state of every layer that earlier tests
// of the process started, without their threads, and wait for those forever.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Tests/Support/TestScratch.h"

// A folder the test and its fresh children share: the test makes it and
// hands it down in VY_FRESH_CHILD_DIR, and a child takes that one instead of
// making its own. The variable goes with the test's object.
class FreshChildDir {
public:
    explicit FreshChildDir(const char* tag) {
        if (const char* given = std::getenv(kVariable); given && *given) {
            m_dir = given;
            return;
        }
        m_dir = TestScratchForProcess(tag);
        setenv(kVariable, m_dir.c_str(), 1);
        m_owner = getpid();
    }
    ~FreshChildDir() {
        if (m_owner == getpid()) unsetenv(kVariable);
    }
    FreshChildDir(const FreshChildDir&) = delete;
    FreshChildDir& operator=(const FreshChildDir&) = delete;
    const std::string& Dir() const { return m_dir; }

private:
    static constexpr const char* kVariable = "VY_FRESH_CHILD_DIR";
    std::string m_dir;
    pid_t       m_owner = 0;
};

// Expects `work`, an expression giving what went wrong (empty when nothing
// did), to give an empty string in a fresh child; the child's answer shows
// in the failure.
#define EXPECT_CLEAN_IN_FRESH_CHILD(work)                                                                     \
    do {                                                                                                      \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                       \
        EXPECT_EXIT(                                                                                          \
            {                                                                                                 \
                const std::string fresh_child_result_ = (work);                                               \
                std::fprintf(stderr, "fresh child: %s\n",                                                     \
                             fresh_child_result_.empty() ? "clean" : fresh_child_result_.c_str());            \
                std::fflush(stderr);                                                                          \
                _exit(fresh_child_result_.empty() ? 0 : 1);                                                   \
            },                                                                                                \
            ::testing::ExitedWithCode(0), "fresh child: clean");                                              \
    } while (0)
