// Child processes through posix_spawn.
#include "Platform/Os/PlatProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

int PlatSpawn(const char* path, const char* const* argv, const PlatSpawnOptions* options) {
    PlatSpawnOptions defaults;
    const PlatSpawnOptions& o = options ? *options : defaults;
    if (!path || path[0] != '/' || !argv || !argv[0]) {
        errno = EINVAL;
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (o.outFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, o.outFd, 1);
        posix_spawn_file_actions_adddup2(&actions, o.outFd, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    if (o.workDir)
        posix_spawn_file_actions_addchdir_np(&actions, o.workDir);
    // The child starts with default signal handling and an open mask, whatever
    // the caller has set up (SIGPIPE ignored, crash handlers).
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (o.detach)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, path, &actions, &attr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    return pid;
}

int PlatWaitChild(int pid) {
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, 0) == pid) break;
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void PlatReapInBackground(int pid) {
    std::thread([pid] { PlatWaitChild(pid); }).detach();
}

int PlatRunCapture(const char* path, const char* const* argv, uint32_t timeoutMs, size_t maxBytes,
                   PlatOutputSink sink, void* user, int cancelFd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    PlatSpawnOptions o;
    o.outFd = fds[1];
    int pid = PlatSpawn(path, argv, &o);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t kept = 0;
    bool timedOut = false, canceled = false;
    char buf[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p[2] = {{fds[0], POLLIN, 0}, {cancelFd, POLLIN, 0}};
        int r = poll(p, cancelFd >= 0 ? 2 : 1, int(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) {
            timedOut = true;
            break;
        }
        if (cancelFd >= 0 && (p[1].revents & POLLIN)) {
            canceled = true;
            break;
        }
        ssize_t got = read(fds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        size_t take = std::min(size_t(got), maxBytes - kept);
        if (take && sink) sink(user, buf, take);
        kept += take;
    }
    close(fds[0]);
    if (timedOut || canceled)
        kill(pid, SIGKILL);
    int code = PlatWaitChild(pid);
    return canceled ? -3 : timedOut ? -2 : code;
}

bool PlatIsExecutable(const char* path) {
    struct stat st;
    return path && path[0] == '/' && stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

const char* const* PlatGetArgv() {
    static const std::vector<const char*>* argv = [] {
        static std::vector<std::string> args;
        if (FILE* f = std::fopen("/proc/self/cmdline", "rbe")) {
            std::string arg;
            int c;
            bool any = false;
            while ((c = std::fgetc(f)) != EOF) {
                any = true;
                if (c == 0) {
                    args.push_back(arg);
                    arg.clear();
                } else {
                    arg += char(c);
                }
            }
            if (any && !arg.empty()) args.push_back(arg);
            std::fclose(f);
        }
        auto* v = new std::vector<const char*>;
        for (auto& a : args) v->push_back(a.c_str());
        v->push_back(nullptr);
        return v;
    }();
    return argv->data();
}
