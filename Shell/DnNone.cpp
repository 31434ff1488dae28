// The downloader's table of a program without a downloader: no archive is
// opened, no update runs, the running copy is used as it is, and the file
// server port is the default one.
#include "Shell/DnHooks.h"

#include "Base/rtl/Log.h"

namespace {

void NoEnable(uint32_t) {}
uint32_t NoStartup() {
    LogMsgA(LOG_LEVEL_NOTICE, "Downloader: none in this program; no data archive is opened");
    return 1;
}
uint32_t NoUpdate(uint32_t, uint32_t, uint32_t, uint32_t) { return 1; }
uint32_t RunThisCopy(const char16_t*, uint32_t) { return 1; }
void NoSplash() {}
void NoShutdown() {}
uint32_t DefaultPort() { return 6112; }

const ShellDnHooks kNone = {NoEnable, NoStartup, NoUpdate, RunThisCopy, NoSplash, NoShutdown, DefaultPort};
ShellDnHooks s_hooks = kNone;

}  // namespace

// An entry the program leaves null keeps the answer without a downloader.
void ShellSetDnHooks(const ShellDnHooks* hooks) {
    const ShellDnHooks& h = hooks ? *hooks : kNone;
    s_hooks.setEnabled = h.setEnabled ? h.setEnabled : kNone.setEnabled;
    s_hooks.startup = h.startup ? h.startup : kNone.startup;
    s_hooks.startUpdate = h.startUpdate ? h.startUpdate : kNone.startUpdate;
    s_hooks.runInstallChoice = h.runInstallChoice ? h.runInstallChoice : kNone.runInstallChoice;
    s_hooks.closeUpdateWindow = h.closeUpdateWindow ? h.closeUpdateWindow : kNone.closeUpdateWindow;
    s_hooks.shutdown = h.shutdown ? h.shutdown : kNone.shutdown;
    s_hooks.serverPort = h.serverPort ? h.serverPort : kNone.serverPort;
}
const ShellDnHooks& ShellDn() { return s_hooks; }
