/*
 * Keeps one data archive for the whole process behind an open count, and can fill it from install
 * discs. The archive handle, its implementation pointer and the repair window live in one shared
 * state record. A successful open makes the archive the default one and hands it to the
 * downloader, and the close that brings the count to zero takes it back. The disc install needs
 * the archive open first. It walks the discs in order, prompting when the wrong one is in, and the
 * copy reports through a callback that redraws the bar and can stop the work.
 */
#include "Client/Net/DnArchive.h"

#include "Base/Exe/ExeFile.h"
#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeTime.h"
#include "Base/Os/OsAnsi.h"
#include "Base/Os/OsInput.h"
#include "Base/Os/OsPath.h"
#include "Base/Os/OsTime.h"
#include "Base/Os/OsWindow.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Profile.h"
#include "Base/rtl/Str.h"
#include "Client/Const/Const.h"
#include "Client/Net/DnApi.h"
#include "Client/Net/DnDlg.h"
#include "Shell/InInstall.h"

#include <cstring>

namespace {

constexpr uint32_t kPath = OS_PATH_MAX;
constexpr uint32_t kAttempts = 10;

// The count and the handle move separately: a call can raise the count without opening anything,
// so a nonzero count does not prove that an archive is there. The implementation pointer is set
// and cleared together with the handle.
struct State {
    uint32_t     openCount = 0;
    HArchive     archive = nullptr;
    ArchiveFile* fileSystem = nullptr;
    DnDlg*       repairWindow = nullptr;
    uint32_t     repairWindows = 0;
};
State s;
DnDiscPromptHook s_promptHook;

const uint32_t kGrey = DnRgb(70, 70, 70);
const uint32_t kLight = DnRgb(224, 224, 224);

// The archive repair window: no close box, a line of text and a bar.
void RepairProgress(uint32_t done, uint32_t total) {
    // The window is made on the first unfinished report, so an archive that needs no repair shows
    // none. The report with done equal to total draws the full bar and then removes the window.
    if (done != total) {
        if (!s.repairWindow) {
            if (DnDlgHeadless() || !OsWindowAvailable()) return;
            s.repairWindow = new DnDlg;
            ++s.repairWindows;
            DnDlgCreate(s.repairWindow, "Velmora", 512, 360, 0);
            DnDlgAddBackground(s.repairWindow);
            DnDlgAdd(s.repairWindow, DnCtlText(80, 298, 404, 326, kGrey, 0x100, ConstTxtEmbGet(7)),
                     DnCtlBar(1, 80, 330, 404, 334, kGrey), nullptr);
        }
        DnDlgSetValue(s.repairWindow, 1, DnArchiveRepairValue(done, total));
        s.repairWindow->RepaintIfDirty();
        OsWindowPump(0);
    } else if (s.repairWindow) {
        DnDlgSetValue(s.repairWindow, 1, DnArchiveRepairValue(done, total));
        DnDlgDestroy(s.repairWindow);
        delete s.repairWindow;
        s.repairWindow = nullptr;
    }
}

void ArchivePath(char16_t* path) {
    char16_t dir[kPath], name[32];
    PathGetExeDir(dir, kPath);
    StrPrintf(name, 32, u"%s.dat", GetProductShortName());
    PathJoin(path, kPath, dir, name);
}

// The disc install window and its prompt.
class DiscWindow : public DnDlg {
public:
    // The prompt's button has id 1, and a device change counts as the same answer, so putting in a
    // disc is enough to try again. Closing the window sets no answer; the waiting loop notices the
    // lost handle instead.
    void OnCommand(int32_t id) override {
        if (id == 1) answer = 1;
    }
    void OnDevice(uint32_t) override { answer = 1; }
    int32_t  answer = -1;  // prompt: -1 waiting, 1 try again
    uint32_t lastUpdate = 0;
    uint64_t before = 0, discBytes = 0, allBytes = 0;
};

void BuildDiscLayout(DiscWindow* w) {
    // Clearing first also removes the prompt's controls, which is how the progress view comes
    // back. Id 2 is the bar that CopyProgress updates.
    DnDlgClearControls(w);
    DnDlgAddBackground(w);
    DnDlgAdd(w, DnCtlText(28, 234, 484, 254, kLight, 0x20, ConstTxtEmbGet(24)),
             DnCtlPercentBar(2, 28, 254, 484, 278, kGrey, kLight),
             DnCtlText(56, 310, 484, 350, kLight, 0x30, ConstTxtEmbGet(26)), nullptr);
}

// 1 try again, 0 cancelled (the window was closed, none can be shown, or a
// quit was requested: the pump then answers 0).
uint32_t PromptForDisc(DiscWindow* w, uint32_t disc) {
    if (OsInputCloseRequested()) return 0;
    if (!w || !OsWindowGetHandle(w) || (!s_promptHook && DnDlgHeadless())) {
        LogMsgA(LOG_LEVEL_ERROR, "Disc install: disc %u is needed and no window can ask for it", disc);
        return 0;
    }
    static const uint32_t kStripes[4] = {DnRgb(115, 115, 115), DnRgb(115, 115, 115), DnRgb(125, 125, 125),
                                         DnRgb(125, 125, 125)};
    char text[128];
    StrPrintfA(text, sizeof text, ConstTxtEmbGet(25), disc);
    // The stripes are added first so that they cover the progress text and bar beneath; controls
    // added later are drawn on top.
    DnDlgAdd(w, DnCtlFill(0, 230, 512, 360, kStripes, 4), DnCtlText(28, 250, 484, 300, kLight, 0x110, text),
             DnCtlButton(1, 350, 308, 484, 332, kGrey, kLight, DN_CTL_MAY_DEFAULT, ConstTxtEmbGet(13)), nullptr);
    // Reset before the hook and the loop, so that an answer to an earlier prompt cannot count for
    // this one.
    w->answer = -1;
    w->RepaintIfDirty();
    if (s_promptHook) s_promptHook(w, disc);
    while (w->answer < 0 && OsWindowGetHandle(w)) {
        // When the pump answers 0 the answer is still -1, so the prompt ends as cancelled.
        if (!OsWindowPump(0)) break;
        w->RepaintIfDirty();
        if (w->answer < 0) ExeSleep(10);
    }
    const uint32_t again = w->answer > 0 && OsWindowGetHandle(w) ? 1 : 0;
    if (OsWindowGetHandle(w)) BuildDiscLayout(w);
    return again;
}

// 1 goes on copying; 0 stops (the window was closed, or a quit was requested).
int CopyProgress(void* user, uint64_t done, uint64_t total) {
    if (OsInputCloseRequested()) return 0;
    auto* w = static_cast<DiscWindow*>(user);
    // No window at all lets the copy go on unseen, while a window that existed and was closed
    // stops it.
    if (!w || !OsWindowGetHandle(w)) return w ? 0 : 1;
    const uint32_t now = ExeTimeGetMs();
    // The unsigned difference stays right when the counter wraps. Drawing is held back, but the
    // pump below runs on each call, so a click on the close box is noticed soon.
    if (now - w->lastUpdate > 500) {
        DnDlgSetValue(w, 2, DnArchiveInstallPercent(done, total, w->discBytes, w->before, w->allBytes));
        w->RepaintIfDirty();
        w->lastUpdate = now;
    }
    OsWindowPump(0);
    return OsWindowGetHandle(w) ? 1 : 0;
}

}  // namespace

