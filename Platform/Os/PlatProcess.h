// Child processes: programs started by absolute path with an argument
// vector, never through a shell, so no text handed in can change what runs.
#pragma once
#include <cstddef>
#include <cstdint>

struct PlatSpawnOptions {
    const char* workDir = nullptr;  // null: the caller's current directory
    int         outFd = -1;         // standard output and error go here; -1: /dev/null
    bool        detach = false;     // own session: not stopped with the caller's terminal
};

// Starts path with argv (argv[0] included, null-terminated) and the caller's
// environment; standard input is /dev/null. Returns the process id, or -1
// with errno set.
int PlatSpawn(const char* path, const char* const* argv, const PlatSpawnOptions* options);
// Waits for a child; returns its exit code, 128 + the signal that ended it,
// or -1 when it cannot be waited for.
int PlatWaitChild(int pid);
// Waits for a child in the background so that it leaves no zombie.
void PlatReapInBackground(int pid);

// Runs a tool to its end with output captured (standard output and error
// together, at most maxBytes kept). Results: exit code as PlatWaitChild,
// -1 when it could not be started, -2 when it ran past timeoutMs and was
// killed, -3 when cancelFd became readable first (the tool was killed).
using PlatOutputSink = void (*)(void* user, const char* bytes, size_t size);
int PlatRunCapture(const char* path, const char* const* argv, uint32_t timeoutMs, size_t maxBytes,
                   PlatOutputSink sink, void* user, int cancelFd = -1);

// True when path names a regular file this user may execute.
bool PlatIsExecutable(const char* path);

// This process's own argument vector as it was started (argv[0] first),
// null-terminated; built once.
const char* const* PlatGetArgv();
