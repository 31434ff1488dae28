// Helpers shared by the execution-layer tests.
#pragma once
#include "Base/rtl/Log.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Polls cond every millisecond until it holds or ms have passed.
template <class F>
bool WaitFor(F cond, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Collects the log messages written while it exists.
class LogCapture {
public:
    LogCapture() : reader_(LogReaderOpen(0)) {}
    ~LogCapture() { LogReaderClose(reader_); }
    // Messages since the last call, as UTF-8 (ASCII) text.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        int32_t level;
        while (const char16_t* t = LogReaderNext(reader_, &level)) {
            std::string s;
            for (; *t; ++t) s += static_cast<char>(*t < 0x80 ? *t : '?');
            out.push_back(s);
        }
        return out;
    }
    int Count(const std::string& needle) {
        for (auto& s : Take()) kept_.push_back(s);
        int n = 0;
        for (auto& s : kept_) n += s.find(needle) != std::string::npos;
        return n;
    }

private:
    LogReader* reader_;
    std::vector<std::string> kept_;
};

#include <gtest/gtest.h>
// The execution layer keeps threads: a death test must re-run the program
// rather than fork a copy that lacks them.
#define EXE_DEATH_TEST_RERUNS() GTEST_FLAG_SET(death_test_style, "threadsafe")
