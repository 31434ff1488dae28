// The log lines a test sees while a LogLines object lives (ASCII, other
// characters as '?'), and how many of them hold a text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"

struct LogLines {
    static std::vector<std::string>& All() {
        static std::vector<std::string> lines;
        return lines;
    }
    LogLines() {
        All().clear();
        LogAddSink(&Sink);
    }
    ~LogLines() { LogRemoveSink(&Sink); }
    static void Sink(int32_t, const char16_t* text) {
        std::string s;
        for (; *text; ++text) s += char(*text < 0x80 ? *text : '?');
        All().push_back(s);
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& l : All()) n += l.find(text) != std::string::npos;
        return n;
    }
};
