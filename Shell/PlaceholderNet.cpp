// Placeholder answers of the network sessions the client main still needs
// from a subsystem not linked into the shell: the login server's port, and
// the table of a program without a downloader (no archive is opened, no
// update runs, the running copy is used as it is).
#include "Shell/PlaceholderNet.h"

#include "Base/rtl/Log.h"
#include "Shell/DnHooks.h"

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

const ShellDnHooks kNone = {NoEnable, NoStartup, NoUpdate, RunThisCopy, NoSplash, NoShutdown};
ShellDnHooks s_hooks = kNone;

}  // namespace

uint32_t FcGetServerPort() { return 6112; }

// An entry the program leaves null keeps the answer without a downloader.
void ShellSetDnHooks(const ShellDnHooks* hooks) {
    const ShellDnHooks& h = hooks ? *hooks : kNone;
    s_hooks.setEnabled = h.setEnabled ? h.setEnabled : kNone.setEnabled;
    s_hooks.startup = h.startup ? h.startup : kNone.startup;
    s_hooks.startUpdate = h.startUpdate ? h.startUpdate : kNone.startUpdate;
    s_hooks.runInstallChoice = h.runInstallChoice ? h.runInstallChoice : kNone.runInstallChoice;
    s_hooks.closeUpdateWindow = h.closeUpdateWindow ? h.closeUpdateWindow : kNone.closeUpdateWindow;
    s_hooks.shutdown = h.shutdown ? h.shutdown : kNone.shutdown;
}
const ShellDnHooks& ShellDn() { return s_hooks; }
