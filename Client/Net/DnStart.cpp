/*
 * Runs the downloader's start and exit and the install question, and hands them to the client main
 * as one table of function pointers. Start-up makes two checks, either of which can end it with 0,
 * before it opens the archive with 1. The install question is a modal loop: the dialog's command
 * handler stores the answer in the dialog, and the loop watches that field between message pumps.
 */
#include "Client/Net/DnStart.h"

#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeTime.h"
#include "Base/Os/OsInstance.h"
#include "Base/Os/OsPatch.h"
#include "Base/Os/OsStr.h"
#include "Base/Os/OsWindow.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Client/Const/Const.h"
#include "Client/Net/DnApi.h"
#include "Client/Net/DnArchive.h"
#include "Client/Net/DnDlg.h"
#include "Client/Net/DnSplash.h"
#include "Client/Net/FcSrv.h"
#include "Shell/DnHooks.h"

#include <cstring>

#define DN_CHECK(expr) ((expr) ? (void)0 : FATAL("DnApi: %s", #expr))

namespace {

DnChoiceHook s_choiceHook;

class ChoiceDlg : public DnDlg {
public:
    void OnCommand(int32_t id) override {
        // Option ids 1 to 3 become answers 0 to 2, so option 2 gives 1, reinstall. Other ids leave
        // -1, which keeps the loop running.
        if (id >= 1 && id <= 3) result = int32_t(id - 1);
    }
    int32_t result = -1;
};

const uint32_t kGrey = DnRgb(70, 70, 70);
const uint32_t kLight = DnRgb(224, 224, 224);
const uint32_t kBlack = DnRgb(0, 0, 0);

const ShellDnHooks kHooks = {DnSetEnabled,       DnStartup,           DnStartUpdate, DnRunInstallChoice,
                             DnCloseUpdateWindow, DnShutdown,         FcGetPort};

}  // namespace

uint32_t DnStartup() {
    DN_CHECK(ExeGetContext() == nullptr);
    // Comes before the instance check, so a copy that ends here never tries for the lock.
    if (!OsPatchCleanup()) {
        // This copy has handed over to the real executable.
        DnArchiveOpen(0);
        return 0;
    }
    int notFound = 0;
    if (OsSingleInstanceLock(GetProductName(), &notFound)) {
        DnArchiveOpen(0);
        // A second copy says why it ends, and ends with a failure status.
        if (notFound) DnErrorShow(ConstTxtEmbGet(11));
        ExeReportFailure("Another copy of the client is already running; this one ends");
        return 0;
    }
    return DnArchiveOpen(1);
}

void DnShutdown() {
    DN_CHECK(ExeGetContext() == nullptr);
    // The client works on the archive, so it has to stop before the archive closes.
    DnStopFileClient();
    DnArchiveClose();
}

void DnSetInstallChoiceHook(DnChoiceHook hook) { s_choiceHook = hook; }

void DnBuildInstallChoice(DnDlg* w, const char16_t* folder, uint32_t uninstall) {
    char narrow[1024];
    OsStrToNarrow(narrow, folder ? folder : u"", sizeof narrow);
    DnDlgAddBackground(w);
    DnDlgAdd(w, DnCtlText(54, 180, 502, 204, kGrey, 0x80, ConstTxtEmbGet(0)),
             DnCtlSolid(54, 204, 466, 228, DnRgb(148, 144, 136)), DnCtlBorder(54, 204, 466, 228, DnRgb(64, 64, 64)),
             DnCtlPicture(61, 208, 77, 224, DnGetPicture(DN_PIC_FOLDER)),
             DnCtlText(81, 208, 464, 226, kBlack, 0, narrow), nullptr);
    // For an uninstall, option 1 is left out and the heading takes its row, 264. Options 2 and 3
    // keep their ids and places, so the answers mean the same in both layouts.
    if (uninstall) {
        DnDlgAdd(w, DnCtlText(54, 264, 502, 288, kGrey, 0x80, ConstTxtEmbGet(1)), nullptr);
    } else {
        DnDlgAdd(w, DnCtlText(54, 240, 502, 264, kGrey, 0x80, ConstTxtEmbGet(1)),
                 DnCtlOption(1, 54, 264, 502, 288, kGrey, kLight, 0x80, 0, ConstTxtEmbGet(3)), nullptr);
    }
    DnDlgAdd(w, DnCtlOption(2, 54, 288, 502, 312, kGrey, kLight, 0x80, 0, ConstTxtEmbGet(4)),
             DnCtlOption(3, 54, 312, 502, 336, kGrey, kLight, 0x80, 0, ConstTxtEmbGet(5)), nullptr);
}

uint32_t DnRunInstallChoice(const char16_t* folder, uint32_t uninstall) {
    if (!s_choiceHook && DnDlgHeadless()) {
        // Nobody can be asked: this copy runs, as it would after "Reinstall".
        LogMsgA(LOG_LEVEL_NOTICE, "Install choice: no window can be shown; this copy runs");
        return 1;
    }
    ChoiceDlg w;
    DnDlgCreate(&w, "Velmora", 512, 360, 1);
    DnBuildInstallChoice(&w, folder, uninstall);
    w.RepaintIfDirty();
    // Runs before the loop, so a command sent from the hook sets the answer and the loop is
    // skipped.
    if (s_choiceHook) s_choiceHook(&w);
    while (w.result < 0 && OsWindowGetHandle(&w)) {
        if (!OsWindowPump(1)) break;
        w.RepaintIfDirty();
    }
    // No answer means that the window went away or the pump returned 0; both count as closed, 3.
    const uint32_t result = w.result >= 0 ? uint32_t(w.result) : 3;
    DnDlgDestroy(&w);
    return result;
}

const ShellDnHooks* DnGetShellHooks() { return &kHooks; }
