// Scratch folders for tests: new private directories (mode 0700) named
// vy-<tag>-XXXXXX, removed with everything in them when their owner is done.
//
// All folders of a test process lie in one root folder of that process,
// removed when the process ends. The root is handed down through the
// environment (VY_TEST_SCRATCH_ROOT), so that a child re-run by a death test,
// which ends without cleaning up, leaves its folders in its parent's root.
// Removal never runs in a forked child either, so a child cannot take its
// parent's files away.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

// Makes a folder in parent from a mkdtemp pattern; empty when it cannot.
inline std::string TestScratchMakeIn(const std::string& parent, const std::string& pattern) {
    std::string path = parent + "/" + pattern;
    std::vector<char> name(path.begin(), path.end());
    name.push_back(0);
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

inline void TestScratchRemove(const std::string& dir);

// The root folder of this test process (or the one inherited from the
// process that started it).
inline const std::string& TestScratchRoot() {
    static const std::string root = [] {
        const char* inherited = std::getenv("VY_TEST_SCRATCH_ROOT");
        if (inherited && *inherited && access(inherited, W_OK | X_OK) == 0) return std::string(inherited);
        std::string made = TestScratchMakeIn("/tmp", "vy-test-XXXXXX");
        if (made.empty()) throw std::runtime_error("cannot make a scratch folder in /tmp");
        setenv("VY_TEST_SCRATCH_ROOT", made.c_str(), 1);
        struct Removal {
            std::string dir;
            pid_t owner;
            ~Removal() {
                if (getpid() == owner) TestScratchRemove(dir);
            }
        };
        static Removal removal{made, getpid()};
        return made;
    }();
    return root;
}

// Makes a folder vy-<tag>-XXXXXX in parent (the process's root folder when
// none is given); an empty string when it cannot be made.
inline std::string TestScratchMake(const char* tag, const std::string& parent = std::string()) {
    return TestScratchMakeIn(parent.empty() ? TestScratchRoot() : parent, std::string("vy-") + tag + "-XXXXXX");
}

// Removes a folder and all it holds; files that were made read-only go too.
inline void TestScratchRemove(const std::string& dir) {
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// A scratch folder that lives as long as the object.
class TestScratch {
public:
    explicit TestScratch(const char* tag = "test", const std::string& parent = std::string())
        : m_dir(TestScratchMake(tag, parent)), m_owner(getpid()) {
        if (m_dir.empty()) throw std::runtime_error(std::string("cannot make scratch folder ") + tag);
    }
    ~TestScratch() {
        if (getpid() == m_owner) TestScratchRemove(m_dir);
    }
    TestScratch(const TestScratch&) = delete;
    TestScratch& operator=(const TestScratch&) = delete;

    const std::string& Dir() const { return m_dir; }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    // The same path as 16-bit text (scratch paths are ASCII).
    std::u16string WPath(const std::string& name) const {
        std::string p = Path(name);
        return std::u16string(p.begin(), p.end());
    }

private:
    std::string m_dir;
    pid_t       m_owner;
};

// A new scratch folder kept until the test process ends (it goes with the
// process's root folder), for fixtures shared by several tests.
inline std::string TestScratchForProcess(const char* tag) {
    std::string dir = TestScratchMake(tag);
    if (dir.empty()) throw std::runtime_error(std::string("cannot make scratch folder ") + tag);
    return dir;
}

// Copies a file into a scratch folder and gives the copy's path. Opens by
// the file layer lock the file they read, so a source file read by several
// test processes at once (a binary run whole beside its single tests) is
// read from a private copy.
inline std::string TestScratchCopy(const TestScratch& scratch, const std::string& source, const std::string& name) {
    const std::string path = scratch.Path(name);
    std::error_code ec;
    std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) throw std::runtime_error("cannot copy " + source + ": " + ec.message());
    return path;
}
