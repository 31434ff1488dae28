// The downloader's start and end, and the table through which the client
// main reaches them.
#pragma once
#include <cstdint>

struct ShellDnHooks;
class DnDlg;

// 1 to go on, 0 to quit: leftover self-update files, the single-instance
// check, then the data archive. Outside any event context.
uint32_t DnStartup();
// Exit path, outside any event context: the file client stops, the
// archive closes.
void     DnShutdown();
// Asks what to do with an existing installation: 0 run from the current
// location, 1 reinstall, 2 uninstall, 3 window closed.
uint32_t DnRunInstallChoice(const char16_t* installedFolder, uint32_t uninstallRequested);

// The operations above, as the shell's downloader table.
const ShellDnHooks* DnGetShellHooks();

// Tests: called once the install-choice window is up.
using DnChoiceHook = void (*)(DnDlg* window);
void DnSetInstallChoiceHook(DnChoiceHook hook);
// The install-choice layout over a created window (tests draw it without
// the modal loop).
void DnBuildInstallChoice(DnDlg* window, const char16_t* installedFolder, uint32_t uninstallRequested);
