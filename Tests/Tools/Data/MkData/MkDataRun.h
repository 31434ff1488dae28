// The data maker run from a test: the system's interpreter on
// Tools/Data/MkData/mkdata.py, its exit status and what it wrote to standard
// error, in a scratch folder of the test's own.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Support/TestScratch.h"

extern char** environ;

namespace mkdatarun {

inline const std::string kMkData = VY_SOURCE_DIR "/Tools/Data/MkData/mkdata.py";
inline const std::string kHere = VY_SOURCE_DIR "/Tests/Tools/Data/MkData";

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Runs a Python program with the system's interpreter: its exit status,
// what it wrote to standard output in *out and to standard error in *err.
inline int RunPython(const std::string& program, const std::vector<std::string>& args, const std::string& errPath,
                     std::string* err, const std::string& outPath = "", std::string* out = nullptr) {
    std::vector<std::string> all = {VY_PYTHON3, program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!outPath.empty()) posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    if (err) {
        const Bytes e = ReadFile(errPath);
        err->assign(e.begin(), e.end());
    }
    if (out && !outPath.empty()) {
        const Bytes o = ReadFile(outPath);
        out->assign(o.begin(), o.end());
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the maker: its exit status, and what it wrote to standard error in *err.
inline int RunMkData(const std::vector<std::string>& args, const std::string& errPath, std::string* err = nullptr) {
    return RunPython(kMkData, args, errPath, err);
}

class MkDataRun {
protected:
    TestScratch scratch{"mkdata"};
    std::string Path(const std::string& name) const { return scratch.Path(name); }
    // Runs the maker and expects it to succeed.
    void Make(const std::vector<std::string>& args) {
        std::string err;
        ASSERT_EQ(RunMkData(args, Path("stderr.txt"), &err), 0) << err;
    }
};

}  // namespace mkdatarun