uint32_t DnArchiveRepairValue(uint32_t done, uint32_t total) {
    // The product is taken in 64 bits, since done times 4096 passes 32 bits from 1048576 on. For
    // example 1 of 4 gives 1024, a quarter of the bar.
    return total ? uint32_t(uint64_t(done) * 4096 / total) : 0;
}

uint32_t DnArchiveInstallPercent(uint64_t done, uint64_t total, uint64_t discBytes, uint64_t before,
                                 uint64_t allBytes) {
    if (!total || !allBytes) return 0;
    // The share of this disc is weighted by its size and added to the discs before it. With 500
    // bytes done before, a disc of 500, 1000 in all and the copy half way: 0.25 + 0.5 gives 75.
    const double p = (double(done) / double(total) * double(discBytes) / double(allBytes) +
                      double(before) / double(allBytes)) * 100.0;
    if (!(p > 0)) return 0;
    return p >= 100.0 ? 100 : uint32_t(p);
}

void DnArchiveDiscName(uint32_t disc, char16_t* out, uint32_t n) {
    char16_t name[32];
    // The first disc carries no number; disc 2 and later append theirs to the short name.
    if (disc <= 1) StrPrintf(name, 32, u"%s", GetProductShortName());
    else StrPrintf(name, 32, u"%s%u", GetProductShortName(), disc);
    PathSetDefaultExt(out, name, u".dat", n);
}

