// One user data directory per test process for tests that read the crash log.
#pragma once
#include "Base/Exe/ExeThread.h"
#include "Tests/Support/TestScratch.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

inline std::string CrashLogDir() {
    static std::string dir = [] {
        // A child started by a test reports into its parent's directory.
        if (const char* parent = std::getenv("VY_CRASH_DIR")) {
            std::string d = parent;
            std::u16string wide(d.begin(), d.end());
            ExeSetUserDataDir(wide.c_str());
            return d;
        }
        // Removed when the test process ends.
        std::string d = TestScratchForProcess("crash");
        std::u16string wide(d.begin(), d.end());
        ExeSetUserDataDir(wide.c_str());
        return d;
    }();
    return dir;
}

inline std::string CrashLogPath() { return CrashLogDir() + "/Corvane.log"; }

inline std::string ReadCrashLog() {
    std::ifstream in(CrashLogPath(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}
