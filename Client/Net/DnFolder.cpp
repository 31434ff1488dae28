// The install folder chooser: see DnFolder.h.
#include "Client/Net/DnFolder.h"

#include "Base/Os/OsInput.h"
#include "Base/Os/OsWindow.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Net/DnDlg.h"
#include "Shell/InFolder.h"
#include "Shell/InInstall.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// When set, it replaces the window pump in InFolderBrowse and lets the chooser run where no window
// can be shown.
DnFolderHook s_hook;

const uint32_t kFace = DnRgb(212, 208, 200), kBlack = DnRgb(0, 0, 0), kGrey = DnRgb(70, 70, 70),
               kLight = DnRgb(224, 224, 224);

// The leading-dot test also drops "." and "..", which readdir returns. The bytes are read as
// unsigned so that UTF-8 names pass: where char is signed, bytes from 0x80 up would compare below
// 0x20 and be refused.
bool PlainName(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '\\') return false;
    return true;
}

// Resolves links in HOME, so that the equality and length tests on shown work against one settled
// form of the path. Empty when HOME is unset or does not resolve.
std::string Home() {
    const char* h = std::getenv("HOME");
    char real[PATH_MAX];
    if (!h || !realpath(h, real)) return "";
    return real;
}

// The view is set by shown and page: navigation commands change them and call Show, which reads
// the disk again and rebuilds the controls.
class FolderDlg : public DnDlg {
public:
    void OnCommand(int32_t id) override;
    void Show();

    std::string home, shown, product;
    std::vector<std::string> entries;
    uint32_t page = 0;
    int32_t  result = -1;  // 1 confirmed, 0 cancelled
    std::string chosen;
};

void FolderDlg::Show() {
    entries = DnFolderList(shown);
    // A page past the end goes back to the first: with 9 entries, page 1 would start at 9, which
    // is not below 9.
    if (page * DN_FOLDER_PAGE >= entries.size()) page = 0;
    DnDlgClearControls(this);
    const std::string location = shown + "/" + product;
    DnDlgAdd(this, DnCtlSolid(0, 0, 512, 360, kFace), DnCtlText(12, 8, 404, 26, kBlack, 0, InGetString(1)),
             DnCtlSolid(12, 28, 404, 50, DnRgb(255, 255, 255)), DnCtlBorder(12, 28, 404, 50, DnRgb(64, 64, 64)),
             DnCtlText(16, 31, 402, 48, kBlack, 0, location.c_str()),
             DnCtlText(12, 58, 404, 76, kBlack, 0, InGetString(2)),
             DnCtlButton(DN_FOLDER_OK, 420, 28, 500, 52, kFace, kBlack, DN_CTL_DEFAULT, InGetString(6)),
             DnCtlButton(DN_FOLDER_CANCEL, 420, 60, 500, 84, kFace, kBlack, 0, InGetString(7)), nullptr);
    int32_t top = 80;
    // The up row pushes the entries one row down; with nine of them the rows end at 80 + 10 * 24 =
    // 320, inside the window's 360.
    if (shown != home) {
        DnDlgAdd(this, DnCtlOption(DN_FOLDER_UP, 12, top, 404, top + 24, kGrey, kLight, 0x80, 0, "> .."), nullptr);
        top += 24;
    }
    for (uint32_t i = page * DN_FOLDER_PAGE; i < entries.size() && i < (page + 1) * DN_FOLDER_PAGE; ++i) {
        const std::string text = "> " + entries[i];
        // The id counts from the start of the whole list, not of the page: the first entry on page
        // 1 gets 100 + 9 = 109.
        DnDlgAdd(this, DnCtlOption(DN_FOLDER_ENTRY + int32_t(i), 12, top, 404, top + 24, kGrey, kLight, 0x80, 0,
                                   text.c_str()),
                 nullptr);
        top += 24;
    }
    if (page > 0)
        DnDlgAdd(this, DnCtlButton(DN_FOLDER_PREV, 420, 300, 456, 324, kFace, kBlack, 0, "<"), nullptr);
    if ((page + 1) * DN_FOLDER_PAGE < entries.size())
        DnDlgAdd(this, DnCtlButton(DN_FOLDER_NEXT, 464, 300, 500, 324, kFace, kBlack, 0, ">"), nullptr);
    dirty = true;
}

