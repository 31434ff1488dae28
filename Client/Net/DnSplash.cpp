// The start-up update and its splash window: see DnSplash.h.
#include "Client/Net/DnSplash.h"

#include "Base/Exe/ExeAddr.h"
#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeTime.h"
#include "Base/Os/OsInput.h"
#include "Base/Os/OsPatch.h"
#include "Base/Os/OsPath.h"
#include "Base/Os/OsWindow.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Client/Const/Const.h"
#include "Client/Net/DnApi.h"
#include "Client/Net/DnArchive.h"
#include "Client/Net/DnDlg.h"
#include "Client/Net/DnSig.h"
#include "Client/Net/DnTrack.h"
#include "Client/Net/FcApi.h"
#include "Client/Net/FcSrv.h"
#include "Shell/InFolder.h"
#include "Shell/InInstall.h"
#include "Client/Net/DnFolder.h"
#include "Shell/Options.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
const uint32_t kLabel = DnRgb(224, 224, 224);
const uint32_t kGrey = DnRgb(70, 70, 70);

DnApplyHook s_applyHook;
uint32_t (*s_getExeFileId)(uint32_t*) = FcGetExeFileId;
uint32_t (*s_requestExeFile)() = FcRequestExeFile;

DnSplashHook s_hook;

// The two splash windows: one step per pass of the update.
class SplashDlg : public DnDlg {
public:
    // 0 when the player closed the window (the update then quits).
    virtual uint32_t OnUpdate(uint32_t fcState, const FcProgress& progress) = 0;
    // Whether a downloaded executable may be applied now.
    virtual bool IsReady() const = 0;
    // Install mode: the image could not be installed.
    virtual void ShowInstallFailure() {}
};

class UpdateDlg : public SplashDlg {
public:
    void OnCommand(int32_t id) override {
        if (id == 6) state = 3;
    }
    uint32_t OnUpdate(uint32_t fcState, const FcProgress& progress) override;
    bool IsReady() const override { return state == 1; }

private:
    void UpdateLabels(uint32_t fcState, const FcProgress& progress);
    uint32_t m_lastSignature = kNone;
    uint32_t m_lastTime = 0;
    uint32_t m_notice = 0;
    bool     m_labelled = false;
    char     m_line3[64] = "";
};

// Install window states.
enum : uint32_t {
    kInNew, kInConnecting, kInFolderChoice, kInFolderConfirmed, kInDownloading, kInConnectFailure,
    kInInstallFailure, kInClosing
};

class InstallDlg : public SplashDlg {
public:
    explicit InstallDlg(char16_t* folder) : m_folder(folder) {}
    void OnCommand(int32_t id) override;
    uint32_t OnUpdate(uint32_t fcState, const FcProgress& progress) override;
    bool IsReady() const override { return state == kInDownloading; }
    void ShowInstallFailure() override;

private:
    void ShowConnecting();
    void ShowFolderChoice();
    void ShowDownloading();
    void ShowConnectFailure();
    bool Animate(uint32_t fcState);

    char16_t* m_folder;  // the update's install folder
    uint32_t  m_notice = 0;
    bool      m_started = false, m_connected = false;
    uint32_t  m_firstTime = 0, m_connectedTime = 0, m_bar = kNone, m_fraction = kNone;
};

SplashDlg* s_window;

// The status text of the update windows: the file client's last trouble
// (a server dropped and why, a file given up), as the log and standard
// error have it.
constexpr int32_t kStatusId = 7;

DnCtl* StatusText(int32_t top, int32_t bottom) {
    DnCtl* c = DnCtlText(28, top, 484, bottom, kLabel, DN_TEXT_LINES, "");
    c->id = kStatusId;
    return c;
}

// Shows a notice told since the last call; *shown is the number of the one
// on show.
void ShowNotice(DnDlg* w, uint32_t* shown) {
    char text[160];
    const uint32_t n = FcSrvGetNotice(text, sizeof text);
    if (n == *shown) return;
    *shown = n;
    DnDlgSetText(w, kStatusId, text);
}

// A failure panel's message also goes to the log and standard error.
// A failure that ends the client: logged, told on standard error, and the
// process ends with a non-zero status.
void ReportFailure(const char* message) { ExeReportFailure("%s", message); }

