// The UI module's operations the shell's start-up, quit handler and
// activity handlers call. The UI sits above the shell, so the program that
// links it (the client's main) sets this table; without it the shell starts
// with no user interface: no device, no frame system, no languages.
#pragma once
#include <cstdint>

struct StartupBlock;

struct ShellUiHooks {
    // UI init with the start-up block, handed over once (the UI copies what
    // it keeps): 1 on success; 0 when the UI has shown its error and the
    // main context is quitting.
    uint32_t (*init)(const StartupBlock& block);
    // UI start: creates the root frame.
    void (*start)();
    // UI shut-down (nothing when the UI never started: the client may quit
    // before it did).
    void (*shutdown)();
    // The main context's frame-rate cap for a requested rate (0 = none).
    void (*setFrameCap)(uint32_t requestedFps);
};

// Null restores the table without a user interface.
void ShellSetUiHooks(const ShellUiHooks* hooks);
const ShellUiHooks& ShellUi();