void FolderDlg::OnCommand(int32_t id) {
    if (id == DN_FOLDER_CANCEL) {
        result = 0;
    } else if (id == DN_FOLDER_OK) {
        // A refused folder leaves result at -1, so the window stays open for another choice.
        const std::string candidate = shown + "/" + product;
        char16_t wide[4096], inside[4096];
        StrFromUtf8(wide, 4096, candidate.c_str());
        char16_t homeWide[4096];
        StrFromUtf8(homeWide, 4096, home.c_str());
        // The folder shown came from the listing, but the disk may have
        // changed since: the rule is checked again on the final name.
        if (InFolderInHome(homeWide, wide, 4096, inside) && InFolderCheck(OsWindowGetHandle(this), 4096, inside)) {
            // Three bytes per UTF-16 unit is the most UTF-8 needs: a surrogate pair takes four for
            // its two units.
            char narrow[4096 * 3];
            StrToUtf8(narrow, sizeof narrow, inside);
            chosen = narrow;
            result = 1;
        }
    } else if (id == DN_FOLDER_UP) {
        if (shown != home) shown = shown.substr(0, shown.rfind('/'));
        if (shown.size() < home.size()) shown = home;
        page = 0;
        Show();
    } else if (id == DN_FOLDER_PREV || id == DN_FOLDER_NEXT) {
        // Next may step past the last page here; Show then returns to the first.
        page = id == DN_FOLDER_NEXT ? page + 1 : (page ? page - 1 : 0);
        Show();
    } else if (id >= DN_FOLDER_ENTRY && uint32_t(id - DN_FOLDER_ENTRY) < entries.size()) {
        // If the entry is gone by now, shown stays and Show lists the same folder afresh.
        const std::string next = shown + "/" + entries[uint32_t(id - DN_FOLDER_ENTRY)];
        struct stat st;
        // Entered only while it still is a plain folder (not a link).
        if (lstat(next.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) shown = next;
        page = 0;
        Show();
    }
}

}  // namespace

std::vector<std::string> DnFolderList(const std::string& folder) {
    std::vector<std::string> out;
    DIR* d = opendir(folder.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (!PlainName(name)) continue;
        struct stat st;
        // lstat does not follow links, so a link to a folder is skipped here.
        if (lstat((folder + "/" + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        out.push_back(name);
    }
    closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

void DnFolderSetHook(DnFolderHook hook) { s_hook = hook; }

// The cast is unchecked: window must be the chooser that the hook was handed.
std::string DnFolderShown(DnDlg* window) { return static_cast<FolderDlg*>(window)->shown; }

// Runs the chooser until a result is set, the window is gone or a quit is requested. folder is
// written only when 1 is returned.
uint32_t InFolderBrowse(uint32_t size, char16_t* folder) {
    if (!s_hook && DnDlgHeadless()) {
        LogMsgA(LOG_LEVEL_NOTICE, "Install folder: no window can be shown; the folder stays as it is");
        return 0;
    }
    FolderDlg w;
    w.home = Home();
    if (w.home.empty()) {
        LogMsgA(LOG_LEVEL_ERROR, "Install folder: the home folder cannot be found");
        return 0;
    }
    char narrowProduct[256];
    StrToUtf8(narrowProduct, sizeof narrowProduct, InGetProductDirName());
    w.product = narrowProduct;
    // Start in the given folder's nearest existing parent inside home.
    w.shown = w.home;
    char16_t homeWide[4096], inside[4096];
    StrFromUtf8(homeWide, 4096, w.home.c_str());
    if (InFolderInHome(homeWide, folder, 4096, inside)) {
        char narrow[4096 * 3];
        StrToUtf8(narrow, sizeof narrow, inside);
        std::string p = narrow;
        struct stat st;
        // Drops the last component until an existing folder is left: if only /home/a exists of
        // /home/a/Games/Vy, two passes reach it.
        while (p.size() > w.home.size() && !(lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
            p = p.substr(0, p.rfind('/'));
        if (p.size() >= w.home.size()) w.shown = p;
    }
    DnDlgCreate(&w, InGetString(3), 512, 360, 1);
    w.Show();
    w.RepaintIfDirty();
    // A quit request (a quit signal) ends the choice as a cancel does.
    while (w.result < 0 && OsWindowGetHandle(&w) && !OsInputCloseRequested()) {
        if (s_hook) {
            s_hook(&w);
        } else if (!OsWindowPump(1)) {
            break;
        }
        w.RepaintIfDirty();
    }
    uint32_t confirmed = 0;
    if (w.result == 1) {
        char16_t wide[4096];
        StrFromUtf8(wide, 4096, w.chosen.c_str());
        // StrLen leaves out the terminator, so a size of 8 admits 7 units. A longer path is not
        // cut short; it ends like a cancel.
        if (StrLen(wide) < size) {
            StrCopy(folder, wide, size);
            confirmed = 1;
        }
    }
    DnDlgDestroy(&w);
    return confirmed;
}