void AddErrorPanel(DnDlg* w, const char* message) {
    DnDlgAdd(w, DnCtlSolid(32, 158, 480, 294, DnRgb(128, 64, 64, 240)), DnCtlBorder(32, 158, 480, 294, DnRgb(0, 0, 0)),
             DnCtlText(36, 162, 458, 290, DnRgb(255, 255, 255), 0x30, message),
             DnCtlButton(4, 388, 258, 468, 282, DnRgb(212, 208, 200), DnRgb(0, 0, 0), 0, ConstTxtEmbGet(13)),
             nullptr);
}

DnCtl* Corner() { return DnCtlPicture(415, 292, 495, 356, DnGetPicture(DN_PIC_CORNER)); }

}  // namespace

void DnBuildInstallLayout(DnDlg* w, uint32_t layout, const char16_t* folder) {
    DnDlgClearControls(w);
    DnDlgAddBackground(w);
    switch (layout) {
        case DN_INSTALL_CONNECTING:
        case DN_INSTALL_DOWNLOADING:
            if (layout == DN_INSTALL_DOWNLOADING) DnDlgAdd(w, Corner(), nullptr);
            DnDlgAdd(w, DnCtlText(60, 298, 502, 326, kGrey, 0x100, ConstTxtEmbGet(layout == DN_INSTALL_CONNECTING ? 15 : 16)),
                     DnCtlBar(5, 80, 330, 404, 334, kGrey), StatusText(336, 358), nullptr);
            break;
        case DN_INSTALL_FOLDER_CHOICE: {
            char narrow[OS_PATH_MAX * 3];
            StrToUtf8(narrow, sizeof narrow, folder ? folder : u"");
            DnDlgAdd(w, DnCtlShade(0, 214, 512, 298, DnGetPicture(DN_PIC_SHADE)), Corner(),
                     DnCtlSolid(15, 230, 404, 254, DnRgb(212, 208, 200)),
                     DnCtlBorder(15, 230, 404, 254, DnRgb(64, 64, 64)),
                     DnCtlPicture(22, 234, 38, 252, DnGetPicture(DN_PIC_FOLDER)),
                     DnCtlText(42, 234, 402, 252, DnRgb(0, 0, 0), 0, narrow),
                     DnCtlButton(3, 417, 258, 496, 282, DnRgb(212, 208, 200), DnRgb(0, 0, 0), DN_CTL_DEFAULT,
                                 ConstTxtEmbGet(13)),
                     DnCtlButton(2, 417, 230, 496, 254, DnRgb(212, 208, 200), DnRgb(0, 0, 0), 0, ConstTxtEmbGet(12)),
                     nullptr);
            break;
        }
        case DN_INSTALL_CONNECT_FAILURE: AddErrorPanel(w, ConstTxtEmbGet(8)); break;
        case DN_INSTALL_INSTALL_FAILURE:
            DnDlgAdd(w, Corner(), nullptr);
            AddErrorPanel(w, ConstTxtEmbGet(9));
            break;
        default: FATAL("DnSplash: no install layout %u", layout);
    }
}