void DnArchiveSetDiscPromptHook(DnDiscPromptHook hook) { s_promptHook = hook; }

uint32_t DnArchiveOpen(uint32_t open) {
    // Raised before anything can fail, so a failed open also has to be matched by one
    // DnArchiveClose.
    ++s.openCount;
    if (s.archive || !open) return 1;
    char16_t path[kPath];
    ArchivePath(path);
    uint32_t error = 0;
    // Something that is not a plain file of its own under the archive's
    // name (a link, a folder, a FIFO, a file with other hard links) is
    // refused as it is: it will not change while the attempts run.
    const char* refusal = OsFilePlainRefusal(path);
    // At most ten tries with nine sleeps between them. The refusal is looked up again after a
    // failed try, because the file under that name may have changed meanwhile.
    for (uint32_t attempt = 0; !refusal && attempt < kAttempts; ++attempt) {
        s.archive = FileOpenArchive(path, 3, &error, RepairProgress);
        if (s.archive) break;
        // Asked once, after the first failure; an answer of 0 leaves without showing an error.
        if (attempt == 0 && !InCheckElevation()) return 0;
        refusal = OsFilePlainRefusal(path);
        // Another copy that is just ending may still hold the archive.
        if (!refusal && attempt + 1 < kAttempts) ExeSleep(500);
    }
    if (!s.archive) {
        char narrow[4 * kPath];
        StrToUtf8(narrow, sizeof narrow, path);
        char message[520];
        StrPrintfA(message, sizeof message, ConstTxtEmbGet(10), path);
        const char* why = refusal                         ? refusal
                          : error == FILE_ERROR_SHARING ? "is in use by another running copy of the client"
                          : error == FILE_ERROR_ARCHIVE ? "is damaged and could not be rebuilt"
                                                        : "cannot be opened for writing";
        DnErrorShow(message);
        ExeReportFailure("The data archive '%s' %s (error %u)", narrow, why, error);
        return 0;
    }
    OsFileGrantAll(path);
    FileSetDefaultArchive(s.archive);
    s.fileSystem = static_cast<ArchiveFile*>(FileGetImpl(s.archive));
    DnSetArchive(s.fileSystem);
    return 1;
}

void DnArchiveClose() {
    ASSERT_AT(s.openCount != 0, "DnArchive", 0);
    // While other openers remain, only the count drops. The last one closes the archive, if there
    // is one.
    if (--s.openCount || !s.archive) return;
    FileArchiveSetMode(s.archive, 1);  // pending changes are written
    HandleClose(s.archive);            // also clears the default archive
    s.archive = nullptr;
    s.fileSystem = nullptr;
    DnSetArchive(nullptr);
}

uint32_t DnArchiveIsOpen() { return s.archive ? 1 : 0; }

ArchiveFile* DnArchiveGetFileSystem() {
    ASSERT_AT(s.archive && s.openCount, "DnArchive", 0);
    return s.fileSystem;
}

