// The install folder: see InFolder.h.
#include "Shell/InFolder.h"

#include "Base/Os/OsAnsi.h"
#include "Base/Os/OsMessage.h"
#include "Base/Os/OsPath.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Platform/Posix/PlatThread.h"
#include "Shell/InInstall.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kPath = OS_PATH_MAX;
constexpr uint32_t kSpaceNeededMb = 3600;  // units of 1,000,000 bytes

// Read only by InFolderCheck, and replaceable, so the low-space branch can be reached without a
// nearly full volume.
uint64_t (*s_freeSpace)(const char16_t*) = OsGetDiskFreeSpace;

// One UTF-16 unit becomes at most three UTF-8 bytes (a surrogate pair takes four for two units),
// so the buffer holds any text shorter than kPath.
std::string Narrow(const char16_t* s) {
    char buf[kPath * 3];
    StrToUtf8(buf, sizeof buf, s);
    return buf;
}

// The size is checked in bytes, which are never fewer than the UTF-16 units written, so the result
// always fits. On false, out is left untouched.
bool Wide(const std::string& s, uint32_t size, char16_t* out) {
    if (s.size() + 1 > size) return false;
    StrFromUtf8(out, size, s.c_str());
    return true;
}

// The folders of `full` that do not exist yet, outermost first.
std::vector<std::string> Missing(const std::string& full) {
    std::vector<std::string> out;
    size_t end = full.size();
    struct stat st;
    // Walks from the full name towards the root until something exists. With only "/home/a"
    // present, "/home/a/x/y" gives "/home/a/x", "/home/a/x/y".
    while (end > 1) {
        const std::string p = full.substr(0, end);
        if (lstat(p.c_str(), &st) == 0) break;
        out.insert(out.begin(), p);
        const size_t slash = full.rfind('/', end - 1);
        if (slash == std::string::npos || slash == 0) break;
        end = slash;
    }
    return out;
}

// Removes the folders the test created, innermost first, when empty.
void RemoveCreated(const std::vector<std::string>& created) {
    // rmdir fails on a folder that is not empty or was never made, so the list may name more than
    // was really created.
    for (auto it = created.rbegin(); it != created.rend(); ++it) rmdir(it->c_str());
}

// Shared by the test, the default and the check. `path` changes only on success, while `created`
// is left to the caller, who decides whether the new folders stay.
uint32_t TestFolder(uint32_t size, char16_t* path, char16_t* outFull, std::vector<std::string>* created) {
    ASSERT(path && outFull && size);
    outFull[0] = 0;
    if (!path[0]) return 3;
    if (!OsPathFull(outFull, path, size)) {
        outFull[0] = 0;
        return PlatGetLastError();
    }
    // The missing folders must be listed before the next call creates them; afterwards the list
    // would be empty and nothing could be removed. It also covers a creation that fails halfway.
    const std::string full = Narrow(outFull);
    *created = Missing(full);
    if (const uint32_t e = PathCreateDirectory(outFull, PATH_CREATE_PARENTS | PATH_CREATE_SYSTEM_ERROR)) return e;
    // The write test never truncates or removes a file of that name that
    // was there before: it then writes a name of its own beside it.
    std::string probe = full + "/_temp$.dat";
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        std::string pattern = probe + ".XXXXXX";
        fd = mkstemp(pattern.data());
        // mkstemp has filled in the real name. Without this copy the unlink below would delete the
        // file that was there before.
        probe = pattern;
    }
    if (fd < 0) return errno == EACCES || errno == EPERM || errno == EROFS ? 5u : 82u;
    close(fd);
    unlink(probe.c_str());
    StrCopy(path, outFull, size);
    return 0;
}

bool IsSetupName(const char16_t* exe) {
    char16_t name[OS_PATH_PART_MAX], ext[OS_PATH_PART_MAX];
    OsPathSplit(exe, nullptr, nullptr, name, ext);
    char16_t file[OS_PATH_PART_MAX * 2];
    StrPrintf(file, OS_PATH_PART_MAX * 2, u"%s%s", name, ext);
    for (const char16_t* setup : {u"VySetup", u"VySetupFull"}) {
        char16_t withExt[64];
        StrPrintf(withExt, 64, u"%s%s", setup, PathExeExtension);
        if (StrCompareN(file, withExt, 64) == 0) return true;
    }
    return false;
}

}  // namespace

// Drops the list of created folders, so a folder that passes stays on disk, unlike in the other
// two callers of TestFolder.
uint32_t InFolderTest(uint32_t size, char16_t* path, char16_t* outFull) {
    std::vector<std::string> created;
    return TestFolder(size, path, outFull, &created);
}