namespace {

void UpdateDlg::UpdateLabels(uint32_t fcState, const FcProgress& progress) {
    ShowNotice(this, &m_notice);
    uint32_t signature, percent, fraction, phase, bytes, rate;
    int32_t remaining;
    DnTrackGet(fcState, progress, &signature, &percent, &fraction, &phase, &bytes, &rate, &remaining);
    const uint32_t now = ExeTimeGetMs();
    if (m_labelled && ((now - m_lastTime < 200 && percent != 100) || signature == m_lastSignature)) return;
    m_labelled = true;
    m_lastSignature = signature;
    m_lastTime = now;
    char line3[64], line4[64];
    DnUpdateLabels(phase, bytes, rate, remaining, line3, line4);
    // The log and standard error keep the phases a run went through (a
    // headless run has no other trace of them).
    if (std::strcmp(line3, m_line3) != 0) {
        LogMsgA(LOG_LEVEL_NOTICE, "Update: %s (%u%%) %s", line3, percent, line4);
        std::fprintf(stderr, "Vy: update: %s (%u%%) %s\n", line3, percent, line4);
        StrCopyA(m_line3, line3, sizeof m_line3);
    }
    DnDlgSetValue(this, 2, percent);
    DnDlgSetText(this, 3, line3);
    DnDlgSetText(this, 4, line4);
}

uint32_t UpdateDlg::OnUpdate(uint32_t fcState, const FcProgress& progress) {
    if (state == 0) {
        DnBuildUpdateProgress(this);
        RepaintIfDirty();
        state = 1;
    }
    if (state == 1) {
        UpdateLabels(fcState, progress);
        if (fcState > 3) {
            ASSERT(fcState == 4);
            DnBuildUpdateFailure(this);
            state = 2;
            ReportFailure(ConstTxtEmbGet(8));
            // Nobody can press OK on a window nobody sees.
            if (!s_hook && DnDlgHeadless()) state = 3;
        }
    }
    if (s_hook) s_hook(this, state);
    if (state == 3) return 0;
    RepaintIfDirty();
    const int pumped = OsWindowPump(0);
    if (!OsWindowGetHandle(this)) return 0;
    return pumped ? 1 : 0;
}


void InstallDlg::ShowConnecting() {
    DnBuildInstallLayout(this, DN_INSTALL_CONNECTING, m_folder);
    m_bar = kNone;
    m_notice = 0;
    state = kInConnecting;
}

void InstallDlg::ShowFolderChoice() {
    DnBuildInstallLayout(this, DN_INSTALL_FOLDER_CHOICE, m_folder);
    state = kInFolderChoice;
}

void InstallDlg::ShowDownloading() {
    DnBuildInstallLayout(this, DN_INSTALL_DOWNLOADING, m_folder);
    m_fraction = kNone;
    m_notice = 0;
}

void InstallDlg::ShowConnectFailure() {
    DnBuildInstallLayout(this, DN_INSTALL_CONNECT_FAILURE, m_folder);
    ReportFailure(ConstTxtEmbGet(8));
    state = kInConnectFailure;
}

void InstallDlg::ShowInstallFailure() {
    DnBuildInstallLayout(this, DN_INSTALL_INSTALL_FAILURE, m_folder);
    ReportFailure(ConstTxtEmbGet(9));
    state = kInInstallFailure;
}

void InstallDlg::OnCommand(int32_t id) {
    if (id == 2) {
        if (InFolderBrowse(OS_PATH_MAX, m_folder)) ShowFolderChoice();
    } else if (id == 3) {
        ShowDownloading();
        state = kInFolderConfirmed;
    } else if (id == 4) {
        state = kInClosing;
    }
}

// The connecting bar runs while the file server is sought; once connected
// for 750 ms the corner picture comes with its highlight sweep. True once
// connected for another 500 ms.
bool InstallDlg::Animate(uint32_t fcState) {
    const uint32_t now = ExeTimeGetMs();
    if (!m_started) {
        m_started = true;
        m_firstTime = now;
    }
    const bool connected = fcState == 2 || fcState == 3;
    bool repaint = false;
    uint32_t value;
    if (connected && now - m_firstTime >= 750) {
        if (!m_connected) {
            m_connected = true;
            m_connectedTime = now;
            DnDlgAdd(this, DnCtlPicture(415, 292, 495, 356, DnGetPicture(DN_PIC_CORNER)),
                     DnCtlSweep(1, 415, 292, 495, 356, DnRgb(224, 224, 224), DnRgb(64, 64, 64), DnRgb(106, 106, 106)),
                     nullptr);
        }
        DnDlgSetValue(this, 1, (now - m_connectedTime) / 2);
        repaint = true;
        value = 4096;
    } else {
        value = DnConnectBarValue(now - m_firstTime);
    }
    if (value != m_bar) {
        m_bar = value;
        DnDlgSetValue(this, 5, value);
        repaint = true;
    }
    if (repaint) RepaintIfDirty();
    return m_connected && connected && now - m_connectedTime >= 500;
}

uint32_t InstallDlg::OnUpdate(uint32_t fcState, const FcProgress& progress) {
    if (state == kInNew) ShowConnecting();
    if (state == kInConnecting || state == kInDownloading) ShowNotice(this, &m_notice);
    if (state == kInConnecting) {
        if (fcState > 3) {
            ShowConnectFailure();
        } else if (Animate(fcState)) {
            char16_t recorded[OS_PATH_MAX];
            InGetInstallPath(OS_PATH_MAX, recorded);
            if (!recorded[0]) {
                ShowFolderChoice();
            } else {
                ShowDownloading();
                state = kInFolderConfirmed;
            }
        }
    }
    if (state == kInFolderConfirmed) {
        if (InFolderCheck(OsWindowGetHandle(this), OS_PATH_MAX, m_folder)) {
            ShowDownloading();
            state = kInDownloading;
        } else {
            ShowFolderChoice();
        }
    }
    if (state == kInDownloading) {
        if (fcState > 3) {
            ShowConnectFailure();
        } else {
            uint32_t signature, percent, fraction, phase, bytes, rate;
            int32_t remaining;
            DnTrackGet(fcState, progress, &signature, &percent, &fraction, &phase, &bytes, &rate, &remaining);
            if (fraction != m_fraction) {
                m_fraction = fraction;
                DnDlgSetValue(this, 5, fraction);
                RepaintIfDirty();
            }
        }
    }
    if (state == kInClosing) return 0;
    RepaintIfDirty();
    if (s_hook) {
        s_hook(this, state);
    } else if (DnDlgHeadless()) {
        // Nobody can answer: the folder shown is taken, a failure panel
        // (already logged) closes.
        if (state == kInFolderChoice) {
            char narrow[OS_PATH_MAX * 3];
            StrToUtf8(narrow, sizeof narrow, m_folder);
            LogMsgA(LOG_LEVEL_NOTICE, "Install: no window can be shown; the folder is %s", narrow);
            state = kInFolderConfirmed;
        } else if (state == kInConnectFailure || state == kInInstallFailure) {
            state = kInClosing;
        }
    }
    if (state == kInClosing) return 0;
    const int pumped = OsWindowPump(state == kInFolderChoice ? 1 : 0);
    if (!OsWindowGetHandle(this)) return 0;
    return pumped ? 1 : 0;
}

// A request's state, read once more when the file client as a whole has
// already finished: a group that finished meanwhile then reads as done.
uint32_t ReadState(uint32_t state, uint32_t (*read)(uint32_t), uint32_t arg) {
    FcProgress progress;
    if (state < 3 && DnFc().getProgress(&progress) >= 3) return read(arg);
    return state;
}

uint32_t ReadExeState(uint32_t) {
    uint32_t id = 0;
    return s_getExeFileId(&id);
}

// The executable's folder can be written: a file beside it opens for
// writing. 0 when it cannot and no rights can be had.
uint32_t WriteTest() {
    char16_t exe[OS_PATH_MAX], path[OS_PATH_MAX];
    OsGetExePath(exe, OS_PATH_MAX);
    PathSetExt(path, exe, u".tmp", OS_PATH_MAX);
    for (uint32_t attempt = 0; attempt < 2; ++attempt) {
        uint32_t error = 0;
        HFile f = FileOpen(path, FILE_FLAG_WRITE, &error);
        if (f) HandleClose(f);
        if (!f && error == 4 && !InCheckElevation()) return 0;
        if (f || !error) return 1;
        OsPatchSideName(path, OS_PATH_MAX, exe, attempt);
    }
    return 1;
}

// A file server named by address: the first host-name slot resolves to it,
// the others are never asked for.
char16_t s_fileServer[64];

void FixedLookupDone(uintptr_t slot, const char16_t*, uint32_t count, const SockAddr* addrs) {
    FcSrvOnLookup(uint32_t(slot), count, addrs);
}

void FixedLookup(uint32_t slot, const char16_t*, uint32_t defaultPort) {
    if (slot != 0) return;
    uint32_t key = 0;
    ExeAddrLookupAsync(&key, FixedLookupDone, s_fileServer, defaultPort, slot);
}

}  // namespace