uint32_t DnArchiveInstallFromDisc() {
    char16_t source[kPath];
    InGetCdPath(source, kPath);
    if (!source[0]) return 1;
    ArchiveFile* target = DnArchiveGetFileSystem();

    DiscWindow* w = nullptr;
    if (OsWindowAvailable()) {
        w = new DiscWindow;
        DnDlgCreate(w, "Velmora", 512, 360, 1);
        BuildDiscLayout(w);
        w->lastUpdate = ExeTimeGetMs() - 500;  // the first progress draws at once
        w->RepaintIfDirty();
    }
    char16_t iniPath[kPath];
    // The description file lies one folder above the archives. The path is the same for all discs,
    // so loading it again after a prompt reads whichever disc is in by then.
    PathJoin(iniPath, kPath, source, u"..\\CDROM.ini");
    uint64_t before = 0, allBytes = 0;
    uint32_t lastDisc = 0, chapter = 0;
    bool fixed = false, cancelled = false;
    for (uint32_t n = 1;; ++n) {
        HProfile profile = ProfileCreate();
        bool ready = false;
        uint64_t discBytes = 0;
        while (!cancelled && !ready) {
            if (!ProfileLoad(profile, iniPath)) {
                // With no window the prompt answers 0, so a missing disc ends the install instead
                // of looping forever.
                if (!PromptForDisc(w, n)) cancelled = true;
                continue;
            }
            discBytes = ProfileGetUnsigned(profile, u"CDROM", u"Bytes", 1, 0);
            const uint32_t disc = ProfileGetUnsigned(profile, u"CDROM", u"Disc", 1, 0);
            if (!fixed) {
                // Taken from the first description that loads and then held, so later discs are
                // measured against the same total, last disc number and chapter.
                allBytes = ProfileGetUnsigned(profile, u"CDROM", u"Bytes", 1, 1);
                lastDisc = ProfileGetUnsigned(profile, u"CDROM", u"Disc", 1, 1);
                chapter = ProfileGetUnsigned(profile, u"CDROM", u"Chapter", 0, 0);
                fixed = true;
            }
            const uint32_t discChapter = ProfileGetUnsigned(profile, u"CDROM", u"Chapter", 0, 0);
            if (disc == n && discChapter == chapter) {
                ready = true;
            } else if (!PromptForDisc(w, n)) {
                cancelled = true;
            }
        }
        HandleClose(profile);
        if (cancelled) break;

        char16_t name[32], discPath[kPath];
        DnArchiveDiscName(n, name, 32);
        PathJoin(discPath, kPath, source, name);
        HArchive disc = nullptr;
        bool skip = false;
        while (!(disc = FileOpenArchive(discPath, 1, nullptr, nullptr))) {
            if (!PromptForDisc(w, n)) {
                // Declining here gives up this disc, not the install. Its bytes are still added to
                // the running total below, which keeps the bar in step for the next one.
                skip = true;
                break;
            }
        }
        if (!skip) {
            // The byte counts come from the discs' CDROM.ini files: counts
            // that do not add up only hold the percent bar at its end.
            if (allBytes != 0 && before >= allBytes)
                LogMsgA(LOG_LEVEL_ERROR,
                        "Disc install: the discs before disc %u hold %llu bytes of the %llu all discs hold", n,
                        static_cast<unsigned long long>(before), static_cast<unsigned long long>(allBytes));
            if (w) {
                w->before = before;
                w->discBytes = discBytes;
                w->allBytes = allBytes;
            }
            ArchiveFile* from = static_cast<ArchiveFile*>(FileGetImpl(disc));
            ArchiveEntryList entries;
            ExeFileGetEntries(from, &entries);
            int stop = 0;
            ExeFileCopyEntries(from, target, &entries, CopyProgress, w, &stop);
            // The source pointer was obtained from this handle, so the handle is closed after the
            // copy has finished with it.
            HandleClose(disc);
            if (stop) cancelled = true;
        } else {
            LogMsgA(LOG_LEVEL_ERROR, "Disc install: the archive of disc %u cannot be opened; skipped", n);
        }
        if (cancelled) break;
        // The chapter is marked installed only on reaching the last disc; a cancel leaves before
        // this. A last disc number of 0 ends the loop after the first disc.
        if (n >= lastDisc) {
            InSetChapterInstalled(int32_t(chapter));
            break;
        }
        before += discBytes;
    }
    if (w) {
        DnDlgDestroy(w);
        delete w;
    }
    return cancelled ? 0 : 1;
}