void InFolderGetDefault(uint32_t size, char16_t* out) {
    ASSERT(size && out);
    const char16_t* product = InGetProductDirName();
    ASSERT(product && product[0]);
    char16_t installed[kPath];
    InGetInstallPath(kPath, installed);
    if (installed[0]) {
        PathGetDir(out, installed, size);
        return;
    }
    char16_t exe[kPath];
    OsGetExePath(exe, kPath);
    if (!IsSetupName(exe)) {
        PathGetExeDir(out, size);
        return;
    }
    char16_t home[kPath] = u"", docs[kPath];
    if (const char* h = std::getenv("HOME")) StrFromUtf8(home, kPath, h);
    OsGetUserFolder(OS_FOLDER_DOCUMENTS, docs, kPath);
    for (const char16_t* base : {static_cast<const char16_t*>(docs), static_cast<const char16_t*>(home)}) {
        if (!base[0]) continue;
        char16_t candidate[kPath], full[kPath];
        PathJoin(candidate, kPath, base, product);
        std::vector<std::string> created;
        const uint32_t e = TestFolder(kPath, candidate, full, &created);
        // Runs before the result is looked at, so neither a failed nor a chosen candidate leaves
        // new folders behind.
        RemoveCreated(created);
        if (e == 0) {
            StrCopy(out, candidate, size);
            return;
        }
    }
    // Reached when neither base passed, so this name comes without a successful write test.
    PathJoin(out, size, home, product);
}

uint32_t InFolderInHome(const char16_t* home, const char16_t* chosen, uint32_t size, char16_t* out) {
    ASSERT(home && chosen && out && size);
    out[0] = 0;
    char real[PATH_MAX];
    // Resolves links in the home path itself, so home must exist. The link check below then covers
    // only the parts added under it.
    if (!realpath(Narrow(home).c_str(), real)) return 0;
    const std::string root = real;
    const std::string text = Narrow(chosen);
    if (text.empty()) return 0;
    // Unsigned, because bytes of non-ASCII UTF-8 text could otherwise be negative and count as
    // control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F || c == '\\') return 0;
    std::string rest = text;
    // The character after the prefix matters: with root "/home/ann", "/home/anna/x" has the same
    // start but is refused, while "/home/ann/x" leaves "/x".
    if (rest[0] == '/') {
        // An absolute name must start with the home folder itself.
        if (rest.compare(0, root.size(), root) != 0 || (rest.size() > root.size() && rest[root.size()] != '/'))
            return 0;
        rest = rest.substr(root.size());
    }
    std::string path = root;
    size_t pos = 0;
    bool existing = true;
    // Empty parts from doubled or trailing slashes are dropped, so "Games//Vy/" adds "/Games/Vy".
    // An empty rest gives home itself.
    while (pos <= rest.size()) {
        size_t end = rest.find('/', pos);
        if (end == std::string::npos) end = rest.size();
        const std::string part = rest.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty()) continue;
        if (part == "." || part == "..") return 0;
        path += "/" + part;
        // Below the first missing part there is nothing to look up, but the dot check above still
        // applies to each later part.
        if (!existing) continue;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            existing = false;  // the rest will be created
            continue;
        }
        if (!S_ISDIR(st.st_mode)) return 0;  // a link or a file
    }
    return Wide(path, size, out) ? 1 : 0;
}

void InFolderSetFreeSpaceCall(uint64_t (*freeSpace)(const char16_t* folder)) {
    s_freeSpace = freeSpace ? freeSpace : OsGetDiskFreeSpace;
}

uint32_t InFolderCheck(uintptr_t owner, uint32_t size, char16_t* path) {
    char16_t full[kPath];
    std::vector<std::string> created;
    // TestFolder takes one size for both buffers, so the smaller one is passed to keep writes
    // inside `full` and `path`.
    const uint32_t error = TestFolder(size < kPath ? size : kPath, path, full, &created);
    char message[1024] = "";
    if (error) {
        char16_t wide[256];
        OsFormatError(error, 256, wide);
        char text[768];
        StrToUtf8(text, sizeof text, wide);
        StrPrintfA(message, sizeof message, "%s %s (%u)", InGetString(error == 3 ? 4 : 5), text, error);
    } else {
        // Measured while the tested folder still exists. The division rounds down: 3,599,999,999
        // bytes count as 3599 and are refused, 3,600,000,000 pass. Installer string 13 is used as
        // a format that receives the needed and the free amount.
        const uint64_t freeMb = s_freeSpace(full) / 1000000u;
        if (freeMb < kSpaceNeededMb)
            StrPrintfA(message, sizeof message, InGetString(13), kSpaceNeededMb, uint32_t(freeMb));
    }
    RemoveCreated(created);
    // An empty message is the success mark, so each failure above has to write some text.
    if (!message[0]) return 1;
    OsMessageBoxA(owner, message, InGetString(4), OS_MB_OK);
    return 0;
}
