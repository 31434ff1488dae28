// The downloader's operations the client main calls. The downloader sits
// above the shell, so the program that links it (the client's main) sets
// this table; without it the shell runs with no downloader and no data
// archive: start-up goes on and nothing is fetched.
#pragma once
#include <cstdint>

struct ShellDnHooks {
    void     (*setEnabled)(uint32_t enabled);
    // Single-instance check and archive opening; 0 quits (outside any context).
    uint32_t (*startup)();
    // Inside the init callback; 0 quits.
    uint32_t (*startUpdate)(uint32_t installMode, uint32_t imageOnly, uint32_t forceDiscStep, uint32_t fqdn);
    // 0 run from the current location, 1 reinstall, 2 uninstall, 3 closed.
    uint32_t (*runInstallChoice)(const char16_t* installedFolder, uint32_t uninstallRequested);
    void     (*closeUpdateWindow)();
    void     (*shutdown)();  // exit path, outside any context
    // The file client's current server port (6112 unless the file client
    // changed it).
    uint32_t (*serverPort)();
};

// Null restores the table without a downloader; a null entry keeps that
// table's answer.
void ShellSetDnHooks(const ShellDnHooks* hooks);
const ShellDnHooks& ShellDn();
