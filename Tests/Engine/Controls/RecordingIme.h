// An input-method module for the edit-box tests: every call that reaches the
// input method is recorded as a line ("text ...", "sel a b c", "rect",
// "page down", "page up"); the composition messages do nothing.
#pragma once
#include <string>
#include <vector>

#include "Base/Os/OsInput.h"

namespace imetest {

// ASCII as it is, any other unit as "\u" and its decimal value.
inline std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c >= 32 && c < 127) out.push_back(char(c));
        else out += "\\u" + std::to_string(unsigned(c));
    }
    return out;
}

inline std::vector<std::string>& ImeCalls() {
    static std::vector<std::string> c;
    return c;
}

inline const OsImeModule* RecordingIme() {
    static const OsImeModule m{
        [](const OsInputMsg*) -> uint32_t { return 0; },
        [](const OsInputMsg*, OsInputRecord*) -> uint32_t { return 0; },
        [](OsInputMsg*) -> uint32_t { return 0; },
        [](OsInputMsg*, uint32_t*) -> uint32_t { return 0; },
        [](uint32_t) {},
        [](uint32_t) {},
        [](const char16_t* t, uint32_t n) { ImeCalls().push_back("text " + Narrow(std::u16string(t, n))); },
        [](uint32_t a, uint32_t b, uint32_t c) {
            ImeCalls().push_back("sel " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
        },
        [](int32_t, int32_t, int32_t, int32_t) -> uint32_t {
            ImeCalls().push_back("rect");
            return 1;
        },
        [] { ImeCalls().push_back("page down"); },
        [] { ImeCalls().push_back("page up"); },
        nullptr,
    };
    return &m;
}

}  // namespace imetest