void DnSetApplyHook(DnApplyHook hook) { s_applyHook = hook; }

void DnSetSplashHook(DnSplashHook hook) { s_hook = hook; }

void DnSetUpdateExeCalls(uint32_t (*getExeFileId)(uint32_t*), uint32_t (*requestExeFile)()) {
    s_getExeFileId = getExeFileId ? getExeFileId : FcGetExeFileId;
    s_requestExeFile = requestExeFile ? requestExeFile : FcRequestExeFile;
}

void DnUpdateLabels(uint32_t phase, uint32_t bytes, uint32_t rate, int32_t remaining, char line3[64],
                    char line4[64]) {
    const uint32_t kb = bytes >> 10;
    const uint32_t k = (rate + 512) >> 10;
    line3[0] = 0;
    switch (phase) {
        case 0: StrPrintfA(line3, 64, "%s", ConstTxtEmbGet(14)); break;
        case 2:
            if (kb < 1000)
                StrPrintfA(line3, 64, ConstTxtEmbGet(18), kb, k);
            else
                StrPrintfA(line3, 64, ConstTxtEmbGet(17), kb / 1000, (kb / 100) % 10, k);
            break;
        case 3: StrPrintfA(line3, 64, "%s", ConstTxtEmbGet(19)); break;
        case 4: StrPrintfA(line3, 64, "%s", ConstTxtEmbGet(20)); break;
        case 5: StrPrintfA(line3, 64, "%s", ConstTxtEmbGet(21)); break;
        default: break;
    }
    line4[0] = 0;
    if (remaining != -1)
        StrPrintfA(line4, 64, ConstTxtEmbGet(remaining == 1 ? 22 : 23), uint32_t(remaining));
}

