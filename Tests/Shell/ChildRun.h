// Running a program of the build as a child process in a scratch home: the
// client itself, or a copy of a test program that runs one test. The home
// lies beside the program, so that the program can be hard-linked into its
// bin folder: the start-up opens the data archive beside the executable, and
// each child gets an archive of its own.
#pragma once
#include "Tests/Support/TestScratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace childrun {

// Visits every file below a folder (depth first); with `remove` the folders
// go as well.
template <class Visit>
void WalkTree(const std::string& path, bool remove, Visit visit) {
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string child = path + "/" + name;
            struct stat st;
            if (lstat(child.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) WalkTree(child, remove, visit);
            else visit(child);
        }
        closedir(d);
    }
    if (remove) rmdir(path.c_str());
}

inline void RemoveTree(const std::string& path) { TestScratchRemove(path); }

// A new scratch home beside `program` (a hard link needs the same file
// system), named vy-<prefix>-XXXXXX, with the program linked (or copied)
// into its bin folder. Returns false when that fails.
inline bool MakeHome(const std::string& program, const char* prefix, std::string* home, std::string* linked) {
    *home = TestScratchMake(prefix, program.substr(0, program.rfind('/')));
    if (home->empty()) return false;
    *linked = *home + "/bin" + program.substr(program.rfind('/'));
    if (mkdir((*home + "/bin").c_str(), 0700) != 0) return false;
    if (link(program.c_str(), linked->c_str()) == 0) return true;
    std::string cmd = "cp '" + program + "' '" + *linked + "'";
    return std::system(cmd.c_str()) == 0;
}

// The child's environment: HOME and the user folders inside the home, then
// `extra`, then the test's own environment without HOME, the XDG variables
// and those starting with `drop` (when given).
inline std::vector<std::string> Environment(const std::string& home, const std::vector<std::string>& extra,
                                            const char* drop = nullptr) {
    std::vector<std::string> env = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                    "XDG_DATA_HOME=" + home + "/data", "XDG_RUNTIME_DIR=" + home,
                                    "XDG_DOCUMENTS_DIR=" + home + "/Documents"};
    env.insert(env.end(), extra.begin(), extra.end());
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("HOME=", 0) && v.rfind("XDG_", 0) && (!drop || v.rfind(drop, 0))) env.push_back(v);
    }
    return env;
}

// Starts `args[0]` with standard input and output on /dev/null and standard
// error on a pipe, whose reading end goes to *errFd; in `cwd` when given. Returns the child's
// process id, or 0 when it could not start.
inline pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env, int* errFd,
                   const std::string& cwd = "") {
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return 0;
    }
    *errFd = fds[0];
    return pid;
}

// Milliseconds since `start` on the monotonic clock.
inline long ElapsedMs(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// Reads the child's output from `fd` into `text` until it closes or
// timeoutMs have passed, calling `step` after each poll (at most every
// 100 ms), so that the caller can act on what has arrived, such as signal
// the child; the caller closes `fd`.
template <class Step>
void ReadOutput(int fd, std::string& text, long timeoutMs, Step step) {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (ElapsedMs(start) < timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[4096];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, size_t(n));
        }
        step();
    }
}

// Reads the child `pid`'s output from `fd` as ReadOutput does and asks the
// child to quit with SIGTERM, once, the first time `seen`(text so far) holds;
// closes `fd` and returns the text.
template <class Seen>
std::string ReadAndStopWhen(pid_t pid, int fd, long timeoutMs, Seen seen) {
    std::string text;
    bool        signalled = false;
    ReadOutput(fd, text, timeoutMs, [&] {
        if (!signalled && seen(text)) {
            kill(pid, SIGTERM);
            signalled = true;
        }
    });
    close(fd);
    return text;
}

// Waits for the child to end and returns true with its wait status. A child
// still running after timeoutMs (a generous bound: by then it hangs) is
// killed, and the result is false.
inline bool Reap(pid_t pid, int* status, int timeoutMs = 60000) {
    std::mutex lock;
    std::condition_variable changed;
    bool ended = false;
    int endStatus = 0;
    std::thread waiter([&] {
        int s = 0;
        pid_t r;
        do r = waitpid(pid, &s, 0);
        while (r < 0 && errno == EINTR);
        std::lock_guard<std::mutex> g(lock);
        endStatus = s;
        ended = true;
        changed.notify_all();
    });
    bool byItself;
    {
        std::unique_lock<std::mutex> g(lock);
        byItself = changed.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return ended; });
    }
    if (!byItself) kill(pid, SIGKILL);  // the waiter then sees it end
    waiter.join();
    *status = endStatus;
    return byItself;
}

}  // namespace childrun