uint32_t DnConnectBarValue(uint32_t e) {
    uint32_t b = 4000;
    if (e * 4096u / b == 0) return 0;
    uint32_t value = 0;
    for (uint32_t i = 0; i < 4096; ++i) {
        e -= b >> 12;
        b += b >> 10;
        ++value;
        if (e * 4096u / b == 0) break;
    }
    return value;
}

void DnBuildUpdateProgress(DnDlg* w) {
    DnDlgAddBackground(w);
    DnDlgAdd(w, DnCtlText(28, 234, 484, 254, kLabel, 0x20, ConstTxtEmbGet(14)),
             DnCtlText(28, 234, 484, 254, kLabel, 0x22, ""),
             DnCtlPercentBar(2, 28, 254, 484, 278, DnRgb(70, 70, 70), kLabel), StatusText(284, 324), nullptr);
    // The two labels carry ids 3 and 4.
    const size_t n = w->controls.size();
    w->controls[n - 4]->id = 3;
    w->controls[n - 3]->id = 4;
}

void DnBuildUpdateFailure(DnDlg* w) {
    const uint32_t red = DnRgb(192, 32, 64, 192);
    DnDlgAdd(w, DnCtlSolid(20, 180, 492, 340, red), DnCtlBorder(20, 180, 492, 340, DnRgb(192, 32, 64)),
             DnCtlText(24, 184, 470, 334, DnRgb(255, 255, 224), 0x30, ConstTxtEmbGet(8)),
             DnCtlButton(6, 400, 308, 484, 332, DnRgb(224, 224, 192, 224), DnRgb(32, 32, 32), DN_CTL_DEFAULT,
                         ConstTxtEmbGet(13)),
             nullptr);
}

uint32_t DnApplyExecutable(uint32_t id, uint32_t installMode, const char16_t* installFolder) {
    uint32_t error = 0;
    HFile f = FileOpenArchiveId(id, FILE_FLAG_READ, &error);
    ASSERT(f);
    uint32_t size = 0;
    void* bytes = FileReadAll(f, &size);
    uint32_t imageSize = 0;
    const uint32_t verdict = bytes ? DnSigVerify(static_cast<const uint8_t*>(bytes), size, DnSigGetKey(), &imageSize)
                                   : DN_SIG_MISSING;
    uint32_t started = 0;
    if (verdict != DN_SIG_OK) {
        LogMsgA(LOG_LEVEL_ERROR, "Update refused: the new executable image (file %u, %u bytes) %s; this copy goes on",
                id, size, DnSigDescribe(verdict));
        std::fprintf(stderr, "Velmora: update refused: the new executable image %s\n", DnSigDescribe(verdict));
    } else {
        char16_t target[OS_PATH_MAX];
        PathJoin(target, OS_PATH_MAX, installFolder, u"Vy");
        PathSetExt(target, target, PathExeExtension, OS_PATH_MAX);
        LogMsgA(LOG_LEVEL_NOTICE, "Update: applying the new executable image (file %u, %u bytes)", id, imageSize);
        if (s_applyHook)
            started = s_applyHook(bytes, imageSize, target);
        else if (installMode)
            started = InInstallImage(bytes, imageSize, target, nullptr) ? 1 : 0;
        else {
            OsPatchApply(bytes, imageSize, target, nullptr);
            started = 1;
        }
    }
    if (bytes) FileFreeData(f, bytes);
    HandleClose(f);
    if (verdict != DN_SIG_OK) {
        // Refused code is not kept: the image goes under its file id and
        // under the executable's base id when that names it too, and the
        // change is committed at once, so no later run finds it current.
        // Nor is it fetched again in this run by a file list that names it.
        FcLeaveOut(id);
        uint32_t lowest = 0, highest = 0;
        const bool named = FileGetAliasRange(nullptr, id, &lowest, &highest) && lowest == FC_BASE_EXE;
        FileDeleteId(nullptr, id);
        if (named && id != FC_BASE_EXE) FileDeleteId(nullptr, FC_BASE_EXE);
        FileArchiveSetMode(nullptr, 1);
    }
    return started;
}

namespace {

// A quit request (SIGTERM, Ctrl-C, the terminal gone) ends the update at
// once, whatever it waits for: the game window that would take the request
// does not exist yet, and a silent or unreachable server can keep the
// update waiting for ever. The archive is left as the file client's quit
// and shutdown leave it.
bool QuitRequested() {
    if (!OsInputCloseRequested()) return false;
    LogMsgA(LOG_LEVEL_NOTICE, "Update: quit requested; the update stops and the program ends");
    std::fprintf(stderr, "Vy: update: quit requested; stopping\n");
    DnCloseUpdateWindow();
    return true;
}

// The update's loop. `failedBefore` is the count of refused file server
// connections that are not the update's own: the file client starts
// connecting as soon as it starts, before this loop runs, so a caller that
// starts the client takes the count before it does.
uint32_t RunUpdate(uint32_t installMode, uint32_t imageOnly, uint32_t forceDiscStep, uint32_t failedBefore) {
    if (installMode && !InCheckElevation()) return 0;
    char16_t folder[OS_PATH_MAX];
    InFolderGetDefault(OS_PATH_MAX, folder);

    uint32_t request = kNone, step = 0, state = kNone, exeId = 0;
    uint32_t failedConnects = failedBefore;
    for (;;) {
        if (QuitRequested()) return 0;
        // Each connection the file servers refused is said once: the window
        // keeps showing "Connecting", and the file client tries again on
        // its own, so a server that comes up later is still reached. The
        // refusals come on the socket thread, and on a busy machine two can
        // come between two turns of this loop: each gets its own line.
        for (const uint32_t failed = FcSrvFailedConnects(); failedConnects < failed;) {
            ++failedConnects;
            LogMsgA(LOG_LEVEL_ERROR, "Update: no file server answered (attempt %u); trying again", failedConnects);
            std::fprintf(stderr, "Vy: update: no file server answered (attempt %u); trying again\n", failedConnects);
        }
        if (step == 0) {
            DnFc().poll();
            state = ReadState(s_getExeFileId(&exeId), ReadExeState, 0);
            if (state > 3) {
                step = 6;
            } else if (state == 3) {
                s_getExeFileId(&exeId);
                if (exeId != DN_OWN_EXE_FILE_ID && !WriteTest()) return 0;
                step = installMode || exeId != DN_OWN_EXE_FILE_ID ? 1 : 3;
            }
        }
        if (step == 1) {
            if (request == kNone) request = s_requestExeFile();
            DnFc().poll();
            state = ReadState(DnFc().getState(request), DnFc().getState, request);
            if (state > 3) {
                request = kNone;
                step = 6;
            } else if (state == 3) {
                request = kNone;
                step = 2;
            }
        }
        if (step == 3) {
            if (forceDiscStep) {
                DnCloseUpdateWindow();
                if (!DnArchiveInstallFromDisc()) {
                    QuitRequested();  // says so when a quit ended it
                    return 0;
                }
            }
            step = 4;
        }
        if (step == 4) {
            if (request == kNone) {
                // The start-up manifest; "image" adds the everything bit: every
                // file of the dependency table.
                uint32_t count = 0;
                const uint32_t* ids = ConstManifestGet(0, &count);
                request = DnFc().requestFiles(ids, count, imageOnly ? 0x42 : 0x02);
            }
            DnFc().poll();
            state = ReadState(DnFc().getState(request), DnFc().getState, request);
            if (state > 3) {
                request = kNone;
                step = 6;
            } else if (state == 3) {
                request = kNone;
                step = 5;
            }
        }
        if (!s_window) {
            if (installMode)
                s_window = new InstallDlg(folder);
            else
                s_window = new UpdateDlg;
            DnDlgCreate(s_window, "Velmora", 512, 360, 1);
            DnTrackBegin(0, 0);
        }
        ASSERT(state != kNone);
        FcProgress progress;
        DnFc().getProgress(&progress);
        if (!s_window->OnUpdate(state, progress)) {
            // The window's own loops (the folder choice among them) end
            // on a quit request too.
            if (QuitRequested()) return 0;
            DnCloseUpdateWindow();
            return 0;
        }
        if (step == 2 && s_window->IsReady()) {
            if (DnApplyExecutable(exeId, installMode, folder)) return 0;
            if (installMode) {
                s_window->ShowInstallFailure();
                step = 6;
            } else {
                // A refused image leaves this copy as it is: it goes on with
                // the rest of the update.
                step = 3;
                continue;
            }
        }
        if (step == 5) {
            s_window->RepaintIfDirty();
            return imageOnly ? 0 : 1;
        }
        ExeSleep(10);
    }
}

}  // namespace

uint32_t DnRunUpdate(uint32_t installMode, uint32_t imageOnly, uint32_t forceDiscStep) {
    return RunUpdate(installMode, imageOnly, forceDiscStep, FcSrvFailedConnects());
}

void DnCloseUpdateWindow() {
    if (!s_window) return;
    DnTrackEnd();
    DnDlgDestroy(s_window);
    delete s_window;
    s_window = nullptr;
}

uint32_t DnUseFileServer(const char16_t* address) {
    if (!address || !address[0]) return 1;
    // Only a dotted address with an optional port: the text goes to the
    // look-up layer, which must not be handed a name to resolve.
    for (const char16_t* p = address; *p; ++p)
        if (!((*p >= u'0' && *p <= u'9') || *p == u'.' || *p == u':')) return 0;
    SockAddr parsed;
    if (!ExeAddrParse(&parsed, address, FCSRV_DEFAULT_PORT)) return 0;
    StrCopy(s_fileServer, address, sizeof s_fileServer / sizeof s_fileServer[0]);
    FcSrvNet net = FcSrvGetNet();
    if (!net.lookup && !net.connect) net = FcSrvDefaultNet();
    net.lookup = FixedLookup;
    FcSrvSetNet(net);
    return 1;
}

uint32_t DnStartUpdate(uint32_t installMode, uint32_t imageOnly, uint32_t forceDiscStep, uint32_t fqdn) {
    // A malformed address is refused even when nothing is fetched: the
    // command line is not half understood.
    if (!DnUseFileServer(ParamGetString(PARAM_FILESRV))) {
        char narrow[128];
        StrToUtf8(narrow, sizeof narrow, ParamGetString(PARAM_FILESRV));
        ExeReportFailure("The file server address \"%s\" is not an IPv4 address with an optional port", narrow);
        return 0;
    }
    if (!DnIsEnabled()) return 1;
    const uint32_t failedBefore = FcSrvFailedConnects();
    DnStartFileClient(fqdn);
    if (RunUpdate(installMode, imageOnly, forceDiscStep, failedBefore)) return 1;
    // The program quits (or a new image runs): the window goes at once.
    DnCloseUpdateWindow();
    return 0;
}
